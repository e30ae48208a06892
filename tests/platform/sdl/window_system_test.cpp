// The window backend's window system on a real (virtual) display: windows at
// the size asked for, borderless and exclusive full screen, the window
// events as messages, message boxes, the display survey and the backend choice.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "system/files/temp_folder.h"
#include "platform/gfx_backend.h"
#include "platform/headless/headless_window.h"
#include "window_fixture.h"

namespace {

// The list lives in a function static because the window procedure is a plain function with no
// test object to reach. It outlasts each test, so SetUp empties it, and a test that wants just its
// later messages clears it again.
std::vector<u32>& Received()
{
    static std::vector<u32> s_messages;
    return s_messages;
}

// Notes the message number and drops the window and both parameters. Tests that need those read
// them from the plat::Message that Pump or PeekMessage returns.
std::intptr_t RecordingProc(plat::WindowHandle, u32 uMessage, std::uintptr_t, std::intptr_t)
{
    Received().push_back(uMessage);
    return 0;
}

// STYLE_VISIBLE is left out, so a window made with this style stays hidden until ShowWindow.
constexpr u32 FRAMED = plat::STYLE_CAPTION | plat::STYLE_SYSMENU | plat::STYLE_MINIMIZEBOX;

class WindowSystemTest : public WindowBackendTest {
protected:
    void SetUp() override
    {
        WindowBackendTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone. Without this check
        // the code below would go on to use a null m_pWindows.
        if (HasFatalFailure()) {
            return;
        }
        Received().clear();
        plat::WindowClass wc;
        wc.pszName = "Orvalquent";
        wc.pfnProc = &RecordingProc;
        ASSERT_TRUE(m_pWindows->RegisterWindowClass(wc));
    }
    // A framed window with a client area of the size given, centred.
    plat::WindowHandle MakeWindow(s32 iWidth, s32 iHeight)
    {
        plat::WindowRect rect{0, 0, iWidth, iHeight};
        // CreateWindow takes the outer size, so the client rectangle is first grown by the frame.
        // Width and height are then right minus left and bottom minus top, since the left and top
        // edges may have moved off 0.
        m_pWindows->AdjustWindowRect(&rect, FRAMED, false);
        const s32 iW = rect.iRight - rect.iLeft;
        const s32 iH = rect.iBottom - rect.iTop;
        // Half the space left over goes on each side: an outer width of 1280 on a screen 1920 wide
        // gives x = 320.
        return m_pWindows->CreateWindow("Orvalquent", "Orvalquent", FRAMED, (m_pWindows->GetScreenWidth() - iW) / 2,
                                        (m_pWindows->GetScreenHeight() - iH) / 2, iW, iH, nullptr);
    }
    // Dereferences without a check, so the handle must belong to a live window; the tests assert
    // that it is not null first. They call this afresh after each step rather than keep the
    // reference.
    const plat::SdlWindowRecord& Record(plat::WindowHandle hWindow) { return *m_pWindows->GetRecord(hWindow); }
};

TEST_F(WindowSystemTest, OpensAFramedWindowAtTheClientSizeAskedFor)
{
    plat::WindowClass again;
    again.pszName = "ORVALQUENT";
    again.pfnProc = &RecordingProc;
    // SetUp has already registered "Orvalquent", so this name differs from a taken one in case
    // alone and must be refused.
    EXPECT_FALSE(m_pWindows->RegisterWindowClass(again)) << "class names are compared without case";
    EXPECT_EQ(m_pWindows->CreateWindow("Unknown", "x", FRAMED, 0, 0, 10, 10, nullptr), nullptr);

    const plat::WindowHandle hWindow = MakeWindow(1280, 720);
    ASSERT_NE(hWindow, nullptr);
    // Nothing has been pumped yet, so the create message must have reached the procedure from
    // inside CreateWindow. The refused window of class "Unknown" left no message either.
    EXPECT_EQ(Received(), std::vector<u32>{plat::MSG_CREATE});
    SDL_Window* pWindow = m_pWindows->GetSdlWindow(hWindow);
    int iW = 0, iH = 0;
    SDL_GetWindowSize(pWindow, &iW, &iH);
    EXPECT_EQ(iW, 1280);
    EXPECT_EQ(iH, 720);
    EXPECT_EQ(Record(hWindow).iClientWidth, 1280);
    EXPECT_STREQ(SDL_GetWindowTitle(pWindow), "Orvalquent");
    EXPECT_FALSE(Record(hWindow).bVisible) << "shown only when asked";

    // False is no failure here: the window was hidden before the call, and the next check finds it
    // visible.
    EXPECT_FALSE(m_pWindows->ShowWindow(hWindow, plat::SHOW_NORMAL));
    EXPECT_TRUE(Record(hWindow).bVisible);
    EXPECT_EQ(SDL_GetWindowFlags(pWindow) & SDL_WINDOW_BORDERLESS, 0u);
    EXPECT_EQ(SDL_GetWindowFlags(pWindow) & SDL_WINDOW_SHOWN, static_cast<u32>(SDL_WINDOW_SHOWN));

    SDL_DisplayMode desktop{};
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
    EXPECT_EQ(m_pWindows->GetScreenWidth(), desktop.w);
    EXPECT_EQ(m_pWindows->GetScreenHeight(), desktop.h);
}

TEST_F(WindowSystemTest, PopupOverTheWholeDisplayIsBorderlessFullScreenAndGoesBack)
{
    const plat::WindowHandle hWindow = MakeWindow(1280, 720);
    ASSERT_NE(hWindow, nullptr);
    m_pWindows->ShowWindow(hWindow, plat::SHOW_NORMAL);
    SDL_Window* pWindow = m_pWindows->GetSdlWindow(hWindow);
    const s32 iDeskW = m_pWindows->GetScreenWidth();
    const s32 iDeskH = m_pWindows->GetScreenHeight();

    // The call returns the style it replaces. That is FRAMED with STYLE_VISIBLE added, because
    // ShowWindow has set the bit since the window was made.
    EXPECT_EQ(m_pWindows->SetWindowStyle(hWindow, plat::STYLE_POPUP | plat::STYLE_VISIBLE), FRAMED | plat::STYLE_VISIBLE);
    ASSERT_TRUE(m_pWindows->SetWindowPosition(hWindow, plat::ZORDER_TOPMOST, 0, 0, iDeskW, iDeskH));
    EXPECT_TRUE(Record(hWindow).bDesktopFullScreen);
    EXPECT_TRUE(Record(hWindow).bTopmost);
    // SDL_WINDOW_FULLSCREEN_DESKTOP holds the plain full screen bit and one more. Comparing the
    // masked flags with the whole value therefore tells the desktop kind from the exclusive one.
    EXPECT_EQ(SDL_GetWindowFlags(pWindow) & SDL_WINDOW_FULLSCREEN_DESKTOP,
              static_cast<u32>(SDL_WINDOW_FULLSCREEN_DESKTOP));
    EXPECT_EQ(Record(hWindow).iClientWidth, iDeskW);

    // A popup smaller than the display stays a borderless window.
    ASSERT_TRUE(m_pWindows->SetWindowPosition(hWindow, plat::ZORDER_TOPMOST, 100, 50, 640, 360));
    EXPECT_FALSE(Record(hWindow).bDesktopFullScreen);
    // Both kinds of full screen carry this bit, so one test of it rules out either.
    EXPECT_EQ(SDL_GetWindowFlags(pWindow) & SDL_WINDOW_FULLSCREEN, 0u);
    EXPECT_NE(SDL_GetWindowFlags(pWindow) & SDL_WINDOW_BORDERLESS, 0u);

    m_pWindows->SetWindowStyle(hWindow, FRAMED);
    ASSERT_TRUE(m_pWindows->SetWindowPosition(hWindow, plat::ZORDER_NOT_TOPMOST, 200, 100, 800, 450));
    EXPECT_EQ(SDL_GetWindowFlags(pWindow) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_BORDERLESS), 0u);
    EXPECT_FALSE(Record(hWindow).bTopmost);
    int iW = 0, iH = 0;
    SDL_GetWindowSize(pWindow, &iW, &iH);
    // The 800 by 450 asked for is the outer size, frame included, so the client size is checked
    // against what SDL reports and not against those numbers.
    EXPECT_EQ(Record(hWindow).iClientWidth, iW);
    EXPECT_EQ(Record(hWindow).iClientHeight, iH);
}

TEST_F(WindowSystemTest, FullScreenPresentationTakesTheDisplayModeAndAWindowedOneGivesItBack)
{
    const plat::WindowHandle hWindow = MakeWindow(640, 360);
    ASSERT_NE(hWindow, nullptr);
    m_pWindows->ShowWindow(hWindow, plat::SHOW_NORMAL);
    SDL_Window* pWindow = m_pWindows->GetSdlWindow(hWindow);
    plat::PresentParams params;
    // The back buffer takes the current screen size, a mode the display is sure to have.
    params.uBackBufferWidth = static_cast<u32>(m_pWindows->GetScreenWidth());
    params.uBackBufferHeight = static_cast<u32>(m_pWindows->GetScreenHeight());
    params.bWindowed = false;
    m_pWindows->ApplyPresentation(hWindow, params);
    EXPECT_TRUE(Record(hWindow).bExclusive);
    // The mask covers both bits of the desktop kind. A result equal to SDL_WINDOW_FULLSCREEN alone
    // means the second bit is clear, so the full screen is exclusive.
    EXPECT_EQ(SDL_GetWindowFlags(pWindow) & SDL_WINDOW_FULLSCREEN_DESKTOP, static_cast<u32>(SDL_WINDOW_FULLSCREEN))
        << "exclusive, not the desktop kind";
    // Placing the window meanwhile changes nothing until the presentation is windowed again.
    m_pWindows->SetWindowPosition(hWindow, plat::ZORDER_KEEP, 10, 10, 640, 360);
    EXPECT_TRUE(Record(hWindow).bExclusive);

    params.bWindowed = true;
    m_pWindows->ApplyPresentation(hWindow, params);
    EXPECT_FALSE(Record(hWindow).bExclusive);
    EXPECT_EQ(SDL_GetWindowFlags(pWindow) & SDL_WINDOW_FULLSCREEN, 0u);
}

TEST_F(WindowSystemTest, WindowEventsBecomeTheMessagesTheProcedureExpects)
{
    const plat::WindowHandle hWindow = MakeWindow(640, 360);
    ASSERT_NE(hWindow, nullptr);
    // The window is never shown in this test, which keeps the display's own focus events out of
    // the count below.
    PushWindowEvent(hWindow, SDL_WINDOWEVENT_FOCUS_GAINED);
    PushMouseMotion(-5, 70000, 1, 1, hWindow);
    PushWindowEvent(hWindow, SDL_WINDOWEVENT_FOCUS_LOST);
    PushWindowEvent(hWindow, SDL_WINDOWEVENT_MINIMIZED);
    PushWindowEvent(hWindow, SDL_WINDOWEVENT_CLOSE);
    const std::vector<plat::Message> aMessages = Pump();
    ASSERT_EQ(aMessages.size(), 6u);
    // Five events make six messages. Each focus change gives two, an activation and then the focus
    // message; the motion and the close give one each; the minimize gives none and shows up just
    // in the window's state.
    const u32 aExpected[] = {plat::MSG_ACTIVATE,      plat::MSG_SET_FOCUS,     plat::MSG_MOUSE_MOVE,
                             plat::MSG_ACTIVATE,      plat::MSG_KILL_FOCUS,    plat::MSG_CLOSE};
    for (size_t i = 0; i < aMessages.size(); ++i) {
        EXPECT_EQ(aMessages[i].uMessage, aExpected[i]) << i;
        EXPECT_EQ(aMessages[i].hWindow, hWindow) << i;
    }
    EXPECT_EQ(plat::LowWord(aMessages[0].wParam), static_cast<u32>(plat::ACTIVATE_ACTIVE));
    EXPECT_EQ(plat::LowWord(aMessages[3].wParam), static_cast<u32>(plat::ACTIVATE_INACTIVE));
    EXPECT_EQ(plat::PointParamX(aMessages[2].lParam), -5);
    // Each coordinate travels in 16 bits and is read back signed. 70000 - 65536 leaves 4464, while
    // -5 comes through unchanged.
    EXPECT_EQ(plat::PointParamY(aMessages[2].lParam), static_cast<s16>(70000 & 0xFFFF)) << "16-bit halves";
    EXPECT_TRUE(m_pWindows->IsMinimized(hWindow));
    EXPECT_FALSE(Record(hWindow).bFocused);

    PushWindowEvent(hWindow, SDL_WINDOWEVENT_RESTORED);
    // The restore queues no message, but the pump still has to run: it is what takes the event and
    // clears the minimized state checked next.
    EXPECT_TRUE(Pump().empty());
    EXPECT_FALSE(m_pWindows->IsMinimized(hWindow));

    // Dispatching reaches the class procedure; a quit message reaches none.
    Received().clear();
    m_pWindows->PostMessage(hWindow, plat::MSG_CLOSE, 0, 0);
    m_pWindows->PostQuitMessage(3);
    plat::Message msg;
    ASSERT_TRUE(m_pWindows->PeekMessage(&msg));
    m_pWindows->DispatchMessage(msg);
    ASSERT_TRUE(m_pWindows->PeekMessage(&msg));
    EXPECT_EQ(msg.uMessage, plat::MSG_QUIT);
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_EQ(m_pWindows->DispatchMessage(msg), 0);
    EXPECT_EQ(Received(), std::vector<u32>{plat::MSG_CLOSE});
    // The address of a local variable serves as a handle that is not null yet names no window, and
    // posting to it must fail.
    EXPECT_FALSE(m_pWindows->PostMessage(reinterpret_cast<plat::WindowHandle>(&msg), plat::MSG_CLOSE, 0, 0));
}

TEST_F(WindowSystemTest, CursorFollowsItsShowCountAndShape)
{
    const plat::WindowHandle hWindow = MakeWindow(640, 360);
    ASSERT_NE(hWindow, nullptr);
    // The count starts at 0 and each call returns the new value: 1, 0, -1, then 0 again. The
    // cursor is hidden at -1 and may show from 0 upwards. SDL_QUERY reads SDL's state without
    // changing it.
    EXPECT_EQ(m_pWindows->ShowCursor(true), 1);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    EXPECT_EQ(m_pWindows->ShowCursor(false), 0);
    EXPECT_EQ(m_pWindows->ShowCursor(false), -1);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    EXPECT_EQ(m_pWindows->ShowCursor(true), 0);
    // The count is 0 here, which would show a cursor, so it is the missing shape that hides it.
    // Both the count and the shape have to allow it.
    m_pWindows->SetCursor(plat::CURSOR_NONE);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    m_pWindows->SetCursor(plat::CURSOR_ARROW);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

TEST_F(WindowSystemTest, MessageBoxesTakeTheirButtonsAnswers)
{
    // The topmost flag shares the word with the button choice and must not add or remove a button.
    const auto aYesNo = plat::MessageBoxButtons(plat::MESSAGE_BOX_YES_NO | plat::MESSAGE_BOX_TOPMOST);
    ASSERT_EQ(aYesNo.size(), 2u);
    EXPECT_EQ(aYesNo[0].buttonid, plat::ANSWER_YES);
    EXPECT_NE(aYesNo[0].flags & SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 0u);
    EXPECT_EQ(aYesNo[1].buttonid, plat::ANSWER_NO);
    EXPECT_NE(aYesNo[1].flags & SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0u);
    const auto aOk = plat::MessageBoxButtons(plat::MESSAGE_BOX_OK | plat::MESSAGE_BOX_TOPMOST);
    ASSERT_EQ(aOk.size(), 1u);
    EXPECT_EQ(aOk[0].buttonid, plat::ANSWER_OK);

    // Each box uses up one queued answer in order. The first NO fits the yes/no box; the second
    // meets a box that has just OK, so that box answers OK.
    m_pWindows->QueueMessageBoxAnswer(plat::ANSWER_NO);
    m_pWindows->QueueMessageBoxAnswer(plat::ANSWER_NO);
    EXPECT_EQ(m_pWindows->MessageBox(nullptr, "End?", "Orvalquent", plat::MESSAGE_BOX_YES_NO), plat::ANSWER_NO);
    EXPECT_EQ(m_pWindows->MessageBox(nullptr, "Error", "GameError", plat::MESSAGE_BOX_OK), plat::ANSWER_OK)
        << "an answer the box has no button for is its first button";
    ASSERT_EQ(m_pWindows->GetMessageBoxes().size(), 2u);
    EXPECT_EQ(m_pWindows->GetMessageBoxes()[1].sCaption, "GameError");
}

TEST_F(WindowSystemTest, DisplaySurveyReportsTheRealDisplay)
{
    ASSERT_TRUE(plat::SelectGraphicsBackend(plat::WINDOW_BACKEND_NAME));
    plat::Display* pDisplay = nullptr;
    ASSERT_EQ(plat::CreateDisplay(plat::DISPLAY_VERSION, &pDisplay), plat::RESULT_OK);
    // The selection is put back as soon as the display object exists, ahead of the asserts that
    // could end the test early. The object goes on reporting the real display after that.
    plat::SelectGraphicsBackend("headless");
    plat::DisplayMode desktop{};
    ASSERT_EQ(pDisplay->GetAdapterDisplayMode(0, &desktop), plat::RESULT_OK);
    SDL_DisplayMode real{};
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &real), 0);
    EXPECT_EQ(desktop.uWidth, static_cast<u32>(real.w));
    EXPECT_EQ(desktop.uHeight, static_cast<u32>(real.h));
    EXPECT_EQ(desktop.eFormat, plat::FMT_X8R8G8B8);
    const u32 uModes = pDisplay->GetAdapterModeCount(0, desktop.eFormat);
    ASSERT_GT(uModes, 0u);
    bool bDesktopListed = false;
    for (u32 i = 0; i < uModes; ++i) {
        plat::DisplayMode mode{};
        ASSERT_EQ(pDisplay->EnumAdapterModes(0, desktop.eFormat, i, &mode), plat::RESULT_OK);
        // One match among the modes is enough. Or-ing the result in keeps an earlier match from
        // being lost when a later mode differs.
        bDesktopListed |= mode.uWidth == desktop.uWidth && mode.uHeight == desktop.uHeight;
    }
    EXPECT_TRUE(bDesktopListed);
    pDisplay->Release();
}

// Runs each test with the temporary folder as the working directory, so that the script file a
// test writes there, or its absence, decides what ChooseBackend finds. No backend is started in
// SetUp; the tests do that themselves.
class BackendChoiceTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        char szCwd[PATH_MAX] = {};
        ASSERT_NE(::getcwd(szCwd, sizeof(szCwd)), nullptr);
        m_sOldCwd = szCwd;
        ASSERT_EQ(::chdir(m_sRoot.c_str()), 0);
        // As the program does before it chooses.
        plat::InstallWindowBackend();
    }
    // The backend stops first, and the old working directory comes back before the base class
    // finishes with the folder, so the process is not left standing in it.
    void TearDown() override
    {
        plat::StopBackend();
        plat::ResetCheckedConfig();
        EXPECT_EQ(::chdir(m_sOldCwd.c_str()), 0);
        TempFolderTest::TearDown();
    }
    std::string m_sOldCwd;
};

TEST_F(BackendChoiceTest, WindowWhenADisplayIsThereHeadlessWhenTheScriptAsks)
{
    // Choosing also starts the backend: the general window system and input are then the SDL ones.
    // StopBackend falls back to headless, which still provides a window system, so GetWindowSystem
    // does not turn null.
    EXPECT_STREQ(plat::ChooseBackend(), plat::WINDOW_BACKEND_NAME);
    EXPECT_STREQ(plat::GetGraphicsBackendName(), plat::WINDOW_BACKEND_NAME);
    EXPECT_EQ(plat::GetWindowSystem(), plat::GetSdlWindowSystem());
    EXPECT_EQ(plat::GetInput(), plat::GetSdlInput());
    plat::StopBackend();
    EXPECT_STREQ(plat::GetGraphicsBackendName(), "headless");
    EXPECT_EQ(plat::GetSdlWindowSystem(), nullptr);
    EXPECT_NE(plat::GetWindowSystem(), nullptr);

    // The test display is still there, so it is the script file that tips the choice to headless.
    WriteText(plat::HEADLESS_SCRIPT_FILE, std::string(plat::HEADLESS_SCRIPT_MAGIC) + " 1\n");
    EXPECT_STREQ(plat::ChooseBackend(), "headless");
    EXPECT_EQ(plat::GetSdlWindowSystem(), nullptr);
}

// Sets an environment variable for one test and puts the old value back.
class EnvSetting {
public:
    // A null pszValue removes the variable for the test. The old value is copied before the
    // change, because setenv and unsetenv may invalidate the pointer getenv returned.
    EnvSetting(const char* pszName, const char* pszValue) : m_sName(pszName)
    {
        if (const char* pszOld = std::getenv(pszName)) m_old = pszOld;
        if (pszValue) {
            ::setenv(pszName, pszValue, 1);
        } else {
            ::unsetenv(pszName);
        }
    }
    // Runs at the end of the scope, also when a failed ASSERT leaves the test early, so the change
    // does not reach later tests.
    ~EnvSetting()
    {
        if (m_old) {
            ::setenv(m_sName.c_str(), m_old->c_str(), 1);
        } else {
            ::unsetenv(m_sName.c_str());
        }
    }
    // A copy would restore the same variable a second time, perhaps after another setting had
    // changed it.
    EnvSetting(const EnvSetting&) = delete;
    EnvSetting& operator=(const EnvSetting&) = delete;

private:
    std::string m_sName;
    // Empty when the variable was not set, which is different from set to an empty text: the
    // destructor then unsets it.
    std::optional<std::string> m_old;
};

TEST_F(BackendChoiceTest, ANamedDisplayThatCannotOpenIsReportedNotRunUnseen)
{
    // No X server listens on this display number.
    EnvSetting display("DISPLAY", ":4987");
    // Either variable could lead SDL away from the X display named above, to a Wayland display or
    // to a driver fixed by name.
    EnvSetting wayland("WAYLAND_DISPLAY", nullptr);
    EnvSetting driver("SDL_VIDEODRIVER", nullptr);
    testing::internal::CaptureStderr();
    const char* pszChosen = plat::ChooseBackend();
    const std::string sLog = testing::internal::GetCapturedStderr();
    // Null is a third result beside the two backend names: nothing was chosen. The message guards
    // against it because a null char pointer must not be streamed.
    EXPECT_EQ(pszChosen, nullptr) << "chose " << (pszChosen ? pszChosen : "");
    EXPECT_NE(sLog.find("cannot open a window on display \":4987\""), std::string::npos) << sLog;
    EXPECT_STREQ(plat::GetGraphicsBackendName(), "headless");
    EXPECT_EQ(plat::GetSdlWindowSystem(), nullptr);
}

TEST_F(BackendChoiceTest, ADisplayLostBetweenTheLookAndTheStartIsReportedNotRunUnseen)
{
    // The test display answers the look; the start then finds no server on
    // the display it is given, and SDL would settle on a driver that shows
    // nothing.
    EnvSetting wayland("WAYLAND_DISPLAY", nullptr);
    // Has to come before DISPLAY changes, so that the look is answered by the test display.
    ASSERT_TRUE(plat::IsWindowBackendAvailable());
    {
        // These two settings end with the inner block, which puts the test display back for the
        // second start below.
        EnvSetting display("DISPLAY", ":4987");
        EnvSetting driver("SDL_VIDEODRIVER", nullptr);
        EXPECT_FALSE(plat::StartWindowBackend());
        EXPECT_EQ(plat::GetSdlWindowSystem(), nullptr);
        // The capture begins after the failed start, so the text found must come from
        // ReportWindowBackendFailure itself.
        testing::internal::CaptureStderr();
        plat::ReportWindowBackendFailure();
        const std::string sLog = testing::internal::GetCapturedStderr();
        EXPECT_NE(sLog.find("cannot open a window on display \":4987\""), std::string::npos) << sLog;
    }
    // The display back: the start succeeds.
    EXPECT_TRUE(plat::StartWindowBackend());
    EXPECT_NE(plat::GetSdlWindowSystem(), nullptr);
    plat::StopWindowBackend();
}

TEST_F(BackendChoiceTest, NoDisplayOrAnInvisibleDriverIsHeadlessWithoutComplaint)
{
    struct Case {
        const char* pszDisplay;
        const char* pszDriver;
    };
    // The last two cases name the same dead display that is reported as an error in the test
    // above. Here the driver shows nothing anyway, so the choice is headless and nothing is
    // logged.
    const Case aCases[] = {{nullptr, nullptr}, {"", nullptr}, {":4987", "dummy"}, {":4987", "offscreen"}};
    for (const Case& c : aCases) {
        SCOPED_TRACE(std::string("DISPLAY=") + (c.pszDisplay ? c.pszDisplay : "(unset)") +
                     " SDL_VIDEODRIVER=" + (c.pszDriver ? c.pszDriver : "(unset)"));
        EnvSetting display("DISPLAY", c.pszDisplay);
        EnvSetting wayland("WAYLAND_DISPLAY", nullptr);
        EnvSetting driver("SDL_VIDEODRIVER", c.pszDriver);
        testing::internal::CaptureStderr();
        const char* pszChosen = plat::ChooseBackend();
        const std::string sLog = testing::internal::GetCapturedStderr();
        EXPECT_STREQ(pszChosen, "headless");
        EXPECT_EQ(sLog.find("cannot open a window"), std::string::npos) << sLog;
        // Each round stops its backend while its own settings still hold, so the next case chooses
        // from a fresh start.
        plat::StopBackend();
    }
}

}  // namespace

// The game on a display whose server goes away (the session ends, the
// server is stopped): it ends at once with exit code 1 and says why, rather
// than hanging in its exit with its threads still waiting.
TEST(DisplayLossTest, LosingTheDisplaysConnectionEndsTheGameAtOnceWithAMessage)
{
    // This test kills its server, so it starts one of its own and leaves the shared test display
    // to the others.
    pid_t server = -1;
    const std::string sDisplay = StartVirtualDisplay(&server);
    ASSERT_FALSE(sDisplay.empty()) << "Xvfb could not be started";
    int aOut[2] = {-1, -1};
    ASSERT_EQ(::pipe(aOut), 0);
    // The child plays the game and the parent watches it, because the expected outcome is the end
    // of a whole process. The child's stderr goes into the pipe.
    const pid_t game = ::fork();
    ASSERT_GE(game, 0);
    if (game == 0) {
        ::close(aOut[0]);
        ::dup2(aOut[1], STDERR_FILENO);
        ::setenv("DISPLAY", sDisplay.c_str(), 1);
        if (!plat::StartWindowBackend()) {
            // Each way out of the child has its own code: 3 for no backend, 4 for no window, 2 for
            // a loop that ran out. That leaves 1 for the ending under test. _exit skips the exit
            // handlers and buffered output the child copied from the test program.
            _exit(3);
        }
        SDL_Window* pWindow = SDL_CreateWindow("Orvalquent", 0, 0, 64, 64, 0);
        if (pWindow == nullptr) {
            _exit(4);
        }
        // Tells the parent that the window is open. Killing the server before this would test a
        // failed start instead of a lost connection.
        const ssize_t nUp = ::write(aOut[1], "up\n", 3);
        (void)nUp;
        // The window's events read as the frame loop does; the first read
        // after the server is gone finds the connection closed.
        for (int i = 0; i < 2000; ++i) {
            // 2000 rounds of 5 ms give the child at least ten seconds to notice the loss before it
            // gives up with code 2.
            SDL_PumpEvents();
            SDL_Delay(5);
        }
        _exit(2);
    }
    ::close(aOut[1]);
    // Everything the game writes, until the end of its output or the bound.
    std::string sOut;
    // Searches everything gathered so far, so text that came with an earlier read counts at once.
    // Each poll waits at most 100 ms, which keeps the time bound checked while the child is
    // silent.
    const auto readUntil = [&](const char* pszText, int iMilliseconds) {
        pollfd fd{aOut[0], POLLIN, 0};
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(iMilliseconds);
        char ac[256];
        while (sOut.find(pszText) == std::string::npos && std::chrono::steady_clock::now() < end) {
            if (::poll(&fd, 1, 100) > 0) {
                const ssize_t n = ::read(aOut[0], ac, sizeof(ac));
                // Zero is the end of the output. It can arrive because the parent has closed its
                // own copy of the write end; while that stayed open the pipe would never report an
                // end.
                if (n <= 0) {
                    break;
                }
                sOut.append(ac, static_cast<size_t>(n));
            }
        }
    };
    readUntil("up\n", 30000);
    EXPECT_NE(sOut.find("up\n"), std::string::npos) << sOut;
    ::kill(server, SIGKILL);
    ::waitpid(server, nullptr, 0);
    // These words close the message checked at the end, so once they are in, the whole sentence is
    // in sOut.
    readUntil("was lost", 30000);
    // The game's end, within a bound; one still running is stopped and
    // the test fails.
    int iStatus = 0;
    pid_t ended = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // With WNOHANG, waitpid returns 0 while the child still runs and its process id once it has
    // ended, so the loop looks every 20 ms for up to 30 seconds.
    while ((ended = ::waitpid(game, &iStatus, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (ended == 0) {
        ::kill(game, SIGKILL);
        ::waitpid(game, &iStatus, 0);
    }
    ::close(aOut[0]);
    // A child that had to be killed leaves ended at 0, so the test fails here even though that
    // child has been waited for.
    ASSERT_EQ(ended, game) << "the game did not end after its display went away: " << sOut;
    // The exit code means something just for a normal exit; a child ended by a signal stops here.
    ASSERT_TRUE(WIFEXITED(iStatus)) << sOut;
    EXPECT_EQ(WEXITSTATUS(iStatus), 1) << sOut;
    EXPECT_NE(sOut.find("window: the connection to the display was lost"), std::string::npos) << sOut;
}
