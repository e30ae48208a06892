// PNG, TGA, BMP and JPEG: our own header and structure checks, pixels from
// the system's image library.
#include "platform/image_file.h"

#include <cstdlib>
#include <cstring>

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include "base/byte_view.h"
#include "platform/pixel_ops.h"

namespace plat {
namespace {

// Recognises an image by its bytes, checks its structure, then decodes it to the loader's own byte
// order. ProbeFile picks a probe from the leading bytes, and a probe that succeeds ends in Finish,
// which fills a Probe. ReadImageInfo stops there; DecodeImageFile goes on to ask stb_image for the
// probed channel count and refuses the result if the size differs from the probed one. DDS data
// leaves for ReadDdsInfo or DecodeDds before probing. The last function goes the other way, from a
// render target to a PNG. Nothing is kept between calls.
u32 BigEndian32(const u8* p)
{
    // The casts come before the shifts because a u8 promotes to int, and a byte of 0x80 or more
    // shifted by 24 would not fit a signed int.
    return (static_cast<u32>(p[0]) << 24) | (static_cast<u32>(p[1]) << 16) | (static_cast<u32>(p[2]) << 8) | p[3];
}

u16 BigEndian16(const u8* p) { return static_cast<u16>((p[0] << 8) | p[1]); }

// Header facts the decoder needs besides ImageInfo: the channels to ask for.
struct Probe {
    ImageInfo info;
    int iChannels;
};

// The bytes per pixel of the chosen format must equal iChannels, because DecodeImageFile sizes its
// buffer by the format and fills it by the channel count.
Format FormatForChannels(int iChannels)
{
    switch (iChannels) {
    case 1: return FMT_L8;
    case 2: return FMT_A8L8;
    case 3: return FMT_R8G8B8;
    default: return FMT_A8R8G8B8;
    }
}

// Takes 64-bit values so callers can pass raw header fields unclipped. With both sides at most
// 16384 an image has at most 2^28 pixels, so later size products stay small.
bool SizeOk(u64 uWidth, u64 uHeight)
{
    return uWidth > 0 && uHeight > 0 && uWidth <= MAX_IMAGE_SIZE && uHeight <= MAX_IMAGE_SIZE;
}

// Writes *pProbe only on success. Callers declare their Probe without initial values, so they must
// test the result before reading it.
Result Finish(Probe* pProbe, u64 uWidth, u64 uHeight, int iChannels, ImageFileFormat eFile)
{
    if (!SizeOk(uWidth, uHeight)) return RESULT_INVALID_DATA;
    pProbe->iChannels = iChannels;
    pProbe->info = {static_cast<u32>(uWidth), static_cast<u32>(uHeight), 1, 1, FormatForChannels(iChannels),
                    RESOURCE_TEXTURE, eFile};
    return RESULT_OK;
}

// PNG: signature, then chunks {length (big-endian), type, data, CRC} up to IEND.
Result ProbePng(const ByteView& file, Probe* pProbe)
{
    static const u8 kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (!file.Has(0, 8) || std::memcmp(file.Data(), kSignature, 8) != 0) return RESULT_INVALID_DATA;
    size_t uOffset = 8;
    bool bHeader = false, bData = false, bTransparency = false;
    u32 uWidth = 0, uHeight = 0;
    u8 uColorType = 0, uBitDepth = 0;
    for (;;) {
        // A chunk starts with 8 bytes, length and type. Ptr returns null when they do not fit in
        // the file.
        const u8* pChunk = file.Ptr(uOffset, 8);
        if (pChunk == nullptr) return RESULT_INVALID_DATA;  // no IEND: cut short
        const u32 uLength = BigEndian32(pChunk);
        // Asks for the data plus the 4-byte CRC, so a file that ends inside the CRC is refused as
        // well.
        const u8* pData = file.Ptr(uOffset + 8, static_cast<size_t>(uLength) + 4);
        if (pData == nullptr) return RESULT_INVALID_DATA;
        if (std::memcmp(pChunk + 4, "IHDR", 4) == 0) {
            // The header must be the first chunk, right after the signature, which also rules out
            // a second one. The length of 13 guarantees that the fields read below lie inside the
            // chunk.
            if (uOffset != 8 || uLength != 13) return RESULT_INVALID_DATA;
            uWidth = BigEndian32(pData);
            uHeight = BigEndian32(pData + 4);
            uBitDepth = pData[8];
            uColorType = pData[9];
            bHeader = true;
        } else if (!bHeader) {
            return RESULT_INVALID_DATA;
        } else if (std::memcmp(pChunk + 4, "IDAT", 4) == 0) {
            bData = true;
        } else if (std::memcmp(pChunk + 4, "tRNS", 4) == 0) {
            bTransparency = true;
        } else if (std::memcmp(pChunk + 4, "IEND", 4) == 0) {
            // The one way out of the loop that is not a failure. Bytes after this chunk are not
            // looked at.
            break;
        }
        // 12 is length, type and CRC at 4 bytes each. After the 13-byte IHDR at offset 8 the next
        // chunk is at 8 + 12 + 13 = 33.
        uOffset += 12 + static_cast<size_t>(uLength);
    }
    if (!bData) return RESULT_INVALID_DATA;
    int iChannels;
    // A tRNS chunk gives grey, true-colour and palette images an alpha channel, so one more
    // channel is requested. Palette images (3) are expanded to colours by the library and count as
    // 3 or 4 channels, not 1.
    switch (uColorType) {
    case 0: iChannels = bTransparency ? 2 : 1; break;
    case 2: iChannels = bTransparency ? 4 : 3; break;
    case 3: iChannels = bTransparency ? 4 : 3; break;
    case 4: iChannels = 2; break;
    case 6: iChannels = 4; break;
    default: return RESULT_INVALID_DATA;
    }
    // Depths other than 8 pass too, because stbi_load_from_memory returns 8 bits per channel
    // whatever the file stores.
    if (uBitDepth != 1 && uBitDepth != 2 && uBitDepth != 4 && uBitDepth != 8 && uBitDepth != 16) {
        return RESULT_INVALID_DATA;
    }
    return Finish(pProbe, uWidth, uHeight, iChannels, IMAGE_FILE_PNG);
}

// TGA: an 18-byte header without a magic; the pixel data (raw or run-length
// packets) must cover the whole image inside the file.
Result ProbeTga(const ByteView& file, Probe* pProbe)
{
    const u8* h = file.Ptr(0, 18);
    if (h == nullptr) return RESULT_INVALID_DATA;
    const u32 uIdLength = h[0], uMapType = h[1], uType = h[2];
    // Two-byte fields are little-endian and put together byte by byte, which needs no alignment.
    const u32 uMapLength = h[5] | (h[6] << 8), uMapEntryBits = h[7];
    const u32 uWidth = h[12] | (h[13] << 8), uHeight = h[14] | (h[15] << 8), uBits = h[16];
    const bool bRle = uType >= 9;
    // Run-length types are the raw type plus 8, so type 10 becomes base 2, true colour. Type 8
    // itself is not run-length and falls to the default case below.
    const u32 uBase = bRle ? uType - 8 : uType;
    int iChannels;
    if (uMapType > 1) return RESULT_INVALID_DATA;
    switch (uBase) {
    case 1:  // colour-mapped
        if (uMapType != 1 || uBits != 8) return RESULT_INVALID_DATA;
        if (uMapEntryBits != 15 && uMapEntryBits != 16 && uMapEntryBits != 24 && uMapEntryBits != 32) {
            return RESULT_INVALID_DATA;
        }
        // Map entries of 15, 16 and 24 bits give three channels; alpha is taken from 32-bit
        // entries alone.
        iChannels = uMapEntryBits == 32 ? 4 : 3;
        break;
    case 2:  // true colour
        if (uBits != 15 && uBits != 16 && uBits != 24 && uBits != 32) return RESULT_INVALID_DATA;
        iChannels = uBits == 32 ? 4 : 3;
        break;
    case 3:  // grey
        if (uBits != 8 && uBits != 16) return RESULT_INVALID_DATA;
        iChannels = uBits == 16 ? 2 : 1;
        break;
    default:
        return RESULT_INVALID_DATA;
    }
    // Finish tests the size again, but it is needed here first: it bounds uPixels, and with it the
    // products and the packet walk below.
    if (!SizeOk(uWidth, uHeight)) return RESULT_INVALID_DATA;
    // Rounds up to whole bytes: 15 bits per pixel take (15 + 7) / 8 = 2 bytes.
    const u64 uPixelBytes = (uBits + 7) / 8;
    // Pixels follow the header, the id field and the colour map. With no id and 256 map entries of
    // 24 bits they start at 18 + 0 + 256 * 3 = 786.
    const u64 uOffset = 18ull + uIdLength + (uMapType == 1 ? uMapLength * ((uMapEntryBits + 7) / 8ull) : 0);
    const u64 uPixels = static_cast<u64>(uWidth) * uHeight;
    // Must come before the subtractions below, which are unsigned and would wrap if the offset lay
    // past the end.
    if (uOffset > file.Size()) return RESULT_INVALID_DATA;
    if (!bRle) {
        if (uPixels * uPixelBytes > file.Size() - uOffset) return RESULT_INVALID_DATA;
    } else {
        u64 uDone = 0, uAt = uOffset;
        // Walks the packets without decoding them. Each one adds at least one pixel, so the loop
        // ends.
        while (uDone < uPixels) {
            if (uAt >= file.Size()) return RESULT_INVALID_DATA;
            const u8 uPacket = file.Data()[uAt++];
            // The low seven bits hold the count less one; the top bit marks a run. 0x83 is four
            // pixels from one stored value, 0x03 four pixels stored one by one.
            const u64 uCount = (uPacket & 0x7F) + 1ull;
            const u64 uBytes = (uPacket & 0x80) ? uPixelBytes : uCount * uPixelBytes;
            if (uBytes > file.Size() - uAt) return RESULT_INVALID_DATA;
            uAt += uBytes;
            uDone += uCount;
        }
    }
    return Finish(pProbe, uWidth, uHeight, iChannels, IMAGE_FILE_TGA);
}

// BMP: file header, info header, optional palette and masks, rows padded to 4 bytes.
Result ProbeBmp(const ByteView& file, Probe* pProbe)
{
    // 26 bytes are the 14-byte file header plus the 12-byte info header, the smallest accepted, so
    // the fixed reads of that branch are covered.
    if (!file.Has(0, 26) || file.Data()[0] != 'B' || file.Data()[1] != 'M') return RESULT_INVALID_DATA;
    const u32 uDataOffset = file.Get<u32>(10);
    const u32 uHeaderSize = file.Get<u32>(14);
    s64 iWidth, iHeight;
    u32 uBits, uCompression = 0, uAlphaMask = 0;
    if (uHeaderSize == 12) {
        iWidth = file.Get<u16>(18);
        iHeight = file.Get<u16>(20);
        uBits = file.Get<u16>(24);
    } else if (uHeaderSize >= 40 && file.Has(14, uHeaderSize)) {
        // The longer headers store signed 32-bit sizes, where the 12-byte one has unsigned 16-bit
        // sizes. Has(14, uHeaderSize) has already shown that the whole header is in the file.
        iWidth = file.Get<s32>(18);
        iHeight = file.Get<s32>(22);
        uBits = file.Get<u16>(28);
        uCompression = file.Get<u32>(30);
        // The alpha mask occupies bytes 52 to 55 of the info header, so the header must be at
        // least 56 bytes long to contain it.
        if (uHeaderSize >= 56) uAlphaMask = file.Get<u32>(14 + 52);
    } else {
        return RESULT_INVALID_DATA;
    }
    // A negative height marks rows stored top first; only its magnitude matters here. In 64 bits
    // even the lowest s32 value can be negated.
    if (iHeight < 0) iHeight = -iHeight;
    if (iWidth <= 0 || !SizeOk(static_cast<u64>(iWidth), static_cast<u64>(iHeight))) return RESULT_INVALID_DATA;
    const bool bMasks = uCompression == 3 && (uBits == 16 || uBits == 32);
    if (!(uCompression == 0 || bMasks) ||
        (uBits != 1 && uBits != 4 && uBits != 8 && uBits != 16 && uBits != 24 && uBits != 32)) {
        return RESULT_INVALID_DATA;  // run-length and other compressions are not read
    }
    // Rounds a row up to a multiple of 4 bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 =
    // 3 words, so 12 bytes instead of 9.
    const u64 uRowBytes = ((static_cast<u64>(iWidth) * uBits + 31) / 32) * 4;
    if (uDataOffset > file.Size() || uRowBytes * static_cast<u64>(iHeight) > file.Size() - uDataOffset) {
        return RESULT_INVALID_DATA;
    }
    // Without an alpha mask the fourth byte of a 32-bit pixel is not taken as alpha, and the image
    // is read as plain colour.
    const int iChannels = (uBits == 32 && uAlphaMask != 0) ? 4 : 3;
    return Finish(pProbe, static_cast<u64>(iWidth), static_cast<u64>(iHeight), iChannels, IMAGE_FILE_BMP);
}

// JPEG: markers up to the frame header for the size; the scan must be followed by an end marker.
Result ProbeJpeg(const ByteView& file, Probe* pProbe)
{
    const u8* p = file.Data();
    const size_t uSize = file.Size();
    // Skips the two-byte start marker, which ProbeFile has already matched.
    size_t uAt = 2;
    u32 uWidth = 0, uHeight = 0, uComponents = 0;
    bool bFrame = false;
    for (;;) {
        if (uAt + 4 > uSize || p[uAt] != 0xFF) return RESULT_INVALID_DATA;
        const u8 uMarker = p[uAt + 1];
        if (uMarker == 0xFF) {
            ++uAt;  // fill byte
            continue;
        }
        const u32 uLength = BigEndian16(p + uAt + 2);
        // The length counts its own two bytes but not the marker, so anything below 2 is
        // malformed. The check above ensures that the subtraction cannot wrap.
        if (uLength < 2 || uLength > uSize - uAt - 2) return RESULT_INVALID_DATA;
        // 0xC0 to 0xCF are frame headers except for three codes in that range with other uses.
        const bool bSof = uMarker >= 0xC0 && uMarker <= 0xCF && uMarker != 0xC4 && uMarker != 0xC8 && uMarker != 0xCC;
        if (bSof) {
            // A length of 8 reaches exactly to p[uAt + 9], the component count, the last byte read
            // here.
            if (uLength < 8) return RESULT_INVALID_DATA;
            uHeight = BigEndian16(p + uAt + 5);
            uWidth = BigEndian16(p + uAt + 7);
            uComponents = p[uAt + 9];
            bFrame = true;
        }
        uAt += 2 + uLength;
        // Tested after uAt has moved on, so the search for the end marker starts behind the scan
        // header.
        if (uMarker == 0xDA) break;  // start of scan: entropy-coded data follows
    }
    if (!bFrame) return RESULT_INVALID_DATA;
    bool bEnd = false;
    // Within entropy-coded data a 0xFF byte is followed by a stuffed zero, so picture data does
    // not imitate the end marker.
    for (size_t i = uAt; i + 1 < uSize; ++i) {
        if (p[i] == 0xFF && p[i + 1] == 0xD9) {
            bEnd = true;
            break;
        }
    }
    if (!bEnd) return RESULT_INVALID_DATA;  // cut short
    if (uComponents != 1 && uComponents != 3 && uComponents != 4) return RESULT_INVALID_DATA;
    // Four-component files are also requested as three channels; the library converts them.
    return Finish(pProbe, uWidth, uHeight, uComponents == 1 ? 1 : 3, IMAGE_FILE_JPG);
}

// TGA comes last because it has no signature to test. No valid TGA is lost to the earlier tests:
// their second byte ('P', 'M' or 0xD8) would be a colour map type above 1, which ProbeTga refuses.
Result ProbeFile(const void* pData, size_t uSize, Probe* pProbe)
{
    const ByteView file(pData, uSize);
    const u8* p = file.Ptr(0, 4);
    if (p == nullptr) return RESULT_INVALID_DATA;
    if (p[0] == 0x89 && p[1] == 'P' && p[2] == 'N' && p[3] == 'G') return ProbePng(file, pProbe);
    if (p[0] == 'B' && p[1] == 'M') return ProbeBmp(file, pProbe);
    if (p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF) return ProbeJpeg(file, pProbe);
    return ProbeTga(file, pProbe);
}

bool IsDds(const void* pData, size_t uSize)
{
    return uSize >= 4 && std::memcmp(pData, "DDS ", 4) == 0;
}

}  // namespace

// For the probed formats *pInfo is written only on success.
Result ReadImageInfo(const void* pData, size_t uSize, ImageInfo* pInfo)
{
    if (pData == nullptr || pInfo == nullptr) return RESULT_INVALID_CALL;
    if (IsDds(pData, uSize)) return ReadDdsInfo(pData, uSize, pInfo);
    Probe probe;
    const Result eResult = ProbeFile(pData, uSize, &probe);
    if (eResult == RESULT_OK) *pInfo = probe.info;
    return eResult;
}

Result DecodeImageFile(const void* pData, size_t uSize, DecodedImage* pImage)
{
    if (pData == nullptr || pImage == nullptr) return RESULT_INVALID_CALL;
    if (IsDds(pData, uSize)) return DecodeDds(pData, uSize, pImage);
    Probe probe;
    const Result eProbe = ProbeFile(pData, uSize, &probe);
    if (eProbe != RESULT_OK) return eProbe;
    // The library takes the length as an int.
    if (uSize > 0x7FFFFFFF) return RESULT_INVALID_DATA;
    int iWidth = 0, iHeight = 0, iFileChannels = 0;
    stbi_uc* pPixels = stbi_load_from_memory(static_cast<const stbi_uc*>(pData), static_cast<int>(uSize), &iWidth,
                                             &iHeight, &iFileChannels, probe.iChannels);
    if (pPixels == nullptr) return RESULT_INVALID_DATA;
    // The copy below runs over the probed size, so a smaller library image would be read past its
    // end.
    if (static_cast<u32>(iWidth) != probe.info.uWidth || static_cast<u32>(iHeight) != probe.info.uHeight) {
        stbi_image_free(pPixels);
        return RESULT_INVALID_DATA;
    }
    // Library order is R, G, B, A (grey: L, A); ours is the format's little-endian word.
    const Format eFormat = probe.info.eFormat;
    ImageLevel level;
    level.uWidth = probe.info.uWidth;
    level.uHeight = probe.info.uHeight;
    level.uPitch = FormatRowPitch(eFormat, level.uWidth);
    // The copy loop indexes by pixel and ignores uPitch, so it relies on rows of these formats
    // being packed without padding.
    level.bytes.resize(static_cast<size_t>(level.uPitch) * level.uHeight);
    const size_t uCount = static_cast<size_t>(level.uWidth) * level.uHeight;
    const int c = probe.iChannels;
    u8* pOut = level.bytes.data();
    for (size_t i = 0; i < uCount; ++i) {
        const stbi_uc* s = pPixels + i * c;
        // Red and blue change places: library bytes 10, 20, 30, 255 are stored as 30, 20, 10, 255,
        // which read as a little-endian word is 0xFF0A141E.
        switch (c) {
        case 1: pOut[i] = s[0]; break;
        case 2: pOut[2 * i] = s[0]; pOut[2 * i + 1] = s[1]; break;
        case 3: pOut[3 * i] = s[2]; pOut[3 * i + 1] = s[1]; pOut[3 * i + 2] = s[0]; break;
        default:
            pOut[4 * i] = s[2]; pOut[4 * i + 1] = s[1]; pOut[4 * i + 2] = s[0]; pOut[4 * i + 3] = s[3];
            break;
        }
    }
    stbi_image_free(pPixels);
    pImage->info = probe.info;
    pImage->levels.clear();
    pImage->levels.push_back(std::move(level));
    return RESULT_OK;
}

// Copies the target to a system-memory surface, decodes that to float colours and writes them as
// 8-bit RGB. Alpha is dropped.
Result WriteRenderTargetPng(Device* pDevice, Surface* pRenderTarget, const char* pszPath)
{
    if (pDevice == nullptr || pRenderTarget == nullptr || pszPath == nullptr) return RESULT_INVALID_CALL;
    SurfaceDesc desc{};
    if (pRenderTarget->GetDesc(&desc) != RESULT_OK || desc.uWidth == 0 || desc.uHeight == 0) {
        return RESULT_INVALID_CALL;
    }
    Surface* pCopy = nullptr;
    // The copy has the target's size and format, so the read-back involves no scaling or
    // conversion.
    if (pDevice->CreateOffscreenPlainSurface(desc.uWidth, desc.uHeight, desc.eFormat, POOL_SYSTEM_MEM, &pCopy) !=
        RESULT_OK) {
        return RESULT_INVALID_CALL;
    }
    ColorImage image;
    bool bRead = pDevice->GetRenderTargetData(pRenderTarget, pCopy) == RESULT_OK;
    LockedRect locked{};
    if (bRead && pCopy->LockRect(&locked, nullptr, 0) == RESULT_OK) {
        // The pitch is tested before it is cast to unsigned. UnlockRect below pairs with the
        // successful lock whether or not decoding worked.
        bRead = locked.iPitch > 0 && DecodeImage(desc.eFormat, static_cast<const u8*>(locked.pBits),
                                                 static_cast<u32>(locked.iPitch), desc.uWidth, desc.uHeight, &image);
        pCopy->UnlockRect();
    } else {
        bRead = false;
    }
    // Released before the result is tested, so both outcomes free the copy.
    pCopy->Release();
    if (!bRead) return RESULT_INVALID_CALL;
    std::vector<u8> rgb(static_cast<size_t>(desc.uWidth) * desc.uHeight * 3);
    auto ToByte = [](f32 f) {
        const f32 v = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
        // Adding 0.5 rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128.
        return static_cast<u8>(v * 255.0f + 0.5f);
    };
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        rgb[i * 3 + 0] = ToByte(image.pixels[i].r);
        rgb[i * 3 + 1] = ToByte(image.pixels[i].g);
        rgb[i * 3 + 2] = ToByte(image.pixels[i].b);
    }
    const int iStride = static_cast<int>(desc.uWidth * 3);
    return stbi_write_png(pszPath, static_cast<int>(desc.uWidth), static_cast<int>(desc.uHeight), 3, rgb.data(),
                          iStride) != 0
               ? RESULT_OK
               : RESULT_INVALID_DATA;
}

}  // namespace plat
