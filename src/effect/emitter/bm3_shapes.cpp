/*
 * Turns draws from the caller's random state into the start position of one particle. The sphere
 * shapes first leave scaled radii in the output and then multiply them by a direction; the
 * cylinder shapes choose an angle and share the rest; the box draws a coordinate per axis. The
 * model shapes pick a mesh, then a vertex or a triangle, and give a normal as well. Nothing is
 * kept here between calls, so adding, dropping or moving a draw shifts what the later draws of the
 * same seed give.
 */
#include "effect/emitter/bm3_shapes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "effect/runtime/bm3_model.h"

namespace {

// Radius fraction of a shell with inner ratio r: uniform in [r, 1) for r in [0, 1].
f32 ShellFraction(f32 fInner, f32 fUnit)
{
    return std::min(fInner, 1.0f) + fUnit * (1.0f - fInner);
}

// A value between two bounds given in either order.
f32 Between(f32 fA, f32 fB, f32 fUnit)
{
    const f32 fLo = std::min(fA, fB);
    const f32 fHi = std::max(fA, fB);
    return fLo + fUnit * (fHi - fLo);
}

// Sphere steps 1 to 3: the scaled radii of a point uniform in volume.
void SphereRadius(f32 afOut[3], f32 fInner, const f32 afSize[3], Bm3Rand* pState)
{
    const f32 fF = ShellFraction(fInner, Bm3RandFloat(pState));
    // The cube root comes after the shell, so fInner bounds a fraction of volume: 0.125 starts the
    // shell at half the radius.
    const f32 fK = static_cast<f32>(std::pow(static_cast<f64>(fF), 0.3333333432674408));
    for (u32 c = 0; c < 3; ++c) {
        afOut[c] = fK * afSize[c];
    }
}

// Sphere steps 6 and 7: direction from longitude phi and the cosine from +Y.
void SphereDirection(f32 afOut[3], f32 fPhi, f32 fCos)
{
    f32 fS2 = 1.0f - fCos * fCos;
    // Rounding, or a sector latitude outside 0 to 180, can bring this to zero or below; the floor
    // keeps the root real and leaves 0.001 of the radius at the poles.
    if (1e-6f > fS2) {
        fS2 = 1e-6f;
    }
    const f32 fSq = std::sqrt(fS2);
    // afOut comes in holding the radii and leaves as the position. Longitude 0 points along +Z.
    afOut[0] = std::sin(fPhi) * fSq * afOut[0];
    afOut[1] = fCos * afOut[1];
    afOut[2] = std::cos(fPhi) * fSq * afOut[2];
}

// Radius and height for an angle in radians the caller has already drawn. Angle 0 points along +X,
// and a height of 4 spans -2 to 2.
void Cylinder(f32 afOut[3], f32 fInner, const f32 afSize[3], f32 fAngle, Bm3Rand* pState)
{
    const f32 fSn = std::sin(fAngle);
    const f32 fCs = std::cos(fAngle);
    const f32 fF = ShellFraction(fInner, Bm3RandFloat(pState));
    afOut[0] = afSize[0] * fF * fCs;
    afOut[1] = afSize[1] * (Bm3RandFloat(pState) - 0.5f);
    afOut[2] = afSize[2] * fF * fSn;
}

// Copies bytes, so p needs no f32 alignment.
void ReadVec3(const u8* p, f32 afOut[3])
{
    std::memcpy(afOut, p, 3 * sizeof(f32));
}

// A zero vector stays zero instead of being divided by its length.
void Normalise(f32 afV[3])
{
    const f32 fLen2 = afV[0] * afV[0] + afV[1] * afV[1] + afV[2] * afV[2];
    if (fLen2 > 0.0f) {
        const f32 fLen = std::sqrt(fLen2);
        for (u32 c = 0; c < 3; ++c) {
            afV[c] /= fLen;
        }
    }
}

// Position (scaled) and normalised normal of vertex j of mesh m.
void TakeVertex(f32 afPosition[3], f32 afNormal[3], const void* pModel, u32 m, u32 j, const f32 afScale[3])
{
    // j must be below the mesh's vertex count; nothing here checks it.
    const u8* pVertex = Bm3ModelGetVertices(pModel, m) + static_cast<size_t>(j) * Bm3ModelGetVertexStride(pModel, m);
    f32 afP[3];
    ReadVec3(pVertex, afP);
    ReadVec3(pVertex + BM3_MODEL_NORMAL_OFFSET, afNormal);
    for (u32 c = 0; c < 3; ++c) {
        afPosition[c] = afP[c] * afScale[c];
    }
    Normalise(afNormal);
}

}  // namespace

void Bm3ShapeSphere(f32 afOut[3], f32 fInner, const f32 afSize[3], Bm3Rand* pState)
{
    SphereRadius(afOut, fInner, afSize, pState);
    const f32 fPhi = Bm3RandFloat(pState) * BM3_TWO_PI;
    // A cosine uniform between -1 and 1 spreads the directions evenly over the unit sphere.
    const f32 fCos = 1.0f - 2.0f * Bm3RandFloat(pState);
    SphereDirection(afOut, fPhi, fCos);
}

void Bm3ShapeSphereSector(f32 afOut[3], f32 fInner, const f32 afSize[3], f32 fLongitudeA, f32 fLongitudeB,
                          f32 fLatitudeA, f32 fLatitudeB, Bm3Rand* pState)
{
    SphereRadius(afOut, fInner, afSize, pState);
    const f32 fPhi = Between(fLongitudeA, fLongitudeB, Bm3RandFloat(pState)) * BM3_DEG_TO_RAD;
    // Only the second bound is halved, and before the two are ordered: 360 becomes 180.
    if (fLatitudeB > 180.0f) {
        fLatitudeB *= 0.5f;
    }
    const f32 fLat = Between(fLatitudeA, fLatitudeB, Bm3RandFloat(pState));
    // The cosine is linear in the latitude, which keeps the spread even by area. 0, 90 and 180
    // give 1, 0 and -1, but 45 gives 0.5, which is 60 degrees from +Y.
    const f32 fCos = 1.0f - (fLat * 0.0055555557f) * 2.0f;
    SphereDirection(afOut, fPhi, fCos);
}

void Bm3ShapeCylinder(f32 afOut[3], f32 fInner, const f32 afSize[3], Bm3Rand* pState)
{
    const f32 fAngle = Bm3RandFloat(pState) * BM3_TWO_PI;
    Cylinder(afOut, fInner, afSize, fAngle, pState);
}

void Bm3ShapeCylinderSector(f32 afOut[3], f32 fInner, const f32 afSize[3], f32 fAngleA, f32 fAngleB, Bm3Rand* pState)
{
    const f32 fAngle = Between(fAngleA, fAngleB, Bm3RandFloat(pState)) * BM3_DEG_TO_RAD;
    Cylinder(afOut, fInner, afSize, fAngle, pState);
}

void Bm3ShapeBox(f32 afOut[3], f32 fInner, const f32 afSize[3], Bm3Rand* pState)
{
    const f32 fU1 = Bm3RandFloat(pState);
    const f32 fU2 = Bm3RandFloat(pState);
    const f32 fU3 = Bm3RandFloat(pState);
    afOut[2] = fU1 * 2.0f * afSize[2] - afSize[2];
    afOut[1] = fU2 * 2.0f * afSize[1] - afSize[1];
    afOut[0] = fU3 * 2.0f * afSize[0] - afSize[0];
    // The shell moves one axis out to the ratio or beyond and leaves the other two. With fInner
    // 0.8, fV lies within 0.2 of zero, so the coordinate lands in 0.8 to 1 or -1 to -0.8 of the
    // half extent. The 1e-6 keeps fV from being always zero at fInner 1, where only the negative
    // faces would be hit.
    if (fInner > 0.0f) {
        const f32 fV = (2.0f * Bm3RandFloat(pState) - 1.0f) * ((1.0f - fInner) + 1e-6f);
        const f32 fSign = fV > 0.0f ? fInner : -fInner;
        const u32 uAxis = Bm3RandNext(pState) % 3;
        afOut[uAxis] = (fSign + fV) * afSize[uAxis];
    }
}

s32 Bm3PickMeshTriangle(const void* pModel, u32 uMesh, Bm3Rand* pState)
{
    const u32 uTriangles = Bm3ModelGetIndexCount(pModel, uMesh) / 3;
    if (uTriangles == 0) {
        return -1;
    }
    // The table holds running sums: for areas 1, 3 and 2 it is 1, 3, 6, and x = 2.5 picks triangle
    // 1.
    const f32 fX = Bm3RandFloat(pState) * Bm3ModelGetTotalArea(pModel, uMesh);
    const u8* pAreas = Bm3ModelGetAreaTable(pModel, uMesh);
    // Lower bound: the first cumulative area not below x.
    u32 uPos = 0;
    u32 uLeft = uTriangles;
    while (uLeft > 0) {
        const u32 uHalf = uLeft / 2;
        f32 fProbe;
        std::memcpy(&fProbe, pAreas + static_cast<size_t>(uPos + uHalf) * sizeof(f32), sizeof(f32));
        if (fX > fProbe) {
            uPos += uHalf + 1;
            uLeft -= uHalf + 1;
        } else {
            uLeft = uHalf;
        }
    }
    // If rounding puts x above the last sum, the search ends one past the table; the last triangle
    // is taken then.
    return static_cast<s32>(std::min(uPos, uTriangles - 1));
}

void Bm3ShapeMeshSurface(f32 afPosition[3], f32 afNormal[3], const void* pModel, const f32 afScale[3],
                         Bm3Rand* pState)
{
    if (pModel == nullptr) {
        return;
    }
    const u32 uMeshes = Bm3ModelGetMeshCount(pModel);
    // Drawn before the mesh count is tested, so a model without meshes still advances the state by
    // one draw.
    const u32 uDraw = Bm3RandNext(pState);
    if (uMeshes == 0) {
        return;
    }
    const u32 m = uDraw % uMeshes;
    const s32 iTriangle = Bm3PickMeshTriangle(pModel, m, pState);
    if (iTriangle < 0) {
        return;
    }
    const u32 uVertices = Bm3ModelGetVertexCount(pModel, m);
    u32 auIndex[3];
    for (u32 k = 0; k < 3; ++k) {
        auIndex[k] = Bm3ModelGetIndex(pModel, m, static_cast<u32>(iTriangle) * 3 + k);
        if (auIndex[k] >= uVertices) {
            return;     // not reachable for checked model data
        }
    }
    const f32 fA = Bm3RandFloat(pState);
    // The second weight is a share of what the first leaves, so the three sum to 1 and the point
    // stays inside the triangle: draws 0.5 and 0.5 give 0.5, 0.25, 0.25.
    const f32 fB = Bm3RandFloat(pState) * (1.0f - fA);
    const f32 fC = 1.0f - fA - fB;
    const f32 afWeight[3] = {fA, fB, fC};
    const u8* pVertices = Bm3ModelGetVertices(pModel, m);
    const u32 uStride = Bm3ModelGetVertexStride(pModel, m);
    f32 afP[3] = {};
    f32 afN[3] = {};
    for (u32 k = 0; k < 3; ++k) {
        const u8* pVertex = pVertices + static_cast<size_t>(auIndex[k]) * uStride;
        f32 afVp[3];
        f32 afVn[3];
        ReadVec3(pVertex, afVp);
        ReadVec3(pVertex + BM3_MODEL_NORMAL_OFFSET, afVn);
        for (u32 c = 0; c < 3; ++c) {
            afP[c] += afWeight[k] * afVp[c];
            afN[c] += afWeight[k] * afVn[c];
        }
    }
    for (u32 c = 0; c < 3; ++c) {
        afPosition[c] = afP[c] * afScale[c];
        // The normal is blended by the same weights but does not take the scale.
        afNormal[c] = afN[c];
    }
    Normalise(afNormal);
}

void Bm3ShapeMeshVertexRand(f32 afPosition[3], f32 afNormal[3], const void* pModel, const f32 afScale[3],
                            Bm3Rand* pState)
{
    if (pModel == nullptr) {
        return;
    }
    const u32 uMeshes = Bm3ModelGetMeshCount(pModel);
    const u32 uMeshDraw = Bm3RandNext(pState);
    const u32 m = uMeshes == 0 ? 0 : uMeshDraw % uMeshes;
    // Both draws come before the tests for emptiness, so any non-null model costs two draws
    // whatever it holds.
    const u32 uVertexDraw = Bm3RandNext(pState);
    if (uMeshes == 0) {
        return;
    }
    const u32 uVertices = Bm3ModelGetVertexCount(pModel, m);
    if (uVertices == 0) {
        return;
    }
    TakeVertex(afPosition, afNormal, pModel, m, uVertexDraw % uVertices, afScale);
}

void Bm3ShapeMeshVertexSeq(f32 afPosition[3], f32 afNormal[3], const void* pModel, const f32 afScale[3], u32 n)
{
    if (pModel == nullptr) {
        return;
    }
    const u32 uMeshes = Bm3ModelGetMeshCount(pModel);
    // Summed in 64 bits so that large vertex counts cannot wrap.
    u64 uTotal = 0;
    for (u32 m = 0; m < uMeshes; ++m) {
        uTotal += Bm3ModelGetVertexCount(pModel, m);
    }
    if (uTotal == 0) {
        return;
    }
    // With meshes of 3 and 5 vertices, n = 12 gives j = 4, which passes mesh 0 and takes vertex 1
    // of mesh 1. An empty mesh is stepped over.
    u64 j = n % uTotal;
    for (u32 m = 0; m < uMeshes; ++m) {
        const u32 uCount = Bm3ModelGetVertexCount(pModel, m);
        if (j < uCount) {
            TakeVertex(afPosition, afNormal, pModel, m, static_cast<u32>(j), afScale);
            return;
        }
        j -= uCount;
    }
}
