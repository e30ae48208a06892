// The impact blur: starting, the opacity and its end, the spread of the
// copies, capturing once or every frame, the draw states and the target.
#include "fx_fixture.h"

#include <cmath>

#include "graphics/crecoverresourcemanager.h"
#include "graphics/prim_drawer.h"

namespace {

// Runs the tests on the one blur that GetBlur returns. That object outlives a test, so the setup
// calls Init, which also stops a blur left running by an earlier test.
class BlurTest : public FxTest {
protected:
    void SetUp() override
    {
        FxTest::SetUp();
        GetBlur().Init();
        // Has to come after Init, which clears the colour.
        GetBlur().SetColor(nullptr);
        // Throws away the draws recorded so far, so that the counts in a test cover its own draws.
        NewDraws();
    }
    static CBlur& Blur() { return GetBlur(); }
    // Scale of each copy drawn into the frame: the world matrix's diagonal
    // (view and projection are the identity).
    static std::vector<f32> CopyScales(const std::vector<plat::DrawRecord>& draws)
    {
        std::vector<f32> out;
        // Into keeps the draws whose target is the frame. A capture goes into the blur's own
        // texture and is therefore not taken for a copy.
        for (const plat::DrawRecord& d : Into(draws, FrameSerial())) out.push_back(d.VsConstant(FX_VS_REG_WVP)[0]);
        return out;
    }
};

TEST_F(BlurTest, AStartIsRefusedWhileABlurRuns)
{
    // The arguments are duration, spread, opacity, base scale, number of copies, and whether to
    // capture in each frame (1) or once (0).
    ASSERT_TRUE(Blur().Start(15.0f, 0.2f, 0.45f, 1.0f, 3, 0));
    EXPECT_TRUE(Blur().IsActive());
    // Differs from the running blur in duration, opacity and passes, so a refused start that still
    // stored one of them would show below.
    EXPECT_FALSE(Blur().Start(65.0f, 0.35f, 0.2f, 1.0f, 6, 1));
    EXPECT_EQ(Blur().GetDuration(), 15.0f);
    EXPECT_EQ(Blur().GetPasses(), 3);
    EXPECT_FLOAT_EQ(Blur().GetAlpha(), 0.45f);
    Blur().Stop();
    EXPECT_FALSE(Blur().IsActive());
    EXPECT_TRUE(Blur().Start(65.0f, 0.35f, 0.2f, 1.0f, 6, 1));
    EXPECT_EQ(Blur().GetPasses(), 6);
}

TEST_F(BlurTest, TheOpacityFallsOnceAnUpdateAndTheBlurEndsBelowZero)
{
    // The opacity drops by opacity over duration at each update: 0.5 / 4 = 0.125. These values are
    // exact in binary, which allows the plain comparison below.
    ASSERT_TRUE(Blur().Start(4.0f, 0.2f, 0.5f, 1.0f, 1, 0));
    for (s32 i = 1; i <= 4; ++i) {
        Blur().Update(3.0f);  // the step moves the time, not the opacity
        // The fourth update lands on exactly 0 and the blur is still active, because it ends below
        // 0 and not at it.
        EXPECT_EQ(Blur().GetAlpha(), 0.5f - 0.125f * f32(i)) << i;
        EXPECT_TRUE(Blur().IsActive()) << i;
    }
    // Four steps of 3 make 12, well past the duration of 4: elapsed time does not end a blur.
    EXPECT_EQ(Blur().GetElapsed(), 12.0f);
    // The fifth update takes the opacity to -0.125 and ends the blur. Its step still counts, which
    // makes the elapsed time 15.
    Blur().Update(3.0f);
    EXPECT_FALSE(Blur().IsActive());
    Blur().Update(3.0f);
    EXPECT_EQ(Blur().GetElapsed(), 15.0f) << "an ended blur no longer updates";
    Blur().Draw();
    EXPECT_TRUE(NewDraws().empty());
}

TEST_F(BlurTest, BlursThatCannotFadeEndAtTheirFirstUpdateAndDrawSanely)
{
    struct Case {
        f32 fDuration, fAlpha;
    };
    // Dividing by a duration of 0 gives no usable step, and an opacity of 0 gives a step of 0 that
    // would never bring it below 0. Such a blur would stay active and refuse later starts.
    const Case cases[] = {{0.0f, 0.45f}, {0.0f, 0.0f}, {-5.0f, 0.45f}, {10.0f, 0.0f}, {10.0f, -1.0f}};
    for (const Case& c : cases) {
        // Also relies on the case before having ended, since a running blur refuses a start.
        ASSERT_TRUE(Blur().Start(c.fDuration, 0.3f, c.fAlpha, 1.0f, 3, 0)) << c.fDuration << " " << c.fAlpha;
        // A negative duration is stored as 1, while 0 is kept as it is.
        EXPECT_EQ(Blur().GetDuration(), c.fDuration < 0.0f ? 1.0f : c.fDuration);
        // Drawn in the frame it starts: no copy gets a scale that is not a number.
        for (s32 i = 0; i < 3; ++i) {
            // With a duration of 0, elapsed over duration is 0 / 0 in the starting frame, which
            // must not reach the scale.
            EXPECT_FALSE(std::isnan(Blur().GetCopyScale(i))) << c.fDuration << " " << c.fAlpha << " copy " << i;
        }
        Blur().Update(1.0f);
        EXPECT_FALSE(Blur().IsActive()) << c.fDuration << " " << c.fAlpha;
    }
}

TEST_F(BlurTest, CopiesSpreadAlongHalfASineAndReturnToTheBase)
{
    ASSERT_TRUE(Blur().Start(10.0f, 0.3f, 1.0f, 1.5f, 3, 0));
    Blur().Draw();
    std::vector<f32> scales = CopyScales(NewDraws());
    ASSERT_EQ(scales.size(), 3u);
    for (f32 f : scales) EXPECT_EQ(f, 1.5f) << "no spread at the start";

    // Half-way through the duration (the steps move the time, not the opacity).
    Blur().Update(2.5f);
    // Elapsed is now 5 of 10, the peak of the half sine.
    Blur().Update(2.5f);
    Blur().Draw();
    scales = CopyScales(NewDraws());
    ASSERT_EQ(scales.size(), 3u);
    EXPECT_FLOAT_EQ(scales[0], 1.5f);
    // Copy i is larger than the base by spread * i / copies * sine: 1.5 + 0.3 * 1 / 3 = 1.6, and
    // 1.7 for the next. Copy 0 keeps the base scale.
    EXPECT_FLOAT_EQ(scales[1], 1.6f);
    EXPECT_FLOAT_EQ(scales[2], 1.7f);

    Blur().Update(2.5f);
    // Elapsed reaches the full duration, but four updates have taken just 0.4 off the opacity, so
    // the blur is still active and draws.
    Blur().Update(2.5f);
    Blur().Draw();
    scales = CopyScales(NewDraws());
    ASSERT_EQ(scales.size(), 3u);
    // Compared with a tolerance because the sine of a rounded pi is not exactly 0.
    EXPECT_NEAR(scales[2], 1.5f, 1e-6f) << "back at the base at the end";

    // Passes of 0 or less draw one copy.
    Blur().Stop();
    Blur().Start(10.0f, 0.3f, 1.0f, 1.0f, -4, 0);
    Blur().Draw();
    EXPECT_EQ(CopyScales(NewDraws()).size(), 1u);
}

TEST_F(BlurTest, ThePictureIsCapturedOnceOrEveryFrame)
{
    const u32 uTarget = EntrySurfaceSerial(Blur().GetTexture());
    ASSERT_NE(uTarget, 0u);
    Blur().Start(10.0f, 0.3f, 1.0f, 1.0f, 2, 0);
    EXPECT_FALSE(Blur().IsCaptured());
    Blur().Draw();
    Blur().Update(1.0f);
    Blur().Draw();
    std::vector<plat::DrawRecord> d = NewDraws();
    // One capture and two frames of two copies: 1 + 2 * 2 = 5.
    ASSERT_EQ(d.size(), 5u);
    EXPECT_EQ(d[0].auRenderTargets[0], uTarget) << "captured before the copies";
    EXPECT_EQ(Into(d, uTarget).size(), 1u);
    EXPECT_EQ(Into(d, FrameSerial()).size(), 4u);
    EXPECT_TRUE(Blur().IsCaptured());

    Blur().Stop();
    // The last argument is now 1, so both draws capture again: two captures beside the four
    // copies.
    Blur().Start(10.0f, 0.3f, 1.0f, 1.0f, 2, 1);
    Blur().Draw();
    Blur().Draw();
    d = NewDraws();
    EXPECT_EQ(Into(d, uTarget).size(), 2u);
    EXPECT_EQ(Into(d, FrameSerial()).size(), 4u);
}

TEST_F(BlurTest, CopiesAreTexturedScreenQuadsInTheBlurColour)
{
    // The alpha of 0.9 differs from the blur's 0.6, so the vertex check below can tell which one
    // was used.
    const f32 afColor[4] = {0.25f, 0.5f, 0.75f, 0.9f};
    Blur().SetColor(afColor);
    Blur().Start(10.0f, 0.3f, 0.6f, 1.0f, 1, 0);
    // Leaves a foreign render mode behind: the draw has to blend with alpha all the same and put
    // this mode back afterwards.
    SetRenderMode(RENDER_MODE_SUB);
    SetPrimKind(PRIM_KIND_QUADS);  // left by an earlier draw
    Blur().Draw();
    const std::vector<plat::DrawRecord> d = Into(NewDraws(), FrameSerial());
    ASSERT_EQ(d.size(), 1u);
    EXPECT_TRUE(d[0].Ok()) << d[0].pszError;
    EXPECT_EQ(d[0].ePrimitive, plat::PRIM_TRIANGLE_STRIP);
    EXPECT_EQ(d[0].aStreams[0].uStride, GetPrimVertexStride(PRIM_VERTEX_TEX));
    EXPECT_EQ(d[0].Texture(0), EntryTextureSerial(Blur().GetTexture()));
    EXPECT_EQ(d[0].RenderState(plat::RS_CULL_MODE), u32(plat::CULL_CCW));
    EXPECT_EQ(d[0].RenderState(plat::RS_ALPHA_TEST_ENABLE), 0u);
    EXPECT_EQ(d[0].RenderState(plat::RS_DEST_BLEND), u32(plat::BLEND_INV_SRC_ALPHA)) << "alpha blending";
    struct Corner {
        f32 fX, fY;
        u16 uU, uV;
    };
    // Strip order: right top, right bottom, left top, left bottom. The texture's v runs downwards,
    // so the top corners have v 0.
    const Corner corners[4] = {{1, 1, 0x3C00, 0}, {1, -1, 0x3C00, 0x3C00}, {-1, 1, 0, 0}, {-1, -1, 0, 0x3C00}};
    for (u32 i = 0; i < 4; ++i) {
        // A vertex takes 32 bytes: position in bytes 0 to 11, two 16-bit texture coordinates in 12
        // to 15, colour in 16 to 31.
        const u8* p = RingBytes(d[0].aStreams[0].uOffset + i * 32);
        f32 afPos[3], afCol[4];
        u16 auUv[2];
        std::memcpy(afPos, p, sizeof(afPos));
        std::memcpy(auUv, p + 12, sizeof(auUv));
        std::memcpy(afCol, p + 16, sizeof(afCol));
        EXPECT_EQ(afPos[0], corners[i].fX) << i;
        EXPECT_EQ(afPos[1], corners[i].fY) << i;
        EXPECT_EQ(afPos[2], 0.0f) << i;
        EXPECT_EQ(auUv[0], corners[i].uU) << i;
        EXPECT_EQ(auUv[1], corners[i].uV) << i;
        EXPECT_EQ(afCol[0], 0.25f);
        EXPECT_EQ(afCol[1], 0.5f);
        EXPECT_EQ(afCol[2], 0.75f);
        EXPECT_FLOAT_EQ(afCol[3], 0.6f) << "the blur's own alpha, not the colour's";
    }
    EXPECT_EQ(GetRenderMode(), RENDER_MODE_SUB) << "restored";
    EXPECT_EQ(GetRenderStateCache().iCullMode, 1);
}

TEST_F(BlurTest, InitClearsTheColourAndReleaseEverything)
{
    Blur().Start(10.0f, 0.3f, 1.0f, 1.0f, 1, 0);
    // Called while a blur runs, and stops it.
    Blur().Init();
    EXPECT_FALSE(Blur().IsActive());
    Blur().Start(10.0f, 0.3f, 1.0f, 1.0f, 1, 0);
    Blur().Draw();
    const std::vector<plat::DrawRecord> d = Into(NewDraws(), FrameSerial());
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(RingAt<f32>(d[0].aStreams[0].uOffset + 16), 0.0f) << "red 0 until a colour is set";

    Blur().Release();
    EXPECT_EQ(Blur().GetTexture().GetCount(), 0);
    EXPECT_FALSE(Blur().IsActive());
    EXPECT_EQ(Blur().GetPasses(), 0);
}

TEST_F(BlurTest, TheTargetIsRecoverableAndARepeatedInitKeepsOne)
{
    CRecoverResourceManager& m = GetRecoverResourceManager();
    // The setup has already registered one target, so a second Init must not add another entry.
    const size_t uBefore = m.GetEntries().size();
    Blur().Init();
    EXPECT_EQ(m.GetEntries().size(), uBefore);
    ASSERT_EQ(ReleaseRecoverableResources(), 0);
    EXPECT_EQ(Blur().GetTexture().GetEntry(0)->pTexture, nullptr);
    // Changed between release and recreation, because the new target takes its size from the
    // screen at that moment.
    SetBackBufferSize(640, 360);
    ASSERT_EQ(RecreateRecoverableResources(), 0);
    EXPECT_EQ(Blur().GetTexture().GetWidth(0), 640) << "made again at the new screen size";
    // Back to the size that the other tests expect.
    SetBackBufferSize(TEST_SCREEN_WIDTH, TEST_SCREEN_HEIGHT);
}

TEST_F(BlurTest, WithoutATargetTheCopiesStillDrawAndNothingIsReported)
{
    Blur().Release();
    // The setup's target is gone by now, so the failing allocation is the one Init makes for the
    // new target.
    Checked()->FailNextAllocations(1);
    Blur().Init();
    ASSERT_EQ(Blur().GetTexture().GetEntry(0)->pTexture, nullptr);
    Blur().SetColor(nullptr);
    Blur().Start(10.0f, 0.3f, 1.0f, 1.0f, 2, 1);
    Blur().Draw();
    const std::vector<plat::DrawRecord> d = NewDraws();
    // Capturing in each frame was asked for, yet just the two copies are drawn: without a target
    // the capture is left out.
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(Into(d, FrameSerial()).size(), 2u);
    // The flag is set even though nothing was captured.
    EXPECT_TRUE(Blur().IsCaptured());
}

}  // namespace
