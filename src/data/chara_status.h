// A character form's equipment record and the two status computations: the
// preview of the setup screen and the full status a playable character takes
// into a stage. Also the equipment defaults and the title screen's
// equipment validation.
#pragma once

#include <cstddef>

#include "base/types.h"

// One form of a character (part of each character record of the saved game
// data, so its layout is a file format).
struct FormRecord {
    s32 iLevel;               // +0
    s32 iExp;                 // +4
    u32 uWeaponKey;           // +8
    u32 uCostumeKey;          // +12
    u32 uBodyKey;             // +16
    u32 auAccessoryKey[3];    // +20
    s32 aiSpare[3];           // +32 the form's three skill slots (-1 empty); a new record holds 0, 1, -1
};
static_assert(sizeof(FormRecord) == 44);
static_assert(offsetof(FormRecord, uWeaponKey) == 8);
static_assert(offsetof(FormRecord, auAccessoryKey) == 20);
static_assert(offsetof(FormRecord, aiSpare) == 32);

constexpr s32 STAT_COUNT = 5;
constexpr s32 ACCESSORY_SLOTS = 3;
constexpr s32 EFFECT_COUNTER_COUNT = 16;
constexpr s32 EFFECT_COUNTER_LEVEL_ONE = 15;  // set: the wearer computes as level 1

struct StatusPreview {
    f32 afStat[STAT_COUNT];   // +0
    s32 iExpToNext;           // +20
    s32 iUnused;              // +24 left 0
};
static_assert(sizeof(StatusPreview) == 28);

// 23 words; the unused ones are left 0.
struct CharaStatus {
    s32 iLevel;               // +0  the level the status was computed for
    f32 fStat0;               // +4
    f32 fStat0Uncapped;       // +8  before the cap of 99,999
    f32 fStat1;               // +12
    f32 fStat1Uncapped;       // +16 before the cap of 10,000
    u32 uUnused5;             // +20
    f32 fCostumeValue;        // +24
    f32 fCostumeValue2;       // +28 the same again
    f32 fStat4Milli;          // +32 stat 4 x 0.001, before the cap of 9,999
    f32 fStat4Uncapped;       // +36 stat 4 before the cap of 9,999
    u32 uUnused10;            // +40
    f32 fStat2;               // +44
    f32 fStat3;               // +48
    f32 fExtra;               // +52 level row's extra value, -1.0 when below 1
    f32 fStat4;               // +56 stat 4 after its cap
    f32 fKeyValue;            // +60 the character's key-record value
    s32 iZero;                // +64
    u32 auUnused[2];          // +68
    u8 aEffect[EFFECT_COUNTER_COUNT];  // +76 accessory effect counters
};
static_assert(sizeof(CharaStatus) == 92);
static_assert(offsetof(CharaStatus, fStat4Milli) == 32);
static_assert(offsetof(CharaStatus, fStat2) == 44);
static_assert(offsetof(CharaStatus, fKeyValue) == 60);
static_assert(offsetof(CharaStatus, aEffect) == 76);


// Adds one accessory's effect kind to the 16 counters.
void CountAccessoryEffects(u8* pCounters, s32 iEffectKind);

// Weapon, costume and body = the first ones of the character; accessories 0.
void SetDefaultEquipment(u32 uCharaKey, FormRecord* pForm);
// The same for character key index i (0..9) and i + 10; nothing outside 0..9.
void SetDefaultEquipmentHuman(s32 iChara, FormRecord* pForm);
void SetDefaultEquipmentTransformed(s32 iChara, FormRecord* pForm);

// For every character and form of the game data: a costume that the
// character's costume list lacks becomes the first of that list; a weapon
// that its weapon list lacks or that is not owned becomes the first weapon;
// a hair that its hair list lacks becomes the first hair (a form without
// hairs keeps its key).
void ValidateEquipment();

StatusPreview ComputeStatusPreview(u32 uCharaKey, const FormRecord& form);
CharaStatus ComputeCharaStatus(u32 uCharaKey, const FormRecord& form);

// True when a party member wears a listed accessory in either form.
bool IsPartyWearingListedAccessory();
