// The point-sprite emitter (node type 4): one 24-byte vertex a particle
// (world position, packed colour r g b a from the low byte up, width and
// height equal), drawn as a point list with point sprites.
//
// Lists (a mode whose row has no stage for the list adds nothing):
//   init:   inherit, shape, size, position, motion modules, alpha, colour
//   update: inherit, size, position, motion modules, alpha, colour
//   draw:   inherit, size, position, motion modules, alpha, alpha
//           inheritance (G), colour, colour treatment (H)
#pragma once

#include "effect/emitter/bm3_module_table.h"
#include "effect/runtime/bm3_emitter.h"

// Record fields of node type 4.
constexpr u32 BM3_POINT_TEXTURE_NAME = 64;
constexpr u32 BM3_POINT_DEPTH_SORT = 122;       // u8
constexpr u32 BM3_POINT_ALPHA_TEST = 128;       // u8
constexpr u32 BM3_POINT_DEPTH_WRITE = 129;      // u8
constexpr u32 BM3_POINT_SEL_INHERIT = 156;
constexpr u32 BM3_POINT_SEL_SHAPE = 188;
constexpr u32 BM3_POINT_SEL_POS = 192;
constexpr u32 BM3_POINT_SEL_SIZE = 196;
constexpr u32 BM3_POINT_SEL_COLOR = 200;
constexpr u32 BM3_POINT_SEL_ALPHA = 204;
constexpr u32 BM3_POINT_ALPHA_INHERIT = 220;    // f32
constexpr u32 BM3_POINT_COLOR_INHERIT = 224;    // f32
constexpr u32 BM3_POINT_ALPHA_REF = 284;        // f32
constexpr u32 BM3_POINT_ALPHA_INHERIT_MODE = 316;
constexpr u32 BM3_POINT_BLEND = 568;
constexpr u32 BM3_POINT_ALPHA_COMPARE = 576;
constexpr u32 BM3_POINT_DEPTH_COMPARE = 580;    // s32; -1: no depth test
constexpr u32 BM3_POINT_TEXTURE_WORD = 584;
constexpr u32 BM3_POINT_VERTEX_BYTES = 24;

const Bm3ModuleTable& Bm3PointSpriteShapeTable();
const Bm3EmitterKind& Bm3PointSpriteKind();

u64 Bm3PointSpriteEstimate(Bm3CreateContext* pContext, const Bm3FileNode* pNode, u32 uSlotCount, u32 uParticles);
bool Bm3PointSpriteInitRender(Bm3CreateContext* pContext, const Bm3FileNode* pNode, Bm3EmitterKindData* pKindData,
                              u32 uParticleTotal);
u32 Bm3PointSpriteVertexBytes(const Bm3FileNode* pNode, const Bm3EmitterKindData* pKindData, u32 uCount,
                              u32 uParticles);
u32 Bm3PointSpriteSlotBytes(const Bm3AffectorIterator* pIter, const Bm3FileNode* pNode);
Bm3VertexWriter Bm3PointSpriteGetVertexWriter(Bm3CreateContext* pContext, const Bm3FileNode* pNode,
                                              Bm3EmitterKindData* pKindData);
u8* Bm3PointSpriteWriteVertex(Bm3StageDrawContext* pContext, u8* pDest, u32 uStride);
// The draw loop: Bm3SelectDrawLoop's, but for the plain loop the points'
// own, which draws a list the draw plan reads (bm3_draw_plan.h) without
// running it, with the bytes the list and the writer give, and any other
// list through the list.
Bm3Runner Bm3PointSpriteSelectRunner(const Bm3EmitterState* pState, bool bPerParticleOrder, Bm3Placement ePlace);
void Bm3DrawPointsOnParticles(Bm3DrawContext* pContext, void* pState);
void Bm3DrawPointsOnRoot(Bm3DrawContext* pContext, void* pState);
// Whether those loops draw the node without running its draw list.
bool Bm3PointsDrawWithoutList(const Bm3EmitterState* pState);
void Bm3PointSpriteBindTexture(Bm3TextureBinding* pBinding, Bm3CreateContext* pContext, const Bm3FileNode* pNode);
// Links the node's program request at the end of the resource list; null
// (nothing linked) when the render area cannot hold it.
Bm3MaterialDesc* Bm3PointSpriteRequestShader(Bm3CreateContext* pContext, const Bm3FileNode* pNode, u8 uFlag);
bool Bm3PointSpriteAllocSortArrays(Bm3CreateContext* pContext, const Bm3FileNode* pNode, Bm3EmitterState* pState);

// Installs the drawn emitter kinds: sprite (3), point sprite (4), strip (7).
void Bm3RegisterDrawnEmitterKinds();
