// Stats, adders, conditions, hit statistics and the target search.
#include <cmath>
#include <memory>

#include "actor/catkobj.h"
#include "chara_fixture.h"

namespace charatest {
namespace {

using Stats = CharaTest;

// The percentage is HP over maximum times 100, so 50 of 200 gives 25. With a maximum of 0 the
// answer is 0 whatever the HP, checked with HP at 0 and at 5, so callers never see the result of a
// division by zero.
TEST_F(Stats, HpPercentWithoutMaximumIsZero)
{
    auto c = std::make_unique<TestChara>();
    c->S().fMaxHp = 0.0f;
    c->S().fHp = 0.0f;
    EXPECT_EQ(c->GetHpPercent(), 0.0f);
    c->S().fHp = 5.0f;
    EXPECT_EQ(c->GetHpPercent(), 0.0f);
    c->S().fMaxHp = 200.0f;
    c->S().fHp = 50.0f;
    EXPECT_EQ(c->GetHpPercent(), 25.0f);
}

// Runs one adder once per row on a fresh character and reads the result back through the matching
// getter. The start value is written straight into the stats, so only the adder's own limits and
// its flag and ability rules shape the outcome.
TEST_F(Stats, Adders)
{
    enum Op { HP, SP, GAUGE, CHARGE, METER };
    struct Case {
        const char* pszName;
        Op op;
        f32 fStart;
        f32 x;
        bool bUndying;
        s32 iFlag;     // character flag set, -1 none
        s32 iAbility;  // ability set, -1 none
        f32 fExpect;
    };
    // Gains and spends follow different rules. Flag 8 doubles an SP gain, 20 + 2 * 5 = 30, while
    // ability 9 blocks a gain but still lets 5 be spent. A gauge gain without flag 11 does not
    // merely fail: it drops the gauge from 40 to 0, though spending 10 still leaves 30. For the
    // charge, 40 + 30 = 70 is cut to the base of 50.
    const Case cases[] = {
        {"undying keeps 1", HP, 20.0f, -50.0f, true, -1, -1, 1.0f},
        {"mortal falls to 0", HP, 20.0f, -50.0f, false, -1, -1, 0.0f},
        {"hp capped", HP, 90.0f, 50.0f, false, -1, -1, 100.0f},
        {"sp doubled by flag 8", SP, 20.0f, 5.0f, false, 8, -1, 30.0f},
        {"sp no gain by ability 9", SP, 20.0f, 5.0f, false, -1, 9, 20.0f},
        {"sp spend ignores ability 9", SP, 20.0f, -5.0f, false, -1, 9, 15.0f},
        {"sp floor", SP, 20.0f, -50.0f, false, -1, -1, 0.0f},
        {"gauge gain empties without flag 11", GAUGE, 40.0f, 10.0f, false, -1, -1, 0.0f},
        {"gauge gain with flag 11", GAUGE, 40.0f, 10.0f, false, 11, -1, 50.0f},
        {"gauge spend without flag 11", GAUGE, 40.0f, -10.0f, false, -1, -1, 30.0f},
        {"gauge capped", GAUGE, 95.0f, 10.0f, false, 11, -1, 100.0f},
        {"charge capped by scale x base", CHARGE, 40.0f, 30.0f, false, -1, -1, 50.0f},
        {"charge floor", CHARGE, 5.0f, -30.0f, false, -1, -1, 0.0f},
        {"meter capped", METER, 25.0f, 30.0f, false, -1, -1, 40.0f},
        {"meter floor", METER, 25.0f, -30.0f, false, -1, -1, 0.0f},
    };
    for (const Case& t : cases) {
        // Flags and abilities stay set on a character, so each row needs a new one; otherwise flag
        // 8 from one SP row would double the gains of later rows.
        auto c = std::make_unique<TestChara>();
        // The meter has its own maximum, set here to 40 so that the capped row, 25 + 30 = 55, ends
        // on it.
        c->S().fMaxStageMeter = 40.0f;
        c->SetUndying(t.bUndying);
        if (t.iFlag >= 0) {
            c->SetCharaFlag(t.iFlag);
        }
        if (t.iAbility >= 0) {
            c->SetAbility(t.iAbility, 1);
        }
        f32 fGot = 0.0f;
        switch (t.op) {
        case HP:
            c->S().fHp = t.fStart;
            c->AddHp(t.x);
            fGot = c->GetHp();
            break;
        case SP:
            c->S().fSp = t.fStart;
            c->AddSp(t.x);
            fGot = c->GetSp();
            break;
        case GAUGE:
            c->S().fGauge = t.fStart;
            c->AddGauge(t.x);
            fGot = c->GetPercentGauge();
            break;
        case CHARGE:
            c->S().fCharge = t.fStart;
            c->AddCharge(t.x);
            fGot = c->GetCharge();
            break;
        case METER:
            c->S().fStageMeter = t.fStart;
            c->AddStageMeter(t.x);
            fGot = c->GetStageMeter();
            break;
        }
        EXPECT_EQ(fGot, t.fExpect) << t.pszName;
    }
}

// Ability 10 cancels the gain that flag 11 permits: the table above reaches 50 from the same start
// without the ability, here the gauge stays at 40. It is not emptied either, unlike a gain without
// the flag.
TEST_F(Stats, GaugeGainWithFlag11AndAbility10ChangesNothing)
{
    auto c = std::make_unique<TestChara>();
    c->SetCharaFlag(11);
    c->SetAbility(10, 2);
    c->S().fGauge = 40.0f;
    c->AddGauge(10.0f);
    EXPECT_EQ(c->GetPercentGauge(), 40.0f);
}

// With ability 9 a gain leaves SP wholly alone, including the upper limit: 150 stays 150, where
// clamping to the maximum would have pulled it down to 100.
TEST_F(Stats, SetAbilityNineLeavesSpUnlimited)
{
    auto c = std::make_unique<TestChara>();
    c->SetAbility(9, 1);
    c->S().fSp = 150.0f;  // above the maximum of 100
    c->AddSp(5.0f);
    EXPECT_EQ(c->GetSp(), 150.0f);
}

// The adder table rests on these defaults, for example the HP cap of 100 and the charge base of
// 50. The setters differ in their limits: SetGauge clamps at both ends, SetHp only at the maximum.
TEST_F(Stats, SettersAndDefaults)
{
    auto c = std::make_unique<TestChara>();
    EXPECT_EQ(c->GetMaxHp(), 100.0f);
    EXPECT_EQ(c->Stats().fDefence, 100.0f);
    EXPECT_EQ(c->GetChargeBase(), 50.0f);
    EXPECT_EQ(c->GetMoveSpeed(), 48.0f);
    c->SetHp(500.0f);
    EXPECT_EQ(c->GetHp(), 100.0f);
    // A negative value is stored as it is and counts as dead, so code reading HP after SetHp must
    // allow for values below 0; AddHp in contrast stops at 0.
    c->SetHp(-3.0f);
    EXPECT_EQ(c->GetHp(), -3.0f);
    EXPECT_TRUE(c->IsDead());
    c->SetGauge(-1.0f);
    EXPECT_EQ(c->GetPercentGauge(), 0.0f);
    c->SetGauge(101.0f);
    EXPECT_EQ(c->GetPercentGauge(), 100.0f);
}

// Numbers 2 and 4 to 7 start, each with its own duration; 0, 1, 3, 8 and -1 are refused without
// effect, so a caller may pass a number outside the valid range.
TEST_F(Stats, ConditionsStartWithTheirDurations)
{
    struct Case {
        s32 n;
        bool bStarts;
        f32 fTime;
    };
    const Case cases[] = {{0, false, 0.0f},   {1, false, 0.0f},  {2, true, 90.0f},  {3, false, 0.0f},
                          {4, true, 90.0f},   {5, true, 900.0f}, {6, true, 900.0f}, {7, true, 450.0f},
                          {8, false, 0.0f},   {-1, false, 0.0f}};
    for (const Case& t : cases) {
        auto c = std::make_unique<TestChara>();
        c->Spawn();
        // The flag is cleared first so that finding it set afterwards can only be the work of
        // SetCondition, which raises it for condition 2 alone.
        c->ClearFlag(CAST_FLAG_BODY_HIT);
        c->SetCondition(t.n);
        EXPECT_EQ(c->HasCondition(t.n), t.bStarts) << t.n;
        // The time is read only for conditions that started, because the table also holds -1,
        // which must not be used as an index.
        if (t.bStarts) {
            EXPECT_EQ(c->Core().fConditionTime[t.n], t.fTime) << t.n;
        }
        EXPECT_EQ(c->TestFlag(CAST_FLAG_BODY_HIT), t.n == 2) << t.n;
    }
}

// Being stunned and playing the stun action are separate: the airborne character gets condition 4
// but no action call, the grounded one gets both, and flag 1 keeps the condition itself from
// starting.
TEST_F(Stats, StunOnTheGroundEntersTheStunLoop)
{
    auto grounded = std::make_unique<TestChara>();
    auto airborne = std::make_unique<TestChara>();
    auto immune = std::make_unique<TestChara>();
    grounded->Spawn();
    airborne->Spawn();
    airborne->SetActionMode(2);
    immune->Spawn();
    immune->SetCharaFlag(1);
    // The action logs are emptied after the set-up calls, so the comparisons below see only what
    // SetCondition requested.
    grounded->actions.clear();
    airborne->actions.clear();
    grounded->SetCondition(CHARA_COND_STUN);
    airborne->SetCondition(CHARA_COND_STUN);
    immune->SetCondition(CHARA_COND_STUN);
    EXPECT_TRUE(grounded->HasCondition(4));
    EXPECT_EQ(grounded->actions, (std::vector<ActionCall>{{6, 41}}));
    EXPECT_TRUE(airborne->HasCondition(4));
    EXPECT_TRUE(airborne->actions.empty());
    EXPECT_FALSE(immune->HasCondition(4));
    // Clearing the stun puts a character still in (6, 41) back to stand.
    grounded->actions.clear();
    grounded->ClearCondition(CHARA_COND_STUN);
    EXPECT_FALSE(grounded->HasCondition(4));
    EXPECT_EQ(grounded->actions, (std::vector<ActionCall>{{0, 0}}));
    grounded->actions.clear();
    // Clearing a condition that is not in force must request no action, or a character doing
    // something else would be thrown back to stand.
    grounded->ClearCondition(CHARA_COND_STUN);  // was not set
    EXPECT_TRUE(grounded->actions.empty());
}

TEST_F(Stats, ClearingAHoldStartsItsImmunity)
{
    auto c = std::make_unique<TestChara>();
    c->Spawn();
    c->SetCondition(CHARA_COND_HOLD);
    // A made-up effect handle is planted so that its reset to -1 can be seen; the immunity of 60
    // starts in the same call that ends the condition.
    c->C().hConditionEffect[2] = 12;
    c->ClearCondition(CHARA_COND_HOLD);
    EXPECT_FALSE(c->HasCondition(2));
    EXPECT_EQ(c->Core().fConditionTime[2], 0.0f);
    EXPECT_EQ(c->Core().hConditionEffect[2], -1);
    EXPECT_EQ(c->Core().fCondImmuneTime[2], 60.0f);
    c->ClearCondition(CHARA_COND_POWER);
    EXPECT_EQ(c->Core().fCondImmuneTime[4], 0.0f);
}

// Follows one gauge through its life: it fills, starts the condition only when it goes above the
// threshold, empties, stays shut while the condition runs, and fills again afterwards without
// starting it. With a base of 10, 6 + 4 = 10 is not enough and a further 0.5 is.
TEST_F(Stats, ConditionBuildUp)
{
    auto c = std::make_unique<TestChara>();
    c->S().fCondThresholdBase = 10.0f;
    c->Spawn();
    c->SetActionMode(2);  // no stun action in the air
    // Only 2 and 4 build up.
    c->AddConditionGauge(5, 50.0f);
    EXPECT_EQ(c->Core().fCondGauge[0], 0.0f);
    EXPECT_FALSE(c->HasCondition(5));
    c->AddConditionGauge(2, 6.0f);
    EXPECT_EQ(c->Core().fCondGauge[2], 6.0f);
    // Bit n marks a gauge that holds something, so it has to be cleared together with the gauge
    // when the condition starts.
    EXPECT_EQ(c->Core().uCondGaugeBits, 1u << 2);
    c->AddConditionGauge(2, 4.0f);  // exactly the threshold: not above
    EXPECT_FALSE(c->HasCondition(2));
    c->AddConditionGauge(2, 0.5f);
    EXPECT_TRUE(c->HasCondition(2));
    EXPECT_EQ(c->Core().fCondGauge[2], 0.0f);
    EXPECT_EQ(c->Core().uCondGaugeBits, 0u);
    // In force: no build-up. After it ends: immune for a while.
    c->AddConditionGauge(2, 50.0f);
    EXPECT_EQ(c->Core().fCondGauge[2], 0.0f);
    c->ClearCondition(2);
    // Immunity holds back the start, not the build-up: the gauge reaches 50, five times the
    // threshold, and the condition still stays off.
    c->AddConditionGauge(2, 50.0f);
    EXPECT_FALSE(c->HasCondition(2));
    EXPECT_EQ(c->Core().fCondGauge[2], 50.0f);
    // A negative threshold makes the character immune.
    c->C().fCondThreshold[4] = -1.0f;
    c->AddConditionGauge(4, 500.0f);
    EXPECT_FALSE(c->HasCondition(4));
    EXPECT_EQ(c->Core().fCondGauge[4], 0.0f);
    // A dead character builds nothing.
    c->C().fCondThreshold[4] = 10.0f;
    c->S().fHp = 0.0f;
    c->AddConditionGauge(4, 500.0f);
    EXPECT_EQ(c->Core().fCondGauge[4], 0.0f);
}

// An attack object with the numbers the statistics read.
class TestAttack : public CAtkObj {
public:
    // Fills the attack object directly, with no controller or collision pass, so a test can hand
    // it to OnHitTarget. Reset comes before Setup, and spawn fields not named here keep their
    // defaults.
    TestAttack(s32 nReaction, Vector4 knock, f32 fPower, f32 fOwnerShake, f32 fHitStop, s32 nKind)
    {
        Reset();
        CAtkSpawn s;
        s.nReaction = nReaction;
        s.vKnock = knock;
        s.fPower = fPower;
        s.fOwnerShake = fOwnerShake;
        s.fHitStop = fHitStop;
        s.nAtkKind = nKind;
        s.nHits = 1;
        Setup(s);
    }
};

// The score grows with the squared length of the knock vector, taken with y halved, and needs more
// than 25 to count at all. Reactions 1 and 9 score nothing even with a knock of 100.
TEST_F(Stats, HitScoreByKnockBack)
{
    struct Case {
        s32 nReaction;
        Vector4 knock;
        s32 nScore;
    };
    // Squared lengths of the later rows: 16 gives 256 and score 3, 31 gives 961 and 4, 46 gives
    // 2116 and 5, 61 gives 3721 and 6.
    const Case cases[] = {
        {1, Vector4(100.0f, 0.0f, 0.0f, 0.0f), 0},
        {9, Vector4(100.0f, 0.0f, 0.0f, 0.0f), 0},
        {2, Vector4(5.0f, 0.0f, 0.0f, 0.0f), 0},   // exactly 25
        {2, Vector4(0.0f, 0.0f, std::sqrt(30.0f), 0.0f), 1},
        {5, Vector4(0.0f, 10.0f, 0.0f, 0.0f), 0},  // y halved: 25
        {5, Vector4(0.0f, 20.0f, 0.0f, 0.0f), 1},  // y halved: 100
        {8, Vector4(16.0f, 0.0f, 0.0f, 0.0f), 3},
        {3, Vector4(31.0f, 0.0f, 0.0f, 0.0f), 4},
        {3, Vector4(46.0f, 0.0f, 0.0f, 0.0f), 5},
        {3, Vector4(61.0f, 0.0f, 0.0f, 0.0f), 6},
    };
    for (const Case& t : cases) {
        auto c = std::make_unique<TestChara>();
        auto target = std::make_unique<TestChara>(CAST_KIND_ENEMY);
        target->Spawn();
        TestAttack atk(t.nReaction, t.knock, 1.0f, 0.0f, 0.0f, 0);
        c->OnHitTarget(target.get(), &atk);
        EXPECT_EQ(c->HitStats().nHitScore, t.nScore) << t.nReaction << " " << t.knock.x << " " << t.knock.y;
    }
}

// Two hits in one frame are merged by different rules: the owner shake keeps the larger, 4 over 1,
// damage is summed over living targets only, and the attack kind and hit stop take the latest hit,
// even though its target is dead.
TEST_F(Stats, HitStatisticsOfTheFrame)
{
    auto c = std::make_unique<TestChara>();
    auto alive = std::make_unique<TestChara>(CAST_KIND_ENEMY);
    auto dead = std::make_unique<TestChara>(CAST_KIND_ENEMY);
    alive->Spawn();
    dead->Spawn();
    dead->S().fHp = 0.0f;
    TestAttack a1(0, Vector4(), 30.0f, 4.0f, 2.0f, 7);
    TestAttack a2(0, Vector4(), 20.0f, 1.0f, 3.0f, 9);
    c->OnHitTarget(alive.get(), &a1);
    c->OnHitTarget(dead.get(), &a2);
    EXPECT_EQ(c->HitStats().bHitThisFrame, 1);
    EXPECT_EQ(c->HitStats().fHitMax, 4.0f);
    EXPECT_EQ(c->HitStats().fDamageSum, 30.0f);  // not on the dead one
    EXPECT_EQ(c->HitStats().nHitAtkKind, 9);
    EXPECT_EQ(c->HitStats().fHitStopLast, 3.0f);
    // Kinds above 9 are not counted.
    auto c2 = std::make_unique<TestChara>();
    TestAttack other(0, Vector4(), 5.0f, 1.0f, 1.0f, 1);
    c2->OnHitTarget(&other, &a1);
    EXPECT_EQ(c2->HitStats().bHitThisFrame, 0);
    // The controller's callback reaches the owner's statistics.
    OnAttackHit(c2.get(), alive.get(), &a1);
    EXPECT_EQ(c2->HitStats().fDamageSum, 30.0f);
    OnAttackHit(&other, alive.get(), &a1);  // owner no character: nothing
}

class TargetSearch : public CharaTest {
protected:
    // Puts a spawned enemy into cast list 1 by hand, since no frame runs here to hand it over. The
    // list gets a bare pointer while the caller owns the character, so the result must be kept
    // alive during the searches.
    std::unique_ptr<TestChara> Enemy(f32 x, f32 z)
    {
        auto e = std::make_unique<TestChara>(CAST_KIND_ENEMY);
        e->SetPosition(Vector4(x, 0.0f, z, 0.0f));
        e->Spawn();
        GetCastCtrl(1)->Append(e.get());
        return e;
    }
};

// The nearest candidate by squared distance wins. The partner at 10 would beat everyone if party
// members counted. The one at the side lies about 89 degrees off the facing, outside the 45
// degrees that a 90-degree cone allows each way.
TEST_F(TargetSearch, ConeRangeAndDeadRule)
{
    auto me = std::make_unique<TestChara>(CAST_KIND_PARTY);
    me->Spawn();  // facing +z (yaw 0)
    auto partner = std::make_unique<TestChara>(CAST_KIND_PARTY);
    partner->SetPosition(Vector4(0.0f, 0.0f, 10.0f, 0.0f));
    GetCastCtrl(1)->Append(partner.get());
    auto behind = Enemy(0.0f, -5.0f);
    auto side = Enemy(50.0f, 1.0f);     // outside a 90-degree cone
    auto ahead = Enemy(0.0f, 200.0f);
    auto dead = Enemy(10.0f, 300.0f);
    dead->S().fHp = 0.0f;
    // Dead counts as range^2 - 0.1: the living one at 200 wins in range 1000.
    EXPECT_EQ(me->FindTarget(1000.0f, 90.0f, false), ahead.get());
    // In a range whose square minus 0.1 is below 200^2 the dead one wins.
    EXPECT_EQ(me->FindTarget(150.0f, 90.0f, false), dead.get());
    // The full circle sees the one behind.
    EXPECT_EQ(me->FindTarget(1000.0f, 360.0f, false), behind.get());
    // Facing away from everybody: nothing, however close.
    me->SetRotation(Vector4(0.0f, -1.5707964f, 0.0f, 1.0f));
    EXPECT_EQ(me->FindTarget(10000.0f, 10.0f, false), nullptr);
    (void)side;
}

// A held lock-on goes before both the cone and the distance: the locked enemy stands directly
// behind, yet a 90-degree search returns it in either mode. Once it is dead the plain search falls
// back to the one ahead, and an inactive one is not returned.
TEST_F(TargetSearch, LockOnAndRankedSearch)
{
    auto me = std::make_unique<TestChara>(CAST_KIND_PARTY);
    me->Spawn();
    auto ahead = Enemy(0.0f, 100.0f);
    auto locked = Enemy(0.0f, -100.0f);
    // Ranked: every character gives rank -1, so only a held lock-on answers.
    EXPECT_EQ(me->FindTarget(1000.0f, 90.0f, true), nullptr);
    me->RequestLockOn(locked.get());
    EXPECT_EQ(me->FindTarget(1000.0f, 90.0f, true), locked.get());
    EXPECT_EQ(me->FindTarget(1000.0f, 90.0f, false), locked.get());
    locked->S().fHp = 0.0f;
    EXPECT_EQ(me->FindTarget(1000.0f, 90.0f, false), ahead.get());
    locked->S().fHp = 10.0f;
    locked->SetActive(false);
    EXPECT_EQ(me->FindTarget(1000.0f, 90.0f, true), nullptr);
}

}  // namespace
}  // namespace charatest
