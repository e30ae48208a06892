// The booted game on the demo data set in a real window, drawing through
// OpenGL: the window backend, the demo data written to the test's folder,
// the game's global objects and its own services (but for the logging
// device clients).
#pragma once

#include "boot_wiring.h"
#include "data/boot_task.h"
#include "data/dlc_contents.h"
#include "front/logo_task.h"
#include "global_objects.h"
#include "platform/gfx_backend.h"
#include "platform/gl/gl_device.h"
#include "platform/gl/gl_renderer.h"
#include "platform/headless/headless_config.h"
#include "program/program_fixture.h"
#include "system/csystem.h"
#include "tools/demo_data_writer.h"
#include "window_fixture.h"

class DemoWindowTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(plat::IsWindowBackendAvailable());
        ASSERT_TRUE(plat::StartWindowBackend()) << SDL_GetError();
        ASSERT_TRUE(plat::SelectGraphicsBackend(plat::WINDOW_BACKEND_NAME));
        ResetBootDone();
        ClearContentItems();
        ASSERT_TRUE(WriteDemoDataSet(m_sRoot, 0));
        ConstructGlobalObjects();
        m_bConstructed = true;
    }
    void TearDown() override
    {
        for (int i = 0; i < 4 && m_bStarted && !IsExitRequested(); ++i) {
            SetQuitRequest();
            RunFramePass();
        }
        if (m_bStarted) {
            RunFramePass();
        }
        Stop();
        if (m_bConstructed) {
            DestroyGlobalObjects();
        }
        UnwireBoot();
        ResetBootDone();
        ProgramTest::TearDown();
        PinLoadedLibraries();
        plat::StopWindowBackend();
        plat::ResetHeadlessConfig();
    }
    // The game's own services, but for the logging device clients.
    void Compose() override
    {
        GameServiceOverrides o;
        o.pDeviceClientHooks = &m_clients;
        ComposeGame(&o);
    }

    // Passes until the boot's first logo picture is held at full strength
    // (the boot data, shaders and fonts are loaded by then); false when it
    // never is within the bound.
    bool PassUntilFirstLogo()
    {
        for (int iPass = 0; iPass < 3000; ++iPass) {
            RunFramePass();
            const LogoImageState s = GetLogoImageState();
            if (s.bVisible && s.fAlpha >= 1.0f) {
                return true;
            }
        }
        return false;
    }

    bool m_bConstructed = false;
};
