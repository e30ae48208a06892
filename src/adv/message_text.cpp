/*
 * Splits message text into units (glyphs, newlines, control bytes and 0x07 codes) and builds the
 * counting, copying and drawing of messages on that one reader, so all of them agree on what a
 * glyph is. Drawing gathers glyphs into runs and flushes a run at each code or newline. Two entry
 * points share this walk: one follows the colour codes in the text, the other keeps the caller's
 * colour and sets the global text spacing first.
 */
#include "adv/message_text.h"

#include <climits>

#include "data/flag_condition.h"
#include "graphics/font.h"
#include "graphics/text_draw.h"

namespace {

enum UnitKind : s32 {
    UNIT_END,
    UNIT_COLOUR,  // 0x07 'c' and eight digits
    UNIT_RESET,   // 0x07 'r'
    UNIT_BREAK,   // 0x07 and another byte: only the 0x07
    UNIT_NEWLINE,
    UNIT_CONTROL,
    UNIT_GLYPH,
};

struct Unit {
    s32 iKind;
    s32 iBytes;
};

constexpr s32 COLOUR_CODE_BYTES = 10;

// The unit at p; UNIT_END at the zero byte and where a unit is cut short by it.
Unit NextUnit(const u8* p)
{
    const u8 b = p[0];
    if (b == 0) {
        return {UNIT_END, 0};
    }
    if (b == static_cast<u8>(MESSAGE_CODE)) {
        if (p[1] == 'c') {
            for (s32 i = 2; i < COLOUR_CODE_BYTES; ++i) {
                // Stops at the terminator instead of reading past it; the digits themselves are
                // not checked to be hexadecimal.
                if (p[i] == 0) return {UNIT_END, 0};
            }
            return {UNIT_COLOUR, COLOUR_CODE_BYTES};
        }
        if (p[1] == 'r') {
            return {UNIT_RESET, 2};
        }
        // The byte after the code is left to be read as its own unit, so 0x07 followed by 'x'
        // breaks the run and then shows the x.
        return {UNIT_BREAK, 1};
    }
    if (b == 0x0A) {
        return {UNIT_NEWLINE, 1};
    }
    if (b < 0x20) {
        return {UNIT_CONTROL, 1};
    }
    // These lead bytes take a second byte; 0xA0 to 0xDF fall through as single-byte glyphs, as
    // half-width katakana are in Shift-JIS.
    if ((b >= 0x7F && b <= 0x9F) || b >= 0xE0) {
        return p[1] == 0 ? Unit{UNIT_END, 0} : Unit{UNIT_GLYPH, 2};
    }
    return {UNIT_GLYPH, 1};
}

const u8* Bytes(const char* p) { return reinterpret_cast<const u8*>(p); }

// CopyGlyphs into iCapacity bytes (with the terminator): stops before a unit
// that would not fit. *ppEnd: where the copy stopped in the text.
s32 CopyInto(char* pDest, s32 iCapacity, const char* pszText, s32 iMost, s32 iSkip, const char** ppEnd)
{
    s32 iCopied = 0, iSeen = 0, iOut = 0;
    const u8* p = Bytes(pszText);
    while (iCopied < iMost) {
        const Unit u = NextUnit(p);
        if (u.iKind == UNIT_END) {
            break;
        }
        const bool bCopy = iSeen >= iSkip;
        if (bCopy) {
            // Written as a subtraction so that a capacity of INT_MAX cannot overflow. A unit is
            // copied whole or not at all, so a two-byte glyph is never halved.
            if (u.iBytes > iCapacity - 1 - iOut) {
                break;
            }
            for (s32 i = 0; i < u.iBytes; ++i) pDest[iOut++] = static_cast<char>(p[i]);
        }
        if (u.iKind == UNIT_GLYPH) {
            iCopied += bCopy ? 1 : 0;
            ++iSeen;
        }
        p += u.iBytes;
    }
    pDest[iOut] = 0;
    if (ppEnd != nullptr) *ppEnd = reinterpret_cast<const char*>(p);
    return iCopied;
}

struct Colour {
    f32 r, g, b, a;
};

// Skips 0x07 and 'c', then reads four pairs. The digits FF800080 give red 1, green 128 / 255, blue
// 0 and an alpha of 128 / 255 times the caller's, so a fade by the caller still applies to
// coloured text.
Colour ParseColourCode(const u8* p, f32 fAlpha)
{
    const char* pDigits = reinterpret_cast<const char*>(p + 2);
    return Colour{f32(ParseHex(pDigits, 2)) / 255.0f, f32(ParseHex(pDigits + 2, 2)) / 255.0f,
                  f32(ParseHex(pDigits + 4, 2)) / 255.0f, f32(ParseHex(pDigits + 6, 2)) / 255.0f * fAlpha};
}

// The walk shared by both drawing routines.
struct CodedDraw {
    f32 fX, fY, fScaleX, fScaleY;
    Colour caller;
    bool bSpaced;  // DrawStringEx in the caller's colour, else DrawString in the current colour
    f32 fDepth, fCharSpacing, fLineSpacing;
    f32 afWords[4];

    // Draws the run's glyphs at (x, y) in pieces that fit the run buffer;
    // its width when bMeasure (or when it took more than one piece).
    f32 DrawRun(const char* pRun, s32 iGlyphs, f32 x, f32 y, const Colour& c, bool bMeasure) const
    {
        char szRun[MESSAGE_RUN_BUFFER];
        f32 fWidth = 0.0f;
        const char* p = pRun;
        s32 iLeft = iGlyphs;
        bool bFirst = true;
        do {
            const char* pEnd = p;
            const s32 iCopied = CopyInto(szRun, MESSAGE_RUN_BUFFER, p, iLeft, 0, &pEnd);
            if (bSpaced) {
                DrawStringEx(szRun, x + fWidth, y, caller.r, caller.g, caller.b, caller.a, fScaleX, fScaleY,
                             TEXT_NO_SHADOW, afWords[0], afWords[1], afWords[2], afWords[3]);
            } else {
                DrawString(szRun, x + fWidth, y, c.r, c.g, c.b, c.a, fScaleX, fScaleY, TEXT_NO_SHADOW, fDepth,
                           fCharSpacing, fLineSpacing);
            }
            iLeft -= iCopied;
            // Another piece follows only if this one made progress; otherwise the loop would
            // repeat the same piece forever.
            const bool bMore = iLeft > 0 && iCopied > 0 && pEnd != p;
            // A lone piece whose width nobody needs is not measured. Once a run is split, each
            // piece is measured to place the next.
            if (bMeasure || bMore || !bFirst) {
                fWidth += MeasureStringWidth(szRun, fScaleX);
            }
            bFirst = false;
            if (!bMore) break;
            p = pEnd;
        } while (true);
        return fWidth;
    }

    void Run(const char* pszText) const
    {
        if (pszText == nullptr) {
            return;
        }
        // With line spacing 4 and vertical scale 0.5, lines are (4 + 32) * 0.5 = 18 apart, so the
        // third line starts 36 below fY.
        const f32 fLineHeight = (fLineSpacing + 32.0f) * fScaleY;
        f32 x = fX, y = fY;
        Colour c = caller;
        const char* pRun = pszText;
        s32 iGlyphs = 0, iLine = 0;
        const u8* p = Bytes(pszText);
        for (;;) {
            const Unit u = NextUnit(p);
            if (u.iKind == UNIT_END) {
                break;
            }
            if (u.iKind == UNIT_NEWLINE) {
                // The width is not needed because x returns to the left edge. The current colour
                // carries over to the new line.
                DrawRun(pRun, iGlyphs, x, y, c, false);
                iGlyphs = 0;
                ++iLine;
                x = fX;
                y = fY + f32(iLine) * fLineHeight;
                p += u.iBytes;
                pRun = reinterpret_cast<const char*>(p);
                continue;
            }
            if (u.iKind == UNIT_COLOUR || u.iKind == UNIT_RESET || u.iKind == UNIT_BREAK) {
                // Here the width is needed, since the next run continues on the same line right
                // after this one. The run must be drawn before c changes, as its glyphs belong to
                // the old colour.
                const f32 w = DrawRun(pRun, iGlyphs, x, y, c, true);
                iGlyphs = 0;
                if (!bSpaced && u.iKind == UNIT_COLOUR) {
                    c = ParseColourCode(p, caller.a);
                } else if (!bSpaced && u.iKind == UNIT_RESET) {
                    c = caller;
                }
                x += w;
                p += u.iBytes;
                pRun = reinterpret_cast<const char*>(p);
                continue;
            }
            if (u.iKind == UNIT_GLYPH) {
                ++iGlyphs;
            }
            p += u.iBytes;
        }
        // Text after the last code or newline has not been drawn yet when the walk ends.
        DrawRun(pRun, iGlyphs, x, y, c, false);
    }
};

}  // namespace

s32 CountGlyphs(const char* pszText)
{
    if (pszText == nullptr) {
        return 0;
    }
    s32 n = 0;
    for (const u8* p = Bytes(pszText);;) {
        const Unit u = NextUnit(p);
        if (u.iKind == UNIT_END) break;
        n += u.iKind == UNIT_GLYPH ? 1 : 0;
        p += u.iBytes;
    }
    return n;
}

s32 CopyGlyphs(char* pDest, const char* pszText, s32 iMost, s32 iSkip)
{
    if (pDest == nullptr) {
        return 0;
    }
    if (pszText == nullptr) {
        pDest[0] = 0;
        return 0;
    }
    // No capacity is enforced here: pDest must hold the copied glyphs, the codes between them and
    // the terminator.
    return CopyInto(pDest, INT_MAX, pszText, iMost, iSkip, nullptr);
}

s32 CopyMessageBounded(char* pDest, s32 iCapacity, const char* pszText)
{
    if (pDest == nullptr || iCapacity < 1) {
        return 0;
    }
    if (pszText == nullptr) {
        pDest[0] = 0;
        return 0;
    }
    return CopyInto(pDest, iCapacity, pszText, INT_MAX, 0, nullptr);
}

void DrawCodedText(const char* pszText, f32 fX, f32 fY, f32 fRed, f32 fGreen, f32 fBlue, f32 fAlpha, f32 fScaleX,
                   f32 fScaleY, f32 fDepth, f32 fCharSpacing, f32 fLineSpacing)
{
    const CodedDraw draw{fX,    fY,     fScaleX,      fScaleY,      {fRed, fGreen, fBlue, fAlpha},
                         false, fDepth, fCharSpacing, fLineSpacing, {0.0f, 0.0f, 0.0f, 0.0f}};
    draw.Run(pszText);
}

void DrawCodedTextSpaced(const char* pszText, f32 fX, f32 fY, f32 fRed, f32 fGreen, f32 fBlue, f32 fAlpha,
                         f32 fScaleX, f32 fScaleY, f32 fWord0, f32 fWord1, f32 fWord2, f32 fWord3, f32 fCharSpacing,
                         f32 fLineSpacing)
{
    // Must precede the drawing, because DrawStringEx takes its spacing from the text state and not
    // from its arguments. The new spacing remains in force after the call.
    SetTextSpacing(fCharSpacing, fLineSpacing);
    const CodedDraw draw{fX,   fY,     fScaleX,      fScaleY,      {fRed, fGreen, fBlue, fAlpha},
                         true, fWord0, fCharSpacing, fLineSpacing, {fWord0, fWord1, fWord2, fWord3}};
    draw.Run(pszText);
}

void DrawStringEx(const char* pszText, f32 fX, f32 fY, f32 fRed, f32 fGreen, f32 fBlue, f32 fAlpha, f32 fScaleX,
                  f32 fScaleY, s32 iFlags, f32 fWord0, f32 fWord1, f32 fWord2, f32 fWord3)
{
    (void)fWord1, (void)fWord2, (void)fWord3;
    const TextState& state = GetTextState();
    DrawText(pszText, iFlags, fX, fY, fRed, fGreen, fBlue, fAlpha, fScaleX, fScaleY, fWord0, state.fCharSpacing,
             state.fLineSpacing);
}
