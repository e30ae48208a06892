// The drawing data of a portrait instance: its host meshes, draw lists and
// per-draw-id records, built once by FaceSetup and released by FaceDestroy.
#pragma once

#include "base/types.h"
#include "portrait/face_instance.h"

// FaceBuildDrawData (declared with FaceSetup): frames, meshes, variant
// meshes, mask and lash layers, draw lists, draw records, channel offsets,
// head pivot, rest points and the per-channel work vectors. 1, or 0 with
// last error 3; what was built stays for FaceFreeDrawData.

// Draw ids of the two lists (stencil mode A, hook mode B) from the model
// type and the layer records.
void FaceBuildDrawLists(FaceInstance* pInst);
// Releases every mesh, record array and work vector the build made (each
// mesh once, also where two fields share it); safe on a partial build.
void FaceFreeDrawData(FaceInstance* pInst);
// An eye's ring inset and outset (its line-curve parameters 1 and 2), then
// its ring UVs again. 1, or 0 with last error 3.
s32 FaceSetEyeRingInset(FaceInstance* pInst, f32 fInset, f32 fOutset, s32 nEye);
