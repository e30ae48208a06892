/*
 * Stateless angle, vector and rate arithmetic for the stage cameras. Yaw is kept in radians but
 * turned in degrees: StepYaw brings both yaws into 0..360, takes the short way between them,
 * scales that and converts back, so a turn across the seam at half a turn does not run the long
 * way round. The time steps just forward to the system's frame clock.
 */
#include "stage/camera_math.h"

#include <cmath>

#include "system/cvsync.h"

namespace {

constexpr f32 kDegPerRad = 57.2957795f;
constexpr f32 kRadPerDeg = 0.0174532925f;

}  // namespace

f32 CameraFrameStep()
{
    return GetFrameStep();
}

f32 CameraScaledStep()
{
    return GetScaledFrameStep();
}

f32 CameraScaledUnit()
{
    return GetScaledFrameUnit();
}

f32 WrapDegrees360(f32 fDegrees)
{
    if (!std::isfinite(fDegrees)) {
        return 0.0f;
    }
    f32 f = std::fmod(fDegrees, 360.0f);
    if (f < 0.0f) {
        f += 360.0f;
    }
    // Adding 360 to a tiny negative remainder can round to exactly 360, which must come out as 0.
    return f >= 360.0f ? 0.0f : f;
}

f32 WrapDegreeDiff(f32 fDiff)
{
    if (fDiff >= 180.0f) {
        return fDiff - 360.0f;
    }
    if (fDiff < -180.0f) {
        return fDiff + 360.0f;
    }
    return fDiff;
}

f32 WrapRadiansOnce(f32 fAngle)
{
    // Corrects one turn only, so an angle further out stays out of range.
    if (fAngle < 0.0f) {
        return fAngle + CAMERA_TWO_PI;
    }
    if (fAngle >= CAMERA_TWO_PI) {
        return fAngle - CAMERA_TWO_PI;
    }
    return fAngle;
}

f32 YawToDegrees360(f32 fYaw)
{
    return WrapDegrees360(fYaw * kDegPerRad);
}

f32 Degrees360ToYaw(f32 fDegrees)
{
    const f32 f = fDegrees > 180.0f ? fDegrees - 360.0f : fDegrees;
    return f * kRadPerDeg;
}

f32 StepYaw(f32 fCurrent, f32 fGoal, f32 fFactor, f32* pfTurn)
{
    const f32 fCur = YawToDegrees360(fCurrent);
    // From 350 to 10 with factor 0.5: -340 wraps to 20, the step is 10, and 360 wraps to 0.
    const f32 fDiff = WrapDegreeDiff(YawToDegrees360(fGoal) - fCur) * fFactor;
    if (pfTurn != nullptr) {
        *pfTurn = fDiff * kRadPerDeg;
    }
    return Degrees360ToYaw(WrapDegrees360(fCur + fDiff));
}

f32 ApplyDeadZone(f32 fValue, f32 fZone)
{
    if (std::fabs(fValue) < fZone) {
        return 0.0f;
    }
    // Subtracting the zone lets the output start from 0 at its edge: 0.5 with zone 0.4 gives 0.1.
    return fValue < 0.0f ? fValue + fZone : fValue - fZone;
}

f32 YawOfDirection(const Vector4& v)
{
    return std::atan2(v.x, v.z);
}

Vector4 FlatDirection(const Vector4& from, const Vector4& to)
{
    Vector4 d(to.x - from.x, 0.0f, to.z - from.z, 0.0f);
    const f32 fLen = std::sqrt(d.x * d.x + d.z * d.z);
    if (fLen > 0.0f) {
        d.x /= fLen;
        d.z /= fLen;
    }
    return d;
}

f32 StepRate(f32 fRate, f32 fStep)
{
    const f32 f = fRate * fStep;
    return f > 1.0f ? 1.0f : f;
}

Vector4 LerpVec(const Vector4& a, const Vector4& b, f32 t)
{
    return Vector4(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t);
}

f32 MoveTerm(f32 fMove, f32 k, f32 fFull)
{
    if (fMove > k) {
        return fFull;
    }
    // A move of 25 with k 50 and full 0.3 gives 0.15; the test on k prevents a division by zero.
    return k > 0.0f ? fFull * fMove / k : 0.0f;
}
