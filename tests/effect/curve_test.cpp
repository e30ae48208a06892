// Keyframe curves: the interpolation rule, the random-range forms and the
// 256-sample table.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "effect/emitter/bm3_rand.h"
#include "effect/stage/bm3_curve.h"
#include "effect_test_kit.h"

namespace {

CBm3Curve Curve(const std::vector<Bm3CurveKey>& keys, u32 uKeyId = 1000)
{
    return CBm3Curve(keys.data(), static_cast<s32>(keys.size()), uKeyId);
}

TEST(EffectCurve, InterpolationKinds)
{
    const std::vector<Bm3CurveKey> keys = {Key(0, 0.0f, 1.0f), Key(1, 0.5f, 3.0f), Key(1, 1.0f, 5.0f)};
    const CBm3Curve curve = Curve(keys);
    const struct {
        f32 fTime;
        f32 fValue;
    } cases[] = {{0.25f, 1.0f}, {0.5f, 3.0f}, {0.75f, 4.0f}, {2.0f, 5.0f}, {-1.0f, 1.0f}, {1.0f, 5.0f}, {0.0f, 1.0f}};
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(curve.Evaluate(c.fTime), c.fValue) << "t = " << c.fTime;
    }

    // Hermite with flat tangents eases; kinds 2 and 3 agree.
    for (u32 uKind : {2u, 3u}) {
        const std::vector<Bm3CurveKey> h = {Key(uKind, 0.0f, 0.0f), Key(1, 1.0f, 1.0f)};
        EXPECT_FLOAT_EQ(Curve(h).Evaluate(0.25f), 0.15625f);
    }
    // Unit tangents between 0 and 1 make the straight line.
    const std::vector<Bm3CurveKey> line = {Key(2, 0.0f, 0.0f, 1.0f, 0.0f), Key(2, 1.0f, 1.0f, 0.0f, 1.0f)};
    EXPECT_NEAR(Curve(line).Evaluate(0.3f), 0.3f, 1e-6f);

    // Kind 4 and above: 0 inside the segment, the end values outside it.
    const std::vector<Bm3CurveKey> odd = {Key(4, 0.0f, 2.0f), Key(1, 1.0f, 6.0f)};
    EXPECT_EQ(Curve(odd).Evaluate(0.5f), 0.0f);
    EXPECT_EQ(Curve(odd).Evaluate(-1.0f), 2.0f);
    EXPECT_EQ(Curve(odd).Evaluate(3.0f), 6.0f);

    // Equal key times: the first key of the segment.
    const std::vector<Bm3CurveKey> equal = {Key(1, 0.0f, 0.0f), Key(1, 0.5f, 7.0f), Key(1, 0.5f, 9.0f), Key(1, 1.0f, 1.0f)};
    EXPECT_FLOAT_EQ(Curve(equal).Evaluate(0.5f), 7.0f);

    // A single key holds everywhere.
    const std::vector<Bm3CurveKey> one = {Key(1, 0.3f, 4.0f)};
    EXPECT_EQ(Curve(one).Evaluate(-5.0f), 4.0f);
    EXPECT_EQ(Curve(one).Evaluate(5.0f), 4.0f);
}

// The fraction inside a segment is (t - t0) x (1 / d), the reciprocal taken
// first, and 0 when the key times lie within 1e-6: two-key curves (whose one
// segment a view may keep) against more keys, scalar and three-component.
TEST(EffectCurve, SegmentFractionTakesTheReciprocalFirst)
{
    auto bits = [](f32 f) { return std::bit_cast<u32>(f); };
    const struct {
        f32 fT0, fT1;
        f32 fTime;
    } cases[] = {{0.1f, 0.7f, 0.12f}, {0.1f, 0.7f, 0.21f}, {0.1f, 0.7f, 0.24f}, {0.3f, 0.3000005f, 0.3000002f}};
    for (const auto& c : cases) {
        const f32 fD = c.fT1 - c.fT0;
        const f32 fU = std::fabs(fD) < 1e-6f ? 0.0f : (c.fTime - c.fT0) * (1.0f / fD);
        const f32 fWant = 2.0f + (7.0f - 2.0f) * fU;
        const std::vector<Bm3CurveKey> two = {Key(1, c.fT0, 2.0f), Key(1, c.fT1, 7.0f)};
        const std::vector<Bm3CurveKey> three = {Key(1, c.fT0 - 1.0f, 0.0f), Key(1, c.fT0, 2.0f), Key(1, c.fT1, 7.0f)};
        EXPECT_EQ(bits(Curve(two).Evaluate(c.fTime)), bits(fWant)) << c.fTime;
        EXPECT_EQ(bits(Curve(three).Evaluate(c.fTime)), bits(fWant)) << c.fTime;
        EXPECT_EQ(bits(Curve(two).EvaluateRand(c.fTime, 5, 0.0f)), bits(fWant)) << c.fTime;
        const std::vector<Bm3CurveKey3> two3 = {Key3(c.fT0, 2.0f, 2.0f, 2.0f), Key3(c.fT1, 7.0f, 7.0f, 7.0f)};
        f32 afOut[3];
        CBm3Curve3(two3.data(), 2, 0).Evaluate(c.fTime, afOut);
        EXPECT_EQ(bits(afOut[1]), bits(fWant)) << c.fTime;
    }
}

// A two-key curve follows its first key's kind inside the segment, every
// component on its own, and its ends keep the plain forms' signs: the
// scalar curve answers the key as stored, the three-component one key + 0.
TEST(EffectCurve, TwoKeyCurvesFollowTheFirstKeysKind)
{
    auto bits = [](f32 f) { return std::bit_cast<u32>(f); };
    const struct {
        u32 uKind;
        f32 fTime;
        f32 fWant;      // from 2 at time 0.2 to 6 at time 0.6
    } cases[] = {
        {0, 0.4f, 2.0f}, {0, 0.6f, 6.0f}, {1, 0.3f, 3.0f}, {1, 0.5f, 5.0f}, {2, 0.3f, 2.0f + 4.0f * 0.15625f},
        {4, 0.4f, 0.0f}, {1, 0.1f, 2.0f}, {1, 0.9f, 6.0f},
    };
    for (const auto& c : cases) {
        const std::vector<Bm3CurveKey> keys = {Key(c.uKind, 0.2f, 2.0f), Key(1, 0.6f, 6.0f)};
        EXPECT_NEAR(Curve(keys).Evaluate(c.fTime), c.fWant, 1e-5f) << c.uKind << " at " << c.fTime;
        // The kind on one component only: the other two stay straight lines.
        std::vector<Bm3CurveKey3> keys3 = {Key3(1, 0.2f, 2.0f, 2.0f, 2.0f), Key3(1, 0.6f, 6.0f, 6.0f, 6.0f)};
        keys3[0].auInterp[1] = c.uKind;
        const CBm3Curve3 curve3(keys3.data(), 2, 0);
        const f32 fLine = c.fTime <= 0.2f ? 2.0f : (c.fTime >= 0.6f ? 6.0f : 2.0f + (c.fTime - 0.2f) * 10.0f);
        const Bm3CurveValue3 v = curve3.EvaluateValue(c.fTime);
        EXPECT_NEAR(v[0], fLine, 1e-5f) << c.uKind << " at " << c.fTime;
        EXPECT_NEAR(v[1], c.fWant, 1e-5f) << c.uKind << " at " << c.fTime;
        EXPECT_NEAR(v[2], fLine, 1e-5f) << c.uKind << " at " << c.fTime;
        EXPECT_EQ(v[3], 0.0f);
        EXPECT_NEAR(curve3.EvaluateFirst(c.fTime), fLine, 1e-5f);
    }

    const std::vector<Bm3CurveKey> negative = {Key(1, 0.0f, -0.0f), Key(1, 1.0f, -0.0f)};
    const std::vector<Bm3CurveKey3> negative3 = {Key3(0.0f, -0.0f, -0.0f, -0.0f), Key3(1.0f, -0.0f, -0.0f, -0.0f)};
    for (f32 t : {-1.0f, 0.5f, 2.0f}) {
        EXPECT_EQ(bits(Curve(negative).Evaluate(t)), bits(t == 0.5f ? 0.0f : -0.0f)) << t;
        const Bm3CurveValue3 v = CBm3Curve3(negative3.data(), 2, 0).EvaluateValue(t);
        EXPECT_EQ(bits(v[0]) | bits(v[1]) | bits(v[2]), 0u) << t;
    }
}

TEST(EffectCurve, EmptyCurves)
{
    const Bm3CurveKey key = Key(1, 0.0f, 1.0f);
    EXPECT_EQ(CBm3Curve().Evaluate(0.5f), 0.0f);
    EXPECT_EQ(CBm3Curve(nullptr, 5, 0).Evaluate(0.5f), 0.0f) << "null keys";
    EXPECT_EQ(CBm3Curve(&key, -3, 0).Evaluate(0.5f), 0.0f) << "negative count";
    EXPECT_EQ(CBm3Curve(&key, -3, 0).KeyCount(), 0u);
    f32 afOut[3] = {9, 9, 9};
    CBm3Curve3(nullptr, 2, 0).Evaluate(0.5f, afOut);
    EXPECT_EQ(afOut[0], 0.0f);
    EXPECT_EQ(afOut[2], 0.0f);

    // The random forms of an empty curve give the offset alone, in range.
    for (u32 uSeed = 0; uSeed < 200; ++uSeed) {
        const f32 f = CBm3Curve().EvaluateRand(0.0f, uSeed, 2.0f);
        EXPECT_GE(f, -2.0f);
        EXPECT_LT(f, 2.0f);
    }
    Bm3Rand rand;
    Bm3RandSeed(&rand, 77);
    EXPECT_FLOAT_EQ(CBm3Curve().EvaluateRand(0.0f, 77, 1.0f), Bm3RandFloat(&rand) * 2.0f - 1.0f);
}

TEST(EffectCurve, KeysOutOfOrderOrNotNumbersStayInsideTheKeys)
{
    // Damaged data: the search must end on a pair of real keys whatever the
    // times say (the first case ended before key 0 and read far outside).
    const f32 fNan = std::numeric_limits<f32>::quiet_NaN();
    const std::vector<std::vector<Bm3CurveKey>> cases = {
        {Key(1, 0.0f, 1.0f), Key(1, 9.0f, 2.0f), Key(1, 8.0f, 3.0f), Key(1, 7.0f, 4.0f), Key(1, 10.0f, 5.0f)},
        {Key(1, fNan, 1.0f), Key(1, fNan, 2.0f), Key(1, fNan, 3.0f)},
        {Key(1, fNan, 7.0f)},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        for (f32 t : {0.5f, 5.0f, fNan}) {
            const f32 v = Curve(cases[i]).Evaluate(t);
            if (!std::isnan(v)) {
                EXPECT_GE(v, 0.0f) << i << " at " << t;
                EXPECT_LE(v, 7.0f) << i << " at " << t;
            }
        }
    }
}

TEST(EffectCurve, RandomRangeIsPerParticleAndPerKey)
{
    const std::vector<Bm3CurveKey> keys = {Key(1, 0.0f, 10.0f), Key(1, 1.0f, 20.0f)};
    const CBm3Curve curve = Curve(keys, 500);
    // The first key's offset comes from a state seeded with particle + key id.
    Bm3Rand rand;
    Bm3RandSeed(&rand, 3u + 500u);
    EXPECT_FLOAT_EQ(curve.EvaluateRand(0.0f, 3, 1.5f), 10.0f + (Bm3RandFloat(&rand) * 3.0f - 1.5f));
    // The second key's id is 20 bytes on.
    Bm3RandSeed(&rand, 3u + 520u);
    EXPECT_FLOAT_EQ(curve.EvaluateRand(1.0f, 3, 1.5f), 20.0f + (Bm3RandFloat(&rand) * 3.0f - 1.5f));

    // Stable for one particle, different between particles, zero range exact.
    EXPECT_EQ(curve.EvaluateRand(0.4f, 11, 1.0f), curve.EvaluateRand(0.4f, 11, 1.0f));
    EXPECT_NE(curve.EvaluateRand(0.4f, 11, 1.0f), curve.EvaluateRand(0.4f, 12, 1.0f));
    EXPECT_FLOAT_EQ(curve.EvaluateRand(0.4f, 11, 0.0f), curve.Evaluate(0.4f));
}

TEST(EffectCurve, ThreeComponentEvaluators)
{
    std::vector<Bm3CurveKey3> keys = {Key3(1, 0.0f, 0.0f, 10.0f, -2.0f), Key3(1, 1.0f, 4.0f, 20.0f, 2.0f)};
    keys[0].auInterp[2] = 0;    // z steps
    const CBm3Curve3 curve(keys.data(), 2, 2000);
    f32 afOut[3];
    curve.Evaluate(0.25f, afOut);
    EXPECT_FLOAT_EQ(afOut[0], 1.0f);
    EXPECT_FLOAT_EQ(afOut[1], 12.5f);
    EXPECT_FLOAT_EQ(afOut[2], -2.0f);
    EXPECT_FLOAT_EQ(curve.EvaluateFirst(0.25f), 1.0f);

    // Per component: three draws of the key's state, x, y, z.
    const f32 afRange[3] = {1.0f, 2.0f, 4.0f};
    curve.EvaluateRand(-1.0f, 9, afRange, afOut);
    Bm3Rand rand;
    Bm3RandSeed(&rand, 9u + 2000u);
    for (u32 c = 0; c < 3; ++c) {
        EXPECT_FLOAT_EQ(afOut[c], keys[0].afValue[c] + Bm3RandFloat(&rand) * 2.0f * afRange[c] - afRange[c]);
    }
    // Uniform: one draw moves every component in proportion to its range.
    curve.EvaluateRandUniform(2.0f, 9, afRange, afOut);
    Bm3RandSeed(&rand, 9u + 2052u);
    const f32 fU = Bm3RandFloat(&rand) * 2.0f - 1.0f;
    for (u32 c = 0; c < 3; ++c) {
        EXPECT_FLOAT_EQ(afOut[c], keys[1].afValue[c] + afRange[c] * fU);
    }
    // The first-component random form uses the key's first draw.
    Bm3RandSeed(&rand, 9u + 2000u);
    EXPECT_FLOAT_EQ(curve.EvaluateFirstRand(0.0f, 9, 0.5f), 0.0f + Bm3RandFloat(&rand) * 1.0f - 0.5f);
}

// A linear two-key curve with per-component ranges: each key value moved by
// its own three draws (x, y, z), held at the ends and interpolated between
// as u = (t - t0) x (1 / (t1 - t0)), every component to the bit.
TEST(EffectCurve, LinearTwoKeyRandomFormMovesEachKeyByItsDraws)
{
    auto bits = [](f32 f) { return std::bit_cast<u32>(f); };
    const std::vector<Bm3CurveKey3> keys = {Key3(0.25f, 1.0f, -3.0f, 0.5f), Key3(0.75f, 4.0f, 2.0f, -1.5f)};
    const CBm3Curve3 curve(keys.data(), 2, 3000);
    const f32 afRange[3] = {0.5f, 1.0f, 0.25f};
    const u32 uSeed = 41;
    f32 aafMoved[2][3];
    for (u32 i = 0; i < 2; ++i) {
        Bm3Rand rand;
        Bm3RandSeed(&rand, uSeed + 3000u + 52u * i);
        for (u32 c = 0; c < 3; ++c) {
            aafMoved[i][c] = keys[i].afValue[c] + (Bm3RandFloat(&rand) * (2.0f * afRange[c]) - afRange[c]);
        }
    }
    const f32 fInverse = 1.0f / (0.75f - 0.25f);
    for (f32 t : {-1.0f, 0.25f, 0.4f, 0.5f, 0.7f, 0.75f, 2.0f}) {
        f32 afOut[3];
        curve.EvaluateRand(t, uSeed, afRange, afOut);
        const Bm3CurveValue3 v = curve.EvaluateRandValue(t, uSeed, afRange);
        for (u32 c = 0; c < 3; ++c) {
            f32 fWant = aafMoved[0][c];
            if (t >= 0.75f) {
                fWant = aafMoved[1][c];
            } else if (t > 0.25f) {
                const f32 fU = (t - 0.25f) * fInverse;
                fWant = aafMoved[0][c] + (aafMoved[1][c] - aafMoved[0][c]) * fU;
            }
            EXPECT_EQ(bits(afOut[c]), bits(fWant)) << "at " << t << " component " << c;
            EXPECT_EQ(bits(v[c]), bits(fWant)) << "at " << t << " component " << c;
        }
        EXPECT_EQ(v[3], 0.0f);
    }
}

// A zero range, of either sign, is an offset of exactly +0 on every key
// (u x 0 - 0 for any draw u): a key of -0 comes out +0, as the drawn
// offset makes it, whether or not the keys are seeded for it.
TEST(EffectCurve, ZeroRangeOffsetsEveryKeyByPositiveZero)
{
    auto bits = [](f32 f) { return std::bit_cast<u32>(f); };
    const std::vector<Bm3CurveKey> keys = {Key(0, 0.0f, -0.0f), Key(1, 1.0f, -0.0f), Key(1, 2.0f, 5.0f)};
    const CBm3Curve curve = Curve(keys, 700);
    std::vector<Bm3CurveKey3> keys3 = {Key3(0, 0.0f, -0.0f, -0.0f, -0.0f), Key3(1, 1.0f, -0.0f, 2.0f, -0.0f)};
    const CBm3Curve3 curve3(keys3.data(), 2, 900);
    // The same keys as a linear segment (the form the value evaluators take
    // without the key search).
    std::vector<Bm3CurveKey3> line3 = keys3;
    line3[0].auInterp[0] = line3[0].auInterp[1] = line3[0].auInterp[2] = 1;
    const CBm3Curve3 curveLine3(line3.data(), 2, 900);
    for (f32 fRange : {0.0f, -0.0f}) {
        const f32 afRange[3] = {fRange, fRange, fRange};
        for (f32 t : {-1.0f, 0.0f, 0.5f, 1.0f, 1.5f, 3.0f}) {
            // Each key value with the offset its own draw gives.
            auto drawn = [&](u32 uSeed, f32 fValue) {
                Bm3Rand rand;
                Bm3RandSeed(&rand, uSeed);
                return fValue + (Bm3RandFloat(&rand) * (2.0f * fRange) - fRange);
            };
            const f32 fKey = drawn(4u + 700u, -0.0f);
            EXPECT_EQ(bits(fKey), 0u) << "the offset itself";
            std::vector<Bm3CurveKey> moved = keys;
            for (u32 i = 0; i < 3; ++i) {
                moved[i].fValue = drawn(4u + 700u + 20u * i, keys[i].fValue);
            }
            EXPECT_EQ(bits(curve.EvaluateRand(t, 4, fRange)), bits(Curve(moved).Evaluate(t))) << fRange << " at " << t;
            std::vector<Bm3CurveKey3> moved3 = keys3;
            for (u32 i = 0; i < 2; ++i) {
                for (u32 c = 0; c < 3; ++c) {
                    moved3[i].afValue[c] = drawn(4u + 900u + 52u * i, keys3[i].afValue[c]);
                }
            }
            f32 afOut[3], afWant[3];
            curve3.EvaluateRand(t, 4, afRange, afOut);
            CBm3Curve3(moved3.data(), 2, 0).Evaluate(t, afWant);
            for (u32 c = 0; c < 3; ++c) {
                EXPECT_EQ(bits(afOut[c]), bits(afWant[c])) << fRange << " at " << t << " component " << c;
            }
            EXPECT_EQ(bits(curve3.EvaluateFirstRand(t, 4, fRange)), bits(afWant[0])) << fRange << " at " << t;
            const Bm3CurveValue3 v = curve3.EvaluateRandValue(t, 4, afRange);
            std::vector<Bm3CurveKey3> movedLine3 = line3;
            for (u32 i = 0; i < 2; ++i) {
                for (u32 c = 0; c < 3; ++c) {
                    movedLine3[i].afValue[c] = drawn(4u + 900u + 52u * i, line3[i].afValue[c]);
                }
            }
            f32 afLine[3];
            CBm3Curve3(movedLine3.data(), 2, 0).Evaluate(t, afLine);
            const Bm3CurveValue3 vLine = curveLine3.EvaluateRandValue(t, 4, afRange);
            for (u32 c = 0; c < 3; ++c) {
                EXPECT_EQ(bits(v[c]), bits(afWant[c])) << fRange << " at " << t << " component " << c;
                EXPECT_EQ(bits(vLine[c]), bits(afLine[c])) << "linear, " << fRange << " at " << t << " component " << c;
            }
            EXPECT_EQ(v[3], 0.0f);
            EXPECT_EQ(vLine[3], 0.0f);
        }
        // Empty curves: the offset alone, +0.
        EXPECT_EQ(bits(CBm3Curve().EvaluateRand(0.5f, 4, fRange)), 0u);
        f32 afOut[3] = {9, 9, 9};
        CBm3Curve3().EvaluateRand(0.5f, 4, afRange, afOut);
        EXPECT_EQ(bits(afOut[0]) | bits(afOut[1]) | bits(afOut[2]), 0u);
    }
}

TEST(EffectCurve, SampleTable)
{
    const std::vector<Bm3CurveKey> keys = {Key(1, 0.0f, 0.0f), Key(1, 1.0f, 1.0f)};
    f32 afTable[256];
    Bm3SampleCurve256(Curve(keys), true, 0.5f, afTable);
    EXPECT_EQ(afTable[0], 0.0f);
    EXPECT_FLOAT_EQ(afTable[128], 0.5f);
    EXPECT_FLOAT_EQ(afTable[255], 255.0f / 256.0f) << "the last sample is taken before 1";
    Bm3SampleCurve256(Curve(keys), false, 0.25f, afTable);
    EXPECT_EQ(afTable[0], 0.25f);
    EXPECT_EQ(afTable[255], 0.25f);
}

}  // namespace
