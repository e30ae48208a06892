// Whole archive images read in place (the shader container, rectangle files).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "system/cat_format.h"
#include "tools/ccatwriter.h"

namespace {

ByteView View(const std::vector<u8>& image) { return ByteView(image.data(), image.size()); }

std::string Text(const void* p, u32 uSize) { return std::string(static_cast<const char*>(p), uSize); }

TEST(CatImage, AccessorsReadTheWrittenLayout)
{
    // Sections appear in the head in the order they are first added: 3, 0, 5. A section's place in
    // the head and its id are therefore different numbers, and the checks below use both: place 1
    // holds id 0.
    CCatWriter w;
    w.File(3, "cam", CCatWriter::Bytes("camera"));
    w.File(0, "vs_basic", CCatWriter::Bytes("tokens-0"));
    w.Hole(0, 99);
    w.File(0, "", CCatWriter::Bytes("tokens-2"));
    w.Section(5, false).File(5, "unnamed", CCatWriter::Bytes("xyz"));
    const std::vector<u8> image = w.Build();
    const ByteView img = View(image);

    ASSERT_EQ(CatHeadSectionCount(img), 3);
    EXPECT_EQ(CatHeadSectionId(img, 0), 3);
    EXPECT_EQ(CatHeadSectionId(img, 1), 0);
    EXPECT_EQ(CatHeadSectionId(img, 2), 5);
    EXPECT_EQ(CatHeadSectionId(img, 3), -1);
    EXPECT_EQ(CatHeadSectionId(img, -1), -1);
    EXPECT_EQ(CatHeadFindSection(img, 0), 1);
    EXPECT_EQ(CatHeadFindSection(img, 7), -1);
    // The hole counts as a file, so the indices after it do not shift: "tokens-2" is index 2 of
    // three.
    EXPECT_EQ(CatHeadSectionFiles(img, 0), 3u);
    EXPECT_EQ(CatHeadSectionOffset(img, 7), 0u);
    EXPECT_EQ(CatHeadSectionSize(img, 7), 0u);

    EXPECT_EQ(GetCatItemCount(img), 3);
    EXPECT_EQ(Text(GetCatSection0Item(img, 0), 8), "tokens-0");
    EXPECT_EQ(GetCatSection0Item(img, 1), nullptr);  // offset 0: no file
    EXPECT_EQ(Text(CatMemSectionItem(img, 0, 2), 8), "tokens-2");
    EXPECT_EQ(GetCatSection0Item(img, 3), nullptr);
    EXPECT_EQ(GetCatSection0Item(img, -1), nullptr);

    const ByteView s0 = CatHeadSectionView(img, 0);
    ASSERT_FALSE(s0.Empty());
    // The view points into the image and copies nothing, so the image must outlive it.
    EXPECT_EQ(s0.Data(), image.data() + CatHeadSectionOffset(img, 0));
    EXPECT_EQ(CatSectionItemSize(s0, 0), 8u);
    // The hole keeps its written size of 99 although it has no data, so a size above 0 does not
    // prove that a file is there.
    EXPECT_EQ(CatSectionItemSize(s0, 1), 99u);
    EXPECT_EQ(CatSectionItemSize(s0, 3), 0u);
    EXPECT_STREQ(CatSectionItemName(s0, 0), "vs_basic");
    EXPECT_EQ(CatSectionItemName(s0, 2), nullptr);  // name offset 0

    const ByteView s5 = CatHeadSectionView(img, 5);
    EXPECT_EQ(CatMemSectionItemCount(img, 5), 1);
    EXPECT_EQ(Text(CatSectionItem(s5, 0), 3), "xyz");
    EXPECT_EQ(CatSectionItemName(s5, 0), nullptr);  // the section carries no names

    EXPECT_EQ(CatHeadSectionCount(ByteView()), 0);
    EXPECT_EQ(GetCatItemCount(ByteView()), 0);
}

// Damaged images: each accessor stays inside the block and reports nothing.
TEST(CatImage, DamagedImagesYieldNothing)
{
    CCatWriter w;
    w.File(0, "a", CCatWriter::Bytes("aaaa"));
    w.File(0, "bb", CCatWriter::Bytes("bbbb"));
    CatLayout layout;
    const std::vector<u8> good = w.Build(&layout);
    const u32 uSec = layout.SectionOffset(0);
    const u32 uSecSize = layout.SectionSize(0);

    struct Case {
        const char* pszWhat;
        void (*damage)(std::vector<u8>&, u32 uSec, u32 uSecSize);
        s32 iCount;        // GetCatItemCount
        bool bItem0;       // GetCatSection0Item(0) found
        bool bName1;       // name of item 1 found
    };
    // With one section listed, its offset is at byte 12 of the image and its size at 16. Inside
    // the section the file count is at 4 and, with two files, the offsets start at 20 and the
    // sizes at 28. Damage to the head or the count hides everything; damage to one file or name
    // leaves the other lookups working. For example, a file offset of n - 2 leaves 2 bytes for the
    // 4 of "aaaa", so item 0 is refused while the name of item 1 is still found.
    const Case cases[] = {
        {"head cut short", [](std::vector<u8>& v, u32, u32) { v.resize(10); }, 0, false, false},
        {"entry count past the head", [](std::vector<u8>& v, u32, u32) { CatPutU32(v, 4, 0x10000000u); }, 0, false,
         false},
        {"section offset past the end",
         [](std::vector<u8>& v, u32, u32) { CatPutU32(v, 12, u32(v.size()) - 8); }, 0, false, false},
        {"section size past the end", [](std::vector<u8>& v, u32, u32) { CatPutU32(v, 16, 0xFFFFFFF0u); }, 0, false,
         false},
        {"file count past the section", [](std::vector<u8>& v, u32 s, u32) { CatPutU32(v, s + 4, 0x20000000u); }, 0,
         false, false},
        {"file offset past the section",
         [](std::vector<u8>& v, u32 s, u32 n) { CatPutU32(v, s + 20, n - 2); }, 2, false, true},
        {"file size past the section", [](std::vector<u8>& v, u32 s, u32) { CatPutU32(v, s + 28, 0x7FFFFFFFu); }, 2,
         false, true},
        {"unterminated last name", [](std::vector<u8>& v, u32 s, u32 n) { v[s + n - 1] = 'x'; }, 2, true, false},
    };
    for (const Case& c : cases) {
        // Each case damages a fresh copy, so no damage carries over to the next.
        std::vector<u8> image = good;
        c.damage(image, uSec, uSecSize);
        const ByteView img = View(image);
        EXPECT_EQ(GetCatItemCount(img), c.iCount) << c.pszWhat;
        EXPECT_EQ(GetCatSection0Item(img, 0) != nullptr, c.bItem0) << c.pszWhat;
        EXPECT_EQ(CatSectionItemName(CatHeadSectionView(img, 0), 1) != nullptr, c.bName1) << c.pszWhat;
        // The check judges the section as a whole, so it also refuses images in which some of the
        // single lookups above still succeed.
        EXPECT_EQ(CatCheckSection(CatHeadSectionView(img, 0)), false) << c.pszWhat;
    }
    EXPECT_TRUE(CatCheckSection(CatHeadSectionView(View(good), 0)));
}

TEST(CatImage, HeadLengthStaysInsideTheArchive)
{
    std::vector<u8> head(12, 0);
    size_t uLength = 0;
    CatPutU32(head, 4, 2);
    ASSERT_TRUE(CatHeadLength(View(head), 44, &uLength));
    // The length is 12 fixed bytes plus 16 for each of the 2 entries: 12 + 32 = 44. The view holds
    // just the first 12 bytes and the archive size comes as a separate number, so 44 fits exactly
    // and 43 is one byte short.
    EXPECT_EQ(uLength, 44u);
    EXPECT_FALSE(CatHeadLength(View(head), 43, &uLength));
    CatPutU32(head, 4, 0xFFFFFFFFu);  // 16 × count would wrap a 32-bit length
    EXPECT_FALSE(CatHeadLength(View(head), 0x100000, &uLength));
    EXPECT_FALSE(CatHeadLength(ByteView(head.data(), 11), 44, &uLength));
}

}  // namespace
