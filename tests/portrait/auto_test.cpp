// The automatic face animation: lid curves, blinks, gaze, sway, idle and
// channel waves, tweens and the automatic step as a whole.
#include <cmath>
#include <cstdint>

#include "live_face_fixture.h"

namespace {

using FaceAutoTest = LiveFaceTest;

TEST_F(FaceAutoTest, LidCurveSamples)
{
    const f32* k0 = FaceLidCurve(0);
    const f32* k1 = FaceLidCurve(1);
    FaceLidCurveState c = {};
    c.nKind = 1;
    struct Point {
        u32 t;
        f32 fExpected;
    };
    // The slow half blink holds sample 200 (closed at 0.4) until 1000 ms.
    for (const Point& pt : {Point{500, k1[200]}, Point{1100, k1[300]}, Point{1300, k1[500]}}) {
        SCOPED_TRACE(pt.t);
        // The arguments are the time now, the blink's start and the previous step. With now and
        // previous equal the span is empty, and the last value is the curve at now. After the hold
        // the curve runs 800 ms late: 1100 reads sample 300 and 1300 reads sample 500.
        FaceSampleLidCurve(10000 + pt.t, 10000, 10000 + pt.t, &c, 0.0f);
        EXPECT_EQ(pt.fExpected, c.afValue[3]);
    }
    EXPECT_FLOAT_EQ(0.4f, k1[200]);
    EXPECT_EQ(0.0f, k1[500]);

    // A 100 ms span of a single blink: samples at 25, 50, 75 and 100 ms.
    c = {};
    c.nKind = 0;
    c.fDepth = 0.5f;
    FaceSampleLidCurve(10200, 10100, 10100, &c, 0.0f);
    // The span is cut into four equal parts, so a long frame still catches a short closing. Each
    // value is the curve scaled by fDepth.
    for (s32 k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(0.5f * k0[25 * (k + 1)], c.afValue[k]);
    }
    EXPECT_EQ(0.343f, c.afWeight[3]);
    // The floor (lid coupling) keeps every value up.
    FaceSampleLidCurve(10800, 10000, 10700, &c, 0.3f);
    for (f32 v : c.afValue) {
        EXPECT_GE(v, 0.3f);
    }
    // Times outside the curve are held to its ends: 1023 is the last sample, and a negative time
    // gives the first.
    EXPECT_EQ(1023, FaceMapLidTime(5000, 0));
    EXPECT_EQ(0, FaceMapLidTime(-5, 2));
}

TEST_F(FaceAutoTest, BlinkWeightsPickTheKind)
{
    // A copy, so the fixture's own blink settings stay as they were.
    FaceBlink b = p->sBlink;
    // Only kind 1 has any weight, so each blink started in the loop must be of that kind.
    b.anKindWeight[0] = 0;
    b.anKindWeight[1] = 1;
    b.anKindWeight[2] = 0;
    s32 nStarted = 0;
    u32 t = 1000;
    for (s32 i = 0; i < 200; ++i, t += 50) {
        s32 s = 0, g = 0;
        f32 fPull = 0.0f;
        FaceStepBlink(&b, t, t - 50, 0.0f, &s, &g, &fPull);
        if (s) {
            ++nStarted;
            EXPECT_EQ(1, b.sLid.nKind);
            EXPECT_GE(b.nInterval, 1200);
            EXPECT_LE(b.nInterval, 2670);
            EXPECT_GE(b.sLid.fDepth, 0.5f);
            EXPECT_LE(b.sLid.fDepth, 1.0f);
        }
        EXPECT_GE(fPull, 0.0f);
    }
    // The loop covers 200 × 50 ms = 10 s and a wait lasts at most 2670 ms, so three blinks fit
    // even with the longest waits.
    EXPECT_GE(nStarted, 3);
    // Weights 5, 1, 1 over many blinks: about 5 in 7 are single.
    b.anKindWeight[0] = 5;
    b.anKindWeight[2] = 1;
    s32 anKinds[3] = {};
    for (s32 i = 0; i < 7000; ++i) {
        s32 s = 0, g = 0;
        f32 fPull = 0.0f;
        // With no wait left each step starts a new blink, so every round draws a kind.
        b.nInterval = 0;
        FaceStepBlink(&b, t, t - 1, 0.0f, &s, &g, &fPull);
        ++t;
        ++anKinds[b.sLid.nKind];
    }
    // Of 7000 draws 5/7 are 5000 and 1/7 are 1000. The margins are several standard deviations
    // wide (about 38 and 29), so chance alone hardly ever fails the test.
    EXPECT_NEAR(5000, anKinds[0], 250);
    EXPECT_NEAR(1000, anKinds[1], 150);
}

TEST_F(FaceAutoTest, GazeSpeedAndRange)
{
    for (s32 bTurning : {0, 1}) {
        SCOPED_TRACE(bTurning);
        FaceGaze g = p->sGaze;
        g.fIntervalScale = 0.05f;   // a saccade nearly every step
        // While the head turns the eyes may move only half as far per step.
        const f32 fLimit = bTurning ? 0.01f : 0.02f;
        u32 t = 1000;
        for (s32 i = 0; i < 500; ++i, t += 16) {
            const f32 fBefore = g.fX;
            FaceStepGaze(&g, t, i % 7 == 0, 1, bTurning, 0.0f);
            // The small extra allows for float rounding in the subtraction.
            EXPECT_LE(std::fabs(g.fX - fBefore), fLimit + 1e-6f);
            EXPECT_LE(std::fabs(g.fX), 0.1f);
            EXPECT_LE(std::fabs(g.fY), g.fLimitY);
        }
    }
    FaceGaze g = p->sGaze;
    FaceStepGaze(&g, 1000, 0, 0, 0, -0.03f);
    EXPECT_EQ(-0.03f, g.fY) << "the eyes follow a closing slow blink";
}

TEST_F(FaceAutoTest, SwayIntervalsAndTargets)
{
    FaceSway s = p->sSwayX;
    u32 t = 1000;
    s32 nMoves = 0;
    s32 nLast = -1;
    for (s32 i = 0; i < 5000; ++i, t += 20) {
        FaceStepSway(&s, t);
        // A new duration is taken as a new move. Two moves in a row of equal length count as one,
        // so nMoves is a lower bound. The loop spans 100 s, and at 2070 ms or less per move even
        // the slowest run has well over 20.
        if (s.nDuration != nLast) {
            ++nMoves;
            nLast = s.nDuration;
        }
        EXPECT_GE(s.nDuration, 600);
        EXPECT_LE(s.nDuration, 2070);
        // Durations come in steps of 30 ms, from 20 × 30 = 600 to 69 × 30 = 2070.
        EXPECT_EQ(0, s.nDuration % 30);
        EXPECT_LE(std::fabs(s.fTo), s.fAmplitude);
    }
    EXPECT_GT(nMoves, 20);
    // Switched off, the sway finishes its move and stays at its target.
    s.bOn = 0;
    // Read before the steps below. They cover 4000 ms, longer than any move, so a new target drawn
    // while switched off would show.
    const f32 fTarget = s.fTo;
    for (s32 i = 0; i < 200; ++i, t += 20) {
        FaceStepSway(&s, t);
    }
    EXPECT_NEAR(fTarget, s.fValue, 1e-5f);
}

TEST_F(FaceAutoTest, IntervalsOfHugeScalesAreHeldToTheIntRange)
{
    // A scale from a block can be any float: the next wait is held to the
    // 32-bit range (NaN, which the settings refuse, waits no time).
    struct Case {
        f32 fScale;
        s32 nLeast, nMost;
    };
    // Converting a float outside the range of int, or NaN, is undefined in C++, so the wait has to
    // be limited while it is still a float. The cases cover both ends of the range, infinity and
    // NaN.
    const Case cases[] = {{-6.8e10f, INT32_MIN, INT32_MIN}, {3.0e38f, INT32_MAX, INT32_MAX},
                          {INFINITY, INT32_MAX, INT32_MAX}, {NAN, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fScale);
        FaceBlink b = p->sBlink;
        b.fIntervalScale = c.fScale;
        b.bOn = 1;
        // Start and wait of 0 make the blink due at time 1000, so this one step draws the next
        // wait with the scale under test. The gaze and the sway below are set up the same way.
        b.nStart = 0;
        b.nInterval = 0;
        s32 s = 0, g = 0;
        f32 fPull = 0.0f;
        FaceStepBlink(&b, 1000, 999, 0.0f, &s, &g, &fPull);
        EXPECT_EQ(1, s);
        EXPECT_GE(b.nInterval, c.nLeast);
        EXPECT_LE(b.nInterval, c.nMost);

        FaceGaze z = p->sGaze;
        z.fIntervalScale = c.fScale;
        z.bOn = 1;
        z.nStart = 0;
        z.nInterval = 0;
        FaceStepGaze(&z, 1000, 0, 0, 0, 0.0f);
        EXPECT_GE(z.nInterval, c.nLeast);
        EXPECT_LE(z.nInterval, c.nMost);

        FaceSway w = p->sSwayY;
        w.fIntervalScale = c.fScale;
        w.bOn = 1;
        w.nStart = 0;
        w.nDuration = 0;
        FaceStepSway(&w, 1000);
        EXPECT_GE(w.nDuration, c.nLeast);
        EXPECT_LE(w.nDuration, c.nMost);
    }
}

TEST_F(FaceAutoTest, IdleWavesStartAndBreathe)
{
    p->sIdle.pfGain[3] = 0.5f;
    // Now and the previous time are equal, so nothing advances and the output shows the starting
    // phases alone. Only channel 3 has a visible value: -0.4 times its gain of 0.5 is -0.2.
    FaceStepIdleWaves(&p->sIdle, CHANNELS, 1000, 1000);
    const f32 afStart[5] = {0.0f, 0.0f, 0.0f, -0.4f * 0.5f, 0.0f};
    for (s32 i = 0; i < 5; ++i) {
        EXPECT_NEAR(afStart[i], p->sIdle.pfOutput[i], 1e-6f) << i;
    }
    // 300 ms = 10 units: phase 0 (breath) moves 35 degrees, phase 6 47.
    FaceStepIdleWaves(&p->sIdle, CHANNELS, 1300, 1000);
    EXPECT_FLOAT_EQ(-90.0f + 35.0f, p->sIdle.pfPhase[0]);
    EXPECT_FLOAT_EQ(-90.0f + 47.0f, p->sIdle.pfPhase[6]);
    // Turning the waves off freezes phase 6, while the breath in phase 0 goes on by another 35
    // degrees.
    p->sIdle.bWaveOn = 0;
    FaceStepIdleWaves(&p->sIdle, CHANNELS, 1600, 1300);
    EXPECT_FLOAT_EQ(-90.0f + 47.0f, p->sIdle.pfPhase[6]);
    EXPECT_FLOAT_EQ(-90.0f + 70.0f, p->sIdle.pfPhase[0]);
    // Fewer channels than idle phases: the missing ones rest, nothing is
    // touched past the arrays.
    FaceStepIdleWaves(&p->sIdle, 3, 1900, 1600);
}

TEST_F(FaceAutoTest, ChannelWavesDelayAndFade)
{
    FaceSetChannelWave(p, 5, 1000, 6.0f, 1.0f, 1);
    FaceIdleMotion& idle = p->sIdle;
    idle.pfPhase[5] = 0.0f;
    FaceRestartChannels(p, 2000);
    // The restart at 2000 plus the delay of 1000 ms puts the start at 3000, so 2900 is too early.
    // The wave still counts as active while it waits.
    EXPECT_EQ(1, FaceStepChannelWaves(&idle, 2900, 2800, CHANNELS));
    EXPECT_EQ(0.0f, idle.pfPhase[5]) << "still within its delay";
    FaceStepChannelWaves(&idle, 3030, 3000, CHANNELS);
    // 30 ms is one unit, which moves the phase by the 6 degrees set above.
    EXPECT_FLOAT_EQ(6.0f, idle.pfPhase[5]);
    EXPECT_FLOAT_EQ(6.0f / 180.0f, idle.pfOutput[5]);

    // Stopping over 500 ms: phases below 180 run back, then all stops.
    FaceStopChannelWaves(p, 500);
    FaceStepChannelWaves(&idle, 3060, 3030, CHANNELS);
    // The phase was at 6 and runs back 6 degrees in 30 ms, reaching 0.
    EXPECT_FLOAT_EQ(0.0f, idle.pfPhase[5]);
    // The fade counts from the first step after the stop, at 3060, and not from the stop call. It
    // ends at 3060 + 500 = 3560, so 3559 is the last millisecond still active.
    FaceStepChannelWaves(&idle, 3559, 3060, CHANNELS);
    EXPECT_EQ(1, idle.bActive);
    FaceStepChannelWaves(&idle, 3560, 3559, CHANNELS);
    EXPECT_EQ(0, idle.bActive);
    EXPECT_EQ(0.0f, idle.pfOutput[5]);
    EXPECT_EQ(0, FaceStepChannelWaves(&idle, 3600, 3560, CHANNELS));

    // A fade of 0 ms stops at once.
    FaceRestartChannels(p, 4000);
    FaceStopChannelWaves(p, 0);
    FaceStepChannelWaves(&idle, 4100, 4000, CHANNELS);
    EXPECT_EQ(0, idle.bActive);
    // A fade of 0 ms must not be divided by, which would leave an infinity or NaN in the output.
    EXPECT_TRUE(std::isfinite(idle.pfOutput[5]));
}

TEST_F(FaceAutoTest, TweensEaseAndZeroDurationsEndAtOnce)
{
    FaceSetLidFloor(p, 200, 0.8f);
    // The first step only fixes the start time. The next one, at 100 of 200 ms, is halfway to 0.8.
    FaceStepLidFloor(&p->sLidFloorTween, 1000);
    FaceStepLidFloor(&p->sLidFloorTween, 1100);
    EXPECT_FLOAT_EQ(0.4f, p->sLidFloorTween.fValue);
    EXPECT_FLOAT_EQ(0.6f, p->sLidFloorTween.fInverse);
    FaceStepLidFloor(&p->sLidFloorTween, 1200);
    // Compared exactly: at the end the value is the target itself, with no rounding left from the
    // easing.
    EXPECT_EQ(0.8f, p->sLidFloorTween.fValue);

    FaceSetLook(p, 0, 0.0f, 0.5f, 1.0f);   // head angle offset y +8
    f32 c = 1.0f;
    s32 h = 0;
    FaceStepLook(&p->sLook, 1000, &c, &h);
    EXPECT_EQ(8.0f, p->sLook.aValue[3].fValue);
    EXPECT_EQ(1, h);
    FaceSetLook(p, 100, 0.5f, 0.0f, 1.0f);  // head angle offset x to −8, linear
    FaceStepLook(&p->sLook, 2000, &c, &h);
    // 50 of 100 ms, so half of the way from 0 to -8.
    FaceStepLook(&p->sLook, 2050, &c, &h);
    EXPECT_FLOAT_EQ(-4.0f, p->sLook.aValue[2].fValue);
    // That is 0.15, and c held 1 from the step before, so the value has been replaced.
    EXPECT_FLOAT_EQ(-0.0375f * -4.0f, c) << "turning to negative x closes the lids";
}

TEST_F(FaceAutoTest, AutoUpdateStepsOnceAndAcrossTheWrap)
{
    // 16 ms before the 32-bit clock wraps, so the first step of the loop below lands exactly on 0.
    const u32 T = 0xFFFFFFF0u;
    ASSERT_EQ(1, FaceAutoUpdate(p, T));
    f32 afHead[3], afEye[3], afLid[4], afChannel[CHANNELS];
    std::memcpy(afHead, p->afHeadAngle, sizeof(afHead));
    std::memcpy(afEye, p->afEyePosR, sizeof(afEye));
    std::memcpy(afLid, p->afLidR, sizeof(afLid));
    std::memcpy(afChannel, p->pChannelInput, sizeof(afChannel));
    const f32 fBreath = p->sIdle.pfPhase[0];
    // A repeated time and an earlier one both return 0 and must leave everything as it was. The
    // comparisons below are bytewise, so even a tiny change would be noticed.
    EXPECT_EQ(0, FaceAutoUpdate(p, T));
    EXPECT_EQ(0, FaceAutoUpdate(p, T - 5));
    EXPECT_EQ(0, std::memcmp(afHead, p->afHeadAngle, sizeof(afHead)));
    EXPECT_EQ(0, std::memcmp(afEye, p->afEyePosR, sizeof(afEye)));
    EXPECT_EQ(0, std::memcmp(afLid, p->afLidR, sizeof(afLid)));
    EXPECT_EQ(0, std::memcmp(afChannel, p->pChannelInput, sizeof(afChannel)));
    EXPECT_EQ(fBreath, p->sIdle.pfPhase[0]);
    EXPECT_EQ(T, p->nAutoTime);
    // Past the wrap the animators go on.
    u32 t = T;
    for (s32 i = 0; i < 300; ++i) {
        // The time passes from 0xFFFFFFF0 to 0 here. A plain "later than" comparison would take
        // that for a step back and stop the animation for good.
        t += 16;
        ASSERT_EQ(1, FaceAutoUpdate(p, t));
    }
    // After 300 steps t is 300 × 16 - 16 = 4784, which confirms that the loop really crossed the
    // wrap.
    EXPECT_LT(t, 0x10000u);
    EXPECT_GT(p->sIdle.pfPhase[0], -90.0f) << "breathing moved on";
    EXPECT_EQ(p->afLidR[0], p->afLidL[0]);
    EXPECT_EQ(1.0f, p->afLidAlphaR[0]);
}

TEST_F(FaceAutoTest, TriggeredBlinkTakesOverTheLids)
{
    StillFace();
    ASSERT_EQ(1, FaceAutoUpdate(p, 1000));
    FaceTriggerBlink(p, 0, 1.0f);
    // The shot starts at the first update after the trigger, so 1050 is its time 0 and 1130 is 80
    // ms in. With a depth of 1 the lid equals the curve's sample 80.
    ASSERT_EQ(1, FaceAutoUpdate(p, 1050));
    ASSERT_EQ(1, FaceAutoUpdate(p, 1130));
    EXPECT_FLOAT_EQ(FaceLidCurve(0)[80], p->afLidR[3]) << "closed 80 ms into the shot";
    // 2073 is 1023 ms after the start, the curve's last sample, so the shot is still on. One
    // millisecond later it is over.
    ASSERT_EQ(1, FaceAutoUpdate(p, 2073));
    EXPECT_EQ(1, p->sBlinkShot.bOn);
    ASSERT_EQ(1, FaceAutoUpdate(p, 2074));
    EXPECT_EQ(0, p->sBlinkShot.bOn);
}

}  // namespace
