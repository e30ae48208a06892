// Image file writers for fixtures.
#include "tools/image_writer.h"
#include "tools/table_bytes.h"

#include <cstring>
#include <utility>

#include <stb/stb_image_write.h>

namespace {

// Keeps only the low byte; the wider writers rely on this and pass shifted values without masking.
void Put8(std::vector<u8>& out, u32 v) { out.push_back(static_cast<u8>(v)); }
void Put16(std::vector<u8>& out, u32 v)
{
    Put8(out, v);
    Put8(out, v >> 8);
}
void Put32(std::vector<u8>& out, u32 v)
{
    Put16(out, v);
    Put16(out, v >> 16);
}
// PNG stores its numbers high byte first, unlike the other formats here: 0x0102 becomes 00 00 01
// 02.
void Put32Be(std::vector<u8>& out, u32 v)
{
    for (int i = 3; i >= 0; --i) Put8(out, v >> (8 * i));
}

// Standard CRC-32 (PNG chunks): reflected polynomial 0xEDB88320, inverted in and out.
u32 PngCrc(const u8* p, size_t n)
{
    u32 c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        // 0 - (c & 1) is all ones when the low bit is set and 0 otherwise, so the polynomial is
        // applied without a branch.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return c ^ 0xFFFFFFFFu;
}

// The length counts the data alone, while the checksum covers the type and the data. That is why
// uStart is taken after the length has been written.
void PutChunk(std::vector<u8>& out, const char* pszType, const std::vector<u8>& data)
{
    Put32Be(out, static_cast<u32>(data.size()));
    const size_t uStart = out.size();
    out.insert(out.end(), pszType, pszType + 4);
    out.insert(out.end(), data.begin(), data.end());
    Put32Be(out, PngCrc(out.data() + uStart, out.size() - uStart));
}

struct DdsMasks {
    u32 uFlags, uFourCC, uBits, uR, uG, uB, uA;
};

// Gives the pixel format part of a DDS header. Plain formats are described by bit count and
// channel masks; the default case leaves those 0 and writes the enum value itself as the code.
DdsMasks MasksOf(plat::Format e)
{
    using namespace plat;
    constexpr u32 RGB = 0x40, ALPHA = 0x1, FOURCC = 0x4, LUM = 0x20000;
    switch (e) {
    case FMT_A8R8G8B8: return {RGB | ALPHA, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u};
    case FMT_X8R8G8B8: return {RGB, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0};
    case FMT_A8B8G8R8: return {RGB | ALPHA, 0, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000u};
    case FMT_R8G8B8: return {RGB, 0, 24, 0xFF0000, 0xFF00, 0xFF, 0};
    case FMT_R5G6B5: return {RGB, 0, 16, 0xF800, 0x7E0, 0x1F, 0};
    case FMT_A1R5G5B5: return {RGB | ALPHA, 0, 16, 0x7C00, 0x3E0, 0x1F, 0x8000};
    case FMT_A4R4G4B4: return {RGB | ALPHA, 0, 16, 0xF00, 0xF0, 0xF, 0xF000};
    case FMT_L8: return {LUM, 0, 8, 0xFF, 0, 0, 0};
    case FMT_A8L8: return {LUM | ALPHA, 0, 16, 0xFF, 0, 0, 0xFF00};
    default: return {FOURCC, static_cast<u32>(e), 0, 0, 0, 0, 0};  // block and float formats by code
    }
}

}  // namespace

// The levels are appended as given, largest first by the format's rule, and their sizes are not
// compared with the header. A non-zero uMipCountOverride changes only what the header says, not
// the data written.
std::vector<u8> WriteDds(plat::Format eFormat, u32 uWidth, u32 uHeight, const std::vector<std::vector<u8>>& levels,
                         u32 uMipCountOverride)
{
    std::vector<u8> out;
    AppendBytes(&out, "DDS ", 4);
    const u32 uMips = uMipCountOverride != 0 ? uMipCountOverride : static_cast<u32>(levels.size());
    // Size of the header without the four magic bytes, so the first level starts at byte 128.
    Put32(out, 124);
    Put32(out, 0x1 | 0x2 | 0x4 | 0x1000 | (uMips > 1 ? 0x20000u : 0u));  // caps, height, width, pixel format, mips
    Put32(out, uHeight);
    Put32(out, uWidth);
    Put32(out, plat::FormatRowPitch(eFormat, uWidth));
    Put32(out, 0);
    Put32(out, uMips);
    for (int i = 0; i < 11; ++i) Put32(out, 0);
    const DdsMasks m = MasksOf(eFormat);
    // Size of the pixel format part, which counts this field too.
    Put32(out, 32);
    Put32(out, m.uFlags);
    Put32(out, m.uFourCC);
    Put32(out, m.uBits);
    Put32(out, m.uR);
    Put32(out, m.uG);
    Put32(out, m.uB);
    Put32(out, m.uA);
    Put32(out, 0x1000 | (uMips > 1 ? 0x400008u : 0u));  // texture (complex, mipmap)
    for (int i = 0; i < 4; ++i) Put32(out, 0);
    for (const auto& level : levels) out.insert(out.end(), level.begin(), level.end());
    return out;
}

std::vector<u8> WritePng(u32 uWidth, u32 uHeight, u32 uChannels, const std::vector<u8>& pixels)
{
    // PNG colour types by channel count: 1 grey, 2 grey with alpha, 3 RGB, 4 RGBA. Entry 0 is only
    // a filler, so uChannels must be 1 to 4.
    static const u8 kColorType[5] = {0, 0, 4, 2, 6};
    std::vector<u8> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<u8> header;
    Put32Be(header, uWidth);
    Put32Be(header, uHeight);
    Put8(header, 8);
    Put8(header, kColorType[uChannels]);
    Put8(header, 0);
    Put8(header, 0);
    Put8(header, 0);
    PutChunk(out, "IHDR", header);

    // Filter byte 0 before each row, then a zlib stream of stored blocks.
    std::vector<u8> raw;
    const size_t uRow = static_cast<size_t>(uWidth) * uChannels;
    for (u32 y = 0; y < uHeight; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), pixels.begin() + y * uRow, pixels.begin() + (y + 1) * uRow);
    }
    // The zlib header; read as one number, 0x7801 = 30721 is a multiple of 31, as the format
    // demands.
    std::vector<u8> z = {0x78, 0x01};
    size_t uAt = 0;
    // A stored block holds at most 65535 bytes, so 70000 bytes become blocks of 65535 and 4465.
    // The test stands at the end so that an empty image still gets its one final block.
    do {
        const size_t uLength = std::min<size_t>(65535, raw.size() - uAt);
        const bool bLast = uAt + uLength == raw.size();
        // Bit 0 marks the last block and the type bits above it are 0 for stored. The lengths
        // start on the next byte.
        Put8(z, bLast ? 1 : 0);
        Put16(z, static_cast<u32>(uLength));
        // Deflate repeats the length with its bits inverted: 4465 (0x1171) is followed by 0xEE8E.
        Put16(z, static_cast<u32>(~uLength & 0xFFFF));
        z.insert(z.end(), raw.begin() + uAt, raw.begin() + uAt + uLength);
        uAt += uLength;
    } while (uAt < raw.size());
    // Adler-32 over the bytes before packing, filter bytes included. The bytes 1, 2 take a through
    // 2 to 4 and b through 2 to 6, giving 0x00060004.
    u32 a = 1, b = 0;
    for (u8 v : raw) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    Put32Be(z, (b << 16) | a);
    PutChunk(out, "IDAT", z);
    PutChunk(out, "IEND", {});
    return out;
}

std::vector<u8> WriteTga(u32 uWidth, u32 uHeight, u32 uChannels, const std::vector<u8>& pixels, bool bRle)
{
    std::vector<u8> out;
    Put8(out, 0);                                          // no id
    Put8(out, 0);                                          // no colour map
    // Run-length coding adds 8 to the type: 10 for colour, 11 for grey.
    Put8(out, (uChannels == 1 ? 3 : 2) + (bRle ? 8 : 0));  // grey or true colour
    for (int i = 0; i < 5; ++i) Put8(out, 0);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, uWidth);
    Put16(out, uHeight);
    Put8(out, uChannels * 8);
    Put8(out, 0x20 | (uChannels == 4 ? 8 : 0));  // top row first; alpha bits
    // Pixels in file order: grey, or B, G, R (, A).
    auto pixel = [&](size_t i, u8* pOut) {
        const u8* s = pixels.data() + i * uChannels;
        if (uChannels == 1) {
            pOut[0] = s[0];
        } else {
            pOut[0] = s[2];
            pOut[1] = s[1];
            pOut[2] = s[0];
            if (uChannels == 4) pOut[3] = s[3];
        }
    };
    const size_t uCount = static_cast<size_t>(uWidth) * uHeight;
    u8 a[4], b[4];
    // Has no step of its own: the plain branch moves on by one pixel, the packed one by the length
    // of its run.
    for (size_t i = 0; i < uCount;) {
        if (!bRle) {
            pixel(i++, a);
            out.insert(out.end(), a, a + uChannels);
            continue;
        }
        // A run of equal pixels (up to 128) or one raw pixel.
        pixel(i, a);
        size_t n = 1;
        // Each pixel is compared with the first of the run. 300 equal pixels give runs of 128, 128
        // and 44.
        while (i + n < uCount && n < 128) {
            pixel(i + n, b);
            if (std::memcmp(a, b, uChannels) != 0) break;
            ++n;
        }
        if (n > 1) {
            // The high bit marks a run and the rest holds its length less one, so 44 pixels are
            // written as 0xAB and one pixel value.
            Put8(out, 0x80 | static_cast<u32>(n - 1));
        } else {
            Put8(out, 0);
        }
        out.insert(out.end(), a, a + uChannels);
        i += n;
    }
    return out;
}

std::vector<u8> WriteBmp(u32 uWidth, u32 uHeight, const std::vector<u8>& rgb)
{
    // BMP rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and one of padding.
    const u32 uRow = (uWidth * 3 + 3) & ~3u;
    std::vector<u8> out = {'B', 'M'};
    Put32(out, 54 + uRow * uHeight);
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, uWidth);
    Put32(out, uHeight);  // bottom row first
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, 0);
    Put32(out, uRow * uHeight);
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);
    // Comparing before the decrement lets the unsigned counter reach row 0 and stop there.
    for (u32 y = uHeight; y-- > 0;) {
        for (u32 x = 0; x < uWidth; ++x) {
            const u8* s = rgb.data() + (static_cast<size_t>(y) * uWidth + x) * 3;
            Put8(out, s[2]);
            Put8(out, s[1]);
            Put8(out, s[0]);
        }
        for (u32 k = uWidth * 3; k < uRow; ++k) Put8(out, 0);
    }
    return out;
}

// Returns an empty vector when rgb holds too few bytes or the encoder fails; bytes beyond the
// image are ignored.
std::vector<u8> WriteJpeg(u32 uWidth, u32 uHeight, const std::vector<u8>& rgb, int iQuality)
{
    std::vector<u8> out;
    if (rgb.size() < size_t(uWidth) * uHeight * 3) {
        return out;
    }
    // The encoder hands over its output in pieces, so each call adds to the end.
    auto append = [](void* pContext, void* pData, int iSize) {
        auto* pOut = static_cast<std::vector<u8>*>(pContext);
        const u8* p = static_cast<const u8*>(pData);
        pOut->insert(pOut->end(), p, p + iSize);
    };
    if (stbi_write_jpg_to_func(append, &out, int(uWidth), int(uHeight), 3, rgb.data(), iQuality) == 0) {
        out.clear();
    }
    return out;
}

namespace {

u16 To565(const u8* p)
{
    // Drops the low bits of each channel: (255, 128, 0) becomes 31, 32, 0, packed as 0xFC00.
    return u16(((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3));
}

// Scales back to the full range, so 31 gives 255 again and 16 gives 131.
void From565(u16 c, s32* pOut)
{
    pOut[0] = ((c >> 11) & 31) * 255 / 31;
    pOut[1] = ((c >> 5) & 63) * 255 / 63;
    pOut[2] = (c & 31) * 255 / 31;
}

// Squared distance over the three colour channels. Alpha takes no part, and the largest result, 3
// * 255 * 255 = 195075, fits easily.
s32 Distance(const s32* a, const u8* b)
{
    s32 d = 0;
    for (s32 k = 0; k < 3; ++k) {
        d += (a[k] - s32(b[k])) * (a[k] - s32(b[k]));
    }
    return d;
}

}  // namespace

// Takes four bytes per pixel and writes 8 bytes per 4 x 4 block, so 8 x 8 pixels give 32 bytes.
// Both sides must be multiples of 4, as whole blocks are read.
std::vector<u8> EncodeDxt1(u32 uWidth, u32 uHeight, const std::vector<u8>& pixels)
{
    const s32 nWidth = s32(uWidth);
    const s32 nHeight = s32(uHeight);
    std::vector<u8> out;
    for (s32 by = 0; by < nHeight; by += 4) {
        for (s32 bx = 0; bx < nWidth; bx += 4) {
            const u8* apPixel[16];
            for (s32 i = 0; i < 16; ++i) {
                apPixel[i] = &pixels[size_t(((by + i / 4) * nWidth + bx + i % 4) * 4)];
            }
            // The two pixels furthest apart are the block's end colours.
            s32 iA = 0, iB = 0, nBest = -1;
            for (s32 i = 0; i < 16; ++i) {
                for (s32 j = i + 1; j < 16; ++j) {
                    s32 c[3] = {apPixel[i][0], apPixel[i][1], apPixel[i][2]};
                    const s32 d = Distance(c, apPixel[j]);
                    // Starting from -1 lets the first pair win even in a block of one colour,
                    // where all distances are 0.
                    if (d > nBest) {
                        nBest = d;
                        iA = i;
                        iB = j;
                    }
                }
            }
            u16 c0 = To565(apPixel[iA]);
            u16 c1 = To565(apPixel[iB]);
            // The order of the end colours selects the mode: only c0 > c1 means four colours. When
            // both are equal the indices stay 0 and all pixels take c0.
            if (c0 < c1) {
                std::swap(c0, c1);
            }
            u32 uIndices = 0;
            if (c0 != c1) {
                // Four-colour blocks: c0, c1, 2/3 c0 + 1/3 c1, 1/3 c0 + 2/3 c1.
                s32 aPalette[4][3];
                From565(c0, aPalette[0]);
                From565(c1, aPalette[1]);
                for (s32 k = 0; k < 3; ++k) {
                    aPalette[2][k] = (2 * aPalette[0][k] + aPalette[1][k]) / 3;
                    aPalette[3][k] = (aPalette[0][k] + 2 * aPalette[1][k]) / 3;
                }
                for (s32 i = 0; i < 16; ++i) {
                    u32 uBest = 0;
                    for (u32 e = 1; e < 4; ++e) {
                        // Only a strictly nearer colour replaces the choice, so a tie keeps the
                        // lower index.
                        if (Distance(aPalette[e], apPixel[i]) < Distance(aPalette[uBest], apPixel[i])) {
                            uBest = e;
                        }
                    }
                    // Two bits per pixel, the first pixel lowest: index 3 for pixel 5 sets bits 10
                    // and 11.
                    uIndices |= uBest << (2 * i);
                }
            }
            out.push_back(u8(c0));
            out.push_back(u8(c0 >> 8));
            out.push_back(u8(c1));
            out.push_back(u8(c1 >> 8));
            for (s32 k = 0; k < 4; ++k) {
                out.push_back(u8(uIndices >> (8 * k)));
            }
        }
    }
    return out;
}
