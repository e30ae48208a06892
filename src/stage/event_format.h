// The event data format of a stage: event records (a name, a box, optional
// keywords in a fixed order). Strings and the condition clauses are those of
// actor/clause_format.h, shared with placed objects and enemy scenes.
//
// Layout, little-endian.
//   record: string name; 3 x f32 position; 3 x f32 rotation (degrees);
//           3 x f32 scale (box width, height, depth); keywords in the order
//           of kEventKeywords, each optional and at most once.
//
// Error contract: every reader reads only inside the view it is given and
// answers false when a value or string would run past it or a length byte
// is outside 0..31; the caller then stops reading that source and keeps what
// it has. Flag and scene names longer than 19 characters are cut to 19.
#pragma once

#include "actor/clause_format.h"
#include "base/byte_view.h"
#include "base/types.h"
#include "system/vector.h"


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

// The type and number a record name gives (type -1 for no type; number -1
// for an exact type name or anything but [-]digits behind the prefix).
void ParseEventName(const char* pszName, s32* piType, s32* piNumber);
// Degrees to radians kept in (-pi, pi].
f32 EventAngleToRadians(f32 fDegrees);

// One record at *puOffset; iFloor is the stage's floor value ("WarpFloor").
// *puOffset moves behind the record; false (offset left) when it is damaged.
bool ReadEventRecord(const ByteView& data, size_t* puOffset, EventDef* pDef, s32 iFloor);
