// Writer of material-animation records (section 6 of a pack):
//
//   MatAnimDesc d;
//   d.fFrameCount = 3; d.bLoop = false;
//   d.frames = {{{0, 0.0f, 0.0f, 1.0f}}, {{0, 0.2f, 0.0f, 0.5f}}, {{0, 0.4f, 0.0f, 0.0f}}};
//   std::vector<u8> record = WriteMatAnimRecord(d);
//
// Every frame lists the same number of entries (E = the first frame's);
// the head's counts can be given apart from the frames for damaged records.
#pragma once

#include <vector>

#include "graphics/kmd/cmatanim.h"

struct MatAnimDesc {
    f32 fFrameCount = 0.0f;
    s32 iEntryCount = -1;       // -1: the entries of frame 0
    bool bLoop = false;
    std::vector<std::vector<MatAnimEntry>> frames;
};

std::vector<u8> WriteMatAnimRecord(const MatAnimDesc& desc);
