// Quest lookups, fields, rules and the dungeon lists.
#include "data/quest_table.h"

#include <cstring>

#include "data/flag_store.h"
#include "data/game_state.h"
#include "data/quest_unlocks.h"
#include "system/format_text.h"
#include "system/name_hash.h"

namespace {

// Answers questions about quests by index, from the quest records and the flag store. Field
// getters go through one reader that gives zero or null when there is no record, so callers of the
// text getters must expect null. Progress is not kept in the records: a flag with the quest's own
// name means cleared, and a second flag, whose name is derived from it, means unlocked. The
// dungeon lists combine both flags, and ListOpenDungeons is built on ListDungeonQuests.
constexpr s32 kIrregularAdvCount = 10;
constexpr s32 kIrregularAdvFirstQuest = 5;

// False when the index has no record, so the name rules below need no check of their own.
bool IsNamed(s32 iQuest, const char* pszName)
{
    const QuestData* pQuest = GetQuest(iQuest);
    return pQuest != nullptr && std::strcmp(pQuest->szName, pszName) == 0;
}

// A field of the quest's record, or the type's zero without a record.
template <class T, class F>
T ReadQuest(s32 iQuest, F fnField)
{
    const QuestData* pQuest = GetQuest(iQuest);
    return pQuest ? static_cast<T>(fnField(*pQuest)) : T{};
}

bool InArray(s32 i, s32 iSize)
{
    return i >= 0 && i < iSize;
}

// Keeps a stored count within its array, so a loop up to the returned count stays inside the
// bounds the element getters accept.
s32 Clamped(s32 iValue, s32 iMax)
{
    return iValue < 0 ? 0 : (iValue > iMax ? iMax : iValue);
}

}  // namespace

s32 FindQuestIndex(const char* pszName)
{
    return FindNamedRecord(GetQuestCount(), [](s32 i) { return static_cast<const char*>(GetQuest(i)->szName); },
                           pszName);
}

const QuestData* FindQuest(const char* pszName)
{
    const s32 iIndex = FindQuestIndex(pszName);
    return iIndex >= 0 ? GetQuest(iIndex) : nullptr;
}

// Colosseum and floor numbers become a quest name that is then searched for: colosseum 3 looks up
// "colosseum03".
s32 GetQuestIndexOf(s32 iNumber, s32 iKind)
{
    char szName[32];
    switch (iKind) {
    case QUEST_INDEX_PLAIN:
        // Returned unchecked, so it may name no quest; the other two kinds give an index that was
        // looked up.
        return iNumber;
    case QUEST_INDEX_COLOSSEUM:
        FormatText32(szName, 31, "colosseum%02d", iNumber);
        return FindQuestIndex(szName);
    case QUEST_INDEX_FLOOR:
        FormatText32(szName, 31, "floor%02d", iNumber);
        return FindQuestIndex(szName);
    default:
        return -1;
    }
}

const char* GetQuestName(s32 iQuest)
{
    return ReadQuest<const char*>(iQuest, [](const QuestData& q) { return q.szName; });
}

// Hashed from the name on each call rather than read from a field; 0 without a record.
u32 GetQuestKey(s32 iQuest)
{
    return ReadQuest<u32>(iQuest, [](const QuestData& q) { return CalcNameHash(q.szName); });
}

const char* GetQuestTitle(s32 iQuest)
{
    return ReadQuest<const char*>(iQuest, [](const QuestData& q) { return q.szTitle; });
}

s32 GetQuestDungeon(s32 iQuest)
{
    return ReadQuest<s32>(iQuest, [](const QuestData& q) { return q.iDungeon; });
}

const char* GetQuestArea(s32 iQuest)
{
    return ReadQuest<const char*>(iQuest, [](const QuestData& q) { return q.szArea; });
}

s32 GetQuestNumber(s32 iQuest)
{
    return ReadQuest<s32>(iQuest, [](const QuestData& q) { return q.iNumber; });
}

s32 GetQuestIrregular(s32 iQuest)
{
    return ReadQuest<s32>(iQuest, [](const QuestData& q) { return q.iIrregular; });
}

s32 GetQuestStageKind(s32 iQuest)
{
    return ReadQuest<s32>(iQuest, [](const QuestData& q) { return q.iStageKind; });
}

s32 GetQuestValue(s32 iQuest)
{
    return ReadQuest<s32>(iQuest, [](const QuestData& q) { return q.iValue; });
}

s32 GetQuestMissionKind(s32 iQuest)
{
    return ReadQuest<s32>(iQuest, [](const QuestData& q) { return q.iMissionKind; });
}

s32 GetQuestTargetCount(s32 iQuest)
{
    return ReadQuest<s32>(iQuest, [](const QuestData& q) { return Clamped(q.iTargetCount, QUEST_TARGET_MAX); });
}

s32 GetQuestTargetAmount(s32 iQuest, s32 i)
{
    if (!InArray(i, QUEST_TARGET_MAX)) {
        return 0;
    }
    return ReadQuest<s32>(iQuest, [i](const QuestData& q) { return q.aiTargetAmount[i]; });
}

u32 GetQuestTargetKey(s32 iQuest, s32 i)
{
    if (!InArray(i, QUEST_TARGET_MAX)) {
        return 0;
    }
    return ReadQuest<u32>(iQuest, [i](const QuestData& q) { return q.auTargetKey[i]; });
}

s32 GetQuestTargetIndex(s32 iQuest, s32 i)
{
    // This array has its own size, so an index accepted for target amounts and keys is not thereby
    // valid here.
    if (!InArray(i, QUEST_TARGET_INDEX_MAX)) {
        return 0;
    }
    return ReadQuest<s32>(iQuest, [i](const QuestData& q) { return q.aiTargetIndex[i]; });
}

s32 GetQuestRewardCount(s32 iQuest)
{
    return ReadQuest<s32>(iQuest, [](const QuestData& q) { return Clamped(q.iRewardCount, QUEST_REWARD_MAX); });
}

u32 GetQuestRewardKey(s32 iQuest, s32 i)
{
    if (!InArray(i, QUEST_REWARD_MAX)) {
        return 0;
    }
    return ReadQuest<u32>(iQuest, [i](const QuestData& q) { return q.auRewardKey[i]; });
}

const char* GetQuestObjective(s32 iQuest)
{
    return ReadQuest<const char*>(iQuest, [](const QuestData& q) { return q.szObjective; });
}

const char* GetQuestDescription(s32 iQuest)
{
    return ReadQuest<const char*>(iQuest, [](const QuestData& q) { return q.szDescription; });
}

const char* GetQuestClient(s32 iQuest)
{
    return ReadQuest<const char*>(iQuest, [](const QuestData& q) { return q.szClient; });
}

bool IsQuestCharaListed(s32 iChara, s32 iQuest)
{
    const QuestData* pQuest = GetQuest(iQuest);
    // The bound also protects the shift below, which is undefined for 32 or more on a 32-bit
    // value.
    if (pQuest == nullptr || iChara < 0 || iChara >= 32) {
        return false;
    }
    const u32 uBit = 1u << iChara;
    // Being in either mask is enough; character 5 tests bit 0x20.
    return ((pQuest->uCharaMask | pQuest->uCharaMask2) & uBit) != 0;
}

bool IsQuestCleared(s32 iQuest)
{
    const QuestData* pQuest = GetQuest(iQuest);
    return pQuest != nullptr && GetFlag(pQuest->szName);
}

bool IsIrregularQuest(s32 iQuest)
{
    const QuestData* pQuest = GetQuest(iQuest);
    // Exactly 1 counts; another non-zero value in the field does not make the quest irregular.
    return pQuest != nullptr && pQuest->iIrregular == 1;
}

bool IsQuestNumberTwo(s32 iQuest)
{
    const QuestData* pQuest = GetQuest(iQuest);
    return pQuest != nullptr && pQuest->iNumber == 2;
}

bool IsIrregularAdvSeen(s32 iQuest)
{
    if (!IsIrregularQuest(iQuest)) {
        return false;
    }
    char szName[32];
    for (s32 k = 0; k < kIrregularAdvCount; ++k) {
        // Quest names start at 05 while scene flags start at 00: "q2_05" pairs with "adv503_n00"
        // and "q2_14" with "adv503_n09". An irregular quest outside these ten names answers false.
        FormatText32(szName, 31, "q2_%02d", k + kIrregularAdvFirstQuest);
        if (IsNamed(iQuest, szName)) {
            FormatText32(szName, 31, "adv503_n%02d", k);
            return GetFlag(szName);
        }
    }
    return false;
}

bool IsFirstTowerStoryQuest(s32 iQuest)
{
    return IsNamed(iQuest, "q3_00");
}

bool IsLastStoryQuest(s32 iQuest)
{
    return IsNamed(iQuest, "q3_06");
}

// Restricts characters 8 and 9 in story mode only. Until the flag "adv200" is set, each can be
// picked for a single quest, 8 for "q1_02" and 9 for "q1_03".
bool IsCharaSelectableForQuest(s32 iChara, s32 iQuest)
{
    if (GetGameMode() != GAME_MODE_STORY) {
        return true;
    }
    if (iChara == 8) {
        return GetFlag("adv200") || IsNamed(iQuest, "q1_02");
    }
    if (iChara == 9) {
        return GetFlag("adv200") || IsNamed(iQuest, "q1_03");
    }
    return true;
}

s32 ListDungeonQuests(s32 iDungeon, s32* piOut, s32 iCapacity, bool* pbAnyOpen)
{
    if (pbAnyOpen != nullptr) {
        *pbAnyOpen = false;
    }
    char szUnlock[UNLOCK_FLAG_NAME_BYTES];
    s32 iListed = 0;
    // Walks from the last quest to the first, so unlocked quests 4, 7 and 9 are listed as 9, 7, 4.
    for (s32 i = GetQuestCount() - 1; i >= 0; --i) {
        const QuestData* pQuest = GetQuest(i);
        if (pQuest->iDungeon != iDungeon || !GetFlag(FormatUnlockFlagName(szUnlock, pQuest->szName))) {
            continue;
        }
        // Without an output array the capacity is ignored and every unlocked quest is counted.
        // With one, the result is the number stored: three unlocked quests and a capacity of 2
        // return 2.
        if (piOut == nullptr) {
            ++iListed;
        } else if (iListed < iCapacity) {
            piOut[iListed++] = i;
        }
        // Looks at quests that no longer fit in the array too, so the answer covers the whole
        // dungeon. Open means unlocked but not yet cleared.
        if (pbAnyOpen != nullptr && !GetFlag(pQuest->szName)) {
            *pbAnyOpen = true;
        }
    }
    return iListed;
}

// Fills two parallel arrays without gaps: if only dungeons 0 and 2 have unlocked quests, entries 0
// and 1 describe them. No capacity is passed, so each array given needs room for DUNGEON_COUNT
// entries.
s32 ListOpenDungeons(s32* piDungeons, bool* pbAnyOpen)
{
    s32 iListed = 0;
    for (s32 d = 0; d < DUNGEON_COUNT; ++d) {
        bool bAnyOpen = false;
        // Counting mode, used only to see whether anything is unlocked. A dungeon whose unlocked
        // quests are all cleared stays listed, with its open mark false.
        if (ListDungeonQuests(d, nullptr, 0, &bAnyOpen) == 0) {
            continue;
        }
        if (piDungeons != nullptr) {
            piDungeons[iListed] = d;
        }
        if (pbAnyOpen != nullptr) {
            pbAnyOpen[iListed] = bAnyOpen;
        }
        ++iListed;
    }
    return iListed;
}
