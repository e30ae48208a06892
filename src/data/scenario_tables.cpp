// Loading, binding and releasing the scenario archive's tables, and the
// condition tests that events and quest unlocks share.
#include "data/scenario_tables.h"

#include <cstring>

#include "data/flag_store.h"
#include "data/fname_registry.h"
#include "data/game_state.h"
#include "data/loader.h"
#include "base/byte_view.h"
#include "system/ccatasset.h"
#include "system/cgamemem.h"

namespace {

constexpr const char* kScenarioTablesPackName = "SCENARIO";
constexpr const char* kPoolName = "SCENARIO_TABLE";

template <class T>
struct ScenarioTablesBoundTable {
    // Points into the loaded pack and is not owned, so it must be dropped before the pack is
    // released.
    T* pRecords;
    s32 iCount;
};

ScenarioTablesBoundTable<EventData> s_events;
ScenarioTablesBoundTable<QuestData> s_quests;
ScenarioTablesBoundTable<QuestEvData> s_questEvs;

CCatAsset s_scenarioSet;  // one record, "SCENARIO"

// Ends a text field inside itself when it arrived without a terminator.
template <size_t N>
void TerminateField(char (&field)[N])
{
    // A completely full field loses its last character to the terminator.
    if (std::memchr(field, 0, N) == nullptr) {
        field[N - 1] = '\0';
    }
}

void TerminatePairs(ConditionPair (&aPairs)[CONDITION_PAIR_COUNT])
{
    for (ConditionPair& pair : aPairs) {
        TerminateField(pair.szFlag);
        TerminateField(pair.szCondition);
    }
}

void TerminateTexts(EventData& rec)
{
    TerminateField(rec.szName);
    TerminatePairs(rec.aConditions);
}

void TerminateTexts(QuestData& rec)
{
    TerminateField(rec.szName);
    TerminateField(rec.szTitle);
    TerminateField(rec.szArea);
    TerminateField(rec.szObjective);
    TerminateField(rec.szDescription);
    TerminateField(rec.szClient);
}

void TerminateTexts(QuestEvData& rec)
{
    TerminateField(rec.szName);
    TerminatePairs(rec.aConditions);
}

// Count and records of a table image; the table stays unbound unless every
// counted record lies inside the bytes given.
template <class T>
void Bind(ScenarioTablesBoundTable<T>& table, void* pData, size_t uSize)
{
    // Unbound first, so every early return below leaves an empty table rather than the previous
    // one.
    table = ScenarioTablesBoundTable<T>{nullptr, 0};
    const ByteView image(pData, uSize);
    u32 uCount = 0;
    // The count must be readable, fit an s32 for the cast below, and leave room for all records.
    // Two EventData records, for example, need 4 + 2 * 236 = 476 bytes.
    if (!image.Read(0, &uCount) || uCount > static_cast<u32>(INT32_MAX) ||
        !image.HasArray(SCENARIO_TABLE_HEAD_SIZE, uCount, sizeof(T))) {
        return;
    }
    T* pRecords = reinterpret_cast<T*>(static_cast<u8*>(pData) + SCENARIO_TABLE_HEAD_SIZE);
    for (u32 i = 0; i < uCount; ++i) {
        // Writes into the caller's bytes, so the image must be writable and must outlive the
        // binding.
        TerminateTexts(pRecords[i]);
    }
    table = ScenarioTablesBoundTable<T>{pRecords, static_cast<s32>(uCount)};
}

template <class T>
T* At(const ScenarioTablesBoundTable<T>& table, s32 iIndex)
{
    // An unbound table has count 0, so every index gives null and the null record pointer is never
    // used.
    return iIndex >= 0 && iIndex < table.iCount ? &table.pRecords[iIndex] : nullptr;
}

void ForgetTables()
{
    // The flag table is held by the flag store, so it is released there; the other three are just
    // reset here.
    ReleaseFlagTable();
    s_events = {};
    s_quests = {};
    s_questEvs = {};
}

// A raw file of the pack, or null.
void* FindTableFile(const char* pszName, size_t* puSize)
{
    s32 iSize = 0;
    void* pData = s_scenarioSet.FindData(kScenarioTablesPackName, pszName, 0, &iSize);
    *puSize = pData != nullptr && iSize > 0 ? static_cast<size_t>(iSize) : 0;
    // An empty file is treated like an absent one, so callers get either null with size 0 or real
    // bytes.
    return *puSize > 0 ? pData : nullptr;
}

}  // namespace

bool LoadScenarioTables(CTask* pParent)
{
    // The pack's sections go back to the pool: nothing may point into them.
    ReleaseScenarioTables();
    s_scenarioSet.MakeBuff(1);
    const FnameEntry* pEntry = FindFilePath("SCENARIO", "TABLE");
    CGameMem* pMem = GetGameMem();
    // The pool is created before the registry result is checked, so it exists even when this
    // returns false; ReleaseScenarioTables frees it.
    pMem->CreatePool(kPoolName);
    if (pEntry == nullptr) {
        return false;
    }
    return RequestCatLoad(pParent, pEntry, s_scenarioSet.GetAssetInfo(kScenarioTablesPackName), pMem->GetPool(kPoolName));
}

void BindScenarioTables()
{
    // Drops all four bindings first, so nothing from an earlier bind remains while the new tables
    // are looked up.
    ForgetTables();
    size_t uSize = 0;
    void* pData = FindTableFile("FLAG", &uSize);
    // A missing file arrives here as null with size 0. The same holds for the three binds below,
    // so one absent table does not stop the others.
    BindFlagTable(pData, uSize);
    pData = FindTableFile("EVENT", &uSize);
    BindEventTable(pData, uSize);
    pData = FindTableFile("QUEST", &uSize);
    BindQuestTable(pData, uSize);
    pData = FindTableFile("QUEST_EV", &uSize);
    BindQuestEvTable(pData, uSize);
    // Runs on every bind, so flag values set before this call are lost.
    ResetSystemFlags(false);
    ResetGameFlags(false);
    ResetWorkFlags(false);
}

void ReleaseScenarioTables()
{
    // The pointers go first, because the pack and the pool hold the memory they point into.
    ForgetTables();
    s_scenarioSet.Release();
    GetGameMem()->FreePool(kPoolName);
}

CCatAsset& GetScenarioSet()
{
    return s_scenarioSet;
}

void BindEventTable(void* pData, size_t uSize)
{
    Bind(s_events, pData, uSize);
}

void BindQuestTable(void* pData, size_t uSize)
{
    Bind(s_quests, pData, uSize);
}

void BindQuestEvTable(void* pData, size_t uSize)
{
    Bind(s_questEvs, pData, uSize);
}

s32 GetEventCount()
{
    return s_events.iCount;
}

s32 GetQuestCount()
{
    return s_quests.iCount;
}

s32 GetQuestEvCount()
{
    return s_questEvs.iCount;
}

const EventData* GetEvent(s32 iIndex)
{
    return At(s_events, iIndex);
}

const QuestData* GetQuest(s32 iIndex)
{
    // If the current quest is itself negative or past the table, the range check in At still gives
    // null.
    return At(s_quests, iIndex < 0 ? GetCurQuest() : iIndex);
}

const QuestEvData* GetQuestEv(s32 iIndex)
{
    return At(s_questEvs, iIndex);
}

s32 BuildConditionTests(const ConditionPair (&aPairs)[CONDITION_PAIR_COUNT],
                        FlagTest (&aTests)[CONDITION_TEST_COUNT])
{
    // Clearing comes first because absent pairs are skipped below, and their slots must read as
    // empty to AllSlotsHold.
    for (FlagTest& test : aTests) {
        ClearFlagTest(&test);
    }
    s32 iPresent = 0;
    for (s32 i = 0; i < CONDITION_PAIR_COUNT; ++i) {
        const ConditionPair& pair = aPairs[i];
        if (pair.szFlag[0] == '\0' || pair.szCondition[0] == '\0') {
            continue;
        }
        // The place follows from the pair's own index, so an absent pair leaves a gap and later
        // ones do not move up. Pair 3 goes to test 1, slot 1; pair 4 goes to test 2, slot 0.
        SetFlagTest(&aTests[i / 2], i % 2, pair.szFlag, pair.szCondition);
        ++iPresent;
    }
    return iPresent;
}

bool AllSlotsHold(const FlagTest& test)
{
    for (s32 iSlot = 0; iSlot < 2; ++iSlot) {
        // Empty slots are passed over, so the filled ones are joined by "and", and a test with
        // both slots empty holds.
        if (test.aiOp[iSlot] != FLAG_OP_NONE && !EvalFlagTest(&test, iSlot)) {
            return false;
        }
    }
    return true;
}

s32 FindNamedRecord(s32 iCount, const char* (*pfnName)(s32), const char* pszName)
{
    if (pszName == nullptr) {
        return -1;
    }
    for (s32 i = 0; i < iCount; ++i) {
        const char* pszRecord = pfnName(i);
        // The comparison is case-sensitive, and with duplicate names the lowest index wins.
        if (pszRecord != nullptr && std::strcmp(pszRecord, pszName) == 0) {
            return i;
        }
    }
    return -1;
}

f32 FlagOnRate(s32 iCount, const char* (*pfnName)(s32))
{
    s32 iTaking = 0;
    s32 iOn = 0;
    for (s32 i = 0; i < iCount; ++i) {
        const char* pszName = pfnName(i);
        if (pszName != nullptr) {
            ++iTaking;
            iOn += GetFlag(pszName) ? 1 : 0;
        }
    }
    // One flag on among four taking records gives 25. The check avoids dividing by zero when no
    // record takes part, and the casts keep the fraction that integer division would drop.
    return iTaking > 0 ? static_cast<f32>(iOn) / static_cast<f32>(iTaking) * 100.0f : 0.0f;
}
