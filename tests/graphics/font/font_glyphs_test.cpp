// Glyph tables from a character list and width block, refused fonts, glyph
// look-ups with their fallbacks, and the decoding of Shift-JIS text.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "graphics/font_glyphs.h"
#include "tools/font_pack_writer.h"

namespace {

// Builds a font record from a code list and an optional width description through the same byte
// formats FillGlyphTables reads. Without widths it passes a null block of size 0, which selects
// the default layout. The fill is checked with EXPECT because ASSERT needs a function returning
// void.
std::unique_ptr<FontRecord> Build(const std::vector<u16>& codes, const std::optional<FontWidthDesc>& widths)
{
    auto pFont = std::make_unique<FontRecord>();
    std::memset(pFont.get(), 0, sizeof(FontRecord));
    const std::vector<u8> list = WriteFontCharacterList(codes);
    const std::vector<u8> block = widths ? WriteFontWidthBlock(*widths) : std::vector<u8>();
    EXPECT_TRUE(FillGlyphTables(pFont.get(), list.data(), list.size(), widths ? block.data() : nullptr,
                                block.size()));
    return pFont;
}

TextChar Decode(const FontRecord& font, const char* psz) { return DecodeTextChar(font, reinterpret_cast<const u8*>(psz)); }

// The glyph number grows with each accepted character, whatever its size: 'A' 0, 0x8140 1, 0x9FFC
// 2, 0xE040 3, 0xFCFC 4, 0xB1 5. The control byte 0x0A takes no number. The width list advances on
// single-byte characters only.
TEST(FontGlyphs, CombinedNumberingCountsEveryGlyphInListOrder)
{
    // 'A', a wide character of each lead range's ends, a skipped control byte, then a half-width katakana.
    const std::vector<u16> codes = {'A', 0x8140, 0x0A, 0x9FFC, 0xE040, 0xFCFC, 0xB1};
    auto pFont = Build(codes, FontWidthDesc{0, 40, 48, 36, 30, {20, 12}});
    const FontRecord& f = *pFont;
    EXPECT_EQ(f.uCellWidth, 40);
    EXPECT_EQ(f.uCellHeight, 48);
    EXPECT_EQ(f.uLineHeight, 36);
    EXPECT_EQ(f.uFullAdvance, 30);
    EXPECT_EQ(f.bHasNarrow, 1);
    EXPECT_EQ(f.bSplitNumbering, 0);

    const GlyphEntry& a = f.aNarrow['A' - 0x20];
    EXPECT_EQ(a.bPresent, 1);
    EXPECT_EQ(a.uGlyph, 0);
    EXPECT_EQ(a.uWidth, 20);
    const GlyphEntry& space = f.aWide[0][0];  // 0x8140
    EXPECT_EQ(space.uGlyph, 1);
    EXPECT_EQ(space.uWidth, 30) << "wide glyphs advance by the full advance";
    // Rows join the two lead ranges without a gap: 0x81 to 0x9F give rows 0 to 30, and 0xE0 to
    // 0xFC go on with 31 to 59. The column is the trail minus 0x40.
    EXPECT_EQ(f.aWide[30][0xFC - 0x40].uGlyph, 2);  // lead 0x9F: row 30
    EXPECT_EQ(f.aWide[31][0].uGlyph, 3);            // lead 0xE0: row 31
    EXPECT_EQ(f.aWide[59][0xFC - 0x40].uGlyph, 4);  // lead 0xFC: row 59
    // Upper single bytes are indexed with 0x40 off instead of 0x20, so 0xB1 lands at 0x71, beyond
    // the entry 0x5F of byte 0x7F.
    const GlyphEntry& ka = f.aNarrow[0xB1 - 0x40];
    EXPECT_EQ(ka.uGlyph, 5);
    EXPECT_EQ(ka.uWidth, 12) << "the second single-byte character takes the second width";
    EXPECT_EQ(f.aNarrow['B' - 0x20].bPresent, 0);
}

TEST(FontGlyphs, SplitNumberingCountsWideAndNarrowApartAndOffsetsWideBy256)
{
    // Both kinds alternate in the list to show two separate counters: 0x8260 gives 256, 'x' 0,
    // 0x8261 257 and 'y' 1.
    auto pFont = Build({0x8260, 'x', 0x8261, 'y'}, FontWidthDesc{1, 64, 64, 32, 32, {10, 11}});
    const FontRecord& f = *pFont;
    EXPECT_EQ(f.bSplitNumbering, 1);
    EXPECT_EQ(GetWideGlyph(f, 0x8260), 256);
    EXPECT_EQ(GetWideGlyph(f, 0x8261), 257);
    EXPECT_EQ(GetNarrowGlyph(f, 'x'), 0);
    EXPECT_EQ(GetNarrowGlyph(f, 'y'), 1);
    EXPECT_EQ(GetWideGlyph(f, 0x8262), 256) << "a missing wide character falls back to glyph 0 + 256";
}

TEST(FontGlyphs, WithoutAWidthBlockTheDefaultLayoutHolds)
{
    // A null width block means 64 x 64 cells, an advance and line height of 32, single-byte glyphs
    // 16 wide and combined numbering.
    auto pFont = Build({'a', 0x82A0}, std::nullopt);
    const FontRecord& f = *pFont;
    EXPECT_EQ(f.uCellWidth, 64);
    EXPECT_EQ(f.uCellHeight, 64);
    EXPECT_EQ(f.uFullAdvance, 32);
    EXPECT_EQ(f.uLineHeight, 32);
    EXPECT_EQ(f.aNarrow['a' - 0x20].uWidth, 16);
    EXPECT_EQ(f.bSplitNumbering, 0);

    auto pWide = Build({0x82A0}, std::nullopt);
    EXPECT_EQ(pWide->bHasNarrow, 0) << "no single-byte character in the list";
}

TEST(FontGlyphs, MissingCharactersFallBack)
{
    // The space comes first in the list, so it owns glyph 0 and the width 9 that the fallbacks
    // below return.
    auto pFont = Build({' ', 'A'}, FontWidthDesc{0, 64, 64, 32, 32, {9, 20}});
    const FontRecord& f = *pFont;
    EXPECT_EQ(GetNarrowGlyph(f, 'Z'), 0);
    EXPECT_EQ(GetNarrowGlyphWidth(f, 'A'), 20);
    EXPECT_EQ(GetNarrowGlyphWidth(f, 'Z'), 9) << "the space's width";
    EXPECT_EQ(GetNarrowGlyphWidth(f, 0x0D), 9) << "control bytes too";
    EXPECT_EQ(GetNarrowGlyphWidth(f, 0xFF), 9);
    EXPECT_EQ(GetWideGlyph(f, 0x8130), 0) << "a trail below 0x40 lies outside the table";
    EXPECT_EQ(GetWideGlyph(f, 0xA0A0), 0) << "no lead byte";
}

// The tables must be checked before anything is written, so that a failed fill leaves the font in
// use intact.
TEST(FontGlyphs, BadFontsAreRefusedAndLeaveTheRecordAsItWas)
{
    struct Case {
        const char* pszWhy;
        std::vector<u8> list;
        std::optional<std::vector<u8>> widths;
    };
    // With 192 trails per lead, the 4097 characters run from 0x8840 up to lead 0x9D (4096 / 192 =
    // 21), so they stay inside the first lead range and only their number can be refused. The
    // pages hold 16 x 256 = 4096 glyphs.
    std::vector<u8> tooMany;  // 4097 wide glyphs: more than 16 pages hold
    for (u32 i = 0; i < 4097; ++i) {
        tooMany.push_back(u8(0x88 + i / 192));
        tooMany.push_back(u8(0x40 + i % 192));
    }
    std::vector<u8> tooManySplit(tooMany.begin(), tooMany.begin() + 2 * 3841);  // 3841 + 256 > 4096
    // A width block starts with five bytes: the split flag, cell width, cell height, line height
    // and full advance. One width per single-byte character follows. The fourth case therefore has
    // one width for 'A' and 'B', while its pair 0x8140 needs none.
    const Case cases[] = {
        {"lead byte without its trail", {'A', 0x82}, std::nullopt},
        {"trail byte below the table", {0x82, 0x3F}, std::nullopt},
        {"width block shorter than its header", {'A'}, std::vector<u8>{0, 64, 64, 32}},
        {"fewer widths than single-byte characters", {'A', 'B', 0x81, 0x40}, std::vector<u8>{0, 64, 64, 32, 32, 20}},
        {"more glyphs than the pages hold", tooMany, std::nullopt},
        {"split wide glyphs past the last page", tooManySplit, std::vector<u8>{1, 64, 64, 32, 32}},
    };
    for (const Case& c : cases) {
        FontRecord* pFont = new FontRecord;
        // A non-zero pattern makes a stray write show, even one that stores zero.
        std::memset(pFont, 0x5A, sizeof(FontRecord));
        EXPECT_FALSE(FillGlyphTables(pFont, c.list.data(), c.list.size(), c.widths ? c.widths->data() : nullptr,
                                     c.widths ? c.widths->size() : 0))
            << c.pszWhy;
        const u8* pBytes = reinterpret_cast<const u8*>(pFont);
        bool bUntouched = true;
        for (size_t i = 0; i < sizeof(FontRecord); ++i) bUntouched = bUntouched && pBytes[i] == 0x5A;
        EXPECT_TRUE(bUntouched) << c.pszWhy;
        delete pFont;
    }
    FontRecord font;
    // The size is 4 here, so the null pointer alone must cause the refusal.
    EXPECT_FALSE(FillGlyphTables(&font, nullptr, 4, nullptr, 0)) << "no list";
    // The largest lists that fit are taken.
    EXPECT_TRUE(FillGlyphTables(&font, tooMany.data(), tooMany.size() - 2, nullptr, 0));
    // Dropping one pair leaves 4096 glyphs, and the last of them must carry the highest number,
    // 4095.
    EXPECT_EQ(GetWideGlyph(font, u16(tooMany[2 * 4095] << 8 | tooMany[2 * 4095 + 1])), 4095);
    const std::vector<u8> split = {1, 64, 64, 32, 32};
    // With split numbering 3840 wide glyphs fit, as the last one becomes 3839 + 256 = 4095.
    EXPECT_TRUE(FillGlyphTables(&font, tooManySplit.data(), tooManySplit.size() - 2, split.data(), split.size()));
}

// The glyph numbers follow the list: space 0, 'A' 1, backslash 2, 0x8140 3 and 0x95B6 4. Kinds
// that have no glyph, and characters the font lacks, report 0. The length is the number of bytes a
// text walk has to step over.
TEST(FontGlyphs, DecodingInAFontWithNarrowGlyphs)
{
    auto pFont = Build({' ', 'A', '\\', 0x8140, 0x95B6}, FontWidthDesc{0, 64, 64, 32, 32, {8, 20, 14}});
    const FontRecord& f = *pFont;
    struct Case {
        const char* psz;
        s32 iKind, iGlyph, iLength;
    };
    // The literals are split because a hex escape takes in all hex digits after it: "\x6EA" would
    // be a single escape.
    const Case cases[] = {
        {"\x5C\x6E" "A", TEXT_ESCAPED_NEWLINE, 0, 2},
        {"\x5C" "A", TEXT_NARROW, 2, 1},  // a backslash before anything else is drawn as itself
        {"\x3C\x62" "01", TEXT_ICON, 0, 4},
        {"\x3C\x62" "0", TEXT_ICON, 0, 3},  // cut short by the terminator
        {"\x3C\x62", TEXT_ICON, 0, 2},
        {"\x3C" "a", TEXT_NARROW, 0, 1},
        {"\x81\x40", TEXT_WIDE_SPACE, 3, 2},
        {"\x95\xB6", TEXT_WIDE, 4, 2},
        {"\x95\x5C\x6E", TEXT_WIDE, 0, 2},  // trail 0x5C is no backslash
        {"\x95", TEXT_WIDE, 0, 1},          // a lead byte never takes the terminator
        {"\x0A", TEXT_NEWLINE, 0, 1},
        {" ", TEXT_NARROW_SPACE, 0, 1},
        {"A", TEXT_NARROW, 1, 1},
        {"Z", TEXT_NARROW, 0, 1},
        {"\xFF", TEXT_NARROW, 0, 1},
    };
    for (const Case& c : cases) {
        const TextChar t = Decode(f, c.psz);
        EXPECT_EQ(t.iKind, c.iKind) << std::string(c.psz);
        EXPECT_EQ(t.uGlyph, c.iGlyph) << std::string(c.psz);
        EXPECT_EQ(t.iLength, c.iLength) << std::string(c.psz);
    }
    // The pair after a wide character's trail 0x5C is read as a new character.
    EXPECT_EQ(Decode(f, "\x95\x5C\x6E").uCode, 0x955C);
}

// A font whose list has no single-byte character draws such bytes with the glyph of their
// full-width form: 'A' is looked up as 0x8260 and gets glyph 1. The kind remains a narrow one and
// the length remains 1, since the text itself still holds one byte.
TEST(FontGlyphs, DecodingInAFontWithoutNarrowGlyphsUsesFullWidthForms)
{
    // Wide glyphs only: the full-width space, A, a, 0, yen sign, ampersand, tilde.
    auto pFont = Build({0x8140, 0x8260, 0x8281, 0x824F, 0x818F, 0x8195, 0x8160}, std::nullopt);
    const FontRecord& f = *pFont;
    ASSERT_EQ(f.bHasNarrow, 0);
    struct Case {
        const char* psz;
        s32 iKind, iGlyph;
    };
    const Case cases[] = {
        {" ", TEXT_NARROW_SPACE, 0}, {"A", TEXT_NARROW, 1}, {"a", TEXT_NARROW, 2}, {"0", TEXT_NARROW, 3},
        {"\x5C" "A", TEXT_NARROW, 4}, {"&", TEXT_NARROW, 5}, {"~", TEXT_NARROW, 6},
        {"B", TEXT_NARROW, 0},         // has a full-width form but no glyph
        {"\xB1", TEXT_NARROW_SPACE, 0},  // no full-width form
    };
    for (const Case& c : cases) {
        const TextChar t = Decode(f, c.psz);
        EXPECT_EQ(t.iKind, c.iKind) << std::string(c.psz);
        EXPECT_EQ(t.uGlyph, c.iGlyph) << std::string(c.psz);
        EXPECT_EQ(t.iLength, 1);
    }
}

TEST(FontGlyphs, FullWidthForms)
{
    // Digits and letters map to unbroken runs, so their ends suffice: 'A' + 25 gives 0x8260 + 0x19
    // = 0x8279. Punctuation is scattered and is sampled one by one. Zero means that a byte has no
    // full-width form.
    const std::pair<u8, u16> cases[] = {
        {'A', 0x8260}, {'Z', 0x8279}, {'0', 0x824F}, {'9', 0x8258}, {'a', 0x8281}, {'z', 0x829A},
        {' ', 0x8140}, {'!', 0x8149}, {'/', 0x815E}, {':', 0x8146}, {'@', 0x8197}, {'[', 0x816D},
        {'`', 0x8165}, {'{', 0x816F}, {'}', 0x8170}, {0x7F, 0}, {0xB1, 0}, {0x0A, 0},
    };
    for (const auto& [uByte, uCode] : cases) {
        // The cast makes a failure print the byte as a number instead of a character.
        EXPECT_EQ(FullWidthCode(uByte), uCode) << int(uByte);
    }
}

}  // namespace
