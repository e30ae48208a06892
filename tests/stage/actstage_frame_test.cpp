// One stage frame: the party job beside the enemy loop, the frozen world,
// the still field of the clear, and the capture passes.
#include "actstage_fixture.h"

using namespace stagetest;

// Checks which work a stage frame does, in what order and on which thread, by reading positions
// and counts in the fake world's command log. Some tests run whole frames through Frame(); others
// call the update, calculation or draw passes directly, so that the mode or a flag stays as the
// test put it. Emptying the log just before the step of interest is what ties the counts to that
// step.
TEST_F(ActStageTest, PartyJobRunsOnAWorkerAndJoinsBeforeTheModeUpdate)
{
    StartPlaying();
    for (int i = 0; i < 5; ++i) {
        Frame();
        // Taken once a frame, so the positions compared below belong to a single frame.
        const std::vector<DoEntry> log = m_world.TakeLog();
        const s32 iJob = FindOp(log, STAGE_DO_PARTY_JOB);
        const s32 iPost = FindOp(log, STAGE_DO_PARTY_POST);
        const s32 iEnemyPost = FindOp(log, STAGE_DO_ENEMY_POST);
        const s32 iUpdate = FindOp(log, STAGE_DO_PARTY_FRAME);
        const s32 iSound = FindOp(log, STAGE_DO_SOUND_FRAME);
        // Has to be fatal, since iJob indexes the log next. With iJob at 0 or more, the chain of
        // comparisons also proves the later commands exist, as a missing one would be -1.
        ASSERT_GE(iJob, 0);
        EXPECT_FALSE(log[iJob].bMainThread) << "the party job runs on a job worker";
        EXPECT_LT(iJob, iPost);
        EXPECT_LT(iPost, iEnemyPost);
        EXPECT_LT(iEnemyPost, iUpdate) << "joined before the mode update";
        EXPECT_LT(iUpdate, iSound);
        s32 iEnemies = 0;
        for (const DoEntry& e : log) {
            if (e.eOp == STAGE_DO_ENEMY_UPDATE) {
                EXPECT_TRUE(e.bMainThread);
                // The enemy updates are held to come before the party post but to no order against
                // the job, because the two run side by side.
                EXPECT_LT(FindOp(log, STAGE_DO_ENEMY_UPDATE), iPost);
                ++iEnemies;
            }
        }
        // The count follows the slots, not the enemies: the world lists no enemy names in this
        // test.
        EXPECT_EQ(iEnemies, STAGE_ENEMY_SLOTS);
        EXPECT_EQ(FindOp(log, STAGE_DO_PARTY_JOB, iJob + 1), -1) << "one job a frame";
    }
}

TEST_F(ActStageTest, FrozenWorldUpdatesNoCharactersAndDrawsNoOverheads)
{
    StartPlaying();
    m_world.SetTrigger(0x2);  // pause
    Frame();
    m_world.SetTrigger(0);
    ASSERT_TRUE(TestStageFlag(STAGE_FLAG_FROZEN));
    EXPECT_EQ(m_world.Count(STAGE_DO_UI_OPEN_PAUSE), 1);
    EXPECT_EQ(m_world.Count(STAGE_DO_PAD_BRAIN_MODE, 7), 1);
    m_world.TakeLog();
    for (int i = 0; i < 3; ++i) {
        m_world.SetTrigger(0x2);  // a second request is ignored while open
        Frame();
    }
    m_world.SetTrigger(0);
    EXPECT_EQ(m_world.Count(STAGE_DO_UI_OPEN_PAUSE), 0);
    EXPECT_EQ(m_world.Count(STAGE_DO_PARTY_JOB), 0);
    EXPECT_EQ(m_world.Count(STAGE_DO_ENEMY_UPDATE), 0);
    EXPECT_EQ(m_world.Count(STAGE_DO_PARTY_POST), 0);
    EXPECT_EQ(m_world.Count(STAGE_DO_PARTY_FRAME), 0);
    EXPECT_EQ(m_world.Count(STAGE_DO_ENEMY_OVERHEAD_DRAW), 0);
    // Three frozen frames give three syncs, which shows the frames did run and the zeros above are
    // not from an idle stage.
    EXPECT_EQ(m_world.Count(STAGE_DO_CAST1_SYNC), 3);
    EXPECT_GE(m_world.Count(STAGE_DO_UI_UPDATE), 3);
    EXPECT_FALSE(CanOpenStagePause());

    // Resume.
    m_world.Set(STAGE_ASK_PAUSE_CLOSED, 1);
    // Result 1 resumes play; other tests use 2 for the viewer, 4 for retry and 5 for leaving. It
    // is read together with the closed answer, which is withdrawn after one frame.
    m_world.Set(STAGE_ASK_PAUSE_RESULT, 1);
    Frame();
    m_world.Unset(STAGE_ASK_PAUSE_CLOSED);
    EXPECT_FALSE(TestStageFlag(STAGE_FLAG_FROZEN));
    EXPECT_EQ(m_world.Count(STAGE_DO_UI_CLOSE_PAUSE), 1);
    EXPECT_TRUE(CanOpenStagePause());
    // The trigger is 0 in this frame while the pause result still answers 1, so the opening
    // counted next does not come from a new press.
    Frame();
    EXPECT_EQ(m_world.Count(STAGE_DO_UI_OPEN_PAUSE), 1) << "the kept pause answer opens the menu";
}

TEST_F(ActStageTest, ClearModeLeavesTheFieldStill)
{
    StartPlaying();
    SetStageMode(STAGE_MODE_CLEAR);
    m_world.TakeLog();
    // The two passes are called directly, not through a frame, so the mode can't move on from
    // clear in between.
    StageWorldUpdate();
    StageCalc();
    EXPECT_EQ(m_world.Count(STAGE_DO_FIELD_CASTS), 0);
    EXPECT_EQ(m_world.Count(STAGE_DO_FIELD_CALC), 0);
    // The mode update still runs in clear; it is the field that stands still.
    EXPECT_EQ(m_world.Count(STAGE_DO_PARTY_FRAME), 1);
    SetStageMode(STAGE_MODE_PLAY);
    StageWorldUpdate();
    StageCalc();
    // The log was not emptied between the halves, so 1 here means none in clear and one in play.
    EXPECT_EQ(m_world.Count(STAGE_DO_FIELD_CASTS), 1);
    EXPECT_EQ(m_world.Count(STAGE_DO_FIELD_CALC), 1);
}

TEST_F(ActStageTest, CaptureIsServedOnceInItsOwnPass)
{
    // Each bit is offered to the wrong pass first and then to its own, so a pass that served any
    // pending bit would fail at the first check.
    for (u32 uBit : {STAGE_CAPTURE_DRAW, STAGE_CAPTURE_LAST}) {
        RequestStageCapture(uBit);
        // The other pass leaves it.
        if (uBit == STAGE_CAPTURE_DRAW) {
            StageLastDraw(nullptr);
        } else {
            StageDrawPass(nullptr);
        }
        EXPECT_TRUE(IsStageCapturePending()) << uBit;
        if (uBit == STAGE_CAPTURE_DRAW) {
            StageDrawPass(nullptr);
        } else {
            StageLastDraw(nullptr);
        }
        EXPECT_FALSE(IsStageCapturePending()) << uBit;
        EXPECT_FALSE(ServeStageCapture(uBit)) << "served once";
    }
}

TEST_F(ActStageTest, VsChatterWaitsThreeHundredUnitsWithoutAVoice)
{
    // Has to come after SetUp, which selects the story, and before the boot, which starts the
    // opening voice group.
    SetGameMode(STAGE_GAME_VS);
    StartPlaying();
    ASSERT_EQ(GetActStage().m_chatter.bOn, 1);
    ASSERT_EQ(GetActStage().m_chatter.bStarted, 1) << "the opening group started in the intro";
    m_world.Set(STAGE_ASK_VOICE_SEQ_PLAYING, 1);
    // 700 frames is longer than the whole wait, so silence here shows that time under a playing
    // voice doesn't count.
    for (int i = 0; i < 700; ++i) {
        Frame();
    }
    EXPECT_EQ(m_world.Count(STAGE_DO_VOICE_GROUP, 1), 0);
    m_world.Unset(STAGE_ASK_VOICE_SEQ_PLAYING);
    // The wait of 300 units takes 600 frames, half a unit a frame: 599 frames reach 299.5 and must
    // stay silent. The three frames after that cross the limit with a little slack, and the count
    // must be exactly one.
    for (int i = 0; i < 599; ++i) {
        Frame();
    }
    EXPECT_EQ(m_world.Count(STAGE_DO_VOICE_GROUP, 1), 0);
    Frame();
    Frame();
    Frame();
    EXPECT_EQ(m_world.Count(STAGE_DO_VOICE_GROUP, 1), 1);
}

// The calculation empties the mini-map's lists before anything gathers into
// them (the placed objects' and items' points in the casts' calculation, the
// leader's arrow, the enemies' points), frozen or not; the draw leaves them.
TEST_F(ActStageTest, TheCalculationEmptiesTheMiniMapListsBeforeGatheringThem)
{
    StartPlaying();
    for (bool bFrozen : {false, true}) {
        if (bFrozen) {
            // The flag is set by hand, without the pause menu, so the calculation differs from the
            // first round in nothing else.
            SetStageFlag(STAGE_FLAG_FROZEN);
        }
        m_world.TakeLog();
        StageCalc();
        const std::vector<DoEntry> log = m_world.TakeLog();
        const s32 iClear = FindOp(log, STAGE_DO_MAP_LISTS_CLEAR);
        ASSERT_GE(iClear, 0) << bFrozen;
        EXPECT_EQ(FindOp(log, STAGE_DO_MAP_LISTS_CLEAR, iClear + 1), -1) << "once";
        // As iClear is at least 0, these comparisons also fail when the gathering command is
        // missing and FindOp gives -1.
        EXPECT_LT(iClear, FindOp(log, STAGE_DO_PARTY_STATS_FRAME)) << bFrozen;
        EXPECT_LT(iClear, FindOp(log, STAGE_DO_ENEMY_MAP_POINTS)) << bFrozen;
        if (!bFrozen) {
            EXPECT_LT(iClear, FindOp(log, STAGE_DO_CAST0_CALC));
        }
        // The log was emptied by TakeLog above, so a clear counted after this could only come from
        // the draws.
        StageDrawPass(nullptr);
        StageLastDraw(nullptr);
        EXPECT_EQ(m_world.Count(STAGE_DO_MAP_LISTS_CLEAR), 0) << "the draws keep what they show";
    }
    ClearStageFlag(STAGE_FLAG_FROZEN);
}
