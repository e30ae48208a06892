// Character keys: the 20 name keys built at start-up (startup_keys.h), index
// 0..9 "n00".."n09" (human forms of characters 0..9) and 10..19
// "g00".."g09" (their transformed forms). The character number of a key is
// its index mod 10. Key 0 is never a character key.
#pragma once

#include "base/types.h"

constexpr s32 CHARA_COUNT = 10;
constexpr s32 CHARA_PAIR_COUNT = 45;

u32 GetCharaKey(s32 iIndex);         // 0 outside 0..19
s32 FindCharaKey(u32 uKey);          // 0..19, or -1
s32 GetCharaNo(u32 uKey);            // 0..9, or -1
bool IsCharaKey(u32 uKey);
bool IsTransformedKey(u32 uKey);     // "g00".."g09"
bool IsLateTransformedKey(u32 uKey); // "g08" or "g09"
// The human-form key of the same number for a transformed-form key ("g03"
// gives "n03"); any other key unchanged.
u32 ToHumanFormKey(u32 uKey);

// Index 0..44 of the unordered pair of characters a != b (0..9), in the
// order (0,1), (0,2), .., (0,9), (1,2), .., (8,9). 0 for a = b and for a
// character outside 0..9.
s32 GetPairIndex(s32 iA, s32 iB);

// Growth kind by character: 0..3 kind 0, 4..7 kind 1, 8 and 9 kind 2 (both
// forms); a key that is no character key kind 0.
s32 GetGrowthKind(u32 uKey);

// Theme music name of a transformed form; null for a human form; a key that
// is no character key answers the entry of index 0 (null).
const char* GetCharaTheme(u32 uKey);
const char* GetQuestClearJingle();  // "052_jingle_quest_clear"
