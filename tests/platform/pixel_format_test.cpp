/*
 * Checks the pixel and vertex format arithmetic on plain values and small byte buffers, with no
 * device. Colours, half floats, compressed blocks and depth values are written in a format and
 * read back, with a tolerance where the format loses precision. Fixed byte patterns pin down the
 * memory layout, which a round trip alone would not catch.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/gfx_enums.h"
#include "platform/pixel_ops.h"

using namespace plat;

TEST(PixelFormats, ColoursSurviveEncodeAndDecode)
{
    const ColorF c = {1.0f, 0.5f, 0.25f, 0.75f};
    struct Case {
        Format eFormat;
        f32 fTolerance;
        bool bAlpha;
    };
    // The tolerances follow the bits a channel has: 1/31 for five bits, 1/15 for four. Alpha is
    // left out where there is none or, as in A1R5G5B5, where one bit cannot hold 0.75.
    const Case cases[] = {
        {FMT_A8R8G8B8, 1.0f / 255, true},   {FMT_R8G8B8, 1.0f / 255, false},     {FMT_A8B8G8R8, 1.0f / 255, true},
        {FMT_R5G6B5, 1.0f / 31, false},     {FMT_A1R5G5B5, 1.0f / 31, false},    {FMT_A4R4G4B4, 1.0f / 15, true},
        {FMT_A2R10G10B10, 1.0f / 3, true},  {FMT_A16B16G16R16F, 1e-3f, true},    {FMT_A32B32G32R32F, 0.0f, true},
        {FMT_A16B16G16R16, 1.0f / 65535, true},
    };
    for (const Case& k : cases) {
        u8 bytes[16] = {};
        ASSERT_TRUE(EncodePixel(k.eFormat, c, bytes)) << GetFormatInfo(k.eFormat)->pszName;
        ColorF d;
        ASSERT_TRUE(DecodePixel(k.eFormat, bytes, &d));
        EXPECT_NEAR(d.r, c.r, k.fTolerance) << GetFormatInfo(k.eFormat)->pszName;
        EXPECT_NEAR(d.g, c.g, k.fTolerance) << GetFormatInfo(k.eFormat)->pszName;
        EXPECT_NEAR(d.b, c.b, k.fTolerance) << GetFormatInfo(k.eFormat)->pszName;
        if (k.bAlpha) {
            EXPECT_NEAR(d.a, c.a, k.fTolerance) << GetFormatInfo(k.eFormat)->pszName;
        }
    }
    u8 bytes[4];
    EncodePixel(FMT_A8R8G8B8, ColorFromArgb(0x80FF4020u), bytes);
    EXPECT_EQ(bytes[0], 0x20) << "blue first in memory";
    EXPECT_EQ(bytes[3], 0x80);
    // Depth formats are not colours and are refused.
    EXPECT_FALSE(EncodePixel(FMT_D24S8, c, bytes));
    // Nine texels need three DXT5 blocks of 16 bytes, hence 48. Even 1 x 1 takes a whole 8-byte
    // DXT1 block, and R8G8B8 rows are not padded: 3 * 3 * 2 = 18.
    EXPECT_EQ(FormatRowPitch(FMT_DXT5, 9), 48u);
    EXPECT_EQ(FormatImageBytes(FMT_DXT1, 1, 1), 8u);
    EXPECT_EQ(FormatImageBytes(FMT_R8G8B8, 3, 2), 18u);
}

TEST(PixelFormats, HalfFloats)
{
    struct Case {
        f32 f;
        u16 h;
    };
    // 65504 is the largest finite half and 2 to the power -24, about 5.96e-8, the smallest above
    // zero. 1e6 is too large and becomes infinity, so it is not converted back.
    const Case cases[] = {{0.5f, 0x3800}, {1.0f, 0x3C00}, {-2.0f, 0xC000}, {65504.0f, 0x7BFF},
                          {1e6f, 0x7C00}, {5.9604645e-8f, 0x0001}, {0.0f, 0x0000}};
    for (const Case& c : cases) {
        EXPECT_EQ(FloatToHalf(c.f), c.h) << c.f;
        if (c.h != 0x7C00) {
            EXPECT_EQ(HalfToFloat(c.h), c.f) << c.f;
        }
    }
    // NaN differs even from itself, so it cannot be a row in the table above.
    EXPECT_TRUE(std::isnan(HalfToFloat(FloatToHalf(std::nanf("")))));
}

TEST(PixelFormats, BlocksDecodeAndReencode)
{
    // DXT1 block: colour 0 red, colour 1 blue, indices 0,1,2,3 in every row.
    const u8 dxt1[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};
    ColorF out[16];
    DecodeBlock(FMT_DXT1, dxt1, out);
    EXPECT_EQ(out[0].r, 1.0f);
    EXPECT_EQ(out[1].b, 1.0f);
    EXPECT_NEAR(out[2].r, 2.0f / 3.0f, 1e-6);
    EXPECT_EQ(out[15].a, 1.0f);
    // The same colours in three-colour order make index 3 transparent.
    const u8 punch[8] = {0x1F, 0x00, 0x00, 0xF8, 0xC0, 0, 0, 0};
    DecodeBlock(FMT_DXT1, punch, out);
    EXPECT_EQ(out[3].a, 0.0f);
    EXPECT_EQ(out[0].b, 1.0f);

    ColorF pixels[16];
    // The upper half is red, the lower half blue, and every even pixel is transparent.
    for (int i = 0; i < 16; ++i) pixels[i] = {i < 8 ? 1.0f : 0.0f, 0.0f, i < 8 ? 0.0f : 1.0f, i % 2 ? 1.0f : 0.0f};
    for (Format e : {FMT_DXT1, FMT_DXT3, FMT_DXT5}) {
        u8 block[16];
        EncodeBlock(e, pixels, block);
        DecodeBlock(e, block, out);
        for (int i = 0; i < 16; ++i) {
            EXPECT_NEAR(out[i].a, pixels[i].a, 0.07f) << "format " << e << " pixel " << i;
            // A transparent DXT1 pixel has no colour of its own to bring back, so colour is
            // compared for opaque pixels only.
            if (pixels[i].a > 0.5f) {
                EXPECT_NEAR(out[i].r, pixels[i].r, 0.01f) << "format " << e << " pixel " << i;
                EXPECT_NEAR(out[i].b, pixels[i].b, 0.01f) << "format " << e << " pixel " << i;
            }
        }
    }
}

TEST(PixelFormats, DepthValuesKeepStencilApart)
{
    u8 pixel[4] = {};
    ASSERT_TRUE(WriteDepthStencil(FMT_D24S8, pixel, 0.5f, 0x1A5, true, true));
    // The last two flags choose depth and stencil in that order. Depth and stencil share the four
    // bytes, so this write must leave the stencil bits in place.
    ASSERT_TRUE(WriteDepthStencil(FMT_D24S8, pixel, 1.0f, 0, true, false));
    f32 z;
    u32 s;
    ASSERT_TRUE(ReadDepthStencil(FMT_D24S8, pixel, &z, &s));
    EXPECT_EQ(z, 1.0f);
    EXPECT_EQ(s, 0xA5u) << "low 8 bits, kept by a depth-only write";
    EXPECT_FALSE(WriteDepthStencil(FMT_A8R8G8B8, pixel, 0.0f, 0, true, true));
}

TEST(VertexFormats, StridesAndPrimitiveCounts)
{
    // Position takes 12 bytes and a texture set two floats: 12 + 8 = 20. With rhw, two colours and
    // two sets it is 16 + 4 + 4 + 16 = 40. The bits from 16 up can give a set three floats, making
    // 12 + 12 = 24.
    EXPECT_EQ(VertexFormatStride(FVF_XYZ | FVF_TEX1), 20u);
    EXPECT_EQ(VertexFormatStride(FVF_XYZRHW | FVF_DIFFUSE | FVF_SPECULAR | FVF_TEX2), 40u);
    EXPECT_EQ(VertexFormatStride(FVF_XYZ | FVF_TEX1 | (1u << 16)), 24u) << "a three-float set";
    EXPECT_EQ(VertexFormatStride(FVF_DIFFUSE), 0u) << "no position";
    EXPECT_EQ(VerticesForPrimitives(PRIM_TRIANGLE_STRIP, 2), 4u);
    // A line strip normally needs one vertex more than it has lines, but no lines need no
    // vertices. Three times 0xFFFFFFFF does not fit in 32 bits and must stop at the maximum, since
    // a wrapped product would look like a small, valid count.
    EXPECT_EQ(VerticesForPrimitives(PRIM_LINE_STRIP, 0), 0u);
    EXPECT_EQ(VerticesForPrimitives(PRIM_TRIANGLE_LIST, 0xFFFFFFFFu), 0xFFFFFFFFu) << "saturates";
    EXPECT_EQ(DeclTypeSize(DECLTYPE_FLOAT16_4), 8u);
    EXPECT_EQ(DeclTypeSize(DECLTYPE_UNUSED), 0u);
}
