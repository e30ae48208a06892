// Keyframe curves of effect files: CBm3Curve (one value, 20-byte keys) and
// CBm3Curve3 (three components, 52-byte keys). In the file a curve is an
// array header whose element slot points at its keys in the data block; the
// file index (effect/runtime/bm3_file.h) resolves and bounds-checks that and
// hands out these views, which read the keys in place.
//
// Evaluation (every evaluator, every component): no keys -> 0; at or before
// the first key's time its value, at or after the last key's time the last
// value; otherwise the first key whose time is not below t (bisection) is k1,
// the key before it k0, u = (t - k0.time) * (1 / (k1.time - k0.time)), or 0
// when the two times are within 1e-6, and k0's interpolation decides: 0 step
// (k1's value once u is within 1e-6 of 1), 1 linear, 2 and 3 cubic Hermite
// with k0's out tangent and k1's in tangent (per unit of u), anything else 0.
//
// The random-range forms replace each key value they use by value + an
// offset in [-range, +range) drawn from a Bm3Rand seeded with the particle's
// stable id plus the key's id (its byte offset in the effect file), so a
// particle follows the same curve all its life and the look does not depend
// on where the image lies in memory. With no keys the offset alone is
// returned, drawn from the particle id itself.
//
// Views are plain values; a default view is an empty curve. Nothing here
// allocates or fails.
#pragma once

#include <cstddef>
#include <cstring>

#include "base/types.h"

struct Bm3CurveKey {
    u32 uInterp;            // 0x00 0 step, 1 linear, 2/3 Hermite, else 0
    f32 fOutTangent;        // 0x04
    f32 fInTangent;         // 0x08
    f32 fValue;             // 0x0C
    f32 fTime;              // 0x10
};
static_assert(sizeof(Bm3CurveKey) == 20);
static_assert(offsetof(Bm3CurveKey, fValue) == 0x0C);
static_assert(offsetof(Bm3CurveKey, fTime) == 0x10);

struct Bm3CurveKey3 {
    u32 auInterp[3];        // 0x00 per component x, y, z
    f32 afOutTangent[3];    // 0x0C
    f32 afInTangent[3];     // 0x18
    f32 afValue[3];         // 0x24
    f32 fTime;              // 0x30
};
static_assert(sizeof(Bm3CurveKey3) == 52);
static_assert(offsetof(Bm3CurveKey3, afOutTangent) == 0x0C);
static_assert(offsetof(Bm3CurveKey3, afInTangent) == 0x18);
static_assert(offsetof(Bm3CurveKey3, afValue) == 0x24);
static_assert(offsetof(Bm3CurveKey3, fTime) == 0x30);

enum Bm3CurveSpan : u32 {
    BM3_SPAN_NONE = 0,
    BM3_SPAN_CACHED = 1,
    BM3_SPAN_SHORT = 2,
};

// A float read in place (keys may lie at any alignment).
inline f32 LoadF32(const u8* p)
{
    f32 f;
    std::memcpy(&f, p, sizeof(f));
    return f;
}

class CBm3Curve {
public:
    CBm3Curve() = default;
    // Keys in place (any alignment): iCount keys from pKeys, key 0's id
    // uKeyId and key i's id uKeyId + 20 i. Null keys or a count below 1
    // make an empty curve.
    CBm3Curve(const void* pKeys, s32 iCount, u32 uKeyId);

    u32 KeyCount() const { return m_uCount; }
    Bm3CurveKey GetKey(u32 i) const;    // i below KeyCount
    f32 KeyTime(u32 i) const { return LoadF32(m_pKeys + static_cast<size_t>(i) * sizeof(Bm3CurveKey) + 0x10); }

    f32 Evaluate(f32 fTime) const;
    f32 EvaluateRand(f32 fTime, u32 uParticleSeed, f32 fRange) const;
    // Evaluate's key search: the curve without a linear span.
    f32 EvaluateKeys(f32 fTime) const;

    // The one segment of a two-key curve, taken when the view is made:
    // BM3_SPAN_NONE (other key counts), BM3_SPAN_SHORT (times within 1e-6:
    // u = 0) or BM3_SPAN_CACHED with its 1 / d.
    u32 SpanKind() const { return m_uSpan; }
    f32 InverseSpan() const { return m_fInverseSpan; }

private:
    const u8* m_pKeys = nullptr;
    u32 m_uCount = 0;
    u32 m_uKeyId = 0;
    u32 m_uSpan = 0;
    f32 m_fInverseSpan = 0.0f;
    // A two-key curve whose first key interpolates linearly (the common
    // fade): both keys' times and values taken with the view, so that an
    // evaluation neither searches nor reads the keys again.
    bool m_bLinearSpan = false;
    f32 m_afSpanTime[2] = {};
    f32 m_afSpanValue[2] = {};
};

// Three components (x, y, z, then an unused 0) handed back in one register
// by the value forms below: a caller that works on the result further reads
// no just-stored floats back.
typedef f32 Bm3CurveValue3 __attribute__((vector_size(16)));

class CBm3Curve3 {
public:
    CBm3Curve3() = default;
    // As CBm3Curve; key i's id is uKeyId + 52 i.
    CBm3Curve3(const void* pKeys, s32 iCount, u32 uKeyId);

    u32 KeyCount() const { return m_uCount; }
    Bm3CurveKey3 GetKey(u32 i) const;
    f32 KeyTime(u32 i) const { return LoadF32(m_pKeys + static_cast<size_t>(i) * sizeof(Bm3CurveKey3) + 0x30); }

    void Evaluate(f32 fTime, f32 afOut[3]) const;
    // Independent offsets per component (three draws per key, x, y, z).
    void EvaluateRand(f32 fTime, u32 uParticleSeed, const f32 afRange[3], f32 afOut[3]) const;
    // One draw per key: u in [-1, 1), offset range * u per component.
    void EvaluateRandUniform(f32 fTime, u32 uParticleSeed, const f32 afRange[3], f32 afOut[3]) const;
    // The same three evaluations, answered as values.
    Bm3CurveValue3 EvaluateValue(f32 fTime) const;
    Bm3CurveValue3 EvaluateRandValue(f32 fTime, u32 uParticleSeed, const f32 afRange[3]) const;
    // EvaluateValue's key search (the curve without a linear span) and
    // EvaluateRandValue with a range that is not all zero.
    Bm3CurveValue3 EvaluateKeysValue(f32 fTime) const;
    Bm3CurveValue3 EvaluateRandKeysValue(f32 fTime, u32 uParticleSeed, const f32 afRange[3]) const;
    Bm3CurveValue3 EvaluateRandUniformValue(f32 fTime, u32 uParticleSeed, const f32 afRange[3]) const;
    // The x component only.
    f32 EvaluateFirst(f32 fTime) const;
    f32 EvaluateFirstRand(f32 fTime, u32 uParticleSeed, f32 fRange) const;

    // The one segment of a two-key curve, taken when the view is made:
    // BM3_SPAN_NONE (other key counts), BM3_SPAN_SHORT (times within 1e-6:
    // u = 0) or BM3_SPAN_CACHED with its 1 / d.
    u32 SpanKind() const { return m_uSpan; }
    f32 InverseSpan() const { return m_fInverseSpan; }
    // A two-key segment with every component of the first key linear:
    // the keys' times and values as the view took them.
    bool LinearSpan() const { return m_bLinearSpan; }
    const f32* SpanTimes() const { return m_afSpanTime; }
    Bm3CurveValue3 SpanValue(u32 i) const { return m_avSpanValue[i]; }

private:
    const u8* m_pKeys = nullptr;
    u32 m_uCount = 0;
    u32 m_uKeyId = 0;
    u32 m_uSpan = 0;
    f32 m_fInverseSpan = 0.0f;
    bool m_bLinearSpan = false;
    f32 m_afSpanTime[2] = {};
    Bm3CurveValue3 m_avSpanValue[2] = {};
};

// The linear spans are inline: the update stages evaluate a curve for every
// particle, and most of the effects' curves are such fades and ramps.
inline f32 CBm3Curve::Evaluate(f32 fTime) const
{
    if (m_bLinearSpan) {
        // The search's two-key ends and its linear segment, on the values taken with the view.
        if (fTime <= m_afSpanTime[0]) {
            return m_afSpanValue[0];
        }
        if (fTime >= m_afSpanTime[1]) {
            return m_afSpanValue[1];
        }
        const f32 fU = (fTime - m_afSpanTime[0]) * m_fInverseSpan;
        return m_afSpanValue[0] + (m_afSpanValue[1] - m_afSpanValue[0]) * fU;
    }
    return EvaluateKeys(fTime);
}

inline Bm3CurveValue3 CBm3Curve3::EvaluateValue(f32 fTime) const
{
    if (m_bLinearSpan) {
        // The key search's two-key ends and linear segment on the values the
        // view took, all three components in one register (key + 0 as the
        // plain form's keys are taken).
        const Bm3CurveValue3 vA = m_avSpanValue[0] + 0.0f;
        if (fTime <= m_afSpanTime[0]) {
            return vA;
        }
        const Bm3CurveValue3 vB = m_avSpanValue[1] + 0.0f;
        if (fTime >= m_afSpanTime[1]) {
            return vB;
        }
        const f32 fU = (fTime - m_afSpanTime[0]) * m_fInverseSpan;
        Bm3CurveValue3 v = vA + (vB - vA) * fU;
        v[3] = 0.0f;
        return v;
    }
    return EvaluateKeysValue(fTime);
}

inline Bm3CurveValue3 CBm3Curve3::EvaluateRandValue(f32 fTime, u32 uParticleSeed, const f32 afRange[3]) const
{
    // Zero ranges (the common case of the random-range modes) offset every
    // key by exactly +0 (see CBm3Curve::EvaluateRand), as the plain form's
    // keys are: no key is seeded then.
    if (afRange[0] == 0.0f && afRange[1] == 0.0f && afRange[2] == 0.0f) {
        return EvaluateValue(fTime);
    }
    return EvaluateRandKeysValue(fTime, uParticleSeed, afRange);
}

// The 256-sample alpha table of the GPU particle emitter: sample i is the
// curve at i / 256 when bUseCurve, else fConstant.
void Bm3SampleCurve256(const CBm3Curve& curve, bool bUseCurve, f32 fConstant, f32 afTable[256]);
