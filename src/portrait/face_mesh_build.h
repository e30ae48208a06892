// The builders of a portrait's host meshes (this folder only): the atlas
// mapping of points into a part's texture rectangle, scratch arrays, and
// one builder per feature mesh. Each builder returns 1, or 0 with last
// error 3 when memory runs out; a mesh its data cannot describe (an outline
// with fewer than two points a row, an empty region) is left null and
// drawn by no one.
#pragma once

#include "base/types.h"
#include "portrait/face_instance.h"

// A part's texture rectangle (ua, va)..(ub, vb) and the position rectangle
// it covers; points outside the position rectangle clamp to its edge.
struct FaceUvMap {
    f32 ua, va, ub, vb;
    f32 x0, y0, x1, y1;
    bool bClamp;
};

// The mapping of a part-table entry by its texture mode (the whole texture
// over the unit square for an entry that does not exist).
FaceUvMap FacePartUvMap(FaceInstance* pInst, s32 nPart);
// The mapping of a record of its own (variant parts), texture mode 1.
FaceUvMap FaceRecordUvMap(FacePartRecord* pRecord);
void FaceMapUv(const FaceUvMap& map, f32 x, f32 y, f32* pOut);

// Scratch arrays of the builders: the instance's work buffers when the
// data sized them large enough, else zero-filled heap arrays (whose size
// raises the instance's recorded need).
class CFaceScratch {
public:
    explicit CFaceScratch(FaceInstance* pInst) : m_pInst(pInst) {}
    ~CFaceScratch();
    CFaceScratch(const CFaceScratch&) = delete;
    CFaceScratch& operator=(const CFaceScratch&) = delete;
    // Two floats per point; second: the other UV buffer. Null: out of memory.
    f32* Uvs(s32 nPoints, bool bSecond = false);
    // Four floats per point.
    f32* Colours(s32 nPoints);

private:
    f32* Take(s32 nSlot, size_t uBytes);
    FaceInstance* m_pInst;
    f32* m_apOwned[3] = {};
};

// An eye's ring grid: its rows (*pRows), the outline indices of its upper
// and lower points per column, and its column count.
s32 FaceEyeRingShape(const FaceInstance* pInst, s32 nEye, s32* pRows, s32* anUpper, s32* anLower);
// An eye's inset and outset (line-curve parameters 1 and 2 for the 3-D
// model, else 0.1 and 0.12) and its lid fold-out (0.8 and 0.4).
void FaceEyeParams(const FaceInstance* pInst, s32 nEye, f32* pInset, f32* pOutset, f32* pFold);
// Points per row of an eye outline (half its point count, clamped).
s32 FaceOutlineHalf(const FaceInstance* pInst, s32 nEye);

s32 FaceBuildMouthMesh(FaceInstance* pInst);
s32 FaceBuildEyeRingMeshes(FaceInstance* pInst, s32 nEye);
s32 FaceBuildEyeRingUVs(FaceInstance* pInst, s32 nEye);
s32 FaceBuildBrowMesh(FaceInstance* pInst, s32 nEye);
s32 FaceBuildTeethMeshes(FaceInstance* pInst);
s32 FaceBuildMouthShadowMesh(FaceInstance* pInst);
s32 FaceBuildEyeQuads(FaceInstance* pInst);
s32 FaceBuildLashShadowMesh(FaceInstance* pInst, s32 nEye);
s32 FaceBuildCreaseMeshes(FaceInstance* pInst);
s32 FaceBuildLidBlurMesh(FaceInstance* pInst, s32 nEye);
s32 FaceBuildVariantGridMesh(FaceInstance* pInst, s32 nRecord);
s32 FaceBuildVariantQuad(FaceInstance* pInst, s32 nRecord);
s32 FaceBuildAnchorPartMesh(FaceInstance* pInst, s32 nRecord, s32 nAnchor);
