/*
 * Initialises, advances and hands on a particle's rotation, scale, size and texture-layer UV
 * values. An init stage writes the value, followed by velocity and acceleration if used, into the
 * particle's slot at the shared cursor; the update stage moves the value there and the draw stage
 * copies it into the draw context. A stage that owns slot data advances the cursor by its full
 * byte size, so the init, update and draw forms chosen for one attribute must agree on that size
 * or later stages read the wrong floats. Curve forms keep just the value, because the curve
 * supplies the value or its rate at each update. Rotations are converted from degrees to radians
 * on the way into the slot.
 */
#include "effect/stage/bm3_stage_motion.h"

namespace {

// The cast is unchecked: the stage must really have been called with an update context.
inline Bm3StageUpdateContext* Bm3StageMotionUpdate(Bm3StageContext* c)
{
    return static_cast<Bm3StageUpdateContext*>(c);
}
// Likewise unchecked; valid just for stages run from the draw list.
inline Bm3StageDrawContext* Bm3StageMotionDraw(Bm3StageContext* c)
{
    return static_cast<Bm3StageDrawContext*>(c);
}
// A NaN fails the comparison and is returned unchanged.
inline f32 Max0(f32 f)
{
    return f < 0.0f ? 0.0f : f;
}

// Draws N values base +- range (x, y, z order), times k, into pfOut.
template <u32 N>
void Bm3StageMotionDrawRange(Bm3StageInitContext* c, const f32* pfBase, const f32* pfRange, f32 k, f32* pfOut)
{
    // Takes one random number per component, so changing the order or count of draws changes what
    // later stages get from the same generator. The factor k scales base and range alike.
    for (u32 i = 0; i < N; ++i) {
        pfOut[i] = Bm3StageRandRange(c->pRandom, pfBase[i], pfRange[i]) * k;
    }
}

template <u32 N>
void Clamp(f32* pf)
{
    for (u32 i = 0; i < N; ++i) {
        pf[i] = Max0(pf[i]);
    }
}

// ---- Shared motion over a slot of N-float groups (value, velocity, acceleration) ----

template <u32 N, bool CLAMP>
void MoveVel(Bm3StageUpdateContext* u, f32* s)
{
    // Velocity sits N floats after the value. The clamp holds the value at 0 but leaves the
    // velocity alone: value 0.1, velocity -2 and dt 0.1 give -0.1, stored as 0, and the value
    // stays 0 while the velocity is negative.
    const f32* v = s + N;
    for (u32 i = 0; i < N; ++i) {
        s[i] += v[i] * u->fDt;
        if (CLAMP) {
            s[i] = Max0(s[i]);
        }
    }
}

// Velocity Verlet with half steps.
template <u32 N, bool CLAMP>
void MoveVelAcc(Bm3StageUpdateContext* u, f32* s)
{
    f32* v = s + N;
    const f32* a = s + 2 * N;
    // For constant acceleration this is exact whatever the step: velocity 1, acceleration 2 and dt
    // 0.5 give a velocity of 1.5, a value change of 0.75 and a final velocity of 2.
    const f32 h = u->fDt * 0.5f;
    for (u32 i = 0; i < N; ++i) {
        v[i] += a[i] * h;
        s[i] += v[i] * u->fDt;
        v[i] += a[i] * h;
        if (CLAMP) {
            s[i] = Max0(s[i]);
        }
    }
}

// Whole steps: velocity first, then the value.
template <u32 N, bool CLAMP>
void MoveVelAccWhole(Bm3StageUpdateContext* u, f32* s)
{
    f32* v = s + N;
    const f32* a = s + 2 * N;
    // Less exact than the half-step form: velocity 1, acceleration 2 and dt 0.5 move the value by
    // 1 rather than 0.75, though the velocity ends at 2 in both. The two forms are therefore not
    // interchangeable.
    for (u32 i = 0; i < N; ++i) {
        v[i] += a[i] * u->fDt;
        s[i] += v[i] * u->fDt;
        if (CLAMP) {
            s[i] = Max0(s[i]);
        }
    }
}

// ---- Publishing ----

void PublishRot(Bm3StageContext* c, u32 uSlot)
{
    // Publishes a pointer into the slot, not a copy, so the slot must stay in place while
    // pfRotation is in use and later writes to it show through. It is taken before the cursor
    // moves on.
    Bm3StageMotionUpdate(c)->pfRotation = Bm3SlotFloats(c);
    c->uCursor += uSlot;
}

// Unlike rotation, the three scales are copied into the context. uSlot covers velocity and
// acceleration too, which are skipped over and not published.
void PublishScale3(Bm3StageContext* c, u32 uSlot)
{
    const f32* s = Bm3SlotFloats(c);
    for (u32 i = 0; i < 3; ++i) {
        Bm3StageMotionUpdate(c)->afScale[i] = s[i];
    }
    c->uCursor += uSlot;
}

void PublishScale1(Bm3StageContext* c, u32 uSlot)
{
    // The slot holds a single scale float here; the next floats are velocity or another stage's
    // data and must not be read as y and z.
    const f32 s = Bm3SlotFloats(c)[0];
    for (u32 i = 0; i < 3; ++i) {
        Bm3StageMotionUpdate(c)->afScale[i] = s;
    }
    c->uCursor += uSlot;
}

// ---- Bm3StageMotionDraw copies ----

void CopyRot(Bm3StageContext* c, u32 uSlot)
{
    // Takes the value group as the last update left it; drawing does not move it. uSlot is the
    // size of all groups, so the cursor lands on the next stage's data.
    const f32* s = Bm3SlotFloats(c);
    for (u32 i = 0; i < 3; ++i) {
        Bm3StageMotionDraw(c)->afRotation[i] = s[i];
    }
    c->uCursor += uSlot;
}

// The parent scale goes to afScale and stays apart from the particle's own afSize; nothing is
// multiplied here. In the uniform case the parent's x scale serves all three axes, and a missing
// parent counts as 1.
void SetParentScale(Bm3StageDrawContext* d, bool bUniform)
{
    for (u32 i = 0; i < 3; ++i) {
        d->afScale[i] = d->pfParentScale != nullptr ? d->pfParentScale[bUniform ? 0 : i] : 1.0f;
    }
}

void SetSize(Bm3StageDrawContext* d, const f32* s, bool bOne)
{
    // bOne tells that s has a single valid float, which is then spread over the three axes.
    for (u32 i = 0; i < 3; ++i) {
        d->afSize[i] = bOne ? s[0] : s[i];
    }
}

// Lets the constant stages share SetSize without owning any slot bytes, which is why they leave
// the cursor alone.
const f32 BM3_STAGE_MOTION_ONES[3] = {1.0f, 1.0f, 1.0f};

// ---- Curve sources: N values at time t ----

struct Curve3Src {
    // The sources share one call shape so that the curve templates below work with each of them.
    // They hold references and live just for the call that builds them.
    const CBm3Curve3& curve;
    void operator()(Bm3StageContext*, f32 t, f32* pf) const { curve.Evaluate(t, pf); }
};
// The variation comes from the particle index and the range, not from the context's random
// generator, so init and update can use the same source.
struct Curve3RandSrc {
    const CBm3Curve3& curve;
    const f32* pfRange;
    void operator()(Bm3StageContext* c, f32 t, f32* pf) const { curve.EvaluateRand(t, c->uParticle, pfRange, pf); }
};
// Fills pf[0] alone, so it belongs with N = 1; with N = 3 the other two values would stay at the
// caller's zeros.
struct CurveFirstSrc {
    const CBm3Curve3& curve;
    void operator()(Bm3StageContext*, f32 t, f32* pf) const { pf[0] = curve.EvaluateFirst(t); }
};
// The range is a single float held by value, as one component is varied.
struct CurveFirstRandSrc {
    const CBm3Curve3& curve;
    f32 fRange;
    void operator()(Bm3StageContext* c, f32 t, f32* pf) const
    {
        pf[0] = curve.EvaluateFirstRand(t, c->uParticle, fRange);
    }
};
// Adapts a one-component curve to the array output the templates expect.
struct Curve1Src {
    const CBm3Curve& curve;
    void operator()(Bm3StageContext*, f32 t, f32* pf) const { pf[0] = curve.Evaluate(t); }
};
struct Curve1RandSrc {
    const CBm3Curve& curve;
    f32 fRange;
    void operator()(Bm3StageContext* c, f32 t, f32* pf) const { pf[0] = curve.EvaluateRand(t, c->uParticle, fRange); }
};

// Init from a curve at time 0: times k, clamped when asked.
template <u32 N, bool CLAMP, class SRC>
void InitCurve(Bm3StageInitContext* c, const SRC& src, f32 k)
{
    f32* s = Bm3SlotFloats(c);
    // Three floats whatever N is, because a three-component source writes all three. k is applied
    // before the clamp, and the cursor advances by the N floats really stored.
    f32 af[3] = {};
    src(c, 0.0f, af);
    for (u32 i = 0; i < N; ++i) {
        s[i] = CLAMP ? Max0(af[i] * k) : af[i] * k;
    }
    c->uCursor += N * 4;
}

// Value = curve at the curve time.
template <u32 N, bool CLAMP, class SRC>
void SetCurve(Bm3StageUpdateContext* c, const SRC& src, bool bDelayed, f32 k)
{
    // Replaces the stored value, so nothing accumulates between updates. The cursor is left for
    // the caller, which still has to publish from this position.
    f32* s = Bm3SlotFloats(c);
    f32 af[3] = {};
    src(c, Bm3StageCurveTime(c, bDelayed), af);
    for (u32 i = 0; i < N; ++i) {
        s[i] = CLAMP ? Max0(af[i] * k) : af[i] * k;
    }
}

// Value += curve rate x dt.
template <u32 N, bool CLAMP, class SRC>
void AddCurve(Bm3StageUpdateContext* c, const SRC& src, bool bDelayed, f32 k)
{
    // The curve is read as a rate and k converts it: a rotation rate of 90 degrees over dt 0.1
    // adds 9 degrees, stored as about 0.157 radians. The sum lives in the slot, so an init stage
    // must have set the starting value. The cursor is again left for the caller.
    f32* s = Bm3SlotFloats(c);
    f32 af[3] = {};
    src(c, Bm3StageCurveTime(c, bDelayed), af);
    for (u32 i = 0; i < N; ++i) {
        s[i] += af[i] * k * c->fDt;
        if (CLAMP) {
            s[i] = Max0(s[i]);
        }
    }
}

// Init of value / velocity / acceleration groups (each group drawn whole
// before the next; only the value is clamped).
template <u32 N, bool CLAMP>
void InitGroups(Bm3StageInitContext* c, const f32* const* ppParams, u32 uGroups, f32 k)
{
    // ppParams holds base and range pointers in pairs, one pair per group, and k applies to the
    // rates as well as the value. Two groups with N = 3 put the velocity at float 3 and advance
    // the cursor by 24 bytes.
    f32* s = Bm3SlotFloats(c);
    for (u32 g = 0; g < uGroups; ++g) {
        Bm3StageMotionDrawRange<N>(c, ppParams[2 * g], ppParams[2 * g + 1], k, s + g * N);
        // Velocity and acceleration may be negative, otherwise a scale could never shrink.
        if (CLAMP && g == 0) {
            Clamp<N>(s);
        }
    }
    c->uCursor += uGroups * N * 4;
}

template <u32 N, bool CLAMP>
void InitScalarGroups(Bm3StageInitContext* c, const f32* pfValues, u32 uGroups)
{
    // Room for three groups of base and range. Each pointer leads to one float, so N has to be 1;
    // a larger N would read into the neighbouring parameter.
    const f32* apParams[6];
    for (u32 i = 0; i < 2 * uGroups; ++i) {
        apParams[i] = &pfValues[i];
    }
    InitGroups<N, CLAMP>(c, apParams, uGroups, 1.0f);
}

}  // namespace

f32 Bm3StageRandRange(Bm3Rand* pRandom, f32 fBase, f32 fRange)
{
    // A random value of 0.5 gives the base itself. With base 10 and range 2, 0.75 gives 0.75 x 4 -
    // 2 + 10 = 11. A range of 0 still uses up one random number.
    return Bm3RandFloat(pRandom) * (2.0f * fRange) - fRange + fBase;
}

f32 Bm3StageCurveTime(const Bm3StageUpdateContext* c, bool bDelayed)
{
    if (!bDelayed) {
        return c->fAgeRatio;
    }
    // The delayed form holds the curve at time 0 until iAge passes 10000, then jumps straight to
    // the age ratio instead of starting from 0: an iAge of 10000 still reads time 0, 10001 reads
    // fAgeRatio. A null particle also reads time 0.
    return c->pParticle != nullptr && static_cast<f32>(c->pParticle->iAge) * 0.0001f > 1.0f ? c->fAgeRatio : 0.0f;
}

// ---- Rotation ----

void Bm3StageInitRotRand(Bm3StageInitContext* c, const f32 afBase[3], const f32 afRange[3])
{
    // One group of three floats, 12 bytes, to be followed by update and draw forms of the same
    // size.
    const f32* ap[] = {afBase, afRange};
    InitGroups<3, false>(c, ap, 1, BM3_DEG_TO_RAD);
}
// The velocity is converted to radians along with the angle. The slot takes 24 bytes, and all
// three angles are drawn before any velocity.
void Bm3StageInitRotRandVel(Bm3StageInitContext* c, const f32 afBase[3], const f32 afRange[3],
                            const f32 afVelBase[3], const f32 afVelRange[3])
{
    const f32* ap[] = {afBase, afRange, afVelBase, afVelRange};
    InitGroups<3, false>(c, ap, 2, BM3_DEG_TO_RAD);
}
// Needs the 36-byte update and draw forms, since acceleration is kept per particle as well.
void Bm3StageInitRotRandVelAcc(Bm3StageInitContext* c, const f32 afBase[3], const f32 afRange[3],
                               const f32 afVelBase[3], const f32 afVelRange[3], const f32 afAccBase[3],
                               const f32 afAccRange[3])
{
    const f32* ap[] = {afBase, afRange, afVelBase, afVelRange, afAccBase, afAccRange};
    InitGroups<3, false>(c, ap, 3, BM3_DEG_TO_RAD);
}
// Stores the curve's value at time 0, so the Add forms have a start to accumulate from and a Set
// form overwrites it at the first update.
void Bm3StageInitRotCurve(Bm3StageInitContext* c, const CBm3Curve3& curve)
{
    InitCurve<3, false>(c, Curve3Src{curve}, BM3_DEG_TO_RAD);
}
void Bm3StageInitRotCurveRand(Bm3StageInitContext* c, const CBm3Curve3& curve, const f32 afRange[3])
{
    InitCurve<3, false>(c, Curve3RandSrc{curve, afRange}, BM3_DEG_TO_RAD);
}

// The angle stays as it was at birth, but it must be published at every update because pfRotation
// belongs to the context, not to the particle.
void Bm3StageStepRot(Bm3StageContext* c)
{
    PublishRot(c, 12);
}
void Bm3StageStepRotRandVel(Bm3StageContext* c)
{
    MoveVel<3, false>(Bm3StageMotionUpdate(c), Bm3SlotFloats(c));
    PublishRot(c, 24);
}
// The first update publishes the birth angle unmoved; motion starts with the second. The cursor
// advances either way.
void Bm3StageStepRotRandVelAfterBirth(Bm3StageContext* c)
{
    if (Bm3StageMotionUpdate(c)->uFirstUpdate == 0) {
        MoveVel<3, false>(Bm3StageMotionUpdate(c), Bm3SlotFloats(c));
    }
    PublishRot(c, 24);
}
void Bm3StageStepRotRandVelAcc(Bm3StageContext* c)
{
    MoveVelAcc<3, false>(Bm3StageMotionUpdate(c), Bm3SlotFloats(c));
    PublishRot(c, 36);
}
// Differs from the plain form in two ways: it skips the first update, and it integrates in whole
// steps instead of half steps.
void Bm3StageStepRotRandVelAccAfterBirth(Bm3StageContext* c)
{
    if (Bm3StageMotionUpdate(c)->uFirstUpdate == 0) {
        MoveVelAccWhole<3, false>(Bm3StageMotionUpdate(c), Bm3SlotFloats(c));
    }
    PublishRot(c, 36);
}

// OP works at the cursor and PublishRot then moves it, so the two cannot be swapped. The slot is
// 12 bytes even for the Add forms, since the rate is read from the curve each time.
#define BM3_ROT_CURVE_STAGE(NAME, OP, SRC, DELAYED, ...)  \
    void NAME(Bm3StageUpdateContext* c, const CBm3Curve3& curve __VA_OPT__(, ) __VA_ARGS__) \
    {                                                       \
        OP<3, false>(c, SRC, DELAYED, BM3_DEG_TO_RAD);      \
        PublishRot(c, 12);                                  \
    }
// Sources with two members are wrapped in parentheses, because the preprocessor would otherwise
// split the macro argument at the comma inside the braces.
BM3_ROT_CURVE_STAGE(Bm3StageSetRotCurve, SetCurve, Curve3Src{curve}, false)
BM3_ROT_CURVE_STAGE(Bm3StageSetRotCurveDelayed, SetCurve, Curve3Src{curve}, true)
BM3_ROT_CURVE_STAGE(Bm3StageSetRotCurveRand, SetCurve, (Curve3RandSrc{curve, afRange}), false, const f32 afRange[3])
BM3_ROT_CURVE_STAGE(Bm3StageSetRotCurveRandDelayed, SetCurve, (Curve3RandSrc{curve, afRange}), true,
                    const f32 afRange[3])
BM3_ROT_CURVE_STAGE(Bm3StageAddRotCurve, AddCurve, Curve3Src{curve}, false)
BM3_ROT_CURVE_STAGE(Bm3StageAddRotCurveDelayed, AddCurve, Curve3Src{curve}, true)
BM3_ROT_CURVE_STAGE(Bm3StageAddRotCurveRand, AddCurve, (Curve3RandSrc{curve, afVelRange}), false,
                    const f32 afVelRange[3])
BM3_ROT_CURVE_STAGE(Bm3StageAddRotCurveRandDelayed, AddCurve, (Curve3RandSrc{curve, afVelRange}), true,
                    const f32 afVelRange[3])
#undef BM3_ROT_CURVE_STAGE

void Bm3StageApplyRot(Bm3StageContext* c)
{
    CopyRot(c, 12);
}
// Copies the angle and steps over the velocity stored behind it.
void Bm3StageApplyRotVel(Bm3StageContext* c)
{
    CopyRot(c, 24);
}
void Bm3StageApplyRotVelAcc(Bm3StageContext* c)
{
    CopyRot(c, 36);
}

// ---- Three-component scale ----

void Bm3StageInitScaleRand(Bm3StageInitContext* c, const f32 afBase[3], const f32 afRange[3])
{
    // Scales use a factor of 1 and clamp the starting value at 0, so a range wider than the base
    // gives zero-sized particles rather than mirrored ones.
    const f32* ap[] = {afBase, afRange};
    InitGroups<3, true>(c, ap, 1, 1.0f);
}
// A negative velocity is kept as drawn; the update clamps the moved scale instead.
void Bm3StageInitScaleRandVel(Bm3StageInitContext* c, const f32 afBase[3], const f32 afRange[3],
                              const f32 afVelBase[3], const f32 afVelRange[3])
{
    const f32* ap[] = {afBase, afRange, afVelBase, afVelRange};
    InitGroups<3, true>(c, ap, 2, 1.0f);
}
void Bm3StageInitScaleRandVelAcc(Bm3StageInitContext* c, const f32 afBase[3], const f32 afRange[3],
                                 const f32 afVelBase[3], const f32 afVelRange[3], const f32 afAccBase[3],
                                 const f32 afAccRange[3])
{
    const f32* ap[] = {afBase, afRange, afVelBase, afVelRange, afAccBase, afAccRange};
    InitGroups<3, true>(c, ap, 3, 1.0f);
}
// A curve that starts below 0 is stored as 0.
void Bm3StageInitScaleCurve(Bm3StageInitContext* c, const CBm3Curve3& curve)
{
    InitCurve<3, true>(c, Curve3Src{curve}, 1.0f);
}
void Bm3StageInitScaleCurveRand(Bm3StageInitContext* c, const CBm3Curve3& curve, const f32 afRange[3])
{
    InitCurve<3, true>(c, Curve3RandSrc{curve, afRange}, 1.0f);
}

// Owns no slot bytes and leaves the cursor alone, so it must not be paired with an init stage that
// stores a scale.
void Bm3StageStepScaleConst(Bm3StageContext* c)
{
    for (u32 i = 0; i < 3; ++i) {
        Bm3StageMotionUpdate(c)->afScale[i] = 1.0f;
    }
}
void Bm3StageStepScale(Bm3StageContext* c)
{
    PublishScale3(c, 12);
}
void Bm3StageStepScaleRandVel(Bm3StageContext* c)
{
    MoveVel<3, true>(Bm3StageMotionUpdate(c), Bm3SlotFloats(c));
    PublishScale3(c, 24);
}
// At birth the drawn scale is shown as it is; the clamp inside the motion is not needed then
// because init has already applied it.
void Bm3StageStepScaleRandVelAfterBirth(Bm3StageContext* c)
{
    if (Bm3StageMotionUpdate(c)->uFirstUpdate == 0) {
        MoveVel<3, true>(Bm3StageMotionUpdate(c), Bm3SlotFloats(c));
    }
    PublishScale3(c, 24);
}
void Bm3StageStepScaleRandVelAcc(Bm3StageContext* c)
{
    MoveVelAcc<3, true>(Bm3StageMotionUpdate(c), Bm3SlotFloats(c));
    PublishScale3(c, 36);
}
// As for rotation, this form takes whole steps, so its scale grows differently from the half-step
// form even after the first update.
void Bm3StageStepScaleRandVelAccAfterBirth(Bm3StageContext* c)
{
    if (Bm3StageMotionUpdate(c)->uFirstUpdate == 0) {
        MoveVelAccWhole<3, true>(Bm3StageMotionUpdate(c), Bm3SlotFloats(c));
    }
    PublishScale3(c, 36);
}

// N sets both the number of floats handled and the slot size, N x 4 bytes, so it has to fit
// PUBLISH: 3 with PublishScale3, 1 with PublishScale1. The value is clamped for Set and Add alike.
#define BM3_SCALE_CURVE_STAGE(NAME, CURVE, N, PUBLISH, OP, SRC, DELAYED, ...)   \
    void NAME(Bm3StageUpdateContext* c, const CURVE& curve __VA_OPT__(, ) __VA_ARGS__) \
    {                                                                         \
        OP<N, true>(c, SRC, DELAYED, 1.0f);                                   \
        PUBLISH(c, N * 4);                                                    \
    }
// These forms pair with an init that stores just the value: 12 bytes for three components, 4 bytes
// for the uniform and size forms further down.
BM3_SCALE_CURVE_STAGE(Bm3StageSetScaleCurve, CBm3Curve3, 3, PublishScale3, SetCurve, Curve3Src{curve}, false)
BM3_SCALE_CURVE_STAGE(Bm3StageSetScaleCurveDelayed, CBm3Curve3, 3, PublishScale3, SetCurve, Curve3Src{curve}, true)
BM3_SCALE_CURVE_STAGE(Bm3StageSetScaleCurveRand, CBm3Curve3, 3, PublishScale3, SetCurve,
                      (Curve3RandSrc{curve, afRange}), false, const f32 afRange[3])
BM3_SCALE_CURVE_STAGE(Bm3StageSetScaleCurveRandDelayed, CBm3Curve3, 3, PublishScale3, SetCurve,
                      (Curve3RandSrc{curve, afRange}), true, const f32 afRange[3])
BM3_SCALE_CURVE_STAGE(Bm3StageAddScaleCurve, CBm3Curve3, 3, PublishScale3, AddCurve, Curve3Src{curve}, false)
BM3_SCALE_CURVE_STAGE(Bm3StageAddScaleCurveDelayed, CBm3Curve3, 3, PublishScale3, AddCurve, Curve3Src{curve}, true)
BM3_SCALE_CURVE_STAGE(Bm3StageAddScaleCurveRand, CBm3Curve3, 3, PublishScale3, AddCurve,
                      (Curve3RandSrc{curve, afVelRange}), false, const f32 afVelRange[3])
BM3_SCALE_CURVE_STAGE(Bm3StageAddScaleCurveRandDelayed, CBm3Curve3, 3, PublishScale3, AddCurve,
                      (Curve3RandSrc{curve, afVelRange}), true, const f32 afVelRange[3])

BM3_SCALE_CURVE_STAGE(Bm3StageSetScaleUniformCurve, CBm3Curve3, 1, PublishScale1, SetCurve, CurveFirstSrc{curve},
                      false)
BM3_SCALE_CURVE_STAGE(Bm3StageSetScaleUniformCurveDelayed, CBm3Curve3, 1, PublishScale1, SetCurve,
                      CurveFirstSrc{curve}, true)
BM3_SCALE_CURVE_STAGE(Bm3StageSetScaleUniformCurveRand, CBm3Curve3, 1, PublishScale1, SetCurve,
                      (CurveFirstRandSrc{curve, fRange}), false, f32 fRange)
BM3_SCALE_CURVE_STAGE(Bm3StageSetScaleUniformCurveRandDelayed, CBm3Curve3, 1, PublishScale1, SetCurve,
                      (CurveFirstRandSrc{curve, fRange}), true, f32 fRange)
BM3_SCALE_CURVE_STAGE(Bm3StageAddScaleUniformCurve, CBm3Curve3, 1, PublishScale1, AddCurve, CurveFirstSrc{curve},
                      false)
BM3_SCALE_CURVE_STAGE(Bm3StageAddScaleUniformCurveDelayed, CBm3Curve3, 1, PublishScale1, AddCurve,
                      CurveFirstSrc{curve}, true)
BM3_SCALE_CURVE_STAGE(Bm3StageAddScaleUniformCurveRand, CBm3Curve3, 1, PublishScale1, AddCurve,
                      (CurveFirstRandSrc{curve, fVelRange}), false, f32 fVelRange)
BM3_SCALE_CURVE_STAGE(Bm3StageAddScaleUniformCurveRandDelayed, CBm3Curve3, 1, PublishScale1, AddCurve,
                      (CurveFirstRandSrc{curve, fVelRange}), true, f32 fVelRange)

BM3_SCALE_CURVE_STAGE(Bm3StageSetSizeCurve, CBm3Curve, 1, PublishScale1, SetCurve, Curve1Src{curve}, false)
BM3_SCALE_CURVE_STAGE(Bm3StageSetSizeCurveDelayed, CBm3Curve, 1, PublishScale1, SetCurve, Curve1Src{curve}, true)
BM3_SCALE_CURVE_STAGE(Bm3StageSetSizeCurveRand, CBm3Curve, 1, PublishScale1, SetCurve, (Curve1RandSrc{curve, fRange}),
                      false, f32 fRange)
BM3_SCALE_CURVE_STAGE(Bm3StageSetSizeCurveRandDelayed, CBm3Curve, 1, PublishScale1, SetCurve,
                      (Curve1RandSrc{curve, fRange}), true, f32 fRange)
BM3_SCALE_CURVE_STAGE(Bm3StageAddSizeCurve, CBm3Curve, 1, PublishScale1, AddCurve, Curve1Src{curve}, false)
BM3_SCALE_CURVE_STAGE(Bm3StageAddSizeCurveDelayed, CBm3Curve, 1, PublishScale1, AddCurve, Curve1Src{curve}, true)
BM3_SCALE_CURVE_STAGE(Bm3StageAddSizeCurveRand, CBm3Curve, 1, PublishScale1, AddCurve,
                      (Curve1RandSrc{curve, fVelRange}), false, f32 fVelRange)
BM3_SCALE_CURVE_STAGE(Bm3StageAddSizeCurveRandDelayed, CBm3Curve, 1, PublishScale1, AddCurve,
                      (Curve1RandSrc{curve, fVelRange}), true, f32 fVelRange)
#undef BM3_SCALE_CURVE_STAGE

void Bm3StageApplyScaleConst(Bm3StageContext* c)
{
    // The particle's own size is 1 on each axis, but the parent's scale is still passed on per
    // axis.
    SetSize(Bm3StageMotionDraw(c), BM3_STAGE_MOTION_ONES, false);
    SetParentScale(Bm3StageMotionDraw(c), false);
}

// UNIFORM has to match the slot: it reads one float instead of three and takes the parent's x
// scale for all axes. SLOT is in bytes and includes any velocity and acceleration.
template <u32 SLOT, bool UNIFORM>
void ApplyScale(Bm3StageContext* c)
{
    SetSize(Bm3StageMotionDraw(c), Bm3SlotFloats(c), UNIFORM);
    SetParentScale(Bm3StageMotionDraw(c), UNIFORM);
    c->uCursor += SLOT;
}
void Bm3StageApplyScale(Bm3StageContext* c)
{
    ApplyScale<12, false>(c);
}
void Bm3StageApplyScaleVel(Bm3StageContext* c)
{
    ApplyScale<24, false>(c);
}
void Bm3StageApplyScaleVelAcc(Bm3StageContext* c)
{
    ApplyScale<36, false>(c);
}

// ---- Uniform scale and size ----

void Bm3StageInitSizeRand(Bm3StageInitContext* c, f32 fBase, f32 fRange)
{
    // A single float is drawn, so the slot is 4 bytes and one random number is used.
    const f32 af[] = {fBase, fRange};
    InitScalarGroups<1, true>(c, af, 1);
}
void Bm3StageInitSizeRandVel(Bm3StageInitContext* c, f32 fBase, f32 fRange, f32 fVelBase, f32 fVelRange)
{
    const f32 af[] = {fBase, fRange, fVelBase, fVelRange};
    InitScalarGroups<1, true>(c, af, 2);
}
// Three floats in the order value, velocity, acceleration, 12 bytes in all. That equals the size
// of a plain three-component scale, so a mismatched update form would misread them without
// upsetting the cursor.
void Bm3StageInitSizeRandVelAcc(Bm3StageInitContext* c, f32 fBase, f32 fRange, f32 fVelBase, f32 fVelRange,
                                f32 fAccBase, f32 fAccRange)
{
    const f32 af[] = {fBase, fRange, fVelBase, fVelRange, fAccBase, fAccRange};
    InitScalarGroups<1, true>(c, af, 3);
}
// The Ref forms take pointers to the parameters and read one float from each, so none may be null.
void Bm3StageInitScaleUniformRandRef(Bm3StageInitContext* c, const f32* pfBase, const f32* pfRange)
{
    Bm3StageInitSizeRand(c, *pfBase, *pfRange);
}
void Bm3StageInitScaleUniformRandVelRef(Bm3StageInitContext* c, const f32* pfBase, const f32* pfRange,
                                        const f32* pfVelBase, const f32* pfVelRange)
{
    Bm3StageInitSizeRandVel(c, *pfBase, *pfRange, *pfVelBase, *pfVelRange);
}
void Bm3StageInitScaleUniformRandVelAccRef(Bm3StageInitContext* c, const f32* pfBase, const f32* pfRange,
                                           const f32* pfVelBase, const f32* pfVelRange, const f32* pfAccBase,
                                           const f32* pfAccRange)
{
    Bm3StageInitSizeRandVelAcc(c, *pfBase, *pfRange, *pfVelBase, *pfVelRange, *pfAccBase, *pfAccRange);
}
// Only the curve's first component is stored, in 4 bytes, and it later serves all three axes.
void Bm3StageInitScaleUniformCurve(Bm3StageInitContext* c, const CBm3Curve3& curve)
{
    InitCurve<1, true>(c, CurveFirstSrc{curve}, 1.0f);
}
void Bm3StageInitScaleUniformCurveRand(Bm3StageInitContext* c, const CBm3Curve3& curve, f32 fRange)
{
    InitCurve<1, true>(c, CurveFirstRandSrc{curve, fRange}, 1.0f);
}
void Bm3StageInitSizeCurve(Bm3StageInitContext* c, const CBm3Curve& curve)
{
    InitCurve<1, true>(c, Curve1Src{curve}, 1.0f);
}
void Bm3StageInitSizeCurveRand(Bm3StageInitContext* c, const CBm3Curve& curve, f32 fRange)
{
    InitCurve<1, true>(c, Curve1RandSrc{curve, fRange}, 1.0f);
}

void Bm3StageStepScaleUniform(Bm3StageContext* c)
{
    PublishScale1(c, 4);
}
void Bm3StageStepScaleUniformRandVel(Bm3StageContext* c)
{
    MoveVel<1, true>(Bm3StageMotionUpdate(c), Bm3SlotFloats(c));
    PublishScale1(c, 8);
}
// The first update publishes the clamped birth value; the 8 bytes are stepped over whether or not
// the value moved.
void Bm3StageStepScaleUniformRandVelAfterBirth(Bm3StageContext* c)
{
    if (Bm3StageMotionUpdate(c)->uFirstUpdate == 0) {
        MoveVel<1, true>(Bm3StageMotionUpdate(c), Bm3SlotFloats(c));
    }
    PublishScale1(c, 8);
}
void Bm3StageStepScaleUniformRandVelAcc(Bm3StageContext* c)
{
    // The same motion as the half-step form, written with b = a dt.
    f32* s = Bm3SlotFloats(c);
    const f32 dt = Bm3StageMotionUpdate(c)->fDt;
    const f32 b = s[2] * dt;
    // The value must be moved before s[1] changes, as it needs the old velocity plus half the
    // step's gain. With velocity 1, acceleration 2 and dt 0.5, b is 1, the value gains 0.75 and
    // the velocity becomes 2.
    s[0] = Max0(s[0] + (s[1] + b * 0.5f) * dt);
    s[1] += b;
    PublishScale1(c, 12);
}
// Uses the shared whole-step motion, not the formula above, so the full velocity gain already
// counts in the same step.
void Bm3StageStepScaleUniformRandVelAccAfterBirth(Bm3StageContext* c)
{
    if (Bm3StageMotionUpdate(c)->uFirstUpdate == 0) {
        MoveVelAccWhole<1, true>(Bm3StageMotionUpdate(c), Bm3SlotFloats(c));
    }
    PublishScale1(c, 12);
}

void Bm3StageApplyScaleUniformConst(Bm3StageContext* c)
{
    SetSize(Bm3StageMotionDraw(c), BM3_STAGE_MOTION_ONES, false);
    // Spreads the parent's x scale over the three axes, unlike the three-component constant form.
    SetParentScale(Bm3StageMotionDraw(c), true);
}
void Bm3StageApplyScaleUniform(Bm3StageContext* c)
{
    ApplyScale<4, true>(c);
}
void Bm3StageApplyScaleUniformVel(Bm3StageContext* c)
{
    ApplyScale<8, true>(c);
}
void Bm3StageApplyScaleUniformVelAcc(Bm3StageContext* c)
{
    ApplyScale<12, true>(c);
}

// Sets afSize from one float and leaves afScale untouched, so the parent's scale is not fetched by
// the size forms.
template <u32 SLOT>
void ApplySize(Bm3StageContext* c)
{
    SetSize(Bm3StageMotionDraw(c), Bm3SlotFloats(c), true);
    c->uCursor += SLOT;
}
void Bm3StageApplySizeConst(Bm3StageContext* c)
{
    SetSize(Bm3StageMotionDraw(c), BM3_STAGE_MOTION_ONES, false);
}
void Bm3StageApplySize(Bm3StageContext* c)
{
    ApplySize<4>(c);
}
void Bm3StageApplySizeVel(Bm3StageContext* c)
{
    ApplySize<8>(c);
}
void Bm3StageApplySizeVelAcc(Bm3StageContext* c)
{
    ApplySize<12>(c);
}

// ---- Texture-layer UV attributes ----

namespace {

// Only rotation is an angle; translation and scale enter the slot unchanged.
f32 UvFactor(Bm3UvAttr eAttr)
{
    return eAttr == BM3_UV_ATTR_ROT ? BM3_DEG_TO_RAD : 1.0f;
}

}  // namespace

// Nothing is clamped, not even a UV scale: a negative one survives and mirrors the texture when
// the frame divides by it.
void Bm3StageInitUvRand(Bm3StageInitContext* c, Bm3UvAttr eAttr, const f32 afBase[3], const f32 afRange[3])
{
    const f32* ap[] = {afBase, afRange};
    InitGroups<3, false>(c, ap, 1, UvFactor(eAttr));
}
void Bm3StageInitUvRandVel(Bm3StageInitContext* c, Bm3UvAttr eAttr, const f32 afBase[3], const f32 afRange[3],
                           const f32 afVelBase[3], const f32 afVelRange[3])
{
    const f32* ap[] = {afBase, afRange, afVelBase, afVelRange};
    InitGroups<3, false>(c, ap, 2, UvFactor(eAttr));
}
// The slot is 36 bytes, so the draw side has to be given 36 as uSlotBytes.
void Bm3StageInitUvRandVelAcc(Bm3StageInitContext* c, Bm3UvAttr eAttr, const f32 afBase[3], const f32 afRange[3],
                              const f32 afVelBase[3], const f32 afVelRange[3], const f32 afAccBase[3],
                              const f32 afAccRange[3])
{
    const f32* ap[] = {afBase, afRange, afVelBase, afVelRange, afAccBase, afAccRange};
    InitGroups<3, false>(c, ap, 3, UvFactor(eAttr));
}
void Bm3StageInitUvCurve(Bm3StageInitContext* c, Bm3UvAttr eAttr, const CBm3Curve3& curve, const f32* pfRange)
{
    // A null range means no per-particle variation and selects the plain curve.
    if (pfRange != nullptr) {
        InitCurve<3, false>(c, Curve3RandSrc{curve, pfRange}, UvFactor(eAttr));
    } else {
        InitCurve<3, false>(c, Curve3Src{curve}, UvFactor(eAttr));
    }
}
// Nothing is published to the update context. The moved value waits in the slot until
// Bm3StageApplyUv reads it at draw time, so only the cursor has to advance.
void Bm3StageStepUvRandVel(Bm3StageContext* c)
{
    MoveVel<3, false>(Bm3StageMotionUpdate(c), Bm3SlotFloats(c));
    c->uCursor += 24;
}
void Bm3StageStepUvRandVelAcc(Bm3StageContext* c)
{
    MoveVelAcc<3, false>(Bm3StageMotionUpdate(c), Bm3SlotFloats(c));
    c->uCursor += 36;
}
// Reads the curve at the age ratio without the delayed start, and overwrites the value
// Bm3StageInitUvCurve stored.
void Bm3StageSetUvCurve(Bm3StageUpdateContext* c, Bm3UvAttr eAttr, const CBm3Curve3& curve, const f32* pfRange)
{
    if (pfRange != nullptr) {
        SetCurve<3, false>(c, Curve3RandSrc{curve, pfRange}, false, UvFactor(eAttr));
    } else {
        SetCurve<3, false>(c, Curve3Src{curve}, false, UvFactor(eAttr));
    }
    c->uCursor += 12;
}
// Accumulates on the stored value, with the curve and its range taken as rates; rotation rates are
// in degrees.
void Bm3StageAddUvCurve(Bm3StageUpdateContext* c, Bm3UvAttr eAttr, const CBm3Curve3& curve, const f32* pfRange)
{
    if (pfRange != nullptr) {
        AddCurve<3, false>(c, Curve3RandSrc{curve, pfRange}, false, UvFactor(eAttr));
    } else {
        AddCurve<3, false>(c, Curve3Src{curve}, false, UvFactor(eAttr));
    }
    c->uCursor += 12;
}
void Bm3StageApplyUv(Bm3StageDrawContext* c, Bm3UvAttr eAttr, u32 uLayer, u32 uSlotBytes)
{
    // The mask maps any index to layer 0 or 1, so 2 lands on layer 0.
    Bm3LayerState& L = c->aLayers[uLayer & 1];
    // An attribute that is neither translation nor rotation is written as scale. The UV frame is
    // computed from these three arrays, so this has to run before the stage that builds the frame.
    f32* pfOut = eAttr == BM3_UV_ATTR_TRANS ? L.afUvTrans : (eAttr == BM3_UV_ATTR_ROT ? L.afUvRot : L.afUvScale);
    const f32* s = Bm3SlotFloats(c);
    for (u32 i = 0; i < 3; ++i) {
        pfOut[i] = s[i];
    }
    // Must equal the bytes stored at init: 12 for a value, 24 with velocity, 36 with acceleration.
    c->uCursor += uSlotBytes;
}
