/*
 * Turns a list of character codes into a font pack in two steps that meet in FontPackDesc.
 * RasterFontGlyphs draws the codes from a typeface into page images and records the advances, and
 * WriteFontPack packs that description as named archive items. The position in the code list ties
 * the parts together: code n is drawn in cell n and is entry n of the character list, and the
 * single-byte codes give their advances in the same order. Reordering one of these alone would
 * pair characters with wrong pictures or widths.
 */
#include "tools/font_pack_writer.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>

#include "tools/ccatwriter.h"
#include "tools/image_writer.h"
#include "tools/table_bytes.h"
#include "tools/texture_bundle_writer.h"

// The high byte goes first and is left out for codes up to 0xFF, so {0x41, 0x8140} becomes the
// three bytes 41 81 40. No count or terminator is written.
std::vector<u8> WriteFontCharacterList(const std::vector<u16>& codes)
{
    std::vector<u8> out;
    for (u16 uCode : codes) {
        if (uCode > 0xFF) {
            out.push_back(u8(uCode >> 8));
        }
        out.push_back(u8(uCode));
    }
    return out;
}

std::vector<u8> WriteFontWidthBlock(const FontWidthDesc& desc)
{
    // These five bytes have a fixed order, and the advances follow with no count in front of them.
    std::vector<u8> out = {desc.bSplitNumbering, desc.uCellWidth, desc.uCellHeight, desc.uLineHeight,
                           desc.uFullAdvance};
    AppendBytes(&out, desc.narrowWidths);
    return out;
}

std::vector<u8> WriteFontPack(const FontPackDesc& desc)
{
    CCatWriter w;
    if (!desc.pages.empty()) {
        w.File(CAT_SECTION_DATA, "TEX", WriteTextureBundle(desc.pages));
    }
    if (!desc.icons.empty()) {
        w.File(CAT_SECTION_DATA, "BUTTON", WriteTextureBundle(desc.icons));
    }
    if (!desc.characters.empty()) {
        w.File(CAT_SECTION_DATA, "FILTER", WriteFontCharacterList(desc.characters));
    }
    // Tests the optional itself, so a block without narrow widths is still written, as its five
    // leading bytes.
    if (desc.widths) {
        w.File(CAT_SECTION_DATA, "WIDTH", WriteFontWidthBlock(*desc.widths));
    }
    w.NameTable();
    return w.Build();
}

namespace {

// Pixel sizes of the em: 1.25 times wider than high (see the header).
constexpr u32 EM_WIDTH_TEXELS = 57;
// With the game's 0.4 by 0.5 scale the em comes out nearly square: 57 * 0.4 = 22.8 wide and 46 *
// 0.5 = 23 high.
constexpr u32 EM_HEIGHT_TEXELS = 46;

struct WideMark {
    u16 uCode;
    u32 uShape;     // the character itself
    u32 uFallback;  // drawn when the typeface lacks it (0: none)
};

// Two-byte marks of the texts and the code points that draw them.
constexpr WideMark WIDE_MARKS[] = {
    {0x8141, 0x3001, ','},    {0x8142, 0x3002, 0x25E6}, {0x8143, 0xFF0C, ','},    {0x8144, 0xFF0E, '.'},
    {0x8145, 0x30FB, 0x00B7}, {0x8146, 0xFF1A, ':'},    {0x8147, 0xFF1B, ';'},    {0x8148, 0xFF1F, '?'},
    {0x8149, 0xFF01, '!'},    {0x814F, 0xFF3E, '^'},    {0x8151, 0xFF3F, '_'},    {0x815B, 0x30FC, 0x2014},
    {0x815C, 0x2015, 0x2014}, {0x815E, 0xFF0F, '/'},    {0x8160, 0xFF5E, '~'},    {0x8162, 0xFF5C, '|'},
    {0x8163, 0x2026, '.'},    {0x8165, 0x2018, '\''},   {0x8166, 0x2019, '\''},   {0x8167, 0x201C, '"'},
    {0x8168, 0x201D, '"'},    {0x8169, 0xFF08, '('},    {0x816A, 0xFF09, ')'},    {0x816D, 0xFF3B, '['},
    {0x816E, 0xFF3D, ']'},    {0x816F, 0xFF5B, '{'},    {0x8170, 0xFF5D, '}'},    {0x8175, 0x300C, 0x231C},
    {0x8176, 0x300D, 0x231F}, {0x8177, 0x300E, '['},    {0x8178, 0x300F, ']'},    {0x8179, 0x3010, '['},
    {0x817A, 0x3011, ']'},    {0x817B, 0xFF0B, '+'},    {0x817C, 0x2212, '-'},    {0x817E, 0x00D7, 'x'},
    {0x8180, 0x00F7, '/'},    {0x8181, 0xFF1D, '='},    {0x8183, 0xFF1C, '<'},    {0x8184, 0xFF1E, '>'},
    {0x818F, 0xFFE5, 0x00A5}, {0x8190, 0xFF04, '$'},    {0x8193, 0xFF05, '%'},    {0x8194, 0xFF03, '#'},
    {0x8195, 0xFF06, '&'},    {0x8196, 0xFF0A, '*'},    {0x8197, 0xFF20, '@'},    {0x8199, 0x2606, '*'},
    {0x819A, 0x2605, '*'},    {0x819B, 0x25CB, 'o'},    {0x819C, 0x25CF, 'o'},    {0x819E, 0x25C7, 0x2662},
    {0x819F, 0x25C6, 0x2666}, {0x81A0, 0x25A1, '#'},    {0x81A1, 0x25A0, '#'},    {0x81A2, 0x25B3, '^'},
    {0x81A3, 0x25B2, '^'},    {0x81A4, 0x25BD, 'v'},    {0x81A5, 0x25BC, 'v'},    {0x81A8, 0x2192, '>'},
    {0x81A9, 0x2190, '<'},    {0x81AA, 0x2191, '^'},    {0x81AB, 0x2193, 'v'},
};

// The full-width letters and digits: the code of an ASCII byte's form.
u16 FullWidthFormOf(u8 c)
{
    // Digits and capitals share one offset: '0' (0x30) gives 0x824F and 'A' (0x41) gives 0x8260.
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) return u16(0x821F + c);
    // The offset is one larger because Shift-JIS has no trail byte 0x7F: 'a' (0x61) gives 0x8281.
    if (c >= 'a' && c <= 'z') return u16(0x8220 + c);
    return 0;
}

// Owns the FreeType library and one face for the length of a rasterising run. Face is usable only
// after Open has returned true.
class CFreeType {
public:
    ~CFreeType()
    {
        // The face goes first, because closing the library also destroys the faces that belong to
        // it.
        if (m_face != nullptr) FT_Done_Face(m_face);
        if (m_library != nullptr) FT_Done_FreeType(m_library);
    }
    bool Open(const std::string& sPath, std::string* pError)
    {
        if (FT_Init_FreeType(&m_library) != 0) {
            *pError = "FreeType could not start";
            return false;
        }
        if (FT_New_Face(m_library, sPath.c_str(), 0, &m_face) != 0) {
            *pError = "cannot read the typeface " + sPath;
            return false;
        }
        // Width and height differ on purpose; this is where the glyphs get their horizontal
        // stretch.
        if (FT_Set_Pixel_Sizes(m_face, EM_WIDTH_TEXELS, EM_HEIGHT_TEXELS) != 0) {
            *pError = "the typeface " + sPath + " cannot be scaled";
            return false;
        }
        return true;
    }
    FT_Face Face() const { return m_face; }

private:
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

// The first shape of the list the face has, 0 for none.
FT_UInt FindGlyph(FT_Face face, const std::vector<u32>& shapes)
{
    for (u32 uShape : shapes) {
        // FreeType returns index 0 when the face has no glyph for the code point, so the search
        // moves on to the fallback.
        if (const FT_UInt uIndex = FT_Get_Char_Index(face, uShape); uIndex != 0) return uIndex;
    }
    return 0;
}

}  // namespace

// The result holds 95 single bytes, the space 0x8140, 63 marks and 62 letters and digits: 221
// codes, which fit one page of 256 cells.
std::vector<u16> GameFontCharacters()
{
    std::vector<u16> codes;
    for (u16 c = 0x20; c <= 0x7E; ++c) codes.push_back(c);
    codes.push_back(0x8140);
    for (const WideMark& mark : WIDE_MARKS) codes.push_back(mark.uCode);
    for (u8 c = '0'; c <= 'z'; ++c) {
        // The range '0' to 'z' also passes over punctuation, for which the form is 0 and nothing
        // is added.
        if (const u16 uForm = FullWidthFormOf(c); uForm != 0) codes.push_back(uForm);
    }
    return codes;
}

// Returns the candidates in order of preference. FindGlyph takes the first one the face has.
std::vector<u32> FontCharacterShapes(u16 uCode)
{
    if (uCode >= 0x20 && uCode <= 0x7E) return {uCode};
    for (const WideMark& mark : WIDE_MARKS) {
        if (mark.uCode == uCode) return {mark.uShape, mark.uFallback};
    }
    for (u8 c = '0'; c <= 'z'; ++c) {
        // Unicode keeps the full-width forms in ASCII order from 0xFF00, so 'A' gives 0xFF00 +
        // 0x41 - 0x20 = 0xFF21, with plain 'A' as fallback. The test for 0 keeps code 0 from
        // matching the punctuation in the range, whose form is 0 too.
        if (FullWidthFormOf(c) == uCode && uCode != 0) return {u32(0xFF00 + c - 0x20), c};
    }
    // Reached by 0x8140 and by codes outside the tables. The rasteriser leaves their cells blank
    // and does not fail.
    return {};
}

bool RasterFontGlyphs(const std::string& sTypeface, const std::vector<u16>& codes, FontPackDesc* pDesc,
                      std::string* pError)
{
    std::string sIgnored;
    // Gives the messages below a place to go even when the caller passes no error string.
    std::string* pWhy = pError != nullptr ? pError : &sIgnored;
    if (pDesc == nullptr) {
        *pWhy = "no font description";
        return false;
    }
    CFreeType ft;
    if (!ft.Open(sTypeface, pWhy)) {
        return false;
    }
    FT_Face face = ft.Face();
    // The baseline puts the face's ascent and descent in the middle of the cell.
    const s32 iAscent = s32(face->size->metrics.ascender >> 6);
    // FreeType metrics are in 1/64 pixel and the descender is negative below the baseline, hence
    // the sign change and the shift by 6.
    const s32 iDescent = s32(-face->size->metrics.descender >> 6);
    // Counted in rows from the top of the cell: an ascent of 43 and a descent of 11 give (64 - 54)
    // / 2 + 43 = 48.
    const s32 iBaseline = (s32(FONT_RASTER_CELL) - (iAscent + iDescent)) / 2 + iAscent;

    // Rounds up: 221 codes need one page, 257 need two, an empty list none.
    const size_t uPageCount = (codes.size() + 255) / 256;
    std::vector<std::vector<u8>> pages(uPageCount, std::vector<u8>(size_t(FONT_RASTER_PAGE) * FONT_RASTER_PAGE * 4, 0));
    for (std::vector<u8>& page : pages) {
        // Colour is white even where alpha stays 0, so filtering at a glyph's edge blends no dark
        // colour into it.
        for (size_t i = 0; i < page.size(); i += 4) page[i] = page[i + 1] = page[i + 2] = 0xFF;
    }
    FontWidthDesc widths{0, u8(FONT_RASTER_CELL), u8(FONT_RASTER_CELL), u8(FONT_RASTER_CELL), u8(FONT_RASTER_CELL), {}};
    for (size_t n = 0; n < codes.size(); ++n) {
        const u16 uCode = codes[n];
        const bool bWide = uCode > 0xFF;
        const std::vector<u32> shapes = FontCharacterShapes(uCode);
        if (shapes.empty()) {
            // A blank single-byte character still needs its advance, or the widths of those after
            // it would shift by one. It gets 64 / 4 = 16.
            if (!bWide) widths.narrowWidths.push_back(u8(FONT_RASTER_CELL / 4));
            continue;  // drawn empty
        }
        const FT_UInt uGlyph = FindGlyph(face, shapes);
        char szCode[8];
        std::snprintf(szCode, sizeof(szCode), "%04X", uCode);
        // FT_LOAD_RENDER leaves a coverage bitmap in the glyph slot, which the next load
        // overwrites. A failure returns before *pDesc is changed, since the results stay local
        // until the loop is done.
        if (uGlyph == 0 || FT_Load_Glyph(face, uGlyph, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) != 0) {
            *pWhy = "the typeface " + sTypeface + " has no glyph for character 0x" + szCode;
            return false;
        }
        const FT_GlyphSlot slot = face->glyph;
        // Rounds 1/64 pixels to the nearest whole one: 1312 (20.5) gives 1344 >> 6 = 21. The clamp
        // keeps the advance within a byte and the origin below from going negative.
        const s32 iAdvance = std::clamp(s32((slot->advance.x + 32) >> 6), 1, s32(FONT_RASTER_CELL));
        if (!bWide) widths.narrowWidths.push_back(u8(iAdvance));
        // The pen's origin in the cell: the game centres the cell on the advance.
        const s32 iOrigin = (s32(FONT_RASTER_CELL) - iAdvance) / 2;
        const FT_Bitmap& bitmap = slot->bitmap;
        std::vector<u8>& page = pages[n / 256];
        // Cells run left to right, 16 to a row. Code 300 is on page 1 in column 300 % 16 = 12 and
        // row (300 / 16) % 16 = 2, at texel (768, 128).
        const s32 iCellX = s32(n % 16) * s32(FONT_RASTER_CELL);
        const s32 iCellY = s32((n / 16) % 16) * s32(FONT_RASTER_CELL);
        for (u32 row = 0; row < bitmap.rows; ++row) {
            // bitmap_top counts upwards from the baseline while rows count downwards, hence the
            // subtraction.
            const s32 y = iBaseline - slot->bitmap_top + s32(row);
            // Parts of a glyph that stick out of the cell are cut off, here and for x below, so
            // they cannot spill into a neighbour.
            if (y < 0 || y >= s32(FONT_RASTER_CELL)) continue;
            for (u32 col = 0; col < bitmap.width; ++col) {
                const s32 x = iOrigin + slot->bitmap_left + s32(col);
                if (x < 0 || x >= s32(FONT_RASTER_CELL)) continue;
                // Rows are pitch bytes apart, which need not equal the width. The signed 64-bit
                // product also holds for a negative pitch.
                const u8 uCoverage = bitmap.buffer[s64(row) * bitmap.pitch + col];
                page[(size_t(iCellY + y) * FONT_RASTER_PAGE + size_t(iCellX + x)) * 4 + 3] = uCoverage;
            }
        }
    }
    // Uncompressed 32-bit pages go to the texture as they are, with no
    // picture decoding at start-up. The texels are white, so the R, G, B, A
    // bytes written above are the B, G, R, A bytes of the format as well.
    pDesc->pages.clear();
    for (const std::vector<u8>& page : pages) {
        pDesc->pages.push_back(WriteDds(plat::FMT_A8R8G8B8, FONT_RASTER_PAGE, FONT_RASTER_PAGE, {page}));
    }
    pDesc->characters = codes;
    pDesc->widths = widths;
    return true;
}
