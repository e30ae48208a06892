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
    // Holds the movement keys nearest the way to the enemy (the stick is
    // read against the camera's heading) until it is within reach, then
    // lets go and faces it; false when it stays out of reach.
    bool WalkTo(CStoryPlayable* pPlayer, CCharacter* pEnemy)
    {
        static constexpr s32 kKeys[8][2] = {{plat::KEY_W, -1},         {plat::KEY_W, plat::KEY_A},
                                            {plat::KEY_A, -1},         {plat::KEY_S, plat::KEY_A},
                                            {plat::KEY_S, -1},         {plat::KEY_S, plat::KEY_D},
                                            {plat::KEY_D, -1},         {plat::KEY_W, plat::KEY_D}};
        s32 iHeld = -1;
        const auto hold = [&](s32 i) {
            if (i == iHeld) {
                return;
            }
            for (s32 k : {plat::KEY_W, plat::KEY_A, plat::KEY_S, plat::KEY_D}) {
                m_input.Apply({plat::InputEventKind::KEY_UP, k});
            }
            for (s32 k : (i >= 0 ? kKeys[i] : kKeys[0])) {
                if (i >= 0 && k >= 0) {
                    m_input.Apply({plat::InputEventKind::KEY_DOWN, k});
                }
            }
            iHeld = i;
        };
        const bool b = RunUntil(
            [&] {
                if (pEnemy->IsDead() || Distance(pPlayer, pEnemy) < 140.0f) {
                    return true;
                }
                s32 iMode = 0;
                const CCamera* pCamera = GetActStage().m_cCameraMgr.GetCamera(&iMode);
                Vector4 eye;
                Vector4 target;
                if (pCamera == nullptr) {
                    return false;
                }
                pCamera->GetPosition(&eye);
                pCamera->GetTarget(&target);
                const f32 fHeading = std::atan2(target.x - eye.x, target.z - eye.z);
                const Vector4& p = *pPlayer->GetPosition();
                const Vector4& e = *pEnemy->GetPosition();
                // Key set i moves at the camera's heading turned by i * 45 degrees.
                f32 fTurn = std::atan2(e.x - p.x, e.z - p.z) - fHeading;
                const f32 kStep = 3.14159265f / 4.0f;
                s32 i = static_cast<s32>(std::lround(fTurn / kStep)) % 8;
                hold(i < 0 ? i + 8 : i);
                return false;
            },
            900);
        hold(-1);
        RunFramePass();
        pPlayer->FaceCharacter(pEnemy);
        return b;
    }
    static f32 Distance(CCast* a, CCast* b)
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
    CStoryPlayable* pPlayer = dynamic_cast<CStoryPlayable*>(pLeader);
    ASSERT_NE(pPlayer, nullptr);
    // The first press starts the string's first step, which launches an
    // attack object; the enemy takes the leader's hit and its HP falls.
    // (The two bodies may shove each other off at the start of the swing:
    // the leader steps up again and swings again, a bounded number of times.)
    CAtkCtrl* pAtk = pLeader->GetAtkCtrl();
    const u32 uSerial = pAtk->GetAttackSerial();
    bool bHeld = false;
    bool bAttacked = false;
    bool bHit = false;
    for (int nTry = 0; nTry < 8 && !bHit; ++nTry) {
        RunUntil([&] { return pLeader->GetActionCat() == 0; }, 120);
        WalkTo(pPlayer, pEnemy);  // the enemy may keep away a while: the loop tries again
        m_input.Apply({plat::InputEventKind::KEY_DOWN, AttackKey()});
        RunFramePass();
        m_input.Apply({plat::InputEventKind::KEY_UP, AttackKey()});
        bHit = RunUntil(
            [&] {
                bAttacked = bAttacked || pLeader->IsAction(3, -1);
                bHeld = bHeld || pAtk->GetHeldCount() > 0;
                return pAtk->GetTotalDamage() > 0.0f;  // the leader's own hit (the partner fights too)
            },
            40);
    }
    EXPECT_TRUE(bAttacked) << "action " << pLeader->GetActionCat();
    EXPECT_NE(pAtk->GetAttackSerial(), uSerial);
    EXPECT_TRUE(bHeld) << "an attack object was launched";
    ASSERT_TRUE(bHit) << "distance " << Distance(pLeader, pEnemy) << " HP " << pEnemy->GetHp();
    const auto hurt = [&] {
        for (s32 k = 0; k < ENEMY_SLOTS; ++k) {
            CCharacter* p = enemies.GetSlot(k)->GetCharacter();
            if (p != nullptr && p->GetHp() < fFullHp) {
                return true;
            }
        }
        return false;
    };
    // The damage taken lands on the enemy's HP in its next update.
    EXPECT_TRUE(RunUntil(hurt, 10)) << "an enemy's HP fell";
    // Keep attacking until the enemy falls.
    // Its brain may step away: each try walks back to it (or gives up
    // walking after the bound) and swings.
    for (int i = 0; i < 120 && !pEnemy->IsDead(); ++i) {
        WalkTo(pPlayer, pEnemy);
        PressAttack();
        RunUntil([] { return false; }, 6);
    }
    ASSERT_TRUE(pEnemy->IsDead()) << "HP " << pEnemy->GetHp() << " of " << fFullHp;
}
