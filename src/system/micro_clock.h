// The game's microsecond clock over the platform clock's counter.
#pragma once

#include "base/types.h"

// Reads the counter's rate once (system start-up, or after the clock was
// changed). GetMicroseconds reads it itself when this was never called.
void InitMicrosecondClock();
f64 GetTicksPerMicrosecond();

// Counter / ticks per microsecond.
u64 GetMicroseconds();
