// The booted program fights on the demo data: the party leader steps up to
// the demo enemy and turns to it with the lock-on button, the first attack
// button launches the ground string's
// attacks and the enemy takes the hits until it falls; once every enemy is
// down the stage is cleared, the result screen shows and the story goes on
// to the world map.
#include "app/game/title_fixture.h"
#include "sound/stage_music.h"
#include "stage/actui_result.h"

namespace {

class StageCombatTest : public StageFightTest {};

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
    const f32 fFullHp = pEnemy->GetMaxHp();
    ASSERT_GT(fFullHp, 0.0f);
    EXPECT_EQ(pEnemy->GetHp(), fFullHp) << "it enters at its full HP";
    CStoryPlayable* pPlayer = dynamic_cast<CStoryPlayable*>(pLeader);
    ASSERT_NE(pPlayer, nullptr);
    // The first press starts the string's first step, which launches an
    // attack object; the enemy takes the leader's hit and its HP falls.
    // (The two bodies may shove each other off at the start of the swing:
    // the leader steps up again and swings again, a bounded number of times.)
    // The lock-on button turns the leader to the enemy in view: step up to
    // it, turn aside with the stick until facing well off it, then (before
    // the camera swings round behind the new heading) a short press.
    ASSERT_TRUE(RunUntil([&] { return pLeader->GetActionCat() == 0; }, 300));
    WalkTo(pPlayer, pEnemy);
    const s32 iSide = KeySetToward(*pLeader->GetPosition(), *pEnemy->GetPosition());
    ASSERT_GE(iSide, 0);
    HoldKeySet((iSide + 1) % 8);
    RunUntil([&] { return FacingError(pLeader, pEnemy) > 0.5f; }, 30);
    HoldKeySet(-1);
    RunUntil([&] { return pLeader->GetActionCat() == 0; }, 120);
    const f32 fOff = FacingError(pLeader, pEnemy);
    EXPECT_GT(fOff, 0.5f) << "the stick turned the leader";
    // It faces the enemy the lock-on picked (one in view, near and ahead),
    // up to that enemy's own steps since. A press may go unread (as an
    // attack press may): a few presses are allowed.
    const auto facing = [&] {
        f32 f = 10.0f;
        for (s32 k = 0; k < ENEMY_SLOTS; ++k) {
            CCharacter* p = enemies.GetSlot(k)->GetCharacter();
            if (p != nullptr && !p->IsDead()) {
                f = std::min(f, FacingError(pLeader, p));
            }
        }
        return f;
    };
    const bool bInView = GetActStage().m_cCameraMgr.FindLockOnTarget() != nullptr;
    int nPresses = 0;
    for (; nPresses < 4 && facing() > 0.15f; ++nPresses) {
        PressLockOn();
    }
    EXPECT_LT(facing(), 0.15f) << "off by " << fOff << " before " << nPresses << " lock-on presses, distance "
                               << Distance(pLeader, pEnemy) << ", an enemy in view " << bInView;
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
    EXPECT_TRUE(pEnemy->IsDead()) << "HP " << pEnemy->GetHp() << " of " << fFullHp << " distance "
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
    // The jingle plays on the passes: a minute of them at most.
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

// The party's changes by the buttons alone: the heavy button (the second
// attack button) wears the leader's costume through its stages, and the
// broken costume fills half the gauge; the transformation chord then
// brings the leader's second form onto the field, the chord again takes it
// back, and the swap button hands the field to the partner.
TEST_F(StageCombatTest, TheButtonsTransformAndSwapTheLeader)
{
    ASSERT_GE(ReachPressStart(), 0);
    ASSERT_EQ(EnterStagePlay(), "");
    const s32 iHeavyKey = AssignedKey(2);
    const s32 iDecideKey = AssignedKey(1);
    const s32 iChordKey = AssignedKey(5);
    ASSERT_GE(iHeavyKey, 0);
    ASSERT_GE(iDecideKey, 0);
    ASSERT_GE(iChordKey, 0);
    CActStage& s = GetActStage();
    ASSERT_TRUE(RunUntil([&] { return s.m_nMode == STAGE_MODE_PLAY; }, 600)) << "mode " << s.m_nMode;
    CPartySlot* pFirst = GetPartyMemberSlot(0);
    ASSERT_NE(pFirst, nullptr);
    ASSERT_NE(pFirst->m_apForm[1], nullptr) << "the second form was loaded";
    CStoryPlayable* pLeader = GetLeaderPlayable();
    ASSERT_EQ(pLeader, pFirst->m_apForm[0]);
    ASSERT_EQ(GetPartyMemberCount(), 2);
    ASSERT_LT(pLeader->GetPercentGauge(), 50.0f);
    const auto press = [&](std::initializer_list<s32> keys) {
        for (s32 k : keys) {
            m_input.Apply({plat::InputEventKind::KEY_DOWN, k});
        }
        RunFramePass();
        for (s32 k : keys) {
            m_input.Apply({plat::InputEventKind::KEY_UP, k});
        }
        RunFramePass();
    };
    const auto playing = [&] { return s.m_nMode == STAGE_MODE_PLAY && pLeader->GetActionCat() == 0; };

    // Short of gauge, the chord is refused: nothing changes.
    ASSERT_TRUE(RunUntil(playing, 300));
    press({iChordKey, iDecideKey});
    RunUntil([] { return false; }, 30);
    EXPECT_EQ(pFirst->m_nForm, 0);

    const s32 nLastStage = pLeader->GetStageTable() != nullptr ? pLeader->GetStageTable()->nStages - 1 : -1;
    ASSERT_GT(nLastStage, 0);
    // Six heavy blows spend the demo costume's meter of 60; two more for
    // one the meter refused.
    for (int i = 0; i < 8 && pLeader->GetStage() != nLastStage; ++i) {
        RunUntil(playing, 300);
        press({iHeavyKey});
        RunUntil([&] { return pLeader->GetStage() == nLastStage; }, 60);
    }
    ASSERT_EQ(pLeader->GetStage(), nLastStage) << "action " << pLeader->GetActionCat();
    EXPECT_GE(pLeader->GetPercentGauge(), 50.0f);

    for (int i = 0; i < 4 && pFirst->m_nForm == 0; ++i) {
        RunUntil(playing, 600);
        press({iChordKey, iDecideKey});
        RunUntil([&] { return pFirst->m_nForm == 1; }, 300);
    }
    ASSERT_EQ(pFirst->m_nForm, 1) << "mode " << s.m_nMode;
    EXPECT_EQ(GetLeaderCharacter(), pFirst->m_apForm[1]);
    EXPECT_EQ(GetLeaderCharacter()->GetCharaName(), CharaFormKey(GetPartyCharaId(0), true));
    EXPECT_TRUE(pFirst->m_apForm[1]->IsActive());
    EXPECT_FALSE(pFirst->m_apForm[0]->IsActive());
    EXPECT_TRUE(pFirst->m_apForm[1]->IsTransformed());
    EXPECT_FALSE(pFirst->m_apForm[0]->IsTransformed());
    ASSERT_TRUE(RunUntil([&] { return s.m_nMode == STAGE_MODE_PLAY; }, 600)) << "mode " << s.m_nMode;
    // The transformed form's gauge runs down while it is on the field (a
    // blow it takes fills it again, so it is watched pass by pass).
    const f32 fGauge = pFirst->m_apForm[1]->GetPercentGauge();
    EXPECT_TRUE(RunUntil([&] { return pFirst->m_apForm[1]->GetPercentGauge() < fGauge; }, 60)) << fGauge;

    pLeader = pFirst->m_apForm[1];
    for (int i = 0; i < 4 && pFirst->m_nForm == 1; ++i) {
        RunUntil(playing, 600);
        press({iChordKey, iDecideKey});
        RunUntil([&] { return pFirst->m_nForm == 0; }, 300);
    }
    EXPECT_EQ(pFirst->m_nForm, 0) << "the chord again takes the first form back";
    ASSERT_TRUE(RunUntil([&] { return s.m_nMode == STAGE_MODE_PLAY; }, 600)) << "mode " << s.m_nMode;

    pLeader = pFirst->m_apForm[0];
    for (int i = 0; i < 4 && GetPartyLeaderIndex() == 0; ++i) {
        RunUntil(playing, 600);
        press({plat::KEY_DOWN});
        RunUntil([] { return GetPartyLeaderIndex() == 1; }, 300);
    }
    ASSERT_EQ(GetPartyLeaderIndex(), 1);
    EXPECT_EQ(GetLeaderCharacter(), GetPartyMemberSlot(1)->m_pCurrent);
    EXPECT_EQ(GetPadBrain()->GetChara(), GetLeaderCharacter()) << "the pad drives the new leader";
    EXPECT_FALSE(pLeader->IsActive()) << "the old leader left the field";
}
