// Slow motion and hit-stop: the blended last frame, restart rules, the
// minimum scale, exemptions and the per-object scale.
#include <gtest/gtest.h>

#include "combat_harness.h"

namespace {

// Drives slow motion and hit-stop by hand: a test starts an effect, steps its update and reads
// back the scale or the record. Slow motion keeps one scale that changes in its update, not at the
// start call. Hit-stop is asked per object: exempt objects get the slow-motion scale, the others
// the stop scale, so the two effects meet in GetHitStopScale. Both keep their state between calls,
// so a test that needs a fresh start resets it first.
class TimeEffects : public combat::CombatTest {};

using combat::TestCast;
using combat::TestChara;

TEST_F(TimeEffects, SlowMotionBlendsItsLastFrameBackToFullSpeed)
{
    EXPECT_FALSE(StartSlowMotion(0.75f, 0.2f));
    EXPECT_EQ(GetSlowMotionScale(), 1.0f) << "the scale changes at the next update";
    // With a step of 0.5, the first update uses 0.5 of the 0.75 and runs at 0.2. Only 0.25 is left
    // for the second, half a step, so it blends 0.5 * 0.2 + 0.5 * 1.0 = 0.6.
    const f32 expected[] = {0.2f, 0.6f, 1.0f, 1.0f};
    for (f32 f : expected) {
        UpdateSlowMotion();
        EXPECT_NEAR(GetSlowMotionScale(), f, 1e-6f);
    }
    EXPECT_FALSE(IsSlowMotionRunning());
    EXPECT_EQ(GetTimeScale(), 1.0f) << "the global time scale is never changed";
}

TEST_F(TimeEffects, SlowMotionRestartsOnlyWhenLessTimeIsLeft)
{
    StartSlowMotion(20.0f, 0.3f);
    // The result says that slow motion was already running, not that the request was taken: it is
    // true here, where 20 is kept, and also below, where 10 replaces 5.
    EXPECT_TRUE(StartSlowMotion(10.0f, 0.5f));
    EXPECT_EQ(GetSlowMotionRecord().fSlowTime, 20.0f);
    EXPECT_EQ(GetSlowMotionRecord().fSlowTarget, 0.3f);

    ResetSlowMotion();
    StartSlowMotion(5.0f, 0.3f);  // 5 left, less than 10: restarts
    EXPECT_TRUE(StartSlowMotion(10.0f, 0.5f));
    EXPECT_EQ(GetSlowMotionRecord().fSlowTime, 10.0f);
    EXPECT_EQ(GetSlowMotionRecord().fSlowTarget, 0.5f);

    // Starting and updating leave the global time scale alone, but stopping puts it back to 1.0,
    // so a changed value is set first to make that visible.
    SetTimeScale(0.5f);
    EXPECT_TRUE(StopSlowMotion());
    EXPECT_EQ(GetTimeScale(), 1.0f);
    EXPECT_FALSE(StopSlowMotion());
    UpdateSlowMotion();
    EXPECT_EQ(GetSlowMotionScale(), 1.0f);
}

TEST_F(TimeEffects, SlowMotionScaleNeverFallsBelowOneHundredth)
{
    const struct {
        f32 fAsked, fRuns;
    } cases[] = {{0.0f, 0.01f}, {0.005f, 0.01f}, {0.01f, 0.01f}, {-3.0f, 0.01f}, {0.02f, 0.02f}};
    for (const auto& c : cases) {
        ResetSlowMotion();
        StartSlowMotion(10.0f, c.fAsked);
        UpdateSlowMotion();
        EXPECT_EQ(GetSlowMotionScale(), c.fRuns) << c.fAsked;
    }
}

TEST_F(TimeEffects, HitStopScalesEveryoneButExemptAndEventDrivenObjects)
{
    TestChara leader(CAST_KIND_PARTY), partner(CAST_KIND_PARTY), enemy(CAST_KIND_ENEMY), scripted(CAST_KIND_ENEMY);
    TestCast item(CAST_KIND_ITEM);
    scripted.bEventDriven = true;
    // A slow-motion scale of 0.5 tells an exempt object apart from a frozen one (0.0) and an
    // event-driven one (1.0).
    StartSlowMotion(100.0f, 0.5f);
    UpdateSlowMotion();

    // The object passed to the start call becomes exempt without a call to AddHitStopExempt.
    StartHitStop(&leader, 0.0f, 150.0f);
    AddHitStopExempt(&partner);
    EXPECT_TRUE(IsHitStopActive());
    EXPECT_EQ(GetHitStopScale(&leader), 0.5f) << "exempt: the slow-motion scale";
    EXPECT_EQ(GetHitStopScale(&partner), 0.5f);
    EXPECT_EQ(GetHitStopScale(&enemy), 0.0f);
    EXPECT_EQ(GetHitStopScale(&item), 0.0f);
    EXPECT_EQ(GetHitStopScale(nullptr), 0.0f) << "controllers ask with null and are frozen";
    EXPECT_EQ(GetHitStopScale(&scripted), 1.0f) << "event-driven character";
    EXPECT_EQ(GetHitStopScaleForEffects(&scripted), 0.0f) << "effects ignore the event rule";
    EXPECT_EQ(GetHitStopScaleForEffects(&leader), 0.5f);

    scripted.SetKind(CAST_KIND_ITEM);  // not a character: the event rule does not apply
    EXPECT_EQ(GetHitStopScale(&scripted), 0.0f);

    EndHitStop();
    EXPECT_EQ(GetHitStopScale(&enemy), 0.5f);
    EXPECT_FALSE(IsHitStopExempt(&leader));
    EXPECT_EQ(GetHitStopRecord().fStopScale, 0.0f);
    EXPECT_EQ(GetHitStopRecord().fStopTime, 150.0f) << "scale and time are left";
}

TEST_F(TimeEffects, HitStopExemptListHoldsEightAndNeverANull)
{
    TestCast casts[9];
    StartHitStop(nullptr, 0.05f, 80.0f);
    for (const CCast* p : GetHitStopRecord().apStopExempt) {
        EXPECT_EQ(p, nullptr);
    }
    for (TestCast& c : casts) {
        AddHitStopExempt(&c);
    }
    // The list is full by now, so this also shows that a repeat pushes out none of the first
    // eight.
    AddHitStopExempt(&casts[0]);  // listed already
    for (s32 i = 0; i < 8; ++i) {
        EXPECT_TRUE(IsHitStopExempt(&casts[i])) << i;
    }
    EXPECT_FALSE(IsHitStopExempt(&casts[8])) << "a ninth is ignored";
    EXPECT_FLOAT_EQ(GetHitStopScale(&casts[8]), 0.05f);
}

TEST_F(TimeEffects, HitStopRunsOutWithItsTimeOrLastsUntilEnded)
{
    StartHitStop(nullptr, 0.0f, 1.0f);
    UpdateHitStop();
    EXPECT_TRUE(IsHitStopActive());
    UpdateHitStop();
    EXPECT_FALSE(IsHitStopActive()) << "1.0 is two steps of 0.5";

    // A negative time means no limit: 1000 steps of 0.5 would use up any time below 500.
    StartHitStop(nullptr, 0.0f, -1.0f);
    for (s32 i = 0; i < 1000; ++i) {
        UpdateHitStop();
    }
    EXPECT_TRUE(IsHitStopActive());
    ClearHitStop();
    EXPECT_FALSE(IsHitStopActive());
}

}  // namespace
