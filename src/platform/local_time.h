// The local calendar date and time, as save files record them. Tests can pin
// the value so that what is written is known in advance.
#pragma once

#include "base/types.h"

namespace plat {

struct LocalDateTime {
    u32 uYear = 0;    // four digits
    u32 uMonth = 0;   // 1..12
    u32 uDay = 0;     // 1..31
    u32 uHour = 0;    // 0..23
    u32 uMinute = 0;  // 0..59
    u32 uSecond = 0;  // 0..60
};

// The local date and time now (or the pinned value).
LocalDateTime GetLocalDateTime();

// Test hook: every later GetLocalDateTime returns *pFixed; null unpins.
void PinLocalDateTime(const LocalDateTime* pFixed);

}  // namespace plat
