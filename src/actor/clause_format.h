// The condition clauses of the stage data (area and timer) and the short
// texts they are made of, read alike by events, placed objects and enemy
// scenes. Only the format lives here; the stage's event controller tests
// the clauses.
//
// Layout, little-endian. A string is a length byte followed by that many
// bytes without a terminator.
//   area clause: i32 kind, then by kind: 3, 12 a string (its name key);
//           5, 15..18 a flag name; 7, 9 an i32 button mask; 8 an i32 mask and
//           an i32 value; any other kind an i32 value.
//   timer clause: i32 kind, then: 3, 8 a string (its name key); 5, 6, 7 a
//           flag name; any other kind an i32 value.
//
// Error contract: every reader reads only inside the view it is given and
// answers false when a value or string would run past it or a clause's
// length byte is outside 0..31 (read signed); the caller then stops reading
// that source and keeps what it has. Flag names longer than 19 characters
// are cut to 19.
#pragma once

#include <cstddef>

#include "base/byte_view.h"
#include "base/types.h"
#include "system/vector.h"

constexpr s32 EVENT_STRING_MAX = 31;  // bytes of a string
constexpr s32 EVENT_NAME_BYTES = 20;  // flag and scene names, terminator included

// Area clause kinds that carry a string or a flag name.
enum : s32 {
    AREA_IN = 0,
    AREA_IN_CHECK = 1,
    AREA_DEFEATS = 2,
    AREA_KEY_CLEARED = 3,
    AREA_GROUP_CLEARED = 4,
    AREA_FLAG_SET = 5,
    AREA_ALWAYS = 6,
    AREA_IN_BUTTON = 7,
    AREA_CHECK_BUTTON = 8,
    AREA_BUTTON = 9,
    AREA_KEY_ALIVE = 12,
    AREA_GROUP_ALIVE = 13,
    AREA_PARTY_DOWN = 14,
    AREA_FLAG_SET2 = 15,
    AREA_FLAG_CLEAR = 16,
    AREA_IN_FLAG_SET = 17,
    AREA_IN_FLAG_CLEAR = 18,
};

// An area clause in memory. Kind -1: no clause.
struct EventAreaClause {
    Vector4 avCorner[4];  // the owner's box (an event fills it in CEvent::Setup)
    s32 nKind = -1;
    s32 nValue = 0;
    s32 nButtonMask = 0;
    char szFlagName[EVENT_NAME_BYTES] = {};
    s32 nJoinMode = 0;  // second clause only: 0 both must hold, other either
};

// A timer clause in memory. Kind -1: no clause. The timer runs while the
// owner tests the clause.
struct EventTimerClause {
    s32 nKind = -1;
    s32 nValue = 0;
    f32 fTimer = 0.0f;
    char szFlagName[EVENT_NAME_BYTES] = {};
};

// Zeroed, kind -1.
void ClearAreaClause(EventAreaClause* pClause);
void ClearTimerClause(EventTimerClause* pClause);

// An i32 at *puOffset; *puOffset moves behind it. False past the view's end.
bool ReadI32(const ByteView& data, size_t* puOffset, s32* pOut);
// One string at *puOffset into pszOut (cut to uOutSize - 1 characters and
// terminated; pszOut may be null to skip it); *puOffset moves behind it.
// False, the offset left as it was, when the length byte is outside 0..31
// or the string runs past the view's end.
bool ReadEventText(const ByteView& data, size_t* puOffset, char* pszOut, size_t uOutSize);
// A short text of the placement and event data: a length byte and that
// many bytes, no terminator. Copies at most uOutSize - 1 characters into
// pszOut (terminated); false when the text runs past the view's end.
// ReadEventText is the same with the events' length limit.
bool ReadShortText(const ByteView& data, size_t* puOffset, char* pszOut, size_t uOutSize);
// A string read as ReadEventText, answered as its name key.
bool ReadTextKey(const ByteView& data, size_t* puOffset, s32* pOut);

// One clause at *puOffset; *puOffset moves behind it. False (the offset left
// as it was, the clause partly read) when it is damaged.
bool ReadAreaClause(const ByteView& data, size_t* puOffset, EventAreaClause* pClause);
bool ReadTimerClause(const ByteView& data, size_t* puOffset, EventTimerClause* pClause);
