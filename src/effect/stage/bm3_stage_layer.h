// Draw stages shared by the drawn emitter kinds: the UV frame of a texture
// layer, colour and alpha inheritance from the slot's parent, and colour
// premultiplied by alpha; and the 32-bit colour packing of the vertex writers.
//
// A layer's UV frame is an origin O and two axes A (U direction) and B (V
// direction) in the layer's afUvMatrix (O.u, O.v, A.u, A.v, B.u, B.v): the
// quad writer samples c0 at O, c1 at O + B, c2 at O + A + B, c3 at O + A.
// Without UV translation, rotation or scale the frame is the layer's UV
// rectangle itself (O = (u, v), A = (du, 0), B = (0, dv)); with them the
// rectangle is scaled and turned (about Z) about the pivot, then moved.
#pragma once

#include "effect/stage/bm3_stage.h"

// Which of the layer's UV translation, rotation and scale the frame takes.
enum Bm3UvParts : u32 {
    BM3_UV_TRANS = 1,
    BM3_UV_ROT = 2,
    BM3_UV_SCALE = 4,
};

// Sets layer uLayer's frame from its rectangle and the parts uParts selects;
// pfPivot (u, v) is used by rotation and scale (null: the origin).
void Bm3StageApplyUvMatrix(Bm3StageDrawContext* pContext, u32 uLayer, u32 uParts, const f32* pfPivot);

// alpha x scale + bias with the factors the draw loop put in the context:
// blend (1 - ratio, parent alpha x ratio) or multiply (parent alpha x ratio, 0).
void Bm3StageApplyAlphaInherit(Bm3StageContext* pContext);
void Bm3StageApplyAlphaInheritMul(Bm3StageContext* pContext);
// colour x (1 - ratio) + parent colour x ratio, on every corner.
void Bm3StageApplyColorInherit(Bm3StageContext* pContext);
// colour x alpha on every corner.
void Bm3StageApplyColorPremul(Bm3StageContext* pContext);
void Bm3StageApplyColorInheritPremul(Bm3StageContext* pContext);

// r, g, b, a (each x 255, truncated towards zero) into bits 0-7, 8-15,
// 16-23 and 24-31. Every channel is saturated to 0..255, so a component
// outside [0, 1] never spills into its neighbour's byte.
u32 Bm3PackColor(f32 r, f32 g, f32 b, f32 a);
