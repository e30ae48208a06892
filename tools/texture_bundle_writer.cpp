/*
 * Packs image files into one buffer sized up front, then fills in the little-endian header, the
 * offsets and the data by position.
 */
#include "tools/texture_bundle_writer.h"

#include <cstring>

namespace {

void TextureBundleWriterPutU32(std::vector<u8>* pOut, size_t uAt, u32 v)
{
    for (u32 i = 0; i < 4; ++i) (*pOut)[uAt + i] = u8(v >> (8 * i));
}

}  // namespace

std::vector<u8> WriteTextureBundle(const std::vector<std::vector<u8>>& images)
{
    const size_t uCount = images.size();
    const size_t uDataOffset = 12 + 4 * uCount;
    size_t uDataEnd = 0;
    for (const std::vector<u8>& image : images) uDataEnd += image.size();

    std::vector<u8> out(uDataOffset + uDataEnd, 0);
    TextureBundleWriterPutU32(&out, 0, u32(uDataOffset));
    TextureBundleWriterPutU32(&out, 4, u32(uCount));
    TextureBundleWriterPutU32(&out, 8, u32(uDataEnd));
    size_t uAt = 0;
    for (size_t i = 0; i < uCount; ++i) {
        // Offsets count from the data start: images of 10 and 5 bytes get 0 and 10, with data end
        // 15. An empty image shares its successor's offset.
        TextureBundleWriterPutU32(&out, 12 + 4 * i, u32(uAt));
        if (!images[i].empty()) std::memcpy(out.data() + uDataOffset + uAt, images[i].data(), images[i].size());
        uAt += images[i].size();
    }
    return out;
}
