/*
 * Resolves layer ids to meshes and per-point tables, samples the deformed grid, and draws layers
 * with vertices placed on the CPU. The table lookups go through a presence check and then either a
 * slot map, when records exist, or a fixed slot. A draw takes the world matrix current on entry as
 * the head pose, blends each vertex between that pose and the resting body, writes it into the
 * host mesh, and then draws under another world matrix. The head pose must therefore be set before
 * a draw, as must the blend, stencil, pass and hook fields that FaceRecordDrawState copies.
 */
#include "portrait/face_layers.h"

#include <cstring>

#include "portrait/face_backend.h"
#include "portrait/face_register.h"
#include "portrait/face_runtime.h"
#include "portrait/face_shared.h"
#include "portrait/face_slots.h"
#include "portrait/face_world.h"

namespace {

bool FaceLayersHasRecords(const FaceInstance* p)
{
    return p->nLayerCount > 0 && p->pLayers != nullptr;
}

// Index of the first record with the id, −1 when none.
s32 FindRecord(const FaceInstance* p, s32 nLayerId)
{
    for (s32 i = 0; FaceLayersHasRecords(p) && i < p->nLayerCount; ++i) {
        if (p->pLayers[i].nLayerId == nLayerId) {
            return i;
        }
    }
    return -1;
}

bool IsPresent(const FaceInstance* p, s32 nLayerId)
{
    // This range test also protects FamilyTable and FaceGetLayerTorsoWeights, which index the slot
    // maps with the id right after calling here.
    if (nLayerId < 0 || nLayerId >= FACE_SLOT_MAP_SIZE) {
        return false;
    }
    // Without records every id in range counts as present. With them the base layer still passes,
    // because it is served without a record.
    return !FaceLayersHasRecords(p) || nLayerId == FACE_BASE_LAYER_ID || FindRecord(p, nLayerId) >= 0;
}

// Slot of an id in a family without records.
s32 DefaultSlot(s32 nLayerId)
{
    return nLayerId == 2 ? 2 : (nLayerId == FACE_BASE_LAYER_ID ? 1 : 0);
}

// Table of a slot map entry, null when absent or out of range.
f32* SlotTable(f32* const* ppTables, s32 nSlots, u8 uSlot)
{
    if (ppTables == nullptr || uSlot == FACE_NO_SLOT || static_cast<s32>(uSlot) >= nSlots) {
        return nullptr;
    }
    return ppTables[uSlot];
}

// nNoRecordSlot matters only without records. With records the id's entry in abMap decides, and a
// missing slot ends as null.
f32* FamilyTable(const FaceInstance* p, s32 nLayerId, f32* const* ppTables, s32 nSlots, const u8* abMap,
                 s32 nNoRecordSlot)
{
    if (!IsPresent(p, nLayerId)) {
        return nullptr;
    }
    if (!FaceLayersHasRecords(p)) {
        return nNoRecordSlot < nSlots && ppTables != nullptr ? ppTables[nNoRecordSlot] : nullptr;
    }
    return SlotTable(ppTables, nSlots, abMap[nLayerId]);
}

const FaceMesh* LayerMesh(const FaceInstance* p, s32 nLayerId)
{
    const s32 m = FaceLayerMeshIndex(p, nLayerId);
    return m >= 0 ? &p->pMeshes[m] : nullptr;
}

// Treats the point as a row vector, with the translation in m[12] to m[14]. The fourth column is
// not read and there is no division by w, so the matrix has to be affine.
void Transform(const f32* m, f32 x, f32 y, f32 z, f32* pOut)
{
    for (s32 c = 0; c < 3; ++c) {
        pOut[c] = x * m[c] + y * m[4 + c] + z * m[8 + c] + m[12 + c];
    }
}

// Head-carried placement of one point in view space: weight 1 follows the
// matrix, weight 0 stays with the body.
void Place(const f32* m, f32 w, f32 x, f32 y, f32 z, f32 fStep, f32* pOut)
{
    // The depth shift is subtracted from the body share only; the head share takes its depth
    // straight from the matrix. With w = 0.25, x = 1 and a transformed x of 2, the result is 0.25
    // * 2 + 0.75 * 1 = 1.25. Weight 0 skips the matrix product.
    if (w != 0.0f) {
        f32 q[3];
        Transform(m, x, y, z, q);
        pOut[0] = w * q[0] + (1.0f - w) * x;
        pOut[1] = w * q[1] + (1.0f - w) * y;
        pOut[2] = fStep + w * q[2] + (1.0f - w) * (z - FACE_DEPTH_SHIFT);
    } else {
        pOut[0] = x;
        pOut[1] = y;
        pOut[2] = fStep + z - FACE_DEPTH_SHIFT;
    }
}

// World matrix of the channel-driven moves of a layer; false when no
// attachment of a channel above 0 names the layer.
bool LayerMove(const FaceInstance* p, s32 nLayerId, const f32* pValues, f32 fDepthStep, f32 fDepthWeight,
               const f32* pHead)
{
    if (pValues == nullptr || p->pChannelEx == nullptr) {
        return false;
    }
    bool bApplied = false;
    f32 afPivot[3] = {}, afAngle[3] = {}, afMove[2] = {};
    for (s32 c = 0; c < p->nChannelCount; ++c) {
        const f32 v = pValues[c];
        // Written as a negated comparison so that a NaN value is skipped as well.
        if (!(v > 0.0f)) {
            continue;
        }
        for (const FaceChannelAttachment& a : p->pChannelEx[c].aEntry) {
            if (a.nLayerId != nLayerId) {
                continue;
            }
            bApplied = true;
            // Pivots are replaced, not summed: the last matching attachment of the highest active
            // channel wins, while angles and moves add up over all matches. The mapping 4v - 2
            // takes 0..1 to -2..2, the same one DrawLayer applies to vertices.
            afPivot[0] = 4.0f * a.afValue[0] - 2.0f;
            afPivot[1] = 4.0f * a.afValue[1] - 2.0f;
            afPivot[2] = FaceSampleLayerDepth(p, nLayerId, a.afValue[0], a.afValue[1]);
            for (s32 k = 0; k < 3; ++k) {
                afAngle[k] += v * a.afValue[4 + k];
            }
            // A stored 0.5 means no move. A stored 0.75 at channel value 1 adds 4 * 0.75 - 2 = 1.
            afMove[0] += v * (4.0f * a.afValue[2] - 2.0f);
            afMove[1] += v * (4.0f * a.afValue[3] - 2.0f);
        }
    }
    if (!bApplied) {
        return false;
    }
    f32 afCarried[3];
    // The pivot goes through the same placement as the vertices, so the layer turns about the spot
    // where the head pose has carried it. It uses fDepthWeight alone, without a per-point torso
    // weight.
    Place(pHead, fDepthWeight, afPivot[0], afPivot[1], afPivot[2], fDepthStep, afCarried);
    FaceSetWorldPose(afCarried[0], afCarried[1], afCarried[2], afAngle[0], afAngle[1], afAngle[2], afMove[0],
                     afMove[1], FACE_DEPTH_SHIFT);
    return true;
}

// Used when a layer has no move of its own: its vertices already contain the head pose, and
// drawing under the head matrix would apply it twice.
void SetIdentityWorld()
{
    FaceSetWorldPose(0, 0, 0, 0, 0, 0, 0, 0, FACE_DEPTH_SHIFT);
}

// Shared body of both drawers. bMoves selects the channel-driven layer moves, the checked host
// draw and the extra hook pass together.
void DrawLayer(FaceInstance* p, s32 nLayerId, FaceTexture* pTexture, f32 fDepthStep, f32 fDepthWeight, f32 fAlpha,
               s32 nDrawId, const f32* pValues, bool bMoves)
{
    if (pTexture == nullptr || p->ppLayerMesh == nullptr || nLayerId < 0 || nLayerId >= p->nLayerTableSize) {
        return;
    }
    FaceHostMesh* pMesh = p->ppLayerMesh[nLayerId];
    s32 nIndices = 0, nPoints = 0;
    const u16* pIndex = FaceGetLayerIndices(p, nLayerId, &nIndices);
    const f32* pPos = FaceGetLayerPoints(p, nLayerId, &nPoints);
    const f32* pDepth = FaceGetLayerDepths(p, nLayerId);
    const f32* pTorso = FaceGetLayerTorsoWeights(p, nLayerId);
    if (pMesh == nullptr || pIndex == nullptr || nIndices <= 0 || pPos == nullptr || pDepth == nullptr) {
        return;
    }
    FaceHostContext* pContext = FaceGetHostContext();
    FaceSaveWorld();
    f32 afHead[16];
    // The head matrix has to be copied now, because LayerMove or SetIdentityWorld replaces the
    // world matrix further down.
    FaceCopyWorld(afHead);
    // The smaller count bounds both the reads from the point tables and the writes into the host
    // mesh.
    const s32 nVertices = nPoints < pMesh->nVertexCount ? nPoints : pMesh->nVertexCount;
    u32 uStride = 0;
    u8* pVertices = FaceHostGetMeshVertices(pContext, pMesh, &uStride);
    // Walks the index list rather than the points, so points the mesh does not use keep their old
    // vertex data. A point listed several times is rewritten with the same values.
    for (s32 k = 0; k < nIndices; ++k) {
        const s32 u = pIndex[k];
        if (u >= nVertices) {
            continue;
        }
        // Without a torso table the weight is 0, and the layer stays with the body whatever the
        // head does.
        const f32 w = pTorso != nullptr ? pTorso[u] * fDepthWeight : 0.0f;
        f32 afOut[3];
        Place(afHead, w, 4.0f * pPos[3 * u] - 2.0f, 4.0f * pPos[3 * u + 1] - 2.0f, pDepth[u], fDepthStep, afOut);
        // Only the three position floats at the start of each vertex are written; the rest of the
        // stride is left untouched.
        std::memcpy(pVertices + static_cast<size_t>(u) * uStride, afOut, sizeof(afOut));
    }
    // LayerMove sets the world matrix only when it returns true, so each false outcome, including
    // a short-circuited test, must lead to the identity pose below.
    const bool bMoved = bMoves && nLayerId > 2 && p->bLayerMoves == 1 &&
                        LayerMove(p, nLayerId, pValues, fDepthStep, fDepthWeight, afHead);
    if (!bMoved) {
        SetIdentityWorld();
    }
    FaceApplyWorld();
    // Recorded after the world matrix is final, so the draw id keeps the matrix this mesh is drawn
    // with.
    FaceRecordDrawState(p, nDrawId, 1);
    FaceHostSetTexture(pContext, pTexture);
    FaceHostSetMeshTint(pContext, pMesh, 1.0f, 1.0f, 1.0f, fAlpha);
    if (bMoves) {
        FaceHostDrawMeshChecked(pContext, pMesh);
        if (p->nDrawMode == 0 && nLayerId == 0) {
            // Hook mode: the face once more for the host's pass.
            const s32 nPass = p->nCurPassKind, nHook = p->nCurHookMode;
            // FaceRecordDrawState copies these two fields, so draw id 175 is recorded as pass kind
            // 1 with hook mode 1. They are put back afterwards so that later draws do not inherit
            // them.
            p->nCurPassKind = 1;
            p->nCurHookMode = 1;
            FaceRecordDrawState(p, 175, 1);
            FaceHostDrawMeshChecked(pContext, pMesh);
            p->nCurPassKind = nPass;
            p->nCurHookMode = nHook;
        }
    } else {
        FaceHostDrawMesh(pContext, pMesh);
    }
    // Brings the head pose back as the current matrix, which the next layer reads on entry.
    FaceRestoreWorld();
    FaceApplyWorld();
}

}  // namespace

s32 FaceLayerMeshIndex(const FaceInstance* p, s32 nLayerId)
{
    if (p->pMeshes == nullptr || p->nMeshCount <= 0 || !IsPresent(p, nLayerId)) {
        return -1;
    }
    // The base layer skips the record search, so it gets mesh 0 even if a record carries its id.
    const s32 i = FaceLayersHasRecords(p) && nLayerId != FACE_BASE_LAYER_ID ? FindRecord(p, nLayerId) : -1;
    if (i < 0) {
        return 0;
    }
    const s32 m = p->pLayers[i].nMeshIndex;
    // The unsigned cast turns a negative index into a huge one, so a single comparison rejects
    // both ends of the range.
    return static_cast<u32>(m) < static_cast<u32>(p->nMeshCount) ? m : 0;
}

s32 FaceLayerPointCount(const FaceInstance* p, s32 nLayerId)
{
    const FaceMesh* m = LayerMesh(p, nLayerId);
    if (m == nullptr || m->pPoints == nullptr || m->nPointCount <= 0) {
        return 0;
    }
    if (FaceLayersHasRecords(p)) {
        // Tables of an id follow one of its records (the last one with a
        // repeated id): take the fewest points of any of them.
        s32 n = m->nPointCount;
        // The extra turn at i == nLayerCount stands for the base layer, and the conditional keeps
        // it from reading past the records.
        for (s32 i = 0; i <= p->nLayerCount; ++i) {
            const s32 nId = i < p->nLayerCount ? p->pLayers[i].nLayerId : FACE_BASE_LAYER_ID;
            const s32 k = FaceLayerEntryPoints(p, i);
            if (nId == nLayerId && k < n) {
                n = k;
            }
        }
        return n;
    }
    // Without records the tables are made for the runtime's grid.
    const s32 nGrid = (FaceGridColumns() + 1) * (FaceGridRows() + 1);
    // For example, a grid of 4 columns and 6 rows has 5 * 7 = 35 points, so a mesh of 40 points is
    // cut to 35.
    return m->nPointCount < nGrid ? m->nPointCount : nGrid;
}

// The count may be smaller than the mesh's own, since it is limited to what the per-point tables
// hold.
const f32* FaceGetLayerBasePoints(const FaceInstance* p, s32 nLayerId, s32* pCount)
{
    const FaceMesh* m = LayerMesh(p, nLayerId);
    *pCount = m != nullptr ? FaceLayerPointCount(p, nLayerId) : 0;
    return m != nullptr ? m->pPoints : nullptr;
}

const u16* FaceGetLayerIndices(const FaceInstance* p, s32 nLayerId, s32* pCount)
{
    const FaceMesh* m = LayerMesh(p, nLayerId);
    *pCount = m != nullptr && m->pPointIndex != nullptr ? m->nPointIndexCount : 0;
    return m != nullptr ? m->pPointIndex : nullptr;
}

f32* FaceGetLayerPoints(const FaceInstance* p, s32 nLayerId, s32* pCount)
{
    *pCount = 0;
    if (FaceLayersHasRecords(p) && p->nVersion <= 32 && nLayerId == 1) {
        return nullptr;
    }
    f32* t = FamilyTable(p, nLayerId, p->ppPointPos, p->nPointPosSlots, p->abPointPosSlot, DefaultSlot(nLayerId));
    if (t != nullptr) {
        *pCount = FaceLayerPointCount(p, nLayerId);
    }
    return t;
}

f32* FaceGetLayerDepths(const FaceInstance* p, s32 nLayerId)
{
    // Without records the base layer shares depth slot 0 with the face, although its positions
    // have slot 1 to themselves.
    return FamilyTable(p, nLayerId, p->ppPointZ, p->nPointZSlots, p->abPointZSlot, nLayerId == 2 ? 2 : 0);
}

f32* FaceGetLayerTorsoWeights(const FaceInstance* p, s32 nLayerId)
{
    if (p->ppPointZWeight == nullptr) {
        return nullptr;
    }
    // From this version on, the lookup gives null without records, which DrawLayer treats as
    // weight 0. Older versions index the tables by mesh instead.
    if (p->nVersion >= 37) {
        if (!FaceLayersHasRecords(p) || !IsPresent(p, nLayerId)) {
            return nullptr;
        }
        return SlotTable(p->ppPointZWeight, p->nPointZWeightSlots, p->abPointZWeightSlot[nLayerId]);
    }
    s32 m = FaceLayerMeshIndex(p, nLayerId);
    m = m < 0 ? 0 : m;
    return m < p->nPointZWeightSlots ? p->ppPointZWeight[m] : nullptr;
}

f32* FaceGetLayerChannelOffsets(const FaceInstance* p, s32 nLayerId)
{
    return FamilyTable(p, nLayerId, p->ppChannelPointOffset, p->nChannelOffsetSlots, p->abChannelOffsetSlot,
                       DefaultSlot(nLayerId));
}

FaceTexture* FaceGetPartTexture(const FaceInstance* p, s32 nPart)
{
    if (nPart < 0 || nPart >= FACE_PART_SLOTS) {
        return nullptr;
    }
    if (p->pPartTextureMode != nullptr && p->pPartTextureMode[nPart] == FACE_TEXTURE_BASE) {
        return p->apLayerTexture[FACE_BASE_LAYER_ID];
    }
    return p->apPartTexture[nPart];
}

FaceTexture* FaceGetLayerTexture(const FaceInstance* p, s32 nLayerId)
{
    if (nLayerId < 0 || nLayerId >= FACE_SLOT_MAP_SIZE) {
        return nullptr;
    }
    // The mode table holds the fixed parts first and the layer ids after them. An id beyond its
    // end is not an error and simply uses its own texture.
    const s32 nEntry = FACE_FIXED_PARTS + nLayerId;
    if (p->pPartTextureMode != nullptr && nEntry < p->nLayerIdCount + FACE_FIXED_PARTS + 1 &&
        p->pPartTextureMode[nEntry] == FACE_TEXTURE_BASE) {
        return p->apLayerTexture[FACE_BASE_LAYER_ID];
    }
    return p->apLayerTexture[nLayerId];
}

s32 FaceCellWeights(const FaceMesh* m, f32 x, f32 y, s32* pColumn, s32* pRow, f32* w)
{
    w[0] = w[1] = w[2] = w[3] = 0.0f;
    *pColumn = *pRow = 0;
    if (m == nullptr || m->pPoints == nullptr || m->nColumns <= 0 || m->nRows <= 0) {
        return 0;
    }
    const s32 nStride = m->nColumns + 1;
    const s32 c = FaceFindColumn(m, x);
    const s32 r = FaceFindRow(m, y);
    // The bottom right corner has the highest index of the four, so testing it covers them all.
    // The sum is done in 64 bits to avoid overflow.
    if (static_cast<s64>(r + 1) * nStride + c + 1 >= m->nPointCount) {
        return 0;
    }
    // Column positions are read from the first row and row positions from the first column, so the
    // base points must form an axis-aligned grid.
    const f32 x0 = m->pPoints[2 * c], x1 = m->pPoints[2 * (c + 1)];
    const f32 y0 = m->pPoints[2 * r * nStride + 1], y1 = m->pPoints[2 * (r + 1) * nStride + 1];
    // A cell without width or height gets 0 here instead of a division by zero.
    const f32 s = x1 != x0 ? (x - x0) / (x1 - x0) : 0.0f;
    const f32 t = y0 != y1 ? (y - y1) / (y0 - y1) : 0.0f;
    // t is 1 on row r and 0 on row r + 1. With s = 0.25 and t = 0.5 the weights are 0.375, 0.125,
    // 0.375 and 0.125, which add up to 1.
    w[0] = (1.0f - s) * t;
    w[1] = s * t;
    w[2] = (1.0f - s) * (1.0f - t);
    w[3] = s * (1.0f - t);
    *pColumn = c;
    *pRow = r;
    return 1;
}

// The cell is found on the undeformed base points, and only the depth comes from the deformed
// table, so x and y must be in base face space.
f32 FaceSampleLayerDepth(const FaceInstance* p, s32 nLayerId, f32 x, f32 y)
{
    s32 nPoints = 0;
    const f32* pPos = FaceGetLayerPoints(p, nLayerId, &nPoints);
    const FaceMesh* m = LayerMesh(p, nLayerId);
    s32 c = 0, r = 0;
    f32 w[4];
    if (pPos == nullptr || !FaceCellWeights(m, x, y, &c, &r, w)) {
        return 0.0f;
    }
    const s32 a = r * (m->nColumns + 1) + c;
    const s32 b = a + m->nColumns + 1;
    // The position table can hold fewer points than the mesh, so the corner check in
    // FaceCellWeights is not enough.
    if (b + 1 >= nPoints) {
        return 0.0f;
    }
    return w[0] * pPos[3 * a + 2] + w[1] * pPos[3 * (a + 1) + 2] + w[2] * pPos[3 * b + 2] +
           w[3] * pPos[3 * (b + 1) + 2];
}

f32 FaceSampleFaceDepth(const FaceInstance* p, f32 x, f32 y)
{
    return FaceSampleLayerDepth(p, 0, x, y);
}

void FaceProjectOntoFace(const FaceInstance* p, f32* pPoints, s32 nCount)
{
    s32 nPoints = 0, nBase = 0;
    const f32* pPos = FaceGetLayerPoints(p, 0, &nPoints);
    const f32* pBase = FaceGetLayerBasePoints(p, 0, &nBase);
    const FaceMesh* m = LayerMesh(p, 0);
    for (s32 i = 0; pPos != nullptr && pBase != nullptr && i < nCount; ++i) {
        f32* q = pPoints + 3 * i;
        s32 c = 0, r = 0;
        f32 w[4];
        // A point without a usable cell keeps all three of its coordinates.
        if (!FaceCellWeights(m, q[0], q[1], &c, &r, w)) {
            continue;
        }
        const s32 a = r * (m->nColumns + 1) + c;
        const s32 b = a + m->nColumns + 1;
        if (b + 1 >= nPoints || b + 1 >= nBase) {
            continue;
        }
        // Same corner order as the weights of FaceCellWeights; the two must stay in step.
        const s32 k[4] = {a, a + 1, b, b + 1};
        f32 dx = 0.0f, dy = 0.0f, z = 0.0f;
        for (s32 j = 0; j < 4; ++j) {
            // Sums how far each corner has moved from its base position, so x and y are shifted
            // while z is replaced outright.
            dx += w[j] * (pPos[3 * k[j]] - pBase[2 * k[j]]);
            dy += w[j] * (pPos[3 * k[j] + 1] - pBase[2 * k[j] + 1]);
            z += w[j] * pPos[3 * k[j] + 2];
        }
        q[0] += dx;
        q[1] += dy;
        q[2] = z;
    }
}

void FaceRecordDrawState(FaceInstance* p, s32 nDrawId, u8 bDrawn)
{
    if (p->pbDrawn == nullptr || nDrawId < 0 || nDrawId >= FACE_DRAW_IDS) {
        return;
    }
    FaceCopyWorld(p->apDrawMatrix[nDrawId]);
    p->afDrawAlphaRef[nDrawId] = p->fCurAlphaRef;
    p->anDrawStencil[nDrawId] = p->nCurStencil;
    p->anDrawBlend[nDrawId] = p->nCurBlend;
    p->anDrawPassKind[nDrawId] = p->nCurPassKind;
    p->anDrawHookMode[nDrawId] = p->nCurHookMode;
    // The rectangle is stored as x, y, width, height, hence the index order 0, 2, 1, 3.
    p->anDrawHookX[nDrawId] = p->anCurHookRect[0];
    p->anDrawHookWidth[nDrawId] = p->anCurHookRect[2];
    p->anDrawHookY[nDrawId] = p->anCurHookRect[1];
    p->anDrawHookHeight[nDrawId] = p->anCurHookRect[3];
    p->pbDrawn[nDrawId] = bDrawn;
}

f32 FaceLayerDepthStep(const FaceInstance* p, s32 i)
{
    // With fDepthScale 255, record 2 gets 2 * 0.0625 = 0.125.
    return p->fDepthScale * static_cast<f32>(i) / 255.0f * 0.0625f;
}

void FaceDrawLayerMesh(FaceInstance* p, s32 nLayerId, FaceTexture* pTexture, f32 fDepthStep, f32 fDepthWeight,
                       f32 fAlpha, s32 nDrawId, const f32* pChannelValues)
{
    DrawLayer(p, nLayerId, pTexture, fDepthStep, fDepthWeight, fAlpha, nDrawId, pChannelValues, true);
}

void FaceDrawLayerFlat(FaceInstance* p, s32 nLayerId, FaceTexture* pTexture, f32 fDepthStep, f32 fDepthWeight,
                       f32 fAlpha, s32 nDrawId)
{
    DrawLayer(p, nLayerId, pTexture, fDepthStep, fDepthWeight, fAlpha, nDrawId, nullptr, false);
}

s32 FaceDrawExtraLayer(FaceInstance* p, s32 i)
{
    if (!FaceLayersHasRecords(p) || i < 0 || i >= p->nLayerCount) {
        return 0;
    }
    const FaceLayerRecord& r = p->pLayers[i];
    const s32 k = r.nLayerId;
    if (k <= 2 || (p->nSkipMask & 0x400u) != 0 || r.bVisible == 0 || r.fOpacity == 0.0f ||
        FaceGetLayerDepths(p, k) == nullptr) {
        return 0;
    }
    FaceHostContext* pContext = FaceGetHostContext();
    // Blend and stencil are set on the host and mirrored in the instance before drawing, because
    // the drawer records the mirrored values.
    FaceHostSetBlend(pContext, r.nBlendMode, 0.0f);
    p->fCurAlphaRef = 0.0f;
    p->nCurBlend = r.nBlendMode;
    // In other draw modes the stencil and its mirrored value stay as the caller left them.
    if (p->nDrawMode == 1) {
        const s32 nStencil = r.bMask ? 3 : 0;
        FaceHostSetStencil(pContext, nStencil);
        p->nCurStencil = nStencil;
    }
    const f32 d = FaceLayerDepthStep(p, i);
    FaceTexture* pTexture = FaceGetLayerTexture(p, k);
    if (r.nDrawKind == 2) {
        FaceDrawLayerFlat(p, k, pTexture, d, r.fDepthWeight, r.fOpacity, k + 30);
    } else {
        FaceDrawLayerMesh(p, k, pTexture, d, r.fDepthWeight, r.fOpacity, k + 30, p->pChannelState);
    }
    // Reports that the record passed the tests above. The drawer may still have drawn nothing, for
    // instance for a null texture.
    return 1;
}
