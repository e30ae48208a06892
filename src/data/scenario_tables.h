// The story's tables: the scenario archive carries "FLAG" (flag_store.h),
// "EVENT" (story scenes with their moment, priority and flag conditions),
// "QUEST" (action-stage missions) and "QUEST_EV" (under which conditions a
// quest becomes available). The events, quests and unlocks answer their
// questions in scenario_events.h, quest_table.h and quest_unlocks.h.
//
// Each table is a u32 record count followed directly by fixed-width records,
// little-endian, used in place in the pack where the archive was loaded.
// Order of use (boot task, then teardown):
//   LoadScenarioTables(pParent);   // registry "SCENARIO"/"TABLE" into pack "SCENARIO"
//   ...wait for the loader...
//   BindScenarioTables();          // binds the four tables, resets every flag
//   ...
//   ReleaseScenarioTables();
//
// Error contract: a table whose count does not fit its bytes is refused and
// stays unbound, as does a missing one; an unbound table answers every query
// as empty (counts 0, records null). Binding terminates every text field
// that arrives without a terminator in its last byte, so each text a record
// hands out ends inside its field. Everything runs on the task update
// thread; no lock.
#pragma once

#include <cstddef>

#include "data/flag_condition.h"
#include "base/types.h"

class CCatAsset;
class CTask;

constexpr s32 CONDITION_PAIR_COUNT = 5;
constexpr s32 CONDITION_TEST_COUNT = 3;   // A, B, C
constexpr size_t SCENARIO_TABLE_HEAD_SIZE = 4;  // u32 count, records follow
constexpr s32 QUEST_TARGET_MAX = 8;
constexpr s32 QUEST_TARGET_INDEX_MAX = 13;
constexpr s32 QUEST_REWARD_MAX = 16;
constexpr s32 UNLOCK_FLAG_NAME_BYTES = 32;

#pragma pack(push, 1)
// A flag name and a condition text in the grammar of flag_condition.h; the
// pair is present when both first characters are not NUL.
struct ConditionPair {
    char szFlag[20];       // +0
    char szCondition[20];  // +20
};

// One story scene of "EVENT" (236 bytes).
struct EventData {
    char szName[24];        // +0   the event's own flag (seen state) and its script label
    s16 iTimingBit;         // +24  bit of an EventTimingMask
    s16 iScriptFile;        // +26  script file number for the scene player
    s16 iPriority;          // +28  lower plays first
    s16 iOnce;              // +30  nonzero: not chosen again once seen
    s16 iCounted;           // +32  nonzero: counts for the event completion rate
    s16 iUnused;            // +34
    ConditionPair aConditions[CONDITION_PAIR_COUNT];  // +36
};

// One mission of "QUEST" (584 bytes).
struct QuestData {
    char szName[20];        // +0   also the quest's cleared flag
    char szTitle[40];       // +20  quest board list
    s16 iDungeon;           // +60  0..10
    s16 iUnused;            // +62
    u32 uCharaMask;         // +64  bit n: character n
    char szArea[28];        // +68
    u32 uCharaMask2;        // +96
    s16 iNumber;            // +100 board number
    s16 iIrregular;         // +102 1: irregular quest
    s16 iStageKind;         // +104 4: no retiring from the pause menu in story mode
    s16 iValue;             // +106 shown as a plain number
    s16 iMissionKind;       // +108 1..9
    s16 iTargetCount;       // +110
    s16 aiTargetAmount[QUEST_TARGET_MAX];        // +112
    u32 auTargetKey[QUEST_TARGET_MAX];           // +128
    s16 aiTargetIndex[QUEST_TARGET_INDEX_MAX];   // +160
    s16 iRewardCount;       // +186 the board shows at most 5
    u32 auRewardKey[QUEST_REWARD_MAX];           // +188 item keys
    char szObjective[68];   // +252
    char szDescription[200];  // +320
    char szClient[64];      // +520
};

// The unlock record of one quest in "QUEST_EV" (232 bytes); record i
// belongs to quest i of "QUEST".
struct QuestEvData {
    char szName[24];        // +0   "Op_" + name: unlock flag; name: cleared flag
    s16 iCategory;          // +24  1..4; 3 marks pair quests
    s16 iCounted;           // +26  nonzero: counts for the quest completion rate
    u32 uUnused;            // +28
    ConditionPair aConditions[CONDITION_PAIR_COUNT];  // +32
};
#pragma pack(pop)

static_assert(sizeof(ConditionPair) == 40);
static_assert(sizeof(EventData) == 236);
static_assert(offsetof(EventData, iTimingBit) == 24);
static_assert(offsetof(EventData, iScriptFile) == 26);
static_assert(offsetof(EventData, iPriority) == 28);
static_assert(offsetof(EventData, iOnce) == 30);
static_assert(offsetof(EventData, iCounted) == 32);
static_assert(offsetof(EventData, aConditions) == 36);
static_assert(sizeof(QuestData) == 584);
static_assert(offsetof(QuestData, szTitle) == 20);
static_assert(offsetof(QuestData, iDungeon) == 60);
static_assert(offsetof(QuestData, uCharaMask) == 64);
static_assert(offsetof(QuestData, szArea) == 68);
static_assert(offsetof(QuestData, uCharaMask2) == 96);
static_assert(offsetof(QuestData, iNumber) == 100);
static_assert(offsetof(QuestData, iStageKind) == 104);
static_assert(offsetof(QuestData, iMissionKind) == 108);
static_assert(offsetof(QuestData, iTargetCount) == 110);
static_assert(offsetof(QuestData, aiTargetAmount) == 112);
static_assert(offsetof(QuestData, auTargetKey) == 128);
static_assert(offsetof(QuestData, aiTargetIndex) == 160);
static_assert(offsetof(QuestData, iRewardCount) == 186);
static_assert(offsetof(QuestData, auRewardKey) == 188);
static_assert(offsetof(QuestData, szObjective) == 252);
static_assert(offsetof(QuestData, szDescription) == 320);
static_assert(offsetof(QuestData, szClient) == 520);
static_assert(sizeof(QuestEvData) == 232);
static_assert(offsetof(QuestEvData, iCategory) == 24);
static_assert(offsetof(QuestEvData, iCounted) == 26);
static_assert(offsetof(QuestEvData, aConditions) == 32);

// Loading, in boot order.
// Prepares the one-record set, creates the pool "SCENARIO_TABLE" and, when
// the registry has "SCENARIO"/"TABLE", requests the archive into the pack
// "SCENARIO" (queued when pParent is the loader task, else a loader child of
// pParent). Tables still bound from an earlier load are released first.
// False when nothing was requested.
bool LoadScenarioTables(CTask* pParent);
// Binds "FLAG", "EVENT", "QUEST" and "QUEST_EV" of the loaded pack (a file
// that is absent leaves its table unbound), then resets the system, game
// and work flags to their defaults, sparing nothing.
void BindScenarioTables();
// Forgets all four tables, releases the pack and frees the pool.
void ReleaseScenarioTables();
// The set that holds the pack "SCENARIO".
CCatAsset& GetScenarioSet();

// Single tables over uSize loaded bytes (in place; text fields may be
// terminated). Null or a count that does not fit leaves the table unbound.
void BindEventTable(void* pData, size_t uSize);
void BindQuestTable(void* pData, size_t uSize);
void BindQuestEvTable(void* pData, size_t uSize);

s32 GetEventCount();
s32 GetQuestCount();
s32 GetQuestEvCount();

// Records by table index; null outside 0..count - 1 (GetQuest also takes a
// negative index as the current quest).
const EventData* GetEvent(s32 iIndex);
const QuestData* GetQuest(s32 iIndex);
const QuestEvData* GetQuestEv(s32 iIndex);

// The three condition tests of five pairs: pairs 0 and 1 into A's slots,
// 2 and 3 into B's, 4 into C's slot 0 (tests cleared first; only present
// pairs set). Returns the number of present pairs.
s32 BuildConditionTests(const ConditionPair (&aPairs)[CONDITION_PAIR_COUNT],
                        FlagTest (&aTests)[CONDITION_TEST_COUNT]);
// True when every slot of the test that is not empty (operator -1) holds.
bool AllSlotsHold(const FlagTest& test);

// Scans over a table's records by index 0..iCount - 1, each record's name
// given by pfnName (null: the record does not take part).
// Index of the first record named pszName; -1 for a null name or none.
s32 FindNamedRecord(s32 iCount, const char* (*pfnName)(s32), const char* pszName);
// Taking records whose flag of that name is on / taking records x 100;
// 0 when none takes part.
f32 FlagOnRate(s32 iCount, const char* (*pfnName)(s32));
