/*
 * Checks the state of a running game: tower floor, current quest, mode, party, the values a stage
 * hands over, the mini map and a table of display codes. The fixture binds a quest table of its
 * own and begins in story mode on quest 0 with no party. Many answers depend on the mode and the
 * current quest together, so the tests set those two before they ask. Party slots hold copies of
 * character records, taken when a member is set.
 */
#include <cstring>
#include <string>

#include "save_fixture.h"

// Adds a known quest table to SaveTest. The story quest's index is kept, as its place depends on
// how many tower floors come before it.
class GameStateTest : public SaveTest {
protected:
    void SetUp() override
    {
        SaveTest::SetUp();
        // Quest 0 "q1_00"; 1..50 the tower floors "floor00".."floor49";
        // then "q3_06" and a quest that forbids retiring.
        std::vector<QuestDesc> quests;
        quests.push_back({.name = "q1_00", .iStageKind = 1, .iMissionKind = 3});
        // The leading quest shifts the floors by one, so floor n is quest n while its name counts
        // from 0: floor 50 is quest 50, "floor49".
        for (int i = 0; i < 50; ++i) {
            char szName[32];
            std::snprintf(szName, sizeof(szName), "floor%02d", i);
            quests.push_back({.name = szName, .iStageKind = 0, .iMissionKind = 5});
        }
        // Read before the push, so it is the index the next quest will get: 1 + 50 = 51.
        m_iLastStory = static_cast<s32>(quests.size());
        quests.push_back({.name = "q3_06", .iStageKind = 4, .iMissionKind = 9});
        Quests(quests);
        ClearParty();
        SetGameMode(GAME_MODE_STORY);
        SetCurQuest(0);
    }

    s32 m_iLastStory = -1;
};

// Setting a floor also picks its quest. Floors above 50 are held at 50, so 60 ends on "floor49".
TEST_F(GameStateTest, TowerFloorSelectsItsQuest)
{
    SetTowerFloor(60);
    EXPECT_EQ(GetTowerFloor(), 50);
    EXPECT_EQ(GetCurQuest(), 50);  // "floor49"
    SetGameMode(GAME_MODE_TOWER);
    EXPECT_TRUE(IsTowerLastFloor());
    EXPECT_TRUE(IsFinalStage());
    SetTowerFloor(3);
    EXPECT_EQ(GetCurQuest(), 3);   // "floor02"
    EXPECT_FALSE(IsTowerLastFloor());
    EXPECT_EQ(GetCurMissionKind(), 5);

    // The floor is 50 again and the mode still the tower, yet without its quest it no longer
    // counts as the last floor.
    BindQuestTable(nullptr, 0);  // no table: no quest, and no last floor
    SetTowerFloor(50);
    EXPECT_EQ(GetCurQuest(), -1);
    EXPECT_FALSE(IsTowerLastFloor());
}

// The same quest is asked about under different modes. Its ban on retiring and its place as the
// last story quest hold in story mode and not in the tower.
TEST_F(GameStateTest, QuestRulesDependOnTheMode)
{
    SetCurQuest(m_iLastStory);
    EXPECT_FALSE(CanRetireHere());  // stage rule 4 in story mode
    EXPECT_TRUE(IsStoryLastQuest());
    EXPECT_TRUE(IsFinalStage());
    EXPECT_EQ(GetCurMissionKind(), 9);

    SetGameMode(GAME_MODE_TOWER);
    EXPECT_TRUE(CanRetireHere());
    EXPECT_FALSE(IsStoryLastQuest());
    EXPECT_FALSE(IsFinalStage());

    SetGameMode(GAME_MODE_VS);
    // In this mode the quest's own kind, 9, is not used. The enemy set works the other way round:
    // 7 reads as 0 once the mode is the tower.
    EXPECT_EQ(GetCurMissionKind(), 0);
    SetVsEnemySet(7);
    EXPECT_EQ(GetVsEnemySet(), 7);
    SetGameMode(GAME_MODE_TOWER);
    EXPECT_EQ(GetVsEnemySet(), 0);

    SetGameMode(GAME_MODE_STORY);
    SetCurQuest(0);
    EXPECT_TRUE(CanRetireHere());
    EXPECT_FALSE(IsStoryLastQuest());
}

TEST_F(GameStateTest, PartyCopiesTheRecordsAndRequestsTheirResources)
{
    SetFormLevelExp(6, 22, 100, true);
    GetCharaData(6)->uPairAttack = 1;
    GetCharaData(6)->iBestTowerFloor = 33;
    // The level and pair attack were set above because the slot takes its copy of the record now.
    SetPartyMember(0, 6, 2);
    SetPartyMember(1, 8, 0);
    SetPartyMember(2, 1, 0);   // no slot 2
    SetPartyMember(1, 10, 0);  // no character 10
    SetPartyCount(2);

    EXPECT_EQ(GetPartyCharaId(0), 6);
    EXPECT_EQ(GetPartyCharaKey(0), CharaFormKey(6, false));
    EXPECT_EQ(GetPartyTransformedKey(0), CharaFormKey(6, true));
    EXPECT_EQ(GetPartyOutfit(0), 2);
    EXPECT_EQ(GetPartyCharaId(1), 8);
    EXPECT_EQ(GetPartyCharaId(2), -1);
    // Starts from a mark of -7 in a field beyond the copied part, so an overrun of CopyPartyRecord
    // would show.
    CharaRecord copy{};
    copy.iBestTowerFloor = -7;
    CopyPartyRecord(0, &copy);
    EXPECT_EQ(copy.aForms[1].iLevel, 22);
    EXPECT_EQ(copy.aForms[1].iExp, 100);
    EXPECT_EQ(copy.uPairAttack, 1);
    EXPECT_EQ(copy.iBestTowerFloor, -7);  // beyond the 92 bytes

    // The rank comes from the pair value of the two members: 13 lies in the step from 12 to 14,
    // rank 5.
    GetGameData()->aiPairValues[GetPairIndex(6, 8)] = 13;
    EXPECT_EQ(GetPairRank(), 5);

    RegisterPartyResources();
    ASSERT_EQ(m_sound.m_banks.size(), 2u);
    EXPECT_EQ(m_sound.m_banks[0], CharaFormKey(6, false));
    EXPECT_EQ(m_sound.m_banks[1], CharaFormKey(8, false));

    // One member: slot 1 is not requested.
    m_sound.m_banks.clear();
    // Lowering the count does not empty slot 1, so the request has to go by the count and not by
    // what the slots hold.
    SetPartyCount(1);
    RegisterPartyResources();
    EXPECT_EQ(m_sound.m_banks.size(), 1u);

    SetVsDifficulty(3);
    // Clearing resets the count, the keys and the difficulty and puts the records back to level 1,
    // but leaves the character numbers. Test the count or the key, not the number, to see whether
    // a slot is in use.
    ClearParty();
    EXPECT_EQ(GetPartyCount(), 0);
    EXPECT_EQ(GetPairRank(), 0);
    EXPECT_EQ(GetPartyCharaId(0), 6);  // the number stays
    EXPECT_EQ(GetPartyCharaKey(0), 0u);
    EXPECT_EQ(GetPartyTransformedKey(1), 0u);
    EXPECT_EQ(GetVsDifficulty(), 0);
    CopyPartyRecord(0, &copy);
    EXPECT_EQ(copy.aForms[1].iLevel, 1);
    EXPECT_EQ(copy.aForms[1].aiSpare[2], -1);
}

// Two clears of different reach: ClearStageHandOver drops damage, defeats and the over mark, while
// ResetGameState also empties the form records, the markers, the player position and the clean
// marker.
TEST_F(GameStateTest, StageHandOverAndMiniMap)
{
    FormRecord form{};
    form.iLevel = 40;
    SetStageFormRecord(1, 1, &form);
    SetStageFormRecord(2, 0, &form);
    SetStagePairValue(1, 9);
    SetStageTotalDamage(1234.5f);
    SetStageDefeated(12);
    SetStageOver(true);
    SetTowerCleanMarker(true);
    EXPECT_EQ(GetStageFormRecord(1, 1)->iLevel, 40);
    EXPECT_EQ(GetStageFormRecord(2, 0), nullptr);
    EXPECT_EQ(GetStagePairValue(1), 9);
    EXPECT_EQ(GetStagePairValue(2), 0);

    ClearStageHandOver();  // the totals go, the rest stays
    EXPECT_EQ(GetStageTotalDamage(), 0.0f);
    EXPECT_EQ(GetStageDefeated(), 0);
    EXPECT_FALSE(IsStageOver());
    EXPECT_TRUE(GetTowerCleanMarker());
    EXPECT_EQ(GetStageFormRecord(1, 1)->iLevel, 40);

    AddMiniMapMarker(1.0f, 2.0f, 3);
    AddMiniMapMarker(4.0f, 5.0f, 6);
    // The map holds two markers; the third is dropped and does not replace an older one.
    AddMiniMapMarker(7.0f, 8.0f, 9);
    EXPECT_EQ(GetMiniMapMarkerCount(), 2);
    EXPECT_EQ(GetMiniMapMarker(1)->iValue, 6);
    EXPECT_EQ(GetMiniMapMarker(2), nullptr);
    SetMiniMapPlayerPos(Vector4(1.0f, 2.0f, 3.0f, 4.0f));
    EXPECT_EQ(GetMiniMapPlayerPos().w, 4.0f);

    ResetGameState();
    EXPECT_EQ(GetMiniMapMarkerCount(), 0);
    EXPECT_EQ(GetMiniMapPlayerPos().x, 0.0f);
    EXPECT_FALSE(GetTowerCleanMarker());
    EXPECT_EQ(GetStageFormRecord(1, 1)->iLevel, 0);
    // The full reset calls the game's counters once, and nothing earlier in this test does.
    EXPECT_EQ(m_game.m_calls, "counters;");
}

// The name keeps 19 characters, and null is taken as an empty name.
TEST_F(GameStateTest, StageDataNameIsCut)
{
    SetStageDataName("a_field_name_longer_than_nineteen");
    EXPECT_STREQ(GetStageDataName(), "a_field_name_longer");
    SetStageDataName(nullptr);
    EXPECT_STREQ(GetStageDataName(), "");
}

// Rows 0 to 19 share one set of codes. Row 20 differs: column 7 gives 7, column 8 gives -1, and
// columns 10 and 27 give the column less 2, so 8 and 25. A row or column outside the table gives
// -1.
TEST_F(GameStateTest, ActionDisplayTable)
{
    const s32 aiRow[ACTION_DISPLAY_COLUMNS] = {2, 1, 2, 0, 0, 3, 0, 3, 3, 3, 0, 0, 2, 0,
                                               1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 3, 0, 0};
    for (s32 iRow = 0; iRow < 20; ++iRow) {
        for (s32 iColumn = 0; iColumn < ACTION_DISPLAY_COLUMNS; ++iColumn) {
            ASSERT_EQ(GetActionDisplayCode(iRow, iColumn), aiRow[iColumn]) << iRow << "," << iColumn;
        }
    }
    EXPECT_EQ(GetActionDisplayCode(20, 7), 7);
    EXPECT_EQ(GetActionDisplayCode(20, 8), -1);
    EXPECT_EQ(GetActionDisplayCode(20, 10), 8);
    EXPECT_EQ(GetActionDisplayCode(20, 27), 25);
    EXPECT_EQ(GetActionDisplayCode(21, 0), -1);
    EXPECT_EQ(GetActionDisplayCode(0, 28), -1);
    EXPECT_EQ(GetActionDisplayCode(-1, 0), -1);
}

