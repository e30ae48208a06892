// Position stages: the particle's local position in its emitter's space,
// stored at birth, moved every update and published as a world position.
//
// Slots (floats): position (3); position, velocity (6); position, velocity,
// acceleration (9); curve value, emit offset (6); position, start direction
// (6). Every init stage also leaves the slot's first vector in the init
// context's afStartPos.
//
// Every update stage ends by publishing its local point p into the update
// context's afPosition as p M + T, M the 3 x 3 matrix at pfParentMatrix (row
// vectors; identity when null) and T the vector at pfParentPos. The velocity
// forms also publish the velocity (afVelocity) and the address of the
// slot's velocity (pfVelocitySlot), which the collision module bounces.
//
// The AfterBirth forms do not move the particle in its first update; the
// Delayed forms read their curve at time 0 until the particle is more than
// one time unit old. Random draws are base +- range per component, x, y, z;
// velocity and acceleration bases are scaled per component by the emit
// direction. Random curves are seeded with the particle's stable id.
#pragma once

#include "effect/stage/bm3_curve.h"
#include "effect/stage/bm3_stage.h"

void Bm3StageInitPosConst(Bm3StageContext* c);
void Bm3StageInitPosRand(Bm3StageInitContext* c, const f32 afBase[3], const f32 afRange[3]);
void Bm3StageInitPosRandVel(Bm3StageInitContext* c, const f32 afBase[3], const f32 afRange[3],
                            const f32 afVelBase[3], const f32 afVelRange[3]);
void Bm3StageInitPosRandVelAcc(Bm3StageInitContext* c, const f32 afBase[3], const f32 afRange[3],
                               const f32 afVelBase[3], const f32 afVelRange[3], const f32 afAccBase[3],
                               const f32 afAccRange[3]);
void Bm3StageInitPosCurve(Bm3StageInitContext* c, const CBm3Curve3& curve);
void Bm3StageInitPosCurveRand(Bm3StageInitContext* c, const CBm3Curve3& curve, const f32 afRange[3]);
void Bm3StageInitPosRandDir(Bm3StageInitContext* c, const f32 afBase[3], const f32 afRange[3]);

void Bm3StageStepPos(Bm3StageContext* c);
void Bm3StageStepPosRandVel(Bm3StageContext* c);
void Bm3StageStepPosRandVelAfterBirth(Bm3StageContext* c);
void Bm3StageStepPosRandVelAcc(Bm3StageContext* c);
void Bm3StageStepPosRandVelAccAfterBirth(Bm3StageContext* c);
void Bm3StageSetPosCurve(Bm3StageUpdateContext* c, const CBm3Curve3& curve);
void Bm3StageSetPosCurveDelayed(Bm3StageUpdateContext* c, const CBm3Curve3& curve);
void Bm3StageSetPosCurveRand(Bm3StageUpdateContext* c, const CBm3Curve3& curve, const f32 afRange[3]);
void Bm3StageSetPosCurveRandDelayed(Bm3StageUpdateContext* c, const CBm3Curve3& curve, const f32 afRange[3]);
void Bm3StageAddPosCurve(Bm3StageUpdateContext* c, const CBm3Curve3& curve);
void Bm3StageAddPosCurveDelayed(Bm3StageUpdateContext* c, const CBm3Curve3& curve);
void Bm3StageAddPosCurveRand(Bm3StageUpdateContext* c, const CBm3Curve3& curve, const f32 afVelRange[3]);
void Bm3StageAddPosCurveRandDelayed(Bm3StageUpdateContext* c, const CBm3Curve3& curve, const f32 afVelRange[3]);

// The world position of local point p: p M + T into the context's afPosition.
void Bm3PublishPosition(Bm3StageUpdateContext* c, const f32 afLocal[3]);
