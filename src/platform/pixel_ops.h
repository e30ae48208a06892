// Pixel work shared by the checked device and the texture loader: images of
// float colours, block (DXT) decoding and encoding, scaling, depth values.
#pragma once

#include <vector>

#include "platform/gfx_format.h"

namespace plat {

// A w x h image of float colours, row by row.
struct ColorImage {
    u32 uWidth = 0, uHeight = 0;
    std::vector<ColorF> pixels;

    void Resize(u32 uW, u32 uH)
    {
        uWidth = uW;
        uHeight = uH;
        pixels.assign(static_cast<size_t>(uW) * uH, ColorF{0.0f, 0.0f, 0.0f, 0.0f});
    }
    ColorF& At(u32 x, u32 y) { return pixels[static_cast<size_t>(y) * uWidth + x]; }
    const ColorF& At(u32 x, u32 y) const { return pixels[static_cast<size_t>(y) * uWidth + x]; }
};

// Reads a w x h image stored with uPitch bytes per row (of blocks) in eFormat
// (colour or block formats). False for a format without colour.
bool DecodeImage(Format eFormat, const u8* pBytes, u32 uPitch, u32 uWidth, u32 uHeight, ColorImage* pOut);
// Writes an image in eFormat (colour or block formats) with uPitch bytes per row.
bool EncodeImage(const ColorImage& image, Format eFormat, u8* pBytes, u32 uPitch);
// Colour of pixel (x, y) of an image stored as above (one pixel, any colour or block format).
bool DecodeOnePixel(Format eFormat, const u8* pBytes, u32 uPitch, u32 uX, u32 uY, ColorF* pOut);

// Decodes one 4 x 4 block into 16 colours (row by row).
void DecodeBlock(Format eFormat, const u8* pBlock, ColorF* pOut);
// Encodes 16 colours (row by row) into one block of eFormat.
void EncodeBlock(Format eFormat, const ColorF* pIn, u8* pBlock);

// Scales an image to w x h. IMAGE_FILTER_POINT takes the nearest pixel; other
// filters average (box when shrinking by a whole factor, bilinear otherwise).
ColorImage ScaleImage(const ColorImage& image, u32 uWidth, u32 uHeight, u32 eFilter);

// Depth and stencil of one pixel of a depth format; false for other formats.
bool WriteDepthStencil(Format eFormat, u8* pPixel, f32 fDepth, u32 uStencil, bool bDepth, bool bStencil);
bool ReadDepthStencil(Format eFormat, const u8* pPixel, f32* pDepth, u32* pStencil);

}  // namespace plat
