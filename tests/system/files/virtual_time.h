// Puts a virtual clock in for the scope of a test, so the test can see
// whether the code under test let any time pass (a sleep moves the clock).
#pragma once

#include "platform/clock.h"
#include "system/micro_clock.h"

struct VirtualTime {
    plat::VirtualClock clock;
    VirtualTime()
    {
        plat::SetClock(&clock);
        InitMicrosecondClock();
    }
    ~VirtualTime()
    {
        plat::SetClock(nullptr);
        InitMicrosecondClock();
    }
    VirtualTime(const VirtualTime&) = delete;
    VirtualTime& operator=(const VirtualTime&) = delete;
};
