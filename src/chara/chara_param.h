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

// A level row; only the level is read here, the owner reads the rest.
struct CharaLevelRow {
    u8 abHead[4];     // +0
    s16 nLevel;       // +4
    u8 abRest[42];    // +6
};
static_assert(sizeof(CharaLevelRow) == 48);

constexpr size_t CHARA_PARAM_HEAD_BYTES = sizeof(CharaParamHead);
constexpr size_t CHARA_LEVEL_ROW_BYTES = sizeof(CharaLevelRow);
constexpr s32 CHARA_LEVEL_NONE = 99;  // the lowest level starts here
