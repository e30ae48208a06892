// Pictures written as the texture sets load them: a set's entry makes its
// texture at a power-of-two size in the file's format with the file's
// levels (graphics/texture_entry.h), and a file that already has that size
// is copied in as it is instead of being decoded, scaled and encoded again
// at every load.
//
//   std::vector<u8> bundle = WriteFittedTextureBundle({canvas.Dds(), canvas.Png()});
#pragma once

#include <vector>

#include "base/types.h"

// The file as a set's entry loads it: a DDS of the texture's levels made by
// the loader's own code (the same bytes the loader would make from the
// file), or the file itself when its size and format are already the
// texture's or it cannot be read.
std::vector<u8> FitForTextureSet(const std::vector<u8>& file);

// A texture bundle of the images, each fitted as above.
std::vector<u8> WriteFittedTextureBundle(const std::vector<std::vector<u8>>& images);
