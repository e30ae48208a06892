// The stage modes' roads, driven frame by frame with scripted answers.
#include "actstage_fixture.h"

#include "chara/cbrainpad.h"
#include "chara/cstoryplayable.h"
#include "data/config_data.h"
#include "system/pad_input.h"

using namespace stagetest;

namespace {

// Walks the stage through its modes by changing scripted answers between frames, then checks the
// mode history, the flags, the command counts and the result. A typical test boots into play, sets
// one answer, runs a frame so the stage acts on it, and withdraws the answer where it would set
// the same road off again. InMode also asks for the play step, because m_nMode keeps a value
// outside it. Tests with a table of cases call TearDown and SetUp themselves, since the stage is
// global and has to start fresh for each case.
bool InMode(s32 iMode) { return GetActStage().m_nChildState == STAGE_STEP_PLAY && GetActStage().m_nMode == iMode; }

}  // namespace

TEST_F(ActStageTest, TutorialPageSeenEndsInTheSameFrameAndUnseenWaitsForThePage)
{
    StartPlaying();
    m_world.Set(STAGE_ASK_ROLE_SLOT_PAGE, 15);
    m_world.Set(STAGE_ASK_TUTORIAL_SEEN, 1);
    // Bit 1 makes the request, and the page answer says which page; the stage needs both.
    m_world.SetEventBit(1, true);
    Frame();
    EXPECT_TRUE(InMode(STAGE_MODE_PLAY));
    // The stage goes from play to tutorial and back within one frame, so the mode history misses
    // it and the previous mode is the evidence.
    EXPECT_EQ(GetActStage().m_nPrevMode, STAGE_MODE_TUTORIAL);
    EXPECT_EQ(m_world.Count(STAGE_DO_EVENT_END_TUTORIAL), 1);
    EXPECT_EQ(m_world.Count(STAGE_DO_TUTORIAL_OPEN), 0);
    EXPECT_EQ(m_world.Count(STAGE_DO_PARTY_FILL_GAUGES), 1) << "page 15 fills the gauges";
    EXPECT_FALSE(TestStageFlag(STAGE_FLAG_FROZEN));

    m_world.Set(STAGE_ASK_ROLE_SLOT_PAGE, 3);
    m_world.Set(STAGE_ASK_TUTORIAL_SEEN, 0);
    // With the tutorial not idle the stage has to wait: four frames pass, yet the page is opened
    // once, not once a frame.
    m_world.Set(STAGE_ASK_TUTORIAL_IDLE, 0);
    m_world.SetEventBit(1, true);
    for (int i = 0; i < 4; ++i) {
        Frame();
    }
    EXPECT_TRUE(InMode(STAGE_MODE_TUTORIAL));
    EXPECT_TRUE(TestStageFlag(STAGE_FLAG_FROZEN));
    EXPECT_EQ(m_world.Count(STAGE_DO_TUTORIAL_OPEN, 3), 1);
    m_world.Set(STAGE_ASK_TUTORIAL_IDLE, 1);
    ASSERT_TRUE(RunUntil([] { return InMode(STAGE_MODE_PLAY); }, 10));
    EXPECT_FALSE(TestStageFlag(STAGE_FLAG_FROZEN));
    // Still the one from page 15, since the log was not emptied: page 3 fills nothing.
    EXPECT_EQ(m_world.Count(STAGE_DO_PARTY_FILL_GAUGES), 1);
}

// The leader-swap page is passed over by a party of one (it used to open and
// teach a swap there is no one for) and left unseen; a party of two gets it,
// and other pages open for a party of one as before.
TEST_F(ActStageTest, TheLeaderSwapPageOpensOnlyForAPartyOfTwo)
{
    struct Case {
        s32 iPage;
        s32 iParty;
        bool bOpens;
    };
    // Page 13 is the leader swap. Pages 14 and 3 are the controls, which open for a party of one.
    const Case cases[] = {{13, 1, false}, {13, 2, true}, {14, 1, true}, {3, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << c.iPage << ", party of " << c.iParty);
        // Rebuilds the stage but not m_world, a member whose answers carry over from case to case;
        // each case therefore sets again what it depends on. StartPlaying empties the log and
        // restarts the mode history.
        TearDown();
        SetUp();
        StartPlaying();
        m_world.Set(STAGE_ASK_PARTY_COUNT, c.iParty);
        m_world.Set(STAGE_ASK_STORY_QUEST_NO, 0);
        m_world.Set(STAGE_ASK_ROLE_SLOT_PAGE, c.iPage);
        m_world.Set(STAGE_ASK_TUTORIAL_SEEN, 0);
        m_world.Set(STAGE_ASK_TUTORIAL_IDLE, 0);
        m_world.SetEventBit(1, true);
        Frame();
        Frame();
        EXPECT_EQ(m_world.Count(STAGE_DO_TUTORIAL_OPEN, c.iPage), c.bOpens ? 1 : 0);
        EXPECT_EQ(m_world.Count(STAGE_DO_TUTORIAL_VOICE, c.iPage), c.bOpens ? 1 : 0);
        EXPECT_EQ(InMode(STAGE_MODE_TUTORIAL), c.bOpens);
        if (!c.bOpens) {
            EXPECT_TRUE(InMode(STAGE_MODE_PLAY));
            // A page passed over must still end its request, or the event bit would ask for it
            // again on the next frame.
            EXPECT_EQ(m_world.Count(STAGE_DO_EVENT_END_TUTORIAL), 1);
            EXPECT_FALSE(TestStageFlag(STAGE_FLAG_FROZEN));
        }
    }
}

TEST_F(ActStageTest, LeaderSwapAndTransformationReturnToPlay)
{
    // 1 is the leader swap and 0 the transformation, as the commands counted below show.
    for (s32 iKind : {1, 0}) {
        SCOPED_TRACE(iKind);
        TearDown();
        SetUp();
        StartPlaying();
        m_world.Set(STAGE_ASK_PARTY_CHANGE, iKind);
        Frame();
        // The answer is given for one frame only; left in place, it would call for another change
        // as soon as play returned.
        m_world.Unset(STAGE_ASK_PARTY_CHANGE);
        ASSERT_TRUE(RunUntil([] { return InMode(STAGE_MODE_PLAY); }, 400));
        EXPECT_EQ(m_modes, (std::vector<s32>{STAGE_MODE_PLAY, STAGE_MODE_CHANGE, STAGE_MODE_PLAY}));
        EXPECT_EQ(m_world.Count(iKind == 1 ? STAGE_DO_PARTY_SWAP : STAGE_DO_PARTY_TRANSFORM), 1);
        EXPECT_EQ(m_world.Count(STAGE_DO_LEADER_CHANGE_MOTION, iKind == 1 ? 28 : 27), 1);
        // The tint goes on once and off once, so the field isn't left tinted after the change.
        EXPECT_EQ(m_world.Count(STAGE_DO_FIELD_TINT, 1), 1);
        EXPECT_EQ(m_world.Count(STAGE_DO_FIELD_TINT, 0), 1);
    }
}

// A leader that counts the joint attacks its pad brain asks for.
class JointAttackLeader : public CStoryPlayable {
public:
    bool RequestSpecial() override
    {
        ++nAsked;
        // Reports the attack as accepted; the count is what the test reads.
        return true;
    }
    s32 nAsked = 0;
};

// The joint attack's two buttons pressed and released, one brain step each.
void PressJointAttack(CBrainPad* pBrain)
{
    PadInput* p = GetCurrentPadInput();
    p->uLeftX = p->uLeftY = p->uRightX = p->uRightY = STICK_REST;
    p->uInputOff = 0;
    // 0x140 is 0x100 and 0x040 together, two of the buttons the test assigns below. Only 0x040 is
    // newly pressed, as if the other was already held.
    p->uHold = 0x140;
    p->uTrigger = 0x040;
    pBrain->Think(1.0f);
    p->uHold = 0;
    p->uTrigger = 0;
    p->uRelease = 0x140;
    // The second step sees the release, so the next call starts from buttons that are up and
    // counts as a new press.
    pBrain->Think(1.0f);
    p->uRelease = 0;
}

TEST_F(ActStageTest, JointAttackCalledDuringALeaderChangeIsRefusedAndTakenAgainInPlay)
{
    // Button assignments are global settings: they are saved here and put back at the end, so
    // later tests find them unchanged.
    s32 aiSaved[5];
    const s32 aiAssign[5] = {0x200, 0x400, 0x100, 0x800, 0x40};
    for (s32 i = 0; i < 5; ++i) {
        aiSaved[i] = GetButtonAssign(i);
        SetButtonAssign(i, aiAssign[i]);
    }
    CBrainPad brain;
    brain.Reset();
    // This leader is not the one the stage knows, which is the fake world's token. The test drives
    // its brain by hand, and the stage contributes the mode it is in.
    JointAttackLeader leader;
    leader.SetBrain(&brain);

    StartPlaying();
    PressJointAttack(&brain);
    EXPECT_EQ(leader.nAsked, 1) << "in play the call goes through";
    for (s32 iKind : {0, 1}) {  // the transformation, then the leader swap
        SCOPED_TRACE(iKind);
        m_world.Set(STAGE_ASK_PARTY_CHANGE, iKind);
        Frame();
        m_world.Unset(STAGE_ASK_PARTY_CHANGE);
        ASSERT_TRUE(InMode(STAGE_MODE_CHANGE));
        // Called at every step of the change, from its first frame to its last.
        s32 nCalls = 0;
        // The limit of 400 stops the loop if the change never ends, and the check after it then
        // fails.
        for (s32 i = 0; i < 400 && InMode(STAGE_MODE_CHANGE); ++i) {
            PressJointAttack(&brain);
            ++nCalls;
            Frame();
        }
        ASSERT_TRUE(InMode(STAGE_MODE_PLAY));
        // Guards against an empty proof: the refusal must have been tried over more than 60 frames
        // of the change.
        EXPECT_GT(nCalls, 60);
        // The count runs on through both rounds, which is why 0 has to come first: round 0 holds
        // at 1 and ends at 2, round 1 holds at 2 and ends at 3.
        EXPECT_EQ(leader.nAsked, 1 + iKind) << "no joint attack starts while the leader changes";
        PressJointAttack(&brain);
        EXPECT_EQ(leader.nAsked, 2 + iKind) << "back in play the call goes through again";
    }

    // Parts the leader from the brain before either local object goes out of scope.
    leader.SetBrain(nullptr);
    for (s32 i = 0; i < 5; ++i) {
        SetButtonAssign(i, aiSaved[i]);
    }
}

TEST_F(ActStageTest, PauseViewWaitsForDecideThenPlays)
{
    StartPlaying();
    m_world.SetTrigger(0x2);
    Frame();
    m_world.SetTrigger(0);
    m_world.Set(STAGE_ASK_PAUSE_CLOSED, 1);
    // Result 2 closes the menu into the viewer instead of back to play.
    m_world.Set(STAGE_ASK_PAUSE_RESULT, 2);
    Frame();
    m_world.Unset(STAGE_ASK_PAUSE_CLOSED);
    ASSERT_TRUE(InMode(STAGE_MODE_VIEW));
    EXPECT_TRUE(TestStageFlag(STAGE_FLAG_WAIT));
    EXPECT_TRUE(TestStageFlag(STAGE_FLAG_FROZEN)) << "only the camera moves";
    // A frame without input shows that the viewer waits for the button and doesn't end by itself.
    Frame();
    EXPECT_TRUE(InMode(STAGE_MODE_VIEW));
    m_world.SetTrigger(0x400);
    Frame();
    m_world.SetTrigger(0);
    // The trigger is already up in this second frame; the return to play is required by its end.
    Frame();
    EXPECT_TRUE(InMode(STAGE_MODE_PLAY));
    EXPECT_FALSE(TestStageFlag(STAGE_FLAG_WAIT));
    EXPECT_EQ(m_modes, (std::vector<s32>{STAGE_MODE_PLAY, STAGE_MODE_VIEW, STAGE_MODE_PLAY}));
    EXPECT_EQ(m_world.Count(STAGE_DO_UI_RETURN_VIEWER), 1);
}

TEST_F(ActStageTest, DefeatRoads)
{
    struct Case {
        const char* pszName;
        s32 iGame;
        s32 iQuestNo;
        s32 iContinue;  // 1 accept, 2 decline
        bool bEnds;     // the stage ends rather than retrying
        s32 iResult;
        s32 iPrompts;
    };
    // Quests 0 and 1 retry without asking, so their result stays at the RETIRE that SetUp wrote,
    // while later quests are marked FAILED even when the player continues. VS asks nothing and
    // ends, although the scripted answer is 1.
    const Case kCases[] = {
        {"story, continue", STAGE_GAME_STORY, 5, 1, false, STAGE_RESULT_FAILED, 1},
        {"story, give up", STAGE_GAME_STORY, 5, 2, true, STAGE_RESULT_FAILED, 1},
        {"first story quest", STAGE_GAME_STORY, 0, 1, false, STAGE_RESULT_RETIRE, 0},
        {"second story quest", STAGE_GAME_STORY, 1, 1, false, STAGE_RESULT_RETIRE, 0},
        {"vs", STAGE_GAME_VS, 5, 1, true, STAGE_RESULT_FAILED, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pszName);
        TearDown();
        SetUp();
        // SetUp has just chosen the story, so the case's game mode has to be set after it and
        // before the boot.
        SetGameMode(c.iGame);
        m_world.Set(STAGE_ASK_STORY_QUEST_NO, c.iQuestNo);
        m_world.Set(STAGE_ASK_CONTINUE_DECIDED, c.iContinue);
        StartPlaying();
        m_world.Set(STAGE_ASK_PARTY_DOWN, 1);
        ASSERT_TRUE(RunUntil([] { return InMode(STAGE_MODE_CONTINUE); }, 400));
        // Withdrawn once the continue mode is reached, so a retried fight doesn't begin with the
        // party already down.
        m_world.Unset(STAGE_ASK_PARTY_DOWN);
        if (c.bEnds) {
            ASSERT_TRUE(RunUntil(StageTaskEnded, 600));
            EXPECT_EQ(m_modes, (std::vector<s32>{STAGE_MODE_PLAY, STAGE_MODE_FIGHT_END, STAGE_MODE_CONTINUE}));
            EXPECT_EQ(Flow().iPosted, 1);
        } else {
            ASSERT_TRUE(RunUntil([] { return InMode(STAGE_MODE_INTRO); }, 600));
            EXPECT_EQ(m_modes, (std::vector<s32>{STAGE_MODE_PLAY, STAGE_MODE_FIGHT_END, STAGE_MODE_CONTINUE,
                                                 STAGE_MODE_INTRO}));
            EXPECT_EQ(m_world.Count(STAGE_DO_EVENTS_RESTART), 1);
            // The boot's own loading isn't in this count, because StartPlaying emptied the log
            // after it.
            EXPECT_EQ(m_world.Count(STAGE_DO_STAGE_FILE_REQUEST), 0) << "a retry loads nothing";
        }
        EXPECT_EQ(GetStageResult(), c.iResult);
        EXPECT_EQ(m_world.Count(STAGE_DO_UI_OPEN_CONTINUE), c.iPrompts);
    }
}

TEST_F(ActStageTest, PauseRetryResetsAndRetireLeaves)
{
    struct Case {
        s32 iAnswer;
        s32 iIrregularUnseen;
        s32 iResult;
    };
    // Answer 4 retries and 5 leaves. Leaving normally keeps RETIRE, but with the irregular still
    // unseen it becomes FAILED.
    const Case kCases[] = {{4, 0, STAGE_RESULT_RETIRE}, {5, 0, STAGE_RESULT_RETIRE}, {5, 1, STAGE_RESULT_FAILED}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.iAnswer << "/" << c.iIrregularUnseen);
        TearDown();
        SetUp();
        m_world.Set(STAGE_ASK_IRREGULAR_UNSEEN, c.iIrregularUnseen);
        StartPlaying();
        // Set to 0 by hand, so the 1 checked after a retry must have been written by the reset.
        GetActStage().m_bFirstEntry = 0;
        m_world.SetTrigger(0x2);
        Frame();
        m_world.SetTrigger(0);
        m_world.Set(STAGE_ASK_PAUSE_CLOSED, 1);
        m_world.Set(STAGE_ASK_PAUSE_RESULT, c.iAnswer);
        Frame();
        m_world.Unset(STAGE_ASK_PAUSE_CLOSED);
        if (c.iAnswer == 4) {
            // Checked right after the answering frame, before RunUntil lets the reset carry on
            // into the intro.
            EXPECT_EQ(GetActStage().m_nChildState, STAGE_STEP_RESET);
            EXPECT_EQ(GetActStage().m_bFirstEntry, 1);
            ASSERT_TRUE(RunUntil([] { return InMode(STAGE_MODE_INTRO); }, 100));
            EXPECT_FALSE(TestStageFlag(STAGE_FLAG_FROZEN));
            EXPECT_EQ(m_world.Count(STAGE_DO_UI_RESET_RETRY), 1);
        } else {
            EXPECT_TRUE(InMode(STAGE_MODE_LEAVE));
            ASSERT_TRUE(RunUntil(StageTaskEnded, 300));
            EXPECT_EQ(m_world.Count(STAGE_DO_LEADER_GIVE_UP), 1);
        }
        EXPECT_EQ(GetStageResult(), c.iResult);
    }
}

TEST_F(ActStageTest, BossAndBreakScenesPlayThroughTheSequencePlayer)
{
    StartPlaying();
    m_world.Set(STAGE_ASK_BREAK_SCENE, 1);
    Frame();
    // Withdrawn after one frame, so the scene plays once and the stage can return to play.
    m_world.Unset(STAGE_ASK_BREAK_SCENE);
    EXPECT_TRUE(InMode(STAGE_MODE_SCENE_B));
    EXPECT_EQ(m_world.Count(STAGE_DO_ACHIEVEMENT, 18), 1);
    ASSERT_TRUE(RunUntil([] { return InMode(STAGE_MODE_PLAY); }, 50));
    EXPECT_EQ(m_world.m_uLastScene, CalcNameHash("demo_cosbreak01"));
    EXPECT_FALSE(TestStageFlag(STAGE_FLAG_SEQUENCE));
    EXPECT_EQ(m_world.Count(STAGE_DO_BREAK_SCENE_TAKEN), 1);
    EXPECT_EQ(m_world.Count(STAGE_DO_BREAK_SCENE_OVER), 1) << "the break guard ends with its scene";

    m_world.Set(STAGE_ASK_BOSS_SCENE, 1);
    m_world.Set(STAGE_ASK_BOSS_SCENE_WON, 1);
    // Event 13, together with the won boss scene, sends the stage through the fight's end and the
    // scene to the clear.
    m_world.SetEventBit(13, true);
    ASSERT_TRUE(RunUntil([] { return GetActStage().m_nChildState == STAGE_STEP_WAIT; }, 600));
    EXPECT_EQ(m_modes, (std::vector<s32>{STAGE_MODE_PLAY, STAGE_MODE_SCENE_B, STAGE_MODE_PLAY, STAGE_MODE_FIGHT_END,
                                         STAGE_MODE_SCENE_B, STAGE_MODE_CLEAR}));
    // Compared directly because InMode would be false here: the stage has left the play step for
    // the wait step.
    EXPECT_EQ(GetActStage().m_nMode, STAGE_MODE_DONE);
    EXPECT_EQ(m_world.m_uLastScene, CalcNameHash("boss_event"));
    // The log has run on since the break scene, so a count still at 1 means the boss scene added
    // none.
    EXPECT_EQ(m_world.Count(STAGE_DO_BREAK_SCENE_OVER), 1) << "a boss scene guards nobody";
    EXPECT_EQ(GetStageResult(), STAGE_RESULT_CLEAR);
}

TEST_F(ActStageTest, DecideInTheIntroCoversInFiveFramesAndUncoversInFive)
{
    // The camera motion never reports its end, so the decide button is what can finish the intro.
    // That is also why the test uses StartStage: StartPlaying would wait for play until its limit.
    m_world.Set(STAGE_ASK_CAMERA_MOTION_DONE, 0);
    StartStage();
    ASSERT_TRUE(
        RunUntil([] { return InMode(STAGE_MODE_INTRO) && GetActStage().m_nModeStep == STAGE_INTRO_CAMERA; }));
    // The opening fade has to be over first, or its remaining alpha would shorten the cover being
    // measured.
    ASSERT_TRUE(RunUntil([] { return GetStageFade().IsIdle(); }, 40)) << "the opening fade ends";
    m_world.SetTrigger(0x400);
    Frame();
    m_world.SetTrigger(0);
    // Counts the frames after the press. A five-frame fade moves by 0.2 a frame, so if the press
    // frame already takes the first step, four are left; hence 4 or 5 below. The bound of 20 ends
    // the loop when the fade is stuck.
    int iCover = 0;
    while (GetStageFade().GetAlpha() < 0.999f && iCover < 20) {
        Frame();
        ++iCover;
    }
    // Allows up to three frames between the full cover and the start of the uncovering, which are
    // not counted in either direction.
    ASSERT_TRUE(RunUntil([] { return GetStageFade().IsFadingIn(); }, 3));
    int iUncover = 0;
    while (GetStageFade().GetAlpha() > 0.001f && iUncover < 20) {
        Frame();
        ++iUncover;
    }
    EXPECT_GE(iCover, 4);
    EXPECT_LE(iCover, 5);
    EXPECT_GE(iUncover, 4);
    EXPECT_LE(iUncover, 5);
    ASSERT_TRUE(RunUntil([] { return InMode(STAGE_MODE_PLAY); }, 10)) << "play starts without the camera motion";
}
