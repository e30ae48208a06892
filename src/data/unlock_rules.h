// Unlock rules written into the program (the quest unlocks of the tables
// are quest_unlocks.h): characters, special skills, the fourth chapter, pair
// attacks, human-form specials, costume sets, the VS and tower modes, the
// six cheat options, reward accessories and the downloadable packs.
//
// Each rule reads flags and character records, sets flags and records and
// announces what it opened through the pending notice list of GameData
// (kind 0 a text key, 1 an item key, 2..4 a character key for costume sets
// 0..2). A full list drops the notice; the flags are still set. The rules
// keep no state of their own.
#pragma once

#include "base/types.h"

constexpr s32 CONTENT_PACK_COUNT = 7;  // "KESTRAVOLUMIAN01".."07"
constexpr s32 COSTUME_SET_COUNT = 3;

// Story rules; the world map runs them during its set-up.
void ApplyStoryUnlocks();
// Sets "Op_VSMode" once "q3_06" is cleared; the game save flow calls it.
void UnlockVsModeAfterStory();
// Announces the VS and tower modes once each, the first time the title
// screen sees them open.
void AnnounceModeUnlocks();
// VS rules after a chapter win. True when the notice list holds something
// afterwards; otherwise the "Op_VSMode_Champ" notice is appended and false.
bool ApplyVsUnlocks();
// Tower rules; the tower ending runs them.
void ApplyTowerUnlocks();
// The downloadable packs' flags and costumes from the content list and the
// content switches; the title screen runs it.
void ApplyContentCostumes();

// The skill number + 1 that "Op_SpSkill03" (row 0) or "Op_SpSkill04"
// (row 1) opens for character 0..9; 0 outside.
s32 GetSpecialSkillOf(s32 iRow, s32 iChara);
// Costumes per set of character 0..9's human or transformed form; 0 outside.
s32 GetCostumeSetCount(s32 iChara, bool bTransformed);
