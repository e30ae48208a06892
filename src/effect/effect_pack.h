// Reading an effect pack's labels and its texture-name table.
//
// A label is 9 characters: 0-2 the effect number (right-aligned, blank-
// padded), 4-5 "2D" for the screen layer, 7-8 the instance count
// (right-aligned, blank-padded); 3 and 6 are not read.
//
// "BM_EFF_TEX_ID" is a u32 count n followed by 40-byte records {u32 unused,
// u32 name length, 32 name bytes without terminator}; record j names entry j
// of the pack's texture bundle.
#pragma once

#include <cstddef>

#include "base/types.h"

constexpr s32 EFFECT_LABEL_CHARS = 9;

struct EffectLabel {
    u32 uEffectId;
    s32 iCount;
    u32 uDrawGroup;
};

// False for a null label or one shorter than 9 characters.
bool ParseEffectLabel(const char* pszLabel, size_t uAvailable, EffectLabel* pOut);
// The file name whose count tells how many effect files a pack holds, from
// the label's first three characters ("BM_EFF_%c%c%c" and its shorter forms).
void EffectCountName(const char* pszLabel, char* pszOut, size_t uOutSize);

struct EffectTexIdRecord {
    u32 uUnused;
    u32 uNameLength;
    char acName[32];
};
static_assert(sizeof(EffectTexIdRecord) == 40);

// Name of record j of a texture-name table of `uSize` bytes, copied and
// terminated (at most 31 characters). False when record j lies outside the
// table, beyond its count + 1 records, or the data is null.
bool ReadEffectTexName(const void* pTable, size_t uSize, u32 j, char* pszOut, size_t uOutSize);
// Number of records to visit: count + 1, but no more than the table holds.
u32 EffectTexNameCount(const void* pTable, size_t uSize);
