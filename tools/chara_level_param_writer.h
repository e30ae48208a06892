// Writer of a character pack's parameter file ("CHARA_PARAM"): the 16-byte
// head and the 48-byte level rows of chara/chara_param.h.
#pragma once

#include <optional>
#include <vector>

#include "base/types.h"
#include "chara/chara_param.h"

struct CharaLevelParamSpec {
    u32 uSubNameKey = 0;
    u32 uWord2 = 0;
    u32 uWord3 = 0;
    // The count written in the head; unset writes the number of rows.
    std::optional<s32> count;
    std::vector<CharaLevelRow> rows;
};

// A row of the given level, every other byte zero.
CharaLevelRow MakeCharaLevelRow(s16 nLevel);
std::vector<u8> BuildCharaLevelParamFile(const CharaLevelParamSpec& spec);
