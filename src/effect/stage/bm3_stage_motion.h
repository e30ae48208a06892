// Per-particle rotation, scale and size stages. Each family keeps a value
// (and, for the moving forms, a velocity and an acceleration) in the
// particle's slot from birth, moves it every update and hands it to the
// vertex writer in the draw list.
//
// Rotation: three angles in radians. Parameters and curves come in degrees
// and are turned into radians (x 0.017453292) as they are stored; angles are
// never wrapped. An update stage points the update context's `pfRotation` at
// the stored angles; a draw stage copies them into `afRotation`.
//
// Scale: three factors (or one uniform factor, or a point size), never
// negative: every stored or published value below 0 becomes 0 (velocities
// and accelerations are kept as they are). An update stage publishes the
// value as the update context's `afScale`; a draw stage copies it into
// `afSize` and (scale families only) the parent scale into `afScale`.
//
// Curve time: the particle's age ratio; the Delayed stages hold it at 0
// until the particle is more than one time unit old. Random curves are
// seeded with the particle's stable id.
#pragma once

#include "effect/emitter/bm3_shapes.h"  // BM3_DEG_TO_RAD
#include "effect/stage/bm3_curve.h"
#include "effect/stage/bm3_stage.h"

// ---- Rotation ----

void Bm3StageInitRotRand(Bm3StageInitContext* c, const f32 afBase[3], const f32 afRange[3]);
void Bm3StageInitRotRandVel(Bm3StageInitContext* c, const f32 afBase[3], const f32 afRange[3],
                            const f32 afVelBase[3], const f32 afVelRange[3]);
void Bm3StageInitRotRandVelAcc(Bm3StageInitContext* c, const f32 afBase[3], const f32 afRange[3],
                               const f32 afVelBase[3], const f32 afVelRange[3], const f32 afAccBase[3],
                               const f32 afAccRange[3]);
void Bm3StageInitRotCurve(Bm3StageInitContext* c, const CBm3Curve3& curve);
void Bm3StageInitRotCurveRand(Bm3StageInitContext* c, const CBm3Curve3& curve, const f32 afRange[3]);

void Bm3StageStepRot(Bm3StageContext* c);
void Bm3StageStepRotRandVel(Bm3StageContext* c);
void Bm3StageStepRotRandVelAfterBirth(Bm3StageContext* c);
void Bm3StageStepRotRandVelAcc(Bm3StageContext* c);
void Bm3StageStepRotRandVelAccAfterBirth(Bm3StageContext* c);
void Bm3StageSetRotCurve(Bm3StageUpdateContext* c, const CBm3Curve3& curve);
void Bm3StageSetRotCurveDelayed(Bm3StageUpdateContext* c, const CBm3Curve3& curve);
void Bm3StageSetRotCurveRand(Bm3StageUpdateContext* c, const CBm3Curve3& curve, const f32 afRange[3]);
void Bm3StageSetRotCurveRandDelayed(Bm3StageUpdateContext* c, const CBm3Curve3& curve, const f32 afRange[3]);
void Bm3StageAddRotCurve(Bm3StageUpdateContext* c, const CBm3Curve3& curve);
void Bm3StageAddRotCurveDelayed(Bm3StageUpdateContext* c, const CBm3Curve3& curve);
void Bm3StageAddRotCurveRand(Bm3StageUpdateContext* c, const CBm3Curve3& curve, const f32 afVelRange[3]);
void Bm3StageAddRotCurveRandDelayed(Bm3StageUpdateContext* c, const CBm3Curve3& curve, const f32 afVelRange[3]);

void Bm3StageApplyRot(Bm3StageContext* c);
void Bm3StageApplyRotVel(Bm3StageContext* c);
void Bm3StageApplyRotVelAcc(Bm3StageContext* c);

// ---- Three-component scale ----

void Bm3StageInitScaleRand(Bm3StageInitContext* c, const f32 afBase[3], const f32 afRange[3]);
void Bm3StageInitScaleRandVel(Bm3StageInitContext* c, const f32 afBase[3], const f32 afRange[3],
                              const f32 afVelBase[3], const f32 afVelRange[3]);
void Bm3StageInitScaleRandVelAcc(Bm3StageInitContext* c, const f32 afBase[3], const f32 afRange[3],
                                 const f32 afVelBase[3], const f32 afVelRange[3], const f32 afAccBase[3],
                                 const f32 afAccRange[3]);
void Bm3StageInitScaleCurve(Bm3StageInitContext* c, const CBm3Curve3& curve);
void Bm3StageInitScaleCurveRand(Bm3StageInitContext* c, const CBm3Curve3& curve, const f32 afRange[3]);

void Bm3StageStepScaleConst(Bm3StageContext* c);
void Bm3StageStepScale(Bm3StageContext* c);
void Bm3StageStepScaleRandVel(Bm3StageContext* c);
void Bm3StageStepScaleRandVelAfterBirth(Bm3StageContext* c);
void Bm3StageStepScaleRandVelAcc(Bm3StageContext* c);
void Bm3StageStepScaleRandVelAccAfterBirth(Bm3StageContext* c);
void Bm3StageSetScaleCurve(Bm3StageUpdateContext* c, const CBm3Curve3& curve);
void Bm3StageSetScaleCurveDelayed(Bm3StageUpdateContext* c, const CBm3Curve3& curve);
void Bm3StageSetScaleCurveRand(Bm3StageUpdateContext* c, const CBm3Curve3& curve, const f32 afRange[3]);
void Bm3StageSetScaleCurveRandDelayed(Bm3StageUpdateContext* c, const CBm3Curve3& curve, const f32 afRange[3]);
void Bm3StageAddScaleCurve(Bm3StageUpdateContext* c, const CBm3Curve3& curve);
void Bm3StageAddScaleCurveDelayed(Bm3StageUpdateContext* c, const CBm3Curve3& curve);
void Bm3StageAddScaleCurveRand(Bm3StageUpdateContext* c, const CBm3Curve3& curve, const f32 afVelRange[3]);
void Bm3StageAddScaleCurveRandDelayed(Bm3StageUpdateContext* c, const CBm3Curve3& curve,
                                      const f32 afVelRange[3]);

void Bm3StageApplyScaleConst(Bm3StageContext* c);
void Bm3StageApplyScale(Bm3StageContext* c);
void Bm3StageApplyScaleVel(Bm3StageContext* c);
void Bm3StageApplyScaleVelAcc(Bm3StageContext* c);

// ---- Uniform scale and size (one factor) ----

void Bm3StageInitSizeRand(Bm3StageInitContext* c, f32 fBase, f32 fRange);
void Bm3StageInitSizeRandVel(Bm3StageInitContext* c, f32 fBase, f32 fRange, f32 fVelBase, f32 fVelRange);
void Bm3StageInitSizeRandVelAcc(Bm3StageInitContext* c, f32 fBase, f32 fRange, f32 fVelBase, f32 fVelRange,
                                f32 fAccBase, f32 fAccRange);
// The same with the parameters read through pointers (the x components of
// the scale family's vectors).
void Bm3StageInitScaleUniformRandRef(Bm3StageInitContext* c, const f32* pfBase, const f32* pfRange);
void Bm3StageInitScaleUniformRandVelRef(Bm3StageInitContext* c, const f32* pfBase, const f32* pfRange,
                                        const f32* pfVelBase, const f32* pfVelRange);
void Bm3StageInitScaleUniformRandVelAccRef(Bm3StageInitContext* c, const f32* pfBase, const f32* pfRange,
                                           const f32* pfVelBase, const f32* pfVelRange, const f32* pfAccBase,
                                           const f32* pfAccRange);
void Bm3StageInitScaleUniformCurve(Bm3StageInitContext* c, const CBm3Curve3& curve);
void Bm3StageInitScaleUniformCurveRand(Bm3StageInitContext* c, const CBm3Curve3& curve, f32 fRange);
void Bm3StageInitSizeCurve(Bm3StageInitContext* c, const CBm3Curve& curve);
void Bm3StageInitSizeCurveRand(Bm3StageInitContext* c, const CBm3Curve& curve, f32 fRange);

void Bm3StageStepScaleUniform(Bm3StageContext* c);
void Bm3StageStepScaleUniformRandVel(Bm3StageContext* c);
void Bm3StageStepScaleUniformRandVelAfterBirth(Bm3StageContext* c);
void Bm3StageStepScaleUniformRandVelAcc(Bm3StageContext* c);
void Bm3StageStepScaleUniformRandVelAccAfterBirth(Bm3StageContext* c);
void Bm3StageSetScaleUniformCurve(Bm3StageUpdateContext* c, const CBm3Curve3& curve);
void Bm3StageSetScaleUniformCurveDelayed(Bm3StageUpdateContext* c, const CBm3Curve3& curve);
void Bm3StageSetScaleUniformCurveRand(Bm3StageUpdateContext* c, const CBm3Curve3& curve, f32 fRange);
void Bm3StageSetScaleUniformCurveRandDelayed(Bm3StageUpdateContext* c, const CBm3Curve3& curve, f32 fRange);
void Bm3StageAddScaleUniformCurve(Bm3StageUpdateContext* c, const CBm3Curve3& curve);
void Bm3StageAddScaleUniformCurveDelayed(Bm3StageUpdateContext* c, const CBm3Curve3& curve);
void Bm3StageAddScaleUniformCurveRand(Bm3StageUpdateContext* c, const CBm3Curve3& curve, f32 fVelRange);
void Bm3StageAddScaleUniformCurveRandDelayed(Bm3StageUpdateContext* c, const CBm3Curve3& curve, f32 fVelRange);
void Bm3StageSetSizeCurve(Bm3StageUpdateContext* c, const CBm3Curve& curve);
void Bm3StageSetSizeCurveDelayed(Bm3StageUpdateContext* c, const CBm3Curve& curve);
void Bm3StageSetSizeCurveRand(Bm3StageUpdateContext* c, const CBm3Curve& curve, f32 fRange);
void Bm3StageSetSizeCurveRandDelayed(Bm3StageUpdateContext* c, const CBm3Curve& curve, f32 fRange);
void Bm3StageAddSizeCurve(Bm3StageUpdateContext* c, const CBm3Curve& curve);
void Bm3StageAddSizeCurveDelayed(Bm3StageUpdateContext* c, const CBm3Curve& curve);
void Bm3StageAddSizeCurveRand(Bm3StageUpdateContext* c, const CBm3Curve& curve, f32 fVelRange);
void Bm3StageAddSizeCurveRandDelayed(Bm3StageUpdateContext* c, const CBm3Curve& curve, f32 fVelRange);

void Bm3StageApplyScaleUniformConst(Bm3StageContext* c);
void Bm3StageApplyScaleUniform(Bm3StageContext* c);
void Bm3StageApplyScaleUniformVel(Bm3StageContext* c);
void Bm3StageApplyScaleUniformVelAcc(Bm3StageContext* c);
void Bm3StageApplySizeConst(Bm3StageContext* c);
void Bm3StageApplySize(Bm3StageContext* c);
void Bm3StageApplySizeVel(Bm3StageContext* c);
void Bm3StageApplySizeVelAcc(Bm3StageContext* c);

// Curve time of the update context: the age ratio, or for the delayed
// stages 0 until the particle is past its first time unit.
f32 Bm3StageCurveTime(const Bm3StageUpdateContext* c, bool bDelayed);
// base +- range: u x (2 range) - range + base with one draw.
f32 Bm3StageRandRange(Bm3Rand* pRandom, f32 fBase, f32 fRange);

// ---- Texture-layer UV translation, rotation and scale ----
//
// One vec3 per attribute and layer, kept like the particle's own values but
// never clamped and without first-update or delayed forms. The rotation
// attribute is in radians (the random initialisers are the particle
// rotation ones); its curves give degrees. Draw stages copy the value into
// the layer's uvTrans, uvRot or uvScale.

enum Bm3UvAttr : u32 {
    BM3_UV_ATTR_TRANS = 0,
    BM3_UV_ATTR_ROT = 1,
    BM3_UV_ATTR_SCALE = 2,
};

void Bm3StageInitUvRand(Bm3StageInitContext* c, Bm3UvAttr eAttr, const f32 afBase[3], const f32 afRange[3]);
void Bm3StageInitUvRandVel(Bm3StageInitContext* c, Bm3UvAttr eAttr, const f32 afBase[3], const f32 afRange[3],
                           const f32 afVelBase[3], const f32 afVelRange[3]);
void Bm3StageInitUvRandVelAcc(Bm3StageInitContext* c, Bm3UvAttr eAttr, const f32 afBase[3], const f32 afRange[3],
                              const f32 afVelBase[3], const f32 afVelRange[3], const f32 afAccBase[3],
                              const f32 afAccRange[3]);
// pfRange null: the plain curve.
void Bm3StageInitUvCurve(Bm3StageInitContext* c, Bm3UvAttr eAttr, const CBm3Curve3& curve, const f32* pfRange);
void Bm3StageStepUvRandVel(Bm3StageContext* c);
void Bm3StageStepUvRandVelAcc(Bm3StageContext* c);
void Bm3StageSetUvCurve(Bm3StageUpdateContext* c, Bm3UvAttr eAttr, const CBm3Curve3& curve, const f32* pfRange);
void Bm3StageAddUvCurve(Bm3StageUpdateContext* c, Bm3UvAttr eAttr, const CBm3Curve3& curve, const f32* pfRange);
// Copies the value into the layer and passes over uSlotBytes (12, 24 or 36).
void Bm3StageApplyUv(Bm3StageDrawContext* c, Bm3UvAttr eAttr, u32 uLayer, u32 uSlotBytes);

// The members of the translation, rotation and scale families.
#define BM3_UV_MEMBERS(NAME, ATTR)                                                                              \
    inline void Bm3StageInitUv##NAME##Rand(Bm3StageInitContext* c, const f32 b[3], const f32 r[3])              \
    {                                                                                                           \
        Bm3StageInitUvRand(c, ATTR, b, r);                                                                      \
    }                                                                                                           \
    inline void Bm3StageInitUv##NAME##RandVel(Bm3StageInitContext* c, const f32 b[3], const f32 r[3],            \
                                              const f32 vb[3], const f32 vr[3])                                 \
    {                                                                                                           \
        Bm3StageInitUvRandVel(c, ATTR, b, r, vb, vr);                                                           \
    }                                                                                                           \
    inline void Bm3StageInitUv##NAME##RandVelAcc(Bm3StageInitContext* c, const f32 b[3], const f32 r[3],         \
                                                 const f32 vb[3], const f32 vr[3], const f32 ab[3],             \
                                                 const f32 ar[3])                                               \
    {                                                                                                           \
        Bm3StageInitUvRandVelAcc(c, ATTR, b, r, vb, vr, ab, ar);                                                \
    }                                                                                                           \
    inline void Bm3StageInitUv##NAME##Curve(Bm3StageInitContext* c, const CBm3Curve3& k)                        \
    {                                                                                                           \
        Bm3StageInitUvCurve(c, ATTR, k, nullptr);                                                               \
    }                                                                                                           \
    inline void Bm3StageInitUv##NAME##CurveRand(Bm3StageInitContext* c, const CBm3Curve3& k, const f32 r[3])    \
    {                                                                                                           \
        Bm3StageInitUvCurve(c, ATTR, k, r);                                                                     \
    }                                                                                                           \
    inline void Bm3StageStepUv##NAME##RandVel(Bm3StageContext* c) { Bm3StageStepUvRandVel(c); }                 \
    inline void Bm3StageStepUv##NAME##RandVelAcc(Bm3StageContext* c) { Bm3StageStepUvRandVelAcc(c); }           \
    inline void Bm3StageSetUv##NAME##Curve(Bm3StageUpdateContext* c, const CBm3Curve3& k)                       \
    {                                                                                                           \
        Bm3StageSetUvCurve(c, ATTR, k, nullptr);                                                                \
    }                                                                                                           \
    inline void Bm3StageSetUv##NAME##CurveRand(Bm3StageUpdateContext* c, const CBm3Curve3& k, const f32 r[3])   \
    {                                                                                                           \
        Bm3StageSetUvCurve(c, ATTR, k, r);                                                                      \
    }                                                                                                           \
    inline void Bm3StageAddUv##NAME##Curve(Bm3StageUpdateContext* c, const CBm3Curve3& k)                       \
    {                                                                                                           \
        Bm3StageAddUvCurve(c, ATTR, k, nullptr);                                                                \
    }                                                                                                           \
    inline void Bm3StageAddUv##NAME##CurveRand(Bm3StageUpdateContext* c, const CBm3Curve3& k, const f32 r[3])   \
    {                                                                                                           \
        Bm3StageAddUvCurve(c, ATTR, k, r);                                                                      \
    }                                                                                                           \
    inline void Bm3StageApplyUv##NAME(Bm3StageDrawContext* c, u32 l) { Bm3StageApplyUv(c, ATTR, l, 12); }       \
    inline void Bm3StageApplyUv##NAME##RandVel(Bm3StageDrawContext* c, u32 l) { Bm3StageApplyUv(c, ATTR, l, 24); } \
    inline void Bm3StageApplyUv##NAME##RandVelAcc(Bm3StageDrawContext* c, u32 l)                                 \
    {                                                                                                           \
        Bm3StageApplyUv(c, ATTR, l, 36);                                                                        \
    }
BM3_UV_MEMBERS(Trans, BM3_UV_ATTR_TRANS)
BM3_UV_MEMBERS(Rot, BM3_UV_ATTR_ROT)
BM3_UV_MEMBERS(Scale, BM3_UV_ATTR_SCALE)
#undef BM3_UV_MEMBERS
