// The least alpha of a demo picture inside a margin of an eighth of each side
// (corners and frame aside): 1 for a window that nothing shows through.
#pragma once

#include <algorithm>
#include <vector>

#include "base/types.h"
#include "platform/image_file.h"
#include "platform/pixel_ops.h"

namespace test_support {

// -1 when the file does not decode.
inline f32 LeastInnerAlpha(const std::vector<u8>& file)
{
    plat::DecodedImage image;
    if (plat::DecodeImageFile(file.data(), file.size(), &image) != plat::RESULT_OK) {
        return -1.0f;
    }
    const u32 uW = image.info.uWidth, uH = image.info.uHeight;
    plat::ColorImage pixels;
    if (!plat::DecodeImage(image.info.eFormat, image.levels[0].bytes.data(), image.levels[0].uPitch, uW, uH,
                           &pixels)) {
        return -1.0f;
    }
    f32 fLeast = 1.0f;
    for (u32 y = uH / 8; y < uH - uH / 8; ++y) {
        for (u32 x = uW / 8; x < uW - uW / 8; ++x) {
            fLeast = std::min(fLeast, pixels.At(x, y).a);
        }
    }
    return fLeast;
}

}  // namespace test_support
