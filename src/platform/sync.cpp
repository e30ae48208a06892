/*
 * Blocks and wakes threads for the platform layer, over pthreads, the C++ library and the Linux
 * futex call. Event keeps its flag under a mutex and takes the time for limited waits from
 * GetClock. Handoff keeps its whole state in one atomic word, which tells Post whether a sleeping
 * thread needs a system call to wake it. A mutex that cannot be made ends in FatalError, while
 * later lock failures are returned to the caller.
 */
#include "platform/sync.h"

#include "platform/clock.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace plat {

// The text is dropped. abort raises SIGABRT without running destructors or atexit handlers.
void FatalError(const char*)
{
    std::abort();
}

RecursiveMutex::RecursiveMutex()
{
    pthread_mutexattr_t attr;
    bool bMade = pthread_mutexattr_init(&attr) == 0;
    bMade = bMade && pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE) == 0;
    bMade = bMade && pthread_mutex_init(&m_Mutex, &attr) == 0;
    pthread_mutexattr_destroy(&attr);
    if (!bMade) {
        FatalError("recursive mutex");
    }
}

RecursiveMutex::~RecursiveMutex()
{
    pthread_mutex_destroy(&m_Mutex);
}

bool RecursiveMutex::Lock()
{
    return pthread_mutex_lock(&m_Mutex) == 0;
}

bool RecursiveMutex::Unlock()
{
    return pthread_mutex_unlock(&m_Mutex) == 0;
}

Event::Event(bool bManualReset, bool bSignalled) : m_bManualReset(bManualReset), m_bSignalled(bSignalled) {}

// A manual-reset event frees all waiters, but an auto-reset signal can be used by one only, so
// waking more would be wasted. Signals are not counted: two calls before a wait let one waiter
// through.
void Event::Set()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_bSignalled = true;
    if (m_bManualReset) {
        m_Cond.notify_all();
    } else {
        m_Cond.notify_one();
    }
}

void Event::Reset()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_bSignalled = false;
}

bool Event::Wait(std::int64_t iTimeoutMs)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    // Runs with m_Mutex held, so seeing the flag and clearing it are one step and two waiters
    // cannot use the same signal.
    auto take = [this] {
        if (!m_bManualReset) {
            m_bSignalled = false;
        }
        return true;
    };
    if (m_bSignalled) {
        return take();
    }
    if (iTimeoutMs == 0) {
        return false;
    }
    if (iTimeoutMs < 0) {
        m_Cond.wait(lock, [this] { return m_bSignalled; });
        return take();
    }
    Clock& clock = GetClock();
    constexpr std::uint64_t kMaxMs = UINT64_MAX / 1000;
    const std::uint64_t uMs = static_cast<std::uint64_t>(iTimeoutMs);
    // Limits the conversion to microseconds, which would wrap for waits above 18446744073709551
    // ms.
    const std::uint64_t uLimit = uMs > kMaxMs ? UINT64_MAX : uMs * 1000;
    const std::uint64_t uStart = clock.Microseconds();
    for (;;) {
        // The flag is tested before the time, so a Set that arrives just as the limit passes still
        // counts. Each round waits only for what is left: with a 50 ms limit and a wake after 20
        // ms without a signal, 30000 microseconds remain.
        if (m_bSignalled) {
            return take();
        }
        const std::uint64_t uElapsed = clock.Microseconds() - uStart;
        if (uElapsed >= uLimit) {
            return false;
        }
        clock.WaitOn(m_Cond, lock, uLimit - uElapsed);
    }
}

namespace {

// The kernel's wait on a 32-bit word: sleeps while *pWord holds uValue.
void FutexWait(std::atomic<std::uint32_t>* pWord, std::uint32_t uValue)
{
    static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));
    // The result is ignored because the call may also return on a signal or a changed word; the
    // caller must test the word again.
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(pWord), FUTEX_WAIT_PRIVATE, uValue, nullptr, nullptr, 0);
}

void FutexWakeOne(std::atomic<std::uint32_t>* pWord)
{
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(pWord), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

}  // namespace

void Handoff::Post()
{
    if (m_uState.exchange(POSTED, std::memory_order_acq_rel) == SLEEPING) {
        FutexWakeOne(&m_uState);
    }
}

void Handoff::Wait()
{
    for (;;) {
        std::uint32_t uSeen = POSTED;
        // On failure uSeen receives the current value. EMPTY leads to the step to SLEEPING below;
        // SLEEPING means an earlier round already marked it and woke without a post, so the thread
        // goes straight back to sleep.
        if (m_uState.compare_exchange_strong(uSeen, EMPTY, std::memory_order_acq_rel)) {
            return;
        }
        // Empty: say a waiter sleeps, unless a post came in between.
        if (uSeen == EMPTY && !m_uState.compare_exchange_strong(uSeen, SLEEPING, std::memory_order_acq_rel)) {
            continue;
        }
        // Returns at once when the word no longer says so (a post came).
        FutexWait(&m_uState, SLEEPING);
    }
}

void IdleSleep(std::uint32_t uMilliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(uMilliseconds));
}

}  // namespace plat
