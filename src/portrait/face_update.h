// Motion playback: FaceUpdate runs the automatic animation, samples the
// current motion and the one fading in, mixes them and writes the pose
// block, layer opacities, part variants and settings of the instance.
#pragma once

#include "base/types.h"
#include "portrait/face_bmam.h"
#include "portrait/face_instance.h"

// One side of the update: a sampled motion, or the present state.
struct FaceMotionSample {
    f32 afHeadAngle[3];
    f32 afHeadOffset[3];
    f32 afEyeR[2];
    f32 afEyeL[2];
    f32 afLidFloor[2];
    f32 afLidR[4], afLidAlphaR[4];
    f32 afLidL[4], afLidAlphaL[4];
    f32* pfChannel;                          // nChannelCount values (a scratch vector)
    f32 afLayer[FACE_BMAM_LAYER_VALUES];     // by layer record position
    s32 anPartVariant[FACE_PART_TYPES];
    f32 afPlacement[4];                      // x offset, y offset, scale, fourth
    FaceAutoSettings sSettings;
    f32 fOutA, fOutB;
};

// Advances the instance to nTime. The placement outputs are set to 0, 0, 1
// first. −1 when nTime is before the cross-fade's start (nothing written),
// 0 when no motion remains, 1 after a normal update. Times wrap: "before"
// and "after" are signed 32-bit differences.
s32 FaceUpdate(FaceInstance* pInst, u32 nTime, f32* pX, f32* pY, f32* pScale, f32* pOutA, f32* pOutB);

// Samples one motion at nTime into pOut (whose pfChannel must hold
// nChannelCount values). With bUnchanged only the placement is computed.
// 1, or 0 when the motion has ended (pOut then holds the present state).
s32 FaceSampleMotion(FaceInstance* pInst, FaceBmam* pMotion, u32 nTime, s32 bUnchanged, FaceMotionSample* pOut);
// The present state: pose block, layer opacities, part variants, settings
// words, placement 0, 0, 1, 0 and outputs 0.
void FaceReadPresentState(const FaceInstance* pInst, FaceMotionSample* pOut);
// The instance's settings words as a block.
void FaceReadAutoSettings(const FaceInstance* pInst, FaceAutoSettings* pOut);

// The next (else the current) motion leaves its loop.
void FaceReleaseMotionLoop(FaceInstance* pInst);
// Selector 0: frame count; 1: loop start; 2: the smaller of the frame count
// and the loop end (2 more when it differs from the loop start). Another
// selector: last error 1 and −1.
s32 FaceGetMotionFrameInfo(const FaceBmam* pMotion, s32 nSelector);
// Whether the next (else the current) motion still plays at the
// instance's last update time: 1 playing, 0 ended, −1 without a motion.
s32 FaceGetMotionState(const FaceInstance* pInst);
