/*
 * Computes the colour and alpha of particles, of their two texture layers and of their quad
 * corners. Init stages write a start value into the particle's slot, update stages either reuse it
 * or replace it from a curve at the age ratio, and draw stages copy it into the draw context. The
 * variants chosen for the three lists must agree on slot size: 12 bytes per colour, 4 per alpha, 8
 * for an alpha with a phase, none for the zero-alpha stages. Seeded curves get the particle's
 * record index, so every step asks with the same seed.
 */
#include "effect/stage/bm3_stage_color.h"

namespace {

// The slot at the cursor; moves the cursor past its uBytes.
f32* TakeSlot(Bm3StageContext* c, u32 uBytes)
{
    f32* pf = Bm3SlotFloats(c);
    c->uCursor += uBytes;
    return pf;
}

// u x (2 x range) - range + base: uniform in [base - range, base + range).
f32 RandAround(Bm3Rand* pRandom, f32 fBase, f32 fRange)
{
    // With base 0.5, range 0.2 and a draw of 0.75 this gives 0.75 x 0.4 - 0.2 + 0.5 = 0.6.
    return Bm3RandFloat(pRandom) * (2.0f * fRange) - fRange + fBase;
}

// Used for layer alpha, which has no upper bound here: 1.5 stays 1.5, while particle alpha goes
// through Bm3Clamp01.
f32 NotBelowZero(f32 x)
{
    return x < 0.0f ? 0.0f : x;
}

void Clamp3(f32* pf)
{
    for (u32 k = 0; k < 3; ++k) {
        pf[k] = Bm3Clamp01(pf[k]);
    }
}

// A curve colour, clamped, into the slot and the context (from registers:
// no just-stored floats read back).
void SetColor(Bm3StageUpdateContext* c, f32* pf, const Bm3CurveValue3& v)
{
    // The slot keeps the colour for the draw list, and the context hands it to later stages of the
    // same update list.
    const f32 r = Bm3Clamp01(v[0]), g = Bm3Clamp01(v[1]), b = Bm3Clamp01(v[2]);
    pf[0] = r;
    pf[1] = g;
    pf[2] = b;
    c->afColor[0] = r;
    c->afColor[1] = g;
    c->afColor[2] = b;
}

// Stage functions receive only the context head. The downcast holds only while the stage sits in
// an update list, and its draw counterpart only in a draw list.
Bm3StageUpdateContext* Bm3StageColorUpdate(Bm3StageContext* p)
{
    return static_cast<Bm3StageUpdateContext*>(p);
}
Bm3StageDrawContext* Bm3StageColorDraw(Bm3StageContext* p)
{
    return static_cast<Bm3StageDrawContext*>(p);
}

}  // namespace

f32 Bm3Clamp01(f32 x)
{
    // Written as a negated test so that a NaN, which fails every comparison, also ends as 0.
    if (!(x > 0.0f)) {
        return 0.0f;
    }
    return x < 1.0f ? x : 1.0f;
}

// ---- Texture-layer colour and alpha ----

void Bm3StageInitLayerColorRand(Bm3StageInitContext* c, const f32 afBase[3], const f32 afRange[3])
{
    // Each component has its own draw, so the three vary independently. Layer colours are not
    // clamped, here or in the curve variants.
    f32* pf = TakeSlot(c, 12);
    for (u32 k = 0; k < 3; ++k) {
        pf[k] = RandAround(c->pRandom, afBase[k], afRange[k]);
    }
}

void Bm3StageInitLayerColorCurve(Bm3StageInitContext* c, const CBm3Curve3& curve)
{
    curve.Evaluate(0.0f, TakeSlot(c, 12));
}

void Bm3StageInitLayerColorCurveRand(Bm3StageInitContext* c, const CBm3Curve3& curve, const f32 afRange[3])
{
    const u32 uSeed = c->uParticle;
    curve.EvaluateRand(0.0f, uSeed, afRange, TakeSlot(c, 12));
}

void Bm3StageSetLayerColorCurve(Bm3StageUpdateContext* c, const CBm3Curve3& curve)
{
    // Only the slot is written; the update context has no field for layer colour, so the draw
    // stage reads it from there.
    curve.Evaluate(c->fAgeRatio, TakeSlot(c, 12));
}

void Bm3StageSetLayerColorCurveRand(Bm3StageUpdateContext* c, const CBm3Curve3& curve, const f32 afRange[3])
{
    const u32 uSeed = c->uParticle;
    curve.EvaluateRand(c->fAgeRatio, uSeed, afRange, TakeSlot(c, 12));
}

void Bm3StageApplyLayerColor(Bm3StageDrawContext* c, u32 uLayer)
{
    // The slot is taken before the layer is checked, so a layer index above 1 changes no colour
    // but still keeps the cursor in step.
    const f32* pf = TakeSlot(c, 12);
    if (uLayer > 1) {
        return;
    }
    for (u32 k = 0; k < 3; ++k) {
        c->aafLayerColor[uLayer][k] = pf[k];
    }
}

void Bm3StageInitLayerAlphaRand(Bm3StageInitContext* c, f32 fBase, f32 fRange)
{
    TakeSlot(c, 4)[0] = NotBelowZero(RandAround(c->pRandom, fBase, fRange));
}

void Bm3StageInitLayerAlphaCurve(Bm3StageInitContext* c, const CBm3Curve& curve)
{
    TakeSlot(c, 4)[0] = NotBelowZero(curve.Evaluate(0.0f));
}

void Bm3StageInitLayerAlphaCurveRand(Bm3StageInitContext* c, const CBm3Curve& curve, f32 fRange)
{
    TakeSlot(c, 4)[0] = NotBelowZero(curve.EvaluateRand(0.0f, c->uParticle, fRange));
}

void Bm3StageSetLayerAlphaCurve(Bm3StageUpdateContext* c, const CBm3Curve& curve)
{
    TakeSlot(c, 4)[0] = NotBelowZero(curve.Evaluate(c->fAgeRatio));
}

void Bm3StageSetLayerAlphaCurveRand(Bm3StageUpdateContext* c, const CBm3Curve& curve, f32 fRange)
{
    TakeSlot(c, 4)[0] = NotBelowZero(curve.EvaluateRand(c->fAgeRatio, c->uParticle, fRange));
}

void Bm3StageApplyLayerAlpha(Bm3StageDrawContext* c, u32 uLayer)
{
    const f32* pf = TakeSlot(c, 4);
    if (uLayer <= 1) {
        // The fourth component belongs to this stage alone; Bm3StageApplyLayerColor writes the
        // first three.
        c->aafLayerColor[uLayer][3] = pf[0];
    }
}

// ---- Particle alpha ----

f32 Bm3AlphaPhase(u32 uDraw, u32 uRange, s32 iDivisor)
{
    // A draw of 250 with range 100 and divisor 100 gives 50 / 100 = 0.5. A zero range or a zero
    // divisor gives phase 0 instead of a division by zero.
    const u32 m = uRange != 0 ? uDraw % uRange : 0;
    if (iDivisor == 0) {
        return 0.0f;
    }
    return static_cast<f32>(static_cast<s32>(m)) / static_cast<f32>(iDivisor);
}

void Bm3StageInitAlphaRand(Bm3StageInitContext* c, f32 fBase, f32 fRange)
{
    TakeSlot(c, 4)[0] = Bm3Clamp01(RandAround(c->pRandom, fBase, fRange));
}

void Bm3StageInitAlphaCurve(Bm3StageInitContext* c, const CBm3Curve& curve)
{
    TakeSlot(c, 4)[0] = Bm3Clamp01(curve.Evaluate(0.0f));
}

void Bm3StageInitAlphaCurveRand(Bm3StageInitContext* c, const CBm3Curve& curve, f32 fRange)
{
    TakeSlot(c, 4)[0] = Bm3Clamp01(curve.EvaluateRand(0.0f, c->uParticle, fRange));
}

void Bm3StageInitAlphaCurvePhase(Bm3StageInitContext* c, u32 uRange, s32 iDivisor, const CBm3Curve& curve)
{
    f32* pf = TakeSlot(c, 8);
    // The phase goes into the second float and is fixed for life; the update stages add it to the
    // age ratio. The random source advances even when the range is 0.
    pf[1] = Bm3AlphaPhase(Bm3RandNext(c->pRandom), uRange, iDivisor);
    pf[0] = Bm3Clamp01(curve.Evaluate(pf[1]));
}

void Bm3StageInitAlphaCurveRandPhase(Bm3StageInitContext* c, u32 uRange, s32 iDivisor, const CBm3Curve& curve,
                                     f32 fRange)
{
    f32* pf = TakeSlot(c, 8);
    pf[1] = Bm3AlphaPhase(Bm3RandNext(c->pRandom), uRange, iDivisor);
    pf[0] = Bm3Clamp01(curve.EvaluateRand(pf[1], c->uParticle, fRange));
}

// Takes no slot and leaves the cursor alone, so the init and draw lists must not reserve one for
// it either.
void Bm3StageSetAlphaZero(Bm3StageContext* c)
{
    Bm3StageColorUpdate(c)->fAlpha = 0.0f;
}

void Bm3StageSetAlphaStored(Bm3StageContext* c)
{
    // The slot still holds the value drawn at birth, already clamped by the init stage.
    Bm3StageColorUpdate(c)->fAlpha = TakeSlot(c, 4)[0];
}

void Bm3StageSetAlphaCurve(Bm3StageUpdateContext* c, const CBm3Curve& curve)
{
    // Stored twice: the context serves the rest of this update list, the slot serves
    // Bm3StageApplyAlpha.
    c->fAlpha = TakeSlot(c, 4)[0] = Bm3Clamp01(curve.Evaluate(c->fAgeRatio));
}

void Bm3StageSetAlphaCurveRand(Bm3StageUpdateContext* c, const CBm3Curve& curve, f32 fRange)
{
    c->fAlpha = TakeSlot(c, 4)[0] = Bm3Clamp01(curve.EvaluateRand(c->fAgeRatio, c->uParticle, fRange));
}

void Bm3StageSetAlphaCurvePhase(Bm3StageUpdateContext* c, const CBm3Curve& curve)
{
    f32* pf = TakeSlot(c, 8);
    // The curve time can pass 1: age ratio 0.8 with phase 0.5 asks for 1.3. Only the first float
    // is rewritten, so the phase survives for the next step.
    c->fAlpha = pf[0] = Bm3Clamp01(curve.Evaluate(c->fAgeRatio + pf[1]));
}

void Bm3StageSetAlphaCurveRandPhase(Bm3StageUpdateContext* c, const CBm3Curve& curve, f32 fRange)
{
    f32* pf = TakeSlot(c, 8);
    c->fAlpha = pf[0] = Bm3Clamp01(curve.EvaluateRand(c->fAgeRatio + pf[1], c->uParticle, fRange));
}

void Bm3StageApplyAlphaZero(Bm3StageContext* c)
{
    Bm3StageColorDraw(c)->fAlpha = 0.0f;
}

void Bm3StageApplyAlpha(Bm3StageContext* c)
{
    Bm3StageColorDraw(c)->fAlpha = TakeSlot(c, 4)[0];
}

void Bm3StageApplyAlphaPhase(Bm3StageContext* c)
{
    // Takes 8 bytes though only the alpha is used. Taking 4 would leave the cursor on the phase
    // and shift every later slot.
    Bm3StageColorDraw(c)->fAlpha = TakeSlot(c, 8)[0];
}

// ---- Particle colour ----

void Bm3StageInitColorRand(Bm3StageInitContext* c, const f32 afBase[3], const f32 afRange[3])
{
    f32* pf = TakeSlot(c, 12);
    for (u32 k = 0; k < 3; ++k) {
        pf[k] = Bm3Clamp01(RandAround(c->pRandom, afBase[k], afRange[k]));
    }
}

void Bm3StageInitColorRandUniform(Bm3StageInitContext* c, const f32 afBase[3], const f32 afRange[3])
{
    f32* pf = TakeSlot(c, 12);
    // One draw moves all three channels together, s running from -1 up to 1. A draw of 0.75 gives
    // s = 0.5, so base 0.5 with ranges 0.2, 0.1 and 0 becomes 0.6, 0.55 and 0.5.
    const f32 s = Bm3RandFloat(c->pRandom) * 2.0f - 1.0f;
    for (u32 k = 0; k < 3; ++k) {
        pf[k] = Bm3Clamp01(afRange[k] * s + afBase[k]);
    }
}

void Bm3StageInitColorCurveRand(Bm3StageInitContext* c, const CBm3Curve3& curve, const f32 afRange[3])
{
    f32* pf = TakeSlot(c, 12);
    // The deviation comes from the seed, so nothing is taken from the node's random source.
    curve.EvaluateRand(0.0f, c->uParticle, afRange, pf);
    Clamp3(pf);
}

void Bm3StageInitColorCurveRandUniform(Bm3StageInitContext* c, const CBm3Curve3& curve, const f32 afRange[3])
{
    f32* pf = TakeSlot(c, 12);
    curve.EvaluateRandUniform(0.0f, c->uParticle, afRange, pf);
    Clamp3(pf);
}

void Bm3StageSetColorStored(Bm3StageContext* c)
{
    const f32* pf = TakeSlot(c, 12);
    for (u32 k = 0; k < 3; ++k) {
        Bm3StageColorUpdate(c)->afColor[k] = pf[k];
    }
}

void Bm3StageSetColorCurveRand(Bm3StageUpdateContext* c, const CBm3Curve3& curve, const f32 afRange[3])
{
    SetColor(c, TakeSlot(c, 12), curve.EvaluateRandValue(c->fAgeRatio, c->uParticle, afRange));
}

void Bm3StageSetColorCurveRandUniform(Bm3StageUpdateContext* c, const CBm3Curve3& curve, const f32 afRange[3])
{
    SetColor(c, TakeSlot(c, 12), curve.EvaluateRandUniformValue(c->fAgeRatio, c->uParticle, afRange));
}

void Bm3StageApplyColor(Bm3StageContext* c)
{
    const f32* pf = TakeSlot(c, 12);
    for (u32 k = 0; k < 3; ++k) {
        // Fills corner 0 only, and not its alpha; the other corners keep what they held.
        Bm3StageColorDraw(c)->aafColor[0][k] = pf[k];
    }
}

// ---- Vertex colours ----

void Bm3StageInitColorNRand(Bm3StageInitContext* c, const Bm3ColorSet* pSets, u32 uCount, u32 uShared)
{
    // Bit i of uShared gives set i one draw for all channels instead of three. With uCount 3 and
    // uShared 5, sets 0 and 2 take one draw each and set 1 takes three, 5 in all. The shift needs
    // uCount to be at most 32.
    for (u32 i = 0; i < uCount; ++i) {
        if ((uShared >> i) & 1u) {
            Bm3StageInitColorRandUniform(c, pSets[i].afBase, pSets[i].afRange);
        } else {
            Bm3StageInitColorRand(c, pSets[i].afBase, pSets[i].afRange);
        }
    }
}

namespace {

// Common to birth, at time 0, and update, at the age ratio. It moves the cursor 12 bytes per set,
// so 4 sets use 48, and leaves the context's afColor alone.
void CurveColors(Bm3StageContext* c, f32 fTime, const Bm3ColorSet* pSets, u32 uCount, u32 uShared)
{
    for (u32 i = 0; i < uCount; ++i) {
        f32* pf = TakeSlot(c, 12);
        if ((uShared >> i) & 1u) {
            pSets[i].curve.EvaluateRandUniform(fTime, c->uParticle, pSets[i].afRange, pf);
        } else {
            pSets[i].curve.EvaluateRand(fTime, c->uParticle, pSets[i].afRange, pf);
        }
        Clamp3(pf);
    }
}

// aafColor has four rows and uCount is not checked, so it must not exceed 4. Corner alphas are
// left as they are.
void ApplyCorners(Bm3StageContext* p, u32 uCount)
{
    Bm3StageDrawContext* c = Bm3StageColorDraw(p);
    for (u32 i = 0; i < uCount; ++i) {
        const f32* pf = TakeSlot(c, 12);
        for (u32 k = 0; k < 3; ++k) {
            c->aafColor[i][k] = pf[k];
        }
    }
}

}  // namespace

void Bm3StageInitColorNCurveRand(Bm3StageInitContext* c, const Bm3ColorSet* pSets, u32 uCount, u32 uShared)
{
    CurveColors(c, 0.0f, pSets, uCount, uShared);
}

void Bm3StageSetColorNCurveRand(Bm3StageUpdateContext* c, const Bm3ColorSet* pSets, u32 uCount, u32 uShared)
{
    CurveColors(c, c->fAgeRatio, pSets, uCount, uShared);
}

// Unlike Bm3StageSetColorCurveRand, writes the slot alone, so later update stages do not see this
// colour in the context.
void Bm3StageSetColor1CurveRand(Bm3StageUpdateContext* c, const CBm3Curve3& curve, const f32 afRange[3])
{
    f32* pf = TakeSlot(c, 12);
    curve.EvaluateRand(c->fAgeRatio, c->uParticle, afRange, pf);
    Clamp3(pf);
}

void Bm3StageSetColor1CurveRandUniform(Bm3StageUpdateContext* c, const CBm3Curve3& curve, const f32 afRange[3])
{
    f32* pf = TakeSlot(c, 12);
    curve.EvaluateRandUniform(c->fAgeRatio, c->uParticle, afRange, pf);
    Clamp3(pf);
}

void Bm3StageApplyColorSpread2(Bm3StageContext* p)
{
    Bm3StageDrawContext* c = Bm3StageColorDraw(p);
    const f32* pf = TakeSlot(c, 12);
    for (u32 k = 0; k < 3; ++k) {
        c->aafColor[1][k] = pf[k];
    }
    // Runs to 4, so corner 0 also takes the alpha corner 1 has at this moment. Corners 2 and 3 are
    // untouched.
    for (u32 k = 0; k < 4; ++k) {
        c->aafColor[0][k] = c->aafColor[1][k];
    }
}

void Bm3StageApplyColorSpread4(Bm3StageContext* p)
{
    Bm3StageDrawContext* c = Bm3StageColorDraw(p);
    const f32* pf = TakeSlot(c, 12);
    for (u32 k = 0; k < 3; ++k) {
        c->aafColor[3][k] = pf[k];
    }
    // Goes downwards, 3 to 2 to 1 to 0, so each source row is already filled; upwards would copy
    // old colours. The alpha of corner 3 spreads too, and only 12 bytes of slot are used for all
    // four corners.
    for (u32 i = 3; i > 0; --i) {
        for (u32 k = 0; k < 4; ++k) {
            c->aafColor[i - 1][k] = c->aafColor[i][k];
        }
    }
}

void Bm3StageApplyColor2(Bm3StageContext* c)
{
    ApplyCorners(c, 2);
}

void Bm3StageApplyColor4(Bm3StageContext* c)
{
    // Reads 48 bytes, one colour per corner, so it pairs with the N-colour stages run with uCount
    // 4 and not with the single-colour ones.
    ApplyCorners(c, 4);
}
