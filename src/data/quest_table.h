// Quests of the "QUEST" table (scenario_tables.h): lookups, fields, the
// story's quest rules and the dungeon lists of the quest board.
//
// A quest argument is a table index; a negative one means the current quest
// (game_state.h). Without a record (no table, an index past the count, no
// current quest) getters answer 0, null or false. A quest is cleared through
// the flag of its name and unlocked through the flag "Op_" + its name.
#pragma once

#include "data/scenario_tables.h"
#include "base/types.h"

constexpr s32 DUNGEON_COUNT = 11;  // dungeons 0..10

enum QuestIndexKind : s32 {
    QUEST_INDEX_PLAIN = 0,      // the number is the index
    QUEST_INDEX_COLOSSEUM = 1,  // "colosseum%02d"
    QUEST_INDEX_FLOOR = 2,      // "floor%02d"
};

// Exact name comparison; -1 / null for a null name or no match.
s32 FindQuestIndex(const char* pszName);
const QuestData* FindQuest(const char* pszName);
// The index that a number names under a kind (QuestIndexKind); -1 for other
// kinds and for names that match nothing.
s32 GetQuestIndexOf(s32 iNumber, s32 iKind);

// Fields.
const char* GetQuestName(s32 iQuest);
u32 GetQuestKey(s32 iQuest);  // name key of the name
const char* GetQuestTitle(s32 iQuest);
s32 GetQuestDungeon(s32 iQuest);
const char* GetQuestArea(s32 iQuest);
s32 GetQuestNumber(s32 iQuest);
s32 GetQuestIrregular(s32 iQuest);
s32 GetQuestStageKind(s32 iQuest);
s32 GetQuestValue(s32 iQuest);
s32 GetQuestMissionKind(s32 iQuest);
// Counts are kept to their arrays (0..8 targets, 0..16 rewards); entries
// outside an array answer 0.
s32 GetQuestTargetCount(s32 iQuest);
s32 GetQuestTargetAmount(s32 iQuest, s32 i);
u32 GetQuestTargetKey(s32 iQuest, s32 i);
s32 GetQuestTargetIndex(s32 iQuest, s32 i);  // i in 0..12
s32 GetQuestRewardCount(s32 iQuest);
u32 GetQuestRewardKey(s32 iQuest, s32 i);
const char* GetQuestObjective(s32 iQuest);
const char* GetQuestDescription(s32 iQuest);
const char* GetQuestClient(s32 iQuest);

// Rules.
// The character's bit (0..31) is set in either character mask.
bool IsQuestCharaListed(s32 iChara, s32 iQuest);
bool IsQuestCleared(s32 iQuest);
bool IsIrregularQuest(s32 iQuest);
bool IsQuestNumberTwo(s32 iQuest);
// For the irregular quests "q2_05".."q2_14": the flag "adv503_n00".."adv503_n09".
bool IsIrregularAdvSeen(s32 iQuest);
bool IsFirstTowerStoryQuest(s32 iQuest);  // "q3_00"
bool IsLastStoryQuest(s32 iQuest);        // "q3_06"
// Every character outside story mode; in story mode characters 8 and 9 only
// after "adv200" or in their own quest ("q1_02", "q1_03").
bool IsCharaSelectableForQuest(s32 iChara, s32 iQuest);

// Quests of a dungeon whose unlock flag is on, from the last to the first.
// Up to iCapacity of their indexes go to piOut (which may be null); the
// return is the number listed there, or every match without an output.
// *pbAnyOpen (when given) tells whether any match is not yet cleared.
s32 ListDungeonQuests(s32 iDungeon, s32* piOut, s32 iCapacity, bool* pbAnyOpen);
// Dungeons 0..10 with at least one unlocked quest, in order, with their
// any-open markers; both outputs (either may be null) need DUNGEON_COUNT
// entries. Returns the number listed.
s32 ListOpenDungeons(s32* piDungeons, bool* pbAnyOpen);
