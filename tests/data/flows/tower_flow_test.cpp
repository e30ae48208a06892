// The tower flow driven frame by frame by a scripted menu, stages and
// scenes.
#include "data/tower_flow.h"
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
        Events({{"adv506_02", 0, 6}, {"adv506_02_n00", 0, 6}, {"adv506_03", 0, 6}});
    }
    static void AllButOneAtTheTop()
    {
        for (s32 c = 1; c < CHARA_COUNT; ++c) {
            RaiseBestTowerFloor(c, 50);
        }
    }
};

}  // namespace

// Floor 50 cleared while another character is below it: achievement 9 only,
// back to the menu at the top floor with the goal marker.
TEST_F(TowerFlowTest, TopFloorWithOthersBelowReturnsToTheMenu)
{
    S().towerMenu = {50, 1};
    S().stages = {{FLOW_STAGE_CLEARED, 50}};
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
    S().stages = {{FLOW_STAGE_CLEARED, 50}};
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
    S().stages = {{FLOW_STAGE_CLEARED, 50}};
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
    S().stages = {{FLOW_STAGE_FAILED, 3}, {FLOW_STAGE_FAILED, 3}, {0, 3}};
    Start(&TowerTaskProc);
    EXPECT_EQ(RunToEnd(), (Log_t{"tower-menu:1", "stage:floor02", "scene:adv506_02#6", "tower-menu:3",
                                 "stage:floor02", "scene:adv506_02_n00#6", "tower-menu:3", "stage:floor02",
                                 "tower-menu:3", "music-stop:30"}));
}

TEST_F(TowerFlowTest, FloorFromTheStageIsHeldToTheTower)
{
    S().towerMenu = {50, 1};
    S().stages = {{FLOW_STAGE_CLEARED, 77}};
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

}  // namespace flowtest
