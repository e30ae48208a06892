// Writer of glasses blocks ("SLGM", or "MGLS" big-endian): the magic,
// three point curves at offsets 16, 288 and 560, zeros between them.
#pragma once

#include <array>
#include <vector>

#include "base/types.h"
#include "portrait/face_records.h"

struct FaceSlgmDesc {
    std::array<FaceCurve, 3> aCurve = {};
    bool bBigEndian = false;
};

std::vector<u8> WriteFaceSlgm(const FaceSlgmDesc& d);
