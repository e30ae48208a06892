// Quest unlock evaluation, categories and the quest completion rate.
#include "data/quest_unlocks.h"

#include <cstdio>

#include "data/flag_store.h"
#include "data/game_data.h"
#include "data/game_state.h"
#include "data/quest_table.h"
#include "system/format_text.h"
#include "system/name_hash.h"

namespace {

// All present slots of A and B hold, or a present slot of C holds; a record
// without pairs qualifies.
bool UnlockConditionsHold(const QuestEvData& record)
{
    FlagTest aTests[CONDITION_TEST_COUNT];
    if (BuildConditionTests(record.aConditions, aTests) == 0) {
        return true;
    }
    bool bHolds = AllSlotsHold(aTests[0]) && AllSlotsHold(aTests[1]);
    const FlagTest& c = aTests[2];
    for (s32 iSlot = 0; iSlot < 2; ++iSlot) {
        if (c.aiOp[iSlot] != FLAG_OP_NONE) {
            bHolds = bHolds || EvalFlagTest(&c, iSlot);
        }
    }
    return bHolds;
}

// Appends a text-key notice unless one with the key is pending.
void AnnounceOnce(const char* pszText)
{
    const u32 uKey = CalcNameHash(pszText);
    if (!FindUnlockNotice(uKey, -1)) {
        AddUnlockNotice(0, uKey);
    }
}

void OpenDungeonOf(const char* pszQuestName)
{
    const QuestData* pQuest = FindQuest(pszQuestName);
    if (pQuest == nullptr) {
        return;  // names no quest: no dungeon to open
    }
    char szFlag[32];
    FormatText32(szFlag, 31, "DUNGEON%02d", static_cast<s32>(pQuest->iDungeon));
    if (GetFlag(szFlag)) {
        return;
    }
    SetFlag(szFlag, 1);
    if (GetFlag(szFlag) != 0) {
        AnnounceOnce("Op_Dungeon");
    } else {
        // Not kept: announcing it would repeat with every quest it opens.
        std::fprintf(stderr, "unlock: the flag table has no flag \"%s\"; the dungeon is not announced\n", szFlag);
    }
}

}  // namespace

char* FormatUnlockFlagName(char* pszBuffer, const char* pszName)
{
    if (pszBuffer != nullptr) {
        FormatText32(pszBuffer, UNLOCK_FLAG_NAME_BYTES - 1, "Op_%s", pszName ? pszName : "");
    }
    return pszBuffer;
}

void EvaluateQuestUnlocks()
{
    char szUnlock[UNLOCK_FLAG_NAME_BYTES];
    const s32 iCount = GetQuestEvCount();
    for (s32 i = 0; i < iCount; ++i) {
        const QuestEvData* pRecord = GetQuestEv(i);
        FormatUnlockFlagName(szUnlock, pRecord->szName);
        if (GetFlag(szUnlock) || !UnlockConditionsHold(*pRecord)) {
            continue;
        }
        SetFlag(szUnlock, 1);
        OpenDungeonOf(pRecord->szName);
        AnnounceOnce("Op_Quest");
    }
}

bool IsPairQuest(s32 iQuest)
{
    const QuestEvData* pRecord = GetQuestEv(iQuest < 0 ? GetCurQuest() : iQuest);
    return pRecord != nullptr && pRecord->iCategory == QUEST_CATEGORY_PAIR;
}

s32 CountClearedQuestsOfCategory(s32 iCategory)
{
    s32 iCleared = 0;
    const s32 iCount = GetQuestEvCount();
    for (s32 i = 0; i < iCount; ++i) {
        const QuestEvData* pRecord = GetQuestEv(i);
        if (pRecord->iCategory == iCategory && GetFlag(pRecord->szName)) {
            ++iCleared;
        }
    }
    return iCleared;
}

f32 GetQuestCompletionRate()
{
    return FlagOnRate(GetQuestEvCount(), [](s32 i) -> const char* {
        const QuestEvData* pRecord = GetQuestEv(i);
        return pRecord->iCounted != 0 ? pRecord->szName : nullptr;
    });
}
