// The channel animation text ("faceanim:%d"): channels written as text.
//
// Lines are the runs between carriage returns and line feeds (empty lines
// do not count). An optional header "faceanim:V" (V 1..4) is followed by
// the channel count; then up to eight header floats; then per channel an
// optional name (V ≥ 2), an optional value and sixteen key lines
// "mask p1 .. p7". Without a header the text is version 0 with 16
// channels. Values a line lacks are 0.
#pragma once

#include "base/types.h"
#include "portrait/face_instance.h"

inline constexpr s32 FACE_ANIM_TEXT_MAX_VERSION = 4;

// Parses a writable text (cut into lines in place). *pCount is the
// channel count used when a header's count line holds no number; afHeader
// holds the eight header floats, of which those the text gives are
// replaced. 1 with a new channel array (runtime allocator, *pCount
// records), or 0 with nothing changed; sets no last error.
s32 FaceParseAnimText(char* pText, FaceChannel** ppChannels, s32* pCount, f32* afHeader);

// Replaces the channels of an instance with those of the text: −1 when the
// instance has a baked block, 0 when the text is refused (nothing changes)
// or an allocation fails (last error 3), 1 done. Header floats the text
// does not give keep their current values.
s32 FaceReplaceAnimText(FaceInstance* pInst, char* pText);
