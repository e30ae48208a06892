// The game on the window backend: its window at the chosen size, borderless
// and exclusive full screen and back through the display-change machine, minimised and
// restored (with the pause and the delayed pause), the quit question, and
// the close button ending the game.
#include "app/program_fixture.h"

#include "platform/gfx_backend.h"
#include "system/chardware.h"
#include "system/display_change.h"
#include "system/main_window.h"
#include "system/pause_state.h"
#include "system/shared_state.h"
#include "window_fixture.h"

namespace {

class GameWindowTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        plat::InstallWindowBackend();
        ASSERT_TRUE(plat::IsWindowBackendAvailable());
        ASSERT_TRUE(plat::StartWindowBackend()) << SDL_GetError();
        ASSERT_TRUE(plat::SelectGraphicsBackend(plat::WINDOW_BACKEND_NAME));
        m_pSdl = plat::GetSdlWindowSystem();
    }
    void TearDown() override
    {
        ProgramTest::TearDown();
        PinLoadedLibraries();
        plat::StopWindowBackend();
        plat::ResetCheckedConfig();
    }

    plat::WindowHandle Main() { return GetMainWindow(); }
    SDL_Window* Sdl() { return m_pSdl->GetSdlWindow(Main()); }
    const plat::SdlWindowRecord& Record() { return *m_pSdl->GetRecord(Main()); }
    void Push(SDL_WindowEventID eEvent)
    {
        SDL_Event ev{};
        ev.type = SDL_WINDOWEVENT;
        ev.window.windowID = SDL_GetWindowID(Sdl());
        ev.window.event = static_cast<Uint8>(eEvent);
        ASSERT_EQ(SDL_PushEvent(&ev), 1);
    }
    void ChangeDisplay(s32 iMode, s32 iWidth, s32 iHeight)
    {
        DisplayMode request{};
        request.InitFromCurrent();
        request.SetSize(iWidth, iHeight);
        request.iWindowMode = iMode;
        ASSERT_TRUE(RequestDisplayChange(request));
        Passes(4);
        ASSERT_FALSE(IsDisplayChanging());
    }

    plat::SdlWindowSystem* m_pSdl = nullptr;
};

TEST_F(GameWindowTest, WindowDisplayChangesPauseAndClose)
{
    ASSERT_TRUE(Start());
    ASSERT_EQ(plat::GetWindowSystem(), m_pSdl);
    Passes(1);

    // Without saved settings: a 1280 x 720 framed window, centred.
    int iW = 0, iH = 0;
    SDL_GetWindowSize(Sdl(), &iW, &iH);
    EXPECT_EQ(iW, 1280);
    EXPECT_EQ(iH, 720);
    EXPECT_TRUE(Record().bVisible);
    EXPECT_EQ(SDL_GetWindowFlags(Sdl()) & (SDL_WINDOW_BORDERLESS | SDL_WINDOW_FULLSCREEN), 0u);
    EXPECT_STREQ(SDL_GetWindowTitle(Sdl()), "Orvalquent");

    // Borderless full screen at the desktop size, and back.
    ChangeDisplay(2, 0, 0);
    EXPECT_TRUE(Record().bDesktopFullScreen);
    EXPECT_EQ(SDL_GetWindowFlags(Sdl()) & SDL_WINDOW_FULLSCREEN_DESKTOP,
              static_cast<u32>(SDL_WINDOW_FULLSCREEN_DESKTOP));
    EXPECT_EQ(GetScreenWidth(), m_pSdl->GetScreenWidth());
    EXPECT_EQ(GetScreenHeight(), m_pSdl->GetScreenHeight());
    EXPECT_FALSE(IsPaused()) << "the change's pause is lifted at its end";
    ChangeDisplay(0, 800, 450);
    EXPECT_FALSE(Record().bDesktopFullScreen);
    EXPECT_EQ(SDL_GetWindowFlags(Sdl()) & (SDL_WINDOW_BORDERLESS | SDL_WINDOW_FULLSCREEN), 0u);
    SDL_GetWindowSize(Sdl(), &iW, &iH);
    EXPECT_EQ(iW, 800);
    EXPECT_EQ(iH, 450);
    EXPECT_EQ(GetScreenWidth(), 800);

    // Exclusive full screen at the surveyed mode: the device's full-screen
    // presentation switches the window's display mode; a window again gives it back.
    ChangeDisplay(1, 0, 0);
    EXPECT_TRUE(Record().bExclusive);
    EXPECT_EQ(SDL_GetWindowFlags(Sdl()) & SDL_WINDOW_FULLSCREEN_DESKTOP, static_cast<u32>(SDL_WINDOW_FULLSCREEN));
    EXPECT_EQ(GetScreenWidth(), GetAdapterModeWidth());
    ChangeDisplay(0, 800, 450);
    EXPECT_FALSE(Record().bExclusive);
    EXPECT_EQ(SDL_GetWindowFlags(Sdl()) & (SDL_WINDOW_BORDERLESS | SDL_WINDOW_FULLSCREEN), 0u);

    // Minimised: the frame loop pauses; restored and activated: it runs again.
    Push(SDL_WINDOWEVENT_MINIMIZED);
    Passes(1);
    EXPECT_TRUE(IsPaused());
    Push(SDL_WINDOWEVENT_RESTORED);
    Push(SDL_WINDOWEVENT_FOCUS_GAINED);
    Passes(1);
    EXPECT_FALSE(IsPaused());

    // During action play the stage opens its pause menu first: the pause follows two passes later.
    m_scene.iStagePauseMenu = 1;
    Push(SDL_WINDOWEVENT_FOCUS_LOST);
    Passes(1);
    EXPECT_FALSE(IsPaused());
    Passes(1);
    EXPECT_TRUE(IsPaused());
    m_scene.iStagePauseMenu = 0;
    Push(SDL_WINDOWEVENT_FOCUS_GAINED);
    Passes(1);
    EXPECT_FALSE(IsPaused());

    // The quit question from a menu: "No" keeps the game running.
    m_pSdl->QueueMessageBoxAnswer(plat::ANSWER_NO);
    RequestQuit(false);
    ASSERT_EQ(m_pSdl->GetMessageBoxes().size(), 1u);
    EXPECT_EQ(m_pSdl->GetMessageBoxes()[0].sText, QUIT_CONFIRM_TEXT);
    EXPECT_EQ(m_pSdl->GetMessageBoxes()[0].sCaption, "Orvalquent");
    EXPECT_FALSE(IsQuitRequested());
    EXPECT_FALSE(IsExitRequested());

    // The window's close button ends the game.
    Push(SDL_WINDOWEVENT_CLOSE);
    EXPECT_EQ(RunUntilExit(5), 2) << "the close is seen in the first pass, the exit flag set in the second";
    EXPECT_TRUE(IsExitRequested());
}

TEST_F(GameWindowTest, QuitQuestionAnsweredYesEndsTheGame)
{
    ASSERT_TRUE(Start());
    Passes(1);
    m_pSdl->QueueMessageBoxAnswer(plat::ANSWER_YES);
    RequestQuit(false);
    EXPECT_TRUE(IsExitRequested());
    EXPECT_EQ(RunUntilExit(5), 1);
}

}  // namespace
