// Measuring texts and the small text helpers.
#include "graphics/font.h"
#include "platform/file_system.h"

namespace {

// Counted in font units like the glyph widths: the line sum is multiplied by fUnitX, so a measured
// icon grows and shrinks with the text.
constexpr f32 ICON_ADVANCE = 64.0f;

const u8* TextMeasureBytes(const char* p) { return reinterpret_cast<const u8*>(p); }

}  // namespace

// Walks the text once, summing advances in font units and storing a line's width when its break is
// reached. pafWidths needs room for TEXT_MAX_LINES values, since counting stops there. A break at
// the very end opens no further line: "A\n" is one line, "A\nB" is two.
s32 MeasureTextLines(const char* pszText, f32* pafWidths, f32 fUnitX, f32* pfHeight, f32 fUnitY)
{
    if (pafWidths != nullptr) pafWidths[0] = 0.0f;
    if (pfHeight != nullptr) *pfHeight = 0.0f;
    if (pszText == nullptr) {
        return 0;
    }
    const FontRecord& font = CurrentFontRecord();
    const bool bProportional = font.bHasNarrow != 0;
    s32 iLines = 0;
    f32 fSum = 0.0f;
    bool bAnyChar = false;
    bool bEndsInBreak = false;
    const u8* p = TextMeasureBytes(pszText);
    while (*p != 0 && iLines < TEXT_MAX_LINES) {
        // Fonts without narrow glyphs do not know icon tags: every character is one advance.
        const TextChar c = DecodeTextChar(font, p, bProportional);
        p += c.iLength;
        if (IsLineBreak(c.iKind)) {
            if (pafWidths != nullptr) pafWidths[iLines] = fSum * fUnitX;
            ++iLines;
            fSum = 0.0f;
            bEndsInBreak = true;
            continue;
        }
        bEndsInBreak = false;
        bAnyChar = true;
        if (!bProportional || c.bWide) {
            fSum += f32(font.uFullAdvance);
        } else if (c.iKind == TEXT_ICON) {
            fSum += ICON_ADVANCE;
        } else {
            fSum += f32(GetNarrowGlyphWidth(font, u8(c.uCode)));
        }
    }
    if (!bEndsInBreak && iLines < TEXT_MAX_LINES) {
        if (pafWidths != nullptr) pafWidths[iLines] = fSum * fUnitX;
        ++iLines;
    }
    // Breaks alone do not make a text: without a character the result is 0 lines, and the height
    // keeps the 0 set at the start.
    if (!bAnyChar) {
        if (pafWidths != nullptr) pafWidths[0] = 0.0f;
        return 0;
    }
    if (pfHeight != nullptr) {
        // Spacing falls only between lines. Three lines of height 40 with spacing 5 at unit 0.5
        // give (120 + 10) * 0.5 = 65.
        const TextState& state = GetTextState();
        *pfHeight = (f32(iLines) * f32(font.uLineHeight) + f32(iLines - 1) * state.fLineSpacing) * fUnitY;
    }
    return iLines;
}

s32 MeasureText(const char* pszText, f32* pafWidths, f32 fScaleX, f32* pfHeight, f32 fScaleY)
{
    // This write to the shared text state outlasts the call.
    GetTextStateForDraw().fCharSpacing = 0.0f;
    // Scale 1 means 0.4 layout units per font unit across and 0.5 down.
    return MeasureTextLines(pszText, pafWidths, fScaleX * 0.5f * 0.8f, pfHeight, fScaleY * 0.5f);
}

f32 MeasureStringWidth(const char* pszText, f32 fScale)
{
    // Index 0 is written before every early return, so a null or empty text measures 0.
    f32 afWidths[TEXT_MAX_LINES];
    f32 fHeight = 0.0f;
    MeasureText(pszText, afWidths, fScale, &fHeight, 1.0f);
    return afWidths[0];
}

void CountTextLines(const char* pszText, s32* piLongest, s32* piBreaks)
{
    s32 iLongest = 0, iBreaks = 0, iCount = 0;
    for (const u8* p = TextMeasureBytes(pszText); p != nullptr && *p != 0;) {
        if (*p == 0x0A || (p[0] == 0x5C && p[1] == 0x6E)) {
            ++iBreaks;
            iLongest = iCount > iLongest ? iCount : iLongest;
            iCount = 0;
            p += *p == 0x0A ? 1 : 2;
            continue;
        }
        ++iCount;
        // Stepping over whole double-byte characters keeps a second byte 0x5C from being taken for
        // the start of a break. The p[1] test keeps a lead byte at the end from skipping the
        // terminator.
        p += plat::IsSjisLeadByte(*p) && p[1] != 0 ? 2 : 1;
    }
    if (piLongest != nullptr) *piLongest = iLongest;
    if (piBreaks != nullptr) *piBreaks = iBreaks;
}

// Stops on the break or terminator itself, so the caller must step over the one or two break
// bytes.
const char* SkipToLineEnd(const char* pszText)
{
    if (pszText == nullptr) {
        return nullptr;
    }
    const u8* p = TextMeasureBytes(pszText);
    while (*p != 0 && *p != 0x0A && !(p[0] == 0x5C && p[1] == 0x6E)) {
        p += plat::IsSjisLeadByte(*p) && p[1] != 0 ? 2 : 1;
    }
    return reinterpret_cast<const char*>(p);
}

s32 ParseDecimal(const char* pChars, s32 iLength)
{
    if (pChars == nullptr) {
        return -1;
    }
    s32 i = 0;
    const bool bNegative = iLength > 0 && pChars[0] == '-';
    if (bNegative) {
        ++i;
    }
    u32 uValue = 0;  // unsigned: a long run of digits wraps instead of overflowing
    for (; i < iLength; ++i) {
        const char c = pChars[i];
        if (c < '0' || c > '9') {
            return -1;
        }
        uValue = uValue * 10u + u32(c - '0');
    }
    // Negating as unsigned also handles the lowest s32, whose magnitude does not fit a positive
    // s32.
    return bNegative ? s32(0u - uValue) : s32(uValue);
}
