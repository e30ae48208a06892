// The time source under the game's microsecond clock, frame pacing and every
// timed wait. One clock is chosen at start-up: the real one in the game, a
// virtual one in tests, which moves only when someone lets time pass on it, so
// time-outs and pacing run without sleeping.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace plat {

class Clock {
public:
    virtual ~Clock() = default;

    // Monotonic counter and its ticks per second (constant for a clock).
    virtual std::uint64_t Counter() = 0;
    virtual std::uint64_t Frequency() = 0;

    // Lets uMicroseconds pass on the calling thread.
    virtual void Sleep(std::uint64_t uMicroseconds) = 0;
    // One turn of a busy-wait loop between two reads of the counter.
    virtual void Spin() = 0;
    // Waits on cv (lock held on entry and on return) until notified or until
    // at most uMicroseconds have passed. Wake-ups may be early: the caller
    // re-checks its condition and the time.
    virtual void WaitOn(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                        std::uint64_t uMicroseconds) = 0;

    // Counter converted to microseconds.
    std::uint64_t Microseconds();
};

// Steady system time in nanoseconds; sleeps and waits are real.
class RealClock final : public Clock {
public:
    constexpr RealClock() = default;
    std::uint64_t Counter() override;
    std::uint64_t Frequency() override { return 1'000'000'000; }
    void Sleep(std::uint64_t uMicroseconds) override;
    void Spin() override {}
    void WaitOn(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                std::uint64_t uMicroseconds) override;
};

// Stepped time with the real clock's tick rate. Sleeping advances it by the
// time asked; a timed wait advances it in steps of at most 1 ms, re-checking
// between steps; a spin advances it by the spin step (1 µs unless set).
// Shared by all threads: whichever thread lets time pass moves it for all.
class VirtualClock final : public Clock {
public:
    static constexpr std::uint64_t kTicksPerMicrosecond = 1000;
    static constexpr std::uint64_t kWaitStepMicroseconds = 1000;

    std::uint64_t Counter() override { return m_uTicks.load(); }
    std::uint64_t Frequency() override { return kTicksPerMicrosecond * 1'000'000; }
    void Sleep(std::uint64_t uMicroseconds) override;
    void Spin() override;
    void WaitOn(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                std::uint64_t uMicroseconds) override;

    void Advance(std::uint64_t uMicroseconds) { m_uTicks.fetch_add(uMicroseconds * kTicksPerMicrosecond); }
    void SetMicroseconds(std::uint64_t uMicroseconds) { m_uTicks.store(uMicroseconds * kTicksPerMicrosecond); }
    std::uint64_t GetMicroseconds() const { return m_uTicks.load() / kTicksPerMicrosecond; }
    void SetSpinStep(std::uint64_t uMicroseconds) { m_uSpinStep.store(uMicroseconds); }

private:
    std::atomic<std::uint64_t> m_uTicks{0};
    std::atomic<std::uint64_t> m_uSpinStep{1};
};

// The clock of a scripted run: it moves exactly one frame period per pass
// (EndPass, called by the frame pacing at the end of every pass) and never
// sleeps, so a run goes as fast as the processor allows and every pass sees
// the same time on every run.
//   - The pass thread (the one that paces the frames, bound with
//     BindPassThread) lets time pass when it sleeps or waits, in real time
//     and on this clock alike, so a timed wait of its own still ends; the
//     pass's end then lands on the next whole period after the pass's start
//     (or on the time reached, when a wait ran past it).
//   - Any other thread only waits for it: its sleeps and timed waits take at
//     most kOtherWaitMicroseconds of real time and move nothing; the caller
//     re-checks its condition and the time, so a wait of n microseconds on
//     another thread ends once the passes have carried the clock that far.
class GameClock final : public Clock {
public:
    static constexpr std::uint64_t kTicksPerMicrosecond = 1000;
    static constexpr std::uint64_t kOtherWaitMicroseconds = 1000;

    std::uint64_t Counter() override { return m_uTicks.load(); }
    std::uint64_t Frequency() override { return kTicksPerMicrosecond * 1'000'000; }
    void Sleep(std::uint64_t uMicroseconds) override;
    void Spin() override;
    void WaitOn(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                std::uint64_t uMicroseconds) override;

    // The calling thread becomes the pass thread.
    void BindPassThread();
    bool IsPassThread() const;
    // The pass that began at the last EndPass ends: the clock moves to one
    // period after that point (never backwards), and the pass count grows.
    void EndPass(std::uint64_t uPeriodMicroseconds);
    // Passes ended so far.
    std::uint64_t GetPass() const { return m_uPass.load(); }
    std::uint64_t GetMicroseconds() const { return m_uTicks.load() / kTicksPerMicrosecond; }
    // Back to time 0, pass 0 (a new run).
    void Reset();

private:
    void Advance(std::uint64_t uMicroseconds) { m_uTicks.fetch_add(uMicroseconds * kTicksPerMicrosecond); }

    std::atomic<std::uint64_t> m_uTicks{0};
    std::atomic<std::uint64_t> m_uPassStartTicks{0};
    std::atomic<std::uint64_t> m_uPass{0};
    std::atomic<const void*> m_pPassThread{nullptr};
};

// The clock in use. SetClock(nullptr) selects the real clock again. Choose
// the clock before threads that wait on it are started.
Clock& GetClock();
void SetClock(Clock* pClock);
// The game clock when it is the clock in use, else null.
GameClock* GetGameClock();

}  // namespace plat
