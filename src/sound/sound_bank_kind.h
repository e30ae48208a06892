// Bank kinds: by its name a bank gets one of 25 kinds, and each kind gives
// every cue index a mixing policy: the ducking groups the cue's voices
// trigger or are lowered by, the limit group they join and the exclusive
// group. Banks whose names are not in the table (kind -1) have no policy.
#pragma once

#include "base/types.h"

struct CuePolicy {
    u32 duckTrigger;      // bit g: a voice of this cue ducks through ducking group g
    u32 ducked;           // bit g: a voice of this cue is lowered by ducking group g
    u32 limitGroups;      // bit g: the voice joins limit group g (the lowest bit below 4 counts)
    u32 exclusiveGroups;  // bit 0: the voice joins the exclusive group
};

constexpr s32 SOUND_BANK_KIND_COUNT = 25;

// Name of kind i ("BGM", "n00", "n00en", ..., "SYS_VOICEen"); null out of range.
const char* GetSoundBankKindName(s32 iKind);
// The first kind whose name's CalcNameHash is uNameHash; -1 when none.
s32 FindSoundBankKind(u32 uNameHash);
// The policy of a cue of a kind; null for kind -1, an index past the kind's
// table, or a cue the table gives no policy.
const CuePolicy* GetCuePolicy(s32 iKind, s32 iCueIndex);
