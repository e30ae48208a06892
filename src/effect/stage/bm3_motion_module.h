// Motion modules: the records of types 9 to 15 in an emitter node's module
// list, and the stages of Gravity, Wind, Vortex, PointForce, Drag and Target
// (Collision: bm3_collision_module.h).
//
// Each module keeps its own accumulated displacement in its slot and adds
// it to the update context's afPosition every update, after the position
// stage wrote the base position, so the base motion and every module's
// motion superpose. An init or update stage takes the module record under
// the context's module cursor, moves the cursor to the next motion module,
// takes its slot at the slot cursor and moves that past the slot, then
// works; a module record missing under the cursor leaves the slot alone.
// The draw stages only pass over the slot.
//
// Record conventions: a source word chooses a constant field (0) or a curve
// field; init stages evaluate a curve at time 0 whenever the word is
// non-zero, update stages at the age ratio when it is 1. Transform flags
// are set when they equal 1: rotate is Bm3QuatRotate by the quaternion at
// pfParentRot, scale multiplies by the vector at pfParentScale (a length by
// its x), translate adds the vector at pfParentPos. A vector is normalised
// only when its squared length is above 0. The particle's size is the x
// component of the update context's afScale.
#pragma once

#include "effect/stage/bm3_curve.h"
#include "effect/stage/bm3_stage.h"

// A motion module is a node-tree record whose type lies in 9..15.
using Bm3MotionModule = Bm3FileNode;

enum class Bm3MotionModuleType : u32 {
    Gravity = 9,
    Wind = 10,
    Vortex = 11,
    PointForce = 12,
    Drag = 13,
    Collision = 14,
    Target = 15,
};

// Slot bytes per module type.
constexpr u32 BM3_GRAVITY_SLOT = 32;
constexpr u32 BM3_WIND_SLOT = 68;
constexpr u32 BM3_VORTEX_SLOT = 60;
constexpr u32 BM3_POINT_FORCE_SLOT = 44;
constexpr u32 BM3_DRAG_SLOT = 28;
constexpr u32 BM3_COLLISION_SLOT = 88;
constexpr u32 BM3_TARGET_SLOT = 36;

// Target record fields the runtime reads too.
constexpr u32 BM3_TARGET_SHAPE = 100;
constexpr u32 BM3_TARGET_SHAPE_MESH = 4;

// v turned by quaternion q = (x, y, z, w) (no w squared term: the all-zero
// quaternion leaves v unchanged). out may alias v.
void Bm3QuatRotate(const f32 q[4], const f32 v[3], f32 out[3]);
// v turned by Euler angles a (radians): about X, then Y, then Z
// (Rz Ry Rx, column vectors). out may alias v.
void Bm3EulerRotateXYZ(const f32 a[3], const f32 v[3], f32 out[3]);

// Module entry of an init or update stage: the record under the module
// cursor (null when there is none), with both cursors moved on; *ppfSlot
// gets the slot.
const Bm3MotionModule* Bm3EnterMotionModule(Bm3StageContext* c, u32 uSlotBytes, f32** ppfSlot);

// Shared transform helpers of the update stages.
void Bm3MotionRotate(const Bm3StageUpdateContext* c, f32 v[3]);
void Bm3MotionScale(const Bm3StageUpdateContext* c, f32 v[3]);
void Bm3MotionTranslate(const Bm3StageUpdateContext* c, f32 v[3]);
f32 Bm3MotionScaleX(const Bm3StageUpdateContext* c);
void Bm3Normalise(f32 v[3]);

void Bm3StageInitGravity(Bm3StageContext* c);
void Bm3StageStepGravity(Bm3StageContext* c);
void Bm3StageInitWind(Bm3StageContext* c);
void Bm3StageStepWind(Bm3StageContext* c);
void Bm3StageInitVortex(Bm3StageContext* c);
void Bm3StageStepVortex(Bm3StageContext* c);
void Bm3StageInitPointForce(Bm3StageContext* c);
void Bm3StageStepPointForce(Bm3StageContext* c);
void Bm3StageInitDrag(Bm3StageContext* c);
void Bm3StageStepDrag(Bm3StageContext* c);
void Bm3StageInitTarget(Bm3StageContext* c);
void Bm3StageStepTarget(Bm3StageContext* c);

// Draw stages: pass over the module's slot, leave the module cursor.
void Bm3StageSkipGravity(Bm3StageContext* c);
void Bm3StageSkipWind(Bm3StageContext* c);
void Bm3StageSkipVortex(Bm3StageContext* c);
void Bm3StageSkipPointForce(Bm3StageContext* c);
void Bm3StageSkipDrag(Bm3StageContext* c);
void Bm3StageSkipCollision(Bm3StageContext* c);
void Bm3StageSkipTarget(Bm3StageContext* c);
