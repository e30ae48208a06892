// The spawn and update passes over the particles of one emitter instance:
// what the stages of every list rely on.
//
// Spawn (a burst of n particles of one copy): one draw of the instance's
// random source is discarded, the owner's transform at birth is taken, and
// each new particle takes record first + (emitted mod range), a lifetime of
// L x 10000 ticks with L = (draw mod 2 range) + base - range (range <= 0
// counts as 0; an L of 0 or less counts as 1, so every lifetime is positive)
// and an age of minus its birth offset; then its init list runs.
//
// Update (one step): per copy whose owner is live and whose start delay has
// run out, the particles are visited oldest first; each ages (a held one
// stops at its lifetime, a looping one wraps with a modulo), and one that is
// born and not dead runs its update list with a step shortened by its birth
// offset in its birth step, then is listed in the live indices. The update
// context's position (the owner's position), velocity, velocity slot and
// colour are set for every particle before its list.
//
// No lock: one pass over one instance at a time.
#pragma once

#include "effect/stage/bm3_stage.h"

// Owner placement of an instance's copies.
enum Bm3OwnerVariant : u8 {
    BM3_OWNER_PARTICLE = 0,     // owners are a parent emitter's particles (Bm3OwnerRecord)
    BM3_OWNER_TRANSFORM = 1,    // the owner is a transform of the node tree (Bm3OwnerTransform)
};

// The owner's position, rotation (quaternion) and scale at a particle's
// birth; may draw from the instance's random source.
using Bm3OwnerTransformFn = void (*)(const Bm3EmitterCopy* pCopy, Bm3Rand* pRandom, f32 afPosition[3],
                                     f32 afRotation[4], f32 afScale[3]);
// The owner's 3 x 3 basis for a frame's global scale.
using Bm3OwnerBasisFn = void (*)(const Bm3EmitterCopy* pCopy, f32 fGlobalScale, f32 afMatrix[9]);

// The part of an emitter instance the passes run over.
struct Bm3ParticleSet {
    const CBm3File* pFile;
    const Bm3FileNode* pNode;
    const Bm3StageList* pInitStages;        // null: no stages
    const Bm3StageList* pUpdateStages;
    Bm3EmitterCopy* pCopies;
    u32 uCopyCount;
    Bm3Particle* pParticles;
    u32 uParticleCapacity;
    u32* puLiveIndices;                     // uParticleCapacity entries
    u32 uLiveCount;
    Bm3Rand random;
    Bm3OwnerVariant eOwnerVariant;
    Bm3OwnerTransformFn ownerTransform;     // null: position 0, identity rotation, scale 1
    Bm3OwnerBasisFn ownerBasis;             // null: the identity basis
    const void* pModel;
    const void* const* ppTargetModels;
    u8 uEnded;
};

// Lifetime of a new particle in ticks from one draw (see above).
s32 Bm3DrawLifetime(u32 uDraw, s32 iBase, s32 iRange);

// Spawns n particles of a copy; pfBirthOffsets (time units from the start
// of the step to each birth) may be null for births at the step's start.
void Bm3SpawnParticles(Bm3ParticleSet* pSet, Bm3EmitterCopy* pCopy, u32 n, const f32* pfBirthOffsets,
                       s32 iLifetimeBase, s32 iLifetimeRange, bool bLooping);

// One update step over every copy; adds the live count to the frame's total.
void Bm3UpdateParticles(Bm3ParticleSet* pSet, Bm3StepParams* pFrame);
