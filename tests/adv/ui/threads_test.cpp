// Animate on one thread while another draws the same widgets, as the plain
// update slot runs beside the drawing thread's pass (which holds the shared
// draw mutex). Under ThreadSanitizer this reports any unguarded access.
#include "advui_fixture.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "system/ctask.h"
#include "system/cwaitobject.h"

namespace advui {
namespace {

using UiSetThreads = AdvUiTest;

TEST_F(UiSetThreads, AnimateAndDrawOnTwoThreadsShareTheDrawMutex)
{
    auto pSet = std::make_unique<CAdvUiSet>();
    BuildSet(pSet.get());
    pSet->SetShown(true);
    pSet->GetTalkUi().SetPendingText("AB");
    pSet->ShowBgName("AB", 0);
    pSet->ShowMob(2);
    pSet->Calc(nullptr);

    std::atomic<bool> bStop{false};
    std::atomic<s32> iDraws{0};
    std::thread drawer([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!bStop.load() && std::chrono::steady_clock::now() < deadline) {
            CMutex& mutex = GetSharedDrawMutex();
            mutex.Lock();
            pSet->DrawBg();
            pSet->Draw();
            mutex.Unlock();
            iDraws.fetch_add(1);
            std::this_thread::yield();
        }
    });
    // At least 60 frames, and on until the drawer has drawn a few times; the
    // time bound only keeps a stuck drawer from hanging the run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    s32 iFrames = 0;
    while ((iFrames < 60 || iDraws.load() < 10) && std::chrono::steady_clock::now() < deadline) {
        pSet->Animate(1.0f);
        CMutex& mutex = GetSharedDrawMutex();
        mutex.Lock();  // the update-under-lock work of the frame
        pSet->Calc(nullptr);
        mutex.Unlock();
        ++iFrames;
        std::this_thread::yield();
    }
    bStop.store(true);
    drawer.join();
    EXPECT_GE(iFrames, 60);
    EXPECT_GE(iDraws.load(), 10) << "the drawer did not draw while the frames ran";
    // The line was taken, revealed whole and the window came to rest.
    CAdvTalkUi& talk = pSet->GetTalkUi();
    EXPECT_STREQ(talk.GetShownText(), "AB");
    EXPECT_EQ(talk.GetMessage().nRevealed, talk.GetMessage().nGlyphs);
    EXPECT_EQ(talk.GetMessage().nGlyphs, 2);
    EXPECT_TRUE(talk.IsIdle());
    pSet->Release();
}

}  // namespace
}  // namespace advui
