// Layer data through the load queue: background and mob pictures (registry
// names, fixed blocks, textures, files too large for a block) and the effect
// package with its pool.
#include "data/loader/loader_fixture.h"

#include <algorithm>

#include "adv/adv_effect_layer.h"
#include "adv/adv_image.h"
#include "platform/image_file.h"
#include "system/poison.h"
#include "tools/adv_picture_writer.h"
#include "tools/story_art.h"

namespace {

// Each test starts with a cleared m_Image and a count of the bytes in use taken before any
// request. A test can then state memory use as that baseline plus one block size, and expect the
// bare baseline again after Release.
class AdvPicture : public loadertest::LoaderTest {
protected:
    void SetUp() override
    {
        // The base goes first so that whatever it allocates is already in the baseline read two
        // lines below. Read earlier, the baseline would make those bytes look like the picture's.
        LoaderTest::SetUp();
        m_Image.Clear();
        m_uBaseBytes = CMemory::GetStats().uBytesInUse;
    }
    // Some tests end with m_Image still holding its block, such as the one that builds mob 7. This
    // override of the base fixture's hook is where such a block is given back.
    void ReleaseSets() override { m_Image.Release(); }

    // Each pair is a picture number and the bytes of its file. Files are written first and the
    // list is added last, so a name that can be looked up already has its file. File and list
    // names are fixed by the numbers, so a second call in one test writes over the first call's
    // list, and over files with the same numbers.
    void AddPictures(const std::vector<std::pair<s32, std::vector<u8>>>& bg,
                     const std::vector<std::pair<s32, std::vector<u8>>>& mob)
    {
        CFnameListWriter list;
        for (const auto& [n, bytes] : bg) {
            const std::string sPath = "adv/bg" + std::to_string(n) + ".tex";
            WriteFile(sPath, bytes);
            AddAdvBgEntry(&list, n, sPath);
        }
        for (const auto& [n, bytes] : mob) {
            const std::string sPath = "adv/mob" + std::to_string(n) + ".tex";
            WriteFile(sPath, bytes);
            AddAdvMobEntry(&list, n, sPath);
        }
        AddList("adv.fnm", list);
    }
    // The block is still all zero (as allocated). Its unused part is marked
    // for the sanitizer, so the marks are lifted to look.
    bool BlockUntouched() const
    {
        const u8* p = m_Image.GetBlockBase();
        // No block counts as touched, so a test that lost its block fails here instead of passing
        // with nothing looked at.
        if (p == nullptr) {
            return false;
        }
        UnpoisonMemory(p, size_t(m_iBlockSize));
        return std::all_of(p, p + m_iBlockSize, [](u8 b) { return b == 0; });
    }

    AdvImage m_Image;
    u64 m_uBaseBytes = 0;
    // A test must set this before it calls BlockUntouched. At 0 the range is empty, and all_of
    // returns true without reading a byte.
    s32 m_iBlockSize = 0;
};

TEST_F(AdvPicture, ABackgroundLoadsIntoItsBlockAndBuildsOneTexturePerImage)
{
    AddPictures({{12, WriteAdvPicture(2, 4)}, {3, WriteAdvPicture(1, 4)}}, {});
    // The block is taken by the request itself: the three checks that follow hold before a single
    // frame has run. The data pointer is checked after the load has finished.
    ASSERT_TRUE(m_Image.RequestBg(12));
    EXPECT_EQ(m_Image.GetPictureNo(), 12);
    EXPECT_TRUE(m_Image.HoldsBlock());
    EXPECT_EQ(CMemory::GetStats().uBytesInUse, m_uBaseBytes + ADV_BG_BLOCK_SIZE);
    FramesUntil(IsLoadFinished);
    ASSERT_NE(m_Image.GetData(), nullptr);
    EXPECT_EQ(m_Image.GetData(), m_Image.GetBlockBase()) << "carved from the image's own block";
    // The reported size is that of the file, not of the larger fixed block it sits in.
    EXPECT_EQ(m_Image.GetDataSize(), s32(WriteAdvPicture(2, 4).size()));
    ASSERT_TRUE(m_Image.Build());
    EXPECT_EQ(m_Image.GetTextureCount(), 2) << "picture and still";

    m_Image.Release();
    EXPECT_EQ(m_Image.GetTextureCount(), 0);
    EXPECT_EQ(m_Image.GetData(), nullptr);
    EXPECT_FALSE(m_Image.Build()) << "nothing left to build from";
    EXPECT_EQ(CMemory::GetStats().uBytesInUse, m_uBaseBytes);

    // A picture with one image: one texture, no still.
    m_Image.Clear();
    ASSERT_TRUE(m_Image.RequestBg(3));
    FramesUntil(IsLoadFinished);
    ASSERT_TRUE(m_Image.Build());
    EXPECT_EQ(m_Image.GetTextureCount(), 1);
}

TEST_F(AdvPicture, PictureNumbersAreFormattedAndMissingEntriesChangeNothing)
{
    AddPictures({{7, WriteAdvPicture(1, 4)}}, {{7, WriteAdvPicture(1, 4)}});
    // Neither number is in the list. The request has to fail before it takes a block or stores the
    // number, which is why the picture number, the block and the byte count are all checked
    // afterwards.
    EXPECT_FALSE(m_Image.RequestBg(8));
    EXPECT_FALSE(m_Image.RequestMob(8));
    EXPECT_EQ(m_Image.GetPictureNo(), ADV_PICTURE_NONE);
    EXPECT_FALSE(m_Image.HoldsBlock());
    EXPECT_EQ(CMemory::GetStats().uBytesInUse, m_uBaseBytes);
    // The registry names are zero-padded to different widths: four digits for a background and
    // three for a mob, so picture 7 is 0007 in one set and 007 in the other.
    EXPECT_NE(FindFilePath("UI", "ADVBG", "0007"), nullptr);
    EXPECT_NE(FindFilePath("UI", "ADVMOB", "007"), nullptr);

    ASSERT_TRUE(m_Image.RequestMob(7));
    EXPECT_EQ(CMemory::GetStats().uBytesInUse, m_uBaseBytes + ADV_MOB_BLOCK_SIZE);
    FramesUntil(IsLoadFinished);
    EXPECT_TRUE(m_Image.Build());
}

TEST_F(AdvPicture, AFileOneByteLargerThanItsBlockIsRefusedAndNothingIsWritten)
{
    struct Case {
        bool bMob;
        s32 iBlock;
    };
    // Both kinds go through the same steps, each with its own block size. File 1 is exactly the
    // block size and file 2 is one byte more, which pins the limit as "size <= block".
    for (const Case& c : {Case{false, ADV_BG_BLOCK_SIZE}, Case{true, ADV_MOB_BLOCK_SIZE}}) {
        // A file that fills the block exactly loads.
        AddPictures(c.bMob ? std::vector<std::pair<s32, std::vector<u8>>>{}
                           : std::vector<std::pair<s32, std::vector<u8>>>{{1, Bytes(size_t(c.iBlock), 3)},
                                                                          {2, Bytes(size_t(c.iBlock) + 1, 3)}},
                    c.bMob ? std::vector<std::pair<s32, std::vector<u8>>>{{1, Bytes(size_t(c.iBlock), 3)},
                                                                          {2, Bytes(size_t(c.iBlock) + 1, 3)}}
                           : std::vector<std::pair<s32, std::vector<u8>>>{});
        // Tells BlockUntouched how much to scan in this round, as the two kinds have blocks of
        // their own size.
        m_iBlockSize = c.iBlock;
        m_Image.Clear();
        ASSERT_TRUE(c.bMob ? m_Image.RequestMob(1) : m_Image.RequestBg(1));
        FramesUntil(IsLoadFinished);
        EXPECT_EQ(m_Image.GetDataSize(), c.iBlock) << c.bMob;
        // Loading checks the size and Build checks the content. These bytes fit the block, so they
        // load in full and are turned down here.
        EXPECT_FALSE(m_Image.Build()) << "not a picture file";

        m_Image.Clear();
        // The request succeeds even for the file that is too large. The refusal shows once the
        // queue has finished, as a null data pointer with size 0.
        ASSERT_TRUE(c.bMob ? m_Image.RequestMob(2) : m_Image.RequestBg(2));
        FramesUntil(IsLoadFinished);
        EXPECT_EQ(m_Image.GetData(), nullptr) << c.bMob;
        EXPECT_EQ(m_Image.GetDataSize(), 0) << c.bMob;
        // This has to come before Release, since it reads the block that the image still holds.
        EXPECT_TRUE(BlockUntouched()) << c.bMob;
        EXPECT_FALSE(m_Image.Build()) << "the picture counts as absent";
        m_Image.Release();
        // The block of the first request was dropped with Clear alone, so this also shows that
        // Clear followed by a new request leaves no block behind.
        EXPECT_EQ(CMemory::GetStats().uBytesInUse, m_uBaseBytes);
    }
}

}  // namespace

namespace {

TEST_F(AdvPicture, TheEffectPackageLoadsThroughTheQueueIntoItsPoolAndLeavesWithIt)
{
    CFnameListWriter list;
    AddAdvEffectEntry(&list, "ui/adveff.cat");
    WriteFile("ui/adveff.cat", WriteUiPackage(AdvEffectElements()));
    AddList("eff.fnm", list);

    AdvEffectLayer layer;
    layer.Init();
    ASSERT_TRUE(layer.RequestLoad());
    FramesUntil(IsLoadFinished);
    ASSERT_TRUE(CatIsLoaded(layer.GetPack()));
    EXPECT_EQ(CatGetFileCount(layer.GetPack(), CAT_SECTION_MODEL, "K_EFF_10"), 4);
    EXPECT_EQ(CatGetFileCount(layer.GetPack(), CAT_SECTION_MOTION, "K_EFF_06_ON"), 1);
    // Adds up the areas of the effect pool. The pool is looked up again on each call, so the same
    // lambda measures it both while the package is loaded and after Release.
    const auto poolBytes = [] {
        s32 iBytes = 0;
        for (const GameMemArea& a : GetGameMem()->GetPool("adveff_ui")->aAreas) iBytes += a.iSize;
        return iBytes;
    };
    EXPECT_GT(poolBytes(), 0);
    layer.Release();
    EXPECT_EQ(poolBytes(), 0);
}

}  // namespace

namespace {

TEST_F(AdvPicture, TheDemoSetCarriesABackgroundWithItsStillAMobAndTheEffectPackage)
{
    ASSERT_TRUE(WriteDemoAdvLayerFiles(m_sRoot));
    const std::vector<u8> list = ReadBytes("Fnames/advlayer.fnm");
    // The demo list is read and parsed by hand here, where the other tests go through AddList. It
    // must come before the requests, which find their files by registered name.
    ParseFnameList(ByteView(list.data(), list.size()), nullptr);

    ASSERT_TRUE(m_Image.RequestBg(1));
    FramesUntil(IsLoadFinished);
    ASSERT_TRUE(m_Image.Build());
    EXPECT_EQ(m_Image.GetTextureCount(), 2);
    m_Image.Clear();
    // The arena of the VS mode's scenes: one picture, no still.
    ASSERT_TRUE(m_Image.RequestBg(3));
    FramesUntil(IsLoadFinished);
    ASSERT_TRUE(m_Image.Build());
    EXPECT_EQ(m_Image.GetTextureCount(), 1);
    m_Image.Clear();
    ASSERT_TRUE(m_Image.RequestMob(1));
    FramesUntil(IsLoadFinished);
    ASSERT_TRUE(m_Image.Build());
    EXPECT_EQ(m_Image.GetTextureCount(), 1);

    // The layer is local to the test and outside the fixture's ReleaseSets, so the test releases
    // it itself. The mob picture is still held while the package loads.
    AdvEffectLayer layer;
    layer.Init();
    ASSERT_TRUE(layer.RequestLoad());
    FramesUntil(IsLoadFinished);
    EXPECT_TRUE(CatIsLoaded(layer.GetPack()));
    layer.Release();
}

// The mob picture is a small crowd: several opaque figures standing side by
// side, their legs apart on the ground row, and a clear border all round,
// since the picture is drawn wrapped and a figure touching one edge would
// show as a thin line along the opposite edge of the widget's quad.
TEST(AdvMobPicture, TheCrowdStandsOpaqueInsideAClearBorder)
{
    const std::vector<u8> png = StoryMobPng(128, 80);
    plat::DecodedImage image;
    ASSERT_EQ(plat::DecodeImageFile(png.data(), png.size(), &image), plat::RESULT_OK);
    ASSERT_EQ(image.info.eFormat, plat::FMT_A8R8G8B8);
    const plat::ImageLevel& level = image.levels.at(0);
    ASSERT_EQ(level.uWidth, 128u);
    ASSERT_EQ(level.uHeight, 80u);
    // In A8R8G8B8 the alpha is the last of a pixel's four bytes in memory, hence the + 3: pixel
    // (2, 0) has its alpha at byte 11. Rows are stepped by uPitch because a row may be longer than
    // width x 4.
    auto alpha = [&](u32 x, u32 y) { return level.bytes[size_t(y) * level.uPitch + size_t(x) * 4 + 3]; };
    for (u32 x = 0; x < 128; ++x) {
        for (u32 y : {0u, 1u, 78u, 79u}) EXPECT_EQ(alpha(x, y), 0) << x << ", " << y;
    }
    for (u32 y = 0; y < 80; ++y) {
        for (u32 x : {0u, 1u, 126u, 127u}) EXPECT_EQ(alpha(x, y), 0) << x << ", " << y;
    }
    // Just above the shoes: the front row's legs, two to a figure, each
    // fully opaque somewhere.
    s32 nLegs = 0;
    // Counts runs, not pixels: a leg is added where an opaque pixel follows one that is not.
    // Alphas of 255, 255, 0, 255 give 2. A half-clear edge pixel ends a run just as a clear one
    // does.
    bool bInLeg = false;
    for (u32 x = 0; x < 128; ++x) {
        const bool bOpaque = alpha(x, 70) == 255;
        nLegs += bOpaque && !bInLeg ? 1 : 0;
        bInLeg = bOpaque;
    }
    EXPECT_GE(nLegs, 6) << "three figures or more on the ground";
    s32 nOpaque = 0;
    for (u32 y = 0; y < 80; ++y) {
        for (u32 x = 0; x < 128; ++x) nOpaque += alpha(x, y) == 255 ? 1 : 0;
    }
    // Integer division makes the limit 3413, so at least 3414 of the 10240 pixels must be fully
    // opaque.
    EXPECT_GT(nOpaque, 128 * 80 / 3) << "a crowd, not a lone figure";
}

}  // namespace
