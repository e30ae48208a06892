// The booted game on the demo data set in a real window: once the boot's
// first logo picture has faded in, the window's own pixels show it: the
// studio logo stretched over the whole window, its name where it belongs.
#include <algorithm>

#include "demo_window_fixture.h"
#include "tools/boot_data_writer.h"
#include "tools/ui_art.h"

namespace {

struct Rgb {
    u32 r, g, b;
};

Rgb Split(u32 uArgb) { return {(uArgb >> 16) & 0xFF, (uArgb >> 8) & 0xFF, uArgb & 0xFF}; }

TEST_F(DemoWindowTest, TheFirstLogoPictureIsSeenInTheWindow)
{
    ASSERT_TRUE(Start());
    plat::GlRenderer* pRenderer = plat::GetGlRenderer(GetDevice());
    ASSERT_NE(pRenderer, nullptr) << "the game's device draws through OpenGL in the window";

    ASSERT_TRUE(PassUntilFirstLogo());
    RunFramePass();  // one more frame drawn and presented at full strength
    EXPECT_EQ(pRenderer->CountDrawsSkipped(), 0u) << pRenderer->GetLastError();

    // The window's pixels. The studio logo is 512 texels high, so it fills
    // the window: a night-blue ground darker at the top, nothing black.
    const u32 uWidth = 1280;
    const u32 uHeight = 720;
    int iGround = 0;
    int iBlack = 0;
    int iSamples = 0;
    u32 uTopSum = 0;
    u32 uBottomSum = 0;
    for (u32 y = uHeight / 8; y < uHeight * 7 / 8; y += 37) {
        for (u32 x = uWidth / 8; x < uWidth * 7 / 8; x += 41) {
            u32 uPixel = 0;
            ASSERT_TRUE(pRenderer->ReadWindowPixel(x, y, &uPixel)) << x << ", " << y;
            const Rgb c = Split(uPixel);
            iGround += c.b > c.r + 16 && c.b > c.g + 16 ? 1 : 0;
            iBlack += std::max({c.r, c.g, c.b}) < 8 ? 1 : 0;
            ++iSamples;
        }
    }
    for (u32 x = uWidth / 8; x < uWidth * 7 / 8; x += 41) {
        u32 uTop = 0;
        u32 uBottom = 0;
        ASSERT_TRUE(pRenderer->ReadWindowPixel(x, 4, &uTop));
        ASSERT_TRUE(pRenderer->ReadWindowPixel(x, uHeight - 5, &uBottom));
        uTopSum += Split(uTop).b;
        uBottomSum += Split(uBottom).b;
    }
    EXPECT_GT(iGround, iSamples * 3 / 4) << iGround << " of " << iSamples << " samples show the blue ground";
    EXPECT_EQ(iBlack, 0) << "of " << iSamples << " samples";
    EXPECT_LT(uTopSum + 200, uBottomSum) << "the ground grows lighter downwards (the picture stands upright)";

    // Across the middle row of the studio's name: gold letters, spanning the
    // name's width and centred, as the picture places them once stretched.
    const f32 fRow = (f32(DEMO_STUDIO_LOGO_NAME_TOP) + 3.5f * f32(DEMO_STUDIO_LOGO_NAME_SCALE)) /
                     f32(DEMO_STUDIO_LOGO_HEIGHT) * f32(uHeight);
    const s32 iNameWidth = UiCanvas::TextWidth("ORVALQUENT TEAM", DEMO_STUDIO_LOGO_NAME_SCALE);
    const f32 fLeft = f32(DEMO_STUDIO_LOGO_WIDTH - iNameWidth) / 2.0f / f32(DEMO_STUDIO_LOGO_WIDTH) * f32(uWidth);
    const f32 fRight = f32(uWidth) - fLeft;
    s32 iFirstGold = -1;
    s32 iLastGold = -1;
    int iGold = 0;
    for (u32 x = 0; x < uWidth; x += 2) {
        u32 uPixel = 0;
        ASSERT_TRUE(pRenderer->ReadWindowPixel(x, u32(fRow), &uPixel));
        const Rgb c = Split(uPixel);
        if (c.r > 180 && c.g > 130 && c.b < 130) {
            iFirstGold = iFirstGold < 0 ? s32(x) : iFirstGold;
            iLastGold = s32(x);
            ++iGold;
        }
    }
    EXPECT_GT(iGold, 40) << "gold letters on row " << fRow;
    EXPECT_NEAR(f32(iFirstGold), fLeft, 12.0f);
    EXPECT_NEAR(f32(iLastGold), fRight, 12.0f);
}

}  // namespace
