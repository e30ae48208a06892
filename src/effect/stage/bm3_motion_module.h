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

// Record fields (byte offsets of f32 values, u32 words and bytes) and the
// slot floats of each type.

// ---- Gravity (type 9): offset 0-2, direction 3-5, strength or distance 6, time or speed 7 ----
namespace bm3_gravity {
constexpr u32 ENABLED = 56;
constexpr u32 ACCUMULATE = 57, ROTATE = 72, SCALE = 76, STRENGTH_SRC = 80, STRENGTH = 84, STRENGTH_CURVE = 88,
              DIR_SRC = 104, DIR = 108, DIR_CURVE = 120;
}

// ---- Wind (type 10): offset 0-2, velocity 3-5, direction 6-8, half-extents 9-11, centre 12-14,
// strength 15, random part 16 ----
namespace bm3_wind {
constexpr u32 ENABLED = 57;
constexpr u32 BY_SIZE = 59, TRANSLATE = 72, ROTATE = 76, SCALE = 80, CENTRE_SRC = 84, CENTRE = 88, HALF = 100,
              DIR = 112, CENTRE_CURVE = 136, HALF_CURVE = 152, DIR_CURVE = 168, STRENGTH_SRC = 184,
              STRENGTH = 188, STRENGTH_RANGE = 192, STRENGTH_CURVE = 200, REGION = 216, DIR_SRC = 220;
}

// ---- Vortex (type 11): offset 0-2, last step 3-5, centre 6-8, axis 9-11, angular speed 12,
// random part 13, radius 14 ----
namespace bm3_vortex {
constexpr u32 ENABLED = 57;
constexpr u32 BY_SIZE = 59, ACCUMULATE = 60, TRANSLATE = 76, ROTATE = 80, SCALE = 84, CENTRE_SRC = 88,
              CENTRE = 92, AXIS = 104, CENTRE_CURVE = 120, AXIS_CURVE = 136, AXIS_SRC = 152, SPEED_SRC = 156,
              SPEED = 160, DIVISOR = 164, RADIUS = 168, SPEED_RANGE = 172, SPEED_CURVE = 176,
              RADIUS_CURVE = 192, RADIUS_MODE = 208;
}

// ---- PointForce (type 12): offset 0-2, velocity 3-5, point 6-8, strength 9, radius 10 ----
namespace bm3_point_force {
constexpr u32 ENABLED = 57;
constexpr u32 TRANSLATE = 72, SCALE = 76, STRENGTH_SRC = 80, STRENGTH = 84, DIVISOR = 88, RADIUS = 92,
              STRENGTH_CURVE = 96, RADIUS_CURVE = 112, RADIUS_MODE = 128, POINT_SRC = 132, POINT = 136,
              POINT_CURVE = 152, INTEGRATION = 168;
}

// ---- Drag (type 13): three zeros 0-2, accumulated removal 3-5, factor 6 ----
namespace bm3_drag {
constexpr u32 ENABLED = 56;
constexpr u32 SCALE = 72, FACTOR_SRC = 76, RATE = 80, FACTOR_CURVE = 88;
}

// ---- Target (type 15): move 0-2, target 3-5, shape point 6-8 ----
namespace bm3_target {
constexpr u32 ENABLED = 73;
constexpr u32 TRANSLATE = 88, ROTATE = 92, SCALE = 96, SHAPE = 100, INNER = 104, FIRST_A = 108,
              FIRST_B = 112, SECOND_A = 116, SECOND_B = 120, START = 124, END = 128, SIZE = 132,
              ROTATION = 144, MESH_SCALE = 156, OFFSET = 168, MODE = 180, OFFSET_CURVE = 184;
}

// ---- Collision (type 14): slot in bm3_collision_module.h ----
namespace bm3_collision {
constexpr u32 ENABLED = 57;
constexpr u32 TRANSLATE = 72, ROTATE = 76, SCALE = 80, SHAPE = 84, PLANE_AXIS = 88, SIZE_SRC = 100, SIZE = 104,
              POSITION = 116, ROTATION = 128, BOUNCE = 140, SIZE_CURVE = 152, POSITION_CURVE = 168,
              ROTATION_CURVE = 184, POSITION_SRC = 200, ROTATION_SRC = 204;
}

constexpr u32 BM3_TARGET_SHAPE = bm3_target::SHAPE;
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
