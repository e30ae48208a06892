// Setting fonts up: start values, pages and icons from bundles, glyph
// tables refused as a whole, font selection, release, the font pack as the
// boot scene reads it, and the shared display quad.
#include "font_fixture.h"

#include "system/cat/cat_fixture.h"
#include "system/cgamemem.h"

namespace {

// Gives these tests a suite name of their own on top of the shared font set-up.
class FontSetupTest : public FontTest {};

TEST_F(FontSetupTest, StartValues)
{
    // SetUp has already initialised the fonts, so a loaded font and changed spacings are needed to
    // show that a second InitFonts really resets them.
    LoadStandardFont();
    SetTextSpacing(4.0f, 4.0f);
    InitFonts();  // again: what was loaded is let go
    const TextState& s = GetTextState();
    EXPECT_EQ(s.iFont, 0);
    // The four start colours are each 1, checked by their sum.
    EXPECT_EQ(s.fRed + s.fGreen + s.fBlue + s.fAlpha, 4.0f);
    EXPECT_EQ(s.fCharSpacing, -1.0f);
    EXPECT_EQ(s.fLineSpacing, 0.0f);
    EXPECT_EQ(s.fShadowRed + s.fShadowGreen + s.fShadowBlue, 0.0f);
    EXPECT_EQ(s.fShadowAlpha, 1.0f);
    for (s32 i = 0; i < FONT_COUNT; ++i) {
        EXPECT_EQ(GetFontPageSet(i)->GetCount(), 0);
        EXPECT_EQ(GetFontBlendType(i), 0);
        EXPECT_EQ(GetFontRecord(i)->uFullAdvance, 0);
        EXPECT_EQ(GetFontRecord(i)->aNarrow['A' - 0x20].bPresent, 0);
    }
    EXPECT_EQ(GetTextIconSet()->GetCount(), 0);
    // Slots outside 0 and 1 have neither a page set nor a record, so callers get null and must
    // check for it.
    EXPECT_EQ(GetFontPageSet(2), nullptr);
    EXPECT_EQ(GetFontRecord(-1), nullptr);
}

TEST_F(FontSetupTest, PagesAndIconsComeFromBundles)
{
    const std::vector<u8> pages = WriteTextureBundle(Images(3, 16));
    const std::vector<u8> icons = WriteTextureBundle(Images(2, 4));
    EXPECT_TRUE(LoadFontPages(pages.data(), pages.size(), 0));
    EXPECT_EQ(GetFontPageSet(0)->GetCount(), 3);
    EXPECT_TRUE(GetFontPageSet(0)->IsRecoverable()) << "pages come back after a device reset";
    // Loading replaces the set: the count stays 3 and does not grow to 6.
    EXPECT_TRUE(LoadFontPages(pages.data(), pages.size(), 0)) << "loaded again over the old pages";
    EXPECT_EQ(GetFontPageSet(0)->GetCount(), 3);
    EXPECT_TRUE(LoadTextIcons(icons.data(), icons.size()));
    EXPECT_EQ(GetTextIconSet()->GetCount(), 2);

    EXPECT_FALSE(LoadFontPages(pages.data(), pages.size(), 2)) << "two slots only";
    EXPECT_FALSE(LoadFontPages(nullptr, 0, 1));
    // Twenty bytes keep the start of the bundle but cut it short, so the failure comes from
    // reading it and not from an empty input.
    std::vector<u8> cut(pages.begin(), pages.begin() + 20);  // the offset table runs past the end
    EXPECT_FALSE(LoadFontPages(cut.data(), cut.size(), 0));
    // Unlike the glyph tables, pages are not kept when a load fails: the slot ends up empty, and
    // the caller has to load again before text can appear.
    EXPECT_EQ(GetFontPageSet(0)->GetCount(), 0) << "the old pages went first";
    EXPECT_FALSE(LoadTextIcons(WriteTextureBundle({}).data(), 12)) << "a bundle without images";

    // Slot 1 is filled first so that the release has something to empty there.
    ASSERT_TRUE(LoadFontPages(pages.data(), pages.size(), 1));
    ReleaseFontPages();
    EXPECT_EQ(GetFontPageSet(1)->GetCount(), 0);
}

TEST_F(FontSetupTest, GlyphTablesAreTakenWholeOrNotAtAll)
{
    LoadStandardFont();
    // A copy is needed because GetFontRecord points at the live record the refused calls could
    // change.
    const FontRecord before = *GetFontRecord(0);
    const std::vector<u8> list = {'A', 0x82};  // a lead byte without its trail
    // Blend type 5 differs from the standard font's, so the check below also shows that a refused
    // build does not set the blend type.
    EXPECT_FALSE(BuildFontGlyphs(list.data(), list.size(), nullptr, 0, 0, 5));
    EXPECT_FALSE(BuildFontGlyphs(nullptr, 4, nullptr, 0, 0, 5));
    // One byte of the list is a valid list, 'A' alone, which leaves the font number as the only
    // reason to refuse.
    EXPECT_FALSE(BuildFontGlyphs(list.data(), 1, nullptr, 0, 3, 5)) << "no font 3";
    EXPECT_EQ(std::memcmp(&before, GetFontRecord(0), sizeof(FontRecord)), 0);
    EXPECT_EQ(GetFontBlendType(0), FONT_BOOT_BLEND_TYPE);

    EXPECT_TRUE(BuildFontGlyphs(list.data(), 1, nullptr, 0, 1, 5)) << "no width block: the defaults";
    EXPECT_EQ(GetFontBlendType(1), 5);
    EXPECT_EQ(GetFontRecord(1)->uCellWidth, 64);
}

TEST_F(FontSetupTest, SelectingAFontSetsItsDrawState)
{
    LoadStandardFont();
    // Additive mode is set first so that SetFont has to switch back to alpha itself.
    SetRenderMode(RENDER_MODE_ADD);
    SetFont(0);
    EXPECT_EQ(GetRenderMode(), RENDER_MODE_ALPHA);
    EXPECT_EQ(Get2DDrawType(), FONT_BOOT_BLEND_TYPE);
    EXPECT_EQ(GetTextState().iFont, 0);
    // Font 1 was never built, so its blend type still has the start value 0.
    SetFont(1);
    EXPECT_EQ(Get2DDrawType(), 0);
    EXPECT_EQ(GetTextState().iFont, 1);
    // Numbers out of range are ignored and the current font stays selected, rather than falling
    // back to font 0.
    SetFont(2);
    SetFont(-1);
    EXPECT_EQ(GetTextState().iFont, 1) << "only 0 and 1";
}

TEST_F(FontSetupTest, ReleasingLeavesEverySetEmpty)
{
    LoadStandardFont();
    ReleaseFonts();
    EXPECT_EQ(GetFontPageSet(0)->GetCount(), 0);
    EXPECT_EQ(GetTextIconSet()->GetCount(), 0);
    Draw("AB", 100.0f, 50.0f);
    EXPECT_TRUE(Draws().empty()) << "no pages, no glyphs";
    // TearDown releases once more after this, so every test that releases by itself depends on
    // repeated calls being allowed.
    ReleaseFonts();  // twice is harmless
}

// The pack as the boot scene reads it: "TEX" to the pages of font 0,
// "BUTTON" to the icons, "FILTER" (with its size) and "WIDTH" to the tables.
TEST_F(FontSetupTest, TheFontPackFeedsFontZero)
{
    // The asset set places its image in a game memory pool, so the memory has to exist before the
    // load and is released last.
    GetGameMem()->Init();
    GameMemPool* pPool = GetGameMem()->GetPool("mainfont");
    CCatAsset set;
    ASSERT_TRUE(set.MakeBuff(3));
    const std::vector<u8> image = WriteFontPack(StandardFont());
    CatAssetInfo* pPack = set.GetAssetInfo("FONT");
    ASSERT_EQ(LoadImage(pPack, pPool, image, "font/font.cat"), 0);

    s32 iTex = 0, iButton = 0, iFilter = 0, iWidth = 0;
    void* pTex = set.FindData("FONT", "TEX", 0, &iTex);
    void* pButton = set.FindData("FONT", "BUTTON", 0, &iButton);
    void* pFilter = set.FindData("FONT", "FILTER", 0, &iFilter);
    void* pWidth = set.FindData("FONT", "WIDTH", 0, &iWidth);
    ASSERT_TRUE(pTex && pButton && pFilter && pWidth);
    // 5 x 1 + 2 x 2 bytes.
    EXPECT_EQ(iFilter, 9) << "five single bytes and two pairs";
    // Five header bytes and five widths.
    EXPECT_EQ(iWidth, 10);
    ASSERT_TRUE(LoadFontPages(pTex, size_t(iTex), 0));
    ASSERT_TRUE(LoadTextIcons(pButton, size_t(iButton)));
    ASSERT_TRUE(BuildFontGlyphs(pFilter, size_t(iFilter), pWidth, size_t(iWidth), 0, FONT_BOOT_BLEND_TYPE));
    EXPECT_EQ(GetFontPageSet(0)->GetCount(), 2);
    EXPECT_EQ(GetTextIconSet()->GetCount(), TEST_ICON_COUNT);
    SetFont(0);
    // The two characters lie on different pages, so one text checks both pages and gives two
    // draws.
    Draw("A\x82\xA0", 100.0f, 50.0f, TEXT_NO_SHADOW);
    const std::vector<plat::DrawRecord> draws = Draws();
    ASSERT_EQ(draws.size(), 2u);
    // Cells of 32 are centred on the advance: 100 + (20 - 32) / 2 = 94.
    EXPECT_BOX(QuadBox(draws[0], 0), 94, 50, 126, 82);
    EXPECT_EQ(draws[1].Texture(0), PageSerial(0, 1));

    // A pack without a width block gives the default layout.
    FontPackDesc d = StandardFont();
    d.widths.reset();
    d.pages.clear();
    // The fonts are released before the set, so no page outlives the pack data it was loaded from.
    ReleaseFonts();
    set.Release();
    ASSERT_TRUE(set.MakeBuff(3));
    // Release drops the entries, so the buffer is made again and the pointer fetched anew.
    pPack = set.GetAssetInfo("FONT");
    ASSERT_EQ(LoadImage(pPack, pPool, WriteFontPack(d), "font/font2.cat"), 0);
    // A part the pack does not hold is reported as null, which BuildFontGlyphs accepts for the
    // widths.
    EXPECT_EQ(set.FindData("FONT", "WIDTH", 0, nullptr), nullptr);
    EXPECT_EQ(set.FindData("FONT", "TEX", 0, nullptr), nullptr);
    pFilter = set.FindData("FONT", "FILTER", 0, &iFilter);
    ASSERT_TRUE(BuildFontGlyphs(pFilter, size_t(iFilter), nullptr, 0, 0, FONT_BOOT_BLEND_TYPE));
    EXPECT_EQ(GetFontRecord(0)->uFullAdvance, 32);
    set.Release();
    GetGameMem()->Release();
}

TEST_F(FontSetupTest, TheDisplayQuadIsPlacedFromLayoutPixels)
{
    QuadVerts* pQuad = GetQuadVerts();
    // The rectangle is left, top, right, bottom in 960 x 544 layout pixels, and corners are stored
    // as fractions of it: 96 / 960 = 0.1 and 272 / 544 = 0.5.
    SetQuadVertsScreenRect(pQuad, {96.0f, 54.4f, 480.0f, 272.0f});
    const f32 afX[2] = {0.1f, 0.5f}, afY[2] = {0.1f, 0.5f};
    for (s32 i = 0; i < 4; ++i) {
        // Bit 0 of the corner index picks right over left and bit 1 picks bottom over top, the
        // order a triangle strip needs.
        EXPECT_FLOAT_EQ(pQuad->aCorners[i].fX, afX[i & 1]) << i;
        EXPECT_FLOAT_EQ(pQuad->aCorners[i].fY, afY[i >> 1]) << i;
    }
    // Here the last two values are half sizes around the centre: 0.5 - 96 / 960 = 0.4 and 0.5 +
    // 0.1 = 0.6.
    SetQuadVertsCenterRect(pQuad, {480.0f, 272.0f, 96.0f, 54.4f});
    EXPECT_FLOAT_EQ(pQuad->aCorners[0].fX, 0.4f);
    EXPECT_FLOAT_EQ(pQuad->aCorners[0].fY, 0.4f);
    EXPECT_FLOAT_EQ(pQuad->aCorners[3].fX, 0.6f);
    EXPECT_FLOAT_EQ(pQuad->aCorners[3].fY, 0.6f);
    SetQuadVertsUv(pQuad, {0.25f, 0.5f, 0.75f, 1.0f});
    EXPECT_EQ(pQuad->aCorners[1].fU, 0.75f);
    EXPECT_EQ(pQuad->aCorners[1].fV, 0.5f);
    EXPECT_EQ(pQuad->aCorners[2].fU, 0.25f);
    EXPECT_EQ(pQuad->aCorners[2].fV, 1.0f);
    SetQuadVertsFullUv(pQuad);
    // The sums stand for the corners (1, 1) and (0, 0).
    EXPECT_EQ(pQuad->aCorners[3].fU + pQuad->aCorners[3].fV, 2.0f);
    EXPECT_EQ(pQuad->aCorners[0].fU + pQuad->aCorners[0].fV, 0.0f);
    SetQuadVertsZ(pQuad, 0.75f);
    SetQuadVertsColor(pQuad, Vector4(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(pQuad->aCorners[2].fDepth, 0.75f);
    EXPECT_EQ(pQuad->aCorners[2].fBlue, 0.3f);
    EXPECT_EQ(pQuad->aCorners[2].fAlpha, 0.4f);
    SetQuadVertsWhite(pQuad);
    EXPECT_EQ(pQuad->aCorners[1].fRed + pQuad->aCorners[1].fAlpha, 2.0f);
    SetQuadVertsZ(nullptr, 1.0f);  // nothing to set

    const std::vector<u8> icons = WriteTextureBundle(Images(3, 4));
    ASSERT_TRUE(LoadTextIcons(icons.data(), icons.size()));
    BindTextureToStage(GetTextIconSet(), 2, 0);
    BindTextureToStage(GetTextIconSet(), 3, 0);  // outside the set: stage 0 keeps icon 2
    BindTextureToStage(nullptr, 0, 0);
    // The draw takes the shared quad as the setters above left it: the centred rectangle, depth
    // 0.75 and the texture bound last with a valid index.
    EXPECT_TRUE(DrawQuadVerts());
    const std::vector<plat::DrawRecord> draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].ePrimitive, plat::PRIM_TRIANGLE_STRIP);
    EXPECT_EQ(draws[0].Texture(0), IconSerial(2));
    const std::vector<DrawnCorner> c = Corners(draws[0]);
    ASSERT_EQ(c.size(), 4u);
    // Back in layout units: 0.4 x 960 = 384 and 0.6 x 544 = 326.4.
    EXPECT_NEAR(c[0].fX, 384.0f, 1e-3f);
    EXPECT_NEAR(c[3].fY, 326.4f, 1e-3f);
    EXPECT_EQ(c[3].fZ, 0.75f);
}

}  // namespace
