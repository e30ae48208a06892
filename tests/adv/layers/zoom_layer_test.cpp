// The zoom and shake layer: shake swings, periods, decay and directions;
// zoom runs, holds, cuts and resets; and what its drawing records.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "adv/adv_zoom_layer.h"
#include "graphics/fx/fx_fixture.h"
#include "system/cvsync.h"
#include "system/random_gen.h"

namespace {

// The frame step and the random generator are global. The step is set to 1 so that one Update is
// one frame, and the generator's state is saved and put back so that the seeds used here do not
// change what later tests draw.
class ZoomShake : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetElapsedFrames(1.0f);
        m_uSeed = GetRandomGen().GetState();
    }
    void TearDown() override
    {
        SetElapsedFrames(1.0f);
        GetRandomGen().SetState(m_uSeed);
    }
    // x or y of the offset after each of n updates.
    std::vector<f32> Swing(s32 n, bool bX)
    {
        std::vector<f32> out;
        for (s32 i = 0; i < n; ++i) {
            m_Layer.Update();
            // The offset is read after the update, so the starting offset of a shake is not in the
            // list. Tests that care about it read it before calling Swing.
            out.push_back(bX ? m_Layer.GetShakeOffsetRef().x : m_Layer.GetShakeOffsetRef().y);
        }
        return out;
    }
    AdvZoomLayer m_Layer;
    u32 m_uSeed = 0;
};

TEST_F(ZoomShake, PeriodTwoSwingsBetweenPlusAndMinusFourReversingEveryOtherFrame)
{
    struct Case {
        s32 iKind;
        bool bX;
    };
    for (const Case& c : {Case{ADV_SHAKE_VERTICAL, false}, Case{ADV_SHAKE_HORIZONTAL, true}}) {
        m_Layer.StartShake(c.iKind, ADV_SHAKE_AMPLITUDE, 8.0f, ADV_SHAKE_PERIOD, 0.0f);
        EXPECT_TRUE(m_Layer.IsShaking());
        EXPECT_EQ(bool(c.bX) ? m_Layer.GetShakeOffsetRef().x : m_Layer.GetShakeOffsetRef().y, 4.0f);
        // The first reversal comes on the first update, and after that the sign holds for two
        // updates at a time.
        EXPECT_EQ(Swing(8, c.bX), (std::vector<f32>{-4, -4, 4, 4, -4, -4, 4, 4})) << c.iKind;
        EXPECT_EQ(bool(c.bX) ? m_Layer.GetShakeOffsetRef().y : m_Layer.GetShakeOffsetRef().x, 0.0f);
        // The eighth update used up the last frame but still left an offset of 4. It takes one
        // more update to find no time left, clear the offset and end the shake.
        m_Layer.Update();  // no frames left
        EXPECT_FALSE(m_Layer.IsShaking());
        const Vector4& v = m_Layer.GetShakeOffsetRef();
        EXPECT_EQ(v.x, 0.0f);
        EXPECT_EQ(v.y, 0.0f);
        EXPECT_EQ(v.w, 1.0f);
    }
}

TEST_F(ZoomShake, PeriodZeroReversesEveryFrameAndDecayHalvesTheAmplitudeAtEachReversal)
{
    m_Layer.StartShake(ADV_SHAKE_VERTICAL, 4.0f, 4.0f, 0, 0.5f);
    // With period 0 each update reverses the sign and halves the amplitude: 4 becomes -2, then 1,
    // -0.5 and 0.25.
    EXPECT_EQ(Swing(4, false), (std::vector<f32>{-2, 1, -0.5f, 0.25f}));
    EXPECT_EQ(m_Layer.GetShakeAmp(), 0.25f);
    // A step of 3 frames uses up the time faster.
    m_Layer.StartShake(ADV_SHAKE_VERTICAL, 4.0f, 4.0f, 0, 0.0f);
    SetElapsedFrames(3.0f);
    // The time goes 4, 1, -2, so two updates still swing and the third finds none left. A larger
    // step does not add reversals: each update makes one.
    EXPECT_EQ(Swing(3, false), (std::vector<f32>{-4, 4, 0}));
    EXPECT_FALSE(m_Layer.IsShaking());
}

TEST_F(ZoomShake, DiagonalShakeHasTheAmplitudeAsLengthWithSignsFromTheGenerator)
{
    for (u32 uSeed : {0u, 1u, 7u, 12345u}) {
        GetRandomGen().SetState(uSeed);
        // A second generator with the same seed foretells the signs. The draws must be made in the
        // layer's order, x first and then y, with an even number meaning plus.
        RandomGen copy;
        copy.SetState(uSeed);
        const f32 fSx = (copy.GetPositiveInt() & 1) == 0 ? 1.0f : -1.0f;
        const f32 fSy = (copy.GetPositiveInt() & 1) == 0 ? 1.0f : -1.0f;
        m_Layer.StartShake(ADV_SHAKE_DIAGONAL, 4.0f, 10.0f, 2, 0.0f);
        // Each axis gets 4 / sqrt(2), about 2.83, so that the offset as a whole has length 4.
        const f32 fAxis = 4.0f / std::sqrt(2.0f);
        Vector4 v;
        m_Layer.GetShakeOffset(&v);
        EXPECT_FLOAT_EQ(v.x, fSx * fAxis) << uSeed;
        EXPECT_FLOAT_EQ(v.y, fSy * fAxis) << uSeed;
        EXPECT_EQ(v.z, 0.0f);
        m_Layer.Update();
        m_Layer.GetShakeOffset(&v);
        EXPECT_FLOAT_EQ(v.x, -fSx * fAxis) << "both axes reverse";
        EXPECT_FLOAT_EQ(v.y, -fSy * fAxis);
    }
}

TEST_F(ZoomShake, AShakeOfNoFramesEndsAtOnceAndAnUnknownKindDoesNotMove)
{
    m_Layer.StartShake(ADV_SHAKE_VERTICAL, 4.0f, 0.0f, 2, 0.0f);
    m_Layer.Update();
    EXPECT_FALSE(m_Layer.IsShaking());
    EXPECT_EQ(m_Layer.GetShakeOffsetRef().y, 0.0f);

    m_Layer.StartShake(9, 4.0f, 5.0f, 2, 0.0f);
    // An unknown kind still runs its time and counts as shaking; its offset simply stays at zero.
    EXPECT_TRUE(m_Layer.IsShaking());
    for (s32 i = 0; i < 3; ++i) {
        m_Layer.Update();
        const Vector4& v = m_Layer.GetShakeOffsetRef();
        EXPECT_EQ(v.x, 0.0f);
        EXPECT_EQ(v.y, 0.0f);
        EXPECT_EQ(v.w, 1.0f) << "an offset users add as a translation keeps w 1";
    }
}

TEST_F(ZoomShake, ZoomRunsToItsTargetHoldsAndIsCutFromTheOldTarget)
{
    // A zoom of 0 frames is not applied by the call itself. It counts as zooming at once and
    // reaches its target at the next Update.
    m_Layer.ZoomTo(2.0f, 0.0f);
    EXPECT_TRUE(m_Layer.IsZooming());
    m_Layer.Update();
    EXPECT_EQ(m_Layer.GetZoom(), 2.0f);
    EXPECT_EQ(m_Layer.GetZoomMode(), ADV_ZOOM_HOLD);
    for (s32 i = 0; i < 5; ++i) m_Layer.Update();
    EXPECT_EQ(m_Layer.GetZoom(), 2.0f) << "holds";
    EXPECT_TRUE(m_Layer.IsZooming()) << "and still draws";

    m_Layer.ZoomTo(4.0f, 8.0f);
    for (s32 i = 0; i < 2; ++i) m_Layer.Update();
    // Two of eight frames from 2 to 4 is a quarter of the way: 2 + 0.5 = 2.5.
    EXPECT_FLOAT_EQ(m_Layer.GetZoom(), 2.5f);
    // Cut while running: the new zoom starts from the old target, 4.
    m_Layer.ZoomTo(3.0f, 2.0f);
    EXPECT_EQ(m_Layer.GetZoom(), 4.0f);
    EXPECT_EQ(m_Layer.GetZoomFrom(), 4.0f);
    m_Layer.Update();
    EXPECT_FLOAT_EQ(m_Layer.GetZoom(), 3.5f);

    m_Layer.ZoomReset(2.0f);
    EXPECT_EQ(m_Layer.GetZoomMode(), ADV_ZOOM_RETURN);
    // Like ZoomTo, the reset jumps to the old target first: the factor goes from 3.5 to 3.0 and
    // runs back to 1 from there.
    EXPECT_EQ(m_Layer.GetZoom(), 3.0f);
    // A step longer than the 2 frames of the run must stop exactly at 1. A return ends idle,
    // whereas a zoom to a target ends in hold and goes on drawing.
    SetElapsedFrames(3.0f);
    m_Layer.Update();
    EXPECT_EQ(m_Layer.GetZoom(), 1.0f);
    EXPECT_EQ(m_Layer.GetZoomMode(), ADV_ZOOM_IDLE);
    EXPECT_FALSE(m_Layer.IsZooming());

    // A reset from idle runs from the last target (1.0) and draws meanwhile.
    SetElapsedFrames(1.0f);
    m_Layer.ZoomReset(2.0f);
    EXPECT_TRUE(m_Layer.IsZooming());
    m_Layer.Update();
    EXPECT_EQ(m_Layer.GetZoom(), 1.0f);
    m_Layer.Update();
    EXPECT_FALSE(m_Layer.IsZooming());
}

// The layer is set up on the device of FxTest, so Init comes after the base's SetUp and Release
// before its TearDown.
class ZoomDraw : public FxTest {
protected:
    void SetUp() override
    {
        FxTest::SetUp();
        SetElapsedFrames(1.0f);
        m_Layer.Init();
        // Drops the draws recorded during setup, so that the first NewDraws in a test returns that
        // test's own.
        NewDraws();
    }
    void TearDown() override
    {
        m_Layer.Release();
        FxTest::TearDown();
    }
    AdvZoomLayer m_Layer;
};

TEST_F(ZoomDraw, TheTargetHasTheScreenSizeAndNothingIsDrawnWhileIdle)
{
    const CTexture& tex = m_Layer.GetZoomTexture();
    ASSERT_EQ(tex.GetCount(), 1);
    EXPECT_TRUE(tex.IsRenderTarget());
    EXPECT_EQ(tex.GetWidth(0), TEST_SCREEN_WIDTH);
    EXPECT_EQ(tex.GetHeight(0), TEST_SCREEN_HEIGHT);
    m_Layer.Draw();
    EXPECT_TRUE(NewDraws().empty());
    // A second Init keeps one target.
    m_Layer.Init();
    EXPECT_EQ(m_Layer.GetZoomTexture().GetCount(), 1);
}

TEST_F(ZoomDraw, AFactorBelowOneDrawsABlackBackingBeforeTheImage)
{
    // This serial identifies the layer's own target. Comparing it with the texture of the sprite
    // draws shows that the captured scene is what gets drawn.
    const u32 uZoomTexture = EntryTextureSerial(m_Layer.GetZoomTexture());
    ASSERT_NE(uZoomTexture, 0u);

    m_Layer.ZoomTo(0.5f, 0.0f);
    m_Layer.Update();
    BindFrame();
    m_Layer.Draw();
    // Just the draws that went into the frame are kept, so work on other targets does not upset
    // the counts.
    std::vector<plat::DrawRecord> d = Into(NewDraws(), FrameSerial());
    ASSERT_EQ(d.size(), 2u);
    // The vertex stride tells the two kinds of draw apart: RectVertex for the plain backing and
    // SpriteVertex for the textured image.
    EXPECT_EQ(d[0].aStreams[0].uStride, sizeof(RectVertex)) << "the backing first";
    const RectVertex black = RingAt<RectVertex>(d[0].aStreams[0].uOffset);
    EXPECT_EQ(black.fRed, 0.0f);
    EXPECT_EQ(black.fGreen, 0.0f);
    EXPECT_EQ(black.fBlue, 0.0f);
    EXPECT_EQ(black.fAlpha, 1.0f);
    EXPECT_EQ(d[1].aStreams[0].uStride, sizeof(SpriteVertex));
    EXPECT_EQ(d[1].Texture(0), uZoomTexture) << "the captured scene";

    // Zoomed in: the image alone.
    m_Layer.ZoomTo(2.0f, 0.0f);
    m_Layer.Update();
    BindFrame();
    m_Layer.Draw();
    d = Into(NewDraws(), FrameSerial());
    // At a factor of 2 the image covers the whole screen, so there is no border for a backing to
    // fill.
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].aStreams[0].uStride, sizeof(SpriteVertex));
    EXPECT_EQ(d[0].Texture(0), uZoomTexture);
}

}  // namespace
