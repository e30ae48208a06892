// Comparisons for vector and matrix tests.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "system/matrix.h"

// The float nearest to pi, written in hex so that no decimal rounding comes in.
inline constexpr f32 kPiF = 0x1.921fb6p+1f;
inline constexpr f32 kTol = 1e-5f;

// Comparing the bits tells -0 from 0 and one NaN from another, which == cannot do.
inline u32 FloatBits(f32 f)
{
    return std::bit_cast<u32>(f);
}

// With fTol 0 the lanes must be equal, though -0 still matches 0. A NaN fails at any tolerance.
inline void ExpectVec4Near(const Vector4& v, f32 x, f32 y, f32 z, f32 w, f32 fTol = kTol)
{
    EXPECT_NEAR(v.x, x, fTol);
    EXPECT_NEAR(v.y, y, fTol);
    EXPECT_NEAR(v.z, z, fTol);
    EXPECT_NEAR(v.w, w, fTol);
}

// w is ignored, so the result of a point and of a direction can both be checked.
inline void ExpectVec3Near(const Vector4& v, f32 x, f32 y, f32 z, f32 fTol = kTol)
{
    EXPECT_NEAR(v.x, x, fTol);
    EXPECT_NEAR(v.y, y, fTol);
    EXPECT_NEAR(v.z, z, fTol);
}

inline void ExpectMatNear(const Matrix44& a, const Matrix44& b, f32 fTol = kTol)
{
    for (s32 r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        ExpectVec4Near(a.row[r], b.row[r].x, b.row[r].y, b.row[r].z, b.row[r].w, fTol);
    }
}

inline Matrix44 MatValue(const SimdMat& m)
{
    Matrix44 out;
    SimdStoreMat(&out, m);
    return out;
}

inline Matrix44 Identity()
{
    Matrix44 m;
    return m.InitIdentity();
}

inline Matrix44 MatRows(const Vector4& r0, const Vector4& r1, const Vector4& r2, const Vector4& r3)
{
    Matrix44 m;
    m.SetRow(0, r0);
    m.SetRow(1, r1);
    m.SetRow(2, r2);
    m.SetRow(3, r3);
    return m;
}

// p.w has no effect, since TransformPoint puts 1 in its place, and the result is not divided by
// its w.
inline Vector4 Apply(const Matrix44& m, const Vector4& p)
{
    Vector4 out;
    TransformPoint(&out, p, m);
    return out;
}
