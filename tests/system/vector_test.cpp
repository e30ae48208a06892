/*
 * Checks the scalar float functions, the four-float vector, its register form and the two- and
 * three-float vectors against values worked out by hand or in double precision. Bit patterns are
 * compared where == would hide a difference, as with -0 and NaN. Plain equality serves where the
 * inputs make the result exact, and a tolerance is left for results such as 0.6 that a float
 * cannot hold. The tests share no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <limits>

#include "system/float_math.h"
#include "system/vector.h"
#include "system/math_expect.h"

TEST(FloatMath, ConstantsAreBitExact)
{
    EXPECT_EQ(FloatBits(kHalfPiF), 0x3FC90FDBu);  // 1.5707964
    EXPECT_EQ(FloatBits(kFloatMax), 0x7F7FFFFFu);  // 3.4028235e38
    EXPECT_EQ(kFloatMax, std::numeric_limits<f32>::max());
}

TEST(FloatMath, DoublePrecisionRoundedToFloat)
{
    const f32 angles[] = {0.0f, 0.5f, 1.0f, kHalfPiF, kPiF, -2.75f, 100.0f};
    for (f32 a : angles) {
        SCOPED_TRACE(a);
        // The reference is computed in double and rounded once to float. A single-precision sine
        // that is off in its last bit fails here.
        EXPECT_EQ(FloatBits(SinF(a)), FloatBits(static_cast<f32>(std::sin(static_cast<f64>(a)))));
        EXPECT_EQ(FloatBits(CosF(a)), FloatBits(static_cast<f32>(std::cos(static_cast<f64>(a)))));
        EXPECT_EQ(FloatBits(Sin(a)), FloatBits(SinF(a)));
        // Cos is the sine a quarter turn on, the sum taken in float.
        EXPECT_EQ(FloatBits(Cos(a)), FloatBits(SinF(a + kHalfPiF)));
        f32 s = 0.0f, c = 0.0f;
        SinCos(a, &s, &c);
        EXPECT_EQ(FloatBits(s), FloatBits(SinF(a)));
        EXPECT_EQ(FloatBits(c), FloatBits(CosF(a)));
    }
    // The pair from one call matches the two single calls at every angle of
    // a sweep (small, joint-sized and large angles).
    for (s32 i = -20000; i <= 20000; ++i) {
        // Odd steps reach about 14.6 and even steps about 346, on both sides of zero. A negative
        // odd i gives i % 2 == -1, which still counts as true.
        const f32 a = static_cast<f32>(i) * (i % 2 ? 0.000731f : 0.0173f);
        f32 s = 0.0f, c = 0.0f;
        SinCos(a, &s, &c);
        // ASSERT ends the test at the first bad angle, so a broken SinCos does not print a failure
        // for each of 40001 steps.
        ASSERT_EQ(FloatBits(s), FloatBits(SinF(a))) << a;
        ASSERT_EQ(FloatBits(c), FloatBits(CosF(a))) << a;
    }
    // At a quarter turn the two cosines differ: Cos rounds the sum to pi first.
    EXPECT_NE(Cos(kHalfPiF), CosF(kHalfPiF));
    EXPECT_EQ(Atan2F(1.0f, 0.0f), kHalfPiF);
    EXPECT_EQ(SqrtF(2.0f), static_cast<f32>(std::sqrt(2.0)));
    EXPECT_EQ(FabsF(-0.0f), 0.0f);
    // -0.0f == 0.0f holds, so the equality above cannot show that the sign bit was cleared.
    EXPECT_FALSE(std::signbit(FabsF(-0.0f)));
    EXPECT_NEAR(TanF(kPiF / 4.0f), 1.0f, 1e-6f);
}

TEST(Vector4, ConstructionAndRawWords)
{
    const Vector4 zero;
    ExpectVec4Near(zero, 0, 0, 0, 0, 0);

    Vector4 v;
    // The words are 1.0, -0, a NaN with a payload and minus infinity. The later checks read bits
    // because a NaN is unequal even to itself.
    v.SetWords(0x3F800000u, 0x80000000u, 0x7FC00001u, 0xFF800000u);
    EXPECT_EQ(v.x, 1.0f);
    EXPECT_EQ(FloatBits(v.y), 0x80000000u);  // -0 kept
    EXPECT_EQ(FloatBits(v.z), 0x7FC00001u);  // NaN payload kept
    EXPECT_EQ(FloatBits(v.w), 0xFF800000u);

    constexpr Vec4Const kConst = Vec4Const::FromFloats(1.5f, -2.0f, 0.25f, 1.0f);
    const Vector4 loaded = kConst.Load();
    ExpectVec4Near(loaded, 1.5f, -2.0f, 0.25f, 1.0f, 0);
    // Read as floats, these words include NaNs and the smallest denormal, so Load must move the
    // bits without any float conversion.
    const Vec4Const kMask = {{0x7FFFFFFFu, 0u, 0xFFFFFFFFu, 1u}};
    const Vector4 mask = kMask.Load();
    EXPECT_EQ(FloatBits(mask.x), 0x7FFFFFFFu);
    EXPECT_EQ(FloatBits(mask.w), 1u);

    Vector4 p;
    ExpectVec4Near(*MakeZeroPoint(&p), 0, 0, 0, 1, 0);

    const Vec4PairRecord record;
    ExpectVec4Near(record.vPos, 0, 0, 0, 0, 0);
    ExpectVec4Near(record.vScale, 0, 0, 0, 0, 0);
}

TEST(Vector4, ArithmeticAndMeasures)
{
    const Vector4 a(1.0f, 2.0f, 3.0f, 4.0f);
    const Vector4 b(5.0f, -6.0f, 7.0f, 8.0f);
    Vector4 r;
    ExpectVec4Near(*Vec4Add(&r, a, b), 6, -4, 10, 12, 0);
    ExpectVec4Near(Vec4Sum(a, b), 6, -4, 10, 12, 0);
    ExpectVec4Near(*Vec4Sub(&r, a, b), -4, 8, -4, -4, 0);
    // Each lane is a + (b - a) x 0.25: 1 + 4 x 0.25 = 2 and 2 - 8 x 0.25 = 0, all exact in binary.
    ExpectVec4Near(*Vec4Lerp(&r, a, b, 0.25f), 2, 0, 4, 5, 0);
    ExpectVec4Near(a.Add(b), 6, -4, 10, 12, 0);
    ExpectVec4Near(a.Sub(b), -4, 8, -4, -4, 0);
    ExpectVec4Near(a.Scale(2.0f), 2, 4, 6, 8, 0);
    Vector4 c = a;
    ExpectVec4Near(c.AddAssign(b).DivAssign(2.0f), 3, -2, 5, 6, 0);

    // Three-component measures ignore w.
    EXPECT_EQ(Vec4Dot3(a, b), 5.0f - 12.0f + 21.0f);
    // Counting w = 100 would make the squared length 10025 instead of 9 + 16 = 25.
    const Vector4 v345(3.0f, 0.0f, 4.0f, 100.0f);
    EXPECT_EQ(Vec4LengthSq3(v345), 25.0f);
    EXPECT_EQ(Vec4Length3(v345), 5.0f);
    EXPECT_EQ(Vec4DistanceSq3(v345, Vector4(0, 0, 0, -7)), 25.0f);
    EXPECT_EQ(Vec4Distance3(v345, Vector4(0, 0, 0, -7)), 5.0f);

    // Scale3 and Normalize3 keep w.
    ExpectVec4Near(*Vec4Scale3(&r, a, 3.0f), 3, 6, 9, 4, 0);
    ExpectVec4Near(*Vec4Normalize3(&r, v345), 0.6f, 0, 0.8f, 100);

    // Cross product of x and y is z, with w = 1 whatever the inputs' w.
    ExpectVec4Near(*CrossProduct(&r, Vector4(1, 0, 0, 9), Vector4(0, 1, 0, 9)), 0, 0, 1, 1, 0);
    ExpectVec4Near(*CrossProduct(&r, a, b), 2 * 7 - 3 * -6, 3 * 5 - 1 * 7, 1 * -6 - 2 * 5, 1, 0);
}

TEST(Vector4, NormalizeEdges)
{
    Vector4 r;
    // A zero vector stays zero; its w is put back.
    ExpectVec4Near(*Vec4Normalize3(&r, Vector4(0, 0, 0, 5)), 0, 0, 0, 5, 0);
    // Register form: zero gives zero, infinite length gives NaN in every lane.
    const SimdVec z = SimdNormalize3(SimdSet(0, 0, 0, 3));
    EXPECT_EQ(SimdGetW(z), 0.0f);
    // Dividing by an infinite length would give NaN in x only, as 0 / inf and 1 / inf are 0.
    // Looking at all four lanes tells the two results apart.
    const SimdVec inf = SimdNormalize3(SimdSet(INFINITY, 0, 0, 1));
    for (s32 i = 0; i < 4; ++i) {
        EXPECT_TRUE(std::isnan(inf[i])) << i;
    }
    // The length is 2, taken from xyz alone, yet w is divided too: 4 / 2 = 2. Vec4Normalize3
    // differs by keeping w.
    const SimdVec unit = SimdNormalize3(SimdSet(0, 2, 0, 4));
    EXPECT_EQ(SimdGetY(unit), 1.0f);
    EXPECT_EQ(SimdGetW(unit), 2.0f);  // all four lanes divided
}

TEST(Vector4, RegisterHelpers)
{
    const SimdVec a = SimdAbs(SimdSet(-0.0f, -3.0f, 2.0f, -INFINITY));
    EXPECT_EQ(FloatBits(SimdGetX(a)), 0u);
    EXPECT_EQ(SimdGetY(a), 3.0f);
    EXPECT_EQ(SimdGetZ(a), 2.0f);
    EXPECT_EQ(SimdGetW(a), INFINITY);
    const SimdVec r = SimdSqrtX(SimdSet(9.0f, 4.0f, 4.0f, 4.0f));
    EXPECT_EQ(SimdGetX(r), 3.0f);
    // The other lanes must come out as 0. Rooted as well they would sum to 6, and passed through
    // to 12.
    EXPECT_EQ(SimdGetY(r) + SimdGetZ(r) + SimdGetW(r), 0.0f);
    const SimdVec l = SimdLerp(SimdSet(0, 10, 20, 30), SimdSet(10, 10, 0, 40), 0.5f);
    EXPECT_EQ(SimdGetX(l), 5.0f);
    EXPECT_EQ(SimdGetZ(l), 10.0f);
    EXPECT_EQ(SimdGetX(SimdDot3(SimdSet(1, 2, 3, 100), SimdSet(1, 1, 1, 100))), 6.0f);
    EXPECT_EQ(SimdGetW(SimdSetW(SimdScale(SimdSet(1, 2, 3, 4), 2.0f), 0.5f)), 0.5f);
    EXPECT_EQ(SimdGetY(SimdSetY(SimdSetX(SimdZero(), 1.0f), 2.0f)), 2.0f);
}

TEST(Vector4, ZeroTestOnXyz)
{
    struct Case {
        Vector4 v;
        bool bZero;
    };
    // 1e-45f is the smallest denormal. Its square underflows to 0, so a test on the squared length
    // would wrongly call that vector zero.
    const Case cases[] = {
        {Vector4(0, 0, 0, 0), true},
        {Vector4(-0.0f, 0, -0.0f, 1), true},  // -0 is zero, w ignored
        {Vector4(NAN, 0, 0, 0), false},
        {Vector4(0, 0, 1e-45f, 0), false},
        {Vector4(0, 2, 0, 0), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Vec3IsZero(c.v), c.bZero) << c.v.x << " " << c.v.y << " " << c.v.z;
    }
}

TEST(Vector3, HelpersAndSafeNormalize)
{
    Vector3 v;
    EXPECT_EQ(v.x + v.y + v.z, 0.0f);
    v.InitXYZ(1, 2, 3);
    EXPECT_EQ(v.Component(0), &v.x);
    EXPECT_EQ(v.Component(1), &v.y);
    EXPECT_EQ(v.Component(2), &v.z);
    // An index outside the vector falls back to x instead of pointing past it, and Vector2 does
    // the same from index 2.
    EXPECT_EQ(v.Component(5), &v.x);
    EXPECT_EQ(v.Component(-1), &v.x);
    Vector2 v2;
    EXPECT_EQ(v2.Component(1), &v2.y);
    EXPECT_EQ(v2.Component(2), &v2.x);

    // (1,2,3) becomes (2,3,4), (4,6,8), (4,4,4) and then (2,2,2). The checks read v itself, so
    // each call has to return v and not a copy.
    v.AddAssign(Vector3(1, 1, 1)).ScaleAssign(2).SubAssign(Vector3(0, 2, 4)).DivAssign(2);
    EXPECT_EQ(v.x, 2.0f);
    EXPECT_EQ(v.y, 2.0f);
    EXPECT_EQ(v.z, 2.0f);
    Vector3 w;
    w.CopyFrom(Vector4(7, 8, 9, 10));
    EXPECT_EQ(w.z, 9.0f);
    w.Clear();
    EXPECT_EQ(Vector3LengthSq(w), 0.0f);

    EXPECT_EQ(Vector3Length(Vector3(0, 3, 4)), 5.0f);
    EXPECT_EQ(Vector3Dot(Vector3(1, 2, 3), Vector3(4, 5, 6)), 32.0f);
    Vector3 r;
    Vector3Cross(&r, Vector3(0, 1, 0), Vector3(0, 0, 1));
    EXPECT_EQ(r.x, 1.0f);
    Vector3Sub(&r, Vector3(5, 5, 5), Vector3(1, 2, 3));
    EXPECT_EQ(r.z, 2.0f);

    struct Case {
        Vector3 in;
        Vector3 out;
    };
    // The limit applies to the length, not to its square: 2e-6 is normalised although its square
    // is only 4e-12. Below the limit the result is the x axis, so callers get a unit vector even
    // from zero input.
    const Case cases[] = {
        {Vector3(0, 0, 0), Vector3(1, 0, 0)},
        {Vector3(0, 9e-7f, 0), Vector3(1, 0, 0)},  // below 0.000001
        {Vector3(0, 3, 4), Vector3(0, 0.6f, 0.8f)},
        {Vector3(0, 0, -2e-6f), Vector3(0, 0, -1)},
    };
    for (const Case& c : cases) {
        Vector3NormalizeSafe(&r, c.in);
        EXPECT_NEAR(r.x, c.out.x, 1e-6f);
        EXPECT_NEAR(r.y, c.out.y, 1e-6f);
        EXPECT_NEAR(r.z, c.out.z, 1e-6f);
    }
}
