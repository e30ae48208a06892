/*
 * Computes a texture layer's UV frame and applies parent alpha, parent colour and
 * premultiplication to a particle being drawn. Results pass through the draw context: the layer
 * state supplies rectangle, translation, rotation and scale, and the frame goes back into that
 * layer. Alpha has to be final before a premultiply stage reads it. The two selectors turn a
 * node's ratio and mode into one stage pointer, or null when there is nothing to do.
 */
#include "effect/stage/bm3_stage_layer.h"

#include <cmath>

namespace {

Bm3StageDrawContext* Bm3StageLayerDraw(Bm3StageContext* p)
{
    return static_cast<Bm3StageDrawContext*>(p);
}

}  // namespace

void Bm3UvMatrixCompute(const Bm3LayerState& L, u32 uParts, const f32* pfPivot, f32 afOut[6])
{
    const f32 ru = L.afUvRect[0], rv = L.afUvRect[1], rw = L.afUvRect[2], rh = L.afUvRect[3];
    const bool bTrans = (uParts & BM3_UV_TRANS) != 0;
    // Without rotation and scale the translation skips the rectangle. With a cell 0.25 wide and a
    // translation of 0.5, tu moves by -0.5 here but by only -0.125 on the path below.
    if ((uParts & (BM3_UV_ROT | BM3_UV_SCALE)) == 0) {
        Bm3UvMatrixMoveOnly(L, bTrans, afOut);
        return;
    }
    const f32 P[3] = {pfPivot != nullptr ? pfPivot[0] : 0.0f, pfPivot != nullptr ? pfPivot[1] : 0.0f,
                      pfPivot != nullptr ? pfPivot[2] : 0.0f};
    // Inverse rotation Rz(-z) Rx(-x) Ry(-y); only its first two rows matter.
    f32 m0[3] = {1.0f, 0.0f, 0.0f};
    f32 m1[3] = {0.0f, 1.0f, 0.0f};
    if ((uParts & BM3_UV_ROT) != 0) {
        const f32 sx = std::sin(-L.afUvRot[0]), cx = std::cos(-L.afUvRot[0]);
        const f32 sy = std::sin(-L.afUvRot[1]), cy = std::cos(-L.afUvRot[1]);
        const f32 sz = std::sin(-L.afUvRot[2]), cz = std::cos(-L.afUvRot[2]);
        m0[0] = cz * cy - sz * sx * sy;
        m0[1] = -sz * cx;
        m0[2] = cz * sy + sz * sx * cy;
        m1[0] = sz * cy + cz * sx * sy;
        m1[1] = cz * cx;
        m1[2] = sz * sy - cz * sx * cy;
    }
    // The UV scale divides; a component near 0 is used as it stands.
    auto inverse = [](f32 s) { return std::fabs(s) < 0.000001f ? s : 1.0f / s; };
    const bool bScale = (uParts & BM3_UV_SCALE) != 0;
    // Example: scale 2, pivot 0.5 and a full rectangle give ku = 0.5, U = -0.5, tu = 0.25 and a =
    // 0.5, so u from 0 to 1 samples 0.25 to 0.75.
    const f32 ku = bScale ? inverse(L.afUvScale[0]) : 1.0f;
    const f32 kv = bScale ? inverse(L.afUvScale[1]) : 1.0f;
    f32 d[3];
    for (u32 i = 0; i < 3; ++i) {
        d[i] = -(bTrans ? L.afUvTrans[i] : 0.0f) - P[i];
    }
    // Texture coordinates lie on the plane w = 0.5.
    const f32 U = m0[0] * d[0] + m0[1] * d[1] + m0[2] * d[2] + 0.5f * m0[2];
    const f32 V = m1[0] * d[0] + m1[1] * d[1] + m1[2] * d[2] + 0.5f * m1[2];
    afOut[0] = ru + rw * (P[0] + ku * U);
    afOut[1] = rv + rh * (P[1] + kv * V);
    afOut[2] = rw * ku * m0[0];
    afOut[3] = rh * kv * m1[0];
    afOut[4] = rw * ku * m0[1];
    afOut[5] = rh * kv * m1[1];
}

void Bm3StageApplyUvMatrix(Bm3StageDrawContext* c, u32 uLayer, u32 uParts, const f32* pfPivot)
{
    if (uLayer > 1) {
        return;
    }
    Bm3UvMatrixCompute(c->aLayers[uLayer], uParts, pfPivot, c->aLayers[uLayer].afUvMatrix);
}

void Bm3StageApplyUvMatrix4(Bm3StageDrawContext* c, u32 uLayer, u32 uParts, const f32* pfPivot)
{
    if (uLayer > 1) {
        return;
    }
    // Built in a local, so the layer's six-value afUvMatrix keeps its contents.
    f32 m[6];
    Bm3UvMatrixCompute(c->aLayers[uLayer], uParts, pfPivot, m);
    const f32 afRows[16] = {m[2], m[3], 0, 0, m[4], m[5], 0, 0, 0, 0, 1, 0, m[0], m[1], 0, 1};
    for (u32 i = 0; i < 16; ++i) {
        c->aLayers[uLayer].afUvMatrix4[i] = afRows[i];
    }
}

void Bm3StageApplyAlphaInherit(Bm3StageContext* p)
{
    Bm3StageDrawContext* c = Bm3StageLayerDraw(p);
    c->fAlpha = c->fAlpha * c->fAlphaScale + c->fAlphaBias;
}

void Bm3StageApplyAlphaInheritMul(Bm3StageContext* p)
{
    Bm3StageDrawContext* c = Bm3StageLayerDraw(p);
    c->fAlpha *= c->fAlphaScale;
}

void Bm3StageApplyColorInherit(Bm3StageContext* p)
{
    Bm3StageDrawContext* c = Bm3StageLayerDraw(p);
    for (f32* pColor : c->aafColor) {
        for (u32 k = 0; k < 3; ++k) {
            // Element 0 is the factor and 1 to 3 are the addends. A factor of 0.75 and an addend
            // of 0.1 turn 0.8 into 0.7.
            pColor[k] = pColor[k] * c->afInheritColor[0] + c->afInheritColor[1 + k];
        }
    }
}

// Uses fAlpha as it stands now; a later change to alpha does not reach the colour.
void Bm3StageApplyColorPremul(Bm3StageContext* p)
{
    Bm3StageDrawContext* c = Bm3StageLayerDraw(p);
    for (f32* pColor : c->aafColor) {
        for (u32 k = 0; k < 3; ++k) {
            pColor[k] *= c->fAlpha;
        }
    }
}

// Premultiplies first, so alpha scales only the particle's own colour and
// the inherited colour is added at full strength.
void Bm3StageApplyColorInheritPremul(Bm3StageContext* p)
{
    Bm3StageApplyColorPremul(p);
    Bm3StageApplyColorInherit(p);
}

Bm3StageFunc Bm3SelectAlphaInheritStage(f32 fRatio, u32 uMode)
{
    // Tested before the mode, so in multiply mode a ratio near 0 leaves alpha as it is instead of
    // zeroing it.
    if (std::fabs(fRatio) < 1e-6f) {
        return nullptr;
    }
    return uMode == 1 ? Bm3StageApplyAlphaInheritMul : Bm3StageApplyAlphaInherit;
}

Bm3StageFunc Bm3SelectColorInheritStage(f32 fRatio, u32 uBlendMode)
{
    // Bit 0 is inheritance and bit 1 premultiplication: ratio 0.5 with blend mode 4 gives 1 + 2 =
    // 3, the combined stage.
    const u32 h = (std::fabs(fRatio) >= 1e-6f ? 1 : 0) + (uBlendMode == 4 || uBlendMode == 5 ? 2 : 0);
    static constexpr Bm3StageFunc STAGES[4] = {nullptr, Bm3StageApplyColorInherit, Bm3StageApplyColorPremul,
                                               Bm3StageApplyColorInheritPremul};
    return STAGES[h];
}
