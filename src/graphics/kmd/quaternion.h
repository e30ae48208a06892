// Quaternions (x, y, z, w) for joint rotations: taken from rotation
// matrices, normalised and interpolated by spherical linear interpolation.
// Matrices follow matrix.h (row vectors, Mat44RotationQuaternion for the
// way back).
#pragma once

#include "system/matrix.h"
#include "system/simd.h"
#include "system/vector.h"

// Four-wide sine, arc tangent and two-argument arc tangent, lane by lane.
SimdVec VectorSin(SimdVec v);
SimdVec VectorATan(SimdVec v);
SimdVec VectorATan2(SimdVec y, SimdVec x);

// Unit quaternion of the upper 3 x 3 of a rotation matrix; the largest of
// the four candidate terms is used as the divisor.
Vector4* QuaternionFromMatrix(Vector4* pOut, const Matrix44& m);
// q / |q|; a zero quaternion stays zero.
Vector4* QuaternionNormalize(Vector4* pOut, const Vector4& q);
// Spherical interpolation from q0 (t = 0) to q1 (t = 1) along the shorter
// arc; nearly equal quaternions are blended linearly. Not normalised.
Vector4* QuaternionSlerp(Vector4* pOut, const Vector4& q0, const Vector4& q1, f32 t);

// Normalised quaternion of Rx(a.x) x Ry(a.y) x Rz(a.z).
Vector4* QuaternionFromAngles(Vector4* pOut, const Vector4& angles);
