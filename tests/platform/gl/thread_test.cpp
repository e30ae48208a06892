// Drawing from many threads: threads that come and go one after another and
// threads alive together each draw into the targets they bind, however many
// of them there are, and the pictures are read back through OpenGL.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "gl_fixture.h"

namespace {

constexpr u32 COLORS[] = {RED, GREEN, BLUE, WHITE};

struct RenderTarget {
    plat::Texture* pTexture = nullptr;
    plat::Surface* pSurface = nullptr;
    ~RenderTarget()
    {
        plat::SafeRelease(pSurface);
        plat::SafeRelease(pTexture);
    }
};

}  // namespace

class GlThreadTest : public GlPictureTest {
protected:
    static constexpr u32 TARGET_WIDTH = 48;
    static constexpr u32 TARGET_HEIGHT = 8;
    // More than a renderer with one context a thread would ever have had.
    static constexpr u32 THREADS = 12;
    static constexpr u32 COLUMN = TARGET_WIDTH / THREADS;

    void MakeTarget(RenderTarget* pTarget)
    {
        ASSERT_EQ(m_pDevice->CreateTexture(TARGET_WIDTH, TARGET_HEIGHT, 1, plat::USAGE_RENDER_TARGET,
                                           plat::FMT_A8R8G8B8, plat::POOL_DEFAULT, &pTarget->pTexture),
                  plat::RESULT_OK);
        ASSERT_EQ(pTarget->pTexture->GetSurfaceLevel(0, &pTarget->pSurface), plat::RESULT_OK);
    }
};

// Each thread binds one of two targets in turn (the other thread's target
// was the last one bound), draws its column with its own vertices and ends.
// A context left with the framebuffer of another thread's target, or no
// context at all for the later threads, shows as a column missing or drawn
// into the wrong target.
TEST_F(GlThreadTest, ThreadsThatComeAndGoEachDrawIntoTheTargetTheyBind)
{
    RenderTarget targets[2];
    MakeTarget(&targets[0]);
    MakeTarget(&targets[1]);
    const u32 uSkippedBefore = m_pRenderer->CountDrawsSkipped();
    ASSERT_EQ(m_pDevice->BeginScene(), plat::RESULT_OK);
    for (RenderTarget& t : targets) {
        ASSERT_EQ(m_pDevice->SetRenderTarget(0, t.pSurface), plat::RESULT_OK);
        ASSERT_EQ(m_pDevice->Clear(0, nullptr, plat::CLEAR_TARGET, BLACK, 1.0f, 0), plat::RESULT_OK);
    }
    for (u32 i = 0; i < THREADS; ++i) {
        std::thread worker([&, i] {
            EXPECT_EQ(m_pDevice->SetRenderTarget(0, targets[i % 2].pSurface), plat::RESULT_OK);
            UsePicture(m_pColorPs, TARGET_WIDTH, TARGET_HEIGHT);
            const f32 x = static_cast<f32>(i * COLUMN);
            EXPECT_EQ(DrawQuad(Quad(x, 0, x + COLUMN, TARGET_HEIGHT, COLORS[i % 4])), plat::RESULT_OK);
        });
        worker.join();
    }
    ASSERT_EQ(m_pDevice->EndScene(), plat::RESULT_OK);
    EXPECT_EQ(m_pRenderer->CountDrawsSkipped(), uSkippedBefore);
    for (u32 i = 0; i < THREADS; ++i) {
        const u32 x = i * COLUMN + COLUMN / 2;
        EXPECT_TRUE(NearColor(Pixel(targets[i % 2].pSurface, x, 4), COLORS[i % 4], 0)) << "thread " << i;
        EXPECT_TRUE(NearColor(Pixel(targets[1 - i % 2].pSurface, x, 4), BLACK, 0)) << "thread " << i;
    }
}

// All threads are alive at once and draw in turn into the back buffer: a
// rectangle clear in the top half of its column and a quad in the bottom
// half. Then this thread draws over one column, and the picture shown in
// the window has every thread's part.
TEST_F(GlThreadTest, ThreadsAliveTogetherEachDrawInTurnAndTheWindowShowsAll)
{
    constexpr u32 ALIVE = 8;
    constexpr u32 WIDE = WIDTH / ALIVE;
    const u32 uSkippedBefore = m_pRenderer->CountDrawsSkipped();
    plat::Surface* pBack = nullptr;
    ASSERT_EQ(m_pDevice->GetBackBuffer(0, 0, plat::BACK_BUFFER_MONO, &pBack), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->BeginScene(), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->SetRenderTarget(0, pBack), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->Clear(0, nullptr, plat::CLEAR_TARGET, BLACK, 1.0f, 0), plat::RESULT_OK);

    std::mutex mutex;
    std::condition_variable turnChanged;
    u32 uTurn = 0;
    const auto bound = std::chrono::seconds(20);
    std::vector<std::thread> workers;
    for (u32 i = 0; i < ALIVE; ++i) {
        workers.emplace_back([&, i] {
            std::unique_lock<std::mutex> lock(mutex);
            if (!turnChanged.wait_for(lock, bound, [&] { return uTurn == i; })) {
                ADD_FAILURE() << "thread " << i << " never had its turn";
                return;
            }
            const plat::Rect top = {static_cast<s32>(i * WIDE), 0, static_cast<s32>((i + 1) * WIDE), HEIGHT / 2};
            EXPECT_EQ(m_pDevice->Clear(1, &top, plat::CLEAR_TARGET, COLORS[(i + 1) % 4], 1.0f, 0), plat::RESULT_OK);
            UsePicture(m_pColorPs);
            const f32 x = static_cast<f32>(i * WIDE);
            EXPECT_EQ(DrawQuad(Quad(x, HEIGHT / 2, x + WIDE, HEIGHT, COLORS[i % 4])), plat::RESULT_OK);
            ++uTurn;
            turnChanged.notify_all();
            // Stays alive until every thread has drawn.
            EXPECT_TRUE(turnChanged.wait_for(lock, bound, [&] { return uTurn >= ALIVE; }));
        });
    }
    for (std::thread& t : workers) t.join();
    ASSERT_EQ(uTurn, ALIVE);

    UsePicture(m_pColorPs);
    ASSERT_EQ(DrawQuad(Quad(0, HEIGHT - 4, WIDE, HEIGHT, WHITE)), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->EndScene(), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->Present(nullptr, nullptr, nullptr, nullptr), plat::RESULT_OK);
    EXPECT_EQ(m_pRenderer->CountDrawsSkipped(), uSkippedBefore);
    for (u32 i = 0; i < ALIVE; ++i) {
        const u32 x = i * WIDE + WIDE / 2;
        u32 uTop = 0, uBottom = 0;
        ASSERT_TRUE(m_pRenderer->ReadWindowPixel(x, 4, &uTop));
        ASSERT_TRUE(m_pRenderer->ReadWindowPixel(x, HEIGHT - 8, &uBottom));
        EXPECT_TRUE(NearColor(uTop, COLORS[(i + 1) % 4], 0)) << "cleared by thread " << i;
        EXPECT_TRUE(NearColor(uBottom, COLORS[i % 4], 0)) << "drawn by thread " << i;
    }
    u32 uOver = 0;
    ASSERT_TRUE(m_pRenderer->ReadWindowPixel(WIDE / 2, HEIGHT - 2, &uOver));
    EXPECT_TRUE(NearColor(uOver, WHITE, 0)) << "drawn by this thread after the others";
    pBack->Release();
}
