/*
 * Builds a quad particle's four corner points and turns them into offsets from the particle's
 * position. The index functions translate record settings into row numbers, and the two tables
 * hold the init, update and draw stages for those rows. At draw time a corner stage writes local
 * points into the draw context, then a facing stage replaces them in place through
 * Bm3StageOrientParticle, so corners must run before facing. Stages that keep data per particle
 * find it through uCursor, and each of them must step the cursor by its row's slot size.
 */
#include "effect/emitter/bm3_quad_corners.h"

#include <cmath>
#include <cstring>

#include "effect/runtime/bm3_root.h"
#include "effect/stage/bm3_stage_motion.h"

namespace {

// ---- Bm3QuadCornersRow-vector 3 x 3 arithmetic ----

struct Vec {
    f32 v[3];
};
struct Mat {
    f32 m[9];   // rows
};

Mat Bm3QuadCornersIdentity()
{
    return Mat{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
}
Mat Bm3QuadCornersDiag(f32 x, f32 y, f32 z)
{
    return Mat{{x, 0, 0, 0, y, 0, 0, 0, z}};
}
Mat Bm3QuadCornersMul(const Mat& A, const Mat& B)
{
    Mat r{};
    for (u32 i = 0; i < 3; ++i) {
        for (u32 j = 0; j < 3; ++j) {
            r.m[i * 3 + j] = A.m[i * 3] * B.m[j] + A.m[i * 3 + 1] * B.m[3 + j] + A.m[i * 3 + 2] * B.m[6 + j];
        }
    }
    return r;
}
Vec Apply(const Vec& a, const Mat& M)
{
    Vec r{};
    for (u32 j = 0; j < 3; ++j) {
        r.v[j] = a.v[0] * M.m[j] + a.v[1] * M.m[3 + j] + a.v[2] * M.m[6 + j];
    }
    return r;
}
Vec Bm3QuadCornersRow(const Mat& M, u32 i)
{
    return Vec{{M.m[i * 3], M.m[i * 3 + 1], M.m[i * 3 + 2]}};
}
Mat Bm3QuadCornersRows(const Vec& a, const Vec& b, const Vec& c)
{
    return Mat{{a.v[0], a.v[1], a.v[2], b.v[0], b.v[1], b.v[2], c.v[0], c.v[1], c.v[2]}};
}
Vec Scaled(const Vec& a, f32 s)
{
    return Vec{{a.v[0] * s, a.v[1] * s, a.v[2] * s}};
}
Vec Bm3QuadCornersSub(const Vec& a, const Vec& b)
{
    return Vec{{a.v[0] - b.v[0], a.v[1] - b.v[1], a.v[2] - b.v[2]}};
}
Vec Hadamard(const Vec& a, const Vec& b)
{
    return Vec{{a.v[0] * b.v[0], a.v[1] * b.v[1], a.v[2] * b.v[2]}};
}
f32 Bm3QuadCornersDot(const Vec& a, const Vec& b)
{
    return a.v[0] * b.v[0] + a.v[1] * b.v[1] + a.v[2] * b.v[2];
}
Vec Bm3QuadCornersCross(const Vec& a, const Vec& b)
{
    return Vec{{a.v[1] * b.v[2] - a.v[2] * b.v[1], a.v[2] * b.v[0] - a.v[0] * b.v[2],
                a.v[0] * b.v[1] - a.v[1] * b.v[0]}};
}
f32 Bm3QuadCornersLength(const Vec& a)
{
    return std::sqrt(Bm3QuadCornersDot(a, a));
}
// A zero vector stays zero.
Vec Norm(const Vec& a)
{
    const f32 q = Bm3QuadCornersDot(a, a);
    return q > 0.0f ? Scaled(a, 1.0f / std::sqrt(q)) : a;
}
f32 Det(const Mat& M)
{
    return Bm3QuadCornersDot(Bm3QuadCornersRow(M, 0), Bm3QuadCornersCross(Bm3QuadCornersRow(M, 1), Bm3QuadCornersRow(M, 2)));
}
f32 Clamp11(f32 x)
{
    // Rounding can leave the dot product of two unit vectors at, say, 1.0000001, and acos of that
    // is NaN.
    return x < -1.0f ? -1.0f : (x > 1.0f ? 1.0f : x);
}

Mat Bm3QuadCornersRx(f32 a)
{
    const f32 c = std::cos(a), s = std::sin(a);
    // With row vectors a positive angle carries y towards z: at 90 degrees (0, 1, 0) becomes (0,
    // 0, 1). The other two turns go z towards x and x towards y.
    return Mat{{1, 0, 0, 0, c, s, 0, -s, c}};
}
Mat Bm3QuadCornersRy(f32 b)
{
    const f32 c = std::cos(b), s = std::sin(b);
    return Mat{{c, 0, -s, 0, 1, 0, s, 0, c}};
}
Mat Bm3QuadCornersRz(f32 a)
{
    const f32 c = std::cos(a), s = std::sin(a);
    return Mat{{c, s, 0, -s, c, 0, 0, 0, 1}};
}

Mat QuatMatrix(const f32* q)
{
    if (q == nullptr) {
        return Bm3QuadCornersIdentity();
    }
    const f32 x = q[0], y = q[1], z = q[2], w = q[3];
    return Mat{{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y),
                2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x),
                2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}};
}

// The row-vector form of the turn by theta about axis a (the transpose of
// the column convention's Rodrigues matrix): cos I - sin [a]x + (1 - cos) a a^T.
Mat AxisTurn(const Vec& a, f32 fCos, f32 fSin)
{
    const f32 x = a.v[0], y = a.v[1], z = a.v[2], t = 1.0f - fCos;
    return Mat{{fCos + t * x * x, fSin * z + t * x * y, -fSin * y + t * x * z,
                -fSin * z + t * y * x, fCos + t * y * y, fSin * x + t * y * z,
                fSin * y + t * z * x, -fSin * x + t * z * y, fCos + t * z * z}};
}

// Carries unit u onto v; a zero u x v leaves the axis zero (cos theta I).
Mat Turn(const Vec& u, const Vec& v)
{
    // Example: u = (0, 1, 0) and v = (1, 0, 0) give 90 degrees about (0, 0, -1), and the second
    // row comes out as (1, 0, 0). For v = -u the result is -I, which still lands u on v but
    // negates the other axes too.
    const f32 th = std::acos(Clamp11(Bm3QuadCornersDot(u, v)));
    return AxisTurn(Norm(Bm3QuadCornersCross(u, v)), std::cos(th), std::sin(th));
}

// The turn of the emitter's up axis onto v (variants 20 and 23); when the
// two are (nearly) parallel there is no turn, and when they point apart
// *pbFlip asks for the first two rows of W to be negated instead.
Mat TurnEmitterUp(const Mat& W, const Vec& v, bool* pbFlip)
{
    const Vec u = Norm(Bm3QuadCornersRow(W, 1));
    const Vec k = Bm3QuadCornersCross(u, v);
    *pbFlip = false;
    // k is as long as the sine of the angle, so 1e-6 on its square means within about 0.001
    // radians of parallel. There the cross product is too short to give a dependable axis.
    if (Bm3QuadCornersDot(k, k) <= 1e-6f) {
        *pbFlip = Bm3QuadCornersDot(u, v) < 0.0f;
        return Bm3QuadCornersIdentity();
    }
    return Turn(u, v);
}

// Turns N about v so that its forward axis, seen across v, points at the eye.
Mat Spin(const Mat& N, const Vec& v, const Vec& eye, const Vec& p)
{
    const Vec n = Norm(Bm3QuadCornersRow(N, 2));
    const Vec pn = Norm(Bm3QuadCornersSub(n, Scaled(v, Bm3QuadCornersDot(n, v))));
    const Vec e = Norm(Bm3QuadCornersSub(eye, p));
    const Vec pe = Norm(Bm3QuadCornersSub(e, Scaled(v, Bm3QuadCornersDot(e, v))));
    const f32 phi = std::acos(Clamp11(Bm3QuadCornersDot(pn, pe)));
    // acos gives only the size of the angle; the side of v on which pe x pn falls gives its sign.
    // With v = y, pn = z and pe = x the cross product is -y, so psi stays +90 degrees and z turns
    // onto x.
    const f32 psi = Bm3QuadCornersDot(v, Bm3QuadCornersCross(pe, pn)) > 0.0f ? -phi : phi;
    return AxisTurn(v, std::cos(psi), std::sin(psi));
}

// Facing towards a point: [|N0| x; y; |N2| z] with y = N1.
Mat AxisToward(const Mat& N, const Vec& d)
{
    // y keeps its direction and length; x and z are rebuilt at right angles to it and stretched
    // back to the lengths N had, so the particle's scale survives. When d is parallel to y both
    // cross products vanish and only the y row remains.
    const Vec y = Bm3QuadCornersRow(N, 1);
    const Vec x = Norm(Bm3QuadCornersCross(d, y));
    const Vec z = Norm(Bm3QuadCornersCross(x, y));
    return Bm3QuadCornersRows(Scaled(x, Bm3QuadCornersLength(Bm3QuadCornersRow(N, 0))), y, Scaled(z, Bm3QuadCornersLength(Bm3QuadCornersRow(N, 2))));
}

// Says where the inherited scale or the emitter matrix enters relative to M; k' is a corner with
// the pivot added. These extra steps touch the corners only, so afFacing holds M without them.
enum Out : u32 {
    OUT_PLAIN,          // k'.M
    OUT_SCALE_FIRST,    // (k' * se).M
    OUT_SCALE_AFTER,    // (k'.M) * se
    OUT_EMITTER,        // k'.M.W
};

Vec Bm3QuadCornersLoad(const f32* p)
{
    return p != nullptr ? Vec{{p[0], p[1], p[2]}} : Vec{{0, 0, 0}};
}

const f32 ONES[3] = {1.0f, 1.0f, 1.0f};

}  // namespace

u32 Bm3QuadCornerIndex(const CBm3File* pFile, const Bm3FileNode* pNode)
{
    const u32 uForm = pFile->GetField<u32>(pNode, BM3_QUAD_CORNER_FORM);
    if (uForm == 0) {
        const f32 w = pFile->GetField<f32>(pNode, BM3_QUAD_CORNER_SIZE);
        const f32 h = pFile->GetField<f32>(pNode, BM3_QUAD_CORNER_SIZE + 4);
        // A half size of 1 by 1 needs no slot, so it gets the row that draws the unit square
        // directly; 1 by 0.5 takes row 2 and 8 bytes per particle.
        return std::fabs(w - 1.0f) <= 1e-6f && std::fabs(h - 1.0f) <= 1e-6f ? 1 : 2;
    }
    return uForm == 1 ? 3 : 4;
}

u32 Bm3QuadFacingIndex(const CBm3File* pFile, const Bm3FileNode* pNode, bool bStepModeA, bool bStepModeB)
{
    // Columns: neither, step mode A, step mode B following the emitter,
    // step mode B not following it.
    static constexpr u8 TABLE[7][4] = {
        {5, 6, 7, 7}, {1, 2, 3, 4}, {8, 9, 10, 11}, {12, 13, 14, 15}, {16, 17, 18, 19}, {20, 21, 22, 22},
        {23, 24, 25, 25},
    };
    const u32 m = pFile->GetField<u32>(pNode, BM3_QUAD_FACING_MODE);
    if (m >= BM3_QUAD_FACING_MODES) {
        return 0;
    }
    // Mode 2 owns two rows, so later modes sit one row further down. Mode 2 with option 1 uses row
    // 2 (camera position), with another option row 3 (afEye); mode 4 uses row 5, which gives
    // variant 22 in step mode B.
    u32 uRow = m;
    if (m == 2 && pFile->GetField<u32>(pNode, BM3_QUAD_FACING_OPTION) != 1) {
        uRow = 3;
    } else if (m >= 3) {
        uRow = m + 1;
    }
    u32 uColumn = 0;
    if (bStepModeA) {
        // Step mode A wins when both flags are set.
        uColumn = 1;
    } else if (bStepModeB) {
        uColumn = pFile->GetField<u32>(pNode, BM3_QUAD_FOLLOW_EMITTER) != 0 ? 2 : 3;
    }
    return TABLE[uRow][uColumn];
}

void Bm3VecCurveEvaluateXY(const CBm3Curve3& curve, f32 fTime, f32 afOut[2])
{
    f32 af[3];
    curve.Evaluate(fTime, af);
    afOut[0] = af[0];
    afOut[1] = af[1];
}

void Bm3StageOrientParticle(Bm3StageDrawContext* c, u32 uIndex, const f32 afPivot[3], const f32* pfDirection)
{
    Vec k[4];
    for (u32 i = 0; i < 4; ++i) {
        for (u32 j = 0; j < 3; ++j) {
            // The pivot goes in before scale and rotation, so the quad turns about the particle's
            // position and the pivot offset turns and scales with it.
            k[i].v[j] = c->aafCorner[i][j] + afPivot[j];
        }
    }
    const f32* s = c->afSize;
    const Vec se = Bm3QuadCornersLoad(c->afScale);
    const Mat S = Bm3QuadCornersDiag(s[0], s[1], s[2]);
    const f32 a = c->afRotation[0], b = c->afRotation[1], cz = c->afRotation[2];
    const Mat W = c->pfParentMatrix != nullptr ? Mat{{c->pfParentMatrix[0], c->pfParentMatrix[1],
                                                      c->pfParentMatrix[2], c->pfParentMatrix[3],
                                                      c->pfParentMatrix[4], c->pfParentMatrix[5],
                                                      c->pfParentMatrix[6], c->pfParentMatrix[7],
                                                      c->pfParentMatrix[8]}}
                                               : Bm3QuadCornersIdentity();
    const f32* V = c->pTarget != nullptr ? c->pTarget->afInverseView : nullptr;
    static const f32 IDENTITY4[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    if (V == nullptr) {
        V = IDENTITY4;
    }
    // Skips the fourth float of each camera row; the position sits in elements 12 to 14. Without a
    // target the camera counts as standing at the origin with identity axes.
    const Mat V3 = Mat{{V[0], V[1], V[2], V[4], V[5], V[6], V[8], V[9], V[10]}};
    const Vec camUp = Vec{{V[4], V[5], V[6]}};
    const Vec camPos = Vec{{V[12], V[13], V[14]}};
    const Vec p = Bm3QuadCornersLoad(c->afPosition);
    const Vec Y = Vec{{0, 1, 0}};
    const Mat E = Bm3QuadCornersMul(Bm3QuadCornersMul(Bm3QuadCornersMul(S, Bm3QuadCornersRz(cz)), Bm3QuadCornersRx(a)), Bm3QuadCornersRy(b));
    const Mat E2 = Bm3QuadCornersMul(Bm3QuadCornersMul(Bm3QuadCornersMul(S, Bm3QuadCornersRx(a)), Bm3QuadCornersRy(b)), Bm3QuadCornersRz(cz));
    const Mat Ez = Bm3QuadCornersMul(S, Bm3QuadCornersRz(cz));
    const Mat D = Bm3QuadCornersDiag(se.v[0], se.v[1], se.v[2]);
    const Mat F = Bm3QuadCornersDiag(-1.0f, -1.0f, 1.0f);

    Vec v{};
    if (uIndex >= 20) {
        v = Bm3QuadCornersLoad(pfDirection);
        // With no direction there is no axis to lay the quad along. Corners at zero put the six
        // vertices of the triangle form on the particle's position, so its triangles have no area.
        if (std::fabs(v.v[0]) < 1e-6f && std::fabs(v.v[1]) < 1e-6f && std::fabs(v.v[2]) < 1e-6f) {
            std::memset(c->afFacing, 0, sizeof(c->afFacing));
            std::memset(c->aafCorner, 0, sizeof(c->aafCorner));
            return;
        }
    }

    Mat M = Bm3QuadCornersIdentity();
    Out eOut = OUT_PLAIN;
    switch (uIndex) {
    case 1: M = Bm3QuadCornersMul(E, W); break;
    case 2: M = Bm3QuadCornersMul(E2, QuatMatrix(c->pfParentRot)); eOut = OUT_SCALE_FIRST; break;
    case 3: M = E; eOut = OUT_EMITTER; break;
    case 4: M = E; break;
    // Variants 5 to 7 differ in where the inherited scale acts. For se = (2, 1, 1), size 1 and a
    // roll of 90 degrees, point (1, 0, 0) becomes (0, 1, 0) before the camera turn in variant 5
    // but (0, 2, 0) in variant 6; variant 7 stretches along world axes after that turn.
    case 5: M = Bm3QuadCornersMul(Bm3QuadCornersMul(Ez, D), V3); break;
    case 6: M = Bm3QuadCornersMul(Ez, V3); eOut = OUT_SCALE_FIRST; break;
    case 7: M = Bm3QuadCornersMul(Ez, V3); eOut = OUT_SCALE_AFTER; break;
    case 8: case 9: case 10: case 11: case 12: case 13: case 14: case 15: {
        // Variants 8 to 11 face the camera position and 12 to 15 the eye point. Within each group
        // the remainder picks the form, so 14 gives 2 and goes through the emitter matrix.
        const Vec point = uIndex >= 12 ? Bm3QuadCornersLoad(c->afEye) : camPos;
        const Vec d = Norm(Bm3QuadCornersSub(p, point));
        const u32 uForm = (uIndex - 8) % 4;     // 0: camera up; 1..3: world up
        Mat B;
        if (uForm == 0) {
            const Vec r = Norm(Bm3QuadCornersCross(d, camUp));
            B = Bm3QuadCornersRows(r, Bm3QuadCornersCross(r, d), d);
            M = Bm3QuadCornersMul(Bm3QuadCornersMul(Ez, D), B);
            break;
        }
        const Vec r = Norm(Bm3QuadCornersCross(Y, d));
        B = Bm3QuadCornersRows(r, Bm3QuadCornersCross(d, r), d);
        // r is unit length or zero, so the determinant is near 1 or 0. It is also 0 when the
        // particle sits exactly on the point and d itself is zero.
        if (std::fabs(Det(B)) < 1e-6f) {
            B = Bm3QuadCornersIdentity();     // looking straight up or down
        }
        M = Bm3QuadCornersMul(Ez, B);
        eOut = uForm == 1 ? OUT_SCALE_FIRST : (uForm == 2 ? OUT_EMITTER : OUT_PLAIN);
        break;
    }
    case 16: {
        const Vec d = Norm(Bm3QuadCornersSub(p, camPos));
        M = AxisToward(Bm3QuadCornersMul(E, W), d);
        break;
    }
    case 17: case 18: case 19: {
        const Vec d = Norm(Bm3QuadCornersSub(p, camPos));
        Vec kk[4];
        for (u32 i = 0; i < 4; ++i) {
            kk[i] = uIndex == 17 ? Hadamard(k[i], se) : k[i];
        }
        const Mat R = uIndex == 17 ? E2 : (uIndex == 18 ? Bm3QuadCornersMul(E, W) : E);
        Vec mid{};
        for (u32 j = 0; j < 3; ++j) {
            // Middle of the top edge minus middle of the bottom edge, the quad's own up direction.
            // The shared pivot cancels out; the unit square gives (0, 1, 0) - (0, -1, 0) = (0, 2,
            // 0).
            mid.v[j] = 0.5f * (kk[0].v[j] + kk[3].v[j]) - 0.5f * (kk[1].v[j] + kk[2].v[j]);
        }
        const Vec y = Norm(Apply(mid, R));
        const Vec x = Norm(Bm3QuadCornersCross(d, y));
        const Vec z = Bm3QuadCornersCross(x, y);
        // The axes were normalised, which dropped the size carried by R, so it is multiplied back
        // in here.
        M = Bm3QuadCornersRows(Scaled(x, s[0]), Scaled(y, s[1]), Scaled(z, s[2]));
        eOut = uIndex == 17 ? OUT_SCALE_FIRST : (uIndex == 18 ? OUT_EMITTER : OUT_PLAIN);
        break;
    }
    case 20: {
        bool bFlip = false;
        const Mat T = TurnEmitterUp(W, v, &bFlip);
        // T was measured from W's up row, already in world space, so it has to follow W. In the
        // flipped case F precedes W, which negates W's first two rows.
        M = bFlip ? Bm3QuadCornersMul(Bm3QuadCornersMul(E, F), W) : Bm3QuadCornersMul(Bm3QuadCornersMul(E, W), T);
        break;
    }
    case 21: M = Bm3QuadCornersMul(E2, Turn(Y, v)); eOut = OUT_SCALE_FIRST; break;
    case 22: M = Bm3QuadCornersMul(E, Turn(Y, v)); eOut = OUT_SCALE_AFTER; break;
    case 23: {
        bool bFlip = false;
        const Mat T = TurnEmitterUp(W, v, &bFlip);
        const Mat N = bFlip ? Bm3QuadCornersMul(F, W) : Bm3QuadCornersMul(W, T);
        M = Bm3QuadCornersMul(E, AxisToward(N, Norm(Bm3QuadCornersSub(p, camPos))));
        break;
    }
    case 24: case 25: {
        const Mat N = Bm3QuadCornersMul(uIndex == 24 ? E2 : E, Turn(Y, v));
        // Turn has already put the y axis on v, so the spin about v changes only which way the
        // face looks and leaves the motion axis in place.
        M = Bm3QuadCornersMul(N, Spin(N, v, camPos, p));
        eOut = uIndex == 24 ? OUT_SCALE_FIRST : OUT_SCALE_AFTER;
        break;
    }
    default:
        break;
    }

    std::memcpy(c->afFacing, M.m, sizeof(c->afFacing));
    for (u32 i = 0; i < 4; ++i) {
        Vec r;
        switch (eOut) {
        case OUT_SCALE_FIRST: r = Apply(Hadamard(k[i], se), M); break;
        case OUT_SCALE_AFTER: r = Hadamard(Apply(k[i], M), se); break;
        case OUT_EMITTER: r = Apply(Apply(k[i], M), W); break;
        default: r = Apply(k[i], M); break;
        }
        std::memcpy(c->aafCorner[i], r.v, sizeof(r.v));
    }
}

namespace {

// The casts are unchecked: a stage may only sit in the column of a Bm3ModuleMode row that is
// called with its kind of context, in the order init, update, draw.
inline Bm3StageInitContext* Init(Bm3StageContext* p)
{
    return static_cast<Bm3StageInitContext*>(p);
}
inline Bm3StageUpdateContext* Update(Bm3StageContext* p)
{
    return static_cast<Bm3StageUpdateContext*>(p);
}
inline Bm3StageDrawContext* Bm3QuadCornersDraw(Bm3StageContext* p)
{
    return static_cast<Bm3StageDrawContext*>(p);
}
f32 Bm3QuadCornersField(const Bm3StageContext* p, u32 uOffset)
{
    return p->pFile->GetField<f32>(p->pNode, uOffset);
}

// Half-size corners from (w, h).
void SetHalfSize(Bm3StageDrawContext* d, f32 w, f32 h)
{
    const f32 corners[4][3] = {{-w, h, 0}, {-w, -h, 0}, {w, -h, 0}, {w, h, 0}};
    std::memcpy(d->aafCorner, corners, sizeof(corners));
}

// ---- Corner stages ----

void DrawUnitCorners(Bm3StageContext* p)
{
    SetHalfSize(Bm3QuadCornersDraw(p), 1.0f, 1.0f);
}
void InitSizeCorners(Bm3StageContext* p)
{
    f32* f = Bm3SlotFloats(p);
    f[0] = Bm3QuadCornersField(p, BM3_QUAD_CORNER_SIZE);
    f[1] = Bm3QuadCornersField(p, BM3_QUAD_CORNER_SIZE + 4);
    p->uCursor += 8;
}
void InitCurveCorners(Bm3StageContext* p)
{
    f32* f = Bm3SlotFloats(p);
    // The curve is first sampled in the update stage, so until then the particle has zero size.
    f[0] = f[1] = 0.0f;
    p->uCursor += 8;
}
void SetCurveCorners(Bm3StageContext* p)
{
    Bm3VecCurveEvaluateXY(Bm3StageCurve3(p, BM3_QUAD_CORNER_CURVE), Update(p)->fAgeRatio,
                          Bm3SlotFloats(p));
    p->uCursor += 8;
}
void SkipCorners8(Bm3StageContext* p)
{
    // The size was fixed at birth, but the cursor must still pass its 8 bytes or the next module
    // would read the wrong slot.
    p->uCursor += 8;
}
void DrawHalfSizeCorners(Bm3StageContext* p)
{
    const f32* f = Bm3SlotFloats(p);
    SetHalfSize(Bm3QuadCornersDraw(p), f[0], f[1]);
    p->uCursor += 8;
}
void InitFreeCorners(Bm3StageContext* p)
{
    // Corner order c0, c1, c2, c3 from the record's reading order.
    static constexpr u32 PAIRS[4] = {BM3_QUAD_FREE_TOP_LEFT, BM3_QUAD_FREE_BOTTOM_LEFT, BM3_QUAD_FREE_BOTTOM_RIGHT,
                                     BM3_QUAD_FREE_TOP_RIGHT};
    f32* f = Bm3SlotFloats(p);
    Bm3Rand* r = Init(p)->pRandom;
    for (u32 i = 0; i < 4; ++i) {
        for (u32 j = 0; j < 2; ++j) {
            // Each corner block holds a base and, 12 bytes on, a range: top left reads x from
            // 0x7D4 and 0x7E0, y from 0x7D8 and 0x7E4. Without a generator the base is used alone.
            const f32 fBase = Bm3QuadCornersField(p, PAIRS[i] + 4 * j), fRange = Bm3QuadCornersField(p, PAIRS[i] + 12 + 4 * j);
            f[2 * i + j] = r != nullptr ? Bm3StageRandRange(r, fBase, fRange) : fBase;
        }
    }
    p->uCursor += 32;
}
void SkipCorners32(Bm3StageContext* p)
{
    p->uCursor += 32;
}
void DrawFreeCorners(Bm3StageContext* p)
{
    const f32* f = Bm3SlotFloats(p);
    Bm3StageDrawContext* d = Bm3QuadCornersDraw(p);
    for (u32 i = 0; i < 4; ++i) {
        d->aafCorner[i][0] = f[2 * i];
        d->aafCorner[i][1] = f[2 * i + 1];
        // z must be cleared because the facing stage writes its turned offsets into this same
        // array, and those of an earlier particle may still be there.
        d->aafCorner[i][2] = 0.0f;
    }
    p->uCursor += 32;
}

// Indexed by Bm3QuadCornerIndex, with row 0 empty. The last number is the slot size in bytes and
// must equal what each stage of the row adds to uCursor.
const Bm3ModuleMode CORNER_MODES[] = {
    {{nullptr, nullptr, nullptr}, 0},
    {{nullptr, nullptr, DrawUnitCorners}, 0},
    {{InitSizeCorners, SkipCorners8, DrawHalfSizeCorners}, 8},
    {{InitCurveCorners, SetCurveCorners, DrawHalfSizeCorners}, 8},
    {{InitFreeCorners, SkipCorners32, DrawFreeCorners}, 32},
};
const Bm3ModuleTable CORNER_TABLE = {CORNER_MODES, sizeof(CORNER_MODES) / sizeof(CORNER_MODES[0])};

// ---- Facing stages ----

void ReadPivot(const Bm3StageContext* p, f32 afPivot[3])
{
    for (u32 i = 0; i < 3; ++i) {
        afPivot[i] = Bm3QuadCornersField(p, BM3_QUAD_PIVOT + 4 * i);
    }
}

template <u32 I>
void DrawFacing(Bm3StageContext* p)
{
    f32 afPivot[3];
    ReadPivot(p, afPivot);
    Bm3StageOrientParticle(Bm3QuadCornersDraw(p), I, afPivot, nullptr);
}

template <u32 I>
void DrawMotionFacing(Bm3StageContext* p)
{
    f32 afPivot[3];
    ReadPivot(p, afPivot);
    // The slot is located through the cursor, so its address is taken before the cursor moves; the
    // direction follows the three position floats.
    const f32* pfDirection = Bm3SlotFloats(p) + 3;
    p->uCursor += 24;
    Bm3StageOrientParticle(Bm3QuadCornersDraw(p), I, afPivot, pfDirection);
}

// The birth position in world space: t scaled and turned by the spawn
// transform, then moved to its position.
void InitMotion(Bm3StageContext* p)
{
    Bm3StageInitContext* c = Init(p);
    const Mat Q = QuatMatrix(c->pfEmitterRot);
    const f32* S = c->pfEmitterScale != nullptr ? c->pfEmitterScale : ONES;
    const Vec P = Bm3QuadCornersLoad(c->pfEmitterPos);
    f32* f = Bm3SlotFloats(p);
    for (u32 j = 0; j < 3; ++j) {
        f[j] = c->afStartPos[0] * S[0] * Q.m[j] + c->afStartPos[1] * S[1] * Q.m[3 + j] +
               c->afStartPos[2] * S[2] * Q.m[6 + j] + P.v[j];
        f[3 + j] = 0.0f;
    }
    p->uCursor += 24;
}

void StepMotion(Bm3StageContext* p)
{
    const f32* w = Update(p)->afPosition;
    f32* f = Bm3SlotFloats(p);
    // Must be computed before the loop stores the new position. A move from (0, 0, 0) to (0, 3, 4)
    // gives (0, 0.6, 0.8); a step without movement gives zero, and the particle collapses until it
    // moves again.
    const Vec dir = Norm(Vec{{w[0] - f[0], w[1] - f[1], w[2] - f[2]}});
    for (u32 j = 0; j < 3; ++j) {
        f[3 + j] = dir.v[j];
        f[j] = w[j];
    }
    p->uCursor += 24;
}

template <u32 I>
constexpr Bm3ModuleMode Facing()
{
    // This limit must match the test on uIndex in Bm3StageOrientParticle: variants from 20 on need
    // the 24-byte slot, the rest pass a null direction.
    if constexpr (I >= 20) {
        return {{InitMotion, StepMotion, DrawMotionFacing<I>}, 24};
    } else {
        return {{nullptr, nullptr, DrawFacing<I>}, 0};
    }
}

template <u32... I>
struct FacingRows {
    // The pack must run from 1 to 25 without gaps, because the row number is the variant number;
    // row 0 is the empty row an invalid facing mode selects.
    static constexpr Bm3ModuleMode MODES[] = {{{nullptr, nullptr, nullptr}, 0}, Facing<I>()...};
    static constexpr Bm3ModuleTable TABLE = {MODES, sizeof(MODES) / sizeof(MODES[0])};
};
using FacingTable = FacingRows<1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23,
                               24, 25>;

}  // namespace

const Bm3ModuleTable& Bm3QuadCornerTable()
{
    return CORNER_TABLE;
}

const Bm3ModuleTable& Bm3QuadFacingTable()
{
    return FacingTable::TABLE;
}
