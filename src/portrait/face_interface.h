// Instance information and layer commands of the portrait runtime.
// Bad arguments set last error 1; a refused call changes nothing.
#pragma once

#include "base/types.h"
#include "portrait/face_instance.h"

// id 0: model type; 1: channel count; other ids: last error 1 and −1.
s32 FaceGetInfo(const FaceInstance* pInst, s32 nId);
// Query 2 writes the layer count (1 whatever the id); otherwise the first
// record with the id is looked for (0 when none): query 0 writes its
// visible byte, any other query 0.
s32 FaceGetLayerState(const FaceInstance* pInst, s32 nLayerId, s32 nQuery, s32* pOut);
// Selector 0: the first matching record's visible byte = low byte of value.
s32 FaceSetLayerVisible(FaceInstance* pInst, s32 nLayerId, s32 nSelector, s32 nValue);
// Selector 1: the matching record's opacity (not clamped).
s32 FaceSetLayerOpacity(FaceInstance* pInst, s32 nLayerId, s32 nSelector, f32 fValue);
s32 FaceGetLayerOpacity(const FaceInstance* pInst, s32 nLayerId, s32 nSelector, f32* pOut);
// Fade factors of a layer id for motion cross-fades (which 0: in, 1: out),
// both clamped to 0..1; 0 when no record has the id.
s32 FaceSetLayerFade(FaceInstance* pInst, s32 nLayerId, s32 nWhich, f32 fDuration, f32 fDelay);
// The model's image size and 1; 512 × 512 and 0 for a null instance; 0 × 0
// and 0 when the model gives none.
s32 FaceGetImageSize(const FaceInstance* pInst, s32* pWidth, s32* pHeight);

// Layer-record accessors by record index; index nLayerCount is the base
// layer (131, mesh 0, kind 1, maps 0); beyond it −1 (the mesh accessor 0).
s32 FaceGetLayerSlotCount(const FaceInstance* pInst);
s32 FaceGetLayerIdAt(const FaceInstance* pInst, s32 i);
s32 FaceGetLayerMeshAt(const FaceInstance* pInst, s32 i);
s32 FaceGetLayerDrawKindAt(const FaceInstance* pInst, s32 i);
s32 FaceGetLayerZMapAt(const FaceInstance* pInst, s32 i);
s32 FaceGetLayerTorsoMapAt(const FaceInstance* pInst, s32 i);

// Skip bits (n mod 32) of the drawing steps; face alpha reference; draw mode.
void FaceSetSkipBit(FaceInstance* pInst, s32 n, s32 bSet);
s32 FaceTestSkipBit(const FaceInstance* pInst, s32 n);
void FaceSetFaceAlphaRef(FaceInstance* pInst, f32 fValue);
void FaceSetDrawMode(FaceInstance* pInst, s32 nMode);
