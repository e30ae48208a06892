// Small collectibles kept as flags: the tower goal stamps of the ten
// characters, the music-heard flags, the character news (ten characters,
// three news each: open and seen) and whether a character may transform.
// Characters and news outside their ranges answer false and change nothing.
#pragma once

#include "base/types.h"

constexpr s32 CHARA_NEWS_PER_CHARA = 3;
constexpr s32 BGM_FLAG_NAME_BYTES = 8;  // "bgm" + three characters + NUL

// "TowerGoal_%02d" of character 0..9.
bool IsTowerGoalStamped(s32 iChara);
void StampTowerGoal(s32 iChara);

// "bgm" followed by the first three characters of the music name into a
// buffer of BGM_FLAG_NAME_BYTES; a null name leaves "" and answers null.
const char* MakeBgmFlagName(char* pszOut, const char* pszMusic);
// A null name is never heard.
bool IsBgmHeard(const char* pszMusic);

// "Op_adv507_n%02d_%02d" (open) and "adv507_n%02d_%02d" (seen).
bool IsCharaNewsOpen(s32 iChara, s32 iNews);
bool IsCharaNewsSeen(s32 iChara, s32 iNews);
// Some news is open / some open news is not seen.
bool HasCharaNews();
bool HasUnseenCharaNews();

// Characters 0..7 always; 8 and 9 once "n%02d_Henshin" is set; others never.
bool CanTransform(s32 iChara);
