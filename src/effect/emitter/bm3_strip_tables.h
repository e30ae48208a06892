// The stage lists of the strip emitter (node type 7). Two sets:
//
//   particle lists (every strip point):
//     init:   inherit, shape, size, rotation, position, motion modules, alpha, colour
//     update: inherit, size, rotation, position, motion modules, alpha, colour
//     draw:   inherit, size, rotation, position, motion modules, strip side
//             (always one), alpha, alpha inheritance, colour, colour inheritance
//   copy lists (each strip as a whole, over the copy's own stage data):
//     init, update: pattern, flip, UV translation, UV rotation, UV scale,
//                   layer colour, layer alpha (each layer 0, then layer 1)
//     draw:         the first five pairs, the UV matrix of layer 0 and of
//                   layer 1 (always one each), layer colour and alpha pairs
//
// A selector of 0, or one whose table row has no stage for the list, adds
// nothing. Counting, sizing and filling walk the same order, so they cannot
// disagree. Every stage of layer n reads only layer n's record fields.
#pragma once

#include "effect/emitter/bm3_module_table.h"
#include "effect/runtime/bm3_emitter.h"

enum Bm3StripSideMode : u32 {
    BM3_STRIP_SIDE_ROTATED = 1,
    BM3_STRIP_SIDE_ROTATED2 = 2,
    BM3_STRIP_SIDE_VIEW = 3,
    BM3_STRIP_SIDE_VIEW_UNSCALED = 4,
    BM3_STRIP_SIDE_CAMERA = 5,
    BM3_STRIP_SIDE_CAMERA_UNSCALED = 6,
    BM3_STRIP_SIDE_EYE = 7,
    BM3_STRIP_SIDE_EYE_UNSCALED = 8,
};

// The side mode from stripFacing, stripFacingTarget and the header's
// orientation flags A (byte 78) and B (byte 79) the iterator carries.
Bm3StripSideMode Bm3StripChooseSideMode(const Bm3AffectorIterator* pIter, const Bm3FileNode* pNode);
// The side stage of a mode (null past 1..8).
Bm3StageFunc Bm3StripSideStage(u32 uMode);
// A layer's uvMatrixMode: 1 + 2 (no translation) + 1 (no rotation) + 4 (no scale).
u32 Bm3StripUvMatrixMode(const Bm3AffectorIterator* pIter, const Bm3FileNode* pNode, u32 uLayer);

// ---- Particle lists ----
void Bm3StripCountParticleStages(u32 auCounts[3], const Bm3AffectorIterator* pIter, const Bm3FileNode* pNode);
u32 Bm3StripParticleSlotBytes(const Bm3AffectorIterator* pIter, const Bm3FileNode* pNode);
void Bm3StripBuildParticleStages(Bm3StageList* apLists[3], const Bm3AffectorIterator* pIter,
                                 const Bm3FileNode* pNode);

// ---- Copy lists ----
void Bm3StripCountCopyStages(u32 auCounts[3], const Bm3AffectorIterator* pIter, const Bm3FileNode* pNode);
u32 Bm3StripCopySlotBytes(const Bm3AffectorIterator* pIter, const Bm3FileNode* pNode);
void Bm3StripBuildCopyStages(Bm3StageList* apLists[3], const Bm3AffectorIterator* pIter, const Bm3FileNode* pNode);

// The type-7 tables of the families whose fields lie elsewhere in this
// record than in other node types' (null for another family); layer
// families give layer uLayer's table. Registered in Bm3GetModuleTable.
const Bm3ModuleTable* Bm3StripModuleTable(Bm3ModuleFamily eFamily, u32 uLayer);
