// The character parameter file ("CHARA_PARAM"): a 16-byte head and the
// level rows (48 bytes each) that follow it. The head is copied; the rows
// are read in place from the loaded data. A file cut short keeps only the
// whole rows present (never more than the head's count); a file shorter
// than the head is ignored.
#pragma once

#include <cstddef>

#include "base/types.h"

struct CharaParamHead {
    u32 uSubNameKey;  // +0 the character's second-name key
    s32 nLevelRows;   // +4 number of level rows
    u32 uWord2;       // +8 stored unchanged
    u32 uWord3;       // +12 stored unchanged
};
static_assert(sizeof(CharaParamHead) == 16);

// A level row: the level is read here, the stats by the playable's
// InitStats. Push values are scaled by the cast's x scale; a condition
// threshold base of 0 means immune to conditions.
struct CharaLevelRow {
    s32 nMaxHp;        // +0
    s16 nLevel;        // +4
    s16 nAttack;       // +6
    s16 nDefence;      // +8
    s16 nWord10;       // +10 not read
    s16 nPushResist;   // +12
    s16 nPushPower;    // +14
    s16 nRadius;       // +16 also the sector width
    s16 nHeight;       // +18 party members only
    s16 nCondBase;     // +20
    s16 nChargeBase;   // +22 also the starting charge
    u8 abWord24[4];    // +24 not read
    f32 fMoveSpeed;    // +28
    u32 uMoveWord;     // +32 carried unchanged after the move speed
    s32 nAbility;      // +36 ability byte raised; negative: none
    s16 nMoveWord1;    // +40 carried as a 32-bit integer
    s16 nMoveWord2;    // +42 carried as a 32-bit integer
    u8 abTail[4];      // +44 not read
};
static_assert(sizeof(CharaLevelRow) == 48);

constexpr size_t CHARA_PARAM_HEAD_BYTES = sizeof(CharaParamHead);
constexpr size_t CHARA_LEVEL_ROW_BYTES = sizeof(CharaLevelRow);
constexpr s32 CHARA_LEVEL_NONE = 99;  // the lowest level starts here
