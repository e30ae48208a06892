// The booted program fights on the demo data: the party leader steps up to
// the demo enemy, the first attack button launches the ground string's
// attacks and the enemy takes the hits until it falls.
#include "actor/catkctrl.h"
#include "chara/cstoryplayable.h"
#include "game/title_fixture.h"

namespace {

class StageCombatTest : public TitleFlowTest {
protected:
    // The key bound to the first attack button (assignment 3).
    static s32 AttackKey()
    {
        s32 aKeys[KEY_SLOT_COUNT] = {};
        const u32 uBit = static_cast<u32>(GetButtonAssign(3));
        for (int b = 0; b < 12; ++b) {
            if (uBit == (1u << b) && GetKeyBinding(b, aKeys)) {
                return aKeys[0];
            }
        }
        return -1;
    }
    // One press of the attack key, held for a single pass.
    void PressAttack()
    {
        m_input.Apply({plat::InputEventKind::KEY_DOWN, AttackKey()});
        RunFramePass();
        m_input.Apply({plat::InputEventKind::KEY_UP, AttackKey()});
        RunFramePass();
    }
    // Steps the leader up to 60 units short of the enemy on the ground the
    // enemy stands on, facing it; nothing while it is in reach already.
    static void Approach(CStoryPlayable* pPlayer, CCharacter* pEnemy)
    {
        const Vector4& e = *pEnemy->GetPosition();
        const Vector4& p = *pPlayer->GetPosition();
        f32 dx = p.x - e.x;
        f32 dz = p.z - e.z;
        f32 d = std::sqrt(dx * dx + dz * dz);
        if (d < 1.0f) {
            dx = 0.0f;
            dz = d = 1.0f;
        }
        if (d > 80.0f) {
            pPlayer->SetPosition(Vector4(e.x + dx * 60.0f / d, e.y, e.z + dz * 60.0f / d, 1.0f));
        }
        pPlayer->FaceCharacter(pEnemy);
    }
    static f32 Distance(CCharacter* a, CCharacter* b)
    {
        const Vector4& p = *a->GetPosition();
        const Vector4& q = *b->GetPosition();
        return std::sqrt((p.x - q.x) * (p.x - q.x) + (p.z - q.z) * (p.z - q.z));
    }
};

}  // namespace

TEST_F(StageCombatTest, TheLeadersAttacksDefeatTheEnemy)
{
    ASSERT_GE(ReachPressStart(), 0);
    ASSERT_EQ(EnterStagePlay(), "");
    ASSERT_GE(AttackKey(), 0) << "assignment " << GetButtonAssign(3);
    CCharacter* pLeader = GetLeaderCharacter();
    ASSERT_NE(pLeader, nullptr);
    CEnemyMgr& enemies = GetActStage().m_cEnemyMgr;
    ASSERT_TRUE(RunUntil([&] { return enemies.CountLiving() >= 1; }, 600));
    CCharacter* pEnemy = enemies.GetSlot(0)->GetCharacter();
    ASSERT_NE(pEnemy, nullptr);
    const f32 fFullHp = pEnemy->GetHp();
    ASSERT_GT(fFullHp, 0.0f);
    // Face the enemy (in reach of the string's hit shape from the start).
    CStoryPlayable* pPlayer = dynamic_cast<CStoryPlayable*>(pLeader);
    ASSERT_NE(pPlayer, nullptr);
    Approach(pPlayer, pEnemy);
    ASSERT_LT(Distance(pLeader, pEnemy), 120.0f);
    // The first press starts the string's first step, which launches an
    // attack object; the enemy takes the hit and its HP falls.
    CAtkCtrl* pAtk = pLeader->GetAtkCtrl();
    const u32 uSerial = pAtk->GetAttackSerial();
    bool bHeld = false;
    m_input.Apply({plat::InputEventKind::KEY_DOWN, AttackKey()});
    const bool bHit = RunUntil(
        [&] {
            bHeld = bHeld || pAtk->GetHeldCount() > 0;
            if (pAtk->GetTotalDamage() > 0.0f) {
                return true;  // the leader's own hit (the partner fights too)
            }
            Approach(pPlayer, pEnemy);  // the enemy keeps walking
            return false;
        },
        40);
    m_input.Apply({plat::InputEventKind::KEY_UP, AttackKey()});
    EXPECT_TRUE(pLeader->IsAction(3, -1)) << "action " << pLeader->GetActionCat();
    EXPECT_NE(pAtk->GetAttackSerial(), uSerial);
    EXPECT_TRUE(bHeld) << "an attack object was launched";
    ASSERT_TRUE(bHit) << "distance " << Distance(pLeader, pEnemy) << " HP " << pEnemy->GetHp();
    EXPECT_GT(pAtk->GetTotalDamage(), 0.0f);
    // Keep attacking until the enemy falls.
    for (int i = 0; i < 60 && !pEnemy->IsDead(); ++i) {
        Approach(pPlayer, pEnemy);
        PressAttack();
        RunUntil(
            [&] {
                Approach(pPlayer, pEnemy);
                return false;
            },
            6);
    }
    ASSERT_TRUE(pEnemy->IsDead()) << "HP " << pEnemy->GetHp() << " of " << fFullHp;
}
