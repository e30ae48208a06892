// The demo data set's font as the boot scene reads it ("FONT": "TEX",
// "FILTER", "WIDTH"): every character of every text the data builder wrote
// has a glyph with an advance, and a glyph's cell on its page holds ink.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "system/cat/cat_fixture.h"
#include "graphics/font.h"
#include "platform/image_file.h"
#include "system/cgamemem.h"
#include "graphics/texture/texture_fixture.h"
#include "tools/boot_data_writer.h"
#include "tools/demo_data_writer.h"
#include "tools/font_pack_writer.h"
#include "tools/text_table_writer.h"

namespace {

// A file that cannot be opened gives an empty vector rather than an error, because the iterator of
// a failed stream equals the end iterator at once. LoadDemoFont relies on this when it asserts
// that the pack is not empty.
std::vector<u8> ReadWholeFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<u8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// At least two hex digits are written and wider codes grow as needed: 0x20 gives "0x20", 0x8140
// gives "0x8140". A u16 needs at most six characters and the terminator.
std::string CodeName(u16 uCode)
{
    char sz[16];
    std::snprintf(sz, sizeof(sz), "0x%02X", uCode);
    return sz;
}

// A test first writes a data set into m_folder, then calls LoadDemoFont, which fills font 0's
// tables and m_pages. GlyphFault compares the two, so it has meaning only after that load.
class DemoFontTest : public TextureTest {
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        InitFonts();
        GetGameMem()->Init();
        // The process id keeps test programs that run at the same time out of each other's folder.
        m_folder = std::filesystem::temp_directory_path() / ("orv_demo_font_" + std::to_string(::getpid()));
    }

    void TearDown() override
    {
        // The set was loaded with a pool of the game memory, so it is released before that memory.
        m_set.Release();
        ReleaseFonts();
        GetGameMem()->Release();
        // A test that stops at a failed assertion may not have reached its own TakeTextLog call,
        // so the log is emptied here for the next test.
        TakeTextLog();
        // With an error code remove_all reports failure without throwing, so a folder that was not
        // written does not upset the teardown.
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
        TextureTest::TearDown();
    }

    // Reads the folder's font pack into font 0 and decodes its pages.
    void LoadDemoFont()
    {
        // The bytes are kept in a member and so outlive this call. A failed ASSERT below leaves
        // this function but not the test, which is why callers check HasFatalFailure afterwards.
        m_pack = ReadWholeFile(m_folder / "boot/font.cat");
        ASSERT_FALSE(m_pack.empty());
        ASSERT_TRUE(m_set.MakeBuff(3));
        CatAssetInfo* pPack = m_set.GetAssetInfo("FONT");
        ASSERT_EQ(LoadImage(pPack, GetGameMem()->GetPool("mainfont"), m_pack, "boot/font.cat"), 0);
        s32 iTex = 0, iFilter = 0, iWidth = 0;
        void* pTex = m_set.FindData("FONT", "TEX", 0, &iTex);
        void* pFilter = m_set.FindData("FONT", "FILTER", 0, &iFilter);
        void* pWidth = m_set.FindData("FONT", "WIDTH", 0, &iWidth);
        ASSERT_TRUE(pTex && pFilter && pWidth);
        ASSERT_TRUE(LoadFontPages(pTex, size_t(iTex), 0));
        ASSERT_TRUE(BuildFontGlyphs(pFilter, size_t(iFilter), pWidth, size_t(iWidth), 0, FONT_BOOT_BLEND_TYPE));
        // The first call, without an array, gives the page count that sizes the array; the second
        // fills it and must report the same count.
        const s32 iPages = ReadTextureBundle(pTex, size_t(iTex), nullptr);
        ASSERT_GT(iPages, 0);
        std::vector<TextureBundleImage> images(static_cast<size_t>(iPages));
        ASSERT_EQ(ReadTextureBundle(pTex, size_t(iTex), images.data()), iPages);
        EXPECT_EQ(GetFontPageSet(0)->GetCount(), iPages);
        for (const TextureBundleImage& image : images) {
            plat::DecodedImage decoded;
            ASSERT_EQ(plat::DecodeImageFile(image.pData, image.uSize, &decoded), plat::RESULT_OK);
            ASSERT_FALSE(decoded.levels.empty());
            // InkedTexels steps four bytes from texel to texel, so a packed or compressed format
            // would make its counts meaningless.
            ASSERT_EQ(decoded.levels[0].uPitch, decoded.levels[0].uWidth * 4) << "four bytes a texel";
            // Pages are added in bundle order, one for each image, so the index in m_pages is the
            // page number held in a glyph's high byte.
            m_pages.push_back(decoded.levels[0]);
        }
    }

    // Texels of the glyph's cell with some coverage (-1: no such page).
    s32 InkedTexels(u16 uGlyph) const
    {
        // The high byte of a glyph number is its page and the low byte its cell in a grid of 16 by
        // 16, row in the upper four bits. For example 0x0123 is page 1, row 2, column 3.
        if (size_t(uGlyph >> 8) >= m_pages.size()) {
            return -1;
        }
        const plat::ImageLevel& page = m_pages[uGlyph >> 8];
        const u32 uCellW = page.uWidth / 16, uCellH = page.uHeight / 16;
        const u32 uLeft = (uGlyph & 15) * uCellW, uTop = ((uGlyph >> 4) & 15) * uCellH;
        s32 iInked = 0;
        for (u32 y = uTop; y < uTop + uCellH; ++y) {
            for (u32 x = uLeft; x < uLeft + uCellW; ++x) {
                // The fourth byte of the texel is its coverage. It must exceed 0x40, so very faint
                // texels do not count as ink.
                iInked += page.bytes[size_t(y) * page.uPitch + x * 4 + 3] > 0x40 ? 1 : 0;
            }
        }
        return iInked;
    }

    // The character's entry in font 0's tables (null outside them).
    static const GlyphEntry* EntryOf(u16 uCode)
    {
        const FontRecord& font = *GetFontRecord(0);
        if (uCode <= 0xFF) {
            const s32 i = NarrowIndexOf(u8(uCode));
            return i >= 0 ? &font.aNarrow[i] : nullptr;
        }
        // In a two-byte code the high byte selects the row and the low byte the column, counted
        // from 0x40: 0x8140 looks up the row of 0x81 and takes column 0. A low byte under 0x40
        // gives a negative column and so null.
        const s32 iRow = WideRowOf(u8(uCode >> 8));
        const s32 iColumn = s32(uCode & 0xFF) - 0x40;
        return iRow >= 0 && iColumn >= 0 ? &font.aWide[iRow][iColumn] : nullptr;
    }

    // What is wrong with the character's glyph; empty when it is whole.
    std::string GlyphFault(u16 uCode) const
    {
        const GlyphEntry* pEntry = EntryOf(uCode);
        if (pEntry == nullptr || pEntry->bPresent == 0) {
            return "no glyph";
        }
        const FontRecord& font = *GetFontRecord(0);
        // An advance equal to the cell width still passes; zero would put the next character on
        // top of this one.
        if (pEntry->uWidth == 0 || pEntry->uWidth > font.uCellWidth) {
            return "advance " + std::to_string(pEntry->uWidth);
        }
        // The two spaces need an entry and an advance like other characters, but their cells must
        // be empty.
        const bool bBlank = uCode == 0x20 || uCode == SJIS_WIDE_SPACE;
        const s32 iInked = InkedTexels(pEntry->uGlyph);
        // This test comes before the ink tests, since -1 is not zero and would be reported as ink
        // in a space.
        if (iInked < 0) {
            return "glyph past the pages";
        }
        if (!bBlank && iInked == 0) {
            return "empty cell";
        }
        if (bBlank && iInked != 0) {
            return "ink in a space";
        }
        return "";
    }

    std::filesystem::path m_folder;
    std::vector<u8> m_pack;
    CCatAsset m_set;
    std::vector<plat::ImageLevel> m_pages;
};

TEST_F(DemoFontTest, EveryCharacterOfTheDemoTextsHasAnInkedGlyph)
{
    // The log has to be running before the data is written, because the writers fill it as they
    // go.
    StartTextLog();
    ASSERT_TRUE(WriteDemoDataSet(m_folder.string(), 0));
    const std::vector<std::string> texts = TakeTextLog();
    ASSERT_GT(texts.size(), 100u) << "the text tables, subtitles and scripts were logged";
    LoadDemoFont();
    ASSERT_FALSE(HasFatalFailure());
    const FontRecord& font = *GetFontRecord(0);
    EXPECT_EQ(font.bHasNarrow, 1) << "proportional: single bytes have their own advances";

    // Each character once, with the first text that holds it.
    std::set<u16> seen;
    s32 iChecked = 0;
    for (const std::string& text : texts) {
        const u8* p = reinterpret_cast<const u8*>(text.c_str());
        // A scene script's commands ({C<number>:...}) are read, never drawn:
        // their arguments (a shake's direction word, say) need no glyph.
        bool bInCommand = false;
        while (*p != 0) {
            // The opening is tested before decoding, so the brace itself is already skipped as
            // part of the command. The tests run left to right and stop at the terminator, so
            // nothing after it is read.
            if (!bInCommand && p[0] == '{' && p[1] == 'C' && p[2] >= '0' && p[2] <= '9') {
                bInCommand = true;
            }
            const TextChar c = DecodeTextChar(font, p, true);
            p += c.iLength;
            if (bInCommand) {
                // Whole decoded characters are compared, so a two-byte character whose second byte
                // equals '}' does not end the command. The closing brace is skipped too.
                bInCommand = c.uCode != u8('}');
                continue;
            }
            if (c.iKind == TEXT_NEWLINE || c.iKind == TEXT_ESCAPED_NEWLINE || c.iKind == TEXT_ICON) {
                continue;
            }
            // insert reports false for a code already in the set, so a fault is reported once,
            // with the first text that uses the character.
            if (!seen.insert(c.uCode).second) {
                continue;
            }
            ++iChecked;
            const std::string sFault = GlyphFault(c.uCode);
            EXPECT_EQ(sFault, "") << "character " << CodeName(c.uCode) << " of \"" << text << "\"";
        }
    }
    // Without this floor the test would also pass if the loop had skipped nearly everything.
    EXPECT_GT(iChecked, 60) << "letters, digits and marks";
    for (char c : std::string("Aaz09.,?' ")) {
        EXPECT_TRUE(seen.count(u8(c)) != 0) << "the texts use " << c;
    }
}

TEST_F(DemoFontTest, EveryCharacterOfTheFontIsDrawnAndAdvancesByItsShape)
{
    ASSERT_TRUE(WriteBootDataSet(m_folder.string()));
    LoadDemoFont();
    ASSERT_FALSE(HasFatalFailure());
    for (u16 uCode : GameFontCharacters()) {
        EXPECT_EQ(GlyphFault(uCode), "") << CodeName(uCode);
    }
    // Printable ASCII is checked on its own, so a character dropped from GameFontCharacters is
    // still noticed here.
    for (u16 c = 0x20; c <= 0x7E; ++c) {
        EXPECT_EQ(GlyphFault(c), "") << "printable " << CodeName(c);
    }
    // Proportional advances: a wide letter takes more than a narrow one, and
    // every glyph sits in a cell the size of the width block's cell.
    EXPECT_GT(EntryOf('W')->uWidth, EntryOf('i')->uWidth + 20);
    EXPECT_GT(EntryOf('m')->uWidth, EntryOf('l')->uWidth);
    const FontRecord& font = *GetFontRecord(0);
    EXPECT_EQ(font.uCellWidth, FONT_RASTER_CELL);
    EXPECT_EQ(m_pages[0].uWidth, FONT_RASTER_PAGE);
    // Different letters are different pictures.
    EXPECT_NE(InkedTexels(EntryOf('I')->uGlyph), InkedTexels(EntryOf('W')->uGlyph));
}

TEST(DemoFontTypeface, AMissingTypefaceIsRefusedWithItsPath)
{
    FontPackDesc d;
    std::string sError;
    EXPECT_FALSE(RasterFontGlyphs("/nonexistent/typeface.ttf", GameFontCharacters(), &d, &sError));
    EXPECT_NE(sError.find("/nonexistent/typeface.ttf"), std::string::npos) << sError;
    // A refusal must leave the description empty, so that no half-filled font can be packed from
    // it.
    EXPECT_TRUE(d.pages.empty());
    EXPECT_TRUE(d.characters.empty());
}

}  // namespace
