// Shared set-up of the text drawing tests: the graphics test bed of the
// texture tests with the fonts initialised, a standard font in slot 0 and
// readers of the glyph quads a draw left in the vertex ring.
//
// The standard font (split numbering, so its single-byte glyphs lie on
// page 0 and its two-byte glyphs on page 1): cells 32 x 32, line height 32,
// full advance 32; ' ' 10 wide (glyph 0), 'A' 20 (1), 'B' 30 (2), '\' 12
// (3), 'W' 32 (4); the full-width space (256) and hiragana "a" 0x82A0 (257).
// Fifteen icons. With x scale 2.5 and y scale 2 one font unit is one layout
// unit.
#pragma once

#include <algorithm>
#include <cmath>

#include "graphics/font.h"
#include "graphics/quad_verts.h"
#include "graphics/text_draw.h"
#include "graphics/texture/texture_fixture.h"
#include "tools/font_pack_writer.h"
#include "tools/texture_bundle_writer.h"

constexpr f32 UNIT_SCALE_X = 2.5f;
constexpr f32 UNIT_SCALE_Y = 2.0f;
constexpr s32 TEST_ICON_COUNT = 15;

// A corner read back from the ring, in layout units.
struct DrawnCorner {
    f32 fX, fY, fZ;
    u16 uU, uV;
    f32 fRed, fGreen, fBlue, fAlpha;
};

class FontTest : public TextureTest {
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        InitFonts();
    }

    void TearDown() override
    {
        ReleaseFonts();
        TextureTest::TearDown();
    }

    static std::vector<std::vector<u8>> Images(s32 iCount, u32 uSize)
    {
        std::vector<std::vector<u8>> images;
        for (s32 i = 0; i < iCount; ++i) images.push_back(Png(uSize, uSize, u8(10 * i)));
        return images;
    }

    static FontPackDesc StandardFont()
    {
        FontPackDesc d;
        d.pages = Images(2, 16);
        d.icons = Images(TEST_ICON_COUNT, 4);
        d.characters = {' ', 'A', 'B', '\\', 'W', 0x8140, 0x82A0};
        d.widths = FontWidthDesc{1, 32, 32, 32, 32, {10, 20, 30, 12, 32}};
        return d;
    }

    // Loads the pages, icons and tables of the description into a font slot
    // (the bundles stay alive in the fixture) and selects it.
    void LoadFont(const FontPackDesc& d, s32 iFont = 0, s32 iBlend = FONT_BOOT_BLEND_TYPE)
    {
        m_bundles.push_back(WriteTextureBundle(d.pages));
        ASSERT_TRUE(LoadFontPages(m_bundles.back().data(), m_bundles.back().size(), iFont));
        if (!d.icons.empty()) {
            m_bundles.push_back(WriteTextureBundle(d.icons));
            ASSERT_TRUE(LoadTextIcons(m_bundles.back().data(), m_bundles.back().size()));
        }
        const std::vector<u8> list = WriteFontCharacterList(d.characters);
        const std::vector<u8> widths = d.widths ? WriteFontWidthBlock(*d.widths) : std::vector<u8>();
        ASSERT_TRUE(BuildFontGlyphs(list.data(), list.size(), d.widths ? widths.data() : nullptr, widths.size(),
                                    iFont, iBlend));
        SetFont(iFont);
        ClearDraws();
    }

    // Draws of the frame since the last ClearDraws.
    std::vector<plat::DrawRecord> Draws()
    {
        std::vector<plat::DrawRecord> all = TextureTest::Draws();
        return std::vector<plat::DrawRecord>(all.begin() + std::min(m_uDrawMark, all.size()), all.end());
    }
    void ClearDraws() { m_uDrawMark = TextureTest::Draws().size(); }

    void LoadStandardFont() { LoadFont(StandardFont()); }

    // The vertices of a draw (a strip, or separate quads) in layout units.
    std::vector<DrawnCorner> Corners(const plat::DrawRecord& d)
    {
        const u32 n = d.ePrimitive == plat::PRIM_TRIANGLE_LIST ? d.uIndexCount * 2 / 3 : d.uIndexCount;
        const u8* p = RingBytes(d.aStreams[0].uOffset);
        std::vector<DrawnCorner> out;
        for (u32 i = 0; i < n; ++i) {
            SpriteVertex v;
            std::memcpy(&v, p + i * sizeof(SpriteVertex), sizeof(v));
            out.push_back({(v.fX + 1.0f) / 2.0f * 960.0f, (1.0f - v.fY) / 2.0f * 544.0f, v.fZ, v.uU, v.uV, v.fRed,
                           v.fGreen, v.fBlue, v.fAlpha});
        }
        return out;
    }

public:
    // Left, top, right and bottom of quad i of a draw, in layout units.
    struct Box {
        f32 fLeft, fTop, fRight, fBottom;
    };

protected:
    Box QuadBox(const plat::DrawRecord& d, u32 i)
    {
        const std::vector<DrawnCorner> c = Corners(d);
        if (c.size() < 4 * (i + 1)) {
            ADD_FAILURE() << "draw has " << c.size() << " corners";
            return {};
        }
        return {c[4 * i].fX, c[4 * i].fY, c[4 * i + 3].fX, c[4 * i + 3].fY};
    }
    // Quads of a draw of separate quads.
    u32 QuadCount(const plat::DrawRecord& d) { return u32(Corners(d).size() / 4); }

    static u32 PageSerial(s32 iFont, s32 iPage)
    {
        const TextureEntry* pEntry = GetFontPageSet(iFont)->GetEntry(iPage);
        return pEntry != nullptr ? SerialOf(pEntry->pTexture) : 0;
    }
    static u32 IconSerial(s32 iIcon)
    {
        const TextureEntry* pEntry = GetTextIconSet()->GetEntry(iIcon);
        return pEntry != nullptr ? SerialOf(pEntry->pTexture) : 0;
    }

    // DrawText with the colour white, unit scales, no depth and no spacings.
    static void Draw(const char* pszText, f32 fX, f32 fY, s32 iFlags = 0)
    {
        DrawText(pszText, iFlags, fX, fY, 1.0f, 1.0f, 1.0f, 1.0f, UNIT_SCALE_X, UNIT_SCALE_Y, 0.0f, 0.0f, 0.0f);
    }

    std::vector<std::vector<u8>> m_bundles;
    size_t m_uDrawMark = 0;
};

// The box within 0.001 of (l, t, r, b); messages may be streamed after it.
inline ::testing::AssertionResult BoxNear(const FontTest::Box& box, f32 fLeft, f32 fTop, f32 fRight, f32 fBottom)
{
    const f32 fTol = 1e-3f;
    if (std::fabs(box.fLeft - fLeft) <= fTol && std::fabs(box.fTop - fTop) <= fTol &&
        std::fabs(box.fRight - fRight) <= fTol && std::fabs(box.fBottom - fBottom) <= fTol) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "box (" << box.fLeft << ", " << box.fTop << ", " << box.fRight << ", "
                                         << box.fBottom << "), expected (" << fLeft << ", " << fTop << ", " << fRight
                                         << ", " << fBottom << ")";
}
#define EXPECT_BOX(box, l, t, r, b) EXPECT_TRUE(BoxNear((box), f32(l), f32(t), f32(r), f32(b)))
