// The tower flow from a floor's fight on, driven frame by frame by scripted
// stages and scenes: each case starts a floor and ends when the flow goes
// back to reloading the tower menu (logged as "reload:<floor>", " goal" with
// the goal marker) or ends the tower.
#include "flow/tower_flow.h"
#include "flowkit/flow_fixture.h"
#include "stage/actstage.h"

namespace flowtest {
namespace {

// The tower with the floor chosen and the party the menu sets, from the
// stage sub-state.
int TowerFromStage(CTask* pTask)
{
    if (pTask->GetStep() == TOWER_FLOW_STEP_START) {
        TowerInit();
        SetGameMode(GAME_MODE_TOWER);
        SetPartyCount(2);
        SetPartyMember(0, 0, 0);
        SetPartyMember(1, 1, 0);
        pTask->SetStep(TOWER_FLOW_STEP_STATES);  // before the entry, which may end the flow
        EnterTowerState(pTask, TOWER_STATE_STAGE);
        return 0;
    }
    if (pTask->GetStep() == TOWER_FLOW_STEP_STATES && GetTowerFlowState().iState == TOWER_STATE_RELOAD) {
        const TowerFlowState state = GetTowerFlowState();
        Log("reload:" + std::to_string(state.iFloor) + (state.bGoal ? " goal" : ""));
        return EndFlowTask(pTask);
    }
    return TowerTaskProc(pTask);
}

class TowerFlowTest : public FlowTest {
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        std::vector<QuestDesc> floors;
        for (s32 f = 0; f < 50; ++f) {
            QuestDesc quest{};
            quest.name = Fmt("floor%02d", f);
            floors.push_back(quest);
        }
        QuestDesc colosseum{};
        colosseum.name = "colosseum00";
        floors.push_back(colosseum);
        Quests(floors);
        Events({{"adv506_02", 0, 6}, {"adv506_02_n00", 0, 6}, {"adv506_03", 0, 6}});
    }
    static void AllButOneAtTheTop()
    {
        for (s32 c = 1; c < CHARA_COUNT; ++c) {
            RaiseBestTowerFloor(c, 50);
        }
    }
    void Floor(s32 iFloor)
    {
        SetTowerFloor(iFloor);
        Start(&TowerFromStage);
    }
};

}  // namespace

// Floor 50 cleared while another character is below it: achievement 9 only,
// back to the menu at the top floor with the goal marker.
TEST_F(TowerFlowTest, TopFloorWithOthersBelowReturnsToTheMenu)
{
    S().stages = {{STAGE_RESULT_CLEAR, 50}};
    Floor(50);
    EXPECT_EQ(RunToEnd(), (Log_t{"stage:floor49", "reload:50 goal"}));
    EXPECT_TRUE(IsAchievementUnlocked(TOWER_ACHIEVEMENT_TOP_FLOOR));
    EXPECT_FALSE(IsAchievementUnlocked(TOWER_ACHIEVEMENT_ALL_AT_TOP));
    EXPECT_EQ(GetGameMode(), GAME_MODE_TOWER);
}

// The last character reaching floor 50: achievement 4, the goal scene (the
// first time only, raising the pair values), the staff roll, the tower
// unlocks with their notices and the save question.
TEST_F(TowerFlowTest, LastCharacterAtTheTopPlaysTheGoalSequence)
{
    AllButOneAtTheTop();
    RaiseBestTowerFloor(0, 50);  // the stage raised it
    SetTowerCleanMarker(true);
    S().stages = {{STAGE_RESULT_CLEAR, 50}};
    S().answers = {true, true};
    S().saves = {SAVE_RESULT_FAILED, SAVE_RESULT_DONE};
    const s32 iPairBefore = GetPairValue(0, 1);
    Floor(50);
    EXPECT_EQ(RunToEnd(), (Log_t{"stage:floor49", "scene:adv506_03#6", "movie:ENDING/STAFFROLL", "notices:2",
                                 "system-save", "ask:2", "save:2", "ask:2", "save:1"}));
    EXPECT_TRUE(IsAchievementUnlocked(TOWER_ACHIEVEMENT_TOP_FLOOR));
    EXPECT_TRUE(IsAchievementUnlocked(TOWER_ACHIEVEMENT_ALL_AT_TOP));
    EXPECT_EQ(Cheats(), (std::vector<s32>{3, 4}));
    EXPECT_TRUE(GetFlag("ACCE114"));
    EXPECT_GT(GetPairValue(0, 1), iPairBefore);
}

TEST_F(TowerFlowTest, GoalSceneOnlyTheFirstTime)
{
    AllButOneAtTheTop();
    RaiseBestTowerFloor(0, 50);
    SetFlag("adv506_03", 1);
    SetCheatFlag(3, 1);
    SetCheatFlag(4, 1);
    S().stages = {{STAGE_RESULT_CLEAR, 50}};
    const s32 iPairBefore = GetPairValue(0, 1);
    Floor(50);
    EXPECT_EQ(RunToEnd(), (Log_t{"stage:floor49", "movie:ENDING/STAFFROLL", "notices:0", "ask:2"}));
    EXPECT_EQ(GetPairValue(0, 1), iPairBefore);
}

// A failed floor plays "adv506_02", and once that is seen the leader's own
// failure scene; other results go straight back to the menu.
TEST_F(TowerFlowTest, FirstFailurePlaysTheCommonScene)
{
    S().stages = {{STAGE_RESULT_FAILED, 3}};
    Floor(3);
    EXPECT_EQ(RunToEnd(), (Log_t{"stage:floor02", "scene:adv506_02#6", "reload:3"}));
}

TEST_F(TowerFlowTest, LaterFailuresPlayTheLeadersScene)
{
    SetFlag("adv506_02", 1);
    S().stages = {{STAGE_RESULT_FAILED, 3}};
    Floor(3);
    EXPECT_EQ(RunToEnd(), (Log_t{"stage:floor02", "scene:adv506_02_n00#6", "reload:3"}));
}

TEST_F(TowerFlowTest, OtherOutcomesGoBackToTheMenu)
{
    S().stages = {{0, 3}};
    Floor(3);
    EXPECT_EQ(RunToEnd(), (Log_t{"stage:floor02", "reload:3"}));
}

TEST_F(TowerFlowTest, FloorFromTheStageIsHeldToTheTower)
{
    S().stages = {{STAGE_RESULT_CLEAR, 77}};
    Floor(50);
    EXPECT_EQ(RunToEnd(), (Log_t{"stage:floor49", "reload:50"}));
    EXPECT_FALSE(IsAchievementUnlocked(TOWER_ACHIEVEMENT_TOP_FLOOR));
}

TEST_F(TowerFlowTest, WithoutTheStageTheTowerEnds)
{
    FlowChildTasks noStage = ScriptedChildren();
    noStage.pfnStage = nullptr;
    SetFlowChildTasks(&noStage);
    Floor(3);
    EXPECT_EQ(RunToEnd(20), Log_t{});
}

}  // namespace flowtest
