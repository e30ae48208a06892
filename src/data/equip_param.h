// Equipment and level tables of the boot pack: the four parts of
// "EQUIP_PARAM" (costumes, weapons, bodies, accessories) and "CHARA_PARAM"
// (per-character key record, skill steps and level rows).
//
// "EQUIP_PARAM" part: +0 u32 count, +4 u32 offset of the records from the
// part's start, then count records. The records are copied into fixed
// capacities; a part with more records than its capacity keeps the first
// ones. A part whose records do not lie inside the bytes given is refused:
// the loader answers false and the table keeps what it held.
//
// "CHARA_PARAM": +0 u32 character count, +4 u32 file offset of an array of
// count u32 file offsets of character blocks. A block is four u32: offsets
// (from the block) of its key record, of its 4 skill steps and of its level
// rows, and the number of level rows. The file is read in place and must
// stay loaded while the table is used (the boot pack stays loaded for the
// run). Characters past 20 are ignored; a file any of whose blocks, key
// records, steps or rows lie outside the bytes given is refused as a whole.
//
// Lookups that find nothing answer the defaults below.
#pragma once

#include <cstddef>

#include "base/byte_view.h"
#include "base/types.h"

struct CostumeParam {
    u32 uCostumeKey;  // +0
    u32 uCharaKey;    // +4
    u32 uPartsKey;    // +8  costume parts the character pack loads
    s32 iValue;       // +12 copied into the status record
};
static_assert(sizeof(CostumeParam) == 16);
static_assert(offsetof(CostumeParam, iValue) == 12);

struct WeaponParam {
    u32 uWeaponKey;   // +0 name key of the weapon's name
    u32 uCharaKey;    // +4
    u32 uModelKey;    // +8
    s32 aiBonus[5];   // +12 stat bonuses
};
static_assert(sizeof(WeaponParam) == 32);
static_assert(offsetof(WeaponParam, aiBonus) == 12);

struct BodyParam {
    u32 uBodyKey;     // +0
    u32 uCharaKey;    // +4
    u32 uModelKey;    // +8
};
static_assert(sizeof(BodyParam) == 12);

struct AccessoryParam {
    u32 uAccessoryKey;  // +0
    s16 aiBonus[5];     // +4 stat bonuses
    s16 iEffectKind;    // +14
};
static_assert(sizeof(AccessoryParam) == 16);
static_assert(offsetof(AccessoryParam, iEffectKind) == 14);

struct CharaParamKey {
    u32 uCharaKey;   // +0
    s32 iWord1;      // +4
    f32 fValue;      // +8 copied into the status record
    s32 iWord3;      // +12
};
static_assert(sizeof(CharaParamKey) == 16);
static_assert(offsetof(CharaParamKey, fValue) == 8);

struct SkillStep {
    s16 iLevel;      // +0 level needed
    s16 iValue;      // +2
};
static_assert(sizeof(SkillStep) == 4);

struct LevelRow {
    s32 iExpToNext;      // +0
    s16 iLevel;          // +4
    s16 aiBaseStat[5];   // +6
    s16 iExtra;          // +16
    u16 uPad;            // +18
};
static_assert(sizeof(LevelRow) == 20);
static_assert(offsetof(LevelRow, aiBaseStat) == 6);
static_assert(offsetof(LevelRow, iExtra) == 16);

constexpr size_t EQUIP_PART_HEAD_SIZE = 8;
constexpr size_t CHARA_PARAM_HEAD_SIZE = 8;
constexpr size_t CHARA_BLOCK_SIZE = 16;
constexpr s32 COSTUME_CAPACITY = 600;
constexpr s32 WEAPON_PARAM_CAPACITY = 50;
constexpr s32 BODY_CAPACITY = 60;
constexpr s32 ACCESSORY_PARAM_CAPACITY = 135;
constexpr s32 CHARA_PARAM_CAPACITY = 20;
constexpr s32 SKILL_STEP_COUNT = 4;
constexpr s32 MAX_LEVEL = 99;

// Loaders. Null data does nothing (and answers false); the costume loader
// fills both the base and the live list.
bool LoadCostumeTable(const void* pData, size_t uSize);
bool LoadWeaponTable(const void* pData, size_t uSize);
bool LoadBodyTable(const void* pData, size_t uSize);
bool LoadAccessoryTable(const void* pData, size_t uSize);
bool LoadCharaParamTable(const void* pData, size_t uSize);
// Empties every table (the boot pack is being released).
void ClearEquipTables();

// Content costumes: appended to both lists (records past the capacity are
// dropped). A bad part is refused as above.
bool AppendContentCostumes(const void* pData, size_t uSize);
// Removes the first live record with the key, closing the gap.
void RemoveCostume(u32 uKey);
// Live list = base list.
void RestoreCostumeList();

s32 GetCostumeCount();  // live records
s32 GetWeaponParamCount();
s32 GetBodyCount();
s32 GetAccessoryParamCount();

// Record of the key, or the default: costume {0, 0, 0, 100}; weapon, body
// and accessory all zero. Costumes are searched in the live list.
CostumeParam FindCostumeParam(u32 uKey);
WeaponParam FindWeaponParam(u32 uKey);
BodyParam FindBodyParam(u32 uKey);
AccessoryParam FindAccessoryParam(u32 uKey);

// Keys of a character's records in table order into puKeys (room for
// iCapacity); *piCount gets the number written. When none match: one entry
// 0 and count 1. ListAccessories lists every accessory record.
void ListCostumesOf(u32 uCharaKey, u32* puKeys, s32 iCapacity, s32* piCount);
void ListWeaponsOf(u32 uCharaKey, u32* puKeys, s32 iCapacity, s32* piCount);
void ListBodiesOf(u32 uCharaKey, u32* puKeys, s32 iCapacity, s32* piCount);
void ListAccessories(u32* puKeys, s32 iCapacity, s32* piCount);
u32 GetFirstCostumeOf(u32 uCharaKey);  // 0 when none
u32 GetFirstWeaponOf(u32 uCharaKey);
u32 GetFirstBodyOf(u32 uCharaKey);

// Character parameters. Defaults: key record {0, 70, 30.0, 3277000}; level
// row {0, level 1, base stats 1000, 100, 100, 100, 100, extra 0}.
CharaParamKey FindCharaParamKey(u32 uCharaKey);
// The row of the level in the character's block; none: its first row; no
// such character (or a block without rows): the default row.
LevelRow FindLevelRow(u32 uCharaKey, s32 iLevel);
// 0 from level 99 on and for an absent character; else the row's value.
s32 GetExpToNextLevel(u32 uCharaKey, s32 iLevel);
// Value of skill step i (0..3); 0 when absent.
s32 GetSkillStepValue(u32 uCharaKey, s32 iStep);
// SP cost of skill iSkill (0..3) of a character: the value of that skill
// step. 0 for an absent character or an index outside 0..3.
s32 GetSkillSpCost(u32 uCharaKey, s32 iSkill);
// Global HP, attack and defence multipliers of the party members, or null.
// No table of the game data holds them, so there are none: stats use 1.
const f32* GetStatMultipliers();
// Indexes of the steps whose level needed is at most iLevel (at most 4).
void ListSkillStepsAt(u32 uCharaKey, s32 iLevel, s32* piIndexes, s32* piCount);
