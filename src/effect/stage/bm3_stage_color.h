// Colour and alpha stages: the tint and opacity of each texture layer, the
// particle's alpha and the particle's colour.
//
// Slots: layer colour 12 bytes (r, g, b), layer alpha 4 bytes (a), particle
// alpha 4 bytes (a) or 8 bytes for the phase forms (a, phase), particle
// colour 12 bytes (r, g, b). Layer values are not clamped (alpha only at 0
// from below); particle alpha and colour are clamped to [0, 1], NaN to 0.
//
// Random-range curves take the particle's stable id as the seed, so a
// particle keeps its offsets for life and init and update values agree.
#pragma once

#include "effect/stage/bm3_curve.h"
#include "effect/stage/bm3_stage.h"

// 0 for x <= 0 and NaN, 1 for x >= 1, else x.
f32 Bm3Clamp01(f32 x);

// ---- Texture-layer colour and alpha ----

void Bm3StageInitLayerColorRand(Bm3StageInitContext* c, const f32 afBase[3], const f32 afRange[3]);
void Bm3StageInitLayerColorCurve(Bm3StageInitContext* c, const CBm3Curve3& curve);
void Bm3StageInitLayerColorCurveRand(Bm3StageInitContext* c, const CBm3Curve3& curve, const f32 afRange[3]);
void Bm3StageSetLayerColorCurve(Bm3StageUpdateContext* c, const CBm3Curve3& curve);
void Bm3StageSetLayerColorCurveRand(Bm3StageUpdateContext* c, const CBm3Curve3& curve, const f32 afRange[3]);
// Layer uLayer's r, g, b = slot; its alpha is left alone. A layer past 1
// still consumes the slot.
void Bm3StageApplyLayerColor(Bm3StageDrawContext* c, u32 uLayer);

void Bm3StageInitLayerAlphaRand(Bm3StageInitContext* c, f32 fBase, f32 fRange);
void Bm3StageInitLayerAlphaCurve(Bm3StageInitContext* c, const CBm3Curve& curve);
void Bm3StageInitLayerAlphaCurveRand(Bm3StageInitContext* c, const CBm3Curve& curve, f32 fRange);
void Bm3StageSetLayerAlphaCurve(Bm3StageUpdateContext* c, const CBm3Curve& curve);
void Bm3StageSetLayerAlphaCurveRand(Bm3StageUpdateContext* c, const CBm3Curve& curve, f32 fRange);
void Bm3StageApplyLayerAlpha(Bm3StageDrawContext* c, u32 uLayer);

// ---- Particle alpha ----

// The phase of the phase forms: (r mod N) / D for a raw draw r; 0 when N
// is 0 and when D is 0 (no division by 0 reaches the curve).
f32 Bm3AlphaPhase(u32 uDraw, u32 uRange, s32 iDivisor);

void Bm3StageInitAlphaRand(Bm3StageInitContext* c, f32 fBase, f32 fRange);
void Bm3StageInitAlphaCurve(Bm3StageInitContext* c, const CBm3Curve& curve);
void Bm3StageInitAlphaCurveRand(Bm3StageInitContext* c, const CBm3Curve& curve, f32 fRange);
void Bm3StageInitAlphaCurvePhase(Bm3StageInitContext* c, u32 uRange, s32 iDivisor, const CBm3Curve& curve);
void Bm3StageInitAlphaCurveRandPhase(Bm3StageInitContext* c, u32 uRange, s32 iDivisor, const CBm3Curve& curve,
                                     f32 fRange);
void Bm3StageSetAlphaZero(Bm3StageContext* c);
void Bm3StageSetAlphaStored(Bm3StageContext* c);
void Bm3StageSetAlphaCurve(Bm3StageUpdateContext* c, const CBm3Curve& curve);
void Bm3StageSetAlphaCurveRand(Bm3StageUpdateContext* c, const CBm3Curve& curve, f32 fRange);
void Bm3StageSetAlphaCurvePhase(Bm3StageUpdateContext* c, const CBm3Curve& curve);
void Bm3StageSetAlphaCurveRandPhase(Bm3StageUpdateContext* c, const CBm3Curve& curve, f32 fRange);
void Bm3StageApplyAlphaZero(Bm3StageContext* c);
void Bm3StageApplyAlpha(Bm3StageContext* c);
void Bm3StageApplyAlphaPhase(Bm3StageContext* c);

// ---- Particle colour ----

void Bm3StageInitColorRand(Bm3StageInitContext* c, const f32 afBase[3], const f32 afRange[3]);
void Bm3StageInitColorRandUniform(Bm3StageInitContext* c, const f32 afBase[3], const f32 afRange[3]);
void Bm3StageInitColorCurveRand(Bm3StageInitContext* c, const CBm3Curve3& curve, const f32 afRange[3]);
void Bm3StageInitColorCurveRandUniform(Bm3StageInitContext* c, const CBm3Curve3& curve, const f32 afRange[3]);
void Bm3StageSetColorStored(Bm3StageContext* c);
void Bm3StageSetColorCurveRand(Bm3StageUpdateContext* c, const CBm3Curve3& curve, const f32 afRange[3]);
void Bm3StageSetColorCurveRandUniform(Bm3StageUpdateContext* c, const CBm3Curve3& curve, const f32 afRange[3]);
// r, g, b of the first corner colour = slot; its alpha is left alone.
void Bm3StageApplyColor(Bm3StageContext* c);

// ---- Vertex colours (two-colour strip points, four-corner quads) ----

// One colour's parameters: base and range for the random forms, curve and
// range for the curve forms.
struct Bm3ColorSet {
    f32 afBase[3];
    f32 afRange[3];
    CBm3Curve3 curve;
};

// Colours of a multi-colour stage, in slot order; bit i of uShared set:
// colour i takes one shared offset, clear: one offset per component.
void Bm3StageInitColorNRand(Bm3StageInitContext* c, const Bm3ColorSet* pSets, u32 uCount, u32 uShared);
void Bm3StageInitColorNCurveRand(Bm3StageInitContext* c, const Bm3ColorSet* pSets, u32 uCount, u32 uShared);
void Bm3StageSetColorNCurveRand(Bm3StageUpdateContext* c, const Bm3ColorSet* pSets, u32 uCount, u32 uShared);
// The shared-offset mask of four-colour member k (k = 8 c0 + 4 c1 + c2 + 2 c3,
// ci set when colour i takes one offset per component).
constexpr u32 Bm3Color4SharedMask(u32 k)
{
    const u32 c0 = (k >> 3) & 1u, c1 = (k >> 2) & 1u, c2 = k & 1u, c3 = (k >> 1) & 1u;
    return (c0 ? 0u : 1u) | (c1 ? 0u : 2u) | (c2 ? 0u : 4u) | (c3 ? 0u : 8u);
}

// One-colour update stages of the vertex-colour kinds: rewrite the slot
// only, nothing is published.
void Bm3StageSetColor1CurveRand(Bm3StageUpdateContext* c, const CBm3Curve3& curve, const f32 afRange[3]);
void Bm3StageSetColor1CurveRandUniform(Bm3StageUpdateContext* c, const CBm3Curve3& curve, const f32 afRange[3]);
// Slot -> corner 1, then corner 0 = corner 1 (all four floats).
void Bm3StageApplyColorSpread2(Bm3StageContext* c);
// Slot -> corner 3, then corners 2, 1, 0 copied down in turn.
void Bm3StageApplyColorSpread4(Bm3StageContext* c);
// Slots 0.. -> r, g, b of corners 0.. (2 or 4 of them).
void Bm3StageApplyColor2(Bm3StageContext* c);
void Bm3StageApplyColor4(Bm3StageContext* c);
