/*
 * Computes the vertices of the facial features for the current pose and draws them: lids, lashes,
 * shadows, brows, teeth, lips, eyes and backdrop. Strips along the eye and mouth outlines are
 * built in the 0..1 face square, projected onto the deformed face and scaled to view space, while
 * brows and lips copy points already morphed in a layer. Vertices are rewritten in the host mesh
 * on each draw. Texture, tint and mirrored state must be set before the draw call, and world
 * matrix changes are bracketed by a save and a restore.
 */
#include "portrait/face_features.h"

#include <cmath>
#include <cstring>

#include "portrait/face_backend.h"
#include "portrait/face_ease.h"
#include "portrait/face_layers.h"
#include "portrait/face_mesh_build.h"
#include "portrait/face_shared.h"
#include "portrait/face_world.h"

namespace {

constexpr s32 FACE_FEATURES_RIGHT = 0;
// Largest strip along an outline: 12 columns of 8 ring rows.
constexpr s32 MAX_STRIP_POINTS = FACE_LINE_CURVE_POINTS / 2 * 8;

bool FaceFeaturesIs3d(const FaceInstance* p)
{
    return (p->nModelType & 1) != 0;
}

FaceHostContext* FaceFeaturesCtx()
{
    return FaceGetHostContext();
}

// Vertex i's position straight into the mesh's vertex memory.
void FaceFeaturesPutVertex(FaceHostMesh* m, s32 i, f32 x, f32 y, f32 z)
{
    // An index outside the mesh is ignored, so a point list longer than the mesh cannot write past
    // its memory.
    if (i < 0 || i >= m->nVertexCount) {
        return;
    }
    u32 uStride = 0;
    u8* v = FaceHostGetMeshVertices(FaceFeaturesCtx(), m, &uStride);
    const f32 xyz[3] = {x, y, z};
    // Writes just the 12 position bytes at the start of the vertex; the rest, up to the stride,
    // keeps what the build put there.
    std::memcpy(v + static_cast<size_t>(i) * uStride, xyz, sizeof(xyz));
}

// Carries count points (x, y; z ignored) onto the deformed face and writes
// them in view space, y raised and z moved by the given amounts.
void ProjectAndPut(const FaceInstance* p, FaceHostMesh* m, f32* pPoints, s32 nCount, f32 fAddY, f32 fAddZ)
{
    for (s32 k = 0; k < nCount; ++k) {
        // The depth is cleared first because the strip builders set only x and y and leave z
        // uninitialised. The projection works in place, so the caller's points are overwritten.
        pPoints[3 * k + 2] = 0.0f;
    }
    FaceProjectOntoFace(p, pPoints, nCount);
    for (s32 k = 0; k < nCount; ++k) {
        const f32* q = pPoints + 3 * k;
        // The square's 0..1 becomes -2..2, so (0.5, 0.75) lands on (0, 1). The added amounts are
        // in view units, not in those of the square.
        FaceFeaturesPutVertex(m, k, 4.0f * q[0] - 2.0f, 4.0f * q[1] - 2.0f + fAddY, q[2] + fAddZ);
    }
}

// A t outside 0..1 extends the line past its ends, which the rings use to reach beyond the
// outline: from 0.2 to 0.6, t = -0.5 gives 0.
void SetPoint(f32* pOut, const f32* a, const f32* b, f32 t)
{
    pOut[0] = a[0] + t * (b[0] - a[0]);
    pOut[1] = a[1] + t * (b[1] - a[1]);
}

// Bind, tint, record and draw one mesh.
void DrawPiece(FaceInstance* p, FaceHostMesh* m, FaceTexture* pTexture, const f32* pTint, s32 nDrawId)
{
    FaceHostSetTexture(FaceFeaturesCtx(), pTexture);
    FaceHostSetMeshTint(FaceFeaturesCtx(), m, pTint[0], pTint[1], pTint[2], pTint[3]);
    // Recorded after the state is set and before the draw, so the record describes the state this
    // mesh is drawn with.
    FaceRecordDrawState(p, nDrawId, 1);
    FaceHostDrawMesh(FaceFeaturesCtx(), m);
}

void DrawWhite(FaceInstance* p, FaceHostMesh* m, FaceTexture* pTexture, f32 fAlpha, s32 nDrawId)
{
    const f32 tint[4] = {1.0f, 1.0f, 1.0f, fAlpha};
    DrawPiece(p, m, pTexture, tint, nDrawId);
}

const f32* Upper(const FaceInstance* p, s32 nEye, s32 j)
{
    return p->aLineCurve[nEye].afPoint[j];
}

// The curve stores the upper row's n points first and the lower row's n points after them, so
// entry n + j faces entry j.
const f32* Lower(const FaceInstance* p, s32 nEye, s32 n, s32 j)
{
    return p->aLineCurve[nEye].afPoint[n + j];
}

// Height of the eye at its middle column.
f32 MiddleHeight(const FaceInstance* p, s32 nEye, s32 n)
{
    // Lower minus upper, so the sign follows the direction of the y axis. With 5 columns the
    // middle one is index 2.
    return Lower(p, nEye, n, n / 2)[1] - Upper(p, nEye, n / 2)[1];
}

// A strip mesh along an outline of n points a row (n ≥ 2, built with n
// columns and nRows rows); null when it does not fit.
FaceHostMesh* Strip(const FaceInstance* p, FaceHostMesh* m, s32 nEye, s32 nRows, s32* pN)
{
    const s32 n = FaceOutlineHalf(p, nEye);
    *pN = n;
    // Also protects the callers' fixed point buffers, which hold MAX_STRIP_POINTS points. The
    // column count has been handed out by then, even when the result is null.
    if (m == nullptr || n < 2 || n * nRows > MAX_STRIP_POINTS || m->nVertexCount < n * nRows) {
        return nullptr;
    }
    return m;
}

// Points of a mesh group's list, or of a grid region row by row, written
// as (4x − 2, 4y − 2, depth) of the given point tables.
void PutListOrRegion(FaceHostMesh* m, const FaceMeshGroup* pGroup, const s32* anRegion, s32 nGridColumns,
                     const f32* pPoints, s32 nPoints, const f32* pDepth)
{
    auto put = [&](s32 k, s32 i) {
        // A point outside the tables leaves its vertex where it was instead of reading past them.
        if (i >= 0 && i < nPoints) {
            FaceFeaturesPutVertex(m, k, 4.0f * pPoints[3 * i] - 2.0f, 4.0f * pPoints[3 * i + 1] - 2.0f, pDepth[i]);
        }
    };
    // An explicit list takes precedence; the region is used only when the group has none.
    if (pGroup->nPointCount > 0 && pGroup->pPoints != nullptr) {
        for (s32 k = 0; k < pGroup->nPointCount && k < m->nVertexCount; ++k) {
            put(k, pGroup->pPoints[k]);
        }
        return;
    }
    s32 k = 0;
    for (s32 r = anRegion[1]; r <= anRegion[3]; ++r) {
        for (s32 c = anRegion[0]; c <= anRegion[2]; ++c) {
            // The region's bounds are inclusive, and a grid row holds one point more than it has
            // columns: with 10 columns, row 2 and column 3 give point 25. The vertex number
            // advances even when a point is rejected, so the later ones stay aligned.
            put(k++, r * (nGridColumns + 1) + c);
        }
    }
}

s32 GridColumns(const FaceInstance* p)
{
    return p->pMeshes != nullptr && p->nMeshCount > 0 ? p->pMeshes[0].nColumns : 0;
}

}  // namespace

// The floor is the least closure a lid can have, and the lid value covers the remaining range: lid
// 0.5 with floor 0.2 gives 0.6.
f32 FaceLidClosure(f32 fLid, f32 fFloor)
{
    return fFloor + (1.0f - fFloor) * fLid;
}

// Lays R rows of N columns between the upper and lower outline according to the closure, then
// draws them. The row count and the outline points used come from FaceEyeRingShape.
void FaceDrawEyeRing(FaceInstance* p, s32 nEye, FaceTexture* pTexture, f32 fLid, f32 fLidAlpha, f32 fFloor,
                     f32 fAlpha, s32 nRingKind, s32 bSkipWhenOpen, s32 nDrawId)
{
    if (pTexture == nullptr) {
        return;
    }
    FaceHostMesh* const* ap = nEye == FACE_FEATURES_RIGHT ? p->apEyeRingR : p->apEyeRingL;
    // Kind 0, the lashes, has its own mesh; the other kinds share the lid mesh and differ in alpha
    // and pass handling.
    FaceHostMesh* m = ap[nRingKind == 0 ? 1 : 0];
    s32 anUpper[FACE_LINE_CURVE_POINTS], anLower[FACE_LINE_CURVE_POINTS], R = 0;
    const s32 N = FaceEyeRingShape(p, nEye, &R, anUpper, anLower);
    if (m == nullptr || N < 2 || N * R > MAX_STRIP_POINTS || m->nVertexCount < N * R) {
        return;
    }
    const f32 c = FaceLidClosure(fLid, fFloor);
    // When the flag is set and the eye is fully open, the vertices keep their earlier positions,
    // but the ring is still drawn.
    if (!(bSkipWhenOpen && !(c > 0.0f))) {
        f32 fInset, fOutset, fFold;
        FaceEyeParams(p, nEye, &fInset, &fOutset, &fFold);
        // The lids stop at 95 percent of the way down, and the lower lid line rises the remaining
        // 5 percent, so at closure 1 the two lines meet.
        const f32 C = 0.95f * c;
        f32 pts[3 * MAX_STRIP_POINTS];
        for (s32 r = 0; r < R; ++r) {
            for (s32 j = 0; j < N; ++j) {
                const f32* U = p->aLineCurve[nEye].afPoint[anUpper[j]];
                const f32* L = p->aLineCurve[nEye].afPoint[anLower[j]];
                f32* P = pts + 3 * (r * N + j);
                if (r <= R - 4) {
                    // These rows run evenly from above the eye towards the lid line. With 8 rows,
                    // outset 0.3, inset 0.1 and C = 0.5, row 0 sits at -0.3 and row 4 at about
                    // 0.167.
                    const f32 t = static_cast<f32>(r) / static_cast<f32>(R - 2);
                    SetPoint(P, U, L, (fOutset + C - fInset) * t - fOutset);
                } else if (r == R - 3) {
                    SetPoint(P, U, L, C);          // the upper lid line
                } else if (r == R - 2) {
                    SetPoint(P, L, U, 0.05f * c);  // the lower lid line
                } else {
                    SetPoint(P, L, U, -fFold);     // L + k (L − U)
                }
            }
        }
        ProjectAndPut(p, m, pts, N * R, 0.0f, 0.0f);
    }
    f32 a = fLidAlpha;
    if (FaceFeaturesIs3d(p) && (nRingKind == 0 || nRingKind == 1)) {
        a *= 0.9f;
    }
    // A face alpha other than 1 replaces the lid's alpha instead of scaling it: lid alpha 0.5 with
    // face alpha 0.8 draws at 0.8.
    if (fAlpha != 1.0f) {
        a = fAlpha;
    }
    // The host's pass hooks bracket the hook-mode lid pass; they do nothing
    // here, the mirror shows the pass.
    const bool bHookPass = p->nDrawMode == 0 && nRingKind == 3;
    // The pass kind must be set before the draw so that its record carries it, and cleared
    // afterwards so that later pieces do not.
    if (bHookPass) {
        p->nCurPassKind = 3;
    }
    DrawWhite(p, m, pTexture, a, nDrawId);
    if (bHookPass) {
        p->nCurPassKind = 0;
    }
}

// Draws a soft strip of five rows above the lid. Unlike the ring, it multiplies the lid alpha by
// the face alpha.
void FaceDrawLidBlur(FaceInstance* p, s32 nEye, FaceTexture* pTexture, f32 fLid, f32 fLidAlpha, f32 fFloor,
                     f32 fAlpha)
{
    s32 n = 0;
    FaceHostMesh* m = Strip(p, p->apMeshLidBlur[nEye & 1], nEye, 5, &n);
    if (pTexture == nullptr || m == nullptr) {
        return;
    }
    f32 fInset, fOutset, fFold;
    FaceEyeParams(p, nEye, &fInset, &fOutset, &fFold);
    const f32 h = 0.95f * FaceLidClosure(fLid, fFloor);
    f32 pts[3 * MAX_STRIP_POINTS];
    for (s32 r = 0; r <= 4; ++r) {
        for (s32 j = 0; j < n; ++j) {
            // Only a tenth of the closure enters, so the strip barely follows the lid. With h =
            // 0.5, outset 0.3 and inset 0.1, the rows run from -0.25 to about -0.083.
            const f32 t = (fOutset + 0.1f * h - fInset) * static_cast<f32>(r) / 6.0f + 0.1f * h - fOutset;
            SetPoint(pts + 3 * (r * n + j), Upper(p, nEye, j), Lower(p, nEye, n, j), t);
        }
    }
    ProjectAndPut(p, m, pts, 5 * n, 0.0f, 0.0f);
    DrawWhite(p, m, pTexture, fLidAlpha * (FaceFeaturesIs3d(p) ? 0.9f : 1.0f) * fAlpha, 24 + (nEye & 1));
}

// Draws a two-row band that moves down with the upper lid and darkens as the eye closes.
void FaceDrawLashShadow(FaceInstance* p, s32 nEye, FaceTexture* pTexture, f32 fLid, f32 fLidAlpha, f32 fFloor,
                        f32 fAlpha)
{
    s32 n = 0;
    FaceHostMesh* m = Strip(p, p->apMeshLashShadow[nEye & 1], nEye, 2, &n);
    if (pTexture == nullptr || m == nullptr) {
        return;
    }
    const f32 e = 0.95f * FaceLidClosure(fLid, fFloor);
    const f32 h = MiddleHeight(p, nEye, n);
    f32 pts[3 * MAX_STRIP_POINTS];
    for (s32 j = 0; j < n; ++j) {
        const f32* U = Upper(p, nEye, j);
        const f32* L = Lower(p, nEye, n, j);
        const f32 x = U[0] + e * (L[0] - U[0]);
        pts[3 * j] = pts[3 * (n + j)] = x;
        // The first row's offset shrinks as the lid closes, while the second row's stays at 0.4 of
        // the eye height, so the band widens. With U = 0.6, L = 0.5 and e = 0.5, the rows lie at
        // 0.54 and 0.51.
        pts[3 * j + 1] = U[1] + 0.2f * h + e * (L[1] - U[1] - 0.2f * h);
        pts[3 * (n + j) + 1] = U[1] + 0.4f * h + e * (L[1] - U[1]);
    }
    ProjectAndPut(p, m, pts, 2 * n, 0.01f, 0.0f);
    // The easing makes the shadow disappear on an open eye; at e = 0.5 it contributes 0.5 × 0.8 =
    // 0.4 of the other two alphas.
    DrawWhite(p, m, pTexture, FaceEase(e) * 0.8f * fLidAlpha * fAlpha, 22 + (nEye & 1));
}

// Draws a band whose first row is the lid line and whose second lies 0.6 of the eye height beyond
// it, on the side away from the lower lid.
void FaceDrawCreaseShadow(FaceInstance* p, s32 nEye, FaceTexture* pTexture, f32 fLid, f32 fFloor, f32 fAlpha)
{
    s32 n = 0;
    FaceHostMesh* m = Strip(p, p->apMeshCrease[nEye & 1], nEye, 2, &n);
    if (pTexture == nullptr || m == nullptr) {
        return;
    }
    const f32 f = 0.95f * FaceLidClosure(fLid, fFloor);
    const f32 g = 0.6f * MiddleHeight(p, nEye, n);
    f32 pts[3 * MAX_STRIP_POINTS];
    for (s32 j = 0; j < n; ++j) {
        SetPoint(pts + 3 * j, Upper(p, nEye, j), Lower(p, nEye, n, j), f);
        pts[3 * (n + j)] = pts[3 * j];
        // Since the height is lower minus upper, subtracting it moves away from the lower outline
        // whichever way y runs.
        pts[3 * (n + j) + 1] = pts[3 * j + 1] - g;
    }
    ProjectAndPut(p, m, pts, 2 * n, 0.0f, 0.0f);
    DrawWhite(p, m, pTexture, fAlpha, 19 + (nEye & 1));
}

void FaceDrawMouthShadow(FaceInstance* p, FaceTexture* pTexture, f32 fAlpha)
{
    FaceHostMesh* m = p->pMeshMouthShadow;
    if (pTexture == nullptr || m == nullptr || m->nVertexCount < 10) {
        return;
    }
    // The shadow follows the curve's first five points as a band 0.04 high, which is 0.16 in view
    // units.
    const FaceCurve& line = p->aCurve[3];
    f32 pts[3 * 10];
    for (s32 j = 0; j < 5; ++j) {
        pts[3 * j] = pts[3 * (5 + j)] = line.afPoint[j][0];
        pts[3 * j + 1] = line.afPoint[j][1] + 0.02f;
        pts[3 * (5 + j) + 1] = line.afPoint[j][1] - 0.02f;
    }
    // The factor 0.06 lies between the 0.02 of the upper teeth and the 0.08 of the lower ones, so
    // the shadow's depth offset falls between theirs.
    ProjectAndPut(p, m, pts, 10, 0.0f, -p->fTeethDrop * 0.06f);
    DrawWhite(p, m, pTexture, fAlpha, 21);
}

void FaceDrawBrow(FaceInstance* p, s32 nEye, FaceTexture* pTexture, f32 fAlpha)
{
    FaceHostMesh* m = nEye == FACE_FEATURES_RIGHT ? p->pMeshBrowR : p->pMeshBrowL;
    if (pTexture == nullptr || m == nullptr) {
        return;
    }
    s32 nPoints = 0;
    // Versions above 32 may have a brow layer of their own; a null result falls through to the
    // face's points.
    const f32* pPoints = p->nVersion > 32 ? FaceGetLayerPoints(p, 1, &nPoints) : nullptr;
    if (pPoints == nullptr) {
        // Older models, and models without a brow layer, move brows with the face.
        pPoints = FaceGetLayerPoints(p, 0, &nPoints);
    }
    // Depths come from the face layer even when the points come from the brow layer. The smaller
    // of the two counts is passed on so that an index is valid in both tables.
    const f32* pDepth = FaceGetLayerDepths(p, 0);
    const s32 nDepths = FaceLayerPointCount(p, 0);
    if (pPoints == nullptr || pDepth == nullptr) {
        return;
    }
    PutListOrRegion(m, &p->aMeshGroup[nEye == FACE_FEATURES_RIGHT ? 2 : 1], nEye == FACE_FEATURES_RIGHT ? p->anBrowRegionR : p->anBrowRegionL,
                    GridColumns(p), pPoints, nPoints < nDepths ? nPoints : nDepths, pDepth);
    DrawWhite(p, m, pTexture, fAlpha, nEye == FACE_FEATURES_RIGHT ? 15 : 16);
}

// Spreads a mesh of 5 rows by 9 columns, hence the minimum of 45 vertices, over the part's
// rectangle around the mouth centre and lays it on the face's depth.
void FaceDrawTeeth(FaceInstance* p, f32 sx, f32 sy, s32 nPart, FaceTexture* pTexture, f32 fDrop, f32 fDepthOffset,
                   s32 bUpper, f32 fAlpha)
{
    FaceHostMesh* m = bUpper ? p->pMeshTeethUpper : p->pMeshTeethLower;
    if (pTexture == nullptr || m == nullptr || m->nVertexCount < 45 || p->pParts == nullptr || nPart < 0 ||
        nPart >= p->nLayerIdCount + FACE_FIXED_PARTS + 1) {
        return;
    }
    const f32* rc = p->pParts[nPart].afPosRect;
    const f32 mx = 4.0f * p->afShape[4] - 2.0f, my = 4.0f * p->afShape[5] - 2.0f;
    for (s32 r = 0; r <= 4; ++r) {
        for (s32 j = 0; j <= 8; ++j) {
            // The rectangle is a fraction of a box sx wide centred on mx: edges 0.25 and 0.75 with
            // sx = 1 and mx = 0 run from -0.25 to 0.25.
            const f32 x = (rc[0] + (rc[2] - rc[0]) * static_cast<f32>(j) / 8.0f) * sx - sx / 2.0f + mx;
            const f32 y =
                sy / 2.0f - (1.0f - rc[3] + (rc[3] - rc[1]) * static_cast<f32>(r) / 4.0f) * sy + my + fDrop;
            // Converts back from view space to the 0..1 square for the depth lookup. The drop is
            // already in y, so lowered teeth take the depth of their new place.
            const f32 z = FaceSampleFaceDepth(p, x / 4.0f + 0.5f, y / 4.0f + 0.5f) + fDepthOffset;
            FaceFeaturesPutVertex(m, r * 9 + j, x, y, z);
        }
    }
    // The mesh keeps the colour the build gave it (darker for the 3-D model).
    const f32 tint[4] = {m->afTint[0], m->afTint[1], m->afTint[2], fAlpha};
    DrawPiece(p, m, pTexture, tint, bUpper ? 17 : 18);
}

void FaceDrawMouth(FaceInstance* p, FaceTexture* pTexture, f32 fAlpha)
{
    FaceHostMesh* m = p->pMeshLips;
    if (pTexture == nullptr || m == nullptr) {
        return;
    }
    s32 nPoints = 0;
    const f32* pPoints = FaceGetLayerPoints(p, FACE_BASE_LAYER_ID, &nPoints);
    const f32* pDepth = FaceGetLayerDepths(p, FACE_BASE_LAYER_ID);
    if (pPoints == nullptr || pDepth == nullptr) {
        return;
    }
    // Points and depths are separate tables, so the smaller count limits the indices used.
    const s32 nDepths = FaceLayerPointCount(p, FACE_BASE_LAYER_ID);
    PutListOrRegion(m, &p->aMeshGroup[0], p->anLipsRegion, GridColumns(p), pPoints,
                    nPoints < nDepths ? nPoints : nDepths, pDepth);
    DrawWhite(p, m, pTexture, fAlpha, 0);
}

// Draws the 3-D eye as five quads from back to front: white, iris base, iris, pupil and glint. The
// first four move fully with the eye position; the glint has a matrix of its own.
void FaceDrawEyeball(FaceInstance* p, s32 nEye, const f32* P, const f32* pAngle, f32 fAlpha)
{
    const s32 e0 = nEye & 1;
    FaceHostMesh* const* q = e0 == FACE_FEATURES_RIGHT ? p->apEyeQuadR : p->apEyeQuadL;
    // Checked before the world matrix is touched, so an incomplete eye draws nothing and leaves no
    // unmatched save.
    for (s32 k = 0; k < 5; ++k) {
        if (q[k] == nullptr) {
            return;
        }
    }
    const FaceLineCurve& lc = p->aLineCurve[e0];
    const f32 S[2] = {p->afShape[2 * e0], p->afShape[2 * e0 + 1]};
    const f32 s = p->afShape[12 + e0];
    const f32 b = p->afShape[10 + e0];
    f32 pupil[3] = {lc.afParam[7], lc.afParam[8], lc.afParam[9]};
    if (pupil[0] == 0.0f && pupil[1] == 0.0f && pupil[2] == 0.0f) {
        pupil[0] = 0.31372f;   // a dark brown
        pupil[1] = 0.15686f;
        pupil[2] = 0.03921f;
    }
    const f32 iris[3] = {lc.afParam[3], lc.afParam[4], lc.afParam[5]};
    const f32 fPupilScale = lc.afParam[10];
    const FaceCurve& corners = p->aCurve[1 + e0];
    const f32 fOuterX = corners.afPoint[3][0], fInnerX = corners.afPoint[0][0];

    // The half-width of the white is signed: negative for the left eye, which mirrors the quad.
    const f32 e = (e0 == FACE_FEATURES_RIGHT ? 18.0f : -18.0f) * s;
    // The brightness b scales the tints of the white and the glint: 127.5 gives u = 0.01 and a
    // white of 1.05, 1.0, 0.95.
    const f32 qs = 8.0f * s, t = 10.0f * s, u = b / 12750.0f;
    const f32 C = (S[0] - 0.5f) * 4.0f + P[0] - e;
    // Places the eye corner, widened by 0.01, as a fraction of the full width. A zero scale would
    // divide by zero, so it gives 0 instead.
    const f32 o = e != 0.0f ? ((fOuterX + 0.01f - 0.5f) * 4.0f - C) / (2.0f * e) : 0.0f;
    const f32 mi = e != 0.0f ? ((fInnerX - 0.01f - 0.5f) * 4.0f - C) / (2.0f * e) : 0.0f;
    const s32 nBase = e0 == FACE_FEATURES_RIGHT ? 1 : 6;

    // The piece number selects both the quad and the draw id: 1 to 5 for the right eye, 6 to 10
    // for the left.
    auto quad = [&](s32 k, s32 nPart, const f32* tint, f32 x0, f32 x1, f32 y0, f32 y1) {
        FaceHostSetMeshTint(FaceFeaturesCtx(), q[k], tint[0], tint[1], tint[2], tint[3]);
        FaceHostSetTexture(FaceFeaturesCtx(), FaceGetPartTexture(p, nPart));
        FaceRecordDrawState(p, nBase + k, 1);
        FaceSetQuadAndDraw(q[k], x0, x1, y0, y1, 0.0f);
    };

    FaceSaveWorld();
    FaceMulWorldPose(0, 0, 0, 0, 0, 0, 4.0f * S[0] - 2.0f + P[0], 4.0f * S[1] - 2.0f + P[1], P[2]);
    FaceApplyWorld();
    const f32 white[4] = {105.0f * u, 100.0f * u, 95.0f * u, fAlpha};
    // Undoing the fraction gives the corner relative to the eye's centre. Because C includes the
    // eye's movement, the white stays between the corners while the iris slides across it.
    quad(0, 16, white, 2.0f * e * mi - e, 2.0f * e * o - e, t, -t);
    const f32 dark[4] = {pupil[0] / 2.0f, pupil[1] / 2.0f, pupil[2] / 2.0f, 1.0f};
    quad(1, 17, dark, -qs, qs, qs, -qs);
    const f32 irisTint[4] = {iris[0], iris[1], iris[2], 1.0f};
    quad(2, 18, irisTint, -qs, qs, qs, -qs);
    const f32 shade[4] = {0.3f * pupil[0], 0.3f * pupil[1], 0.3f * pupil[2], 1.0f};
    const f32 ps = fPupilScale * qs;
    quad(3, 17, shade, -ps, ps, ps, -ps);
    FaceRestoreWorld();

    FaceSaveWorld();
    const f32 fRad = 3.1415927f / 180.0f;
    const f32 fSinY = pAngle[1] != 0.0f ? std::sin(pAngle[1] * fRad) : 0.0f;
    const f32 fSinX = pAngle[0] != 0.0f ? std::sin(pAngle[0] * fRad) : 0.0f;
    // The glint follows a tenth of the eye's movement and a slight shift from the head's turn, and
    // the negative third angle counters the head's roll, so it stays nearly fixed while the eye
    // turns.
    FaceMulWorldPose(0, 0, 0, 0, 0, -pAngle[2], 4.0f * S[0] - 2.0f + 0.1f * P[0] + 0.01f * fSinY,
                     4.0f * S[1] - 2.0f + 0.1f * P[1] - 0.01f * fSinX, P[2]);
    FaceApplyWorld();
    const f32 glint[4] = {1.0f, 1.0f, 1.0f, 200.0f * u};
    quad(4, 19, glint, -0.5f, 0.5f, 0.5f, -0.5f);
    FaceRestoreWorld();
    // Restoring changes only the kept matrix; applying it hands the head pose back to the host for
    // the pieces that follow.
    FaceApplyWorld();
}

// Draws the 2-D eye as three quads around the socket: the first and last stay fixed, the middle
// one moves with the eye position.
void FaceDrawFlatEye(FaceInstance* p, s32 nEye, const f32* pPos, f32 fAlpha, s32 nBase)
{
    const s32 e = nEye & 1;
    FaceHostMesh* const* q = e == FACE_FEATURES_RIGHT ? p->apEyeQuadR : p->apEyeQuadL;
    if (q[0] == nullptr || q[2] == nullptr || q[4] == nullptr) {
        return;
    }
    const f32* pSocket = p->aCurve[10].afPoint[e == FACE_FEATURES_RIGHT ? 1 : 0];
    const f32 cx = 4.0f * pSocket[0] - 2.0f, cy = 4.0f * pSocket[1] - 2.0f;
    const s32 anSlot[3] = {8 + e, 6 + e, 10 + e};
    // Base 0 gives the right eye ids 1, 3 and 5 and the left 6, 8 and 10; base 160 gives 161, 163,
    // 165 and 166, 168, 170.
    const s32 nFirst = nBase + (e == FACE_FEATURES_RIGHT ? 1 : 6);
    auto draw = [&](s32 k, s32 nSlot, s32 nDrawId) {
        FaceRecordDrawState(p, nDrawId, 1);
        FaceHostSetMeshTint(FaceFeaturesCtx(), q[k], 1.0f, 1.0f, 1.0f, fAlpha);
        FaceHostSetTexture(FaceFeaturesCtx(), FaceGetPartTexture(p, nSlot));
        FaceHostDrawMesh(FaceFeaturesCtx(), q[k]);
    };
    FaceSaveWorld();
    FaceMulWorldPose(0, 0, 0, 0, 0, 0, cx, cy, 0.0f);
    FaceApplyWorld();
    draw(0, anSlot[0], nFirst);
    // Multiplied onto the socket translation, so the eye position counts from the socket's centre.
    FaceMulWorldPose(0, 0, 0, 0, 0, 0, pPos[0], pPos[1], pPos[2]);
    FaceApplyWorld();
    draw(2, anSlot[1], nFirst + 2);
    FaceRestoreWorld();
    FaceSaveWorld();
    // The socket translation is rebuilt from the saved matrix, so the last quad does not inherit
    // the eye's movement.
    FaceMulWorldPose(0, 0, 0, 0, 0, 0, cx, cy, 0.0f);
    FaceApplyWorld();
    draw(4, anSlot[2], nFirst + 4);
    FaceRestoreWorld();
    FaceApplyWorld();
}

void FaceDrawBackdrop(FaceInstance* p)
{
    FaceHostMesh* m = p->pMeshBackdrop;
    if (m == nullptr) {
        return;
    }
    FaceSaveWorld();
    // Pushes the quad 7 units along negative z before it is drawn.
    FaceMulWorldPose(0, 0, 0, 0, 0, 0, 0.0f, 0.0f, -7.0f);
    FaceApplyWorld();
    FaceHostSetMeshTint(FaceFeaturesCtx(), m, 1.0f, 1.0f, 1.0f, 1.0f);
    // The host's pass hooks around the backdrop do nothing here; the
    // mirror shows the pass for a host that rebuilds it from the records.
    p->nCurHookMode = 2;
    // The hook rectangle covers the viewport's size from origin 0, not from the viewport's own
    // position.
    p->anCurHookRect[0] = 0;
    p->anCurHookRect[1] = 0;
    p->anCurHookRect[2] = p->anViewport[2];
    p->anCurHookRect[3] = p->anViewport[3];
    p->nCurPassKind = 2;
    // Must come while the hook mode, rectangle and pass kind are set; they are put back right
    // after the draw so that later records do not show the backdrop's pass.
    FaceRecordDrawState(p, 176, 1);
    FaceSetQuadAndDraw(m, -2.0f, 2.0f, 2.0f, -2.0f, 0.0f);
    p->nCurHookMode = -1;
    std::memcpy(p->anCurHookRect, p->anViewport, sizeof(p->anCurHookRect));
    p->nCurPassKind = 0;
    FaceRestoreWorld();
    FaceApplyWorld();
}
