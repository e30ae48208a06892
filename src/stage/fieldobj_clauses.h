// What the placed objects take of the event data: the area clause (appear),
// the timer clause (end) and the short texts are the events' own
// (stage/event_format.h); these are the objects' names for their limits.
#pragma once

#include "base/byte_view.h"
#include "base/types.h"
#include "stage/event_format.h"
#include "system/vector.h"

constexpr s32 EVENT_FLAG_NAME_CHARS = EVENT_NAME_BYTES;  // with the terminator
constexpr s32 EVENT_AREA_ALWAYS = AREA_ALWAYS;  // area kind that always holds
