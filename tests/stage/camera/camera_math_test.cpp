/*
 * Checks the cameras' arithmetic helpers one by one against worked numbers: time steps, angle
 * wrapping, yaw turning, the stick's dead zone and the move term. No fixture stands behind these
 * tests, so the one that changes the global time scale has to put it back itself.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "stage/camera_math.h"
#include "system/cvsync.h"

TEST(CameraMathTest, TimeUnitsFollowOrIgnoreTheTimeScale)
{
    const struct {
        f32 fScale, fStep, fScaledStep, fScaledUnit;
    } cases[] = {{1.0f, 0.5f, 0.5f, 1.0f}, {0.5f, 0.5f, 0.25f, 0.5f}, {0.0f, 0.5f, 0.0f, 0.0f}};
    for (const auto& c : cases) {
        SetTimeScale(c.fScale);
        EXPECT_FLOAT_EQ(CameraFrameStep(), c.fStep) << c.fScale;
        EXPECT_FLOAT_EQ(CameraScaledStep(), c.fScaledStep) << c.fScale;
        EXPECT_FLOAT_EQ(CameraScaledUnit(), c.fScaledUnit) << c.fScale;
    }
    SetTimeScale(1.0f);
}

TEST(CameraMathTest, DegreeWrapsAndYawSteps)
{
    // -90 gains one turn, 725 loses two, and NaN becomes 0 instead of spreading.
    EXPECT_FLOAT_EQ(WrapDegrees360(-90.0f), 270.0f);
    EXPECT_FLOAT_EQ(WrapDegrees360(725.0f), 5.0f);
    EXPECT_FLOAT_EQ(WrapDegrees360(NAN), 0.0f);
    // 180 loses a turn, -180 stays.
    EXPECT_FLOAT_EQ(WrapDegreeDiff(180.0f), -180.0f);
    EXPECT_FLOAT_EQ(WrapDegreeDiff(-180.0f), -180.0f);
    EXPECT_FLOAT_EQ(WrapDegreeDiff(-181.0f), 179.0f);
    EXPECT_FLOAT_EQ(WrapRadiansOnce(-1.0f), CAMERA_TWO_PI - 1.0f);
    EXPECT_FLOAT_EQ(WrapRadiansOnce(CAMERA_TWO_PI + 1.0f), 1.0f);

    // From 170 to -170 degrees the short way is +20 across the seam; the
    // new yaw comes back in -pi..pi.
    const f32 kDeg = CAMERA_PI / 180.0f;
    f32 fTurn = 0.0f;
    // Half of the 20 degrees is turned, which lands on 180.
    const f32 fYaw = StepYaw(170.0f * kDeg, -170.0f * kDeg, 0.5f, &fTurn);
    EXPECT_NEAR(fTurn, 10.0f * kDeg, 1e-5f);
    EXPECT_NEAR(fYaw, CAMERA_PI, 1e-5f);
    EXPECT_NEAR(StepYaw(0.0f, -30.0f * kDeg, 1.0f, nullptr), -30.0f * kDeg, 1e-5f);
}

TEST(CameraMathTest, DeadZoneAndMoveTerm)
{
    EXPECT_EQ(ApplyDeadZone(0.39f, 0.4f), 0.0f);
    // The zone is subtracted, 1.0 - 0.4 = 0.6, so the output starts from 0 at its edge without a
    // jump.
    EXPECT_FLOAT_EQ(ApplyDeadZone(1.0f, 0.4f), 0.6f);
    EXPECT_FLOAT_EQ(ApplyDeadZone(-1.0f, 0.4f), -0.6f);
    EXPECT_FLOAT_EQ(MoveTerm(100.0f, 50.0f, 0.3f), 0.3f);
    // Below the limit the rate shrinks in proportion: 25 / 50 * 0.3 = 0.15.
    EXPECT_FLOAT_EQ(MoveTerm(25.0f, 50.0f, 0.3f), 0.15f);
    // Time stopped: no division by zero.
    EXPECT_EQ(MoveTerm(0.0f, 0.0f, 0.15f), 0.0f);
    EXPECT_FLOAT_EQ(MoveTerm(1.0f, 0.0f, 0.15f), 0.15f);
}
