// Story scenes of the "EVENT" table (scenario_tables.h): which event may play
// at a moment, which one plays, and how many have been seen.
//
// An event is a candidate at a moment when its timing bit is set in the
// moment's mask, it is not locked (two-bit flags: the unlocked bit), it is
// not an already seen once-only event, and every condition of its present
// pairs holds. Of the candidates, the lowest priority plays; among equals
// unseen events (flag value 0 or 1) go before seen ones, and ties are broken
// with the game's random generator.
//
// Without a bound table every answer is empty: -1, null, 0.
#pragma once

#include "data/scenario_tables.h"
#include "base/types.h"

constexpr s32 EVENT_TIMING_BITS = 320;
constexpr s32 EVENT_PICK_MAX = 50;     // candidates considered by PickEvent
constexpr s32 EVENT_TIMING_CITY = 6;   // town events

// 320 moment bits: bit n is bit n % 32 of word n / 32.
struct EventTimingMask {
    u32 auWords[EVENT_TIMING_BITS / 32];
};
static_assert(sizeof(EventTimingMask) == 40);

void ClearEventTimingMask(EventTimingMask* pMask);
// Bits outside 0..319 are never set.
void SetEventTimingBit(EventTimingMask* pMask, s32 iBit);
bool IsEventTimingBitSet(const EventTimingMask& mask, s32 iBit);

// Exact name comparison; -1 / null for a null name or no match.
s32 FindEventIndex(const char* pszName);
const EventData* FindEvent(const char* pszName);

// Indexes of the candidates in table order, at most iCapacity of them; the
// output's iCapacity entries are first filled with -1. Returns the count.
s32 CollectEvents(s32* piOut, s32 iCapacity, const EventTimingMask& mask);
// The event that plays, or null when there is no candidate. Only the first
// 50 candidates in table order are considered.
const EventData* PickEvent(const EventTimingMask& mask);
// Sets "City_Id" to the city and tells whether a town event would play.
bool HasCityEvent(s32 iCity);

// Events whose name begins with the text and whose flag is on.
s32 CountSeenEventsWithPrefix(const char* pszPrefix);
// Seen counted events / counted events x 100; 0 when none is counted.
f32 GetEventCompletionRate();
