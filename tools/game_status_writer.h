// Writer of the boot pack's "GAMESTATUS" file: u32 count A, A rows of 20
// bytes, u32 count B, B rows of 40 bytes whose first word is the row's key.
#pragma once

#include <vector>

#include "base/types.h"

struct GameStatusRowDesc {
    u32 uKey;
    u8 uFill = 0;  // the other 36 bytes
    // When given, the other 36 bytes as they stand (a buff definition);
    // shorter data is padded with uFill, longer cut.
    std::vector<u8> data;
};

std::vector<u8> WriteGameStatus(u32 uCountA, const std::vector<GameStatusRowDesc>& rows);
