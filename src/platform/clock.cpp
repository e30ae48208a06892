/*
 * Supplies time, sleeping and condition waits through one replaceable process-wide clock. The real
 * clock follows the steady clock, while the virtual one moves only when code waits on it or
 * advances it. The game clock lets one bound thread move time as it waits; other threads wait
 * briefly in real time, and EndPass moves time up to the end of the period.
 */
#include "platform/clock.h"

#include <sys/prctl.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace plat {

namespace {
// Constant initialisation makes both usable from other files' static constructors, whatever their
// order.
constinit RealClock s_RealClock;
constinit std::atomic<Clock*> s_pClock{&s_RealClock};
}  // namespace

std::uint64_t Clock::Microseconds()
{
    // The product needs 128 bits: in 64 it would wrap past about 1.8e13 ticks, roughly 5.1 hours
    // of RealClock's nanoseconds.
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
    // Timer slack belongs to a thread and is given in nanoseconds, so each sleeping thread sets
    // its own once.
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
    // The condition variable is not waited on, so releasing the lock is what lets another thread
    // change the awaited state; callers must recheck it on return.
    lock.unlock();
    Advance(std::min(uMicroseconds, kWaitStepMicroseconds));
    std::this_thread::yield();
    lock.lock();
}

namespace {
// An address unique to each living thread.
const void* ThisThreadTag()
{
    thread_local char tl_cTag = 0;
    return &tl_cTag;
}
}  // namespace

void GameClock::BindPassThread()
{
    m_pPassThread.store(ThisThreadTag());
}

bool GameClock::IsPassThread() const
{
    return m_pPassThread.load() == ThisThreadTag();
}

void GameClock::Sleep(std::uint64_t uMicroseconds)
{
    if (IsPassThread()) {
        std::this_thread::sleep_for(std::chrono::microseconds(uMicroseconds));
        Advance(uMicroseconds);
        return;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(std::min(uMicroseconds, kOtherWaitMicroseconds)));
}

void GameClock::Spin()
{
    // A busy-wait on the pass thread would never see the clock move.
    if (IsPassThread()) {
        Advance(1);
    } else {
        std::this_thread::yield();
    }
}

void GameClock::WaitOn(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                       std::uint64_t uMicroseconds)
{
    if (IsPassThread()) {
        const std::uint64_t uStep = std::min(uMicroseconds, kOtherWaitMicroseconds);
        cv.wait_for(lock, std::chrono::microseconds(uStep));
        // Time moves by the whole step even if a notification ended the wait early.
        Advance(uStep);
        return;
    }
    cv.wait_for(lock, std::chrono::microseconds(std::min(uMicroseconds, kOtherWaitMicroseconds)));
}

void GameClock::EndPass(std::uint64_t uPeriodMicroseconds)
{
    // With a pass started at 0 and a 16 ms period, a clock at 10 ms jumps to 16; one at 20 ms
    // stays there, and the next pass starts late instead of time running back.
    const std::uint64_t uDue = m_uPassStartTicks.load() + uPeriodMicroseconds * kTicksPerMicrosecond;
    const std::uint64_t uEnd = std::max(uDue, m_uTicks.load());
    m_uTicks.store(uEnd);
    m_uPassStartTicks.store(uEnd);
    m_uPass.fetch_add(1);
}

void GameClock::Reset()
{
    m_uTicks.store(0);
    m_uPassStartTicks.store(0);
    m_uPass.store(0);
}

Clock& GetClock()
{
    return *s_pClock.load();
}

void SetClock(Clock* pClock)
{
    // Null restores the real clock. Only the pointer is kept, so the clock must outlive its use
    // here.
    s_pClock.store(pClock ? pClock : &s_RealClock);
}

GameClock* GetGameClock()
{
    // Null when the installed clock is not a GameClock.
    return dynamic_cast<GameClock*>(s_pClock.load());
}

}  // namespace plat
