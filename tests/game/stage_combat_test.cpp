// The booted program fights on the demo data: the party leader steps up to
// the demo enemy, the first attack button launches the ground string's
// attacks and the enemy takes the hits until it falls; once every enemy is
// down the stage is cleared, the result screen shows and the story goes on
// to the world map.
#include <map>
#include <string>

#include "actor/catkctrl.h"
#include "chara/cstoryplayable.h"
#include "game/title_fixture.h"
#include "sound/stage_music.h"
#include "stage/actui_result.h"

namespace {

class StageCombatTest : public TitleFlowTest {
protected:
    // The first key bound to the button of an assignment; -1 when none is.
    static s32 AssignedKey(s32 iAssign)
    {
        s32 aKeys[KEY_SLOT_COUNT] = {};
        const u32 uBit = static_cast<u32>(GetButtonAssign(iAssign));
        for (int b = 0; b < 12; ++b) {
            if (uBit == (1u << b) && GetKeyBinding(b, aKeys)) {
                return aKeys[0];
            }
        }
        return -1;
    }
    // The first attack button (assignment 3) and the lock-on button (4).
    static s32 AttackKey() { return AssignedKey(3); }
    static s32 LockOnKey() { return AssignedKey(4); }
    // A short press of the lock-on key, as a player turns to the enemy in
    // view: released before the hold that recentres the camera instead.
    void PressLockOn()
    {
        m_input.Apply({plat::InputEventKind::KEY_DOWN, LockOnKey()});
        RunFramePass();
        m_input.Apply({plat::InputEventKind::KEY_UP, LockOnKey()});
        RunFramePass();
    }
    // One press of the attack key, held for a single pass.
    void PressAttack()
    {
        m_input.Apply({plat::InputEventKind::KEY_DOWN, AttackKey()});
        RunFramePass();
        m_input.Apply({plat::InputEventKind::KEY_UP, AttackKey()});
        RunFramePass();
    }
    // The demo field's upper floor (z below -300, 100 up) is reached only
    // by the ramp in the middle (x between -100 and 100); beside the ramp
    // the ground drops away. The point to head for from p on the way to e:
    // e itself on the same level, else the ramp's end on p's level, or
    // along the ramp toward e's level.
    static Vector4 RouteTo(const Vector4& p, const Vector4& e)
    {
        const auto level = [](const Vector4& v) { return v.z < -300.0f ? 2 : (v.z > -100.0f ? 0 : 1); };
        const s32 a = level(p);
        const s32 b = level(e);
        if (a == b) {
            return e;
        }
        Vector4 w = e;
        w.x = 0.0f;
        if (a == 1) {
            w.z = b == 2 ? -320.0f : -80.0f;
        } else {
            w.z = a == 0 ? -120.0f : -280.0f;
        }
        return w;
    }
    // Holds the movement keys nearest the way to the enemy (the stick is
    // read against the camera's heading) until it is within reach, then
    // lets go and turns to it with the lock-on button; false when it stays
    // out of reach.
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
                WatchEnemies();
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
                const Vector4 e = RouteTo(p, *pEnemy->GetPosition());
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
        PressLockOn();
        return b;
    }
    // The nearest living enemy to the leader; null when none stands.
    CCharacter* NearestEnemy(CCharacter* pLeader)
    {
        CEnemyMgr& enemies = GetActStage().m_cEnemyMgr;
        CCharacter* pBest = nullptr;
        for (s32 k = 0; k < ENEMY_SLOTS; ++k) {
            CCharacter* p = enemies.GetSlot(k)->GetCharacter();
            if (p != nullptr && !p->IsDead() && p->GetHp() > 0.0f &&
                (pBest == nullptr || Distance(pLeader, p) < Distance(pLeader, pBest))) {
                pBest = p;
            }
        }
        return pBest;
    }
    // Notes the enemies that have died since the last look: those brought
    // down by a hit are the party's defeats; one that dropped off the field
    // (put back with no hit points) is not.
    void WatchEnemies()
    {
        CEnemyMgr& enemies = GetActStage().m_cEnemyMgr;
        for (s32 k = 0; k < ENEMY_SLOTS; ++k) {
            CCharacter* p = enemies.GetSlot(k)->GetCharacter();
            if (p != nullptr && p->IsDead() && m_fell.count(p) == 0) {
                m_fell[p] = p->Core().bFellOut != 0;
            }
        }
    }
    s32 CountDefeated() const
    {
        s32 n = 0;
        for (const auto& [p, bFell] : m_fell) {
            n += bFell ? 0 : 1;
        }
        return n;
    }
    std::map<CCharacter*, bool> m_fell;  // every dead enemy seen: true when it fell off
    // Walks to and strikes the nearest enemy until the stage leaves its
    // play (the mission is cleared or lost); false when the bound runs out.
    bool FightUntilPlayEnds(CStoryPlayable* pPlayer, int iSwings)
    {
        CActStage& s = GetActStage();
        const auto note = [&] {
            WatchEnemies();
            return s.m_nMode != STAGE_MODE_PLAY;
        };
        // A fight takes some hundreds of passes; a leader that can no longer
        // reach anyone must not walk on for hours.
        const int iEnd = m_iPasses + kFightPasses;
        for (int i = 0; i < iSwings && !note() && m_iPasses < iEnd; ++i) {
            CCharacter* pEnemy = NearestEnemy(pPlayer);
            if (pEnemy == nullptr) {
                RunUntil(note, 10);
                continue;
            }
            WalkTo(pPlayer, pEnemy);
            PressAttack();
            RunUntil(note, 6);
        }
        return note();
    }
    static constexpr int kFightPasses = 6000;
    // Where the living enemies stand from the leader, and how they fare.
    std::string DescribeEnemies(CCharacter* pLeader)
    {
        std::string s;
        CEnemyMgr& enemies = GetActStage().m_cEnemyMgr;
        for (s32 k = 0; k < ENEMY_SLOTS; ++k) {
            CCharacter* p = enemies.GetSlot(k)->GetCharacter();
            if (p != nullptr && !p->IsDead()) {
                const Vector4& e = *p->GetPosition();
                s += "[slot " + std::to_string(k) + " HP " + std::to_string(p->GetHp()) + " at " +
                     std::to_string(e.x) + "," + std::to_string(e.y) + "," + std::to_string(e.z) + " distance " +
                     std::to_string(Distance(pLeader, p)) + "]";
            }
        }
        const Vector4& l = *pLeader->GetPosition();
        return s + " leader at " + std::to_string(l.x) + "," + std::to_string(l.y) + "," + std::to_string(l.z);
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
    ASSERT_GE(LockOnKey(), 0) << "assignment " << GetButtonAssign(4);
    CCharacter* pLeader = GetLeaderCharacter();
    ASSERT_NE(pLeader, nullptr);
    CEnemyMgr& enemies = GetActStage().m_cEnemyMgr;
    ASSERT_TRUE(RunUntil([&] { return enemies.CountLiving() >= 1; }, 600));
    CCharacter* pEnemy = enemies.GetSlot(0)->GetCharacter();
    ASSERT_NE(pEnemy, nullptr);
    const f32 fFullHp = pEnemy->GetHp();
    ASSERT_GT(fFullHp, 0.0f);
    EXPECT_EQ(fFullHp, pEnemy->GetMaxHp()) << "it enters at full health";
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
    // Each enemy against its own full HP (the enemies need not share one).
    const auto hurt = [&] {
        for (s32 k = 0; k < ENEMY_SLOTS; ++k) {
            CCharacter* p = enemies.GetSlot(k)->GetCharacter();
            if (p != nullptr && p->GetHp() < p->GetMaxHp()) {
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
    const int iEnd = m_iPasses + kFightPasses;
    for (int i = 0; i < 120 && !pEnemy->IsDead() && m_iPasses < iEnd; ++i) {
        WalkTo(pPlayer, pEnemy);
        PressAttack();
        RunUntil([] { return false; }, 6);
    }
    ASSERT_TRUE(pEnemy->IsDead()) << "HP " << pEnemy->GetHp() << " of " << fFullHp << " distance "
                                  << Distance(pLeader, pEnemy);
}

TEST_F(StageCombatTest, ClearingTheStageShowsTheResultAndReturnsToTheMap)
{
    ASSERT_GE(ReachPressStart(), 0);
    ASSERT_EQ(EnterStagePlay(), "");
    ASSERT_GE(AttackKey(), 0);
    ASSERT_GE(LockOnKey(), 0);
    CStoryPlayable* pPlayer = dynamic_cast<CStoryPlayable*>(GetLeaderCharacter());
    ASSERT_NE(pPlayer, nullptr);
    CActStage& s = GetActStage();
    ASSERT_TRUE(RunUntil([&] { return s.m_cEnemyMgr.CountLiving() >= 1; }, 600));
    ASSERT_TRUE(RunUntil([&] { return s.m_nMode == STAGE_MODE_PLAY; }, 600)) << "mode " << s.m_nMode;

    // Every enemy falls: the mission is cleared and the fight ends in a win.
    ASSERT_TRUE(FightUntilPlayEnds(pPlayer, 400))
        << "living " << s.m_cEnemyMgr.CountLiving() << " mode " << s.m_nMode << " " << DescribeEnemies(pPlayer);
    const s32 nDefeated = CountDefeated();
    EXPECT_GE(nDefeated, 1);
    EXPECT_EQ(s.m_nMode, STAGE_MODE_FIGHT_END);
    EXPECT_EQ(s.m_cEnemyMgr.CountLiving(), 0);
    EXPECT_TRUE(s.m_cEventCtrl.TestStateFlag(EVENT_FLAG_MISSION_COMPLETE));
    EXPECT_FALSE(s.m_cEventCtrl.TestStateFlag(EVENT_FLAG_MISSION_FAILED));

    // The clear jingle and the clear effect run out, the clear scene plays
    // and the stage comes to its clear mode with the result screen up.
    const std::string sQuest = GetQuestName(-1) != nullptr ? GetQuestName(-1) : "";
    ASSERT_FALSE(sQuest.empty());
    EXPECT_FALSE(GetFlag(sQuest.c_str()));
    const bool bClear = RunUntil([&] { return s.m_nMode == STAGE_MODE_CLEAR; }, 60 * 60);
    ASSERT_TRUE(bClear) << "mode " << s.m_nMode << " step " << s.m_nModeStep << " jingle "
                        << IsQuestJinglePlaying() << " effect " << static_cast<s32>(s.m_anModeCounter[0]);
    EXPECT_EQ(g_nStageResult, STAGE_RESULT_CLEAR);
    ActUiCtrl::CResult& result = ActUiCtrl::GetResult();
    ASSERT_TRUE(RunUntil([&] { return result.GetState() == ActUiCtrl::RESULT_STATE_TOTALS; }, 60 * 30))
        << "result state " << result.GetState() << " clear step " << s.m_nModeStep;
    // The totals the player reads: the leader's damage and the defeated count.
    EXPECT_TRUE(result.AreLayoutsVisible());
    EXPECT_TRUE(result.IsBackgroundVisible());
    EXPECT_GT(result.GetTotalDamage(), 0.0f);
    EXPECT_EQ(result.GetTotal(2), nDefeated) << m_fell.size() << " enemies died";
    EXPECT_FALSE(result.IsFinished());
    // The screen waits on the totals until decide.
    RunUntil([] { return false; }, 30);
    EXPECT_EQ(result.GetState(), ActUiCtrl::RESULT_STATE_TOTALS);

    // Decide moves on to the experience gained; decide again closes the screen.
    Tap(plat::KEY_K);
    EXPECT_GT(result.GetState(), ActUiCtrl::RESULT_STATE_TOTALS);
    ASSERT_TRUE(RunUntil([&] { return result.GetState() == ActUiCtrl::RESULT_STATE_WAIT_END; }, 60 * 20))
        << "result state " << result.GetState();
    Tap(plat::KEY_K);
    ASSERT_TRUE(RunUntil([&] { return result.IsFinished(); }, 60 * 10)) << "result state " << result.GetState();

    // The stage ends in a clear: the story records the quest as cleared and
    // takes the player back to the world map, up to its menu or its board.
    const bool bMap = RunUntil(
        [] {
            const s32 iStep = GetWorldMapTaskState().iStep;
            return GetActStage().m_pStageTask == nullptr && (iStep == WORLD_STEP_MENU || iStep == WORLD_STEP_BOARD);
        },
        60 * 60);
    ASSERT_TRUE(bMap) << "scene " << GetCurrentScene() << " stage task " << (s.m_pStageTask != nullptr)
                      << " map step " << GetWorldMapTaskState().iStep;
    EXPECT_EQ(GetCurrentScene(), SCENE_STORY);
    EXPECT_TRUE(GetFlag("Quest_Clear"));
    EXPECT_TRUE(GetFlag(sQuest.c_str())) << sQuest;
}
