#include "effect/stage/bm3_stage_layer.h"

#include <cmath>

namespace {

Bm3StageDrawContext* Draw(Bm3StageContext* p)
{
    return static_cast<Bm3StageDrawContext*>(p);
}

u32 Channel(f32 v)
{
    // NaN and negatives give 0; the comparison keeps the cast in range.
    const f32 f = v * 255.0f;
    if (!(f > 0.0f)) {
        return 0;
    }
    return f >= 255.0f ? 255u : static_cast<u32>(f);
}

}  // namespace

void Bm3StageApplyUvMatrix(Bm3StageDrawContext* c, u32 uLayer, u32 uParts, const f32* pfPivot)
{
    if (uLayer > 1) {
        return;
    }
    Bm3LayerState& L = c->aLayers[uLayer];
    const f32 u = L.afUvRect[0], v = L.afUvRect[1], du = L.afUvRect[2], dv = L.afUvRect[3];
    f32 o[2] = {u, v};
    f32 a[2] = {du, 0.0f};
    f32 b[2] = {0.0f, dv};
    if ((uParts & (BM3_UV_ROT | BM3_UV_SCALE)) != 0) {
        const f32 pu = pfPivot != nullptr ? pfPivot[0] : 0.0f;
        const f32 pv = pfPivot != nullptr ? pfPivot[1] : 0.0f;
        const f32 su = (uParts & BM3_UV_SCALE) != 0 ? L.afUvScale[0] : 1.0f;
        const f32 sv = (uParts & BM3_UV_SCALE) != 0 ? L.afUvScale[1] : 1.0f;
        f32 cs = 1.0f, sn = 0.0f;
        if ((uParts & BM3_UV_ROT) != 0 && std::fabs(L.afUvRot[2]) >= 1e-6f) {
            cs = std::cos(L.afUvRot[2]);
            sn = std::sin(L.afUvRot[2]);
        }
        // M = rotation x scale, applied about the pivot.
        auto apply = [&](f32 x, f32 y, f32 out[2]) {
            const f32 xs = x * su, ys = y * sv;
            out[0] = xs * cs - ys * sn;
            out[1] = xs * sn + ys * cs;
        };
        f32 t[2];
        apply(o[0] - pu, o[1] - pv, t);
        o[0] = t[0] + pu;
        o[1] = t[1] + pv;
        apply(du, 0.0f, a);
        apply(0.0f, dv, b);
    }
    if ((uParts & BM3_UV_TRANS) != 0) {
        o[0] += L.afUvTrans[0];
        o[1] += L.afUvTrans[1];
    }
    L.afUvMatrix[0] = o[0];
    L.afUvMatrix[1] = o[1];
    L.afUvMatrix[2] = a[0];
    L.afUvMatrix[3] = a[1];
    L.afUvMatrix[4] = b[0];
    L.afUvMatrix[5] = b[1];
}

void Bm3StageApplyAlphaInherit(Bm3StageContext* p)
{
    Bm3StageDrawContext* c = Draw(p);
    c->fAlpha = c->fAlpha * c->fAlphaScale + c->fAlphaBias;
}

void Bm3StageApplyAlphaInheritMul(Bm3StageContext* p)
{
    Bm3StageDrawContext* c = Draw(p);
    c->fAlpha *= c->fAlphaScale;
}

void Bm3StageApplyColorInherit(Bm3StageContext* p)
{
    Bm3StageDrawContext* c = Draw(p);
    for (f32* pColor : c->aafColor) {
        for (u32 k = 0; k < 3; ++k) {
            pColor[k] = pColor[k] * c->afInheritColor[0] + c->afInheritColor[1 + k];
        }
    }
}

void Bm3StageApplyColorPremul(Bm3StageContext* p)
{
    Bm3StageDrawContext* c = Draw(p);
    for (f32* pColor : c->aafColor) {
        for (u32 k = 0; k < 3; ++k) {
            pColor[k] *= c->fAlpha;
        }
    }
}

void Bm3StageApplyColorInheritPremul(Bm3StageContext* p)
{
    Bm3StageApplyColorInherit(p);
    Bm3StageApplyColorPremul(p);
}

u32 Bm3PackColor(f32 r, f32 g, f32 b, f32 a)
{
    return Channel(r) | (Channel(g) << 8) | (Channel(b) << 16) | (Channel(a) << 24);
}
