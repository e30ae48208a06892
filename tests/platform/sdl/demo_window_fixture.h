// The booted game on the demo data set in a real window, drawing through
// OpenGL: the window backend, the demo data written to the test's folder,
// the game's global objects and its own services (but for the logging
// device clients).
#pragma once

#include <chrono>

#include "app/boot_wiring.h"
#include "data/boot_task.h"
#include "data/dlc_contents.h"
#include "data/loader.h"
#include "front/logo_task.h"
#include "app/global_objects.h"
#include "platform/gfx_backend.h"
#include "platform/gl/gl_device.h"
#include "platform/gl/gl_renderer.h"
#include "platform/checked/checked_config.h"
#include "app/program_fixture.h"
#include "system/csystem.h"
#include "system/main_window.h"
#include "system/pause_state.h"
#include "system/scene_switcher.h"
#include "app/demo_data_copy.h"
#include "window_fixture.h"

class DemoWindowTest : public ProgramTest {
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
        ResetBootDone();
        ClearContentItems();
        ASSERT_TRUE(CopyDemoDataSet(m_sRoot));
        ConstructGlobalObjects();
        m_bConstructed = true;
    }
    void TearDown() override
    {
        EndRun();
        Stop();
        if (m_bConstructed) {
            DestroyGlobalObjects();
        }
        UnwireBoot();
        ResetBootDone();
        ProgramTest::TearDown();
        PinLoadedLibraries();
        plat::StopWindowBackend();
        plat::ResetCheckedConfig();
    }
    // The game's own services, but for the logging device clients.
    void Compose() override
    {
        GameServiceOverrides o;
        o.pDeviceClientHooks = &m_clients;
        ComposeGame(&o);
    }

    // Passes until the boot's first logo picture is held at full strength
    // (the boot data, shaders and fonts are loaded by then). The boot's reads
    // take wall time, however few or many passes that is: the wait is bounded
    // by the clock, and a failure says where the game stood.
    ::testing::AssertionResult PassUntilFirstLogo()
    {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point start = Clock::now();
        const Clock::time_point limit = start + std::chrono::seconds(240);
        int iPasses = 0;
        while (Clock::now() < limit) {
            RunFramePass();
            ++iPasses;
            const LogoImageState s = GetLogoImageState();
            if (s.bVisible && s.fAlpha >= 1.0f) {
                return ::testing::AssertionSuccess();
            }
        }
        const LogoImageState s = GetLogoImageState();
        plat::SdlWindowSystem* pWindows = plat::GetSdlWindowSystem();
        const plat::SdlWindowRecord* pWindow = pWindows != nullptr ? pWindows->GetRecord(GetMainWindow()) : nullptr;
        return ::testing::AssertionFailure()
               << "no first logo after " << iPasses << " passes in "
               << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count()
               << " ms: scene " << GetCurrentScene() << " (requested " << GetRequestedScene() << "), boot done "
               << IsBootDone() << ", paused " << IsPaused() << ", exit " << IsExitRequested() << ", loads pending "
               << GetPendingLoaderChildren() << ", logo visible " << s.bVisible << " alpha " << s.fAlpha << " step "
               << s.iStep << ", window focused " << (pWindow != nullptr && pWindow->bFocused) << " minimized "
               << (pWindow != nullptr && pWindow->bMinimized);
    }

    bool m_bConstructed = false;
};
