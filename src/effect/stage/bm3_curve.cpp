#include "effect/stage/bm3_curve.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "effect/emitter/bm3_rand.h"

namespace {

constexpr f32 CURVE_EPSILON = 1e-6f;

// Where a time falls on a curve: before the first key, after the last, or
// inside the segment k0 = k1 - 1 .. k1 at fraction u.
struct CurveSpot {
    u32 uKey0;
    u32 uKey1;
    f32 fU;
    bool bEnd;          // at an end key (uKey0 == uKey1): no interpolation
};

// The span of a two-key curve's segment as the evaluation takes it.
template <class GetTime>
void TakeSpan(u32 uCount, GetTime getTime, u32* puSpan, f32* pfInverse)
{
    *puSpan = BM3_SPAN_NONE;
    *pfInverse = 0.0f;
    if (uCount != 2) {
        return;
    }
    const f32 fD = getTime(1) - getTime(0);
    if (std::fabs(fD) < CURVE_EPSILON) {
        *puSpan = BM3_SPAN_SHORT;
    } else {
        *puSpan = BM3_SPAN_CACHED;
        *pfInverse = 1.0f / fD;
    }
}

template <class GetTime>
CurveSpot FindSpot(u32 uCount, f32 fTime, GetTime getTime, u32 uSpan, f32 fInverseSpan)
{
    if (fTime <= getTime(0)) {
        return {0, 0, 0.0f, true};
    }
    const u32 uLast = uCount - 1;
    if (uLast == 0 || fTime >= getTime(uLast)) {
        return {uLast, uLast, 0.0f, true};
    }
    if (uSpan != BM3_SPAN_NONE) {
        // Two keys: the search would end on key 1; the span's reciprocal is
        // the one the view took (the same division).
        const f32 fU = uSpan == BM3_SPAN_SHORT ? 0.0f : (fTime - getTime(0)) * fInverseSpan;
        return {0, 1, fU, false};
    }
    // Lower bound: the first key whose time is not below fTime.
    u32 uPos = 0;
    u32 uLeft = uCount;
    while (uLeft > 0) {
        const u32 uHalf = uLeft / 2;
        if (fTime > getTime(uPos + uHalf)) {
            uPos += uHalf + 1;
            uLeft -= uHalf + 1;
        } else {
            uLeft = uHalf;
        }
    }
    // With sorted times uPos is at least 1 (fTime is above the first key's
    // time) and at most the last key (fTime is below the last key's time).
    // Times out of order (or not numbers) in damaged data can end the search
    // anywhere: hold it inside the keys.
    uPos = std::clamp(uPos, 1u, uLast);
    const f32 fT0 = getTime(uPos - 1);
    const f32 fD = getTime(uPos) - fT0;
    const f32 fU = std::fabs(fD) < CURVE_EPSILON ? 0.0f : (fTime - fT0) * (1.0f / fD);
    return {uPos - 1, uPos, fU, false};
}

f32 Interpolate(u32 uInterp, f32 fU, f32 fA, f32 fB, f32 fOutTangent, f32 fInTangent)
{
    switch (uInterp) {
    case 0:
        return std::fabs(fU - 1.0f) < CURVE_EPSILON ? fB : fA;
    case 1:
        return fA + (fB - fA) * fU;
    case 2:
    case 3: {
        const f32 fU2 = fU * fU;
        const f32 fU3 = fU2 * fU;
        const f32 fH00 = 2.0f * fU3 - 3.0f * fU2 + 1.0f;
        const f32 fH01 = 3.0f * fU2 - 2.0f * fU3;
        const f32 fH10 = (fU3 - fU2) - fU2 + fU;
        const f32 fH11 = fU3 - fU2;
        f32 fValue = fH00 * fA + fH01 * fB;
        fValue += fH10 * fOutTangent;
        fValue += fH11 * fInTangent;
        return fValue;
    }
    default:
        return 0.0f;
    }
}

// The random state of one key of one particle.
Bm3Rand KeyRand(u32 uSeed)
{
    Bm3Rand rand;
    Bm3RandSeed(&rand, uSeed);
    return rand;
}

// Offset in [-range, +range) from a unit float.
f32 Spread(f32 fUnit, f32 fRange)
{
    return fUnit * (2.0f * fRange) - fRange;
}

u32 ViewCount(const void* pKeys, s32 iCount)
{
    return (pKeys == nullptr || iCount <= 0) ? 0u : static_cast<u32>(iCount);
}

}  // namespace

// ---- CBm3Curve ----

CBm3Curve::CBm3Curve(const void* pKeys, s32 iCount, u32 uKeyId)
    : m_pKeys(static_cast<const u8*>(pKeys)), m_uCount(ViewCount(pKeys, iCount)), m_uKeyId(uKeyId)
{
    TakeSpan(m_uCount, [this](u32 i) { return KeyTime(i); }, &m_uSpan, &m_fInverseSpan);
    if (m_uSpan == BM3_SPAN_CACHED && GetKey(0).uInterp == 1) {
        m_bLinearSpan = true;
        for (u32 i = 0; i < 2; ++i) {
            const Bm3CurveKey key = GetKey(i);
            m_afSpanTime[i] = key.fTime;
            m_afSpanValue[i] = key.fValue;
        }
    }
}

Bm3CurveKey CBm3Curve::GetKey(u32 i) const
{
    Bm3CurveKey key;
    std::memcpy(&key, m_pKeys + static_cast<size_t>(i) * sizeof(Bm3CurveKey), sizeof(key));
    return key;
}

f32 CBm3Curve::EvaluateKeys(f32 fTime) const
{
    if (m_uCount == 0) {
        return 0.0f;
    }
    const CurveSpot spot = FindSpot(m_uCount, fTime, [this](u32 i) { return KeyTime(i); }, m_uSpan, m_fInverseSpan);
    const Bm3CurveKey k0 = GetKey(spot.uKey0);
    if (spot.bEnd) {
        return k0.fValue;
    }
    const Bm3CurveKey k1 = GetKey(spot.uKey1);
    return Interpolate(k0.uInterp, spot.fU, k0.fValue, k1.fValue, k0.fOutTangent, k1.fInTangent);
}

f32 CBm3Curve::EvaluateRand(f32 fTime, u32 uParticleSeed, f32 fRange) const
{
    // A zero range (either sign) offsets every key by exactly +0, whatever
    // the draw (u x 0 - 0): the keys are not seeded then.
    const bool bZero = fRange == 0.0f;
    if (m_uCount == 0) {
        if (bZero) {
            return 0.0f;
        }
        Bm3Rand rand = KeyRand(uParticleSeed);
        return Spread(Bm3RandFloat(&rand), fRange);
    }
    auto value = [&](u32 i, const Bm3CurveKey& key) {
        if (bZero) {
            return key.fValue + 0.0f;
        }
        Bm3Rand rand = KeyRand(uParticleSeed + m_uKeyId + i * static_cast<u32>(sizeof(Bm3CurveKey)));
        return key.fValue + Spread(Bm3RandFloat(&rand), fRange);
    };
    const CurveSpot spot = FindSpot(m_uCount, fTime, [this](u32 i) { return KeyTime(i); }, m_uSpan, m_fInverseSpan);
    const Bm3CurveKey k0 = GetKey(spot.uKey0);
    if (spot.bEnd) {
        return value(spot.uKey0, k0);
    }
    const Bm3CurveKey k1 = GetKey(spot.uKey1);
    return Interpolate(k0.uInterp, spot.fU, value(spot.uKey0, k0), value(spot.uKey1, k1), k0.fOutTangent,
                       k1.fInTangent);
}

// ---- CBm3Curve3 ----

namespace {

// How the key values of a three-component evaluation are offset.
enum Curve3Offset {
    CURVE3_NONE,
    CURVE3_PER_COMPONENT,   // three draws per key
    CURVE3_UNIFORM,         // one draw per key, scaled by each range
};

}  // namespace

CBm3Curve3::CBm3Curve3(const void* pKeys, s32 iCount, u32 uKeyId)
    : m_pKeys(static_cast<const u8*>(pKeys)), m_uCount(ViewCount(pKeys, iCount)), m_uKeyId(uKeyId)
{
    TakeSpan(m_uCount, [this](u32 i) { return KeyTime(i); }, &m_uSpan, &m_fInverseSpan);
    if (m_uSpan == BM3_SPAN_CACHED) {
        const Bm3CurveKey3 k0 = GetKey(0);
        if (k0.auInterp[0] == 1 && k0.auInterp[1] == 1 && k0.auInterp[2] == 1) {
            m_bLinearSpan = true;
            for (u32 i = 0; i < 2; ++i) {
                const Bm3CurveKey3 key = GetKey(i);
                m_afSpanTime[i] = key.fTime;
                m_avSpanValue[i] = Bm3CurveValue3{key.afValue[0], key.afValue[1], key.afValue[2], 0.0f};
            }
        }
    }
}

Bm3CurveKey3 CBm3Curve3::GetKey(u32 i) const
{
    Bm3CurveKey3 key;
    std::memcpy(&key, m_pKeys + static_cast<size_t>(i) * sizeof(Bm3CurveKey3), sizeof(key));
    return key;
}

namespace {

template <Curve3Offset eForm, u32 uComponents>
inline void Offsets(u32 uSeed, const f32* pfRange, f32 afOut[3])
{
    Bm3Rand rand = KeyRand(uSeed);
    if constexpr (eForm == CURVE3_PER_COMPONENT) {
        // Draws run x, y, z in order: stopping early leaves the first ones as they are.
        for (u32 c = 0; c < uComponents; ++c) {
            afOut[c] = Spread(Bm3RandFloat(&rand), pfRange[c]);
        }
    } else {
        const f32 fU = Bm3RandFloat(&rand) * 2.0f - 1.0f;
        for (u32 c = 0; c < uComponents; ++c) {
            afOut[c] = pfRange[c] * fU;
        }
    }
}

// The shared evaluation of the first uComponents components (an instance
// per form and count, so neither is decided per particle).
template <Curve3Offset eForm, u32 uComponents>
inline void Evaluate3(const CBm3Curve3& curve, u32 uKeyId, f32 fTime, u32 uSeed, const f32* pfRange, f32* pfOut)
{
    const u32 uCount = curve.KeyCount();
    if (uCount == 0) {
        f32 afOffset[3] = {};
        if constexpr (eForm != CURVE3_NONE) {
            Offsets<eForm, uComponents>(uSeed, pfRange, afOffset);
        }
        for (u32 c = 0; c < uComponents; ++c) {
            pfOut[c] = afOffset[c];
        }
        return;
    }
    // Each key value plus its offset, added as it is drawn (no offset array
    // between them: a wide load over just-stored floats stalls).
    auto values = [&](u32 i, const Bm3CurveKey3& key, f32 afValue[3]) {
        if constexpr (eForm == CURVE3_PER_COMPONENT) {
            Bm3Rand rand = KeyRand(uSeed + uKeyId + i * static_cast<u32>(sizeof(Bm3CurveKey3)));
            for (u32 c = 0; c < uComponents; ++c) {
                afValue[c] = key.afValue[c] + Spread(Bm3RandFloat(&rand), pfRange[c]);
            }
        } else if constexpr (eForm == CURVE3_UNIFORM) {
            Bm3Rand rand = KeyRand(uSeed + uKeyId + i * static_cast<u32>(sizeof(Bm3CurveKey3)));
            const f32 fU = Bm3RandFloat(&rand) * 2.0f - 1.0f;
            for (u32 c = 0; c < uComponents; ++c) {
                afValue[c] = key.afValue[c] + pfRange[c] * fU;
            }
        } else {
            for (u32 c = 0; c < uComponents; ++c) {
                afValue[c] = key.afValue[c] + 0.0f;
            }
        }
    };
    const CurveSpot spot = FindSpot(uCount, fTime, [&curve](u32 i) { return curve.KeyTime(i); }, curve.SpanKind(),
                                    curve.InverseSpan());
    const Bm3CurveKey3 k0 = curve.GetKey(spot.uKey0);
    f32 afA[3];
    values(spot.uKey0, k0, afA);
    if (spot.bEnd) {
        for (u32 c = 0; c < uComponents; ++c) {
            pfOut[c] = afA[c];
        }
        return;
    }
    const Bm3CurveKey3 k1 = curve.GetKey(spot.uKey1);
    f32 afB[3];
    values(spot.uKey1, k1, afB);
    for (u32 c = 0; c < uComponents; ++c) {
        pfOut[c] = Interpolate(k0.auInterp[c], spot.fU, afA[c], afB[c], k0.afOutTangent[c], k1.afInTangent[c]);
    }
}

}  // namespace

namespace {

template <Curve3Offset eForm>
inline Bm3CurveValue3 Value3(const CBm3Curve3& curve, u32 uKeyId, f32 fTime, u32 uSeed, const f32* pfRange)
{
    // The plain form's linear span is taken inline (CBm3Curve3::EvaluateValue)
    // before its key search comes here.
    if constexpr (eForm == CURVE3_PER_COMPONENT) {
        if (curve.LinearSpan()) {
            // Evaluate3's ends and linear segment on the values the view
            // took, each key's three offsets drawn x, y, z as there and
            // added in one register.
            const f32* pfTime = curve.SpanTimes();
            auto value = [&](u32 i) {
                Bm3Rand rand = KeyRand(uSeed + uKeyId + i * static_cast<u32>(sizeof(Bm3CurveKey3)));
                const f32 fX = Spread(Bm3RandFloat(&rand), pfRange[0]);
                const f32 fY = Spread(Bm3RandFloat(&rand), pfRange[1]);
                const f32 fZ = Spread(Bm3RandFloat(&rand), pfRange[2]);
                return curve.SpanValue(i) + Bm3CurveValue3{fX, fY, fZ, 0.0f};
            };
            if (fTime <= pfTime[0]) {
                return value(0);
            }
            if (fTime >= pfTime[1]) {
                return value(1);
            }
            const Bm3CurveValue3 vA = value(0);
            const Bm3CurveValue3 vB = value(1);
            const f32 fU = (fTime - pfTime[0]) * curve.InverseSpan();
            Bm3CurveValue3 v = vA + (vB - vA) * fU;
            v[3] = 0.0f;
            return v;
        }
    }
    f32 af[3];
    Evaluate3<eForm, 3>(curve, uKeyId, fTime, uSeed, pfRange, af);
    return Bm3CurveValue3{af[0], af[1], af[2], 0.0f};
}

void Store3(const Bm3CurveValue3& v, f32 afOut[3])
{
    afOut[0] = v[0];
    afOut[1] = v[1];
    afOut[2] = v[2];
}

}  // namespace

Bm3CurveValue3 CBm3Curve3::EvaluateKeysValue(f32 fTime) const
{
    return Value3<CURVE3_NONE>(*this, m_uKeyId, fTime, 0, nullptr);
}

Bm3CurveValue3 CBm3Curve3::EvaluateRandKeysValue(f32 fTime, u32 uParticleSeed, const f32 afRange[3]) const
{
    return Value3<CURVE3_PER_COMPONENT>(*this, m_uKeyId, fTime, uParticleSeed, afRange);
}

Bm3CurveValue3 CBm3Curve3::EvaluateRandUniformValue(f32 fTime, u32 uParticleSeed, const f32 afRange[3]) const
{
    return Value3<CURVE3_UNIFORM>(*this, m_uKeyId, fTime, uParticleSeed, afRange);
}

void CBm3Curve3::Evaluate(f32 fTime, f32 afOut[3]) const
{
    Store3(EvaluateValue(fTime), afOut);
}

void CBm3Curve3::EvaluateRand(f32 fTime, u32 uParticleSeed, const f32 afRange[3], f32 afOut[3]) const
{
    Store3(EvaluateRandValue(fTime, uParticleSeed, afRange), afOut);
}

void CBm3Curve3::EvaluateRandUniform(f32 fTime, u32 uParticleSeed, const f32 afRange[3], f32 afOut[3]) const
{
    Store3(EvaluateRandUniformValue(fTime, uParticleSeed, afRange), afOut);
}

f32 CBm3Curve3::EvaluateFirst(f32 fTime) const
{
    f32 fOut = 0.0f;
    Evaluate3<CURVE3_NONE, 1>(*this, m_uKeyId, fTime, 0, nullptr, &fOut);
    return fOut;
}

f32 CBm3Curve3::EvaluateFirstRand(f32 fTime, u32 uParticleSeed, f32 fRange) const
{
    // The scalar form: the key's first draw gives the x offset. A zero
    // range: the plain form (its keys also take +0).
    if (fRange == 0.0f) {
        return EvaluateFirst(fTime);
    }
    const f32 afRange[3] = {fRange, fRange, fRange};
    f32 fOut = 0.0f;
    Evaluate3<CURVE3_PER_COMPONENT, 1>(*this, m_uKeyId, fTime, uParticleSeed, afRange, &fOut);
    return fOut;
}

void Bm3SampleCurve256(const CBm3Curve& curve, bool bUseCurve, f32 fConstant, f32 afTable[256])
{
    f32 fTime = 0.0f;
    for (u32 i = 0; i < 256; ++i) {
        afTable[i] = bUseCurve ? curve.Evaluate(fTime) : fConstant;
        fTime += 1.0f / 256.0f;
    }
}
