// Timed commands of the portrait interface: pose, look, eye target,
// channel targets, lid floor, triggered blinks and motion start. A
// refused argument sets last error 1 and changes nothing.
#pragma once

#include "base/types.h"
#include "portrait/face_instance.h"

// Tween from the current to the given head-angle base (x, y, z) and sway
// amount (clamped 0..1) over nDuration ms (< 0 refused).
void FaceSetBasePose(FaceInstance* pInst, s32 nDuration, f32 x, f32 y, f32 z, f32 fFourth);
// The same for the head offset.
void FaceSetHeadOffset(FaceInstance* pInst, s32 nDuration, f32 x, f32 y, f32 z, f32 fFourth);
// Look towards a point of the 0..1 frame: eye offsets and head angles
// within the ranges, scale clamped to 0..1.
void FaceSetLook(FaceInstance* pInst, s32 nDuration, f32 x, f32 y, f32 fScale);
// The look ranges: eye x max, min; eye y max, min; head angle max, min;
// lid coupling.
void FaceSetRanges(FaceInstance* pInst, const f32* pValues);
void FaceGetRanges(const FaceInstance* pInst, f32* pValues);
void FaceSetEyeTarget(FaceInstance* pInst, s32 nDuration, f32 x, f32 y, f32 fWeight, s32 bOn);
// Every channel to its value clamped to 0..1 over nDuration ms (≤ 0 refused).
void FaceSetChannelTargets(FaceInstance* pInst, s32 nDuration, const f32* pValues, f32 fIdleGain);
// 0 before the channel tween starts, 1 while it runs, 0 at its end time, 2 after.
s32 FaceGetChannelTweenState(const FaceInstance* pInst, u32 nTime);
void FaceSetLidFloor(FaceInstance* pInst, s32 nDuration, f32 fValue);
// One blink of kind 0..2 with its depth clamped to 0..1.
void FaceTriggerBlink(FaceInstance* pInst, s32 nKind, f32 fDepth);
// The three channels lip-sync mouth shapes drive: 1, or −1 for a null
// instance or a channel not below the channel count.
s32 FaceSetLipSyncChannels(FaceInstance* pInst, s32 a, s32 b, s32 c);
// Cross-fade to a motion (null: to none): −1 for a null instance, 0 when
// it is already the current motion, else 1; hidden layers become visible
// at opacity 0.
s32 FaceStartMotion(FaceInstance* pInst, FaceBmam* pMotion, u32 nTime, s32 nBlendMs, s32 bLoop);
