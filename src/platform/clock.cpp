#include "platform/clock.h"

#include <sys/prctl.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace plat {

namespace {
constinit RealClock s_RealClock;
constinit std::atomic<Clock*> s_pClock{&s_RealClock};
}  // namespace

std::uint64_t Clock::Microseconds()
{
    const unsigned __int128 uTicks = Counter();
    return static_cast<std::uint64_t>(uTicks * 1'000'000u / Frequency());
}

std::uint64_t RealClock::Counter()
{
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

void RealClock::Sleep(std::uint64_t uMicroseconds)
{
    // The kernel may let a sleep run on by the thread's timer slack (50 µs by
    // default) to batch wake-ups; a thread that sleeps through most of a
    // frame wait wants it short, so the spun remainder can be short too.
    thread_local bool tl_bSlackSet = false;
    if (!tl_bSlackSet) {
        tl_bSlackSet = true;
        prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(uMicroseconds));
}

void RealClock::WaitOn(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                       std::uint64_t uMicroseconds)
{
    cv.wait_for(lock, std::chrono::microseconds(uMicroseconds));
}

void VirtualClock::Sleep(std::uint64_t uMicroseconds)
{
    Advance(uMicroseconds);
    std::this_thread::yield();
}

void VirtualClock::Spin()
{
    Advance(m_uSpinStep.load());
}

void VirtualClock::WaitOn(std::condition_variable&, std::unique_lock<std::mutex>& lock,
                          std::uint64_t uMicroseconds)
{
    lock.unlock();
    Advance(std::min(uMicroseconds, kWaitStepMicroseconds));
    std::this_thread::yield();
    lock.lock();
}

Clock& GetClock()
{
    return *s_pClock.load();
}

void SetClock(Clock* pClock)
{
    s_pClock.store(pClock ? pClock : &s_RealClock);
}

}  // namespace plat
