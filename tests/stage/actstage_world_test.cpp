// The game's own answers to the stage's commands that keep the party's
// records after a clear.
#include <gtest/gtest.h>

#include "data/game_data.h"
#include "data/game_state.h"
#include "data/scenario_tables.h"
#include "stage/actstage.h"
#include "stage/actstage_world.h"
#include "stage/actui_ctrl.h"
#include "system/name_hash.h"
#include "system/root_task.h"
#include "system/seq_table.h"
#include "system/startup_keys.h"
#include "tools/scenario_table_writer.h"

namespace {

class StageWorldRecordsTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset()
    {
        ClearParty();
        InitGameData(false);
        SetTowerCleanMarker(false);
    }
    static void SetTwoMembers(s32 iA, s32 iB)
    {
        SetPartyCount(2);
        SetPartyMember(0, iA, 0);
        SetPartyMember(1, iB, 1);
    }
};

}  // namespace

TEST_F(StageWorldRecordsTest, ClearRaisesEveryMembersBestFloorAndThePairCounter)
{
    SetTwoMembers(1, 2);
    CActStageWorld& w = GetGameStageWorld();
    const s32 iPair = GetPairValue(1, 2);
    w.Do(STAGE_DO_PARTY_TOWER_BEST, 7);
    w.Do(STAGE_DO_PARTY_TOWER_BEST, 3);  // never lowered
    w.Do(STAGE_DO_PARTY_PAIR_COUNT);
    EXPECT_EQ(GetCharaTowerFloor(1), 7);
    EXPECT_EQ(GetCharaTowerFloor(2), 7);
    EXPECT_EQ(GetCharaTowerFloor(0), 0);
    EXPECT_EQ(GetPairValue(1, 2), iPair + 1);

    // One member: no pair to count.
    SetPartyCount(1);
    w.Do(STAGE_DO_PARTY_PAIR_COUNT);
    EXPECT_EQ(GetPairValue(1, 2), iPair + 1);
}

TEST_F(StageWorldRecordsTest, StoredEntriesTakeTheWrittenBackRecordsAndKeepTheOutfit)
{
    SetTwoMembers(3, 4);
    GetCharaData(4)->aForms[0].iLevel = 42;
    CharaRecord copy{};
    CopyPartyRecord(1, &copy);
    ASSERT_NE(copy.aForms[0].iLevel, 42);
    GetGameStageWorld().Do(STAGE_DO_PARTY_STORE_ENTRIES);
    CopyPartyRecord(1, &copy);
    EXPECT_EQ(copy.aForms[0].iLevel, 42);
    EXPECT_EQ(GetPartyCharaId(1), 4);
    EXPECT_EQ(GetPartyOutfit(1), 1);
}

TEST_F(StageWorldRecordsTest, OnlyTheTowersTopFloorRecordsTheAccessoryClear)
{
    const struct {
        s32 iKind;
        s32 iFloor;
        bool bMarker;
    } kCases[] = {
        {STAGE_GAME_TOWER, 50, true},
        {STAGE_GAME_TOWER, 49, false},
        {STAGE_GAME_STORY, 50, false},
        {STAGE_GAME_VS, 50, false},
    };
    for (const auto& c : kCases) {
        SetTowerCleanMarker(!c.bMarker);
        RecordStageAccessory(c.iKind, c.iFloor);
        EXPECT_EQ(GetTowerCleanMarker(), c.bMarker) << "kind " << c.iKind << " floor " << c.iFloor;
    }
}

TEST(StageWorldServices, CaptureStateAndBackCameraFieldOfView)
{
    CActStageWorld& w = GetGameStageWorld();
    w.Do(STAGE_DO_CAPTURE_STATE, 1);
    EXPECT_EQ(GetCaptureDrawMode(), 1);
    w.Do(STAGE_DO_CAPTURE_STATE, 3);
    EXPECT_EQ(GetCaptureDrawMode(), 1) << "a word outside 0..2 is ignored";
    w.Do(STAGE_DO_CAPTURE_STATE, 0);
    EXPECT_EQ(GetCaptureDrawMode(), 0);

    CBackCamera* pBack = GetActStage().m_cCameraMgr.GetBackCamera();
    pBack->SetFov(1.0f);
    w.Do(STAGE_DO_BACK_CAMERA_FOV);
    EXPECT_FLOAT_EQ(pBack->GetFov(), 0.6981317f);
}

// The stage's "first and second story quest" (an immediate retry after a
// defeat, the opening line) are the quest table's first two rows, whatever
// number their board shows: here the first row shows 3 and the third 0.
TEST(StageWorldServices, TheFirstTwoStoryQuestsAreTheTablesFirstTwoRows)
{
    std::vector<QuestDesc> quests(3);
    quests[0] = {.name = "q1_00", .iNumber = 3};
    quests[1] = {.name = "q2_05", .iNumber = 2};
    quests[2] = {.name = "q1_01", .iNumber = 0};
    std::vector<u8> table = WriteQuestTable(quests);
    BindQuestTable(table.data(), table.size());
    SetGameMode(0);
    const struct {
        s32 iQuest;
        s32 iAnswer;
    } kCases[] = {{0, 0}, {1, 1}, {2, 2}, {-1, 2}};
    for (const auto& c : kCases) {
        SetCurQuest(c.iQuest);
        EXPECT_EQ(GetGameStageWorld().Ask(STAGE_ASK_STORY_QUEST_NO), c.iAnswer) << "quest " << c.iQuest;
    }
    SetCurQuest(-1);
    BindQuestTable(nullptr, 0);
}

// The scene mode plays whatever canned scene its key names: the won boss
// scene ("BossEvent2", kept for the won outcome) as well as those for any
// form.
TEST(StageWorldServices, SceneModeFindsEveryCannedSceneByItsKey)
{
    InitStartupTables();
    CActStageWorld& w = GetGameStageWorld();
    const CSeqEntry* pTable = GetSeqTable();
    for (s32 i = 0; i < SEQ_TABLE_COUNT; ++i) {
        EXPECT_EQ(w.Ask(STAGE_ASK_SEQ_HAS_SCENE, static_cast<s32>(pTable[i].uKey)), 1) << i;
    }
    EXPECT_EQ(w.Ask(STAGE_ASK_SEQ_HAS_SCENE, static_cast<s32>(CalcNameHash("no_such_scene"))), 0);
    EXPECT_EQ(w.Ask(STAGE_ASK_SEQ_HAS_SCENE, 0), 0);
}

// In real time the draw thread and the stage's calculation take turns in no
// fixed order: two draws may come between two calculations, or two
// calculations between two draws. Every draw shows what the last calculation
// gathered (an enemy's point and the leader's arrow): never an empty map,
// never a point twice.
TEST(StageWorldServices, TheMiniMapShowsTheLastCalculationsPointsInEveryDraw)
{
    CActStageWorld& w = GetGameStageWorld();
    ActUiCtrl::ClearMapPoints();
    ResetMiniMapMarkers();
    SetMiniMapPlayerPos(Vector4(5.0f, 0.0f, 6.0f, 1.0f));
    const auto Calculation = [&w](f32 fEnemyX) {
        w.Do(STAGE_DO_MAP_LISTS_CLEAR);
        ActUiCtrl::AddMapPoint(0, Vector4(fEnemyX, 0.0f, 20.0f, 1.0f));
        AddMiniMapMarker(5.0f, 6.0f, 0);
    };
    const auto Shown = [](s32 nPoints, s32 nArrows, f32 fEnemyX, const char* pszWhen) {
        EXPECT_EQ(ActUiCtrl::GetMapPointCount(), nPoints) << pszWhen;
        EXPECT_EQ(GetMiniMapMarkerCount(), nArrows) << pszWhen;
        ActUiCtrl::MapPoint point{};
        if (nPoints > 0 && ActUiCtrl::GetMapPoint(0, &point)) {
            EXPECT_FLOAT_EQ(point.fX, fEnemyX) << pszWhen;
        }
    };
    Calculation(10.0f);
    w.Do(STAGE_DO_UI_DRAW);
    Shown(1, 1, 10.0f, "after the first draw");
    w.Do(STAGE_DO_UI_DRAW);
    Shown(1, 1, 10.0f, "a second draw before the next calculation");
    Calculation(11.0f);
    Calculation(12.0f);
    w.Do(STAGE_DO_UI_DRAW);
    Shown(1, 1, 12.0f, "two calculations before a draw");
    const Vector4 centre = GetMiniMapPlayerPos();
    EXPECT_FLOAT_EQ(centre.x, 5.0f) << "the emptied lists keep the map centre";
    EXPECT_FLOAT_EQ(centre.z, 6.0f);
    ActUiCtrl::ClearMapPoints();
    ResetMiniMapMarkers();
}
