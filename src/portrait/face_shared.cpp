/*
 * Finds grid cells, maps points between frames, weighs falloffs and fills quads for the rest of
 * the runtime. A frame is four corners stored top right, top left, bottom right, bottom left;
 * FaceCurveCentres and FaceFlatFrame fill one, FaceMapPoint carries a point from one to another,
 * and FaceGaussWeight uses that mapping to place its ellipse. No state is kept between calls:
 * results go to the caller's pointers, though FaceGetUvRect can also rewrite the part it is given.
 */
#include "portrait/face_shared.h"

#include <cmath>

#include "portrait/face_backend.h"
#include "portrait/face_ease.h"

namespace {

// 0..1, with NaN (from a damaged block) held at 0: the result indexes the
// 101-entry lookup tables.
f32 FaceSharedClamp01(f32 f)
{
    return !(f > 0.0f) ? 0.0f : f > 1.0f ? 1.0f : f;
}

// Lines a search may read: never past the mesh's points.
s32 ColumnLines(const FaceMesh* m)
{
    // The searches read line n itself, so n must stay below the point count: 3 columns with only 3
    // points give 2.
    return m->nColumns < m->nPointCount ? m->nColumns : m->nPointCount - 1;
}

}  // namespace

s32 FaceFindColumn(const FaceMesh* m, f32 x)
{
    x = FaceSharedClamp01(x);
    const s32 n = ColumnLines(m);
    if (n <= 0 || m->pPoints == nullptr) {
        return 0;
    }
    // With x in 0..1 the index is 0..100. The entry is only a starting line: the search moves
    // forward from it, so it must not lie beyond the first line greater than x.
    s32 i = m->abColumnLookup != nullptr ? m->abColumnLookup[static_cast<s32>(100.0f * x)] : 0;
    if (i >= n) {
        return n - 1;   // a lookup past the grid (damaged data) ends at the last column
    }
    while (i <= n && !(m->pPoints[2 * i] > x)) {
        ++i;
    }
    // No line lies right of x = 1 on a full grid, so i runs past n and the last column is
    // returned.
    return i > n ? n - 1 : (i > 0 ? i - 1 : 0);
}

s32 FaceFindRow(const FaceMesh* m, f32 y)
{
    y = FaceSharedClamp01(y);
    const s32 nStride = m->nColumns + 1;
    if (m->nRows <= 0 || nStride <= 0 || m->pPoints == nullptr) {
        return 0;
    }
    s32 n = m->nRows;
    // Limits n to the last grid line whose first point exists: 3 rows with a stride of 4 and 10
    // points give 9 / 4 = 2. The 64-bit product keeps large counts from overflowing.
    if (static_cast<s64>(n) * nStride >= m->nPointCount) {
        n = (m->nPointCount - 1) / nStride;
    }
    if (n <= 0) {
        return 0;
    }
    s32 i = m->abRowLookup != nullptr ? m->abRowLookup[static_cast<s32>(100.0f * y)] : 0;
    if (i >= n) {
        return n - 1;
    }
    while (i <= n && !(m->pPoints[2 * i * nStride + 1] < y)) {
        ++i;
    }
    return i > n ? n - 1 : (i > 0 ? i - 1 : 0);
}

void FaceCurveCentres(const FaceCurve* c, FaceFrame* pOut)
{
    // The means of curves 1 and 2 become the top right and top left corners; a curve without
    // points gives 0, 0 rather than a division by zero.
    for (s32 k = 0; k < 2; ++k) {
        const FaceCurve& curve = c[1 + k];
        f32 sx = 0.0f, sy = 0.0f;
        const s32 n = curve.nPointCount > 0 ? curve.nPointCount : 0;
        for (s32 i = 0; i < n; ++i) {
            sx += curve.afPoint[i][0];
            sy += curve.afPoint[i][1];
        }
        pOut->afPoint[k][0] = n > 0 ? sx / static_cast<f32>(n) : 0.0f;
        pOut->afPoint[k][1] = n > 0 ? sy / static_cast<f32>(n) : 0.0f;
    }
    const FaceCurve& c3 = c[3];
    // Curve 3 supplies the bottom corners, its first point the left one and its last point the
    // right one.
    const s32 nLast = c3.nPointCount > 0 ? c3.nPointCount - 1 : 0;
    pOut->afPoint[3][0] = c3.afPoint[0][0];
    pOut->afPoint[3][1] = c3.afPoint[0][1];
    pOut->afPoint[2][0] = c3.afPoint[nLast][0];
    pOut->afPoint[2][1] = c3.afPoint[nLast][1];
}

void FaceFlatFrame(const FaceInstance* p, FaceFrame* pOut)
{
    static const s32 kPoints[4] = {1, 0, 5, 4};
    for (s32 k = 0; k < 4; ++k) {
        pOut->afPoint[k][0] = p->aCurve[10].afPoint[kPoints[k]][0];
        pOut->afPoint[k][1] = p->aCurve[10].afPoint[kPoints[k]][1];
    }
}

void FaceMapPoint(const FaceFrame* pA, f32* pScale, f32* pOut, const f32* p, const FaceFrame* pB)
{
    enum { TR = 0, TL = 1, BR = 2, BL = 3 };
    const f32 tB = pB->afPoint[TL][1], bB = pB->afPoint[BL][1];
    const f32 tA = pA->afPoint[TL][1], bA = pA->afPoint[BL][1];
    // Height within frame B, 0 at the bottom left corner and 1 at the top left; the same fraction
    // is then applied to frame A.
    const f32 s = (p[1] - bB) / (tB - bB);
    pOut[1] = bA + s * (tA - bA);
    f32 lB = pB->afPoint[BL][0], rB = pB->afPoint[BR][0];
    f32 lA = pA->afPoint[BL][0], rA = pA->afPoint[BR][0];
    // Above the bottom edge the left and right borders slant towards the top corners. Below it
    // they stay at the bottom corners, so the width no longer changes there.
    if (s >= 0.0f) {
        lB += s * (pB->afPoint[TL][0] - pB->afPoint[BL][0]);
        rB += s * (pB->afPoint[TR][0] - pB->afPoint[BR][0]);
        lA += s * (pA->afPoint[TL][0] - pA->afPoint[BL][0]);
        rA += s * (pA->afPoint[TR][0] - pA->afPoint[BR][0]);
    }
    // Fraction across B between the borders at this height, carried over to A. For example, 0.25
    // stays a quarter of the way across whatever the two widths are.
    const f32 f = (p[0] - lB) / (rB - lB);
    pOut[0] = lA + f * (rA - lA);
    pScale[0] = (rA - lA) / (rB - lB);
    pScale[1] = (tA - bA) / (tB - bB);
}

f32 FaceRadialWeight(const f32* r, f32 x, f32 y)
{
    const f32 dx = (x - r[1]) / r[5];
    const f32 dy = (y - r[2]) / r[6];
    // The factor 10 brings e to 1 at a tenth of the radii. Returning there also keeps the square
    // root below from getting a negative argument.
    const f32 e = 10.0f * std::sqrt(dx * dx + dy * dy);
    if (e >= 1.0f) {
        return 0.0f;
    }
    return (0.5f * std::sqrt(1.0f - e * e) + 0.5f * FaceEase(1.0f - e)) * 0.4f;
}

f32 FaceGaussWeight(const FaceFrame* pB, const FaceFrame* pA, const f32* pEllipse, f32 x, f32 y, f32 fPlateau)
{
    f32 afScale[2], afCentre[2];
    const f32 afIn[2] = {pEllipse[1], pEllipse[2]};
    // The centre moves from frame B into A, and the local scale found there stretches the radii to
    // match.
    FaceMapPoint(pA, afScale, afCentre, afIn, pB);
    const f32 fRad = pEllipse[7] * 3.1415927f / 180.0f;
    const f32 c = std::cos(fRad), s = std::sin(fRad);
    const f32 dx = x - afCentre[0];
    const f32 dy = y - afCentre[1];
    // The offset is turned into the ellipse's own axes, then measured in scaled radii. With u =
    // 0.04 and v = 0 the weight is exp(-0.5), about 0.61.
    const f32 u = ((c * dx + s * dy) / pEllipse[5]) / afScale[0];
    const f32 v = ((c * dy - s * dx) / pEllipse[6]) / afScale[1];
    const f32 t = std::exp(-(u * u + v * v) / 0.0032f);
    return t > fPlateau ? 1.0f : t;
}

void FaceMouthOpenSum(const FaceChannel* pChannels, f32* pSum, const f32* pInputs, s32 nCount, f32* pValues)
{
    f32 fSum = 0.0f;
    for (s32 i = 0; i < nCount; ++i) {
        // Only a bEnabled of exactly 1 eases the input; otherwise it passes unchanged. The value
        // stored in pValues is the same one that enters the sum.
        const f32 x = pChannels[i].bEnabled == 1 ? FaceEase(pInputs[i]) : pInputs[i];
        pValues[i] = x;
        fSum += x * pChannels[i].fValue;
    }
    *pSum = fSum;
}

// Mode 0 (or none): the whole texture, and the part's position rectangle
// becomes the unit square. Mode 2, or no first rectangle: the second
// rectangle (mode 2); otherwise the first (mode 1). Offset is the
// rectangle's left and top, scale its width and height.
void FaceGetUvRect(FacePartRecord* pPart, f32* pScale, f32* pOffset, s32* pMode)
{
    if (pMode == nullptr || *pMode == 0) {
        pOffset[0] = pOffset[1] = 0.0f;
        pScale[0] = pScale[1] = 1.0f;
        pPart->afPosRect[0] = pPart->afPosRect[1] = 0.0f;
        pPart->afPosRect[2] = pPart->afPosRect[3] = 1.0f;
        return;
    }
    const f32* r = pPart->afTexRect;
    // A left edge of -1 marks the first rectangle as absent. The mode actually used is written
    // back, so a caller asking for 1 can get 2.
    if (*pMode == 2 || pPart->afTexRect[0] == -1.0f) {
        r = pPart->afTexRect2;
        *pMode = 2;
    } else {
        *pMode = 1;
    }
    // Left, top, right, bottom of 0.25, 0.5, 0.75, 1 give offset 0.25, 0.5 and scale 0.5, 0.5.
    pOffset[0] = r[0];
    pOffset[1] = r[1];
    pScale[0] = r[2] - r[0];
    pScale[1] = r[3] - r[1];
}

const u16* FaceGetLayerTriangles(const FaceInstance* p, s32 nLayerId, s32* pCount)
{
    s32 nMesh = -1;
    if (p->nLayerCount <= 0 || nLayerId == FACE_BASE_LAYER_ID) {
        nMesh = 0;
    } else {
        for (s32 i = 0; i < p->nLayerCount; ++i) {
            if (p->pLayers[i].nLayerId == nLayerId) {
                const s32 m = p->pLayers[i].nMeshIndex;
                // The unsigned comparison also catches negative indices, which fall back to mesh 0
                // like those that are too large. An id that no record has leaves nMesh at -1
                // instead.
                nMesh = static_cast<u32>(m) < static_cast<u32>(p->nMeshCount) ? m : 0;
                break;
            }
        }
    }
    if (nMesh < 0 || p->pMeshes == nullptr || p->nMeshCount <= 0) {
        *pCount = 0;
        return nullptr;
    }
    *pCount = p->pMeshes[nMesh].nTriangleIndexCount;
    return p->pMeshes[nMesh].pTriangleIndex;
}

u8 FaceSampleMap(const u8* pTable, s32 nWidth, s32 a, s32 b)
{
    if (pTable == nullptr || nWidth <= 0) {
        return 0;
    }
    // Both indices are held inside the table, where b picks the row and a the entry in it. In a
    // table 4 wide, a = 9 and b = -2 read entry 3 of row 0.
    a = a < 0 ? 0 : (a < nWidth - 1 ? a : nWidth - 1);
    b = b < 0 ? 0 : (b < nWidth - 1 ? b : nWidth - 1);
    return pTable[static_cast<size_t>(b) * static_cast<size_t>(nWidth) + static_cast<size_t>(a)];
}

void FaceSetQuad(FaceHostMesh* pQuad, f32 x0, f32 x1, f32 y0, f32 y1, f32 z)
{
    // Three floats per corner, going along x first and then y.
    const f32 afPos[12] = {x0, y0, z, x1, y0, z, x0, y1, z, x1, y1, z};
    FaceHostSetMeshPositions(FaceGetHostContext(), pQuad, afPos);
}

void FaceSetQuadAndDraw(FaceHostMesh* pQuad, f32 x0, f32 x1, f32 y0, f32 y1, f32 z)
{
    FaceSetQuad(pQuad, x0, x1, y0, y1, z);
    FaceHostDrawMesh(FaceGetHostContext(), pQuad);
}

void FaceBoxCentre(const f32* r, f32* pOut)
{
    pOut[0] = (r[1] + r[7]) * 0.5f;
    pOut[1] = (r[4] + r[6] + r[10] + r[12]) * 0.25f;
}

f32 FacePlaneValue(f32 a, f32 b, f32 c, const f32* pPlane)
{
    // The fourth float is the constant term, so a result of 0 means the point lies on the plane.
    return a * pPlane[0] + b * pPlane[1] + c * pPlane[2] + pPlane[3];
}

s32 FaceMax(s32 a, s32 b)
{
    return a > b ? a : b;
}

s32 FaceReturnOne()
{
    return 1;
}
