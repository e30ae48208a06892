// Draw stages shared by the drawn emitter kinds: the UV frame of a texture
// layer, colour and alpha inheritance from the slot's parent, and colour
// premultiplied by alpha; and the 32-bit colour packing of the vertex writers.
//
// A layer's UV frame is the affine map (tu, tv, a, b, c, e) in the layer's
// afUvMatrix: a vertex coordinate (u, v) samples (tu + a u + c v,
// tv + b u + e v), so the quad writer samples c0 at (tu, tv), c1 at
// (tu + c, tv + e), c2 at (tu + a + c, tv + b + e), c3 at (tu + a, tv + b).
// The map moves a point by minus the UV translation, turns it about the pivot
// by the inverse of the UV rotation (Z, then X, then Y of the negated
// angles), divides its offset from the pivot by the UV scale and places the
// result into the layer's UV rectangle. Translation alone is not scaled by
// the rectangle: it moves by whole texture widths.
#pragma once

#include "effect/stage/bm3_stage.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Which of the layer's UV translation, rotation and scale the frame takes.
enum Bm3UvParts : u32 {
    BM3_UV_TRANS = 1,
    BM3_UV_ROT = 2,
    BM3_UV_SCALE = 4,
};

// The map without rotation and scale: the rectangle, moved by minus the
// translation when bTrans (by whole texture widths, whatever the cell size).
inline void Bm3UvMatrixMoveOnly(const Bm3LayerState& L, bool bTrans, f32 afOut[6])
{
    const f32 ru = L.afUvRect[0], rv = L.afUvRect[1], rw = L.afUvRect[2], rh = L.afUvRect[3];
    afOut[0] = bTrans ? ru - L.afUvTrans[0] : ru;
    afOut[1] = bTrans ? rv - L.afUvTrans[1] : rv;
    afOut[2] = rw;
    afOut[3] = 0.0f;
    afOut[4] = 0.0f;
    afOut[5] = rh;
}

// The six values of a layer's map with the parts uParts selects; pfPivot
// (u, v, w) is used by rotation and scale (null: the origin).
void Bm3UvMatrixCompute(const Bm3LayerState& layer, u32 uParts, const f32* pfPivot, f32 afOut[6]);
// Sets layer uLayer's afUvMatrix (drawn quads and strips), or its afUvMatrix4
// (model particles: rows (a, b, 0, 0), (c, e, 0, 0), (0, 0, 1, 0),
// (tu, tv, 0, 1)). A layer past 1 is left alone.
void Bm3StageApplyUvMatrix(Bm3StageDrawContext* pContext, u32 uLayer, u32 uParts, const f32* pfPivot);
void Bm3StageApplyUvMatrix4(Bm3StageDrawContext* pContext, u32 uLayer, u32 uParts, const f32* pfPivot);

// alpha x scale + bias with the factors the draw loop put in the context:
// blend (1 - ratio, parent alpha x ratio) or multiply (parent alpha x ratio, 0).
void Bm3StageApplyAlphaInherit(Bm3StageContext* pContext);
void Bm3StageApplyAlphaInheritMul(Bm3StageContext* pContext);
// colour x (1 - ratio) + parent colour x ratio, on every corner.
void Bm3StageApplyColorInherit(Bm3StageContext* pContext);
// colour x alpha on every corner.
void Bm3StageApplyColorPremul(Bm3StageContext* pContext);
// (colour x alpha) x (1 - ratio) + parent colour x ratio.
void Bm3StageApplyColorInheritPremul(Bm3StageContext* pContext);

// The inheritance stages a node's draw list ends its alpha and colour
// with: alpha none when |fRatio| < 1e-6, else multiply (uMode 1) or blend;
// colour by (|fRatio| >= 1e-6) + 2 (blend mode 4 or 5: premultiplied), none for 0.
Bm3StageFunc Bm3SelectAlphaInheritStage(f32 fRatio, u32 uMode);
Bm3StageFunc Bm3SelectColorInheritStage(f32 fRatio, u32 uBlendMode);

// The UV-frame stage of layer LAYER in variant V (1..8: 1 + no rotation +
// 2 no translation + 4 no scale), the pivot read from the node record at
// PIVOT (translation only and none take no pivot).
template <u32 LAYER, u32 V, u32 PIVOT>
void Bm3StageApplyUvVariant(Bm3StageContext* p)
{
    constexpr u32 v = V - 1;
    constexpr u32 uParts = ((v & 1) == 0 ? u32{BM3_UV_ROT} : 0u) | ((v & 2) == 0 ? u32{BM3_UV_TRANS} : 0u) |
                           ((v & 4) == 0 ? u32{BM3_UV_SCALE} : 0u);
    if constexpr ((uParts & (BM3_UV_ROT | BM3_UV_SCALE)) == 0) {
        // Translation or nothing: the map is written here, with no call.
        Bm3StageDrawContext* c = static_cast<Bm3StageDrawContext*>(p);
        if constexpr (LAYER <= 1) {
            Bm3UvMatrixMoveOnly(c->aLayers[LAYER], (uParts & BM3_UV_TRANS) != 0, c->aLayers[LAYER].afUvMatrix);
        }
        return;
    }
    f32 afPivot[3] = {0.0f, 0.0f, 0.0f};
    if (V != 6 && V != 8) {
        for (u32 i = 0; i < 3; ++i) {
            afPivot[i] = p->pFile->GetField<f32>(p->pNode, PIVOT + 4 * i);
        }
    }
    Bm3StageApplyUvMatrix(static_cast<Bm3StageDrawContext*>(p), LAYER, uParts, afPivot);
}
template <u32 LAYER, u32 PIVOT>
constexpr Bm3StageFunc BM3_UV_APPLY_STAGES[9] = {
    nullptr,
    Bm3StageApplyUvVariant<LAYER, 1, PIVOT>,
    Bm3StageApplyUvVariant<LAYER, 2, PIVOT>,
    Bm3StageApplyUvVariant<LAYER, 3, PIVOT>,
    Bm3StageApplyUvVariant<LAYER, 4, PIVOT>,
    Bm3StageApplyUvVariant<LAYER, 5, PIVOT>,
    Bm3StageApplyUvVariant<LAYER, 6, PIVOT>,
    Bm3StageApplyUvVariant<LAYER, 7, PIVOT>,
    Bm3StageApplyUvVariant<LAYER, 8, PIVOT>,
};

// r, g, b, a (each x 255, truncated towards zero) into bits 0-7, 8-15,
// 16-23 and 24-31. Every channel is saturated to 0..255, so a component
// outside [0, 1] never spills into its neighbour's byte.
inline u32 Bm3PackChannel(f32 v)
{
    // NaN and negatives give 0; the comparisons keep the cast in range.
    const f32 f = v * 255.0f;
    const f32 fHeld = f > 0.0f ? (f >= 255.0f ? 255.0f : f) : 0.0f;
    return static_cast<u32>(fHeld);
}
// Inline: the vertex writers pack one colour per particle.
inline u32 Bm3PackColor(f32 r, f32 g, f32 b, f32 a)
{
#if defined(__SSE2__)
    // The four channels at once by the same rule: the larger of v x 255 and
    // 0 (a NaN gives the 0: the maximum answers its second operand when
    // either is NaN), the smaller of that and 255, truncated; then narrowed
    // to bytes, r lowest.
    const __m128 v = _mm_mul_ps(_mm_setr_ps(r, g, b, a), _mm_set1_ps(255.0f));
    const __m128 held = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(255.0f));
    const __m128i i = _mm_cvttps_epi32(held);
    const __m128i w = _mm_packs_epi32(i, i);
    return static_cast<u32>(_mm_cvtsi128_si32(_mm_packus_epi16(w, w)));
#else
    return Bm3PackChannel(r) | (Bm3PackChannel(g) << 8) | (Bm3PackChannel(b) << 16) | (Bm3PackChannel(a) << 24);
#endif
}

// The eight variants of each form, by the parts they take.
#define BM3_UV_MATRIX_MEMBERS(NAME, PARTS)                                                              \
    inline void Bm3StageApplyUvMatrix##NAME(Bm3StageDrawContext* c, u32 uLayer, const f32* pfPivot)     \
    {                                                                                                   \
        Bm3StageApplyUvMatrix(c, uLayer, PARTS, pfPivot);                                               \
    }                                                                                                   \
    inline void Bm3StageApplyUvMatrix4##NAME(Bm3StageDrawContext* c, u32 uLayer, const f32* pfPivot)    \
    {                                                                                                   \
        Bm3StageApplyUvMatrix4(c, uLayer, PARTS, pfPivot);                                              \
    }
BM3_UV_MATRIX_MEMBERS(TransRotScale, BM3_UV_TRANS | BM3_UV_ROT | BM3_UV_SCALE)
BM3_UV_MATRIX_MEMBERS(TransScale, BM3_UV_TRANS | BM3_UV_SCALE)
BM3_UV_MATRIX_MEMBERS(RotScale, BM3_UV_ROT | BM3_UV_SCALE)
BM3_UV_MATRIX_MEMBERS(Scale, BM3_UV_SCALE)
BM3_UV_MATRIX_MEMBERS(TransRot, BM3_UV_TRANS | BM3_UV_ROT)
BM3_UV_MATRIX_MEMBERS(Trans, BM3_UV_TRANS)
BM3_UV_MATRIX_MEMBERS(Rot, BM3_UV_ROT)
BM3_UV_MATRIX_MEMBERS(None, 0u)
#undef BM3_UV_MATRIX_MEMBERS
