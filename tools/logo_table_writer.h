// Writer of the logo sequence's "STEP" table: i32 count, then one 16-byte
// record a logo (kind 0 picture or movie, name key, skippable, seconds).
#pragma once

#include <string>
#include <vector>

#include "base/types.h"

struct LogoStepDesc {
    s32 iKind;
    u32 uNameKey;
    u32 uSkippable;
    f32 fSeconds;
};

std::vector<u8> WriteLogoSteps(const std::vector<LogoStepDesc>& steps);
