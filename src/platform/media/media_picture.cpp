// A decoded picture placed into the owner's client image (see media.h).
#include <algorithm>
#include <cstring>

#include "platform/media.h"

namespace plat {

// Scales the frame to the window's rectangle by picking one source pixel for each target pixel,
// and copies the part that lies inside the client image, four bytes a pixel. Pixels outside the
// rectangle stay as they were, and false means nothing was drawn.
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
    for (s64 y = iTop; y < iBottom; ++y) {
        // Measured from the unclipped top, so clipping cuts the picture without shifting it: with
        // iTop -10, iHeight 100 and a 50-row frame, y 0 reads row 5.
        const u64 uSrcY = static_cast<u64>(y - rWindow.iTop) * rFrame.uHeight / static_cast<u64>(rWindow.iHeight);
        const u8* pSrcRow = rFrame.pPixels + uSrcY * rFrame.uPitch;
        u8* pDestRow = pImage + static_cast<u64>(y) * uPitch;
        for (s64 x = iLeft; x < iRight; ++x) {
            const u64 uSrcX = static_cast<u64>(x - rWindow.iLeft) * rFrame.uWidth / static_cast<u64>(rWindow.iWidth);
            std::memcpy(pDestRow + x * 4, pSrcRow + uSrcX * 4, 4);
        }
    }
    return true;
}

}  // namespace plat
