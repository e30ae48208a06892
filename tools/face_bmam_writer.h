// Writer of "BMAM" portrait motions ("MAMB" big-endian) for the data
// builder: versions 1..5, either byte order. Columns are written in the
// order the version stores them; fields a version does not store are left
// out.
#pragma once

#include <array>
#include <vector>

#include "base/types.h"
#include "portrait/face_records.h"

struct FaceBmamFrameDesc {
    // Head angle x, y, z; head offset x, y, z; right eye x, y; left eye x,
    // y; right and left lid floor.
    std::array<f32, 12> afFirst = {};
    std::vector<f32> channels;                   // nChannelCount values
    std::vector<f32> layers;                     // nLayerValueCount values
    std::array<f32, 4> afPlacement = {};         // the fourth from version 5
    std::array<s32, FACE_PART_TYPES> anPartVariant = {};   // from 2
    std::array<f32, 4> afKeep = {};              // from 2: pose, eye, lid, channel
};

struct FaceBmamDesc {
    s32 nVersion = 5;
    bool bBigEndian = false;
    f32 fFps = 30.0f;
    s32 nChannelCount = 32;          // stored from 2 (32 before)
    s32 nLayerValueCount = 35;       // stored from 3 (35 before)
    s32 nLoopStart = 0, nLoopEnd = 0;   // from 2; the end is last frame + 1
    s32 nSettingsFlag = 0;           // from 2
    FaceAutoSettings sSettings = {}; // from 2 with the flag (word 19 dropped before 4)
    std::array<f32, 4> afOut = {};   // from 5
    std::vector<FaceBmamFrameDesc> frames;
    s32 nColumnCountOverride = -1;   // ≥ 0: store this column count instead
    s32 nFrameCountOverride = -1;    // ≥ 0: store this frame count instead
};

// Column count the version implies for the description's counts.
s32 FaceBmamColumnCount(const FaceBmamDesc& desc);
std::vector<u8> WriteFaceBmam(const FaceBmamDesc& desc);
