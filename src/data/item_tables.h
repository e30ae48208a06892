// Built-in tables of skills, weapons and items (accessories and stat items).
// A row is owned through the flag of the same name (flag_store.h). The
// tables are part of the program; their name keys are computed on first use.
//
// Index arguments outside a table answer false (-1 for values, null for rows).
#pragma once

#include "base/types.h"

constexpr s32 SKILL_DEF_COUNT = 100;
constexpr s32 WEAPON_DEF_COUNT = 44;
constexpr s32 ITEM_DEF_COUNT = 135;
constexpr s32 LISTED_ACCESSORY_COUNT = 21;
constexpr s32 SKILLS_PER_CHARA = 5;
constexpr s32 DEF_NAME_SIZE = 16;  // names of up to 15 characters

// Row 5c + k: "<key text of index c>_Skill_<k>" for character index c 0..19.
struct SkillDef {
    char szName[DEF_NAME_SIZE];
    s32 iChara;  // character key index 0..19
};

struct WeaponDef {
    char szName[DEF_NAME_SIZE];
    s32 iChara;        // character key index 0..19
    s32 iMedal;        // granting medal, -1 none
    s32 iGrade;        // granting grade counted from 1, -1 none
    u8 bAlwaysOwned;
};

struct ItemDef {
    char szName[DEF_NAME_SIZE];
    s32 iMedal;        // granting medal, -1 none
    s32 iGrade;        // granting grade counted from 1, -1 none
    u8 bDefaultOwned;
    u8 bAccessory;
    s32 iStatKind;     // stat raised when owned (stat items only)
    s32 iValue;
    u8 bContent;       // row of the downloadable contents
};

const SkillDef* GetSkillDef(s32 iIndex);
const WeaponDef* GetWeaponDef(s32 iIndex);
const ItemDef* GetItemDef(s32 iIndex);
u32 GetWeaponDefKey(s32 iIndex);  // name key; 0 outside
u32 GetItemDefKey(s32 iIndex);
s32 FindItemDef(u32 uKey);        // first row with the name key, -1 none

// Ownership. c is a character key index 0..19, j counts that character's
// rows in table order.
bool IsSkillOwned(s32 iChara, s32 iNth);
bool IsWeaponOfCharaOwned(s32 iChara, s32 iNth);
s32 GetWeaponCount();                 // 44
bool IsWeaponOwned(s32 iIndex);       // always-owned rows, else the flag
s32 GetItemCount();                   // 135
bool IsItemOwned(s32 iIndex);         // default-owned rows, else the flag
bool IsItemKeyOwned(u32 uKey);        // the flag of the row with the key; false with no row
// Medal accessories (not default-owned) and content rows need their flag;
// every other row is listed.
bool IsItemListed(s32 iIndex);
// Default-owned and accessory rows are effective; stat items need their flag.
bool IsItemEffective(s32 iIndex);
// The stat item's value and stat kind; -1 for default-owned and accessory rows.
s32 GetItemStatValue(s32 iIndex);
s32 GetItemStatKind(s32 iIndex);

// An accessory's name for the menus: its BUKI text, the BUKI text "NOITEM"
// for key 0 (an empty slot); null when the table has no such text.
const char* GetAccessoryName(u32 uKey);

// True unless the flag "SET_ACCE009" holds -1.
bool IsAcce009Set();

// The 21 listed accessories: "ACCE008".."ACCE010", "ACCE071".."ACCE073",
// "ACCE091".."ACCE093", "ACCE123".."ACCE134".
bool IsListedAccessory(u32 uKey);  // false for key 0
