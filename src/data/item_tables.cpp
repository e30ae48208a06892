/*
 * Builds constant tables of skills, weapons and items in static storage, and answers ownership,
 * listing and stat queries by joining a row with the flag that bears its name. Compact source
 * arrays hold medals, grades and stats; the first query that reaches the accessor expands them
 * into full rows, then hashes the names into parallel key arrays. Later queries read the finished
 * tables, so row pointers handed out stay valid for the whole run. Row order comes from the build
 * loops and is what callers' indices mean, so changing a loop or a source array renumbers rows.
 */
#include "data/item_tables.h"

#include <cstdio>

#include "data/flag_store.h"
#include "data/game_text.h"
#include "system/name_hash.h"

namespace {

// Medal and grade of a granted row.
struct MedalGrade {
    s8 iMedal;
    s8 iGrade;
};

// Weapons w1 and w2 of characters 0..9.
constexpr MedalGrade kWeaponMedals[10][2] = {
    {{5, 3}, {0, 5}},  {{12, 1}, {2, 5}}, {{10, 1}, {7, 5}}, {{11, 1}, {13, 5}}, {{6, 5}, {8, 5}},
    {{9, 3}, {22, 5}}, {{3, 3}, {17, 3}}, {{4, 3}, {19, 3}}, {{15, 3}, {20, 5}}, {{14, 3}, {21, 5}},
};

// Stat items "PARAM_UP_00".."PARAM_UP_69": medal, grade, stat kind, value.
// Kind -1 marks the two rows that are default-owned accessories instead.
struct StatItem {
    s8 iMedal;
    s8 iGrade;
    s8 iKind;
    // Needs 16 bits because values reach 1000, which the s8 of the other fields cannot hold.
    s16 iValue;
};
constexpr s32 kStatItemCount = 70;
constexpr StatItem kStatItems[kStatItemCount] = {
    {2, 3, 3, 20},   {3, 4, 2, 20},   {0, 3, 1, 1000}, {24, 1, 2, 20},  {24, 2, 2, 20},   // 00
    {27, 2, 0, 100}, {24, 3, 2, 20},  {2, 2, 3, 20},   {6, 3, 3, 20},   {9, 1, 3, 20},    // 05
    {25, 1, 2, 20},  {25, 2, 2, 20},  {1, -1, -1, -1}, {22, 4, 2, 20},  {5, 2, 0, 100},   // 10
    {5, 4, 0, 100},  {15, 4, 0, 100}, {26, 1, 3, 20},  {26, 2, 3, 20},  {1, -1, -1, -1},  // 15
    {18, 3, 3, 20},  {6, 4, 3, 20},   {9, 4, 3, 20},   {17, 2, 3, 20},  {4, 4, 2, 20},    // 20
    {4, 5, 2, 100},  {9, 5, 3, 100},  {14, 4, 3, 20},  {7, 2, 2, 20},   {7, 3, 2, 20},    // 25
    {16, 3, 0, 100}, {28, 1, 0, 100}, {28, 2, 0, 100}, {28, 3, 0, 1000}, {23, 3, 3, 20},  // 30
    {4, 1, 2, 20},   {21, 1, 2, 20},  {21, 2, 2, 20},  {21, 3, 2, 20},  {17, 1, 3, 20},   // 35
    {19, 1, 3, 20},  {20, 4, 3, 20},  {3, 2, 2, 20},   {2, 4, 3, 20},   {9, 2, 3, 20},    // 40
    {18, 2, 5, 40},  {13, 3, 2, 20},  {13, 4, 2, 20},  {22, 3, 2, 20},  {6, 2, 3, 20},    // 45
    {20, 1, 3, 20},  {1, 2, 2, 20},   {13, 1, 2, 20},  {27, 1, 0, 100}, {27, 3, 0, 1000}, // 50
    {10, 2, 3, 20},  {22, 2, 2, 20},  {14, 1, 3, 20},  {15, 1, 0, 100}, {13, 2, 2, 20},   // 55
    {16, 1, 0, 100}, {16, 4, 0, 100}, {12, 2, 0, 100}, {20, 3, 3, 20},  {15, 2, 0, 100},  // 60
    {8, 1, 0, 100},  {8, 3, 0, 100},  {8, 4, 0, 100},  {16, 2, 0, 100}, {11, 2, 2, 20},   // 65
};

// Accessories granted by medals, by accessory number.
struct MedalAccessory {
    s16 iNumber;
    MedalGrade grade;
};
constexpr MedalAccessory kMedalAccessories[] = {
    {11, {0, 1}},   {12, {7, 4}},   {13, {14, 5}},  {21, {0, 2}},   {22, {23, 2}},  {23, {23, 5}},
    {31, {5, 1}},   {32, {0, 4}},   {33, {29, 1}},  {41, {6, 1}},   {42, {19, 2}},  {43, {15, 5}},
    {51, {7, 1}},   {52, {23, 1}},  {53, {23, 4}},  {61, {3, 1}},   {62, {3, 5}},   {63, {21, 4}},
    {71, {2, 1}},   {72, {18, 1}},  {73, {16, 5}},  {81, {1, 1}},   {82, {5, 5}},   {83, {10, 3}},
    {91, {22, 1}},  {92, {14, 2}},  {93, {12, 3}},  {101, {20, 2}}, {102, {8, 2}},  {103, {11, 3}},
    {111, {1, 3}},  {112, {4, 2}},  {133, {26, 3}}, {134, {25, 3}},
};

// Accessories of the middle of the table, each followed by its group of stat
// items: the first seven take three, the rest two ("PARAM_UP_03" onwards).
constexpr s16 kGroupAccessories[] = {
    13, 21, 22, 23, 31, 32, 33, 41, 42, 43, 51, 52, 53, 61, 62,
    63, 71, 72, 73, 81, 82, 83, 91, 92, 93, 101, 102, 103, 111, 112,
};
constexpr s32 kGroupCount = static_cast<s32>(sizeof(kGroupAccessories) / sizeof(kGroupAccessories[0]));
// The groups must use up exactly the stat items left after the first three: 30 groups give 30 * 2
// + 7 = 67 = 70 - 3. With more groups the builder would index past kStatItems, with fewer some
// stat items would get no row.
static_assert(kGroupCount * 2 + 7 == kStatItemCount - 3);

// The initialiser must fill all LISTED_ACCESSORY_COUNT places: a missing number would become 0 and
// put "ACCE000" on the list.
constexpr s16 kListedAccessories[LISTED_ACCESSORY_COUNT] = {
    8, 9, 10, 71, 72, 73, 91, 92, 93, 123, 124, 125, 126, 127, 128, 129, 130, 131, 132, 133, 134,
};

struct Tables {
    // Starts false through static zero-initialisation and is set once rows and keys are complete.
    bool bBuilt;
    SkillDef aSkills[SKILL_DEF_COUNT];
    WeaponDef aWeapons[WEAPON_DEF_COUNT];
    ItemDef aItems[ITEM_DEF_COUNT];
    u32 auWeaponKeys[WEAPON_DEF_COUNT];
    u32 auItemKeys[ITEM_DEF_COUNT];
    u32 auListedKeys[LISTED_ACCESSORY_COUNT];
};
Tables s_tables;

MedalGrade FindMedalAccessory(s32 iNumber)
{
    for (const MedalAccessory& acc : kMedalAccessories) {
        if (acc.iNumber == iNumber) {
            return acc.grade;
        }
    }
    // No granting medal; the builder takes the negative medal as the sign of a default-owned
    // accessory.
    return {-1, -1};
}

// Appends rows to a caller's array in call order. It does no bounds check, so the calls in
// BuildItems must add up to ITEM_DEF_COUNT: 12 + 3 + 1 + (30 + 67) + 22 = 135.
class CItemBuilder {
public:
    explicit CItemBuilder(ItemDef* pItems) : m_pItems(pItems) {}

    void Accessory(s32 iNumber)
    {
        ItemDef& item = Next();
        // The cast limits the number to 0..255, so the name is at most seven characters and fits
        // DEF_NAME_SIZE.
        std::snprintf(item.szName, sizeof(item.szName), "ACCE%03d", static_cast<u8>(iNumber));
        const MedalGrade grade = FindMedalAccessory(iNumber);
        const bool bDefault = grade.iMedal < 0;
        item.iMedal = grade.iMedal;
        item.iGrade = grade.iGrade;
        item.bDefaultOwned = bDefault ? 1 : 0;
        item.bAccessory = 1;
        item.iStatKind = -1;
        item.iValue = -1;
        // Numbers 113..132 are absent from kMedalAccessories, so these rows are default-owned as
        // well as content; 133 and 134 have medals and are neither.
        item.bContent = (iNumber >= 113 && iNumber <= 132) ? 1 : 0;
    }
    void Stat(s32 iNumber)
    {
        ItemDef& item = Next();
        std::snprintf(item.szName, sizeof(item.szName), "PARAM_UP_%02d", static_cast<u8>(iNumber));
        const StatItem& stat = kStatItems[iNumber];
        item.iMedal = stat.iMedal;
        item.iGrade = stat.iGrade;
        // Items 12 and 19 have kind -1 and become default-owned accessories, yet keep their
        // "PARAM_UP_" names and medal 1. Code that needs to tell accessories apart must test
        // bAccessory, not the name or the medal.
        const bool bAccessory = stat.iKind < 0;
        item.bDefaultOwned = bAccessory ? 1 : 0;
        item.bAccessory = bAccessory ? 1 : 0;
        item.iStatKind = stat.iKind;
        item.iValue = stat.iValue;
        item.bContent = 0;
    }
    s32 Count() const { return m_iCount; }

private:
    ItemDef& Next() { return m_pItems[m_iCount++]; }

    ItemDef* m_pItems;
    s32 m_iCount = 0;
};

// Fixes the item order. Rows 0..11 are "ACCE000".."ACCE011", rows 12..14 the first three stat
// items, row 15 "ACCE012". The groups fill rows 16..112: seven of four rows, then 23 of three. The
// last loop starts at row 113, so from there on row and accessory number agree again.
void BuildItems()
{
    CItemBuilder build(s_tables.aItems);
    for (s32 i = 0; i <= 11; ++i) {
        build.Accessory(i);
    }
    for (s32 i = 0; i <= 2; ++i) {
        build.Stat(i);
    }
    build.Accessory(12);
    s32 iStat = 3;
    for (s32 g = 0; g < kGroupCount; ++g) {
        build.Accessory(kGroupAccessories[g]);
        // Group 0 is "ACCE013" in row 16 with "PARAM_UP_03".."PARAM_UP_05" in rows 17..19; group 7
        // is "ACCE042" in row 44 with two stat items, 24 and 25.
        const s32 iTake = g < 7 ? 3 : 2;
        for (s32 i = 0; i < iTake; ++i) {
            build.Stat(iStat++);
        }
    }
    for (s32 i = 113; i <= 134; ++i) {
        build.Accessory(i);
    }
}

// Writes 4 * 4 + 6 * 3 = 34 "n" rows and then 10 "g" rows, which makes WEAPON_DEF_COUNT. Character
// 5, for example, starts at row 16 + 3 = 19.
void BuildWeapons()
{
    s32 iRow = 0;
    for (s32 c = 0; c < 10; ++c) {
        const s32 iCount = c < 4 ? 4 : 3;
        for (s32 w = 0; w < iCount; ++w) {
            WeaponDef& def = s_tables.aWeapons[iRow++];
            std::snprintf(def.szName, sizeof(def.szName), "n%02dw%d", static_cast<u8>(c), static_cast<u8>(w));
            def.iChara = c;
            // kWeaponMedals has entries for w 1 and 2 alone, so the test also keeps w - 1 inside
            // 0..1. Weapon 0 gets no medal and still needs its flag; weapon 3 is always owned.
            def.iMedal = (w == 1 || w == 2) ? kWeaponMedals[c][w - 1].iMedal : -1;
            def.iGrade = (w == 1 || w == 2) ? kWeaponMedals[c][w - 1].iGrade : -1;
            def.bAlwaysOwned = w == 3 ? 1 : 0;
        }
    }
    for (s32 c = 0; c < 10; ++c) {
        WeaponDef& def = s_tables.aWeapons[iRow++];
        std::snprintf(def.szName, sizeof(def.szName), "g%02dw0", static_cast<u8>(c));
        // The "g" names count from 0 again, but their character indices continue at 10: "g03w0"
        // belongs to index 13.
        def.iChara = c + 10;
        def.iMedal = -1;
        def.iGrade = -1;
        def.bAlwaysOwned = 1;
    }
}

// Gives the tables, building them on the first call. The build steps write to s_tables directly;
// calling this function from them would recurse, since bBuilt is still false.
const Tables& T()
{
    if (!s_tables.bBuilt) {
        for (s32 i = 0; i < SKILL_DEF_COUNT; ++i) {
            SkillDef& def = s_tables.aSkills[i];
            // Row 57 gives 57 / 5 = 11 and 57 % 5 = 2, hence "g01_Skill_02" with character index
            // 11.
            const s32 iChara = i / SKILLS_PER_CHARA;
            std::snprintf(def.szName, sizeof(def.szName), "%c%02d_Skill_%02d", iChara < 10 ? 'n' : 'g',
                          static_cast<u8>(iChara % 10), static_cast<u8>(i % SKILLS_PER_CHARA));
            def.iChara = iChara;
        }
        BuildWeapons();
        BuildItems();
        // Keys are hashed from the finished names, so these loops must follow the two builders.
        for (s32 i = 0; i < WEAPON_DEF_COUNT; ++i) {
            s_tables.auWeaponKeys[i] = CalcNameHash(s_tables.aWeapons[i].szName);
        }
        for (s32 i = 0; i < ITEM_DEF_COUNT; ++i) {
            s_tables.auItemKeys[i] = CalcNameHash(s_tables.aItems[i].szName);
        }
        for (s32 i = 0; i < LISTED_ACCESSORY_COUNT; ++i) {
            char szName[DEF_NAME_SIZE];
            std::snprintf(szName, sizeof(szName), "ACCE%03d", static_cast<u8>(kListedAccessories[i]));
            s_tables.auListedKeys[i] = CalcNameHash(szName);
        }
        s_tables.bBuilt = true;
    }
    return s_tables;
}

// The iNth row of character index iChara in a table, or -1.
template <class Def, s32 N>
s32 FindNthOfChara(const Def (&aDefs)[N], s32 iChara, s32 iNth)
{
    if (iChara < 0 || iChara >= 20 || iNth < 0) {
        return -1;
    }
    for (s32 i = 0; i < N; ++i) {
        // The && lets iNth count down on matching rows alone. For weapons of character 1 and iNth
        // 2, rows 4 and 5 lower it to 0 and row 6, "n01w2", is returned.
        if (aDefs[i].iChara == iChara && iNth-- == 0) {
            return i;
        }
    }
    return -1;
}

bool InItems(s32 iIndex)
{
    return iIndex >= 0 && iIndex < ITEM_DEF_COUNT;
}

}  // namespace

const SkillDef* GetSkillDef(s32 iIndex)
{
    return (iIndex >= 0 && iIndex < SKILL_DEF_COUNT) ? &T().aSkills[iIndex] : nullptr;
}

const WeaponDef* GetWeaponDef(s32 iIndex)
{
    return (iIndex >= 0 && iIndex < WEAPON_DEF_COUNT) ? &T().aWeapons[iIndex] : nullptr;
}

const ItemDef* GetItemDef(s32 iIndex)
{
    return InItems(iIndex) ? &T().aItems[iIndex] : nullptr;
}

u32 GetWeaponDefKey(s32 iIndex)
{
    return (iIndex >= 0 && iIndex < WEAPON_DEF_COUNT) ? T().auWeaponKeys[iIndex] : 0;
}

u32 GetItemDefKey(s32 iIndex)
{
    return InItems(iIndex) ? T().auItemKeys[iIndex] : 0;
}

s32 FindItemDef(u32 uKey)
{
    // Key 0 stands for no item: GetItemDefKey gives it for a bad index and GetAccessoryName takes
    // it as an empty slot.
    if (uKey == 0) {
        return -1;
    }
    for (s32 i = 0; i < ITEM_DEF_COUNT; ++i) {
        if (T().auItemKeys[i] == uKey) {
            return i;
        }
    }
    return -1;
}

bool IsSkillOwned(s32 iChara, s32 iNth)
{
    const s32 iRow = FindNthOfChara(T().aSkills, iChara, iNth);
    return iRow >= 0 && GetFlag(T().aSkills[iRow].szName);
}

// Asks the flag alone and ignores bAlwaysOwned, unlike IsWeaponOwned; the two can differ for a
// fourth weapon or a "g" row whose flag is not set.
bool IsWeaponOfCharaOwned(s32 iChara, s32 iNth)
{
    const s32 iRow = FindNthOfChara(T().aWeapons, iChara, iNth);
    return iRow >= 0 && GetFlag(T().aWeapons[iRow].szName);
}

s32 GetWeaponCount()
{
    return WEAPON_DEF_COUNT;
}

bool IsWeaponOwned(s32 iIndex)
{
    const WeaponDef* pDef = GetWeaponDef(iIndex);
    return pDef && (pDef->bAlwaysOwned || GetFlag(pDef->szName));
}

s32 GetItemCount()
{
    return ITEM_DEF_COUNT;
}

bool IsItemOwned(s32 iIndex)
{
    const ItemDef* pDef = GetItemDef(iIndex);
    return pDef && (pDef->bDefaultOwned || GetFlag(pDef->szName));
}

// bDefaultOwned is not consulted here, so a default-owned row such as "ACCE000" answers by its
// flag, while IsItemOwned answers true for it at once.
bool IsItemKeyOwned(u32 uKey)
{
    const s32 iRow = FindItemDef(uKey);
    return iRow >= 0 && GetFlagByKey(uKey);
}

bool IsItemListed(s32 iIndex)
{
    const ItemDef* pDef = GetItemDef(iIndex);
    if (pDef == nullptr) {
        return false;
    }
    const bool bMedalAccessory = !pDef->bDefaultOwned && pDef->bAccessory;
    // Content rows need their own test because they are default-owned: without it
    // "ACCE113".."ACCE132" would be listed with no flag set. Stat items fall through and are
    // listed whether owned or not.
    if (bMedalAccessory || pDef->bContent) {
        return GetFlag(pDef->szName);
    }
    return true;
}

bool IsItemEffective(s32 iIndex)
{
    const ItemDef* pDef = GetItemDef(iIndex);
    return pDef && (pDef->bDefaultOwned || pDef->bAccessory || GetFlag(pDef->szName));
}

// Tells what the item would give, without asking whether it is owned: "PARAM_UP_02" answers 1000
// even with its flag unset. IsItemEffective has to be asked separately.
s32 GetItemStatValue(s32 iIndex)
{
    const ItemDef* pDef = GetItemDef(iIndex);
    return (pDef && !pDef->bDefaultOwned && !pDef->bAccessory) ? pDef->iValue : -1;
}

s32 GetItemStatKind(s32 iIndex)
{
    const ItemDef* pDef = GetItemDef(iIndex);
    return (pDef && !pDef->bDefaultOwned && !pDef->bAccessory) ? pDef->iStatKind : -1;
}

// The key is not checked against the item table; whichever key is passed is looked up as a text
// key, first occurrence.
const char* GetAccessoryName(u32 uKey)
{
    return uKey == 0 ? GetGameText(TEXT_KIND_BUKI, "NOITEM", 0) : GetTableTextByKey(TEXT_KIND_BUKI, uKey, 0);
}

bool IsAcce009Set()
{
    // A stored 0 counts as set, since the comparison is with -1 and not with zero.
    return GetFlagValue("SET_ACCE009") != -1;
}

bool IsListedAccessory(u32 uKey)
{
    if (uKey == 0) {
        return false;
    }
    for (u32 uListed : T().auListedKeys) {
        if (uListed == uKey) {
            return true;
        }
    }
    return false;
}
