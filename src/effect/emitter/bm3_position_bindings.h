// The position family (Bm3PosMode 1..14) bound to a node type's record
// fields: the six parameter vectors (position, velocity and acceleration
// base and range, 12 bytes apart), the position curve and the speed curve,
// laid out as the rotation and scale families lay theirs (Bm3MotionFields).
// The position range is also the random range of the position curve, the
// velocity range that of the speed curve.
#pragma once

#include "effect/emitter/bm3_motion_bindings.h"
#include "effect/stage/bm3_stage_position.h"

namespace bm3_motion_detail {

template <Bm3MotionFields F>
struct Pos : Vec<F> {
    using Vec<F>::P;
    using Vec<F>::Curve;
    using Vec<F>::Rate;
    static void InitRand(Bm3StageContext* p)
    {
        const Params q = P(p);
        Bm3StageInitPosRand(Init(p), q.af[0], q.af[1]);
    }
    static void InitRandVel(Bm3StageContext* p)
    {
        const Params q = P(p);
        Bm3StageInitPosRandVel(Init(p), q.af[0], q.af[1], q.af[2], q.af[3]);
    }
    static void InitRandVelAcc(Bm3StageContext* p)
    {
        const Params q = P(p);
        Bm3StageInitPosRandVelAcc(Init(p), q.af[0], q.af[1], q.af[2], q.af[3], q.af[4], q.af[5]);
    }
    static void InitCurve(Bm3StageContext* p) { Bm3StageInitPosCurve(Init(p), Curve(p)); }
    static void InitCurveRand(Bm3StageContext* p) { Bm3StageInitPosCurveRand(Init(p), Curve(p), P(p).af[1]); }
    static void InitRandDir(Bm3StageContext* p)
    {
        const Params q = P(p);
        Bm3StageInitPosRandDir(Init(p), q.af[0], q.af[1]);
    }
    static void SetCurve(Bm3StageContext* p) { Bm3StageSetPosCurve(Update(p), Curve(p)); }
    static void SetCurveRand(Bm3StageContext* p) { Bm3StageSetPosCurveRand(Update(p), Curve(p), P(p).af[1]); }
    static void AddCurve(Bm3StageContext* p) { Bm3StageAddPosCurve(Update(p), Rate(p)); }
    static void AddCurveRand(Bm3StageContext* p) { Bm3StageAddPosCurveRand(Update(p), Rate(p), P(p).af[3]); }
    static void SetCurveD(Bm3StageContext* p) { Bm3StageSetPosCurveDelayed(Update(p), Curve(p)); }
    static void SetCurveRandD(Bm3StageContext* p)
    {
        Bm3StageSetPosCurveRandDelayed(Update(p), Curve(p), P(p).af[1]);
    }
    static void AddCurveD(Bm3StageContext* p) { Bm3StageAddPosCurveDelayed(Update(p), Rate(p)); }
    static void AddCurveRandD(Bm3StageContext* p)
    {
        Bm3StageAddPosCurveRandDelayed(Update(p), Rate(p), P(p).af[3]);
    }

    static constexpr Bm3ModuleMode MODES[] = {
        {{nullptr, nullptr, nullptr}, 0},
        {{Bm3StageInitPosConst, Bm3StageStepPos, Bm3StageSkip12}, 12},
        {{InitRand, Bm3StageStepPos, Bm3StageSkip12}, 12},
        {{InitRandVel, Bm3StageStepPosRandVel, Bm3StageSkip24}, 24},
        {{InitRandVelAcc, Bm3StageStepPosRandVelAcc, Bm3StageSkip36}, 36},
        {{InitCurve, SetCurve, Bm3StageSkip24}, 24},
        {{InitCurveRand, SetCurveRand, Bm3StageSkip24}, 24},
        {{InitRandDir, AddCurve, Bm3StageSkip24}, 24},
        {{InitRandDir, AddCurveRand, Bm3StageSkip24}, 24},
        {{InitRandVel, Bm3StageStepPosRandVelAfterBirth, Bm3StageSkip24}, 24},
        {{InitRandVelAcc, Bm3StageStepPosRandVelAccAfterBirth, Bm3StageSkip36}, 36},
        {{InitCurve, SetCurveD, Bm3StageSkip24}, 24},
        {{InitCurveRand, SetCurveRandD, Bm3StageSkip24}, 24},
        {{InitRandDir, AddCurveD, Bm3StageSkip24}, 24},
        {{InitRandDir, AddCurveRandD, Bm3StageSkip24}, 24},
    };
    static constexpr Bm3ModuleTable TABLE = {MODES, sizeof(MODES) / sizeof(MODES[0])};
};

}  // namespace bm3_motion_detail

template <Bm3MotionFields F>
const Bm3ModuleTable& Bm3PosTable()
{
    return bm3_motion_detail::Pos<F>::TABLE;
}
