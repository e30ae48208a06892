// Float-colour images, block formats, scaling and depth values.
#include "platform/pixel_ops.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gfx_enums.h"

namespace plat {
namespace {

// Converts stored pixels, compressed blocks and depth values to and from floats, and scales float
// images. DecodeImage and EncodeImage look up the format, then send block formats through
// DecodeBlock and EncodeBlock in 4 x 4 tiles and other colour formats through DecodePixel and
// EncodePixel. The block coders split a block into a colour part and, for DXT2 to DXT5, an alpha
// part in front of it. Integers are put together byte by byte, lowest first, whatever the host's
// byte order. Nothing is kept between calls.
u16 Load16(const u8* p) { return static_cast<u16>(p[0] | (p[1] << 8)); }
u32 Load32(const u8* p) { return static_cast<u32>(p[0]) | (static_cast<u32>(p[1]) << 8) | (static_cast<u32>(p[2]) << 16) | (static_cast<u32>(p[3]) << 24); }
void Store16(u8* p, u32 v) { p[0] = static_cast<u8>(v); p[1] = static_cast<u8>(v >> 8); }
void Store32(u8* p, u32 v) { for (int i = 0; i < 4; ++i) p[i] = static_cast<u8>(v >> (8 * i)); }

// Written so that NaN fails the first comparison and gives 0, which keeps it out of the rounding
// to integers that follows in the encoders.
f32 Saturate(f32 f) { return f > 0.0f ? (f < 1.0f ? f : 1.0f) : 0.0f; }

ColorF From565(u16 c)
{
    // Each field is divided by its own maximum, so full bits give exactly 1.0. Green has six bits,
    // the others five.
    return {static_cast<f32>((c >> 11) & 31) / 31.0f, static_cast<f32>((c >> 5) & 63) / 63.0f,
            static_cast<f32>(c & 31) / 31.0f, 1.0f};
}

u16 To565(const ColorF& c)
{
    // Clamped first, so no channel can spill into its neighbour's bits. Rounding is to the nearest
    // step: 0.5 in all three channels gives 16, 32 and 16, packed as 0x8410.
    const u32 r = static_cast<u32>(std::lround(Saturate(c.r) * 31.0f));
    const u32 g = static_cast<u32>(std::lround(Saturate(c.g) * 63.0f));
    const u32 b = static_cast<u32>(std::lround(Saturate(c.b) * 31.0f));
    return static_cast<u16>((r << 11) | (g << 5) | b);
}

ColorF Mix(const ColorF& a, const ColorF& b, f32 wa, f32 wb)
{
    // The weights are expected to add up to 1. Alpha is always 1; the alpha decoders overwrite it
    // later where a format has its own.
    return {(a.r * wa + b.r * wb), (a.g * wa + b.g * wb), (a.b * wa + b.b * wb), 1.0f};
}

// Colour part of a block (8 bytes). bAllowPunchThrough: DXT1 reads c0 <= c1 as three colours and transparent.
void DecodeColorBlock(const u8* p, bool bAllowPunchThrough, ColorF* pOut)
{
    // A block is two 565 end points followed by 32 bits of indices, two for each pixel.
    const u16 c0 = Load16(p), c1 = Load16(p + 2);
    ColorF palette[4];
    palette[0] = From565(c0);
    palette[1] = From565(c1);
    // The order of the end points selects the mode in DXT1, with equal end points falling on the
    // three-colour side. The other formats pass false and get four colours in any order.
    if (c0 > c1 || !bAllowPunchThrough) {
        palette[2] = Mix(palette[0], palette[1], 2.0f / 3.0f, 1.0f / 3.0f);
        palette[3] = Mix(palette[0], palette[1], 1.0f / 3.0f, 2.0f / 3.0f);
    } else {
        palette[2] = Mix(palette[0], palette[1], 0.5f, 0.5f);
        palette[3] = {0.0f, 0.0f, 0.0f, 0.0f};
    }
    const u32 uBits = Load32(p + 4);
    // Pixel 0 has the lowest two bits, and pixels run row by row: pixel 5, the second of the
    // second row, uses bits 10 and 11.
    for (int i = 0; i < 16; ++i) pOut[i] = palette[(uBits >> (2 * i)) & 3];
}

f32 Distance2(const ColorF& a, const ColorF& b)
{
    // Alpha is left out, and the root is not taken because the results are only compared with each
    // other.
    const f32 dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return dr * dr + dg * dg + db * db;
}

void EncodeColorBlock(const ColorF* pIn, bool bPunchThrough, u8* p)
{
    // Endpoints: the two opaque pixels farthest apart.
    s32 iA = -1, iB = -1;
    // Below any real distance, so that even a pair at distance 0 is taken as the first best.
    f32 fBest = -1.0f;
    for (int i = 0; i < 16; ++i) {
        if (bPunchThrough && pIn[i].a < 0.5f) continue;
        // Starts at i, not i + 1, so a single opaque pixel pairs with itself and still supplies
        // both end points. If no pixel is opaque, both indices stay -1 and the end points become
        // 0.
        for (int j = i; j < 16; ++j) {
            if (bPunchThrough && pIn[j].a < 0.5f) continue;
            const f32 d = Distance2(pIn[i], pIn[j]);
            if (d > fBest) {
                fBest = d;
                iA = i;
                iB = j;
            }
        }
    }
    bool bTransparent = false;
    // One pixel with alpha below 0.5 puts the whole block in the three-colour mode.
    for (int i = 0; i < 16 && bPunchThrough; ++i) bTransparent |= pIn[i].a < 0.5f;
    u16 c0 = iA >= 0 ? To565(pIn[iA]) : 0;
    u16 c1 = iB >= 0 ? To565(pIn[iB]) : 0;
    // Four colours need c0 > c1; three colours and transparent need c0 <= c1.
    if (bTransparent ? c0 > c1 : c0 < c1) std::swap(c0, c1);
    // Different colours can round to the same 565 value, so an opaque block may also end up with
    // equal end points and take the branch without four colours.
    const bool bFour = c0 > c1;
    ColorF palette[4];
    palette[0] = From565(c0);
    palette[1] = From565(c1);
    u32 uCount = 4;
    if (bFour) {
        palette[2] = Mix(palette[0], palette[1], 2.0f / 3.0f, 1.0f / 3.0f);
        palette[3] = Mix(palette[0], palette[1], 1.0f / 3.0f, 2.0f / 3.0f);
    } else {
        palette[2] = Mix(palette[0], palette[1], 0.5f, 0.5f);
        // Keeps opaque pixels away from index 3, which a DXT1 reader shows as transparent in this
        // mode.
        uCount = 3;
    }
    u32 uBits = 0;
    for (int i = 0; i < 16; ++i) {
        u32 uIndex = 0;
        if (bTransparent && pIn[i].a < 0.5f) {
            uIndex = 3;
        } else {
            // Compares with the palette as a reader will rebuild it from the rounded end points.
            // The test is strict, so ties keep the lower index.
            f32 fNear = Distance2(pIn[i], palette[0]);
            for (u32 k = 1; k < uCount; ++k) {
                const f32 d = Distance2(pIn[i], palette[k]);
                if (d < fNear) {
                    fNear = d;
                    uIndex = k;
                }
            }
        }
        uBits |= uIndex << (2 * i);
    }
    Store16(p, c0);
    Store16(p + 2, c1);
    Store32(p + 4, uBits);
}

// The eight alphas of a DXT5 alpha block with end points a0 and a1.
void AlphaPalette(u32 a0, u32 a1, f32* palette)
{
    // With a0 > a1 there are six steps between the end points: 255 and 0 give index 2 the value
    // 6/7 and index 7 the value 1/7. Otherwise there are four steps, and the last two entries are
    // exactly 0 and 1.
    palette[0] = a0 / 255.0f;
    palette[1] = a1 / 255.0f;
    if (a0 > a1) {
        for (u32 i = 1; i <= 6; ++i) palette[i + 1] = static_cast<f32>((7 - i) * a0 + i * a1) / 7.0f / 255.0f;
    } else {
        for (u32 i = 1; i <= 4; ++i) palette[i + 1] = static_cast<f32>((5 - i) * a0 + i * a1) / 5.0f / 255.0f;
        palette[6] = 0.0f;
        palette[7] = 1.0f;
    }
}

void DecodeAlpha8(const u8* p, f32* pOut)
{
    f32 palette[8];
    AlphaPalette(p[0], p[1], palette);
    u64 uBits = 0;
    // The sixteen 3-bit indices cross byte borders (pixel 2 uses bits 6 to 8), so all six bytes
    // are joined into one 48-bit number first.
    for (int i = 0; i < 6; ++i) uBits |= static_cast<u64>(p[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i) pOut[i] = palette[(uBits >> (3 * i)) & 7];
}

void EncodeAlpha8(const ColorF* pIn, u8* p)
{
    // Starts with the range inside out, so the first pixel sets both ends.
    f32 fMin = 1.0f, fMax = 0.0f;
    for (int i = 0; i < 16; ++i) {
        fMin = std::min(fMin, Saturate(pIn[i].a));
        fMax = std::max(fMax, Saturate(pIn[i].a));
    }
    // With the maximum first, the block gets the eight-alpha form unless both ends round to the
    // same value. Then the six-alpha form applies, and its first entry is still that value.
    const u32 a0 = static_cast<u32>(std::lround(fMax * 255.0f));
    const u32 a1 = static_cast<u32>(std::lround(fMin * 255.0f));
    p[0] = static_cast<u8>(a0);
    p[1] = static_cast<u8>(a1);
    f32 pal[8];
    AlphaPalette(a0, a1, pal);
    u64 uBits = 0;
    for (int i = 0; i < 16; ++i) {
        const f32 a = Saturate(pIn[i].a);
        u32 uIndex = 0;
        f32 fNear = std::fabs(a - pal[0]);
        for (u32 k = 1; k < 8; ++k) {
            const f32 d = std::fabs(a - pal[k]);
            if (d < fNear) {
                fNear = d;
                uIndex = k;
            }
        }
        uBits |= static_cast<u64>(uIndex) << (3 * i);
    }
    for (int i = 0; i < 6; ++i) p[2 + i] = static_cast<u8>(uBits >> (8 * i));
}

}  // namespace

void DecodeBlock(Format eFormat, const u8* pBlock, ColorF* pOut)
{
    switch (eFormat) {
    case FMT_DXT1:
        // DXT1 has no separate alpha part; transparency comes from the three-colour mode alone.
        DecodeColorBlock(pBlock, true, pOut);
        return;
    case FMT_DXT2:
    case FMT_DXT3:
        // The colour part is the second half of the 16 bytes. It is decoded first because it sets
        // every alpha to 1, which the loop then replaces. Colours come out as stored for DXT2 and
        // DXT3 alike, neither multiplied nor divided by alpha.
        DecodeColorBlock(pBlock + 8, false, pOut);
        for (int i = 0; i < 16; ++i) {
            // Two pixels share a byte, the even one in the low half: pixel 5 is the high half of
            // byte 2.
            const u32 uNibble = (pBlock[i / 2] >> ((i & 1) * 4)) & 0xF;
            pOut[i].a = static_cast<f32>(uNibble) / 15.0f;
        }
        return;
    case FMT_DXT4:
    case FMT_DXT5: {
        DecodeColorBlock(pBlock + 8, false, pOut);
        f32 alpha[16];
        DecodeAlpha8(pBlock, alpha);
        for (int i = 0; i < 16; ++i) pOut[i].a = alpha[i];
        return;
    }
    default:
        // An unknown format gives transparent black, so the caller's sixteen colours are set in
        // any case.
        for (int i = 0; i < 16; ++i) pOut[i] = {0.0f, 0.0f, 0.0f, 0.0f};
        return;
    }
}

void EncodeBlock(Format eFormat, const ColorF* pIn, u8* pBlock)
{
    switch (eFormat) {
    case FMT_DXT1:
        EncodeColorBlock(pIn, true, pBlock);
        return;
    case FMT_DXT2:
    case FMT_DXT3:
        // Cleared first because the nibbles are ORed in below.
        for (int i = 0; i < 8; ++i) pBlock[i] = 0;
        for (int i = 0; i < 16; ++i) {
            // Sixteen levels, rounded to the nearest: alpha 0.5 becomes 7.5 and is stored as 8.
            const u32 uNibble = static_cast<u32>(std::lround(Saturate(pIn[i].a) * 15.0f));
            pBlock[i / 2] = static_cast<u8>(pBlock[i / 2] | (uNibble << ((i & 1) * 4)));
        }
        EncodeColorBlock(pIn, false, pBlock + 8);
        return;
    case FMT_DXT4:
    case FMT_DXT5:
        EncodeAlpha8(pIn, pBlock);
        // Passes false, so pixels with low alpha still take part in choosing the end points and
        // none gets the transparent index.
        EncodeColorBlock(pIn, false, pBlock + 8);
        return;
    default:
        return;
    }
}

bool DecodeOnePixel(Format eFormat, const u8* pBytes, u32 uPitch, u32 uX, u32 uY, ColorF* pOut)
{
    // uX and uY are not checked against an image size, which is not known here; the caller must
    // keep them inside.
    const FormatInfo* pInfo = GetFormatInfo(eFormat);
    if (pInfo == nullptr) return false;
    if (pInfo->uBlockBytes != 0) {
        ColorF block[16];
        // For block formats uPitch is the length of one row of blocks, not of pixels. Pixel (5, 6)
        // lies in block (1, 1) and is entry 2 * 4 + 1 = 9 of it.
        DecodeBlock(eFormat, pBytes + static_cast<size_t>(uY / 4) * uPitch + static_cast<size_t>(uX / 4) * pInfo->uBlockBytes,
                    block);
        *pOut = block[(uY % 4) * 4 + (uX % 4)];
        return true;
    }
    if (!pInfo->bColor) return false;
    return DecodePixel(eFormat, pBytes + static_cast<size_t>(uY) * uPitch + static_cast<size_t>(uX) * pInfo->uBitsPerPixel / 8,
                       pOut);
}

bool DecodeImage(Format eFormat, const u8* pBytes, u32 uPitch, u32 uWidth, u32 uHeight, ColorImage* pOut)
{
    const FormatInfo* pInfo = GetFormatInfo(eFormat);
    // Refused before the resize, so pOut keeps its old content on false.
    if (pInfo == nullptr || (!pInfo->bColor && pInfo->uBlockBytes == 0)) return false;
    pOut->Resize(uWidth, uHeight);
    if (pInfo->uBlockBytes != 0) {
        ColorF block[16];
        // Rounded up, so a width of 5 reads two blocks across.
        for (u32 by = 0; by < (uHeight + 3) / 4; ++by) {
            for (u32 bx = 0; bx < (uWidth + 3) / 4; ++bx) {
                DecodeBlock(eFormat, pBytes + static_cast<size_t>(by) * uPitch + static_cast<size_t>(bx) * pInfo->uBlockBytes,
                            block);
                for (u32 i = 0; i < 16; ++i) {
                    const u32 x = bx * 4 + (i % 4), y = by * 4 + (i / 4);
                    // The last blocks can reach past the image; their surplus pixels are dropped.
                    if (x < uWidth && y < uHeight) pOut->At(x, y) = block[i];
                }
            }
        }
        return true;
    }
    const u32 uBytes = pInfo->uBitsPerPixel / 8;
    for (u32 y = 0; y < uHeight; ++y) {
        const u8* pRow = pBytes + static_cast<size_t>(y) * uPitch;
        for (u32 x = 0; x < uWidth; ++x) DecodePixel(eFormat, pRow + static_cast<size_t>(x) * uBytes, &pOut->At(x, y));
    }
    return true;
}

bool EncodeImage(const ColorImage& image, Format eFormat, u8* pBytes, u32 uPitch)
{
    const FormatInfo* pInfo = GetFormatInfo(eFormat);
    if (pInfo == nullptr || (!pInfo->bColor && pInfo->uBlockBytes == 0)) return false;
    if (pInfo->uBlockBytes != 0) {
        ColorF block[16];
        for (u32 by = 0; by < (image.uHeight + 3) / 4; ++by) {
            for (u32 bx = 0; bx < (image.uWidth + 3) / 4; ++bx) {
                for (u32 i = 0; i < 16; ++i) {
                    // Pixels past the edge repeat the last column or row.
                    const u32 x = std::min(bx * 4 + (i % 4), image.uWidth - 1);
                    // The loops run only when both sides are at least 1, so subtracting 1 cannot
                    // wrap. Repeating the edge adds no foreign colours that would pull the block's
                    // end points away.
                    const u32 y = std::min(by * 4 + (i / 4), image.uHeight - 1);
                    block[i] = image.At(x, y);
                }
                EncodeBlock(eFormat, block,
                            pBytes + static_cast<size_t>(by) * uPitch + static_cast<size_t>(bx) * pInfo->uBlockBytes);
            }
        }
        return true;
    }
    const u32 uBytes = pInfo->uBitsPerPixel / 8;
    for (u32 y = 0; y < image.uHeight; ++y) {
        u8* pRow = pBytes + static_cast<size_t>(y) * uPitch;
        for (u32 x = 0; x < image.uWidth; ++x) EncodePixel(eFormat, image.At(x, y), pRow + static_cast<size_t>(x) * uBytes);
    }
    return true;
}

ColorImage ScaleImage(const ColorImage& src, u32 uWidth, u32 uHeight, u32 eFilter)
{
    ColorImage out;
    out.Resize(uWidth, uHeight);
    if (src.uWidth == 0 || src.uHeight == 0) return out;
    if (src.uWidth == uWidth && src.uHeight == uHeight) return src;
    if (eFilter == IMAGE_FILTER_POINT || eFilter == IMAGE_FILTER_NONE) {
        for (u32 y = 0; y < uHeight; ++y) {
            // Takes the source pixel under the centre of the target pixel, in 64-bit whole
            // numbers: going from 4 rows to 2, rows 0 and 1 read rows 1 and 3.
            const u32 sy = std::min(src.uHeight - 1, static_cast<u32>((static_cast<u64>(y) * 2 + 1) * src.uHeight / (2ull * uHeight)));
            for (u32 x = 0; x < uWidth; ++x) {
                const u32 sx = std::min(src.uWidth - 1, static_cast<u32>((static_cast<u64>(x) * 2 + 1) * src.uWidth / (2ull * uWidth)));
                out.At(x, y) = src.At(sx, sy);
            }
        }
        return out;
    }
    // Every filter other than point and none arrives here. Both sides must divide evenly, but one
    // factor may be 1, so 8 x 4 to 4 x 4 averages pairs of columns.
    if (src.uWidth % uWidth == 0 && src.uHeight % uHeight == 0) {
        // Whole-factor shrink: the average of each fx x fy box.
        const u32 fx = src.uWidth / uWidth, fy = src.uHeight / uHeight;
        const f32 fScale = 1.0f / static_cast<f32>(fx * fy);
        for (u32 y = 0; y < uHeight; ++y) {
            for (u32 x = 0; x < uWidth; ++x) {
                ColorF sum{0.0f, 0.0f, 0.0f, 0.0f};
                for (u32 j = 0; j < fy; ++j) {
                    for (u32 i = 0; i < fx; ++i) {
                        const ColorF& c = src.At(x * fx + i, y * fy + j);
                        sum.r += c.r;
                        sum.g += c.g;
                        sum.b += c.b;
                        sum.a += c.a;
                    }
                }
                out.At(x, y) = {sum.r * fScale, sum.g * fScale, sum.b * fScale, sum.a * fScale};
            }
        }
        return out;
    }
    // Bilinear between pixel centres, edges clamped.
    for (u32 y = 0; y < uHeight; ++y) {
        // Going from 2 rows to 4, row 1 falls at 1.5 * 2 / 4 - 0.5 = 0.25, a quarter of the way
        // from row 0 to row 1. Row 0 falls at -0.25 and is raised to 0, as a negative value must
        // not reach the unsigned cast.
        const f32 fy = std::max(0.0f, (static_cast<f32>(y) + 0.5f) * src.uHeight / uHeight - 0.5f);
        // On the last source row y1 equals y0, so the blend returns that row whatever ty is.
        const u32 y0 = std::min(static_cast<u32>(fy), src.uHeight - 1), y1 = std::min(y0 + 1, src.uHeight - 1);
        const f32 ty = fy - static_cast<f32>(y0);
        for (u32 x = 0; x < uWidth; ++x) {
            const f32 fx = std::max(0.0f, (static_cast<f32>(x) + 0.5f) * src.uWidth / uWidth - 0.5f);
            const u32 x0 = std::min(static_cast<u32>(fx), src.uWidth - 1), x1 = std::min(x0 + 1, src.uWidth - 1);
            const f32 tx = fx - static_cast<f32>(x0);
            const ColorF& a = src.At(x0, y0);
            const ColorF& b = src.At(x1, y0);
            const ColorF& c = src.At(x0, y1);
            const ColorF& d = src.At(x1, y1);
            auto lerp2 = [&](f32 va, f32 vb, f32 vc, f32 vd) {
                // Blends along x in the upper and lower row, then between the two along y.
                return (va * (1 - tx) + vb * tx) * (1 - ty) + (vc * (1 - tx) + vd * tx) * ty;
            };
            out.At(x, y) = {lerp2(a.r, b.r, c.r, d.r), lerp2(a.g, b.g, c.g, d.g), lerp2(a.b, b.b, c.b, d.b),
                            lerp2(a.a, b.a, c.a, d.a)};
        }
    }
    return out;
}

bool WriteDepthStencil(Format eFormat, u8* p, f32 fDepth, u32 uStencil, bool bDepth, bool bStencil)
{
    const f32 z = Saturate(fDepth);
    switch (eFormat) {
    case FMT_D16:
    case FMT_D16_LOCKABLE:
        // There is no stencil here, so a request to write one is ignored and the answer is still
        // true.
        if (bDepth) Store16(p, static_cast<u32>(std::lround(z * 65535.0f)));
        return true;
    case FMT_D15S1: {
        // Depth and stencil share the value, so it is read first and only the requested part
        // replaced. The stencil is bit 0, the depth the 15 bits above it.
        u32 v = Load16(p);
        if (bDepth) v = (v & 1u) | (static_cast<u32>(std::lround(z * 32767.0f)) << 1);
        if (bStencil) v = (v & ~1u) | (uStencil & 1u);
        Store16(p, v);
        return true;
    }
    case FMT_D32:
        // Worked out in f64 because f32 cannot hold 4294967295, and with llround because long has
        // only 32 bits on some platforms.
        if (bDepth) Store32(p, static_cast<u32>(std::llround(static_cast<f64>(z) * 4294967295.0)));
        return true;
    case FMT_D24S8:
    case FMT_D24X8:
    case FMT_D24X4S4:
    case FMT_D24FS8: {
        // The mask is 0 for FMT_D24X8, so a stencil write leaves its low byte as it was;
        // FMT_D24X4S4 changes only the low four bits.
        const u32 uStencilMask = eFormat == FMT_D24S8 || eFormat == FMT_D24FS8 ? 0xFFu : (eFormat == FMT_D24X4S4 ? 0xFu : 0u);
        u32 v = Load32(p);
        if (bDepth) {
            u32 uDepth;
            if (eFormat == FMT_D24FS8) {
                std::memcpy(&uDepth, &z, 4);
                // Keeps the top 24 bits of the float: 1.0 is 0x3F800000 and is stored as 0x3F8000.
                // The whole-number formats store 1.0 as 0xFFFFFF instead.
                uDepth >>= 8;
            } else {
                uDepth = static_cast<u32>(std::lround(static_cast<f64>(z) * 16777215.0));
            }
            v = (v & 0xFFu) | (uDepth << 8);
        }
        if (bStencil) v = (v & ~uStencilMask) | (uStencil & uStencilMask);
        Store32(p, v);
        return true;
    }
    case FMT_D32F_LOCKABLE:
        // Stores the clamped float in the host's own byte order, matching the copy in
        // ReadDepthStencil.
        if (bDepth) std::memcpy(p, &z, 4);
        return true;
    default:
        return false;
    }
}

bool ReadDepthStencil(Format eFormat, const u8* p, f32* pDepth, u32* pStencil)
{
    f32 z = 0.0f;
    // Stays 0 for formats without a stencil.
    u32 s = 0;
    switch (eFormat) {
    case FMT_D16:
    case FMT_D16_LOCKABLE: z = Load16(p) / 65535.0f; break;
    case FMT_D15S1: z = (Load16(p) >> 1) / 32767.0f; s = Load16(p) & 1u; break;
    case FMT_D32: z = static_cast<f32>(Load32(p) / 4294967295.0); break;
    case FMT_D24S8: z = static_cast<f32>((Load32(p) >> 8) / 16777215.0); s = Load32(p) & 0xFFu; break;
    case FMT_D24X8: z = static_cast<f32>((Load32(p) >> 8) / 16777215.0); break;
    case FMT_D24X4S4: z = static_cast<f32>((Load32(p) >> 8) / 16777215.0); s = Load32(p) & 0xFu; break;
    case FMT_D24FS8: {
        // Puts the 24 stored bits back at the top of a float with the lowest eight cleared, so a
        // depth may read back slightly smaller than it was written.
        const u32 uBits = Load32(p) & 0xFFFFFF00u;
        std::memcpy(&z, &uBits, 4);
        s = Load32(p) & 0xFFu;
        break;
    }
    case FMT_D32F_LOCKABLE: std::memcpy(&z, p, 4); break;
    default: return false;
    }
    // Either pointer may be null when the caller wants only one value. An unknown format has
    // returned by now with both untouched.
    if (pDepth) *pDepth = z;
    if (pStencil) *pStencil = s;
    return true;
}

}  // namespace plat
