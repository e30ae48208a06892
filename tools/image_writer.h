// Writers of image files, for test fixtures and the demo data: DDS (any
// format the device layer knows, with mip levels), PNG (stored, uncompressed
// deflate), TGA (raw or run-length), BMP (24-bit) and JPEG (baseline). Pixels
// are given row by row, top row first, channels in R, G, B, A order (grey: L,
// A).
#pragma once

#include <vector>

#include "platform/gfx_format.h"

// DDS of eFormat: `levels` holds each level's bytes packed in the format
// (block rows for block formats), largest first; the header's mip count is
// levels.size() unless uMipCountOverride is not 0.
std::vector<u8> WriteDds(plat::Format eFormat, u32 uWidth, u32 uHeight, const std::vector<std::vector<u8>>& levels,
                         u32 uMipCountOverride = 0);

// DXT1 blocks of an opaque RGBA picture (width and height multiples of 4),
// block rows top down: each block's two colours furthest apart are its ends.
std::vector<u8> EncodeDxt1(u32 uWidth, u32 uHeight, const std::vector<u8>& pixels);

// PNG of 1 (grey), 2 (grey, alpha), 3 (RGB) or 4 (RGBA) channels, 8 bits each.
std::vector<u8> WritePng(u32 uWidth, u32 uHeight, u32 uChannels, const std::vector<u8>& pixels);

// TGA of 1 (grey), 3 (RGB) or 4 (RGBA) channels; bRle packs runs.
std::vector<u8> WriteTga(u32 uWidth, u32 uHeight, u32 uChannels, const std::vector<u8>& pixels, bool bRle = false);

// 24-bit BMP from RGB pixels.
std::vector<u8> WriteBmp(u32 uWidth, u32 uHeight, const std::vector<u8>& rgb);

// Baseline JPEG of 3 channels (RGB) at the given quality (1..100).
std::vector<u8> WriteJpeg(u32 uWidth, u32 uHeight, const std::vector<u8>& rgb, int iQuality = 90);
