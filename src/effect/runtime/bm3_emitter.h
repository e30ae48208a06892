// The runtime side of the emitter nodes (types 2, 3, 4, 6 and 7): one
// design for every kind and both placements (below the root: one slot;
// below a generator node: one slot per particle the generator can hold).
//
// A node's state (Bm3EmitterState) is carved from the instance block with
// its slots, particles, drawn list and stage data by CreateEmitter, in the
// sizes MeasureEmitter counted; nothing is allocated while the effect plays.
// What differs between the kinds (their record fields, stage lists, render
// block and vertex writer) comes from the kind's services (Bm3EmitterKind),
// registered per node type. A node type without a registered kind measures
// as inert. Each slot keeps its particles in a ring of its own range of the
// particle array; the per-frame walks visit the live window of each ring,
// oldest first.
//
// Sizes are checked in 64 bits: a capacity, particle total or block size
// past 32 bits makes the measure answer inert and the creation fail.
#pragma once

#include "base/types.h"
#include "effect/emitter/bm3_parent_transform.h"
#include "effect/runtime/bm3_draw_batch.h"
#include "effect/runtime/bm3_emission.h"
#include "effect/runtime/bm3_node.h"
#include "effect/stage/bm3_stage.h"

struct Bm3EmitterState;
struct Bm3Root;

// A slot: one independent copy of the emitter.
struct Bm3EmitterSlot {
    Bm3EmissionTimer timer;
    const void* pParent;        // the Bm3Root, or the generator's Bm3OwnerRecord
    s32 iStartDelay;            // ticks; negative while the slot waits
    u32 uDrawnCount;            // its particles listed for drawing this frame
    u32 uRingHead;              // one past the newest particle
    u32 uRingBase;
    u32 uRingEnd;
    u32 uEmittedCount;          // since the slot started
};

// Particles the slot's ring holds (0 for a slot with no ring).
inline u32 Bm3SlotRingLength(const Bm3EmitterSlot& slot)
{
    return slot.uRingEnd > slot.uRingBase ? slot.uRingEnd - slot.uRingBase : 0;
}

// Kind 7's slot: the slot's own strip record follows the common fields.
struct Bm3StripSlot : Bm3EmitterSlot {
    s32 iStripLifetime;         // ticks
    s32 iStripAge;              // ticks
    u8 uStripHold;
    u8 uStripLoop;
    u8 auPad[2];
    u8* pStripData;             // set by the kind's second initialisation
};

// Writes the vertices of the particle in the draw context at pDest and
// answers where the next particle's vertices go.
using Bm3VertexWriter = u8* (*)(Bm3StageDrawContext* pContext, u8* pDest, u32 uStride);
// A draw loop over a node's listed particles; also a deferred record's function.
using Bm3Runner = Bm3DeferredFunc;

// What the kinds share of a node's build: the node, its affectors and the
// header's step modes.
struct Bm3AffectorIterator {
    const CBm3File* pFile;
    const Bm3FileNode* pNode;
    u32 uFirstAffector;         // child index of the first affector (child count: none)
    u8 bStepModeA;
    u8 bStepModeB;
};

constexpr u32 BM3_KIND_WORDS = 31;

// The kind's own part of the state. The render block comes first: draw
// records point at it and the draw loops read its vertex stride and
// vertices per particle.
struct Bm3EmitterKindData {
    Bm3DrawDesc render;
    u32 auWords[BM3_KIND_WORDS];
};

// The services an emitter kind provides (one table per node type).
// Exactly what the kind's Init and InitSecond carve must be what Measure
// answers as extra bytes, in carve sizes (Bm3CarveSize per piece).
struct Bm3EmitterKind {
    // Counts the node in the context (uMeasuredEmitters, draw-record counts,
    // vertex bytes) and answers the node-area bytes it will carve; a node it
    // does not count is inert.
    u64 (*pfnMeasure)(Bm3CreateContext* pContext, const Bm3FileNode* pNode, u32 uSlotCount, u32 uParticleTotal);
    u32 (*pfnStageDataSize)(const Bm3AffectorIterator* pIter, const Bm3FileNode* pNode);
    void (*pfnStageCounts)(u32 auCounts[3], const Bm3AffectorIterator* pIter, const Bm3FileNode* pNode);
    void (*pfnStageFill)(Bm3StageList* apLists[3], const Bm3AffectorIterator* pIter, const Bm3FileNode* pNode);
    bool (*pfnInit)(Bm3CreateContext* pContext, const Bm3FileNode* pNode, Bm3EmitterKindData* pKindData,
                    u32 uParticleTotal);
    // Kinds 2, 3, 4, 6 with depthSort carve depthKeys and sortedIndices
    // here; kind 7 carves its per-slot strip data and lists.
    bool (*pfnInitSecond)(Bm3CreateContext* pContext, const Bm3FileNode* pNode, Bm3EmitterState* pState);
    Bm3VertexWriter (*pfnChooseWriter)(Bm3CreateContext* pContext, const Bm3FileNode* pNode,
                                       Bm3EmitterKindData* pKindData);
    // Vertex bytes of uSlots slots holding uParticles particles.
    u32 (*pfnDrawSize)(const Bm3FileNode* pNode, const Bm3EmitterKindData* pKindData, u32 uSlots, u32 uParticles);
    // Optional (null: none). The draw-loop choice of kinds 3, 4, 6 and 7;
    // null takes Bm3SelectDrawLoop.
    Bm3Runner (*pfnSelectRunner)(const Bm3EmitterState* pState, bool bDeferredDraw, Bm3Placement ePlace);
    // Kind 7: the slot's strip start and step, and the whole-node hook of
    // DrawDeferred (null: false, one deferred record per drawn particle).
    void (*pfnSlotStart)(Bm3EmitterSlot* pSlot, Bm3EmitterState* pState);
    void (*pfnSlotStep)(Bm3EmitterSlot* pSlot, Bm3UpdateContext* pContext, Bm3StageUpdateContext* pStage,
                        Bm3EmitterState* pState);
    bool (*pfnDeferredHook)(Bm3DrawContext* pContext, Bm3EmitterState* pState);
};

// The node's spawn transform: position, rotation (quaternion) and scale of
// the slot's parent at the emission.
using Bm3SpawnTransformFn = void (*)(f32 afPosition[3], f32 afRotation[4], f32 afScale[3],
                                     const Bm3EmitterState* pState, const void* pParent);

struct Bm3EmitterState {
    Bm3VertexWriter drawFunction;
    Bm3SpawnTransformFn parentTransform;
    Bm3ParentMatrixFn parentMatrixFn;
    Bm3Runner runner;
    Bm3StageList* stageLists[3];        // init, update, draw; null: none
    Bm3EmitterKindData kindData;
    const Bm3FileNode* node;            // null: inert
    const void* model;
    const void** affectorModels;
    Bm3EmitterSlot* slots;              // slotCount slots of uSlotStride bytes
    Bm3Particle* particles;
    u32* drawnIndices;
    f32* depthKeys;                     // with depthSort only
    u32* sortedIndices;                 // with depthSort only
    Bm3Rand random;
    u32 slotCount;
    u32 particleTotal;
    u32 activeSlots;
    u32 drawnCount;
    u32 nextSlot;
    u8 finished;
    // Fixed at creation.
    Bm3Placement ePlace;
    const CBm3File* pFile;
    const Bm3EmitterKind* pKind;
    Bm3EmissionSettings settings;
    u32 uSlotStride;
    u32 uPerSlot;                       // ring length of each slot
    u32 uFirstAffector;
    u8 uDepthSort;
    u32 uAffectorModelCount;
    Bm3ParentEvalFn pfnParentEval;      // below a generator node
    Bm3ParentCopyFn pfnParentCopy;      // below the root
    const Bm3GeneratorEval* pParentEval;
};

// ---- Kinds ----

// Installs the services of an emitter node type (null removes them) and
// answers the previous ones; null and nothing changed for other types.
const Bm3EmitterKind* Bm3SetEmitterKind(u32 uType, const Bm3EmitterKind* pKind);
const Bm3EmitterKind* Bm3GetEmitterKind(u32 uType);
bool Bm3IsEmitterType(u32 uType);

// The per-type operations of the emitter node types (the node switch's rows).
const Bm3NodeTypeOps* Bm3EmitterNodeOps();

// ---- Record fields beyond the emission settings ----

struct Bm3EmitterFields {
    u32 uDepthSort;             // 0: none (kind 7)
    u32 uFixedSeed;
    u32 uUseFixedSeed;
    u32 uModelSource;
    u32 uDrawPriority;          // f32
};
// False for a type that is not an emitter kind.
bool Bm3GetEmitterFields(u32 uType, Bm3EmitterFields* pOut);
constexpr u32 BM3_EMITTER_MODEL_NAME = 48;
constexpr u32 BM3_AFFECTOR_SOURCE = 100;
constexpr u32 BM3_AFFECTOR_MODEL_NAME = 48;

// ---- Creation ----

s64 MeasureEmitter(const Bm3FileNode* pNode, Bm3CreateContext* pContext);
bool CreateEmitter(Bm3EmitterState* pState, const Bm3FileNode* pNode, Bm3CreateContext* pContext,
                   Bm3Placement ePlace);
void ResetEmitter(Bm3EmitterState* pState);
// The model registered under a name in a gather node's model array; null
// when the name is empty, the array is missing or no entry has its key.
const void* Bm3FindModel(const Bm3GatherNode* pGather, const char* pszName);

// ---- Slots ----

Bm3EmitterSlot* Bm3EmitterSlotAt(const Bm3EmitterState* pState, u32 i);
void Attach(Bm3EmitterState* pState, const void* pParent);
void SpawnParticles(void* pState, void* pSlot, Bm3UpdateContext* pContext, u32 uCount);
u32 GetDuration(const Bm3FileNode* pNode, Bm3CreateContext* pContext);

// ---- Frame operations ----

void Bm3EmitterSpawn(Bm3EmitterState* pState, Bm3UpdateContext* pContext);
void Bm3EmitterUpdate(Bm3EmitterState* pState, Bm3UpdateContext* pContext);
void Bm3EmitterDraw(Bm3EmitterState* pState, Bm3DrawContext* pContext);
void Bm3EmitterDrawDeferred(Bm3EmitterState* pState, Bm3DrawContext* pContext);
bool Bm3EmitterIsFinished(const Bm3EmitterState* pState);
void Bm3EmitterResume(Bm3EmitterState* pState);

// ---- The parent a slot follows ----

// Position, rotation, scale and basis of a slot's parent, and whether it is live.
struct Bm3ParentView {
    const f32* pfScale;
    const f32* pfRotation;
    const f32* pfPosition;
    const f32* pfBasis;
    const f32* pfColor;         // rgba; null below the root (white)
    f32 fStartOffset;           // frames of the step before the parent was born
    bool bLive;
};
Bm3ParentView Bm3ViewParent(const Bm3EmitterState* pState, const void* pParent);
