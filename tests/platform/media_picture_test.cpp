/*
 * Checks how DrawMediaPicture puts a movie frame into an image of another size. One test compares
 * whole images with Expected, a plain per-pixel model of the scaling and clipping rule. The other
 * checks that a hidden or wholly outside placement returns false and leaves the image alone.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/media.h"

namespace {

// Every destination pixel inside the placement takes the source pixel at
// (x - left) * frame width / placement width, and the same for rows; the
// pixels outside it keep what they held.
std::vector<u8> Expected(const std::vector<u8>& frame, u32 uFw, u32 uFh, const plat::MediaWindowState& w, u32 uW,
                         u32 uH, const std::vector<u8>& before)
{
    std::vector<u8> out = before;
    for (s64 y = 0; y < uH; ++y) {
        for (s64 x = 0; x < uW; ++x) {
            // Passing this test means x - iLeft and y - iTop are not negative and the placement's
            // width and height are above zero, so the unsigned casts and the divisions below are
            // valid.
            if (x < w.iLeft || x >= w.iLeft + w.iWidth || y < w.iTop || y >= w.iTop + w.iHeight) {
                continue;
            }
            // The division rounds down, so the nearest source pixel to the left is taken without
            // blending. With left -3, width 9 and a frame 6 wide, x = 0 reads column 3 * 6 / 9 =
            // 2.
            const u64 sx = static_cast<u64>(x - w.iLeft) * uFw / static_cast<u64>(w.iWidth);
            const u64 sy = static_cast<u64>(y - w.iTop) * uFh / static_cast<u64>(w.iHeight);
            for (int c = 0; c < 4; ++c) {
                out[(static_cast<size_t>(y) * uW + static_cast<size_t>(x)) * 4 + c] = frame[(sy * uFw + sx) * 4 + c];
            }
        }
    }
    return out;
}

}  // namespace

TEST(MediaPicture, PlacesTheFrameScaledAndClippedIntoTheImage)
{
    constexpr u32 kFw = 6, kFh = 4, kW = 10, kH = 7;
    std::vector<u8> frame(kFw * kFh * 4);
    for (size_t i = 0; i < frame.size(); ++i) {
        // Stepping by 7 gives all 96 bytes of the frame different values, and none of them is the
        // 0xEE background, so any misplaced pixel or channel shows.
        frame[i] = static_cast<u8>(i * 7 + 1);
    }
    struct Case {
        const char* pszName;
        s32 iLeft, iTop, iWidth, iHeight;
    };
    // The image is 10 x 7, so the 12 x 8 case is also clipped on the right and at the bottom.
    const Case cases[] = {
        {"own size", 0, 0, 6, 4},
        {"own width, clipped left and top", -2, -1, 6, 4},
        {"own width, clipped right", 7, 2, 6, 4},
        {"twice as large", 0, 0, 12, 8},
        {"smaller", 1, 1, 4, 3},
        {"odd stretch, clipped left", -3, 2, 9, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        plat::MediaVideoFrame f;
        f.pPixels = frame.data();
        f.uWidth = kFw;
        f.uHeight = kFh;
        f.uPitch = kFw * 4;
        plat::MediaWindowState w;
        w.iLeft = c.iLeft;
        w.iTop = c.iTop;
        w.iWidth = c.iWidth;
        w.iHeight = c.iHeight;
        w.bVisible = true;
        const std::vector<u8> before(kW * kH * 4, 0xEE);
        std::vector<u8> image = before;
        ASSERT_TRUE(plat::DrawMediaPicture(f, w, image.data(), kW, kH, kW * 4));
        EXPECT_EQ(image, Expected(frame, kFw, kFh, w, kW, kH, before));
    }
}

TEST(MediaPicture, NothingIsDrawnOutsideTheImageOrWhenHidden)
{
    std::vector<u8> frame(4 * 4 * 4, 9);
    // The pitch is in bytes: 4 pixels of 4 bytes make 16.
    plat::MediaVideoFrame f{frame.data(), 4, 4, 16, 0, 0};
    plat::MediaWindowState w;
    w.iLeft = 20;
    w.iWidth = 4;
    w.iHeight = 4;
    w.bVisible = true;
    std::vector<u8> image(8 * 8 * 4, 0);
    EXPECT_FALSE(plat::DrawMediaPicture(f, w, image.data(), 8, 8, 32)) << "wholly right of the image";
    w.iLeft = 0;
    w.bVisible = false;
    EXPECT_FALSE(plat::DrawMediaPicture(f, w, image.data(), 8, 8, 32)) << "hidden";
    // The frame is filled with 9, so a single pixel drawn by either refused call would break this
    // comparison.
    EXPECT_EQ(image, std::vector<u8>(8 * 8 * 4, 0));
}
