// Writes the font pack "FONT" and its glyph tables:
//
//   FontPackDesc d;
//   d.pages = {WritePng(...)};                 // glyph pages ("TEX")
//   d.icons = {WritePng(...), WritePng(...)};  // icon pictures ("BUTTON")
//   d.characters = {'A', 'B', 0x8140};         // cell order ("FILTER")
//   d.widths = FontWidthDesc{0, 64, 64, 32, 32, {20, 30}};  // ("WIDTH")
//   std::vector<u8> pack = WriteFontPack(d);
//
// The pack is a cat archive whose raw-file section holds the items that are
// present (an empty list leaves its item out) and a name table. Nothing is
// checked: a test may write a damaged font on purpose.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/types.h"

// The width block: split numbering, cell width, cell height, line height,
// full advance, then one advance per single-byte character of the list.
struct FontWidthDesc {
    u8 bSplitNumbering = 0;
    u8 uCellWidth = 64;
    u8 uCellHeight = 64;
    u8 uLineHeight = 32;
    u8 uFullAdvance = 32;
    std::vector<u8> narrowWidths;
};

struct FontPackDesc {
    std::vector<std::vector<u8>> pages;  // image files, one per glyph page
    std::vector<std::vector<u8>> icons;  // image files, entry n = icon n
    std::vector<u16> characters;         // codes up to 0xFF as one byte, others as lead and trail
    std::optional<FontWidthDesc> widths;
};

std::vector<u8> WriteFontCharacterList(const std::vector<u16>& codes);
std::vector<u8> WriteFontWidthBlock(const FontWidthDesc& desc);
std::vector<u8> WriteFontPack(const FontPackDesc& desc);

// ---- glyphs from a typeface (FreeType; the data builder only)
//
//   FontPackDesc d;
//   std::string sError;
//   if (!RasterFontGlyphs(FONT_TYPEFACE_PATH, GameFontCharacters(), &d, &sError)) { report sError }
//
// One 1024 x 1024 page per 256 characters (a 32-bit DDS), cells of 64 x 64
// texels: white texels whose alpha is the glyph's coverage, so the text
// colour tints them.
// The width block describes the cells as 64 x 64 font units with line height
// and full advance 64. The game draws a font unit 0.4 layout units wide and
// 0.5 high, so the glyphs are drawn 1.25 times wider than their height asks
// and come out in their own proportions. A single-byte character's advance
// is its own; its origin lies (64 - advance) / 2 into the cell, as the game
// centres the cell on the advance. Two-byte characters take the full advance
// and sit in the middle of their cell.

constexpr const char* FONT_TYPEFACE_PATH = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr u32 FONT_RASTER_CELL = 64;         // texels and font units per cell side
constexpr u32 FONT_RASTER_PAGE = 16 * FONT_RASTER_CELL;

// The characters of the game's font: the printable single bytes 0x20..0x7E,
// then the two-byte marks and full-width forms the texts may hold (the
// full-width space 0x8140 among them, drawn empty).
std::vector<u16> GameFontCharacters();
// Unicode code point drawn for a character of GameFontCharacters (0 for
// none); two-byte marks the typeface lacks fall back to a similar glyph.
std::vector<u32> FontCharacterShapes(u16 uCode);
// Fills the pages, the character list and the width block of the pack from
// the typeface file (icons untouched). False, with the reason in *pError,
// when the typeface cannot be read or a character has no glyph in it.
bool RasterFontGlyphs(const std::string& sTypeface, const std::vector<u16>& codes, FontPackDesc* pDesc,
                      std::string* pError);
