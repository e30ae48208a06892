// The booted game on the demo data set in a real window: once the boot's
// first logo picture has faded in, the window's own pixels show it (the
// picture's grey, its white one-texel edges repeated across the screen).
#include <algorithm>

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

namespace {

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

    bool m_bConstructed = false;
};

bool Near(u32 uPixel, u32 uGrey, u32 uTolerance)
{
    for (int iShift : {0, 8, 16}) {
        const s32 iDiff = s32((uPixel >> iShift) & 0xFF) - s32(uGrey);
        if (u32(std::abs(iDiff)) > uTolerance) {
            return false;
        }
    }
    return true;
}

TEST_F(DemoWindowTest, TheFirstLogoPictureIsSeenInTheWindow)
{
    ASSERT_TRUE(Start());
    plat::GlRenderer* pRenderer = plat::GetGlRenderer(GetDevice());
    ASSERT_NE(pRenderer, nullptr) << "the game's device draws through OpenGL in the window";

    // Passes until the first picture is held at full strength (bounded).
    int iPass = 0;
    for (; iPass < 3000; ++iPass) {
        RunFramePass();
        const LogoImageState s = GetLogoImageState();
        if (s.bVisible && s.fAlpha >= 1.0f) {
            break;
        }
    }
    ASSERT_LT(iPass, 3000) << "no logo picture reached full strength";
    RunFramePass();  // one more frame drawn and presented at full strength
    EXPECT_EQ(pRenderer->CountDrawsSkipped(), 0u) << pRenderer->GetLastError();

    // The window's pixels: most of the screen is the picture's grey (0x40),
    // the rest its white edges; nothing of it is black.
    const u32 uWidth = 1280;
    const u32 uHeight = 720;
    int iGrey = 0;
    int iWhite = 0;
    int iSamples = 0;
    for (u32 y = uHeight / 8; y < uHeight * 7 / 8; y += 37) {
        for (u32 x = uWidth / 8; x < uWidth * 7 / 8; x += 41) {
            u32 uPixel = 0;
            ASSERT_TRUE(pRenderer->ReadWindowPixel(x, y, &uPixel)) << x << ", " << y;
            iGrey += Near(uPixel, 0x40, 12) ? 1 : 0;
            iWhite += Near(uPixel, 0xFF, 40) ? 1 : 0;
            ++iSamples;
        }
    }
    EXPECT_GT(iGrey, iSamples * 3 / 4) << iGrey << " grey of " << iSamples;
    EXPECT_EQ(iGrey + iWhite, iSamples) << "every sample is the picture's grey or its edge";
}

}  // namespace
