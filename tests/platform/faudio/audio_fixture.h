// Values shared by the engine and sound-layer tests.
#pragma once

#include "base/types.h"

// The music category of the written banks (its "Music" index).
inline constexpr u16 kMusic = 3;
// The sample rate of the written tones.
inline constexpr u32 kRate = 22050;
