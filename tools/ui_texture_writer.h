// Writer of the raw UI texture files that screens load whole into a buffer
// (the loading screen's party pictures "back0N", the 2-D sets' files): a
// texture bundle of small RGBA images, entry n filled with one shade so a
// test can tell entries apart.
//
//   std::vector<u8> file = WriteUiTextureFile(4, 4, 2, 0x40);   // two outfits
#pragma once

#include <vector>

#include "base/types.h"

// iEntries images of iWidth x iHeight; entry n has every byte uShade + 16 n.
// Sizes other than powers of two are stored as their textures load them
// (tools/texture_fit.h).
std::vector<u8> WriteUiTextureFile(u32 uWidth, u32 uHeight, s32 iEntries, u8 uShade);
