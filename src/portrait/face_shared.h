// Operations the loading, mesh and drawing code of the portrait runtime
// share: grid searches, frame mapping, falloff weights, texture rectangles,
// layer lookups and quads.
#pragma once

#include "base/types.h"
#include "portrait/face_instance.h"

// Grid column (row) of the mesh that holds x (y), both clamped to 0..1.
s32 FaceFindColumn(const FaceMesh* pMesh, f32 x);
s32 FaceFindRow(const FaceMesh* pMesh, f32 y);
// Frame of the three-dimensional eye model (curves 1, 2, 3) and of the
// flat model (points 1, 0, 5, 4 of curve 10).
void FaceCurveCentres(const FaceCurve* aCurve, FaceFrame* pOut);
void FaceFlatFrame(const FaceInstance* pInst, FaceFrame* pOut);
// Maps point p of frame B into frame A; pScale gets the local scale.
void FaceMapPoint(const FaceFrame* pA, f32* pScale, f32* pOut, const f32* p, const FaceFrame* pB);
// Radial falloff around the record's centre (floats 1, 2) with radii
// (floats 5, 6): 0.4 at the centre, 0 from a tenth of the radii.
f32 FaceRadialWeight(const f32* pRecord, f32 x, f32 y);
// Gaussian weight of an ellipse (centre 1, 2; radii 5, 6; rotation 7 in
// degrees) given in frame B, evaluated in frame A; 1 above the plateau.
f32 FaceGaussWeight(const FaceFrame* pB, const FaceFrame* pA, const f32* pEllipse, f32 x, f32 y, f32 fPlateau);
// Eased channel inputs and the mouth-opening sum Σ value × fValue.
void FaceMouthOpenSum(const FaceChannel* pChannels, f32* pSum, const f32* pInputs, s32 nCount, f32* pValues);
// Texture rectangle of a part by its texture mode (see the implementation).
void FaceGetUvRect(FacePartRecord* pPart, f32* pScale, f32* pOffset, s32* pMode);
// Triangle list of the mesh of a layer id (mesh 0 without layer records),
// null when no record has the id.
const u16* FaceGetLayerTriangles(const FaceInstance* pInst, s32 nLayerId, s32* pCount);
// Entry (min(b, W − 1), min(a, W − 1)) of a square table, negatives as 0.
u8 FaceSampleMap(const u8* pTable, s32 nWidth, s32 a, s32 b);
// The four corners (x0, y0), (x1, y0), (x0, y1), (x1, y1) at depth z; the
// second form draws the quad after.
void FaceSetQuad(FaceHostMesh* pQuad, f32 x0, f32 x1, f32 y0, f32 y1, f32 z);
void FaceSetQuadAndDraw(FaceHostMesh* pQuad, f32 x0, f32 x1, f32 y0, f32 y1, f32 z);
// Means of a record's floats 1 and 7, and of 4, 6, 10 and 12.
void FaceBoxCentre(const f32* pRecord, f32* pOut);
f32 FacePlaneValue(f32 a, f32 b, f32 c, const f32* pPlane);
s32 FaceMax(s32 a, s32 b);
s32 FaceReturnOne();
