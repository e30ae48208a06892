// The booted game on the demo data set in a real window: once the boot's
// first logo picture has faded in, the window's own pixels show it (the
// picture's grey, its white one-texel edges repeated across the screen).
#include <algorithm>

#include "demo_window_fixture.h"

namespace {

bool Near(u32 uPixel, u32 uGrey, u32 uTolerance)
{
    for (int iShift : {0, 8, 16}) {
        const s32 iDiff = s32((uPixel >> iShift) & 0xFF) - s32(uGrey);
        if (u32(std::abs(iDiff)) > uTolerance) {
            return false;
        }
    }
    return true;
}

TEST_F(DemoWindowTest, TheFirstLogoPictureIsSeenInTheWindow)
{
    ASSERT_TRUE(Start());
    plat::GlRenderer* pRenderer = plat::GetGlRenderer(GetDevice());
    ASSERT_NE(pRenderer, nullptr) << "the game's device draws through OpenGL in the window";

    ASSERT_TRUE(PassUntilFirstLogo());
    RunFramePass();  // one more frame drawn and presented at full strength
    EXPECT_EQ(pRenderer->CountDrawsSkipped(), 0u) << pRenderer->GetLastError();

    // The window's pixels: most of the screen is the picture's grey (0x40),
    // the rest its white edges; nothing of it is black.
    const u32 uWidth = 1280;
    const u32 uHeight = 720;
    int iGrey = 0;
    int iWhite = 0;
    int iSamples = 0;
    for (u32 y = uHeight / 8; y < uHeight * 7 / 8; y += 37) {
        for (u32 x = uWidth / 8; x < uWidth * 7 / 8; x += 41) {
            u32 uPixel = 0;
            ASSERT_TRUE(pRenderer->ReadWindowPixel(x, y, &uPixel)) << x << ", " << y;
            iGrey += Near(uPixel, 0x40, 12) ? 1 : 0;
            iWhite += Near(uPixel, 0xFF, 40) ? 1 : 0;
            ++iSamples;
        }
    }
    EXPECT_GT(iGrey, iSamples * 3 / 4) << iGrey << " grey of " << iSamples;
    EXPECT_EQ(iGrey + iWhite, iSamples) << "every sample is the picture's grey or its edge";
}

}  // namespace
