// The strip draw loops of node type 7. Each draws every copy with two or
// more live points as one strip (its points oldest first, each a vertex
// pair), joins consecutive strips with degenerate vertices, and appends one
// never-merged record (kind 3, triangle strip) for the whole instance. The
// copy draw list runs once per strip before its points; the smooth loops
// also subdivide sharply turning segments (bm3_strip_vertex.h).
//
// A loop draws everything or nothing: it first checks that the vertex
// buffer holds the instance's worst case (plain: 2 per point and 2 per
// join; smoothed: plus 198 per segment) and that a record fits; when not,
// the draw pass is left unchanged.
#pragma once

#include "effect/runtime/bm3_emitter.h"

// Placement a (copies owned by parent particles, whose colour and alpha are
// inherited) and b (copies owned by a transform; the owner colour is white).
void Bm3DrawStripsOnParticles(Bm3DrawContext* pContext, void* pState);
void Bm3DrawStripsOnRoot(Bm3DrawContext* pContext, void* pState);
void Bm3DrawSmoothStripsOnParticles(Bm3DrawContext* pContext, void* pState);
void Bm3DrawSmoothStripsOnRoot(Bm3DrawContext* pContext, void* pState);

// The loop of a strip instance: smoothed when its node's smoothAngle is
// above 0, in its placement. The per-particle order flag plays no part.
Bm3Runner Bm3SelectStripDrawLoop(const Bm3EmitterState* pState, Bm3Placement ePlace);
