// The contract between emitter kinds and stage functions. A particle has no
// code of its own: its emitter's kind builds three lists of stage functions
// once (init: run at birth; update: run every step; draw: run while drawn),
// and every stage reads and writes the shared context of the list that runs
// it and the particle's stage-data block.
//
// Slot rule: the block is a run of slots in the order of the init list's
// stages. Each stage reads and writes only its own slot at `uCursor` and
// adds exactly its slot's size to the cursor, in every list, also when it has
// nothing to do there (the skip stages exist for that), so the three lists
// stay on the same slots. A motion-module stage also moves `uModule` on to
// the next motion module of the node; the runner puts it back on the first.
//
// Records here are the runtime's own (their sizeof is what the estimates
// count). Node records are read through the file index (CBm3File); the
// node's module list is its children in that index.
#pragma once

#include "base/types.h"
#include "effect/emitter/bm3_rand.h"
#include "effect/runtime/bm3_file.h"

struct Bm3StageContext;
struct Bm3CurveCache;
struct Bm3PassModules;

using Bm3StageFunc = void (*)(Bm3StageContext* pContext);

// A list of count stages (count is also its capacity). A null list runs nothing.
struct Bm3StageList {
    Bm3StageFunc* pStages;
    u32 uCount;
};

// Position, rotation, scale and basis of an emitter copy's owner.
struct Bm3OwnerTransform {
    f32 afScale[3];
    f32 afRotation[4];      // quaternion x, y, z, w
    f32 afPosition[3];
    f32 afMatrix[9];        // 3 x 3 basis, row by row
};

// A particle of an emitter whose particles own child emitter copies; also
// the owner record of a copy placed under a generator particle.
struct Bm3OwnerRecord {
    s32 iLifetime;          // ticks
    s32 iAge;               // ticks; 0 or less: not born
    u8 uHeld;
    u8 uLooping;
    u8 auPad[2];
    f32 fTimeOffset;        // time units of the step before its birth
    u8* pData;              // the particle's stage-data block
    Bm3OwnerTransform transform;
    f32 afColor[4];
    u8 uEnabled;
    // The generator particle this one was emitted under; null below the root.
    const Bm3OwnerRecord* pOwnerParent;
};

struct Bm3Particle {
    s32 iLifetime;          // ticks
    s32 iAge;               // ticks; 0 or less: not born within the running step
    u8 uHeld;               // alive after the age passes the lifetime
    u8 uLooping;            // the age wraps around the lifetime
    u8 auPad[2];
    f32 afPosition[3];      // world position as the last update left it
    u8* pData;              // stage-data block
};

// The span a particle's age runs over: its lifetime in ticks, or one time
// unit when the lifetime is 0 or less (so a looping age wraps within a span
// and the age ratio is always defined).
inline s32 Bm3LifeSpan(s32 iLifetime)
{
    return iLifetime > 0 ? iLifetime : static_cast<s32>(BM3_TICKS_PER_UNIT);
}

// The step record an update context's `pFrame` points at.
struct Bm3StepParams {
    f32 fDt;
    f32 fGlobalScale;
    f32 afTarget[3];
    u8 uZeroStep;
};

// Context head, common to the three lists.
struct Bm3StageContext {
    u8* pData;                      // the particle's stage-data block
    u32 uCursor;                    // byte offset of the next slot in pData
    u32 uParticle;                  // the particle's record index: its stable id (curve seeds)
    const CBm3File* pFile;
    const Bm3FileNode* pNode;       // the emitter node; its children are the module list
    u32 uModule;                    // child index of the current motion module (child count: none)
    Bm3CurveCache* pCurves = nullptr;   // the pass's curve views; null: looked up each time
    const Bm3PassModules* pModules = nullptr;   // the pass's module walk; null: looked up each time
};

struct Bm3StageInitContext : Bm3StageContext {
    Bm3Rand* pRandom;
    const f32* pfEmitterPos;        // owner at birth
    const f32* pfEmitterRot;
    const f32* pfEmitterScale;
    f32 afStartPos[3];              // written by the position stages
    f32 afEmitPos[3];               // the emit shape's offset; 0 before it
    f32 afEmitDir[3];               // the emit direction; (1, 1, 1) before it
    const void* pModel;             // model data of the mesh emit shapes
    const void* const* ppTargetModels;     // one per mesh-shape Target module, in child order
    u32 uTargetModelCount;
    u32 uTargetModelIndex;
    u32 uSerial;                    // particles the copy emitted before this one
};

struct Bm3StageUpdateContext : Bm3StageContext {
    Bm3Rand* pRandom;
    const Bm3StepParams* pFrame;
    f32 fDt;                        // this particle's step, time units
    Bm3Particle* pParticle;
    f32 fAgeRatio;                  // age / lifetime after this step's aging
    u8 uFirstUpdate;                // the particle's birth step
    const f32* pfNoRotation;        // four zero floats
    const f32* pfParentPos;
    const f32* pfParentRot;
    const f32* pfParentScale;
    const f32* pfParentMatrix;      // 3 x 3
    f32 afVelocity[3];
    f32* pfVelocitySlot;
    const f32* pfRotation;          // radians; a zero vector until a rotation stage
    f32 afScale[3];
    f32 afPosition[3];
    f32 afFrameScale[3];
    f32 afFrameTarget[3];
    f32 afColor[3];
    f32 fAlpha;
    // What the compose stages of a generator leave.
    const f32* pfCameraMatrix;      // 16 floats (axes, then position); null: identity
    f32 afWorldMatrix[9];           // rotation-scale, row by row
    f32 afWorldRotation[4];         // quaternion x, y, z, w
    f32 afWorldScale[3];
};

// One texture layer of the draw context (35 floats).
struct Bm3LayerState {
    f32 afUvRect[4];                // u, v, width, height
    f32 afUvMatrix[6];
    f32 afUvTrans[3];
    f32 afUvRot[3];
    f32 afUvScale[3];
    f32 afUvMatrix4[16];
};
static_assert(sizeof(Bm3LayerState) == 35 * sizeof(f32));

struct Bm3DrawContext;

struct Bm3StageDrawContext : Bm3StageContext {
    Bm3DrawContext* pTarget;        // the draw pass being filled
    const f32* pfTargetScale;
    const f32* pfNoRotation;
    const f32* pfParentPos;
    const f32* pfParentRot;
    const f32* pfParentScale;
    const f32* pfParentMatrix;
    f32 afSide[3];
    f32 afPosition[3];
    f32 afEye[3];
    f32 afRotation[3];
    f32 afSize[3];
    f32 afScale[3];
    f32 aafColor[4][4];             // per quad corner; kept between particles
    f32 aafLayerColor[2][4];
    f32 fAlpha;
    f32 afInheritColor[5];          // 1 - t, owner colour x t, then 1
    f32 fAlphaScale;
    f32 fAlphaBias;
    f32 fStripParam;
    Bm3LayerState aLayers[2];
    // Quad emitters: the four corners c0 (top left), c1 (bottom left), c2
    // (bottom right), c3 (top right), turned by the facing stage into
    // offsets from afPosition; the facing matrix it used (3 x 3, rows).
    f32 aafCorner[4][3];
    f32 afFacing[9];
    f32 afBasis[9];                 // model particles: the instance's axis rows, scale included
};

// ---- Lists ----

// Makes a list over an array of uCount entries (all cleared).
void Bm3InitStageList(Bm3StageList* pList, Bm3StageFunc* pArray, u32 uCount);
// Stores a stage at *puIndex and advances it; refused (false, and an assert
// in a debug build) past the list's count.
bool Bm3AppendStage(Bm3StageList* pList, u32* puIndex, Bm3StageFunc stage);
// Runs every stage of the list over the context (cursor from 0), then puts
// the module cursor back on the node's first motion module.
void Bm3RunStageList(const Bm3StageList* pList, Bm3StageContext* pContext);
// The same for a pass over many particles that keeps the node's first motion
// module itself and puts the module cursor back after each particle: the
// stages alone, without looking the first module up again.
inline void Bm3RunStages(const Bm3StageList* pList, Bm3StageContext* pContext)
{
    pContext->uCursor = 0;
    if (pList == nullptr) {
        return;
    }
    Bm3StageFunc* const pStages = pList->pStages;
    const u32 uCount = pList->uCount;
    for (u32 i = 0; i < uCount; ++i) {
        if (pStages[i] != nullptr) {
            pStages[i](pContext);
        }
    }
}

// The context of a node's initial list at a burst: the node and its first
// motion module, its random source, the spawn transform (position,
// rotation, scale) shared by the burst, no emit offset, the emit direction
// (1, 1, 1) and the node's models.
void Bm3BeginInitContext(Bm3StageInitContext* pContext, const CBm3File* pFile, const Bm3FileNode* pNode,
                         u32 uFirstModule, Bm3Rand* pRandom, const f32* pfPos, const f32* pfRot, const f32* pfScale,
                         const void* pModel, const void* const* ppTargetModels);

// Skip stages: only advance the slot cursor.
void Bm3StageSkip4(Bm3StageContext* pContext);
void Bm3StageSkip12(Bm3StageContext* pContext);
void Bm3StageSkip24(Bm3StageContext* pContext);
void Bm3StageSkip36(Bm3StageContext* pContext);
void Bm3StageSkip48(Bm3StageContext* pContext);

// ---- Motion modules (children of types 9 to 15) ----

bool Bm3IsMotionModuleType(u32 uType);
// The first motion module at or after child uFrom; the child count when none.
u32 Bm3NextMotionModuleFrom(const CBm3File* pFile, const Bm3FileNode* pNode, u32 uFrom);
u32 Bm3FirstMotionModule(const CBm3File* pFile, const Bm3FileNode* pNode);

// The children of one node and the next motion module after each, taken
// from the file index once for a pass: a motion-module stage of every
// particle then steps on without walking the children again. The file does
// not change under a pass, so the table gives what the index gives;
// children past its capacity are looked up each time.
struct Bm3PassModules {
    static constexpr u32 CAPACITY = 32;
    const CBm3File* pFile = nullptr;
    const Bm3FileNode* pNode = nullptr;
    u32 uCount = 0;                             // children held
    const Bm3FileNode* apChild[CAPACITY];       // GetChild(pNode, i)
    u32 auNext[CAPACITY];                       // Bm3NextMotionModuleFrom(pFile, pNode, i + 1)
};

// Fills the table for a node's pass (empty for a null file or node).
void Bm3FillPassModules(Bm3PassModules* pTable, const CBm3File* pFile, const Bm3FileNode* pNode);

// The context's current module record; moves uModule on to the next motion
// module (through the pass's table when it holds the child).
inline const Bm3FileNode* Bm3StepMotionModule(Bm3StageContext* c)
{
    const Bm3PassModules* t = c->pModules;
    const u32 i = c->uModule;
    if (t != nullptr && i < t->uCount && t->pNode == c->pNode && t->pFile == c->pFile) {
        c->uModule = t->auNext[i];
        return t->apChild[i];
    }
    const Bm3FileNode* m = c->pFile != nullptr ? c->pFile->GetChild(c->pNode, i) : nullptr;
    c->uModule = Bm3NextMotionModuleFrom(c->pFile, c->pNode, i + 1);
    return m;
}

// ---- Curve views of a pass ----

// The curve views the stages of one pass (an emitter's births or update
// step) asked for, each looked up in the file index once and handed out
// again for every later particle of the pass. A view is the same whenever
// it is looked up (the file does not change under a pass), so the cache
// changes no result; a full cache looks the rest up each time.
struct Bm3CurveCache {
    struct Entry {
        const Bm3FileNode* pNode;
        u32 uOffset;
        u32 uThree;         // 1: curve3 holds the view, else curve
        CBm3Curve curve;
        CBm3Curve3 curve3;
    };
    static constexpr u32 CAPACITY = 16;
    const CBm3File* pFile = nullptr;
    u32 uCount = 0;
    // The entry after the last one handed out: the stages of a list ask in
    // the same order for every particle, so this one is mostly the next asked.
    u32 uNext = 0;
    Entry aEntries[CAPACITY];
};

// An empty cache for views of pFile.
inline void Bm3ResetCurveCache(Bm3CurveCache* pCache, const CBm3File* pFile)
{
    pCache->pFile = pFile;
    pCache->uCount = 0;
    pCache->uNext = 0;
}

namespace bm3_stage_detail {

// The search past the guess: the cache's other entries, then a new entry
// looked up in the file index (null when the cache is full or missing).
Bm3CurveCache::Entry* FindCurveEntry(const Bm3StageContext* p, u32 uOffset, u32 uThree);

// The guess alone is inline: every stage of every particle asks, and after
// the pass's first particle the guess is mostly the entry asked for.
inline Bm3CurveCache::Entry* FindCurve(const Bm3StageContext* p, u32 uOffset, u32 uThree)
{
    Bm3CurveCache* pCache = p->pCurves;
    if (pCache != nullptr && pCache->pFile == p->pFile) {
        const u32 uGuess = pCache->uNext;
        if (uGuess < pCache->uCount) {
            Bm3CurveCache::Entry& e = pCache->aEntries[uGuess];
            if (e.pNode == p->pNode && e.uOffset == uOffset && e.uThree == uThree) {
                pCache->uNext = uGuess + 1 == pCache->uCount ? 0 : uGuess + 1;
                return &e;
            }
        }
    }
    return FindCurveEntry(p, uOffset, uThree);
}

}  // namespace bm3_stage_detail

// The node's curve at the record offset: GetCurve / GetCurve3 of the file
// index, through the pass's cache when the context has one.
inline CBm3Curve Bm3StageCurve(const Bm3StageContext* p, u32 uOffset)
{
    const Bm3CurveCache::Entry* e = bm3_stage_detail::FindCurve(p, uOffset, 0);
    return e != nullptr ? e->curve : p->pFile->GetCurve(p->pNode, uOffset);
}
inline CBm3Curve3 Bm3StageCurve3(const Bm3StageContext* p, u32 uOffset)
{
    const Bm3CurveCache::Entry* e = bm3_stage_detail::FindCurve(p, uOffset, 1);
    return e != nullptr ? e->curve3 : p->pFile->GetCurve3(p->pNode, uOffset);
}

// The same view handed to fn in place: the cache's own entry when it holds
// it (no copy of the view for every particle), else a looked-up one.
namespace bm3_stage_detail {
template <u32 THREE, class Fn>
inline void WithCurve(const Bm3StageContext* p, u32 uOffset, Fn fn)
{
    const Bm3CurveCache::Entry* e = FindCurve(p, uOffset, THREE);
    if constexpr (THREE != 0) {
        e != nullptr ? fn(e->curve3) : fn(p->pFile->GetCurve3(p->pNode, uOffset));
    } else {
        e != nullptr ? fn(e->curve) : fn(p->pFile->GetCurve(p->pNode, uOffset));
    }
}
}  // namespace bm3_stage_detail
template <class Fn>
inline void Bm3WithStageCurve(const Bm3StageContext* p, u32 uOffset, Fn fn)
{
    bm3_stage_detail::WithCurve<0>(p, uOffset, fn);
}
template <class Fn>
inline void Bm3WithStageCurve3(const Bm3StageContext* p, u32 uOffset, Fn fn)
{
    bm3_stage_detail::WithCurve<1>(p, uOffset, fn);
}

// The slot at the cursor as floats (blocks and slot sizes are multiples of 4 bytes).
inline f32* Bm3SlotFloats(Bm3StageContext* pContext)
{
    return reinterpret_cast<f32*>(pContext->pData + pContext->uCursor);
}
