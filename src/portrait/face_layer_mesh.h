// Layer meshes and morphing: the host meshes of the face, the hair, the
// mouth layer and the extra layers, their per-point depths and torso
// weights from the gray maps, the per-channel point offsets (morph
// targets) and the per-frame morph.
#pragma once

#include "base/types.h"
#include "portrait/face_instance.h"

// Channels below this value do not deform a mesh.
inline constexpr f32 FACE_MORPH_THRESHOLD = 0.01f;

// UVs, then one free mesh per layer id with depths and torso weights.
// 1, or 0 with last error 3.
s32 FaceBuildLayerMeshes(FaceInstance* pInst);
// UV tables of the face (part 0), the hair (part 5) and every record with
// an id above 2 (part id + 30).
void FaceBuildLayerUVs(FaceInstance* pInst);
// Offsets of every point under every channel for layers of draw kind
// nGroup, weights above fScale counting as 1; border points keep (0, 0).
void FaceBuildChannelOffsets(s32 nPoints, const f32* pBasePoints, FaceInstance* pInst, f32* pOffsets, s32 nGroup,
                             f32 fScale);
// The channel offsets of every distinct slot (skipped with baked data).
void FaceBuildAllChannelOffsets(FaceInstance* pInst);

// Deformed x, y = base points (z kept) in every position table.
void FaceResetPoints(FaceInstance* pInst);
// Indices of the channels at or above the threshold, last index first, into
// pActiveChannels; their number.
s32 FaceListActiveChannels(FaceInstance* pInst, const f32* pValues);
// The morph with layer records: each distinct position table once, with
// the mesh's channel mask when the model has masks; eye warps on ids 0, 1.
void FaceMorphLayers(const f32* pValues, FaceInstance* pInst);
// The morph without records: the face, the mouth layer and the hair with
// every active channel, all three eye-warped.
void FaceMorphDefault(const f32* pValues, FaceInstance* pInst);

// One eye's warp record: centre (1, 2), strength (3, 4), radii (5, 6).
void FaceEyeWarpParams(f32* pWarp, const FaceCurve* pCurve, const f32* pEyePos, f32 fSize);
