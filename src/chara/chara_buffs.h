// Buff definitions: the 40-byte rows of the boot pack's "GAMESTATUS" table
// (its second row list, up to 32 kept by the data layer) read as the buffs
// a character takes by key.
#pragma once

#include <cstddef>

#include "base/types.h"

struct CharaBuffDef {
    u32 uKey;          // +0  name hash; 0 never matches
    s32 nKind;         // +4  CHARA_BUFF_* (ccharacter.h)
    f32 fValue;        // +8
    s32 nDuration;     // +12 seconds; 0: instant
    s32 nEffectId;     // +16 -1: none
    u32 uNodeKey;      // +20 name hash of the body node the effect follows
    char szCue[16];    // +24 sound cue name, not always terminated
};
static_assert(sizeof(CharaBuffDef) == 40);
static_assert(offsetof(CharaBuffDef, szCue) == 24);

// The definition of a key into *pOut; false for key 0 or no such row.
bool FindBuffDef(u32 uKey, CharaBuffDef* pOut);
