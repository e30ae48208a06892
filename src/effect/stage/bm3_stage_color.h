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
