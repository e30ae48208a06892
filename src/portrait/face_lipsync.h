// Lip-sync from a loudness envelope and the talk expressions that follow
// it. A clip plays in three phases (lead-in, talking, tail-out): the shape
// channels lose their own value during the lead-in, follow the mouth
// shapes of the envelope while talking and get their value back in the
// tail-out. An expression row switches to its talking values shortly after
// the talk begins and back to its rest values shortly before it ends.
#pragma once

#include "base/types.h"
#include "portrait/face_instance.h"

// Starts a clip (kept by pointer; its gain is clamped to 0..1 in place).
// Lead-in, tail-out, sample count and rate must be positive and the
// samples present, else last error 1 and nothing changes.
void FaceStartLipSync(FaceInstance* pInst, FaceHostLipSyncClip* pClip, s32 nLeadMs, s32 nTailMs);
// Ends the clip at once; the phase stays 5 until the next start.
void FaceStopLipSync(FaceInstance* pInst);
// Freezes the talking clock; resume continues from the progress.
void FaceHoldLipSync(FaceInstance* pInst);
void FaceResumeLipSync(FaceInstance* pInst);
// Progress (clamped to 0..1) to continue from at the next step.
void FaceSetLipSyncProgress(FaceInstance* pInst, f32 fProgress);
f32 FaceGetLipSyncProgress(const FaceInstance* pInst);
s32 FaceGetLipSyncPhase(const FaceInstance* pInst);

// One step: 1 lead-in, 2 talking, 3 tail-out, 4 after the clip.
s32 FaceStepLipSync(FaceLipSync* pLip, u32 nTime);
// FaceStepLipSync, then the three shape weights into pShapes.
s32 FaceStepLipSyncOnly(FaceInstance* pInst, u32 nTime, f32* pShapes);
// Mouth shapes and loudness at nTalkMs into the talking phase; 1.
s32 FaceStepMouthShapes(FaceMouthShapes* pMouth, s32 nTalkMs);
// Loudness (byte / 255) and mouth shape (bits 0..1, 3 read as 2) of the
// clip's sample at a time; the index is clamped to the clip's samples.
f32 FaceClipLoudness(const FaceHostLipSyncClip* pClip, s32 nMs);
s32 FaceClipShape(const FaceHostLipSyncClip* pClip, s32 nMs);

// Talk-expression timing of the playing row: 0 when none plays, else 1.
s32 FaceStepExpression(FaceInstance* pInst, u32 nTime, FaceLipSync* pLip, FaceExpressionTiming* pTiming);
// Row ≥ 0: its rest values over its rest duration, talk expression on.
// Row −2: the row count. Other negative rows: every channel to 0 over
// 500 ms, talk expression off. −1 without rows or for a row past them.
s32 FacePlayExpression(FaceInstance* pInst, s32 nRow);
// FaceSetChannelTargets, then the talk expression off.
void FaceSetChannelTargetsManual(FaceInstance* pInst, s32 nDuration, const f32* pValues, f32 fIdleGain);
