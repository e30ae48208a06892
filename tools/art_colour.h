// The demo pictures' colours: the palette the drawn UI uses, mixing and
// shading, and each character's own colours, which every picture of a
// character (the gauge window, the character select, VS, the story's
// portrait) and the fight's model share.
#pragma once

#include <array>

#include "base/types.h"

using ArtColour = std::array<u8, 4>;

constexpr ArtColour kArtClear = {0, 0, 0, 0};
constexpr ArtColour kArtPanel = {22, 34, 62, 235};
constexpr ArtColour kArtPanelLight = {46, 70, 118, 240};
constexpr ArtColour kArtGold = {222, 184, 92, 255};
constexpr ArtColour kArtWhite = {240, 240, 236, 255};
constexpr ArtColour kArtGrey = {110, 112, 118, 255};
constexpr ArtColour kArtDark = {10, 12, 20, 255};
constexpr ArtColour kArtRed = {206, 52, 46, 255};
constexpr ArtColour kArtGreen = {70, 190, 96, 255};
constexpr ArtColour kArtBlue = {70, 130, 230, 255};
constexpr ArtColour kArtCyan = {90, 220, 236, 255};
constexpr ArtColour kArtOrange = {240, 146, 40, 255};

// a to b by t (0..1), alpha too.
ArtColour ArtMix(const ArtColour& a, const ArtColour& b, f32 t);
// The colour channels scaled (alpha kept).
ArtColour ArtShade(const ArtColour& c, f32 fScale);

// A character's colours (0..9, either form), as the gauge window, the
// character select and the VS screens paint them and the fight dresses them.
struct GaugeFaceLook {
    ArtColour skin, hair, coat, shirt, eyes;
};
GaugeFaceLook GaugeFaceLookOf(s32 iChara, bool bSecondForm);
