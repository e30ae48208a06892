// Applying the frame's hit record: damage, death and kills, damage numbers,
// the charge selector, the break cycle, reactions, and the timers,
// conditions and gauges of the frame.
#include <cmath>

#include "hits_fixture.h"

namespace hitstest {
namespace {

using React = HitsTest;

// A hit record as ReceiveHit would leave it.
void GiveHit(HitChara& c, f32 fDamage, s32 nReaction, f32 fBreak = 0.0f)
{
    // Only these four fields are written. Knock, kill flag, hit kinds and status values keep
    // whatever the record already holds, so a test that needs them sets them itself, and the order
    // of the calls matters only for these four.
    c.Hit().bHitReceived = 1;
    c.Hit().fDamageTaken = fDamage;
    c.Hit().nHitReaction = nReaction;
    c.Hit().fHitBreak = fBreak;
}

TEST_F(React, DamageNumbersAndTheNoDamageGates)
{
    HitChara enemy;
    HitChara party(CAST_KIND_PARTY);
    enemy.SetPosition(Vector4(1.0f, 2.0f, 3.0f, 0.0f));
    // Reaction -1 is also the value of a cleared record, so this hit deals damage without asking
    // for any action.
    GiveHit(enemy, 12.7f, -1);
    enemy.Hit().bHitCritical = 1;
    GiveHit(party, 12.7f, -1);
    enemy.ProcessHits();
    party.ProcessHits();
    EXPECT_FLOAT_EQ(enemy.GetHp(), 100.0f - 12.7f);
    EXPECT_FLOAT_EQ(party.GetHp(), 100.0f - 12.7f);
    ASSERT_EQ(m_stage.numbers.size(), 1u) << "party damage is not shown";
    // The number shown drops the fraction, 12.7 becoming 12, while the hit points above lose the
    // full 12.7.
    EXPECT_EQ(m_stage.numbers[0].nDamage, 12);
    EXPECT_TRUE(m_stage.numbers[0].bCritical);
    // The number appears 100 above the character's own height of 2.
    EXPECT_FLOAT_EQ(m_stage.numbers[0].pos.y, 102.0f);
    EXPECT_EQ(enemy.HitRecord().bHitReceived, 0) << "the record is cleared";
    EXPECT_EQ(enemy.HitRecord().nHitReaction, -1);

    // Each gate blocks the damage on its own, but none of them blocks the reaction: the hit points
    // stay at 100 and an action is still requested.
    struct Gate {
        const char* name;
        void (*set)(HitChara&, RecordingStage&);
    };
    const Gate gates[] = {
        {"no-damage mode", [](HitChara&, RecordingStage& s) { s.bNoDamage = true; }},
        {"character flag 1", [](HitChara& c, RecordingStage&) { c.SetCharaFlag(1); }},
        {"request flag 0", [](HitChara& c, RecordingStage&) { c.SetRequestFlag(0); }},
    };
    for (const Gate& g : gates) {
        HitChara c(CAST_KIND_PARTY);
        RecordingStage stage;
        // The stage links are global, so they point at this pass's local stage and must be set
        // back before it goes out of scope, or later calls would use a dead object.
        SetCharaStageLinks(&stage);
        g.set(c, stage);
        // Motions are keyed as category * 100 + number, so 602 is what lets action (6, 2) start.
        c.motions.insert(602);
        GiveHit(c, 30.0f, 0, 0.0f);
        // While charge is left a hit is absorbed and starts no action, so the charge is emptied to
        // let the reaction through.
        c.S().fCharge = 0.0f;
        c.ProcessHits();
        EXPECT_EQ(c.GetHp(), 100.0f) << g.name;
        EXPECT_FALSE(c.actions.empty()) << g.name << ": still reacts";
        SetCharaStageLinks(&m_stage);
    }
}

TEST_F(React, DeathCallsBackAndCountsKills)
{
    // The callback lambda captures nothing, so it reports through a static. The static outlives
    // one run of the test and is therefore reset by hand.
    static s32 s_nDeathArg = 0;
    s_nDeathArg = 0;
    struct Case {
        u32 uKinds;
        s32 nKind;
        s32 nKills;
        s32 nValues;
    };
    // An enemy killed by kind 2 counts as a kill and also adds a kill value. Kind 5, or kind 6
    // together with kind 0, counts only the kill, and a party member's death counts neither.
    const Case cases[] = {
        {1u << 2, CAST_KIND_ENEMY, 1, 1},
        {1u << 5, CAST_KIND_ENEMY, 1, 0},
        {(1u << 6) | 1u, CAST_KIND_ENEMY, 1, 0},
        {1u << 2, CAST_KIND_PARTY, 0, 0},
    };
    for (const Case& k : cases) {
        RecordingStage stage;
        SetCharaStageLinks(&stage);
        HitChara c(k.nKind);
        // Adding the second argument checks both at once: the sum is 42 only if the registered 42
        // arrives together with a zero.
        c.SetDeathCallback([](s32 nArg, s32 nZero) { s_nDeathArg = nArg + nZero; }, 42);
        GiveHit(c, 500.0f, -1);
        c.Hit().uHitKinds = k.uKinds;
        c.ProcessHits();
        EXPECT_TRUE(c.IsDead());
        EXPECT_EQ(s_nDeathArg, 42);
        EXPECT_EQ(stage.nKills, k.nKills);
        EXPECT_EQ(stage.nKillValues, k.nValues);
        ASSERT_FALSE(c.voices.empty());
        EXPECT_EQ(c.voices[0], (ActionCall{0, -1}));
        // Cleared so that a second callback would show up as 42 again.
        s_nDeathArg = 0;
        // already dead: no second death
        GiveHit(c, 5.0f, -1);
        c.ProcessHits();
        EXPECT_EQ(s_nDeathArg, 0);
        EXPECT_EQ(stage.nKills, k.nKills);
    }
    SetCharaStageLinks(&m_stage);

    // The kill flag of the attacker's hit empties the hit points.
    HitChara c;
    // The damage is zero, so the death can only come from the kill flag set on the next line.
    GiveHit(c, 0.0f, -1);
    c.Hit().bHitKill = 1;
    c.ProcessHits();
    EXPECT_TRUE(c.IsDead());
}

// The hit starts no action and takes no charge even with 20 break damage; attack 16 is requested
// instead. The delay of 60 and the regeneration time of 1000 are started all the same, and
// StepTimers later runs them down.
TEST_F(React, SelectorTwoTurnsEveryHitIntoTheCounter)
{
    HitChara c;
    c.C().nChargeSelector = 2;
    c.bAcceptAttack = true;
    GiveHit(c, 10.0f, 0, 20.0f);
    c.ProcessHits();
    EXPECT_EQ(c.attackRequests, (std::vector<s32>{16}));
    EXPECT_EQ(c.Core().bReactFlag, 1);
    EXPECT_FLOAT_EQ(c.GetCharge(), 50.0f) << "armoured: no charge loss";
    EXPECT_TRUE(c.actions.empty());
    EXPECT_FLOAT_EQ(c.Core().fBreakDelay, 60.0f);
    EXPECT_FLOAT_EQ(c.Core().fRegenTime, 1000.0f);
}

TEST_F(React, SelectorOneBreaksOnlyOnAForcedBreak)
{
    HitChara c;
    c.C().nChargeSelector = 1;
    c.motions.insert(602);
    GiveHit(c, 10.0f, 0, 20.0f);
    c.ProcessHits();
    EXPECT_FLOAT_EQ(c.GetCharge(), 50.0f);
    EXPECT_EQ(c.attackRequests, (std::vector<s32>{16}));
    EXPECT_TRUE(c.actions.empty());

    // The 20 break damage above was absorbed whole and the charge stayed at 50. At 9999 the break
    // is forced, the armour gives way and both break timers start at 120.
    GiveHit(c, 10.0f, 0, 9999.0f);
    c.ProcessHits();
    EXPECT_LE(c.GetCharge(), 0.0f);
    EXPECT_FLOAT_EQ(c.Core().fBreakTime, 120.0f);
    EXPECT_FLOAT_EQ(c.Core().fBreakRefillTime, 120.0f);
    EXPECT_EQ(c.actions, (std::vector<ActionCall>{{6, 2}}));
}

TEST_F(React, SelectorZeroLowersTheChargeUntilItBreaks)
{
    HitChara c;
    c.motions.insert(603);  // 2 + direction 1
    c.C().nHitDir = 1;
    // With no defence the break damage of 30 only gets the random factor of 0.9 to 1.1. It costs
    // 27 to 33, which leaves a charge of 17 to 23; the 1e-4 is slack for rounding.
    c.S().fDefence = 0.0f;
    GiveHit(c, 10.0f, 0, 30.0f);
    c.ProcessHits();
    EXPECT_GE(c.GetCharge(), 50.0f - 1.1f * 30.0f - 1e-4f);
    EXPECT_LE(c.GetCharge(), 50.0f - 0.9f * 30.0f + 1e-4f) << "break damage passes the defence rule";
    EXPECT_EQ(c.attackRequests.size(), 1u);
    EXPECT_TRUE(c.actions.empty());

    // Even the smallest roll, 27, is more than this charge of 1, so the break is certain whatever
    // the random factor.
    c.S().fCharge = 1.0f;
    GiveHit(c, 10.0f, 0, 30.0f);
    c.C().nHitDir = 1;
    c.ProcessHits();
    // The action number is 2 plus the hit direction, here 2 + 1 = 3, which is why motion 603 was
    // registered.
    EXPECT_EQ(c.actions, (std::vector<ActionCall>{{6, 3}}));
    EXPECT_EQ(c.voices.back(), (ActionCall{1, 10}));
    // while the break runs every hit reacts
    c.actions.clear();
    c.Hit().vHitKnock = Vector4();
    GiveHit(c, 10.0f, 1, 0.0f);
    c.C().nActionCat = 5;
    c.ProcessHits();
    EXPECT_EQ(c.actions, (std::vector<ActionCall>{{0, 0}})) << "no (6, 7) motion: the stand request";
}

TEST_F(React, ReactionKindsChooseTheirActions)
{
    struct Case {
        s32 nReaction;
        s32 nMode;
        ActionCall expect;
        s32 nVoice;
    };
    // Rows hold reaction, action mode, expected action and voice. Reaction 0 differs by mode: in
    // mode 2 it asks for (6, 18). The pair (-9, -9) is a marker of this test meaning that no
    // action is expected.
    const Case cases[] = {
        {2, 1, {6, 14}, 2}, {3, 1, {6, 14}, 2}, {7, 1, {6, 18}, 2},
        {8, 1, {6, 2}, 2},  {0, 2, {6, 18}, 1}, {10, 1, {-9, -9}, 1},
    };
    for (const Case& k : cases) {
        HitChara c;
        c.motions.insert(602);
        c.SetActionModeValue(k.nMode);
        // A break already running lets hits with zero break damage react, although the charge has
        // not been emptied.
        c.C().fBreakTime = 50.0f;
        c.SetPosition(Vector4(0.0f, 0.0f, 0.0f, 0.0f));
        GiveHit(c, 10.0f, k.nReaction, 0.0f);
        // The attack lies along +x from a character at the origin, so turning toward it gives a
        // heading of pi / 2, the 1.5707963 checked below.
        c.Hit().vHitAtkPos = Vector4(10.0f, 0.0f, 0.0f, 0.0f);
        c.ProcessHits();
        if (k.expect.iCat == -9) {
            EXPECT_TRUE(c.actions.empty()) << k.nReaction;
            // Reaction 10 freezes the character for 120 units instead of starting an action.
            EXPECT_EQ(c.Core().bHitStopActive, 1);
            EXPECT_FLOAT_EQ(c.Core().fHitStopTime, 120.0f);
        } else {
            ASSERT_EQ(c.actions.size(), 1u) << k.nReaction;
            EXPECT_EQ(c.actions[0], k.expect) << k.nReaction;
        }
        EXPECT_EQ(c.voices.back(), (ActionCall{k.nVoice, 10})) << k.nReaction;
        if (k.nVoice == 2) {
            EXPECT_NEAR(c.GetRotation()->y, 1.5707963f, 1e-5f) << "turned toward the attack";
        }
    }
}

TEST_F(React, DeadCharacterStartsItsDeathAction)
{
    HitChara c;
    // The character is dead before the hit arrives, so this covers the reaction of a body and not
    // the moment of death; the death voice is not played again either.
    c.SetHp(0.0f);
    GiveHit(c, 10.0f, 0, 0.0f);
    c.ProcessHits();
    EXPECT_EQ(c.actions, (std::vector<ActionCall>{{7, 0}}));
    EXPECT_TRUE(c.voices.empty()) << "no reaction voice when dead";
}

TEST_F(React, StunForcesTheBreak)
{
    HitChara c;
    c.SetCondition(CHARA_COND_STUN);  // enters (6, 41)
    // Entering the stun requested an action of its own, which must not be mixed up with those of
    // the hit.
    c.actions.clear();
    c.C().nChargeSelector = 1;         // would be armoured without the stun
    GiveHit(c, 10.0f, 2, 120.0f);
    c.Hit().fHitStatus[CHARA_COND_STUN] = 50.0f;
    c.ProcessHits();
    EXPECT_FLOAT_EQ(c.Core().fBreakTime, 120.0f);
    // Selector 1 would have kept the charge at 50, so any loss shows that the armour was bypassed.
    EXPECT_LT(c.GetCharge(), 50.0f) << "a forced break still loses charge";
    // a stunned (busy) living character does not start a damage reaction
    EXPECT_TRUE(c.actions.empty());
    EXPECT_EQ(c.attackRequests, (std::vector<s32>{16}));

    // dead under the stun: the reaction runs and a big one ends the stun
    HitChara d;
    d.SetCondition(CHARA_COND_STUN);
    d.actions.clear();
    // The only differences from the first character that matter are zero hit points and the large
    // reaction 3. Being dead lifts the rule that a stunned character starts no damage reaction.
    d.SetHp(0.0f);
    GiveHit(d, 10.0f, 3, 0.0f);
    d.ProcessHits();
    EXPECT_FALSE(d.HasCondition(CHARA_COND_STUN));
    // Only the first request is checked, so others may follow it. A large reaction takes (6, 14)
    // even when dead, where reaction 0 takes the death action (7, 0).
    EXPECT_EQ(d.actions.front(), (ActionCall{6, 14}));
}

TEST_F(React, KnockBackIsTakenAndSoftenedWhenGuarded)
{
    HitChara c;
    c.motions.insert(602);
    // Without charge the hit is not absorbed, so the full knock is taken. Keep factor and push are
    // carried over unchanged as well.
    c.S().fCharge = 0.0f;
    GiveHit(c, 10.0f, 4, 0.0f);
    c.Hit().vHitKnock = Vector4(4.0f, 6.0f, 0.0f, 0.0f);
    c.Hit().fHitKnockKeep = 0.8f;
    c.Hit().fHitPush = 0.3f;
    c.ProcessHits();
    EXPECT_FLOAT_EQ(c.Core().vKnockVel.y, 6.0f);
    EXPECT_FLOAT_EQ(c.Core().fKnockKeep, 0.8f);
    EXPECT_FLOAT_EQ(c.Core().fWalkScale2, 0.3f);

    HitChara g;
    // This flag makes the character guard: the rise of 6 is dropped and the flat part of 4 is
    // halved to 2.
    g.SetCharaFlag(2);
    GiveHit(g, 10.0f, 4, 0.0f);
    g.Hit().vHitKnock = Vector4(4.0f, 6.0f, 0.0f, 0.0f);
    g.ProcessHits();
    EXPECT_EQ(g.Core().vKnockVel.y, 0.0f);
    EXPECT_FLOAT_EQ(g.Core().vKnockVel.x, 2.0f) << "flattened and halved";
}

TEST_F(React, OwnHitsZoomAndShakeTheCameraPlayer)
{
    HitChara c;
    // The character has to be the camera's player for its hits to move the camera.
    m_camera.pPlayer = &c;
    c.SetCameraMgr(&m_worldCamera);
    c.C().fHitZoom = -1.0f;
    // These are the counters of hits this character dealt, not the record of a hit it received.
    // ProcessHits turns them into camera effects, then clears the score so that it is not used
    // again next frame.
    c.H().bHitThisFrame = 1;
    c.H().nHitScore = 100;
    c.H().fHitMax = 3.0f;
    c.H().fHitStopLast = 0.0f;
    c.ProcessHits();
    ASSERT_EQ(m_camera.shakes.size(), 1u);
    // The shake strength is taken from the strongest hit, fHitMax.
    EXPECT_FLOAT_EQ(m_camera.shakes[0].fStrength, 3.0f);
    EXPECT_FLOAT_EQ(m_camera.shakes[0].fTime, 8.0f);
    EXPECT_EQ(m_camera.punches, (std::vector<f32>{2.5f}));
    EXPECT_EQ(c.Core().fHitZoom, -1.0f);
    EXPECT_EQ(c.Core().bAttackHitNow, 1);
    EXPECT_EQ(c.HitStats().nHitScore, 0);
}

TEST_F(React, BreakCycleOfTheTimers)
{
    HitChara c;
    c.SetOwnStep(1.0f);
    c.S().fCharge = 10.0f;
    // The delay runs alongside the regeneration time and not before it: the first gain comes at
    // step 1000, not 1060.
    c.C().fBreakDelay = 60.0f;
    c.C().fRegenTime = 1000.0f;
    for (int i = 0; i < 999; ++i) {
        c.StepTimers();
    }
    EXPECT_FLOAT_EQ(c.GetCharge(), 10.0f);
    c.StepTimers();
    // The gain is 1 % of 50, so 10 becomes 10.5, and the regeneration time starts over at 1000.
    EXPECT_FLOAT_EQ(c.GetCharge(), 10.5f) << "1 % of the base of 50";
    EXPECT_FLOAT_EQ(c.Core().fRegenTime, 1000.0f);

    // break: 120 units, then the charge is full again
    c.C().fBreakTime = 120.0f;
    c.C().fBreakRefillTime = 120.0f;
    // Mode 2 holds fBreakTime at 120, but fBreakRefillTime keeps running. After 119 steps it has 1
    // left, and step 120 refills the charge to 50 and ends the break in the air too.
    c.SetActionModeValue(2);
    for (int i = 0; i < 119; ++i) {
        c.StepTimers();
    }
    EXPECT_FLOAT_EQ(c.Core().fBreakTime, 120.0f) << "runs down only on the ground";
    c.StepTimers();
    EXPECT_FLOAT_EQ(c.GetCharge(), 50.0f);
    EXPECT_EQ(c.Core().fBreakTime, 0.0f);
}

TEST_F(React, TimersStreakShakeAndCaps)
{
    HitChara c;
    c.SetOwnStep(2.0f);
    c.C().nHitStreak = 4;
    // The streak time counts up: 29 + 2 = 31 ends the streak.
    c.C().fHitStreakTime = 29.0f;
    c.C().fTimeSinceReset = 99998.0f;
    c.C().fNoHitTime = 1.0f;
    c.StartShake(Vector4(4.0f, 0.0f, 0.0f, 0.0f), 6.0f);
    c.StepTimers();
    EXPECT_EQ(c.Core().nHitStreak, 0);
    // 99998 + 2 would be 100000, so the cap holds it at 99999.
    EXPECT_EQ(c.Core().fTimeSinceReset, 99999.0f);
    // This timer is not clamped at zero: 1 - 2 leaves -1, and code reading it has to test for
    // greater than zero.
    EXPECT_EQ(c.Core().fNoHitTime, -1.0f);
    EXPECT_FLOAT_EQ(c.Core().fShakeTime, 4.0f);
    // Of 6 units 4 are left, so the offset is 4 * 4 / 6, about 2.67, with its sign flipped.
    EXPECT_FLOAT_EQ(c.Core().vShakeOffset.x, -4.0f * 4.0f / 6.0f) << "alternating and fading";
    EXPECT_FLOAT_EQ(c.Core().fActionTime, 2.0f);
    c.SetHp(0.0f);
    c.StepTimers();
    // Two steps have run but only 2 units are counted, because the first was taken while alive.
    EXPECT_FLOAT_EQ(c.Core().fDeadTime, 2.0f);
}

TEST_F(React, ConditionTimers)
{
    HitChara c;
    c.SetOwnStep(1.0f);
    c.SetCondition(CHARA_COND_HOLD);  // 90
    c.C().fConditionTime[CHARA_COND_HOLD] = 30.5f;
    c.StepConditions();  // 29.5: crosses a multiple of 15
    EXPECT_FLOAT_EQ(c.Core().fShakeTime, 15.0f);
    // Cleared so that a shake started by the next step would be visible; 29.5 to 28.5 crosses no
    // multiple of 15.
    c.C().fShakeTime = 0.0f;
    c.StepConditions();  // 28.5
    EXPECT_EQ(c.Core().fShakeTime, 0.0f);
    // One step of 1 takes this below zero, which ends the condition.
    c.C().fConditionTime[CHARA_COND_HOLD] = 0.5f;
    c.StepConditions();
    EXPECT_FALSE(c.HasCondition(CHARA_COND_HOLD));

    HitChara s;
    s.SetOwnStep(1.0f);
    s.SetCondition(CHARA_COND_STUN);  // (6, 41)
    s.StepConditions();
    EXPECT_FLOAT_EQ(s.Core().fConditionTime[CHARA_COND_STUN], 89.0f);
    ASSERT_EQ(m_bank.PlayedIds(), (std::vector<u32>{31u}));
    EXPECT_EQ(m_bank.played[0].iNode, 0) << "no lback node: node 0 raised";
    const s32 h = s.Core().hConditionEffect[CHARA_COND_STUN];
    s.StepConditions();
    EXPECT_EQ(m_bank.played.size(), 1u) << "kept while it plays";
    // The bank now reports the effect as finished, so the next step has to play it again. The
    // action is changed as well, which shows that the effect goes on while the timer is held at
    // 88.
    m_bank.ended.insert(h);
    s.C().nActionCat = 6;
    s.C().nActionNo = 5;
    s.StepConditions();
    EXPECT_EQ(m_bank.played.size(), 2u) << "played again once ended";
    EXPECT_FLOAT_EQ(s.Core().fConditionTime[CHARA_COND_STUN], 88.0f) << "stands still outside (6, 41)";
}

TEST_F(React, GaugesStep)
{
    HitChara c;
    c.bTransformed = true;
    c.SetGauge(50.0f);
    c.SetOwnStep(1.0f);
    c.C().bFormChangePending = 1;
    c.SetGaugeEmptied(1);
    c.StepGauges();
    // Being transformed drains 2 points a second, so a step of one frame costs 2 divided by the
    // frame rate. Ability 4, set below, halves that to 1 point a second.
    EXPECT_FLOAT_EQ(c.GetPercentGauge(), 50.0f - 2.0f / static_cast<f32>(GetFrameRate()));
    EXPECT_EQ(c.Core().bFormChangePending, 0);
    EXPECT_FALSE(c.IsGaugeEmptied());
    c.SetAbility(4, 1);
    c.SetGauge(50.0f);
    c.StepGauges();
    EXPECT_FLOAT_EQ(c.GetPercentGauge(), 50.0f - 1.0f / static_cast<f32>(GetFrameRate()));

    HitChara f;
    // With these three flags together a single step makes one form change and fills both the
    // percent gauge and the SP to 100.
    f.SetCharaFlag(0);
    f.SetCharaFlag(4);
    f.SetCharaFlag(5);
    f.SetSp(1.0f);
    f.StepGauges();
    EXPECT_EQ(f.nFormChanges, 1);
    EXPECT_EQ(f.GetPercentGauge(), 100.0f);
    EXPECT_EQ(f.GetSp(), 100.0f);
}

}  // namespace
}  // namespace hitstest
