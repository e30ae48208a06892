// The draw loops of the particle emitters of node types 2, 3 and 4: they
// turn a node's particles listed by the last update into vertices in the
// draw pass's vertex buffer (through the node's vertex writer) and append
// draw records for the renderer.
//
//   plain:        every listed particle, slot by slot in list order; one record.
//   depth-sorted: the listed particles ordered by view depth (ascending);
//                 one record with the node's draw priority as its key.
//   per-particle: the one particle the draw context's value names (the
//                 effect orders every particle itself); one record, key 0.
// Each comes in the two placements: below a generator node the slot's
// parent particle gives its colour and alpha to inherit; below the root
// the parent colour is white.
//
// A loop draws all of its particles or nothing: when the vertex buffer is
// missing or cannot hold them, or the record buffer is full, the draw pass
// is left unchanged. Every listed index and slot is checked against the
// node's arrays. The draw context's eye is the camera position (the
// inverse view's translation); the corner colours start at white on every
// call, so a node whose draw list sets none draws white.
#pragma once

#include "effect/runtime/bm3_emitter.h"
#include "effect/runtime/bm3_root.h"

// Sorts uCount record indexes in place, ascending by pfKeys[index]: comb
// sort with the gap shrinking by 10/13 (0 becomes 1; 9 and 10 become 11);
// equal keys keep no guaranteed order.
void Bm3DepthCombSort(u32* puIndices, u32 uCount, const f32* pfKeys);

void Bm3DrawParticlesOnParticles(Bm3DrawContext* pContext, void* pState);
void Bm3DrawParticlesOnRoot(Bm3DrawContext* pContext, void* pState);
void Bm3DrawSortedParticlesOnParticles(Bm3DrawContext* pContext, void* pState);
void Bm3DrawSortedParticlesOnRoot(Bm3DrawContext* pContext, void* pState);
void Bm3DrawOneParticleOnParticles(Bm3DrawContext* pContext, void* pState);
void Bm3DrawOneParticleOnRoot(Bm3DrawContext* pContext, void* pState);

// The loop of a node of type 2, 3 or 4: per-particle when the effect draws
// in per-particle order, else depth-sorted when the node asks for it, else
// plain; each in the node's placement.
Bm3Runner Bm3SelectDrawLoop(const Bm3EmitterState* pState, bool bPerParticleOrder, Bm3Placement ePlace);
// Bm3SelectDrawLoop's choice with a kind's own plain loops in place of the
// plain loop on the root and on particles.
inline Bm3Runner Bm3SelectDrawLoopWith(const Bm3EmitterState* pState, bool bPerParticleOrder, Bm3Placement ePlace,
                                       Bm3Runner pfnOnRoot, Bm3Runner pfnOnParticles)
{
    const Bm3Runner runner = Bm3SelectDrawLoop(pState, bPerParticleOrder, ePlace);
    if (runner == Bm3DrawParticlesOnRoot) {
        return pfnOnRoot;
    }
    if (runner == Bm3DrawParticlesOnParticles) {
        return pfnOnParticles;
    }
    return runner;
}

// Owner setup of a copy for a draw loop: the colour and alpha to inherit
// (from the owner particle below a generator node when bParticles, else
// white) with the node's inheritance factors and mode, the parent
// position, rotation and scale pointers, and the parent basis (written to
// afBasis when the node has a basis function).
void Bm3SetDrawOwner(const Bm3EmitterState* pState, const Bm3EmitterSlot* pSlot, const Bm3DrawContext* pDraw,
                     bool bParticles, f32 fColorInheritance, f32 fAlphaInheritance, s32 iAlphaInheritMode,
                     Bm3StageDrawContext* pContext, f32 afBasis[9]);

// Node-type parameters of these loops.
struct Bm3DrawLoopParams {
    u32 uRecordKind;
    u32 uDepthSort;             // u8
    u32 uSortKey;               // f32
    u32 uAlphaInheritance;      // f32
    u32 uColorInheritance;      // f32
    u32 uAlphaInheritMode;      // s32
};
// False for a node type these loops do not draw.
bool Bm3GetDrawLoopParams(u32 uType, Bm3DrawLoopParams* pOut);

// What a loop reads of a node, checked once per call.
struct Bm3DrawLoopFrame {
    Bm3EmitterState* s;
    Bm3DrawContext* d;
    Bm3DrawLoopParams params;
    u32 uBytesPerParticle;
    u32 uPerSlot;               // particles per slot: the slot of record k is k / uPerSlot
    f32 fColorInheritance;
    f32 fAlphaInheritance;
    s32 iAlphaInheritMode;
    bool bParticles;            // below a generator node: inherit the parent's colour
};

// The plain loop around a per-particle step of its caller's (the stage
// lists' own, or a kind's that does the same work without them): opened
// (false, and nothing written, when the node cannot be drawn or the vertex
// or record buffer has no room for every listed particle) with the context
// prepared; each slot's owner set into the context; closed with its record.
// The walk calls step.Slot(context) after each slot's owner is set and
// pDest = step.Particle(k, pDest, &context) for each listed record k.
bool Bm3OpenPlainLoop(Bm3DrawContext* pDraw, void* pState, bool bParticles, Bm3DrawLoopFrame* pFrame,
                      Bm3StageDrawContext* pContext);
void Bm3DrawLoopFrameOwner(const Bm3DrawLoopFrame& frame, const Bm3EmitterSlot* pSlot, Bm3StageDrawContext* pContext,
                           f32 afBasis[9]);
void Bm3ClosePlainLoop(const Bm3DrawLoopFrame& frame, u32 uFirst, u32 uDrawn);

template <class Step>
inline void Bm3WalkPlainLoop(const Bm3DrawLoopFrame& L, Bm3StageDrawContext* c, Step& step)
{
    Bm3EmitterState* s = L.s;
    Bm3DrawContext* d = L.d;
    const u32 uFirst = d->uVertexFill;
    u32 uNext = 0;
    u32 uDrawn = 0;
    f32 afBasis[9];
    const u32* const puDrawn = s->drawnIndices;
    const u32 uDrawnCount = s->drawnCount;
    const u32 uTotal = s->particleTotal;
    const u32 uBytes = L.uBytesPerParticle;
    for (u32 i = 0; i < s->activeSlots; ++i) {
        const Bm3EmitterSlot* pSlot = Bm3EmitterSlotAt(s, i);
        if (pSlot == nullptr || pSlot->uDrawnCount == 0) {
            continue;
        }
        Bm3DrawLoopFrameOwner(L, pSlot, c, afBasis);
        step.Slot(*c);
        u32 uFill = d->uVertexFill;
        u8* pDest = d->pVertexMemory + uFill;
        const u32 uSlotDrawn = pSlot->uDrawnCount;
        for (u32 j = 0; j < uSlotDrawn && uNext < uDrawnCount; ++j) {
            const u32 k = puDrawn[uNext++];
            if (k >= uTotal) {
                continue;
            }
            pDest = step.Particle(k, pDest, c);
            uFill += uBytes;
            ++uDrawn;
        }
        d->uVertexFill = uFill;
    }
    Bm3ClosePlainLoop(L, uFirst, uDrawn);
}

// A kind's own plain loop: the step makeStep() returns walked over the plain
// loop when the node's draw list has a plan (bPlanned), else the draw list
// run by the shared plain loop on particles or on the root.
template <typename MakeStep>
inline void Bm3DrawPlannedOrList(Bm3DrawContext* d, void* pState, bool bParticles, bool bPlanned, MakeStep makeStep)
{
    if (!bPlanned) {
        if (bParticles) {
            Bm3DrawParticlesOnParticles(d, pState);
        } else {
            Bm3DrawParticlesOnRoot(d, pState);
        }
        return;
    }
    Bm3DrawLoopFrame L{};
    Bm3StageDrawContext c{};
    if (!Bm3OpenPlainLoop(d, pState, bParticles, &L, &c)) {
        return;
    }
    auto step = makeStep();
    Bm3WalkPlainLoop(L, &c, step);
}

// What every loop does alike (the model particle loops share it): the draw
// context prepared for a node (camera eye, white corner colours), one
// particle's reset, and the owner of a slot (inherited colour and alpha
// factors, parent pointers, the parent basis in afBasis).
struct Bm3DrawOwnerFactors {
    f32 fColorInheritance;
    f32 fAlphaInheritance;
    s32 iAlphaInheritMode;
    bool bParticles;            // below a generator node: inherit the parent's colour
};
void Bm3DrawLoopPrepare(Bm3StageDrawContext* pContext, Bm3EmitterState* pState, Bm3DrawContext* pDraw);
void Bm3DrawLoopResetParticle(Bm3StageDrawContext* pContext);
void Bm3DrawLoopSetOwner(Bm3StageDrawContext* pContext, Bm3EmitterState* pState, Bm3DrawContext* pDraw,
                         const Bm3EmitterSlot* pSlot, const Bm3DrawOwnerFactors& factors, f32 afBasis[9]);
