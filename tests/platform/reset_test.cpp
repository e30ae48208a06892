/*
 * Takes a device through loss, refused and accepted resets, injected faults, use from two threads
 * and final release, checking the result code and what is left after the steps. Each test starts
 * with MakeDevice and calls m_pDevice as a program would, while m_pChecked causes the faults and
 * reads back frames, pixels and video memory. Recovery has one order: poll TestCooperativeLevel
 * until it answers RESULT_DEVICE_NOT_RESET, let go of default-pool objects, then call Reset. An
 * object the caller still holds makes Reset fail; a mere binding does not.
 */
#include <cstring>
#include <thread>

#include "gfx_fixture.h"
#include "platform/headless/headless_window.h"
#include "platform/window.h"

using namespace plat;

TEST_F(GfxTest, ResetIsRefusedWhileADefaultPoolObjectIsHeld)
{
    ASSERT_EQ(MakeDevice(), RESULT_OK);
    Texture* pTarget = nullptr;
    Texture* pManaged = nullptr;
    ASSERT_EQ(m_pDevice->CreateTexture(32, 32, 1, USAGE_RENDER_TARGET, FMT_A8R8G8B8, POOL_DEFAULT, &pTarget), RESULT_OK);
    ASSERT_EQ(m_pDevice->CreateTexture(4, 4, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &pManaged), RESULT_OK);
    LockedRect locked;
    ASSERT_EQ(pManaged->LockRect(0, &locked, nullptr, 0), RESULT_OK);
    // Fills the whole level: 4 rows of 16 bytes (4 texels of 4 bytes) make 64, so byte 63, read
    // after the resets, is the last one written.
    std::memset(locked.pBits, 0x5A, 16 * 4);
    pManaged->UnlockRect(0);

    // Holding only a level surface of the texture keeps it alive, and blocks the reset too.
    Surface* pLevel = nullptr;
    ASSERT_EQ(pTarget->GetSurfaceLevel(0, &pLevel), RESULT_OK);
    // The count of 1 left here is the level surface's hold on its texture, so pTarget must not be
    // released again.
    EXPECT_EQ(pTarget->Release(), 1u);
    PresentParams p = Windowed(640, 360);
    // A refused Reset is not harmless: the device was working before it, and afterwards it stays
    // in the not-reset state, with Present failing, until a later Reset succeeds.
    EXPECT_EQ(m_pDevice->Reset(&p), RESULT_INVALID_CALL);
    EXPECT_EQ(m_pDevice->TestCooperativeLevel(), RESULT_DEVICE_NOT_RESET);
    EXPECT_EQ(m_pDevice->Present(nullptr, nullptr, nullptr, nullptr), RESULT_DEVICE_LOST);

    // Zero means the last hold is gone and the texture goes with its surface, which clears the way
    // for the same Reset call to pass.
    EXPECT_EQ(pLevel->Release(), 0u);
    EXPECT_EQ(m_pDevice->Reset(&p), RESULT_OK);
    EXPECT_EQ(m_pDevice->TestCooperativeLevel(), RESULT_OK);
    // The new back buffer shows that the size given to the reset, 640 by 360, was put to use.
    // GetBackBuffer also hands out a reference, which the next check relies on.
    Surface* pBack = nullptr;
    m_pDevice->GetBackBuffer(0, 0, BACK_BUFFER_MONO, &pBack);
    SurfaceDesc desc;
    pBack->GetDesc(&desc);
    EXPECT_EQ(desc.uWidth, 640u);
    EXPECT_EQ(desc.uHeight, 360u);

    // The back buffer is a default-pool object too.
    EXPECT_EQ(m_pDevice->Reset(&p), RESULT_INVALID_CALL);
    pBack->Release();
    EXPECT_EQ(m_pDevice->Reset(&p), RESULT_OK);

    // Managed objects survive with their contents.
    ASSERT_EQ(pManaged->LockRect(0, &locked, nullptr, LOCK_READ_ONLY), RESULT_OK);
    EXPECT_EQ(static_cast<u8*>(locked.pBits)[63], 0x5A);
    pManaged->UnlockRect(0);
    pManaged->Release();
}

TEST_F(GfxTest, ResetPutsStatesBackAndDropsWhatOnlyTheDeviceHeld)
{
    ASSERT_EQ(MakeDevice(), RESULT_OK);
    VertexBuffer* pRing = nullptr;
    ASSERT_EQ(m_pDevice->CreateVertexBuffer(1024, USAGE_DYNAMIC, 0, POOL_DEFAULT, &pRing), RESULT_OK);
    m_pDevice->SetStreamSource(0, pRing, 0, 16);
    // The stream binding now keeps the buffer alive by itself, which is why its 1024 bytes still
    // count as used below.
    pRing->Release();  // bound only
    m_pDevice->SetRenderState(RS_CULL_MODE, CULL_NONE);
    EXPECT_EQ(m_pChecked->GetVideoMemoryUsed(), 1024u);
    PresentParams p = Windowed();
    ASSERT_EQ(m_pDevice->Reset(&p), RESULT_OK) << "a binding is not a caller's reference";
    EXPECT_EQ(m_pChecked->GetVideoMemoryUsed(), 0u);
    u32 v = 0;
    m_pDevice->GetRenderState(RS_CULL_MODE, &v);
    // The cull mode is back at its default, CULL_CCW, so a program has to set its states again
    // after a reset.
    EXPECT_EQ(v, static_cast<u32>(CULL_CCW));
    VertexBuffer* pStream = nullptr;
    u32 uOffset, uStride;
    m_pDevice->GetStreamSource(0, &pStream, &uOffset, &uStride);
    EXPECT_EQ(pStream, nullptr);
}

TEST_F(GfxTest, LostDeviceSequence)
{
    ASSERT_EQ(MakeDevice(), RESULT_OK);
    // The 2 counts polls, not presents or resets: two calls of TestCooperativeLevel answer lost
    // and the third answers not reset. The Reset tried between them fails without using up a poll.
    m_pChecked->LoseDevice(2);
    EXPECT_EQ(m_pDevice->Present(nullptr, nullptr, nullptr, nullptr), RESULT_DEVICE_LOST);
    EXPECT_EQ(m_pDevice->TestCooperativeLevel(), RESULT_DEVICE_LOST);
    PresentParams p = Windowed();
    EXPECT_EQ(m_pDevice->Reset(&p), RESULT_DEVICE_LOST) << "not yet given back";
    EXPECT_EQ(m_pDevice->TestCooperativeLevel(), RESULT_DEVICE_LOST);
    EXPECT_EQ(m_pDevice->TestCooperativeLevel(), RESULT_DEVICE_NOT_RESET);

    // While lost, draws and clears are accepted but change nothing.
    Surface* pBack = nullptr;
    m_pDevice->GetBackBuffer(0, 0, BACK_BUFFER_MONO, &pBack);
    EXPECT_EQ(m_pDevice->Clear(0, nullptr, CLEAR_TARGET, 0xFFFF0000u, 1.0f, 0), RESULT_OK);
    EXPECT_EQ(m_pChecked->ReadPixelArgb(pBack, 0, 0), 0xFF000000u) << "still as made";
    // Must come before the resets below, since a held back buffer would have them refused with
    // RESULT_INVALID_CALL.
    pBack->Release();

    // The injected failure hits one Reset and leaves the device waiting to be reset, so the same
    // call can simply be tried again.
    m_pChecked->FailNextReset();
    EXPECT_EQ(m_pDevice->Reset(&p), RESULT_DRIVER_INTERNAL_ERROR);
    EXPECT_EQ(m_pDevice->TestCooperativeLevel(), RESULT_DEVICE_NOT_RESET);
    EXPECT_EQ(m_pDevice->Reset(&p), RESULT_OK);
    EXPECT_EQ(m_pDevice->TestCooperativeLevel(), RESULT_OK);
    EXPECT_EQ(m_pDevice->Present(nullptr, nullptr, nullptr, nullptr), RESULT_OK);
}

namespace {

std::intptr_t IgnoringProc(WindowHandle, u32, std::uintptr_t, std::intptr_t) { return 0; }

}  // namespace

// A full-screen device whose window is minimised (the player switched to
// another program) is lost until the window comes back; a windowed one is not.
TEST_F(GfxTest, MinimisedFullScreenLosesTheDeviceUntilRestored)
{
    HeadlessWindowSystem windows;
    SetWindowSystem(&windows);
    // A failed ASSERT returns from the test at once, so the global window system is put back by a
    // destructor. Being declared after windows, the guard is destroyed first, and the global never
    // points at a dead object.
    struct Restore {
        ~Restore() { SetWindowSystem(nullptr); }
    } restore;
    WindowClass wc;
    wc.pszName = "Game";
    wc.pfnProc = IgnoringProc;
    ASSERT_TRUE(windows.RegisterWindowClass(wc));
    const WindowHandle hWindow = windows.CreateWindow("Game", "", STYLE_POPUP, 0, 0, 1280, 720, nullptr);
    ASSERT_NE(hWindow, nullptr);
    windows.ShowWindow(hWindow, SHOW_NORMAL);

    // Starts from the windowed parameters and turns them into full-screen ones; the back buffer
    // has the size of the window made above.
    PresentParams full = Windowed(1280, 720);
    full.bWindowed = false;
    full.eBackBufferFormat = FMT_X8R8G8B8;
    full.uFullScreenRefreshRate = 60;
    full.pDeviceWindow = hWindow;
    ASSERT_EQ(MakeDevice(full), RESULT_OK);
    EXPECT_EQ(m_pDevice->Present(nullptr, nullptr, nullptr, nullptr), RESULT_OK);

    ASSERT_TRUE(windows.ActOnWindow(UserWindowAct::MINIMIZE));
    EXPECT_EQ(m_pDevice->Present(nullptr, nullptr, nullptr, nullptr), RESULT_DEVICE_LOST);
    // Unlike LoseDevice, a minimised window has no poll count to run down, so asking again does
    // not bring the device nearer to its return.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m_pDevice->TestCooperativeLevel(), RESULT_DEVICE_LOST) << "lost for as long as minimised";
    }
    EXPECT_EQ(m_pDevice->Reset(&full), RESULT_DEVICE_LOST) << "not yet given back";

    ASSERT_TRUE(windows.ActOnWindow(UserWindowAct::RESTORE));
    // Restoring the window takes the device from lost to not reset and no further; presenting
    // works again after the Reset below.
    EXPECT_EQ(m_pDevice->TestCooperativeLevel(), RESULT_DEVICE_NOT_RESET);
    EXPECT_EQ(m_pDevice->Present(nullptr, nullptr, nullptr, nullptr), RESULT_DEVICE_LOST) << "until reset";
    ASSERT_EQ(m_pDevice->Reset(&full), RESULT_OK);
    EXPECT_EQ(m_pDevice->TestCooperativeLevel(), RESULT_OK);
    EXPECT_EQ(m_pDevice->Present(nullptr, nullptr, nullptr, nullptr), RESULT_OK);

    // Minimised in a window, nothing is lost.
    PresentParams windowed = Windowed(640, 360);
    windowed.pDeviceWindow = hWindow;
    ASSERT_EQ(m_pDevice->Reset(&windowed), RESULT_OK);
    ASSERT_TRUE(windows.ActOnWindow(UserWindowAct::MINIMIZE));
    EXPECT_EQ(m_pDevice->Present(nullptr, nullptr, nullptr, nullptr), RESULT_OK);
    EXPECT_EQ(m_pDevice->TestCooperativeLevel(), RESULT_OK);
}

TEST_F(GfxTest, PresentAndAllocationFaults)
{
    ASSERT_EQ(MakeDevice(), RESULT_OK);
    m_pChecked->FailNextPresent(RESULT_OUT_OF_VIDEO_MEMORY);
    EXPECT_EQ(m_pDevice->Present(nullptr, nullptr, nullptr, nullptr), RESULT_OUT_OF_VIDEO_MEMORY);
    EXPECT_EQ(m_pDevice->Present(nullptr, nullptr, nullptr, nullptr), RESULT_OK) << "once only";
    FrameRecord frame;
    // Number 2 finds the frame whose Present failed, not the later one that passed: a failed
    // present is recorded along with its result.
    ASSERT_TRUE(m_pChecked->GetFrame(2, &frame));
    EXPECT_EQ(frame.ePresentResult, RESULT_OUT_OF_VIDEO_MEMORY);

    Texture* pTexture = nullptr;
    m_pChecked->FailNextAllocations(1);
    EXPECT_EQ(m_pDevice->CreateTexture(16, 16, 1, 0, FMT_A8R8G8B8, POOL_DEFAULT, &pTexture),
              RESULT_OUT_OF_VIDEO_MEMORY);
    EXPECT_EQ(pTexture, nullptr);
    // 32 x 32 texels of 4 bytes are exactly 4096, so the first texture fits to the last byte and
    // even a 1 x 1 texture of 4 bytes is refused after it. The managed one would need 16384 bytes
    // and still passes.
    m_pChecked->SetVideoMemoryBudget(4096);
    EXPECT_EQ(m_pDevice->CreateTexture(32, 32, 1, 0, FMT_A8R8G8B8, POOL_DEFAULT, &pTexture), RESULT_OK);
    Texture* pMore = nullptr;
    EXPECT_EQ(m_pDevice->CreateTexture(1, 1, 1, 0, FMT_A8R8G8B8, POOL_DEFAULT, &pMore), RESULT_OUT_OF_VIDEO_MEMORY);
    EXPECT_EQ(m_pDevice->CreateTexture(64, 64, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &pMore), RESULT_OK)
        << "managed objects use no video memory";
    EXPECT_EQ(m_pChecked->GetVideoMemoryUsed(), 4096u) << "the whole budget";
    pMore->Release();
    pTexture->Release();
    EXPECT_EQ(m_pChecked->GetVideoMemoryUsed(), 0u);
}

TEST_F(GfxTest, TwoThreadsShareAMultithreadedDevice)
{
    ASSERT_EQ(MakeDevice(), RESULT_OK);
    VertexBuffer* pBuffer = nullptr;
    ASSERT_EQ(m_pDevice->CreateVertexBuffer(4096, USAGE_DYNAMIC | USAGE_WRITE_ONLY, FVF_XYZ, POOL_DEFAULT, &pBuffer),
              RESULT_OK);
    m_pDevice->SetFVF(FVF_XYZ);
    // Each round writes 36 bytes, three vertices of 12 bytes each, which is the one triangle drawn
    // with stride 12. Meanwhile the main thread creates and releases textures on the same device.
    std::thread drawer([&] {
        for (int i = 0; i < 200; ++i) {
            void* p = nullptr;
            pBuffer->Lock(0, 36, &p, LOCK_DISCARD);
            std::memset(p, 0, 36);
            pBuffer->Unlock();
            m_pDevice->BeginScene();
            m_pDevice->SetStreamSource(0, pBuffer, 0, 12);
            m_pDevice->DrawPrimitive(PRIM_TRIANGLE_LIST, 0, 1);
            m_pDevice->EndScene();
        }
    });
    for (int i = 0; i < 200; ++i) {
        Texture* pTexture = nullptr;
        ASSERT_EQ(m_pDevice->CreateTexture(8, 8, 0, 0, FMT_A8R8G8B8, POOL_MANAGED, &pTexture), RESULT_OK);
        pTexture->Release();
    }
    // The join has to come before the frame is read and the buffer released, as the drawer uses
    // both. Nothing presents in this test, so all 200 draws are in the current frame.
    drawer.join();
    const FrameRecord frame = m_pChecked->GetCurrentFrame();
    EXPECT_EQ(frame.CountDraws(), 200u);
    pBuffer->Release();
}

TEST_F(GfxTest, ObjectsOutliveTheDeviceTheyWereMadeBy)
{
    ASSERT_EQ(MakeDevice(), RESULT_OK);
    EXPECT_EQ(GetLastCheckedDevice(), m_pChecked);
    Texture* pTexture = nullptr;
    ASSERT_EQ(m_pDevice->CreateTexture(4, 4, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &pTexture), RESULT_OK);
    m_pDevice->SetTexture(0, pTexture);
    // The count reaches 0 for the caller, yet the device lives on because the texture still holds
    // it. The pointer is cleared since this test no longer owns a reference.
    EXPECT_EQ(m_pDevice->Release(), 0u);
    m_pDevice = nullptr;
    // The texture still works and still names its device.
    LockedRect locked;
    ASSERT_EQ(pTexture->LockRect(0, &locked, nullptr, 0), RESULT_OK);
    pTexture->UnlockRect(0);
    Device* pOwner = nullptr;
    ASSERT_EQ(pTexture->GetDevice(&pOwner), RESULT_OK);
    ASSERT_NE(pOwner, nullptr);
    // GetDevice gave out a new reference, taking the count from 0 to 1; this returns it to 0,
    // again without ending the device.
    EXPECT_EQ(pOwner->Release(), 0u);
    EXPECT_EQ(pTexture->Release(), 0u);  // the device goes with it
    EXPECT_EQ(GetLastCheckedDevice(), nullptr);
}
