/*
 * Draws strings as textured glyph quads, with optional shadows, line alignment and inline icons.
 * DrawText and DrawMessageText fill the shared text state, LayoutTextLines finds the left edge of
 * the lines and the top, and WalkGlyphs decodes the string into one batch per font page. A batch
 * is drawn when it fills up, at a line break, before an icon and at the end. Quads are rebuilt at
 * that point from the current font, spacing, colour and depth, so these must not change while
 * glyphs are waiting.
 */
#include "graphics/text_draw.h"

#include <algorithm>
#include <cmath>

#include "graphics/quad_verts.h"
#include "graphics/render_state.h"

namespace {

// Added to the origin in layout units, not scaled, so the shadow keeps its distance at any text
// size.
constexpr f32 SHADOW_OFFSET = 2.0f;
// Font units for ordinary icons, which scale with the text, but layout units for the fixed-size
// message icons.
constexpr f32 ICON_SIZE = 64.0f;
constexpr s32 MESSAGE_ICON_FIRST = 13;  // icons 13 and 14 keep their size in message text
constexpr s32 MESSAGE_ICON_LAST = 14;
constexpr f32 MESSAGE_ICON_RAISE = 2.0f;  // in y units

using FlushFn = f32 (*)(GlyphBatch*, f32, f32, f32, bool);

// Plain char may be signed; unsigned bytes keep codes from 128 up positive for the decoder.
const u8* Bytes(const char* p) { return reinterpret_cast<const u8*>(p); }

// Has to follow BuildGlyphQuad, which resets the corner colours to zero.
void SetColor(Vertex2D* pCorners, f32 fRed, f32 fGreen, f32 fBlue, f32 fAlpha)
{
    for (s32 i = 0; i < 4; ++i) {
        pCorners[i].fRed = fRed;
        pCorners[i].fGreen = fGreen;
        pCorners[i].fBlue = fBlue;
        pCorners[i].fAlpha = fAlpha;
    }
}

// Both passes of a batch: the shadow (when asked) in the colour given, then the text.
f32 DrawBatch(GlyphBatch* pBatch, f32 fTop, f32 fUnitX, f32 fUnitY, bool bShadow, f32 fShadowRed,
              f32 fShadowGreen, f32 fShadowBlue)
{
    if (pBatch == nullptr) {
        return 0.0f;
    }
    // The clamp keeps the loops inside aVerts.
    const s32 n = std::clamp(pBatch->iCount, 0, GLYPH_BATCH_SIZE);
    // Reset ahead of the early exits, so a batch is emptied even when the font has no pages to
    // draw with.
    pBatch->iCount = 0;
    const TextState& state = GetTextState();
    CTexture* pPages = GetFontPageSet(state.iFont);
    if (n == 0 || pPages == nullptr || pPages->GetCount() == 0) {
        return 0.0f;
    }
    // One texture is bound for the whole batch, so its records must share a page. WalkGlyphs
    // guarantees this by choosing the batch with the same high byte of the glyph number.
    const s32 iPage = pBatch->aRecords[0].uGlyph >> 8;
    Vertex2D aVerts[GLYPH_BATCH_SIZE * 4];
    // The shadows of the batch are drawn before its first letter, so no shadow covers a
    // neighbouring letter of the same batch. They use the text's alpha and fade with it.
    if (bShadow) {
        for (s32 i = 0; i < n; ++i) {
            const GlyphRecord& rec = pBatch->aRecords[i];
            BuildGlyphQuad(rec, rec.fLineX + SHADOW_OFFSET, fTop + SHADOW_OFFSET, fUnitX, fUnitY,
                           pBatch->abHalfWidth[i], &aVerts[4 * i]);
            SetColor(&aVerts[4 * i], fShadowRed, fShadowGreen, fShadowBlue, state.fAlpha);
        }
        BindTextureToStage(pPages, iPage, 0);
        DrawVertices2D(aVerts, 4 * n, true);
    }
    f32 fPen = 0.0f;
    for (s32 i = 0; i < n; ++i) {
        const GlyphRecord& rec = pBatch->aRecords[i];
        // Each call overwrites the pen, so the result is the pen after the last glyph of the
        // batch, in unscaled font units.
        fPen = BuildGlyphQuad(rec, rec.fLineX, fTop, fUnitX, fUnitY, pBatch->abHalfWidth[i], &aVerts[4 * i]);
        SetColor(&aVerts[4 * i], state.fRed, state.fGreen, state.fBlue, state.fAlpha);
    }
    BindTextureToStage(pPages, iPage, 0);
    DrawVertices2D(aVerts, 4 * n, true);
    return fPen;
}

// Draws every batch that holds glyphs: the largest pen they return, and
// how many glyphs went.
f32 FlushAll(GlyphBatch* pBatches, FlushFn pfnFlush, f32 fTop, f32 fUnitX, f32 fUnitY, bool bShadow,
             s32* piFlushed)
{
    f32 fMax = 0.0f;
    s32 iFlushed = 0;
    for (s32 iPage = 0; iPage < FONT_MAX_PAGES; ++iPage) {
        if (pBatches[iPage].iCount > 0) {
            // Counted before the flush, because the flush sets iCount back to zero.
            iFlushed += pBatches[iPage].iCount;
            // The rightmost glyph may lie on any page, hence the maximum over the batches.
            fMax = std::max(fMax, pfnFlush(&pBatches[iPage], fTop, fUnitX, fUnitY, bShadow));
        }
    }
    if (piFlushed != nullptr) *piFlushed = iFlushed;
    return fMax;
}

// An icon of the icon set as a sprite (layout units); font 0 is current afterwards.
void DrawTextIcon(s32 iIcon, f32 fLeft, f32 fTop, f32 fWidth, f32 fHeight)
{
    const TextState& state = GetTextState();
    CTexture* pIcons = GetTextIconSet();
    Set2DRenderState(0);
    if (pIcons->GetEntry(iIcon) != nullptr) {
        BindTextureToStage(pIcons, iIcon, 0);
    }
    // The icon is tinted white and follows just the text's alpha and depth, not its colour.
    const SpriteQuad quad = {LayoutToScreenX(fLeft), LayoutToScreenY(fTop), state.fDepth, LayoutToScreenX(fWidth),
                             LayoutToScreenY(fHeight), 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, state.fAlpha};
    DrawSprite(&quad, 0.0f);
    SetFont(0);
}

void SetTextColor(TextState& state, f32 fRed, f32 fGreen, f32 fBlue, f32 fAlpha)
{
    state.fRed = fRed;
    state.fGreen = fGreen;
    state.fBlue = fBlue;
    state.fAlpha = fAlpha;
}

// The walk shared by plain and message text.
void WalkGlyphs(const char* pszText, const f32* pafLineX, f32 fTop, f32 fUnitX, f32 fUnitY, bool bShadow,
                bool bMessage)
{
    if (pszText == nullptr || pafLineX == nullptr) {
        return;
    }
    // The two flush functions differ in the shadow colour alone: black for plain text, the colour
    // from the text state for messages.
    const FlushFn pfnFlush = bMessage ? FlushMessageGlyphBatch : FlushGlyphBatch;
    GlyphBatch aBatches[FONT_MAX_PAGES];
    // Clearing the counts is enough, since records are written before they are counted.
    for (GlyphBatch& batch : aBatches) batch.iCount = 0;
    s32 iLine = 0, iCharIndex = 0, iColumn = 0;
    // All four belong to the current line. fPen and fKeptPen are text widths in font units,
    // fIconAdvance is the icon width that scales with fUnitX, and fIconLayout is the width of
    // fixed-size icons, already in layout units.
    f32 fPen = 0.0f, fIconAdvance = 0.0f, fIconLayout = 0.0f, fKeptPen = 0.0f;
    const u8* p = Bytes(pszText);
    while (*p != 0) {
        // Fetched again for each character because DrawTextIcon makes font 0 current; text after
        // an icon is decoded and measured with that font.
        const TextState& state = GetTextState();
        const FontRecord& font = CurrentFontRecord();
        const TextChar c = DecodeTextChar(font, p, true);
        const u8* pNext = p + c.iLength;
        if (IsLineBreak(c.iKind)) {
            // Without this flush an icon on the next line could take its position from glyphs of
            // this one.
            FlushAll(aBatches, pfnFlush, fTop, fUnitX, fUnitY, bShadow, nullptr);
            // The limit is tested before the next read of pafLineX, which has TEXT_MAX_LINES
            // entries. The lines up to here are already drawn.
            if (++iLine >= TEXT_MAX_LINES) {
                return;
            }
            iCharIndex = iColumn = 0;
            fPen = fIconAdvance = fIconLayout = fKeptPen = 0.0f;
            p = pNext;
            continue;
        }
        if (c.iKind == TEXT_ICON) {
            s32 iFlushed = 0;
            // The waiting text is drawn first, and its pen tells where the icon goes.
            const f32 fMax = FlushAll(aBatches, pfnFlush, fTop, fUnitX, fUnitY, bShadow, &iFlushed);
            // When icons follow each other nothing is waiting and the maximum is 0, so the pen
            // from the text before the first icon is kept.
            if (fMax > 0.0f) {
                fKeptPen = fMax + f32(iFlushed) * state.fCharSpacing;
            }
            // A tag cut short by the end of the text names no icon.
            const s32 iIcon = c.iLength == 4 ? ParseDecimal(reinterpret_cast<const char*>(p + 2), 2) : -1;
            // The tag is four bytes long, with the icon number as two decimal digits in the last
            // two.
            const bool bFixedSize = bMessage && iIcon >= MESSAGE_ICON_FIRST && iIcon <= MESSAGE_ICON_LAST;
            // With a line start of 100, fUnitX 0.4, no spacing and a pen of 60, the icon starts at
            // 124. An ordinary icon then adds 64 to fIconAdvance, which moves the line start of
            // the following glyphs by 25.6.
            const f32 fLeft = pafLineX[iLine] + (fIconAdvance + fKeptPen) * fUnitX + fIconLayout;
            f32 fIconTop = fTop + (f32(iLine) * f32(font.uLineHeight) + state.fLineSpacing) * fUnitY;
            if (bFixedSize) {
                fIconTop -= MESSAGE_ICON_RAISE * fUnitY;
                DrawTextIcon(iIcon, fLeft, fIconTop, ICON_SIZE, ICON_SIZE);
                fIconLayout += ICON_SIZE;
                // The spacing goes to the scaled sum even though the icon's own width does not
                // scale.
                fIconAdvance += state.fCharSpacing;
            } else {
                DrawTextIcon(iIcon, fLeft, fIconTop, ICON_SIZE * fUnitX, ICON_SIZE * fUnitY);
                fIconAdvance += ICON_SIZE + state.fCharSpacing;
            }
            p = pNext;
            continue;
        }

        // Counted before use, so the first glyph of a line has index 1 and is already shifted by
        // one character spacing.
        ++iCharIndex;
        // A font without narrow glyphs is laid out in columns of half an advance, and its
        // characters take two columns each.
        const bool bFixedFont = font.bHasNarrow == 0;
        const bool bHalf = !c.bWide && !bFixedFont;
        const s32 iColumns = bHalf ? 1 : 2;
        // A space in such a font needs no quad, since the column alone sets the position. In other
        // fonts spaces go on to BuildGlyphQuad, because that is what advances the pen.
        if (bFixedFont && (c.iKind == TEXT_NARROW_SPACE || c.iKind == TEXT_WIDE_SPACE)) {
            iColumn += iColumns;
            p = pNext;
            continue;
        }
        GlyphRecord rec;
        rec.uCharIndex = u8(iCharIndex);
        rec.uLine = u8(iLine);
        rec.uColumn = u16(iColumn);
        rec.uGlyph = c.uGlyph;
        rec.uWidth = bHalf ? GetNarrowGlyphWidth(font, u8(c.uCode)) : font.uFullAdvance;
        rec.fPen = fPen;
        // Icons drawn so far push the start of the line, so the glyph keeps its place when the
        // batch is drawn later.
        rec.fLineX = pafLineX[iLine] + fIconAdvance * fUnitX + fIconLayout;
        iColumn += iColumns;

        Vertex2D aTrial[4];
        // This quad is not drawn. It supplies the next pen and the screen position for the tests
        // below, and the pen has to move even for a glyph that is then skipped.
        fPen = BuildGlyphQuad(rec, pafLineX[iLine], fTop, fUnitX, fUnitY, bHalf ? 1 : 0, aTrial);
        if (aTrial[0].fY > 1.0f) {
            break;  // below the screen: so is the rest of the text
        }
        // Bottom edge above the screen or left edge past its right side: the rest of the line is
        // given up, but later lines may still be visible.
        if (aTrial[2].fY < 0.0f || aTrial[0].fX > 1.0f) {
            p = Bytes(SkipToLineEnd(reinterpret_cast<const char*>(pNext)));
            continue;
        }
        const s32 iPage = rec.uGlyph >> 8;
        // A glyph left of the screen is skipped alone, as the ones after it may be visible. A page
        // number beyond the array has no batch to go to.
        if (aTrial[1].fX < 0.0f || iPage >= FONT_MAX_PAGES) {
            p = pNext;
            continue;
        }
        GlyphBatch& batch = aBatches[iPage];
        batch.aRecords[batch.iCount] = rec;
        batch.abHalfWidth[batch.iCount] = bHalf ? 1 : 0;
        // The flush sets iCount to zero, so the next record goes to the start of the batch and
        // stays within its arrays.
        if (++batch.iCount == GLYPH_BATCH_SIZE) {
            pfnFlush(&batch, fTop, fUnitX, fUnitY, bShadow);
        }
        p = pNext;
    }
    // Also reached by the break above, so glyphs queued before the text left the screen are still
    // drawn.
    FlushAll(aBatches, pfnFlush, fTop, fUnitX, fUnitY, bShadow, nullptr);
}

}  // namespace

// Gives each line a left edge and the block a top. False means a null argument or, with alignment
// flags, text that measures no lines; callers then draw nothing.
bool LayoutTextLines(const char* pszText, f32 fX, f32 fY, f32 fUnitX, f32 fUnitY, s32 iFlags, f32* pafLineX,
                     f32* pfTop)
{
    if (pszText == nullptr || pafLineX == nullptr || pfTop == nullptr) {
        return false;
    }
    // All entries are filled, not just the lines in use, because WalkGlyphs reads the entry of
    // whatever line it reaches.
    std::fill(pafLineX, pafLineX + TEXT_MAX_LINES, fX);
    *pfTop = fY;
    // Text aligned left and top needs no measuring.
    if ((iFlags & TEXT_ALIGN_MASK) == 0) {
        return true;
    }
    f32 afWidths[TEXT_MAX_LINES];
    f32 fHeight = 0.0f;
    const s32 iLines = MeasureTextLines(pszText, afWidths, fUnitX, &fHeight, fUnitY);
    if (iLines <= 0) {
        return false;
    }
    const s32 iHorizontal = iFlags & 3;
    for (s32 i = 0; i < iLines; ++i) {
        if (iHorizontal == TEXT_ALIGN_RIGHT) {
            pafLineX[i] = fX - afWidths[i];
        } else if (iHorizontal == TEXT_ALIGN_CENTER) {
            pafLineX[i] = fX - afWidths[i] / 2.0f;
        }
    }
    const s32 iVertical = iFlags & (TEXT_VALIGN_BOTTOM | TEXT_VALIGN_CENTER);
    if (iVertical == TEXT_VALIGN_BOTTOM) {
        *pfTop = fY - fHeight;
    } else if (iVertical == TEXT_VALIGN_CENTER) {
        *pfTop = fY - fHeight / 2.0f;
    }
    return true;
}

// Builds the four corners of a glyph from its record and returns the next pen in font units. The
// positions are computed in font units, scaled by fUnitX and fUnitY, then turned into screen
// coordinates.
f32 BuildGlyphQuad(const GlyphRecord& record, f32 fOriginX, f32 fOriginY, f32 fUnitX, f32 fUnitY, u8 bHalfWidth,
                   Vertex2D* pCorners)
{
    const FontRecord& font = CurrentFontRecord();
    const TextState& state = GetTextState();
    const f32 fAdvance = f32(font.uFullAdvance);
    f32 fLeft, fRight, fBottom, fNextPen;
    const f32 fTopY = f32(record.uLine) * f32(font.uLineHeight);
    if (font.bHasNarrow != 0) {
        // The cell is centred on the character's advance.
        const f32 fWidth = bHalfWidth != 0 ? f32(record.uWidth) : fAdvance;
        // With pen 40, cell width 32 and glyph width 20 the cell spans 34 to 66 and the next pen
        // is 60. Neighbouring cells may overlap.
        fLeft = record.fPen - (f32(font.uCellWidth) - fWidth) / 2.0f;
        fRight = fLeft + f32(font.uCellWidth);
        fBottom = fTopY + f32(font.uCellHeight);
        fNextPen = record.fPen + fWidth;
    } else {
        // With an advance of 32, column 4 spans 64 to 96 for a full-width character. The record's
        // pen is not used here.
        fLeft = f32(record.uColumn) * fAdvance / 2.0f;
        fRight = f32(record.uColumn + (bHalfWidth != 0 ? 1 : 2)) * fAdvance / 2.0f;
        fBottom = fTopY + f32(font.uLineHeight);
        fNextPen = fAdvance;
    }
    const f32 fShiftX = f32(record.uCharIndex) * fUnitX * state.fCharSpacing;
    const f32 fShiftY = f32(record.uLine) * fUnitY * state.fLineSpacing;
    // Only the origin is cut to whole layout units; the offsets inside the line keep their
    // fractions, so glyphs with the same origin share one base.
    const f32 fBaseX = std::trunc(fOriginX);
    const f32 fBaseY = std::trunc(fOriginY);
    // A page is a grid of 16 by 16 cells. Glyph 0x0123 is on page 1, row 2, column 3, so U runs
    // from 0.1875 to 0.25 and V from 0.125 to 0.1875.
    const s32 iColumn = record.uGlyph & 15;
    const s32 iRow = (record.uGlyph >> 4) & 15;
    const f32 afX[2] = {fLeft, fRight};
    const f32 afY[2] = {fTopY, fBottom};
    for (s32 i = 0; i < 4; ++i) {
        // Corner order is top left, top right, bottom left, bottom right; the visibility tests in
        // WalkGlyphs rely on it.
        const s32 h = i & 1, v = i >> 1;
        Vertex2D& corner = pCorners[i];
        corner.fX = LayoutToScreenX(fBaseX + (afX[h] * fUnitX + fShiftX));
        corner.fY = LayoutToScreenY(fBaseY + (afY[v] * fUnitY + fShiftY));
        corner.fDepth = state.fDepth;
        corner.fU = f32(iColumn + h) / 16.0f;
        corner.fV = f32(iRow + v) / 16.0f;
        corner.fRed = corner.fGreen = corner.fBlue = corner.fAlpha = 0.0f;
    }
    return fNextPen;
}

f32 FlushGlyphBatch(GlyphBatch* pBatch, f32 fTop, f32 fUnitX, f32 fUnitY, bool bShadow)
{
    return DrawBatch(pBatch, fTop, fUnitX, fUnitY, bShadow, 0.0f, 0.0f, 0.0f);
}

f32 FlushMessageGlyphBatch(GlyphBatch* pBatch, f32 fTop, f32 fUnitX, f32 fUnitY, bool bShadow)
{
    const TextState& state = GetTextState();
    return DrawBatch(pBatch, fTop, fUnitX, fUnitY, bShadow, state.fShadowRed, state.fShadowGreen,
                     state.fShadowBlue);
}

void DrawTextGlyphs(const char* pszText, const f32* pafLineX, f32 fTop, f32 fUnitX, f32 fUnitY, bool bShadow)
{
    WalkGlyphs(pszText, pafLineX, fTop, fUnitX, fUnitY, bShadow, false);
}

void DrawMessageGlyphs(const char* pszText, const f32* pafLineX, f32 fTop, f32 fUnitX, f32 fUnitY, bool bShadow)
{
    WalkGlyphs(pszText, pafLineX, fTop, fUnitX, fUnitY, bShadow, true);
}

// Same as DrawText with the arguments in another order.
void DrawString(const char* pszText, f32 fX, f32 fY, f32 fRed, f32 fGreen, f32 fBlue, f32 fAlpha, f32 fScaleX,
                f32 fScaleY, s32 iFlags, f32 fDepth, f32 fCharSpacing, f32 fLineSpacing)
{
    DrawText(pszText, iFlags, fX, fY, fRed, fGreen, fBlue, fAlpha, fScaleX, fScaleY, fDepth, fCharSpacing,
             fLineSpacing);
}

void DrawText(const char* pszText, s32 iFlags, f32 fX, f32 fY, f32 fRed, f32 fGreen, f32 fBlue, f32 fAlpha,
              f32 fScaleX, f32 fScaleY, f32 fDepth, f32 fCharSpacing, f32 fLineSpacing)
{
    if (pszText == nullptr) {
        return;
    }
    TextState& state = GetTextStateForDraw();
    // Spacing is put back at the end, also when the layout fails. Colour and depth are not and
    // stay in the shared state.
    const f32 fOldChar = state.fCharSpacing;
    const f32 fOldLine = state.fLineSpacing;
    SetTextSpacing(fCharSpacing, fLineSpacing);
    state.fCharSpacing = 0.0f;
    // These factors turn font units into layout units: at scale 1 a size of 64 becomes 25.6 wide
    // and 32 high.
    const f32 fUnitX = fScaleX * 0.4f;
    const f32 fUnitY = fScaleY * 0.5f;
    f32 afLineX[TEXT_MAX_LINES];
    f32 fTop = fY;
    if (LayoutTextLines(pszText, fX, fY, fUnitX, fUnitY, iFlags, afLineX, &fTop)) {
        SetTextColor(state, fRed, fGreen, fBlue, fAlpha);
        state.fDepth = fDepth;
        DrawTextGlyphs(pszText, afLineX, fTop, fUnitX, fUnitY, (iFlags & TEXT_NO_SHADOW) == 0);
    }
    SetTextSpacing(fOldChar, fOldLine);
}

// Unlike DrawText this takes no depth or spacing, so those already in the text state apply.
void DrawMessageText(const char* pszText, f32 fX, f32 fY, f32 fRed, f32 fGreen, f32 fBlue, f32 fAlpha,
                     f32 fScaleX, f32 fScaleY, s32 iFlags, f32 fShadowRed, f32 fShadowGreen, f32 fShadowBlue)
{
    if (pszText == nullptr) {
        return;
    }
    TextState& state = GetTextStateForDraw();
    // Stored in the shared state because the flush function has no parameter for them;
    // FlushMessageGlyphBatch reads them back.
    state.fShadowRed = fShadowRed;
    state.fShadowGreen = fShadowGreen;
    state.fShadowBlue = fShadowBlue;
    SetTextColor(state, fRed, fGreen, fBlue, fAlpha);
    const f32 fUnitX = fScaleX * 0.4f;
    const f32 fUnitY = fScaleY * 0.5f;
    f32 afLineX[TEXT_MAX_LINES];
    f32 fTop = fY;
    if (LayoutTextLines(pszText, fX, fY, fUnitX, fUnitY, iFlags, afLineX, &fTop)) {
        DrawMessageGlyphs(pszText, afLineX, fTop, fUnitX, fUnitY, (iFlags & TEXT_NO_SHADOW) == 0);
    }
}
