// Rotation, scale and size stages: conversion to radians, integration,
// clamping at 0, curve sources and what each list hands on.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effect/stage/bm3_stage_motion.h"

namespace {

// Contexts over one zeroed slot block.
struct MotionFixture : ::testing::Test {
    // 64 bytes are 16 floats. The largest slot used here takes 36 bytes, for scale, velocity and
    // acceleration of three components each.
    std::vector<u8> block = std::vector<u8>(64, 0);
    Bm3Rand rand{};
    Bm3Particle particle{};
    Bm3StageInitContext init{};
    Bm3StageUpdateContext update{};
    Bm3StageDrawContext draw{};
    const f32 afZero[4] = {0, 0, 0, 0};
    // Three different values, so a test can tell which component of the parent's scale a stage
    // picked.
    f32 afParentScale[3] = {2, 3, 4};

    // Puts the three contexts on one block, so a value written at birth can be followed through
    // update and draw. The cursors are separate, and each starts at 0.
    void SetUp() override
    {
        Bm3RandSeed(&rand, 7);
        init.pRandom = &rand;
        update.pRandom = &rand;
        update.pParticle = &particle;
        // Starts at a pointer other than the slot, so a rotation stage that hands on its own slot
        // shows up as a changed pointer.
        update.pfRotation = afZero;
        draw.pfParentScale = afParentScale;
        for (Bm3StageContext* c : {static_cast<Bm3StageContext*>(&init), static_cast<Bm3StageContext*>(&update),
                                   static_cast<Bm3StageContext*>(&draw)}) {
            c->pData = block.data();
        }
    }
    f32* Slot() { return reinterpret_cast<f32*>(block.data()); }
    // Runs one update step with dt; resets the cursor first.
    void Step(Bm3StageFunc f, f32 dt, bool bFirst = false)
    {
        // Without the reset a second step would read its slot behind the first one.
        update.uCursor = 0;
        update.fDt = dt;
        update.uFirstUpdate = bFirst ? 1 : 0;
        f(&update);
    }
};

using RotStages = MotionFixture;
using ScaleStages = MotionFixture;

// A range of 0 takes the random part out: 90 degrees is stored as pi / 2. The update stage hands
// on a pointer to the slot, while the draw stage copies the angles into its context; each moves
// its cursor by three floats.
TEST_F(RotStages, DegreesAreStoredAsRadiansAndHandedOn)
{
    const f32 afBase[3] = {90, 0, 0};
    const f32 afRange[3] = {0, 0, 0};
    Bm3StageInitRotRand(&init, afBase, afRange);
    EXPECT_EQ(init.uCursor, 12u);
    EXPECT_EQ(Slot()[0], 1.5707964f);
    Step(Bm3StageStepRot, 1.0f);
    EXPECT_EQ(update.pfRotation, Slot());
    EXPECT_EQ(update.uCursor, 12u);
    Bm3StageApplyRot(&draw);
    EXPECT_EQ(draw.afRotation[0], 1.5707964f);
    EXPECT_EQ(draw.uCursor, 12u);
}

// 360 degrees per unit over a step of 0.5 adds pi. Six steps reach about 18.85, which a wrapped
// angle could not.
TEST_F(RotStages, AngularVelocityGrowsWithoutWrapping)
{
    const f32 afZero3[3] = {0, 0, 0};
    const f32 afVel[3] = {0, 0, 360};
    Bm3StageInitRotRandVel(&init, afZero3, afZero3, afVel, afZero3);
    EXPECT_EQ(init.uCursor, 24u);
    f32 fLast = Slot()[2];
    for (int i = 0; i < 6; ++i) {
        Step(Bm3StageStepRotRandVel, 0.5f);
        EXPECT_NEAR(Slot()[2] - fLast, 3.1415927f, 1e-5f);
        fLast = Slot()[2];
    }
    EXPECT_GT(Slot()[2], 18.0f) << "never wrapped";
    // The after-birth form holds still on the first update but still points at the slot.
    const f32 fBefore = Slot()[2];
    // Put back to the zero vector so that the next check proves the after-birth form sets the
    // pointer even when it does not move the angle.
    update.pfRotation = afZero;
    Step(Bm3StageStepRotRandVelAfterBirth, 0.5f, true);
    EXPECT_EQ(Slot()[2], fBefore);
    EXPECT_EQ(update.pfRotation, Slot());
    Bm3StageApplyRotVel(&draw);
    EXPECT_EQ(draw.uCursor, 24u);
    EXPECT_EQ(draw.afRotation[2], fBefore);
}

TEST_F(RotStages, SpeedCurveIsInDegreesPerUnitAndDelayedHoldsTimeAtZero)
{
    // Constant 180 degrees per unit; a second key makes the delayed form observable.
    Bm3CurveKey3 keys[2] = {};
    // Only the z channel is filled in; its first key gets interpolation 1, which makes the two-key
    // ramp below rise evenly.
    keys[0].auInterp[2] = 1;
    keys[0].afValue[2] = 180.0f;
    keys[0].fTime = 0.0f;
    keys[1].afValue[2] = 540.0f;
    keys[1].fTime = 1.0f;
    // A count of 1 hides the second key, so the curve is constant. The added angle is then 180
    // degrees x 0.25, or pi / 4.
    const CBm3Curve3 curve(keys, 1, 0);
    update.fAgeRatio = 0.5f;
    update.fDt = 0.25f;
    Bm3StageAddRotCurve(&update, curve);
    EXPECT_NEAR(Slot()[2], 3.1415927f * 0.25f, 1e-6f);

    const CBm3Curve3 ramp(keys, 2, 0);
    Slot()[2] = 0.0f;
    particle.iAge = 5000;   // within its first time unit: curve time 0
    update.uCursor = 0;
    Bm3StageSetRotCurveDelayed(&update, ramp);
    EXPECT_NEAR(Slot()[2], 180.0f * BM3_DEG_TO_RAD, 1e-6f);
    particle.iAge = 20000;
    // The slot still holds pi from the call before. Ending at 2 pi shows that this form replaces
    // the angle instead of adding to it. The curve is read halfway, at age ratio 0.5: 180 + 0.5 x
    // 360 = 360 degrees.
    update.uCursor = 0;
    Bm3StageSetRotCurveDelayed(&update, ramp);
    EXPECT_NEAR(Slot()[2], 360.0f * BM3_DEG_TO_RAD, 1e-5f);
    EXPECT_EQ(update.pfRotation, Slot());
}

// With acceleration 2 and dt 1, the half-step form moves by 2 / 2 = 1. The whole-step form first
// raises the velocity to 2 and then moves by 2, except on the first update, where it stays at 0.
TEST_F(ScaleStages, IntegrationAndClampAtZero)
{
    // Mode 4 (half steps) and mode 10 (whole steps after birth): s 0, v 0, a 2.
    struct Case {
        Bm3StageFunc step;
        bool bFirst;
        f32 fExpect;
    } const cases[] = {
        {Bm3StageStepScaleRandVelAcc, false, 1.0f},
        {Bm3StageStepScaleRandVelAcc, true, 1.0f},
        {Bm3StageStepScaleRandVelAccAfterBirth, false, 2.0f},
        {Bm3StageStepScaleRandVelAccAfterBirth, true, 0.0f},
    };
    for (const Case& k : cases) {
        std::fill(block.begin(), block.end(), 0);
        for (int i = 0; i < 3; ++i) {
            // The acceleration sits behind three scale and three velocity floats.
            Slot()[6 + i] = 2.0f;
        }
        Step(k.step, 1.0f, k.bFirst);
        EXPECT_EQ(update.uCursor, 36u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(Slot()[i], k.fExpect);
            EXPECT_EQ(update.afScale[i], k.fExpect);
        }
    }
    // Mode 3 with s 1, v -2: 0 after one step and stays 0; v is kept.
    std::fill(block.begin(), block.end(), 0);
    for (int i = 0; i < 3; ++i) {
        Slot()[i] = 1.0f;
        Slot()[3 + i] = -2.0f;
    }
    // 1 - 2 would be -1 and is stored as 0. The velocity stays at -2, so the clamp does not stop
    // the motion for good; it is applied again in each step.
    for (int n = 0; n < 3; ++n) {
        Step(Bm3StageStepScaleRandVel, 1.0f);
        EXPECT_EQ(Slot()[0], 0.0f);
        EXPECT_EQ(Slot()[3], -2.0f);
        EXPECT_EQ(update.afScale[0], 0.0f);
    }
    // Uniform half-step form written with b = a dt gives the same as mode 4.
    std::fill(block.begin(), block.end(), 0);
    // The uniform slot has one float each for scale, velocity and acceleration, so index 2 is the
    // acceleration here.
    Slot()[2] = 2.0f;
    Step(Bm3StageStepScaleUniformRandVelAcc, 1.0f);
    EXPECT_EQ(Slot()[0], 1.0f);
    EXPECT_EQ(Slot()[1], 2.0f);
    EXPECT_EQ(update.afScale[2], 1.0f);
}

// With a base of 0.1 and a range of 10 some draws fall below 0. The fixed seed makes the same ones
// do so in each run, and bSawZero proves that the clamp was reached.
TEST_F(ScaleStages, RandomValueBelowZeroIsStoredAsZero)
{
    const f32 afBase[3] = {0.1f, 0.1f, 0.1f};
    const f32 afRange[3] = {10, 10, 10};
    const f32 afVel[3] = {-5, -5, -5};
    const f32 afNo[3] = {0, 0, 0};
    bool bSawZero = false;
    for (int i = 0; i < 32; ++i) {
        // Each call takes at least 24 bytes, so without the reset the third would run past the
        // 64-byte block.
        init.uCursor = 0;
        Bm3StageInitScaleRandVel(&init, afBase, afRange, afVel, afNo);
        for (int c = 0; c < 3; ++c) {
            EXPECT_GE(Slot()[c], 0.0f);
            bSawZero |= Slot()[c] == 0.0f;
            EXPECT_EQ(Slot()[3 + c], -5.0f) << "velocity is not clamped";
        }
    }
    EXPECT_TRUE(bSawZero);
    init.uCursor = 0;
    Bm3StageInitSizeRand(&init, -3.0f, 0.0f);
    EXPECT_EQ(Slot()[0], 0.0f);
    EXPECT_EQ(init.uCursor, 4u);
}

// The particle's size comes from the slot and the scale from the parent. Uniform families spread
// slot float 0 over all three sizes and the parent's x, 2, over all three scales.
TEST_F(ScaleStages, DrawContextOfEachFamily)
{
    Slot()[0] = 0.5f;
    Slot()[1] = 0.25f;
    Slot()[2] = 0.125f;
    Bm3StageApplyScale(&draw);
    EXPECT_EQ(draw.uCursor, 12u);
    EXPECT_EQ(draw.afSize[1], 0.25f);
    EXPECT_EQ(draw.afScale[2], 4.0f);

    draw.uCursor = 0;
    Bm3StageApplyScaleUniformVel(&draw);
    EXPECT_EQ(draw.uCursor, 8u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(draw.afSize[i], 0.5f);
        EXPECT_EQ(draw.afScale[i], 2.0f) << "uniform families take the parent's x";
    }

    // A fresh context zeroes the scale left by the calls above; otherwise it could not be seen
    // that the size stage does not write it.
    draw = Bm3StageDrawContext{};
    draw.pData = block.data();
    draw.pfParentScale = afParentScale;
    Bm3StageApplySizeVelAcc(&draw);
    EXPECT_EQ(draw.uCursor, 12u);
    EXPECT_EQ(draw.afSize[2], 0.5f);
    EXPECT_EQ(draw.afScale[0], 0.0f) << "size leaves the scale alone";

    draw.uCursor = 0;
    // The constant forms take no slot bytes, so the cursor stays at 0 and the size is 1 whatever
    // the block holds.
    Bm3StageApplySizeConst(&draw);
    Bm3StageApplyScaleUniformConst(&draw);
    EXPECT_EQ(draw.uCursor, 0u);
    EXPECT_EQ(draw.afSize[0], 1.0f);
    EXPECT_EQ(draw.afScale[1], 2.0f);

    Bm3StageStepScaleConst(&update);
    EXPECT_EQ(update.uCursor, 0u);
    EXPECT_EQ(update.afScale[2], 1.0f);
}

// The other base and range values are there as bait: a stage that read past the first float would
// store a 5 or a random number in slot 1.
TEST_F(ScaleStages, UniformReadsOnlyTheFirstComponent)
{
    const f32 afBase[3] = {2, 5, 7};
    const f32 afRange[3] = {0, 9, 9};
    Bm3StageInitScaleUniformRandRef(&init, &afBase[0], &afRange[0]);
    EXPECT_EQ(init.uCursor, 4u);
    EXPECT_EQ(Slot()[0], 2.0f);
    EXPECT_EQ(Slot()[1], 0.0f) << "one float only";

    // A negative curve value is clamped in slot and context.
    Bm3CurveKey key{1, 0, 0, -4.0f, 0.0f};
    update.fAgeRatio = 0.5f;
    // An empty stage, used for what Step() does around it: the cursor returns to 0 and dt is set.
    Step([](Bm3StageContext*) {}, 1.0f);
    Bm3StageSetSizeCurve(&update, CBm3Curve(&key, 1, 0));
    EXPECT_EQ(Slot()[0], 0.0f);
    EXPECT_EQ(update.afScale[1], 0.0f);
    key.fValue = 3.0f;
    update.uCursor = 0;
    // The add form integrates the curve over dt: the slot was left at 0, so 3 x 0.5 gives 1.5.
    update.fDt = 0.5f;
    Bm3StageAddSizeCurve(&update, CBm3Curve(&key, 1, 0));
    EXPECT_EQ(Slot()[0], 1.5f);
    EXPECT_EQ(update.uCursor, 4u);
}

}  // namespace
