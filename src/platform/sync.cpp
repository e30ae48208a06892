#include "platform/sync.h"

#include "platform/clock.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace plat {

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
    const std::uint64_t uLimit = uMs > kMaxMs ? UINT64_MAX : uMs * 1000;
    const std::uint64_t uStart = clock.Microseconds();
    for (;;) {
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

void IdleSleep(std::uint32_t uMilliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(uMilliseconds));
}

}  // namespace plat
