// The strip emitter (node type 7). Its particles are born, aged and moved
// like every kind's, but each emitter copy strings its live particles, in
// birth order, into one strip: every point yields a vertex pair, and the
// strips of all copies of an instance form one triangle strip drawn with
// one record (bm3_draw_loop_strip.h).
//
// Each copy (Bm3StripCopy) also has a lifetime, an age and a stage-data
// block of its own; the copy lists (Bm3StripCopyStages, reached through the
// kind data) animate the strip's two texture layers over the copy's age.
// Copies always loop: their age ratio runs from 0 to 1 and starts over.
//
// Calling order at creation (the runtime's CreateEmitter): particle slot
// bytes, counts and lists, Bm3StripInitRender, Bm3StripSetupCopyStages,
// Bm3StripGetVertexWriter, then the draw-loop choice. Bm3StripEstimate
// counts exactly what the last three carve from the node area.
#pragma once

#include "effect/emitter/bm3_strip_record.h"
#include "effect/emitter/bm3_strip_tables.h"
#include "effect/runtime/bm3_emitter.h"

// The emitter copy of node type 7: the common copy fields, then the copy's
// lifetime, age, held and looping flags and its stage-data block.
using Bm3StripCopy = Bm3StripSlot;

// The copy lists: init, update, draw (null: none).
struct Bm3StripCopyStages {
    Bm3StageList* apLists[3];
};

// The copy lists of an instance (kept in the kind data); null when the
// render block was never set up.
Bm3StripCopyStages* Bm3StripGetCopyStages(const Bm3EmitterKindData* pKindData);
// Whether the instance's node smooths its strips (set with the render block).
bool Bm3StripKindIsSmoothed(const Bm3EmitterKindData* pKindData);

// Vertex-buffer vertices of C copies holding N points: two per point and
// two per join, plus, when smoothed, up to 99 subpoints (198 vertices) for
// each of the N / C - 1 segments of every copy. 0 for no copy or no point.
u64 Bm3StripVertexBudget(bool bSmoothed, u32 uCopies, u32 uPoints);

u64 Bm3StripEstimate(Bm3CreateContext* pContext, const Bm3FileNode* pNode, u32 uCopies, u32 uPoints);
// Budget x the render block's stride (saturated at 32 bits).
u32 Bm3StripVertexBytes(const Bm3FileNode* pNode, const Bm3EmitterKindData* pKindData, u32 uCopies, u32 uPoints);
bool Bm3StripInitRender(Bm3CreateContext* pContext, const Bm3FileNode* pNode, Bm3EmitterKindData* pKindData,
                        u32 uParticleTotal);
bool Bm3StripSetupCopyStages(Bm3CreateContext* pContext, const Bm3FileNode* pNode, Bm3EmitterState* pState);
// The plain writer of the node's layer count (the smooth loops take the
// smoothing writer of the same count themselves).
Bm3VertexWriter Bm3StripGetVertexWriter(Bm3CreateContext* pContext, const Bm3FileNode* pNode,
                                        Bm3EmitterKindData* pKindData);
// Links the instance's draw-resource request (kind 5) at the end of the
// resource list; null, with nothing linked, when the render area cannot
// hold both its link and its record.
Bm3MaterialDesc* Bm3StripAddDrawResource(Bm3CreateContext* pContext, const Bm3FileNode* pNode, u8 uPayload);

// Starts a copy for a new owner: draws its lifetime (whole time units,
// at least one), sets its age to 0 and runs the copy init list.
void Bm3StripCopyStart(Bm3EmitterSlot* pCopy, Bm3EmitterState* pState);
// Ages a copy by its step and runs the copy update list at its age ratio.
void Bm3StripCopyUpdate(Bm3EmitterSlot* pCopy, Bm3UpdateContext* pContext, Bm3StageUpdateContext* pStage,
                        Bm3EmitterState* pState);
// Queues the instance as one deferred entry (depth 0, the node's sortKey);
// always true: the instance gets no per-particle entries.
bool Bm3StripQueueDraw(Bm3DrawContext* pContext, Bm3EmitterState* pState);

const Bm3EmitterKind& Bm3StripKind();
