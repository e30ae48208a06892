/*
 * Gives a new particle its start offset and start direction. A shape function first writes a point
 * to afEmitPos; the direction is then derived from that point, or, for models, delivered by the
 * shape function itself. Cylinder and box points are rotated last, because their direction is
 * worked out from the unrotated point. A zero uOutward or uNormal flag replaces the direction with
 * (1, 1, 1).
 */
#include "effect/stage/bm3_stage_emit.h"

#include <cmath>

#include "effect/emitter/bm3_shapes.h"

namespace {

// The result is not of unit length (about 1.73), unlike the normalised directions.
void SetOnes(f32 afV[3])
{
    afV[0] = afV[1] = afV[2] = 1.0f;
}

// afOut = afIn divided by its length when that is above 0, else afIn.
void Bm3StageEmitNormalised(const f32 afIn[3], f32 afOut[3])
{
    // A zero vector passes through as zero instead of being divided, so a point exactly at the
    // centre yields a zero direction.
    const f32 fLen2 = afIn[0] * afIn[0] + afIn[1] * afIn[1] + afIn[2] * afIn[2];
    const f32 fLen = fLen2 > 0.0f ? std::sqrt(fLen2) : 1.0f;
    for (u32 c = 0; c < 3; ++c) {
        afOut[c] = fLen2 > 0.0f ? afIn[c] / fLen : afIn[c];
    }
}

// Reads afEmitPos, so the shape call has to come first. The direction runs from the centre through
// the point: (3, 0, 4) gives (0.6, 0, 0.8).
void Bm3StageEmitSphereDirection(Bm3StageInitContext* pContext, u8 uOutward)
{
    if (uOutward == 0) {
        SetOnes(pContext->afEmitDir);
    } else {
        Bm3StageEmitNormalised(pContext->afEmitPos, pContext->afEmitDir);
    }
}

// Rotates the local point in emitPos and sets the direction from it.
void RotateAndOrient(Bm3StageInitContext* pContext, const f32 afRotation[3], u8 uOutward, bool bBox)
{
    // The local point is saved because the last line overwrites emitPos with the rotated one,
    // while the face or radial test needs unrotated coordinates.
    const f32 afLocal[3] = {pContext->afEmitPos[0], pContext->afEmitPos[1], pContext->afEmitPos[2]};
    if (uOutward == 0) {
        SetOnes(pContext->afEmitDir);
    } else if (bBox) {
        Bm3EmitBoxDirection(afRotation, afLocal, pContext->afEmitDir);
    } else {
        Bm3EmitCylinderDirection(afRotation, afLocal, pContext->afEmitDir);
    }
    Bm3EmitRotate(afRotation, afLocal, pContext->afEmitPos);
}

// Runs after the shape call and overwrites the direction written there; a nonzero flag keeps that
// direction.
void MeshDirection(Bm3StageInitContext* pContext, u8 uNormal)
{
    if (uNormal == 0) {
        SetOnes(pContext->afEmitDir);
    }
}

}  // namespace

void Bm3EmitBoxDirection(const f32 afRotation[3], const f32 afLocal[3], f32 afDir[3])
{
    const f32 ax = std::fabs(afLocal[0]);
    const f32 ay = std::fabs(afLocal[1]);
    const f32 az = std::fabs(afLocal[2]);
    // Both tests are strict, which sends ties to the later axis: (2, 2, 1) picks Y and (1, 1, 1)
    // picks Z. For (-3, 1, 2) X wins and the direction before rotation is (-1, 0, 0).
    const u32 k = (ax > ay && ax > az) ? 0 : (ay > az ? 1 : 2);
    f32 afD[3] = {0.0f, 0.0f, 0.0f};
    afD[k] = afLocal[k] > 0.0f ? 1.0f : -1.0f;
    f32 afRotated[3];
    Bm3EmitRotate(afRotation, afD, afRotated);
    Bm3StageEmitNormalised(afRotated, afDir);
}

void Bm3EmitCylinderDirection(const f32 afRotation[3], const f32 afLocal[3], f32 afDir[3])
{
    // Dropping y makes the vector radial about the cylinder's Y axis: (3, 7, 4) becomes (3, 0, 4),
    // or (0.6, 0, 0.8) once normalised without rotation. A point on the axis gives a zero
    // direction.
    const f32 afD[3] = {afLocal[0], 0.0f, afLocal[2]};
    f32 afRotated[3];
    Bm3EmitRotate(afRotation, afD, afRotated);
    Bm3StageEmitNormalised(afRotated, afDir);
}

void Bm3EmitRotate(const f32 afRotation[3], const f32 afIn[3], f32 afOut[3])
{
    const f32 ax = afRotation[0] * BM3_DEG_TO_RAD;
    const f32 ay = afRotation[1] * BM3_DEG_TO_RAD;
    const f32 az = afRotation[2] * BM3_DEG_TO_RAD;
    const f32 sx = std::sin(ax), cx = std::cos(ax);
    const f32 sy = std::sin(ay), cy = std::cos(ay);
    const f32 sz = std::sin(az), cz = std::cos(az);
    // The input is copied before any output is written, so afOut may be afIn. With only the Z
    // angle set to 90, (1, 0, 0) becomes (0, 1, 0).
    const f32 x = afIn[0], y = afIn[1], z = afIn[2];
    afOut[0] = (cz * cy + sz * sx * sy) * x + (cz * sx * sy - sz * cy) * y + (cx * sy) * z;
    afOut[1] = (sz * cx) * x + (cz * cx) * y - sx * z;
    afOut[2] = (sz * sx * cy - cz * sy) * x + (sz * sy + cz * sx * cy) * y + (cx * cy) * z;
}

void Bm3StageEmitSphere(Bm3StageInitContext* pContext, f32 fInner, const f32 afSize[3], u8 uOutward)
{
    Bm3ShapeSphere(pContext->afEmitPos, fInner, afSize, pContext->pRandom);
    Bm3StageEmitSphereDirection(pContext, uOutward);
}

void Bm3StageEmitSphereSector(Bm3StageInitContext* pContext, f32 fInner, const f32 afSize[3], f32 fLongitudeA,
                              f32 fLongitudeB, f32 fLatitudeA, f32 fLatitudeB, u8 uOutward)
{
    Bm3ShapeSphereSector(pContext->afEmitPos, fInner, afSize, fLongitudeA, fLongitudeB, fLatitudeA, fLatitudeB,
                         pContext->pRandom);
    Bm3StageEmitSphereDirection(pContext, uOutward);
}

void Bm3StageEmitCylinder(Bm3StageInitContext* pContext, f32 fInner, const f32 afSize[3], const f32 afRotation[3],
                          u8 uOutward)
{
    Bm3ShapeCylinder(pContext->afEmitPos, fInner, afSize, pContext->pRandom);
    // The last argument selects the radial direction; the box stage passes true to get the face
    // direction.
    RotateAndOrient(pContext, afRotation, uOutward, false);
}

void Bm3StageEmitCylinderSector(Bm3StageInitContext* pContext, f32 fInner, const f32 afSize[3], f32 fAngleA,
                                f32 fAngleB, const f32 afRotation[3], u8 uOutward)
{
    Bm3ShapeCylinderSector(pContext->afEmitPos, fInner, afSize, fAngleA, fAngleB, pContext->pRandom);
    RotateAndOrient(pContext, afRotation, uOutward, false);
}

void Bm3StageEmitBox(Bm3StageInitContext* pContext, f32 fInner, const f32 afSize[3], const f32 afRotation[3],
                     u8 uOutward)
{
    Bm3ShapeBox(pContext->afEmitPos, fInner, afSize, pContext->pRandom);
    RotateAndOrient(pContext, afRotation, uOutward, true);
}

void Bm3StageEmitMeshSurface(Bm3StageInitContext* pContext, const f32 afScale[3], u8 uNormal)
{
    // Without a model the stage returns before the shape call, so position and direction keep
    // their earlier values and this stage takes no random draw.
    if (pContext->pModel == nullptr) {
        return;
    }
    Bm3ShapeMeshSurface(pContext->afEmitPos, pContext->afEmitDir, pContext->pModel, afScale, pContext->pRandom);
    MeshDirection(pContext, uNormal);
}

void Bm3StageEmitMeshVertex(Bm3StageInitContext* pContext, const f32 afScale[3], u8 uNormal)
{
    if (pContext->pModel == nullptr) {
        return;
    }
    Bm3ShapeMeshVertexRand(pContext->afEmitPos, pContext->afEmitDir, pContext->pModel, afScale, pContext->pRandom);
    MeshDirection(pContext, uNormal);
}

void Bm3StageEmitMeshVertexSeq(Bm3StageInitContext* pContext, const f32 afScale[3], u8 uNormal)
{
    if (pContext->pModel == nullptr) {
        return;
    }
    // The vertex choice is driven by the particle's serial instead of the random generator, so
    // this form leaves the random sequence untouched.
    Bm3ShapeMeshVertexSeq(pContext->afEmitPos, pContext->afEmitDir, pContext->pModel, afScale, pContext->uSerial);
    MeshDirection(pContext, uNormal);
}
