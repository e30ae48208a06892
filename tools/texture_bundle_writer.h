// Writes a texture bundle: the header (data offset, image count, data end),
// one offset per image from the data offset, then the image files one after
// another.
//
//   std::vector<u8> bundle = WriteTextureBundle({WritePng(...), WriteDds(...)});
#pragma once

#include <vector>

#include "base/types.h"

std::vector<u8> WriteTextureBundle(const std::vector<std::vector<u8>>& images);
