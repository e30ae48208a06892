/*
 * Turns each point of a strip into two vertices and, when smoothing is on, rounds off sharp bends
 * with extra vertices between points. A side stage must run first: it leaves the half-width vector
 * in the draw context, and the point writers add it to and subtract it from the position. The
 * smoothing writers put the pair into a four-pair scratch window instead, and Bm3StripSmoothStep
 * moves pairs from there to the output one point late. A smoothed strip therefore has to end with
 * Bm3StripSmoothFinish, which emits the last segment and the last pair.
 */
#include "effect/emitter/bm3_strip_vertex.h"

#include <cmath>
#include <cstring>

#include "effect/runtime/bm3_root.h"
#include "effect/stage/bm3_stage_layer.h"

namespace {

constexpr f32 ONE3[3] = {1.0f, 1.0f, 1.0f};
constexpr f32 IDENTITY_QUAT[4] = {0.0f, 0.0f, 0.0f, 1.0f};
// Bounds what one segment can add to the output: 99 subpoints are 198 vertices, so 198 x stride
// bytes.
constexpr u32 MAX_SUBPOINTS = 99;

// The cast is unchecked: p must really point to a Bm3StageDrawContext, or the stages read past the
// object.
Bm3StageDrawContext* Bm3StripVertexDraw(Bm3StageContext* p)
{
    return static_cast<Bm3StageDrawContext*>(p);
}

// The result is not null, so callers can multiply without a test; a missing parent scale counts as
// 1 on each axis.
const f32* ParentScale(const Bm3StageDrawContext* c)
{
    return c->pfParentScale != nullptr ? c->pfParentScale : ONE3;
}

// Row r of the draw target's camera matrix (0 right, 1 up, 3 position).
const f32* CameraRow(const Bm3StageDrawContext* c, u32 r)
{
    // Rows lie four floats apart, so row 3 starts at element 12. Without a target the camera sits
    // at the origin with x as right and y as up.
    static constexpr f32 IDENTITY4[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    return (c->pTarget != nullptr ? c->pTarget->afInverseView : IDENTITY4) + 4 * r;
}

void Bm3StripVertexNormalize(f32 v[3])
{
    const f32 f = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    // A zero vector is left alone to avoid dividing by zero; a NaN length fails the test too.
    if (f > 0.0f) {
        const f32 l = std::sqrt(f);
        v[0] /= l;
        v[1] /= l;
        v[2] /= l;
    }
}

void SetSide(Bm3StageDrawContext* c, const f32 v[3], f32 f)
{
    for (u32 k = 0; k < 3; ++k) {
        // This is half the strip's width: the two vertices end up twice this vector apart.
        c->afSide[k] = v[k] * f;
    }
}

// n(cross(n(position - from), U)) x P x s x width.
void SideFacing(Bm3StageDrawContext* c, const f32* pfFrom, f32 fWidth)
{
    // A point that lies exactly on pfFrom gives d = 0, hence a zero cross product and a zero side:
    // both vertices fall on the position.
    f32 d[3] = {c->afPosition[0] - pfFrom[0], c->afPosition[1] - pfFrom[1], c->afPosition[2] - pfFrom[2]};
    Bm3StripVertexNormalize(d);
    const f32* U = CameraRow(c, 1);
    // The side is perpendicular to the line of sight and to camera up. For d = (0, 0, -1) and U =
    // (0, 1, 0) this gives (1, 0, 0), so swapping the operands would exchange the plus and minus
    // sides.
    f32 x[3] = {d[1] * U[2] - d[2] * U[1], d[2] * U[0] - d[0] * U[2], d[0] * U[1] - d[1] * U[0]};
    Bm3StripVertexNormalize(x);
    SetSide(c, x, ParentScale(c)[0] * c->afSize[0] * fWidth);
}

// M(q) l with q the parent quaternion (x, y, z, w).
void SideTurned(Bm3StageDrawContext* c, const f32 l[3], f32 fWidth)
{
    // Without a parent rotation m becomes the unit matrix, and the side is l x fWidth.
    const f32* q = c->pfParentRot != nullptr ? c->pfParentRot : IDENTITY_QUAT;
    const f32 x = q[0], y = q[1], z = q[2], w = q[3];
    // Each row is dotted with l, and the quaternion must have unit length or the side changes
    // size. With these signs (0, 0, 0.7071, 0.7071) takes (1, 0, 0) to about (0, -1, 0).
    const f32 m[3][3] = {
        {1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + w * z), 2.0f * (x * z - w * y)},
        {2.0f * (x * y - w * z), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + w * x)},
        {2.0f * (x * z + w * y), 2.0f * (y * z - w * x), 1.0f - 2.0f * (x * x + y * y)},
    };
    for (u32 r = 0; r < 3; ++r) {
        c->afSide[r] = (m[r][0] * l[0] + m[r][1] * l[1] + m[r][2] * l[2]) * fWidth;
    }
}

void PutF32s(u8* p, const f32* pf, u32 n)
{
    // Copying bytes puts no alignment demand on p, which is an arbitrary offset into vertex
    // memory.
    std::memcpy(p, pf, 4 * n);
}

// L fixes the layer count at compile time. Bytes from 16 + 24 x L up to the stride are not written
// and keep their old content.
template <u32 L>
u8* Bm3StripVertexWritePoint(Bm3StageDrawContext* c, u8* pOut, u32 uStride)
{
    u8* A = pOut;
    u8* B = pOut + uStride;
    f32 a[3], b[3];
    for (u32 k = 0; k < 3; ++k) {
        a[k] = c->afPosition[k] + c->afSide[k];
        b[k] = c->afPosition[k] - c->afSide[k];
    }
    PutF32s(A, a, 3);
    PutF32s(B, b, 3);
    // The alpha is stored in the context itself, so the two corner colours still hold it after the
    // call.
    c->aafColor[0][3] = c->fAlpha;
    c->aafColor[1][3] = c->fAlpha;
    const u32 uA = Bm3PackColor(c->aafColor[0][0], c->aafColor[0][1], c->aafColor[0][2], c->aafColor[0][3]);
    const u32 uB = Bm3PackColor(c->aafColor[1][0], c->aafColor[1][1], c->aafColor[1][2], c->aafColor[1][3]);
    std::memcpy(A + 12, &uA, 4);
    std::memcpy(B + 12, &uB, 4);
    for (u32 l = 0; l < L; ++l) {
        const f32* r = c->aLayers[l].afUvRect;
        // With the rectangle (0.25, 0.5, 0.5, 0.25) and a strip parameter of 0.5, v is 0.5 x 0.25
        // + 0.5 = 0.625, and u is 0.75 on the plus side and 0.25 on the minus side.
        const f32 v = c->fStripParam * r[3] + r[1];
        const f32 uvA[2] = {r[0] + r[2], v};
        const f32 uvB[2] = {r[0], v};
        PutF32s(A + 16 + 24 * l, uvA, 2);
        PutF32s(B + 16 + 24 * l, uvB, 2);
        PutF32s(A + 24 + 24 * l, c->aafLayerColor[l], 4);
        PutF32s(B + 24 + 24 * l, c->aafLayerColor[l], 4);
    }
    return pOut + 2 * uStride;
}

// The start vertex repeats the first vertex of the pair that follows, the end vertex the second
// vertex of the pair before. Between pairs A1 B1 and A2 B2 the strip then runs A1 B1 B1 A2 A2 B2,
// where each triangle has two equal corners and covers no area.
u8* WriteJoin(Bm3StageDrawContext* c, u8* pOut, u32 uStride, f32 fSign)
{
    f32 p[3];
    for (u32 k = 0; k < 3; ++k) {
        p[k] = c->afPosition[k] + fSign * c->afSide[k];
    }
    PutF32s(pOut, p, 3);
    // Guards the unsigned subtraction, which would wrap to a huge length for a stride below 12.
    if (uStride > 12) {
        std::memset(pOut + 12, 0, uStride - 12);
    }
    return pOut + uStride;
}

void ReadPos(const u8* pVertex, f32 p[3])
{
    std::memcpy(p, pVertex, 12);
}

// Point j of a window as a pair pointer (its plus-side slot).
u8* Pair(const Bm3StripWindow* w, u32 j)
{
    return w->apSlot[2 * j];
}

// Minus-side segment vector from window pair a to pair b.
void Segment(const u8* pA, const u8* pB, u32 uStride, f32 d[3])
{
    f32 a[3], b[3];
    // One stride past a pair pointer is its minus side, because Bm3StripInitWindow lays the slots
    // out back to back.
    ReadPos(pA + uStride, a);
    ReadPos(pB + uStride, b);
    for (u32 k = 0; k < 3; ++k) {
        d[k] = b[k] - a[k];
    }
}

// Compares the directions p0 to p1 and p2 to p3. Passing the same pair as p1 and p2 measures the
// bend at that point; four different pairs measure the turn across the segment between p1 and p2.
f32 AngleOf(const u8* p0, const u8* p1, const u8* p2, const u8* p3, u32 uStride)
{
    f32 d1[3], d2[3];
    Segment(p0, p1, uStride, d1);
    Segment(p2, p3, uStride, d2);
    return Bm3StripTurnAngle(d1, d2);
}

template <u32 L>
u8* WriteSubpoints(u8* pOut, u8* const P[4], u32 n, u32 uStride)
{
    // The ends t = 0 and t = 1 are left out because the callers copy those pairs themselves. For n
    // = 3 the step is 0.25 and t takes 0.25, 0.5 and 0.75.
    const f32 fStep = 1.0f / static_cast<f32>(n + 1);
    f32 t = 0.0f;
    for (u32 j = 1; j <= n; ++j) {
        t += fStep;
        const f32 t2 = t * t, t3 = t2 * t;
        // Cubic Hermite weights: h00 and h01 belong to the end points, h10 and h11 to their
        // tangents. At t = 0.5 they are 0.5, 0.5, 0.125 and -0.125.
        const f32 h00 = 2.0f * t3 - 3.0f * t2 + 1.0f;
        const f32 h10 = t3 - 2.0f * t2 + t;
        const f32 h01 = -2.0f * t3 + 3.0f * t2;
        const f32 h11 = t3 - t2;
        for (u32 side = 0; side < 2; ++side) {
            const u32 o = side * uStride;
            u8* V = pOut + o;
            f32 p0[3], p1[3], p2[3], p3[3], r[3];
            ReadPos(P[0] + o, p0);
            ReadPos(P[1] + o, p1);
            ReadPos(P[2] + o, p2);
            ReadPos(P[3] + o, p3);
            for (u32 k = 0; k < 3; ++k) {
                // The tangents are (p2 - p0) / 2 and (p3 - p1) / 2. Evenly spaced points 0, 1, 2,
                // 3 give 0.125 + 0.5 + 1 - 0.125 = 1.5 at t = 0.5, the middle of the segment.
                r[k] = (p2[k] - p0[k]) * 0.5f * h10 + h00 * p1[k] + h01 * p2[k] + (p3[k] - p1[k]) * 0.5f * h11;
            }
            PutF32s(V, r, 3);
            for (u32 b = 0; b < 4; ++b) {
                // Signed values are needed since the second byte may be smaller: from 200 to 100
                // at t = 0.25 the result is -25 + 200 = 175.
                const s32 c1 = P[1][o + 12 + b], c2 = P[2][o + 12 + b];
                V[12 + b] = static_cast<u8>(static_cast<s32>(static_cast<f32>(c2 - c1) * t + static_cast<f32>(c1)));
            }
            for (u32 l = 0; l < L; ++l) {
                const u32 uUv = 16 + 24 * l;
                f32 a[2], b[2], uv[2];
                std::memcpy(a, P[1] + o + uUv, 8);
                std::memcpy(b, P[2] + o + uUv, 8);
                for (u32 k = 0; k < 2; ++k) {
                    uv[k] = (b[k] - a[k]) * t + a[k];
                }
                PutF32s(V + uUv, uv, 2);
                std::memcpy(V + uUv + 8, P[1] + o + uUv + 8, 16);
            }
        }
        pOut += 2 * uStride;
    }
    return pOut;
}

template <u32 L>
u8* WriteSmoothPoint(Bm3StageDrawContext* c, f32 fThreshold, u8** ppScratch, u8** ppOut, const Bm3StripWindow* w,
                     u32 i, u32 uStride, u8 bFirst)
{
    // Kept before the step moves the cursor. Even after the window has shifted, the pair stays
    // readable at S until the next point is written there.
    u8* S = *ppScratch;
    Bm3StripVertexWritePoint<L>(c, S, uStride);
    Bm3StripSmoothStep(WriteSubpoints<L>, fThreshold, ppScratch, ppOut, w, i, uStride, bFirst);
    return S;
}

}  // namespace

// ---- Side stages ----

void Bm3StageApplyStripSideRotated(Bm3StageDrawContext* c, f32 fWidth)
{
    const f32 rx = c->afRotation[0], ry = c->afRotation[1], rz = c->afRotation[2];
    const f32* S = ParentScale(c);
    const f32 s = c->afSize[0];
    const f32 sx = std::sin(rx), cx = std::cos(rx), sy = std::sin(ry), cy = std::cos(ry);
    const f32 sz = std::sin(rz), cz = std::cos(rz);
    // This is the turned x axis: zero angles give (1, 0, 0), and 90 degrees about Z alone gives
    // (0, 1, 0). The parent scale is applied per axis after the turn, so an uneven scale also
    // tilts the side.
    const f32 l[3] = {S[0] * s * (sx * sy * sz + cy * cz), S[1] * s * cx * sz, S[2] * s * (sx * cy * sz - sy * cz)};
    SideTurned(c, l, fWidth);
}

void Bm3StageApplyStripSideRotated2(Bm3StageDrawContext* c, f32 fWidth)
{
    const f32 ry = c->afRotation[1], rz = c->afRotation[2];
    const f32* S = ParentScale(c);
    const f32 s = c->afSize[0];
    // With ry = 0 and rz at 90 degrees the axis is (0, 1, 0); with ry at 90 degrees it is (0, 0,
    // -1) whatever rz is.
    const f32 l[3] = {S[0] * s * std::cos(ry) * std::cos(rz), S[1] * s * std::cos(ry) * std::sin(rz),
                      S[2] * s * -std::sin(ry)};
    SideTurned(c, l, fWidth);
}

void Bm3StageApplyStripSideView(Bm3StageDrawContext* c, f32 fWidth)
{
    // This side does not depend on the position, so a strip that runs along the camera's right
    // vector has no visible width there.
    SetSide(c, CameraRow(c, 0), ParentScale(c)[0] * c->afSize[0] * fWidth);
}

void Bm3StageApplyStripSideViewUnscaled(Bm3StageContext* p)
{
    Bm3StageApplyStripSideView(Bm3StripVertexDraw(p), 1.0f);
}

void Bm3StageApplyStripSideCamera(Bm3StageDrawContext* c, f32 fWidth)
{
    SideFacing(c, CameraRow(c, 3), fWidth);
}

void Bm3StageApplyStripSideCameraUnscaled(Bm3StageContext* p)
{
    Bm3StageApplyStripSideCamera(Bm3StripVertexDraw(p), 1.0f);
}

void Bm3StageApplyStripSideEye(Bm3StageDrawContext* c, f32 fWidth)
{
    SideFacing(c, c->afEye, fWidth);
}

void Bm3StageApplyStripSideEyeUnscaled(Bm3StageContext* p)
{
    Bm3StageApplyStripSideEye(Bm3StripVertexDraw(p), 1.0f);
}

// ---- Writers ----

u8* Bm3StripWritePoint0(Bm3StageDrawContext* c, u8* pOut, u32 uStride)
{
    return Bm3StripVertexWritePoint<0>(c, pOut, uStride);
}
u8* Bm3StripWritePoint1(Bm3StageDrawContext* c, u8* pOut, u32 uStride)
{
    return Bm3StripVertexWritePoint<1>(c, pOut, uStride);
}
u8* Bm3StripWritePoint2(Bm3StageDrawContext* c, u8* pOut, u32 uStride)
{
    return Bm3StripVertexWritePoint<2>(c, pOut, uStride);
}

Bm3StripPointWriter Bm3StripPlainWriter(u32 uLayers)
{
    static constexpr Bm3StripPointWriter WRITERS[3] = {Bm3StripWritePoint0, Bm3StripWritePoint1,
                                                       Bm3StripWritePoint2};
    // More than two layers answer null, so the caller must test the result before calling it.
    return uLayers < 3 ? WRITERS[uLayers] : nullptr;
}

u8* Bm3StripWriteJoinStart(Bm3StageDrawContext* c, u8* pOut, u32 uStride)
{
    return WriteJoin(c, pOut, uStride, 1.0f);
}

u8* Bm3StripWriteJoinEnd(Bm3StageDrawContext* c, u8* pOut, u32 uStride)
{
    return WriteJoin(c, pOut, uStride, -1.0f);
}

// ---- Smoothing ----

void Bm3StripInitWindow(Bm3StripWindow* w, u8* pBase, u32 uStride)
{
    // The slots point into the caller's memory, which must hold 8 x uStride bytes and outlive the
    // window.
    for (u32 k = 0; k < 8; ++k) {
        w->apSlot[k] = pBase + k * uStride;
    }
}

f32 Bm3StripTurnAngle(const f32 a[3], const f32 b[3])
{
    const f32 la = a[0] * a[0] + a[1] * a[1] + a[2] * a[2];
    const f32 lb = b[0] * b[0] + b[1] * b[1] + b[2] * b[2];
    // Zero means no turn, so a segment too short to have a direction gets no subpoints.
    if (la < 1e-6f || lb < 1e-6f) {
        return 0.0f;
    }
    const f32 na = std::sqrt(la), nb = std::sqrt(lb);
    const f32 fDot = (a[0] / na) * (b[0] / nb) + (a[1] / na) * (b[1] / nb) + (a[2] / na) * (b[2] / nb);
    // Rounding can carry the dot product just past 1 or -1. The arc cosine is then NaN, which
    // Bm3StripSubdivisions turns into no subpoints.
    return std::acos(fDot);
}

u32 Bm3StripSubdivisions(f32 fAngle, f32 fThreshold)
{
    if (std::isnan(fAngle) || std::isnan(fThreshold) || !(fThreshold > 0.0f) || fThreshold > fAngle ||
        std::fabs(fAngle) < 1e-6f) {
        return 0;
    }
    // For an angle of 1.0 and a threshold of 0.3 the quotient 3.33 rounds up to 4, which gives 3
    // subpoints. An angle equal to the threshold gives 1 and so none.
    const f32 fQuotient = fAngle / fThreshold;
    // Clamped before the conversion: a tiny threshold gives a quotient no
    // integer holds, and anything from 100 up asks for the cap anyway.
    const f32 k = static_cast<f32>(std::ceil(static_cast<f64>(fQuotient)));
    // Written as a negated comparison so that an infinite quotient takes this branch as well.
    if (!(k < 101.0f)) {
        return MAX_SUBPOINTS;
    }
    const s32 iK = static_cast<s32>(k);
    return iK <= 1 ? 0 : (static_cast<u32>(iK - 1) >= 100 ? MAX_SUBPOINTS : static_cast<u32>(iK - 1));
}

u8* Bm3StripWriteSubpoints0(u8* pOut, u8* const P[4], u32 n, u32 uStride)
{
    return WriteSubpoints<0>(pOut, P, n, uStride);
}
u8* Bm3StripWriteSubpoints1(u8* pOut, u8* const P[4], u32 n, u32 uStride)
{
    return WriteSubpoints<1>(pOut, P, n, uStride);
}
u8* Bm3StripWriteSubpoints2(u8* pOut, u8* const P[4], u32 n, u32 uStride)
{
    return WriteSubpoints<2>(pOut, P, n, uStride);
}

u8* Bm3StripWriteSmoothPoint0(Bm3StageDrawContext* c, f32 x, u8** ppS, u8** ppO, const Bm3StripWindow* w, u32 i,
                              u32 uStride, u8 bFirst)
{
    return WriteSmoothPoint<0>(c, x, ppS, ppO, w, i, uStride, bFirst);
}
u8* Bm3StripWriteSmoothPoint1(Bm3StageDrawContext* c, f32 x, u8** ppS, u8** ppO, const Bm3StripWindow* w, u32 i,
                              u32 uStride, u8 bFirst)
{
    return WriteSmoothPoint<1>(c, x, ppS, ppO, w, i, uStride, bFirst);
}
u8* Bm3StripWriteSmoothPoint2(Bm3StageDrawContext* c, f32 x, u8** ppS, u8** ppO, const Bm3StripWindow* w, u32 i,
                              u32 uStride, u8 bFirst)
{
    return WriteSmoothPoint<2>(c, x, ppS, ppO, w, i, uStride, bFirst);
}

Bm3StripSmoothWriter Bm3StripSmoothWriterFor(u32 uLayers)
{
    static constexpr Bm3StripSmoothWriter WRITERS[3] = {Bm3StripWriteSmoothPoint0, Bm3StripWriteSmoothPoint1,
                                                        Bm3StripWriteSmoothPoint2};
    return uLayers < 3 ? WRITERS[uLayers] : nullptr;
}

void Bm3StripSmoothStep(Bm3StripSubpointWriter pfnSubpoints, f32 x, u8** ppScratch, u8** ppOut,
                        const Bm3StripWindow* w, u32 i, u32 uStride, u8 bFirst)
{
    u8*& out = *ppOut;
    u8* S = *ppScratch;
    // The cursor must stand on window pair 0 when a strip starts. It then moves to pairs 1, 2 and
    // 3 and stays on pair 3 from point 3 on.
    if (i == 0) {
        // S begins with the plus side, so copying one stride repeats the vertex that comes next.
        if (bFirst == 0) {
            std::memcpy(out, S, uStride);
            out += uStride;
        }
        std::memcpy(out, S, 2 * uStride);
        out += 2 * uStride;
        *ppScratch = S + 2 * uStride;
        return;
    }
    // Nothing is emitted yet: whether the segment from point 0 to point 1 needs subpoints depends
    // on where point 2 lies.
    if (i == 1) {
        *ppScratch = S + 2 * uStride;
        return;
    }
    if (i == 2) {
        const u32 n = Bm3StripSubdivisions(AngleOf(Pair(w, 0), Pair(w, 1), Pair(w, 1), Pair(w, 2), uStride), x);
        if (n > 0) {
            // There is no point before the first one. Repeating pair 0 makes the start tangent
            // half of the first segment.
            u8* const P[4] = {Pair(w, 0), Pair(w, 0), Pair(w, 1), Pair(w, 2)};
            out = pfnSubpoints(out, P, n, uStride);
        }
        std::memcpy(out, Pair(w, 1), 2 * uStride);
        out += 2 * uStride;
        *ppScratch = S + 2 * uStride;
        return;
    }
    // The middle segment is judged by the turn from the segment before it to the segment after it.
    const u32 n = Bm3StripSubdivisions(AngleOf(Pair(w, 0), Pair(w, 1), Pair(w, 2), Pair(w, 3), uStride), x);
    if (n > 0) {
        u8* const P[4] = {Pair(w, 0), Pair(w, 1), Pair(w, 2), Pair(w, 3)};
        out = pfnSubpoints(out, P, n, uStride);
    }
    std::memcpy(out, Pair(w, 2), 2 * uStride);
    out += 2 * uStride;
    // Source and destination overlap, hence memmove. The three newest pairs move down to places 0
    // to 2, and place 3 is free for the next point.
    std::memmove(Pair(w, 0), Pair(w, 1), 6 * uStride);
    *ppScratch = Pair(w, 3);
}

void Bm3StripSmoothFinish(f32 x, const u8* pLast, u8** ppOut, const Bm3StripWindow* w, u32 uLayers, u32 uStride,
                          u32 uPoints)
{
    static constexpr Bm3StripSubpointWriter SUBPOINTS[3] = {Bm3StripWriteSubpoints0, Bm3StripWriteSubpoints1,
                                                            Bm3StripWriteSubpoints2};
    u8*& out = *ppOut;
    // With exactly three points the window was not shifted yet, with more it was shifted after the
    // last point; either way pairs 0 to 2 are the strip's last three points.
    if (uPoints >= 3 && uLayers < 3) {
        const u32 n = Bm3StripSubdivisions(AngleOf(Pair(w, 0), Pair(w, 1), Pair(w, 1), Pair(w, 2), uStride), x);
        if (n > 0) {
            // P3 = P2 turns (P3 - P1) / 2 into the end tangent (P2 - P1) / 2.
            u8* const P[4] = {Pair(w, 0), Pair(w, 1), Pair(w, 2), Pair(w, 2)};
            out = SUBPOINTS[uLayers](out, P, n, uStride);
        }
    }
    // The last pair is still owed here, since the step emits a pair after the first one only when
    // the next point arrives.
    std::memcpy(out, pLast, 2 * uStride);
    out += 2 * uStride;
}
