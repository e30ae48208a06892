// Scene drawing: the depth bands, their order within a band, the caption's
// pulse, the blank frame of a pause and the texture-stage states.
#include "scene_fixture.h"

#include "graphics/render_host.h"
#include "platform/device.h"

namespace advscene {
namespace {

using SceneDrawTest = AdvSceneTest;

// Checks scene drawing at three levels: plain functions for the depth bands and the caption's
// alpha, the character comparator on bare records, and the device states around DrawCharacters.
// The comparator test uses the fixture but never opens a scene; the last test opens one and puts
// in its own character record. A band is a half-open range of positions, so {19, 24} covers 19 to
// 23, and the band index gives the drawing order, not the order of the positions.
TEST(SceneDepth, BandsInDrawingOrderLeavePositions28To30Out)
{
    const s32 expected[ADV_DEPTH_BANDS][2] = {{19, 24}, {0, 5}, {24, 28}, {15, 19}, {5, 10}, {10, 15}, {31, 34}};
    s32 aCover[40] = {};
    for (s32 b = 0; b < ADV_DEPTH_BANDS; ++b) {
        s32 lo = -1, hi = -1;
        ASSERT_TRUE(GetAdvDepthBand(b, &lo, &hi));
        EXPECT_EQ(lo, expected[b][0]);
        EXPECT_EQ(hi, expected[b][1]);
        for (s32 p = lo; p < hi; ++p) ++aCover[p];
    }
    // Index 7 is one past the last band, and null outputs must be accepted when the index is
    // refused.
    EXPECT_FALSE(GetAdvDepthBand(7, nullptr, nullptr));
    for (s32 p = 0; p < 40; ++p) EXPECT_EQ(aCover[p], (p >= 28 && p <= 30) || p >= 34 ? 0 : 1) << p;
}

TEST(SceneDepth, CaptionPulsesOver150Frames)
{
    EXPECT_FLOAT_EQ(AdvCaptionAlpha(0), 0.0f);
    EXPECT_NEAR(AdvCaptionAlpha(75), 0.5f, 1e-6f);
    EXPECT_NEAR(AdvCaptionAlpha(150), 0.0f, 1e-6f);
    // A half sine at half height: sin(pi * 25 / 150) * 0.5 = 0.25.
    EXPECT_NEAR(AdvCaptionAlpha(25), std::sin(3.14159265f / 6.0f) * 0.5f, 1e-6f);
}

TEST_F(SceneDrawTest, CharactersSortByWidthThenPositionByReference)
{
    CAdvCharacter a{}, b{}, c{};
    a.Clear();
    b.Clear();
    c.Clear();
    a.nPlacement = 3;
    b.nPlacement = 1;
    c.nPlacement = 1;
    const bool ab = CompareCharacterDepth(&a, &b);
    const bool ba = CompareCharacterDepth(&b, &a);
    // The widths are not assumed: if equal, the lower placement comes first, otherwise the smaller
    // width does.
    if (a.GetPlacementWidth() == b.GetPlacementWidth()) {
        EXPECT_FALSE(ab);
        EXPECT_TRUE(ba);
    } else {
        EXPECT_EQ(ab, a.GetPlacementWidth() < b.GetPlacementWidth());
    }
    EXPECT_FALSE(CompareCharacterDepth(&b, &c));
    EXPECT_FALSE(CompareCharacterDepth(&c, &b));
    a.Release();
    b.Release();
    c.Release();
}

TEST_F(SceneDrawTest, StageStatesAreRestoredAroundCharacters)
{
    Open({"{C6:1000}"});
    CAdvScript& s = *m_pScene;
    plat::Device* pDevice = GetRenderDevice();
    ASSERT_NE(pDevice, nullptr);
    // Non-zero values, since uOp and uIndex start at 0 and a read that wrote nothing must not
    // pass.
    pDevice->SetTextureStageState(0, plat::TSS_COLOR_OP, 7);
    pDevice->SetTextureStageState(0, plat::TSS_TEX_COORD_INDEX, 2);
    // A scene with a character record: the states it found come back.
    s.pCharacters = new CAdvCharacter[1];
    s.pCharacters[0].Clear();
    s.nCharacters = 1;
    s.pCharacters[0].bShown = 1;
    s.pCharacters[0].nPlacement = 20;
    s.DrawCharacters();
    u32 uOp = 0, uIndex = 0;
    pDevice->GetTextureStageState(0, plat::TSS_COLOR_OP, &uOp);
    pDevice->GetTextureStageState(0, plat::TSS_TEX_COORD_INDEX, &uIndex);
    EXPECT_EQ(uOp, 7u);
    EXPECT_EQ(uIndex, 2u);
}

}  // namespace
}  // namespace advscene
