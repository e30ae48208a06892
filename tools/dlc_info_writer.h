// Writer of downloadable-content information files (".ifo"): the head, the
// flag names and the item texts, each in a field of the given width (a text
// as long as its field or longer is cut to it and written without a
// terminator, for tests of damaged files).
#pragma once

#include <string>
#include <vector>

#include "base/types.h"

struct DlcInfoDesc {
    std::vector<std::string> flags;
    std::vector<std::string> texts;
    u32 uFlagWidth = 32;
    u32 uTextWidth = 256;
};

std::vector<u8> WriteDlcInfo(const DlcInfoDesc& desc);
