// Quest unlocks of the "QUEST_EV" table (scenario_tables.h), the quest
// categories and the quest completion rate. A quest becomes available when
// its unlock flag "Op_" + name is set; the unlock announces itself through
// the pending notice list of GameData (game_data.h: FindUnlockNotice,
// AddUnlockNotice, GetUnlockNoticeCount, ClearUnlockNotices, ...).
//
// Without a bound "QUEST_EV" table nothing is unlocked and every count and
// rate is 0.
#pragma once

#include "data/scenario_tables.h"
#include "base/types.h"

enum QuestCategory : s32 {
    QUEST_CATEGORY_IRREGULAR_CLEAR = 1,  // counted into "Irregular_ClearCnt"
    QUEST_CATEGORY_IRREGULAR_CHECK = 2,  // "Irregular_ChkCnt"
    QUEST_CATEGORY_PAIR = 3,             // "Pair_ClearCnt"; pair quests
    QUEST_CATEGORY_SKILL = 4,            // "Skill_ClearCnt"
};

// "Op_" + name into a buffer of UNLOCK_FLAG_NAME_BYTES (cut to fit; a null
// name counts as empty). Returns the buffer.
char* FormatUnlockFlagName(char* pszBuffer, const char* pszName);

// For every record whose unlock flag is off and whose conditions hold (all
// present slots of A and B, or the slot of C): sets the unlock flag; opens
// the quest's dungeon ("DUNGEON%02d") when it is closed, announcing it once
// with the text key of "Op_Dungeon"; and announces "Op_Quest" once. A notice
// whose key is already pending is not added again; a full list drops the
// notice while the flag is still set.
void EvaluateQuestUnlocks();

// The unlock record of the quest's index (negative: the current quest) has
// category 3.
bool IsPairQuest(s32 iQuest);
// Records of the category whose cleared flag is on.
s32 CountClearedQuestsOfCategory(s32 iCategory);
// Cleared counted quests / counted quests x 100; 0 when none is counted.
f32 GetQuestCompletionRate();
