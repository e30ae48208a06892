// Compose stages of the generator's update list: build a particle's world
// rotation-scale matrix, world scale (the matrix's row lengths) and world
// rotation quaternion from its Euler angles (radians), its scale and the
// parent matrix. Matrices act on row vectors and are stored row by row.
//   Euler forms: W = scale rows of (Rz Rx Ry | Rx Ry Rz) x parent matrix.
//   Camera-facing: W = diag(scale) diag(inherited scale) Rz(z) C, with C the
//     camera matrix's rotation; the X and Y angles and the parent rotation
//     do not count.
//   Axis-aligned facing: the Euler W turned about its own up axis toward the
//     camera position (kept as it is when the camera lies on that axis).
#pragma once

#include "effect/stage/bm3_stage.h"

void Bm3StageComposeEulerZXY(Bm3StageContext* pContext);
void Bm3StageComposeEulerXYZ(Bm3StageContext* pContext);
void Bm3StageComposeBillboard(Bm3StageContext* pContext);
void Bm3StageComposeAxisBillboardZXY(Bm3StageContext* pContext);
void Bm3StageComposeAxisBillboardXYZ(Bm3StageContext* pContext);

// The quaternion of a 3 x 3 rotation (rows of unit length), x, y, z, w.
void Bm3QuatFromRows(const f32 afM[9], f32 afQuat[4]);
