// Strip vertices: side stages, the plain writers and joins, the turning
// angle and subdivision count, and the Catmull-Rom subpoints.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "effect/emitter/bm3_strip_vertex.h"
#include "effect/runtime/bm3_root.h"
#include "effect_test_kit.h"

namespace {

constexpr f32 DEG = 0.017453292f;

// A draw context over a target whose camera matrix has the given right,
// up and position rows.
struct SideRig {
    SideRig()
    {
        const f32 I[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        std::memcpy(target.afInverseView, I, sizeof(I));
        c.pTarget = &target;
        c.pfParentScale = scale;
        c.pfParentRot = quat;
        c.afSize[0] = 1.0f;
    }
    void Camera(const f32 R[3], const f32 U[3], const f32 C[3])
    {
        std::memcpy(&target.afInverseView[0], R, 12);
        std::memcpy(&target.afInverseView[4], U, 12);
        std::memcpy(&target.afInverseView[12], C, 12);
    }
    Bm3DrawContext target{};
    Bm3StageDrawContext c{};
    f32 scale[3] = {1.0f, 1.0f, 1.0f};
    f32 quat[4] = {0.0f, 0.0f, 0.0f, 1.0f};
};

void ExpectSide(const Bm3StageDrawContext& c, f32 x, f32 y, f32 z)
{
    EXPECT_NEAR(c.afSide[0], x, 1e-5f);
    EXPECT_NEAR(c.afSide[1], y, 1e-5f);
    EXPECT_NEAR(c.afSide[2], z, 1e-5f);
}

TEST(StripSide, ViewStageFollowsTheCameraRightAxisScaledBySizeParentAndWidth)
{
    SideRig r;
    const f32 R[3] = {0.0f, 0.0f, -1.0f}, U[3] = {0.0f, 1.0f, 0.0f}, C[3] = {0.0f, 0.0f, 0.0f};
    r.Camera(R, U, C);
    Bm3StageApplyStripSideView(&r.c, 2.0f);
    ExpectSide(r.c, 0.0f, 0.0f, -2.0f);         // 2 units each side: a strip 4 wide
    r.c.afSize[0] = 0.5f;
    r.scale[0] = 3.0f;
    Bm3StageApplyStripSideViewUnscaled(&r.c);
    ExpectSide(r.c, 0.0f, 0.0f, -1.5f);
}

TEST(StripSide, FacingStagesTurnAcrossTheLineOfSight)
{
    SideRig r;
    const f32 R[3] = {1, 0, 0}, U[3] = {0, 1, 0}, C[3] = {0, 0, -10};
    r.Camera(R, U, C);
    r.c.afPosition[2] = 5.0f;                   // straight ahead of the camera
    Bm3StageApplyStripSideCamera(&r.c, 2.0f);
    ExpectSide(r.c, -2.0f, 0.0f, 0.0f);         // n(0, 0, 1) x (0, 1, 0) = (-1, 0, 0)
    // The eye form uses the context's eye, not the camera row.
    r.c.afEye[0] = 0.0f;
    r.c.afEye[2] = 20.0f;
    Bm3StageApplyStripSideEyeUnscaled(&r.c);
    ExpectSide(r.c, 1.0f, 0.0f, 0.0f);
    // A point exactly at the eye: the side is zero, both vertices coincide.
    std::memcpy(r.c.afPosition, r.c.afEye, 12);
    Bm3StageApplyStripSideEye(&r.c, 2.0f);
    ExpectSide(r.c, 0.0f, 0.0f, 0.0f);
}

TEST(StripSide, RotatedStagesTurnTheXAxis)
{
    SideRig r;
    r.c.afRotation[2] = 90.0f * DEG;            // about Z: x goes to y
    Bm3StageApplyStripSideRotated(&r.c, 2.0f);
    ExpectSide(r.c, 0.0f, 2.0f, 0.0f);
    r.c.afRotation[2] = 0.0f;
    r.c.afRotation[1] = 90.0f * DEG;            // about Y: x goes to -z
    Bm3StageApplyStripSideRotated2(&r.c, 1.0f);
    ExpectSide(r.c, 0.0f, 0.0f, -1.0f);
    // The X angle only matters to the first form.
    r.c.afRotation[0] = 90.0f * DEG;
    Bm3StageApplyStripSideRotated2(&r.c, 1.0f);
    ExpectSide(r.c, 0.0f, 0.0f, -1.0f);
    // The parent quaternion's matrix (rows written for row vectors) is
    // applied to the side as a column: 90 degrees about Z sends x to -y.
    r.c.afRotation[0] = r.c.afRotation[1] = 0.0f;
    const f32 h = std::sqrt(0.5f);
    r.quat[2] = h;
    r.quat[3] = h;
    Bm3StageApplyStripSideRotated(&r.c, 1.0f);
    ExpectSide(r.c, 0.0f, -1.0f, 0.0f);
}

TEST(StripWriters, PointWritersPutTwoSidesColoursAndLayerUv)
{
    Bm3StageDrawContext c{};
    const f32 pos[3] = {1.0f, 2.0f, 3.0f}, side[3] = {0.5f, 0.0f, 0.0f};
    std::memcpy(c.afPosition, pos, 12);
    std::memcpy(c.afSide, side, 12);
    const f32 c0[4] = {1.0f, 0.0f, 0.0f, 0.2f}, c1[4] = {0.0f, 0.0f, 1.0f, 0.2f};
    std::memcpy(c.aafColor[0], c0, 16);
    std::memcpy(c.aafColor[1], c1, 16);
    c.fAlpha = 0.5f;
    c.fStripParam = 0.25f;
    const f32 rect0[4] = {0.0f, 0.0f, 1.0f, 1.0f}, rect1[4] = {0.5f, 0.25f, 0.25f, 0.5f};
    std::memcpy(c.aLayers[0].afUvRect, rect0, 16);
    std::memcpy(c.aLayers[1].afUvRect, rect1, 16);
    const f32 lc0[4] = {0.1f, 0.2f, 0.3f, 0.4f}, lc1[4] = {0.5f, 0.6f, 0.7f, 0.8f};
    std::memcpy(c.aafLayerColor[0], lc0, 16);
    std::memcpy(c.aafLayerColor[1], lc1, 16);
    struct Case {
        u32 uLayers;
        u32 uStride;
    } cases[] = {{0, 16}, {1, 40}, {2, 64}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.uLayers);
        std::vector<u8> out(2 * k.uStride + 4, 0xAB);
        u8* pEnd = Bm3StripPlainWriter(k.uLayers)(&c, out.data(), k.uStride);
        EXPECT_EQ(pEnd, out.data() + 2 * k.uStride);
        EXPECT_EQ(out[2 * k.uStride], 0xAB) << "wrote past its two vertices";
        const u8* A = out.data();
        const u8* B = out.data() + k.uStride;
        EXPECT_EQ(At<f32>(A, 0), 1.5f);
        EXPECT_EQ(At<f32>(B, 0), 0.5f);
        EXPECT_EQ(At<f32>(B, 8), 3.0f);
        // Corner colours get the context's alpha: 0.5 x 255 = 127.
        EXPECT_EQ(At<u32>(A, 12), 0x7F0000FFu);
        EXPECT_EQ(At<u32>(B, 12), 0x7FFF0000u);
        if (k.uLayers >= 1) {
            EXPECT_EQ(At<f32>(A, 16), 1.0f);    // u across: plus side u + width
            EXPECT_EQ(At<f32>(B, 16), 0.0f);
            EXPECT_EQ(At<f32>(A, 20), 0.25f);   // v along: stripParam
            EXPECT_EQ(At<f32>(B, 20), 0.25f);
            EXPECT_EQ(At<f32>(B, 36), 0.4f);
        }
        if (k.uLayers == 2) {
            EXPECT_EQ(At<f32>(A, 40), 0.75f);
            EXPECT_EQ(At<f32>(B, 40), 0.5f);
            EXPECT_EQ(At<f32>(A, 44), 0.25f * 0.5f + 0.25f);
            EXPECT_EQ(At<f32>(A, 48), 0.5f);
        }
    }
    EXPECT_EQ(Bm3StripPlainWriter(3), nullptr);
}

TEST(StripWriters, JoinVerticesCarryOnlyTheirPosition)
{
    Bm3StageDrawContext c{};
    c.afPosition[1] = 1.0f;
    c.afSide[0] = 2.0f;
    std::vector<u8> out(2 * 40, 0xAB);
    u8* p = Bm3StripWriteJoinStart(&c, out.data(), 40);
    EXPECT_EQ(p, out.data() + 40);
    p = Bm3StripWriteJoinEnd(&c, p, 40);
    EXPECT_EQ(At<f32>(out.data(), 0), 2.0f);
    EXPECT_EQ(At<f32>(out.data(), 40), -2.0f);
    EXPECT_EQ(At<f32>(out.data(), 44), 1.0f);
    for (u32 b : {12u, 20u, 39u, 52u, 79u}) {
        EXPECT_EQ(out[b], 0) << b;
    }
}

TEST(StripSmoothing, SubdivisionCountsByTurnAndThreshold)
{
    const f32 NaN = std::numeric_limits<f32>::quiet_NaN();
    struct Case {
        f32 fTurnDegrees;
        f32 fThresholdDegrees;
        u32 uExpected;
    } cases[] = {
        {35.0f, 10.0f, 3}, {15.0f, 10.0f, 1}, {8.0f, 10.0f, 0}, {0.0f, 10.0f, 0},
        {179.0f, 1.0f, 99},                     // asks for 178, capped
        {10.0f, 10.0f, 0},                      // exactly one sub-segment
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.fTurnDegrees);
        EXPECT_EQ(Bm3StripSubdivisions(k.fTurnDegrees * DEG, k.fThresholdDegrees * DEG), k.uExpected);
    }
    EXPECT_EQ(Bm3StripSubdivisions(NaN, 0.1f), 0u);
    // A threshold so small the quotient overflows still gets the cap, not
    // an out-of-range conversion.
    EXPECT_EQ(Bm3StripSubdivisions(3.0f, 1e-38f), 99u);
    EXPECT_EQ(Bm3StripSubdivisions(3.0f, 0.0f), 0u);
}

TEST(StripSmoothing, TurnAngleOfSegments)
{
    const f32 x[3] = {2, 0, 0}, y[3] = {0, 3, 0}, tiny[3] = {0.0001f, 0, 0};
    EXPECT_NEAR(Bm3StripTurnAngle(x, y), 90.0f * DEG, 1e-5f);
    EXPECT_EQ(Bm3StripTurnAngle(x, x), 0.0f);
    EXPECT_EQ(Bm3StripTurnAngle(x, tiny), 0.0f);    // too short to tell
}

// A pair of vertices (stride 40, one layer) at a point.
void PutPair(u8* p, f32 x, f32 y, u8 uColorByte, f32 fU, f32 fLayerColor)
{
    std::memset(p, 0, 80);
    for (u32 side = 0; side < 2; ++side) {
        u8* v = p + 40 * side;
        const f32 pos[3] = {x, y + (side == 0 ? 1.0f : -1.0f), 0.0f};
        std::memcpy(v, pos, 12);
        std::memset(v + 12, uColorByte, 4);
        const f32 uv[2] = {fU, fU * 2.0f};
        std::memcpy(v + 16, uv, 8);
        const f32 lc[4] = {fLayerColor, fLayerColor, fLayerColor, fLayerColor};
        std::memcpy(v + 24, lc, 16);
    }
}

TEST(StripSmoothing, SubpointsLieAtEvenStepsBetweenP1AndP2)
{
    // Evenly spaced points on a line: the Catmull-Rom curve is the line
    // itself, so the subpoints sit at t = 0.25, 0.5, 0.75.
    std::vector<u8> pairs(4 * 80);
    u8* P[4];
    for (u32 j = 0; j < 4; ++j) {
        P[j] = pairs.data() + 80 * j;
    }
    PutPair(P[0], 0.0f, 0.0f, 0, 0.0f, 0.0f);
    PutPair(P[1], 1.0f, 0.0f, 10, 0.0f, 0.3f);
    PutPair(P[2], 2.0f, 0.0f, 255, 1.0f, 0.9f);
    PutPair(P[3], 3.0f, 0.0f, 0, 0.0f, 0.0f);
    std::vector<u8> out(3 * 80 + 4, 0xAB);
    EXPECT_EQ(Bm3StripWriteSubpoints1(out.data(), P, 3, 40), out.data() + 240);
    EXPECT_EQ(out[240], 0xAB);
    const f32 ts[3] = {0.25f, 0.5f, 0.75f};
    for (u32 j = 0; j < 3; ++j) {
        for (u32 side = 0; side < 2; ++side) {
            SCOPED_TRACE(j * 10 + side);
            const u8* v = out.data() + 80 * j + 40 * side;
            EXPECT_NEAR(At<f32>(v, 0), 1.0f + ts[j], 1e-6f);
            EXPECT_NEAR(At<f32>(v, 4), side == 0 ? 1.0f : -1.0f, 1e-6f);
            EXPECT_NEAR(At<f32>(v, 16), ts[j], 1e-6f);          // u, v lerped
            EXPECT_NEAR(At<f32>(v, 20), 2.0f * ts[j], 1e-6f);
            EXPECT_EQ(At<f32>(v, 36), 0.3f);                    // layer colour of P1
        }
    }
    // Colour bytes lerp and truncate: 10 + 245 x 0.5 = 132.5 -> 132.
    EXPECT_EQ(out[80 + 12], 132);
    EXPECT_EQ(out[12], static_cast<u8>(10 + 245 * 0.25f));
}

}  // namespace
