// The window's messages, the message pump, pausing and the quit confirmation.
#include "program_fixture.h"

#include <cstring>

#include "platform/headless/game_platform_headless.h"
#include "system/main_window.h"
#include "system/mouse_input.h"
#include "system/pause_state.h"

namespace {

using progtest::TestSceneHooks;

// The message hook is a plain function with no context argument, so what it sees goes into this
// function-local static. The list outlives a test, which is why SetUp empties it.
std::vector<u32>& HookedMessages()
{
    static std::vector<u32> s_messages;
    return s_messages;
}
void RecordMessage(plat::Window*, u32 uMessage, std::uintptr_t, std::intptr_t)
{
    HookedMessages().push_back(uMessage);
}

// PauseFirst adds to first and contexts together, so those two stay the same length; PauseSecond
// adds only to second.
struct PauseCalls {
    std::vector<int> first;
    std::vector<int> second;
    std::vector<int> contexts;
};
PauseCalls& Calls()
{
    static PauseCalls s_calls;
    return s_calls;
}
void PauseFirst(u8 bPaused, void* pContext)
{
    Calls().first.push_back(bPaused);
    int iValue = 0;
    // The context arrives as untyped bytes, and only its leading int is copied out. A test can
    // therefore tell which context a call carried by the first value it put there.
    std::memcpy(&iValue, pContext, sizeof(iValue));
    Calls().contexts.push_back(iValue);
}
void PauseSecond(u8 bPaused, void*)
{
    Calls().second.push_back(bPaused);
}

class WindowTest : public ProgramTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because it resets the pause state; clearing the records
        // afterwards leaves each test with empty lists.
        ProgramTest::SetUp();
        HookedMessages().clear();
        Calls() = PauseCalls{};
    }
    void TearDown() override
    {
        // The hook and callbacks come off before the base tear-down, which may still shut down a
        // running program, so that shutdown is not recorded.
        SetMessageHook(nullptr);
        SetPauseCallbacks(nullptr, nullptr, nullptr);
        ProgramTest::TearDown();
    }
};

TEST_F(WindowTest, MessagesBecomeQuitPauseAndMouseNotices)
{
    ASSERT_TRUE(Start());
    SetMessageHook(RecordMessage);
    // Posting only queues a message. The cursor and pause state are checked after the pass that
    // handles both messages.
    Post(plat::MSG_MOUSE_MOVE, 0, plat::MakePointParam(-5, 300));
    Post(plat::MSG_KILL_FOCUS);
    Passes(1);
    s32 iX = 0, iY = 0;
    GetLatchedCursor(&iX, &iY);
    EXPECT_EQ(iX, -5) << "the position's words are signed";
    EXPECT_EQ(iY, 300);
    EXPECT_TRUE(IsPaused());
    EXPECT_FALSE(Window().bFocused);

    Post(plat::MSG_ACTIVATE, plat::ACTIVATE_ACTIVE);
    Passes(1);
    EXPECT_FALSE(IsPaused());
    EXPECT_TRUE(IsMouseInputSuppressed()) << "resuming holds the mouse back";
    EXPECT_TRUE(Window().bFocused) << "activation goes on to the default handling";

    EXPECT_FALSE(IsQuitRequested());
    Post(plat::MSG_CLOSE);
    Passes(1);
    EXPECT_TRUE(IsQuitRequested());
    EXPECT_TRUE(Window().bVisible) << "closing never destroys the window";
    EXPECT_TRUE(m_windows.GetMessageBoxes().empty());
    EXPECT_EQ(HookedMessages(), (std::vector<u32>{plat::MSG_MOUSE_MOVE, plat::MSG_KILL_FOCUS, plat::MSG_ACTIVATE,
                                                  plat::MSG_CLOSE}));
}

TEST_F(WindowTest, PumpStopsAtTheQuitMessage)
{
    ASSERT_TRUE(Start());
    plat::HeadlessGamePlatform platform;
    plat::SetGamePlatform(&platform);
    // An ordinary message ahead of the quit shows that the pump gets through the queue up to the
    // quit: of three entries, only the close is left.
    Post(plat::MSG_SET_CURSOR);
    m_windows.PostQuitMessage(0);
    Post(plat::MSG_CLOSE);
    PumpMessages();
    EXPECT_TRUE(IsQuitRequested());
    EXPECT_EQ(m_windows.GetQueuedMessageCount(), 1u) << "the close after the quit waits for the next pump";
    EXPECT_EQ(platform.GetRecord().uRunCallbacksCalls, 1u) << "the game platform's notices once per pump";
    // The platform object is local to the test, so it is unset before it goes out of scope.
    plat::SetGamePlatform(nullptr);
}

TEST_F(WindowTest, PauseCallbacksSeeEveryRequestAndEveryChange)
{
    int iContext[4] = {42, 0, 0, 0};
    SetPauseCallbacks(PauseFirst, PauseSecond, iContext);
    iContext[0] = 7;  // copied by value
    // The second request repeats the state already set: the first callback sees 1, 1, 0, the
    // second only the changes, 1 and 0.
    RequestPause(1);
    RequestPause(1);
    RequestPause(0);
    EXPECT_EQ(Calls().first, (std::vector<int>{1, 1, 0}));
    EXPECT_EQ(Calls().second, (std::vector<int>{1, 0}));
    EXPECT_EQ(Calls().contexts, (std::vector<int>{42, 42, 42}));
    SetPauseCallbacks(PauseFirst, nullptr, nullptr);
    SetPauseState(1);
    EXPECT_EQ(Calls().contexts.back(), 0) << "no context reads as zeros";
    SetPauseState(0);
}

TEST_F(WindowTest, FocusLossDuringActionPlayPausesTwoPassesLater)
{
    // RequestStagePauseMenu now returns 1, which is what makes the focus loss take the delayed
    // path instead of pausing at once.
    m_scene.iStagePauseMenu = 1;
    ASSERT_TRUE(Start());
    Passes(1);
    Post(plat::MSG_KILL_FOCUS);
    // The focus message is still queued here, so the count does not yet include a frame from the
    // passes under test.
    const int iBefore = TestSceneHooks::RootFrames();
    Passes(1);
    EXPECT_FALSE(IsPaused());
    Passes(1);
    EXPECT_TRUE(IsPaused());
    EXPECT_EQ(TestSceneHooks::RootFrames(), iBefore + 2) << "the task frame ran in both passes";
    Passes(1);
    EXPECT_EQ(TestSceneHooks::RootFrames(), iBefore + 2);

    m_scene.iStagePauseMenu = 0;
    // Both messages are handled in one pass: the activation ends the earlier pause, then the focus
    // loss sets a new one without delay.
    Post(plat::MSG_ACTIVATE, plat::ACTIVATE_ACTIVE);
    Post(plat::MSG_KILL_FOCUS);
    Passes(1);
    EXPECT_TRUE(IsPaused()) << "anywhere else the pause is immediate";
}

TEST_F(WindowTest, MinimisedWindowPausesTheGame)
{
    ASSERT_TRUE(Start());
    plat::HeadlessEvent minimise;
    // The event is tied to a pump number; one past the current count makes it arrive in the next
    // pass.
    minimise.uPump = m_windows.GetPumpCount() + 1;
    minimise.eKind = plat::HeadlessEventKind::MINIMIZE;
    m_windows.Schedule(minimise);
    const int iBefore = TestSceneHooks::RootFrames();
    Passes(2);
    EXPECT_TRUE(IsPaused());
    EXPECT_EQ(TestSceneHooks::RootFrames(), iBefore);
    const u64 uPresents = Device()->GetPresentCount();
    Passes(1);
    EXPECT_EQ(Device()->GetPresentCount(), uPresents + 1) << "the last picture is still presented";
}

TEST_F(WindowTest, QuitConfirmationBoxWhenTheNoticeWindowIsNotLoaded)
{
    ASSERT_TRUE(Start());
    // The answer has to be queued before the request, as the headless box takes it while
    // RequestQuit is still running.
    m_windows.QueueMessageBoxAnswer(plat::ANSWER_NO);
    RequestQuit(false);
    ASSERT_EQ(m_windows.GetMessageBoxes().size(), 1u);
    const plat::MessageBoxRecord& box = m_windows.GetMessageBoxes()[0];
    EXPECT_EQ(box.sText, "End the game? If you did not save\nyour game progress will be lost.");
    EXPECT_EQ(box.sCaption, "Orvalquent");
    EXPECT_EQ(box.uFlags, static_cast<u32>(plat::MESSAGE_BOX_YES_NO));
    EXPECT_EQ(box.hOwner, m_windows.GetLastWindow());
    EXPECT_FALSE(IsQuitRequested());
    EXPECT_FALSE(IsExitRequested());
    EXPECT_TRUE(IsTaskDrawEnabled());

    m_windows.QueueMessageBoxAnswer(plat::ANSWER_YES);
    RequestQuit(false);
    EXPECT_TRUE(IsExitRequested()) << "yes ends the game at once";
    EXPECT_FALSE(IsTaskDrawEnabled());
    EXPECT_FALSE(IsQuitRequested());
    // The exit flag alone does not end the root task; it needs one more frame to see the flag, log
    // the kill and end itself.
    Passes(1);
    EXPECT_EQ(progtest::LogWith("root:"), std::vector<std::string>{"root:Kill"});
}

TEST_F(WindowTest, QuitConfirmationInTheNoticeWindow)
{
    m_scene.bNoticeAvailable = true;
    ASSERT_TRUE(Start());
    RequestQuit(false);
    EXPECT_EQ(m_scene.sHelpKey, "CLOSE_TEXT");
    EXPECT_EQ(m_scene.sNoticeText, "End the game? If you did not save\nyour game progress will be lost.")
        << "built-in text without the help text";
    m_scene.pszHelpText = "Quit?";
    RequestQuit(false);
    EXPECT_EQ(m_scene.sNoticeText, "Quit?");
    EXPECT_TRUE(m_windows.GetMessageBoxes().empty());

    m_scene.bNoticeOpen = true;
    Post(plat::MSG_CLOSE);
    Passes(1);
    EXPECT_FALSE(IsQuitRequested()) << "a close while the question is shown is ignored";
    // The two openings are the direct requests above; the close added none.
    EXPECT_EQ(m_scene.iNoticeOpens, 2);
}

TEST_F(WindowTest, RestyleSetsStyleOrderAndLetterbox)
{
    m_windows.SetScreenSize(1920, 1080);
    ASSERT_TRUE(Start());
    // The last argument is the window mode: 2 gives a topmost popup, 0 a captioned window, and 5
    // is a value outside the known modes.
    RestyleMainWindow(1920, 1080, 2);
    EXPECT_EQ(Window().uStyle, plat::STYLE_POPUP | plat::STYLE_VISIBLE);
    EXPECT_TRUE(Window().bTopmost);
    EXPECT_EQ(Window().outer.iLeft, 0);
    EXPECT_EQ(Window().iClientWidth, 1920);
    EXPECT_FALSE(IsLetterboxed()) << "a 16:9 screen needs no bars";

    RestyleMainWindow(640, 360, 0);
    EXPECT_EQ(Window().uStyle, plat::STYLE_CAPTION | plat::STYLE_SYSMENU | plat::STYLE_MINIMIZEBOX |
                                   plat::STYLE_VISIBLE);
    EXPECT_FALSE(Window().bTopmost);
    EXPECT_EQ(Window().eOrder, plat::ZORDER_NOT_TOPMOST);
    EXPECT_EQ(Window().iClientWidth, 640);
    // The window is centred with its borders counted: the 640 client width plus a border on each
    // side is taken from 1920 and the rest halved.
    EXPECT_EQ(Window().outer.iLeft, (1920 - 640 - 2 * plat::HEADLESS_BORDER) / 2);

    const plat::WindowRect before = Window().outer;
    RestyleMainWindow(800, 450, 5);
    EXPECT_EQ(Window().outer.iRight, before.iRight) << "an unknown mode does not move the window";
}

TEST_F(WindowTest, LetterboxFlagFollowsTheScreenShape)
{
    m_windows.SetScreenSize(1280, 1024);
    // The settings must be in the save host before Start, because start-up reads the window mode
    // from it. On 1280 x 1024 a 16:9 picture is only 720 high, so bars are needed.
    SaveSettings(2);
    ASSERT_TRUE(Start());
    EXPECT_TRUE(IsLetterboxed());
    // Called for its side effect: asking for the style of mode 0 also updates the letterbox flag,
    // so the returned style is ignored.
    GetWindowStyle(0);
    EXPECT_FALSE(IsLetterboxed()) << "a window is never letterboxed";
}

}  // namespace
