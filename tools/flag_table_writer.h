// Writer of the "FLAG" table: u32 count, then 40-byte definitions.
#pragma once

#include <string>
#include <vector>

#include "base/types.h"

struct FlagDefDesc {
    s16 iKind;
    s16 iScope;
    std::string name;  // cut to 20 bytes; 19 or fewer stay terminated
    s32 iDefault = 0;
    s16 iKeepOnReset = 0;
};

// Key and slot fields are written as 0 (the game fills them in when binding).
std::vector<u8> WriteFlagTable(const std::vector<FlagDefDesc>& defs);
