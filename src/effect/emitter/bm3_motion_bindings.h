// The rotation, scale and size families bound to a node type's record
// fields. A node type gets its tables from the templates below with the
// offsets of its own record and registers them in Bm3GetModuleTable. The
// parameters lie as six groups (value base, value range, velocity base,
// velocity range, acceleration base, acceleration range), each group a vec3
// (rotation, scale) or an f32 (size).
#pragma once

#include "effect/emitter/bm3_module_table.h"
#include "effect/stage/bm3_stage_motion.h"

// Used as a template argument by value, which needs a structural type: keep the members public and
// plain. Two node types with the same three offsets would share one set of tables.
struct Bm3MotionFields {
    // Byte offset in the node's record. For the sprite's rotation at 708 the vec3 groups start at
    // 708, 720, 732, 744, 756 and 768.
    u32 uParams;        // first parameter group
    // Read by the Set modes, where the curve takes the place of the value base.
    u32 uCurve;         // value curve header
    // Read by the Add modes, which start from a random value and take their change from this
    // curve.
    u32 uRateCurve;     // rate curve header
};

namespace bm3_motion_detail {

// The parameter groups as af[group][component]. Even groups are bases and odd ones ranges: 0 and 1
// for the value, 2 and 3 for velocity, 4 and 5 for acceleration. The wrappers below pick groups by
// these numbers.
struct Params {
    f32 af[6][3];
};

// The six groups of N floats each, groups uStride bytes apart.
inline Params ReadParams(const Bm3StageContext* p, u32 uOffset, u32 uStride, u32 uN)
{
    // Zero-filled, so when uN is 1 the second and third components read as 0 and not as garbage.
    Params r{};
    for (u32 g = 0; g < 6; ++g) {
        for (u32 i = 0; i < uN; ++i) {
            // For the sprite's rotation, group 2 and component 1 give 708 + 2 * 12 + 4 = 736, the
            // y of the velocity base.
            r.af[g][i] = p->pFile->GetField<f32>(p->pNode, uOffset + g * uStride + 4 * i);
        }
    }
    return r;
}

// An unchecked downcast, correct only when the stage runs from an init list. A wrapper that uses
// it must therefore stay in the first column of a MODES row.
inline Bm3StageInitContext* Init(Bm3StageContext* p)
{
    return static_cast<Bm3StageInitContext*>(p);
}
// The counterpart for the second column: it holds only for stages run with an update context.
inline Bm3StageUpdateContext* Update(Bm3StageContext* p)
{
    return static_cast<Bm3StageUpdateContext*>(p);
}

// Record access shared by the rotation and scale bindings. It keeps no state: each stage call
// reads the parameters again from the node the context points at.
template <Bm3MotionFields F>
struct Vec {
    // Groups lie 12 bytes apart with three floats each. All 18 floats are read even if the mode
    // uses only two groups.
    static Params P(const Bm3StageContext* p) { return ReadParams(p, F.uParams, 12, 3); }
    static CBm3Curve3 Curve(const Bm3StageContext* p) { return Bm3StageCurve3(p, F.uCurve); }
    static CBm3Curve3 Rate(const Bm3StageContext* p) { return Bm3StageCurve3(p, F.uRateCurve); }
};

// Wraps the rotation stages, which take explicit parameters, into functions that take only a
// context, so that they fit a mode row. The using lines are needed because Vec<F> is a dependent
// base, whose members are not found by plain name.
template <Bm3MotionFields F>
struct Rot : Vec<F> {
    using Vec<F>::P;
    using Vec<F>::Curve;
    using Vec<F>::Rate;
    static void InitRand(Bm3StageContext* p)
    {
        const Params q = P(p);
        // Only the value base and range are passed. The modes with velocity add groups 2 and 3,
        // those with acceleration also 4 and 5.
        Bm3StageInitRotRand(Init(p), q.af[0], q.af[1]);
    }
    static void InitRandVel(Bm3StageContext* p)
    {
        const Params q = P(p);
        Bm3StageInitRotRandVel(Init(p), q.af[0], q.af[1], q.af[2], q.af[3]);
    }
    static void InitRandVelAcc(Bm3StageContext* p)
    {
        const Params q = P(p);
        Bm3StageInitRotRandVelAcc(Init(p), q.af[0], q.af[1], q.af[2], q.af[3], q.af[4], q.af[5]);
    }
    static void InitCurve(Bm3StageContext* p) { Bm3StageInitRotCurve(Init(p), Curve(p)); }
    // The curve replaces the base, so only the value range, group 1, is taken from the parameters.
    // The temporary Params lives until the call returns, which is long enough for the array passed
    // from it.
    static void InitCurveRand(Bm3StageContext* p) { Bm3StageInitRotCurveRand(Init(p), Curve(p), P(p).af[1]); }
    static void SetCurve(Bm3StageContext* p) { Bm3StageSetRotCurve(Update(p), Curve(p)); }
    // Must use the same range group as InitCurveRand, since the two form one mode.
    static void SetCurveRand(Bm3StageContext* p) { Bm3StageSetRotCurveRand(Update(p), Curve(p), P(p).af[1]); }
    static void AddCurve(Bm3StageContext* p) { Bm3StageAddRotCurve(Update(p), Rate(p)); }
    // Here the curve is a rate, so the matching range is the velocity range, group 3, and not
    // group 1.
    static void AddCurveRand(Bm3StageContext* p) { Bm3StageAddRotCurveRand(Update(p), Rate(p), P(p).af[3]); }
    // The wrappers ending in D read the same curve and range as their namesakes without it; only
    // the stage they call differs.
    static void SetCurveD(Bm3StageContext* p) { Bm3StageSetRotCurveDelayed(Update(p), Curve(p)); }
    static void SetCurveRandD(Bm3StageContext* p)
    {
        Bm3StageSetRotCurveRandDelayed(Update(p), Curve(p), P(p).af[1]);
    }
    static void AddCurveD(Bm3StageContext* p) { Bm3StageAddRotCurveDelayed(Update(p), Rate(p)); }
    static void AddCurveRandD(Bm3StageContext* p)
    {
        Bm3StageAddRotCurveRandDelayed(Update(p), Rate(p), P(p).af[3]);
    }

    // The row number is the selector stored in the record, so rows must not be moved or removed; a
    // new mode goes at the end. Slot bytes are 12 for one vec3, 24 with a velocity and 36 with an
    // acceleration. Rows 8 to 13 repeat rows 2 to 7 with an after-birth or delayed update stage:
    // mode 4 and mode 10, for example, share init, draw and slot size.
    static constexpr Bm3ModuleMode MODES[] = {
        {{nullptr, nullptr, nullptr}, 0},
        {{InitRand, Bm3StageStepRot, Bm3StageApplyRot}, 12},
        {{InitRandVel, Bm3StageStepRotRandVel, Bm3StageApplyRotVel}, 24},
        {{InitRandVelAcc, Bm3StageStepRotRandVelAcc, Bm3StageApplyRotVelAcc}, 36},
        {{InitCurve, SetCurve, Bm3StageApplyRot}, 12},
        {{InitCurveRand, SetCurveRand, Bm3StageApplyRot}, 12},
        {{InitRand, AddCurve, Bm3StageApplyRot}, 12},
        {{InitRand, AddCurveRand, Bm3StageApplyRot}, 12},
        {{InitRandVel, Bm3StageStepRotRandVelAfterBirth, Bm3StageApplyRotVel}, 24},
        {{InitRandVelAcc, Bm3StageStepRotRandVelAccAfterBirth, Bm3StageApplyRotVelAcc}, 36},
        {{InitCurve, SetCurveD, Bm3StageApplyRot}, 12},
        {{InitCurveRand, SetCurveRandD, Bm3StageApplyRot}, 12},
        {{InitRand, AddCurveD, Bm3StageApplyRot}, 12},
        {{InitRand, AddCurveRandD, Bm3StageApplyRot}, 12},
    };
    // The count follows the array, so a row added above becomes selectable without a change here.
    static constexpr Bm3ModuleTable TABLE = {MODES, sizeof(MODES) / sizeof(MODES[0])};
};

// Holds two sets of modes over the same record fields. Mode m + 14 is the uniform form of mode m,
// for m from 1 to 14: mode 2 draws a random vec3 and mode 16 a random single float. Rows added to
// one half would break that pairing.
template <Bm3MotionFields F>
struct Scale : Vec<F> {
    using Vec<F>::P;
    using Vec<F>::Curve;
    using Vec<F>::Rate;
    // Three-component modes 1..14.
    static void InitRand(Bm3StageContext* p)
    {
        const Params q = P(p);
        Bm3StageInitScaleRand(Init(p), q.af[0], q.af[1]);
    }
    static void InitRandVel(Bm3StageContext* p)
    {
        const Params q = P(p);
        Bm3StageInitScaleRandVel(Init(p), q.af[0], q.af[1], q.af[2], q.af[3]);
    }
    static void InitRandVelAcc(Bm3StageContext* p)
    {
        const Params q = P(p);
        Bm3StageInitScaleRandVelAcc(Init(p), q.af[0], q.af[1], q.af[2], q.af[3], q.af[4], q.af[5]);
    }
    static void InitCurve(Bm3StageContext* p) { Bm3StageInitScaleCurve(Init(p), Curve(p)); }
    static void InitCurveRand(Bm3StageContext* p) { Bm3StageInitScaleCurveRand(Init(p), Curve(p), P(p).af[1]); }
    static void SetCurve(Bm3StageContext* p) { Bm3StageSetScaleCurve(Update(p), Curve(p)); }
    static void SetCurveRand(Bm3StageContext* p) { Bm3StageSetScaleCurveRand(Update(p), Curve(p), P(p).af[1]); }
    static void AddCurve(Bm3StageContext* p) { Bm3StageAddScaleCurve(Update(p), Rate(p)); }
    // As with rotation, the rate curve goes with the velocity range in group 3, while the Set
    // wrappers use the value range in group 1.
    static void AddCurveRand(Bm3StageContext* p) { Bm3StageAddScaleCurveRand(Update(p), Rate(p), P(p).af[3]); }
    static void SetCurveD(Bm3StageContext* p) { Bm3StageSetScaleCurveDelayed(Update(p), Curve(p)); }
    static void SetCurveRandD(Bm3StageContext* p)
    {
        Bm3StageSetScaleCurveRandDelayed(Update(p), Curve(p), P(p).af[1]);
    }
    static void AddCurveD(Bm3StageContext* p) { Bm3StageAddScaleCurveDelayed(Update(p), Rate(p)); }
    static void AddCurveRandD(Bm3StageContext* p)
    {
        Bm3StageAddScaleCurveRandDelayed(Update(p), Rate(p), P(p).af[3]);
    }
    // Uniform modes 15..28: the x components of the same fields.
    static void UInitRand(Bm3StageContext* p)
    {
        const Params q = P(p);
        // These stages take addresses of single floats. They point into the local q, so they are
        // valid only until this wrapper returns.
        Bm3StageInitScaleUniformRandRef(Init(p), &q.af[0][0], &q.af[1][0]);
    }
    static void UInitRandVel(Bm3StageContext* p)
    {
        const Params q = P(p);
        Bm3StageInitScaleUniformRandVelRef(Init(p), &q.af[0][0], &q.af[1][0], &q.af[2][0], &q.af[3][0]);
    }
    static void UInitRandVelAcc(Bm3StageContext* p)
    {
        const Params q = P(p);
        Bm3StageInitScaleUniformRandVelAccRef(Init(p), &q.af[0][0], &q.af[1][0], &q.af[2][0], &q.af[3][0],
                                              &q.af[4][0], &q.af[5][0]);
    }
    // The uniform modes have no curve header of their own: the whole three-component curve is
    // handed to the stage.
    static void UInitCurve(Bm3StageContext* p) { Bm3StageInitScaleUniformCurve(Init(p), Curve(p)); }
    static void UInitCurveRand(Bm3StageContext* p)
    {
        // Only the x of the value range is passed, as the slot holds one float.
        Bm3StageInitScaleUniformCurveRand(Init(p), Curve(p), P(p).af[1][0]);
    }
    static void USetCurve(Bm3StageContext* p) { Bm3StageSetScaleUniformCurve(Update(p), Curve(p)); }
    static void USetCurveRand(Bm3StageContext* p)
    {
        Bm3StageSetScaleUniformCurveRand(Update(p), Curve(p), P(p).af[1][0]);
    }
    static void UAddCurve(Bm3StageContext* p) { Bm3StageAddScaleUniformCurve(Update(p), Rate(p)); }
    static void UAddCurveRand(Bm3StageContext* p)
    {
        Bm3StageAddScaleUniformCurveRand(Update(p), Rate(p), P(p).af[3][0]);
    }
    static void USetCurveD(Bm3StageContext* p) { Bm3StageSetScaleUniformCurveDelayed(Update(p), Curve(p)); }
    static void USetCurveRandD(Bm3StageContext* p)
    {
        Bm3StageSetScaleUniformCurveRandDelayed(Update(p), Curve(p), P(p).af[1][0]);
    }
    static void UAddCurveD(Bm3StageContext* p) { Bm3StageAddScaleUniformCurveDelayed(Update(p), Rate(p)); }
    static void UAddCurveRandD(Bm3StageContext* p)
    {
        Bm3StageAddScaleUniformCurveRandDelayed(Update(p), Rate(p), P(p).af[3][0]);
    }

    // Row 1 and row 15 are the constant modes: no init stage and no slot, because there is nothing
    // to keep per particle. They share their update stage and differ only in the draw stage.
    // Three-component rows take 12, 24 or 36 slot bytes, uniform rows 4, 8 or 12. Within each half
    // the last six rows repeat the six before them with after-birth or delayed updates, so 9
    // matches 3 and 23 matches 17.
    static constexpr Bm3ModuleMode MODES[] = {
        {{nullptr, nullptr, nullptr}, 0},
        {{nullptr, Bm3StageStepScaleConst, Bm3StageApplyScaleConst}, 0},
        {{InitRand, Bm3StageStepScale, Bm3StageApplyScale}, 12},
        {{InitRandVel, Bm3StageStepScaleRandVel, Bm3StageApplyScaleVel}, 24},
        {{InitRandVelAcc, Bm3StageStepScaleRandVelAcc, Bm3StageApplyScaleVelAcc}, 36},
        {{InitCurve, SetCurve, Bm3StageApplyScale}, 12},
        {{InitCurveRand, SetCurveRand, Bm3StageApplyScale}, 12},
        {{InitRand, AddCurve, Bm3StageApplyScale}, 12},
        {{InitRand, AddCurveRand, Bm3StageApplyScale}, 12},
        {{InitRandVel, Bm3StageStepScaleRandVelAfterBirth, Bm3StageApplyScaleVel}, 24},
        {{InitRandVelAcc, Bm3StageStepScaleRandVelAccAfterBirth, Bm3StageApplyScaleVelAcc}, 36},
        {{InitCurve, SetCurveD, Bm3StageApplyScale}, 12},
        {{InitCurveRand, SetCurveRandD, Bm3StageApplyScale}, 12},
        {{InitRand, AddCurveD, Bm3StageApplyScale}, 12},
        {{InitRand, AddCurveRandD, Bm3StageApplyScale}, 12},
        {{nullptr, Bm3StageStepScaleConst, Bm3StageApplyScaleUniformConst}, 0},
        {{UInitRand, Bm3StageStepScaleUniform, Bm3StageApplyScaleUniform}, 4},
        {{UInitRandVel, Bm3StageStepScaleUniformRandVel, Bm3StageApplyScaleUniformVel}, 8},
        {{UInitRandVelAcc, Bm3StageStepScaleUniformRandVelAcc, Bm3StageApplyScaleUniformVelAcc}, 12},
        {{UInitCurve, USetCurve, Bm3StageApplyScaleUniform}, 4},
        {{UInitCurveRand, USetCurveRand, Bm3StageApplyScaleUniform}, 4},
        {{UInitRand, UAddCurve, Bm3StageApplyScaleUniform}, 4},
        {{UInitRand, UAddCurveRand, Bm3StageApplyScaleUniform}, 4},
        {{UInitRandVel, Bm3StageStepScaleUniformRandVelAfterBirth, Bm3StageApplyScaleUniformVel}, 8},
        {{UInitRandVelAcc, Bm3StageStepScaleUniformRandVelAccAfterBirth, Bm3StageApplyScaleUniformVelAcc}, 12},
        {{UInitCurve, USetCurveD, Bm3StageApplyScaleUniform}, 4},
        {{UInitCurveRand, USetCurveRandD, Bm3StageApplyScaleUniform}, 4},
        {{UInitRand, UAddCurveD, Bm3StageApplyScaleUniform}, 4},
        {{UInitRand, UAddCurveRandD, Bm3StageApplyScaleUniform}, 4},
    };
    // 29 rows, so selectors 1 to 28 are valid.
    static constexpr Bm3ModuleTable TABLE = {MODES, sizeof(MODES) / sizeof(MODES[0])};
};

// The scalar counterpart of Scale for the point sprite. It does not build on Vec, as its groups
// are single floats and its curves have one component.
template <Bm3MotionFields F>
struct Size {
    // With stride 4 and one float per group, the point sprite's groups lie at 252, 256, 260, 264,
    // 268 and 272. Only af[g][0] is filled.
    static Params P(const Bm3StageContext* p) { return ReadParams(p, F.uParams, 4, 1); }
    static CBm3Curve Curve(const Bm3StageContext* p) { return Bm3StageCurve(p, F.uCurve); }
    static CBm3Curve Rate(const Bm3StageContext* p) { return Bm3StageCurve(p, F.uRateCurve); }

    static void InitRand(Bm3StageContext* p)
    {
        const Params q = P(p);
        // Passed by value, unlike the uniform scale wrappers, which hand over addresses.
        Bm3StageInitSizeRand(Init(p), q.af[0][0], q.af[1][0]);
    }
    static void InitRandVel(Bm3StageContext* p)
    {
        const Params q = P(p);
        Bm3StageInitSizeRandVel(Init(p), q.af[0][0], q.af[1][0], q.af[2][0], q.af[3][0]);
    }
    static void InitRandVelAcc(Bm3StageContext* p)
    {
        const Params q = P(p);
        Bm3StageInitSizeRandVelAcc(Init(p), q.af[0][0], q.af[1][0], q.af[2][0], q.af[3][0], q.af[4][0],
                                   q.af[5][0]);
    }
    static void InitCurve(Bm3StageContext* p) { Bm3StageInitSizeCurve(Init(p), Curve(p)); }
    static void InitCurveRand(Bm3StageContext* p) { Bm3StageInitSizeCurveRand(Init(p), Curve(p), P(p).af[1][0]); }
    static void SetCurve(Bm3StageContext* p) { Bm3StageSetSizeCurve(Update(p), Curve(p)); }
    static void SetCurveRand(Bm3StageContext* p) { Bm3StageSetSizeCurveRand(Update(p), Curve(p), P(p).af[1][0]); }
    static void AddCurve(Bm3StageContext* p) { Bm3StageAddSizeCurve(Update(p), Rate(p)); }
    static void AddCurveRand(Bm3StageContext* p) { Bm3StageAddSizeCurveRand(Update(p), Rate(p), P(p).af[3][0]); }
    static void SetCurveD(Bm3StageContext* p) { Bm3StageSetSizeCurveDelayed(Update(p), Curve(p)); }
    static void SetCurveRandD(Bm3StageContext* p)
    {
        Bm3StageSetSizeCurveRandDelayed(Update(p), Curve(p), P(p).af[1][0]);
    }
    static void AddCurveD(Bm3StageContext* p) { Bm3StageAddSizeCurveDelayed(Update(p), Rate(p)); }
    static void AddCurveRandD(Bm3StageContext* p)
    {
        Bm3StageAddSizeCurveRandDelayed(Update(p), Rate(p), P(p).af[3][0]);
    }

    // Modes without a curve borrow the update stages of the uniform scale, paired with the size's
    // own init and draw stages. The slot layout must therefore stay the same as there: 4 bytes for
    // the value, 8 with velocity, 12 with acceleration. The rows follow the order of scale modes 0
    // to 14.
    static constexpr Bm3ModuleMode MODES[] = {
        {{nullptr, nullptr, nullptr}, 0},
        {{nullptr, Bm3StageStepScaleConst, Bm3StageApplySizeConst}, 0},
        {{InitRand, Bm3StageStepScaleUniform, Bm3StageApplySize}, 4},
        {{InitRandVel, Bm3StageStepScaleUniformRandVel, Bm3StageApplySizeVel}, 8},
        {{InitRandVelAcc, Bm3StageStepScaleUniformRandVelAcc, Bm3StageApplySizeVelAcc}, 12},
        {{InitCurve, SetCurve, Bm3StageApplySize}, 4},
        {{InitCurveRand, SetCurveRand, Bm3StageApplySize}, 4},
        {{InitRand, AddCurve, Bm3StageApplySize}, 4},
        {{InitRand, AddCurveRand, Bm3StageApplySize}, 4},
        {{InitRandVel, Bm3StageStepScaleUniformRandVelAfterBirth, Bm3StageApplySizeVel}, 8},
        {{InitRandVelAcc, Bm3StageStepScaleUniformRandVelAccAfterBirth, Bm3StageApplySizeVelAcc}, 12},
        {{InitCurve, SetCurveD, Bm3StageApplySize}, 4},
        {{InitCurveRand, SetCurveRandD, Bm3StageApplySize}, 4},
        {{InitRand, AddCurveD, Bm3StageApplySize}, 4},
        {{InitRand, AddCurveRandD, Bm3StageApplySize}, 4},
    };
    static constexpr Bm3ModuleTable TABLE = {MODES, sizeof(MODES) / sizeof(MODES[0])};
};

}  // namespace bm3_motion_detail

// The reference is to a static constant, so a caller may keep it for the whole run. The same holds
// for the two functions below.
template <Bm3MotionFields F>
const Bm3ModuleTable& Bm3RotTable()
{
    return bm3_motion_detail::Rot<F>::TABLE;
}
template <Bm3MotionFields F>
const Bm3ModuleTable& Bm3ScaleTable()
{
    return bm3_motion_detail::Scale<F>::TABLE;
}
template <Bm3MotionFields F>
const Bm3ModuleTable& Bm3SizeTable()
{
    return bm3_motion_detail::Size<F>::TABLE;
}
