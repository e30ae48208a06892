// The movie task, frame by frame at 60 frames a second on a virtual clock:
// it plays for the movie's length, takes a skip only when allowed, ends once,
// leaves and restores exclusive full screen, and ends cleanly on a movie
// that cannot be played.
#include "movie_fixture.h"

#include <cstring>

#include "platform/headless/headless_window.h"
#include "system/name_hash.h"

using namespace movietest;

namespace {

constexpr int kStartFrames = 8;  // frames allowed for the task to reach its play step

TEST_F(MovieTest, PlaysTheMovieForItsLengthInTheWindowAndEndsOnce)
{
    StartMovie("OPENING", Text("OPENING"));
    ASSERT_GT(RunUntilPlaying(kStartFrames), 0);
    EXPECT_FALSE(PresentOn());
    EXPECT_TRUE(GetMovie().bPlaying);

    const plat::HeadlessMediaReport playing = plat::GetHeadlessMediaReport();
    EXPECT_EQ(playing.sPath, MoviePath("short.mpg"));
    EXPECT_EQ(playing.window.hOwner, GetMainWindow());
    EXPECT_EQ(playing.window.uStyle, plat::VIDEO_STYLE_CHILD | plat::VIDEO_STYLE_CLIP_SIBLINGS);
    EXPECT_TRUE(playing.window.bVisible);
    EXPECT_TRUE(playing.window.bForeground);
    // Window mode 0: the whole client area.
    EXPECT_EQ(playing.window.iWidth, GetScreenWidth());
    EXPECT_EQ(playing.window.iHeight, GetScreenHeight());
    s32 iVolume = 0;
    ASSERT_NE(GetMovie().pAudio, nullptr);
    GetMovie().pAudio->GetVolume(&iVolume);
    EXPECT_EQ(iVolume, MOVIE_VOLUME_HIGH);

    const int iFrames = RunUntilDone(200);
    ASSERT_GT(iFrames, 0);
    // The player notices the end within a frame; the task then takes two
    // more frames (hooks off, result) to post its result.
    const plat::HeadlessMediaReport done = plat::GetHeadlessMediaReport();
    ASSERT_EQ(done.iEndCode, plat::MEDIA_EVENT_COMPLETE);
    EXPECT_GE(done.iLengthUs, 1000000);
    const int iLengthFrames = static_cast<int>(done.iLengthUs / static_cast<s64>(kFrameUs));
    EXPECT_GE(iFrames, iLengthFrames);
    EXPECT_LE(iFrames, iLengthFrames + 4);
    EXPECT_EQ(done.uFramesShown, 30u);
    EXPECT_EQ(done.uGraphsClosed, 1u);
    EXPECT_FALSE(m_pTask->IsInUse());
    EXPECT_TRUE(PresentOn());
    EXPECT_EQ(GetAppState().pfnPause1, nullptr);
    EXPECT_EQ(GetAppState().pfnMessageHook, nullptr);

    // Nothing more happens afterwards.
    m_pRoot->ClearResult();
    for (int i = 0; i < 5; ++i) {
        Frame();
    }
    EXPECT_EQ(m_pRoot->GetResult(), 0);
    EXPECT_EQ(plat::GetHeadlessMediaReport().uGraphsCreated, 1u);
}

TEST_F(MovieTest, ALogoRefusesSkipsBeforeItsMinimumFramesAndTakesOneAfter)
{
    // Two seconds at 60 frames a second; the key lookup finds the long movie.
    StartMovie("LOGO", static_cast<TaskWord>(CalcNameHash("LOGO_A")), 0, 120);
    ASSERT_GT(RunUntilPlaying(kStartFrames), 0);
    EXPECT_EQ(plat::GetHeadlessMediaReport().sPath, MoviePath("long.mpg"));
    for (int i = 1; i < 120; ++i) {
        Frame(PAD_DECIDE);
        ASSERT_FALSE(TaskDone()) << "skipped after " << i << " frames";
    }
    EXPECT_EQ(GetMovie().bPlaying, 1);
    EXPECT_EQ(plat::GetHeadlessMediaReport().eState, plat::MEDIA_STATE_RUNNING);

    Frame(0x2);  // the other skip button, at the 120th frame
    EXPECT_EQ(plat::GetHeadlessMediaReport().eState, plat::MEDIA_STATE_STOPPED);
    EXPECT_FALSE(plat::GetHeadlessMediaReport().window.bVisible);
    EXPECT_EQ(plat::GetHeadlessMediaReport().window.hOwner, nullptr);
    const int iFrames = RunUntilDone(4);
    EXPECT_GT(iFrames, 0);
    EXPECT_EQ(plat::GetHeadlessMediaReport().uGraphsClosed, 1u);
    EXPECT_TRUE(PresentOn());
    EXPECT_LT(plat::GetHeadlessMediaReport().uFramesShown, 90u);
}

TEST_F(MovieTest, TheNoSkipWordAndOtherButtonsLeaveTheMoviePlaying)
{
    StartMovie("OPENING", Text("OPENING"), 1, 0);
    ASSERT_GT(RunUntilPlaying(kStartFrames), 0);
    for (int i = 0; i < 50; ++i) {
        Frame(PAD_DECIDE | 0x2);
        ASSERT_FALSE(TaskDone());
    }
    StopTaskThreads();
    StartTaskThreads();
    SetTaskDrawEnabled(1);
    GetMovie().Release();

    StartMovie("OPENING", Text("OPENING"));
    ASSERT_GT(RunUntilPlaying(kStartFrames), 0);
    for (int i = 0; i < 20; ++i) {
        Frame(PAD_CANCEL | PAD_UP);
        ASSERT_FALSE(TaskDone());
    }
}

TEST_F(MovieTest, ASkipInTheFrameTheMovieCompletesEndsTheTaskOnce)
{
    StartMovie("OPENING", Text("OPENING"));
    ASSERT_GT(RunUntilPlaying(kStartFrames), 0);
    // Play until the player has released the finished movie, then press
    // decide in the frame that sees it stopped.
    int iGuard = 0;
    while (!GetMovie().IsStopped() && ++iGuard < 200) {
        Frame();
    }
    ASSERT_TRUE(GetMovie().IsStopped());
    ASSERT_EQ(m_pTask->GetStep(), 4);
    Frame(PAD_DECIDE);
    EXPECT_EQ(m_pTask->GetStep(), 5);
    EXPECT_GT(RunUntilDone(4), 0);
    EXPECT_EQ(plat::GetHeadlessMediaReport().uGraphsClosed, 1u);
    m_pRoot->ClearResult();
    for (int i = 0; i < 5; ++i) {
        Frame(PAD_DECIDE);
    }
    EXPECT_EQ(m_pRoot->GetResult(), 0);
    EXPECT_TRUE(PresentOn());
}

TEST_F(MovieTest, ExclusiveFullScreenIsLeftForTheMovieAndRestoredAfterIt)
{
    SetExclusiveFullScreen(true);
    SetWindowMode(1);
    StartMovie("OPENING", Text("OPENING"));
    AppState& rState = GetAppState();
    int iGuard = 0;
    while (!rState.bDisplayChangePending && ++iGuard < kStartFrames) {
        Frame();
    }
    ASSERT_TRUE(rState.bDisplayChangePending);
    EXPECT_EQ(rState.pendingMode.iWindowMode, 2);
    EXPECT_EQ(GetWindowMode(), 2);
    EXPECT_TRUE(GetMovieTaskState().bLeftFullScreen);

    // The machine takes the request up and runs for a few frames: the task waits.
    rState.bDisplayChangePending = 0;
    rState.iDisplayChangeStep = 1;
    for (int i = 0; i < 5; ++i) {
        Frame();
        EXPECT_EQ(m_pTask->GetStep(), 1);
    }
    EXPECT_EQ(plat::GetHeadlessMediaReport().uGraphsCreated, 0u);
    rState.iDisplayChangeStep = 0;
    ASSERT_GT(RunUntilPlaying(kStartFrames), 0);
    // Borderless: the letterboxed picture of the desktop.
    MovieRect rect;
    ASSERT_TRUE(CalcMovieRect(2, GetScreenWidth(), GetScreenHeight(), GetDesktopWidth(), GetDesktopHeight(), &rect));
    EXPECT_EQ(plat::GetHeadlessMediaReport().window.iWidth, rect.iWidth);
    EXPECT_EQ(plat::GetHeadlessMediaReport().window.iTop, rect.iTop);

    iGuard = 0;
    while (!rState.bDisplayChangePending && ++iGuard < 200) {
        Frame();
    }
    ASSERT_TRUE(rState.bDisplayChangePending);
    EXPECT_EQ(rState.pendingMode.iWindowMode, 1);
    EXPECT_EQ(GetWindowMode(), 1);
    Frame();
    EXPECT_FALSE(TaskDone());  // waits while the change is pending
    rState.bDisplayChangePending = 0;
    EXPECT_GT(RunUntilDone(4), 0);
}

TEST_F(MovieTest, TheBorderlessWindowShowsTheDecodedPictureLetterboxed)
{
    // A 5:4 desktop: the 16:9 picture gets bars above and below.
    plat::HeadlessWindowSystem windows;
    windows.SetScreenSize(1280, 1024);
    plat::SetWindowSystem(&windows);
    WindowDesc desc;
    desc.iWidth = 1280;
    desc.iHeight = 1024;
    desc.iWindowMode = 2;
    desc.pszTitle = "MovieTestWindow";
    ASSERT_TRUE(CreateMainWindow(desc));
    SetWindowMode(2);
    StartMovie("OPENING", Text("OPENING"));
    const bool bPlaying = RunUntilPlaying(kStartFrames) > 0;
    for (int i = 0; i < 10; ++i) {
        Frame();
    }
    const plat::HeadlessMediaReport report = plat::GetHeadlessMediaReport();
    plat::SetWindowSystem(nullptr);
    ASSERT_TRUE(bPlaying);

    EXPECT_EQ(report.frameWindow.iLeft, 0);
    EXPECT_EQ(report.frameWindow.iTop, 152);
    EXPECT_EQ(report.frameWindow.iWidth, 1280);
    EXPECT_EQ(report.frameWindow.iHeight, 720);
    ASSERT_EQ(report.uClientWidth, 1280u);
    ASSERT_EQ(report.uClientHeight, 1024u);
    auto Pixel = [&](u32 x, u32 y) { return &report.clientPicture[(static_cast<size_t>(y) * 1280 + x) * 4]; };
    const MovieSpec spec = ShortSpec();
    // Inside the picture, away from the moving bar (top quarter, never the last column).
    const u32 aInside[][2] = {{1272, 152}, {640, 600}, {640, 871}, {0, 871}};
    for (const auto& p : aInside) {
        EXPECT_NEAR(Pixel(p[0], p[1])[2], spec.aColour[0], 8) << p[0] << "," << p[1];
        EXPECT_NEAR(Pixel(p[0], p[1])[1], spec.aColour[1], 8) << p[0] << "," << p[1];
        EXPECT_NEAR(Pixel(p[0], p[1])[0], spec.aColour[2], 8) << p[0] << "," << p[1];
    }
    for (u32 y : {0u, 151u, 872u, 1023u}) {
        EXPECT_EQ(Pixel(640, y)[0] + Pixel(640, y)[1] + Pixel(640, y)[2], 0) << y;
    }
    // The client area shows the last picture handed out (the moving bar
    // where that picture has it), scaled to its placement.
    ASSERT_EQ(report.lastFrame.size(), static_cast<size_t>(report.uFrameWidth) * report.uFrameHeight * 4);
    u32 uDiffering = 0;
    for (u32 y = 152; y < 872; y += 7) {
        for (u32 x = 0; x < 1280; x += 5) {
            const u32 uSrcX = x * report.uFrameWidth / 1280;
            const u32 uSrcY = (y - 152) * report.uFrameHeight / 720;
            const u8* pSrc = &report.lastFrame[(static_cast<size_t>(uSrcY) * report.uFrameWidth + uSrcX) * 4];
            if (std::memcmp(Pixel(x, y), pSrc, 4) != 0) ++uDiffering;
        }
    }
    EXPECT_EQ(uDiffering, 0u);
}

TEST_F(MovieTest, WithoutExclusiveFullScreenTheDisplayIsLeftAlone)
{
    SetWindowMode(2);
    StartMovie("OPENING", Text("OPENING"));
    ASSERT_GT(RunUntilDone(200), 0);
    EXPECT_FALSE(GetMovieTaskState().bLeftFullScreen);
    EXPECT_FALSE(GetAppState().bDisplayChangePending);
    EXPECT_EQ(GetWindowMode(), 2);
}

TEST_F(MovieTest, MoviesThatCannotBePlayedEndTheTaskAtOnceWithPresentingOn)
{
    struct Case {
        const char* pszWhat;
        const char* pszName;
        TaskWord tag;
        plat::HeadlessMediaConfig config;
    };
    const plat::HeadlessMediaConfig none{};
    const Case aCases[] = {
        {"not registered", "OPENING", Text("NONE"), none},
        {"file missing", "LOGO", static_cast<TaskWord>(CalcNameHash("GONE")), none},
        {"damaged file", "LOGO", static_cast<TaskWord>(CalcNameHash("DAMAGED")), none},
        {"no graph", "OPENING", Text("OPENING"), plat::HeadlessMediaConfig{0, 1, 0}},
        {"no events", "OPENING", Text("OPENING"), plat::HeadlessMediaConfig{0, 0, plat::MEDIA_ROLE_EVENTS}},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pszWhat);
        plat::SetHeadlessMediaConfig(c.config);
        // Key lookups carry a minimum; keep it at one frame so the key is used.
        const TaskWord minFrames = (std::strcmp(c.pszName, "LOGO") == 0) ? 1 : 0;
        StartMovie(c.pszName, c.tag, 0, minFrames);
        const int iFrames = RunUntilDone(kStartFrames + 4);
        EXPECT_GT(iFrames, 0);
        EXPECT_FALSE(m_pTask->IsInUse());
        EXPECT_TRUE(PresentOn());
        EXPECT_EQ(GetMovie().pGraph, nullptr);
        EXPECT_EQ(GetAppState().pfnMessageHook, nullptr);
        StopTaskThreads();
        StartTaskThreads();
        SetTaskDrawEnabled(1);
    }
    const plat::HeadlessMediaReport report = plat::GetHeadlessMediaReport();
    EXPECT_EQ(report.uGraphsCreated, report.uGraphsClosed);
}

TEST_F(MovieTest, AMovieCutShortEndsWhereItsDataEnds)
{
    StartMovie("LOGO", static_cast<TaskWord>(CalcNameHash("CUT")), 0, 1);
    const int iFrames = RunUntilDone(400);
    ASSERT_GT(iFrames, 0);
    EXPECT_LT(iFrames, 180);  // shorter than the three seconds of the whole movie
    EXPECT_TRUE(PresentOn());
}

TEST_F(MovieTest, PauseAndWindowMessagesReachTheMovieWhilePlaying)
{
    StartMovie("OPENING", Text("OPENING"));
    ASSERT_GT(RunUntilPlaying(kStartFrames), 0);
    Frame();
    RequestPause(1);
    EXPECT_EQ(plat::GetHeadlessMediaReport().eState, plat::MEDIA_STATE_PAUSED);
    const u64 uShown = plat::GetHeadlessMediaReport().uFramesShown;
    for (int i = 0; i < 120; ++i) {
        Frame();
    }
    EXPECT_EQ(plat::GetHeadlessMediaReport().uFramesShown, uShown);
    EXPECT_FALSE(TaskDone());
    RequestPause(0);
    EXPECT_EQ(plat::GetHeadlessMediaReport().eState, plat::MEDIA_STATE_RUNNING);

    CallMessageHook(GetMainWindow(), plat::MSG_ACTIVATE, plat::ACTIVATE_ACTIVE, 0);
    EXPECT_EQ(plat::GetHeadlessMediaReport().uOwnerMessages, 1u);
    EXPECT_EQ(plat::GetHeadlessMediaReport().uLastOwnerMessage, static_cast<u32>(plat::MSG_ACTIVATE));

    EXPECT_GT(RunUntilDone(200), 0);
    // The hooks are gone: a resume no longer reaches a player.
    RequestPause(1);
    RequestPause(0);
    CallMessageHook(GetMainWindow(), plat::MSG_ACTIVATE, plat::ACTIVATE_ACTIVE, 0);
    EXPECT_EQ(plat::GetHeadlessMediaReport().uOwnerMessages, 1u);
}

}  // namespace
