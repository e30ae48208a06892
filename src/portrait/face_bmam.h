// "BMAM" motions: baked frame tables of a portrait ("MAMB" when stored
// big-endian). Packed 32-bit words, versions 1..5.
//
// The loader is given the block's length: the header and C columns of F
// values must fit it, C must be the column count the version implies for
// the stored channel and layer counts, the layer count must be 0..131 and
// the frame count positive; anything else is last error 2 (and nothing is
// allocated). A failed allocation is last error 3, with everything built
// so far released and its budget returned.
#pragma once

#include "base/types.h"
#include "portrait/face_records.h"

inline constexpr u32 FACE_BMAM_MAGIC = 0x4D414D42;   // "BMAM" as stored little-endian
inline constexpr s32 FACE_BMAM_MAX_VERSION = 5;
inline constexpr s32 FACE_BMAM_LAYER_VALUES = 131;
// Sizes the budget hook hears of: the object and one frame as the block's
// writer counts them.
inline constexpr u32 FACE_BMAM_OBJECT_BYTES = 152;
inline constexpr u32 FACE_BMAM_FRAME_BYTES = 648;

struct FaceBmamFrame {
    f32 afHeadAngle[3];
    f32 afHeadOffset[3];
    f32 afEyeR[2];
    f32 afEyeL[2];
    f32 afLidFloor[2];
    f32* pfChannel;                          // nChannelCount values
    f32 afLayer[FACE_BMAM_LAYER_VALUES];     // the first nLayerValueCount filled, the rest 0
    f32 afPlacement[4];                      // x offset, y offset, scale, fourth value
    s32 anPartVariant[FACE_PART_TYPES];
    f32 fEyeKeep;                            // keep weights, each 0..1
    f32 fLidKeep;
    f32 fPoseKeep;
    f32 fChannelKeep;
};

struct FaceBmam {
    f32 fFps;
    s32 nFrameCount;
    s32 nChannelCount;
    s32 nLayerValueCount;
    s32 bLoop, bLoopRelease;   // playback control, 0 after loading
    s32 nLoopStart, nLoopEnd;
    s32 nLoopPass, nStartTime; // playback state, 0 after loading
    FaceAutoSettings sSettings;
    FaceBmamFrame* pFrames;
    s32 nBudgetBytes;
    f32 fOutA, fOutB;
    f32 afOutExtra[2];
};

// Sizes of a block: persistent 152 + 648 × F + 4 × F × Q, temporary
// 8 × C + 4 × F × C. 1, or 0 when the block is refused (see above).
s32 FaceMeasureBmam(const void* pBlock, size_t uSize, s32* pPersistent, s32* pTemporary);
// A new motion, or null with the last error 2 or 3.
FaceBmam* FaceLoadBmam(const void* pBlock, size_t uSize);
// Returns the motion's budget and frees it: 1, or 0 for null.
s32 FaceFreeBmam(FaceBmam* pMotion);
