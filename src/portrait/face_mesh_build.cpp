/*
 * Creates the feature meshes of a portrait in the host and fills in their texture coordinates,
 * vertex alphas, tints and the positions of plain quads. A builder takes its vertex grid from the
 * eye outlines, a stored mesh group or a region of the face grid, creates the host mesh and maps
 * base points through a FaceUvMap into a part's atlas rectangle. The arrays for the host come from
 * CFaceScratch, which may lend the instance's work buffers, so two live scratch objects must not
 * use the same slot. Outlines, part records and mesh groups must already be in the instance, since
 * they set sizes and mappings.
 */
#include "portrait/face_mesh_build.h"

#include <vector>

#include "portrait/face_backend.h"
#include "portrait/face_layers.h"
#include "portrait/face_memory.h"
#include "portrait/face_shared.h"

namespace {

// Index of the R fields. Any other index picks the L fields, while arrays such as aLineCurve are
// indexed directly, so callers pass 0 or 1.
constexpr s32 FACE_MESH_BUILD_RIGHT = 0;

// Returns 0 so that a builder can set the error and fail in one return statement.
s32 FaceMeshBuildOutOfMemory()
{
    FaceSetLastError(FACE_ERROR_MEMORY);
    return 0;
}

bool FaceMeshBuildIs3d(const FaceInstance* p)
{
    return (p->nModelType & 1) != 0;
}

FaceHostContext* FaceMeshBuildCtx()
{
    return FaceGetHostContext();
}

// Half the outline's point count: n upper points, then n lower ones.
s32 OutlineHalf(const FaceInstance* p, s32 nEye)
{
    s32 n = p->aLineCurve[nEye].nPointCount;
    // Clamped so that the 2n indices used by the callers stay inside afPoint. An odd count loses
    // its last point: 9 points give n = 4, uppers 0 to 3 and lowers 4 to 7.
    n = n < 0 ? 0 : (n > FACE_LINE_CURVE_POINTS ? FACE_LINE_CURVE_POINTS : n);
    return n / 2;
}

const f32* OutlinePoint(const FaceInstance* p, s32 nEye, s32 i)
{
    return p->aLineCurve[nEye].afPoint[i];
}

// Inset and outset of an eye, and its lid fold-out.
void EyeParams(const FaceInstance* p, s32 nEye, f32* pInset, f32* pOutset, f32* pFold)
{
    if (FaceMeshBuildIs3d(p)) {
        *pInset = p->aLineCurve[nEye].afParam[0];
        *pOutset = p->aLineCurve[nEye].afParam[1];
        *pFold = 0.8f;
    } else {
        *pInset = 0.1f;
        *pOutset = 0.12f;
        *pFold = 0.4f;
    }
}

// t is not limited to 0..1: a negative t lands beyond a, on the side away from b, which the ring
// and blur rows use to step outside the outline. With a at 0.6, b at 0.5 and t = −0.12 the result
// is 0.612.
void Lerp(const f32* a, const f32* b, f32 t, f32* pOut)
{
    pOut[0] = a[0] + t * (b[0] - a[0]);
    pOut[1] = a[1] + t * (b[1] - a[1]);
}

// A grid mesh, or 0 with the error when it cannot be allocated.
s32 NewGrid(FaceHostMesh** ppOut, s32 nColumns, s32 nRows, s32 bColours)
{
    *ppOut = FaceHostCreateGridMesh(FaceMeshBuildCtx(), nColumns, nRows, bColours);
    return *ppOut != nullptr ? 1 : FaceMeshBuildOutOfMemory();
}

// Alpha per vertex of a colour mesh (white).
s32 SetAlphas(FaceInstance* p, FaceHostMesh* pMesh, s32 nColumns, s32 nRows, f32 (*pAlpha)(s32, s32, s32, s32, f32),
              f32 fArg)
{
    CFaceScratch scratch(p);
    // nColumns and nRows count vertices here, one more each than the cells given to NewGrid. The
    // callback gets the same counts, so the last column is nColumns − 1.
    f32* c = scratch.Colours(nColumns * nRows);
    if (c == nullptr) {
        return 0;
    }
    for (s32 r = 0; r < nRows; ++r) {
        for (s32 j = 0; j < nColumns; ++j) {
            f32* v = c + 4 * (r * nColumns + j);
            v[0] = v[1] = v[2] = 1.0f;
            v[3] = pAlpha(j, r, nColumns, nRows, fArg);
        }
    }
    FaceHostSetMeshColours(FaceMeshBuildCtx(), pMesh, c);
    return 1;
}

// UVs of an (n − 1)-cell strip along an outline: column i at i / n of the
// part, row r at the given fractions of its height.
s32 StripUvs(FaceInstance* p, FaceHostMesh* pMesh, const FaceUvMap& m, s32 nColumns, const f32* pRowV, s32 nRows,
             s32 nDivisor)
{
    CFaceScratch scratch(p);
    f32* uv = scratch.Uvs(nColumns * nRows);
    if (uv == nullptr) {
        return 0;
    }
    for (s32 r = 0; r < nRows; ++r) {
        for (s32 i = 0; i < nColumns; ++i) {
            f32* t = uv + 2 * (r * nColumns + i);
            // With 5 columns and divisor 4, column 2 sits halfway across the part and column 4
            // reaches ub.
            t[0] = m.ua + (m.ub - m.ua) * static_cast<f32>(i) / static_cast<f32>(nDivisor);
            t[1] = m.va + pRowV[r] * (m.vb - m.va);
        }
    }
    FaceHostSetMeshUVs(FaceMeshBuildCtx(), pMesh, uv);
    return 1;
}

// A quad with a texture rectangle: (ua, vb), (ub, vb) on top, (ua, va),
// (ub, va) below.
void QuadUvs(FaceHostMesh* pQuad, f32 ua, f32 va, f32 ub, f32 vb)
{
    const f32 uv[8] = {ua, vb, ub, vb, ua, va, ub, va};
    FaceHostSetMeshUVs(FaceMeshBuildCtx(), pQuad, uv);
}

s32 BuildQuad(FaceHostMesh** ppOut, const FaceUvMap* pMap)
{
    if (!NewGrid(ppOut, 1, 1, 0)) {
        return 0;
    }
    if (pMap != nullptr) {
        QuadUvs(*ppOut, pMap->ua, pMap->va, pMap->ub, pMap->vb);
        // Part positions run over 0..1 while the quad is centred on the origin, hence the −0.5: x0
        // = 0.25 and x1 = 0.75 give a quad from −0.25 to 0.25.
        FaceSetQuad(*ppOut, pMap->x0 - 0.5f, pMap->x1 - 0.5f, pMap->y0 - 0.5f, pMap->y1 - 0.5f, 0.0f);
    } else {
        QuadUvs(*ppOut, 0.0f, 0.0f, 1.0f, 1.0f);
        FaceSetQuad(*ppOut, -0.5f, 0.5f, -0.5f, 0.5f, 0.0f);
    }
    return 1;
}

// An 8 × 4 grid with UVs spread over a texture rectangle.
s32 BuildSpreadGrid(FaceInstance* p, FaceHostMesh** ppOut, const FaceUvMap& m)
{
    if (!NewGrid(ppOut, 8, 4, 0)) {
        return 0;
    }
    CFaceScratch scratch(p);
    f32* uv = scratch.Uvs(9 * 5);
    if (uv == nullptr) {
        return 0;
    }
    for (s32 r = 0; r <= 4; ++r) {
        for (s32 j = 0; j <= 8; ++j) {
            f32* t = uv + 2 * (r * 9 + j);
            t[0] = m.ua + static_cast<f32>(j) / 8.0f * (m.ub - m.ua);
            // Row 0 takes vb and row 4 takes va, the same order from the top as in QuadUvs.
            t[1] = m.va + (1.0f - static_cast<f32>(r) / 4.0f) * (m.vb - m.va);
        }
    }
    FaceHostSetMeshUVs(FaceMeshBuildCtx(), *ppOut, uv);
    return 1;
}

const FaceMesh* FaceGrid(const FaceInstance* p)
{
    return p->pMeshes != nullptr && p->nMeshCount > 0 ? &p->pMeshes[0] : nullptr;
}

// A grid region of the face grid clamped to it: first column, first row,
// last column, last row.
void ClampRegion(const FaceMesh* g, s32* r, bool bClampStart)
{
    // The far corner is always held to the grid, the near corner only with bClampStart. A start
    // left negative makes BuildListOrRegion leave the mesh null.
    r[2] = r[2] < g->nColumns ? r[2] : g->nColumns;
    r[3] = r[3] < g->nRows ? r[3] : g->nRows;
    if (bClampStart) {
        r[0] = r[0] < 0 ? 0 : r[0];
        r[1] = r[1] < 0 ? 0 : r[1];
    }
}

// A mesh over a point list of a mesh group, or over a region of the face
// grid; UVs from the given points (x, y), mapped by fn.
template <class Fn>
s32 BuildListOrRegion(FaceInstance* p, FaceHostMesh** ppOut, const FaceMeshGroup* pGroup, const s32* anRegion,
                      const f32* pPoints, s32 nPoints, Fn&& fnUv)
{
    *ppOut = nullptr;
    const FaceMesh* g = FaceGrid(p);
    std::vector<s32> list;
    s32 nColumns = 0, nRows = 0, nIndices = 0;
    // A stored point list wins over the region, and the face grid serves only when the group is
    // empty. With neither, the mesh stays null and the result is still 1, because a missing
    // feature is no error.
    const bool bList = pGroup != nullptr && pGroup->nPointCount > 0 && pGroup->pPoints != nullptr;
    if (bList) {
        list.assign(pGroup->pPoints, pGroup->pPoints + pGroup->nPointCount);
        nColumns = pGroup->nColumns;
        nRows = pGroup->nRows;
        nIndices = pGroup->pIndices != nullptr && pGroup->nIndexCount > 0 ? pGroup->nIndexCount : 0;
    } else if (g != nullptr) {
        nColumns = anRegion[2] - anRegion[0];
        nRows = anRegion[3] - anRegion[1];
        if (nColumns < 1 || nRows < 1 || anRegion[0] < 0 || anRegion[1] < 0) {
            return 1;   // an empty region: no mesh
        }
        for (s32 i = 0; i <= nRows; ++i) {
            for (s32 j = 0; j <= nColumns; ++j) {
                // Vertices are numbered row by row, nColumns + 1 to a row: in a grid of 10 columns
                // a region from column 2, row 3 starts at vertex 3 × 11 + 2 = 35.
                list.push_back((anRegion[1] + i) * (g->nColumns + 1) + anRegion[0] + j);
            }
        }
    } else {
        return 1;
    }
    const s32 nVertices = static_cast<s32>(list.size());
    if (bList) {
        *ppOut = FaceHostCreateMesh(FaceMeshBuildCtx(), nColumns, nRows, nVertices, nIndices, 0);
        if (*ppOut == nullptr) {
            // The stored indices are 16 bits wide, so a list of more than 65536 points that the
            // host refuses counts as a mesh that cannot be described, not as a lack of memory.
            return nVertices > 0x10000 ? 1 : FaceMeshBuildOutOfMemory();
        }
        // Indices past the list would read past the vertices: they name vertex 0.
        for (s32 k = 0; k < nIndices; ++k) {
            const u16 u = pGroup->pIndices[k];
            (*ppOut)->pIndices[k] = u < nVertices ? u : 0;
        }
    } else if (!NewGrid(ppOut, nColumns, nRows, 0)) {
        return 0;
    }
    CFaceScratch scratch(p);
    f32* uv = scratch.Uvs(nVertices);
    if (uv == nullptr) {
        return 0;
    }
    for (s32 k = 0; k < nVertices; ++k) {
        const s32 i = list[static_cast<size_t>(k)];
        // A list entry past the base points is mapped as the point (0, 0), so no entry reads
        // beyond pPoints.
        const f32 x = pPoints != nullptr && i < nPoints ? pPoints[2 * i] : 0.0f;
        const f32 y = pPoints != nullptr && i < nPoints ? pPoints[2 * i + 1] : 0.0f;
        fnUv(x, y, uv + 2 * k);
    }
    FaceHostSetMeshUVs(FaceMeshBuildCtx(), *ppOut, uv);
    return 1;
}

// Region of the brows and anchor parts around an anchor point.
void AnchorRegion(const FaceInstance* p, s32 nAnchor, s32* r, f32* pOrigin)
{
    const f32 cx = p->afShape[2 * nAnchor], cy = p->afShape[2 * nAnchor + 1];
    // The part covers a square of 0.25 by 0.25 that starts 0.125 to the left of the anchor and
    // 0.0625 below it. BuildAnchorMesh multiplies by 4 to turn it into 0..1: with cx = 0.3, a
    // point at x = 0.3 becomes (0.3 − 0.175) × 4 = 0.5.
    pOrigin[0] = cx - 0.125f;
    pOrigin[1] = cy - 0.0625f;
    const FaceMesh* g = FaceGrid(p);
    r[0] = r[1] = r[2] = r[3] = 0;
    if (g == nullptr) {
        return;
    }
    r[0] = FaceFindColumn(g, cx - 0.125f);
    // One is added to the far column and row because BuildListOrRegion takes the difference as a
    // cell count; when both edges fall into the same column the region is still one cell wide.
    r[2] = FaceFindColumn(g, cx + 0.125f) + 1;
    r[1] = FaceFindRow(g, cy + 0.1875f);   // rows run from the top
    r[3] = FaceFindRow(g, cy - 0.0625f) + 1;
    ClampRegion(g, r, true);
}

s32 BuildAnchorMesh(FaceInstance* p, FaceHostMesh** ppOut, s32 nAnchor, s32* anRegion, const FaceUvMap& map)
{
    f32 afOrigin[2];
    AnchorRegion(p, nAnchor, anRegion, afOrigin);
    s32 nPoints = 0;
    const f32* pFace = FaceGetLayerBasePoints(p, 0, &nPoints);
    // Group 2 belongs to the right anchor and group 1 to the left one; group 0 is the mouth's.
    const FaceMeshGroup* pGroup = &p->aMeshGroup[nAnchor == FACE_MESH_BUILD_RIGHT ? 2 : 1];
    return BuildListOrRegion(p, ppOut, pGroup, anRegion, pFace, nPoints, [&](f32 x, f32 y, f32* pOut) {
        FaceMapUv(map, (x - afOrigin[0]) * 4.0f, (y - afOrigin[1]) * 4.0f, pOut);
    });
}

f32 RingAlpha(s32 j, s32 r, s32 nColumns, s32 nRows, f32 fEdge)
{
    // Only the side columns and the last row get the edge value; row 0 keeps full alpha between
    // its ends.
    return j == 0 || j == nColumns - 1 || r == nRows - 1 ? fEdge : 1.0f;
}

f32 EndsAlpha(s32 j, s32, s32 nColumns, s32, f32)
{
    return j == 0 || j == nColumns - 1 ? 0.0f : 1.0f;
}

f32 ShadowAlpha(s32, s32 r, s32, s32, f32)
{
    return r == 0 ? 0.7f : 0.1f;
}

f32 BlurAlpha(s32 j, s32 r, s32 nColumns, s32, f32)
{
    // Five entries, so this callback fits only a mesh of five vertex rows.
    static const f32 kRows[5] = {0.0f, 0.5f, 1.0f, 1.0f, 0.0f};
    return j == 0 || j == nColumns - 1 ? 0.0f : kRows[r];
}

// Columns, rows and the outline points (upper, lower) of an eye's rings.
s32 RingShape(const FaceInstance* p, s32 nEye, s32* pRows, s32* anUpper, s32* anLower)
{
    // Each lower index here is its upper one plus 11, so this mode takes the outline as 11 upper
    // and 11 lower points and gives five columns whatever nPointCount says. The other mode has one
    // column for each upper point. The caller's arrays must hold the larger of the two counts.
    if (p->nLineCurveMode != 0) {
        static const s32 kUpper[5] = {0, 3, 5, 7, 10};
        static const s32 kLower[5] = {11, 14, 16, 18, 21};
        for (s32 i = 0; i < 5; ++i) {
            anUpper[i] = kUpper[i];
            anLower[i] = kLower[i];
        }
        *pRows = 5;
        return 5;
    }
    const s32 n = OutlineHalf(p, nEye);
    for (s32 i = 0; i < n; ++i) {
        anUpper[i] = i;
        anLower[i] = n + i;
    }
    *pRows = 8;
    return n;
}

}  // namespace

s32 FaceEyeRingShape(const FaceInstance* p, s32 nEye, s32* pRows, s32* anUpper, s32* anLower)
{
    return RingShape(p, nEye, pRows, anUpper, anLower);
}

void FaceEyeParams(const FaceInstance* p, s32 nEye, f32* pInset, f32* pOutset, f32* pFold)
{
    EyeParams(p, nEye, pInset, pOutset, pFold);
}

s32 FaceOutlineHalf(const FaceInstance* p, s32 nEye)
{
    return OutlineHalf(p, nEye);
}

FaceUvMap FacePartUvMap(FaceInstance* p, s32 nPart)
{
    FaceUvMap m = {0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, true};
    // The bound is the entry count ReadParts allocates for pParts, so an id beyond it keeps the
    // whole-texture mapping instead of reading past the table.
    if (p->pParts == nullptr || nPart < 0 || nPart >= p->nLayerIdCount + FACE_FIXED_PARTS + 1) {
        return m;
    }
    FacePartRecord* r = &p->pParts[nPart];
    f32 afScale[2], afOffset[2];
    FaceGetUvRect(r, afScale, afOffset, p->pPartTextureMode != nullptr ? &p->pPartTextureMode[nPart] : nullptr);
    m = {afOffset[0], afOffset[1], afOffset[0] + afScale[0], afOffset[1] + afScale[1],
         r->afPosRect[0], r->afPosRect[1], r->afPosRect[2], r->afPosRect[3], true};
    return m;
}

FaceUvMap FaceRecordUvMap(FacePartRecord* r)
{
    // Variant records have no entry in pPartTextureMode, so the mode is passed from a local.
    s32 nMode = 1;
    f32 afScale[2], afOffset[2];
    FaceGetUvRect(r, afScale, afOffset, &nMode);
    return {afOffset[0], afOffset[1], afOffset[0] + afScale[0], afOffset[1] + afScale[1],
            r->afPosRect[0], r->afPosRect[1], r->afPosRect[2], r->afPosRect[3], true};
}

void FaceMapUv(const FaceUvMap& m, f32 x, f32 y, f32* pOut)
{
    // A rectangle without width or height maps to its ua or va side instead of dividing by zero.
    // With x0 = 0.2, x1 = 0.6, ua = 0.5 and ub = 1, x = 0.3 gives s = 0.25 and u = 0.625, while x
    // = 0.7 clamps to u = 1.
    f32 s = m.x1 != m.x0 ? (x - m.x0) / (m.x1 - m.x0) : 0.0f;
    f32 t = m.y1 != m.y0 ? (y - m.y0) / (m.y1 - m.y0) : 0.0f;
    if (m.bClamp) {
        s = s < 0.0f ? 0.0f : (s > 1.0f ? 1.0f : s);
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    }
    pOut[0] = m.ua + s * (m.ub - m.ua);
    pOut[1] = m.va + t * (m.vb - m.va);
}

CFaceScratch::~CFaceScratch()
{
    // Only heap arrays are recorded in m_apOwned; a lent work buffer stays with the instance.
    for (f32* p : m_apOwned) {
        FaceFree(p);
    }
}

f32* CFaceScratch::Uvs(s32 nPoints, bool bSecond)
{
    return Take(bSecond ? 1 : 0, static_cast<size_t>(nPoints > 0 ? nPoints : 0) * 8);
}

f32* CFaceScratch::Colours(s32 nPoints)
{
    return Take(2, static_cast<size_t>(nPoints > 0 ? nPoints : 0) * 16);
}

// Slots 0 and 1 are the two UV buffers, which share one recorded size; slot 2 holds colours and
// has its own. Asking for a slot again frees the heap array it gave before, so the earlier pointer
// must no longer be used. A lent buffer keeps its old contents while a heap array starts at zero,
// so users must write every element they pass on.
f32* CFaceScratch::Take(s32 nSlot, size_t uBytes)
{
    FaceInstance* p = m_pInst;
    void* pBuffer = nSlot == 0 ? p->pWorkBufA : nSlot == 1 ? p->pWorkBufB : p->pWorkBufC;
    s32* pSize = nSlot == 2 ? &p->nWorkBufCSize : &p->nWorkBufSize;
    FaceFree(m_apOwned[nSlot]);
    m_apOwned[nSlot] = nullptr;
    if (p->bUseBudget && pBuffer != nullptr && *pSize >= 0 && uBytes <= static_cast<size_t>(*pSize)) {
        return static_cast<f32*>(pBuffer);
    }
    f32* pOwned = static_cast<f32*>(FaceCalloc(uBytes != 0 ? uBytes : 4, 1));
    if (pOwned == nullptr) {
        FaceMeshBuildOutOfMemory();
        return nullptr;
    }
    m_apOwned[nSlot] = pOwned;
    // Without a budget the recorded size follows the largest request: 45 UV points raise it to at
    // least 360 bytes. With a budget it stays, because it describes the buffers that exist.
    if (!p->bUseBudget && uBytes > static_cast<size_t>(*pSize) && uBytes <= 0x7FFFFFFF) {
        *pSize = static_cast<s32>(uBytes);
    }
    return pOwned;
}

s32 FaceBuildMouthMesh(FaceInstance* p)
{
    const FaceMesh* g = FaceGrid(p);
    s32* r = p->anLipsRegion;
    r[0] = r[1] = r[2] = r[3] = 0;
    if (g != nullptr) {
        // Shape values 6 and 7 give the corner of the first column and row, 8 and 9 that of the
        // last.
        r[0] = FaceFindColumn(g, p->afShape[6]);
        r[2] = FaceFindColumn(g, p->afShape[8]) + 1;
        r[1] = FaceFindRow(g, p->afShape[7]);
        r[3] = FaceFindRow(g, p->afShape[9]) + 1;
        // The 3-D model keeps a start outside the grid as it is; without a stored point list the
        // mouth then gets no mesh.
        ClampRegion(g, r, !FaceMeshBuildIs3d(p));
    }
    s32 nPoints = 0;
    const f32* pMouth = FaceGetLayerBasePoints(p, FACE_BASE_LAYER_ID, &nPoints);
    const FaceUvMap map = FacePartUvMap(p, 1);
    return BuildListOrRegion(p, &p->pMeshLips, &p->aMeshGroup[0], r, pMouth, nPoints,
                             [&](f32 x, f32 y, f32* pOut) { FaceMapUv(map, x, y, pOut); });
}

// Refills the UVs of both ring meshes from the present outline without creating them again. The
// grids must still have the counts RingShape gives now, so a change of nLineCurveMode or of the
// number of outline points needs new meshes first.
s32 FaceBuildEyeRingUVs(FaceInstance* p, s32 nEye)
{
    FaceHostMesh** ap = nEye == FACE_MESH_BUILD_RIGHT ? p->apEyeRingR : p->apEyeRingL;
    if (ap[0] == nullptr || ap[1] == nullptr) {
        return 1;
    }
    s32 anUpper[FACE_LINE_CURVE_POINTS], anLower[FACE_LINE_CURVE_POINTS], R = 0;
    const s32 N = RingShape(p, nEye, &R, anUpper, anLower);
    f32 fInset, fOutset, fFold;
    EyeParams(p, nEye, &fInset, &fOutset, &fFold);
    CFaceScratch scratch(p);
    f32* uvSkin = scratch.Uvs(N * R);
    f32* uvLash = scratch.Uvs(N * R, true);
    if (uvSkin == nullptr || uvLash == nullptr) {
        return 0;
    }
    const FaceUvMap skin = FacePartUvMap(p, 0);
    const FaceUvMap lash = FacePartUvMap(p, 1);
    for (s32 row = 0; row < R; ++row) {
        for (s32 j = 0; j < N; ++j) {
            const f32* U = OutlinePoint(p, nEye, anUpper[j]);
            const f32* L = OutlinePoint(p, nEye, anLower[j]);
            f32 P[2];
            // Rows 0 to R − 4 lie beyond the upper outline, moving from fOutset towards fInset;
            // row R − 3 is the upper outline, R − 2 the lower one, and the last row lies beyond
            // the lower outline by fFold. With R = 8 and the flat values 0.12 and 0.1, row 3 has t
            // = 0.5 and the factor −0.11.
            if (row <= R - 4) {
                const f32 t = static_cast<f32>(row) / static_cast<f32>(R - 2);
                Lerp(U, L, (fOutset - fInset) * t - fOutset, P);
            } else if (row == R - 3) {
                Lerp(U, L, 0.0f, P);
            } else if (row == R - 2) {
                Lerp(L, U, 0.0f, P);
            } else {
                Lerp(L, U, -fFold, P);   // L + k (L − U)
            }
            // Both meshes share the same points but sample different parts: mesh 0 takes part 0
            // and mesh 1 part 1.
            FaceMapUv(skin, P[0], P[1], uvSkin + 2 * (row * N + j));
            FaceMapUv(lash, P[0], P[1], uvLash + 2 * (row * N + j));
        }
    }
    FaceHostSetMeshUVs(FaceMeshBuildCtx(), ap[0], uvSkin);
    FaceHostSetMeshUVs(FaceMeshBuildCtx(), ap[1], uvLash);
    return 1;
}

s32 FaceBuildEyeRingMeshes(FaceInstance* p, s32 nEye)
{
    FaceHostMesh** ap = nEye == FACE_MESH_BUILD_RIGHT ? p->apEyeRingR : p->apEyeRingL;
    s32 anUpper[FACE_LINE_CURVE_POINTS], anLower[FACE_LINE_CURVE_POINTS], R = 0;
    const s32 N = RingShape(p, nEye, &R, anUpper, anLower);
    if (N < 2) {
        return 1;
    }
    // The rim fades out fully in the eight-row layout but stays at 0.8 in the five-column one.
    const f32 fEdge = p->nLineCurveMode != 0 ? 0.8f : 0.0f;
    for (s32 k = 0; k < 2; ++k) {
        if (!NewGrid(&ap[k], N - 1, R - 1, 1) || !SetAlphas(p, ap[k], N, R, RingAlpha, fEdge)) {
            return 0;
        }
    }
    // Comes last, because the UV pass does nothing while either grid is missing.
    return FaceBuildEyeRingUVs(p, nEye);
}

s32 FaceBuildBrowMesh(FaceInstance* p, s32 nEye)
{
    const FaceUvMap map = FacePartUvMap(p, nEye == FACE_MESH_BUILD_RIGHT ? 14 : 15);
    return BuildAnchorMesh(p, nEye == FACE_MESH_BUILD_RIGHT ? &p->pMeshBrowR : &p->pMeshBrowL, nEye,
                           nEye == FACE_MESH_BUILD_RIGHT ? p->anBrowRegionR : p->anBrowRegionL, map);
}

s32 FaceBuildAnchorPartMesh(FaceInstance* p, s32 nRecord, s32 nAnchor)
{
    // The region serves only this build and is dropped, while a brow's region is kept in the
    // instance.
    s32 anRegion[4];
    const FaceUvMap map = FaceRecordUvMap(&p->pVariantParts[nRecord]);
    return BuildAnchorMesh(p, &p->ppVariantPartMesh[nRecord], nAnchor, anRegion, map);
}

s32 FaceBuildTeethMeshes(FaceInstance* p)
{
    if (!BuildSpreadGrid(p, &p->pMeshTeethUpper, FacePartUvMap(p, 4)) ||
        !BuildSpreadGrid(p, &p->pMeshTeethLower, FacePartUvMap(p, 3))) {
        return 0;
    }
    if (FaceMeshBuildIs3d(p)) {
        // The mean of shape values 10 and 11 reaches full brightness at 35: values of 20 and 36
        // give b = 0.8 and the tint (0.6, 0.6, 0.52).
        f32 b = (p->afShape[10] + p->afShape[11]) / 2.0f / 35.0f;
        b = b < 1.0f ? b : 1.0f;
        for (FaceHostMesh* m : {p->pMeshTeethUpper, p->pMeshTeethLower}) {
            FaceHostSetMeshTint(FaceMeshBuildCtx(), m, 0.75f * b, 0.75f * b, 0.65f * b, 1.0f);
        }
    }
    return 1;
}

s32 FaceBuildMouthShadowMesh(FaceInstance* p)
{
    static const f32 kRows[2] = {0.5f, 0.0f};
    return NewGrid(&p->pMeshMouthShadow, 4, 1, 1) &&
           StripUvs(p, p->pMeshMouthShadow, FacePartUvMap(p, 2), 5, kRows, 2, 4) &&
           SetAlphas(p, p->pMeshMouthShadow, 5, 2, ShadowAlpha, 0.0f);
}

s32 FaceBuildCreaseMeshes(FaceInstance* p)
{
    static const f32 kRows[2] = {0.5f, 0.0f};
    for (s32 e = 0; e < 2; ++e) {
        const s32 n = OutlineHalf(p, e);
        // An eye without a usable outline is skipped alone; the other one still gets its mesh.
        if (n < 2) {
            continue;
        }
        if (!NewGrid(&p->apMeshCrease[e], n - 1, 1, 1) ||
            !StripUvs(p, p->apMeshCrease[e], FacePartUvMap(p, 2), n, kRows, 2, n) ||
            !SetAlphas(p, p->apMeshCrease[e], n, 2, ShadowAlpha, 0.0f)) {
            return 0;
        }
    }
    return 1;
}

s32 FaceBuildLashShadowMesh(FaceInstance* p, s32 nEye)
{
    // Uses the same part as the mouth shadow and the creases, but a different band of its height.
    static const f32 kRows[2] = {0.75f, 0.52f};
    const s32 n = OutlineHalf(p, nEye);
    if (n < 2) {
        return 1;
    }
    FaceHostMesh** pp = &p->apMeshLashShadow[nEye];
    return NewGrid(pp, n - 1, 1, 1) && StripUvs(p, *pp, FacePartUvMap(p, 2), n, kRows, 2, n) &&
           SetAlphas(p, *pp, n, 2, EndsAlpha, 0.0f);
}

s32 FaceBuildLidBlurMesh(FaceInstance* p, s32 nEye)
{
    const s32 n = OutlineHalf(p, nEye);
    if (n < 2) {
        return 1;
    }
    FaceHostMesh** pp = &p->apMeshLidBlur[nEye];
    if (!NewGrid(pp, n - 1, 4, 1) || !SetAlphas(p, *pp, n, 5, BlurAlpha, 0.0f)) {
        return 0;
    }
    f32 fInset, fOutset, fFold;
    EyeParams(p, nEye, &fInset, &fOutset, &fFold);
    CFaceScratch scratch(p);
    f32* uv = scratch.Uvs(n * 5);
    if (uv == nullptr) {
        return 0;
    }
    const FaceUvMap map = FacePartUvMap(p, 20);
    for (s32 r = 0; r <= 4; ++r) {
        for (s32 j = 0; j < n; ++j) {
            f32 P[2];
            // The divisor 6 equals R − 2 of the eight-row ring, so these five rows fall on rows 0
            // to 4 of FaceBuildEyeRingUVs. Changing one formula alone would make blur and ring
            // sample different points. In flat mode row 4 has the factor −0.107 and so still lies
            // outside the outline.
            Lerp(OutlinePoint(p, nEye, j), OutlinePoint(p, nEye, n + j),
                 (fOutset - fInset) * static_cast<f32>(r) / 6.0f - fOutset, P);
            FaceMapUv(map, P[0], P[1], uv + 2 * (r * n + j));
        }
    }
    FaceHostSetMeshUVs(FaceMeshBuildCtx(), *pp, uv);
    return 1;
}

s32 FaceBuildEyeQuads(FaceInstance* p)
{
    static const s32 k3d[5] = {16, 17, 18, 19, 0};
    // Part ids for the five quads of an eye; −1 stands for no part and gives a full-size quad over
    // the whole texture. In the 3-D model both eyes use the same list.
    static const s32 kFlat[2][5] = {{8, -1, 6, -1, 10}, {9, -1, 7, -1, 11}};
    for (s32 e = 0; e < 2; ++e) {
        FaceHostMesh** ap = e == FACE_MESH_BUILD_RIGHT ? p->apEyeQuadR : p->apEyeQuadL;
        for (s32 q = 0; q < 5; ++q) {
            const s32 nPart = FaceMeshBuildIs3d(p) ? k3d[q] : kFlat[e][q];
            const FaceUvMap map = nPart >= 0 ? FacePartUvMap(p, nPart) : FaceUvMap{};
            if (!BuildQuad(&ap[q], nPart >= 0 ? &map : nullptr)) {
                return 0;
            }
        }
    }
    return BuildQuad(&p->pMeshBackdrop, nullptr);
}

s32 FaceBuildVariantGridMesh(FaceInstance* p, s32 nRecord)
{
    // nRecord indexes the record table and the mesh table alike, so it must name a variant record
    // that ReadParts has filled.
    return BuildSpreadGrid(p, &p->ppVariantPartMesh[nRecord], FaceRecordUvMap(&p->pVariantParts[nRecord]));
}

s32 FaceBuildVariantQuad(FaceInstance* p, s32 nRecord)
{
    const FaceUvMap map = FaceRecordUvMap(&p->pVariantParts[nRecord]);
    return BuildQuad(&p->ppVariantPartMesh[nRecord], &map);
}
