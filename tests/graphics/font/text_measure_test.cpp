// Measuring texts, counting lines, the line-end and number helpers, and
// the layout of aligned lines.
#include <gtest/gtest.h>

#include <string>

#include "graphics/font.h"
#include "graphics/text_draw.h"
#include "tools/font_pack_writer.h"

namespace {

// Puts InitFonts and ReleaseFonts around each test. Tests that measure or lay out text first call
// a Build helper, which makes a small font in memory and selects it, and then compare the results
// with sums worked out from that font's width table.
class TextMeasureTest : public ::testing::Test {
protected:
    void SetUp() override { InitFonts(); }
    void TearDown() override { ReleaseFonts(); }

    // Proportional: ' ' 10, 'A' 20, 'B' 30; full advance 32; line height 40.
    static void BuildProportional(s32 iFont = 0)
    {
        // The three widths pair with the first three codes in order. 0x82A0 has no entry of its
        // own and so takes the full advance of 32.
        Build({' ', 'A', 'B', 0x82A0}, FontWidthDesc{0, 32, 32, 40, 32, {10, 20, 30}}, iFont);
    }
    // Fixed: two-byte glyphs only; full advance 32; line height 40.
    static void BuildFixed(s32 iFont = 0) { Build({0x8260, 0x8261}, FontWidthDesc{0, 32, 32, 40, 32, {}}, iFont); }
    static void Build(const std::vector<u16>& codes, const FontWidthDesc& widths, s32 iFont)
    {
        const std::vector<u8> list = WriteFontCharacterList(codes);
        const std::vector<u8> block = WriteFontWidthBlock(widths);
        // A fatal assertion in a helper leaves just the helper. If the build fails, the font is
        // not selected and the calling test still runs on, with the failure recorded.
        ASSERT_TRUE(BuildFontGlyphs(list.data(), list.size(), block.data(), block.size(), iFont, 0));
        GetTextStateForDraw().iFont = iFont;  // no device here: select without SetFont's render state
    }

    // Holds one width for each counted line, but at least one, so that a text without lines still
    // shows what was written to the first slot.
    struct Measured {
        s32 iLines;
        std::vector<f32> widths;
        f32 fHeight;
    };
    static Measured Measure(const char* psz, f32 fScaleX = 1.0f, f32 fScaleY = 1.0f)
    {
        f32 af[TEXT_MAX_LINES];
        // The filler is a value no measurement here expects, so a 0 found later must have been
        // written by MeasureText.
        std::fill(std::begin(af), std::end(af), -99.0f);
        f32 fHeight = -99.0f;
        const s32 n = MeasureText(psz, af, fScaleX, &fHeight, fScaleY);
        return {n, std::vector<f32>(af, af + (n > 0 ? n : 1)), fHeight};
    }
};

TEST_F(TextMeasureTest, ProportionalLinesAddTheWidthsOfTheirCharacters)
{
    BuildProportional();
    struct Case {
        const char* psz;
        std::vector<f32> sums;  // font units per line
    };
    // Literals are split after a hex escape because the escape takes in all hex digits that follow
    // it: "\x0A" "B" written as one literal would be the single escape \x0AB.
    const Case cases[] = {
        {"AB", {50}},
        {"A B", {60}},
        {"A\x82\xA0", {52}},                 // a two-byte character adds the full advance
        {"A\x3C\x62" "01B", {114}},          // an icon tag adds 64
        {"AZ", {30}},                        // no glyph: the space's width
        {"A\x0D", {30}},                     // likewise a control byte
        {"A\x5C\x6E" "B", {20, 30}},         // the escaped new line
        {"A\x5C" "B", {60}},                 // a backslash alone is a character (no glyph: 10)
        {"AB\x0A", {50}},                    // ending in a break: no last line
        {"A\x0A\x0A" "B", {20, 0, 30}},      // an empty line between
        {"\x0A" "A", {0, 20}},
    };
    for (const Case& c : cases) {
        const Measured m = Measure(c.psz, 2.0f, 1.0f);
        // Must be fatal, as the loop below indexes the widths by the expected number of lines.
        ASSERT_EQ(m.iLines, s32(c.sums.size())) << std::string(c.psz);
        for (size_t i = 0; i < c.sums.size(); ++i) {
            // A font unit is 0.4 layout units, times the x scale of 2 given above: "AB" is 50
            // units, so 50 * 0.4 * 2 = 40.
            EXPECT_FLOAT_EQ(m.widths[i], c.sums[i] * 0.4f * 2.0f) << std::string(c.psz) << " line " << i;
        }
    }
}

TEST_F(TextMeasureTest, TextsWithoutCharactersHaveNoLines)
{
    BuildProportional();
    // Breaks alone make no line, whether raw or escaped. A break followed by a character does
    // count as an empty line, as "\x0A" "A" shows in the test above.
    for (const char* psz : {"", "\x0A", "\x5C\x6E\x0A"}) {
        const Measured m = Measure(psz);
        EXPECT_EQ(m.iLines, 0) << std::string(psz);
        // The first width is set to 0 even when no line is counted, so a caller may read it
        // without looking at the count.
        EXPECT_EQ(m.widths[0], 0.0f);
        EXPECT_EQ(m.fHeight, 0.0f);
    }
    const Measured m = Measure(nullptr);
    EXPECT_EQ(m.iLines, 0);
    EXPECT_EQ(m.widths[0], 0.0f);
    EXPECT_EQ(m.fHeight, 0.0f);
    EXPECT_EQ(MeasureText(nullptr, nullptr, 1.0f, nullptr, 1.0f), 0) << "outputs may be left out";
    EXPECT_EQ(MeasureText("AB", nullptr, 1.0f, nullptr, 1.0f), 1);
}

TEST_F(TextMeasureTest, FixedFontsGiveEveryCharacterOneAdvanceAndKnowNoIcons)
{
    BuildFixed();
    // Without icons the tag counts as its four characters: 6 * 32 * 0.4 = 76.8 for the first line,
    // where the proportional font adds 64 units for the whole tag. The escaped new line still
    // breaks the text.
    const Measured m = Measure("A\x82\xA0\x3C\x62" "01\x5C\x6E" "B", 1.0f, 1.0f);
    ASSERT_EQ(m.iLines, 2);
    EXPECT_FLOAT_EQ(m.widths[0], 6 * 32 * 0.4f) << "A, the two-byte character and the four tag characters";
    EXPECT_FLOAT_EQ(m.widths[1], 32 * 0.4f);
}

TEST_F(TextMeasureTest, HeightCountsLineHeightsAndTheSpacingBetweenLines)
{
    BuildProportional();
    SetTextSpacing(TEXT_SPACING_KEEP, 6.0f);
    // Vertical scale counts half: 3 * 0.5 = 1.5. A single line has no gap, so the spacing of 6
    // adds nothing and the height is 60.
    EXPECT_FLOAT_EQ(Measure("A", 1.0f, 3.0f).fHeight, 40 * 1.5f);
    // Three lines have two gaps between them: (120 + 12) * 1.5 = 198.
    EXPECT_FLOAT_EQ(Measure("A\x0A" "B\x0A" "A", 1.0f, 3.0f).fHeight, (3 * 40 + 2 * 6) * 1.5f);
}

TEST_F(TextMeasureTest, MeasuringSetsTheCharacterSpacingToZero)
{
    BuildProportional();
    // The start value differs from 0, so the 0 found after measuring is the measurement's doing.
    EXPECT_EQ(GetTextState().fCharSpacing, -1.0f) << "start value";
    // The second line is wider, 90 units against 50, yet the first one decides the result: 50 *
    // 0.4 * 2 = 40.
    EXPECT_FLOAT_EQ(MeasureStringWidth("AB\x0A" "BBB", 2.0f), 50 * 0.8f) << "the first line";
    EXPECT_EQ(GetTextState().fCharSpacing, 0.0f);
    // A spacing set before measuring is lost, so a caller that wants one has to set it after the
    // measurement.
    SetTextSpacing(4.0f, TEXT_SPACING_KEEP);
    Measure("A");
    EXPECT_EQ(GetTextState().fCharSpacing, 0.0f);
    EXPECT_EQ(MeasureStringWidth("", 1.0f), 0.0f);
}

TEST_F(TextMeasureTest, TextsPastSixtyFourLinesAreCutThere)
{
    BuildProportional();
    std::string s;
    // Seventy lines against a limit of 64. Arrays of TEXT_MAX_LINES entries, as Measure uses, rely
    // on the count stopping there.
    for (s32 i = 0; i < 70; ++i) s += "A\x0A";
    const Measured m = Measure(s.c_str());
    EXPECT_EQ(m.iLines, TEXT_MAX_LINES);
    // The height follows the cut count and not the 70 lines of the text: 64 * 40 * 0.5 = 1280,
    // with no spacing between lines at the start.
    EXPECT_FLOAT_EQ(m.fHeight, 64 * 40 * 0.5f);
}

TEST_F(TextMeasureTest, SpacingSetterKeepsValuesGivenAsTheMarker)
{
    SetTextSpacing(3.0f, 7.0f);
    SetTextSpacing(TEXT_SPACING_KEEP, 9.0f);
    EXPECT_EQ(GetTextState().fCharSpacing, 3.0f);
    EXPECT_EQ(GetTextState().fLineSpacing, 9.0f);
    // Negative spacing is a value like others and is stored; the marker alone leaves a field as it
    // was.
    SetTextSpacing(-2.0f, TEXT_SPACING_KEEP);
    EXPECT_EQ(GetTextState().fCharSpacing, -2.0f);
    EXPECT_EQ(GetTextState().fLineSpacing, 9.0f);
}

TEST_F(TextMeasureTest, CountingLinesAndTheirCharacters)
{
    // Expected are the most characters in a line that ends in a break, and the number of breaks.
    // "AB\x0A" "ABCDE" gives 2 and 1, because the five characters after the last break do not
    // count.
    struct Case {
        const char* psz;
        s32 iLongest, iBreaks;
    };
    const Case cases[] = {
        {"", 0, 0},
        {"ABC", 0, 0},                               // the last line does not end in a break
        {"AB\x0A" "ABCDE", 2, 1},
        {"ABCD\x5C\x6E" "A\x0A", 4, 2},
        {"\x82\xA0\x82\xA0" "A\x0A", 3, 1},          // a two-byte character counts 1
        {"\x95\x5C\x6E\x0A", 2, 1},                  // trail 0x5C: the n is a character, not a break
        {"A\x5C" "B\x0A", 3, 1},
    };
    for (const Case& c : cases) {
        // Starting at -1 shows that both outputs are written even when the answer is 0.
        s32 iLongest = -1, iBreaks = -1;
        CountTextLines(c.psz, &iLongest, &iBreaks);
        EXPECT_EQ(iLongest, c.iLongest) << std::string(c.psz);
        EXPECT_EQ(iBreaks, c.iBreaks) << std::string(c.psz);
    }
    s32 iLongest = -1, iBreaks = -1;
    CountTextLines(nullptr, &iLongest, &iBreaks);
    EXPECT_EQ(iLongest, 0);
    EXPECT_EQ(iBreaks, 0);
}

TEST_F(TextMeasureTest, SkippingToTheLineEnd)
{
    struct Case {
        const char* psz;
        // Distance in bytes from the start to the break itself, or to the terminator when there is
        // no break. In "\x95\x5C\x6E\x0A" the 0x5C belongs to the two-byte character, so the end
        // is at 3 and not at 1.
        s32 iOffset;
    };
    const Case cases[] = {
        {"AB\x0A" "C", 2}, {"AB\x5C\x6E", 2}, {"AB", 2}, {"\x95\x5C\x6E\x0A", 3}, {"A\x5C" "B\x5C\x6E", 3},
        {"\x95", 1},  // a lone lead byte at the end
    };
    for (const Case& c : cases) {
        // For the lone lead byte an offset of 1 means the terminator was not taken as its trail
        // byte; skipping two bytes would run past the string.
        EXPECT_EQ(SkipToLineEnd(c.psz) - c.psz, c.iOffset) << std::string(c.psz);
    }
    EXPECT_EQ(SkipToLineEnd(nullptr), nullptr);
}

TEST_F(TextMeasureTest, ParsingDecimals)
{
    struct Case {
        const char* psz;
        s32 iLength, iValue;
    };
    // The length limits what is read, so "123" with 2 gives 12. A minus sign is accepted, but a
    // plus sign, a space or a letter makes the whole result -1. No digits at all give 0.
    const Case cases[] = {
        {"07", 2, 7}, {"13", 2, 13}, {"-5", 2, -5}, {"1x", 2, -1}, {" 1", 2, -1}, {"+1", 2, -1},
        {"", 0, 0},   {"123", 2, 12}, {"-", 1, 0},  {"2147483647", 10, 2147483647},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseDecimal(c.psz, c.iLength), c.iValue) << c.psz;
    }
    EXPECT_EQ(ParseDecimal(nullptr, 2), -1);
}

TEST_F(TextMeasureTest, LinesAreAlignedEachByItsOwnWidth)
{
    BuildProportional();
    // Widths with one font unit per layout unit: 50 and 90.
    const char* psz = "AB\x0A" "BBB";
    struct Case {
        s32 iFlags;
        f32 fLine0, fLine1, fTop;
    };
    // Right alignment takes off a line's whole width, 500 - 50 = 450 and 500 - 90 = 410, and
    // centring takes off half of it. Two lines of 40 make a block of 80, so bottom moves the top
    // up by 80 and vertical centring by 40.
    const Case cases[] = {
        {0, 500, 500, 300},
        {TEXT_ALIGN_RIGHT, 450, 410, 300},
        {TEXT_ALIGN_CENTER, 475, 455, 300},
        {3, 500, 500, 300},  // no such alignment: left
        {TEXT_VALIGN_BOTTOM, 500, 500, 300 - 80},
        {TEXT_VALIGN_CENTER | TEXT_ALIGN_RIGHT, 450, 410, 300 - 40},
        {TEXT_VALIGN_BOTTOM | TEXT_VALIGN_CENTER, 500, 500, 300},  // 3: top
        {TEXT_NO_SHADOW | TEXT_ALIGN_CENTER, 475, 455, 300},
    };
    for (const Case& c : cases) {
        f32 afX[TEXT_MAX_LINES];
        f32 fTop = 0.0f;
        ASSERT_TRUE(LayoutTextLines(psz, 500.0f, 300.0f, 1.0f, 1.0f, c.iFlags, afX, &fTop)) << c.iFlags;
        EXPECT_FLOAT_EQ(afX[0], c.fLine0) << c.iFlags;
        EXPECT_FLOAT_EQ(afX[1], c.fLine1) << c.iFlags;
        EXPECT_FLOAT_EQ(fTop, c.fTop) << c.iFlags;
    }
    f32 afX[TEXT_MAX_LINES];
    f32 fTop = 0.0f;
    EXPECT_FALSE(LayoutTextLines("\x0A", 0.0f, 0.0f, 1.0f, 1.0f, TEXT_ALIGN_RIGHT, afX, &fTop)) << "no line";
    // The same text fails one line above, because right alignment needs a width and a lone break
    // has no line to give one.
    EXPECT_TRUE(LayoutTextLines("\x0A", 0.0f, 0.0f, 1.0f, 1.0f, 0, afX, &fTop)) << "left and top: not measured";
    // Null is refused even where no measuring is needed.
    EXPECT_FALSE(LayoutTextLines(nullptr, 0.0f, 0.0f, 1.0f, 1.0f, 0, afX, &fTop));
}

}  // namespace
