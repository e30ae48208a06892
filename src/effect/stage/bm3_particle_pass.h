// The spawn and update passes over the particles of one emitter node: what
// the stages of every list rely on. The emitter node's frame operations
// (runtime/bm3_emitter.*) call them; nothing else ages or births particles.
//
// Spawn (a burst of n particles of one slot): one draw of the node's random
// source is discarded, the slot parent's transform at birth is taken, and
// the k-th particle the slot ever emitted takes record base + (k mod ring
// length), a drawn lifetime (Bm3DrawLifetimeTicks: never below one time
// unit) and an age of minus its birth offset; then its init list runs.
//
// Update (one step): per slot whose parent is live and whose start delay has
// run out, the particles are visited oldest first; each ages (a held one
// stops at its lifetime, a looping one wraps with a modulo), and one that is
// born and not dead runs its update list with a step shortened by its birth
// offset in its birth step, then is listed in the drawn indices. The update
// context's position (the parent's), velocity, velocity slot, rotation,
// scale and colour are set for every particle before its list. A lifetime of
// 0 or less counts as one time unit, so the wrap ends and the age ratio is
// always defined.
//
// No lock: one pass over one node at a time.
#pragma once

#include "effect/runtime/bm3_emitter.h"

// Spawns uCount particles of a slot, born fBirthOffset time units before the
// end of the part of the step being run (their first update is that much).
void Bm3SpawnParticles(Bm3EmitterState* pState, Bm3EmitterSlot* pSlot, u32 uCount, f32 fBirthOffset);

// One update step over every started slot of the node: ages and updates its
// particles and lists the live ones in drawnIndices (drawnCount is rebuilt);
// adds the node's live count to the context's total.
void Bm3UpdateParticles(Bm3EmitterState* pState, Bm3UpdateContext* pContext);

// The step of a slot in a frame of fFrameDt: less the parent's birth offset
// below a generator, and only the part after a start delay that runs out in
// it; false while the delay lasts. bCountDown writes the delay back (the
// update pass counts it down, the spawn pass only reads it).
bool Bm3SlotStep(Bm3EmitterSlot* pSlot, const Bm3ParentView& parent, Bm3Placement ePlace, f32 fFrameDt,
                 bool bCountDown, f32* pfStep);
