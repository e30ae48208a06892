// The sprite emitter (node type 3): camera-facing quads, turned about the
// view axis by the particle's Z rotation, with up to two texture layers.
//
// Layer count L: 0 without a first texture name; 1 when the second-layer
// flag is 0; else 2 with a second name and 0 without one. A vertex is
// position, packed colour and per layer a UV pair and the layer's colour
// and alpha: 16 + 24 L bytes, six vertices a particle (c0 c1 c2 c3 c0 c2).
//
// Lists (a module whose selector is 0 or whose row has no stage for the
// list is passed over; layer 1 before layer 2 at each place):
//   init:   inherit, shape, scale, rotation, translation, affectors,
//           UV anim, UV flip, UV trans, UV rot, UV scale, layer colour,
//           layer alpha, alpha, colour
//   update: inherit, scale, rotation, translation, affectors, UV anim,
//           UV flip, UV trans, UV rot, UV scale, layer colour, layer alpha,
//           alpha, colour
//   draw:   inherit, scale, rotation, translation, affectors, UV anim,
//           UV flip, UV trans, UV rot, UV scale, UV matrix 1 and 2 (always),
//           layer colour, layer alpha, alpha, alpha inheritance, colour,
//           colour inheritance
#pragma once

#include "effect/emitter/bm3_layer_kind.h"
#include "effect/emitter/bm3_module_table.h"
#include "effect/runtime/bm3_emitter.h"
#include "effect/stage/bm3_stage_texture.h"

// Record fields of node type 3.
constexpr u32 BM3_SPRITE_NAME_1 = 64;
constexpr u32 BM3_SPRITE_NAME_2 = 80;
constexpr u32 BM3_SPRITE_SORT = 218;        // u8
BM3_LAYER_KIND_SELECTORS(SPRITE, 256);
constexpr u32 BM3_SPRITE_ALPHA_INHERIT = 412;   // f32
constexpr u32 BM3_SPRITE_COLOR_INHERIT = 416;   // f32
constexpr u32 BM3_SPRITE_ALPHA_INHERIT_MODE = 516;
constexpr u32 BM3_SPRITE_UV_PIVOT_1 = 864;
constexpr u32 BM3_SPRITE_UV_PIVOT_2 = 1092;
constexpr u32 BM3_SPRITE_BLEND = 1680;
constexpr u32 BM3_SPRITE_LAYER2_FLAG = 1696;
constexpr u32 BM3_SPRITE_SAMPLER_1A = 1700;
constexpr u32 BM3_SPRITE_SAMPLER_2A = 1704;
constexpr u32 BM3_SPRITE_SAMPLER_1B = 1708;
constexpr u32 BM3_SPRITE_SAMPLER_2B = 1712;

const Bm3ModuleTable& Bm3SpriteShapeTable();
const Bm3EmitterKind& Bm3SpriteKind();

u32 Bm3SpriteLayerCount(const CBm3File* pFile, const Bm3FileNode* pNode);
u32 Bm3SpriteStride(const CBm3File* pFile, const Bm3FileNode* pNode);

// The kind services.
u64 Bm3SpriteMeasure(Bm3CreateContext* pContext, const Bm3FileNode* pNode, u32 uSlotCount, u32 uParticleTotal);
u32 Bm3SpriteStageDataSize(const Bm3AffectorIterator* pIter, const Bm3FileNode* pNode);
bool Bm3SpriteInit(Bm3CreateContext* pContext, const Bm3FileNode* pNode, Bm3EmitterKindData* pKindData,
                   u32 uParticleTotal);
bool Bm3SpriteInitDepthSort(Bm3CreateContext* pContext, const Bm3FileNode* pNode, Bm3EmitterState* pState);
Bm3VertexWriter Bm3SpriteChooseWriter(Bm3CreateContext* pContext, const Bm3FileNode* pNode,
                                      Bm3EmitterKindData* pKindData);
u32 Bm3SpriteVertexBytes(const Bm3FileNode* pNode, const Bm3EmitterKindData* pKindData, u32 uCount, u32 uParticles);
u8* Bm3SpriteWriteTris(Bm3StageDrawContext* pContext, u8* pDest, u32 uStride);
// The draw loop: Bm3SelectDrawLoop's, but for the plain loop the sprites'
// own, which draws a list of the slot-copying stages (scale, rotation,
// grid cell, plain UV frame, alpha, colour, their inheritance and the
// skips) without running it, with the bytes the list and the writer give,
// and any other list through the list.
Bm3Runner Bm3SpriteSelectRunner(const Bm3EmitterState* pState, bool bPerParticleOrder, Bm3Placement ePlace);
void Bm3DrawSpritesOnParticles(Bm3DrawContext* pContext, void* pState);
void Bm3DrawSpritesOnRoot(Bm3DrawContext* pContext, void* pState);
// Whether those loops draw the node without running its draw list.
bool Bm3SpritesDrawWithoutList(const Bm3EmitterState* pState);
// The grid whose cell layer uLayer's animation draw stage fn shows (true),
// or false when fn is none of that layer's grid stages.
bool Bm3SpriteLayerGridStage(u32 uLayer, Bm3StageFunc fn, Bm3Grid* pGrid);

// Links a program request for the node at the front of the instance's
// resource list; null (nothing taken, nothing linked) when the render area
// cannot hold both the link and its descriptor.
Bm3MaterialDesc* Bm3SpriteAllocDrawResource(Bm3CreateContext* pContext, const Bm3FileNode* pNode, u8 uByte);
// UV-matrix variant 1..8 of a layer: 1 + (no rotation) + 2 (no translation) + 4 (no scale).
u32 Bm3SpriteUvApplyIndex(const Bm3AffectorIterator* pIter, const Bm3FileNode* pNode);
u32 Bm3SpriteUvApplyIndex2(const Bm3AffectorIterator* pIter, const Bm3FileNode* pNode);

// ---- Shared by the drawn kinds ----

// The texture of a name in the create context's texture reference array
// (exact key); null when the array is missing or holds no such key.
Bm3NameRecord* Bm3FindTextureRecord(const Bm3CreateContext* pContext, const char* pszName);
// Fills a binding from a name (a leading "@" sets bSpecial and is skipped);
// nothing for a null or empty name.
void Bm3BindTextureName(Bm3TextureBinding* pBinding, const Bm3CreateContext* pContext, const char* pszName);
// The name slot and the two sampler words of one texture layer in a node record.
struct Bm3LayerTextureFields {
    u32 uName;
    u32 uAddress;
    u32 uFilter;
};
// Binds layer 0 from its name and sampler words, then layer 1 the same way;
// a layer without a name ends the binding (no layer 0 name leaves both
// unbound).
void Bm3BindLayerTextures(Bm3TextureBinding* t0, Bm3TextureBinding* t1, Bm3CreateContext* pContext,
                          const Bm3FileNode* pNode, const Bm3LayerTextureFields& layer0,
                          const Bm3LayerTextureFields& layer1);
// The measure of a kind drawn as quads or points: one emitter counted, its
// vertex bytes, its draws (one a particle when drawing is deferred, else
// one), its program request; answers the node-area bytes of its depth-sort
// arrays when the node's byte at uSortField is set, else 0.
u64 Bm3MeasureDrawnKind(Bm3CreateContext* pContext, const CBm3File* pFile, const Bm3FileNode* pNode,
                        u64 uVertexBytes, u32 uParticles, u32 uSortField);
// The last init steps of a layered kind: the draw's program request (false,
// nothing bound, when there is none), then both texture layers bound afresh.
bool Bm3TakeDrawAndTextures(Bm3DrawDesc* pDraw, Bm3MaterialDesc* pResource, Bm3CreateContext* pContext,
                            const Bm3FileNode* pNode, const Bm3LayerTextureFields& layer0,
                            const Bm3LayerTextureFields& layer1);
// The stage counts and the stage lists of the kinds that walk an order
// table per list: Stages::Each(ph, it, pNode, f, fMotion) calls f(stage) for
// each stage of list ph and fMotion() at the motion modules' place, where
// the list gains one stage per motion module. No stages for a null
// iterator, file or node; a null list is left alone.
template <class Stages>
void Bm3CountKindStages(u32 auCounts[3], const Bm3AffectorIterator* it, const Bm3FileNode* pNode)
{
    for (u32 ph = 0; ph < BM3_PHASE_COUNT; ++ph) {
        auCounts[ph] = 0;
        if (it == nullptr || it->pFile == nullptr || pNode == nullptr) {
            continue;
        }
        Stages::Each(
            ph, it, pNode, [&](Bm3StageFunc) { ++auCounts[ph]; },
            [&] { auCounts[ph] += Bm3CountMotionModules(it->pFile, pNode); });
    }
}

template <class Stages>
void Bm3FillKindStages(Bm3StageList* apLists[3], const Bm3AffectorIterator* it, const Bm3FileNode* pNode)
{
    if (it == nullptr || it->pFile == nullptr || pNode == nullptr) {
        return;
    }
    for (u32 ph = 0; ph < BM3_PHASE_COUNT; ++ph) {
        Bm3StageList* pList = apLists[ph];
        if (pList == nullptr) {
            continue;
        }
        u32 uIndex = 0;
        Stages::Each(
            ph, it, pNode, [&](Bm3StageFunc stage) { Bm3AppendStage(pList, &uIndex, stage); },
            [&] { Bm3SelectMotionStages(static_cast<Bm3StagePhase>(ph), pList, &uIndex, it->pFile, pNode); });
    }
}

// Takes a reference link and a material descriptor of uKind from the render
// area (both or neither) and links the link at the front of the resource
// list, or at its end; null when the area is short or there is no list.
Bm3MaterialDesc* Bm3LinkProgramRequest(Bm3CreateContext* pContext, const Bm3FileNode* pNode, u32 uKind, u8 uByte,
                                       bool bAtFront);
// Render-area bytes Bm3LinkProgramRequest takes.
u64 Bm3ProgramRequestBytes();
// Node-area bytes of the two depth-sort arrays of n particles.
u64 Bm3SortArrayBytes(u32 uParticles);
bool Bm3CarveSortArrays(Bm3CreateContext* pContext, Bm3EmitterState* pState);
// The kinds' second init: carves the depth-sort arrays when the node's
// depth-sort byte at uSortField is set; true without a file or the byte.
bool Bm3CarveSortArraysIfSorted(Bm3CreateContext* pContext, const Bm3FileNode* pNode, Bm3EmitterState* pState,
                                u32 uSortField);
