// Capturing the off-screen picture into a render-target texture mid-frame
// and drawing on: the frame as a scene's end screen makes it. The off-screen
// colour and depth are textures; the capture target is drawn with no depth,
// then the off-screen targets are bound again, the capture is drawn back as
// an opaque background with more over it, and the off-screen colour is
// copied to the back buffer.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/gl/gl_fixture.h"

namespace {

// One thread that runs the jobs it is given, one at a time, as the game's
// drawing thread does; Run waits (bounded) for the job to end.
class DrawThread {
public:
    DrawThread() : m_thread([this] { Loop(); }) {}
    ~DrawThread()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bQuit = true;
        }
        m_cv.notify_all();
        m_thread.join();
    }
    bool Run(std::function<void()> job)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_job = std::move(job);
        m_bDone = false;
        m_cv.notify_all();
        return m_cv.wait_for(lock, std::chrono::seconds(20), [this] { return m_bDone; });
    }

private:
    void Loop()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_cv.wait(lock, [this] { return m_bQuit || m_job; });
            if (m_bQuit) return;
            std::function<void()> job = std::move(m_job);
            m_job = nullptr;
            lock.unlock();
            job();
            lock.lock();
            m_bDone = true;
            m_cv.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::function<void()> m_job;
    bool m_bDone = false;
    bool m_bQuit = false;
    std::thread m_thread;
};

class GlCaptureTest : public GlPictureTest {
protected:
    void SetUp() override
    {
        GlPictureTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_EQ(m_pDevice->CreateTexture(WIDTH, HEIGHT, 1, plat::USAGE_RENDER_TARGET, plat::FMT_A8R8G8B8,
                                           plat::POOL_DEFAULT, &m_pColor),
                  plat::RESULT_OK);
        ASSERT_EQ(m_pDevice->CreateTexture(WIDTH, HEIGHT, 1, plat::USAGE_DEPTH_STENCIL, plat::FMT_D24S8,
                                           plat::POOL_DEFAULT, &m_pDepth),
                  plat::RESULT_OK);
        ASSERT_EQ(m_pDevice->CreateTexture(WIDTH, HEIGHT, 1, plat::USAGE_RENDER_TARGET, plat::FMT_R8G8B8,
                                           plat::POOL_DEFAULT, &m_pCapture),
                  plat::RESULT_OK);
        ASSERT_EQ(m_pColor->GetSurfaceLevel(0, &m_pColorSurface), plat::RESULT_OK);
        ASSERT_EQ(m_pDepth->GetSurfaceLevel(0, &m_pDepthSurface), plat::RESULT_OK);
        ASSERT_EQ(m_pCapture->GetSurfaceLevel(0, &m_pCaptureSurface), plat::RESULT_OK);
        ASSERT_EQ(m_pDevice->GetBackBuffer(0, 0, plat::BACK_BUFFER_MONO, &m_pBack), plat::RESULT_OK);
    }
    void TearDown() override
    {
        if (m_pDevice != nullptr) {
            m_pDevice->SetTexture(0, nullptr);
            if (m_pBack != nullptr) m_pDevice->SetRenderTarget(0, m_pBack);
            m_pDevice->SetDepthStencilSurface(nullptr);
        }
        plat::SafeRelease(m_pBack);
        plat::SafeRelease(m_pCaptureSurface);
        plat::SafeRelease(m_pDepthSurface);
        plat::SafeRelease(m_pColorSurface);
        plat::SafeRelease(m_pCapture);
        plat::SafeRelease(m_pDepth);
        plat::SafeRelease(m_pColor);
        GlPictureTest::TearDown();
    }

    void BindOffscreen()
    {
        ASSERT_EQ(m_pDevice->SetRenderTarget(0, m_pColorSurface), plat::RESULT_OK);
        ASSERT_EQ(m_pDevice->SetDepthStencilSurface(m_pDepthSurface), plat::RESULT_OK);
    }
    // Depth tested and written, as the 3-D passes draw.
    void DrawDepthTested(f32 x0, f32 y0, f32 x1, f32 y1, u32 uColor, f32 z)
    {
        UsePicture(m_pColorPs);
        ASSERT_EQ(m_pDevice->SetRenderState(plat::RS_DEPTH_ENABLE, plat::DEPTH_ON), plat::RESULT_OK);
        ASSERT_EQ(m_pDevice->SetRenderState(plat::RS_DEPTH_WRITE_ENABLE, 1), plat::RESULT_OK);
        ASSERT_EQ(m_pDevice->SetRenderState(plat::RS_DEPTH_FUNC, plat::CMP_LESS_EQUAL), plat::RESULT_OK);
        ASSERT_EQ(DrawQuad(Quad(x0, y0, x1, y1, uColor, z)), plat::RESULT_OK);
    }
    // A whole-target picture of pTexture, opaque, no depth test.
    void DrawPicture(plat::Texture* pTexture)
    {
        UsePicture(m_pTexturePs);
        ASSERT_EQ(m_pDevice->SetRenderState(plat::RS_DEPTH_ENABLE, plat::DEPTH_OFF), plat::RESULT_OK);
        ASSERT_EQ(m_pDevice->SetRenderState(plat::RS_DEPTH_WRITE_ENABLE, 0), plat::RESULT_OK);
        ASSERT_EQ(m_pDevice->SetTexture(0, pTexture), plat::RESULT_OK);
        ASSERT_EQ(m_pDevice->SetSamplerState(0, plat::SAMP_MIN_FILTER, plat::FILTER_POINT), plat::RESULT_OK);
        ASSERT_EQ(m_pDevice->SetSamplerState(0, plat::SAMP_MAG_FILTER, plat::FILTER_POINT), plat::RESULT_OK);
        ASSERT_EQ(DrawQuad(Quad(0, 0, static_cast<f32>(WIDTH), static_cast<f32>(HEIGHT), WHITE)), plat::RESULT_OK);
    }
    // The off-screen picture copied into the capture texture; the off-screen targets bound again.
    void Capture()
    {
        ASSERT_EQ(m_pDevice->SetRenderTarget(0, m_pCaptureSurface), plat::RESULT_OK);
        ASSERT_EQ(m_pDevice->SetDepthStencilSurface(nullptr), plat::RESULT_OK);
        DrawPicture(m_pColor);
        BindOffscreen();
    }
    // The off-screen colour copied to the back buffer; the frame shown.
    void ComposeAndPresent()
    {
        ASSERT_EQ(m_pDevice->SetRenderTarget(0, m_pBack), plat::RESULT_OK);
        DrawPicture(m_pColor);  // left bound, as the frame's end leaves it
        ASSERT_EQ(m_pDevice->EndScene(), plat::RESULT_OK);
        ASSERT_EQ(m_pDevice->Present(nullptr, nullptr, nullptr, nullptr), plat::RESULT_OK);
    }
    // The end screen's frame: the capture as background, a panel over it.
    void DrawEndScreen()
    {
        ASSERT_EQ(m_pDevice->Clear(0, nullptr, plat::CLEAR_TARGET | plat::CLEAR_DEPTH | plat::CLEAR_STENCIL, BLACK,
                                   1.0f, 0),
                  plat::RESULT_OK);
        DrawPicture(m_pCapture);
        DrawDepthTested(40, 30, 60, 44, GREEN, 0.9f);
    }
    void ExpectEndScreen(const char* pszWhen)
    {
        SCOPED_TRACE(pszWhen);
        struct Case {
            u32 x, y, uColor;
        } cases[] = {{10, 10, RED}, {30, 20, BLUE}, {2, 40, BLACK}, {50, 40, GREEN}, {45, 25, BLACK}};
        for (const Case& c : cases) {
            EXPECT_TRUE(NearColor(Pixel(m_pCaptureSurface, c.x, c.y), c.uColor == GREEN ? BLACK : c.uColor, 0))
                << "capture at " << c.x << ", " << c.y;
            EXPECT_TRUE(NearColor(BackPixel(c.x, c.y), c.uColor, 0)) << "back buffer at " << c.x << ", " << c.y;
            u32 uShown = 0;
            ASSERT_TRUE(m_pRenderer->ReadWindowPixel(c.x, c.y, &uShown));
            EXPECT_TRUE(NearColor(uShown, c.uColor, 0)) << "window at " << c.x << ", " << c.y;
        }
    }

    plat::Texture* m_pColor = nullptr;
    plat::Texture* m_pDepth = nullptr;
    plat::Texture* m_pCapture = nullptr;
    plat::Surface* m_pColorSurface = nullptr;
    plat::Surface* m_pDepthSurface = nullptr;
    plat::Surface* m_pCaptureSurface = nullptr;
    plat::Surface* m_pBack = nullptr;
};

TEST_F(GlCaptureTest, ACaptureMidFrameKeepsThePictureAndTheFramesAfterItShowIt)
{
    // The scene and its capture drawn on this thread or, as the game does,
    // on a drawing thread of their own while this one composes and shows.
    for (bool bThread : {false, true}) {
        SCOPED_TRACE(bThread ? "drawn on another thread" : "drawn on this thread");
        DrawThread worker;
        auto draw = [&](const std::function<void()>& job) {
            if (bThread) {
                ASSERT_TRUE(worker.Run(job)) << "the drawing thread did not finish";
            } else {
                job();
            }
        };
        // The last frame of the scene: its picture, captured after it is drawn;
        // drawing goes on into the off-screen target, its depth in use again.
        ASSERT_EQ(m_pDevice->BeginScene(), plat::RESULT_OK);
        draw([&] {
            BindOffscreen();
            ASSERT_EQ(m_pDevice->Clear(0, nullptr, plat::CLEAR_TARGET | plat::CLEAR_DEPTH | plat::CLEAR_STENCIL, BLACK,
                                       1.0f, 0),
                      plat::RESULT_OK);
            DrawDepthTested(0, 0, 24, 24, RED, 0.5f);
            DrawDepthTested(24, 16, 40, 24, BLUE, 0.5f);
            Capture();
            DrawEndScreen();
        });
        ComposeAndPresent();
        ExpectEndScreen("the capturing frame");

        // The frames after it draw the capture alone.
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(m_pDevice->BeginScene(), plat::RESULT_OK);
            draw([&] {
                BindOffscreen();
                DrawEndScreen();
            });
            ComposeAndPresent();
        }
        ExpectEndScreen("a later frame");
    }
}

}  // namespace
