// The random source, its seeding and counters, the name key, and the
// primitive emitter shapes.
#include <gtest/gtest.h>

#include <cmath>

#include "effect/emitter/bm3_rand.h"
#include "effect/emitter/bm3_shapes.h"
#include "effect/runtime/bm3_name_key.h"

namespace {

// The automatic seed counters live outside the Bm3Rand objects and outlast a single test, so they
// are reset on both sides of each one. Otherwise the first seed a test receives would depend on
// which tests ran before it.
class EffectRand : public ::testing::Test {
protected:
    void SetUp() override { Bm3ResetSeedCounters(); }
    void TearDown() override { Bm3ResetSeedCounters(); }
};

TEST_F(EffectRand, SeedsAndDraws)
{
    Bm3Rand rand;
    Bm3RandSeed(&rand, 0);
    EXPECT_EQ(rand.x, 0u);
    EXPECT_EQ(rand.y, 1u);
    EXPECT_EQ(rand.z, 0x15430925u);
    EXPECT_EQ(rand.w, 0xB12B8D12u);
    // With x at zero the expected draw is just w ^ (w >> 19): 0xB12B8D12 ^ 0x1625 = 0xB12B9B37.
    EXPECT_EQ(Bm3RandNext(&rand), 0xB12B9B37u);

    const struct {
        u32 uSeed;
        u32 auDraws[3];
    } cases[] = {{1, {0x719CD48F, 0xDC42835C, 0x5E025B8F}}, {356714788, {0xC898AFD9, 0xF922027E, 0xC94659F7}}};
    // Reseeding the same object must wipe its old state, or the second row would depend on the
    // first. 356714788 is also the first automatic seed the counters hand out.
    for (const auto& c : cases) {
        Bm3RandSeed(&rand, c.uSeed);
        for (u32 uDraw : c.auDraws) {
            EXPECT_EQ(Bm3RandNext(&rand), uDraw) << "seed " << c.uSeed;
        }
    }
    // The largest draw lands one step of 2^-23 below 1, so scaling by a range does not reach its
    // upper end through the draw itself.
    EXPECT_EQ(Bm3RandToFloat(0xFFFFFFFF), 1.0f - std::ldexp(1.0f, -23));
    EXPECT_EQ(Bm3RandToFloat(0), 0.0f);
}

TEST_F(EffectRand, SeedCountersPerTypeAndPlacement)
{
    EXPECT_EQ(Bm3NextAutoSeed(2, BM3_SEED_UNDER_ROOT), 356714788u);
    EXPECT_EQ(Bm3NextAutoSeed(2, BM3_SEED_UNDER_ROOT), 356714789u);
    EXPECT_EQ(Bm3NextAutoSeed(2, BM3_SEED_UNDER_GENERATOR), 356714788u) << "each placement counts alone";
    EXPECT_EQ(Bm3NextAutoSeed(7, BM3_SEED_UNDER_ROOT), 356714788u) << "each type counts alone";
    EXPECT_EQ(Bm3NextAutoSeed(5, BM3_SEED_UNDER_ROOT), 0u) << "no counter for the GPU emitter";
    EXPECT_EQ(Bm3ChooseSeed(true, 42, 2, BM3_SEED_UNDER_ROOT), 42u);
    // The fixed seed above used up no counter value: after 788 and 789, the next automatic seed
    // for this type and placement still ends in 790.
    EXPECT_EQ(Bm3ChooseSeed(false, 42, 2, BM3_SEED_UNDER_ROOT), 356714790u);
    Bm3ResetSeedCounters();
    EXPECT_EQ(Bm3NextAutoSeed(2, BM3_SEED_UNDER_ROOT), 356714788u);
}

TEST(EffectNameKey, Fnv1a)
{
    EXPECT_EQ(Bm3NameKey("a"), 0xE40C292Cu);
    EXPECT_EQ(Bm3NameKey("backbuffer0"), 0xA91C53D4u);
    EXPECT_EQ(Bm3NameKey(""), 0x811C9DC5u);
    // A null name is accepted and gives the bare FNV offset basis, the hash before any byte is
    // folded in.
    EXPECT_EQ(Bm3NameKey(nullptr), 0x811C9DC5u);
}

// Gives 1 on the ellipsoid's surface and less inside it: p = (0, 2, 0) with s = (1, 2, 3) gives 1.
// No entry of s may be zero, since each one divides.
f32 EllipsoidNorm(const f32 p[3], const f32 s[3])
{
    return std::sqrt((p[0] / s[0]) * (p[0] / s[0]) + (p[1] / s[1]) * (p[1] / s[1]) + (p[2] / s[2]) * (p[2] / s[2]));
}

TEST(EffectShape, SphereShells)
{
    const f32 afSize[3] = {1.0f, 2.0f, 3.0f};
    Bm3Rand rand;
    Bm3RandSeed(&rand, 5);
    for (u32 i = 0; i < 500; ++i) {
        f32 p[3];
        Bm3ShapeSphere(p, 1.0f, afSize, &rand);
        EXPECT_NEAR(EllipsoidNorm(p, afSize), 1.0f, 1e-3f) << "inner 1: on the surface";
        Bm3ShapeSphere(p, 0.5f, afSize, &rand);
        EXPECT_LE(EllipsoidNorm(p, afSize), 1.0f + 1e-4f);
        // The inner ratio is a share of volume, not of radius: 0.5 keeps points outside cbrt(0.5),
        // about 0.794, of the full size.
        EXPECT_GE(EllipsoidNorm(p, afSize), std::cbrt(0.5f) - 1e-3f);
    }

    // Three draws in order: radius, longitude, cosine from +Y.
    Bm3Rand a;
    Bm3Rand b;
    Bm3RandSeed(&a, 8);
    // Both generators start from the same seed, so b can replay by hand the draws that the shape
    // takes from a.
    Bm3RandSeed(&b, 8);
    f32 p[3];
    const f32 afUnit[3] = {1, 1, 1};
    Bm3ShapeSphere(p, 1.0f, afUnit, &a);
    // With inner 1 the radius is 1 whatever is drawn, but the draw is still taken and must be
    // skipped here to keep the next two in step.
    Bm3RandFloat(&b);
    const f32 fPhi = Bm3RandFloat(&b) * BM3_TWO_PI;
    const f32 fCos = 1.0f - 2.0f * Bm3RandFloat(&b);
    EXPECT_NEAR(p[1], fCos, 1e-5f);
    // Sine goes with x, so longitude 0 points along +Z and 90 degrees along +X.
    EXPECT_NEAR(p[0], std::sin(fPhi) * std::sqrt(1.0f - fCos * fCos), 1e-5f);
    EXPECT_EQ(a.w, b.w) << "exactly three draws";
}

TEST(EffectShape, SphereSectorLatitude)
{
    const f32 afUnit[3] = {1, 1, 1};
    Bm3Rand rand;
    Bm3RandSeed(&rand, 9);
    for (u32 i = 0; i < 300; ++i) {
        f32 p[3];
        // Latitude 0..90: the upper hemisphere; 270 acts as 135.
        Bm3ShapeSphereSector(p, 1.0f, afUnit, 0.0f, 360.0f, 0.0f, 90.0f, &rand);
        EXPECT_GE(p[1], -1e-5f);
        Bm3ShapeSphereSector(p, 1.0f, afUnit, 0.0f, 360.0f, 135.0f, 270.0f, &rand);
        // Height is linear in latitude: 1 - 2 * 135 / 180 = -0.5, where a true cosine would give
        // -0.707. Both bounds end up at 135, so the range is a single height.
        EXPECT_NEAR(p[1], 1.0f - 2.0f * 135.0f / 180.0f, 1e-4f);
        // Bounds in either order.
        Bm3ShapeSphereSector(p, 1.0f, afUnit, 90.0f, 0.0f, 90.0f, 0.0f, &rand);
        EXPECT_GE(p[0], -1e-5f);
        EXPECT_GE(p[2], -1e-5f);
    }
}

TEST(EffectShape, CylinderAndBox)
{
    const f32 afSize[3] = {2.0f, 4.0f, 1.0f};
    Bm3Rand rand;
    Bm3RandSeed(&rand, 11);
    for (u32 i = 0; i < 300; ++i) {
        f32 p[3];
        Bm3ShapeCylinder(p, 1.0f, afSize, &rand);
        EXPECT_NEAR((p[0] / 2.0f) * (p[0] / 2.0f) + p[2] * p[2], 1.0f, 1e-4f);
        // The y size is a full height, so 4 allows 2 either way, while the x and z sizes are
        // radii.
        EXPECT_LE(std::fabs(p[1]), 2.0f);
        Bm3ShapeCylinderSector(p, 0.0f, afSize, 0.0f, 90.0f, &rand);
        EXPECT_GE(p[0], -1e-5f);
        EXPECT_GE(p[2], -1e-5f);
    }

    // Box: three draws, z first; with inner > 0 two more and one coordinate moved.
    Bm3Rand a;
    Bm3Rand b;
    Bm3RandSeed(&a, 12);
    Bm3RandSeed(&b, 12);
    f32 p[3];
    Bm3ShapeBox(p, 0.0f, afSize, &a);
    // Box sizes are half extents: a draw in [0, 1) becomes a z from -afSize[2] up to +afSize[2].
    const f32 fZ = Bm3RandFloat(&b) * 2.0f * afSize[2] - afSize[2];
    Bm3RandFloat(&b);
    Bm3RandFloat(&b);
    EXPECT_FLOAT_EQ(p[2], fZ);
    EXPECT_EQ(a.w, b.w);
    Bm3ShapeBox(p, 0.5f, afSize, &a);
    for (u32 i = 0; i < 5; ++i) {
        Bm3RandNext(&b);
    }
    EXPECT_EQ(a.w, b.w) << "inner > 0 draws five values";
    for (u32 i = 0; i < 300; ++i) {
        Bm3ShapeBox(p, 0.5f, afSize, &a);
        u32 uOnShell = 0;
        for (u32 c = 0; c < 3; ++c) {
            EXPECT_LE(std::fabs(p[c]), afSize[c] * (1.0f + 1e-5f));
            // A coordinate counts once it reaches half of its own extent, for example 2 for the y
            // size of 4. The small slack absorbs float rounding.
            if (std::fabs(p[c]) >= 0.5f * afSize[c] - 1e-5f) {
                ++uOnShell;
            }
        }
        EXPECT_GE(uOnShell, 1u) << "one coordinate lies between the ratio and the face";
    }
}

}  // namespace
