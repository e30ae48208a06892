/*
 * Builds the host mesh, UVs, depths and torso weights of each layer, precomputes how far each
 * channel moves each point, and deforms the points from channel values. The build fills z and the
 * offset tables once; the morph then rewrites only x and y, starting from the base points, so the
 * build has to come first. Position and offset tables are shared between layers through slots, so
 * the loops over records handle each slot once. An instance without records falls back to the
 * fixed layer ids 0, 131 and 2.
 */
#include "portrait/face_layer_mesh.h"

#include <vector>

#include "portrait/face_backend.h"
#include "portrait/face_layers.h"
#include "portrait/face_memory.h"
#include "portrait/face_mesh_build.h"
#include "portrait/face_register.h"
#include "portrait/face_runtime.h"
#include "portrait/face_shared.h"
#include "portrait/face_slots.h"

namespace {

// Chooses between the record-driven path and the fixed default layers throughout the code below.
bool HasRecords(const FaceInstance* p)
{
    return p->nLayerCount > 0 && p->pLayers != nullptr;
}

// Points a layer's UV table holds: the table is made for the last record
// with the id (the grid without records).
s32 UvCapacity(const FaceInstance* p, s32 nLayerId)
{
    if (!HasRecords(p)) {
        // A grid has one more point than cells in each direction: 4 × 3 cells need 5 × 4 = 20
        // points.
        return (FaceGridColumns() + 1) * (FaceGridRows() + 1);
    }
    for (s32 i = p->nLayerCount - 1; i >= 0; --i) {
        if (p->pLayers[i].nLayerId == nLayerId) {
            return FaceLayerEntryPoints(p, i);
        }
    }
    return 0;
}

s32 Min(s32 a, s32 b)
{
    return a < b ? a : b;
}

// Bilinear sample (0..255) of a gray map at (x, y) in 0..1; y stays below
// the last row so that y = 1 reads the bottom row.
f32 SampleGray(const u8* pMap, s32 W, s32 H, f32 x, f32 y)
{
    const f32 cx = x * static_cast<f32>(W - 1);
    const f32 cy = (y < 0.99999f ? y : 0.99999f) * static_cast<f32>(H - 1);
    const auto Split = [](f32 c, s32 n, s32* pI, f32* pF) {
        // The cell index stops at n − 2 so that a right neighbour exists, and the last sample is
        // reached through the fraction: with n = 5, c = 4 gives cell 3 and fraction 1. A map one
        // sample wide gets index 0 and fraction 0.
        s32 i = c > 0.0f ? static_cast<s32>(c) : 0;
        const s32 nLast = n - 2 > 0 ? n - 2 : 0;
        i = i < nLast ? i : nLast;
        f32 f = c - static_cast<f32>(i);
        f = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
        *pI = i;
        *pF = n > 1 ? f : 0.0f;
    };
    s32 ix, iy;
    f32 fx, fy;
    Split(cx, W, &ix, &fx);
    Split(cy, H, &iy, &fy);
    const s32 ix1 = ix + 1 < W ? ix + 1 : ix;
    const s32 iy1 = iy + 1 < H ? iy + 1 : iy;
    const auto At = [&](s32 i, s32 j) {
        return static_cast<f32>(pMap[static_cast<size_t>(j) * static_cast<size_t>(W) + static_cast<size_t>(i)]);
    };
    const f32 top = At(ix, iy) * (1.0f - fx) + At(ix1, iy) * fx;
    const f32 bottom = At(ix, iy1) * (1.0f - fx) + At(ix1, iy1) * fx;
    return top * (1.0f - fy) + bottom * fy;
}

// Returns 1 also when there is nothing to build for the layer; 0 means only that the host mesh
// could not be created, with last error set.
s32 FaceBuildLayerMesh(FaceInstance* p, s32 nLayerId, s32 nMesh, s32 nZMap, s32 nTorsoMap)
{
    if (p->ppLayerMesh == nullptr || nLayerId < 0 || nLayerId >= p->nLayerTableSize || p->pMeshes == nullptr ||
        p->nMeshCount <= 0) {
        return 1;
    }
    nMesh = static_cast<u32>(nMesh) < static_cast<u32>(p->nMeshCount) ? nMesh : 0;
    const FaceMesh& m = p->pMeshes[nMesh];
    // The smallest of the three counts sizes the host mesh and bounds the loops below, because the
    // chosen mesh can have more points than the layer's tables were made for.
    const s32 nPoints = Min(Min(m.nPointCount, FaceLayerPointCount(p, nLayerId)), UvCapacity(p, nLayerId));
    if (m.pPoints == nullptr || nPoints <= 0) {
        return 1;
    }
    const s32 nIndices = m.pTriangleIndex != nullptr ? m.nTriangleIndexCount : 0;
    FaceHostContext* pContext = FaceGetHostContext();
    FaceHostMesh* pMesh = FaceHostCreateMesh(pContext, m.nColumns, m.nRows, nPoints, nIndices, 0);
    if (pMesh == nullptr) {
        FaceSetLastError(FACE_ERROR_MEMORY);
        return 0;
    }
    // The old mesh is freed only after the new one exists, so a failed creation leaves the table
    // entry as it was.
    FaceHostFreeMesh(pContext, p->ppLayerMesh[nLayerId]);   // a repeated id keeps its last mesh
    p->ppLayerMesh[nLayerId] = pMesh;
    if (p->ppLayerUV != nullptr && p->ppLayerUV[nLayerId] != nullptr) {
        FaceHostSetMeshUVs(pContext, pMesh, p->ppLayerUV[nLayerId]);
    }
    if (nIndices > 0) {
        FaceHostSetMeshIndices(pContext, pMesh, m.pTriangleIndex);
    }

    s32 nPos = 0;
    f32* pPos = FaceGetLayerPoints(p, nLayerId, &nPos);
    f32* pDepth = FaceGetLayerDepths(p, nLayerId);
    f32* pTorso = FaceGetLayerTorsoWeights(p, nLayerId);
    // Only z has to be copied into the position table here. Returning early keeps the gray maps
    // from overwriting the depth and torso tables.
    if (p->pBakedData != nullptr) {
        // Baked depths are already in the depth tables.
        for (s32 i = 0; pPos != nullptr && pDepth != nullptr && i < Min(nPoints, nPos); ++i) {
            pPos[3 * i + 2] = pDepth[i];
        }
        return 1;
    }
    const s32 W = p->nBaseMapWidth, H = p->nBaseMapHeight;
    const bool bSize = W > 0 && H > 0;
    const u8* pZ = bSize && nZMap >= 0 && nZMap < FACE_Z_MAPS ? static_cast<const u8*>(p->apZMap[nZMap]) : nullptr;
    const u8* pT = bSize && nTorsoMap >= 0 && nTorsoMap < FACE_TORSO_MAPS
                       ? static_cast<const u8*>(p->apTorsoMap[nTorsoMap])
                       : nullptr;
    for (s32 i = 0; i < nPoints; ++i) {
        const f32 x = m.pPoints[2 * i], y = m.pPoints[2 * i + 1];
        // Gray 0..255 becomes −fDepthScale..+fDepthScale: with a scale of 0.5, gray 204 gives 0.8
        // − 0.5 = 0.3. Without a map the layer is flat at 0.
        const f32 z = pZ != nullptr
                          ? p->fDepthScale * 2.0f * SampleGray(pZ, W, H, x, y) / 255.0f - p->fDepthScale
                          : 0.0f;
        if (pDepth != nullptr) {
            pDepth[i] = z;
        }
        if (pPos != nullptr && i < nPos) {
            pPos[3 * i + 2] = z;
        }
        if (pTorso != nullptr) {
            // Gray 51 gives a weight of 0.2; without a torso map the weight is 0.
            pTorso[i] = pT != nullptr ? SampleGray(pT, W, H, x, y) / 255.0f : 0.0f;
        }
    }
    return 1;
}

// Turns the layer's base points into texture coordinates through the UV map of its part. A null
// pRecord means the part's own map is always used.
void BuildLayerUv(FaceInstance* p, s32 nLayerId, s32 nPart, const FaceLayerRecord* pRecord)
{
    if (p->ppLayerUV == nullptr || nLayerId >= p->nLayerTableSize || p->ppLayerUV[nLayerId] == nullptr) {
        return;
    }
    s32 nPoints = 0;
    const f32* pBase = FaceGetLayerBasePoints(p, nLayerId, &nPoints);
    nPoints = Min(nPoints, UvCapacity(p, nLayerId));
    if (pBase == nullptr) {
        return;
    }
    FaceUvMap map = FacePartUvMap(p, nPart);
    const bool bOwn = p->pPartTextureMode != nullptr && nPart < p->nLayerIdCount + FACE_FIXED_PARTS + 1 &&
                      p->pPartTextureMode[nPart] == FACE_TEXTURE_OWN;
    // A layer with its own texture maps its rectangle instead of the part's area: centre 0.6 and
    // size 0.4 give 0.4 to 0.8. Clamping is switched off for it.
    if (pRecord != nullptr && bOwn) {
        map.x0 = pRecord->afRectCentre[0] - pRecord->afRectSize[0] / 2.0f;
        map.y0 = pRecord->afRectCentre[1] - pRecord->afRectSize[1] / 2.0f;
        map.x1 = pRecord->afRectCentre[0] + pRecord->afRectSize[0] / 2.0f;
        map.y1 = pRecord->afRectCentre[1] + pRecord->afRectSize[1] / 2.0f;
        map.bClamp = false;
    }
    f32* pUv = p->ppLayerUV[nLayerId];
    for (s32 i = 0; i < nPoints; ++i) {
        FaceMapUv(map, pBase[2 * i], pBase[2 * i + 1], pUv + 2 * i);
    }
}

// Moves every listed point by the radial weight of its base position.
void EyeWarp(const FaceInstance* p, f32* pPos, const f32* pBase, const u16* pIndex, s32 nIndices, s32 nPoints)
{
    for (s32 e = 0; e < 2; ++e) {
        f32 afWarp[8];
        FaceEyeWarpParams(afWarp, &p->aCurve[1 + e], e == 0 ? p->afEyePosR : p->afEyePosL, p->afShape[12 + e]);
        // A size of 0 in afShape makes both entries 0, which turns the warp of that eye off.
        if (afWarp[5] == 0.0f || afWarp[6] == 0.0f) {
            continue;
        }
        for (s32 k = 0; k < nIndices; ++k) {
            const s32 u = pIndex[k];
            if (u >= nPoints) {
                continue;
            }
            // Weighting by the base position keeps the shift independent of the channel offsets
            // already applied and of the other eye. The shift is added per list entry, so a point
            // listed twice would move twice.
            const f32 w = FaceRadialWeight(afWarp, pBase[2 * u], pBase[2 * u + 1]);
            pPos[3 * u] += w * afWarp[3];
            pPos[3 * u + 1] += w * afWarp[4];
        }
    }
}

// Deforms one layer id's position table by the listed channels.
void MorphLayer(FaceInstance* p, s32 nLayerId, const f32* pValues, const s32* pChannels, s32 nChannels, bool bWarp)
{
    s32 nPoints = 0, nBase = 0, nIndices = 0;
    f32* pPos = FaceGetLayerPoints(p, nLayerId, &nPoints);
    const f32* pBase = FaceGetLayerBasePoints(p, nLayerId, &nBase);
    const u16* pIndex = FaceGetLayerIndices(p, nLayerId, &nIndices);
    const f32* pOffsets = FaceGetLayerChannelOffsets(p, nLayerId);
    if (pPos == nullptr || pBase == nullptr || pIndex == nullptr) {
        return;
    }
    // Position and base tables may differ in length; indices past the shorter one are skipped.
    nPoints = Min(nPoints, nBase);
    const s32 nAll = p->nChannelCount;
    for (s32 k = 0; k < nIndices; ++k) {
        const s32 u = pIndex[k];
        if (u >= nPoints) {
            continue;
        }
        // Starting from the base point on every call keeps offsets from piling up between updates.
        // Without an offset table the point simply returns to its base position.
        f32 x = pBase[2 * u], y = pBase[2 * u + 1];
        for (s32 j = 0; pOffsets != nullptr && j < nChannels; ++j) {
            const s32 c = pChannels[j];
            // Offsets lie point by point with a stride of all channels, not just the active ones:
            // with 10 channels, point 3 and channel 4 start at 2 × (3 × 10 + 4) = 68.
            const f32* o = pOffsets + 2 * (static_cast<size_t>(u) * static_cast<size_t>(nAll) + static_cast<size_t>(c));
            x += pValues[c] * o[0];
            y += pValues[c] * o[1];
        }
        pPos[3 * u] = x;
        pPos[3 * u + 1] = y;
    }
    // The warp adds to x and y, so it has to follow the loop that assigns them.
    if (bWarp) {
        EyeWarp(p, pPos, pBase, pIndex, nIndices, nPoints);
    }
}

// The active-channel lists: the instance's arrays once they exist.
struct ActiveLists {
    std::vector<s32> local;
    s32* pActive = nullptr;
    s32* pMasked = nullptr;
    ActiveLists(FaceInstance* p)
    {
        if (p->pActiveChannels != nullptr && p->pActiveChannelsMasked != nullptr) {
            pActive = p->pActiveChannels;
            pMasked = p->pActiveChannelsMasked;
        } else {
            // One buffer serves both lists: 10 channels give 22 entries, 11 for each half. The
            // extra entries keep the pointers valid with no channels. A copy of this struct would
            // still point into the original's buffer.
            local.assign(2 * static_cast<size_t>(p->nChannelCount > 0 ? p->nChannelCount : 0) + 2, 0);
            pActive = local.data();
            pMasked = pActive + (local.size() / 2);
        }
    }
};

// Collects the channels at or above the threshold, highest index first: if 1 and 3 are active, the
// list is 3, 1. pOut needs room for nChannelCount entries; null values give an empty list.
s32 ListActive(const FaceInstance* p, const f32* pValues, s32* pOut)
{
    s32 n = 0;
    for (s32 c = p->nChannelCount - 1; pValues != nullptr && c >= 0; --c) {
        if (pValues[c] >= FACE_MORPH_THRESHOLD) {
            pOut[n++] = c;
        }
    }
    return n;
}

}  // namespace

void FaceBuildLayerUVs(FaceInstance* p)
{
    BuildLayerUv(p, 0, 0, nullptr);
    if (FaceLayerMeshIndex(p, 2) >= 0) {
        BuildLayerUv(p, 2, 5, nullptr);
    }
    for (s32 i = 0; HasRecords(p) && i < p->nLayerCount; ++i) {
        const FaceLayerRecord& r = p->pLayers[i];
        // Ids 0 and 2 were mapped above with parts 0 and 5. The other layers' parts follow the
        // fixed ones, hence the added FACE_FIXED_PARTS.
        if (r.nLayerId > 2 && r.nLayerId <= FACE_MAX_LAYER_ID) {
            BuildLayerUv(p, r.nLayerId, r.nLayerId + FACE_FIXED_PARTS, &r);
        }
    }
}

s32 FaceBuildLayerMeshes(FaceInstance* p)
{
    // UVs come first because FaceBuildLayerMesh hands the finished UV table to the host mesh.
    FaceBuildLayerUVs(p);
    if (p->ppLayerMesh != nullptr) {
        const s32 nClear = Min(p->nLayerCount > 3 ? p->nLayerCount : 3, p->nLayerTableSize);
        for (s32 i = 0; i < nClear; ++i) {
            p->ppLayerMesh[i] = nullptr;
        }
    }
    // Layer 0 always uses mesh 0 and maps 0; the loop below skips ids 0 and 1, so a record can't
    // replace it.
    if (!FaceBuildLayerMesh(p, 0, 0, 0, 0)) {
        return 0;
    }
    // Without records, layer 2 is built on mesh 0 with depth map 2.
    if (!HasRecords(p) && !FaceBuildLayerMesh(p, 2, 0, 2, 0)) {
        return 0;
    }
    for (s32 i = 0; HasRecords(p) && i < p->nLayerCount; ++i) {
        const FaceLayerRecord& r = p->pLayers[i];
        if (r.nLayerId > 1 && !FaceBuildLayerMesh(p, r.nLayerId, r.nMeshIndex, r.nZMapId, r.nTorsoMapId)) {
            return 0;
        }
    }
    if (p->ppLayerMesh != nullptr) {
        // These are the table's own pointers, not copies, so they become invalid when those meshes
        // are freed.
        p->pFaceMeshRef = p->ppLayerMesh[0];
        p->pHairMeshRef = p->nLayerTableSize > 2 ? p->ppLayerMesh[2] : nullptr;
    }
    return 1;
}

// Fills one offset table with channels × points pairs. Both reference frames must be set
// beforehand, since the weight of each key is computed from them.
void FaceBuildChannelOffsets(s32 nPoints, const f32* pBase, FaceInstance* p, f32* pOffsets, s32 nGroup, f32 fScale)
{
    if (pBase == nullptr || pOffsets == nullptr || p->pChannels == nullptr) {
        return;
    }
    const s32 nChannels = p->nChannelCount;
    const bool bGroup = nGroup >= 0 && nGroup < 32;
    for (s32 i = 0; i < nPoints; ++i) {
        const f32 x = pBase[2 * i], y = pBase[2 * i + 1];
        // Points exactly on the edge of the unit square keep zero offsets, so channels can't pull
        // the outer border inwards.
        const bool bBorder = x == 0.0f || x == 1.0f || y == 0.0f || y == 1.0f;
        for (s32 c = 0; c < nChannels; ++c) {
            f32* o = pOffsets + 2 * (static_cast<size_t>(i) * static_cast<size_t>(nChannels) + static_cast<size_t>(c));
            o[0] = o[1] = 0.0f;
            if (bBorder || !bGroup) {
                continue;
            }
            for (const FaceChannelKey& key : p->pChannels[c].aKey) {
                if (key.nKindMask == 0) {
                    continue;
                }
                f32 afKey[8] = {0.0f};
                // The seven parameters move up one place, so afKey[3] and afKey[4] are loaded from
                // afParam[2] and afParam[3].
                for (s32 k = 0; k < 7; ++k) {
                    afKey[1 + k] = key.afParam[k];
                }
                const f32 w = FaceGaussWeight(&p->asRefFrame, &p->asFaceFrame, afKey, x, y, fScale);
                // Bit nGroup of the mask decides whether the key acts on this group: mask 5
                // (binary 101) reaches groups 0 and 2. Offsets of several matching keys add up.
                if ((static_cast<u32>(key.nKindMask) >> nGroup) & 1u) {
                    o[0] += afKey[3] * w;
                    o[1] += afKey[4] * w;
                }
            }
        }
    }
}

void FaceBuildAllChannelOffsets(FaceInstance* p)
{
    // With baked data the offset tables are left as they stand.
    if (p->pBakedData != nullptr) {
        return;
    }
    const auto Build = [p](s32 nLayerId, s32 nGroup, f32 fScale) {
        s32 nPoints = 0;
        const f32* pBase = FaceGetLayerBasePoints(p, nLayerId, &nPoints);
        FaceBuildChannelOffsets(nPoints, pBase, p, FaceGetLayerChannelOffsets(p, nLayerId), nGroup, fScale);
    };
    if (!HasRecords(p)) {
        Build(0, 0, 1.0f);
        Build(FACE_BASE_LAYER_ID, 1, 1.0f);
        Build(2, 2, 1.0f);
        return;
    }
    bool abDone[FACE_SLOT_MAP_SIZE] = {};
    // The extra turn at i = nLayerCount handles the base layer, which uses group 1 and scale 1.
    for (s32 i = 0; i <= p->nLayerCount; ++i) {
        const bool bMouth = i == p->nLayerCount;
        const s32 nId = bMouth ? FACE_BASE_LAYER_ID : p->pLayers[i].nLayerId;
        if (nId < 0 || nId >= FACE_SLOT_MAP_SIZE) {
            continue;
        }
        const u8 uSlot = p->abChannelOffsetSlot[nId];
        // Layers sharing a slot share its offsets, so the first record that reaches the slot sets
        // the group and scale for them all.
        if (uSlot == FACE_NO_SLOT || abDone[uSlot]) {
            continue;
        }
        abDone[uSlot] = true;
        const f32 fPlateau = bMouth ? 0.0f : p->pLayers[i].fPlateau;
        // A plateau of 0.3 gives scale 0.7; 0.95 would give 0.05 and is raised to 0.1.
        const f32 fScale = bMouth ? 1.0f : (1.0f - fPlateau > 0.1f ? 1.0f - fPlateau : 0.1f);
        Build(nId, bMouth ? 1 : p->pLayers[i].nDrawKind, fScale);
    }
}

// Puts x and y back to the base points, undoing the morph and the eye warp; z keeps the depth set
// by the mesh build.
void FaceResetPoints(FaceInstance* p)
{
    const auto Reset = [p](s32 nLayerId) {
        s32 nPoints = 0, nBase = 0;
        f32* pPos = FaceGetLayerPoints(p, nLayerId, &nPoints);
        const f32* pBase = FaceGetLayerBasePoints(p, nLayerId, &nBase);
        for (s32 i = 0; pPos != nullptr && pBase != nullptr && i < Min(nPoints, nBase); ++i) {
            pPos[3 * i] = pBase[2 * i];
            pPos[3 * i + 1] = pBase[2 * i + 1];
        }
    };
    if (!HasRecords(p)) {
        Reset(0);
        Reset(FACE_BASE_LAYER_ID);
        Reset(2);
        return;
    }
    for (s32 i = 0; i < p->nLayerCount; ++i) {
        Reset(p->pLayers[i].nLayerId);
    }
    Reset(FACE_BASE_LAYER_ID);
}

// Writes the list into the instance's own array, which a later morph may overwrite, and returns
// its length; 0 if the array doesn't exist yet.
s32 FaceListActiveChannels(FaceInstance* p, const f32* pValues)
{
    return p->pActiveChannels != nullptr ? ListActive(p, pValues, p->pActiveChannels) : 0;
}

// Does nothing without records; FaceMorphDefault deforms the fixed layers of such an instance.
void FaceMorphLayers(const f32* pValues, FaceInstance* p)
{
    ActiveLists lists(p);
    const s32 nActive = ListActive(p, pValues, lists.pActive);
    bool abDone[FACE_SLOT_MAP_SIZE] = {};
    for (s32 i = 0; HasRecords(p) && i <= p->nLayerCount; ++i) {
        const s32 nId = i == p->nLayerCount ? FACE_BASE_LAYER_ID : p->pLayers[i].nLayerId;
        if (nId < 0 || nId >= FACE_SLOT_MAP_SIZE || (p->nVersion <= 32 && nId == 1)) {
            continue;
        }
        const u8 uSlot = p->abPointPosSlot[nId];
        // A shared table is deformed once, with the mask and warp choice of the first layer that
        // uses it.
        if (uSlot == FACE_NO_SLOT || abDone[uSlot]) {
            continue;
        }
        abDone[uSlot] = true;
        const s32* pList = lists.pActive;
        s32 nList = nActive;
        // Once masks exist, a layer whose mesh has none gets an empty list: no channel moves it
        // and its points return to base, plus the eye warp for ids 0 and 1.
        if (p->ppChannelMask != nullptr && p->nChannelMaskCount > 0) {
            const s32 nMesh = FaceLayerMeshIndex(p, nId);
            const u8* pMask = nMesh >= 0 && nMesh < p->nChannelMaskCount ? p->ppChannelMask[nMesh] : nullptr;
            nList = 0;
            // Walking the list backwards puts the masked list in ascending channel order.
            for (s32 j = nActive - 1; pMask != nullptr && j >= 0; --j) {
                if (pMask[lists.pActive[j]] == 1) {
                    lists.pMasked[nList++] = lists.pActive[j];
                }
            }
            pList = lists.pMasked;
        }
        // Only ids 0 and 1 follow the eyes here, whereas FaceMorphDefault warps all its layers.
        MorphLayer(p, nId, pValues, pList, nList, nId < 2);
    }
}

// Deforms the three fixed layers with every active channel, using no channel masks.
void FaceMorphDefault(const f32* pValues, FaceInstance* p)
{
    ActiveLists lists(p);
    const s32 nActive = ListActive(p, pValues, lists.pActive);
    for (s32 nId : {0, FACE_BASE_LAYER_ID, 2}) {
        MorphLayer(p, nId, pValues, lists.pActive, nActive, true);
    }
}

// Fills the eight values EyeWarp works with: centre in w[1] and w[2], shift in w[3] and w[4],
// extent in w[5] and w[6]; w[0] and w[7] stay 0.
void FaceEyeWarpParams(f32* w, const FaceCurve* c, const f32* pEyePos, f32 fSize)
{
    for (s32 k = 0; k < 8; ++k) {
        w[k] = 0.0f;
    }
    // The centre x is the mean of curve points 0 and 3, the centre y that of points 1, 2, 4 and 5:
    // x values 0.30 and 0.40 give 0.35.
    w[1] = (c->afPoint[0][0] + c->afPoint[3][0]) * 0.5f;
    w[2] = (c->afPoint[1][1] + c->afPoint[2][1] + c->afPoint[4][1] + c->afPoint[5][1]) * 0.25f;
    // The shift is 30% of the eye position, so 0.1 moves a point of full weight by 0.03.
    w[3] = 0.3f * pEyePos[0];
    w[4] = 0.3f * pEyePos[1];
    w[5] = w[6] = 26.0f * fSize;
}
