// The game clock: one frame period a pass, whatever the pass took; waits on
// the pass thread still end; other threads wait for the passes.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/clock.h"
#include "platform/sync.h"

namespace {

using plat::GameClock;

class GameClockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_clock.Reset();
        m_clock.BindPassThread();
        plat::SetClock(&m_clock);
    }
    void TearDown() override { plat::SetClock(nullptr); }

    GameClock m_clock;
};

TEST_F(GameClockTest, EachPassEndsOnePeriodAfterTheLast)
{
    EXPECT_EQ(plat::GetGameClock(), &m_clock);
    m_clock.EndPass(16'666);
    m_clock.EndPass(16'666);
    EXPECT_EQ(m_clock.GetMicroseconds(), 33'332u);
    EXPECT_EQ(m_clock.GetPass(), 2u);
    // Time let pass on the pass thread within a pass does not move the pass's end.
    m_clock.Sleep(5'000);
    EXPECT_EQ(m_clock.GetMicroseconds(), 38'332u);
    m_clock.EndPass(16'666);
    EXPECT_EQ(m_clock.GetMicroseconds(), 49'998u);
    // A pass that waited past its period ends where the wait got to, never earlier.
    m_clock.Sleep(20'000);
    m_clock.EndPass(16'666);
    EXPECT_EQ(m_clock.GetMicroseconds(), 69'998u);
    m_clock.EndPass(16'666);
    EXPECT_EQ(m_clock.GetMicroseconds(), 86'664u);
    m_clock.Reset();
    EXPECT_EQ(m_clock.GetMicroseconds(), 0u);
    EXPECT_EQ(m_clock.GetPass(), 0u);
    plat::SetClock(nullptr);
    EXPECT_EQ(plat::GetGameClock(), nullptr) << "the real clock is no game clock";
}

TEST_F(GameClockTest, ATimedWaitOnThePassThreadEndsWithoutPasses)
{
    plat::Event event(false, false);
    EXPECT_FALSE(event.Wait(3));
    EXPECT_GE(m_clock.GetMicroseconds(), 3'000u);
    EXPECT_EQ(m_clock.GetPass(), 0u);
}

TEST_F(GameClockTest, AnotherThreadsTimedWaitEndsOnlyOnceThePassesCarryTheClockThatFar)
{
    plat::Event event(false, false);
    std::atomic<bool> bDone{false};
    std::atomic<bool> bResult{true};
    std::atomic<std::uint64_t> uPassAtEnd{0};
    std::thread waiter([&] {
        bResult = event.Wait(50);  // 50 ms: three passes of 16,666 µs do not reach it, four do
        uPassAtEnd = m_clock.GetPass();
        bDone = true;
    });
    // Its own sleeps and waits move nothing: the clock stays where the passes left it.
    for (int i = 0; i < 200 && !bDone; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(bDone) << "no pass has gone by";
    EXPECT_EQ(m_clock.GetMicroseconds(), 0u);
    for (int i = 0; i < 1000 && !bDone; ++i) {
        if (m_clock.GetPass() < 10) {
            m_clock.EndPass(16'666);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    waiter.join();
    EXPECT_FALSE(bResult);
    EXPECT_GE(uPassAtEnd.load(), 4u);
}

}  // namespace
