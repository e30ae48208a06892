// The window backend started for each test on the test display (see
// xvfb_environment.cpp), with helpers that put events into SDL's queue as
// the display would.
#pragma once

#include <gtest/gtest.h>

#include <SDL.h>
#include <sys/types.h>

#include <string>

#include "platform/checked/checked_config.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_input.h"
#include "platform/sdl/sdl_window.h"

// Keeps every library loaded now loaded until exit (xvfb_environment.cpp).
void PinLoadedLibraries();
// Starts a virtual display of its own (Xvfb; it ends with the program that
// started it): its name (":N"), or empty when none could be started; *pPid
// is the server's process (-1 without one). pszScreen: its screen, WxHxDepth.
std::string StartVirtualDisplay(pid_t* pPid, const char* pszScreen = "1920x1080x24");

class WindowBackendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::ResetCheckedConfig();
        plat::InstallWindowBackend();
        ASSERT_TRUE(plat::IsWindowBackendAvailable()) << "no display for the window backend: " << SDL_GetError();
        ASSERT_TRUE(plat::StartWindowBackend()) << SDL_GetError();
        m_pWindows = plat::GetSdlWindowSystem();
        m_pInput = plat::GetSdlInput();
        ASSERT_NE(m_pWindows, nullptr);
        ASSERT_NE(m_pInput, nullptr);
    }
    void TearDown() override
    {
        PinLoadedLibraries();
        plat::StopWindowBackend();
        plat::ResetCheckedConfig();
    }

    static u32 WindowId(SDL_Window* pWindow) { return pWindow ? SDL_GetWindowID(pWindow) : 0; }
    void PushWindowEvent(plat::WindowHandle hWindow, SDL_WindowEventID eEvent, int iData1 = 0, int iData2 = 0)
    {
        SDL_Event ev{};
        ev.type = SDL_WINDOWEVENT;
        ev.window.windowID = WindowId(m_pWindows->GetSdlWindow(hWindow));
        ev.window.event = static_cast<Uint8>(eEvent);
        ev.window.data1 = iData1;
        ev.window.data2 = iData2;
        ASSERT_EQ(SDL_PushEvent(&ev), 1) << SDL_GetError();
    }
    void PushKey(SDL_Scancode eScancode, bool bDown, plat::WindowHandle hWindow = nullptr)
    {
        SDL_Event ev{};
        ev.type = bDown ? SDL_KEYDOWN : SDL_KEYUP;
        ev.key.windowID = WindowId(m_pWindows->GetSdlWindow(hWindow));
        ev.key.state = bDown ? SDL_PRESSED : SDL_RELEASED;
        ev.key.keysym.scancode = eScancode;
        ASSERT_EQ(SDL_PushEvent(&ev), 1) << SDL_GetError();
    }
    void PushMouseMotion(int iX, int iY, int iRelX, int iRelY, plat::WindowHandle hWindow = nullptr)
    {
        SDL_Event ev{};
        ev.type = SDL_MOUSEMOTION;
        ev.motion.windowID = WindowId(m_pWindows->GetSdlWindow(hWindow));
        ev.motion.x = iX;
        ev.motion.y = iY;
        ev.motion.xrel = iRelX;
        ev.motion.yrel = iRelY;
        ASSERT_EQ(SDL_PushEvent(&ev), 1) << SDL_GetError();
    }
    void PushMouseButton(Uint8 uButton, bool bDown)
    {
        SDL_Event ev{};
        ev.type = bDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        ev.button.button = uButton;
        ev.button.state = bDown ? SDL_PRESSED : SDL_RELEASED;
        ASSERT_EQ(SDL_PushEvent(&ev), 1) << SDL_GetError();
    }
    void PushWheel(int iNotches)
    {
        SDL_Event ev{};
        ev.type = SDL_MOUSEWHEEL;
        ev.wheel.y = iNotches;
        ev.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        ASSERT_EQ(SDL_PushEvent(&ev), 1) << SDL_GetError();
    }
    // Takes the queued messages of one pump.
    std::vector<plat::Message> Pump()
    {
        std::vector<plat::Message> out;
        plat::Message msg;
        while (m_pWindows->PeekMessage(&msg)) {
            out.push_back(msg);
        }
        return out;
    }

    // Pumps until the display has activated a window just shown: on a busy
    // machine its focus event can come some pumps later, and a late one would
    // re-activate the mouse in the middle of a test. False when it has not
    // come within ten seconds.
    bool WaitForActivation(plat::WindowHandle hWindow)
    {
        const Uint64 uDeadline = SDL_GetTicks64() + 10000;
        for (;;) {
            Pump();
            const plat::SdlWindowRecord* pRecord = m_pWindows->GetRecord(hWindow);
            if (pRecord == nullptr) {
                return false;
            }
            if (pRecord->bFocused) {
                return true;
            }
            const Uint64 uNow = SDL_GetTicks64();
            if (uNow >= uDeadline) {
                return false;
            }
            SDL_WaitEventTimeout(nullptr, static_cast<int>(uDeadline - uNow));
        }
    }

    plat::SdlWindowSystem* m_pWindows = nullptr;
    plat::SdlInput* m_pInput = nullptr;
};
