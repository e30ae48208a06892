// Registration of textures, gray maps and depth on a created instance, and
// the part variants. Registration calls with an out-of-range id, count or
// size set last error 1 and change nothing.
#pragma once

#include "base/types.h"
#include "portrait/face_instance.h"

// Texture modes of part-table entries.
enum : s32 {
    FACE_TEXTURE_OWN = 0,
    FACE_TEXTURE_BASE = 1,
    FACE_TEXTURE_OWN_ALT = 2,
};

// Base maps: count 0..3, width and height positive, ids 0..2. A bad id
// stops there (earlier ids stay stored).
void FaceSetBaseMaps(FaceInstance* pInst, s32 nCount, const s32* pIds, s32 nWidth, s32 nHeight,
                     const void* const* ppMaps);
void FaceSetZMap(FaceInstance* pInst, s32 nId, const void* pMap);       // ids 0..33
void FaceSetTorsoMap(FaceInstance* pInst, s32 nId, const void* pMap);   // ids 0..32
// Layer ids 0..nLayerIdCount: own texture (mode 0, or 2 for the Alt form).
void FaceSetLayerTexture(FaceInstance* pInst, s32 nLayerId, FaceTexture* pTexture);
void FaceSetLayerTextureAlt(FaceInstance* pInst, s32 nLayerId, FaceTexture* pTexture);
// Parts 0..20 (not called by the game).
void FaceSetPartTexture(FaceInstance* pInst, s32 nPart, FaceTexture* pTexture);
void FaceSetPartTextureAlt(FaceInstance* pInst, s32 nPart, FaceTexture* pTexture);
// The base texture: every fixed part and layer takes it (mode 1).
void FaceSetBaseTexture(FaceInstance* pInst, FaceTexture* pTexture);
// Depth scale and head-pivot depth (eye depth half the scale before 39).
void FaceSetDepth(FaceInstance* pInst, f32 fDepthScale, f32 fPivotDepth);
void FaceSetTeethDrop(FaceInstance* pInst, f32 fValue);
void FaceSetEyeZ(FaceInstance* pInst, f32 fValue);
// Head pivot in the 0..1 frame (stored in view space 4v − 2).
void FaceSetHeadPivot(FaceInstance* pInst, f32 x, f32 y, f32 z);
void FaceGetHeadPivot(const FaceInstance* pInst, f32* pX, f32* pY, f32* pZ);
// Head pivot x, y at the point (0.5, 0.25) of the reference frame carried
// into the portrait's own frame (z kept).
void FaceDefaultHeadPivot(FaceInstance* pInst);
// Colour parameters 4..6 of both eye outlines.
void FaceSetLineColor(FaceInstance* pInst, f32 r, f32 g, f32 b);

// Part types 0..9 select one type; 10 the eye quads (types 2..7); other
// types change nothing. The current-mesh copies are refreshed after.
void FaceSelectPartVariant(FaceInstance* pInst, s32 nType, s32 nVariant);
s32 FaceGetPartVariant(const FaceInstance* pInst, s32 nType);
// One type: variant 0 the default mesh, else the variant part record's mesh.
void FaceResolvePartVariant(FaceInstance* pInst, s32 nType, FaceHostMesh** ppCurrent, s32 nVariant);
// The current mesh copies of the ten types, null without variant parts.
FaceHostMesh* const* FaceGetPartVariantMeshes(const FaceInstance* pInst);
