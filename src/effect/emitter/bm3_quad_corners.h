// The two modules only the quad emitter (node type 2) has: the corners,
// which give each particle its four corner points, and the facing, which
// turns and scales them into world-space offsets from the particle's
// position. Neither has a selector of its own: the corner form index (1..4)
// comes from `cornerForm` and `cornerSize`, the facing index (1..25) from
// `facingMode`, `facingOption`, `followEmitter` and the header's step modes.
//
// Corner order: c0 top left, c1 bottom left, c2 bottom right, c3 top right,
// in the quad's local space with z = 0.
//
// Matrices act on row vectors (v.M), so A.B applies A first. Rx, Ry, Rz
// turn by the particle's rotation (a, b, c); S is its scale, se the
// inherited scale, W the emitter's 3 x 3 matrix, V the camera matrix (rows
// right, up, forward, position), Q the inherited rotation's matrix.
//   E  = S.Rz(c).Rx(a).Ry(b)    E' = S.Rx(a).Ry(b).Rz(c)    Ez = S.Rz(c)
// Variants 20 to 25 lay the quad along its direction of motion, kept in a
// 24-byte slot (previous world position, unit direction); a particle that
// has not moved yet is drawn collapsed (every corner 0).
#pragma once

#include "effect/emitter/bm3_module_table.h"
#include "effect/stage/bm3_curve.h"

// Record fields of node type 2 the two modules read.
constexpr u32 BM3_QUAD_FOLLOW_EMITTER = 0x260;
constexpr u32 BM3_QUAD_CORNER_FORM = 0x7B8;
constexpr u32 BM3_QUAD_PIVOT = 0x7BC;           // vec3
constexpr u32 BM3_QUAD_CORNER_SIZE = 0x7C8;     // half width, half height
// Free corner (base, range) pairs, reading order: top left, top right,
// bottom left, bottom right.
constexpr u32 BM3_QUAD_FREE_TOP_LEFT = 0x7D4;
constexpr u32 BM3_QUAD_FREE_TOP_RIGHT = 0x7EC;
constexpr u32 BM3_QUAD_FREE_BOTTOM_LEFT = 0x804;
constexpr u32 BM3_QUAD_FREE_BOTTOM_RIGHT = 0x81C;
constexpr u32 BM3_QUAD_CORNER_CURVE = 0x838;    // vector curve of the half size
constexpr u32 BM3_QUAD_FACING_MODE = 0x848;
constexpr u32 BM3_QUAD_FACING_OPTION = 0x84C;

constexpr u32 BM3_QUAD_FACING_MODES = 6;        // facingMode 0..5
constexpr u32 BM3_QUAD_FACING_VARIANTS = 25;

// 1 unit square, 2 half size from the record, 3 half size from the curve,
// 4 four free points.
u32 Bm3QuadCornerIndex(const CBm3File* pFile, const Bm3FileNode* pNode);
// 1..25; 0 for a facingMode past 5 (no variant: the node is refused).
u32 Bm3QuadFacingIndex(const CBm3File* pFile, const Bm3FileNode* pNode, bool bStepModeA, bool bStepModeB);

// Rows 0..4 by corner index, 0..25 by facing index.
const Bm3ModuleTable& Bm3QuadCornerTable();
const Bm3ModuleTable& Bm3QuadFacingTable();

// x and y of a vector curve at t (no keys: 0, 0).
void Bm3VecCurveEvaluateXY(const CBm3Curve3& curve, f32 fTime, f32 afOut[2]);

// Turns the draw context's corners by variant uIndex (1..25) with the
// pivot added first; pfDirection is the motion direction (variants 20..25).
void Bm3StageOrientParticle(Bm3StageDrawContext* pContext, u32 uIndex, const f32 afPivot[3],
                            const f32* pfDirection);
