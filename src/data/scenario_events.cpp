// Event candidates, the event choice and the seen counts.
#include "data/scenario_events.h"

#include <algorithm>
#include <cstring>

#include "data/flag_store.h"
#include "system/random_gen.h"

namespace {

// Whether the event is a candidate of the mask.
bool IsCandidate(const EventData& event, const EventTimingMask& mask)
{
    if (!IsEventTimingBitSet(mask, event.iTimingBit)) {
        return false;
    }
    // A plain flag counts as seen when its value is not zero. A two-bit flag keeps unlocked in bit
    // 0 and seen in bit 1, so 1 is open and unseen, 3 is open and seen, and 0 or 2 is rejected as
    // locked.
    const s32 iValue = GetFlagValue(event.szName);
    bool bSeen = iValue != 0;
    if (GetFlagKindByName(event.szName) == FLAG_KIND_TWO_BIT) {
        if ((iValue & 1) == 0) {
            return false;  // locked
        }
        bSeen = (iValue & 2) != 0;
    }
    if (event.iOnce != 0 && bSeen) {
        return false;
    }
    FlagTest aTests[CONDITION_TEST_COUNT];
    // No present pair means no conditions, so the timing, lock and once-only checks above decide
    // alone.
    if (BuildConditionTests(event.aConditions, aTests) == 0) {
        return true;
    }
    return std::all_of(aTests, aTests + CONDITION_TEST_COUNT, [](const FlagTest& t) { return AllSlotsHold(t); });
}

struct PickEntry {
    s32 iIndex;
    s32 iPriority;
    s32 iValue;
};

bool SameKeys(const PickEntry& a, const PickEntry& b)
{
    return a.iPriority == b.iPriority && a.iValue == b.iValue;
}

}  // namespace

void ClearEventTimingMask(EventTimingMask* pMask)
{
    if (pMask != nullptr) {
        *pMask = EventTimingMask{};
    }
}

void SetEventTimingBit(EventTimingMask* pMask, s32 iBit)
{
    if (pMask != nullptr && iBit >= 0 && iBit < EVENT_TIMING_BITS) {
        // Bit 70, for example, lands in word 2 as bit 6. The range check keeps the index inside
        // the ten words.
        pMask->auWords[iBit / 32] |= 1u << (iBit % 32);
    }
}

bool IsEventTimingBitSet(const EventTimingMask& mask, s32 iBit)
{
    return iBit >= 0 && iBit < EVENT_TIMING_BITS && ((mask.auWords[iBit / 32] >> (iBit % 32)) & 1u) != 0;
}

s32 FindEventIndex(const char* pszName)
{
    return FindNamedRecord(GetEventCount(), [](s32 i) { return static_cast<const char*>(GetEvent(i)->szName); },
                           pszName);
}

const EventData* FindEvent(const char* pszName)
{
    // A failed search passes -1 on, which GetEvent answers with null.
    return GetEvent(FindEventIndex(pszName));
}

s32 CollectEvents(s32* piOut, s32 iCapacity, const EventTimingMask& mask)
{
    if (piOut == nullptr || iCapacity <= 0) {
        return 0;
    }
    std::fill(piOut, piOut + iCapacity, -1);
    s32 iFound = 0;
    const s32 iCount = GetEventCount();
    // The scan stops once the output is full, so later table rows are not even tested.
    for (s32 i = 0; i < iCount && iFound < iCapacity; ++i) {
        if (IsCandidate(*GetEvent(i), mask)) {
            piOut[iFound++] = i;
        }
    }
    return iFound;
}

const EventData* PickEvent(const EventTimingMask& mask)
{
    s32 aiFound[EVENT_PICK_MAX];
    const s32 iFound = CollectEvents(aiFound, EVENT_PICK_MAX, mask);
    if (iFound == 0) {
        return nullptr;
    }
    PickEntry aEntries[EVENT_PICK_MAX];
    for (s32 i = 0; i < iFound; ++i) {
        const EventData* pEvent = GetEvent(aiFound[i]);
        // The flag value is read once here, so the sort and the tie check below compare the same
        // numbers.
        aEntries[i] = PickEntry{aiFound[i], pEvent->iPriority, GetFlagValue(pEvent->szName)};
    }
    std::sort(aEntries, aEntries + iFound, [](const PickEntry& a, const PickEntry& b) {
        return a.iPriority != b.iPriority ? a.iPriority < b.iPriority : a.iValue < b.iValue;
    });
    // Length of the leading run that ties with the best entry. Sorted pairs of priority and value
    // (2,1), (2,1), (2,3), (5,0) give 2, so the draw is between the first two.
    s32 iRun = 1;
    while (iRun < iFound && SameKeys(aEntries[iRun], aEntries[0])) {
        ++iRun;
    }
    return GetEvent(aEntries[GetRandomGen().GetIntRange(0, iRun - 1)].iIndex);
}

bool HasCityEvent(s32 iCity)
{
    // Set before the pick so that event conditions can test the city. The flag keeps this value
    // after the call, and a found event also costs one random draw.
    SetFlag("City_Id", iCity);
    EventTimingMask mask;
    ClearEventTimingMask(&mask);
    SetEventTimingBit(&mask, EVENT_TIMING_CITY);
    return PickEvent(mask) != nullptr;
}

s32 CountSeenEventsWithPrefix(const char* pszPrefix)
{
    if (pszPrefix == nullptr) {
        return 0;
    }
    const size_t uLength = std::strlen(pszPrefix);
    s32 iSeen = 0;
    const s32 iCount = GetEventCount();
    for (s32 i = 0; i < iCount; ++i) {
        const char* pszName = GetEvent(i)->szName;
        // An empty prefix compares zero characters and so matches every event.
        if (std::strncmp(pszName, pszPrefix, uLength) == 0 && GetFlag(pszName)) {
            ++iSeen;
        }
    }
    return iSeen;
}

f32 GetEventCompletionRate()
{
    // Events that are not counted return null, which leaves them out of both sides of the rate.
    return FlagOnRate(GetEventCount(), [](s32 i) -> const char* {
        const EventData* pEvent = GetEvent(i);
        return pEvent->iCounted != 0 ? pEvent->szName : nullptr;
    });
}
