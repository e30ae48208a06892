// Hit memory: repeat refusal by attack id, pruning of records, side times.
#include <gtest/gtest.h>

#include "combat_harness.h"

namespace {

// Checks which attacks a hit memory recognises and when it lets them go. Records match on attack
// id, not on the object, and Update prunes them by hit mode, by whether the attack is alive and by
// its life. Attacks come from a TestChara's controller, while the memory under test is a separate
// one, initialised and released by hand.
class HitMemory : public combat::CombatTest {};

using combat::SphereAttack;
using combat::TestChara;

TEST_F(HitMemory, MemoryRemembersByAttackIdAndForgetsByHitMode)
{
    TestChara owner(CAST_KIND_PARTY);
    CDamageCtrl memory;
    memory.Init(DAMAGE_MEMORY_CHARACTER);
    CAtkObj *shortHit = nullptr, *sameId = nullptr, *persistent = nullptr;
    owner.atk.Spawn(SphereAttack(0, 0, 0, 10, ATK_HIT_SINGLE_USE, 1, 30), &shortHit);
    owner.atk.Spawn(SphereAttack(0, 0, 0, 10, ATK_HIT_SINGLE_USE, 1, 30), &sameId);
    owner.atk.Spawn(SphereAttack(0, 0, 0, 10, ATK_HIT_PERSISTENT, 1, 30), &persistent);
    sameId->SetAttackId(shortHit->GetAttackId());  // two objects of one attack

    EXPECT_FALSE(memory.HasHitFrom(shortHit));
    EXPECT_EQ(memory.Add(shortHit), 0);
    EXPECT_TRUE(memory.HasHitFrom(sameId));
    EXPECT_FALSE(memory.HasHitFrom(persistent));
    EXPECT_EQ(memory.Add(persistent), 1);

    // After this update the single-use attack is also off its controller's list, although the
    // controller's UpdateAll has not run.
    memory.Update();
    EXPECT_FALSE(memory.HasHitFrom(shortHit)) << "a non-persistent record lasts one frame";
    EXPECT_EQ(shortHit->GetListIndex(), -1);
    EXPECT_TRUE(memory.HasHitFrom(persistent));

    persistent->SetAlive(0);
    memory.Update();
    EXPECT_FALSE(memory.HasHitFrom(persistent)) << "dropped once its attack died";

    CAtkObj* expired = nullptr;
    // Nothing has killed this attack, so its life of -1 alone must get the record dropped.
    owner.atk.Spawn(SphereAttack(0, 0, 0, 10, ATK_HIT_PERSISTENT, 1, -1.0f), &expired);
    memory.Add(expired);
    memory.Update();
    EXPECT_FALSE(memory.HasHitFrom(expired)) << "dropped once its life is below 0";
    memory.Release();
}

TEST_F(HitMemory, FullMemoryRefusesTheRecordAndSideTimesStartAtZero)
{
    TestChara owner(CAST_KIND_PARTY);
    CDamageCtrl memory;
    memory.Init(2);
    CAtkObj* p[3] = {};
    for (CAtkObj*& a : p) {
        owner.atk.Spawn(SphereAttack(0, 0, 0, 10, ATK_HIT_PERSISTENT, 1, 30), &a);
    }
    EXPECT_EQ(memory.Add(p[0]), 0);
    EXPECT_EQ(memory.Add(p[1]), 1);
    // With room for two records the third is refused with -1, so a repeat hit by that attack would
    // not be recognised.
    EXPECT_EQ(memory.Add(p[2]), -1);
    EXPECT_FALSE(memory.HasHitFrom(p[2]));
    // Negative and large side numbers are asked for too, and must read 0 like the others.
    for (s32 side : {-1, 0, 3, 4, 1000}) {
        EXPECT_EQ(memory.GetSideTime(side), 0.0f) << side;
    }
    memory.Clear();
    EXPECT_FALSE(memory.HasHitFrom(p[0]));
    EXPECT_EQ(memory.GetHeldCount(), 0);
    memory.Release();
}

}  // namespace
