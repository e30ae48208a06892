/*
 * Keeps a fixed table of font slots, an icon set and one shared text state, and hands them out
 * through getters. InitFonts comes first; a slot's pages and glyph tables are then filled
 * independently of each other, and SetFont makes a slot current and applies its blend type.
 */
#include "graphics/font.h"

#include <cstring>

#include "graphics/render_state.h"

namespace {

struct FontSlot {
    CTexture pages;
    FontRecord record;
    s32 iBlendType;
};

// Blank until InitFonts.
FontSlot g_aFonts[FONT_COUNT];
CTexture g_Icons;
TextState g_State;

bool IsFont(s32 iFont) { return iFont >= 0 && iFont < FONT_COUNT; }

void ReleaseIfFilled(CTexture& set)
{
    if (set.GetCount() > 0) {
        set.Release();
    }
}

// Empties the set (released first when it holds entries) and makes it from the bundle.
bool LoadSet(CTexture& set, const void* pBundle, size_t uSize)
{
    // The old set goes first because LoadInMemory refuses one that is not empty; a null or damaged
    // bundle therefore leaves the set empty, not with its former textures.
    ReleaseIfFilled(set);
    return pBundle != nullptr && set.LoadInMemory(pBundle, uSize, nullptr) > 0;
}

}  // namespace

void InitFonts()
{
    g_State = TextState{1.0f, 1.0f, 1.0f, 1.0f, -1.0f, 0.0f, 0.0f, 0, 0.0f, 0.0f, 0.0f, 1.0f};
    for (FontSlot& slot : g_aFonts) {
        // Init forgets the entry pointer without freeing, so a filled set is released before it;
        // this lets InitFonts run again later.
        ReleaseIfFilled(slot.pages);
        slot.pages.Init();
        std::memset(&slot.record, 0, sizeof(slot.record));
        slot.iBlendType = 0;
    }
    ReleaseIfFilled(g_Icons);
    g_Icons.Init();
}

void ReleaseFonts()
{
    ReleaseFontPages();
    g_Icons.Release();
}

void ReleaseFontPages()
{
    // Only the textures go: glyph records and blend types stay, so pages can be loaded again
    // without another BuildFontGlyphs.
    for (FontSlot& slot : g_aFonts) {
        ReleaseIfFilled(slot.pages);
    }
}

bool LoadFontPages(const void* pBundle, size_t uSize, s32 iFont)
{
    return IsFont(iFont) && LoadSet(g_aFonts[iFont].pages, pBundle, uSize);
}

bool LoadTextIcons(const void* pBundle, size_t uSize) { return LoadSet(g_Icons, pBundle, uSize); }

bool BuildFontGlyphs(const void* pChars, size_t uLength, const void* pWidths, size_t uWidthSize, s32 iFont,
                     s32 iBlendType)
{
    if (!IsFont(iFont) || !FillGlyphTables(&g_aFonts[iFont].record, static_cast<const u8*>(pChars), uLength,
                                           static_cast<const u8*>(pWidths), uWidthSize)) {
        return false;
    }
    // Stored only once the tables are filled. A font that is already current takes on the new type
    // at the next SetFont, not here.
    g_aFonts[iFont].iBlendType = iBlendType;
    return true;
}

void SetFont(s32 iFont)
{
    if (!IsFont(iFont)) {
        return;
    }
    SetRenderMode(RENDER_MODE_ALPHA);
    Set2DRenderState(g_aFonts[iFont].iBlendType);
    g_State.iFont = iFont;
}

void SetTextSpacing(f32 fCharSpacing, f32 fLineSpacing)
{
    if (fCharSpacing != TEXT_SPACING_KEEP) {
        g_State.fCharSpacing = fCharSpacing;
    }
    if (fLineSpacing != TEXT_SPACING_KEEP) {
        g_State.fLineSpacing = fLineSpacing;
    }
}

const TextState& GetTextState() { return g_State; }
TextState& GetTextStateForDraw() { return g_State; }

const FontRecord* GetFontRecord(s32 iFont) { return IsFont(iFont) ? &g_aFonts[iFont].record : nullptr; }

// Falls back to font 0, since GetTextStateForDraw lets a caller write any iFont into the state.
const FontRecord& CurrentFontRecord() { return g_aFonts[IsFont(g_State.iFont) ? g_State.iFont : 0].record; }

CTexture* GetFontPageSet(s32 iFont) { return IsFont(iFont) ? &g_aFonts[iFont].pages : nullptr; }

s32 GetFontBlendType(s32 iFont) { return IsFont(iFont) ? g_aFonts[iFont].iBlendType : 0; }

CTexture* GetTextIconSet() { return &g_Icons; }
