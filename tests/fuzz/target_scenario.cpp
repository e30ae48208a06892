// Readers of the scenario data: the flag table, and the event, quest and
// quest-event tables; each followed by the lookups and flag reads the game
// makes over what was bound.
#include <cstring>
#include <memory>
#include <string>

#include "data/flag_store.h"
#include "data/scenario_tables.h"
#include "fuzz_target.h"
#include "tools/flag_table_writer.h"
#include "tools/scenario_table_writer.h"

namespace {

// Flag stores of every scope, attached for the input's lifetime.
class CFlagStoresScope {
public:
    CFlagStoresScope() : m_pStores(std::make_unique<FlagStore[]>(FLAG_SCOPE_COUNT))
    {
        std::memset(static_cast<void*>(m_pStores.get()), 0, sizeof(FlagStore) * FLAG_SCOPE_COUNT);
        for (s32 s = 0; s < FLAG_SCOPE_COUNT; ++s) AttachFlagStore(s, &m_pStores[s]);
    }
    ~CFlagStoresScope()
    {
        ReleaseFlagTable();
        for (s32 s = 0; s < FLAG_SCOPE_COUNT; ++s) AttachFlagStore(s, nullptr);
    }

private:
    std::unique_ptr<FlagStore[]> m_pStores;
};

bool RunFlagTable(const u8* pData, size_t uSize)
{
    CFlagStoresScope stores;
    FuzzBytes table = FuzzCopy(pData, uSize);
    BindFlagTable(table.empty() ? nullptr : table.data(), table.size());
    s32 iDefined = 0;
    for (s32 iScope = -1; iScope < FLAG_SCOPE_COUNT; ++iScope) {
        const s32 iCount = CountFlagsOfScope(iScope);
        for (s32 i = 0; i < iCount; ++i) {
            const FlagDef* pDef = GetFlagDefOfScope(i, iScope);
            if (pDef == nullptr) continue;
            ++iDefined;
            const std::string name(pDef->szName, strnlen(pDef->szName, sizeof(pDef->szName)));
            SetFlag(name.c_str(), 3);
            GetFlagValue(name.c_str());
            GetFlagKindByName(name.c_str());
        }
    }
    ResetWorkFlags(true);
    ResetGameFlags(false);
    ResetSystemFlags(false);
    return iDefined > 0;
}

std::vector<FuzzBytes> FlagTableSeeds()
{
    return {WriteFlagTable({
        {FLAG_KIND_INT32, FLAG_SCOPE_SYSTEM, "SysNum", 2},
        {FLAG_KIND_BIT, FLAG_SCOPE_GAME, "Op_q1_00", 1, 1},
        {FLAG_KIND_TWO_BIT, FLAG_SCOPE_GAME, "q1_00"},
        {FLAG_KIND_INT16, FLAG_SCOPE_WORK, "WorkNum", 3},
        {FLAG_KIND_INT8, FLAG_SCOPE_WORK2, "Spare", -1},
    })};
}

// One input bound as each of the three tables in turn.
bool RunScenarioTables(const u8* pData, size_t uSize)
{
    CFlagStoresScope stores;
    bool bAny = false;
    FuzzBytes events = FuzzCopy(pData, uSize);
    BindEventTable(events.empty() ? nullptr : events.data(), events.size());
    for (s32 i = -1; i <= GetEventCount(); ++i) {
        const EventData* p = GetEvent(i);
        bAny = bAny || p != nullptr;
    }
    FuzzBytes quests = FuzzCopy(pData, uSize);
    BindQuestTable(quests.empty() ? nullptr : quests.data(), quests.size());
    for (s32 i = -1; i <= GetQuestCount(); ++i) {
        const QuestData* p = GetQuest(i);
        bAny = bAny || p != nullptr;
    }
    FuzzBytes questEvs = FuzzCopy(pData, uSize);
    BindQuestEvTable(questEvs.empty() ? nullptr : questEvs.data(), questEvs.size());
    for (s32 i = -1; i <= GetQuestEvCount(); ++i) {
        const QuestEvData* p = GetQuestEv(i);
        bAny = bAny || p != nullptr;
    }
    FindNamedRecord(GetQuestEvCount(), [](s32 i) -> const char* { return GetQuestEv(i)->szName; }, "q1_00");
    FlagOnRate(GetQuestEvCount(), [](s32 i) -> const char* { return GetQuestEv(i)->szName; });
    BindEventTable(nullptr, 0);
    BindQuestTable(nullptr, 0);
    BindQuestEvTable(nullptr, 0);
    return bAny;
}

std::vector<FuzzBytes> ScenarioTableSeeds()
{
    EventDesc e;
    e.name = "ev_open";
    QuestDesc q;
    q.name = "q1_00";
    q.title = "First";
    QuestEvDesc qe;
    qe.name = "q1_00";
    return {WriteEventTable({e}), WriteQuestTable({q}), WriteQuestEvTable({qe})};
}

}  // namespace

ORV_FUZZ_TARGET(flags, RunFlagTable, FlagTableSeeds);
ORV_FUZZ_TARGET(scenario_tables, RunScenarioTables, ScenarioTableSeeds);
