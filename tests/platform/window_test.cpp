// The headless window system: windows as records, the queue and its pumps,
// scripts, default handling and message boxes.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "platform/headless/headless_window.h"

namespace {

// The window procedure is a plain function pointer with nowhere to carry test state, so the
// messages it receives go into this one list for the whole program. It outlives each test, so the
// fixture has to clear it.
std::vector<plat::Message>& Seen()
{
    static std::vector<plat::Message> s_seen;
    return s_seen;
}

// Records the message before passing it on, so anything the default handling sends in turn lands
// after the message that caused it. It reaches the window system through the global pointer, which
// must therefore be set before the first window is made.
std::intptr_t RecordingProc(plat::WindowHandle hWindow, u32 uMessage, std::uintptr_t wParam, std::intptr_t lParam)
{
    Seen().push_back({hWindow, uMessage, wParam, lParam});
    return plat::GetWindowSystem()->DefaultWindowProc(hWindow, uMessage, wParam, lParam);
}

class HeadlessWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Seen().clear();
        // RecordingProc runs as early as window creation and calls through this pointer, so it is
        // set here before any test can call Make.
        plat::SetWindowSystem(&m_system);
        plat::WindowClass wc;
        wc.pszName = "Main";
        wc.pfnProc = RecordingProc;
        wc.iIconResource = 7;
        ASSERT_TRUE(m_system.RegisterWindowClass(wc));
    }
    // Runs before the fixture's members are destroyed, so the global pointer never outlives
    // m_system.
    void TearDown() override { plat::SetWindowSystem(nullptr); }

    // Asks for "main" although the class was registered as "Main", so each test that makes a
    // window also leans on the lookup ignoring case. The 300 by 200 is the outer size, frame
    // included.
    plat::WindowHandle Make(u32 uStyle = plat::STYLE_CAPTION)
    {
        return m_system.CreateWindow("main", "Caption", uStyle, 10, 20, 300, 200, nullptr);
    }
    // The messages one pump takes.
    std::vector<u32> Pump()
    {
        std::vector<u32> taken;
        plat::Message msg;
        // PeekMessage returning false marks the end of one pump, so one call of Pump normally uses
        // up one pump number of a schedule or script.
        while (m_system.PeekMessage(&msg)) {
            taken.push_back(msg.uMessage);
            // The quit message is reported to the caller but not dispatched, and the loop stops
            // there, leaving later messages queued for the next call.
            if (msg.uMessage == plat::MSG_QUIT) {
                break;
            }
            m_system.DispatchMessage(msg);
        }
        return taken;
    }

    plat::HeadlessWindowSystem m_system;
};

TEST_F(HeadlessWindowTest, ClassesAndWindowsAreRecorded)
{
    plat::WindowClass again;
    again.pszName = "MAIN";
    again.pfnProc = RecordingProc;
    EXPECT_FALSE(m_system.RegisterWindowClass(again)) << "names are compared without case";
    plat::WindowClass noProc;
    noProc.pszName = "Other";
    // pfnProc was left unset, and a class without a procedure is refused.
    EXPECT_FALSE(m_system.RegisterWindowClass(noProc));
    EXPECT_EQ(m_system.CreateWindow("Unknown", "", 0, 0, 0, 10, 10, nullptr), nullptr);

    const plat::WindowHandle hWindow = Make();
    ASSERT_NE(hWindow, nullptr);
    ASSERT_EQ(Seen().size(), 1u);
    EXPECT_EQ(Seen()[0].uMessage, static_cast<u32>(plat::MSG_CREATE)) << "created before CreateWindow returns";
    // The reference is taken once and read again after ShowWindow, so the checks below also need
    // the record to be updated in place.
    const plat::HeadlessWindowRecord& r = *m_system.GetRecord(hWindow);
    EXPECT_EQ(r.sClass, "Main");
    EXPECT_EQ(r.sCaption, "Caption");
    EXPECT_EQ(r.iIconResource, 7);
    // The border is taken off both sides of each dimension, the caption off the height alone.
    EXPECT_EQ(r.iClientWidth, 300 - 2 * plat::HEADLESS_BORDER);
    EXPECT_EQ(r.iClientHeight, 200 - 2 * plat::HEADLESS_BORDER - plat::HEADLESS_CAPTION);
    EXPECT_FALSE(r.bVisible);
    m_system.ShowWindow(hWindow, plat::SHOW_NORMAL);
    EXPECT_TRUE(r.bVisible);
    m_system.ShowWindow(hWindow, plat::SHOW_MINIMIZED);
    EXPECT_TRUE(m_system.IsMinimized(hWindow));
    EXPECT_EQ(m_system.GetRecord(nullptr), nullptr);
}

TEST_F(HeadlessWindowTest, ShowCommandsMoveVisibilityMinimisedStateAndStyle)
{
    const plat::WindowHandle hWindow = Make();
    // The window is still hidden here. Focus comes from the dispatched message, which passes
    // through RecordingProc to the default handling, and gives the first row something to take
    // away.
    m_system.PostMessage(hWindow, plat::MSG_SET_FOCUS, 0, 0);
    Pump();
    ASSERT_TRUE(m_system.GetRecord(hWindow)->bFocused);
    struct Step {
        s32 iCommand;
        bool bWasVisible;  // what ShowWindow returns
        bool bVisible;
        bool bMinimized;
    };
    // From a hidden window: minimised, hidden while minimised (it stays so),
    // shown again, hidden twice.
    const Step aSteps[] = {
        {plat::SHOW_MINIMIZED, false, true, true}, {plat::SHOW_HIDE, true, false, true},
        {plat::SHOW_RESTORE, false, true, false},  {plat::SHOW_HIDE, true, false, false},
        {plat::SHOW_HIDE, false, false, false},    {plat::SHOW_DEFAULT, false, true, false},
    };
    // The rows share one window and must run in order: each row's bWasVisible is the bVisible of
    // the row before it.
    for (const Step& step : aSteps) {
        SCOPED_TRACE(step.iCommand);
        EXPECT_EQ(m_system.ShowWindow(hWindow, step.iCommand), step.bWasVisible);
        const plat::HeadlessWindowRecord& r = *m_system.GetRecord(hWindow);
        EXPECT_EQ(r.bVisible, step.bVisible);
        EXPECT_EQ(m_system.IsMinimized(hWindow), step.bMinimized);
        EXPECT_EQ((r.uStyle & plat::STYLE_VISIBLE) != 0, step.bVisible);
        EXPECT_EQ(r.uStyle & plat::STYLE_CAPTION, static_cast<u32>(plat::STYLE_CAPTION)) << "the frame is kept";
        // The first row drops the focus and no later row gives it back, not even restoring the
        // window.
        EXPECT_FALSE(r.bFocused) << "minimising took the focus";
    }
    // The address of a local serves as a handle that is not null yet belongs to no window.
    int iBad = 0;
    EXPECT_FALSE(m_system.ShowWindow(reinterpret_cast<plat::WindowHandle>(&iBad), plat::SHOW_NORMAL));
}

TEST_F(HeadlessWindowTest, AdjustGrowsOnlyFramedStyles)
{
    // The rectangle goes in as the wanted client area and comes out as the outer one, so a framed
    // origin turns negative and the width grows by two borders.
    plat::WindowRect rect{0, 0, 640, 360};
    ASSERT_TRUE(m_system.AdjustWindowRect(&rect, plat::STYLE_CAPTION | plat::STYLE_SYSMENU, false));
    EXPECT_EQ(rect.iLeft, -plat::HEADLESS_BORDER);
    EXPECT_EQ(rect.iTop, -plat::HEADLESS_BORDER - plat::HEADLESS_CAPTION);
    EXPECT_EQ(rect.iRight, 640 + plat::HEADLESS_BORDER);
    EXPECT_EQ(rect.iBottom, 360 + plat::HEADLESS_BORDER);
    // A popup has no frame, so its outer and client areas are the same.
    plat::WindowRect popup{0, 0, 640, 360};
    ASSERT_TRUE(m_system.AdjustWindowRect(&popup, plat::STYLE_POPUP, false));
    EXPECT_EQ(popup.iRight, 640);
    EXPECT_EQ(popup.iBottom, 360);
}

TEST_F(HeadlessWindowTest, ScheduledEventsArriveInTheirPump)
{
    const plat::WindowHandle hWindow = Make();
    m_system.ShowWindow(hWindow, plat::SHOW_NORMAL);
    Seen().clear();
    // The negative x checks that a coordinate keeps its sign while packed into the message
    // parameter.
    m_system.ScheduleMessage(2, plat::MSG_MOUSE_MOVE, 0, plat::MakePointParam(-3, 40));
    m_system.ScheduleMessage(3, plat::MSG_KILL_FOCUS);
    m_system.PostMessage(hWindow, plat::MSG_SET_CURSOR, 0, 0);
    // Pumps count from 1, so the first takes just the posted message and the mouse move waits for
    // the second.
    EXPECT_EQ(Pump(), std::vector<u32>{plat::MSG_SET_CURSOR});
    EXPECT_EQ(Pump(), std::vector<u32>{plat::MSG_MOUSE_MOVE});
    EXPECT_EQ(plat::PointParamX(Seen().back().lParam), -3);
    EXPECT_EQ(plat::PointParamY(Seen().back().lParam), 40);
    EXPECT_EQ(Pump(), std::vector<u32>{plat::MSG_KILL_FOCUS});
    EXPECT_FALSE(m_system.GetRecord(hWindow)->bFocused);
    EXPECT_TRUE(Pump().empty());
    // The empty pump counts too: three with a message and one without.
    EXPECT_EQ(m_system.GetPumpCount(), 4u);
}

TEST_F(HeadlessWindowTest, QuitEndsThePumpAndIsNeverDispatched)
{
    const plat::WindowHandle hWindow = Make();
    Seen().clear();
    m_system.PostQuitMessage(3);
    m_system.PostMessage(hWindow, plat::MSG_CLOSE, 0, 0);
    plat::Message msg;
    // A single peek instead of Pump, so that the close message posted behind the quit stays queued
    // for the last check.
    ASSERT_TRUE(m_system.PeekMessage(&msg));
    EXPECT_EQ(msg.uMessage, static_cast<u32>(plat::MSG_QUIT));
    // wParam carries the exit code given to PostQuitMessage.
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_EQ(m_system.DispatchMessage(msg), 0);
    EXPECT_TRUE(Seen().empty());
    // One peek that returned quit already counts as a pump, although the close message is still
    // waiting.
    EXPECT_EQ(m_system.GetPumpCount(), 1u);
    EXPECT_EQ(Pump(), std::vector<u32>{plat::MSG_CLOSE});
}

TEST_F(HeadlessWindowTest, DefaultHandling)
{
    const plat::WindowHandle hWindow = Make(plat::STYLE_CAPTION | plat::STYLE_VISIBLE);
    m_system.DefaultWindowProc(hWindow, plat::MSG_ACTIVATE, plat::ACTIVATE_ACTIVE, 0);
    EXPECT_TRUE(m_system.GetRecord(hWindow)->bFocused);
    m_system.DefaultWindowProc(hWindow, plat::MSG_KILL_FOCUS, 0, 0);
    EXPECT_FALSE(m_system.GetRecord(hWindow)->bFocused);
    Seen().clear();
    // Calling the default handling directly bypasses RecordingProc, so the list holds only what
    // the system itself sends to the window: the destroy message, without the close.
    m_system.DefaultWindowProc(hWindow, plat::MSG_CLOSE, 0, 0);
    ASSERT_EQ(Seen().size(), 1u);
    EXPECT_EQ(Seen()[0].uMessage, static_cast<u32>(plat::MSG_DESTROY)) << "closing by default destroys";
    EXPECT_FALSE(m_system.GetRecord(hWindow)->bVisible);
}

TEST_F(HeadlessWindowTest, MessageBoxesAreLoggedAndAnsweredFromTheScript)
{
    EXPECT_EQ(m_system.MessageBox(nullptr, "a", "cap", plat::MESSAGE_BOX_YES_NO), plat::ANSWER_YES)
        << "without a script the first button";
    m_system.QueueMessageBoxAnswer(plat::ANSWER_NO);
    m_system.QueueMessageBoxAnswer(plat::ANSWER_NO);
    EXPECT_EQ(m_system.MessageBox(nullptr, "b", "cap", plat::MESSAGE_BOX_YES_NO), plat::ANSWER_NO);
    EXPECT_EQ(m_system.MessageBox(nullptr, "c", "cap", plat::MESSAGE_BOX_OK), plat::ANSWER_OK)
        << "an answer the box has no button for is its first button";
    // Boxes answered without a script are logged as well, so all three calls appear.
    ASSERT_EQ(m_system.GetMessageBoxes().size(), 3u);
    EXPECT_EQ(m_system.GetMessageBoxes()[1].sText, "b");
    EXPECT_EQ(m_system.GetMessageBoxes()[1].eAnswer, plat::ANSWER_NO);
}

TEST_F(HeadlessWindowTest, ScriptTextBecomesEvents)
{
    const plat::WindowHandle hWindow = Make();
    EXPECT_FALSE(m_system.LoadScriptText("1 close\n")) << "no magic line";
    // Refused texts must leave no events behind: a "1 close" taken from either would show up in
    // the first pump below.
    EXPECT_FALSE(m_system.LoadScriptText("orvalquent-headless-script 0\n1 close\n")) << "no such version";
    ASSERT_TRUE(m_system.LoadScriptText("orvalquent-headless-script 1\n"
                                        "# comment\n"
                                        "\n"
                                        "1 mousemove 5 -6\n"
                                        "1 ncbutton 3\n"
                                        "2 minimise\n"
                                        "3 restore\n"
                                        "3 activate\n"
                                        "4 close\n"
                                        "5 quit 2\n"
                                        "answer no\n"
                                        "0 close\n"
                                        "x close\n"
                                        "6 ncbutton 9\n"
                                        "6 mousemove 1\n"
                                        "6 close now\n"
                                        "answer maybe\n"));
    // The six are pump 0, pump x, button 9, a mousemove with one coordinate, a stray word after
    // close, and the answer maybe. A bad line is skipped and counted, and the good lines around it
    // still load.
    EXPECT_EQ(m_system.GetScriptErrors(), 6u);
    EXPECT_EQ(Pump(), (std::vector<u32>{plat::MSG_MOUSE_MOVE, plat::MSG_NC_RBUTTON_DOWN}));
    // Minimising acts on the window without queuing a message, so pump 2 comes back empty. In pump
    // 3 the restore is equally silent and only the activate is seen.
    EXPECT_TRUE(Pump().empty());
    EXPECT_TRUE(m_system.IsMinimized(hWindow));
    EXPECT_EQ(Pump(), std::vector<u32>{plat::MSG_ACTIVATE});
    EXPECT_FALSE(m_system.IsMinimized(hWindow));
    EXPECT_EQ(Pump(), std::vector<u32>{plat::MSG_CLOSE});
    EXPECT_EQ(Pump(), std::vector<u32>{plat::MSG_QUIT});
    // An answer line has no pump number. It joins the queue of message box answers and waits for
    // the next box.
    EXPECT_EQ(m_system.MessageBox(nullptr, "q", "c", plat::MESSAGE_BOX_YES_NO), plat::ANSWER_NO);
}

// The stop signals' handlers as they were before the test, restored after it.
class HeadlessStopSignalTest : public HeadlessWindowTest {
protected:
    void SetUp() override
    {
        HeadlessWindowTest::SetUp();
        // With a null new action sigaction only reads the current one, which TearDown puts back.
        sigaction(SIGINT, nullptr, &m_oldInt);
        sigaction(SIGTERM, nullptr, &m_oldTerm);
        // CatchStopSignals leaves an ignored signal ignored, so a runner started with SIGINT or
        // SIGTERM ignored would otherwise keep these tests from catching it.
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
        // Drops a request left from earlier, which would otherwise close the window at the first
        // pump.
        plat::TakeStopRequest();
    }
    void TearDown() override
    {
        plat::TakeStopRequest();
        sigaction(SIGINT, &m_oldInt, nullptr);
        sigaction(SIGTERM, &m_oldTerm, nullptr);
        HeadlessWindowTest::TearDown();
    }
    // The struct keyword is needed because sigaction also names a function.
    struct sigaction m_oldInt {};
    struct sigaction m_oldTerm {};
};

TEST_F(HeadlessStopSignalTest, AStopSignalClosesTheWindowAtTheNextPump)
{
    const plat::WindowHandle hWindow = Make();
    m_system.ShowWindow(hWindow, plat::SHOW_NORMAL);
    Pump();
    plat::CatchStopSignals();
    // The pump between the two signals takes the first request, so the second counts as a fresh
    // first signal and does not end the process. The first close has already destroyed the window
    // by default, yet the second is expected to arrive all the same.
    for (const int iSignal : {SIGTERM, SIGINT}) {
        std::raise(iSignal);
        EXPECT_EQ(Pump(), std::vector<u32>{plat::MSG_CLOSE}) << iSignal;
        EXPECT_TRUE(Pump().empty());
    }
    EXPECT_FALSE(m_system.GetRecord(hWindow)->bVisible);
}

TEST_F(HeadlessStopSignalTest, ASecondSignalBeforeThePumpEndsTheProcess)
{
    // The child starts afresh: the program's other tests may have left threads.
    const std::string sStyle = GTEST_FLAG_GET(death_test_style);
    // In this style the child runs the test program again from its start instead of going on from
    // a fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            plat::CatchStopSignals();
            std::raise(SIGTERM);
            std::raise(SIGTERM);
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGTERM), "");
    // The flag belongs to the whole program, so later death tests would inherit the change.
    GTEST_FLAG_SET(death_test_style, sStyle);
}

TEST_F(HeadlessStopSignalTest, AnIgnoredSignalStaysIgnored)
{
    Make();
    // Must come before CatchStopSignals, which looks at the disposition it finds. Had a handler
    // been installed, the raise would produce a close message in the pump.
    std::signal(SIGINT, SIG_IGN);
    plat::CatchStopSignals();
    std::raise(SIGINT);
    EXPECT_TRUE(Pump().empty());
}

TEST(HeadlessWindowDefault, TheChoiceFallsBackToHeadless)
{
    plat::HeadlessWindowSystem mine;
    plat::SetWindowSystem(&mine);
    EXPECT_EQ(plat::GetWindowSystem(), &mine);
    // Null selects the built-in choice, and also drops the pointer to mine before it goes out of
    // scope.
    plat::SetWindowSystem(nullptr);
    EXPECT_NE(plat::GetWindowSystem(), &mine);
    EXPECT_NE(dynamic_cast<plat::HeadlessWindowSystem*>(plat::GetWindowSystem()), nullptr);
    EXPECT_NE(plat::GetProcessInstance(), nullptr);
}

}  // namespace
