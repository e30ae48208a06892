// The medal book: 30 medals, each counting defeats of the enemy kinds on
// its list (system/startup_keys.h), with 1, 3 or 5 grades whose thresholds
// grant weapons and accessories (item_tables.h). Counts live in GameData
// and stay within 0..999.
//
// Medal and grade arguments outside the book answer 0 or -1 and change
// nothing, so a count or index taken from a damaged save never reaches
// past a table.
#pragma once

#include "base/types.h"

constexpr s32 MEDAL_GRADE_MAX = 5;
constexpr s32 MEDAL_COUNT_MAX = 999;
constexpr s32 MEDAL_GRADE_TEXT_COUNT = 122;  // text indexes 0..121
constexpr s32 MEDAL_POPUP_LAST = 30;         // pop-up flags exist for medals 0..30

// First medal, in medal order, whose list holds the key; -1 for none.
s32 FindMedalOfEnemy(u32 uKey);
// 0 outside 0..29.
s32 GetMedalCount(s32 iMedal);
// Ignored outside 0..29; the value is clamped to 0..999.
void SetMedalCount(s32 iMedal, s32 iValue);
void AddMedalCount(s32 iMedal, s32 iAdd);
// The party code calls this for each defeat; a key on no list changes nothing.
void AddEnemyMedalCount(u32 uKey, s32 iAdd);

// Grade g (0-based) of medal m: the count needed (-1 for a grade the medal
// does not have or an index outside the book), the number of grades (0
// outside), and the grade's pop-up text index (-1 outside).
s32 GetMedalThreshold(s32 iMedal, s32 iGrade);
s32 GetMedalGradeCount(s32 iMedal);
s32 GetMedalGradeText(s32 iMedal, s32 iGrade);

// The pop-up flag "meda_pop%02d_%02d" of medal m and 0-based grade g. Both
// act for m in 0..30 only; outside, the query answers true.
void SetMedalPopupShown(s32 iMedal, s32 iGrade);
bool IsMedalPopupShown(s32 iMedal, s32 iGrade);

// For m in 0..29 and g in 0..5 (g counted from 1): owns every weapon /
// accessory or stat item granted by that grade that is not always owned.
void GrantMedalWeapons(s32 iMedal, s32 iGrade);
void GrantMedalAccessories(s32 iMedal, s32 iGrade);
