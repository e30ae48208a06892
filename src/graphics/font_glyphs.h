// Glyph tables of a bitmap font and the decoding of Shift-JIS text against
// them. A font's glyphs live on up to 16 page textures of 16 x 16 cells;
// glyph g is cell (g & 15, (g >> 4) & 15) of page g >> 8.
//
// The tables are built from two files of the font pack:
//   - the character list: Shift-JIS characters one after another, in the
//     order of the glyph cells (a lead byte 0x81..0x9F / 0xE0..0xFC with its
//     trail byte, or one byte 0x20..0x7F / 0xA0..0xDF; other bytes are
//     skipped);
//   - the width block (optional): split numbering, cell width, cell height,
//     line height and full advance (one byte each), then one advance byte
//     for each single-byte character of the list, in list order.
//
// Bad data: FillGlyphTables checks the list and the width block against the
// bytes given before it writes anything. A lead byte without its trail byte,
// a trail byte below 0x40 (outside the table), a width block shorter than
// its header or than the single-byte characters need, or more glyphs than
// 16 pages hold refuse the font (false, record untouched).
//
// Texts are zero-terminated byte strings; two-byte characters are recognised
// by their lead byte alone, so no locale is involved.
#pragma once

#include <cstddef>

#include "base/types.h"

struct GlyphEntry {
    u8 bPresent;  // 1: the character has a glyph
    u8 uWidth;    // advance in font units
    u16 uGlyph;   // glyph index (page << 8 | row << 4 | column)
};
static_assert(sizeof(GlyphEntry) == 4);

constexpr s32 FONT_WIDE_ROWS = 60;       // leads 0x81..0x9F (rows 0..30), 0xE0..0xFC (31..59)
constexpr s32 FONT_WIDE_COLUMNS = 192;   // trails 0x40..0xFF
constexpr s32 FONT_NARROW_COUNT = 160;   // 0x20..0x7F (0..95), 0xA0..0xDF (96..159)
constexpr s32 FONT_MAX_PAGES = 16;
constexpr s32 FONT_PAGE_GLYPHS = 256;
constexpr s32 FONT_SPLIT_WIDE_BASE = 256;  // wide glyph offset under split numbering
constexpr s32 FONT_WIDTH_HEADER = 5;

// Layout of a font without a width block.
constexpr u16 FONT_DEFAULT_CELL = 64;
constexpr u16 FONT_DEFAULT_ADVANCE = 32;
constexpr u16 FONT_DEFAULT_LINE_HEIGHT = 32;
constexpr u8 FONT_DEFAULT_NARROW_WIDTH = 16;

struct FontRecord {
    GlyphEntry aWide[FONT_WIDE_ROWS][FONT_WIDE_COLUMNS];
    GlyphEntry aNarrow[FONT_NARROW_COUNT];
    u16 uCellWidth;
    u16 uCellHeight;
    u16 uFullAdvance;
    u16 uLineHeight;
    u8 bHasNarrow;       // the list holds a single-byte character
    u8 bSplitNumbering;  // single- and double-byte glyphs numbered apart, wide ones from 256
};

// Character kinds of DecodeTextChar.
constexpr s32 TEXT_NEWLINE = 1;
constexpr s32 TEXT_NARROW = 2;
constexpr s32 TEXT_NARROW_SPACE = 3;
constexpr s32 TEXT_WIDE = 6;
constexpr s32 TEXT_WIDE_SPACE = 7;
constexpr s32 TEXT_ESCAPED_NEWLINE = 8;  // backslash, small n
constexpr s32 TEXT_ICON = 10;            // "<b" and two decimal characters

constexpr u16 SJIS_WIDE_SPACE = 0x8140;

// One character of a text.
struct TextChar {
    s32 iKind;
    u16 uGlyph;
    u16 uCode;     // the byte, or lead << 8 | trail
    s32 iLength;   // bytes taken (never past the terminator)
    bool bWide;    // a two-byte character
};

// Table row of a lead byte, -1 for a byte that leads no character.
s32 WideRowOf(u8 uLead);
// Narrow-table index of a byte, -1 outside the two ranges.
s32 NarrowIndexOf(u8 uByte);
// The full-width code of a single-byte character (capitals, digits, small
// letters, the space and 32 punctuation marks); 0 when it has none.
u16 FullWidthCode(u8 uByte);

// Glyph of a two-byte code: the entry's index when present, else 0; plus
// 256 under split numbering (also for the fallback).
u16 GetWideGlyph(const FontRecord& font, u16 uCode);
// Glyph of a single byte: the entry's index when present, else 0.
u16 GetNarrowGlyph(const FontRecord& font, u8 uByte);
// Advance of a single byte: the entry's width, else the space's.
u8 GetNarrowGlyphWidth(const FontRecord& font, u8 uByte);

// Decodes the character at p (not the terminator) with the font's tables.
// bIcons false: "<b" is two ordinary characters (fonts without narrow
// glyphs measure that way).
TextChar DecodeTextChar(const FontRecord& font, const u8* p, bool bIcons = true);
inline bool IsLineBreak(s32 iKind) { return iKind == TEXT_NEWLINE || iKind == TEXT_ESCAPED_NEWLINE; }

// Fills the record from a character list of uLength bytes and a width block
// of uWidthSize bytes (null: the defaults). False, record untouched, for a
// null list or bad data (see above).
bool FillGlyphTables(FontRecord* pFont, const u8* pChars, size_t uLength, const u8* pWidths, size_t uWidthSize);
