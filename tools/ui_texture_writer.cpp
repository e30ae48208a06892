/*
 * Turns flat-shaded images into PNGs and bundles them; the shade wraps at 256, so with uShade 0x40
 * entry 12 is filled with 0.
 */
#include "tools/ui_texture_writer.h"

#include "tools/image_writer.h"
#include "tools/texture_fit.h"

std::vector<u8> WriteUiTextureFile(u32 uWidth, u32 uHeight, s32 iEntries, u8 uShade)
{
    std::vector<std::vector<u8>> images;
    for (s32 n = 0; n < iEntries; ++n) {
        const std::vector<u8> pixels(size_t(uWidth) * uHeight * 4, u8(uShade + 16 * n));
        images.push_back(WritePng(uWidth, uHeight, 4, pixels));
    }
    return WriteFittedTextureBundle(images);
}
