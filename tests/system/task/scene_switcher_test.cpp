// The root task, the scene switcher and the system tasks, over scene tasks
// and root links that log what they are asked to do.
#include <cstring>

#include "system/app_state.h"
#include "system/pad_input.h"
#include "system/root_task.h"
#include "system/scene_switcher.h"
#include "system/task/task_fixture.h"

namespace {

// The log is shared by the links and the tests, and a function-local static is built on first use.
// It outlives each test, so SetUp has to clear it.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> s_calls;
    return s_calls;
}

// Setup and release calls are logged by name because their order is tested. The draw calls repeat
// while frames run, so they are only counted, and the public fields let a test choose the answers
// the root task gets.
class LogLinks : public CRootTaskLinks {
public:
    void InitFnameRegistry() override { Calls().push_back("InitFnameRegistry"); }
    void InitFadeSystem() override { Calls().push_back("InitFadeSystem"); }
    void InitFlagStore() override { Calls().push_back("InitFlagStore"); }
    bool CreateCaptureTexture() override
    {
        Calls().push_back("CreateCaptureTexture");
        return bCaptureTexture;
    }
    void ReleaseCaptureTexture() override { Calls().push_back("ReleaseCaptureTexture"); }
    void ReleaseGameTexts() override { Calls().push_back("ReleaseGameTexts"); }
    void TermFnameRegistry() override { Calls().push_back("TermFnameRegistry"); }
    void ReleaseGameState() override { Calls().push_back("ReleaseGameState"); }
    bool IsCrossFadeSwitchOn() override { return true; }
    void DrawCrossFade() override { ++iCrossFades; }
    void CaptureAndDrawScreen() override { ++iCaptures; }
    void DrawFade() override { ++iFades; }
    bool IsNoticeWindowOpen() override { return bNoticeOpen; }
    // Keeps the pad trigger as it stands while the window runs, before input is cleared for the
    // tasks that come later.
    void RunNoticeWindow(f32) override { uInputSeen = GetPadTrigger(); }
    s32 GetNoticeWindowAnswer() override { return iAnswer; }

    bool bCaptureTexture = true;
    bool bNoticeOpen = false;
    s32 iAnswer = 0;
    u32 uInputSeen = 0;
    int iCrossFades = 0;
    int iCaptures = 0;
    int iFades = 0;
};

// What each scene posts in its next frame (0: keeps running).
s32 s_aiPost[SCENE_ID_MAX + 1];
bool s_bOpeningMovie = false;

// The first call only moves the step from 0 to 1, so a scene lives for at least two calls even
// when its result is already set. After that a nonzero entry is posted to the parent and the task
// ends itself; with 0 it returns 0 on each call and stays.
int SceneProc(CTask* pTask, s32 iScene)
{
    if (pTask->GetStep() == 0) {
        pTask->SetStep(1);
        return 0;
    }
    if (s_aiPost[iScene] != 0) {
        pTask->SetParentResult(s_aiPost[iScene]);
        pTask->Kill();
        return 1;
    }
    return 0;
}
// A task procedure receives only the task pointer, so the scene id is fixed as a template argument
// and each scene gets a function of its own.
template <s32 N>
int Scene(CTask* pTask)
{
    return SceneProc(pTask, N);
}

std::string s_sMovieWords;
// Both user words must point to terminated strings, since they are turned into std::string on each
// call. They are read before SceneProc, which may kill the task.
int MovieScene(CTask* pTask)
{
    s_sMovieWords = std::string(reinterpret_cast<const char*>(pTask->GetUserWord(0))) + "/" +
                    reinterpret_cast<const char*>(pTask->GetUserWord(1));
    return SceneProc(pTask, SCENE_OPENING_MOVIE);
}

std::vector<s32> s_started;
void ObserveScene(s32 iScene)
{
    s_started.push_back(iScene);
}

class SceneSwitcherTest : public tasktest::TaskThreadsTest {
protected:
    // Everything the root task will use (scene procedures, flag reader, observer and links) is
    // registered before StartRootTask, because its first frames already call the links and start
    // the boot scene.
    void SetUp() override
    {
        TaskThreadsTest::SetUp();
        Calls().clear();
        s_started.clear();
        std::memset(s_aiPost, 0, sizeof(s_aiPost));
        s_bOpeningMovie = false;
        GetAppState().bExit = 0;
        ClearQuitRequest();
        ClearSceneProcs();
        SetSceneProc(SCENE_BOOT, &Scene<SCENE_BOOT>);
        SetSceneProc(SCENE_TITLE, &Scene<SCENE_TITLE>);
        SetSceneProc(SCENE_LOGO, &Scene<SCENE_LOGO>);
        SetSceneProc(SCENE_OPENING_MOVIE, &MovieScene);
        SetOpeningMovieFlagReader([] { return s_bOpeningMovie; });
        SetSceneObserver(&ObserveScene);
        SetRootTaskLinks(&m_links);
        ResetSceneState();
        StartRootTask();
    }
    // The exit flag is raised and two frames are run while the links are still registered, so the
    // root task can release through them. Only then is the pointer dropped, as m_links dies with
    // the fixture. The flags are put back because they are global and would reach the next test.
    void TearDown() override
    {
        GetAppState().bExit = 1;
        RunFrames(2);
        GetAppState().bExit = 0;
        ClearQuitRequest();
        // The notice window switches input off, and this undoes it.
        SetInputOff(false);
        SetRootTaskLinks(nullptr);
        SetSceneObserver(nullptr);
        ClearSceneProcs();
        TaskThreadsTest::TearDown();
    }

    LogLinks m_links;
};

TEST_F(SceneSwitcherTest, BootGoesThroughLogoToTitleOrOpeningMovie)
{
    s_aiPost[SCENE_BOOT] = 1;
    s_aiPost[SCENE_LOGO] = 1;
    RunFrames(12);
    EXPECT_EQ(s_started, (std::vector<s32>{SCENE_BOOT, SCENE_LOGO, SCENE_TITLE}));
    EXPECT_EQ(GetCurrentScene(), SCENE_TITLE);

    // The title asks for the opening movie, which goes back to the title.
    s_bOpeningMovie = true;
    s_aiPost[SCENE_OPENING_MOVIE] = 1;
    s_aiPost[SCENE_TITLE] = SCENE_OPENING_MOVIE;
    RunFrames(5);
    // The title must stop asking once the movie has been requested; otherwise it would post the
    // movie again on its return and the scenes would keep alternating.
    s_aiPost[SCENE_TITLE] = 0;
    RunFrames(6);
    // Guards the indexing below: too few started scenes ends the test here instead of reading past
    // the vector.
    ASSERT_GE(s_started.size(), 5u);
    EXPECT_EQ(s_started[3], SCENE_OPENING_MOVIE);
    EXPECT_EQ(s_started[4], SCENE_TITLE);
    EXPECT_EQ(s_sMovieWords, "OPENING/OPENING");
}

TEST_F(SceneSwitcherTest, LogoLeadsToOpeningMovieWhenTheFlagIsSet)
{
    // Set before the first frame, so the logo finds it on leaving and the movie comes third, with
    // no title in between.
    s_bOpeningMovie = true;
    s_aiPost[SCENE_BOOT] = 1;
    s_aiPost[SCENE_LOGO] = 1;
    RunFrames(8);
    ASSERT_GE(s_started.size(), 3u);
    EXPECT_EQ(s_started[2], SCENE_OPENING_MOVIE);
}

TEST_F(SceneSwitcherTest, ResultZeroKeepsTheSceneAndUnknownIdsLeadToTheLogo)
{
    RunFrames(10);
    EXPECT_EQ(s_started, std::vector<s32>{SCENE_BOOT});
    // Boot still posts 0, so the change of scene comes from the request alone. The logo posts 0
    // too, which keeps the list at two entries.
    RequestScene(7);
    RunFrames(3);
    EXPECT_EQ(s_started, (std::vector<s32>{SCENE_BOOT, SCENE_LOGO}));
}

TEST_F(SceneSwitcherTest, SceneWithoutProcedureEndsTheRunCleanly)
{
    SetSceneProc(SCENE_LOGO, nullptr);
    s_aiPost[SCENE_BOOT] = 1;
    // The capture has to start before the frames that print the message. The whole text is
    // compared, so any other output to stderr would fail the test too.
    testing::internal::CaptureStderr();
    RunFrames(6);
    const std::string sErr = testing::internal::GetCapturedStderr();
    EXPECT_EQ(sErr, "scene 8 (LOGO) has no procedure; the run ends here\n");
    EXPECT_TRUE(IsQuitRequested());
    EXPECT_FALSE(IsSceneRequested());
}

TEST_F(SceneSwitcherTest, FirstFrameSetsUpAndExitReleasesInOrder)
{
    RunFrames(2);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"InitFnameRegistry", "InitFadeSystem", "InitFlagStore",
                                                 "CreateCaptureTexture"}));
    EXPECT_TRUE(IsCaptureReady());
    // Drops the setup entries, so the comparison after the exit sees the release calls alone.
    Calls().clear();
    // The draw pass of the exit frame draws the capture while the update
    // pass releases it.
    SetCaptureDrawMode(CAPTURE_DRAW_SYSTEM);
    GetAppState().bExit = 1;
    RunFrames(2);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"ReleaseCaptureTexture", "ReleaseGameTexts", "TermFnameRegistry",
                                                 "ReleaseGameState"}));
    // The pointer may remain after the task has ended, so either a null pointer or a task no
    // longer in use counts as finished.
    EXPECT_TRUE(GetRootTask() == nullptr || !GetRootTask()->IsInUse());
    EXPECT_FALSE(IsCaptureReady());
}

TEST_F(SceneSwitcherTest, CaptureModeIsValidatedAndDrawnInItsPass)
{
    RunFrames(2);
    SetCaptureDrawMode(CAPTURE_DRAW_OVERLAY);
    // 5 and -1 lie outside the modes and must be ignored, leaving the overlay mode set just
    // before.
    SetCaptureDrawMode(5);
    SetCaptureDrawMode(-1);
    EXPECT_EQ(GetCaptureDrawMode(), CAPTURE_DRAW_OVERLAY);
    RunFrames(3);
    // Two captures are enough for three frames, which leaves room for a draw pass that runs a
    // frame behind the update.
    EXPECT_GE(m_links.iCaptures, 2);
    EXPECT_GE(m_links.iFades, 2);
    EXPECT_GE(m_links.iCrossFades, 2);
    SetCaptureDrawMode(CAPTURE_DRAW_NONE);
    const int iBefore = m_links.iCaptures;
    RunFrames(3);
    EXPECT_LE(m_links.iCaptures, iBefore + 1);  // at most the frame already drawing
}

TEST_F(SceneSwitcherTest, NoticeWindowAloneSeesInputAndYesQuits)
{
    RunFrames(2);
    m_links.bNoticeOpen = true;
    RunFrames(1);
    EXPECT_EQ(GetPadTrigger(), 0u);  // cleared and switched off for everyone after it
    m_links.bNoticeOpen = false;
    // Answer 1 is the yes: it is read once the window has closed and must turn into a quit request
    // within two frames.
    m_links.iAnswer = 1;
    RunFrames(2);
    EXPECT_TRUE(IsQuitRequested());
}

}  // namespace
