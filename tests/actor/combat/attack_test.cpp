// Attack objects and their controller: the pool, attack ids, life and hit
// budgets, hit delivery, the combo counter and the arena use of resets.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "actor/atk_cue.h"
#include "combat_harness.h"
#include "platform/state_label.h"

namespace {

// Checks how an attack controller hands out pooled attack objects, ages them, and turns their hits
// into combo counts, callbacks, sounds and log lines. The tests spawn through a controller,
// usually the one inside a TestChara, then step it with UpdateAll or call DeliverHit directly
// instead of running the attack pass. Whether a hit lands depends on both sides: the attack's
// remaining budget and the victim's ReceiveHit. Combo count, damage and timer belong to the
// controller, so hits by different attacks of one owner add up there. The fixture sets up the
// arenas and cast lists before each test body.
class AttackObjects : public combat::CombatTest {};

using combat::CharaHandle;
using combat::Place;
using combat::SphereAttack;
using combat::TestCast;
using combat::TestChara;

struct HitCall {
    CCast* pOwner;
    CCastCharaPart* pVictim;
    CAtkObj* pAttack;
};
// Lives at file scope because the callback is a plain function with no context argument. It
// outlasts a test, so a test that reads it has to clear it first.
std::vector<HitCall> g_hitCalls;
void RecordHit(CCast* pOwner, CCastCharaPart* pVictim, CAtkObj* pAttack)
{
    g_hitCalls.push_back({pOwner, pVictim, pAttack});
}

TEST_F(AttackObjects, PoolHoldsTwentyAndAFullPoolLosesTheAttack)
{
    TestChara owner(CAST_KIND_PARTY);
    const CAtkSpawn spawn = SphereAttack(0, 0, 0, 10, ATK_HIT_PERSISTENT, 1, 30);
    for (s32 i = 0; i < ATK_POOL_CHARACTER; ++i) {
        CAtkObj* p = nullptr;
        ASSERT_TRUE(owner.atk.Spawn(spawn, &p)) << i;
        EXPECT_EQ(p, owner.atk.GetPoolObject(i)) << "list position i holds pool object i";
        EXPECT_EQ(p->GetListIndex(), i);
        EXPECT_EQ(p->GetOwner(), &owner);
        EXPECT_EQ(p->GetOwnerCharacter(), CharaHandle(&owner));
        EXPECT_EQ(p->GetKind(), CAST_KIND_ATTACK);
    }
    // Starts from a non-null junk pointer, never dereferenced, so the null check below proves that
    // a failed Spawn writes its out parameter.
    CAtkObj* p = reinterpret_cast<CAtkObj*>(&owner);
    EXPECT_FALSE(owner.atk.Spawn(spawn, &p));
    EXPECT_EQ(p, nullptr);

    owner.atk.GetPoolObject(3)->SetAlive(0);
    EXPECT_FALSE(owner.atk.Spawn(spawn)) << "a dead object holds its place until UpdateAll";
    // Object 3 is the only dead one, so this update frees exactly one place and the next Spawn has
    // to return that same object.
    owner.atk.UpdateAll(0.5f);
    EXPECT_TRUE(owner.atk.Spawn(spawn, &p));
    EXPECT_EQ(p, owner.atk.GetPoolObject(3));
}

TEST_F(AttackObjects, AttackIdsCarryTheOwnerKindAndASerialThatWraps)
{
    TestChara owner(CAST_KIND_ENEMY);
    // The top byte carries the owner's kind and the low 16 bits the serial, which advances after
    // each id: serial 1 gives 0x01000001 and 65535 gives 0x0100FFFF.
    EXPECT_EQ(owner.atk.MakeAttackId(), 0x01000000);
    EXPECT_EQ(owner.atk.MakeAttackId(), 0x01000001);
    owner.atk.SetAttackSerial(65535);
    EXPECT_EQ(owner.atk.MakeAttackId(), 0x0100FFFF);
    EXPECT_EQ(owner.atk.MakeAttackId(), 0x01000000) << "65535 wraps to 0";

    // SetOwnerCast is not called here, so there is no kind to build an id from; the result is 0
    // and serial 7 is not used up.
    CAtkCtrl ownerless;
    ownerless.Init(2);
    ownerless.SetAttackSerial(7);
    EXPECT_EQ(ownerless.MakeAttackId(), 0);
    EXPECT_EQ(ownerless.GetAttackSerial(), 7u) << "no owner: the serial stays";
    ownerless.Release();
}

TEST_F(AttackObjects, LifeZeroLivesOneMoreFrame)
{
    TestChara owner(CAST_KIND_PARTY);
    CAtkObj* p = nullptr;
    ASSERT_TRUE(owner.atk.Spawn(SphereAttack(0, 0, 0, 10, ATK_HIT_PERSISTENT, 1, 0.0f), &p));
    // Life is tested before the step is taken off: 0 is not below 0, so the attack stays alive and
    // drops to -0.5, which the second update finds expired.
    owner.atk.UpdateAll(0.5f);
    EXPECT_TRUE(p->IsAlive());
    EXPECT_EQ(GetCastCtrl(0)->GetAttack(0), p) << "registered for this frame's attack pass";
    EXPECT_EQ(p->GetLife(), -0.5f);
    // Ends the frame by hand, as RunFrame does. The attack count of 0 further down then shows that
    // the second update registered nothing.
    MoveCastsToDrawList();
    owner.atk.UpdateAll(0.5f);
    EXPECT_FALSE(p->IsAlive());
    EXPECT_EQ(GetCastCtrl(0)->GetAttackCount(), 0);
    EXPECT_EQ(owner.atk.GetHeldCount(), 1) << "leaves the list at the next update";
    owner.atk.UpdateAll(0.5f);
    EXPECT_EQ(owner.atk.GetHeldCount(), 0);
}

TEST_F(AttackObjects, HitBudgetsOfSingleUseAndPersistentAttacks)
{
    TestChara owner(CAST_KIND_PARTY);
    // Plain TestCast victims accept whatever reaches them, so only the attack's own budget can
    // stop a hit here.
    TestCast v1(CAST_KIND_FIELD), v2(CAST_KIND_FIELD);
    CAtkObj *single = nullptr, *persistent = nullptr;
    owner.atk.Spawn(SphereAttack(0, 0, 0, 10, ATK_HIT_SINGLE_USE, 1, 30), &single);
    owner.atk.Spawn(SphereAttack(0, 0, 0, 10, ATK_HIT_PERSISTENT, 1, 30), &persistent);

    single->DeliverHit(&v1);
    EXPECT_FALSE(single->IsAlive()) << "budget spent";
    single->DeliverHit(&v2);
    EXPECT_EQ(v2.nHitsTaken, 0) << "a spent budget hits nobody";

    persistent->DeliverHit(&v1);
    persistent->DeliverHit(&v2);
    EXPECT_EQ(v2.nHitsTaken, 1);
    EXPECT_TRUE(persistent->IsAlive());
    // Two hits landed on a budget of 1 and it still reads 1: persistent attacks do not spend it.
    EXPECT_EQ(persistent->GetHitsLeft(), 1u);
    // One hit from the single-use attack plus two from the persistent one; the delivery after the
    // budget ran out adds nothing.
    EXPECT_EQ(owner.atk.GetComboHits(), 3u);
    EXPECT_EQ(owner.atk.GetComboTimer(), 90.0f);
}

TEST_F(AttackObjects, DeliveredHitsReachTheCallbackTheDemoHookAndTheSound)
{
    TestChara owner(CAST_KIND_PARTY), victim(CAST_KIND_ENEMY);
    TestCast wall(CAST_KIND_FIELD);
    owner.atk.SetHitCallback(RecordHit);
    g_hitCalls.clear();

    CAtkCue cues[2] = {{"hit_a", 0x00020005}, {"hit_b", 0x00020006}};
    CAtkCueSet set = {};
    // The set's entry 0 and pHitSe name different cues, so the id returned by GetHitSe tells which
    // source was used: 0x00020006 from the set, 0x00020005 from pHitSe.
    set.apCue[0] = &cues[1];
    set.apCue[1] = &cues[0];
    CAtkSpawn spawn = SphereAttack(100, 0, 0, 10, ATK_HIT_PERSISTENT, 1, 30);
    spawn.pHitSe = &cues[0];
    spawn.pHitSeSet = &set;
    CAtkObj* p = nullptr;
    owner.atk.Spawn(spawn, &p);
    EXPECT_EQ(p->GetHitSe(), 0x00020006) << "the cue set's ground material 0 wins";

    p->DeliverHit(&victim);
    ASSERT_EQ(g_hitCalls.size(), 1u);
    EXPECT_EQ(g_hitCalls[0].pOwner, &owner);
    EXPECT_EQ(g_hitCalls[0].pVictim, CharaHandle(&victim));
    EXPECT_EQ(g_hitCalls[0].pAttack, p);
    ASSERT_EQ(owner.demoHits.size(), 1u);
    EXPECT_EQ(owner.demoHits[0], CharaHandle(&victim));
    ASSERT_NE(GetSeRequest(0), nullptr);
    EXPECT_EQ(GetSeRequest(0)->nCueId, 0x00020006);
    // The sound is requested at x 100, where the attack was spawned.
    EXPECT_EQ(GetSeRequest(0)->vPos.x, 100.0f);

    p->DeliverHit(&wall);
    EXPECT_EQ(wall.nHitsTaken, 1);
    EXPECT_EQ(g_hitCalls.size(), 1u) << "no callback for a victim that is not a character";
    EXPECT_EQ(owner.atk.GetComboHits(), 2u) << "but the combo counts it";

    // The change shows at once in a live attack, so the object reads the caller's set through its
    // pointer, and the set must outlive it. The result is -1, not 0x00020005: an empty entry does
    // not fall back to pHitSe.
    set.apCue[0] = nullptr;
    EXPECT_EQ(p->GetHitSe(), -1) << "an empty material-0 entry plays nothing";
}

TEST_F(AttackObjects, RefusedHitChangesNothing)
{
    TestChara owner(CAST_KIND_PARTY), victim(CAST_KIND_ENEMY);
    CAtkCue cue = {"hit", 0x00010001};
    CAtkSpawn spawn = SphereAttack(0, 0, 0, 10, ATK_HIT_SINGLE_USE, 2, 30);
    spawn.pHitSe = &cue;
    CAtkObj* p = nullptr;
    owner.atk.Spawn(spawn, &p);
    // TestChara::ReceiveHit returns false for an id its memory holds, so seeding the memory forces
    // the refusal without a first hit.
    victim.memory.Add(p);  // remembered already: the victim refuses
    p->DeliverHit(&victim);
    EXPECT_EQ(p->GetHitsLeft(), 2u);
    EXPECT_EQ(owner.atk.GetComboHits(), 0u);
    EXPECT_EQ(GetSeRequest(0)->fLife, 0.0f) << "no sound requested";
}

// Each landed hit is one line of the state log, with the cue it sounds
// (-1 for none); a refused hit and a spent attack write nothing.
TEST_F(AttackObjects, EachLandedHitWritesOneStateLogLine)
{
    TestChara owner(CAST_KIND_PARTY), victim(CAST_KIND_ENEMY), other(CAST_KIND_ENEMY);
    CAtkCue cue = {"hit", 0x00020006};
    CAtkSpawn spawn = SphereAttack(0, 0, 0, 10, ATK_HIT_SINGLE_USE, 1, 30);
    spawn.pHitSe = &cue;
    CAtkObj *p = nullptr, *silent = nullptr;
    owner.atk.Spawn(spawn, &p);
    owner.atk.Spawn(SphereAttack(0, 0, 0, 10, ATK_HIT_PERSISTENT, 1, 30), &silent);
    // Clears the label state so that the lines read pass 0 whatever ran earlier; the same reset
    // afterwards keeps this test from affecting later ones.
    plat::ResetStateLabel();
    plat::SetStateLogEnabled(true);
    testing::internal::CaptureStderr();
    victim.memory.Add(p);
    p->DeliverHit(&victim);  // refused: remembered already
    // Lands because the refusal before it left the budget of 1 unspent.
    p->DeliverHit(&other);
    p->DeliverHit(&victim);  // the budget is spent
    silent->DeliverHit(&other);
    const std::string sLog = testing::internal::GetCapturedStderr();
    plat::SetStateLogEnabled(false);
    plat::ResetStateLabel();
    // 131078 is 0x00020006 in decimal, 2 * 65536 + 6. The time varies, so any digits pass, but
    // regex_match must cover the whole capture, so an extra line fails the test.
    EXPECT_TRUE(std::regex_match(sLog, std::regex("state: pass 0 t=[0-9]+ ms hit cue 131078\n"
                                                  "state: pass 0 t=[0-9]+ ms hit cue -1\n")))
        << sLog;
}

TEST_F(AttackObjects, ComboCountsCapsTimesOutAndFreezes)
{
    TestChara owner(CAST_KIND_PARTY);
    CAtkCtrl& atk = owner.atk;
    atk.SetComboHits(9990);
    atk.AddComboHits(20);
    EXPECT_EQ(atk.GetComboHits(), 9999u);
    // A plain 32-bit sum would wrap to 9999 - 16 = 9983, which is under the cap, so clamping after
    // the addition would not be enough.
    atk.AddComboHits(0xFFFFFFF0u);
    EXPECT_EQ(atk.GetComboHits(), 9999u) << "a huge count does not wrap";
    atk.UpdateAll(0.5f);
    EXPECT_EQ(atk.GetMaxComboHits(), 9999u) << "the maximum follows within one update";

    // 9999990 + 100 passes the cap of 9999999. Whole numbers of this size are exact in a 32-bit
    // float, so exact comparison works.
    atk.AddDamage(9999990.0f);
    atk.AddDamage(100.0f);
    EXPECT_EQ(atk.GetComboDamage(), 9999999.0f);
    EXPECT_EQ(atk.GetTotalDamage(), 9999999.0f);

    // 90 frames of time at 0.5 a frame: 180 updates; the 181st ends it.
    atk.AddComboHits(1);
    // The hit just added cannot raise the capped count, but it refills the timer from 89.5 to 90;
    // without that the combo would end one update sooner.
    for (s32 i = 0; i < 180; ++i) {
        atk.UpdateAll(0.5f);
    }
    EXPECT_EQ(atk.GetComboHits(), 9999u);
    atk.UpdateAll(0.5f);
    EXPECT_EQ(atk.GetComboHits(), 0u);
    EXPECT_EQ(atk.GetComboDamage(), 0.0f);
    EXPECT_EQ(atk.GetMaxComboHits(), 9999u);

    atk.AddComboHits(1);
    atk.SetComboFrozen(true);
    // 500 updates of 0.5 make 250 frames, far beyond the 90 that would end a running combo.
    for (s32 i = 0; i < 500; ++i) {
        atk.UpdateAll(0.5f);
    }
    EXPECT_EQ(atk.GetComboTimer(), 90.0f);
    atk.SetComboFrozen(false);
    StartHitStop(&owner, 0.0f, -1.0f);  // the controller asks with null: frozen too
    atk.UpdateAll(0.5f);
    EXPECT_EQ(atk.GetComboTimer(), 90.0f);
    ClearHitStop();
    atk.UpdateAll(0.5f);
    EXPECT_EQ(atk.GetComboTimer(), 89.5f);

    // Clear(false) ends the combo but keeps the maximum and total damage; Clear(true) zeroes those
    // as well.
    atk.Clear(false);
    EXPECT_EQ(atk.GetComboHits(), 0u);
    EXPECT_EQ(atk.GetMaxComboHits(), 9999u);
    EXPECT_EQ(atk.GetTotalDamage(), 9999999.0f);
    atk.Clear(true);
    EXPECT_EQ(atk.GetMaxComboHits(), 0u);
    EXPECT_EQ(atk.GetTotalDamage(), 0.0f);
}

TEST_F(AttackObjects, ClearKillsEveryObjectAndEmptiesTheList)
{
    TestChara owner(CAST_KIND_PARTY);
    CAtkObj* p = nullptr;
    owner.atk.Spawn(SphereAttack(0, 0, 0, 10, ATK_HIT_PERSISTENT, 1, 30), &p);
    // Unlike SetAlive(0), which leaves the place taken until the next UpdateAll, Clear takes the
    // objects off the list immediately, so Spawn works straight after it.
    owner.atk.Clear(false);
    EXPECT_FALSE(p->IsAlive());
    EXPECT_EQ(p->GetListIndex(), -1);
    EXPECT_EQ(owner.atk.GetHeldCount(), 0);
    EXPECT_TRUE(owner.atk.Spawn(SphereAttack(0, 0, 0, 10, ATK_HIT_PERSISTENT, 1, 30)));
}

TEST_F(AttackObjects, SegmentAttackFollowsItsRotationAndPosition)
{
    TestChara owner(CAST_KIND_PARTY);
    CAtkSpawn spawn = SphereAttack(100, 0, 0, 10, ATK_HIT_PERSISTENT, 1, 30);
    spawn.nShape = SHAPE_CAPSULE;
    spawn.vRot = Vector4(0, 3.14159265f / 2, 0, 0);
    spawn.vLocalA = Vector4(0, 0, 0, 0);
    spawn.vLocalB = Vector4(0, 0, 50, 0);
    CAtkObj* p = nullptr;
    owner.atk.Spawn(spawn, &p);
    p->Calc();
    EXPECT_NEAR(p->GetCapsuleBottom()->x, 100.0f, 1e-4f);
    // The local end 50 along z lands at x 150 or 50 depending on the turn's direction; fabs
    // accepts either, so the test does not fix the rotation's sign.
    EXPECT_NEAR(std::fabs(p->GetCapsuleTop()->x - 100.0f), 50.0f, 1e-3f) << "+z turned a quarter about y";
    EXPECT_NEAR(p->GetCapsuleTop()->z, 0.0f, 1e-3f);
    // Relocate replaces the position rather than adding to it, so x returns to 0, and it refreshes
    // the segment's ends itself: no Calc follows.
    p->Relocate(Vector4(0, 10, 0, 0));
    EXPECT_NEAR(p->GetCapsuleBottom()->y, 10.0f, 1e-4f);
    EXPECT_NEAR(p->GetCapsuleBottom()->x, 0.0f, 1e-4f);
}

TEST_F(AttackObjects, RepeatedResetsLeaveArenaUseUnchanged)
{
    CAtkCtrl atk;
    CDamageCtrl memory;
    atk.Init(ATK_POOL_CHARACTER);
    memory.Init(DAMAGE_MEMORY_CHARACTER);
    // Measured after the first Init, so the 50 repeats, made without a Release between them, must
    // take no further arena memory.
    const s32 nRemaining = GetArena(2)->GetRemaining();
    for (s32 i = 0; i < 50; ++i) {
        atk.Init(ATK_POOL_CHARACTER);
        memory.Init(DAMAGE_MEMORY_CHARACTER);
    }
    EXPECT_EQ(GetArena(2)->GetRemaining(), nRemaining);
    EXPECT_EQ(atk.GetCapacity(), ATK_POOL_CHARACTER);
    // Index 19 is the last of the twenty pool objects, so the whole pool is still there after the
    // repeats.
    EXPECT_NE(atk.GetPoolObject(19), nullptr);
    atk.Release();
    memory.Release();
    EXPECT_EQ(atk.GetPoolObject(0), nullptr);
}

}  // namespace
