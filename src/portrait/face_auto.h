// The automatic face animation: blinking, gaze, head sway, idle waves and
// breathing, the timed tweens of the interface, and the composition of
// their results (with lip-sync) into the pose block.
//
// Times are u32 milliseconds that wrap; elapsed times are signed 32-bit
// differences, so an animation runs on across the wrap. A start time of 0
// means the next step starts the animator. Random choices draw 0..32767
// from Rand15 (the process-wide C-library generator).
#pragma once

#include "base/types.h"
#include "portrait/face_instance.h"

// One step of every animator to nTime: 1, or 0 when nTime is not later
// than the previous step (nothing changes).
s32 FaceAutoUpdate(FaceInstance* pInst, u32 nTime);

// Blink-curve time mapping: the slow half blink (kind 1) holds its sample
// 200 from 201 to 1000 ms and continues at t − 800 after; every kind is
// clamped to 0..1023.
s32 FaceMapLidTime(s32 t, s32 nKind);
// Four closure samples between the previous and the present step (the last
// at the present time), none below fFloor, with alphas 1, 0.7, 0.49, 0.343.
void FaceSampleLidCurve(u32 nTime, u32 nStart, u32 nPrevious, FaceLidCurveState* pCurve, f32 fFloor);

// The animators. Blink and blink shot report whether a blink started, the
// gaze hint and the pull of a slow blink on the eyes.
void FaceStepSway(FaceSway* pSway, u32 nTime);
void FaceStepBlink(FaceBlink* pBlink, u32 nTime, u32 nPrevious, f32 fFloor, s32* pStarted, s32* pHint,
                   f32* pPull);
void FaceStepBlinkShot(FaceBlinkShot* pShot, u32 nTime, u32 nPrevious, f32 fFloor, s32* pStarted, s32* pHint,
                       f32* pPull);
void FaceStepGaze(FaceGaze* pGaze, u32 nTime, s32 bStarted, s32 bHint, s32 bHeadTurning, f32 fPull);
// Look tween; gives the lid coupling and whether the head turns.
void FaceStepLook(FaceLook* pLook, u32 nTime, f32* pLidCoupling, s32* pHeadTurning);
void FaceStepEyeTarget(FaceEyeTarget* pTarget, FaceLook* pLook, u32 nTime);
void FaceStepBasePose(FacePoseTween* pTween, u32 nTime);
void FaceStepHeadOffset(FacePoseTween* pTween, u32 nTime);
void FaceStepLidFloor(FaceLidFloorTween* pTween, u32 nTime);
void FaceStepChannelTween(FaceChannelTween* pTween, s32 nChannels, u32 nTime);
// The five idle outputs (channels 0..4) from the seven idle phases.
void FaceStepIdleWaves(FaceIdleMotion* pIdle, s32 nChannels, u32 nTime, u32 nPrevious);
// Triangle waves of channels 5 up: 0 while they are not running, else 1.
s32 FaceStepChannelWaves(FaceIdleMotion* pIdle, u32 nTime, u32 nPrevious, s32 nChannels);

void FaceComposeLids(FaceInstance* pInst);
void FaceComposeHeadAngle(FaceInstance* pInst);
void FaceComposeEyes(FaceInstance* pInst);
void FaceComposeChannels(FaceInstance* pInst);

// Head offset from a pose tween's first three values; both lid floors from
// a tween value (offered to hosts, not used by the update).
void FaceCopyHeadOffset(FaceInstance* pInst, const FacePoseTween* pTween);
void FaceCopyLidFloor(FaceInstance* pInst, f32 fValue);
