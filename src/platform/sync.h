// Locks, events and the fatal-error exit of the platform layer.
#pragma once

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace plat {

// Ends the program at once. Used where the game cannot go on (a lock that
// fails); nothing is shown or written.
[[noreturn]] void FatalError(const char* pWhat);

// A mutex the owning thread may take again while it holds it.
class RecursiveMutex {
public:
    RecursiveMutex();  // a mutex that cannot be made is a fatal error
    ~RecursiveMutex();
    RecursiveMutex(const RecursiveMutex&) = delete;
    RecursiveMutex& operator=(const RecursiveMutex&) = delete;

    bool Lock();    // false when the system reports a failure
    bool Unlock();  // false also when the calling thread does not hold it

private:
    pthread_mutex_t m_Mutex;
};

// A signal flag threads wait on. A manual-reset event stays set until Reset;
// an auto-reset one lets one waiter through and clears itself.
class Event {
public:
    Event(bool bManualReset, bool bSignalled);
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    // Time-out in milliseconds: -1 waits without limit, 0 only tests. True
    // when the event was (or became) set in time. Timed waits pass time on
    // the chosen clock, so with the virtual clock they never sleep.
    bool Wait(std::int64_t iTimeoutMs);

private:
    std::mutex m_Mutex;
    std::condition_variable m_Cond;
    bool m_bManualReset;
    bool m_bSignalled;
};

// A hand-over from one thread to another that waits for it: Post lets the
// waiter through once (a post made before the wait is kept; two posts
// before one wait count once). Made for one waiting thread. Neither side
// takes a lock: a post wakes the waiter only when it sleeps, and the woken
// thread has nothing to wait for again, so a hand-over costs one wake-up
// where an event's lock and condition cost up to two. Waits without limit
// and without the clock: for threads that meet every pass.
class Handoff {
public:
    constexpr Handoff() = default;
    Handoff(const Handoff&) = delete;
    Handoff& operator=(const Handoff&) = delete;

    void Post();
    void Wait();
    // Forgets a post not yet taken; only while no thread waits.
    void Clear() { m_uState.store(EMPTY); }

private:
    enum : std::uint32_t { EMPTY = 0, POSTED = 1, SLEEPING = 2 };
    std::atomic<std::uint32_t> m_uState{EMPTY};
};

// A real sleep whatever the clock: for idle polling that measures nothing.
void IdleSleep(std::uint32_t uMilliseconds);

}  // namespace plat
