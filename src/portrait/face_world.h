// The one world matrix of portrait drawing and its saved copy.
//
// Matrices are 16 floats, row-major, used with row vectors (p × M; the
// translation is in elements 12..14). The matrices are process-wide and
// unguarded: portraits are drawn one at a time, and callers bracket nested
// poses with FaceSaveWorld and FaceRestoreWorld.
#pragma once

#include "base/types.h"

// Depth shift of the head and of every body-fixed vertex.
inline constexpr f32 FACE_DEPTH_SHIFT = 9.021417f;

// Pose matrix of (pivot; angles in degrees; offset): rotation about the
// pivot, then the offset. bDepthShift subtracts FACE_DEPTH_SHIFT from z.
void FacePoseMatrix(f32* pOut, f32 fPivotX, f32 fPivotY, f32 fPivotZ, f32 fAngleX, f32 fAngleY,
                    f32 fAngleZ, f32 fOffsetX, f32 fOffsetY, f32 fOffsetZ, bool bDepthShift);

// matWorld = pose matrix with the depth shift.
void FaceSetWorldPose(f32 fPivotX, f32 fPivotY, f32 fPivotZ, f32 fAngleX, f32 fAngleY, f32 fAngleZ,
                      f32 fOffsetX, f32 fOffsetY, f32 fOffsetZ);
// matWorld = pose (without the depth shift) × matWorld.
void FaceMulWorldPose(f32 fPivotX, f32 fPivotY, f32 fPivotZ, f32 fAngleX, f32 fAngleY, f32 fAngleZ,
                      f32 fOffsetX, f32 fOffsetY, f32 fOffsetZ);
// out = a × b; out may be the same matrix as a or b.
void FaceMatrixMultiply(f32* pOut, const f32* pA, const f32* pB);
void FaceSaveWorld();
void FaceRestoreWorld();
// Hands matWorld to the drawing backend's world transform.
void FaceApplyWorld();
// Copies matWorld into 16 floats; the second form returns the address
// after the last float.
void FaceCopyWorld(f32* pOut);
f32* FaceCopyWorldEnd(f32* pOut);
// The current matrix itself (read-only), for drawing code and tests.
const f32* FaceGetWorld();
