// Small motion bodies for the motion and camera-motion tests.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <numbers>
#include <vector>

#include "system/arena_fixture.h"
#include "system/matrix.h"
#include "tools/motion_writer.h"

inline constexpr f32 kPi = std::numbers::pi_v<f32>;

// Key list index within a joint: translation x..z, rotation x..z, scale x..z.
enum MotionList : int { TX = 0, TY, TZ, RX, RY, RZ, SX, SY, SZ };

inline std::vector<MotionKeyDesc> Keys(std::initializer_list<MotionKeyDesc> keys)
{
    return std::vector<MotionKeyDesc>(keys);
}

// A body of iJoints joints without keys, iFrames frames.
inline MotionBodyDesc Body(s16 iFrames, int iJoints, bool bFloatKeys = true)
{
    MotionBodyDesc desc;
    desc.iFrameCount = iFrames;
    desc.bFloatKeys = bFloatKeys;
    desc.joints.resize(static_cast<size_t>(iJoints));
    for (int j = 0; j < iJoints; ++j) {
        desc.joints[static_cast<size_t>(j)].uKey = 0x1000u + static_cast<u32>(j);
    }
    return desc;
}

// A matrix array whose every element is a recognisable filler.
inline std::vector<Matrix44> FilledMatrices(size_t uCount)
{
    std::vector<Matrix44> out(uCount);
    for (Matrix44& m : out) {
        Mat44Set(&m, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7);
    }
    return out;
}

inline bool IsFiller(const Matrix44& m)
{
    return m.row[0].x == 7.0f && m.row[3].w == 7.0f;
}

inline void ExpectMatrixNear(const Matrix44& a, const Matrix44& b, f32 fTolerance, const char* pszWhat)
{
    for (int r = 0; r < 4; ++r) {
        EXPECT_NEAR(a.row[r].x, b.row[r].x, fTolerance) << pszWhat << " row " << r;
        EXPECT_NEAR(a.row[r].y, b.row[r].y, fTolerance) << pszWhat << " row " << r;
        EXPECT_NEAR(a.row[r].z, b.row[r].z, fTolerance) << pszWhat << " row " << r;
        EXPECT_NEAR(a.row[r].w, b.row[r].w, fTolerance) << pszWhat << " row " << r;
    }
}
