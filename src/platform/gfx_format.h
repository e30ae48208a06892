// Pixel, depth, index and vertex-data formats of the graphics device.
//
// The numbers are the ones that texture entries store and image files carry
// (A8R8G8B8 is 21, R8G8B8 20, D24S8 75, L8 50; block formats use their
// four-character codes); keep them exactly.
//
// Channel names list the bits from the most significant down: A8R8G8B8 is a
// little-endian 32-bit word 0xAARRGGBB (bytes B, G, R, A in memory).
#pragma once

#include "base/types.h"

namespace plat {

constexpr u32 MakeFourCC(char a, char b, char c, char d)
{
    return static_cast<u32>(static_cast<u8>(a)) | (static_cast<u32>(static_cast<u8>(b)) << 8) |
           (static_cast<u32>(static_cast<u8>(c)) << 16) | (static_cast<u32>(static_cast<u8>(d)) << 24);
}

enum Format : u32 {
    FMT_UNKNOWN = 0,
    FMT_R8G8B8 = 20,
    FMT_A8R8G8B8 = 21,
    FMT_X8R8G8B8 = 22,
    FMT_R5G6B5 = 23,
    FMT_X1R5G5B5 = 24,
    FMT_A1R5G5B5 = 25,
    FMT_A4R4G4B4 = 26,
    FMT_R3G3B2 = 27,
    FMT_A8 = 28,
    FMT_A8R3G3B2 = 29,
    FMT_X4R4G4B4 = 30,
    FMT_A2B10G10R10 = 31,
    FMT_A8B8G8R8 = 32,
    FMT_X8B8G8R8 = 33,
    FMT_G16R16 = 34,
    FMT_A2R10G10B10 = 35,
    FMT_A16B16G16R16 = 36,
    FMT_A8P8 = 40,
    FMT_P8 = 41,
    FMT_L8 = 50,
    FMT_A8L8 = 51,
    FMT_A4L4 = 52,
    FMT_V8U8 = 60,
    FMT_Q8W8V8U8 = 63,
    FMT_V16U16 = 64,
    FMT_D16_LOCKABLE = 70,
    FMT_D32 = 71,
    FMT_D15S1 = 73,
    FMT_D24S8 = 75,
    FMT_D24X8 = 77,
    FMT_D24X4S4 = 79,
    FMT_D16 = 80,
    FMT_L16 = 81,
    FMT_D32F_LOCKABLE = 82,
    FMT_D24FS8 = 83,
    FMT_VERTEX_DATA = 100,
    FMT_INDEX16 = 101,
    FMT_INDEX32 = 102,
    FMT_R16F = 111,
    FMT_G16R16F = 112,
    FMT_A16B16G16R16F = 113,
    FMT_R32F = 114,
    FMT_G32R32F = 115,
    FMT_A32B32G32R32F = 116,
    FMT_DXT1 = MakeFourCC('D', 'X', 'T', '1'),
    FMT_DXT2 = MakeFourCC('D', 'X', 'T', '2'),
    FMT_DXT3 = MakeFourCC('D', 'X', 'T', '3'),
    FMT_DXT4 = MakeFourCC('D', 'X', 'T', '4'),
    FMT_DXT5 = MakeFourCC('D', 'X', 'T', '5'),
};

// What the layer knows of a format.
struct FormatInfo {
    Format eFormat;
    const char* pszName;
    u8 uBitsPerPixel;    // 0 for block formats
    u8 uBlockBytes;      // bytes of one 4 x 4 block; 0 for other formats
    bool bDepth;         // a depth (or depth-stencil) format
    u8 uStencilBits;
    bool bAlpha;         // carries an alpha channel
    bool bFloat;         // float channels
    bool bColor;         // can be read and written as colour (see DecodePixel / EncodePixel)
};

// Info of a format, or null for a number the layer does not know.
const FormatInfo* GetFormatInfo(Format eFormat);
inline bool IsKnownFormat(Format eFormat) { return GetFormatInfo(eFormat) != nullptr; }
bool IsBlockFormat(Format eFormat);
bool IsDepthFormat(Format eFormat);

// Bytes of one row of `uWidth` pixels (one row of blocks for block formats); 0 when unknown.
u32 FormatRowPitch(Format eFormat, u32 uWidth);
// Rows of the pitch above for `uHeight` pixels (blocks rows for block formats).
u32 FormatRowCount(Format eFormat, u32 uHeight);
// Bytes of a whole uWidth x uHeight image in the format (tightly packed); 0 when unknown
// or when the size does not fit in 32 bits.
u64 FormatImageBytes(Format eFormat, u32 uWidth, u32 uHeight);

// A colour with float channels, red first.
struct ColorF {
    f32 r, g, b, a;
};

// Converts one pixel of a colour (non-block, non-depth) format. DecodePixel
// gives channels a format lacks as 0 (colour) and 1 (alpha); luminance
// formats give r = g = b = the luminance. False for a format without colour.
bool DecodePixel(Format eFormat, const u8* pSrc, ColorF* pOut);
bool EncodePixel(Format eFormat, const ColorF& color, u8* pDst);

// 32-bit 0xAARRGGBB colour to float channels and back (each channel rounded).
ColorF ColorFromArgb(u32 uArgb);
u32 ArgbFromColor(const ColorF& color);

// IEEE 754 half-precision conversions (round to nearest even).
u16 FloatToHalf(f32 f);
f32 HalfToFloat(u16 h);

}  // namespace plat
