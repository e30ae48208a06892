// The global fade and the cross-fade: stepping, starts in either direction,
// packed colours, the rectangle and the captured picture, the story-scene
// switch and the cross-fade target's life.
#include "fx_fixture.h"

#include <cmath>

#include "graphics/crecoverresourcemanager.h"

namespace {

// Sets up the one global fade anew for each test. Tests change it through the free functions and
// look at its fields through the const reference from Fade, while the draws are read back from the
// recorded vertex data.
class FadeTest : public FxTest {
protected:
    void SetUp() override
    {
        FxTest::SetUp();
        InitFadeSystem();
        // Drops what was recorded up to here, so that tests count their own draws.
        NewDraws();
    }
    static const FadeSystem& Fade() { return GetFadeSystem(); }
    // Colour of the first vertex of a rectangle draw.
    static RectVertex RectOf(const plat::DrawRecord& d) { return RingAt<RectVertex>(d.aStreams[0].uOffset); }
};

TEST_F(FadeTest, AFadeOutReachesFullCoverAfterItsDurationAndStaysCovered)
{
    ASSERT_TRUE(FadeOutBlack(30.0f, 1.0f));
    EXPECT_TRUE(IsFading());
    EXPECT_TRUE(IsFadingOut());
    for (s32 i = 0; i < 29; ++i) UpdateFade(1.0f);
    EXPECT_FALSE(IsFadeOutEnd()) << Fade().fAlpha;
    // Thirty rounded steps add up with a small error, hence the tolerance.
    EXPECT_NEAR(Fade().fAlpha, 29.0f / 30.0f, 1e-5f);
    UpdateFade(1.0f);
    // Going idle takes an alpha past 1. This relies on the rounding of 1 / 30 carrying the sum
    // over it; the steps of 1 / 4 further down are exact and need one more update.
    EXPECT_TRUE(IsFadeIdle());
    EXPECT_EQ(Fade().fAlpha, 1.0f);
    EXPECT_TRUE(IsFadeOutEnd());
    EXPECT_FALSE(IsFading());
    // An idle fade keeps the screen covered.
    for (s32 i = 0; i < 5; ++i) UpdateFade(1.0f);
    EXPECT_EQ(Fade().fAlpha, 1.0f);
    EXPECT_TRUE(IsFadeOutEnd());

    // A fade-in uncovers it the same way.
    FadeInBlack(4.0f, 1.0f);
    EXPECT_TRUE(IsFadingIn());
    // A fade-in starts at alpha 1, so the screen stays covered when it begins.
    EXPECT_FALSE(IsFadeInEnd());
    for (s32 i = 0; i < 4; ++i) UpdateFade(1.0f);
    EXPECT_EQ(Fade().fAlpha, 0.0f);
    EXPECT_TRUE(IsFadingIn()) << "exactly 0 is not below it";
    EXPECT_TRUE(IsFadeInEnd());
    UpdateFade(1.0f);
    EXPECT_TRUE(IsFadeIdle());
    EXPECT_EQ(Fade().fAlpha, 0.0f);
}

TEST_F(FadeTest, AStartInTheRunningDirectionIsIgnoredAndTheOtherRestartsFromTheFarEnd)
{
    FadeOutBlack(10.0f, 1.0f);
    UpdateFade(2.0f);
    // Reports success although the running fade-out is kept. Duration, scale and colour all differ
    // from the first start to show that none is taken over.
    EXPECT_TRUE(FadeOutWhite(40.0f, 0.5f));
    EXPECT_EQ(Fade().fDuration, 10.0f);
    EXPECT_EQ(Fade().fAlphaScale, 1.0f);
    EXPECT_EQ(Fade().fRed, 0.0f) << "not even the colour changes";
    EXPECT_FLOAT_EQ(Fade().fAlpha, 0.2f);

    // The alpha jumps from 0.2 to 1 instead of turning round where it was. The step of 5 then
    // takes off 5 / 20, which leaves 0.75.
    EXPECT_TRUE(FadeInBlack(20.0f, 1.0f));
    EXPECT_EQ(Fade().fAlpha, 1.0f);
    UpdateFade(5.0f);
    EXPECT_FLOAT_EQ(Fade().fAlpha, 0.75f);
    FadeInWhite(1.0f, 1.0f);
    EXPECT_FLOAT_EQ(Fade().fAlpha, 0.75f);
    EXPECT_EQ(Fade().fDuration, 20.0f);
    FadeOutBlack(10.0f, 1.0f);
    EXPECT_EQ(Fade().fAlpha, 0.0f);
    EXPECT_TRUE(IsFadingOut());
}

TEST_F(FadeTest, PackedColoursUseTheTopThreeBytes)
{
    struct Case {
        u32 uColor;
        f32 fRed, fGreen, fBlue;
    };
    // Red is the highest byte, then green, then blue, divided by 255: 0x33 is 51, and 51 / 255 =
    // 0.2.
    const Case cases[] = {
        {0xFF000080u, 1.0f, 0.0f, 0.0f},  // the low byte has no effect
        {0x00FF00FFu, 0.0f, 1.0f, 0.0f},
        {0x000033FFu, 0.0f, 0.0f, 0.2f},
        {0x80402000u, 128.0f / 255.0f, 64.0f / 255.0f, 32.0f / 255.0f},
    };
    for (const Case& c : cases) {
        // The case before leaves a fade-in running, so the state is cleared first.
        ClearFade();
        // With duration 0 a single update brings full cover, so the rectangle is drawn with alpha
        // 1. The low byte of the colour does not act as an alpha.
        FadeOutColor(0.0f, c.uColor, 1.0f);
        UpdateFade(1.0f);
        DrawFade();
        std::vector<plat::DrawRecord> d = NewDraws();
        ASSERT_EQ(d.size(), 1u) << std::hex << c.uColor;
        const RectVertex v = RectOf(d[0]);
        EXPECT_FLOAT_EQ(v.fRed, c.fRed) << std::hex << c.uColor;
        EXPECT_FLOAT_EQ(v.fGreen, c.fGreen) << std::hex << c.uColor;
        EXPECT_FLOAT_EQ(v.fBlue, c.fBlue) << std::hex << c.uColor;
        EXPECT_EQ(v.fAlpha, 1.0f);

        // Runs the other way, so it is accepted and stores the colour anew.
        FadeInColor(10.0f, c.uColor, 1.0f);
        EXPECT_FLOAT_EQ(Fade().fRed, c.fRed);
        EXPECT_FLOAT_EQ(Fade().fGreen, c.fGreen);
        EXPECT_FLOAT_EQ(Fade().fBlue, c.fBlue);
    }
}

TEST_F(FadeTest, DurationsOfZeroOrLessCompleteAtTheNextUpdate)
{
    for (f32 fDuration : {0.0f, -3.0f, NAN}) {
        ClearFade();
        FadeOutBlack(fDuration, 1.0f);
        EXPECT_EQ(Fade().fAlpha, 0.0f) << "the start itself moves nothing";
        // The length of the step does not matter here: without a usable duration, half a unit
        // finishes the fade too.
        UpdateFade(0.5f);
        EXPECT_TRUE(IsFadeIdle()) << fDuration;
        EXPECT_EQ(Fade().fAlpha, 1.0f) << fDuration;
        FadeInWhite(fDuration, 1.0f);
        UpdateFade(0.5f);
        EXPECT_TRUE(IsFadeIdle()) << fDuration;
        EXPECT_EQ(Fade().fAlpha, 0.0f) << fDuration;
    }
}

TEST_F(FadeTest, StepsOfZeroOrLessAndADisabledFadeMoveNothing)
{
    FadeOutBlack(10.0f, 1.0f);
    // A NaN step must be dropped as well, since added to the alpha it would make that NaN for
    // good.
    for (f32 fDt : {0.0f, -1.0f, NAN}) UpdateFade(fDt);
    EXPECT_EQ(Fade().fAlpha, 0.0f);
    UpdateFade(1.0f);
    EXPECT_FLOAT_EQ(Fade().fAlpha, 0.1f);

    // Disables the fade but leaves its alpha at 0.1. That alpha alone would be enough to draw, so
    // the empty list below comes from the disabling.
    ReleaseFadeSystem();
    UpdateFade(1.0f);
    EXPECT_FLOAT_EQ(Fade().fAlpha, 0.1f);
    DrawFade();
    EXPECT_TRUE(NewDraws().empty());
}

TEST_F(FadeTest, TheRectangleCoversTheScreenWithAlphaTimesScale)
{
    // A mode other than alpha blending, to show that the draw sets its own.
    SetRenderMode(RENDER_MODE_ADD);
    DrawFade();
    EXPECT_TRUE(NewDraws().empty()) << "alpha 0 draws nothing";

    FadeOutWhite(4.0f, 0.5f);
    UpdateFade(1.0f);
    DrawFade();
    const std::vector<plat::DrawRecord> d = NewDraws();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_TRUE(d[0].Ok()) << d[0].pszError;
    EXPECT_EQ(d[0].auRenderTargets[0], FrameSerial());
    EXPECT_EQ(d[0].aStreams[0].uStride, sizeof(RectVertex));
    // Screen fractions 0..1 become clip space -1..1 at depth 1.
    const f32 afX[4] = {-1.0f, 1.0f, -1.0f, 1.0f};
    const f32 afY[4] = {1.0f, 1.0f, -1.0f, -1.0f};
    for (u32 i = 0; i < 4; ++i) {
        const RectVertex v = RingAt<RectVertex>(d[0].aStreams[0].uOffset + i * sizeof(RectVertex));
        EXPECT_EQ(v.fX, afX[i]) << i;
        EXPECT_EQ(v.fY, afY[i]) << i;
        EXPECT_EQ(v.fZ, 1.0f);
        EXPECT_EQ(v.fRed, 1.0f);
        // Alpha 1 / 4 times the scale 0.5.
        EXPECT_FLOAT_EQ(v.fAlpha, 0.125f);
    }
    // Alpha blending (render mode 0) for the draw, then render mode 3.
    EXPECT_EQ(d[0].RenderState(plat::RS_SRC_BLEND), u32(plat::BLEND_SRC_ALPHA));
    EXPECT_EQ(d[0].RenderState(plat::RS_DEST_BLEND), u32(plat::BLEND_INV_SRC_ALPHA));
    EXPECT_EQ(Get2DDrawType(), 1);
    EXPECT_EQ(GetRenderMode(), RENDER_MODE_REPLACE);
}

TEST_F(FadeTest, ACrossFadeCapturesInItsFirstFrameAndDrawsTheOldPictureFromTheSecond)
{
    const CTexture& tex = Fade().CrossFadeTex;
    ASSERT_NE(EntrySurfaceSerial(tex), 0u);
    EXPECT_EQ(tex.GetWidth(0), TEST_SCREEN_WIDTH);
    EXPECT_EQ(tex.GetHeight(0), TEST_SCREEN_HEIGHT);

    // Runs as a fade-in: the alpha starts at 1 and falls to 0 while the old picture gives way to
    // the new one.
    ASSERT_TRUE(StartCrossFade(2.0f, 0.5f));
    // Code that waits on IsFading does not wait for a cross-fade, although IsFadingIn is true
    // during it.
    EXPECT_FALSE(IsFading()) << "a cross-fade is not a fade";
    EXPECT_TRUE(IsFadingIn());
    DrawFade();
    EXPECT_TRUE(NewDraws().empty()) << "no rectangle during a cross-fade";

    DrawCrossFade();
    std::vector<plat::DrawRecord> d = NewDraws();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].auRenderTargets[0], EntrySurfaceSerial(tex)) << "the first frame only captures";
    // The capture reads the offscreen picture and writes it into the cross-fade's own texture.
    EXPECT_EQ(d[0].Texture(0), SerialOf(m_Offscreen.pTexture));
    EXPECT_TRUE(Fade().bCrossFadeCaptured);

    UpdateFade(1.0f);
    DrawCrossFade();
    d = NewDraws();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_TRUE(d[0].Ok()) << d[0].pszError;
    EXPECT_EQ(d[0].auRenderTargets[0], FrameSerial());
    EXPECT_EQ(d[0].Texture(0), EntryTextureSerial(tex));
    // The picture has to cover the frame whatever depths are in it, and must not leave depths of
    // its own.
    EXPECT_EQ(d[0].RenderState(plat::RS_DEPTH_FUNC), u32(plat::CMP_ALWAYS));
    EXPECT_EQ(d[0].RenderState(plat::RS_DEPTH_WRITE_ENABLE), 0u);
    const SpriteVertex v = RingAt<SpriteVertex>(d[0].aStreams[0].uOffset);
    EXPECT_EQ(v.fRed, 1.0f);
    EXPECT_EQ(v.fBlue, 1.0f);
    EXPECT_FLOAT_EQ(v.fAlpha, 0.25f) << "alpha 0.5 x scale 0.5";
    EXPECT_EQ(GetRenderMode(), RENDER_MODE_REPLACE);
    // The depth function and depth writing are set again after the draw.
    EXPECT_EQ(GetZFunc(), 3);
    EXPECT_EQ(GetRenderStateCache().iZWrite, 1);

    // Ended at alpha 0: nothing more. A plain fade clears the flag and its rectangle draws again.
    UpdateFade(1.0f);
    // The update before this one reached exactly 0; this one passes it and makes the fade idle.
    UpdateFade(1.0f);
    EXPECT_TRUE(IsFadeIdle());
    // The end of a cross-fade leaves the flag set. The start of a plain fade clears it.
    EXPECT_EQ(Fade().iCrossFade, 1);
    DrawCrossFade();
    EXPECT_TRUE(NewDraws().empty());
    FadeOutBlack(2.0f, 1.0f);
    UpdateFade(1.0f);
    EXPECT_EQ(Fade().iCrossFade, 0);
    DrawCrossFade();
    DrawFade();
    d = NewDraws();
    // The cross-fade adds nothing, so the one draw is the rectangle, which the vertex size
    // confirms.
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].aStreams[0].uStride, sizeof(RectVertex));
}

TEST_F(FadeTest, ARestartedCrossFadeCapturesAgain)
{
    StartCrossFade(10.0f, 1.0f);
    DrawCrossFade();
    DrawCrossFade();
    // Two draws but one capture; the second draw went to the frame.
    ASSERT_EQ(Into(NewDraws(), EntrySurfaceSerial(Fade().CrossFadeTex)).size(), 1u);
    // Unlike a plain fade, a cross-fade is not ignored while one runs in the same direction: the
    // alpha goes back to 1 and a new picture is taken.
    StartCrossFade(10.0f, 1.0f);
    EXPECT_EQ(Fade().fAlpha, 1.0f);
    DrawCrossFade();
    EXPECT_EQ(Into(NewDraws(), EntrySurfaceSerial(Fade().CrossFadeTex)).size(), 1u);
}

TEST_F(FadeTest, WithoutATargetTheCaptureIsRefusedQuietly)
{
    ReleaseFadeSystem();
    // The release above makes InitFadeSystem allocate a target again, and that allocation fails.
    // The texture still gets its entry, with a null pointer in it.
    Checked()->FailNextAllocations(1);
    InitFadeSystem();
    const CTexture& tex = Fade().CrossFadeTex;
    ASSERT_EQ(tex.GetCount(), 1);
    EXPECT_EQ(tex.GetEntry(0)->pTexture, nullptr);
    StartCrossFade(10.0f, 1.0f);
    // This would be the capturing frame. It draws nothing but still counts as done, so the next
    // call goes on to draw into the frame.
    DrawCrossFade();
    EXPECT_TRUE(NewDraws().empty());
    DrawCrossFade();
    const std::vector<plat::DrawRecord> d = NewDraws();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].auRenderTargets[0], FrameSerial());
}

TEST_F(FadeTest, TheTargetIsRecoverableAndMadeOnceAcrossRepeatedStarts)
{
    CRecoverResourceManager& m = GetRecoverResourceManager();
    // Already includes the target made in the setup, which is why the count is one lower after the
    // release at the end.
    const size_t uBefore = m.GetEntries().size();
    InitFadeSystem();  // again, without a release
    EXPECT_EQ(m.GetEntries().size(), uBefore) << "the first target was released";
    ASSERT_EQ(ReleaseRecoverableResources(), 0);
    // Releasing for recovery frees the texture but keeps the entry, so it can be filled again.
    EXPECT_EQ(Fade().CrossFadeTex.GetEntry(0)->pTexture, nullptr);
    ASSERT_EQ(RecreateRecoverableResources(), 0);
    EXPECT_EQ(Fade().CrossFadeTex.GetWidth(0), TEST_SCREEN_WIDTH);
    ReleaseFadeSystem();
    EXPECT_EQ(m.GetEntries().size(), uBefore - 1);
    EXPECT_FALSE(Fade().bEnabled);
}

TEST_F(FadeTest, TheStorySceneSwitchIsClearedByTheStart)
{
    EXPECT_TRUE(IsAdvSceneIdle());
    SetAdvSceneIdle(false);
    EXPECT_FALSE(IsAdvSceneIdle());
    // Has to set the switch back to idle, because it was left false just before.
    InitFadeSystem();
    EXPECT_TRUE(IsAdvSceneIdle());
    SetAdvSceneIdle(false);
    SetAdvSceneIdle(true);
    EXPECT_TRUE(IsAdvSceneIdle());
}

}  // namespace
