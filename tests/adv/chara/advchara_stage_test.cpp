// A character's placement on stage: entrances and exits by fade and slide,
// moves, the live shift, the shake and the draw test.
#include "advchara_fixture.h"

namespace {

// W = 1280, H = 1024: type 7 is {−277, 0, 725, 725}.
TEST_F(AdvCharaTest, SlidesStartAndEndOffScreen)
{
    Load(DemoPortraitPack(), 0, 0);
    // Enter does not raise bShown, so it is set by hand here; without it the later draw checks
    // would count 0 draws.
    m_chara.bShown = 1;

    // nFromX and nFromY are the start of the slide in placement coordinates: x is measured from
    // the middle of the screen, so kind 1 starts at 1365, or 2005 once W/2 = 640 is added.
    struct Case {
        s32 nKind;
        s16 nFromX, nFromY;
    };
    // In from the right, from the left, up from below; an unknown kind
    // "slides" from the placement itself.
    const Case cases[] = {{1, 640 + 725, 0}, {2, -640 - 725, 0}, {3, -277, -1024}, {7, -277, 0}};
    // The same character runs through the cases without a reset, so each Enter has to overwrite
    // what the previous slide left behind.
    for (const Case& c : cases) {
        m_chara.Enter(7, c.nKind, 4);
        EXPECT_EQ(c.nFromX, m_chara.rcFrom.x) << "kind " << c.nKind;
        EXPECT_EQ(c.nFromY, m_chara.rcFrom.y) << "kind " << c.nKind;
        EXPECT_EQ(-277, m_chara.rcTo.x);
        // nMoveState is 0 while a slide runs and −1 once it has ended. Enter only sets up the two
        // end rectangles; rcCur follows on the frames after it.
        EXPECT_EQ(0, m_chara.nMoveState);
        Frame();
        if (c.nKind == 1) {
            // x + W/2 runs 2005 → 363: a quarter of the way is 1594.5.
            EXPECT_EQ(1594 - 640, m_chara.rcCur.x);
        }
        // Three more frames complete the four asked for, and the last one has to land on the
        // placement exactly, with no rounding left over.
        for (int i = 0; i < 3; ++i) {
            Frame();
        }
        EXPECT_EQ(-1, m_chara.nMoveState) << "kind " << c.nKind;
        EXPECT_EQ(-277, m_chara.rcCur.x) << "kind " << c.nKind;
        EXPECT_EQ(0, m_chara.rcCur.y);
        EXPECT_EQ(725, m_chara.rcCur.w);
    }

    // A slide out to the right ends at W/2 + w, where it is not drawn,
    // though the character stays shown.
    EXPECT_GT(DrawsOfOneDraw(), 0u);
    // A slide out does not clear bShown. Only the position of the rectangle keeps the character
    // from being drawn, unlike a fade-out, which hides it.
    m_chara.Leave(1, 2);
    Frame();
    Frame();
    EXPECT_EQ(640 + 725, m_chara.rcCur.x);
    EXPECT_EQ(1, m_chara.bShown);
    EXPECT_EQ(0u, DrawsOfOneDraw());

    // An entrance of kind 0 sets the character straight onto its placement, so the next slide out
    // starts from on screen again.
    m_chara.Enter(7, 0, 0);
    Frame();
    m_chara.Leave(3, 0);
    Frame();
    EXPECT_EQ(-1024, m_chara.rcCur.y) << "a slide of 0 frames lands at once";
    EXPECT_EQ(0u, DrawsOfOneDraw());
}

TEST_F(AdvCharaTest, FadesOnlyHideAtTheEndOfAFadeOut)
{
    Load(DemoPortraitPack(), 0, 0);
    m_chara.bShown = 1;
    m_chara.Enter(9, 0, 0);
    // Even a fade of 0 frames is pending after Enter; it is the next update that finishes it and
    // sets the state to −1.
    EXPECT_EQ(0, m_chara.nFadeState);
    Frame();
    EXPECT_EQ(-1, m_chara.nFadeState);
    EXPECT_EQ(1, m_chara.bShown) << "a fade-in changes nothing visible";
    EXPECT_EQ(0, m_chara.rcDraw.x);
    EXPECT_EQ(725, m_chara.rcDraw.w);

    m_chara.Leave(0, 3);
    Frame();
    Frame();
    EXPECT_EQ(1, m_chara.bShown) << "drawn opaque until the fade-out ends";
    EXPECT_GT(DrawsOfOneDraw(), 0u);
    // Two of the three frames have passed, so a step of 2 takes the fade to 4. The end test
    // therefore has to accept a count beyond the length, not just one equal to it.
    SetElapsedFrames(2.0f);
    Frame();
    EXPECT_EQ(0, m_chara.bShown) << "a step past the end still ends it";
    EXPECT_EQ(-1, m_chara.nFadeState);
    EXPECT_EQ(0u, DrawsOfOneDraw());

    // The fade-out before this cleared bShown, so it is raised again to make the next hide visible
    // to the test.
    m_chara.bShown = 1;
    m_chara.Leave(0, 0);
    Frame();
    EXPECT_EQ(0, m_chara.bShown) << "a fade-out of 0 frames hides on the next update";
}

TEST_F(AdvCharaTest, MovesShakeAndTheLiveShift)
{
    Load(DemoPortraitPack(), 0, 0);
    m_chara.bShown = 1;
    m_chara.Enter(9, 0, 0);
    Frame();
    // MoveTo switches nPlacement at once, so GetPlacementWidth already gives the new width of 831
    // before any frame has run, while rcCur changes only on the next update.
    m_chara.MoveTo(12, 0);
    EXPECT_EQ(12, m_chara.nPlacement);
    EXPECT_EQ(831, m_chara.GetPlacementWidth());
    Frame();
    EXPECT_EQ(-190, m_chara.rcCur.x) << "a move of 0 frames lands at once";
    EXPECT_EQ(831, m_chara.rcCur.w);

    // Half way from type 12 to type 1 ({445, −53, 619}): widths and heights
    // run straight, y on y + H/2.
    m_chara.MoveTo(1, 2);
    // One of two frames gives the midpoint: the width is (831 + 619) / 2 = 725.
    Frame();
    EXPECT_EQ(127, m_chara.rcCur.x) << "x + W/2 runs 450 -> 1085; 767.5 truncates to 767";
    // The cut to a whole number happens while H/2 is still added: 485 − 512 = −27. Cutting the
    // plain midpoint of −26.5 would give −26 instead.
    EXPECT_EQ(-27, m_chara.rcCur.y) << "y + H/2 runs 512 -> 459; 485.5 truncates to 485";
    EXPECT_EQ(725, m_chara.rcCur.w);
    EXPECT_EQ(725, m_chara.rcCur.h);
    Frame();
    EXPECT_EQ(445, m_chara.rcCur.x);

    m_chara.SetLiveShift();
    Frame();
    EXPECT_EQ(445 + 39, m_chara.rcDraw.x);
    EXPECT_EQ(445, m_chara.rcCur.x) << "the shift is a drawing offset only";

    AdvZoomLayer zoom;
    zoom.StartShake(ADV_SHAKE_HORIZONTAL, 4.0f, 20.0f, 2, 0.0f);
    // The offset is set by hand to make the sums known. Both its x and y reach rcDraw although the
    // shake was started as horizontal: 445 + 5 + 39 = 489 and −53 − 3 = −56.
    zoom.SetShakeOffset(Vector4(5.0f, -3.0f, 0.0f, 1.0f));
    Frame(&zoom);
    EXPECT_EQ(445 + 5 + 39, m_chara.rcDraw.x);
    EXPECT_EQ(-53 - 3, m_chara.rcDraw.y);
    m_chara.ClearLiveShift();
    Frame(&zoom);
    EXPECT_EQ(445 + 5, m_chara.rcDraw.x);
    // Without a zoom layer the shake is gone on the next update: rcDraw is worked out afresh from
    // rcCur each time, so offsets do not pile up.
    Frame(nullptr);
    EXPECT_EQ(445, m_chara.rcDraw.x);
}

TEST_F(AdvCharaTest, OnlyShownCharactersOnScreenAreDrawn)
{
    Load(DemoPortraitPack(), 0, 0);
    m_chara.Enter(9, 0, 0);
    Frame();
    EXPECT_EQ(0u, DrawsOfOneDraw()) << "not shown";
    // No frame runs between this and the draw, so bShown is read at draw time and not remembered
    // from the last update.
    m_chara.bShown = 1;
    EXPECT_GT(DrawsOfOneDraw(), 0u);

    m_chara.MoveTo(28, 0);
    Frame();
    EXPECT_EQ(0, m_chara.rcCur.w) << "type 28 has the empty rectangle";
    EXPECT_EQ(0u, DrawsOfOneDraw());
    EXPECT_EQ(0, m_chara.GetPlacementWidth());
    // The field is written directly to reach a value below the table; the width has to come out as
    // 0 there too.
    m_chara.nPlacement = -1;
    EXPECT_EQ(0, m_chara.GetPlacementWidth());
}

TEST_F(AdvCharaTest, AnEndedEffectIsLetGo)
{
    Load(DemoPortraitPack(), 0, 0);
    CAdvEffectUi ui;
    ui.Reset();
    // The character keeps a plain pointer to the widget and does not own it; the test releases the
    // widget itself at the end.
    m_chara.AttachEffect(&ui);
    EXPECT_EQ(&ui, m_chara.pEffectUi);
    m_chara.UpdateEffect(1.0f);
    Frame();
    EXPECT_EQ(nullptr, m_chara.pEffectUi) << "a widget without an animation has ended";
    m_chara.AttachEffect(&ui);
    m_chara.Enter(9, 0, 0);
    // Enter drops the effect by itself, with no frame in between. An effect meant for an entrance
    // therefore has to be attached after Enter.
    EXPECT_EQ(nullptr, m_chara.pEffectUi) << "an entrance detaches the effect";
    ui.Release();
}

}  // namespace
