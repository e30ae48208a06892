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
