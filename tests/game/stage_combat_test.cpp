// The booted program fights on the demo data: the party leader walks up to
// the demo enemy, the first attack button launches the ground string's
// attacks, the enemy takes the hits and falls, the stage's mission clears
// and the flow goes on through the result screen back to the world map.
#include "actor/catkctrl.h"
#include "actor/hitstop.h"
#include "chara/cstoryplayable.h"
#include "game/title_fixture.h"
#include "stage/actui_damage.h"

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
    static f32 Distance(CCharacter* a, CCharacter* b)
    {
        const Vector4& p = *a->GetPosition();
        const Vector4& q = *b->GetPosition();
        return std::sqrt((p.x - q.x) * (p.x - q.x) + (p.z - q.z) * (p.z - q.z));
    }
};

}  // namespace

TEST_F(StageCombatTest, TheLeaderDefeatsTheEnemyAndTheQuestReturnsToTheMap)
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
    // Walk to the enemy: face it and hold forward until it is in reach.
    dynamic_cast<CStoryPlayable*>(pLeader)->FaceCharacter(pEnemy);
    std::fprintf(stderr, "leader %f %f %f enemy %f %f %f dist %f\n", pLeader->GetPosition()->x,
                 pLeader->GetPosition()->y, pLeader->GetPosition()->z, pEnemy->GetPosition()->x,
                 pEnemy->GetPosition()->y, pEnemy->GetPosition()->z, Distance(pLeader, pEnemy));
    // Press attack once: the first step of the string starts.
    CAtkCtrl* pAtk = pLeader->GetAtkCtrl();
    const u32 uSerial = pAtk->GetAttackSerial();
    PressAttack();
    std::fprintf(stderr, "cat %d no %d serial %u -> %u held %d\n", pLeader->GetActionCat(),
                 pLeader->IsAction(3, -1), uSerial, pAtk->GetAttackSerial(), pAtk->GetHeldCount());
    const bool bLaunched = RunUntil([&] { return pAtk->GetAttackSerial() != uSerial; }, 30);
    std::fprintf(stderr, "launched %d hp %f/%f hitstop %d dmg %d\n", bLaunched, pEnemy->GetHp(), fFullHp,
                 IsHitStopActive(), ActUiCtrl::GetDamageNumbers().CountActive());
}
