// Emit stages: the init-list stages that draw a particle's start offset
// (emitPos) and start direction (emitDir) from the node's emit shape. They
// own no slot and never move the cursor; each emitter kind binds them to its
// own record fields. A stage writes both fields for each particle, except the
// model shapes without model data, which write neither. Sphere shapes are
// never rotated; cylinder and box points are turned about Z, then X, then Y
// by the node's Euler angles (degrees).
#pragma once

#include "effect/stage/bm3_stage.h"

void Bm3StageEmitSphere(Bm3StageInitContext* pContext, f32 fInner, const f32 afSize[3], u8 uOutward);
void Bm3StageEmitSphereSector(Bm3StageInitContext* pContext, f32 fInner, const f32 afSize[3], f32 fLongitudeA,
                              f32 fLongitudeB, f32 fLatitudeA, f32 fLatitudeB, u8 uOutward);
void Bm3StageEmitCylinder(Bm3StageInitContext* pContext, f32 fInner, const f32 afSize[3], const f32 afRotation[3],
                          u8 uOutward);
void Bm3StageEmitCylinderSector(Bm3StageInitContext* pContext, f32 fInner, const f32 afSize[3], f32 fAngleA,
                                f32 fAngleB, const f32 afRotation[3], u8 uOutward);
void Bm3StageEmitBox(Bm3StageInitContext* pContext, f32 fInner, const f32 afSize[3], const f32 afRotation[3],
                     u8 uOutward);
void Bm3StageEmitMeshSurface(Bm3StageInitContext* pContext, const f32 afScale[3], u8 uNormal);
void Bm3StageEmitMeshVertex(Bm3StageInitContext* pContext, const f32 afScale[3], u8 uNormal);
void Bm3StageEmitMeshVertexSeq(Bm3StageInitContext* pContext, const f32 afScale[3], u8 uNormal);

// Start directions from an unrotated local point p: the box's dominant face
// (ties go to the later axis; a coordinate not above 0 gives the negative
// axis) or the cylinder's radial vector (p.x, 0, p.z), turned by R and
// normalised when not of zero length.
void Bm3EmitBoxDirection(const f32 afRotation[3], const f32 afLocal[3], f32 afDir[3]);
void Bm3EmitCylinderDirection(const f32 afRotation[3], const f32 afLocal[3], f32 afDir[3]);

// The emit rotation R = Ry(ay) Rx(ax) Rz(az) for column vectors (degrees):
// afOut = R afIn.
void Bm3EmitRotate(const f32 afRotation[3], const f32 afIn[3], f32 afOut[3]);
