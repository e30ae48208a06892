// Small helpers the stage cameras share: their time units, yaw arithmetic
// in degrees with the wraps the cameras use, stick dead zones, flat
// directions and rate steps.
#pragma once

#include "base/types.h"
#include "system/vector.h"

constexpr f32 CAMERA_PI = 3.14159265f;
constexpr f32 CAMERA_TWO_PI = 6.28318531f;

// Time units. Smoothing, banking and the shake timer run on the constant
// frame step (0.5 a frame, slow motion does not slow them); the zoom pulse,
// the lock time, the rail rates and the first-person stick on the scaled
// step (0.5 x the time scale); the back camera's timers and pause controls
// on the scaled unit (1.0 x the time scale).
f32 CameraFrameStep();
f32 CameraScaledStep();
f32 CameraScaledUnit();

// Degrees into 0..360.
f32 WrapDegrees360(f32 fDegrees);
// A difference of two angles in 0..360 into -180..180 (180 and above loses
// a turn, below -180 gains one).
f32 WrapDegreeDiff(f32 fDiff);
// Radians into 0..2pi by adding or removing one turn.
f32 WrapRadiansOnce(f32 fAngle);
// Yaw (radians) as degrees in 0..360, and back to radians in -pi..pi.
f32 YawToDegrees360(f32 fYaw);
f32 Degrees360ToYaw(f32 fDegrees);
// The heading step: the wrapped degree difference from the current yaw to
// the goal yaw times the factor; returns the new yaw in -pi..pi and puts
// the change in radians into *pfTurn (may be null).
f32 StepYaw(f32 fCurrent, f32 fGoal, f32 fFactor, f32* pfTurn);

// 0 within the dead zone (|v| < zone), else v moved towards 0 by the zone.
f32 ApplyDeadZone(f32 fValue, f32 fZone);
// atan2(x, z): the yaw of a direction.
f32 YawOfDirection(const Vector4& v);
// (to - from) with y = 0 and w = 0, normalised (zero stays zero).
Vector4 FlatDirection(const Vector4& from, const Vector4& to);
// min(rate x step, 1).
f32 StepRate(f32 fRate, f32 fStep);
// a + (b - a) t on all four components.
Vector4 LerpVec(const Vector4& a, const Vector4& b, f32 t);
// The movement term of the zoom rates: full when the move is longer than
// k, else in proportion (none for k <= 0 without movement).
f32 MoveTerm(f32 fMove, f32 k, f32 fFull);
