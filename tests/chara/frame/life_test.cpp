// Character life cycle: construction, reset, spawn, clear, restart,
// deactivate and the direct motion play.
#include <memory>

#include "chara_fixture.h"

namespace charatest {
namespace {

using Life = CharaTest;

// Reads the values straight after construction, with no call to Reset or Spawn in between. In the
// handle, row and request fields -1 stands for none.
TEST_F(Life, ResetGivesTheStartingValues)
{
    auto c = std::make_unique<TestChara>();
    const CharaCore& k = c->Core();
    EXPECT_EQ(k.nActionCat, -1);
    EXPECT_EQ(k.nHandRow, -1);
    EXPECT_EQ(k.nBodyRow, -1);
    EXPECT_EQ(k.bShown, 1);
    EXPECT_EQ(k.bDrawShadow, 1);
    EXPECT_EQ(k.nMaxAirJumps, 1);
    EXPECT_EQ(k.fViewRange, 5.0f);
    EXPECT_EQ(k.fViewRangeDamaged, 5.0f);
    EXPECT_EQ(k.fChargeScale, 1.0f);
    EXPECT_EQ(k.nReqAttackType, -1);
    EXPECT_EQ(k.nReqAttackType2, -1);
    EXPECT_EQ(k.hKnockEffect, -1);
    EXPECT_EQ(k.hLockOnMarker, -1);
    for (s32 h : k.hConditionEffect) {
        EXPECT_EQ(h, -1);
    }
    for (const CharaMotionEventSlot& s : k.aMotionEvents) {
        EXPECT_EQ(s.hEffectA, -1);
        EXPECT_EQ(s.hEffectB, -1);
    }
    for (const CharaMotionSoundSlot& s : k.aMotionSounds) {
        EXPECT_EQ(s.hSound, -1);
    }
    for (const CharaBuffEntry& b : k.aBuffs) {
        EXPECT_EQ(b.uKey, 0u);
        EXPECT_EQ(b.nEffectId, -1);
        EXPECT_EQ(b.hEffect, -1);
    }
    EXPECT_EQ(c->HitRecord().nHitReaction, -1);
    EXPECT_EQ(c->GetOwnStep(), 1.0f);
    EXPECT_EQ(c->GetInterpMode(), 0);
    EXPECT_FALSE(c->GetInterpolation());
    EXPECT_EQ(c->GetListIndex(), 0);
    EXPECT_EQ(c->GetAtkCtrl()->GetCapacity(), ATK_POOL_CHARACTER);
    EXPECT_EQ(c->GetAtkCtrl()->GetOwnerCast(), static_cast<CCast*>(c.get()));
    EXPECT_EQ(c->GetAtkCtrl()->GetOwnerCharacter(), c.get());
    EXPECT_EQ(c->GetDamageCtrl()->GetCapacity(), 64);
    EXPECT_EQ(c->AsCharacter(), c.get());
    EXPECT_EQ(ToCharacter(c.get()), c.get());
}

TEST_F(Life, RepeatedResetKeepsArenaUse)
{
    auto c = std::make_unique<TestChara>();
    // The baseline is taken after construction, so it already includes the first allocation. A
    // reset that took new memory would lower the remaining space on each of the five rounds.
    const s32 nAfterFirst = GetArena(CAST_ROW_ARENA)->GetRemaining();
    for (s32 i = 0; i < 5; ++i) {
        c->Reset();
    }
    EXPECT_EQ(GetArena(CAST_ROW_ARENA)->GetRemaining(), nAfterFirst);
    EXPECT_EQ(c->GetAtkCtrl()->GetCapacity(), ATK_POOL_CHARACTER);
    EXPECT_EQ(c->GetDamageCtrl()->GetCapacity(), 64);
}

// The false argument leaves the character without model rows. Spawn then returns with the
// character inactive and no action entered, so callers have to check IsActive afterwards.
TEST_F(Life, SpawnNeedsModelRows)
{
    auto c = std::make_unique<TestChara>(CAST_KIND_PARTY, false);
    c->Spawn();
    EXPECT_FALSE(c->IsActive());
    EXPECT_TRUE(c->actions.empty());
}

TEST_F(Life, SpawnFillsStatsAndEntersStand)
{
    auto a = std::make_unique<TestChara>();
    // The second character shows that spawning hands out serial numbers in order, 0 and then 1.
    auto b = std::make_unique<TestChara>();
    a->S().fMaxHp = 250.0f;
    a->S().fMaxSp = 40.0f;
    a->S().fMaxStageMeter = 30.0f;
    a->S().fCondThresholdBase = 12.0f;
    // Set beforehand so the check for zero proves that Spawn clears the bits.
    a->C().uConditionBits = 0xFF;
    a->SetRotation(Vector4(0.0f, 1.5f, 0.0f, 1.0f));
    a->Spawn();
    b->Spawn();
    EXPECT_TRUE(a->IsActive());
    EXPECT_EQ(a->GetHp(), 250.0f);
    EXPECT_EQ(a->GetSp(), 40.0f);
    EXPECT_EQ(a->GetStageMeter(), 30.0f);
    EXPECT_EQ(a->GetPercentGauge(), 0.0f);
    EXPECT_EQ(a->Core().uConditionBits, 0u);
    // Spawn copies the base threshold from the stats into the per-condition thresholds; slot 3
    // stands for them here.
    EXPECT_EQ(a->Core().fCondThreshold[3], 12.0f);
    EXPECT_EQ(a->Core().fHitStreakTime, 10000.0f);
    // The target rotation starts at the character's own rotation, so both agree on the heading of
    // 1.5 at spawn.
    EXPECT_EQ(a->Core().vTargetRot.y, 1.5f);
    EXPECT_EQ(a->Core().nActionMode, 1);
    EXPECT_EQ(a->Core().nBodyRow, 2);
    EXPECT_EQ(a->Core().nSerial, 0);
    EXPECT_EQ(b->Core().nSerial, 1);
    // Exactly one action call, category 0 number 0, which is the stand. It is entered because no
    // action was set before the spawn.
    ASSERT_EQ(a->actions.size(), 1u);
    EXPECT_EQ(a->actions[0], (ActionCall{0, 0}));
}

// A maximum HP of zero or below falls back to 10 HP. The gauge starts at 100 when flag 4 is set or
// ability 8 is above zero, and at 0 otherwise.
TEST_F(Life, SpawnHpAndGaugeRules)
{
    struct Case {
        f32 fMaxHp;
        bool bFlag4;
        s8 nAbility8;
        f32 fHp;
        f32 fGauge;
    };
    const Case cases[] = {
        {0.0f, false, 0, 10.0f, 0.0f},    // no HP in the data
        {-5.0f, false, 0, 10.0f, 0.0f},
        {80.0f, true, 0, 80.0f, 100.0f},  // full gauge by flag 4
        {80.0f, false, 1, 80.0f, 100.0f}, // or by ability 8
        {80.0f, false, -1, 80.0f, 0.0f},  // a negative ability does not count
    };
    for (const Case& t : cases) {
        // Each case takes a new character, so flags and abilities do not carry over. Both have to
        // be set before Spawn, which reads them.
        auto c = std::make_unique<TestChara>();
        c->S().fMaxHp = t.fMaxHp;
        if (t.bFlag4) {
            c->SetCharaFlag(4);
        }
        c->SetAbility(8, t.nAbility8);
        c->Spawn();
        EXPECT_EQ(c->GetHp(), t.fHp) << "max " << t.fMaxHp;
        EXPECT_EQ(c->GetPercentGauge(), t.fGauge) << "max " << t.fMaxHp;
    }
}

TEST_F(Life, SpawnWithAnActionReplaysItsMotion)
{
    auto c = std::make_unique<TestChara>();
    c->C().nActionCat = 4;
    c->C().nActionNo = 3;
    c->Spawn();
    EXPECT_TRUE(c->actions.empty());
    ASSERT_FALSE(c->log.empty());
    EXPECT_EQ(c->log.back(), "PlayActionMotion 4.3");
}

TEST_F(Life, ClearStateDropsTheFrameStateAndKeepsTheControllers)
{
    auto c = std::make_unique<TestChara>();
    auto t = std::make_unique<TestChara>(CAST_KIND_ENEMY);
    c->Spawn();
    c->RequestLockOn(t.get());
    c->C().vKnockVel = Vector4(3.0f, 0.0f, 0.0f, 0.0f);
    c->C().vSavedVelocity = Vector4(1.0f, 2.0f, 3.0f, 0.0f);
    c->C().uRequestFlags = 3;
    // Changed after Spawn, so finding 7 in the thresholds later shows that ClearState fills them
    // again from the stats and does not just keep the spawn values.
    c->S().fCondThresholdBase = 7.0f;
    c->SetCondition(CHARA_COND_POWER);
    c->H().nHitScore = 9;
    c->ClearState();
    EXPECT_FALSE(c->IsActive());
    EXPECT_FALSE(c->GetLockOnTarget(nullptr));
    EXPECT_EQ(c->Core().pLockOnTarget, nullptr);
    EXPECT_EQ(c->Core().nActionCat, -1);
    EXPECT_EQ(c->Core().nPrevActionCat, -1);
    EXPECT_EQ(c->Core().nActionMode, 1);  // SetActionMode(1) last
    EXPECT_EQ(c->Core().uConditionBits, 0u);
    EXPECT_EQ(c->Core().uRequestFlags, 0u);
    // A large time makes the last reset look long past, where zero would look like a reset that
    // had just happened.
    EXPECT_EQ(c->Core().fTimeSinceReset, 99999.0f);
    EXPECT_EQ(c->Core().fCondThreshold[0], 7.0f);
    EXPECT_EQ(c->Core().vKnockVel.x, 0.0f);
    EXPECT_EQ(c->Core().vSavedVelocity.y, 2.0f);  // kept
    EXPECT_EQ(c->HitStats().nHitScore, 0);
    // ClearState leaves the list index at -1, while a newly constructed character has 0.
    EXPECT_EQ(c->GetListIndex(), -1);
    // The controllers and the rows survive a clear.
    EXPECT_EQ(c->GetAtkCtrl()->GetCapacity(), ATK_POOL_CHARACTER);
    EXPECT_EQ(c->GetDamageCtrl()->GetCapacity(), 64);
    EXPECT_EQ(c->GetModelRowCount(), 5);
    // A cleared character can spawn again without being rebuilt, because its controllers and model
    // rows are still in place.
    c->Spawn();
    EXPECT_TRUE(c->IsActive());
}

// Restart refills HP and the stage meter and empties the gauge, but it leaves the character
// inactive. It takes a Spawn to bring it back into play.
TEST_F(Life, RestartClearsThenRefills)
{
    auto c = std::make_unique<TestChara>();
    c->S().fMaxStageMeter = 20.0f;
    c->Spawn();
    c->SetCharaFlag(11);
    c->AddGauge(30.0f);
    c->AddHp(-60.0f);
    c->C().fUnscaledTime = 5.0f;
    c->Restart();
    EXPECT_FALSE(c->IsActive());
    EXPECT_EQ(c->GetHp(), 100.0f);
    EXPECT_EQ(c->GetStageMeter(), 20.0f);
    EXPECT_EQ(c->GetPercentGauge(), 0.0f);
    EXPECT_EQ(c->Core().fUnscaledTime, 0.0f);
}

// The callback is a plain function and cannot reach the test's locals, so it records its calls in
// a global.
struct DeactivateCall {
    s32 nCalls = 0;
    s32 nArg = 0;
    bool bNow = false;
};
DeactivateCall g_deactivate;

void OnDeactivate(s32 nArg, bool bNow)
{
    ++g_deactivate.nCalls;
    g_deactivate.nArg = nArg;
    g_deactivate.bNow = bNow;
}

TEST_F(Life, DeactivateCallsBackOnlyWhenActive)
{
    // The record outlives a single test, so it is set back to zero before counting.
    g_deactivate = {};
    auto c = std::make_unique<TestChara>();
    c->SetDeactivateCallback(OnDeactivate, 42);
    // Before Spawn the character is inactive, so this call has to leave the callback alone.
    c->Deactivate(true);
    EXPECT_EQ(g_deactivate.nCalls, 0);
    c->Spawn();
    // Handle numbers written straight into the fields. Deactivate must set them back to -1 and
    // clear the event slot's flag, or the character would keep handles of effects it no longer
    // owns.
    c->C().hKnockEffect = 5;
    c->C().hConditionEffect[2] = 7;
    c->C().aMotionEvents[3].hEffectB = 9;
    c->C().aMotionEvents[3].bFlagA = 1;
    c->Deactivate(true);
    EXPECT_FALSE(c->IsActive());
    EXPECT_EQ(g_deactivate.nCalls, 1);
    EXPECT_EQ(g_deactivate.nArg, 42);
    EXPECT_TRUE(g_deactivate.bNow);
    EXPECT_EQ(c->Core().hKnockEffect, -1);
    EXPECT_EQ(c->Core().hConditionEffect[2], -1);
    EXPECT_EQ(c->Core().aMotionEvents[3].hEffectB, -1);
    EXPECT_EQ(c->Core().aMotionEvents[3].bFlagA, 0);
    // The first call made the character inactive, so a second one returns without calling back and
    // the count stays at 1.
    c->Deactivate(false);
    EXPECT_EQ(g_deactivate.nCalls, 1);
}

// The action that was running becomes the previous one, category 6, and the character goes to
// stand 0.0. The action time drops from 4 to 0 and the walk scale returns from 0.25 to 1 before
// the motion plays.
TEST_F(Life, PlayMotionDirectEntersStandWithTheMotion)
{
    auto c = std::make_unique<TestChara>();
    c->Spawn();
    c->SetAction(6, 12, nullptr, -1, false);
    c->C().fActionTime = 4.0f;
    c->C().fWalkScale2 = 0.25f;
    // Drops the entries of Spawn and SetAction, so the final comparison covers just this call and
    // its order: the action change first, then the motion.
    c->log.clear();
    c->PlayMotionDirect(77, 3);
    EXPECT_EQ(c->Core().nPrevActionCat, 6);
    EXPECT_EQ(c->Core().nActionCat, 0);
    EXPECT_EQ(c->Core().nActionNo, 0);
    EXPECT_EQ(c->Core().fActionTime, 0.0f);
    EXPECT_EQ(c->Core().fWalkScale2, 1.0f);
    EXPECT_EQ(c->log, (std::vector<std::string>{"OnActionChange", "PlayMotionIndex 77,3"}));
}

// SetBrain links both sides: the character holds the brain, and the brain learns which character
// it drives.
TEST_F(Life, BrainIsBoundToItsCharacter)
{
    auto c = std::make_unique<TestChara>();
    RecordingBrain brain;
    c->SetBrain(&brain);
    EXPECT_EQ(brain.GetChara(), c.get());
    EXPECT_EQ(c->Core().pBrain, &brain);
}

}  // namespace
}  // namespace charatest
