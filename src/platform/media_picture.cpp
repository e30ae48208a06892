// A decoded picture placed into the owner's client image (see media.h).
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/media.h"

namespace plat {

bool DrawMediaPicture(const MediaVideoFrame& rFrame, const MediaWindowState& rWindow, u8* pImage, u32 uWidth,
                      u32 uHeight, u32 uPitch)
{
    if (pImage == nullptr || rFrame.pPixels == nullptr || !rWindow.bVisible || rWindow.iWidth <= 0 ||
        rWindow.iHeight <= 0 || rFrame.uWidth == 0 || rFrame.uHeight == 0 || uPitch < uWidth * 4) {
        return false;
    }
    // The placement clipped to the image, in 64 bits so no sum overflows.
    const s64 iLeft = std::max<s64>(rWindow.iLeft, 0);
    const s64 iTop = std::max<s64>(rWindow.iTop, 0);
    const s64 iRight = std::min<s64>(static_cast<s64>(rWindow.iLeft) + rWindow.iWidth, uWidth);
    const s64 iBottom = std::min<s64>(static_cast<s64>(rWindow.iTop) + rWindow.iHeight, uHeight);
    if (iLeft >= iRight || iTop >= iBottom) {
        return false;
    }
    // The source column of each destination column is the same on every
    // row: worked out once, not a division per pixel. A picture shown at
    // its own width copies whole rows.
    const bool bSameWidth = static_cast<u64>(rWindow.iWidth) == rFrame.uWidth;
    std::vector<u32> aSrcOffset;
    if (!bSameWidth) {
        aSrcOffset.resize(static_cast<size_t>(iRight - iLeft));
        for (s64 x = iLeft; x < iRight; ++x) {
            const u64 uSrcX = static_cast<u64>(x - rWindow.iLeft) * rFrame.uWidth / static_cast<u64>(rWindow.iWidth);
            aSrcOffset[static_cast<size_t>(x - iLeft)] = static_cast<u32>(uSrcX * 4);
        }
    }
    for (s64 y = iTop; y < iBottom; ++y) {
        const u64 uSrcY = static_cast<u64>(y - rWindow.iTop) * rFrame.uHeight / static_cast<u64>(rWindow.iHeight);
        const u8* pSrcRow = rFrame.pPixels + uSrcY * rFrame.uPitch;
        u8* pDestRow = pImage + static_cast<u64>(y) * uPitch + iLeft * 4;
        if (bSameWidth) {
            std::memcpy(pDestRow, pSrcRow + static_cast<u64>(iLeft - rWindow.iLeft) * 4,
                        static_cast<size_t>(iRight - iLeft) * 4);
            continue;
        }
        for (size_t i = 0; i < aSrcOffset.size(); ++i) {
            std::memcpy(pDestRow + i * 4, pSrcRow + aSrcOffset[i], 4);
        }
    }
    return true;
}

}  // namespace plat
