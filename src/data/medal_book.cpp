// The medal book (see medal_book.h).
#include "data/medal_book.h"

#include "data/flag_store.h"
#include "data/game_data.h"
#include "data/item_tables.h"
#include "system/format_text.h"
#include "system/startup_keys.h"

namespace {

// Counts enemy defeats per medal and records what the medal grades give. An enemy key is matched
// against the medals' key lists, and the amount goes to that medal's count in the game data,
// clamped on reading and on writing. Grade questions are answered from one threshold table. Adding
// to a count grants nothing by itself: weapon grants, accessory grants and pop-up marks are
// separate calls, kept as named flags in the flag store.
constexpr s32 kGradeSlots = 5;

// Counts needed for each grade; -1 where the medal has no such grade.
constexpr s32 kThresholds[MEDAL_COUNT][kGradeSlots] = {
    {50, 100, 200, 300, 999},   {50, 100, 300, -1, -1},     {50, 100, 200, 300, 999},
    {100, 150, 300, 450, 700},  {100, 150, 300, 450, 700},  {100, 150, 300, 450, 700},
    {50, 100, 200, 300, 400},   {100, 150, 300, 450, 700},  {100, 150, 300, 450, 700},
    {50, 100, 200, 300, 400},   {50, 100, 250, -1, -1},     {50, 100, 300, -1, -1},
    {50, 100, 300, -1, -1},     {100, 150, 300, 450, 700},  {100, 150, 300, 450, 700},
    {100, 150, 300, 450, 700},  {100, 150, 300, 450, 700},  {50, 100, 300, -1, -1},
    {50, 100, 300, -1, -1},     {50, 100, 300, -1, -1},     {100, 150, 300, 450, 700},
    {100, 150, 300, 450, 700},  {100, 150, 300, 450, 700},  {100, 150, 300, 450, 700},
    {10, 50, 150, -1, -1},      {10, 50, 150, -1, -1},      {10, 50, 150, -1, -1},
    {10, 50, 150, -1, -1},      {10, 50, 150, -1, -1},      {1, -1, -1, -1, -1},
};

bool IsMedal(s32 iMedal)
{
    return iMedal >= 0 && iMedal < MEDAL_COUNT;
}

// Counts up to the first -1, so a medal's real thresholds must come before its -1 entries. The
// index is not checked here; callers test it with IsMedal first.
s32 GradeCountOf(s32 iMedal)
{
    s32 iCount = 0;
    while (iCount < kGradeSlots && kThresholds[iMedal][iCount] >= 0) {
        ++iCount;
    }
    return iCount;
}

// Medal 3, grade 1 gives "meda_pop03_01". Setting and asking both build the name here, so the two
// cannot drift apart.
void FormatPopupFlag(char* pszOut, s32 iMedal, s32 iGrade)
{
    FormatText32(pszOut, 31, "%s%02d_%02d", "meda_pop", iMedal, iGrade);
}

// Grant grades run up to 5 inclusive, unlike the 0-based threshold columns, which stop at 4.
bool IsGrantGrade(s32 iMedal, s32 iGrade)
{
    return IsMedal(iMedal) && iGrade >= 0 && iGrade <= MEDAL_GRADE_MAX;
}

}  // namespace

// The first match wins, so a key on two lists counts for the lower medal only. A medal with a null
// list is passed over.
s32 FindMedalOfEnemy(u32 uKey)
{
    for (s32 m = 0; m < MEDAL_COUNT; ++m) {
        s32 iCount = 0;
        const u32* puKeys = GetMedalEnemyKeys(m, &iCount);
        for (s32 i = 0; puKeys != nullptr && i < iCount; ++i) {
            if (puKeys[i] == uKey) {
                return m;
            }
        }
    }
    return -1;
}

s32 GetMedalCount(s32 iMedal)
{
    if (!IsMedal(iMedal)) {
        return 0;
    }
    // A count from a damaged save is read within the book's range.
    const s32 iCount = GetGameData()->aiMedalCounts[iMedal];
    return iCount < 0 ? 0 : (iCount > MEDAL_COUNT_MAX ? MEDAL_COUNT_MAX : iCount);
}

void SetMedalCount(s32 iMedal, s32 iValue)
{
    if (!IsMedal(iMedal)) {
        return;
    }
    GetGameData()->aiMedalCounts[iMedal] = iValue < 0 ? 0 : (iValue > MEDAL_COUNT_MAX ? MEDAL_COUNT_MAX : iValue);
}

void AddMedalCount(s32 iMedal, s32 iAdd)
{
    // Summed wide: a large step must not wrap.
    const s64 iSum = static_cast<s64>(GetMedalCount(iMedal)) + iAdd;
    // Clamped while still wide, before the cast: 990 + 20 stores 999, and 5 - 10 stores 0.
    SetMedalCount(iMedal, iSum > MEDAL_COUNT_MAX ? MEDAL_COUNT_MAX : (iSum < 0 ? 0 : static_cast<s32>(iSum)));
}

void AddEnemyMedalCount(u32 uKey, s32 iAdd)
{
    // A key on no list gives medal -1, which reads as count 0 and whose write SetMedalCount
    // ignores.
    AddMedalCount(FindMedalOfEnemy(uKey), iAdd);
}

s32 GetMedalThreshold(s32 iMedal, s32 iGrade)
{
    if (!IsMedal(iMedal) || iGrade < 0 || iGrade >= kGradeSlots) {
        return -1;
    }
    return kThresholds[iMedal][iGrade];
}

s32 GetMedalGradeCount(s32 iMedal)
{
    return IsMedal(iMedal) ? GradeCountOf(iMedal) : 0;
}

s32 GetMedalGradeText(s32 iMedal, s32 iGrade)
{
    if (!IsMedal(iMedal) || iGrade < 0 || iGrade >= GradeCountOf(iMedal)) {
        return -1;
    }
    // Texts are numbered through all medals in order. Medal 0 has 5 grades and medal 1 has 3, so
    // medal 2, grade 0 is text 8.
    s32 iIndex = iGrade;
    for (s32 m = 0; m < iMedal; ++m) {
        iIndex += GradeCountOf(m);
    }
    return iIndex;
}

void SetMedalPopupShown(s32 iMedal, s32 iGrade)
{
    if (iMedal < 0 || iMedal > MEDAL_POPUP_LAST) {
        return;
    }
    char szFlag[32];
    FormatPopupFlag(szFlag, iMedal, iGrade);
    SetFlag(szFlag, 1);
}

bool IsMedalPopupShown(s32 iMedal, s32 iGrade)
{
    if (iMedal < 0 || iMedal > MEDAL_POPUP_LAST) {
        return true;
    }
    char szFlag[32];
    FormatPopupFlag(szFlag, iMedal, iGrade);
    return GetFlag(szFlag);
}

// Matches this exact grade: granting grade 3 does not bring the weapons of grades 1 and 2, so each
// grade needs its own call.
void GrantMedalWeapons(s32 iMedal, s32 iGrade)
{
    if (!IsGrantGrade(iMedal, iGrade)) {
        return;
    }
    for (s32 i = 0; i < WEAPON_DEF_COUNT; ++i) {
        const WeaponDef* pDef = GetWeaponDef(i);
        if (pDef->iMedal == iMedal && pDef->iGrade == iGrade && !pDef->bAlwaysOwned) {
            SetFlag(pDef->szName, 1);
        }
    }
}

void GrantMedalAccessories(s32 iMedal, s32 iGrade)
{
    if (!IsGrantGrade(iMedal, iGrade)) {
        return;
    }
    for (s32 i = 0; i < ITEM_DEF_COUNT; ++i) {
        const ItemDef* pDef = GetItemDef(i);
        // Items owned by default are left out, so no flag is set for them here.
        if (pDef->iMedal == iMedal && pDef->iGrade == iGrade && !pDef->bDefaultOwned) {
            SetFlag(pDef->szName, 1);
        }
    }
}
