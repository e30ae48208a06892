// View and projection builders, the general inverse, rotation about an
// arbitrary axis and products with a freshly built transform. Same
// conventions as matrix.h; view and projection are right-handed (the camera
// looks along its -z axis, projected depth runs 0 at near to 1 at far).
// No state and no allocation; each result is stored once.
#pragma once

#include "system/matrix.h"

// Mat44LookAt of stored vectors, stored into pOut.
Matrix44* Mat44LookAtStore(Matrix44* pOut, const Vector4& eye, const Vector4& target, const Vector4& up);
// Mat44LookTo(eye, eye - target, up).
SimdMat Mat44LookAt(SimdVec eye, SimdVec target, SimdVec up);
// View matrix from the eye and the camera's back direction (its +z axis).
SimdMat Mat44LookTo(SimdVec eye, SimdVec back, SimdVec up);

// Perspective projection with a vertical field of view.
Matrix44* Mat44PerspectiveFovStore(Matrix44* pOut, f32 fFovY, f32 fAspect, f32 fNear, f32 fFar);
SimdMat Mat44PerspectiveFov(f32 fFovY, f32 fAspect, f32 fNear, f32 fFar);

// Inverse of m (the determinant is discarded). A singular matrix is not
// detected: its inverse holds infinities or NaNs.
Matrix44* Mat44Inverse(Matrix44* pOut, const Matrix44& m);
// Inverse of m; *pDet (if given) receives the determinant in all lanes.
SimdMat Mat44InverseDet(const SimdMat& m, SimdVec* pDet);
Matrix44* Mat44Transpose(Matrix44* pOut, const Matrix44& m);

// Rotation about an axis: the identity when the axis's x, y, z are all zero,
// else Mat44RotationAxisUnchecked.
Matrix44* Mat44RotationAxis(Matrix44* pOut, const Vector4& axis, f32 fAngle);
// Mat44RotationNormal of the normalised axis.
SimdMat Mat44RotationAxisUnchecked(SimdVec axis, f32 fAngle);
// Rotation about a unit axis.
SimdMat Mat44RotationNormal(SimdVec n, f32 fAngle);

// Identity with row 3 = (v.x, v.y, v.z, 1).
Matrix44* Mat44TranslationFromVector(Matrix44* pOut, const Vector4& v);
// m x Mat44TranslationFromVector(v).
Matrix44* Mat44MulTranslation(Matrix44* pOut, const Matrix44& m, const Vector4& v);
// m x RotationZ(angle).
Matrix44* Mat44MulRotationZ(Matrix44* pOut, const Matrix44& m, f32 fAngle);
