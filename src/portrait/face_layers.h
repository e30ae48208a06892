// Portrait layers: lookups of a layer id's mesh and per-point tables,
// depth sampling on the deformed meshes, the draw-state records and the two
// layer drawers.
//
// Layer ids: 0 face, 1 brows, 2 hair, 3..130 extra layers, 131 the mouth
// layer (no record, mesh 0). Without layer records every id uses mesh 0;
// positions of id 2 are slot 2, of id 131 slot 1, of any other id slot 0.
#pragma once

#include "base/types.h"
#include "portrait/face_instance.h"

// Mesh index an id uses (mesh 0 for a record's index out of range, for the
// mouth layer and without records); −1 when the id is not present.
s32 FaceLayerMeshIndex(const FaceInstance* pInst, s32 nLayerId);
// Points the per-point tables of an id hold (0 when not present).
s32 FaceLayerPointCount(const FaceInstance* pInst, s32 nLayerId);

// Base points (x, y) of the id's mesh and their count; null when absent.
const f32* FaceGetLayerBasePoints(const FaceInstance* pInst, s32 nLayerId, s32* pCount);
// The mesh's point index list (the points it uses) and its length.
const u16* FaceGetLayerIndices(const FaceInstance* pInst, s32 nLayerId, s32* pCount);
// Deformed points (x, y, z) of the id's position slot; before version 33 a
// record of id 1 is never matched.
f32* FaceGetLayerPoints(const FaceInstance* pInst, s32 nLayerId, s32* pCount);
// Per-point depths of the id's depth slot; null when absent.
f32* FaceGetLayerDepths(const FaceInstance* pInst, s32 nLayerId);
// Per-point torso weights: the id's slot from version 37, else the table of
// the record's mesh (mesh 0 for the mouth layer, an index out of range or
// an absent id).
f32* FaceGetLayerTorsoWeights(const FaceInstance* pInst, s32 nLayerId);
// Channel offsets (channels × (x, y) per point, point-major) of the id.
f32* FaceGetLayerChannelOffsets(const FaceInstance* pInst, s32 nLayerId);

// The base texture when the part's (layer's) texture mode is 1, else its own.
FaceTexture* FaceGetPartTexture(const FaceInstance* pInst, s32 nPart);
FaceTexture* FaceGetLayerTexture(const FaceInstance* pInst, s32 nLayerId);

// Cell (c, r) of the mesh's grid holding (x, y) and the corner weights
// (c, r), (c + 1, r), (c, r + 1), (c + 1, r + 1); 0 when the mesh has no
// such cell (weights then 0).
s32 FaceCellWeights(const FaceMesh* pMesh, f32 x, f32 y, s32* pColumn, s32* pRow, f32* pWeights);
// Deformed depth at (x, y) of the face mesh, or of a layer id's mesh.
f32 FaceSampleFaceDepth(const FaceInstance* pInst, f32 x, f32 y);
f32 FaceSampleLayerDepth(const FaceInstance* pInst, s32 nLayerId, f32 x, f32 y);
// Carries count points (x, y, z; base face space) onto the deformed face:
// x and y move with the face grid's cell, z becomes its deformed depth.
void FaceProjectOntoFace(const FaceInstance* pInst, f32* pPoints, s32 nCount);

// Copies the current matrix, alpha reference, stencil, blend, pass kind,
// hook mode and hook rectangle into the draw id's records and sets its
// drawn byte (nothing before the records exist or for an id out of range).
void FaceRecordDrawState(FaceInstance* pInst, s32 nDrawId, u8 bDrawn);

// Depth step of the extra layer at record index i: later records lie
// further back.
f32 FaceLayerDepthStep(const FaceInstance* pInst, s32 nRecordIndex);
// The id's mesh with the torso-weighted placement, moved by the channels
// attached to it (ids above 2). Nothing for a null texture or an empty mesh.
void FaceDrawLayerMesh(FaceInstance* pInst, s32 nLayerId, FaceTexture* pTexture, f32 fDepthStep,
                       f32 fDepthWeight, f32 fAlpha, s32 nDrawId, const f32* pChannelValues);
// The same without layer moves (identity world matrix).
void FaceDrawLayerFlat(FaceInstance* pInst, s32 nLayerId, FaceTexture* pTexture, f32 fDepthStep,
                       f32 fDepthWeight, f32 fAlpha, s32 nDrawId);
// The extra layer of record i (id above 2): skipped (0) when skip bit 0x400
// is set, when it is hidden or transparent, or when it has no depths;
// otherwise blend and stencil as the record asks, then the flat or mesh
// drawer as draw id k + 30 (1).
s32 FaceDrawExtraLayer(FaceInstance* pInst, s32 nRecordIndex);
