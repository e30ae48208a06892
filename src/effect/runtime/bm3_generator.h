// The generator node (type 0): particles that are never drawn, each a moving
// frame of reference (scale, rotation, position, a 3 x 3 matrix and a
// colour) animated by the node's stage lists. Every node below a generator
// runs one slot per generator particle: when a generator particle is born,
// each child starts a slot that follows it.
//
// The state, its slots, its particles, their stage data and its stage lists
// are carved from the instance block by CreateGenerator in the pieces
// MeasureGenerator counted; nothing is allocated while the effect plays.
// A generator hangs under the root (one slot) or under another generator's
// particles (one slot per particle the parent can hold); its children are
// always in the generator placement.
//
// Sizes. The capacity per slot c comes from the emission settings; a slot
// holds perSlot = max(1, trunc(c x capacity scale)) particles. The measure
// reserves max(trunc(c x slots x scale), slots x perSlot) so the creation
// never takes more than was measured.
//
// Index bookkeeping. A generator (or a sub-effect reference) records in the
// create context's span table how many size-table indices its subtree took
// in the measure pass; a creation that builds the node empty skips exactly
// that many, and one that builds it checks that its subtree took the same
// number (a mismatch fails the build).
#pragma once

#include "base/types.h"
#include "effect/emitter/bm3_parent_transform.h"
#include "effect/runtime/bm3_emission.h"
#include "effect/runtime/bm3_emitter.h"
#include "effect/runtime/bm3_node.h"
#include "effect/stage/bm3_stage.h"

struct Bm3GeneratorState;

// A generator particle. The owner record comes first: child nodes read a
// generator particle as their parent record through it (its uEnabled byte
// is the particle's alive byte).
struct Bm3GeneratorParticle {
    Bm3OwnerRecord record;
    const Bm3GeneratorState* owner;
    const void* parent;         // the slot's parent: a Bm3GeneratorParticle, or the Bm3Root
    u8 dead;
    u8 born;
};
static_assert(offsetof(Bm3GeneratorParticle, record) == 0);

// The transform newborn particles are spawned in, from the slot's parent.
using Bm3GeneratorSpawnFn = void (*)(f32 afPosition[3], f32 afRotation[4], f32 afScale[3],
                                     Bm3GeneratorState* pState, const void* pParent);

// Record fields of type 0 beyond the emission settings.
constexpr u32 BM3_GEN_MODEL_NAME = 48;
constexpr u32 BM3_GEN_LIFETIME_MODE = 196;
constexpr u32 BM3_GEN_ALPHA_WEIGHT = 212;
constexpr u32 BM3_GEN_COLOR_WEIGHT = 216;
constexpr u32 BM3_GEN_MODEL_SOURCE = 296;

struct Bm3GeneratorState {
    Bm3GeneratorSpawnFn parentTransform;
    Bm3ParentMatrixFn parentMatrixFn;   // null: the parent's own matrix
    const Bm3FileNode* node;
    Bm3NodeList* children;              // null without runtime children
    Bm3StageList* stageLists[3];        // init, update, draw preparation; null: none
    Bm3Rand random;
    u32 placement;                      // 1 under a generator particle, 0 under the root
    u8* scratch;                        // one particle's stage data (parent evaluations)
    u32 stageBytes;
    const void* model;
    const void** affectorModels;
    u32 uAffectorModelCount;            // entries of affectorModels
    Bm3EmitterSlot* slots;
    Bm3GeneratorParticle* particles;
    u32 slotCount;
    u32 particleTotal;
    u32 activeSlots;
    u32 liveCount;
    u32 nextSlot;
    u8 finished;
    // Fixed at creation.
    u8 empty;                           // created empty: every operation skips it
    const CBm3File* pFile;
    Bm3EmissionSettings settings;
    u32 uPerSlot;
    u32 uFirstAffector;
    u32 uLifetimeMode;
    f32 fAlphaWeight;
    f32 fColorWeight;
    Bm3ParentEvalFn pfnParentEval;      // under a generator particle
    Bm3ParentCopyFn pfnParentCopy;      // under the root
    const Bm3GeneratorEval* pParentEval;
    Bm3GeneratorEval eval;              // this node as its children's parent evaluation
    Bm3OwnerTransform rootTransform;    // the root's transform as of the last step (root placement)
    f32 afCamera[16];                   // the camera matrix of the last step, for the evaluation
};

// The per-type operations of node type 0 (the node switch's row).
const Bm3NodeTypeOps* Bm3GeneratorNodeOps();

// ---- Creation ----

s64 MeasureGenerator(const Bm3FileNode* pNode, Bm3CreateContext* pContext);
bool CreateGenerator(Bm3GeneratorState* pState, const Bm3FileNode* pNode, Bm3CreateContext* pContext,
                     Bm3Placement ePlace);
// Entries, then header, of each list whose count is not 0 (others null);
// false when a carve fails.
bool Bm3AllocStageLists(Bm3StageList* apLists[3], Bm3CreateContext* pContext, const u32 auCounts[3]);
// Particles per slot and the particle total the measure reserves for uSlots slots.
u32 Bm3GeneratorPerSlot(u32 uCapacity, f32 fCapacityScale);
u64 Bm3GeneratorMeasuredTotal(u32 uCapacity, u32 uSlots, f32 fCapacityScale);

// Seeds the random source (fixed seed, or the placement's counter) and
// forgets every slot.
void Bm3GeneratorSeed(Bm3GeneratorState* pState);
// The spawn transforms of the two placements (the root's copy, or the
// evaluation of the parent generator particle); neutral when not chosen.
void Bm3GeneratorSpawnFromRoot(f32 afPosition[3], f32 afRotation[4], f32 afScale[3], Bm3GeneratorState* pState,
                               const void* pParent);
void Bm3GeneratorSpawnFromGenerator(f32 afPosition[3], f32 afRotation[4], f32 afScale[3],
                                    Bm3GeneratorState* pState, const void* pParent);

// ---- Slots ----

void AttachGenerator(Bm3GeneratorState* pState, const void* pParent);
void SpawnGeneratorParticles(void* pState, void* pSlot, Bm3UpdateContext* pContext, u32 uCount);
u32 GetGeneratorDuration(const Bm3FileNode* pNode, Bm3CreateContext* pContext);

// ---- Frame operations ----

void Bm3GeneratorSpawn(Bm3GeneratorState* pState, Bm3UpdateContext* pContext);
void Bm3GeneratorUpdate(Bm3GeneratorState* pState, Bm3UpdateContext* pContext);
void Bm3GeneratorDraw(Bm3GeneratorState* pState, Bm3DrawContext* pContext);
void Bm3GeneratorDrawDeferred(Bm3GeneratorState* pState, Bm3DrawContext* pContext);
void Bm3GeneratorReset(Bm3GeneratorState* pState);
bool Bm3GeneratorIsFinished(const Bm3GeneratorState* pState);

// ---- Subtree walks ----

void Bm3GeneratorResume(Bm3GeneratorState* pState);
void Bm3GeneratorRelease(Bm3GeneratorState* pState);
u32 Bm3GeneratorCountCapacity(const Bm3GeneratorState* pState);
u32 Bm3GeneratorCountLive(const Bm3GeneratorState* pState);

// Skipping and checking a subtree's indices in the create pass (shared
// with the sub-effect reference): uIndex is the node's own index.
bool Bm3SkipSubtreeIndices(Bm3CreateContext* pContext, u32 uIndex);
bool Bm3SubtreeIndicesMatch(Bm3CreateContext* pContext, u32 uIndex);
// Records the indices taken since uIndex in the measure pass.
void Bm3RecordSubtreeIndices(Bm3CreateContext* pContext, u32 uIndex);
