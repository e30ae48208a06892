// Fades of an object's own: starts that finish at once, the shared step,
// disabling, and the rectangle drawn in the owner's order.
#include "fx_fixture.h"

#include <cmath>

#include "graphics/cfadeinst.h"

namespace {

using FadeInstTest = FxTest;

// StepFadeAlpha works on a state and an alpha passed by pointer, so it is tested with plain values
// and without the fixture.
TEST(FadeStep, MovesByStepOverDurationAndStopsAtTheEnds)
{
    struct Case {
        s32 iState;
        f32 fAlpha, fDuration, fDt;
        s32 iStateAfter;
        f32 fAlphaAfter;
    };
    // The alpha moves by step over duration: 0 + 1 / 4 = 0.25. A fade goes idle when it passes its
    // end and is then clamped, as 0.25 - 2 / 4 = -0.25 becomes 0. NaN fails ordered comparisons,
    // so it has to be caught together with durations of 0 or less.
    const Case cases[] = {
        {FADE_OUT, 0.0f, 4.0f, 1.0f, FADE_OUT, 0.25f},
        {FADE_OUT, 0.75f, 4.0f, 1.0f, FADE_OUT, 1.0f},   // exactly 1 is not past it
        {FADE_OUT, 1.0f, 4.0f, 1.0f, FADE_IDLE, 1.0f},
        {FADE_IN, 1.0f, 4.0f, 2.0f, FADE_IN, 0.5f},
        {FADE_IN, 0.25f, 4.0f, 2.0f, FADE_IDLE, 0.0f},
        {FADE_IN, 0.5f, 0.0f, 1.0f, FADE_IDLE, 0.0f},    // duration 0: at once
        {FADE_OUT, 0.5f, -2.0f, 1.0f, FADE_IDLE, 1.0f},
        {FADE_IN, 0.5f, NAN, 1.0f, FADE_IDLE, 0.0f},
        {FADE_IDLE, 0.5f, 4.0f, 1.0f, FADE_IDLE, 0.5f},  // idle keeps its alpha
        {7, 0.5f, 0.0f, 1.0f, 7, 0.5f},                  // no such state: left alone
    };
    for (const Case& c : cases) {
        s32 iState = c.iState;
        f32 fAlpha = c.fAlpha;
        StepFadeAlpha(&iState, &fAlpha, c.fDuration, c.fDt);
        EXPECT_EQ(iState, c.iStateAfter) << c.iState << " " << c.fAlpha << " " << c.fDuration;
        EXPECT_FLOAT_EQ(fAlpha, c.fAlphaAfter) << c.iState << " " << c.fAlpha << " " << c.fDuration;
    }
}

TEST(FadeInst, StartsWithoutDurationFinishAtOnceAndOthersRunFromTheFarEnd)
{
    CFadeInst f;
    // An instance does nothing until Init enables it.
    EXPECT_FALSE(f.IsEnabled());
    f.Init();
    EXPECT_TRUE(f.IsIdle());
    EXPECT_EQ(f.GetAlphaScale(), 1.0f);

    // Without a duration the start itself sets the final alpha and stays idle; no update is
    // needed.
    EXPECT_TRUE(f.FadeOutWhite(0.0f, 1.0f));
    EXPECT_TRUE(f.IsIdle());
    EXPECT_EQ(f.GetAlpha(), 1.0f);
    EXPECT_TRUE(f.IsFadeOutEnd());
    EXPECT_TRUE(f.FadeInBlack(-1.0f, 1.0f));
    EXPECT_TRUE(f.IsIdle());
    EXPECT_EQ(f.GetAlpha(), 0.0f);

    f.FadeOutBlack(10.0f, 0.5f);
    EXPECT_TRUE(f.IsFadingOut());
    EXPECT_EQ(f.GetAlpha(), 0.0f);
    EXPECT_FALSE(f.IsFadeOutEnd());
    f.Update(4.0f);
    // 4 / 10 of the way. The getter returns the alpha before the scale of 0.5 is applied.
    EXPECT_FLOAT_EQ(f.GetAlpha(), 0.4f);
    // The same direction again changes nothing, not even with duration 0.
    EXPECT_TRUE(f.FadeOutWhite(0.0f, 1.0f));
    EXPECT_TRUE(f.IsFadingOut());
    EXPECT_FLOAT_EQ(f.GetAlpha(), 0.4f);
    EXPECT_EQ(f.GetDuration(), 10.0f);
    EXPECT_EQ(f.GetAlphaScale(), 0.5f);

    // The opposite direction is accepted while a fade runs, and the alpha jumps from 0.4 to 1.
    f.FadeInWhite(2.0f, 1.0f);
    EXPECT_TRUE(f.IsFadingIn());
    EXPECT_EQ(f.GetAlpha(), 1.0f);
    f.Update(1.0f);
    f.Update(1.0f);
    // The second update reaches exactly 0 and the third passes it, which makes the fade idle.
    f.Update(1.0f);
    EXPECT_TRUE(f.IsIdle());
    EXPECT_EQ(f.GetAlpha(), 0.0f);
}

TEST(FadeInst, ADisabledInstanceKeepsItsAlpha)
{
    CFadeInst f;
    f.Init();
    f.FadeOutBlack(10.0f, 1.0f);
    f.Update(5.0f);
    // Stops the stepping but keeps state and alpha, so the update below changes nothing and the
    // fade still reports fading out.
    f.Disable();
    f.Update(5.0f);
    EXPECT_FLOAT_EQ(f.GetAlpha(), 0.5f);
    EXPECT_TRUE(f.IsFadingOut());
    f.Init();  // re-enabled from idle at 0; the colour stays
    EXPECT_TRUE(f.IsIdle());
    EXPECT_EQ(f.GetAlpha(), 0.0f);
}

TEST_F(FadeInstTest, DrawsItsRectangleOnlyWhileEnabledAndVisible)
{
    CFadeInst f;
    f.Init();
    f.Draw();
    EXPECT_TRUE(Draws().empty()) << "alpha 0";

    f.FadeOutWhite(4.0f, 0.5f);
    f.Update(2.0f);
    SetRenderMode(RENDER_MODE_SUB);
    f.Draw();
    std::vector<plat::DrawRecord> d = NewDraws();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_TRUE(d[0].Ok()) << d[0].pszError;
    const RectVertex v = RingAt<RectVertex>(d[0].aStreams[0].uOffset);
    EXPECT_EQ(v.fRed, 1.0f);
    EXPECT_EQ(v.fGreen, 1.0f);
    // Alpha 2 / 4 times the scale 0.5.
    EXPECT_FLOAT_EQ(v.fAlpha, 0.25f);
    EXPECT_EQ(d[0].RenderState(plat::RS_DEST_BLEND), u32(plat::BLEND_INV_SRC_ALPHA));
    // The draw leaves replace mode behind and does not bring back the mode set before it.
    EXPECT_EQ(GetRenderMode(), RENDER_MODE_REPLACE);

    f.Disable();
    f.Draw();
    EXPECT_TRUE(NewDraws().empty());
}

}  // namespace
