// How a stage part's model name decides its draw layer and the names of its
// collision files.
#pragma once

#include "base/types.h"

// Draw layers of a stage part.
enum FieldLayer : s32 {
    FIELD_LAYER_BACK = 0,    // "_B" (and names with none of the three)
    FIELD_LAYER_NORMAL = 1,  // "_N"
    FIELD_LAYER_AFTER = 2,   // "_A": the second draw pass
};

// Longest model name a part keeps (its buffer holds one more byte).
inline constexpr s32 FIELD_NAME_CHARS = 31;

// "_B", "_N", "_A" tried in that order, each anywhere in the name.
FieldLayer FieldLayerFromName(const char* pszModelName);
// The name up to its first "_" (the whole name without one), cut to fit
// the buffer. False for a null name or buffer.
bool FieldBaseName(const char* pszModelName, char* pszOut, s32 iOutSize);
// "<base>_<letter>" cut to fit the buffer; false when it did not fit.
bool FieldFileName(const char* pszBase, const char* pszLetter, char* pszOut, s32 iOutSize);
