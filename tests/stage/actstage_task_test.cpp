// The stage task and its child: steps, load, result, next floor, keys.
#include "actstage_fixture.h"

#include <algorithm>
#include <list>

#include "graphics/crecoverresourcemanager.h"

using namespace stagetest;

TEST_F(ActStageTest, ClearedStageRunsEveryStepAndPostsOneToTheFlow)
{
    StartStage();
    ASSERT_TRUE(RunUntil([] { return GetActStage().m_nChildState == STAGE_STEP_PLAY; }));
    EXPECT_EQ(GetStagePreloadStep(), STAGE_PRELOAD_STEPS);
    EXPECT_EQ(GetStageLoadStep(), 0) << "the mode counters are cleared when play starts";
    // The screen capture's target is given back for a device reset with
    // every other render target (a held one would refuse the reset).
    const TextureEntry* pCapture = GetActStage().m_cScreenTex.GetEntries();
    ASSERT_NE(pCapture, nullptr);
    const std::list<TextureEntry*>& recoverable = GetRecoverResourceManager().GetEntries();
    EXPECT_NE(std::find(recoverable.begin(), recoverable.end(), pCapture), recoverable.end());
    const std::vector<DoEntry> load = m_world.TakeLog();
    // The load's requests in their order, each once.
    const StageDo kOrder[] = {STAGE_DO_BOOT_POOL_CREATE, STAGE_DO_BOOT_PACK_REQUEST, STAGE_DO_UI_LOAD,
                              STAGE_DO_ACT_SE_REQUEST,  STAGE_DO_MODEL_EFFECTS_INIT, STAGE_DO_STAGE_FILE_REQUEST,
                              STAGE_DO_STAGE_FILE_PARSE, STAGE_DO_SCENES_LOAD,      STAGE_DO_PARTY_RESOURCES,
                              STAGE_DO_PARTY_LOAD,       STAGE_DO_FIELD_LOAD,        STAGE_DO_ITEMS_LOAD,
                              STAGE_DO_LOADING_CLOSE,    STAGE_DO_FIELD_BUILD,       STAGE_DO_EVENTS_LOAD,
                              STAGE_DO_CAMERA_START,     STAGE_DO_UI_RESET_STAGE};
    s32 iPrev = -1;
    for (StageDo eOp : kOrder) {
        const s32 i = FindOp(load, eOp);
        EXPECT_GT(i, iPrev) << "op " << eOp;
        iPrev = i;
    }

    // Free play, then the mission completes.
    ASSERT_TRUE(RunUntil([] { return GetActStage().m_nMode == STAGE_MODE_PLAY; }));
    EXPECT_TRUE(IsFieldVisible());
    m_world.SetEventBit(13, true);
    ASSERT_TRUE(RunUntil([] { return GetActStage().m_nChildState == STAGE_STEP_WAIT; }, 2000));
    EXPECT_EQ(GetStageResult(), STAGE_RESULT_CLEAR);
    const std::vector<s32> kRoad = {STAGE_MODE_INTRO, STAGE_MODE_PLAY, STAGE_MODE_FIGHT_END, STAGE_MODE_SCENE,
                                    STAGE_MODE_CLEAR};
    EXPECT_EQ(m_modes, kRoad);
    EXPECT_EQ(GetActStage().m_nMode, STAGE_MODE_DONE);
    EXPECT_EQ(m_world.m_uLastScene, CalcNameHash("demo_clear_single"));
    EXPECT_EQ(m_world.Count(STAGE_DO_UI_START_RESULT), 1);
    EXPECT_FALSE(IsStageCapturePending());
    EXPECT_EQ(m_world.Count(STAGE_DO_MOUSE_BUTTONS_OFF, 0), 1) << "a won fight gives the mouse buttons back";

    // The wait is 1.5 s of scaled frame units.
    int iFrames = 0;
    while (!StageTaskEnded() && iFrames < 200) {
        Frame();
        ++iFrames;
    }
    ASSERT_TRUE(StageTaskEnded());
    EXPECT_GE(iFrames, 90);
    EXPECT_LE(iFrames, 95);
    EXPECT_EQ(Flow().iPosted, 1);
    EXPECT_EQ(GetStageResult(), STAGE_RESULT_CLEAR);
    EXPECT_EQ(m_world.Count(STAGE_DO_PARTY_RELEASE), 1) << "the child's teardown";
    EXPECT_EQ(m_world.Count(STAGE_DO_UI_TERM), 1) << "the stage task's teardown";
    EXPECT_EQ(GetCameraMgr(), nullptr);
}

TEST_F(ActStageTest, TowerGoOnReloadsOnlyTheChildAndFloorFiftyAsksNothing)
{
    SetGameMode(STAGE_GAME_TOWER);
    SetTowerFloor(49);
    m_world.Set(STAGE_ASK_TOWER_ANSWER, 1);
    m_world.Set(STAGE_ASK_PARTY_MIN_LEVEL, 3);
    StartStage();
    ASSERT_TRUE(RunUntil([] { return GetActStage().m_nChildState == STAGE_STEP_PLAY; }));
    m_world.SetEventBit(13, true);
    ASSERT_TRUE(RunUntil([] { return GetStageResult() == STAGE_RESULT_NEXT_FLOOR; }, 2000));
    EXPECT_EQ(GetTowerRunFloor(), 50);
    EXPECT_EQ(GetTowerFloor(), 50);
    m_world.SetEventBit(13, false);

    // The covered screen goes straight on to the next floor's loads under
    // the loading screen, opened before the cleared floor is torn down: no
    // wait of the 1.5 s (90 frames) a stage's end gives its flow.
    ASSERT_TRUE(RunUntil([] { return GetActStage().m_nChildState == STAGE_STEP_FINISH; }, 400));
    const size_t uBefore = m_world.Log().size();
    ASSERT_TRUE(RunUntil([] { return GetActStage().m_nChildState == STAGE_STEP_LOAD; }, 10));
    const std::vector<DoEntry> all = m_world.Log();
    const std::vector<DoEntry> log(all.begin() + static_cast<std::ptrdiff_t>(uBefore), all.end());
    const auto at = [&](StageDo eOp) {
        return std::find_if(log.begin(), log.end(), [&](const DoEntry& e) { return e.eOp == eOp; }) - log.begin();
    };
    EXPECT_LT(at(STAGE_DO_LOADING_OPEN), at(STAGE_DO_PARTY_RELEASE)) << "the loading screen shows over the teardown";
    EXPECT_LT(at(STAGE_DO_PARTY_RELEASE), static_cast<std::ptrdiff_t>(log.size()));
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const DoEntry& e) { return e.eOp == STAGE_DO_LOADING_OPEN; }),
              1)
        << "the load steps keep the screen already open";

    // The child loads again; the stage task stays.
    ASSERT_TRUE(RunUntil([] { return GetActStage().m_nMode == STAGE_MODE_PLAY; }, 400));
    EXPECT_FALSE(StageTaskEnded());
    EXPECT_EQ(Flow().iStarts, 1);
    EXPECT_EQ(m_world.Count(STAGE_DO_BOOT_POOL_CREATE), 1);
    EXPECT_EQ(m_world.Count(STAGE_DO_STAGE_FILE_REQUEST), 2);

    // Floor 50 cleared: no question, the result stays a clear.
    m_world.SetEventBit(13, true);
    ASSERT_TRUE(RunUntil(StageTaskEnded, 2000));
    EXPECT_EQ(m_world.Count(STAGE_DO_UI_ASK_TOWER), 1);
    EXPECT_EQ(GetStageResult(), STAGE_RESULT_CLEAR);
    EXPECT_EQ(Flow().iPosted, 1);
    EXPECT_EQ(m_world.Count(STAGE_DO_ACHIEVEMENT, 5), 0) << "the party is not at level one";
}

TEST_F(ActStageTest, KeyListTakesEachPartyMemberOnceAndStopsAtEleven)
{
    struct Case {
        s32 iParty;
        s32 iEnemies;
        s32 iKeys;
    };
    const Case kCases[] = {{1, 0, 1}, {2, 0, 2}, {2, 32, STAGE_KEY_CAPACITY}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "party " << c.iParty << " enemies " << c.iEnemies);
        TearDown();
        SetUp();
        m_world.Set(STAGE_ASK_PARTY_COUNT, c.iParty);
        for (s32 i = 0; i < c.iEnemies; ++i) {
            m_world.m_enemies.push_back("en" + std::to_string(i));
        }
        StartStage();
        ASSERT_TRUE(RunUntil([] { return GetActStage().m_nChildState == STAGE_STEP_PLAY; }));
        EXPECT_EQ(GetStageKeyCount(), c.iKeys);
        EXPECT_EQ(GetStageEnemyKeyCount(), c.iEnemies);
        EXPECT_EQ(GetStageKey(0), CalcNameHash("c00"));
    }
    EXPECT_EQ(AddStageCharaKey(CalcNameHash("one_more")), -1);
    EXPECT_EQ(AddStageCharaKey(CalcNameHash("c01")), 1) << "a listed key keeps its place";
    EXPECT_EQ(GetStageKey(STAGE_KEY_CAPACITY), 0u);
    ClearStageKeys();
    EXPECT_EQ(GetStageKeyCount(), 0);
    EXPECT_EQ(GetStageEnemyKeyCount(), 0);
}

TEST(ActStagePairs, PairAchievementsByOrderedCharacters)
{
    struct Case {
        s32 a, b, n;
    };
    const Case kCases[] = {{4, 0, 31}, {1, 5, 32}, {2, 6, 33}, {7, 2, 33}, {3, 4, 34}, {9, 8, 30},
                           {0, 1, 0},  {4, 4, 0},  {6, 3, 0}};
    for (const Case& c : kCases) {
        EXPECT_EQ(PartyPairAchievement(c.a, c.b), c.n) << c.a << "," << c.b;
    }
}

// A stage archive without a header, or a field archive that did not load:
// the stage is never played; the loading screen closes, the notice waits for
// the player, and the flow hears a retired stage (back to its map).
TEST_F(ActStageTest, StageThatCannotLoadTellsThePlayerAndRetires)
{
    const StageAsk kFaults[] = {STAGE_ASK_STAGE_FILE_FAULT, STAGE_ASK_FIELD_FAULT};
    for (StageAsk eFault : kFaults) {
        SCOPED_TRACE(eFault);
        m_world.TakeLog();
        m_world.Set(eFault, 1);
        m_world.Set(STAGE_ASK_NOTICE_OPEN, 1);
        g_nStageResult = STAGE_RESULT_CLEAR;
        m_modes.clear();
        // The flow starts the stage again once its probe is back at step 0.
        Flow() = FlowProbe{};
        if (eFault == kFaults[0]) {
            StartStage();
        }
        ASSERT_TRUE(RunUntil([] { return GetActStage().m_nChildState == STAGE_STEP_LOAD_FAILED; }));
        ASSERT_TRUE(RunUntil([this] { return m_world.Count(STAGE_DO_LOAD_FAULT_NOTICE) == 1; }));
        // The notice stays until the player closes it.
        for (int i = 0; i < 120; ++i) {
            Frame();
        }
        EXPECT_EQ(GetActStage().m_nChildState, STAGE_STEP_LOAD_FAILED);
        EXPECT_FALSE(StageTaskEnded());
        m_world.Set(STAGE_ASK_NOTICE_OPEN, 0);
        ASSERT_TRUE(RunUntil([] { return StageTaskEnded(); }, 400));
        EXPECT_EQ(GetStageResult(), STAGE_RESULT_RETIRE);
        EXPECT_EQ(Flow().iPosted, 1);
        const std::vector<DoEntry> log = m_world.TakeLog();
        const s32 iClose = FindOp(log, STAGE_DO_LOADING_CLOSE);
        ASSERT_GE(iClose, 0);
        EXPECT_LT(iClose, FindOp(log, STAGE_DO_LOAD_FAULT_NOTICE)) << "the notice comes after the loading screen";
        EXPECT_EQ(FindOp(log, STAGE_DO_FIELD_BUILD), -1) << "nothing is built";
        EXPECT_EQ(FindOp(log, STAGE_DO_UI_RESET_STAGE), -1);
        EXPECT_TRUE(m_modes.empty()) << "no mode of play was entered";
        if (eFault == STAGE_ASK_STAGE_FILE_FAULT) {
            EXPECT_EQ(FindOp(log, STAGE_DO_FIELD_LOAD), -1) << "no field asked for without the stage's header";
        }
        m_world.Unset(eFault);
        m_world.Unset(STAGE_ASK_NOTICE_OPEN);
    }
}
