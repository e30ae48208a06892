// Small helpers shared by the effect tests: typed reads and writes at a byte
// offset, curve keys and a three-component check.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "effect/stage/bm3_curve.h"

// The T stored at byte uOffset of p.
template <class T>
T At(const u8* p, u32 uOffset)
{
    T t;
    std::memcpy(&t, p + uOffset, sizeof(T));
    return t;
}

// Stores v at byte uOffset of the image.
template <class T>
void PutAt(std::vector<u8>* pImage, size_t uOffset, const T& v)
{
    std::memcpy(pImage->data() + uOffset, &v, sizeof(T));
}

inline Bm3CurveKey Key(u32 uInterp, f32 fTime, f32 fValue, f32 fOut = 0.0f, f32 fIn = 0.0f)
{
    return {uInterp, fOut, fIn, fValue, fTime};
}

// A key with the same interpolation on all three components.
inline Bm3CurveKey3 Key3(u32 uInterp, f32 fTime, f32 x, f32 y, f32 z)
{
    Bm3CurveKey3 k{};
    for (u32 c = 0; c < 3; ++c) {
        k.auInterp[c] = uInterp;
    }
    k.afValue[0] = x;
    k.afValue[1] = y;
    k.afValue[2] = z;
    k.fTime = fTime;
    return k;
}

// A linear key (interpolation 1 on all three components).
inline Bm3CurveKey3 Key3(f32 fTime, f32 x, f32 y, f32 z)
{
    return Key3(1u, fTime, x, y, z);
}

inline void ExpectVec(const f32* a, f32 x, f32 y, f32 z, const char* pszWhat, f32 fTol = 1e-5f)
{
    EXPECT_NEAR(a[0], x, fTol) << pszWhat;
    EXPECT_NEAR(a[1], y, fTol) << pszWhat;
    EXPECT_NEAR(a[2], z, fTol) << pszWhat;
}
