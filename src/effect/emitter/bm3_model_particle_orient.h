// The orientation of model particles (node type 6): the draw stages that
// build a particle's three model axes (`afBasis`, rows, scale included)
// from its rotation, size, owner frame and the camera, and the motion slot
// two of the modes keep.
//
// Matrices take points as row vectors (A B applies A first); a 3 x 3 matrix
// is nine floats row by row. The particle's Euler turn is E = Rz Rx Ry
// (Z first), or Exyz = Rx Ry Rz where the first orientation flag asks for it.
// C is the camera's world frame (the draw pass's inverse view: rows right,
// up, forward, then its position).
//
// Variants (Bm3ModelChooseOrientVariant):
//   1 Euler in the owner frame           3 billboard in the camera plane
//   5/7 face the camera / eye            6/8 the same about world up
//   9 turn about the own Y axis toward the camera
//   10 Y along the motion (owner frame)  11/12 Y along the motion (world)
//   13 as 10, then the axial turn        14/15 as 11/12, twisted toward the camera
// Variants 10..15 keep a 24-byte motion slot (previous world position,
// direction of motion); a direction of motion that is zero hides the model
// (zero basis). A zero vector is never normalised.
#pragma once

#include "effect/runtime/bm3_emitter.h"

enum Bm3ModelOrientVariant : u32 {
    BM3_ORIENT_NONE = 0,        // an orientation mode outside 0..5
    BM3_ORIENT_EULER = 1,
    BM3_ORIENT_BILLBOARD = 3,
    BM3_ORIENT_FACE_CAMERA = 5,
    BM3_ORIENT_FACE_CAMERA_WORLD_UP = 6,
    BM3_ORIENT_FACE_EYE = 7,
    BM3_ORIENT_FACE_EYE_WORLD_UP = 8,
    BM3_ORIENT_AXIAL = 9,
    BM3_ORIENT_ALIGN = 10,
    BM3_ORIENT_ALIGN_WORLD_XYZ = 11,
    BM3_ORIENT_ALIGN_WORLD = 12,
    BM3_ORIENT_ALIGN_AXIAL = 13,
    BM3_ORIENT_ALIGN_TWIST_XYZ = 14,
    BM3_ORIENT_ALIGN_TWIST = 15,
};

constexpr u32 BM3_MODEL_MOTION_SLOT_BYTES = 24;

// The variant of a node from its orientation mode and facing target and the
// header's two orientation flags (flag A wins over flag B).
Bm3ModelOrientVariant Bm3ModelChooseOrientVariant(const Bm3AffectorIterator* pIter, const Bm3FileNode* pNode);
// The same from the values themselves.
Bm3ModelOrientVariant Bm3ModelOrientVariantOf(u32 uOrientation, u32 uFacingTarget, bool bFlagA, bool bFlagB);
// True for the variants that keep the motion slot.
inline bool Bm3ModelOrientHasMotion(u32 uVariant)
{
    return uVariant >= BM3_ORIENT_ALIGN && uVariant <= BM3_ORIENT_ALIGN_TWIST;
}
// The draw stage of a variant; null for BM3_ORIENT_NONE and unknown values.
Bm3StageFunc Bm3ModelOrientDrawStage(u32 uVariant);

// Motion slot: the start position in world space at birth, direction 0.
void Bm3StageInitModelMotion(Bm3StageContext* pContext);
// Motion slot: the direction from the previous position to this step's
// position (unit, or zero when the particle has not moved).
void Bm3StageStepModelMotion(Bm3StageContext* pContext);

void Bm3StageApplyModelEuler(Bm3StageContext* pContext);
void Bm3StageApplyModelBillboard(Bm3StageContext* pContext);
void Bm3StageApplyModelFaceCamera(Bm3StageContext* pContext);
void Bm3StageApplyModelFaceCameraWorldUp(Bm3StageContext* pContext);
void Bm3StageApplyModelFaceEye(Bm3StageContext* pContext);
void Bm3StageApplyModelFaceEyeWorldUp(Bm3StageContext* pContext);
void Bm3StageApplyModelAxial(Bm3StageContext* pContext);
void Bm3StageApplyModelAlign(Bm3StageContext* pContext);
void Bm3StageApplyModelAlignWorldXyz(Bm3StageContext* pContext);
void Bm3StageApplyModelAlignWorld(Bm3StageContext* pContext);
void Bm3StageApplyModelAlignAxial(Bm3StageContext* pContext);
void Bm3StageApplyModelAlignTwistXyz(Bm3StageContext* pContext);
void Bm3StageApplyModelAlignTwist(Bm3StageContext* pContext);
