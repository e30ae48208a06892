// Packs loaded from archive images: numbering, lookups, the name table,
// objects, pool areas and refusal of damaged archives.
#include <functional>
#include <string>

#include "system/cat/cat_fixture.h"
#include "system/name_hash.h"

namespace {

// The size is read after the lookup has filled it (taken by reference).
std::string FoundText(const void* p, const s32& iSize)
{
    // A failed lookup becomes "(null)" and shows up as a plain mismatch, as a string must not be
    // built from a null pointer. The reference matters because a call such as
    // FoundText(CatGetData(pPack, 1, &iSize), iSize) evaluates its arguments in no fixed order: a
    // copy of iSize could be taken before the lookup writes it.
    return p ? std::string(static_cast<const char*>(p), size_t(iSize)) : "(null)";
}

// Adds a set of four pack records to the arena, pool and recording builders of CatTest. The set is
// built up after the base set-up and released before the base tear-down, so that it lives inside
// the arena's lifetime.
class CatPackTest : public CatTest {
protected:
    void SetUp() override
    {
        CatTest::SetUp();
        ASSERT_TRUE(m_Set.MakeBuff(4));
    }
    void TearDown() override
    {
        // The set has to let go first: the base tear-down expects the arena to have no bytes in
        // use.
        m_Set.Release();
        CatTest::TearDown();
    }
    CCatAsset m_Set;
};

// Sections listed in the head in the order 9, 0, 10, 2 with a name table.
std::vector<u8> MixedArchive(CatLayout* pLayout = nullptr)
{
    // The loaded files get the global numbers 0 GAMESTATUS, 1 EQUIP_PARAM, 2 body, 3 face, 4 body
    // and 5 run, which many checks below rely on. "body" is there twice to test lookups by
    // occurrence, section 10 is listed but not loaded, and just the first file of sections 9 and 0
    // has an extra record. The name table becomes section 11.
    CCatWriter w;
    w.File(9, "GAMESTATUS", CCatWriter::Bytes("status rows"), CCatWriter::Bytes("x9a"));
    w.File(9, "EQUIP_PARAM", CCatWriter::Bytes("costumes"));
    w.File(0, "body", CCatWriter::Bytes("kmd0 body"), CCatWriter::Bytes("x0a"));
    w.File(0, "face", CCatWriter::Bytes("kmd0 face"));
    w.File(0, "body", CCatWriter::Bytes("kmd0 body, second"));
    w.File(10, "never", CCatWriter::Bytes("not loaded"));
    w.File(2, "run", CCatWriter::Bytes("kmo0 run"));
    w.NameTable();
    return w.Build(pLayout);
}

TEST_F(CatPackTest, FilesAreNumberedAcrossSectionsInHeadOrder)
{
    CatAssetInfo* pPack = m_Set.GetAssetInfo("MAIN");
    ASSERT_NE(pPack, nullptr);
    ASSERT_EQ(LoadImage(pPack, m_pPool, MixedArchive(), "data/main.cat"), 0);

    EXPECT_EQ(pPack->iTotalFiles, 6);  // section 10 gets no numbers
    EXPECT_EQ(pPack->aiFirstFile[9], 0);
    // Section 9 holds files 0 and 1, so section 0 starts at 2 and, with its three files, section 2
    // starts at 5. A section without numbers has -1, whether it is listed but not loaded (10) or
    // absent (1).
    EXPECT_EQ(pPack->aiFirstFile[0], 2);
    EXPECT_EQ(pPack->aiFirstFile[2], 5);
    EXPECT_EQ(pPack->aiFirstFile[10], -1);
    EXPECT_EQ(pPack->aiFirstFile[1], -1);
    EXPECT_EQ(pPack->apSection[10], nullptr);
    EXPECT_TRUE(CatIsArchive(pPack, "data/main.cat"));
    EXPECT_FALSE(CatIsArchive(pPack, "data/other.cat"));

    // The name table lists the files in the same global order.
    const char* expect[] = {"GAMESTATUS", "EQUIP_PARAM", "body", "face", "body", "run"};
    for (s32 g = 0; g < 6; ++g) {
        EXPECT_STREQ(pPack->ppTableName[g], expect[g]) << g;
        EXPECT_EQ(pPack->puFileKey[g], CalcNameHash(expect[g])) << g;
    }
    // CatGetFileName takes the section before the index, while CatGetFile below takes the index
    // before the section: (0, 1) here and (1, 0) there both mean "face".
    EXPECT_STREQ(CatGetFileName(pPack, 0, 1), "face");
    EXPECT_EQ(CatGetFileName(pPack, 0, 3), nullptr);  // past the section, though file 5 exists
    EXPECT_EQ(CatGetFileName(pPack, 10, 0), nullptr);

    s32 iSize = -1;
    const char* pszName = nullptr;
    void* pData = CatGetFile(pPack, 1, 0, &iSize, &pszName);
    EXPECT_EQ(FoundText(pData, iSize), "kmd0 face");
    EXPECT_STREQ(pszName, "face");
    // A failed lookup must overwrite both outputs. They still hold 9 and "face" from the call
    // above, and a caller could otherwise go on with stale values.
    EXPECT_EQ(CatGetFile(pPack, 3, 0, &iSize, &pszName), nullptr);
    EXPECT_EQ(iSize, 0);
    EXPECT_EQ(pszName, nullptr);
    EXPECT_EQ(CatGetFile(pPack, 0, 10, &iSize, nullptr), nullptr);
    EXPECT_EQ(CatGetFile(pPack, 0, 1, &iSize, nullptr), nullptr);  // absent section
    EXPECT_EQ(FoundText(CatGetData(pPack, 1, &iSize), iSize), "costumes");
}

TEST_F(CatPackTest, LookupsByNameKeyOccurrenceAndIndex)
{
    CatAssetInfo* pPack = m_Set.GetAssetInfo("MAIN");
    ASSERT_EQ(LoadImage(pPack, m_pPool, MixedArchive()), 0);
    const u32 uBody = CalcNameHash("body");

    EXPECT_EQ(CatGetModelCount(pPack, nullptr), 3);
    EXPECT_EQ(CatGetModelCount(pPack, "body"), 2);
    EXPECT_EQ(CatGetModelCount(pPack, "run"), 0);  // a name of another section
    EXPECT_EQ(CatGetMotionCount(pPack, "run"), 1);
    EXPECT_EQ(CatCountData(pPack, "EQUIP_PARAM"), 1);
    // Section 10 still reports the one file the head lists, though its data is not in memory and
    // the file has no global number.
    EXPECT_EQ(CatGetFileCount(pPack, 10, nullptr), 1);
    EXPECT_EQ(CatGetFileCount(pPack, 12, nullptr), 0);
    // The occurrence array is indexed by global number: files 2 and 4 are both "body", so they
    // hold 0 and 1.
    EXPECT_EQ(pPack->piFileOccur[2], 0);
    EXPECT_EQ(pPack->piFileOccur[4], 1);

    struct Case {
        u32 uKey;
        s32 n;
        s32 iSection;
        s32 iIndex;
    };
    // With a key, n picks the occurrence of that name; with key 0, n is the index in the section
    // itself. The result is an index in the section, not a global number: the second "body" is
    // global file 4 but gives 2. A negative n, an n past the last match and a section that is
    // absent or not loaded give -1.
    const Case cases[] = {
        {uBody, 0, 0, 0}, {uBody, 1, 0, 2}, {uBody, 2, 0, -1}, {uBody, -1, 0, -1}, {uBody, 0, 2, -1},
        {0, 2, 0, 2},     {0, 3, 0, -1},    {0, 0, 1, -1},     {0, 0, 10, -1},     {0, -1, 0, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CatFindFileIndex(pPack, c.uKey, c.n, c.iSection), c.iIndex)
            << "key " << c.uKey << " n " << c.n << " section " << c.iSection;
    }
    EXPECT_EQ(CatFindFileIndex(nullptr, 0, 0, 0), -1);

    s32 iSize = 0;
    EXPECT_EQ(FoundText(CatFindFile(pPack, "body", 1, 0, &iSize, nullptr), iSize), "kmd0 body, second");
    EXPECT_EQ(FoundText(CatFindData(pPack, "GAMESTATUS", 0, &iSize), iSize), "status rows");
    // Starts as something other than null, so that the check below proves the failed lookup
    // cleared it.
    const char* pszName = "set";
    EXPECT_EQ(CatFindData(pPack, "MISSING", 0, &iSize), nullptr);
    EXPECT_EQ(CatFindFile(pPack, "MISSING", 0, 9, &iSize, &pszName), nullptr);
    EXPECT_EQ(iSize, 0);
    EXPECT_EQ(pszName, nullptr);

    // The same through the set, by pack name.
    EXPECT_EQ(FoundText(m_Set.FindData("MAIN", "EQUIP_PARAM", 0, &iSize), iSize), "costumes");
    EXPECT_EQ(FoundText(m_Set.GetData("MAIN", 0, &iSize), iSize), "status rows");
    EXPECT_EQ(m_Set.CountFilesNamed("MAIN", "body"), 2);
    EXPECT_EQ(m_Set.GetFileCount("MAIN", 9, nullptr), 2);
    EXPECT_STREQ(m_Set.GetFilePtr2("MAIN", 2, 0), "run");
    EXPECT_EQ(m_Set.GetData("NOT_LOADED", 0, &iSize), nullptr);
}

TEST_F(CatPackTest, NameTableExtrasAndShortTables)
{
    CatAssetInfo* pPack = m_Set.GetAssetInfo("MAIN");
    ASSERT_EQ(LoadImage(pPack, m_pPool, MixedArchive()), 0);
    // Extras are padded to the longest (4 bytes); files without one get zeros.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(CatGetFileExtra(pPack, 9, 0))), "x9a");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(CatFindFileExtra(pPack, "body", 0, 0))), "x0a");
    // CatFindFileExtra takes the section before the occurrence, the reverse of CatFindFile. This
    // asks section 0 for its second "body", which was written without an extra record.
    EXPECT_EQ(CatFindFileExtra(pPack, "body", 0, 1)[0], 0);
    EXPECT_EQ(m_Set.GetFilePtr3("MAIN", 0, 0), CatGetFileExtra(pPack, 0, 0));
    EXPECT_EQ(CatGetFileExtra(pPack, 0, -1), nullptr);
    // Every record is one extra stride long; none outside the files.
    EXPECT_EQ(CatGetFileExtraSize(pPack, 9, 0), 4u);
    EXPECT_EQ(m_Set.GetFilePtr3Size("MAIN", 0, 1), 4u);
    EXPECT_EQ(CatGetFileExtraSize(pPack, 0, -1), 0u);
    EXPECT_EQ(CatGetFileExtraSize(nullptr, 0, 0), 0u);
    CatReleasePack(pPack, 0);  // room in the pool for the next one

    // Without extra records, and with a table that names only the first
    // files: the rest stay nameless and name lookups skip them.
    CCatWriter w;
    w.File(9, "A", CCatWriter::Bytes("1"));
    w.File(9, "B", CCatWriter::Bytes("2"));
    w.NameTable(8, 0);
    CatLayout layout;
    std::vector<u8> image = w.Build(&layout);
    // The first word of the table is its number of names. Cutting it to 1 leaves "B" with data and
    // a global number but no name.
    CatPutU32(image, layout.uNameTableOffset, 1);
    CatAssetInfo* pShort = m_Set.GetAssetInfo("SHORT");
    ASSERT_EQ(LoadImage(pShort, m_pPool, image), 0);
    EXPECT_EQ(CatGetFileExtra(pShort, 9, 0), nullptr);
    EXPECT_EQ(CatGetFileExtraSize(pShort, 9, 0), 0u);
    EXPECT_STREQ(CatGetFileName(pShort, 9, 0), "A");
    EXPECT_EQ(CatGetFileName(pShort, 9, 1), nullptr);
    EXPECT_EQ(CatCountData(pShort, "B"), 0);
    s32 iSize = 0;
    EXPECT_EQ(FoundText(CatGetData(pShort, 1, &iSize), iSize), "2");
}

TEST_F(CatPackTest, WithoutANameTableNothingIsFoundByName)
{
    CCatWriter w;
    w.File(9, "GAMESTATUS", CCatWriter::Bytes("rows"));
    CatAssetInfo* pPack = m_Set.GetAssetInfo("MAIN");
    ASSERT_EQ(LoadImage(pPack, m_pPool, w.Build()), 0);
    s32 iSize = 0;
    const char* pszName = nullptr;
    // Name lookups go through the pack's name table and not through the names stored in each
    // section, so without a table they find nothing even though section 9 names its file.
    EXPECT_EQ(CatFindData(pPack, "GAMESTATUS", 0, &iSize), nullptr);
    EXPECT_EQ(CatCountData(pPack, "GAMESTATUS"), 0);
    EXPECT_EQ(CatGetFileName(pPack, 9, 0), nullptr);
    // Index lookups and the section's own names still work.
    EXPECT_EQ(FoundText(CatGetFile(pPack, 0, 9, &iSize, &pszName), iSize), "rows");
    EXPECT_STREQ(pszName, "GAMESTATUS");
    EXPECT_EQ(CatFindFileIndex(pPack, 0, 0, 9), 0);
}

TEST_F(CatPackTest, UnknownSectionIdsAreIgnored)
{
    CCatWriter w;
    // One id lies above the known sections and the other is -1 when read as a signed number.
    // Neither may take a global number, or "A" would no longer line up with its name in the table.
    w.File(0x7Fu, "odd", CCatWriter::Bytes("?"));
    w.File(9, "A", CCatWriter::Bytes("1"));
    w.File(0xFFFFFFFFu, "odd", CCatWriter::Bytes("?"));
    w.NameTable();
    CatAssetInfo* pPack = m_Set.GetAssetInfo("MAIN");
    ASSERT_EQ(LoadImage(pPack, m_pPool, w.Build()), 0);
    EXPECT_EQ(pPack->iTotalFiles, 1);
    EXPECT_EQ(CatCountData(pPack, "A"), 1);
}

TEST_F(CatPackTest, SectionsAreTakenOnlyAsTheHeadListsThem)
{
    CatAssetInfo* pPack = m_Set.GetAssetInfo("MAIN");
    CatLayout layout;
    const std::vector<u8> image = MixedArchive(&layout);
    const ByteView img(image.data(), image.size());
    ASSERT_TRUE(CCatAsset::SetCatHeadData("x", pPack, m_pPool, img, image.size()));
    u8 copy[64] = {};
    std::memcpy(copy, image.data() + layout.SectionOffset(10), 32);
    EXPECT_FALSE(CatSetSection(pPack, 10, copy, layout.SectionSize(10)));  // never loaded
    EXPECT_FALSE(CatSetSection(pPack, 1, copy, 32));                      // not in the head
    EXPECT_FALSE(CatSetSection(pPack, 12, copy, 32));
    EXPECT_FALSE(CatSetSection(nullptr, 9, copy, 32));
    EXPECT_FALSE(CatSetSection(pPack, 9, nullptr, layout.SectionSize(9)));
    EXPECT_FALSE(CatSetSection(pPack, 9, copy, layout.SectionSize(9) + 1));  // not what the head says
    EXPECT_TRUE(CatIsLoaded(pPack));  // none of these spoil the pack
    CatReleasePack(pPack, 0);

    // A section with no files records nothing and is not an error of the archive.
    CCatWriter empty;
    empty.Section(4);
    empty.File(9, "A", CCatWriter::Bytes("1"));
    // The one refusal is section 4: it has a size, so LoadImage takes a pool block for it, but
    // CatSetSection turns down a section without files. Unlike real damage this leaves the pack
    // loaded, with section 9 in place.
    ASSERT_EQ(LoadImage(pPack, m_pPool, empty.Build()), 1);
    EXPECT_TRUE(CatIsLoaded(pPack));
    CatReleasePack(pPack, 0);
    EXPECT_EQ(Remaining(MEM_KIND_DATA), AreaSize(MEM_KIND_DATA));  // its block came back too
}

// Each damaged archive is refused: the pack ends empty, still claimed, and
// every section block it took is back in the pool.
TEST_F(CatPackTest, DamagedArchivesAreRefused)
{
    CatLayout layout;
    const std::vector<u8> good = MixedArchive(&layout);
    const u32 uCount = u32(layout.entries.size());
    // Byte position of a word in the head. After 12 fixed bytes come four arrays of uCount words
    // each: 0 offsets, 1 sizes, 2 ids, 3 file counts. With five entries the size of entry 1 is at
    // 12 + 4 * (1 * 5 + 1) = 36. Entries follow the head order, so entry 0 is section 9, entry 1
    // is section 0 and entry 3 is section 2.
    auto headWord = [uCount](u32 uArray, u32 uEntry) { return size_t(12 + 4 * (uArray * uCount + uEntry)); };
    const u32 uSec0 = layout.SectionOffset(0);
    const u32 uNames = layout.uNameTableOffset;

    struct Case {
        const char* pszWhat;
        std::function<void(std::vector<u8>&)> damage;
        // True when SetCatHeadData must refuse and LoadImage gives -1; false when the head passes
        // and the damage is met as a section is set.
        bool bHeadRefused;
    };
    const Case cases[] = {
        {"head cut short", [](std::vector<u8>& v) { v.resize(11); }, true},
        {"entry count past the head", [](std::vector<u8>& v) { CatPutU32(v, 4, 0x1000); }, true},
        {"section offset past the end", [&](std::vector<u8>& v) { CatPutU32(v, headWord(0, 1), u32(v.size())); },
         true},
        {"section size past the end", [&](std::vector<u8>& v) { CatPutU32(v, headWord(1, 1), u32(v.size())); }, true},
        {"head file count too large for the section",
         [&](std::vector<u8>& v) { CatPutU32(v, headWord(3, 1), 0x10000000u); }, true},
        {"files in a section of size 0", [&](std::vector<u8>& v) { CatPutU32(v, headWord(1, 0), 0); }, true},
        {"one id listed twice", [&](std::vector<u8>& v) { CatPutU32(v, headWord(2, 3), 0); }, true},
        {"head lists more files than the section has",
         [&](std::vector<u8>& v) { CatPutU32(v, headWord(3, 1), 4); }, false},
        {"section n differs from the head", [&](std::vector<u8>& v) { CatPutU32(v, uSec0 + 4, 2); }, false},
        {"section tables past its end",
         [&](std::vector<u8>& v) {
             // As many files as the head allows for the size, but each one
             // also has a name offset, so the tables run past the end.
             const u32 uMax = (layout.SectionSize(0) - 20) / 8;
             // uMax counts 8 bytes per file, an offset and a size, after the 20 bytes at the start
             // of the section. With a name offset a file needs 12. The head and the section get
             // the same count, as a mismatch would be refused by itself and the table length would
             // go untested.
             CatPutU32(v, headWord(3, 1), uMax);
             CatPutU32(v, uSec0 + 4, uMax);
         },
         false},
        {"file offset past the section",
         [&](std::vector<u8>& v) { CatPutU32(v, uSec0 + 20, layout.SectionSize(0) + 16); }, false},
        {"file size past the section", [&](std::vector<u8>& v) { CatPutU32(v, uSec0 + 20 + 12, 0x7FFFFFF0u); }, false},
        {"name offset past the section",
         [&](std::vector<u8>& v) { CatPutU32(v, uSec0 + 20 + 24, layout.SectionSize(0)); }, false},
        {"unterminated section name",
         [&](std::vector<u8>& v) { v[uSec0 + layout.SectionSize(0) - 1] = 'y'; }, false},
        {"name table larger than the pack",
         [&](std::vector<u8>& v) {
             // Seven names are one more than the six numbered files, and that excess is what must
             // be refused.
             CatPutU32(v, uNames, 7);
             CatPutU32(v, uNames + 12, 0);  // the seventh slot then still lies in the table
         },
         false},
        {"name stride 0", [&](std::vector<u8>& v) { CatPutU32(v, uNames + 8, 0); }, false},
        {"name slots past the table", [&](std::vector<u8>& v) { CatPutU32(v, uNames + 8, 0x40000000u); }, false},
        {"extras past the table", [&](std::vector<u8>& v) { CatPutU32(v, uNames + 12, 0x1000); }, false},
        {"name table file missing", [&](std::vector<u8>& v) { CatPutU32(v, layout.SectionOffset(11) + 20, 0); }, false},
    };
    // One record serves all the cases, so anything a refusal left behind would show in the next.
    // The claim on "MAIN" has to survive as well: uPackKey stays while uArchiveKey goes back to 0.
    CatAssetInfo* pPack = m_Set.GetAssetInfo("MAIN");
    for (const Case& c : cases) {
        std::vector<u8> image = good;
        c.damage(image);
        const s32 iResult = LoadImage(pPack, m_pPool, image);
        if (c.bHeadRefused) {
            EXPECT_EQ(iResult, -1) << c.pszWhat;
        } else {
            // At least 1 and not exactly 1: LoadImage goes on after a refused section, and the
            // pack may have been emptied by then, so later sections can be refused too.
            EXPECT_GE(iResult, 1) << c.pszWhat;
        }
        EXPECT_FALSE(CatIsLoaded(pPack)) << c.pszWhat;
        EXPECT_EQ(pPack->uArchiveKey, 0u) << c.pszWhat;
        EXPECT_EQ(pPack->uPackKey, CalcNameHash("MAIN")) << c.pszWhat;
        EXPECT_EQ(CatFindData(pPack, "GAMESTATUS", 0, nullptr), nullptr) << c.pszWhat;
        EXPECT_EQ(CatGetModelHandle(pPack, 0), nullptr) << c.pszWhat;
        for (s32 iKind : {MEM_KIND_DATA, MEM_KIND_MODEL}) {
            EXPECT_EQ(Remaining(iKind), AreaSize(iKind)) << c.pszWhat << " kind " << iKind;
        }
        // Objects are constructed with the head, before damage inside a section can be seen, so a
        // later refusal has to destroy them. The counts run on over all the cases and must match
        // after each.
        EXPECT_EQ(m_aBuilder[0].iConstructed, m_aBuilder[0].iDestroyed) << c.pszWhat;
    }
    // A name that runs to the end of its slot has no terminator in it.
    CCatWriter w;
    w.File(9, "EXACTLY8", CCatWriter::Bytes("1"));
    w.NameTable(8);
    // Section 9 is accepted and the one refusal is the name table: the 8 characters fill the
    // 8-byte slot and leave no room for a zero.
    EXPECT_EQ(LoadImage(pPack, m_pPool, w.Build()), 1);
    EXPECT_FALSE(CatIsLoaded(pPack));

    // The same record then takes a good archive.
    ASSERT_EQ(LoadImage(pPack, m_pPool, good), 0);
    EXPECT_EQ(CatCountData(pPack, "GAMESTATUS"), 1);
}

// Sections of sizes that are not multiples of 16 are carved in 16-byte
// steps; the areas are sized for what is actually carved.
TEST_F(CatPackTest, PoolAreasHoldTheRoundedSections)
{
    CCatWriter w;
    w.File(0, "m", std::vector<u8>(5, 1));
    w.File(4, "a", std::vector<u8>(3, 2));
    w.File(5, "b", std::vector<u8>(7, 3));
    w.File(1, "t", std::vector<u8>(9, 4));
    w.NameTable();
    CatLayout layout;
    const std::vector<u8> image = w.Build(&layout);
    // Rounds up to a multiple of 16: 33 gives 48, and 32 stays 32.
    auto r16 = [](u32 u) { return s32((u + 15) & ~15u); };
    const s32 iData = r16(layout.SectionSize(4)) + r16(layout.SectionSize(5)) + r16(layout.SectionSize(11));
    // Guards the test itself: if the sizes were multiples of 16 already, rounded and plain sums
    // would agree and the checks below would prove nothing.
    ASSERT_NE(iData, s32(layout.SectionSize(4) + layout.SectionSize(5) + layout.SectionSize(11)));

    CatAssetInfo* pPack = m_Set.GetAssetInfo("MAIN");
    ASSERT_EQ(LoadImage(pPack, m_pPool, image), 0);
    EXPECT_EQ(AreaSize(MEM_KIND_DATA), iData);
    EXPECT_EQ(AreaSize(MEM_KIND_MODEL), r16(layout.SectionSize(0)));
    EXPECT_EQ(AreaSize(MEM_KIND_TEXTURE), r16(layout.SectionSize(1)));
    // The area was sized to the rounded sum with nothing to spare. Sized by the plain sum, it
    // would have left one of the three sections without room.
    EXPECT_EQ(Remaining(MEM_KIND_DATA), 0);
    CatReleasePack(pPack, 0);
    EXPECT_EQ(Remaining(MEM_KIND_DATA), iData);

    // An area that already has a block keeps it.
    CatAssetInfo* pOther = m_Set.GetAssetInfo("OTHER");
    CCatWriter big;
    big.File(9, "big", std::vector<u8>(4000, 5));
    // The head is accepted, but the pool gives no block for section 9, and LoadImage counts that
    // as one refused section.
    ASSERT_EQ(LoadImage(pOther, m_pPool, big.Build()), 1);  // no room in the kept area
    EXPECT_EQ(AreaSize(MEM_KIND_DATA), iData);
    EXPECT_EQ(pOther->apSection[9], nullptr);
    CatReleasePack(pOther, 0);
}

TEST_F(CatPackTest, ObjectsAreMadeFromSectionsZeroToThree)
{
    CCatWriter w;
    w.File(0, "body", CCatWriter::Bytes("kmd0 body"));
    w.File(0, "body", CCatWriter::Bytes("kmd0 body 2"));
    // The hole still gets a model object, so the indices of objects and files agree: three are
    // constructed, but with no data just two are made.
    w.Hole(0);
    w.File(1, "SHADOW", CCatWriter::Bytes("GXT shadow"));
    w.File(2, "run", CCatWriter::Bytes("kmo0 run"));
    w.File(3, "START_CAM", CCatWriter::Bytes("camera"));
    w.NameTable();
    CatAssetInfo* pPack = m_Set.GetAssetInfo("ACT");
    ASSERT_EQ(LoadImage(pPack, m_pPool, w.Build()), 0);

    // Constructed with the head; not made until asked.
    EXPECT_EQ(m_aBuilder[0].iConstructed, 3);
    EXPECT_EQ(m_aBuilder[1].iConstructed, 1);
    // Handles can be looked up before the objects are made. The pointer is kept to show that
    // CatCreateObjects fills this same object and does not replace it.
    const FakeObject* pBody2 = AsFake(CatFindModelHandle(pPack, "body", 1));
    ASSERT_NE(pBody2, nullptr);
    EXPECT_EQ(pBody2->uMagic, kConstructed);
    EXPECT_EQ(pBody2->iMakes, 0);
    EXPECT_FALSE(pBody2->bRecover);

    ASSERT_TRUE(CatCreateObjects(pPack));
    EXPECT_FALSE(CatCreateObjects(pPack));  // once only
    EXPECT_EQ(m_aBuilder[0].iMade, 2);       // the hole leaves its model empty
    EXPECT_EQ(FoundText(pBody2->pData, pBody2->iSize), "kmd0 body 2");
    EXPECT_EQ(AsFake(CatGetModelHandle(pPack, 1)), pBody2);
    EXPECT_EQ(AsFake(CatGetModelHandle(pPack, 2))->iMakes, 0);
    EXPECT_EQ(FoundText(AsFake(CatFindTextureHandle(pPack, "SHADOW", 0))->pData, 10), "GXT shadow");
    EXPECT_EQ(AsFake(m_Set.FindTexture("ACT", "SHADOW", 0)), AsFake(CatGetTextureHandle(pPack, 0)));
    EXPECT_EQ(AsFake(CatFindMotionHandle(pPack, "run", 0))->iKind, CAT_OBJECT_MOTION);
    // The camera lookup takes the hash of a name where the model, texture and motion lookups take
    // the name itself.
    EXPECT_EQ(AsFake(CatFindCameraMotionHandle(pPack, CalcNameHash("START_CAM"), 0))->iKind, CAT_OBJECT_CAMERA);

    for (s32 i : {-1, 3}) {
        EXPECT_EQ(CatGetModelHandle(pPack, i), nullptr) << i;
    }
    EXPECT_EQ(CatGetTextureHandle(pPack, 1), nullptr);
    EXPECT_EQ(CatFindCameraMotionHandle(pPack, CalcNameHash("END_CAM"), 0), nullptr);

    // Forgetting leaves the objects alone; releasing unloads and destroys them.
    CatAssetInfo saved = *pPack;
    // With 1 the record is cleared but its objects are not unloaded or destroyed. The copy taken
    // above still holds their pointers, and putting it back lets the next release, with 0, take
    // them down. Without that step nothing would be unloaded and the counts below would not match.
    CatReleasePack(pPack, 1);
    EXPECT_EQ(m_aBuilder[0].iUnloaded, 0);
    EXPECT_EQ(CatGetModelHandle(pPack, 0), nullptr);
    *pPack = saved;
    CatReleasePack(pPack, 0);
    for (const FakeBuilder& b : m_aBuilder) {
        // Unloads match constructions, not makes: the hole's object is unloaded too, so a
        // builder's Unload has to accept an object that had no Make.
        EXPECT_EQ(b.iUnloaded, b.iConstructed);
        EXPECT_EQ(b.iDestroyed, b.iConstructed);
    }
    EXPECT_EQ(Remaining(MEM_KIND_MODEL), AreaSize(MEM_KIND_MODEL));
    EXPECT_EQ(Remaining(MEM_KIND_TEXTURE), AreaSize(MEM_KIND_TEXTURE));
}

TEST_F(CatPackTest, WithoutBuildersNoObjectsAreMade)
{
    SetCatObjectBuilder(CAT_OBJECT_MODEL, nullptr);
    CCatWriter w;
    w.File(0, "body", CCatWriter::Bytes("kmd0"));
    CatAssetInfo* pPack = m_Set.GetAssetInfo("MAIN");
    ASSERT_EQ(LoadImage(pPack, m_pPool, w.Build()), 0);
    EXPECT_EQ(pPack->pKmdArray, nullptr);
    // Having no objects to make counts as success, so a pack without builders still loads and
    // reports no error.
    EXPECT_TRUE(CatCreateObjects(pPack));
    EXPECT_EQ(CatGetModelHandle(pPack, 0), nullptr);
    EXPECT_EQ(m_aBuilder[0].iConstructed, 0);
}

// The set's 256 KiB object region runs out: the head is refused cleanly and
// the region is whole again for the next archive.
TEST_F(CatPackTest, ExhaustedObjectRegionRefusesTheHead)
{
    FakeBuilder huge(0, 0x10000);
    SetCatObjectBuilder(CAT_OBJECT_MODEL, &huge);
    CCatWriter w;
    // Five models of 0x10000 bytes, 64 KiB each, need 320 KiB and cannot fit in 256. The three of
    // the second archive need 192 KiB and do.
    for (int i = 0; i < 5; ++i) {
        w.File(0, "m", CCatWriter::Bytes("kmd0"));
    }
    w.File(1, "t", CCatWriter::Bytes("GXT"));
    CatAssetInfo* pPack = m_Set.GetAssetInfo("MAIN");
    EXPECT_EQ(LoadImage(pPack, m_pPool, w.Build()), -1);
    EXPECT_FALSE(CatIsLoaded(pPack));
    // No constructor may have run: room for the objects has to be found before the first
    // Construct, so a refusal has nothing to undo.
    EXPECT_EQ(huge.iConstructed, 0);

    CCatWriter small;
    for (int i = 0; i < 3; ++i) {
        small.File(0, "m", CCatWriter::Bytes("kmd0"));
    }
    ASSERT_EQ(LoadImage(pPack, m_pPool, small.Build()), 0);
    EXPECT_EQ(huge.iConstructed, 3);
    // Released while huge is still in scope. The builder is registered by pointer, and this local
    // is gone by the time the fixture's tear-down runs.
    CatReleasePack(pPack, 0);
    EXPECT_EQ(huge.iDestroyed, 3);
}

TEST_F(CatPackTest, RecordsAreClaimedByNameAndReused)
{
    CatAssetInfo* pMain = m_Set.GetAssetInfo("MAIN");
    ASSERT_NE(pMain, nullptr);
    EXPECT_EQ(m_Set.GetAssetInfo("MAIN"), pMain);
    EXPECT_TRUE(m_Set.HasPack("MAIN"));
    EXPECT_FALSE(m_Set.IsLoaded("MAIN"));
    // Asking must not claim a record. If it did, this name would take one of the four, and one of
    // B, C and D below would find none left.
    EXPECT_FALSE(m_Set.HasPack("DLC_DEVELOP"));
    EXPECT_EQ(m_Set.GetAssetInfo(""), nullptr);
    for (const char* psz : {"B", "C", "D"}) {
        EXPECT_NE(m_Set.GetAssetInfo(psz), nullptr) << psz;
    }
    EXPECT_EQ(m_Set.GetAssetInfo("E"), nullptr);  // all four claimed
    EXPECT_EQ(m_Set.GetPackCount(), 4);
    EXPECT_EQ(m_Set.GetPackAt(0), pMain);
    EXPECT_EQ(m_Set.GetPackAt(4), nullptr);
    EXPECT_EQ(m_Set.GetPackAt(-1), nullptr);

    ASSERT_EQ(LoadImage(pMain, m_pPool, MixedArchive(), "data/main.cat"), 0);
    EXPECT_TRUE(m_Set.IsLoaded("MAIN"));
    EXPECT_TRUE(m_Set.AnyLoaded());
    EXPECT_EQ(m_Set.FindPackByArchiveKey(CalcNameHash("data/main.cat")), pMain);
    // An emptied record has archive key 0, so a search for 0 must not return one of the packs that
    // are claimed but not loaded.
    EXPECT_EQ(m_Set.FindPackByArchiveKey(0), nullptr);
    EXPECT_TRUE(m_Set.CreateAllObjects());
    EXPECT_FALSE(m_Set.CreateAllObjects());

    // Released and loaded again: the same record, as it stays claimed.
    EXPECT_TRUE(m_Set.ReleasePack("MAIN", 0));
    EXPECT_FALSE(m_Set.IsLoaded("MAIN"));
    EXPECT_FALSE(m_Set.AnyLoaded());
    EXPECT_EQ(m_Set.GetAssetInfo("MAIN"), pMain);
    ASSERT_EQ(LoadImage(pMain, m_pPool, MixedArchive()), 0);
    EXPECT_TRUE(m_Set.CreateObjects("MAIN"));
    // One archive fills the area completely. The load that follows can succeed just because the
    // old blocks go back before the new ones are taken.
    EXPECT_EQ(Remaining(MEM_KIND_DATA), 0);

    // Loading over a loaded pack gives the old archive back first.
    ASSERT_EQ(LoadImage(pMain, m_pPool, MixedArchive()), 0);
    m_Set.ReleaseAll();
    EXPECT_EQ(Remaining(MEM_KIND_DATA), AreaSize(MEM_KIND_DATA));
    EXPECT_EQ(m_aBuilder[0].iDestroyed, m_aBuilder[0].iConstructed);
}

TEST_F(CatPackTest, SetLifecycleAndRecovery)
{
    // Records made before Init keep recovery off; MakeBuff again needs Release.
    EXPECT_FALSE(m_Set.MakeBuff(2));
    // The flag belongs to the record and depends on whether Init came before MakeBuff; the fixture
    // calls MakeBuff alone, so it is 0.
    EXPECT_EQ(m_Set.GetAssetInfo("MAIN")->bRecover, 0);
    ASSERT_TRUE(m_Set.Release());
    EXPECT_EQ(m_Set.GetPackCount(), 0);
    EXPECT_EQ(m_Set.GetAssetInfo("MAIN"), nullptr);

    // Init has to come before MakeBuff here: the records made after it have recovery on, and the
    // flag is passed on to each object's Construct, as the model below shows.
    ASSERT_TRUE(m_Set.Init());
    ASSERT_TRUE(m_Set.MakeBuff(1));
    CatAssetInfo* pPack = m_Set.GetAssetInfo("MAIN");
    EXPECT_EQ(pPack->bRecover, 1);
    CCatWriter w;
    w.File(0, "body", CCatWriter::Bytes("kmd0"));
    ASSERT_EQ(LoadImage(pPack, m_pPool, w.Build()), 0);
    EXPECT_TRUE(AsFake(CatGetModelHandle(pPack, 0))->bRecover);
    EXPECT_FALSE(m_Set.MakeBuff(-1));
    // Release gives back the pack too (checked by the arena at tear-down).
}

// A record made outside any set takes its tables and objects from the heap.
TEST_F(CatPackTest, RecordWithoutASet)
{
    CatAssetInfo record{};
    // Release with 1 also brings a zeroed record into its empty state. Zeros alone would not do: 0
    // in aiFirstFile is a valid first number, while -1 stands for a section without files.
    ASSERT_TRUE(CatReleasePack(&record, 1));
    EXPECT_EQ(record.aiFirstFile[0], -1);
    ASSERT_EQ(LoadImage(&record, m_pPool, MixedArchive()), 0);
    EXPECT_EQ(record.pAllocator, nullptr);
    EXPECT_TRUE(CatCreateObjects(&record));
    EXPECT_EQ(AsFake(CatFindModelHandle(&record, "face", 0))->iMakes, 1);
    // No set will release this record, so the test must do it before the tear-down checks that no
    // bytes are in use.
    EXPECT_TRUE(CatReleasePack(&record, 0));
    EXPECT_FALSE(CatReleasePack(nullptr, 0));
}

TEST_F(CatPackTest, NullAndEmptyArguments)
{
    EXPECT_FALSE(CCatAsset::SetCatHeadData("x", nullptr, m_pPool, ByteView("abc", 3), 3));
    EXPECT_FALSE(CCatAsset::SetCatHeadData("x", m_Set.GetAssetInfo("MAIN"), m_pPool, ByteView(), 0));
    EXPECT_FALSE(CatCreateObjects(nullptr));
    EXPECT_FALSE(CatCreateObjects(m_Set.GetAssetInfo("MAIN")));  // no head yet
    EXPECT_FALSE(CatIsLoaded(nullptr));
    EXPECT_EQ(CatGetFileCount(nullptr, 0, nullptr), 0);
    EXPECT_EQ(CatGetFile(nullptr, 0, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(CatGetFileName(nullptr, 0, 0), nullptr);
    EXPECT_EQ(CatGetModelHandle(nullptr, 0), nullptr);
}

}  // namespace
