// Two stage-side screen hooks that draw nothing: the screen filter block and
// the screen-effect handle slot.
//
// The filter block is filled from the "FILTER" data item of a stage pack
// (LoadScreenFilter) and zeroed without it (ClearScreenFilter, also at the
// first-frame system set-up); nothing reads it yet.
//
// The handle slot holds an effect handle of the effect bank, -1 for none;
// SetScreenEffectPosition moves that effect instance through the effect
// bank's world-matrix call, which the effect runtime registers
// (SetScreenEffectMatrixCall). Until it does, nothing is moved.
#pragma once

#include <cstddef>

#include "system/matrix.h"
#include "base/types.h"

struct CatAssetInfo;

// The "FILTER" item as stored: a word and four rows of three floats.
struct ScreenFilterItem {
    u32 uWord;           // +0
    f32 aafRow[4][3];    // +4
};
static_assert(sizeof(ScreenFilterItem) == 52);
static_assert(offsetof(ScreenFilterItem, aafRow) == 4);

// The block: the word, then four rows of four floats (the fourth 1.0 when loaded).
struct ScreenFilter {
    u32 uWord = 0;
    f32 aafRow[4][4] = {};
};

struct ScreenStageHooks {
    ScreenFilter Filter;
    s32 iEffectHandle = -1;  // effect bank handle; -1: none
};
ScreenStageHooks& GetScreenStageHooks();

void ClearScreenFilter();
// Copies the pack's "FILTER" item into the block. An item shorter than 52
// bytes counts as missing: the block is zeroed then, as without the item or
// for a null pack. The item's bytes need no alignment.
void LoadScreenFilter(const CatAssetInfo* pPack);

// The effect bank's world-matrix call: gives the effect instance of a handle
// a world matrix (copied), with a flag (1 here).
using ScreenEffectMatrixCall = void (*)(s32 iHandle, const Matrix44& mWorld, s32 iFlag);
// Null restores the default, which does nothing.
void SetScreenEffectMatrixCall(ScreenEffectMatrixCall pfnCall);

void ClearScreenEffectHandle();
// With a handle in the slot (0 or more): that effect's world matrix becomes
// the identity with (x, y, z, 1) as its translation row. Otherwise nothing.
void SetScreenEffectPosition(const Vector4& vPosition);
