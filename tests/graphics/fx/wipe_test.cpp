// The wipe: the eight directions closing and opening, the diagonal that waits
// for both offsets, the idle kinds and the quad it draws.
#include "fx_fixture.h"

#include "graphics/cwipe.h"
#include "graphics/prim_drawer.h"

namespace {

using WipeTest = FxTest;

// Runs updates until the kind is spent; the number run (0 when it never ends within 100).
s32 RunToEnd(CWipe& w)
{
    for (s32 i = 1; i <= 100; ++i) {
        w.Update(123.0f);  // the step is not used
        // A finished motion clears its own kind, which is the end signal; the returned count
        // includes the finishing update.
        if (w.GetKind() == WIPE_KIND_NONE) return i;
    }
    return 0;
}

TEST(Wipe, EachKindClosesOntoTheScreenAndOpensOffIt)
{
    struct Case {
        s32 iKind;
        f32 fStartX, fStartY;  // off-screen, where the owner puts it
        f32 fOpenX, fOpenY;    // where opening ends
    };
    // The quad spans -1 to 1, so an offset of 2 puts it just off the screen. Kinds 0 to 3 move
    // along one axis and 4 to 7 along both; opening carries on in the closing direction, so the
    // end is the start negated.
    const Case cases[] = {
        {0, -2.0f, 0.0f, 2.0f, 0.0f},  {1, 2.0f, 0.0f, -2.0f, 0.0f},  {2, 0.0f, 2.0f, 0.0f, -2.0f},
        {3, 0.0f, -2.0f, 0.0f, 2.0f},  {4, -2.0f, 2.0f, 2.0f, -2.0f}, {5, -2.0f, -2.0f, 2.0f, 2.0f},
        {6, 2.0f, 2.0f, -2.0f, -2.0f}, {7, 2.0f, -2.0f, -2.0f, 2.0f},
    };
    for (const Case& c : cases) {
        CWipe w;
        w.Init();
        w.SetOffsets(c.fStartX, c.fStartY);
        w.SetSpeed(0.3f);  // 2 is not a whole number of steps: the last one overshoots
        w.SetKind(c.iKind);
        w.SetPhase(WIPE_CLOSING);
        w.Update(0.0f);
        EXPECT_EQ(w.GetPhase(), WIPE_CLOSING) << c.iKind;
        EXPECT_TRUE(w.GetOffsetX() != c.fStartX || w.GetOffsetY() != c.fStartY) << c.iKind << ": moved";
        // One update ran before this loop, so 1 + 6 = 7 in all: six steps cover 1.8, the seventh
        // 2.1.
        EXPECT_EQ(RunToEnd(w), 6) << c.iKind;  // 7 steps of 0.3 pass 2
        EXPECT_EQ(w.GetPhase(), WIPE_CLOSED) << c.iKind;
        // An exact compare, because arrival sets the offset to 0 and drops the 0.1 of overshoot.
        EXPECT_EQ(w.GetOffsetX(), 0.0f) << c.iKind;
        EXPECT_EQ(w.GetOffsetY(), 0.0f) << c.iKind;

        // Closed: nothing moves until the owner opens it.
        w.Update(1.0f);
        EXPECT_EQ(w.GetOffsetX(), 0.0f) << c.iKind;
        // Closing spent the kind, so it has to be set again before opening; the phase alone would
        // move nothing.
        w.SetKind(c.iKind);
        w.SetPhase(WIPE_OPENING);
        EXPECT_EQ(RunToEnd(w), 7) << c.iKind;
        EXPECT_EQ(w.GetPhase(), WIPE_IDLE) << c.iKind;
        EXPECT_EQ(w.GetOffsetX(), c.fOpenX) << c.iKind;
        EXPECT_EQ(w.GetOffsetY(), c.fOpenY) << c.iKind;
    }
}

TEST(Wipe, ADiagonalStopsOnlyWhenBothOffsetsHaveArrived)
{
    CWipe w;
    w.Init();
    w.SetOffsets(-1.0f, 2.0f);
    w.SetSpeed(0.5f);
    w.SetKind(4);
    w.SetPhase(WIPE_CLOSING);
    w.Update(1.0f);
    w.Update(1.0f);
    // Two steps of 0.5 bring x from -1 to 0, while y has only come from 2 to 1.
    EXPECT_EQ(w.GetOffsetX(), 0.0f);
    EXPECT_EQ(w.GetPhase(), WIPE_CLOSING) << "y is still above";
    w.Update(1.0f);
    EXPECT_EQ(w.GetOffsetX(), 0.5f) << "x keeps moving past 0";
    EXPECT_EQ(w.GetOffsetY(), 0.5f);
    w.Update(1.0f);
    EXPECT_EQ(w.GetPhase(), WIPE_CLOSED);
    // The fourth step brings y to 0 and x to 1; both are then set to 0, which pulls x back onto
    // the screen.
    EXPECT_EQ(w.GetOffsetX(), 0.0f);
    EXPECT_EQ(w.GetOffsetY(), 0.0f);
}

TEST(Wipe, WithoutAKindNothingMovesAndInitKeepsTheMotion)
{
    CWipe w;
    w.SetOffsets(-2.0f, 0.0f);
    w.SetSpeed(0.5f);
    w.SetColor(0x11223344u);
    w.SetPhase(WIPE_CLOSED);
    // Init resets kind, phase and colour but leaves offsets and speed, so an owner may set those
    // two before it.
    w.Init();
    EXPECT_EQ(w.GetKind(), WIPE_KIND_NONE);
    EXPECT_EQ(w.GetPhase(), WIPE_IDLE);
    EXPECT_EQ(w.GetColor(), 0xFFFFFFFFu);
    EXPECT_EQ(w.GetOffsetX(), -2.0f);
    EXPECT_EQ(w.GetSpeed(), 0.5f);
    w.SetPhase(WIPE_CLOSING);
    // Values on both sides of the range 0 to 7 are ignored: neither offset nor phase changes.
    for (s32 iKind : {-1, 8, 1000}) {
        w.SetKind(iKind);
        w.Update(1.0f);
        EXPECT_EQ(w.GetOffsetX(), -2.0f) << iKind;
        EXPECT_EQ(w.GetPhase(), WIPE_CLOSING) << iKind;
    }
    w.Reset();
    EXPECT_EQ(w.GetPhase(), WIPE_IDLE);
    EXPECT_EQ(&GetWipe(), &GetWipe());
}

TEST_F(WipeTest, AClosedWipeDrawsTheWholeScreenInItsColour)
{
    CWipe w;
    w.Init();
    w.Draw();
    EXPECT_TRUE(Draws().empty()) << "idle draws nothing";

    w.SetOffsets(0.0f, 0.0f);
    w.SetPhase(WIPE_CLOSED);
    w.SetColor(0xFF336680u);
    // The draw must choose the strip itself; with the list kind left in place the four vertices
    // would not make two triangles.
    SetPrimKind(PRIM_KIND_LIST);  // left by an earlier draw
    w.Draw();
    const std::vector<plat::DrawRecord> d = NewDraws();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_TRUE(d[0].Ok()) << d[0].pszError;
    EXPECT_EQ(d[0].ePrimitive, plat::PRIM_TRIANGLE_STRIP);
    EXPECT_EQ(d[0].uPrimitiveCount, 2u);
    // Seven floats a vertex, three of position and four of colour, make 28 bytes.
    EXPECT_EQ(d[0].aStreams[0].uStride, 28u);
    EXPECT_EQ(d[0].RenderState(plat::RS_CULL_MODE), u32(plat::CULL_CCW));
    EXPECT_EQ(d[0].RenderState(plat::RS_ALPHA_TEST_ENABLE), 0u);
    for (u32 r = 0; r < 4; ++r) {
        for (u32 c = 0; c < 4; ++c) {
            // With an identity matrix the vertex positions are already clip coordinates, so -1 to
            // 1 covers the screen.
            EXPECT_EQ(d[0].VsConstant(FX_VS_REG_WVP + r)[c], r == c ? 1.0f : 0.0f) << r << c;
        }
    }
    // Strip order: lower left, upper left, lower right, upper right.
    const f32 afX[4] = {-1.0f, -1.0f, 1.0f, 1.0f};
    const f32 afY[4] = {-1.0f, 1.0f, -1.0f, 1.0f};
    for (u32 i = 0; i < 4; ++i) {
        const PrimVertexColor v = RingAt<PrimVertexColor>(d[0].aStreams[0].uOffset + i * 28);
        EXPECT_EQ(v.fX, afX[i]) << i;
        EXPECT_EQ(v.fY, afY[i]) << i;
        EXPECT_EQ(v.fZ, 0.0f);
        EXPECT_EQ(v.fRed, 1.0f);
        // Red is the top byte of the colour and alpha the lowest: 0x33 / 255 = 0.2 for green, 0x66
        // / 255 = 0.4 for blue, 0x80 gives 128 / 255.
        EXPECT_FLOAT_EQ(v.fGreen, 0.2f);
        EXPECT_FLOAT_EQ(v.fBlue, 0.4f);
        EXPECT_FLOAT_EQ(v.fAlpha, 128.0f / 255.0f);
    }
    EXPECT_EQ(GetRenderStateCache().iCullMode, 1);

    // Moved half a screen to the right while opening.
    w.SetOffsets(1.0f, 0.0f);
    w.SetPhase(WIPE_OPENING);
    w.Draw();
    const PrimVertexColor v = RingAt<PrimVertexColor>(NewDraws().at(0).aStreams[0].uOffset);
    // The first vertex is a left corner, and its x of -1 plus the offset of 1 gives 0.
    EXPECT_EQ(v.fX, 0.0f);
}

}  // namespace
