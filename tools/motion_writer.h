// Writers of motion ("kmo0") and camera-motion images for the data builder.
//
// A description lists the joints (or camera tracks) of one clip, each with
// nine key lists (translation x, y, z; rotation x, y, z; scale x, y, z).
// Values are written as floats with float keys, or rounded to 16-bit stored
// values with 16-bit keys (the reader multiplies those by the row's unit).
// The image holds: header, (camera motions: lens block), body, clip, joint
// keys, bind positions (optional), component records, key pool.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "base/types.h"

struct MotionKeyDesc {
    u16 uFrame;
    f32 fValue;   // float keys: the value; 16-bit keys: the stored value
};

struct MotionJointDesc {
    u32 uKey = 0;                                       // name key of the joint
    std::array<std::vector<MotionKeyDesc>, 9> lists;    // tx ty tz rx ry rz sx sy sz
    std::array<f32, 3> bindPos = {0.0f, 0.0f, 0.0f};    // written when the body has a table
};

struct MotionBodyDesc {
    s16 iFrameCount = 0;
    bool bFloatKeys = true;
    bool bBindPositions = false;
    std::vector<MotionJointDesc> joints;
};

// Where the writer put the parts of an image (byte offsets), for tests that
// damage one field.
struct MotionImageLayout {
    u32 uBody = 0;
    u32 uClip = 0;
    u32 uJointKeys = 0;
    u32 uBindPos = 0;      // 0 without a table
    u32 uComponents = 0;
    u32 uKeyPool = 0;
    u32 uParams = 0;       // camera motions: the lens block
};

struct KcmLensDesc {
    f32 fAspect = 1.7777778f;
    f32 fNear = 0.1f;
    f32 fFar = 10000.0f;
    f32 fFilmSizeInches = 0.945f;
    f32 fFocalLength = 35.0f;
};

// A "kmo0" image with the built mark clear.
std::vector<u8> WriteKmoImage(const MotionBodyDesc& desc, MotionImageLayout* pLayout = nullptr);
// A camera-motion image: tracks 0 eye, 1 target, 2 lens; header word 0 is 0.
std::vector<u8> WriteKcmImage(const MotionBodyDesc& desc, const KcmLensDesc& lens,
                              MotionImageLayout* pLayout = nullptr);

// A camera pose: eye and target translations.
struct KcmPose {
    f32 afEye[3];
    f32 afTarget[3];
};
// A camera motion sampled from a pose function of t in [0, 1] every
// nKeyStep frames: eye and target translations, unit scales (so the up
// vector keeps its length) and the focal length on the lens track; near
// 10, far 100000.
std::vector<u8> WriteSampledKcmImage(s32 nFrames, s32 nKeyStep, f32 fFocalLength,
                                     const std::function<KcmPose(f32)>& pose);

// Sets a little-endian value inside an image (for damaging fixtures); false
// when it does not fit.
bool PatchU16(std::vector<u8>* pImage, size_t uOffset, u16 uValue);
bool PatchU32(std::vector<u8>* pImage, size_t uOffset, u32 uValue);
