// Drawing texts: glyph quads and their cells, page batches and passes,
// clipping, alignment, spacings, icons, message text and fonts without
// pages or narrow glyphs.
#include "font_fixture.h"

#include <string>

namespace {

// Gives the drawing tests a suite name of their own on top of the shared font set-up.
class TextDrawTest : public FontTest {};

TEST_F(TextDrawTest, GlyphsAreDrawnPerPageShadowFirst)
{
    LoadStandardFont();
    // 'A' and 'B' on page 0, hiragana "a" on page 1.
    DrawText("A\x82\xA0" "B", 0, 100.0f, 50.0f, 0.5f, 0.25f, 0.75f, 0.8f, UNIT_SCALE_X, UNIT_SCALE_Y, 0.3f, 0.0f,
             0.0f);
    const std::vector<plat::DrawRecord> draws = Draws();
    // Two pages with two passes each. Glyphs are gathered per page and not per run, so B joins A
    // in the first batch although a glyph of page 1 stands between them.
    ASSERT_EQ(draws.size(), 4u);
    for (const plat::DrawRecord& d : draws) {
        EXPECT_TRUE(d.Ok()) << d.pszError;
        EXPECT_EQ(d.ePrimitive, plat::PRIM_TRIANGLE_LIST);
        // Separate quads are drawn through the shared quad index buffer, six indices for each four
        // vertices.
        EXPECT_EQ(d.uIndexBuffer, SerialOf(s_pQuad));
    }
    EXPECT_EQ(draws[0].Texture(0), PageSerial(0, 0));
    EXPECT_EQ(draws[1].Texture(0), PageSerial(0, 0));
    EXPECT_EQ(draws[2].Texture(0), PageSerial(0, 1));
    EXPECT_EQ(draws[3].Texture(0), PageSerial(0, 1));
    ASSERT_EQ(QuadCount(draws[0]), 2u);
    ASSERT_EQ(QuadCount(draws[1]), 2u);
    ASSERT_EQ(QuadCount(draws[3]), 1u);

    // Cells of 32 centred on each advance: A (pen 0, 20 wide), "a" (pen 20, 32), B (pen 52, 30).
    EXPECT_BOX(QuadBox(draws[1], 0), 94, 50, 126, 82);
    // 100 + 52 + (30 - 32) / 2 = 151.
    EXPECT_BOX(QuadBox(draws[1], 1), 151, 50, 183, 82);
    EXPECT_BOX(QuadBox(draws[3], 0), 120, 50, 152, 82);
    EXPECT_BOX(QuadBox(draws[0], 0), 96, 52, 128, 84);  // the shadow, 2 right and 2 down
    EXPECT_BOX(QuadBox(draws[2], 0), 122, 52, 154, 84);

    const std::vector<DrawnCorner> text = Corners(draws[1]);
    const std::vector<DrawnCorner> shadow = Corners(draws[0]);
    // Eight corners cover the two quads of page 0. The shadow is black but takes the text's alpha,
    // so it fades with the text.
    for (u32 i = 0; i < 8; ++i) {
        EXPECT_EQ(text[i].fZ, 0.3f);
        EXPECT_EQ(text[i].fRed, 0.5f);
        EXPECT_EQ(text[i].fGreen, 0.25f);
        EXPECT_EQ(text[i].fBlue, 0.75f);
        EXPECT_EQ(text[i].fAlpha, 0.8f);
        EXPECT_EQ(shadow[i].fRed + shadow[i].fGreen + shadow[i].fBlue, 0.0f);
        EXPECT_EQ(shadow[i].fAlpha, 0.8f);
    }
    // Glyph 1 (A) is cell column 1, row 0; glyph 2 (B) column 2; glyph 257 column 1 of page 1.
    const u16 uSixteenth = FloatToHalfTexCoord(1.0f / 16), uTwo = FloatToHalfTexCoord(2.0f / 16);
    // A page has 16 x 16 cells, and glyph 1 spans u from 1/16 to 2/16 in row 0. Corner 5 is the
    // right top corner of the second quad, B, hence 3/16.
    EXPECT_EQ(text[0].uU, uSixteenth);
    EXPECT_EQ(text[1].uU, uTwo);
    EXPECT_EQ(text[0].uV, 0);
    EXPECT_EQ(text[2].uV, uSixteenth);
    EXPECT_EQ(text[5].uU, FloatToHalfTexCoord(3.0f / 16));
    EXPECT_EQ(Corners(draws[3])[0].uU, uSixteenth);

    ClearDraws();
    // Without the shadow the single draw is the text pass at its usual place, not moved by the
    // shadow's offset.
    Draw("AB", 100.0f, 50.0f, TEXT_NO_SHADOW);
    ASSERT_EQ(Draws().size(), 1u) << "no shadow pass";
    EXPECT_BOX(QuadBox(Draws()[0], 0), 94, 50, 126, 82);
}

TEST_F(TextDrawTest, AFullBatchIsDrawnAtItsSixtyFourthGlyph)
{
    LoadStandardFont();
    // One glyph more than a batch holds. The x scale 0.25 makes a font unit 0.1 layout units, so
    // all 65 glyphs need only 65 x 2 = 130 units and none is lost at the screen's edge.
    const std::string s(65, 'A');
    DrawText(s.c_str(), 0, 0.0f, 0.0f, 1, 1, 1, 1, 0.25f, 1.0f, 0.0f, 0.0f, 0.0f);
    const std::vector<plat::DrawRecord> draws = Draws();
    // Each batch has its shadow and text pass, so the order is shadow 64, text 64, shadow 1, text
    // 1.
    ASSERT_EQ(draws.size(), 4u);
    EXPECT_EQ(QuadCount(draws[0]), 64u);
    EXPECT_EQ(QuadCount(draws[1]), 64u);
    EXPECT_EQ(QuadCount(draws[2]), 1u);
    EXPECT_EQ(QuadCount(draws[3]), 1u);
    // Pen 64 x 20 x 0.1: the last A is drawn where the walk left it.
    EXPECT_NEAR(QuadBox(draws[3], 0).fLeft, 128.0f - 0.6f, 1e-3f);
}

TEST_F(TextDrawTest, EachLineStartsAtItsOwnAlignedX)
{
    LoadStandardFont();
    // AB is 20 + 30 = 50 wide and starts at 500 - 50 = 450; WWW is 96 wide and starts at 404. Two
    // lines of 32 end at 300, so the first one starts at 300 - 64 = 236.
    Draw("AB\x0A" "WWW", 500.0f, 300.0f, TEXT_ALIGN_RIGHT | TEXT_VALIGN_BOTTOM | TEXT_NO_SHADOW);
    std::vector<plat::DrawRecord> draws = Draws();
    // Both lines use page 0, yet a line break ends the batch because the next line has its own
    // start x.
    ASSERT_EQ(draws.size(), 2u) << "one draw per line";
    EXPECT_BOX(QuadBox(draws[0], 0), 450 - 6, 236, 450 + 26, 268);
    EXPECT_BOX(QuadBox(draws[1], 0), 404, 268, 436, 300);
    EXPECT_BOX(QuadBox(draws[1], 2), 468, 268, 500, 300) << "the right end of the line at x";

    ClearDraws();
    // Centring takes half of each measure: 500 - 25 = 475, 500 - 48 = 452 and 300 - 32 = 268.
    Draw("AB\x0A" "WWW", 500.0f, 300.0f, TEXT_ALIGN_CENTER | TEXT_VALIGN_CENTER | TEXT_NO_SHADOW);
    draws = Draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_BOX(QuadBox(draws[0], 0), 475 - 6, 268, 475 + 26, 300);
    EXPECT_BOX(QuadBox(draws[1], 0), 452, 300, 484, 332);
}

// Only whole quads are dropped; one that reaches into the screen is drawn uncut. Each side has its
// own consequence for the walk: left skips the glyph, right skips the rest of the line, above
// skips the line, and below ends the text.
TEST_F(TextDrawTest, GlyphsAreClippedAgainstTheScreen)
{
    LoadStandardFont();
    struct Case {
        const char* pszWhy;
        const char* pszText;
        f32 fX, fY;
        std::vector<f32> lefts;  // of the quads drawn, in order
    };
    // In the first case A covers -36 to -4 and is dropped, while B starts at -30 + 20 - 1 = -11.
    // In the second B would start at 950 + 20 - 1 = 969, past 960, and the next line's A is drawn
    // at 944 again. In the last the second line starts at 520 + 32 = 552, below 544.
    const Case cases[] = {
        {"left of the screen: skipped; B reaches in", "AB", -30.0f, 100.0f, {-11}},
        {"right of the screen: the rest of the line is skipped", "AB\x0A" "A", 950.0f, 100.0f, {944, 944}},
        {"above the screen: the line is skipped", "B\x0A" "A", 10.0f, -40.0f, {4}},
        {"below the screen: the text ends", "A\x0A" "B", 10.0f, 520.0f, {4}},
    };
    for (const Case& c : cases) {
        ClearDraws();
        Draw(c.pszText, c.fX, c.fY, TEXT_NO_SHADOW);
        std::vector<f32> lefts;
        for (const plat::DrawRecord& d : Draws()) {
            for (u32 i = 0; i < QuadCount(d); ++i) lefts.push_back(QuadBox(d, i).fLeft);
        }
        ASSERT_EQ(lefts.size(), c.lefts.size()) << c.pszWhy << " first " << (lefts.empty() ? 0 : lefts[0]) << " last " << (lefts.empty() ? 0 : lefts.back());
        for (size_t i = 0; i < lefts.size(); ++i) EXPECT_NEAR(lefts[i], c.lefts[i], 1e-3f) << c.pszWhy;
    }
    // Nothing after a glyph below the screen is drawn, not even an icon.
    ClearDraws();
    // The icon on the second line stands behind a glyph that ends the text, so only the first A is
    // drawn.
    Draw("A\x0A" "A\x3C\x62" "01", 10.0f, 520.0f, TEXT_NO_SHADOW);
    EXPECT_EQ(Draws().size(), 1u);
}

TEST_F(TextDrawTest, SpacingsHoldForOneCallAndAreRestoredAfterIt)
{
    LoadStandardFont();
    // Known spacings that differ from the call's 5 and 10, so that a missing restore would show.
    SetTextSpacing(-1.0f, 0.0f);
    const f32 fBeforeChar = GetTextState().fCharSpacing;
    DrawText("A\x0A" "A", TEXT_NO_SHADOW, 100.0f, 50.0f, 1, 1, 1, 1, UNIT_SCALE_X, UNIT_SCALE_Y, 0.0f, 5.0f, 10.0f);
    std::vector<plat::DrawRecord> draws = Draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_BOX(QuadBox(draws[0], 0), 94, 50, 126, 82) << "the character spacing has no visible effect";
    // 50 + 32 + 10 = 92.
    EXPECT_BOX(QuadBox(draws[1], 0), 94, 92, 126, 124) << "line spacing 10 below the first line";
    EXPECT_EQ(GetTextState().fCharSpacing, fBeforeChar);
    EXPECT_EQ(GetTextState().fLineSpacing, 0.0f);

    ClearDraws();
    // Draw passes a line spacing of 0, which puts the second line at 50 + 32 = 82.
    Draw("A\x0A" "A", 100.0f, 50.0f, TEXT_NO_SHADOW);
    draws = Draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_BOX(QuadBox(draws[1], 0), 94, 82, 126, 114) << "its own line spacing, not the last call's";

    // Restored also when the text has no line to draw.
    DrawText("\x0A", TEXT_ALIGN_RIGHT, 0, 0, 1, 1, 1, 1, 1, 1, 0.0f, 7.0f, 9.0f);
    EXPECT_EQ(GetTextState().fCharSpacing, fBeforeChar);
    EXPECT_EQ(GetTextState().fLineSpacing, 0.0f);
    // A null text must leave the spacings alone as well.
    DrawText(nullptr, 0, 0, 0, 1, 1, 1, 1, 1, 1, 0.0f, 7.0f, 9.0f);
    EXPECT_EQ(GetTextState().fLineSpacing, 0.0f);
}

TEST_F(TextDrawTest, AnIconFlushesTheLineDrawsItsPictureAndMovesTheRestOn)
{
    LoadStandardFont();
    SetFont(0);
    // The tag is the bytes 0x3C 0x62 and two decimal digits, here icon 1. The literal is split so
    // that the digits do not become part of the hex escape.
    DrawText("A\x3C\x62" "01B", TEXT_NO_SHADOW, 100.0f, 50.0f, 1, 1, 1, 0.5f, UNIT_SCALE_X, UNIT_SCALE_Y, 0.25f, 0.0f,
             0.0f);
    const std::vector<plat::DrawRecord> draws = Draws();
    // The glyphs gathered so far are drawn first, since the icon needs another texture and another
    // kind of draw.
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(QuadCount(draws[0]), 1u) << "A flushed before the icon";
    const plat::DrawRecord& icon = draws[1];
    EXPECT_EQ(icon.ePrimitive, plat::PRIM_TRIANGLE_STRIP);
    EXPECT_EQ(icon.Texture(0), IconSerial(1));
    const std::vector<DrawnCorner> c = Corners(icon);
    ASSERT_EQ(c.size(), 4u);
    EXPECT_NEAR(c[0].fX, 120.0f, 1e-3f) << "after A's advance";
    EXPECT_NEAR(c[0].fY, 50.0f, 1e-3f);
    // Icons are 64 x 64 font units, twice the standard font's cell: 120 + 64 = 184 and 50 + 64 =
    // 114.
    EXPECT_NEAR(c[3].fX, 184.0f, 1e-3f);
    EXPECT_NEAR(c[3].fY, 114.0f, 1e-3f);
    EXPECT_EQ(c[0].fZ, 0.25f);
    EXPECT_EQ(c[0].fRed, 1.0f);
    EXPECT_EQ(c[0].fAlpha, 0.5f);
    // B: line start + 64, pen 20.
    EXPECT_BOX(QuadBox(draws[2], 0), 183, 50, 215, 82);
    EXPECT_EQ(draws[2].Texture(0), PageSerial(0, 0));

    // The icon leaves font 0 current with its draw type.
    EXPECT_EQ(GetTextState().iFont, 0);
    EXPECT_EQ(Get2DDrawType(), FONT_BOOT_BLEND_TYPE);
    EXPECT_EQ(GetRenderMode(), RENDER_MODE_ALPHA);
}

TEST_F(TextDrawTest, AnIconOutsideTheSetDrawsWithWhatStageZeroHolds)
{
    LoadStandardFont();
    // A number past the set, a negative one and one that is not a number all count as outside the
    // set. The tag is still used up and still moves the line on, so the text after it keeps its
    // place.
    for (const char* pszTag : {"99", "-1", "x1"}) {
        ClearDraws();
        const std::string s = std::string("\x82\xA0\x3C\x62") + pszTag + "B";
        Draw(s.c_str(), 100.0f, 50.0f, TEXT_NO_SHADOW);
        const std::vector<plat::DrawRecord> draws = Draws();
        ASSERT_EQ(draws.size(), 3u) << pszTag;
        // The hiragana is on page 1, so finding that page here shows that nothing new was bound
        // for the sprite.
        EXPECT_EQ(draws[1].Texture(0), PageSerial(0, 1)) << "left by the batch before it";
        EXPECT_NEAR(Corners(draws[1])[0].fX, 132.0f, 1e-3f);
        // The line start moves by the icon's 64 and the pen stays at 32, so B's cell starts at 100
        // + 64 + 32 - 1 = 195.
        EXPECT_BOX(QuadBox(draws[2], 0), 100 + 64 + 32 - 1, 50, 100 + 64 + 32 + 31, 82) << "still moved on";
    }
    // A tag cut off by the end of the text draws a sprite and ends there.
    ClearDraws();
    Draw("A\x3C\x62" "1", 100.0f, 50.0f, TEXT_NO_SHADOW);
    // The batch with A and the sprite.
    EXPECT_EQ(Draws().size(), 2u);
}

TEST_F(TextDrawTest, IconsSideBySideKeepThePenOfTheLastGlyphs)
{
    LoadStandardFont();
    // An icon moves the line start by 64 and does not touch the pen, which stays at A's 20: the
    // icons start at 100 + 20 and 100 + 64 + 20, and B's cell at 100 + 128 + 20 - 1 = 247.
    Draw("A\x3C\x62" "01\x3C\x62" "02B", 100.0f, 50.0f, TEXT_NO_SHADOW);
    const std::vector<plat::DrawRecord> draws = Draws();
    ASSERT_EQ(draws.size(), 4u);
    EXPECT_NEAR(Corners(draws[1])[0].fX, 120.0f, 1e-3f);
    EXPECT_NEAR(Corners(draws[2])[0].fX, 184.0f, 1e-3f) << "one icon further, from the same kept pen";
    EXPECT_EQ(draws[2].Texture(0), IconSerial(2));
    EXPECT_BOX(QuadBox(draws[3], 0), 100 + 128 + 19, 50, 100 + 128 + 51, 82);
}

TEST_F(TextDrawTest, FontsWithoutPagesDrawNoGlyphs)
{
    LoadStandardFont();
    // Slot 1 was never loaded, so it has no pages, whereas font 0 is complete.
    SetFont(1);
    EXPECT_EQ(Get2DDrawType(), 0) << "font 1's draw type";
    Draw("AB\x82\xA0", 100.0f, 50.0f);
    EXPECT_TRUE(Draws().empty());

    // An icon still draws, and hands the rest of the line to font 0.
    Draw("A\x3C\x62" "01B", 100.0f, 50.0f, TEXT_NO_SHADOW);
    const std::vector<plat::DrawRecord> draws = Draws();
    // A is lost with font 1, but the icon selects font 0, and B then finds its page there.
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].ePrimitive, plat::PRIM_TRIANGLE_STRIP);
    EXPECT_EQ(draws[1].Texture(0), PageSerial(0, 0));
    EXPECT_EQ(GetTextState().iFont, 0);
}

TEST_F(TextDrawTest, ABackslashBeforeAnythingButNIsItsOwnGlyph)
{
    LoadStandardFont();
    Draw("A\x5C" "B", 100.0f, 50.0f, TEXT_NO_SHADOW);
    ASSERT_EQ(Draws().size(), 1u);
    const std::vector<DrawnCorner> c = Corners(Draws()[0]);
    // Three quads of four corners, with the backslash second, so its first corner is number 4.
    ASSERT_EQ(c.size(), 12u);
    EXPECT_EQ(c[4].uU, FloatToHalfTexCoord(3.0f / 16)) << "glyph 3";
    // A glyph narrower than its cell starts left of its pen: (12 - 32) / 2 = -10.
    EXPECT_NEAR(c[4].fX, 100 + 20 - 10, 1e-3f) << "12 wide, centred";
}

TEST_F(TextDrawTest, FontsWithoutNarrowGlyphsPlaceCharactersByColumns)
{
    FontPackDesc d;
    d.pages = Images(1, 16);
    d.characters = {0x8140, 0x8260, 0x8261, 0x82A0};  // full-width space, A, B, hiragana "a"
    // Cell, line height and advance all differ here, which tells apart what the quad's size is
    // taken from: it is 32 wide and 40 high, the advance by the line height, and not the cell's 48
    // x 48.
    d.widths = FontWidthDesc{0, 48, 48, 40, 32, {}};
    LoadFont(d, 1, 3);
    EXPECT_EQ(Get2DDrawType(), 3);
    Draw("A B\x81\x40\x82\xA0", 100.0f, 50.0f, TEXT_NO_SHADOW);
    ASSERT_EQ(Draws().size(), 1u);
    // Draws returns by value, so the list is kept in a variable; a reference into a temporary
    // would dangle.
    const std::vector<plat::DrawRecord> all = Draws();
    const plat::DrawRecord& draw = all[0];
    ASSERT_EQ(QuadCount(draw), 3u) << "spaces take their columns and draw nothing";
    // Columns of half an advance: A at 0..2, the space 2..4, B 4..6, the wide space 6..8, "a" 8..10; line height 40.
    EXPECT_BOX(QuadBox(draw, 0), 100, 50, 132, 90);
    EXPECT_BOX(QuadBox(draw, 1), 164, 50, 196, 90);
    EXPECT_BOX(QuadBox(draw, 2), 228, 50, 260, 90);
    EXPECT_EQ(Corners(draw)[0].uU, FloatToHalfTexCoord(1.0f / 16)) << "A's full-width glyph";
    EXPECT_EQ(Corners(draw)[4].uU, FloatToHalfTexCoord(2.0f / 16));
}

TEST_F(TextDrawTest, GlyphQuadsFromTheirRecords)
{
    LoadStandardFont();
    SetTextSpacing(3.0f, 5.0f);
    // The quad takes its depth and spacings from the shared text state, not from arguments.
    GetTextStateForDraw().fDepth = 0.5f;
    Vertex2D v[4];
    // Glyph 0x123: page 1, row 2, column 3; 12 wide, half width; the second character of line 1.
    const GlyphRecord rec = {2, 1, 7, 0x123, 12, 40.0f, 0.0f};
    // Here the scales are already layout units per font unit, unlike those given to DrawText. The
    // position is cut to whole units towards zero, -10.7 to -10 and 5.9 to 5. The result is the
    // pen for the next glyph: 40 + 12 = 52.
    const f32 fNext = BuildGlyphQuad(rec, -10.7f, 5.9f, 0.5f, 2.0f, 1, v);
    EXPECT_EQ(fNext, 52.0f);
    // x: (40 - 10 .. 40 + 22) x 0.5 + 2 x 0.5 x 3 from -10; y: (32 .. 64) x 2 + 1 x 2 x 5 from 5.
    const f32 afX[2] = {(-10.0f + 15.0f + 3.0f) / 960.0f, (-10.0f + 31.0f + 3.0f) / 960.0f};
    const f32 afY[2] = {(5.0f + 64.0f + 10.0f) / 544.0f, (5.0f + 128.0f + 10.0f) / 544.0f};
    for (s32 i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(v[i].fX, afX[i & 1]) << i;
        EXPECT_FLOAT_EQ(v[i].fY, afY[i >> 1]) << i;
        EXPECT_EQ(v[i].fU, (3.0f + f32(i & 1)) / 16.0f);
        EXPECT_EQ(v[i].fV, (2.0f + f32(i >> 1)) / 16.0f);
        EXPECT_EQ(v[i].fDepth, 0.5f);
    }
    // With the half width flag 0 the glyph's own width is ignored: the pen moves by the full 32 to
    // 72, and the cell starts at the pen without centring, 40 + 2 x 3 = 46.
    EXPECT_EQ(BuildGlyphQuad(rec, 0.0f, 0.0f, 1.0f, 1.0f, 0, v), 72.0f) << "not half width: the full advance";
    EXPECT_FLOAT_EQ(v[0].fX, (40.0f + 2 * 3.0f) / 960.0f);
}

// Message text has no depth or spacing arguments, so it depends on what earlier calls left in the
// text state. Its shadow colour, however, is an argument and is stored there.
TEST_F(TextDrawTest, MessageTextUsesTheStateAndItsShadowColour)
{
    LoadStandardFont();
    Draw("A", 0.0f, 0.0f);  // leaves depth 0 ...
    // Depth is not restored after a DrawText, unlike the spacings, and the message below relies on
    // that.
    DrawText("A", 0, 0.0f, 0.0f, 1, 1, 1, 1, 1, 1, 0.7f, 0.0f, 0.0f);  // ... then 0.7
    SetTextSpacing(3.0f, 4.0f);
    ClearDraws();
    // The last three values are the shadow's red, green and blue, after the flags.
    DrawMessageText("A\x0A" "B", 100.0f, 50.0f, 0.9f, 0.8f, 0.7f, 0.6f, UNIT_SCALE_X, UNIT_SCALE_Y, 0, 0.2f, 0.4f,
                    0.6f);
    const std::vector<plat::DrawRecord> draws = Draws();
    ASSERT_EQ(draws.size(), 4u);
    const DrawnCorner s = Corners(draws[0])[0];
    EXPECT_FLOAT_EQ(s.fRed, 0.2f);
    EXPECT_FLOAT_EQ(s.fGreen, 0.4f);
    EXPECT_FLOAT_EQ(s.fBlue, 0.6f);
    EXPECT_FLOAT_EQ(s.fAlpha, 0.6f) << "the text's alpha";
    EXPECT_EQ(Corners(draws[1])[0].fRed, 0.9f);
    EXPECT_EQ(Corners(draws[1])[0].fZ, 0.7f) << "the depth of the last DrawText";
    // Character spacing 3 per character index (A is the first: 1), line spacing 4 per line.
    EXPECT_BOX(QuadBox(draws[1], 0), 94 + 3, 50, 126 + 3, 82);
    // The character index starts again on each line, so B also moves by 3 and not by 6: 100 - 1 +
    // 3 = 102. Its y is 50 + 32 + 4 = 86.
    EXPECT_BOX(QuadBox(draws[3], 0), 99 + 3, 86, 131 + 3, 118);
    EXPECT_EQ(GetTextState().fCharSpacing, 3.0f) << "spacings untouched";
    EXPECT_EQ(GetTextState().fLineSpacing, 4.0f);
    EXPECT_EQ(GetTextState().fShadowBlue, 0.6f);

    // Aligned message text measures without resetting the character spacing.
    DrawMessageText("AB", 500.0f, 50.0f, 1, 1, 1, 1, UNIT_SCALE_X, UNIT_SCALE_Y, TEXT_ALIGN_RIGHT, 0, 0, 0);
    EXPECT_EQ(GetTextState().fCharSpacing, 3.0f);
    DrawMessageText(nullptr, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0.5f, 0.5f, 0.5f);
    EXPECT_EQ(GetTextState().fShadowRed, 0.0f) << "a null text changes nothing";
}

TEST_F(TextDrawTest, MessageIconsThirteenAndFourteenKeepTheirSize)
{
    LoadStandardFont();
    SetTextSpacing(0.0f, 0.0f);
    // Half scale: one font unit is half a layout unit.
    const f32 fScaleX = UNIT_SCALE_X / 2, fScaleY = UNIT_SCALE_Y / 2;
    DrawMessageText("A\x3C\x62" "13B\x3C\x62" "01W", 100.0f, 50.0f, 1, 1, 1, 1, fScaleX, fScaleY, TEXT_NO_SHADOW, 0,
                    0, 0);
    const std::vector<plat::DrawRecord> draws = Draws();
    // A, icon 13, B, icon 1 and W: each icon splits the line into batches.
    ASSERT_EQ(draws.size(), 5u);
    std::vector<DrawnCorner> c = Corners(draws[1]);
    // Icon 13 ignores the text scale for its size but not for its place: the pen gives 100 + 20 x
    // 0.5 = 110, and the lift is 2 x 0.5 = 1 unit.
    EXPECT_EQ(draws[1].Texture(0), IconSerial(13));
    EXPECT_NEAR(c[0].fX, 110.0f, 1e-3f) << "after A's advance of 20 x 0.5";
    EXPECT_NEAR(c[0].fY, 49.0f, 1e-3f) << "2 x sy higher";
    EXPECT_NEAR(c[3].fX - c[0].fX, 64.0f, 1e-3f) << "64 x 64 whatever the scale";
    EXPECT_NEAR(c[3].fY - c[0].fY, 64.0f, 1e-3f);
    // B after the icon: the line moves on by 64 layout units.
    EXPECT_BOX(QuadBox(draws[2], 0), 164 + 9.5f, 50, 164 + 25.5f, 66);
    // Another icon is scaled like DrawText's, after B's pen of 50.
    c = Corners(draws[3]);
    EXPECT_NEAR(c[0].fX, 164 + 25.0f, 1e-3f);
    EXPECT_NEAR(c[0].fY, 50.0f, 1e-3f);
    // Other icons follow the scale: 64 x 0.5 = 32, and the line moves on by the same amount.
    EXPECT_NEAR(c[3].fX - c[0].fX, 32.0f, 1e-3f);
    // W: 164 + 32 (the second icon's 64 font units), pen 50.
    EXPECT_BOX(QuadBox(draws[4], 0), 196 + 25.0f, 50, 196 + 41.0f, 66);
}

TEST_F(TextDrawTest, NullTextsDrawNothing)
{
    LoadStandardFont();
    // The argument orders differ: DrawText takes the flags right after the text, while DrawString
    // and DrawMessageText take them after the scales.
    DrawText(nullptr, 0, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0);
    DrawString(nullptr, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0);
    DrawMessageText(nullptr, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0);
    EXPECT_TRUE(Draws().empty());
    // A real text afterwards shows that DrawString does draw, at the same place as DrawText.
    DrawString("A", 100.0f, 50.0f, 1, 1, 1, 1, UNIT_SCALE_X, UNIT_SCALE_Y, TEXT_NO_SHADOW, 0, 0, 0);
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_BOX(QuadBox(Draws()[0], 0), 94, 50, 126, 82);
}

}  // namespace
