// The event data format of a stage: event records (a name, a box, optional
// keywords in a fixed order) and the two condition clauses (area and timer)
// that events, placed objects and enemy scenes share.
//
// Layout, little-endian. A string is a length byte (read signed, 0..31)
// followed by that many bytes without a terminator.
//   record: string name; 3 x f32 position; 3 x f32 rotation (degrees);
//           3 x f32 scale (box width, height, depth); keywords in the order
//           of kEventKeywords, each optional and at most once.
//   area clause: i32 kind, then by kind: 3, 12 a string (its name key);
//           5, 15..18 a flag name; 7, 9 an i32 button mask; 8 an i32 mask and
//           an i32 value; any other kind an i32 value.
//   timer clause: i32 kind, then: 3, 8 a string (its name key); 5, 6, 7 a
//           flag name; any other kind an i32 value.
//
// Error contract: every reader reads only inside the view it is given and
// answers false when a value or string would run past it or a length byte
// is outside 0..31; the caller then stops reading that source and keeps what
// it has. Flag and scene names longer than 19 characters are cut to 19.
#pragma once

#include "base/byte_view.h"
#include "base/types.h"
#include "system/vector.h"

constexpr s32 EVENT_STRING_MAX = 31;  // bytes of a string
constexpr s32 EVENT_NAME_BYTES = 20;  // flag and scene names, terminator included

// Event types, in the order their names are tried.
enum EventType : s32 {
    EVENT_NONE = -1,
    EVENT_START = 0,
    EVENT_CLEAR_POS = 1,
    EVENT_COS_BREAK_POS = 2,
    EVENT_BOSS_EVENT1 = 3,
    EVENT_BOSS_EVENT2 = 4,
    EVENT_GOAL = 5,
    EVENT_WARP_POS = 6,
    EVENT_EFFECT = 7,
    EVENT_BOSS_JUMP = 8,
    EVENT_AREA_CHECK = 9,
    EVENT_AREA_GOAL = 10,
    EVENT_AREA_ESCAPE = 11,
    EVENT_AREA_TUTORIAL = 12,
    EVENT_AREA_ITEM = 13,
    EVENT_AREA_ADV = 14,
    EVENT_AREA_HELP = 15,
    EVENT_AREA_TALK = 16,
    EVENT_AREA_DOCK = 17,
    EVENT_AREA_WARP = 18,
    EVENT_AREA_FLOOR = 19,
    EVENT_AREA_MISSION = 20,
    EVENT_AREA_STATE = 21,
    EVENT_AREA_MENU = 22,
    EVENT_TYPE_COUNT = 23,
};

// The name of a type (null outside 0..22).
const char* GetEventTypeName(s32 iType);

// Keywords of a record, in the only order in which they are read.
enum EventKeyword : s32 {
    EVENT_KW_ADV_EVENT = 0,
    EVENT_KW_WARP_OUT,
    EVENT_KW_WARP_FLOOR,
    EVENT_KW_POS_WARP,
    EVENT_KW_POS_ROOM,
    EVENT_KW_MISSION_OUT,
    EVENT_KW_APPEAR_OUT,
    EVENT_KW_APPEAR_OUT2,
    EVENT_KW_END_OUT,
    EVENT_KW_EFFECT_OUT,
    EVENT_KW_STATE_CHANGE,
    EVENT_KW_WARP_MENU,
    EVENT_KW_TUTORIAL_OUT,
    EVENT_KW_ESCAPE_OUT,
    EVENT_KW_ITEM_OUT,
    EVENT_KW_COUNT,
};
extern const char* const kEventKeywords[EVENT_KW_COUNT];

// The event effect table: one entry (index 0 plays effect 0). Its count is
// also the number of effect variants placed objects try.
constexpr s32 EVENT_EFFECT_TABLE_COUNT = 1;
// The effect number of an index; -1 outside the table.
s32 GetEventEffectNumber(s32 iIndex);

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
    s32 nKind;
    s32 nValue;
    s32 nButtonMask;
    char szFlagName[EVENT_NAME_BYTES];
    s32 nJoinMode;  // second clause only: 0 both must hold, other either
};

// A timer clause in memory. Kind -1: no clause.
struct EventTimerClause {
    s32 nKind;
    s32 nValue;
    f32 fTimer;
    char szFlagName[EVENT_NAME_BYTES];
};

// Zeroed, kind -1.
void ClearAreaClause(EventAreaClause* pClause);
void ClearTimerClause(EventTimerClause* pClause);

// The integers of an event, by index.
enum EventInt : s32 {
    EVENT_INT_TYPE = 0,
    EVENT_INT_NUMBER,
    EVENT_INT_PARAM,
    EVENT_INT_PARAM2,
    EVENT_INT_KEY,
    EVENT_INT_EXTRA,
    EVENT_INT_BOSS_KEY,
    EVENT_INT_COUNT,
};

// What one record says.
struct EventDef {
    Vector4 position;
    Vector4 rotation;  // radians, each in (-pi, pi]
    Vector4 scale;     // w 1
    s32 aiInt[EVENT_INT_COUNT];
    char szScene[EVENT_NAME_BYTES];
    EventAreaClause first;
    EventAreaClause second;
    s32 aiMission[3];
    EventTimerClause end;

    // Cleared: integers -1 (boss key 0), clauses absent, mission value 0 -1.
    void Clear();
};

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

// One clause at *puOffset; *puOffset moves behind it. False (the offset left
// as it was, the clause partly read) when it is damaged.
bool ReadAreaClause(const ByteView& data, size_t* puOffset, EventAreaClause* pClause);
bool ReadTimerClause(const ByteView& data, size_t* puOffset, EventTimerClause* pClause);

// The type and number a record name gives (type -1 for no type; number -1
// for an exact type name or anything but [-]digits behind the prefix).
void ParseEventName(const char* pszName, s32* piType, s32* piNumber);
// Degrees to radians kept in (-pi, pi].
f32 EventAngleToRadians(f32 fDegrees);

// One record at *puOffset; iFloor is the stage's floor value ("WarpFloor").
// *puOffset moves behind the record; false (offset left) when it is damaged.
bool ReadEventRecord(const ByteView& data, size_t* puOffset, EventDef* pDef, s32 iFloor);
