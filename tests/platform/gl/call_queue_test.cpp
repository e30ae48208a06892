// The renderer thread's call queue on its own (no display): calls run in the
// order they were handed in whichever thread handed them in, a waited call
// runs after every call posted before it, a posted call reads copies of the
// caller's memory, and stopping runs whatever is still queued.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "base/types.h"
#include "platform/gl/gl_call_thread.h"

namespace {

using plat::GlCallThread;

// Holds the queue's thread inside a call until opened (at most 10 s).
class Gate {
public:
    void Open()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bOpen = true;
        }
        m_cv.notify_all();
    }
    bool Wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cv.wait_for(lock, std::chrono::seconds(10), [this] { return m_bOpen; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_bOpen = false;
};

}  // namespace

// Threads hand calls in under one lock (as drawing threads do under the
// device's): the calls run in the order the lock was had, and each one
// runs once.
TEST(GlCallQueue, CallsFromSeveralThreadsRunInTheOrderTheyWereMade)
{
    constexpr u32 THREADS = 4, CALLS = 2000;
    GlCallThread thread;
    thread.Start();
    std::mutex callerLock;
    u32 uMade = 0;             // under callerLock
    std::vector<u32> ran;      // on the queue's thread only
    std::vector<std::thread> workers;
    for (u32 t = 0; t < THREADS; ++t) {
        workers.emplace_back([&, t] {
            for (u32 i = 0; i < CALLS; ++i) {
                std::lock_guard<std::mutex> lock(callerLock);
                const u32 uOrder = uMade++;
                if ((i + t) % 7 == 0) {
                    thread.Run([&ran, uOrder] { ran.push_back(uOrder); });
                } else {
                    thread.Post([&ran, uOrder] { ran.push_back(uOrder); });
                }
            }
        });
    }
    for (std::thread& w : workers) w.join();
    thread.Drain();
    ASSERT_EQ(ran.size(), size_t(THREADS) * CALLS);
    for (size_t i = 0; i < ran.size(); ++i) ASSERT_EQ(ran[i], i) << "call " << i;
}

// A waited call handed in behind posted ones that are still held sees every
// one of them done; what it writes is the caller's when it returns.
TEST(GlCallQueue, WaitedCallSeesEveryEarlierPostedCall)
{
    GlCallThread thread;
    thread.Start();
    Gate gate;
    bool bOpened = false;
    u32 uCount = 0;  // on the queue's thread only
    thread.Post([&] { bOpened = gate.Wait(); });
    for (u32 i = 0; i < 50; ++i) thread.Post([&uCount] { ++uCount; });
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        gate.Open();
    });
    u32 uSeen = 0;
    thread.Run([&] { uSeen = uCount; });
    opener.join();
    EXPECT_TRUE(bOpened);
    EXPECT_EQ(uSeen, 50u);
}

// The caller overwrites its buffers as soon as Post returns, while the
// queue's thread is held: each call still reads what its caller handed in,
// across many chunks' worth of records and for a span larger than a chunk.
TEST(GlCallQueue, PostedCallsReadCopiesOfTheCallersMemory)
{
    GlCallThread thread;
    thread.Start();
    Gate gate;
    bool bOpened = false;
    thread.Post([&] { bOpened = gate.Wait(); });

    constexpr u32 CALLS = 3000, BYTES = 1000;  // about three chunks
    std::vector<u8> buffer(BYTES);
    u32 uWrong = 0;  // on the queue's thread only
    for (u32 i = 0; i < CALLS; ++i) {
        std::memset(buffer.data(), static_cast<int>(i & 0xFF), BYTES);
        const u32 uShort[2] = {i, ~i};
        thread.Post(
            [&uWrong, i](const unsigned char* const* pp) {
                for (u32 k = 0; k < BYTES; ++k) {
                    if (pp[0][k] != static_cast<u8>(i & 0xFF)) {
                        ++uWrong;
                        break;
                    }
                }
                u32 au[2];
                std::memcpy(au, pp[1], sizeof(au));
                if (au[0] != i || au[1] != ~i) ++uWrong;
            },
            {{buffer.data(), BYTES}, {uShort, sizeof(uShort)}});
    }
    std::vector<u8> large(GlCallThread::CHUNK_BYTES + 123, 0x5A);
    bool bLargeRight = false;
    thread.Post(
        [&bLargeRight, n = large.size()](const unsigned char* const* pp) {
            bLargeRight = pp[0][0] == 0x5A && pp[0][n - 1] == 0x5A;
        },
        {{large.data(), large.size()}});
    std::fill(large.begin(), large.end(), 0);
    std::memset(buffer.data(), 0xEE, BYTES);
    gate.Open();
    thread.Drain();
    EXPECT_TRUE(bOpened);
    EXPECT_EQ(uWrong, 0u);
    EXPECT_TRUE(bLargeRight);
}

// Stopping runs every call still queued (and lets go of what they hold);
// calls made after the stop run on the caller at once.
TEST(GlCallQueue, StopRunsEveryQueuedCall)
{
    auto pHeld = std::make_shared<int>(0);
    u32 uRan = 0;
    bool bOpened = false;
    {
        GlCallThread thread;
        thread.Start();
        Gate gate;
        thread.Post([&] { bOpened = gate.Wait(); });
        for (u32 i = 0; i < 100; ++i) thread.Post([&uRan, pHeld] { ++uRan; });
        EXPECT_EQ(pHeld.use_count(), 101);
        gate.Open();
        thread.Stop();
        EXPECT_EQ(uRan, 100u);
        EXPECT_EQ(pHeld.use_count(), 1) << "a run call is let go of";
        const std::thread::id caller = std::this_thread::get_id();
        std::thread::id ranOn;
        thread.Post([&] { ranOn = std::this_thread::get_id(); });
        EXPECT_EQ(ranOn, caller);
    }
    EXPECT_TRUE(bOpened);
}
