// Format table and per-pixel conversions.
#include "platform/gfx_format.h"

#include <cmath>
#include <cstring>

namespace plat {
namespace {

//                       format            name             bpp blk depth st alpha float color
const FormatInfo kFormats[] = {
    {FMT_R8G8B8, "R8G8B8", 24, 0, false, 0, false, false, true},
    {FMT_A8R8G8B8, "A8R8G8B8", 32, 0, false, 0, true, false, true},
    {FMT_X8R8G8B8, "X8R8G8B8", 32, 0, false, 0, false, false, true},
    {FMT_R5G6B5, "R5G6B5", 16, 0, false, 0, false, false, true},
    {FMT_X1R5G5B5, "X1R5G5B5", 16, 0, false, 0, false, false, true},
    {FMT_A1R5G5B5, "A1R5G5B5", 16, 0, false, 0, true, false, true},
    {FMT_A4R4G4B4, "A4R4G4B4", 16, 0, false, 0, true, false, true},
    {FMT_R3G3B2, "R3G3B2", 8, 0, false, 0, false, false, true},
    {FMT_A8, "A8", 8, 0, false, 0, true, false, true},
    {FMT_A8R3G3B2, "A8R3G3B2", 16, 0, false, 0, true, false, true},
    {FMT_X4R4G4B4, "X4R4G4B4", 16, 0, false, 0, false, false, true},
    {FMT_A2B10G10R10, "A2B10G10R10", 32, 0, false, 0, true, false, true},
    {FMT_A8B8G8R8, "A8B8G8R8", 32, 0, false, 0, true, false, true},
    {FMT_X8B8G8R8, "X8B8G8R8", 32, 0, false, 0, false, false, true},
    {FMT_G16R16, "G16R16", 32, 0, false, 0, false, false, true},
    {FMT_A2R10G10B10, "A2R10G10B10", 32, 0, false, 0, true, false, true},
    {FMT_A16B16G16R16, "A16B16G16R16", 64, 0, false, 0, true, false, true},
    {FMT_A8P8, "A8P8", 16, 0, false, 0, true, false, false},
    {FMT_P8, "P8", 8, 0, false, 0, false, false, false},
    {FMT_L8, "L8", 8, 0, false, 0, false, false, true},
    {FMT_A8L8, "A8L8", 16, 0, false, 0, true, false, true},
    {FMT_A4L4, "A4L4", 8, 0, false, 0, true, false, true},
    {FMT_V8U8, "V8U8", 16, 0, false, 0, false, false, false},
    {FMT_Q8W8V8U8, "Q8W8V8U8", 32, 0, false, 0, false, false, false},
    {FMT_V16U16, "V16U16", 32, 0, false, 0, false, false, false},
    {FMT_D16_LOCKABLE, "D16_LOCKABLE", 16, 0, true, 0, false, false, false},
    {FMT_D32, "D32", 32, 0, true, 0, false, false, false},
    {FMT_D15S1, "D15S1", 16, 0, true, 1, false, false, false},
    {FMT_D24S8, "D24S8", 32, 0, true, 8, false, false, false},
    {FMT_D24X8, "D24X8", 32, 0, true, 0, false, false, false},
    {FMT_D24X4S4, "D24X4S4", 32, 0, true, 4, false, false, false},
    {FMT_D16, "D16", 16, 0, true, 0, false, false, false},
    {FMT_L16, "L16", 16, 0, false, 0, false, false, true},
    {FMT_D32F_LOCKABLE, "D32F_LOCKABLE", 32, 0, true, 0, false, true, false},
    {FMT_D24FS8, "D24FS8", 32, 0, true, 8, false, true, false},
    {FMT_VERTEX_DATA, "VERTEXDATA", 0, 0, false, 0, false, false, false},
    {FMT_INDEX16, "INDEX16", 16, 0, false, 0, false, false, false},
    {FMT_INDEX32, "INDEX32", 32, 0, false, 0, false, false, false},
    {FMT_R16F, "R16F", 16, 0, false, 0, false, true, true},
    {FMT_G16R16F, "G16R16F", 32, 0, false, 0, false, true, true},
    {FMT_A16B16G16R16F, "A16B16G16R16F", 64, 0, false, 0, true, true, true},
    {FMT_R32F, "R32F", 32, 0, false, 0, false, true, true},
    {FMT_G32R32F, "G32R32F", 64, 0, false, 0, false, true, true},
    {FMT_A32B32G32R32F, "A32B32G32R32F", 128, 0, false, 0, true, true, true},
    {FMT_DXT1, "DXT1", 0, 8, false, 0, true, false, false},
    {FMT_DXT2, "DXT2", 0, 16, false, 0, true, false, false},
    {FMT_DXT3, "DXT3", 0, 16, false, 0, true, false, false},
    {FMT_DXT4, "DXT4", 0, 16, false, 0, true, false, false},
    {FMT_DXT5, "DXT5", 0, 16, false, 0, true, false, false},
};

// Written as a negated comparison because NaN fails every ordered test; it therefore becomes 0 and
// never reaches lround in ToUnorm.
f32 Clamp01(f32 f)
{
    if (!(f > 0.0f)) return 0.0f;  // NaN and negatives
    return f > 1.0f ? 1.0f : f;
}

// Scales to the largest value of the field and rounds to nearest, halves upward: 0.5 in 8 bits is
// 127.5 and gives 128. The clamp keeps the result within uBits, so EncodePixel can shift and OR it
// without masking. uBits must stay below 32; the widths used here go up to 16.
u32 ToUnorm(f32 f, u32 uBits)
{
    const f32 fMax = static_cast<f32>((1u << uBits) - 1u);
    return static_cast<u32>(std::lround(Clamp01(f) * fMax));
}

// Divides by the all-ones value, so a full field is exactly 1.0: 31 in 5 bits gives 1.0, 16 gives
// about 0.516. A width of 0 would divide by zero, which is why DecodePixel tests each width first.
f32 FromUnorm(u32 v, u32 uBits)
{
    return static_cast<f32>(v) / static_cast<f32>((1u << uBits) - 1u);
}

// Assembles little-endian bytes one at a time, so neither the alignment of p nor the host's byte
// order matters. Bytes 11 22 33 (hex) give 0x332211. At most 4 bytes fit the result.
u32 Load(const u8* p, u32 uBytes)
{
    u32 v = 0;
    for (u32 i = 0; i < uBytes; ++i) v |= static_cast<u32>(p[i]) << (8 * i);
    return v;
}

// Inverse of Load. Only uBytes bytes are written, so a 3-byte pixel does not spill into its
// neighbour.
void Store(u8* p, u32 v, u32 uBytes)
{
    for (u32 i = 0; i < uBytes; ++i) p[i] = static_cast<u8>(v >> (8 * i));
}

// A packed format: channel widths and shifts (width 0 = absent).
struct Packed {
    Format eFormat;
    // Size of the whole pixel; Load and Store touch exactly this many bytes.
    u8 uBytes;
    // Shifts count from bit 0 of the little-endian word that Load returns.
    u8 rBits, rShift, gBits, gShift, bBits, bShift, aBits, aShift;
    // The red field holds the luminance: decoding copies it to green and blue, encoding fills it
    // with a weighted sum of the three.
    bool bLuminance;
};

// Each row drives both decoding and encoding. R5G6B5 has red 5 bits at 11, green 6 at 5 and blue 5
// at 0, so 0xF800 is pure red. These formats, together with those in the DecodePixel and
// EncodePixel switches, are exactly the kFormats rows whose last flag is true; keep the tables and
// switches in step when adding one.
const Packed kPacked[] = {
    {FMT_A8R8G8B8, 4, 8, 16, 8, 8, 8, 0, 8, 24, false},
    {FMT_X8R8G8B8, 4, 8, 16, 8, 8, 8, 0, 0, 0, false},
    {FMT_R8G8B8, 3, 8, 16, 8, 8, 8, 0, 0, 0, false},
    {FMT_A8B8G8R8, 4, 8, 0, 8, 8, 8, 16, 8, 24, false},
    {FMT_X8B8G8R8, 4, 8, 0, 8, 8, 8, 16, 0, 0, false},
    {FMT_R5G6B5, 2, 5, 11, 6, 5, 5, 0, 0, 0, false},
    {FMT_X1R5G5B5, 2, 5, 10, 5, 5, 5, 0, 0, 0, false},
    {FMT_A1R5G5B5, 2, 5, 10, 5, 5, 5, 0, 1, 15, false},
    {FMT_A4R4G4B4, 2, 4, 8, 4, 4, 4, 0, 4, 12, false},
    {FMT_X4R4G4B4, 2, 4, 8, 4, 4, 4, 0, 0, 0, false},
    {FMT_R3G3B2, 1, 3, 5, 3, 2, 2, 0, 0, 0, false},
    {FMT_A8R3G3B2, 2, 3, 5, 3, 2, 2, 0, 8, 8, false},
    {FMT_A2B10G10R10, 4, 10, 0, 10, 10, 10, 20, 2, 30, false},
    {FMT_A2R10G10B10, 4, 10, 20, 10, 10, 10, 0, 2, 30, false},
    {FMT_G16R16, 4, 16, 0, 16, 16, 0, 0, 0, 0, false},
    {FMT_A8, 1, 0, 0, 0, 0, 0, 0, 8, 0, false},
    {FMT_L8, 1, 8, 0, 0, 0, 0, 0, 0, 0, true},
    {FMT_A8L8, 2, 8, 0, 0, 0, 0, 0, 8, 8, true},
    {FMT_A4L4, 1, 4, 0, 0, 0, 0, 0, 4, 4, true},
    {FMT_L16, 2, 16, 0, 0, 0, 0, 0, 0, 0, true},
};

// A null result does not mean the format is unknown: DecodePixel and EncodePixel go on to their
// switch for 16-bit-per-channel and float layouts.
const Packed* FindPacked(Format eFormat)
{
    for (const Packed& p : kPacked) {
        if (p.eFormat == eFormat) return &p;
    }
    return nullptr;
}

// Extracts one channel, right-aligned for FromUnorm. uBits must be below 32 for the mask shift to
// be defined.
u32 Field(u32 v, u32 uBits, u32 uShift) { return (v >> uShift) & ((1u << uBits) - 1u); }

}  // namespace

// Linear search of the static table. The pointer stays valid for the whole run and must not be
// freed; it is null for a format without a row, which callers have to check.
const FormatInfo* GetFormatInfo(Format eFormat)
{
    for (const FormatInfo& info : kFormats) {
        if (info.eFormat == eFormat) return &info;
    }
    return nullptr;
}

// An unknown format gives false, the same answer as a known linear one.
bool IsBlockFormat(Format eFormat)
{
    const FormatInfo* p = GetFormatInfo(eFormat);
    return p != nullptr && p->uBlockBytes != 0;
}

bool IsDepthFormat(Format eFormat)
{
    const FormatInfo* p = GetFormatInfo(eFormat);
    return p != nullptr && p->bDepth;
}

// Rows are packed tightly, with no padding beyond whole bytes or whole blocks. The result is 0 for
// an unknown format, a zero width, a format with no fixed pixel size such as FMT_VERTEX_DATA, or a
// pitch beyond 32 bits.
u32 FormatRowPitch(Format eFormat, u32 uWidth)
{
    const FormatInfo* p = GetFormatInfo(eFormat);
    if (p == nullptr) return 0;
    // Block formats round the width up to whole 4-pixel blocks: DXT1 at width 10 has 3 blocks of 8
    // bytes, 24 in all. Others round bits up to bytes: R5G6B5 at width 3 takes 6. The 64-bit
    // widening comes before the multiplication so that it cannot wrap.
    u64 uBytes = p->uBlockBytes != 0 ? ((static_cast<u64>(uWidth) + 3) / 4) * p->uBlockBytes
                                     : (static_cast<u64>(uWidth) * p->uBitsPerPixel + 7) / 8;
    return uBytes > 0xFFFFFFFFu ? 0 : static_cast<u32>(uBytes);
}

// Counts rows of storage, not of pixels: a block format 10 pixels high has 3 rows. It pairs with
// FormatRowPitch, whose pitch covers one such row.
u32 FormatRowCount(Format eFormat, u32 uHeight)
{
    return IsBlockFormat(eFormat) ? (uHeight + 3) / 4 : uHeight;
}

// Pitch times row count, so a 10 by 10 DXT1 image is 24 * 3 = 72 bytes. Although the return type
// is 64-bit, sizes beyond 32 bits give 0, as do an unknown format and an empty image.
u64 FormatImageBytes(Format eFormat, u32 uWidth, u32 uHeight)
{
    const u64 uBytes = static_cast<u64>(FormatRowPitch(eFormat, uWidth)) * FormatRowCount(eFormat, uHeight);
    return uBytes > 0xFFFFFFFFu ? 0 : uBytes;
}

// Tries the packed table first, then the wider layouts. Palette, signed bump, depth and block
// formats return false and leave *pOut untouched. pSrc must hold one full pixel.
bool DecodePixel(Format eFormat, const u8* pSrc, ColorF* pOut)
{
    if (const Packed* p = FindPacked(eFormat)) {
        const u32 v = Load(pSrc, p->uBytes);
        // Channels of width 0 keep these defaults, so X8R8G8B8 decodes as opaque and A8 as black
        // with its stored alpha.
        ColorF c{0.0f, 0.0f, 0.0f, 1.0f};
        if (p->rBits) c.r = FromUnorm(Field(v, p->rBits, p->rShift), p->rBits);
        if (p->gBits) c.g = FromUnorm(Field(v, p->gBits, p->gShift), p->gBits);
        if (p->bBits) c.b = FromUnorm(Field(v, p->bBits, p->bShift), p->bBits);
        if (p->aBits) c.a = FromUnorm(Field(v, p->aBits, p->aShift), p->aBits);
        // Has to follow the red decode, since it spreads that value to the other two channels.
        if (p->bLuminance) c.g = c.b = c.r;
        *pOut = c;
        return true;
    }
    f32 f[4];
    switch (eFormat) {
    case FMT_A16B16G16R16: {
        for (int i = 0; i < 4; ++i) f[i] = FromUnorm(Load(pSrc + 2 * i, 2), 16);
        *pOut = {f[0], f[1], f[2], f[3]};
        return true;
    }
    // Channels that the one- and two-channel float formats lack read as 1.0.
    case FMT_R16F:
        *pOut = {HalfToFloat(static_cast<u16>(Load(pSrc, 2))), 1.0f, 1.0f, 1.0f};
        return true;
    case FMT_G16R16F:
        *pOut = {HalfToFloat(static_cast<u16>(Load(pSrc, 2))), HalfToFloat(static_cast<u16>(Load(pSrc + 2, 2))), 1.0f,
                 1.0f};
        return true;
    case FMT_A16B16G16R16F:
        for (int i = 0; i < 4; ++i) f[i] = HalfToFloat(static_cast<u16>(Load(pSrc + 2 * i, 2)));
        *pOut = {f[0], f[1], f[2], f[3]};
        return true;
    case FMT_R32F:
        // memcpy avoids any alignment demand on pSrc. Float values pass through unclamped, so
        // negatives and values above 1 survive.
        std::memcpy(f, pSrc, 4);
        *pOut = {f[0], 1.0f, 1.0f, 1.0f};
        return true;
    case FMT_G32R32F:
        std::memcpy(f, pSrc, 8);
        *pOut = {f[0], f[1], 1.0f, 1.0f};
        return true;
    case FMT_A32B32G32R32F:
        std::memcpy(f, pSrc, 16);
        *pOut = {f[0], f[1], f[2], f[3]};
        return true;
    default:
        return false;
    }
}

// Counterpart of DecodePixel, covering the same formats. Packed and 16-bit integer channels are
// clamped to 0..1 and rounded; float formats keep their range. On false nothing is written to
// pDst.
bool EncodePixel(Format eFormat, const ColorF& c, u8* pDst)
{
    if (const Packed* p = FindPacked(eFormat)) {
        u32 v = 0;
        if (p->bLuminance) {
            // Luminance from the colour (Rec. 601 weights), so grey stays grey.
            const f32 l = c.r * 0.299f + c.g * 0.587f + c.b * 0.114f;
            // The weights add up to 1. Pure red gives 0.299 * 255 = 76.2, stored as 76 in L8.
            v |= ToUnorm(l, p->rBits) << p->rShift;
        } else {
            if (p->rBits) v |= ToUnorm(c.r, p->rBits) << p->rShift;
            if (p->gBits) v |= ToUnorm(c.g, p->gBits) << p->gShift;
            if (p->bBits) v |= ToUnorm(c.b, p->bBits) << p->bShift;
        }
        if (p->aBits) {
            // With the single alpha bit of A1R5G5B5 the rounding acts as a threshold: 0.5 and
            // above sets it.
            v |= ToUnorm(c.a, p->aBits) << p->aShift;
        } else if (p->uBytes == 4 && !p->bLuminance && p->rBits == 8) {
            // The 8-bit red test keeps G16R16 out: it also has 4 bytes and no alpha, but its top
            // byte belongs to green.
            v |= 0xFF000000u;  // X8 formats keep their unused byte at 0xFF
        }
        Store(pDst, v, p->uBytes);
        return true;
    }
    // Laid out contiguously in r, g, b, a order, so the 4-, 8- and 16-byte copies below take the
    // first one, two or four channels.
    const f32 f[4] = {c.r, c.g, c.b, c.a};
    switch (eFormat) {
    case FMT_A16B16G16R16:
        for (int i = 0; i < 4; ++i) Store(pDst + 2 * i, ToUnorm(f[i], 16), 2);
        return true;
    case FMT_R16F:
        Store(pDst, FloatToHalf(c.r), 2);
        return true;
    case FMT_G16R16F:
        Store(pDst, FloatToHalf(c.r), 2);
        Store(pDst + 2, FloatToHalf(c.g), 2);
        return true;
    case FMT_A16B16G16R16F:
        for (int i = 0; i < 4; ++i) Store(pDst + 2 * i, FloatToHalf(f[i]), 2);
        return true;
    case FMT_R32F:
        std::memcpy(pDst, f, 4);
        return true;
    case FMT_G32R32F:
        std::memcpy(pDst, f, 8);
        return true;
    case FMT_A32B32G32R32F:
        std::memcpy(pDst, f, 16);
        return true;
    default:
        return false;
    }
}

// Reorders as well as scales: 0x80FF0000 gives r = 1, g = b = 0 and a = 128/255, about 0.502.
ColorF ColorFromArgb(u32 uArgb)
{
    return {FromUnorm((uArgb >> 16) & 0xFF, 8), FromUnorm((uArgb >> 8) & 0xFF, 8), FromUnorm(uArgb & 0xFF, 8),
            FromUnorm(uArgb >> 24, 8)};
}

// Inverse of ColorFromArgb; out-of-range channels are clamped, so none can spill into the next
// byte.
u32 ArgbFromColor(const ColorF& c)
{
    return (ToUnorm(c.a, 8) << 24) | (ToUnorm(c.r, 8) << 16) | (ToUnorm(c.g, 8) << 8) | ToUnorm(c.b, 8);
}

// Works on the bit pattern, splitting off the sign and sorting the magnitude into NaN, overflow,
// subnormal and normal ranges. The tests must stay in this order, because each relies on the
// earlier ones having returned. Rounding is to nearest, with ties going to the even result.
u16 FloatToHalf(f32 f)
{
    u32 x;
    std::memcpy(&x, &f, 4);
    const u32 uSign = (x >> 16) & 0x8000u;
    const u32 uAbs = x & 0x7FFFFFFFu;
    if (uAbs > 0x7F800000u) return static_cast<u16>(uSign | 0x7E00u);  // NaN
    // 0x477FF000 is 65520, halfway between the largest half, 65504, and 65536; the tie and
    // everything above it round to infinity.
    if (uAbs >= 0x477FF000u) return static_cast<u16>(uSign | 0x7C00u); // overflow to infinity
    // 0x38800000 is 2^-14, the smallest normal half.
    if (uAbs < 0x38800000u) {
        // Subnormal half (or zero): shift the mantissa with the implicit bit, round to nearest even.
        if (uAbs < 0x33000000u) return static_cast<u16>(uSign);
        const u32 uExp = uAbs >> 23;
        const u32 uMant = (uAbs & 0x7FFFFFu) | 0x800000u;
        // For 2^-24 uExp is 103, so 23 bits drop and h is 1, the smallest subnormal. For 2^-25 24
        // bits drop, leaving an exact tie at h = 0, which stays 0.
        const u32 uDrop = 126 - uExp;  // 14..24 bits fall away
        u32 h = uMant >> uDrop;
        const u32 uRem = uMant & ((1u << uDrop) - 1u);
        const u32 uHalf = 1u << (uDrop - 1);
        // A carry out of the top subnormal gives 0x400, which is already the correct code for the
        // smallest normal half.
        if (uRem > uHalf || (uRem == uHalf && (h & 1u))) ++h;
        return static_cast<u16>(uSign | h);
    }
    // Subtracting 112 << 23 changes the exponent bias from 127 to 15, and the shift drops 13
    // mantissa bits: 1.0 is 0x3F800000 and becomes 0x3C00.
    u32 h = ((uAbs - 0x38000000u) >> 13);
    const u32 uRem = uAbs & 0x1FFFu;
    // A mantissa carry runs into the exponent, as it should. It cannot reach infinity, since
    // values from 65520 up have already returned. Tie example: 0x3F801000 stays 0x3C00, while
    // 0x3F803000 goes from 0x3C01 to 0x3C02.
    if (uRem > 0x1000u || (uRem == 0x1000u && (h & 1u))) ++h;
    return static_cast<u16>(uSign | h);
}

// Exact for every finite input, because a float can represent each half value; no rounding step is
// needed.
f32 HalfToFloat(u16 h)
{
    const u32 uSign = (static_cast<u32>(h) & 0x8000u) << 16;
    const u32 uExp = (h >> 10) & 0x1Fu;
    const u32 uMant = h & 0x3FFu;
    u32 x;
    if (uExp == 0) {
        if (uMant == 0) {
            // Keeps the sign, so negative zero survives.
            x = uSign;
        } else {
            // A subnormal half is its mantissa times 2^-24, which is a normal float; ldexp builds
            // the exponent. The value is positive here, so the sign is ORed in afterwards.
            const f32 f = std::ldexp(static_cast<f32>(uMant), -24);
            std::memcpy(&x, &f, 4);
            x |= uSign;
        }
    } else if (uExp == 31) {
        // A zero mantissa gives infinity; otherwise the result is a NaN that keeps the mantissa
        // bits.
        x = uSign | 0x7F800000u | (uMant << 13);
    } else {
        // 112 is the bias difference 127 - 15: 0x3C00 has exponent 15, which becomes 127 and
        // yields 1.0.
        x = uSign | ((uExp + 112) << 23) | (uMant << 13);
    }
    f32 f;
    std::memcpy(&f, &x, 4);
    return f;
}

}  // namespace plat
