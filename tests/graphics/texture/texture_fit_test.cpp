// Pictures written as the texture sets load them: the fitted file makes the
// very texture the original made, and every interface picture of the demo
// data set has the size its texture gets, so that loading copies it in.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "graphics/ctexture.h"
#include "graphics/texture/texture_fixture.h"
#include "graphics/texture_entry.h"
#include "platform/image_file.h"
#include "platform/image_loader.h"
#include "system/cat_format.h"
#include "tools/demo_data_writer.h"
#include "tools/image_writer.h"
#include "tools/texture_fit.h"

namespace {

// Checks the texture fitting tool against the loader that the texture sets use. One test builds
// small pictures in memory, fits them, loads the original and the fitted file, and compares the
// texture bytes level by level. The other writes the demo data set to a temporary folder, gathers
// the texture bundles under ui/ from packs and loose files, and tests the sides of every picture
// found in them. The folder's path is kept in the fixture, so that it is removed even when an
// assertion ends the test early.
std::vector<u8> ReadDemoFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<u8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// v & (v - 1) clears the lowest set bit, so only a single-bit value gives 0: 8 & 7 is 0, while 6 &
// 5 is 4. Zero would pass that test too and is ruled out first.
bool IsPowerOfTwoSide(u32 v) { return v != 0 && (v & (v - 1)) == 0; }

// Every level's bytes of the texture a set's entry makes from the file.
std::vector<std::vector<u8>> LoadedLevelBytes(plat::Device* pDevice, const std::vector<u8>& file, plat::SurfaceDesc* pDesc)
{
    std::vector<std::vector<u8>> levels;
    plat::Texture* pTexture = nullptr;
    // A file that does not load gives an empty list and leaves *pDesc as the caller set it.
    if (plat::CreateTextureFromMemory(pDevice, file.data(), file.size(), GetImageLoadParams(), &pTexture) !=
        plat::RESULT_OK) {
        return levels;
    }
    for (u32 i = 0; i < pTexture->GetLevelCount(); ++i) {
        plat::SurfaceDesc desc{};
        pTexture->GetLevelDesc(i, &desc);
        if (i == 0) *pDesc = desc;
        plat::LockedRect locked{};
        // A level that cannot be locked ends the walk, and the caller sees the failure as a
        // shorter list.
        if (pTexture->LockRect(i, &locked, nullptr, plat::LOCK_READ_ONLY) != plat::RESULT_OK) break;
        // Only the bytes that belong to the row are kept. The locked pitch may be wider, and
        // padding must not decide the comparison. For block formats a row is a row of blocks, so
        // the count comes from FormatRowCount and not from the height.
        const u32 uPitch = plat::FormatRowPitch(desc.eFormat, desc.uWidth);
        std::vector<u8> bytes;
        for (u32 y = 0; y < plat::FormatRowCount(desc.eFormat, desc.uHeight); ++y) {
            const u8* pRow = static_cast<const u8*>(locked.pBits) + static_cast<size_t>(y) * locked.iPitch;
            bytes.insert(bytes.end(), pRow, pRow + uPitch);
        }
        pTexture->UnlockRect(i);
        levels.push_back(std::move(bytes));
    }
    // The fixture's TearDown counts the objects the device still holds, so the reference from the
    // creation is given back here.
    pTexture->Release();
    return levels;
}

class TextureFitTest : public TextureTest {
protected:
    void TearDown() override
    {
        // The error_code overload keeps a failed removal from throwing, so the base TearDown still
        // runs.
        std::error_code ec;
        if (!m_folder.empty()) std::filesystem::remove_all(m_folder, ec);
        TextureTest::TearDown();
    }
    // Empty unless a test writes the data set; TearDown removes nothing then.
    std::filesystem::path m_folder;
};

}  // namespace

TEST_F(TextureFitTest, FittedFilesMakeTheSameTextureAtTheirOwnSize)
{
    // A 6 x 5 picture with alpha and a 12 x 8 opaque one in blocks: textures
    // of 8 x 8 and 16 x 8.
    std::vector<u8> rgba(6 * 5 * 4);
    // The bytes wrap at 256, and as 37 is odd the 120 values are all different, alpha included:
    // byte 0 is 11, byte 7 is 270 - 256 = 14. A swapped or shifted texel therefore shows.
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<u8>(i * 37 + 11);
    std::vector<u8> opaque(12 * 8 * 4);
    for (u32 i = 0; i < 12 * 8; ++i) {
        opaque[i * 4 + 0] = static_cast<u8>(i * 7);
        opaque[i * 4 + 1] = static_cast<u8>(255 - i * 3);
        opaque[i * 4 + 2] = static_cast<u8>(i * 13);
        opaque[i * 4 + 3] = 255;
    }
    struct Case {
        const char* pszWhat;
        std::vector<u8> file;
        // Size expected of the fitted file: each side goes up to the next power of two, so 6 x 5
        // gives 8 x 8 and 12 x 8 gives 16 x 8.
        u32 uWidth, uHeight;
        plat::Format eFormat;
    };
    const Case cases[] = {
        {"6 x 5 PNG", WritePng(6, 5, 4, rgba), 8, 8, plat::FMT_A8R8G8B8},
        {"12 x 8 DXT1", WriteDds(plat::FMT_DXT1, 12, 8, {EncodeDxt1(12, 8, opaque)}), 16, 8, plat::FMT_DXT1},
    };
    for (const Case& c : cases) {
        const std::vector<u8> fitted = FitForTextureSet(c.file);
        plat::ImageInfo info{};
        ASSERT_EQ(plat::ReadImageInfo(fitted.data(), fitted.size(), &info), plat::RESULT_OK) << c.pszWhat;
        EXPECT_EQ(info.uWidth, c.uWidth) << c.pszWhat;
        EXPECT_EQ(info.uHeight, c.uHeight) << c.pszWhat;
        EXPECT_EQ(info.eFormat, c.eFormat) << c.pszWhat;
        EXPECT_EQ(info.uMipLevels, 1u) << c.pszWhat;
        plat::SurfaceDesc original{}, fromFitted{};
        const std::vector<std::vector<u8>> expected = LoadedLevelBytes(m_pDevice, c.file, &original);
        // Without this check two failed loads would compare as equal empty lists and the case
        // would pass.
        ASSERT_EQ(expected.size(), 1u) << c.pszWhat;
        EXPECT_EQ(LoadedLevelBytes(m_pDevice, fitted, &fromFitted), expected) << c.pszWhat;
        EXPECT_EQ(fromFitted.uWidth, original.uWidth) << c.pszWhat;
        EXPECT_EQ(fromFitted.uHeight, original.uHeight) << c.pszWhat;
        EXPECT_EQ(fromFitted.eFormat, original.eFormat) << c.pszWhat;
    }

    // A file that already has its texture's size, and one that cannot be read, stay as they are.
    const std::vector<u8> square = WritePng(4, 4, 4, std::vector<u8>(64, 200));
    EXPECT_EQ(FitForTextureSet(square), square);
    // One byte less leaves an incomplete PNG, which must come back byte for byte instead of as an
    // empty file.
    const std::vector<u8> cut(square.begin(), square.end() - 1);
    EXPECT_EQ(FitForTextureSet(cut), cut);
}

TEST_F(TextureFitTest, DemoInterfacePicturesHaveTheirTexturesSize)
{
    // The process id keeps test runs at the same time out of each other's folders.
    m_folder = std::filesystem::temp_directory_path() / ("orv_texture_fit_" + std::to_string(::getpid()));
    ASSERT_TRUE(WriteDemoDataSet(m_folder.string(), 0));
    // Every texture bundle under ui/: section 1 of each pack, and the loose bundle files.
    std::vector<std::pair<std::string, ByteView>> bundles;
    // Owns the bytes that the views in bundles point into, so it must outlive them. All files are
    // read before the first view is taken.
    std::vector<std::vector<u8>> files;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_folder / "ui")) {
        if (!entry.is_regular_file()) continue;
        const std::string ext = entry.path().extension().string();
        if (ext == ".cat" || ext == ".bin" || ext == ".tex") {
            files.push_back(ReadDemoFile(entry.path()));
            names.push_back(std::filesystem::relative(entry.path(), m_folder).string());
        }
    }
    for (size_t f = 0; f < files.size(); ++f) {
        const ByteView image(files[f].data(), files[f].size());
        // The length is tested first because size() - 4 would wrap around for a shorter name.
        // Files other than packs are one bundle as a whole.
        if (names[f].size() < 4 || names[f].compare(names[f].size() - 4, 4, ".cat") != 0) {
            bundles.emplace_back(names[f], image);
            continue;
        }
        u32 uEntries = 0;
        ASSERT_TRUE(CatReadHeadCount(image, &uEntries)) << names[f];
        for (u32 e = 0; e < uEntries; ++e) {
            CatHeadEntry head{};
            ASSERT_TRUE(CatReadHeadEntry(image, e, &head)) << names[f];
            if (head.uId != CAT_SECTION_TEXTURE || head.uOffset == 0) continue;
            // The range comes from the file, so it is checked before a view is made from it.
            ASSERT_TRUE(image.Has(head.uOffset, head.uSize)) << names[f];
            const ByteView section(image.Data() + head.uOffset, head.uSize);
            u32 uItems = 0;
            ASSERT_TRUE(CatReadSectionCount(section, &uItems)) << names[f];
            for (u32 i = 0; i < uItems; ++i) {
                ByteView item;
                ASSERT_TRUE(CatReadSectionItem(section, i, &item)) << names[f];
                if (item.Data() != nullptr) bundles.emplace_back(names[f] + " texture " + std::to_string(i), item);
            }
        }
    }
    size_t uPictures = 0;
    for (const auto& [name, bundle] : bundles) {
        // Called without an array, the reader only counts. A refused bundle gives -1, which has to
        // be caught before it becomes a vector size.
        const s32 nImages = ReadTextureBundle(bundle.Data(), bundle.Size(), nullptr);
        ASSERT_GE(nImages, 0) << name;
        std::vector<TextureBundleImage> images(static_cast<size_t>(nImages));
        ReadTextureBundle(bundle.Data(), bundle.Size(), images.data());
        for (s32 k = 0; k < nImages; ++k) {
            plat::ImageInfo info{};
            ASSERT_EQ(plat::ReadImageInfo(images[size_t(k)].pData, images[size_t(k)].uSize, &info), plat::RESULT_OK)
                << name << " image " << k;
            // Sizes round up to powers of two (and blocks of 4) at every load: a
            // picture of another size is scaled and encoded again each time.
            const bool bBlocks = plat::IsBlockFormat(info.eFormat);
            // The block test matters only for sides of 1 and 2, since larger powers of two divide
            // by 4: a 2 x 2 block picture fails here, a 2 x 2 plain one passes.
            EXPECT_TRUE(IsPowerOfTwoSide(info.uWidth) && IsPowerOfTwoSide(info.uHeight) &&
                        (!bBlocks || (info.uWidth % 4 == 0 && info.uHeight % 4 == 0)))
                << name << " image " << k << ": " << info.uWidth << " x " << info.uHeight;
            ++uPictures;
        }
    }
    // If the walk found no bundles, the loops above would check nothing and still pass.
    EXPECT_GT(uPictures, 100u) << "the walk found the demo's pictures";
}
