// Coded message text: counting and copying glyphs, and drawing runs with
// colour codes through the text renderer (read back from the headless
// device's draws).
#include "graphics/font/font_fixture.h"

#include <string>

#include "adv/message_text.h"

TEST(MessageGlyphs, CountAndCopy)
{
    EXPECT_EQ(CountGlyphs("\x82\xA0\x07" "c00FF00FF\x82\xA2"), 2);
    EXPECT_EQ(CountGlyphs("a\nb\x01" "c\x07rd\x07xe"), 6);  // the byte after an odd code is a glyph
    EXPECT_EQ(CountGlyphs("\xB1\x7F\x41"), 2);              // half-width katakana; 0x7F leads
    EXPECT_EQ(CountGlyphs(nullptr), 0);

    struct Case {
        std::string text;
        s32 n, k;
        std::string copy;
        s32 iCopied;
    };
    const Case cases[] = {
        {"ab\x07rcd", 3, 0, "ab\x07rc", 3},
        {"ab\x07rcd", 2, 0, "ab", 2},            // codes after the last glyph stay behind
        {"ab\x07rcd", 9, 1, "b\x07rcd", 3},
        {"ab\x07" "cFF000080cd", 9, 2, "\x07" "cFF000080cd", 2},
        {"\x07rab\x01" "c", 9, 1, "b\x01" "c", 2},  // codes before a skipped glyph are skipped
        {"\x82\xA0\n\x82\xA2", 9, 0, "\x82\xA0\n\x82\xA2", 2},
        {"x", 0, 0, "", 0},
    };
    for (const Case& c : cases) {
        char sz[64];
        EXPECT_EQ(CopyGlyphs(sz, c.text.c_str(), c.n, c.k), c.iCopied) << c.text;
        EXPECT_EQ(std::string(sz), c.copy) << c.text;
    }
}

TEST(MessageGlyphs, TextsCutShortStopAtTheTerminator)
{
    // Exact-size heap copies, so the sanitizer sees any read past the zero.
    const std::string cases[] = {std::string("AB\x07" "c12", 5), std::string("A\x82", 2), std::string("\x07", 1),
                                 std::string("AB\x07" "cFF00008", 10)};
    const s32 counts[] = {2, 1, 0, 2};
    const std::string copies[] = {"AB", "A", "\x07", "AB"};
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::vector<char> text(cases[i].begin(), cases[i].end());
        text.push_back(0);
        EXPECT_EQ(CountGlyphs(text.data()), counts[i]) << i;
        std::vector<char> copy(text.size());
        EXPECT_EQ(CopyGlyphs(copy.data(), text.data(), 99, 0), counts[i]);
        EXPECT_EQ(std::string(copy.data()), copies[i]);
    }
}

class MessageDrawTest : public FontTest {
protected:
    struct Quad {
        f32 fLeft;
        f32 fRed, fGreen, fBlue, fAlpha;
    };
    // Every glyph quad drawn since the last ClearDraws, in draw order.
    std::vector<Quad> Quads()
    {
        std::vector<Quad> out;
        for (const plat::DrawRecord& d : Draws()) {
            const std::vector<DrawnCorner> c = Corners(d);
            for (size_t i = 0; i + 3 < c.size(); i += 4) {
                out.push_back({c[i].fX, c[i].fRed, c[i].fGreen, c[i].fBlue, c[i].fAlpha});
            }
        }
        return out;
    }
};

TEST_F(MessageDrawTest, ColourCodesChangeTheRunColourTimesTheCallersAlpha)
{
    LoadStandardFont();
    // "AB" in the caller's colour, "W" red at 0x80/255 x 0.5, "A" back in the caller's colour.
    DrawCodedText("AB\x07" "cFF000080W\x07rA", 100.0f, 50.0f, 0.5f, 0.5f, 1.0f, 0.5f, UNIT_SCALE_X, UNIT_SCALE_Y,
                  0.0f, -1.0f, 0.0f);
    const std::vector<Quad> q = Quads();
    ASSERT_EQ(q.size(), 4u) << "no shadow passes";
    EXPECT_NEAR(q[0].fLeft, 94.0f, 1e-3f);
    EXPECT_EQ(q[0].fRed, 0.5f);
    EXPECT_EQ(q[0].fAlpha, 0.5f);
    // W starts after the width of "AB" (20 + 30 font units at one layout unit each).
    EXPECT_NEAR(q[2].fLeft, 150.0f, 1e-3f);
    EXPECT_EQ(q[2].fRed, 1.0f);
    EXPECT_EQ(q[2].fGreen, 0.0f);
    EXPECT_EQ(q[2].fBlue, 0.0f);
    EXPECT_NEAR(q[2].fAlpha, 128.0f / 255.0f * 0.5f, 1e-6f);
    EXPECT_NEAR(q[3].fLeft, 182.0f - 6.0f, 1e-3f);
    EXPECT_EQ(q[3].fRed, 0.5f);
    EXPECT_EQ(q[3].fBlue, 1.0f);
    EXPECT_EQ(q[3].fAlpha, 0.5f);
}

TEST_F(MessageDrawTest, LinesAndOddCodes)
{
    LoadStandardFont();
    // A break after a code draws an empty run, then the next line 32 x sy lower;
    // the letter after an unknown code is the next run's first glyph.
    DrawCodedText("A\x07r\nB\x07WA", 100.0f, 50.0f, 1, 1, 1, 1, UNIT_SCALE_X, UNIT_SCALE_Y, 0.0f, -1.0f, 0.0f);
    const std::vector<Quad> q = Quads();
    ASSERT_EQ(q.size(), 4u);
    EXPECT_NEAR(q[1].fLeft, 100.0f - 1.0f, 1e-3f);  // B (30 wide) at the line start
    EXPECT_NEAR(q[2].fLeft, 130.0f, 1e-3f);   // W after B's 30
    const std::vector<plat::DrawRecord> draws = Draws();
    const FontTest::Box b = QuadBox(draws[1], 0);
    EXPECT_NEAR(b.fTop, 50.0f + 64.0f, 1e-3f);
}

TEST_F(MessageDrawTest, ALongRunIsDrawnInPieces)
{
    LoadStandardFont();
    const std::string run(300, 'A');
    DrawCodedText(run.c_str(), 10.0f, 20.0f, 1, 1, 1, 1, 0.25f, 1.0f, 0.0f, -1.0f, 0.0f);
    const std::vector<Quad> q = Quads();
    ASSERT_EQ(q.size(), 300u);
    // One layout unit is 0.1 font units: each A advances 2, the cell sits 0.6 left of the pen.
    for (size_t i = 0; i < q.size(); i += 37) {
        EXPECT_NEAR(q[i].fLeft, 10.0f + 2.0f * f32(i) - 0.6f, 0.05f) << i;
    }
    EXPECT_NEAR(q[299].fLeft, 10.0f + 598.0f - 0.6f, 0.05f);
}

TEST_F(MessageDrawTest, SpacedTextKeepsTheCallersColourAndSetsTheSpacing)
{
    LoadStandardFont();
    DrawCodedTextSpaced("A\x07" "cFF0000FFB", 100.0f, 50.0f, 0.25f, 0.5f, 0.75f, 1.0f, UNIT_SCALE_X, UNIT_SCALE_Y,
                        0.5f, 0.0f, 0.0f, 0.0f, -1.0f, 6.0f);
    const std::vector<Quad> q = Quads();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[1].fRed, 0.25f);
    EXPECT_EQ(q[1].fGreen, 0.5f);
    EXPECT_NEAR(q[1].fLeft, 120.0f - 1.0f, 1e-3f);  // B (30 wide) after A's 20
    EXPECT_EQ(GetTextState().fLineSpacing, 6.0f);
    EXPECT_EQ(Corners(Draws()[0])[0].fZ, 0.5f);     // the first renderer word is the depth
    // Spacing values of -64 keep the ones set.
    DrawCodedTextSpaced("A", 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, TEXT_SPACING_KEEP, TEXT_SPACING_KEEP);
    EXPECT_EQ(GetTextState().fLineSpacing, 6.0f);
}
