// The system timer's resolution: a program asks for a finer period while it
// runs and gives the request back when it stops. On this platform the
// scheduler's resolution needs no request; the layer keeps the count of open
// requests so that start-up and shutdown can be checked against each other.
#pragma once

#include "base/types.h"

namespace plat {

// 0 when taken; -1 for a period of 0.
s32 BeginTimerPeriod(u32 uMilliseconds);
// 0 when a matching request was open; -1 otherwise (nothing changes).
s32 EndTimerPeriod(u32 uMilliseconds);
// Requests open now.
s32 GetOpenTimerPeriods();

}  // namespace plat
