// Drawing texts with the current font (font.h).
//
// A glyph is one textured quad; quads are gathered per glyph page in
// batches of up to 64 and drawn with one DrawVertices2D call per batch and
// pass (a shadow pass 2 layout units right and down, then the text pass).
// Batches are drawn at line ends, before icons, when full and at the end of
// the text. An icon tag draws entry n of the icon set as a sprite in the
// line and leaves font 0 current.
//
//   DrawString("Start", 480.0f, 272.0f, 1, 1, 1, 1, 1.0f, 1.0f,
//              TEXT_ALIGN_CENTER | TEXT_VALIGN_CENTER, 0.0f, 0.0f, 0.0f);
//
// Glyphs are clipped in screen units: one whose top is below the screen
// ends the text, one above the screen or right of it ends its line, one
// left of it is skipped. A missing page or icon entry draws with whatever
// stage 0 holds; a font without pages draws no glyphs.
//
// Called on the display thread during the draw passes.
#pragma once

#include "graphics/font.h"
#include "graphics/sprite_draw.h"

constexpr s32 GLYPH_BATCH_SIZE = 64;

// One glyph waiting in a batch.
struct GlyphRecord {
    u8 uCharIndex;  // within its line
    u8 uLine;
    u16 uColumn;    // in half full advances
    u16 uGlyph;
    u16 uWidth;
    f32 fPen;       // font units from the line start
    f32 fLineX;     // layout units: the line's start x plus the icon advances before the glyph
};

// The glyphs of one page; one half-width byte each (1: a single-byte
// character of a font with narrow glyphs).
struct GlyphBatch {
    GlyphRecord aRecords[GLYPH_BATCH_SIZE];
    u8 abHalfWidth[GLYPH_BATCH_SIZE];
    s32 iCount;
};

// Menus and displays: DrawText with the same values.
void DrawString(const char* pszText, f32 fX, f32 fY, f32 fRed, f32 fGreen, f32 fBlue, f32 fAlpha, f32 fScaleX,
                f32 fScaleY, s32 iFlags, f32 fDepth, f32 fCharSpacing, f32 fLineSpacing);
// Sets the spacings for the call (the character spacing has no visible
// effect: drawing uses 0), lays out, stores colour and depth into the text
// state and draws; the spacings found are restored on every path. A null
// text draws nothing.
void DrawText(const char* pszText, s32 iFlags, f32 fX, f32 fY, f32 fRed, f32 fGreen, f32 fBlue, f32 fAlpha,
              f32 fScaleX, f32 fScaleY, f32 fDepth, f32 fCharSpacing, f32 fLineSpacing);
// The story-scene message window: stores the colour and shadow colour, and
// draws with the depth and spacings of the text state. Icons 13 and 14 are
// 64 x 64 layout units whatever the scale, sit 2 x sy higher, and move the
// line on by 64 layout units plus the character spacing.
void DrawMessageText(const char* pszText, f32 fX, f32 fY, f32 fRed, f32 fGreen, f32 fBlue, f32 fAlpha,
                     f32 fScaleX, f32 fScaleY, s32 iFlags, f32 fShadowRed, f32 fShadowGreen, f32 fShadowBlue);

// ---- the steps of drawing

// Start x of each line (room for 64) and the top y. Flags without
// alignment bits: every line at x, y as given, nothing measured. Otherwise
// measured with the units given (layout units per font unit); false when
// the text has no line.
bool LayoutTextLines(const char* pszText, f32 fX, f32 fY, f32 fUnitX, f32 fUnitY, s32 iFlags, f32* pafLineX,
                     f32* pfTop);
// The four corners (top-left, top-right, bottom-left, bottom-right) of a
// glyph of the current font in screen fractions, with texture coordinates
// of its cell, the text depth and no colour; returns the next pen position.
f32 BuildGlyphQuad(const GlyphRecord& record, f32 fOriginX, f32 fOriginY, f32 fUnitX, f32 fUnitY, u8 bHalfWidth,
                   Vertex2D* pCorners);
void DrawTextGlyphs(const char* pszText, const f32* pafLineX, f32 fTop, f32 fUnitX, f32 fUnitY, bool bShadow);
void DrawMessageGlyphs(const char* pszText, const f32* pafLineX, f32 fTop, f32 fUnitX, f32 fUnitY, bool bShadow);
// Draws and empties the batch: the pen returned by its last quad, 0 when
// the batch is empty or the current font has no pages. The message form
// draws its shadow in the state's shadow colour; the plain form in black.
f32 FlushGlyphBatch(GlyphBatch* pBatch, f32 fTop, f32 fUnitX, f32 fUnitY, bool bShadow);
f32 FlushMessageGlyphBatch(GlyphBatch* pBatch, f32 fTop, f32 fUnitX, f32 fUnitY, bool bShadow);
