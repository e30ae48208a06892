/*
 * Builds a font's glyph tables from its character list and turns text bytes into glyph numbers
 * with them. FillGlyphTables walks the list twice with the same byte tests: the first pass only
 * counts and refuses, the second writes entries numbered in list order. DecodeTextChar then
 * classifies one character of a text and looks its glyph up in the record, which is the only state
 * and is not changed by decoding. A caller steps through a text by adding iLength, which keeps
 * trail bytes from being read as characters.
 */
#include "graphics/font_glyphs.h"

#include <cstring>

#include "platform/file_system.h"

namespace {

struct FullWidthRow {
    u8 uByte;
    u16 uCode;
};

// Punctuation with a full-width form, searched in this order.
constexpr FullWidthRow FULL_WIDTH_PUNCTUATION[32] = {
    {0x21, 0x8149}, {0x22, 0x8168}, {0x23, 0x8194}, {0x24, 0x8190}, {0x25, 0x8193}, {0x26, 0x8195},
    {0x27, 0x8166}, {0x28, 0x8169}, {0x29, 0x816A}, {0x2A, 0x8196}, {0x2B, 0x817B}, {0x2C, 0x8143},
    {0x2D, 0x817C}, {0x2E, 0x8144}, {0x2F, 0x815E}, {0x3A, 0x8146}, {0x3B, 0x8147}, {0x3C, 0x8183},
    {0x3D, 0x8181}, {0x3E, 0x8184}, {0x3F, 0x8148}, {0x40, 0x8197}, {0x5B, 0x816D}, {0x5C, 0x818F},
    {0x5D, 0x816E}, {0x5E, 0x814F}, {0x5F, 0x8151}, {0x60, 0x8165}, {0x7B, 0x816F}, {0x7C, 0x8162},
    {0x7D, 0x8170}, {0x7E, 0x8160},
};

constexpr u8 ESCAPE_BACKSLASH = 0x5C;
constexpr u8 ESCAPE_N = 0x6E;
constexpr u8 ICON_LT = 0x3C;
constexpr u8 ICON_B = 0x62;
// 16 pages of 256 glyphs give 4096, so a glyph's page (number >> 8) stays within 0..15.
constexpr u32 GLYPH_LIMIT = u32(FONT_MAX_PAGES) * FONT_PAGE_GLYPHS;

// Null for a byte that leads no character or a trail below 0x40. Code 0x8149 is row 0, column 9;
// the highest trail, 0xFF, is column 191.
const GlyphEntry* WideEntry(const FontRecord& font, u16 uCode)
{
    const s32 iRow = WideRowOf(u8(uCode >> 8));
    const s32 iColumn = s32(uCode & 0xFF) - 0x40;
    return iRow >= 0 && iColumn >= 0 ? &font.aWide[iRow][iColumn] : nullptr;
}

const GlyphEntry* NarrowEntry(const FontRecord& font, u8 uByte)
{
    const s32 i = NarrowIndexOf(uByte);
    return i >= 0 ? &font.aNarrow[i] : nullptr;
}

// The same two ranges as NarrowIndexOf, so a byte that passes here has an index; change both
// together.
bool IsNarrowByte(u8 c) { return (c >= 0x20 && c <= 0x7F) || (c >= 0xA0 && c <= 0xDF); }

}  // namespace

s32 WideRowOf(u8 uLead)
{
    if (uLead >= 0x81 && uLead <= 0x9F) return uLead - 0x81;
    // 0xE0 becomes row 31, directly after row 30 of lead 0x9F.
    if (uLead >= 0xE0 && uLead <= 0xFC) return uLead - 0xC1;
    return -1;
}

s32 NarrowIndexOf(u8 uByte)
{
    if (uByte >= 0x20 && uByte <= 0x7F) return uByte - 0x20;
    // 0xA0 becomes 96, directly after 95 of byte 0x7F.
    if (uByte >= 0xA0 && uByte <= 0xDF) return uByte - 0x40;
    return -1;
}

u16 FullWidthCode(u8 uByte)
{
    // One offset serves both ranges: 0x41 gives 0x8260 and 0x30 gives 0x824F. Small letters need
    // one more, 0x61 giving 0x8281.
    if ((uByte >= 0x41 && uByte <= 0x5A) || (uByte >= 0x30 && uByte <= 0x39)) return u16(uByte + 0x821F);
    if (uByte >= 0x61 && uByte <= 0x7A) return u16(uByte + 0x8220);
    if (uByte == 0x20) return SJIS_WIDE_SPACE;
    for (const FullWidthRow& row : FULL_WIDTH_PUNCTUATION) {
        if (row.uByte == uByte) return row.uCode;
    }
    return 0;
}

u16 GetWideGlyph(const FontRecord& font, u16 uCode)
{
    const GlyphEntry* pEntry = WideEntry(font, uCode);
    const u16 uGlyph = pEntry != nullptr && pEntry->bPresent ? pEntry->uGlyph : 0;
    // The table stores wide glyphs counted from 0, so under split numbering the third one holds 2
    // and comes out as 258, cell 2 of page 1.
    return font.bSplitNumbering ? u16(uGlyph + FONT_SPLIT_WIDE_BASE) : uGlyph;
}

u16 GetNarrowGlyph(const FontRecord& font, u8 uByte)
{
    const GlyphEntry* pEntry = NarrowEntry(font, uByte);
    return pEntry != nullptr && pEntry->bPresent ? pEntry->uGlyph : 0;
}

u8 GetNarrowGlyphWidth(const FontRecord& font, u8 uByte)
{
    const GlyphEntry* pEntry = NarrowEntry(font, uByte);
    // Index 0 is the space. If the list has no space its entry is zeroed, and the width is 0.
    return pEntry != nullptr && pEntry->bPresent ? pEntry->uWidth : font.aNarrow[0].uWidth;
}

TextChar DecodeTextChar(const FontRecord& font, const u8* p, bool bIcons)
{
    const u8 c = p[0];
    // As p is not at the terminator, p[1] is at worst the terminator itself, and no test here
    // reads beyond it.
    if (c == ESCAPE_BACKSLASH && p[1] == ESCAPE_N) {
        return {TEXT_ESCAPED_NEWLINE, 0, c, 2, false};
    }
    if (bIcons && c == ICON_LT && p[1] == ICON_B) {
        // The tag and its two number characters, cut short by the terminator.
        const s32 iLength = p[2] == 0 ? 2 : p[3] == 0 ? 3 : 4;
        return {TEXT_ICON, 0, c, iLength, false};
    }
    if (plat::IsSjisLeadByte(c)) {
        // A lead byte at the very end stands alone: the terminator is never taken as its trail.
        const u8 uTrail = p[1];
        // With the terminator as trail the code's low byte is 0, which has no column, so the glyph
        // lookup falls back.
        const u16 uCode = u16(c << 8 | uTrail);
        const s32 iKind = uCode == SJIS_WIDE_SPACE ? TEXT_WIDE_SPACE : TEXT_WIDE;
        return {iKind, GetWideGlyph(font, uCode), uCode, uTrail != 0 ? 2 : 1, true};
    }
    if (c == 0x0A) {
        return {TEXT_NEWLINE, 0, c, 1, false};
    }
    if (font.bHasNarrow) {
        return {c == 0x20 ? TEXT_NARROW_SPACE : TEXT_NARROW, GetNarrowGlyph(font, c), c, 1, false};
    }
    // A font without single-byte glyphs borrows the full-width ones: 0x41 takes the glyph of
    // 0x8260 but still counts as narrow. Bytes with no full-width form, such as 0xB1, become
    // spaces.
    const u16 uFull = FullWidthCode(c);
    if (uFull != 0 && uFull != SJIS_WIDE_SPACE) {
        return {TEXT_NARROW, GetWideGlyph(font, uFull), c, 1, false};
    }
    return {TEXT_NARROW_SPACE, GetWideGlyph(font, SJIS_WIDE_SPACE), c, 1, false};
}

bool FillGlyphTables(FontRecord* pFont, const u8* pChars, size_t uLength, const u8* pWidths, size_t uWidthSize)
{
    if (pFont == nullptr || pChars == nullptr) {
        return false;
    }
    const bool bSplit = pWidths != nullptr && uWidthSize > 0 && pWidths[0] != 0;
    // Check everything first: a refused font leaves the record as it was.
    u32 uAll = 0, uWide = 0, uNarrow = 0;
    for (size_t i = 0; i < uLength;) {
        const u8 c = pChars[i];
        if (plat::IsSjisLeadByte(c)) {
            if (uLength - i < 2 || pChars[i + 1] < 0x40) {
                return false;
            }
            // Under split numbering wide glyphs start at 256, which leaves room for 3840 of them.
            const u32 uGlyph = bSplit ? uWide + FONT_SPLIT_WIDE_BASE : uAll;
            if (uGlyph >= GLYPH_LIMIT) {
                return false;
            }
            ++uAll;
            ++uWide;
            i += 2;
            continue;
        }
        if (IsNarrowByte(c)) {
            if ((bSplit ? uNarrow : uAll) >= GLYPH_LIMIT) {
                return false;
            }
            ++uAll;
            ++uNarrow;
        }
        ++i;
    }
    // The header test comes first because the unsigned subtraction would wrap for a shorter block.
    // A block of 7 bytes serves two single-byte characters.
    if (pWidths != nullptr && (uWidthSize < FONT_WIDTH_HEADER || uNarrow > uWidthSize - FONT_WIDTH_HEADER)) {
        return false;
    }

    // Nothing below can fail. Zeroing also marks every character absent until the second pass
    // enters it.
    std::memset(pFont, 0, sizeof(*pFont));
    if (pWidths != nullptr) {
        pFont->bSplitNumbering = bSplit ? 1 : 0;
        pFont->uCellWidth = pWidths[1];
        pFont->uCellHeight = pWidths[2];
        pFont->uLineHeight = pWidths[3];
        pFont->uFullAdvance = pWidths[4];
    } else {
        pFont->uCellWidth = FONT_DEFAULT_CELL;
        pFont->uCellHeight = FONT_DEFAULT_CELL;
        pFont->uFullAdvance = FONT_DEFAULT_ADVANCE;
        pFont->uLineHeight = FONT_DEFAULT_LINE_HEIGHT;
    }
    // The second pass must count exactly as the first did, or the checked limits no longer cover
    // what it writes.
    uAll = uWide = uNarrow = 0;
    for (size_t i = 0; i < uLength;) {
        const u8 c = pChars[i];
        if (plat::IsSjisLeadByte(c)) {
            // A character listed twice keeps its later cell, though both cells use up a number.
            // The full advance came from one byte or is 32, so the cast loses nothing.
            GlyphEntry* pEntry = &pFont->aWide[WideRowOf(c)][pChars[i + 1] - 0x40];
            *pEntry = {1, u8(pFont->uFullAdvance), u16(bSplit ? uWide : uAll)};
            ++uAll;
            ++uWide;
            i += 2;
            continue;
        }
        if (IsNarrowByte(c)) {
            const u8 uWidth = pWidths != nullptr ? pWidths[FONT_WIDTH_HEADER + uNarrow] : FONT_DEFAULT_NARROW_WIDTH;
            pFont->aNarrow[NarrowIndexOf(c)] = {1, uWidth, u16(bSplit ? uNarrow : uAll)};
            ++uAll;
            ++uNarrow;
        }
        ++i;
    }
    pFont->bHasNarrow = uNarrow > 0 ? 1 : 0;
    return true;
}
