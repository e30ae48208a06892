// Readers of the scenario data: the flag table, the event, quest and
// quest-event tables, the boot pack's game status rows and the information
// files of downloadable contents; each followed by the lookups and flag
// reads the game makes over what was read.
#include <cstring>
#include <memory>
#include <string>

#include "data/dlc_contents.h"
#include "data/flag_store.h"
#include "data/game_data.h"
#include "data/scenario_tables.h"
#include "fuzz_target.h"
#include "tools/dlc_info_writer.h"
#include "tools/flag_table_writer.h"
#include "tools/game_status_writer.h"
#include "tools/scenario_table_writer.h"

namespace {

// Flag stores of every scope, attached for the input's lifetime.
class CFlagStoresScope {
public:
    // make_unique gives the array its storage, and this object stays its sole owner; each scope is
    // only lent a pointer to its own element.
    CFlagStoresScope() : m_pStores(std::make_unique<FlagStore[]>(FLAG_SCOPE_COUNT))
    {
        std::memset(static_cast<void*>(m_pStores.get()), 0, sizeof(FlagStore) * FLAG_SCOPE_COUNT);
        for (s32 s = 0; s < FLAG_SCOPE_COUNT; ++s) AttachFlagStore(s, &m_pStores[s]);
    }
    ~CFlagStoresScope()
    {
        // m_pStores is freed only after this body ends, so the stores still exist while the table
        // is released and each scope is detached.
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
    // Starting at -1 also hands the count and lookup a scope below the first attached store.
    for (s32 iScope = -1; iScope < FLAG_SCOPE_COUNT; ++iScope) {
        const s32 iCount = CountFlagsOfScope(iScope);
        for (s32 i = 0; i < iCount; ++i) {
            const FlagDef* pDef = GetFlagDefOfScope(i, iScope);
            if (pDef == nullptr) continue;
            ++iDefined;
            // The name may fill its whole array with no terminator, so the length is bounded and
            // the lookups below get a terminated copy.
            const std::string name(pDef->szName, strnlen(pDef->szName, sizeof(pDef->szName)));
            // 3 is the largest value two bits can hold and more than one bit can, and it is
            // written whatever the flag's kind.
            SetFlag(name.c_str(), 3);
            GetFlagValue(name.c_str());
            GetFlagKindByName(name.c_str());
        }
    }
    // The resets come last so that they run over the values just set.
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
    // Each reader gets its own copy of the input, so nothing done to one buffer can reach the next
    // table.
    FuzzBytes events = FuzzCopy(pData, uSize);
    BindEventTable(events.empty() ? nullptr : events.data(), events.size());
    // Both ends lie one step outside the table: with a count of 2, the indexes are -1, 0, 1 and 2.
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
    // The lambda dereferences the record unchecked, so it relies on GetQuestEv answering for every
    // index it is passed.
    FindNamedRecord(GetQuestEvCount(), [](s32 i) -> const char* { return GetQuestEv(i)->szName; }, "q1_00");
    FlagOnRate(GetQuestEvCount(), [](s32 i) -> const char* { return GetQuestEv(i)->szName; });
    // Unbinding here keeps the tables from staying bound to local buffers that end with this
    // function.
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
    // Each seed is valid for one kind of table, yet the run binds it as all three, so every reader
    // also meets the other two layouts.
    return {WriteEventTable({e}), WriteQuestTable({q}), WriteQuestEvTable({qe})};
}

// Accepts an input only if one of the probed keys finds a row; a file whose single row has key
// 2000 loads but still returns false.
bool RunGameStatus(const u8* pData, size_t uSize)
{
    const FuzzBytes file = FuzzCopy(pData, uSize);
    const FuzzBytes empty = WriteGameStatus(0, {});  // forgets the rows of an earlier input
    LoadGameStatusRows(empty.data(), empty.size());
    const u8 uFirst = uSize >= 4 ? pData[0] : 0;
    LoadGameStatusRows(file.data(), file.size());
    bool bAny = false;
    // The last key comes from the input: a first byte of 7 looks up row 7, while inputs under four
    // bytes repeat key 0.
    for (u32 uKey : {0u, 1000u, 1001u, 1031u, 0xFFFFFFFFu, u32(uFirst)}) {
        if (const GameStatusRow* pRow = FindGameStatusRow(uKey)) {
            bAny = true;
            // Reading the final byte touches the far end of the row, and volatile keeps the
            // otherwise unused read from being dropped.
            volatile u8 uLast = pRow->aData[sizeof(pRow->aData) - 1];
            (void)uLast;
        }
    }
    return bAny;
}

std::vector<FuzzBytes> GameStatusSeeds()
{
    std::vector<GameStatusRowDesc> rows;
    // Keys run from 1000 to 1033, so the probed key 1031 finds the row at index 31.
    for (u32 i = 0; i < 34; ++i) rows.push_back({1000 + i, u8(i)});
    return {WriteGameStatus(2, {{1000, 7}, {1001, 9}}), WriteGameStatus(0, rows)};
}

// An information file applied as content 3, over a flag table that knows
// two of its flags; then the listed items and the notices are read.
bool RunDlcInfo(const u8* pData, size_t uSize)
{
    FuzzBytes table = WriteFlagTable({{0, 0, "DLC_A"}, {0, 0, "DLC_B"}});  // bound in place: outlives the stores
    CFlagStoresScope stores;
    BindFlagTable(table.data(), table.size());
    ClearContentItems();
    // The count lives in shared system data, so it is cleared before and after the run to keep
    // notices of one input out of the next.
    GetSystemData()->uAnnouncedCount = 0;
    char szKey[DLC_KEY_BYTES] = {};
    MakeDlcKey(3, szKey);
    const FuzzBytes info = FuzzCopy(pData, uSize);
    const bool bApplied = ApplyDlcInfo(ByteView(info.data(), info.size()), szKey);
    // Items and notices are read even when the file was refused, so whatever a partial apply left
    // behind is walked too.
    for (s32 i = 0; i < GetDlcItemCount(); ++i) {
        if (const DlcItemEntry* pItem = GetDlcItem(i)) {
            volatile size_t uLength = strnlen(pItem->szText, sizeof(pItem->szText));
            (void)uLength;
        }
    }
    // The call in the condition does the work; the loop ends at the first null or after four
    // notices.
    for (s32 i = 0; i < 4 && NextContentNotice() != nullptr; ++i) {
    }
    GetFlagValue("DLC_A");
    ClearContentItems();
    GetSystemData()->uAnnouncedCount = 0;
    return bApplied;
}

std::vector<FuzzBytes> DlcInfoSeeds()
{
    DlcInfoDesc one;
    one.flags = {"DLC_A"};
    one.texts = {"New costume"};
    DlcInfoDesc two;
    // UNKNOWN is absent from the table RunDlcInfo binds, so this seed covers a flag name with no
    // definition, and it lists three flags against two texts.
    two.flags = {"DLC_A", "DLC_B", "UNKNOWN"};
    two.texts = {"First", "Second"};
    two.uFlagWidth = 16;
    two.uTextWidth = 64;
    return {WriteDlcInfo(one), WriteDlcInfo(two)};
}

}  // namespace

ORV_FUZZ_TARGET(game_status, RunGameStatus, GameStatusSeeds);
ORV_FUZZ_TARGET(dlc_info, RunDlcInfo, DlcInfoSeeds);
ORV_FUZZ_TARGET(flags, RunFlagTable, FlagTableSeeds);
ORV_FUZZ_TARGET(scenario_tables, RunScenarioTables, ScenarioTableSeeds);
