// Message text of the story widgets: Shift-JIS lines with inline colour
// codes and line breaks, counted, copied and drawn glyph by glyph.
//
//   0x07 'c' RRGGBBAA   colour (hexadecimal, /255; alpha x the caller's alpha), 10 bytes
//   0x07 'r'            back to the caller's colour, 2 bytes
//   0x07 other          ends the run; only the 0x07 is consumed
//   0x0A                line break
//   other bytes < 0x20  no glyph; stay in the run
//   0x20-0x7E, 0xA0-0xDF  one-byte glyph
//   0x7F-0x9F, 0xE0-0xFF  lead byte of a two-byte glyph
//
// A text ends at its zero byte, also where a colour code or a two-byte
// glyph is cut short by it (the cut piece counts and draws nothing).
// Runs (text between codes and breaks) are drawn through the text renderer
// (graphics/text_draw.h) in pieces of at most 255 bytes.
#pragma once

#include "base/types.h"

constexpr s32 MESSAGE_RUN_BUFFER = 256;
constexpr char MESSAGE_CODE = 0x07;

// Glyphs of the text (codes and control bytes not counted); 0 for null.
s32 CountGlyphs(const char* pszText);
// Copies the text from glyph iSkip on, at most iMost glyphs, with its codes
// and control bytes (those before a skipped glyph are skipped, those after
// the last copied glyph are not copied), and a zero byte. Returns the
// glyphs copied. The destination needs the text's length + 1 bytes.
s32 CopyGlyphs(char* pDest, const char* pszText, s32 iMost, s32 iSkip);
// Copies as much of the text as fits iCapacity bytes (terminator included)
// without splitting a two-byte glyph or a code; returns the glyphs copied.
// Nothing for a capacity below 1.
s32 CopyMessageBounded(char* pDest, s32 iCapacity, const char* pszText);

// Draws the text run by run with DrawString in the current colour (the
// caller's until a code changes it), without shadow, line by line
// (vertical spacing + 32) x y scale apart. fDepth is the renderer word.
void DrawCodedText(const char* pszText, f32 fX, f32 fY, f32 fRed, f32 fGreen, f32 fBlue, f32 fAlpha, f32 fScaleX,
                   f32 fScaleY, f32 fDepth, f32 fCharSpacing, f32 fLineSpacing);
// Sets the text spacing, then draws the runs with DrawStringEx in the
// caller's colour: codes split runs but change no colour.
void DrawCodedTextSpaced(const char* pszText, f32 fX, f32 fY, f32 fRed, f32 fGreen, f32 fBlue, f32 fAlpha,
                         f32 fScaleX, f32 fScaleY, f32 fWord0, f32 fWord1, f32 fWord2, f32 fWord3, f32 fCharSpacing,
                         f32 fLineSpacing);
// The text renderer's second string routine: draws with the spacing values
// currently set. The renderer reads the first word as the depth; the other
// three are passed for callers that give them and have no effect here.
void DrawStringEx(const char* pszText, f32 fX, f32 fY, f32 fRed, f32 fGreen, f32 fBlue, f32 fAlpha, f32 fScaleX,
                  f32 fScaleY, s32 iFlags, f32 fWord0, f32 fWord1, f32 fWord2, f32 fWord3);
