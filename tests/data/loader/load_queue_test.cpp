/*
 * Drives the loader's request queue and its "now loading" counter frame by frame and checks what
 * shows from outside: the record at the head, the sizes written back, the counter and the fake
 * screen's log. Requests made on the loader task itself become queue records, while those made on
 * another task become children of that task. Queue and fast mode are shared state, so tests that
 * need a fresh start call InitLoadQueue before queueing, and buffers and paths stay alive until
 * the queue has drained or been reset.
 */
#include <cstring>

#include "loader_fixture.h"
#include "system/block_allocator.h"

using namespace loadertest;

namespace {

// Packs an address into a request argument. Only the pointer goes in, so callers here keep the
// string alive while its record can still be stepped.
TaskWord W(const void* p)
{
    return reinterpret_cast<TaskWord>(p);
}

// A raw file of the data folder read into a buffer of its own.
struct RawTarget {
    std::string sPath;
    std::vector<u8> buffer;
    // Neither a real size nor 0, so a request that never wrote its result shows up.
    s32 iSize = -7;
};

}  // namespace

TEST_F(LoaderTest, QueueRunsFirstInFirstOutAndTheNextStartsOneStepLater)
{
    RawTarget a, b, c;
    for (RawTarget* t : {&a, &b, &c}) {
        // Sized before the requests take data(); a later resize could move the memory they read
        // into.
        t->buffer.assign(64, 0);
    }
    a.sPath = At("a.bin");
    b.sPath = At("b.bin");
    c.sPath = At("c.bin");
    WriteFile("a.bin", Bytes(40, 1));
    WriteFile("b.bin", Bytes(50, 2));
    WriteFile("c.bin", Bytes(60, 3));

    ASSERT_TRUE(RequestFileLoad(m_pLoader, a.sPath.c_str(), a.buffer.data(), 64, &a.iSize));
    ASSERT_TRUE(RequestFileLoad(m_pLoader, b.sPath.c_str(), b.buffer.data(), 64, &b.iSize));
    EXPECT_FALSE(IsLoadFinished());

    // Each frame: who is at the head, and at which step.
    std::vector<std::string> heads;
    bool bQueuedC = false;
    FramesUntil([&] {
        const LoadRequest* pHead = GetLoadRequest(0);
        // An empty record 0 means the queue has drained, since later records move up as the head
        // ends.
        if (pHead->pfnProc == nullptr) {
            return true;
        }
        const char* pszHead = reinterpret_cast<const char*>(pHead->aArg[0]);
        // Comparing with a std::string compares the text, not the addresses.
        heads.push_back(std::string(pszHead == a.sPath ? "a" : pszHead == b.sPath ? "b" : "c") + ":" +
                        std::to_string(pHead->iStep));
        if (!bQueuedC && pszHead == a.sPath && pHead->iStep > 1) {
            // Queued while the head runs: it waits behind both.
            EXPECT_TRUE(RequestFileLoad(m_pLoader, c.sPath.c_str(), c.buffer.data(), 64, &c.iSize));
            bQueuedC = true;
        }
        return false;
    });

    EXPECT_EQ(a.iSize, 40);
    EXPECT_EQ(b.iSize, 50);
    EXPECT_EQ(c.iSize, 60);
    EXPECT_EQ(std::vector<u8>(a.buffer.begin(), a.buffer.begin() + 40), Bytes(40, 1));
    EXPECT_EQ(std::vector<u8>(c.buffer.begin(), c.buffer.begin() + 60), Bytes(60, 3));
    // The heads in order a, b, c; each newcomer first seen at step 0.
    std::vector<std::string> order;
    for (const std::string& head : heads) {
        // Compares only the letter, so a run such as a:0, a:1, a:2 leaves just a:0. Had b been
        // stepped in the frame that ended a, it would first appear as b:1.
        if (order.empty() || order.back()[0] != head[0]) {
            order.push_back(head);
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"a:0", "b:0", "c:0"}));
    EXPECT_TRUE(IsLoadFinished());
    EXPECT_EQ(AsyncFileGetState(), ASYNC_FILE_IDLE);
}

TEST_F(LoaderTest, FastModeStepsTheQueueFiveTimesAFrame)
{
    // Requests without a buffer end on their first step, one queue step each.
    struct Case {
        bool bFast;
        std::vector<s32> left;  // records left after each frame
    };
    const Case cases[] = {
        {false, {11, 10, 9}},
        {true, {7, 2, 0}},
    };
    for (const Case& c : cases) {
        // Drops the nine records the normal case leaves, whose path string has already gone.
        InitLoadQueue();
        // Has to follow InitLoadQueue, which switches fast mode off.
        SetFastLoad(c.bFast ? 1 : 0);
        EXPECT_EQ(IsFastLoad(), c.bFast);
        std::string path = At("none.bin");
        for (int i = 0; i < 12; ++i) {
            ASSERT_TRUE(QueueLoadRequest(LOAD_TYPE_FILE, W(path.c_str()), 0, 16, 0));
        }
        for (s32 iLeft : c.left) {
            Frame();
            s32 iCount = 0;
            // The bound is tested first because GetLoadRequest gives null at LOAD_QUEUE_SIZE.
            while (iCount < LOAD_QUEUE_SIZE && GetLoadRequest(iCount)->pfnProc != nullptr) {
                ++iCount;
            }
            EXPECT_EQ(iCount, iLeft) << (c.bFast ? "fast" : "normal");
        }
    }
    FastLoadOff();
    EXPECT_FALSE(IsFastLoad());
}

TEST_F(LoaderTest, QueueRefusesAFullQueueUnknownTypesAndNullPaths)
{
    const std::string path = At("x.bin");
    for (int i = 0; i < LOAD_QUEUE_SIZE; ++i) {
        ASSERT_TRUE(QueueLoadRequest(LOAD_TYPE_FILE, W(path.c_str()), 0, 0, 0)) << i;
    }
    EXPECT_FALSE(QueueLoadRequest(LOAD_TYPE_FILE, W(path.c_str()), 0, 0, 0));
    // Made on the loader task, this goes to the same full queue and is refused too.
    EXPECT_FALSE(RequestFileLoad(m_pLoader, path.c_str(), nullptr, 0, nullptr));
    InitLoadQueue();

    for (s32 iType : {-1, 3, 99}) {
        EXPECT_FALSE(QueueLoadRequest(iType, W(path.c_str()), 0, 0, 0)) << iType;
    }
    EXPECT_EQ(GetLoadRequest(0)->pfnProc, nullptr);
    EXPECT_EQ(GetLoadRequest(LOAD_QUEUE_SIZE), nullptr);

    // A null path starts nothing, neither queued nor as a child.
    CTask* pScene = CreateTask(m_pRoot, nullptr, NoUpdate, 0, 0, 0, 0);
    u8 buffer[16];
    EXPECT_FALSE(RequestFileLoad(pScene, nullptr, buffer, 16, nullptr));
    EXPECT_FALSE(RequestFileLoad(m_pLoader, nullptr, buffer, 16, nullptr));
    EXPECT_FALSE(RequestPoolLoad(pScene, nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(QueuePoolLoad(nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(RequestCatLoad(pScene, nullptr, nullptr, nullptr));
    EXPECT_FALSE(QueueCatLoad(nullptr, nullptr, nullptr));
    EXPECT_FALSE(RequestFileLoad(nullptr, path.c_str(), buffer, 16, nullptr));
    // Covers the requests made on pScene; the empty record 0 below covers the queued ones.
    EXPECT_EQ(pScene->GetFirstChild(), nullptr);
    EXPECT_EQ(GetLoadRequest(0)->pfnProc, nullptr);
    EXPECT_TRUE(IsLoadFinished());
}

TEST_F(LoaderTest, NowLoadingShowsAfterTenBusyFramesAndHidesTenIdleFramesLater)
{
    // A task under the loader task keeps the loader busy.
    CTask* pWork = CreateTask(m_pLoader, nullptr, NoUpdate, 0, 0, 0, 0);
    std::vector<s32> counters;
    for (int i = 0; i < 12; ++i) {
        Frame();
        counters.push_back(GetNowLoadingCounter());
        // The counter reaches 10 on the tenth frame (i = 9), and that is when the screen appears.
        // It then stays at 10, so a longer load doesn't delay the hiding.
        EXPECT_EQ(m_Screen.bShown, i >= 9) << "busy frame " << i + 1;
    }
    EXPECT_EQ(counters, (std::vector<s32>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 10}));

    pWork->Kill();
    EXPECT_TRUE(IsLoadFinished());
    counters.clear();
    for (int i = 0; i < 11; ++i) {
        Frame();
        counters.push_back(GetNowLoadingCounter());
        // Falling from 10 to 9 doesn't hide the screen; only reaching 0 on the tenth idle frame
        // does.
        EXPECT_EQ(m_Screen.bShown, i < 9) << "idle frame " << i + 1;
    }
    EXPECT_EQ(counters, (std::vector<s32>{9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0}));
    // One change each way over both loops, so the screen didn't flicker in between.
    EXPECT_EQ(m_Screen.aChanges, (std::vector<bool>{true, false}));

    // A short burst of work never shows it; HideNowLoading drops it at once.
    CreateTask(m_pLoader, nullptr, NoUpdate, 0, 0, 0, 0);
    Frames(9);
    EXPECT_FALSE(m_Screen.bShown);
    Frame();
    EXPECT_TRUE(m_Screen.bShown);
    // The task is still there, so the reset comes from this call and not from idle frames.
    HideNowLoading();
    EXPECT_EQ(GetNowLoadingCounter(), 0);
    EXPECT_FALSE(m_Screen.bShown);
}

TEST_F(LoaderTest, OnlyTheFirstTaskUnderTheLoaderRunsUntilItEnds)
{
    // Static because the lambdas become plain function pointers and can't capture.
    static int s_iFirst, s_iSecond;
    s_iFirst = s_iSecond = 0;
    CTask* pFirst = CreateTask(m_pLoader, nullptr, [](CTask*) { return ++s_iFirst, 0; }, 0, 0, 0, 0);
    CreateTask(m_pLoader, nullptr, [](CTask*) { return ++s_iSecond, 0; }, 0, 0, 0, 0);
    Frame();  // both were enabled when this frame began
    // Discards what the second task may have counted in that first frame, so that only later
    // frames are judged.
    s_iSecond = 0;
    Frames(3);
    EXPECT_GT(s_iFirst, 0);
    EXPECT_EQ(s_iSecond, 0);
    pFirst->Kill();
    Frames(3);
    EXPECT_GT(s_iSecond, 0);
}

TEST_F(LoaderTest, InitLoadQueueFreesEveryRecordAndStartsTheLoadingScreen)
{
    const std::string path = At("x.bin");
    ASSERT_TRUE(QueueLoadRequest(LOAD_TYPE_FILE, W(path.c_str()), 0, 0, 0));
    FastLoadOn();
    // Taken as a baseline, so starts of the screen before this point don't matter.
    const s32 iInits = m_Screen.iInits;
    InitLoadQueue();
    EXPECT_EQ(GetLoadRequest(0)->pfnProc, nullptr);
    EXPECT_FALSE(IsFastLoad());
    EXPECT_EQ(m_Screen.iInits, iInits + 1);
}
