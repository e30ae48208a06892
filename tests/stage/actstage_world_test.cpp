// The game's own answers to the stage's commands that keep the party's
// records after a clear.
#include <gtest/gtest.h>

#include "data/game_data.h"
#include "data/game_state.h"
#include "stage/actstage.h"
#include "stage/actstage_world.h"
#include "system/name_hash.h"
#include "system/root_task.h"
#include "system/seq_table.h"
#include "system/startup_keys.h"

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
