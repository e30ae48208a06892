// The feature drawers of a portrait: eyelids and lashes, lid blur, lash,
// crease and mouth-line shadows, brows, teeth, lips, eyeballs, the flat
// eyes and the hook-mode backdrop.
//
// Each drawer places the vertices of one mesh the draw-data build made,
// binds one texture, sets the tint, records its draw state under its draw
// id and draws once. A drawer given a null texture (or whose mesh was not
// built) returns at once without drawing or recording; the eye drawers
// record and draw whatever the texture, and the backend draws nothing
// without one. Eyes: 0 right, 1 left.
#pragma once

#include "base/types.h"
#include "portrait/face_instance.h"

struct FaceTexture;
struct FaceHostMesh;

// Lid closure of a lid value under a floor: floor + (1 − floor) × lid.
f32 FaceLidClosure(f32 fLid, f32 fFloor);

// Eyelid skin (ring kinds 1 to 3) or lashes (kind 0) of an eye, closed to
// 95 % of the lid closure. The alpha argument, when not exactly 1.0,
// replaces the lid alpha. With bSkipWhenOpen and an open lid the previous
// positions are drawn again. Kind 3 in hook mode draws as pass kind 3.
void FaceDrawEyeRing(FaceInstance* pInst, s32 nEye, FaceTexture* pTexture, f32 fLid, f32 fLidAlpha, f32 fFloor,
                     f32 fAlpha, s32 nRingKind, s32 bSkipWhenOpen, s32 nDrawId);
// The blurred lid edge of the 3-D eye model (draw ids 24, 25).
void FaceDrawLidBlur(FaceInstance* pInst, s32 nEye, FaceTexture* pTexture, f32 fLid, f32 fLidAlpha, f32 fFloor,
                     f32 fAlpha);
// The shadow under the lashes (draw ids 22, 23).
void FaceDrawLashShadow(FaceInstance* pInst, s32 nEye, FaceTexture* pTexture, f32 fLid, f32 fLidAlpha, f32 fFloor,
                        f32 fAlpha);
// The eyelid crease shadow of the 3-D model (draw ids 19, 20).
void FaceDrawCreaseShadow(FaceInstance* pInst, s32 nEye, FaceTexture* pTexture, f32 fLid, f32 fFloor, f32 fAlpha);
// The shadow along the mouth line (draw id 21).
void FaceDrawMouthShadow(FaceInstance* pInst, FaceTexture* pTexture, f32 fAlpha);
// An eyebrow over the deformed brow (or face) points (draw ids 15, 16).
void FaceDrawBrow(FaceInstance* pInst, s32 nEye, FaceTexture* pTexture, f32 fAlpha);
// Upper (draw id 17) or lower (18) teeth: an 8 × 4 grid over part record
// nPart's rectangle, scaled by (fScaleX, fScaleY) about the mouth centre,
// lowered by fDrop, on the face depth plus fDepthOffset.
void FaceDrawTeeth(FaceInstance* pInst, f32 fScaleX, f32 fScaleY, s32 nPart, FaceTexture* pTexture, f32 fDrop,
                   f32 fDepthOffset, s32 bUpper, f32 fAlpha);
// The lips over the mouth layer's points (draw id 0).
void FaceDrawMouth(FaceInstance* pInst, FaceTexture* pTexture, f32 fAlpha);
// The five quads of a 3-D eyeball at eye position (x, y, z) under head
// angles (degrees): white, pupil, iris, pupil shade, reflection (draw
// ids 1 to 5 right, 6 to 10 left).
void FaceDrawEyeball(FaceInstance* pInst, s32 nEye, const f32* pEyePos, const f32* pHeadAngle, f32 fAlpha);
// A flat eye: shadow, eye (moved by the eye position) and reflection at
// the eye socket (draw ids base + 1, 3, 5 right; base + 6, 8, 10 left).
void FaceDrawFlatEye(FaceInstance* pInst, s32 nEye, const f32* pEyePos, f32 fAlpha, s32 nDrawIdBase);
// The hook-mode backdrop quad over the whole view (draw id 176).
void FaceDrawBackdrop(FaceInstance* pInst);
