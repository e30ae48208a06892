// What the placed objects read of the event data besides the area clause
// (appear) and timer clause (end) they share with the events
// (stage/event_format.h). Reads are bounded by the view they get.
#pragma once

#include "base/byte_view.h"
#include "base/types.h"
#include "stage/event_format.h"
#include "system/vector.h"

constexpr s32 EVENT_FLAG_NAME_CHARS = EVENT_NAME_BYTES;  // with the terminator
constexpr s32 EVENT_AREA_ALWAYS = 6;                    // area kind that always holds

// A short text of the placement and event data: a length byte and that
// many bytes, no terminator. Copies at most uOutSize - 1 characters into
// pszOut (terminated); false when the text runs past the view's end.
bool ReadShortText(const ByteView& data, size_t* puOffset, char* pszOut, size_t uOutSize);
