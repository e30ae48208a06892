// The draw loops of model particles (node type 6). They write no vertices:
// per particle they run the draw list and fill the particle's instance
// record (world matrix, colour, UV transforms and layer colours of both
// texture layers) in the draw pass's buffer set, list the record's index in
// drawing order and end with one mesh draw record (a draw record of kind 4)
// that the renderer draws every mesh of the model from, once per listed
// index.
//
//   plain:        the listed particles slot by slot; one record, the node's sort key.
//   depth-sorted: the listed particles ordered by view depth; one record.
//   per-particle: the particle the pass's value names; its own mesh draw
//                 record and index entry, key 0.
// Each in the two placements (below a generator node the owner particle's
// colour and alpha are inherited, below the root white).
//
// Instance records stay at the particle's own index; only the index list
// carries the order. A node without a model block, a buffer set the block
// does not have, a particle or slot index outside the node, or a full
// record buffer draws nothing. Each particle's basis starts at zero, so a
// draw list without an orientation stage leaves the model invisible.
#pragma once

#include "effect/runtime/bm3_emitter.h"

void Bm3DrawModelParticlesOnParticles(Bm3DrawContext* pContext, void* pState);
void Bm3DrawModelParticlesOnRoot(Bm3DrawContext* pContext, void* pState);
void Bm3DrawOneModelParticleOnParticles(Bm3DrawContext* pContext, void* pState);
void Bm3DrawOneModelParticleOnRoot(Bm3DrawContext* pContext, void* pState);
void Bm3DrawSortedModelParticlesOnParticles(Bm3DrawContext* pContext, void* pState);
void Bm3DrawSortedModelParticlesOnRoot(Bm3DrawContext* pContext, void* pState);

// The loop of a node of type 6: per-particle with per-particle order, else
// depth-sorted when the node's depthSort byte is set, else plain.
Bm3Runner Bm3SelectModelDrawLoop(const Bm3EmitterState* pState, bool bPerParticleOrder, Bm3Placement ePlace);
