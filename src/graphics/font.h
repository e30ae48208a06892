// The two font slots, the text icon set and the text state shared by all
// text drawing; setting fonts up and measuring texts.
//
// A font slot holds a set of glyph pages (CTexture entry p = page p), its
// glyph tables (font_glyphs.h) and the 2-D draw type it is drawn with. The
// boot scene fills font 0 from the pack "FONT":
//
//   LoadFontPages(pTex, iTexSize, 0);                        // item "TEX"
//   LoadTextIcons(pButton, iButtonSize);                     // item "BUTTON"
//   BuildFontGlyphs(pFilter, iFilterSize, pWidth, iWidthSize, 0, 11);  // "FILTER", "WIDTH"
//
// Font 1 stays empty: selecting it draws nothing. The page and icon
// bundles must stay in memory while the sets live (device-reset recovery
// makes the pages again from them).
//
// Texts are zero-terminated Shift-JIS byte strings with line breaks (0x0A
// or backslash-n) and icon tags ("<b" and a two-digit icon number).
// Positions and sizes are layout units of the 960 x 544 screen.
//
// Lifetime: InitFonts at system start, ReleaseFonts at shutdown. No lock:
// fonts are set up by task code before any text is drawn, and all text is
// measured and drawn on the display thread.
#pragma once

#include <cstddef>

#include "graphics/ctexture.h"
#include "graphics/font_glyphs.h"
#include "base/types.h"

constexpr s32 FONT_COUNT = 2;
constexpr s32 TEXT_MAX_LINES = 64;     // lines past the 64th are neither measured nor drawn
constexpr f32 TEXT_SPACING_KEEP = -64.0f;  // SetTextSpacing leaves a value given as this
constexpr s32 FONT_BOOT_BLEND_TYPE = 11;

// Text flags.
constexpr s32 TEXT_ALIGN_RIGHT = 1;     // x is the right end of every line
constexpr s32 TEXT_ALIGN_CENTER = 2;    // x is the middle of every line
constexpr s32 TEXT_VALIGN_BOTTOM = 4;   // y is the bottom of the text
constexpr s32 TEXT_VALIGN_CENTER = 8;   // y is the middle of the text
constexpr s32 TEXT_ALIGN_MASK = 0xF;
constexpr s32 TEXT_NO_SHADOW = s32(0x80000000u);

struct TextState {
    f32 fRed, fGreen, fBlue, fAlpha;
    f32 fCharSpacing;  // font units per character index
    f32 fLineSpacing;  // font units per line
    f32 fDepth;
    s32 iFont;
    f32 fShadowRed, fShadowGreen, fShadowBlue, fShadowAlpha;
};

// ---- set-up

// Text state to its start values (font 0, white, character spacing -1, line
// spacing 0, black shadow), draw types 0, empty sets and zeroed tables. Sets
// still holding entries are released first.
void InitFonts();
// ReleaseFontPages, then the icon set.
void ReleaseFonts();
// Releases the page set of each font that has entries.
void ReleaseFontPages();
// Makes the font's pages from a texture bundle (the set is released first
// when it has entries). True when at least one page was made; false for a
// font other than 0 and 1 or a bundle the set refuses.
bool LoadFontPages(const void* pBundle, size_t uSize, s32 iFont);
// The same for the icon set: entry n is icon n.
bool LoadTextIcons(const void* pBundle, size_t uSize);
// Fills the font's glyph tables from its character list and width block
// (null: the default layout) and stores the draw type. False, font
// unchanged, for a null list, a font other than 0 and 1 or bad data
// (font_glyphs.h).
bool BuildFontGlyphs(const void* pChars, size_t uLength, const void* pWidths, size_t uWidthSize, s32 iFont,
                     s32 iBlendType);
// Render mode 0 and the 2-D state of the font's draw type; the font becomes
// current. Nothing for a font other than 0 and 1.
void SetFont(s32 iFont);
// Stores each value unless it is TEXT_SPACING_KEEP.
void SetTextSpacing(f32 fCharSpacing, f32 fLineSpacing);

const TextState& GetTextState();
TextState& GetTextStateForDraw();  // the drawing code's own access
// Font i's parts (null outside 0..1); the current font's record.
const FontRecord* GetFontRecord(s32 iFont);
const FontRecord& CurrentFontRecord();
CTexture* GetFontPageSet(s32 iFont);
s32 GetFontBlendType(s32 iFont);
CTexture* GetTextIconSet();

// ---- measuring

// Widths of the lines (into pafWidths, room for 64; may be null) and the
// total height (may be null), in layout units; the number of lines. Sets
// the character spacing to 0 first. A null text, or one whose lines hold no
// character, gives 0 lines with width 0 and height 0.
s32 MeasureText(const char* pszText, f32* pafWidths, f32 fScaleX, f32* pfHeight, f32 fScaleY);
// Width of the first line at x scale fScale.
f32 MeasureStringWidth(const char* pszText, f32 fScale);
// Line breaks of the text, and the most characters (a two-byte character
// counts 1) of a line that ends in a break. Either out may be null.
void CountTextLines(const char* pszText, s32* piLongest, s32* piBreaks);
// The next 0x0A, the next backslash-n or the terminator (null for null).
const char* SkipToLineEnd(const char* pszText);
// An optional "-" and then digits only; any other character gives -1.
s32 ParseDecimal(const char* pChars, s32 iLength);

// As MeasureText with the scale factors already applied (layout units per
// font unit) and without touching the character spacing.
s32 MeasureTextLines(const char* pszText, f32* pafWidths, f32 fUnitX, f32* pfHeight, f32 fUnitY);
