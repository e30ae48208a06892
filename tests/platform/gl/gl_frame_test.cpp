// Frames of the OpenGL device: presentation into the window, device resets
// (resize and full-screen switch) and drawing from another thread.
#include <thread>

#include "platform/gl/gl_fixture.h"

// Draws small pictures through the device and checks single pixels, read either from the window
// after Present or from the back buffer without one. The plain fixture serves presentation,
// shading counts and a frame drawn wholly on a worker thread. GlResetTest adds a managed source
// texture and a default-pool target, so one frame takes two passes: texture into target, then
// target onto the back buffer. Its target must be released before each Reset and made again before
// the next DrawFrame. Worker threads are joined before the main thread touches the device again,
// so two threads do not use it at once.
TEST_F(GlPictureTest, PresentShowsTheBackBufferTopRowAtTheTopOfTheWindow)
{
    ASSERT_EQ(m_pDevice->BeginScene(), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->Clear(0, nullptr, plat::CLEAR_TARGET, BLACK, 1.0f, 0), plat::RESULT_OK);
    UsePicture(m_pColorPs);
    ASSERT_EQ(DrawQuad(Quad(0, 0, static_cast<f32>(WIDTH), 8, RED)), plat::RESULT_OK);
    // One green pixel: the window shows it alone, its neighbours untouched.
    ASSERT_EQ(DrawQuad(Quad(20, 20, 21, 21, GREEN)), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->EndScene(), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->Present(nullptr, nullptr, nullptr, nullptr), plat::RESULT_OK);
    u32 uTop = 0, uBottom = 0;
    // The red band fills rows 0 to 7, so row 2 is red and a row near the bottom keeps the clear
    // colour; an upside-down presentation would swap the two answers.
    ASSERT_TRUE(m_pRenderer->ReadWindowPixel(10, 2, &uTop));
    ASSERT_TRUE(m_pRenderer->ReadWindowPixel(10, HEIGHT - 2, &uBottom));
    EXPECT_TRUE(NearColor(uTop, RED, 0));
    EXPECT_TRUE(NearColor(uBottom, BLACK, 0));
    // The 3 x 3 block around (20, 20) is compared with no tolerance, so any scaling, filtering or
    // one-pixel shift on the way to the window shows up.
    for (u32 y = 19; y <= 21; ++y) {
        for (u32 x = 19; x <= 21; ++x) {
            u32 uPixel = 0;
            ASSERT_TRUE(m_pRenderer->ReadWindowPixel(x, y, &uPixel));
            EXPECT_TRUE(NearColor(uPixel, x == 20 && y == 20 ? GREEN : BLACK, 0)) << x << ", " << y;
        }
    }
    plat::FrameRecord frame;
    ASSERT_TRUE(m_pChecked->GetFrame(1, &frame));
    EXPECT_EQ(frame.ePresentResult, plat::RESULT_OK);
    // The two quads count as draws, the Clear does not.
    EXPECT_EQ(frame.CountDraws(), 2u);
}

// One frame as the game makes it: a managed texture drawn into an
// off-screen target, which is then composed onto the back buffer.
class GlResetTest : public GlPictureTest {
protected:
    // Called once per test; the target has its own method because it alone is remade around a
    // reset. These helpers return void because gtest's ASSERT macros require it.
    void MakeResources()
    {
        ASSERT_EQ(m_pDevice->CreateTexture(2, 2, 1, 0, plat::FMT_A8R8G8B8, plat::POOL_MANAGED, &m_pTexture),
                  plat::RESULT_OK);
        plat::LockedRect locked;
        ASSERT_EQ(m_pTexture->LockRect(0, &locked, nullptr, 0), plat::RESULT_OK);
        const u32 aTexels[4] = {RED, GREEN, BLUE, WHITE};
        // Rows are copied one at a time because iPitch may exceed the 8 bytes of two texels: row 1
        // takes aTexels[2] and [3] to pBits + iPitch.
        for (u32 y = 0; y < 2; ++y) std::memcpy(static_cast<u8*>(locked.pBits) + y * locked.iPitch, aTexels + 2 * y, 8);
        ASSERT_EQ(m_pTexture->UnlockRect(0), plat::RESULT_OK);
        MakeTarget();
    }
    void MakeTarget()
    {
        ASSERT_EQ(m_pDevice->CreateTexture(32, 32, 1, plat::USAGE_RENDER_TARGET, plat::FMT_A8R8G8B8, plat::POOL_DEFAULT,
                                           &m_pTarget),
                  plat::RESULT_OK);
    }
    void ReleaseTarget() { plat::SafeRelease(m_pTarget); }
    // The size given must be that of the current back buffer, since the second pass sets up its
    // picture with it. The result stays in the back buffer for Sample; nothing is presented.
    void DrawFrame(u32 uWidth, u32 uHeight)
    {
        plat::Surface* pTarget = nullptr;
        plat::Surface* pBack = nullptr;
        // Both surfaces are fetched anew for every frame because a reset replaces what they belong
        // to, and both are released at the end so that no reference is held into the next Reset.
        ASSERT_EQ(m_pTarget->GetSurfaceLevel(0, &pTarget), plat::RESULT_OK);
        ASSERT_EQ(m_pDevice->GetBackBuffer(0, 0, plat::BACK_BUFFER_MONO, &pBack), plat::RESULT_OK);
        // Shaders and vertex declaration are made afresh for each frame; the old references are
        // dropped first so the members do not lose them.
        ReleaseShaders();
        MakeShaders();
        ASSERT_EQ(m_pDevice->BeginScene(), plat::RESULT_OK);
        ASSERT_EQ(m_pDevice->SetRenderTarget(0, pTarget), plat::RESULT_OK);
        ASSERT_EQ(m_pDevice->Clear(0, nullptr, plat::CLEAR_TARGET, BLACK, 1.0f, 0), plat::RESULT_OK);
        UsePicture(m_pTexturePs, 32, 32);
        ASSERT_EQ(m_pDevice->SetTexture(0, m_pTexture), plat::RESULT_OK);
        // Point filtering keeps the 2 x 2 texels unblended: stretched over 32 x 32 pixels, each
        // becomes a flat 16 x 16 block.
        ASSERT_EQ(m_pDevice->SetSamplerState(0, plat::SAMP_MIN_FILTER, plat::FILTER_POINT), plat::RESULT_OK);
        ASSERT_EQ(m_pDevice->SetSamplerState(0, plat::SAMP_MAG_FILTER, plat::FILTER_POINT), plat::RESULT_OK);
        ASSERT_EQ(DrawQuad(Quad(0, 0, 32, 32, WHITE)), plat::RESULT_OK);
        ASSERT_EQ(m_pDevice->SetRenderTarget(0, pBack), plat::RESULT_OK);
        ASSERT_EQ(m_pDevice->Clear(0, nullptr, plat::CLEAR_TARGET, BLACK, 1.0f, 0), plat::RESULT_OK);
        UsePicture(m_pTexturePs, uWidth, uHeight);
        ASSERT_EQ(m_pDevice->SetTexture(0, m_pTarget), plat::RESULT_OK);
        // The quad is as large as the target, one texel to a pixel, and sits 4 pixels in. Red
        // therefore covers columns and rows 4 to 19, and white covers 20 to 35 in both directions.
        ASSERT_EQ(DrawQuad(Quad(4, 4, 36, 36, WHITE)), plat::RESULT_OK);
        // Unbound so that the target is not still a texture source when the next frame renders
        // into it, or when it is released before a reset.
        ASSERT_EQ(m_pDevice->SetTexture(0, nullptr), plat::RESULT_OK);
        ASSERT_EQ(m_pDevice->EndScene(), plat::RESULT_OK);
        pBack->Release();
        pTarget->Release();
    }
    void ReleaseShaders()
    {
        plat::SafeRelease(m_pVs);
        plat::SafeRelease(m_pColorPs);
        plat::SafeRelease(m_pTexturePs);
        plat::SafeRelease(m_pDecl);
    }
    // Reads 20 pixels, row by row. Rows 5 and 10 cross the red and green blocks, 25 and 34 the
    // blue and white ones; row 40 and column 38 lie outside the quad. The positions are absolute,
    // so they show the same scene at each back buffer size, and element 0 is pixel (5, 5), in the
    // red block.
    std::vector<u32> Sample()
    {
        std::vector<u32> out;
        for (u32 y : {5u, 10u, 25u, 34u, 40u}) {
            for (u32 x : {5u, 12u, 30u, 38u}) out.push_back(BackPixel(x, y));
        }
        return out;
    }
    // This class's textures go before the base class takes down what it set up.
    void TearDown() override
    {
        ReleaseTarget();
        plat::SafeRelease(m_pTexture);
        GlPictureTest::TearDown();
    }

    // Lives from MakeResources to TearDown, across the resets in between.
    plat::Texture* m_pTexture = nullptr;
    // Rendered to in the first pass of DrawFrame and sampled in the second.
    plat::Texture* m_pTarget = nullptr;
};

TEST_F(GlResetTest, AfterAResizeOrFullScreenSwitchTheNextFrameMatchesTheOneBefore)
{
    MakeResources();
    DrawFrame(WIDTH, HEIGHT);
    const std::vector<u32> before = Sample();
    ASSERT_TRUE(NearColor(before[0], RED, 0));  // the scene really is there

    // Full screen takes the display's first mode.
    plat::DisplayMode mode{};
    ASSERT_EQ(s_pDisplay->EnumAdapterModes(0, plat::FMT_X8R8G8B8, 0, &mode), plat::RESULT_OK);
    struct Case {
        const char* pszWhat;
        u32 uWidth, uHeight;
        bool bWindowed;
    } cases[] = {{"larger window", 96, 64, true},
                 {"full screen", mode.uWidth, mode.uHeight, false},
                 {"back", WIDTH, HEIGHT, true}};
    // The cases run in order on one device, so each reset starts from the state the previous one
    // left: windowed, then full screen, then windowed at the first size.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        ReleaseTarget();  // default-pool objects go before a reset, managed ones stay
        plat::PresentParams params = Params(c.uWidth, c.uHeight);
        params.bWindowed = c.bWindowed;
        if (!c.bWindowed) params.eBackBufferFormat = mode.eFormat;
        ASSERT_EQ(m_pDevice->Reset(&params), plat::RESULT_OK);
        MakeTarget();
        DrawFrame(c.uWidth, c.uHeight);
        // All 20 pixels must be equal bit for bit; there is no tolerance here.
        EXPECT_EQ(Sample(), before);
    }
}

TEST_F(GlPictureTest, ADeviceDrawnFromAnotherThreadIsReadBackOnThisOne)
{
    std::thread worker([this] {
        ASSERT_EQ(m_pDevice->BeginScene(), plat::RESULT_OK);
        ASSERT_EQ(m_pDevice->Clear(0, nullptr, plat::CLEAR_TARGET, BLUE, 1.0f, 0), plat::RESULT_OK);
        UsePicture(m_pColorPs);
        ASSERT_EQ(DrawQuad(Quad(0, 0, 4, 4, GREEN)), plat::RESULT_OK);
        ASSERT_EQ(m_pDevice->EndScene(), plat::RESULT_OK);
    });
    // The join orders the worker's drawing before the readback. An OpenGL context is current on
    // one thread at a time, so the device has to be usable here after the worker used it.
    worker.join();
    EXPECT_TRUE(NearColor(BackPixel(1, 1), GREEN, 0));
    EXPECT_TRUE(NearColor(BackPixel(10, 10), BLUE, 0));
    // A draw dropped on the worker would be counted here, even if the pixels happened to match.
    EXPECT_EQ(m_pRenderer->CountDrawsSkipped(), 0u);
}

// The game's task thread draws the off-screen picture (no scene end of its
// own) and the main thread composes it: what the worker drew is there.
TEST_F(GlResetTest, APictureDrawnOnAnotherThreadIsSeenWhenThisOneComposesIt)
{
    MakeResources();
    plat::Surface* pTarget = nullptr;
    ASSERT_EQ(m_pTarget->GetSurfaceLevel(0, &pTarget), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->BeginScene(), plat::RESULT_OK);
    // The worker draws inside the scene begun on the main thread: the left 16 columns of the
    // target become green, the right 16 stay blue.
    std::thread worker([&] {
        ASSERT_EQ(m_pDevice->SetRenderTarget(0, pTarget), plat::RESULT_OK);
        ASSERT_EQ(m_pDevice->Clear(0, nullptr, plat::CLEAR_TARGET, BLUE, 1.0f, 0), plat::RESULT_OK);
        UsePicture(m_pColorPs, 32, 32);
        ASSERT_EQ(DrawQuad(Quad(0, 0, 16, 32, GREEN)), plat::RESULT_OK);
    });
    worker.join();
    plat::Surface* pBack = nullptr;
    ASSERT_EQ(m_pDevice->GetBackBuffer(0, 0, plat::BACK_BUFFER_MONO, &pBack), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->SetRenderTarget(0, pBack), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->Clear(0, nullptr, plat::CLEAR_TARGET, BLACK, 1.0f, 0), plat::RESULT_OK);
    // Sets the picture up again for the back buffer, since the worker left it at 32 x 32.
    UsePicture(m_pTexturePs);
    ASSERT_EQ(m_pDevice->SetTexture(0, m_pTarget), plat::RESULT_OK);
    // Drawn at the origin, one texel to a pixel, so window columns match target columns: 4 is
    // green, 24 is blue, and 40 lies beyond the quad.
    ASSERT_EQ(DrawQuad(Quad(0, 0, 32, 32, WHITE)), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->SetTexture(0, nullptr), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->EndScene(), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->Present(nullptr, nullptr, nullptr, nullptr), plat::RESULT_OK);
    u32 uLeft = 0, uRight = 0, uOutside = 0;
    ASSERT_TRUE(m_pRenderer->ReadWindowPixel(4, 10, &uLeft));
    ASSERT_TRUE(m_pRenderer->ReadWindowPixel(24, 10, &uRight));
    ASSERT_TRUE(m_pRenderer->ReadWindowPixel(40, 10, &uOutside));
    EXPECT_TRUE(NearColor(uLeft, GREEN, 0));
    EXPECT_TRUE(NearColor(uRight, BLUE, 0));
    EXPECT_TRUE(NearColor(uOutside, BLACK, 0));
    pBack->Release();
    pTarget->Release();
}

TEST_F(GlPictureTest, PixelCountingCountsWhatEachFrameShadesOnlyWhenAsked)
{
    constexpr u64 kWindow = u64(WIDTH) * HEIGHT;
    // Draws and presents one frame; with bDraw false it only clears, which must count as no
    // shading.
    auto Frame = [&](bool bDraw) {
        ASSERT_EQ(m_pDevice->BeginScene(), plat::RESULT_OK);
        ASSERT_EQ(m_pDevice->Clear(0, nullptr, plat::CLEAR_TARGET, BLACK, 1.0f, 0), plat::RESULT_OK);
        if (bDraw) {
            UsePicture(m_pColorPs);
            // The whole target, then 16 pixels on 2 x 2 boundaries over it.
            ASSERT_EQ(DrawQuad(Quad(0, 0, WIDTH, HEIGHT, BLUE)), plat::RESULT_OK);
            ASSERT_EQ(DrawQuad(Quad(2, 2, 6, 6, RED)), plat::RESULT_OK);
        }
        ASSERT_EQ(m_pDevice->EndScene(), plat::RESULT_OK);
        ASSERT_EQ(m_pDevice->Present(nullptr, nullptr, nullptr, nullptr), plat::RESULT_OK);
    };
    Frame(true);
    EXPECT_EQ(m_pRenderer->GetShadeFigures().uFrames, 0u) << "off unless asked";

    // Each quad's two triangles may both shade the 2 x 2 blocks along their
    // shared diagonal (four pixels a step of it): over the covered pixels by
    // at most that, never under them.
    constexpr u64 kDiagonals = 4 * (WIDTH + HEIGHT) + 4 * (4 + 4);
    for (auto eCounting : {plat::GlRenderer::SHADE_FRAMES, plat::GlRenderer::SHADE_DRAWS}) {
        // Choosing a mode starts the figures afresh: the second pass of the loop again expects 2
        // frames, not 4.
        m_pRenderer->SetShadeCounting(eCounting);
        Frame(true);
        Frame(false);
        const plat::GlRenderer::ShadeFigures f = m_pRenderer->GetShadeFigures();
        EXPECT_EQ(f.uFrames, 2u) << eCounting;
        EXPECT_EQ(f.uWindow, kWindow);
        EXPECT_EQ(f.uLast, 0u) << "a frame that drew nothing shaded nothing";
        // The red quad's 16 pixels were already covered by the blue one and count a second time,
        // hence the window plus 16.
        EXPECT_GE(f.uMost, kWindow + 16) << eCounting;
        EXPECT_LE(f.uMost, kWindow + 16 + kDiagonals) << eCounting;
        // The empty second frame adds nothing, so the total equals the first frame's count, which
        // is also the highest.
        EXPECT_EQ(f.uTotal, f.uMost);
    }
    m_pRenderer->SetShadeCounting(plat::GlRenderer::SHADE_OFF);
    Frame(true);
    EXPECT_EQ(m_pRenderer->GetShadeFigures().uFrames, 0u);
}
