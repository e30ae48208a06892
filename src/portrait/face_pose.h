// Accessors of the pose block, the one link between the update and
// drawing. The eye, lid and lid-floor accessors take an eye index (0 right,
// 1 left); another index sets last error 1 and changes nothing (the
// lid-floor getter then returns −1). Setters keep lids, lid floors and
// channels within 0..1.
#pragma once

#include "base/types.h"
#include "portrait/face_instance.h"

void FacePoseGetEye(const FaceInstance* pInst, s32 nEye, f32* pX, f32* pY);
void FacePoseSetEye(FaceInstance* pInst, s32 nEye, f32 x, f32 y);
void FacePoseGetHeadAngle(const FaceInstance* pInst, f32* pX, f32* pY, f32* pZ);
void FacePoseSetHeadAngle(FaceInstance* pInst, f32 x, f32 y, f32 z);
void FacePoseGetHeadOffset(const FaceInstance* pInst, f32* pX, f32* pY, f32* pZ);
void FacePoseSetHeadOffset(FaceInstance* pInst, f32 x, f32 y, f32 z);
// Four lid samples and their four alphas.
void FacePoseGetLids(const FaceInstance* pInst, s32 nEye, f32* pSamples, f32* pAlphas);
void FacePoseSetLids(FaceInstance* pInst, s32 nEye, const f32* pSamples, const f32* pAlphas);
f32 FacePoseGetLidFloor(const FaceInstance* pInst, s32 nEye);
void FacePoseSetLidFloor(FaceInstance* pInst, s32 nEye, f32 fValue);
// nChannelCount values; nothing when the count is not positive.
void FacePoseGetChannels(const FaceInstance* pInst, f32* pValues);
void FacePoseSetChannels(FaceInstance* pInst, const f32* pValues);
