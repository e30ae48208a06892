// The strip emitter's node record (node type 7): the fields its kind, its
// vertex writers and its draw loops read, and the two values derived from
// them that all three share: the texture layer count and the vertex stride.
// The fields the bound stages read sit with their bindings
// (bm3_strip_tables.cpp).
#pragma once

#include "base/types.h"
#include "effect/runtime/bm3_file.h"

// Byte offsets in the type-7 node record.
constexpr u32 BM3_STRIP_TEXTURE_NAME_0 = 64;        // string slot
constexpr u32 BM3_STRIP_TEXTURE_NAME_1 = 80;        // string slot
constexpr u32 BM3_STRIP_ENABLED = 248;              // u8
constexpr u32 BM3_STRIP_ALPHA_TEST = 258;           // u8
constexpr u32 BM3_STRIP_FLAG_BYTE = 259;            // u8, first byte of the render flags
constexpr u32 BM3_STRIP_DEPTH_WRITE = 260;          // u8
constexpr u32 BM3_STRIP_RENDER_BYTE = 263;          // u8
constexpr u32 BM3_STRIP_LIFETIME = 280;             // s32, time units; also each copy's lifetime
constexpr u32 BM3_STRIP_LIFETIME_RANGE = 284;       // s32
constexpr u32 BM3_STRIP_SEL_INHERIT = 288;          // Bm3TransformInherit 0..17
constexpr u32 BM3_STRIP_SEL_SHAPE = 320;            // Bm3EmitShape 0..8
constexpr u32 BM3_STRIP_SEL_POS = 324;              // Bm3PosMode 0..14
constexpr u32 BM3_STRIP_SEL_ROT = 328;              // Bm3RotMode 0..13
constexpr u32 BM3_STRIP_SEL_SIZE = 332;             // Bm3SizeMode 0..14
constexpr u32 BM3_STRIP_SEL_COLOR = 336;            // Bm3ColorMode 0..12 (two vertex colours)
constexpr u32 BM3_STRIP_SEL_ALPHA = 340;            // Bm3AlphaMode 0..6
// Texture-layer selectors: layer 1's lie BM3_STRIP_LAYER_STEP bytes after layer 0's.
constexpr u32 BM3_STRIP_LAYER_STEP = 44;
constexpr u32 BM3_STRIP_SEL_PATTERN = 348;          // patternMode 0..12
constexpr u32 BM3_STRIP_SEL_FLIP = 352;             // flipMode 0..8
constexpr u32 BM3_STRIP_SEL_LAYER_COLOR = 372;      // Bm3LayerColorMode 0..3
constexpr u32 BM3_STRIP_SEL_LAYER_ALPHA = 376;      // Bm3LayerAlphaMode 0..3
constexpr u32 BM3_STRIP_SEL_UV_TRANS = 380;         // uvSourceMode of the translation 0..7
constexpr u32 BM3_STRIP_SEL_UV_ROT = 384;           // uvSourceMode of the rotation
constexpr u32 BM3_STRIP_SEL_UV_SCALE = 388;         // uvSourceMode of the scale
constexpr u32 BM3_STRIP_SORT_KEY = 440;             // f32 sortKey
constexpr u32 BM3_STRIP_ALPHA_INHERIT = 444;        // f32 alphaInheritance
constexpr u32 BM3_STRIP_COLOR_INHERIT = 448;        // f32 colorInheritance
constexpr u32 BM3_STRIP_ALPHA_REF = 508;            // f32
constexpr u32 BM3_STRIP_SMOOTH_ANGLE = 536;         // f32 smoothAngle, degrees; > 0 smooths
constexpr u32 BM3_STRIP_WIDTH = 540;                // f32 stripWidth
constexpr u32 BM3_STRIP_ALPHA_INHERIT_MODE = 580;   // s32 alphaInheritMode; 1 multiplies
constexpr u32 BM3_STRIP_UV_PIVOT_0 = 888;           // vec3
constexpr u32 BM3_STRIP_UV_PIVOT_1 = 1116;          // vec3
constexpr u32 BM3_STRIP_BLEND = 1688;               // u32 blend mode
constexpr u32 BM3_STRIP_ALPHA_COMPARE = 1696;       // u32
constexpr u32 BM3_STRIP_DEPTH_COMPARE = 1700;       // u32
constexpr u32 BM3_STRIP_LAYER_COMBINE = 1704;       // u32 layerCombine
constexpr u32 BM3_STRIP_SAMPLER_0A = 1708;          // samplerWords: layer 0, layer 1 first words
constexpr u32 BM3_STRIP_SAMPLER_1A = 1712;
constexpr u32 BM3_STRIP_SAMPLER_0B = 1716;          // second words
constexpr u32 BM3_STRIP_SAMPLER_1B = 1720;
constexpr u32 BM3_STRIP_FACING = 1840;              // u32 stripFacing
constexpr u32 BM3_STRIP_FACING_TARGET = 1844;       // u32 stripFacingTarget

// layerCombine 5 adds this many bytes (written by no strip writer) to a vertex.
constexpr u32 BM3_STRIP_COMBINE_EXTRA = 36;
// The largest stride a node can give: two layers and the combine bytes.
constexpr u32 BM3_STRIP_MAX_STRIDE = 16 + 24 * 2 + BM3_STRIP_COMBINE_EXTRA;

// Texture layers of the vertex layout: 0 without texture name 0; 1 when
// layerCombine is 0; else 2 when texture name 1 is set, otherwise 0 (while
// layer 0's texture stays bound in the render block).
u32 Bm3StripLayerCount(const CBm3File* pFile, const Bm3FileNode* pNode);
// Bytes per vertex: 16 + 24 x layers, plus 36 with layerCombine 5.
u32 Bm3StripStride(const CBm3File* pFile, const Bm3FileNode* pNode);
// smoothAngle > 0.
bool Bm3StripIsSmoothed(const CBm3File* pFile, const Bm3FileNode* pNode);
