// The tower and VS flows driven frame by frame by scripted menus, stages
// and scenes.
#include "data/tower_flow.h"
#include "data/vs_flow.h"
#include "data/flows/flow_fixture.h"

namespace flowtest {
namespace {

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
        Events({{"adv506_02", 0, 6}, {"adv506_02_n00", 0, 6}, {"adv506_03", 0, 6}, {"adv401", 0, 7},
                {"adv505_n03_01", 0, 7}});
    }
    static void AllButOneAtTheTop()
    {
        for (s32 c = 1; c < CHARA_COUNT; ++c) {
            RaiseBestTowerFloor(c, 50);
        }
    }
};

using VsFlowTest = TowerFlowTest;

}  // namespace

// Floor 50 cleared while another character is below it: achievement 9 only,
// back to the menu at the top floor with the goal marker.
TEST_F(TowerFlowTest, TopFloorWithOthersBelowReturnsToTheMenu)
{
    S().towerMenu = {50, 1};
    S().stages = {{STAGE_RESULT_CLEARED, 50}};
    Start(&TowerTaskProc);
    EXPECT_EQ(RunToEnd(), (Log_t{"tower-menu:1", "stage:floor49", "tower-menu:50 goal", "music-stop:30"}));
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
    S().towerMenu = {50};
    S().stages = {{STAGE_RESULT_CLEARED, 50}};
    S().answers = {true, true};
    S().saves = {SAVE_RESULT_FAILED, SAVE_RESULT_DONE};
    const s32 iPairBefore = GetPairValue(0, 1);
    Start(&TowerTaskProc);
    EXPECT_EQ(RunToEnd(), (Log_t{"tower-menu:1", "stage:floor49", "scene:adv506_03#6", "movie:ENDING/STAFFROLL",
                                 "notices:2", "system-save", "ask:2", "save:2", "ask:2", "save:1",
                                 "music-stop:30"}));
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
    S().towerMenu = {50};
    S().stages = {{STAGE_RESULT_CLEARED, 50}};
    const s32 iPairBefore = GetPairValue(0, 1);
    Start(&TowerTaskProc);
    EXPECT_EQ(RunToEnd(), (Log_t{"tower-menu:1", "stage:floor49", "movie:ENDING/STAFFROLL", "notices:0", "ask:2",
                                 "music-stop:30"}));
    EXPECT_EQ(GetPairValue(0, 1), iPairBefore);
}

// A failed floor plays "adv506_02", and once that is seen the leader's own
// failure scene; other results go straight back to the menu.
TEST_F(TowerFlowTest, FailureScenes)
{
    S().towerMenu = {3, 3, 3, 1};
    S().stages = {{STAGE_RESULT_FAILED, 3}, {STAGE_RESULT_FAILED, 3}, {0, 3}};
    Start(&TowerTaskProc);
    EXPECT_EQ(RunToEnd(), (Log_t{"tower-menu:1", "stage:floor02", "scene:adv506_02#6", "tower-menu:3",
                                 "stage:floor02", "scene:adv506_02_n00#6", "tower-menu:3", "stage:floor02",
                                 "tower-menu:3", "music-stop:30"}));
}

TEST_F(TowerFlowTest, FloorFromTheStageIsHeldToTheTower)
{
    S().towerMenu = {50, 1};
    S().stages = {{STAGE_RESULT_CLEARED, 77}};
    Start(&TowerTaskProc);
    EXPECT_EQ(RunToEnd(), (Log_t{"tower-menu:1", "stage:floor49", "tower-menu:50", "music-stop:30"}));
    EXPECT_FALSE(IsAchievementUnlocked(TOWER_ACHIEVEMENT_TOP_FLOOR));
}

TEST_F(TowerFlowTest, WithoutTheMenusTheTowerEnds)
{
    ClearLinks();
    Start(&TowerTaskProc);
    EXPECT_EQ(RunToEnd(20), Log_t{});
}

// Fight, a chapter of 10 or more (no scene), a chapter below 10 (its scene),
// then the champion scene and the save question.
TEST_F(VsFlowTest, MenuFightsScenesAndChampion)
{
    S().vsMenu = {{1}, {2, false, 12}, {2, false, 3}, {2, true, 0}};
    S().stages = {{STAGE_RESULT_CLEARED}};
    S().answers = {false, true};
    S().saves = {SAVE_RESULT_DONE};
    Start(&VsTaskProc);
    EXPECT_EQ(RunToEnd(), (Log_t{"banks", "vs-menu:fresh", "stage:colosseum00", "banks", "vs-menu:fight1", "banks",
                                 "vs-menu:scene", "scene:adv505_n03_01#7", "banks", "vs-menu:scene",
                                 "scene:adv401#7", "ask:2", "music-stop:30"}));
    EXPECT_EQ(GetGameMode(), GAME_MODE_VS);
}

TEST_F(VsFlowTest, ChampionWithoutItsSceneStillAsksToSave)
{
    Events({});
    S().vsMenu = {{2, true, 0}};
    S().answers = {true};
    Start(&VsTaskProc);
    EXPECT_EQ(RunToEnd(), (Log_t{"banks", "vs-menu:fresh", "ask:2", "save:1", "music-stop:30"}));
}

TEST_F(VsFlowTest, LeavingTheMenuEndsTheMode)
{
    Start(&VsTaskProc);
    EXPECT_EQ(RunToEnd(), (Log_t{"banks", "vs-menu:fresh", "music-stop:30"}));
    EXPECT_EQ(S().nVsReleases, 1) << "released once, not again by the kill";
}

// Killed from outside while its menus are loaded (the program quitting
// during the VS mode), the flow releases them.
TEST_F(VsFlowTest, AKillWhileLoadedReleasesTheMenus)
{
    Start(&VsTaskProc);
    CTask* pFlow = m_pSwitcher->GetFirstChild();
    ASSERT_NE(pFlow, nullptr);
    for (s32 i = 0; i < 3; ++i) {
        RunTaskFrame();
    }
    ASSERT_EQ(S().nVsReleases, 0);
    pFlow->Kill();
    RunTaskFrame();
    EXPECT_EQ(S().nVsReleases, 1);
}

TEST_F(VsFlowTest, StageOutcome)
{
    struct Row {
        s32 iResult;
        s32 iOutcome;
    };
    for (const Row& row : std::vector<Row>{{1, VS_OUTCOME_AFTER_FIGHT}, {2, VS_OUTCOME_AFTER_FIGHT},
                                           {0, VS_OUTCOME_AFTER_SCENE}, {3, VS_OUTCOME_AFTER_SCENE}}) {
        S().iStageResult = row.iResult;
        RecordVsStageOutcome();
        EXPECT_EQ(GetVsFlowState().iOutcome, row.iOutcome) << row.iResult;
        EXPECT_EQ(GetVsFlowState().iLastStageResult, row.iResult);
    }
}

}  // namespace flowtest
