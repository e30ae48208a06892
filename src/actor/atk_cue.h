// Hit sound references of the attack data: a cue record (a cue name and the
// cue id resolved for it) and a cue set (one cue record per ground
// material, 0..7). The attack-data readers fill them; attack objects and
// shots carry pointers to them.
#pragma once

#include "base/types.h"

constexpr s32 CUE_NAME_BYTES = 32;
constexpr s32 GROUND_MATERIAL_COUNT = 8;

struct CAtkCue {
    char szName[CUE_NAME_BYTES];  // zero-terminated
    s32 nCueId;                   // resolved cue id; negative when no bank knows the name
};
static_assert(sizeof(CAtkCue) == 36);

struct CAtkCueSet {
    s32 anIndex[GROUND_MATERIAL_COUNT];                // index into the first cue table, -1 none
    const CAtkCue* apCue[GROUND_MATERIAL_COUNT];       // resolved; null for a negative index
};

// The cue id of the set's entry for a ground material: -1 without a set, for
// a material outside 0..7 or an empty entry.
s32 GetCueSetEntry(const CAtkCueSet* pSet, s32 iMaterial);
