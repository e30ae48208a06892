// The condition clauses of the event data as the placed objects keep them:
// an area clause (appear) and a timer clause (end), read from the same
// bytes as the events' own clauses. Reads are bounded by the view they get.
#pragma once

#include "base/byte_view.h"
#include "base/types.h"
#include "system/vector.h"

constexpr s32 EVENT_FLAG_NAME_CHARS = 20;  // with the terminator
constexpr s32 EVENT_AREA_ALWAYS = 6;       // area kind that always holds

struct EventAreaClause {
    Vector4 avCorner[4];  // the area's corners (an object writes its own box)
    s32 nKind;            // -1: no clause
    s32 nValue;
    s32 nButtonMask;
    char szFlagName[EVENT_FLAG_NAME_CHARS];
    s32 nJoinMode;        // second clause only
};

struct EventTimerClause {
    s32 nKind;            // -1: no clause
    s32 nValue;
    f32 fTimer;
    char szFlagName[EVENT_FLAG_NAME_CHARS];
};

void ClearAreaClause(EventAreaClause* pClause);
void ClearTimerClause(EventTimerClause* pClause);

// One clause at *puOffset of the view; *puOffset moves behind it. False
// (the offset left as it was) when the clause runs past the view's end.
bool ReadAreaClause(const ByteView& data, size_t* puOffset, EventAreaClause* pClause);
bool ReadTimerClause(const ByteView& data, size_t* puOffset, EventTimerClause* pClause);

// A short text of the placement and event data: a length byte and that
// many bytes, no terminator. Copies at most uOutSize - 1 characters into
// pszOut (terminated); false when the text runs past the view's end.
bool ReadShortText(const ByteView& data, size_t* puOffset, char* pszOut, size_t uOutSize);
