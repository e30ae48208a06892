// The collision passes run in the stage's frame order on real casts: body
// pushes, the commit, and attacks reaching their victims.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "combat_harness.h"

namespace {

// Runs whole frames on small groups of casts and checks what the passes leave behind. A body push
// moves hit centres first; the commit then carries them over to the positions, and AfterCollision
// is called once all casts are committed. The attack pass narrows targets by rectangle, kind,
// owner and the owner's conditions before a hit is counted in nHitsTaken. Many tests clear the
// body flag or place casts far apart so that pushes cannot disturb the hit counts.
class CollisionPasses : public combat::CombatTest {};

using combat::CharaHandle;
using combat::Log;
using combat::Place;
using combat::SphereAttack;
using combat::TestCast;
using combat::TestChara;

// Measures positions, not hit centres, so a push shows up here only after the commit.
f32 Gap(CCast* a, CCast* b) { return Vec4Distance3(*a->GetPosition(), *b->GetPosition()); }

TEST_F(CollisionPasses, BodyPassVisitsEachPairInBothOrdersThenCommits)
{
    TestChara a(CAST_KIND_PARTY, "a"), b(CAST_KIND_PARTY, "b");
    Place(&a, 0, 0, 0);
    Place(&b, 60, 0, 0);  // overlap 40
    RunFrame({&a, &b});
    // Order (a, b) takes half of 40, order (b, a) half of the 20 left.
    EXPECT_NEAR(Gap(&a, &b), 90.0f, 1e-3f);
    EXPECT_EQ(a.GetPosition()->x, a.GetHitCentre()->x) << "positions follow the hit centres";
    // Both casts have to give way: a moves towards negative x and b towards positive x, which
    // rules out one of them taking the whole push.
    EXPECT_LT(a.GetPosition()->x, 0.0f);
    EXPECT_GT(b.GetPosition()->x, 60.0f);
    EXPECT_EQ(a.nAfterCollision, 1);
    EXPECT_EQ(b.nAfterCollision, 1);
}

TEST_F(CollisionPasses, StageObjectsAreNeverPushedByCharactersAndNeverStartATest)
{
    struct {
        const char* pszName;
        s32 nKindA, nKindB;
        bool bMoves;
    } const cases[] = {
        {"character and stage object", CAST_KIND_PARTY, CAST_KIND_OBJECT, false},
        {"enemy and stage object", CAST_KIND_ENEMY, CAST_KIND_OBJECT, false},
        {"two stage objects", CAST_KIND_OBJECT, CAST_KIND_OBJECT, false},
        {"item and stage object", CAST_KIND_ITEM, CAST_KIND_OBJECT, true},
        {"flagged enemy and stage object", CAST_KIND_ENEMY_FLAGGED, CAST_KIND_OBJECT, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        TestCast a(c.nKindA), b(c.nKindB);
        Place(&a, 0, 0, 0);
        Place(&b, 60, 0, 0);
        RunFrame({&a, &b});
        // An untouched pair stays exactly 60 apart, so any larger gap means that at least one of
        // the two was moved. It does not tell which one.
        EXPECT_EQ(Gap(&a, &b) > 60.0f, c.bMoves);
    }
}

TEST_F(CollisionPasses, BodyPassSkipsInactiveNonBodyAndFarApartRectangles)
{
    TestCast a, b, c, d;
    Place(&a, 0, 0, 0);
    Place(&b, 60, 0, 0);
    // Both b and c overlap a, but on different axes: a push from b would show in a's x and one
    // from c in a's z. The two zero checks at the end therefore tell the cases apart.
    b.ClearFlag(CAST_FLAG_BODY_HIT);
    Place(&c, 0, 0, 60);
    c.ClearFlag(CAST_FLAG_ACTIVE);
    // d's hit centre overlaps a, but its rectangle was computed far away.
    Place(&d, -5000, 0, 0);
    d.SetPosition(Vector4(-60, 0, 0, 0));
    RunFrame({&a, &b, &c, &d});
    EXPECT_EQ(a.GetPosition()->x, 0.0f);
    EXPECT_EQ(a.GetPosition()->z, 0.0f);
}

TEST_F(CollisionPasses, CommitMovesEveryCastBeforeAnyAfterCollision)
{
    // AfterCollision of the first cast sees the second already committed.
    struct Watcher : TestCast {
        CCast* pOther = nullptr;
        f32 fOtherX = 0.0f;
        void AfterCollision() override
        {
            TestCast::AfterCollision();
            // Reads the other cast during the callback itself. A value above 60 proves that b was
            // committed by then, and equality with its final x proves that nothing moved it
            // afterwards.
            fOtherX = pOther->GetPosition()->x;
        }
    } a;
    TestCast b;
    a.pOther = &b;
    Place(&a, 0, 0, 0);
    Place(&b, 60, 0, 0);
    RunFrame({&a, &b});
    EXPECT_GT(a.fOtherX, 60.0f);
    EXPECT_EQ(a.fOtherX, b.GetPosition()->x);
}

TEST_F(CollisionPasses, AttackPassTargetsByKindOwnerAndRectangle)
{
    TestChara owner(CAST_KIND_ENEMY, "owner");
    TestChara sameKind(CAST_KIND_ENEMY, "enemy"), flagged(CAST_KIND_ENEMY_FLAGGED, "flagged"),
        party(CAST_KIND_PARTY, "party");
    TestCast effect(CAST_KIND_EFFECT), item(CAST_KIND_ITEM), field(CAST_KIND_FIELD);
    TestChara other(CAST_KIND_PARTY, "other");
    std::vector<CCast*> all = {&owner, &sameKind, &flagged, &party, &effect, &item, &field, &other};
    for (CCast* p : all) {
        // All casts share one spot, so every attack overlaps every cast and only kind and
        // ownership decide who is hit. With body hits on, the casts would push each other apart
        // first.
        p->ClearFlag(CAST_FLAG_BODY_HIT);  // attacks only
        Place(p, 0, 0, 0);
    }
    // A persistent attack of the other party character covers everything too.
    other.atk.Spawn(SphereAttack(0, 50, 0, 200, ATK_HIT_PERSISTENT, 1, 30));
    owner.atk.Spawn(SphereAttack(0, 50, 0, 200, ATK_HIT_PERSISTENT, 1, 30));
    RunFrame(all);

    EXPECT_EQ(owner.nHitsTaken, 1) << "hit by the party attack only";
    EXPECT_EQ(sameKind.nHitsTaken, 1) << "an enemy's attack skips kind 1";
    EXPECT_EQ(flagged.nHitsTaken, 2) << "kind 2 is tested by both";
    EXPECT_EQ(party.nHitsTaken, 1) << "the party attack skips its own kind";
    EXPECT_EQ(other.nHitsTaken, 1) << "never its own attack";
    EXPECT_EQ(field.nHitsTaken, 2);
    EXPECT_EQ(effect.nHitsTaken + item.nHitsTaken, 0) << "kinds 10 and up are never targets";
    // The four are flagged, party, field and other. The owner itself, the cast of its own kind,
    // the effect and the item are left out.
    EXPECT_EQ(owner.atk.GetComboHits(), 4u);
}

TEST_F(CollisionPasses, TargetOutsideTheAttackRectangleIsNotTested)
{
    // A long segment's rectangle covers only its position (its radius
    // wide): a target at the far end touches the shape but is rejected.
    TestChara attacker(CAST_KIND_PARTY);
    TestCast nearTarget(CAST_KIND_FIELD), farTarget(CAST_KIND_FIELD);
    attacker.ClearFlag(CAST_FLAG_BODY_HIT);
    Place(&attacker, -500, 0, 0);
    Place(&nearTarget, 40, 0, 0);
    Place(&farTarget, 1000, 0, 0);
    CAtkSpawn spawn = SphereAttack(0, 0, 0, 20, ATK_HIT_PERSISTENT, 1, 30);
    spawn.nShape = SHAPE_CAPSULE;
    spawn.vLocalA = Vector4(0, 80, 0, 0);
    spawn.vLocalB = Vector4(1000, 80, 0, 0);
    CAtkObj* p = nullptr;
    attacker.atk.Spawn(spawn, &p);
    // Puts the attack at the origin while its owner stays at x -500. With radius 20 its rectangle
    // ends near x 20, which reaches the target at 40 but not the one at 1000, although the segment
    // runs that far.
    p->Relocate(Vector4(0, 0, 0, 0));
    RunFrame({&attacker, &nearTarget, &farTarget});
    EXPECT_EQ(nearTarget.nHitsTaken, 1);
    EXPECT_EQ(farTarget.nHitsTaken, 0);
}

TEST_F(CollisionPasses, PersistentAttacksHitOncePerLifeAndShortOnesEveryFrame)
{
    TestChara attacker(CAST_KIND_PARTY), victim(CAST_KIND_ENEMY);
    attacker.ClearFlag(CAST_FLAG_BODY_HIT);
    Place(&attacker, 0, 0, 0);
    Place(&victim, 100, 0, 0);
    // The life has to outlast the loop: at a step of 0.5, five frames use 2.5 of the 3.0. If the
    // attack ended earlier, the test would not show that its hit record holds back repeats.
    attacker.atk.Spawn(SphereAttack(100, 50, 0, 30, ATK_HIT_PERSISTENT, 1, 3.0f));
    for (s32 i = 0; i < 5; ++i) {
        RunFrame({&attacker, &victim});
    }
    EXPECT_EQ(victim.nHitsTaken, 1) << "its record stays while it lives";

    // Three objects of one attack id per frame, each frame a new id.
    victim.nHitsTaken = 0;
    // The persistent attack may still be alive here, but it has the victim on record and adds
    // nothing, so the count comes from the short attacks alone.
    for (s32 frame = 0; frame < 3; ++frame) {
        CAtkObj* first = nullptr;
        for (s32 i = 0; i < 3; ++i) {
            CAtkObj* p = nullptr;
            attacker.atk.Spawn(SphereAttack(100, 50, 0, 30, ATK_HIT_SINGLE_USE, 1, 0.0f), &p);
            if (first != nullptr) {
                // Sharing the first object's id makes the three objects count as one attack. Nine
                // objects spawned over three frames thus give three hits, not nine.
                p->SetAttackId(first->GetAttackId());
            } else {
                first = p;
            }
        }
        RunFrame({&attacker, &victim});
    }
    EXPECT_EQ(victim.nHitsTaken, 3) << "one hit per attack id and frame";
}

TEST_F(CollisionPasses, LifeZeroAttackIsTestedInItsFrame)
{
    TestChara attacker(CAST_KIND_PARTY), victim(CAST_KIND_ENEMY);
    Place(&attacker, 0, 0, 0);
    Place(&victim, 500, 0, 0);
    // The attack is spawned 500 away from its owner, right at the victim, so the two bodies never
    // touch. A life of 0 still lasts through the first update.
    attacker.atk.Spawn(SphereAttack(500, 50, 0, 30, ATK_HIT_SINGLE_USE, 5, 0.0f));
    RunFrame({&attacker, &victim});
    EXPECT_EQ(victim.nHitsTaken, 1);
    RunFrame({&attacker, &victim});
    EXPECT_EQ(victim.nHitsTaken, 1) << "dead at its second update";
}

TEST_F(CollisionPasses, OwnerRowConditionsFilterTargets)
{
    TestChara attacker(CAST_KIND_PARTY), victim(CAST_KIND_ENEMY);
    TestCast field(CAST_KIND_FIELD);
    Place(&attacker, 0, 0, 0);
    Place(&victim, 500, 0, 0);
    Place(&field, 500, 0, 0);
    victim.ClearFlag(CAST_FLAG_BODY_HIT);
    field.ClearFlag(CAST_FLAG_BODY_HIT);
    // The pointer refers to no real AtkActionEntry, so the fields behind it have no meaning here.
    const AtkActionEntry* pAction = reinterpret_cast<const AtkActionEntry*>(&attacker);
    CAtkSpawn spawn = SphereAttack(500, 50, 0, 30, ATK_HIT_PERSISTENT, 1, 30);
    spawn.pAction = pAction;
    // An index of 0 or more makes the attack ask its owner about each target; the -1 used further
    // down skips the question.
    spawn.nCondIndex = 2;
    attacker.atk.Spawn(spawn);

    attacker.bAcceptConds = false;
    RunFrame({&attacker, &victim, &field});
    EXPECT_EQ(victim.nHitsTaken + field.nHitsTaken, 0);
    // One question for each of the two targets in this frame, and none about the attacker itself.
    ASSERT_EQ(attacker.condTargets.size(), 2u);
    EXPECT_NE(std::find(attacker.condTargets.begin(), attacker.condTargets.end(), CharaHandle(&victim)),
              attacker.condTargets.end());
    EXPECT_NE(std::find(attacker.condTargets.begin(), attacker.condTargets.end(), nullptr),
              attacker.condTargets.end())
        << "a target that is no character is passed as null";

    // The same attack is still alive. A refused target is not recorded as hit, so it can be hit as
    // soon as the owner accepts it.
    attacker.bAcceptConds = true;
    RunFrame({&attacker, &victim, &field});
    EXPECT_EQ(victim.nHitsTaken, 1);
    EXPECT_EQ(field.nHitsTaken, 1);

    // Without a condition key the owner is not asked.
    attacker.condTargets.clear();
    spawn.nCondIndex = -1;
    attacker.atk.Spawn(spawn);
    attacker.bAcceptConds = false;
    // Ends the first attack, which still carries condition index 2. Left alive, it could ask the
    // owner again and fill the list that has to stay empty.
    attacker.atk.GetPoolObject(0)->SetAlive(0);
    RunFrame({&attacker, &victim, &field});
    EXPECT_TRUE(attacker.condTargets.empty());
}

TEST_F(CollisionPasses, AttackWithoutOwnerIsSkipped)
{
    TestCast target(CAST_KIND_FIELD);
    Place(&target, 0, 0, 0);
    // Built by hand instead of spawned from a cast's pool, so no owner is ever set. Reset, Setup
    // and the sweep bounds therefore have to be done here, in this order.
    CAtkObj orphan;
    orphan.Reset();
    orphan.Setup(SphereAttack(0, 50, 0, 100, ATK_HIT_PERSISTENT, 1, 30));
    orphan.UpdateSweepBounds();
    target.Update(0.5f);
    // Goes straight to the controller, since RunFrame is given casts only. The target is of a kind
    // that attacks do reach and lies inside the sphere, so the missing owner is what keeps the
    // count at 0.
    GetCastCtrl(0)->AppendAttack(&orphan);
    GetCastCtrl(0)->AttackPass();
    EXPECT_EQ(target.nHitsTaken, 0);
}

}  // namespace
