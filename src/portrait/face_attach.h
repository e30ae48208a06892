// Attachments of a portrait instance, drawn over its layers: glasses built
// from an "SLGM" block, colour overlays and map overlays, each overlay a
// grid mesh over the runtime's grid fitted to the face outline.
//
// The host owns every attachment: it creates, attaches, detaches and frees
// them; the instance only points at them (the glasses) or links them into
// its two lists (attaching pushes at the head). Failures set the last
// error: 1 for a bad slot or argument, 2 for a bad block or text, 3 when
// memory runs out.
#pragma once

#include <cstddef>

#include "base/types.h"
#include "portrait/face_instance.h"

struct FaceTexture;
struct FaceHostMesh;

// "SLGM" block: magic, then three point curves at offsets 16, 288 and 560.
inline constexpr size_t FACE_SLGM_SIZE = 820;
inline constexpr size_t FACE_SLGM_CURVE_OFFSET[3] = {16, 288, 560};
inline constexpr s32 FACE_GLASSES_WORDS = 6;
inline constexpr s32 FACE_GLASSES_OUTLINE = 17;
inline constexpr s32 FACE_GLASSES_STRIP = 16;
inline constexpr s32 FACE_OVERLAY_POINTS = 32;
inline constexpr s32 FACE_OVERLAY_MAP = 512;
inline constexpr s32 FACE_RAMP_KEYS = 9;

// Placement of glasses on the face (portrait space): where they sit, the
// point they turn about, the turn (degrees about x, y, z) and the depth
// in front of the face.
struct FaceGlassesPlacement {
    f32 afPosition[2];
    f32 afCentre[2];
    f32 afAngle[3];
    f32 fDepth;
};

struct FaceGlasses {
    // Words set by the texture setters: word 1 is the frame strip's
    // texture, word 2 the lenses'.
    FaceTexture* apWord[FACE_GLASSES_WORDS];
    FaceCurve aCurve[3];               // from the block: lens outline, frame line, edge line
    FaceHostMesh* pLens;               // 16 × 8 cells
    FaceHostMesh* pFrame;              // 7 × 1 cells
    FaceHostMesh* apEdgeShort[2];      // 5 × 1 cells per side
    FaceHostMesh* apEdgeLong[2];       // 16 × 1 cells per side
    f32 aafOutline[2][FACE_GLASSES_OUTLINE][3];
    s32 nOutlineCount;
    FaceGlassesPlacement sPlacement;
    f32 afStrip[FACE_GLASSES_STRIP][3];
    u32 auColour[4];
    f32 fParam;
};

// One colour-ramp key: two RGB colours (0..255) mixed by the map value.
struct FaceRampKey {
    s32 anFirst[3];
    s32 anSecond[3];
};

// How an overlay sits on the face: the face outline's x at the eye line
// (h1) and the mouth line (h2) on both sides, and the frame they give.
struct FaceOverlayFit {
    f32 afX[4];
    f32 fH1, fH2;
    f32 afFrame[4];                    // left, bottom, right, top
};

struct FaceColourOverlay {
    f32* apPerPoint[4];                // u, v, z, torso weight per grid point
    s32 nMapWidth, nMapHeight;         // 512 × 512
    u8* pMap;
    s32 nPointCount;
    f32 aafPoint[FACE_OVERLAY_POINTS][2];
    FaceTexture* apTexture[4];
    FaceOverlayFit sFit;
    f32 afParam[4];                    // width scale, height scale, depth scale, vertical shift
    f32 afOffset[2];                   // the last pass's offset
    FaceRampKey aRamp[FACE_RAMP_KEYS];
    f32* pColours;                     // r, g, b, a per grid point
    s32 nGridPoints;                   // points of the runtime's grid at creation
    FaceHostMesh* pMesh;               // over the runtime's grid, with colours
    FaceColourOverlay* pNext;
};

struct FaceOverlayMap {
    s32 nWidth, nHeight;
    f32 fScale;
    u8* pBytes;
    f32* pSamples;                     // per grid point
};

struct FaceMapOverlay {
    f32* apPerPoint[2];                // x, y in the fitted frame (0..1) per grid point
    FaceOverlayMap aMap[3];            // 0 depth, 1 torso weight, 2 blend towards the face
    s32 nPointCount;
    f32 aafPoint[FACE_OVERLAY_POINTS][2];
    FaceOverlayFit sFit;
    f32 afParam[4];
    FaceTexture* pTexture;
    s32 nGridPoints;                   // points of the runtime's grid at creation
    FaceHostMesh* pMesh;               // over the runtime's grid
    FaceMapOverlay* pNext;
};

// Copies the three curves of an "SLGM" block of nSize bytes (either byte
// order) into aCurve: 1, or 0 with last error 2 for a wrong magic, a
// block cut short or a point count above 32.
s32 FaceReadSlgm(const void* pBlock, size_t nSize, FaceCurve* aCurve);
// New glasses from an "SLGM" block with their meshes; null with last
// error 2 (block) or 3 (memory).
FaceGlasses* FaceCreateGlasses(const void* pBlock, size_t nSize);
// The two outline lists from a text of nSize bytes: "%d\n" count n, then
// two blocks of n + 1 lines "%f %f %f\n" (the first stored in reverse
// order, at most 17 points each). 1, or 0 with last error 2.
s32 FaceReadGlassesOutline(FaceGlasses* pGlasses, const char* pText, size_t nSize);
// Word k (0..3) / word 3 + k (k 0..2); last error 1 for another k.
void FaceSetGlassesTexture(FaceGlasses* pGlasses, s32 k, FaceTexture* pValue);
void FaceSetGlassesTextureB(FaceGlasses* pGlasses, s32 k, FaceTexture* pValue);
void FaceSetGlassesColour(FaceGlasses* pGlasses, u32 a, u32 b, u32 c, u32 d);
void FaceSetGlassesParam(FaceGlasses* pGlasses, f32 fValue);
// Sets (or with null clears) the instance's glasses; attached glasses are
// placed on the face, their lenses and edges on the face depth.
void FaceAttachGlasses(FaceInstance* pInst, FaceGlasses* pGlasses, const FaceGlassesPlacement* pPlacement);
FaceGlasses* FaceGetGlasses(const FaceInstance* pInst);
void FaceFreeGlasses(FaceGlasses* pGlasses);

// New colour overlay from a point-list text ("%d\n" count, then count lines
// "%f %f\n"; at most 32 points kept) and a 512 × 512 byte map (nMapSize
// bytes). Null with last error 2 (text or map short) or 3 (memory).
FaceColourOverlay* FaceCreateColourOverlay(const char* pText, size_t nSize, const u8* pMap, size_t nMapSize);
void FaceAttachColourOverlay(FaceInstance* pInst, FaceColourOverlay* pOverlay);
void FaceSetColourOverlayParams(FaceInstance* pInst, FaceColourOverlay* pOverlay, f32 a, f32 b, f32 c, f32 d);
void FaceSetColourOverlayTexture(FaceColourOverlay* pOverlay, s32 nSlot, FaceTexture* pTexture);
void FaceSetColourOverlayOffset(FaceColourOverlay* pOverlay, f32 x, f32 y);
void FaceSetColourOverlayRamp(FaceColourOverlay* pOverlay, const FaceRampKey* aKeys);
void FaceDetachColourOverlay(FaceInstance* pInst, FaceColourOverlay* pOverlay);
void FaceFreeColourOverlay(FaceColourOverlay* pOverlay);

// New map overlay from a point-list text ("%d" count, then count lines).
FaceMapOverlay* FaceCreateMapOverlay(const char* pText, size_t nSize);
// Copies map k (0..2) of w × h bytes with its scale. 1, or 0 with last
// error 1 (bad k or size) or 3 (memory).
s32 FaceSetMapOverlayMap(FaceMapOverlay* pOverlay, s32 k, s32 nWidth, s32 nHeight, const u8* pBytes, f32 fScale);
void FaceSetMapOverlayTexture(FaceMapOverlay* pOverlay, s32 nIndex, FaceTexture* pTexture);
void FaceAttachMapOverlay(FaceInstance* pInst, FaceMapOverlay* pOverlay);
void FaceSetMapOverlayParams(FaceInstance* pInst, FaceMapOverlay* pOverlay, f32 a, f32 b, f32 c, f32 d);
void FaceDetachMapOverlay(FaceInstance* pInst, FaceMapOverlay* pOverlay);
void FaceFreeMapOverlay(FaceMapOverlay* pOverlay);

// The drawing steps (nothing when none is attached).
void FaceDrawGlasses(FaceInstance* pInst);
void FaceDrawColourOverlays(FaceInstance* pInst);
void FaceDrawMapOverlays(FaceInstance* pInst);

// Colour of a grid point from the ramp: band b and mix v in 0..1.
void FaceRampColour(const FaceRampKey* aKeys, f32 b, f32 v, f32* pRgb);
// The four outline x values of the face at heights h1 > h2 (closed
// Catmull-Rom curve through the instance's first curve).
void FaceFitOverlay(const FaceInstance* pInst, const f32* afParam, FaceOverlayFit* pFit);
