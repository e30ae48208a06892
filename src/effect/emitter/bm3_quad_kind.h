// The quad emitter (node type 2): every particle is a textured quad whose
// four corners are carried through its draw list, shaped by a corner form,
// turned by one of 25 facing variants (bm3_quad_corners.h), coloured per
// corner and drawn with up to two texture layers.
//
// Layer count L: 0 without a first texture name; 1 when `shadingType` is 0;
// else 2 with a second name and 0 without one. A vertex of the six-vertex
// form is position, packed colour and per layer a UV pair and the layer's
// colour and alpha: 16 + 24 L bytes, 36 more (written as zeros) with
// `shadingType` 5; six vertices a particle, corners c0 c1 c2 c3 c0 c2.
//
// Lists (a module whose selector is 0 or whose row has no stage for the
// list is passed over; layer 0 before layer 1 at each place):
//   init:   inherit, shape, scale, rotation, translation, corners,
//           affectors, facing, UV anim, UV flip, UV trans, UV rot, UV scale,
//           layer colour, layer alpha, alpha, colour
//   update: inherit, scale, rotation, translation, corners, affectors,
//           facing, UV anim, UV flip, UV trans, UV rot, UV scale, layer
//           colour, layer alpha, alpha, colour
//   draw:   as update up to UV scale, then UV apply (always), layer colour,
//           layer alpha, alpha, alpha inheritance, colour, colour inheritance
//
// A record whose facingMode or any module selector lies outside its table
// is refused by the measure: the node stays inert and draws nothing.
#pragma once

#include "effect/emitter/bm3_layer_kind.h"
#include "effect/emitter/bm3_module_table.h"
#include "effect/runtime/bm3_emitter.h"

// Record fields of node type 2.
constexpr u32 BM3_QUAD_TEXTURE0_NAME = 0x40;
constexpr u32 BM3_QUAD_TEXTURE1_NAME = 0x50;
constexpr u32 BM3_QUAD_DEPTH_SORT = 0x13A;      // u8
constexpr u32 BM3_QUAD_DRAW_BYTE2 = 0x145;      // u8; also picks drawWord2
BM3_LAYER_KIND_SELECTORS(QUAD, 0x164);
constexpr u32 BM3_QUAD_ALPHA_INHERIT = 0x200;   // f32
constexpr u32 BM3_QUAD_COLOR_INHERIT = 0x204;   // f32
constexpr u32 BM3_QUAD_ALPHA_INHERIT_MODE = 0x264;
constexpr u32 BM3_QUAD_UV_PIVOT_0 = 0x3C0;
constexpr u32 BM3_QUAD_UV_PIVOT_1 = 0x4A4;
constexpr u32 BM3_QUAD_BLEND = 0x720;
constexpr u32 BM3_QUAD_DRAW_WORD2 = 0x728;
constexpr u32 BM3_QUAD_DRAW_WORD1 = 0x72C;
constexpr u32 BM3_QUAD_SHADING_TYPE = 0x730;
constexpr u32 BM3_QUAD_SAMPLER_0A = 0x734;
constexpr u32 BM3_QUAD_SAMPLER_1A = 0x738;
constexpr u32 BM3_QUAD_SAMPLER_0B = 0x73C;
constexpr u32 BM3_QUAD_SAMPLER_1B = 0x740;

const Bm3EmitterKind& Bm3QuadKind();

u32 Bm3QuadLayerCount(const CBm3File* pFile, const Bm3FileNode* pNode);
// Bytes per vertex of the point form (one vertex a particle) or of the
// six-vertex form.
u32 Bm3QuadVertexStride(const CBm3File* pFile, const Bm3FileNode* pNode, bool bPointForm);
// False when facingMode or a module selector lies outside its table.
bool Bm3QuadRecordValid(const CBm3File* pFile, const Bm3FileNode* pNode);
// UV-apply variant 1..8 of a layer: 1 + (no rotation) + 2 (no translation) + 4 (no scale).
u32 Bm3QuadUvApplyIndex(const CBm3File* pFile, const Bm3FileNode* pNode, u32 uLayer);

// The kind services.
u64 Bm3QuadMeasure(Bm3CreateContext* pContext, const Bm3FileNode* pNode, u32 uSlotCount, u32 uParticleTotal);
u32 Bm3QuadStageDataSize(const Bm3AffectorIterator* pIter, const Bm3FileNode* pNode);
bool Bm3QuadInit(Bm3CreateContext* pContext, const Bm3FileNode* pNode, Bm3EmitterKindData* pKindData,
                 u32 uParticleTotal);
bool Bm3QuadInitDepthSort(Bm3CreateContext* pContext, const Bm3FileNode* pNode, Bm3EmitterState* pState);
Bm3VertexWriter Bm3QuadChooseWriter(Bm3CreateContext* pContext, const Bm3FileNode* pNode,
                                    Bm3EmitterKindData* pKindData);
u32 Bm3QuadVertexBytes(const Bm3FileNode* pNode, const Bm3EmitterKindData* pKindData, u32 uSlotCount, u32 n);

// The node's program request, first in the instance's resource list; null
// (nothing taken, nothing linked) when the render area is short.
Bm3MaterialDesc* Bm3QuadAllocDrawResource(Bm3CreateContext* pContext, const Bm3FileNode* pNode, u8 uByte);

// Vertex writers: six vertices (two triangles) or one point per particle,
// with 0, 1 or 2 texture layers.
u8* Bm3QuadWriteTris0(Bm3StageDrawContext* pContext, u8* pDest, u32 uStride);
u8* Bm3QuadWriteTris1(Bm3StageDrawContext* pContext, u8* pDest, u32 uStride);
u8* Bm3QuadWriteTris2(Bm3StageDrawContext* pContext, u8* pDest, u32 uStride);
u8* Bm3QuadWritePoint0(Bm3StageDrawContext* pContext, u8* pDest, u32 uStride);
u8* Bm3QuadWritePoint1(Bm3StageDrawContext* pContext, u8* pDest, u32 uStride);
u8* Bm3QuadWritePoint2(Bm3StageDrawContext* pContext, u8* pDest, u32 uStride);
