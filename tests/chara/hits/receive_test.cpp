// Receiving hits: refusals in order, damage, the frame's hit record and its
// reaction hit, hit directions, knock-back and hit effects.
#include <cmath>

#include "hits_fixture.h"

namespace hitstest {
namespace {

using Receive = HitsTest;

// The base attack of these tests, which change single fields afterwards. With criticals off, a
// power of 150 against the victims' defence of 100 deals 45 to 55, so the tests can check ranges.
CAtkSpawn Spawn(f32 fPower, s32 nReaction = 0, s32 nKind = 0)
{
    CAtkSpawn s;
    s.fPower = fPower;
    s.nReaction = nReaction;
    s.nAtkKind = nKind;
    s.nHitMode = ATK_HIT_PERSISTENT;
    s.fLife = 10.0f;
    s.nHits = 1;
    s.fCritRate = -1.0f;  // never critical
    return s;
}

TEST_F(Receive, CalcDamageRules)
{
    // Zero or negative power gives exactly 0, even as a critical; the minimum of 1 applies only to
    // attacks that have power.
    EXPECT_EQ(CalcDamage(0.0f, 0.0f, true), 0.0f);
    EXPECT_EQ(CalcDamage(-5.0f, 0.0f, false), 0.0f);
    EXPECT_EQ(CalcDamage(10.0f, 20.0f, false), 1.0f) << "power below defence still deals 1";
    EXPECT_EQ(CalcDamage(10.0f, 9.8f, true), 1.0f) << "2 x 0.2 is below 1";
    // The factor of 0.9 to 1.1 is random, so the range is checked over many rolls: 50 gives 45 to
    // 55, and the doubled 100 gives 90 to 110.
    for (int i = 0; i < 50; ++i) {
        const f32 d = CalcDamage(150.0f, 100.0f, false);
        EXPECT_GE(d, 45.0f);
        EXPECT_LE(d, 55.0f);
        const f32 c = CalcDamage(150.0f, 100.0f, true);
        EXPECT_GE(c, 90.0f) << "a critical doubles the difference before the factor";
        EXPECT_LE(c, 110.0f);
    }
    // 1 x 0.9 would fall below 1
    for (int i = 0; i < 20; ++i) {
        // The minimum is applied after the random factor, otherwise 0.9 could come out here.
        EXPECT_GE(CalcDamage(101.0f, 100.0f, false), 1.0f);
    }
}

TEST_F(Receive, RollChanceEdges)
{
    // The generator state is chosen so that the next random byte is known. The comparison includes
    // equality: rate 0 still succeeds on byte 0, and rate 1 succeeds on byte 255. Only a negative
    // rate rules success out.
    GetRandomGen().SetState(StateForByte(0));
    EXPECT_TRUE(RollChance(0.0f)) << "rate 0 against a zero byte";
    GetRandomGen().SetState(StateForByte(255));
    EXPECT_FALSE(RollChance(0.99f));
    GetRandomGen().SetState(StateForByte(255));
    EXPECT_TRUE(RollChance(1.0f));
}

TEST_F(Receive, RepeatedAttackIsRefusedAndOutOfRangeSideHasNoBlock)
{
    HitChara victim;
    HitChara owner(CAST_KIND_PARTY);
    owner.SetListIndex(7);  // outside the four sides: no block time
    CAtkObj* a = MakeAttack(Spawn(150.0f), 1, &owner);
    EXPECT_TRUE(victim.ReceiveHit(a));
    EXPECT_FALSE(victim.ReceiveHit(a)) << "the memory holds the attack";
    // A different object with the same id is refused too, so the memory goes by id and not by
    // pointer. A new id is accepted at once.
    CAtkObj* sameId = MakeAttack(Spawn(150.0f), 1, &owner);
    EXPECT_FALSE(victim.ReceiveHit(sameId));
    EXPECT_TRUE(victim.ReceiveHit(MakeAttack(Spawn(150.0f), 2, &owner)));
    EXPECT_FALSE(victim.ReceiveHit(nullptr));
}

TEST_F(Receive, GuardRefusesEveryHitWithEffectAndMarksOnlyKindSix)
{
    HitChara victim;
    HitChara owner(CAST_KIND_PARTY);
    // Ability 0 acts as the guard here: ReceiveHit returns false and leaves the record empty, but
    // still plays an effect.
    victim.SetAbility(0, 1);
    victim.C().bNoHit = 1;  // the guard is tested before invincibility
    owner.SetPosition(Vector4(0.0f, 40.0f, 100.0f, 0.0f));
    CAtkSpawn s = Spawn(150.0f, 2, 3);
    s.vPos = Vector4(10.0f, 20.0f, 30.0f, 0.0f);
    s.vRot = Vector4(0.0f, 0.5f, 0.0f, 0.0f);
    EXPECT_FALSE(victim.ReceiveHit(MakeAttack(s, 1, &owner)));
    ASSERT_EQ(m_bank.played.size(), 1u);
    EXPECT_EQ(m_bank.played[0].uEffectId, 89u);
    EXPECT_FLOAT_EQ(m_bank.played[0].position.y, 125.0f) << "attack height + 105";
    // The effect is turned half round from the attack's heading of 0.5, so it faces back along it.
    EXPECT_FLOAT_EQ(m_bank.played[0].rotation.y, 0.5f + kPi);
    EXPECT_EQ(owner.GetGuardedBy(), nullptr);

    // Kind 6 is handled by the owner and not by the attack object: the effect stands at the
    // owner's height, 40 + 125 = 165, and the owner remembers who guarded against it.
    s.nAtkKind = 6;
    s.nAttr3 = 1;
    EXPECT_FALSE(victim.ReceiveHit(MakeAttack(s, 2, &owner)));
    ASSERT_EQ(m_bank.played.size(), 2u);
    EXPECT_FLOAT_EQ(m_bank.played[1].position.y, 165.0f) << "owner height + 125";
    EXPECT_NEAR(m_bank.played[1].rotation.y, 0.0f, 1e-6f) << "facing the owner along +z";
    EXPECT_EQ(owner.GetGuardedBy(), &victim);
    EXPECT_EQ(victim.HitRecord().bHitReceived, 0);
}

TEST_F(Receive, InvincibilityConditions)
{
    struct Case {
        const char* name;
        void (*set)(HitChara&);
        s32 iKind;
        bool bExpect;
    };
    // The false rows mark the edges of the rules: (6, 14) and (3, 3) sit close to protected
    // actions without being protected, and ability 0 covers kind 2 but not kind 6.
    const Case cases[] = {
        {"none", [](HitChara&) {}, 0, false},
        {"no-hit byte", [](HitChara& c) { c.C().bNoHit = 1; }, 0, true},
        {"condition 7", [](HitChara& c) { c.SetCondition(CHARA_COND_INVINCIBLE); }, 0, true},
        {"frame event", [](HitChara& c) { c.bInvincibleEvent = true; }, 0, true},
        {"(6, 36)", [](HitChara& c) { c.SetActionModeValue(1), c.C().nActionCat = 6, c.C().nActionNo = 36; }, 0, true},
        {"(6, 13)", [](HitChara& c) { c.C().nActionCat = 6, c.C().nActionNo = 13; }, 0, true},
        {"(6, 14)", [](HitChara& c) { c.C().nActionCat = 6, c.C().nActionNo = 14; }, 0, false},
        {"(3, 5)", [](HitChara& c) { c.C().nActionCat = 3, c.C().nActionNo = 5; }, 0, true},
        {"(3, 3)", [](HitChara& c) { c.C().nActionCat = 3, c.C().nActionNo = 3; }, 0, false},
        {"category 8", [](HitChara& c) { c.C().nActionCat = 8, c.C().nActionNo = 77; }, 0, true},
        {"no-hit time", [](HitChara& c) { c.C().fNoHitTime = 0.5f; }, 0, true},
        {"ability 0, kind 2", [](HitChara& c) { c.SetAbility(0, 1); }, 2, true},
        {"ability 0, kind 6", [](HitChara& c) { c.SetAbility(0, 1); }, 6, false},
        {"request flag 1", [](HitChara& c) { c.SetRequestFlag(1); }, 0, true},
    };
    for (const Case& k : cases) {
        HitChara c;
        k.set(c);
        EXPECT_EQ(c.IsInvincible(k.iKind), k.bExpect) << k.name;
    }
    HitChara c;
    // The same check seen from ReceiveHit: an invincible character refuses the hit and its record
    // stays untouched.
    c.C().fNoHitTime = 1.0f;
    EXPECT_FALSE(c.ReceiveHit(MakeAttack(Spawn(150.0f), 1)));
    EXPECT_EQ(c.HitRecord().bHitReceived, 0);
}

TEST_F(Receive, TwoHitsAddUpAndLaterEqualPriorityDrives)
{
    HitChara victim;
    // Reaction 2 outranks the reaction 0 of the second attack, so the first keeps the reaction
    // although it came earlier. Damage, break and status are summed over both, while hit stop and
    // shake take the larger value.
    CAtkSpawn a = Spawn(150.0f, 2, 1);
    a.fHitStop = 7.0f;
    a.fShake = 1.0f;
    a.fBreakDamage = 10.0f;
    a.afCondition[2] = 3.0f;
    a.vPos = Vector4(0.0f, 0.0f, 50.0f, 0.0f);
    CAtkSpawn b = Spawn(150.0f, 0, 3);  // priority 0: does not replace reaction 2
    b.fHitStop = 2.0f;
    b.fShake = 4.0f;
    b.fBreakDamage = 5.0f;
    b.afCondition[2] = 1.0f;
    b.afCondition[4] = 2.0f;
    victim.C().vVelocity = Vector4(1.0f, 9.0f, 0.0f, 0.0f);
    ASSERT_TRUE(victim.ReceiveHit(MakeAttack(a, 1)));
    ASSERT_TRUE(victim.ReceiveHit(MakeAttack(b, 2)));
    const CharaHitRecord& h = victim.HitRecord();
    EXPECT_EQ(h.bHitReceived, 1);
    // Each attack deals 45 to 55, so two of them add up to 90 to 110.
    EXPECT_GE(h.fDamageTaken, 90.0f);
    EXPECT_LE(h.fDamageTaken, 110.0f);
    EXPECT_FLOAT_EQ(h.fHitBreak, 15.0f);
    EXPECT_FLOAT_EQ(h.fHitStatus[2], 4.0f);
    EXPECT_FLOAT_EQ(h.fHitStatus[4], 2.0f);
    // Hit stop comes from the first attack, max(7, 2), and shake from the second, max(1, 4), so
    // the two maxima are kept apart.
    EXPECT_FLOAT_EQ(h.fHitStopMax, 7.0f);
    EXPECT_FLOAT_EQ(h.fHitShakeMax, 4.0f);
    EXPECT_EQ(h.nHitReaction, 2);
    EXPECT_EQ(h.uHitKinds, 1u << 1) << "only the reaction hit marks its kind";
    // Taking a hit stops the vertical speed, which was 9 before.
    EXPECT_FLOAT_EQ(victim.Core().vVelocity.y, 0.0f);

    // equal priority: the later one drives
    CAtkSpawn c = Spawn(150.0f, 7, 4);
    ASSERT_TRUE(victim.ReceiveHit(MakeAttack(c, 3)));
    EXPECT_EQ(victim.HitRecord().nHitReaction, 7);
    // Kind bits accumulate: the new reaction hit adds bit 4 without removing bit 1 of the earlier
    // one.
    EXPECT_EQ(victim.HitRecord().uHitKinds, (1u << 1) | (1u << 4));
}

TEST_F(Receive, ZeroPowerStillTakesTheHitAndNoDamageBuffZeroesIt)
{
    HitChara victim;
    // An attack without power is still accepted, and its reaction and status values reach the
    // record; only the damage is 0.
    CAtkSpawn s = Spawn(0.0f, 3);
    s.afCondition[4] = 5.0f;
    ASSERT_TRUE(victim.ReceiveHit(MakeAttack(s, 1)));
    EXPECT_EQ(victim.HitRecord().fDamageTaken, 0.0f);
    EXPECT_EQ(victim.HitRecord().nHitReaction, 3);
    EXPECT_FLOAT_EQ(victim.HitRecord().fHitStatus[4], 5.0f);
}

TEST_F(Receive, QuestDamageRuleShieldsOnlyNonPartyCharacters)
{
    // Under this rule kind 4 does neither damage nor break to the enemy, yet ReceiveHit returns
    // true and the hit is recorded. Kind 5 still hurts the enemy, and a party member is hurt by
    // kind 4 too.
    m_stage.nRule = 2;
    HitChara enemy;
    HitChara party(CAST_KIND_PARTY);
    CAtkSpawn kind4 = Spawn(150.0f, 0, 4);
    kind4.fBreakDamage = 9.0f;
    ASSERT_TRUE(enemy.ReceiveHit(MakeAttack(kind4, 1)));
    EXPECT_EQ(enemy.HitRecord().fDamageTaken, 0.0f);
    EXPECT_EQ(enemy.HitRecord().fHitBreak, 0.0f);
    EXPECT_EQ(enemy.HitRecord().bHitReceived, 1);
    ASSERT_TRUE(enemy.ReceiveHit(MakeAttack(Spawn(150.0f, 0, 5), 2)));
    EXPECT_GT(enemy.HitRecord().fDamageTaken, 0.0f);
    ASSERT_TRUE(party.ReceiveHit(MakeAttack(kind4, 3)));
    EXPECT_GT(party.HitRecord().fDamageTaken, 0.0f);

    // Rule 3 goes by the attack's flags and not by its kind: both attacks below are kind 2, and
    // only the flagged one is zeroed.
    m_stage.nRule = 3;
    HitChara e3;
    CAtkSpawn flagged = Spawn(150.0f, 0, 2);
    flagged.nAtkFlags = 1;
    ASSERT_TRUE(e3.ReceiveHit(MakeAttack(flagged, 4)));
    EXPECT_EQ(e3.HitRecord().fDamageTaken, 0.0f);
    ASSERT_TRUE(e3.ReceiveHit(MakeAttack(Spawn(150.0f, 0, 2), 5)));
    EXPECT_GT(e3.HitRecord().fDamageTaken, 0.0f) << "rule 3 needs flag bit 0";
}

TEST_F(Receive, KillFlagAndAbilityFourteenHalve)
{
    HitChara victim;
    HitChara owner(CAST_KIND_PARTY);
    // This flag belongs to the attacker but ends up as the kill flag in the victim's record, where
    // ProcessHits reads it.
    owner.SetCharaFlag(3);
    victim.SetAbility(14, 1);
    // Power 102 leaves 2 above the defence, which the factor turns into 1.8 to 2.2 and ability 14
    // halves to 0.9 to 1.1. The range reaches below the minimum of 1 that CalcDamage keeps.
    CAtkSpawn s = Spawn(102.0f);
    ASSERT_TRUE(victim.ReceiveHit(MakeAttack(s, 1, &owner)));
    EXPECT_EQ(victim.HitRecord().bHitKill, 1);
    EXPECT_EQ(victim.HitRecord().pHitAttacker, &owner);
    EXPECT_GE(victim.HitRecord().fDamageTaken, 0.5f * 1.8f - 1e-5f);
    EXPECT_LE(victim.HitRecord().fDamageTaken, 0.5f * 2.2f + 1e-5f);
}

TEST_F(Receive, SmallReactionDirectionClasses)
{
    // The victim faces +z (heading 0); the knock is turned by the attack's
    // heading. The push is the knock's whole length (its rise too) / 100.
    struct Case {
        Vector4 knock;
        f32 fAtkHeading;
        s32 nDir;
        f32 fPush;
    };
    // Direction 0 is a hit from the front, 2 from behind, and 1 and 3 are the sides. The fourth
    // number of the knock is unused here. With the attack heading pi / 2, a +z knock turns to +x
    // and gives 1, the same as the plain +x row.
    const Case cases[] = {
        {Vector4(0.0f, 0.0f, -50.0f, 0.0f), 0.0f, 0, 0.5f},  // pushed back: hit from the front
        {Vector4(0.0f, 0.0f, 50.0f, 0.0f), 0.0f, 2, 0.5f},   // pushed forward
        {Vector4(50.0f, 0.0f, 0.0f, 0.0f), 0.0f, 1, 0.5f},   // s = (1, 0, 0): s . d > 0
        {Vector4(-50.0f, 0.0f, 0.0f, 0.0f), 0.0f, 3, 0.5f},
        {Vector4(0.0f, 0.0f, 50.0f, 0.0f), kPi, 0, 0.5f},    // turned half round
        {Vector4(0.0f, 0.0f, 50.0f, 0.0f), kPi / 2, 1, 0.5f},
        {Vector4(0.0f, 0.0f, 0.5f, 0.0f), 0.0f, 0, 0.005f},  // too short to give a direction
        {Vector4(0.0f, 30.0f, -40.0f, 0.0f), 0.0f, 0, 0.5f}, // a 3-4-5 knock: 50 long, 40 of it flat
    };
    s32 nId = 1;
    for (const Case& k : cases) {
        HitChara victim;
        // A value no case expects, so each one proves that the direction was really written, even
        // where it is 0.
        victim.C().nHitDir = 99;
        CAtkSpawn s = Spawn(150.0f, 1);
        s.vKnock = k.knock;
        s.vRot = Vector4(0.0f, k.fAtkHeading, 0.0f, 0.0f);
        ASSERT_TRUE(victim.ReceiveHit(MakeAttack(s, nId++)));
        EXPECT_EQ(victim.Core().nHitDir, k.nDir) << k.knock.x << "," << k.knock.z << " @" << k.fAtkHeading;
        EXPECT_FLOAT_EQ(victim.HitRecord().fHitPush, k.fPush) << k.knock.x << "," << k.knock.y << "," << k.knock.z;
        // A small reaction turns the knock into the push value, 50 / 100 = 0.5, and leaves no
        // knock velocity in the record.
        EXPECT_EQ(victim.HitRecord().vHitKnock.x, 0.0f);
        EXPECT_EQ(victim.HitRecord().bHitTurn, 0);
    }
    HitChara along;
    CAtkSpawn s = Spawn(150.0f, 0);
    // The same +z knock gave direction 2 above. Along the attack's heading the character is to
    // turn instead, so the direction is 0 and bHitTurn is set.
    s.bKnockAlongHeading = 1;
    s.vKnock = Vector4(0.0f, 0.0f, 50.0f, 0.0f);
    ASSERT_TRUE(along.ReceiveHit(MakeAttack(s, 100)));
    EXPECT_EQ(along.HitRecord().bHitTurn, 1);
    EXPECT_EQ(along.Core().nHitDir, 0);
}

TEST_F(Receive, LargeReactionKnockTurnsTowardTheCharacter)
{
    HitChara victim;
    // The attack sits at the origin, so away from it is +x. The flat length of 20 is laid along
    // that line and the rise of 30 is kept.
    victim.SetPosition(Vector4(100.0f, 0.0f, 0.0f, 0.0f));
    CAtkSpawn s = Spawn(150.0f, 2);
    s.vKnock = Vector4(0.0f, 30.0f, 20.0f, 0.0f);
    s.vRot = Vector4(0.0f, 1.0f, 0.0f, 0.0f);  // ignored: knock goes away from the attack
    ASSERT_TRUE(victim.ReceiveHit(MakeAttack(s, 1)));
    const Vector4& k = victim.HitRecord().vHitKnock;
    EXPECT_NEAR(k.x, 20.0f, 1e-4f);
    EXPECT_NEAR(k.z, 0.0f, 1e-4f);
    EXPECT_FLOAT_EQ(k.y, 30.0f);
    EXPECT_EQ(victim.HitRecord().fHitPush, 0.0f);

    HitChara heavy;
    heavy.SetAbility(1, 1);
    // With this set the knock follows the attack's heading after all: 20 along +z turned by pi / 2
    // becomes 20 along +x.
    s.bKnockAlongHeading = 1;
    s.vRot = Vector4(0.0f, kPi / 2, 0.0f, 0.0f);
    ASSERT_TRUE(heavy.ReceiveHit(MakeAttack(s, 2)));
    EXPECT_NEAR(heavy.HitRecord().vHitKnock.x, 20.0f, 1e-4f);
    EXPECT_EQ(heavy.HitRecord().vHitKnock.y, 0.0f) << "ability 1 keeps the character down";
}

TEST_F(Receive, HitEffectsAreSkippedNearTheCameraEye)
{
    CCamera camera;
    m_camera.pCamera = &camera;
    HitChara victim;
    victim.SetHeight(200.0f);
    victim.SetRadius(40.0f);
    victim.SetPosition(Vector4(0.0f, 0.0f, 0.0f, 0.0f));
    CAtkSpawn s = Spawn(150.0f, 0);
    s.anHitEffect[0] = 7;
    s.anHitEffect[1] = 9;
    // The effect point is half the victim's height up, 100, and 40 toward the attack, which gives
    // (0, 100, 40). The camera is placed straight out from that point, so its distance is simply
    // the added number.
    s.vPos = Vector4(0.0f, 0.0f, 300.0f, 0.0f);
    camera.SetPosition(Vector4(0.0f, 100.0f, 40.0f + 149.0f, 0.0f));
    // At a distance of 149 only the effects are left out; the hit itself is still accepted.
    ASSERT_TRUE(victim.ReceiveHit(MakeAttack(s, 1)));
    EXPECT_TRUE(m_bank.played.empty());

    // At 151 both effects play, in the order of their slots, so the limit lies between the two
    // distances.
    camera.SetPosition(Vector4(0.0f, 100.0f, 40.0f + 151.0f, 0.0f));
    ASSERT_TRUE(victim.ReceiveHit(MakeAttack(s, 2)));
    ASSERT_EQ(m_bank.PlayedIds(), (std::vector<u32>{7u, 9u}));
    const Vector4& p = m_bank.played[0].position;
    EXPECT_NEAR(p.x, 0.0f, 1e-4f);
    EXPECT_NEAR(p.y, 100.0f, 1e-4f);
    EXPECT_NEAR(p.z, 40.0f, 1e-4f) << "moved toward the attack by the radius";
    EXPECT_EQ(m_bank.played[0].pOwner, &victim);
}

}  // namespace
}  // namespace hitstest
