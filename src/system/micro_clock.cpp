/*
 * Divides the platform counter by a ticks-per-microsecond rate, which is read on first use and
 * kept in an atomic; the time is 0 while that rate is not positive.
 */
#include "system/micro_clock.h"

#include "platform/clock.h"

#include <atomic>

namespace {
std::atomic<f64> s_fTicksPerMicrosecond{0.0};
}

void InitMicrosecondClock()
{
    s_fTicksPerMicrosecond.store(static_cast<f64>(plat::GetClock().Frequency()) / 1'000'000.0);
}

f64 GetTicksPerMicrosecond()
{
    if (s_fTicksPerMicrosecond.load() <= 0.0) {
        InitMicrosecondClock();
    }
    return s_fTicksPerMicrosecond.load();
}

u64 GetMicroseconds()
{
    const f64 fTicks = GetTicksPerMicrosecond();
    if (fTicks <= 0.0) {
        return 0;
    }
    return static_cast<u64>(static_cast<f64>(plat::GetClock().Counter()) / fTicks);
}
