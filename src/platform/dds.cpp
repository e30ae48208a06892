// DDS files: a 4-byte magic, a 124-byte header, then the levels of the image
// one after another, largest first, each packed without row padding.
#include <cstddef>

#include "platform/image_file.h"
#include "base/byte_view.h"

namespace plat {
namespace {

// Turns an in-memory DDS file into an image description and, on request, into separate pixel
// buffers per mip level. ReadDdsInfo copies the header into these structs, checks it and has
// FormatOf map the pixel format to one of the platform's. DecodeDds starts with that same check,
// then walks the data behind the header, halving the size for each level. No state is kept between
// calls, and both functions fill their output only once everything has succeeded.
struct DdsPixelFormat {
    u32 uSize;         // +0x00  32
    u32 uFlags;        // +0x04  DDPF_*
    u32 uFourCC;       // +0x08
    u32 uRgbBitCount;  // +0x0C
    u32 uRMask;        // +0x10
    u32 uGMask;        // +0x14
    u32 uBMask;        // +0x18
    u32 uAMask;        // +0x1C
};
static_assert(sizeof(DdsPixelFormat) == 32);

struct DdsHeader {
    u32 uSize;               // +0x00  124
    u32 uFlags;              // +0x04  DDSD_*
    u32 uHeight;             // +0x08
    u32 uWidth;              // +0x0C
    u32 uPitchOrLinearSize;  // +0x10  not trusted: sizes follow from the format
    u32 uDepth;              // +0x14
    u32 uMipMapCount;        // +0x18
    u32 auReserved1[11];     // +0x1C
    DdsPixelFormat pixelFormat;  // +0x48
    u32 uCaps;               // +0x68
    u32 uCaps2;              // +0x6C
    u32 uCaps3;              // +0x70
    u32 uCaps4;              // +0x74
    u32 uReserved2;          // +0x78
};
// The header is filled straight from file bytes, so a field added, resized or moved here would
// shift every later value; these checks stop the build instead.
static_assert(sizeof(DdsHeader) == 124);
static_assert(offsetof(DdsHeader, uMipMapCount) == 0x18);
static_assert(offsetof(DdsHeader, pixelFormat) == 0x48);
static_assert(offsetof(DdsHeader, uCaps2) == 0x6C);

constexpr u32 DDS_MAGIC = 0x20534444;  // "DDS "
constexpr size_t DDS_DATA_OFFSET = 4 + sizeof(DdsHeader);

constexpr u32 DDSD_MIPMAPCOUNT = 0x00020000;
constexpr u32 DDSD_DEPTH = 0x00800000;
constexpr u32 DDPF_ALPHAPIXELS = 0x1;
constexpr u32 DDPF_ALPHA = 0x2;
constexpr u32 DDPF_FOURCC = 0x4;
constexpr u32 DDPF_RGB = 0x40;
constexpr u32 DDPF_LUMINANCE = 0x20000;
constexpr u32 DDSCAPS2_CUBEMAP = 0x200;
constexpr u32 DDSCAPS2_VOLUME = 0x200000;

// One uncompressed colour layout: the bit count and all four masks together form the key.
struct MaskFormat {
    u32 uBits, uR, uG, uB, uA;
    Format eFormat;
};

// Rows differing only in the alpha mask tell an A format from its X twin, so 0 there means no
// alpha rather than "don't care". No two rows share a key, so their order is free.
const MaskFormat kMaskFormats[] = {
    {32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000, FMT_A8R8G8B8},
    {32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0, FMT_X8R8G8B8},
    {32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000, FMT_A8B8G8R8},
    {32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0, FMT_X8B8G8R8},
    {32, 0x0000FFFF, 0xFFFF0000, 0, 0, FMT_G16R16},
    {32, 0x000003FF, 0x000FFC00, 0x3FF00000, 0xC0000000, FMT_A2B10G10R10},
    {32, 0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000, FMT_A2R10G10B10},
    {24, 0xFF0000, 0x00FF00, 0x0000FF, 0, FMT_R8G8B8},
    {16, 0xF800, 0x07E0, 0x001F, 0, FMT_R5G6B5},
    {16, 0x7C00, 0x03E0, 0x001F, 0x8000, FMT_A1R5G5B5},
    {16, 0x7C00, 0x03E0, 0x001F, 0, FMT_X1R5G5B5},
    {16, 0x0F00, 0x00F0, 0x000F, 0xF000, FMT_A4R4G4B4},
    {16, 0x0F00, 0x00F0, 0x000F, 0, FMT_X4R4G4B4},
    {16, 0x00E0, 0x001C, 0x0003, 0xFF00, FMT_A8R3G3B2},
    {8, 0xE0, 0x1C, 0x03, 0, FMT_R3G3B2},
};

// Tests the kinds in a fixed order: four-character code, luminance, alpha only, then RGB masks.
// The first three return on their own, so a luminance layout that isn't listed never reaches the
// mask table.
Format FormatOf(const DdsPixelFormat& pf)
{
    if (pf.uFlags & DDPF_FOURCC) {
        switch (pf.uFourCC) {
        case FMT_DXT1: case FMT_DXT2: case FMT_DXT3: case FMT_DXT4: case FMT_DXT5:
        case FMT_A16B16G16R16: case FMT_R16F: case FMT_G16R16F: case FMT_A16B16G16R16F:
        case FMT_R32F: case FMT_G32R32F: case FMT_A32B32G32R32F:
            // The listed Format values equal the codes stored in the file, so a cast is enough.
            return static_cast<Format>(pf.uFourCC);
        default:
            return FMT_UNKNOWN;  // "DX10" headers and other codes are not read
        }
    }
    // The alpha mask counts only when a flag announces alpha: 32-bit colour with mask 0xFF000000
    // but neither flag set becomes X8R8G8B8, not A8R8G8B8.
    const u32 uA = (pf.uFlags & (DDPF_ALPHAPIXELS | DDPF_ALPHA)) ? pf.uAMask : 0;
    if (pf.uFlags & DDPF_LUMINANCE) {
        // Luminance sits in the red mask; green and blue are not looked at.
        if (pf.uRgbBitCount == 8 && pf.uRMask == 0xFF && uA == 0) return FMT_L8;
        if (pf.uRgbBitCount == 8 && pf.uRMask == 0x0F && uA == 0xF0) return FMT_A4L4;
        if (pf.uRgbBitCount == 16 && pf.uRMask == 0xFF && uA == 0xFF00) return FMT_A8L8;
        if (pf.uRgbBitCount == 16 && pf.uRMask == 0xFFFF && uA == 0) return FMT_L16;
        return FMT_UNKNOWN;
    }
    if ((pf.uFlags & DDPF_ALPHA) && !(pf.uFlags & DDPF_RGB)) {
        return pf.uRgbBitCount == 8 && pf.uAMask == 0xFF ? FMT_A8 : FMT_UNKNOWN;
    }
    if (pf.uFlags & DDPF_RGB) {
        for (const MaskFormat& m : kMaskFormats) {
            if (m.uBits == pf.uRgbBitCount && m.uR == pf.uRMask && m.uG == pf.uGMask && m.uB == pf.uBMask &&
                m.uA == uA) {
                return m.eFormat;
            }
        }
    }
    return FMT_UNKNOWN;
}

// Levels down to 1 x 1, driven by the larger side: 5 x 3 goes 5, 2, 1 and gives 3.
u32 FullChain(u32 uWidth, u32 uHeight)
{
    u32 n = 1;
    for (u32 s = uWidth > uHeight ? uWidth : uHeight; s > 1; s /= 2) ++n;
    return n;
}

}  // namespace

// Looks at the header alone, so success does not mean that the pixel data is complete; DecodeDds
// finds that out level by level.
Result ReadDdsInfo(const void* pData, size_t uSize, ImageInfo* pInfo)
{
    if (pData == nullptr || pInfo == nullptr) return RESULT_INVALID_CALL;
    const ByteView file(pData, uSize);
    DdsHeader h;
    if (file.Get<u32>(0) != DDS_MAGIC || !file.Read(4, &h)) return RESULT_INVALID_DATA;
    if (h.uSize != sizeof(DdsHeader) || h.pixelFormat.uSize != sizeof(DdsPixelFormat)) return RESULT_INVALID_DATA;
    if (h.uWidth == 0 || h.uHeight == 0 || h.uWidth > MAX_IMAGE_SIZE || h.uHeight > MAX_IMAGE_SIZE) {
        return RESULT_INVALID_DATA;
    }
    // A depth of 1 passes even when flagged, as it is still a single flat image.
    if ((h.uCaps2 & (DDSCAPS2_CUBEMAP | DDSCAPS2_VOLUME)) != 0 || ((h.uFlags & DDSD_DEPTH) && h.uDepth > 1)) {
        return RESULT_INVALID_DATA;  // only flat textures
    }
    const Format eFormat = FormatOf(h.pixelFormat);
    if (eFormat == FMT_UNKNOWN) return RESULT_INVALID_DATA;
    // Without the flag, or with a count of 0, the file holds just the top level.
    const u32 uLevels = (h.uFlags & DDSD_MIPMAPCOUNT) && h.uMipMapCount > 0 ? h.uMipMapCount : 1;
    // Also bounds the level vector that DecodeDds sizes from this count.
    if (uLevels > FullChain(h.uWidth, h.uHeight)) return RESULT_INVALID_DATA;
    *pInfo = {h.uWidth, h.uHeight, 1, uLevels, eFormat, RESOURCE_TEXTURE, IMAGE_FILE_DDS};
    return RESULT_OK;
}

Result DecodeDds(const void* pData, size_t uSize, DecodedImage* pImage)
{
    if (pImage == nullptr) return RESULT_INVALID_CALL;
    ImageInfo info;
    const Result eInfo = ReadDdsInfo(pData, uSize, &info);
    if (eInfo != RESULT_OK) return eInfo;
    const ByteView file(pData, uSize);
    // Levels gather in a local vector, so a file that ends early leaves *pImage as it was.
    std::vector<ImageLevel> levels(info.uMipLevels);
    size_t uOffset = DDS_DATA_OFFSET;
    u32 uWidth = info.uWidth, uHeight = info.uHeight;
    // Each level starts where the previous one ended. A 4 x 2 A8R8G8B8 image has 32 bytes at
    // offset 128, then 2 x 1 with 8 bytes at 160 and 1 x 1 with 4 bytes at 168. Bytes after the
    // last level are ignored.
    for (ImageLevel& level : levels) {
        const u64 uBytes = FormatImageBytes(info.eFormat, uWidth, uHeight);
        const u8* pLevel = file.Ptr(uOffset, static_cast<size_t>(uBytes));
        if (uBytes == 0 || pLevel == nullptr) return RESULT_INVALID_DATA;  // cut short
        level.uWidth = uWidth;
        level.uHeight = uHeight;
        level.uPitch = FormatRowPitch(info.eFormat, uWidth);
        level.bytes.assign(pLevel, pLevel + uBytes);
        uOffset += static_cast<size_t>(uBytes);
        // Each side stops at 1 on its own, so a 4 x 1 image continues as 2 x 1 and 1 x 1 instead
        // of reaching a height of 0.
        uWidth = uWidth > 1 ? uWidth / 2 : 1;
        uHeight = uHeight > 1 ? uHeight / 2 : 1;
    }
    pImage->info = info;
    pImage->levels = std::move(levels);
    return RESULT_OK;
}

}  // namespace plat
