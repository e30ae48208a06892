// Emitter shapes: where a new particle starts, drawn from the emitter's
// random source. The draw order inside each shape is fixed (an effect with a
// fixed seed looks the same every time): sphere and sector radius, longitude,
// latitude; cylinder angle, radius, height; box z, y, x, then for a shell
// one float and one axis choice; mesh shapes the mesh, then the triangle or
// the vertex, then the weights. Angles are degrees. Each shape writes only
// its outputs and the state, and allocates nothing.
//
// Mesh shapes read model data that passed Bm3ModelIsValid. A model without
// meshes, a chosen mesh without vertices or triangles, or no model at all
// makes them return without writing the outputs. Triangle indices are read
// in the mesh's own index size (16 or 32 bits).
#pragma once

#include "base/types.h"
#include "effect/emitter/bm3_rand.h"

constexpr f32 BM3_TWO_PI = 6.2831855f;
// Degrees to radians as a single float.
constexpr f32 BM3_DEG_TO_RAD = 0.017453292f;

// Ellipsoid shell with radii afSize; fInner in [0, 1] is the inner radius ratio.
void Bm3ShapeSphere(f32 afOut[3], f32 fInner, const f32 afSize[3], Bm3Rand* pState);
void Bm3ShapeSphereSector(f32 afOut[3], f32 fInner, const f32 afSize[3], f32 fLongitudeA, f32 fLongitudeB,
                          f32 fLatitudeA, f32 fLatitudeB, Bm3Rand* pState);
// Cylinder along Y: radii x and z, height y, centred on the origin.
void Bm3ShapeCylinder(f32 afOut[3], f32 fInner, const f32 afSize[3], Bm3Rand* pState);
void Bm3ShapeCylinderSector(f32 afOut[3], f32 fInner, const f32 afSize[3], f32 fAngleA, f32 fAngleB, Bm3Rand* pState);
// Box of half extents afSize; with fInner above 0 a shell between the ratio and the faces.
void Bm3ShapeBox(f32 afOut[3], f32 fInner, const f32 afSize[3], Bm3Rand* pState);

// The triangle of mesh uMesh picked by area (one draw); its number, or -1
// for a mesh without triangles (nothing drawn then).
s32 Bm3PickMeshTriangle(const void* pModel, u32 uMesh, Bm3Rand* pState);
void Bm3ShapeMeshSurface(f32 afPosition[3], f32 afNormal[3], const void* pModel, const f32 afScale[3],
                         Bm3Rand* pState);
void Bm3ShapeMeshVertexRand(f32 afPosition[3], f32 afNormal[3], const void* pModel, const f32 afScale[3],
                            Bm3Rand* pState);
// Vertex n of the model's vertices taken mesh after mesh, wrapping; draws nothing.
void Bm3ShapeMeshVertexSeq(f32 afPosition[3], f32 afNormal[3], const void* pModel, const f32 afScale[3], u32 n);
