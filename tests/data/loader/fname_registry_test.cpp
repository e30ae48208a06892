/*
 * Builds file lists in memory, parses them into the registry and asks for the entries back by
 * group, tags and position. The registry is one global table and each parse adds to it, so a test
 * that needs it empty starts it again with InitFnameRegistry. Limits are checked from both sides:
 * the last entry that fits is listed and the next refused. The last test works on list files on
 * disk and compares the registry's answers before and after they are joined.
 */
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "loader_fixture.h"
#include "system/name_hash.h"

using namespace loadertest;

namespace {

// Gives the number of entries this one call listed, not the registry's total. A null content key
// marks a base list; a content's paths are placed under the dlc folder instead.
s32 Parse(const std::vector<u8>& list, const char* pszContentKey = nullptr)
{
    return ParseFnameList(ByteView(list.data(), list.size()), pszContentKey);
}

// Path of a lookup relative to the test's folder, or "(null)".
std::string Found(const FnameEntry* pEntry, const std::string& sRoot)
{
    if (pEntry == nullptr) {
        return "(null)";
    }
    std::string path = pEntry->szPath;
    // A path outside the test's folder is kept whole, so an entry resolved to the wrong place
    // shows up in the failure text.
    return path.compare(0, sRoot.size(), sRoot) == 0 ? path.substr(sRoot.size()) : path;
}

}  // namespace

TEST_F(LoaderTest, LookupsMatchOnlyTheTagsGivenAndCountOccurrences)
{
    // Six entries in FIELD and two in STAGE use eight records. The skipped one is not listed,
    // which leaves seven.
    CFnameListWriter w;
    w.Group("FIELD")
        .Entry({"forest", "01"}, "field/forest01.cat")
        .Entry({"forest", "02"}, "field/forest02.cat")
        .Entry({"cave", "01", "night"}, "field/cave01n.cat")
        .Entry({"", "01"}, "field/any01.cat")
        .Entry({"forest", "01"}, "field/forest01b.cat", FNAME_FLAG_IGNORED)
        .Entry({"forest", "03"}, "field/forest03.cat", FNAME_FLAG_SKIP);
    w.Group("STAGE").Entry({}, "stage/s0.cat").Entry({"COLOSSEUM"}, "stage/vs.cat");
    EXPECT_EQ(Parse(w.Build()), 7);
    EXPECT_EQ(GetFnameEntryRecordsUsed(), 8) << "a skipped entry takes its record";

    // n counts the matches from 0, not places in the list. A null or empty tag asks nothing about
    // its position, so {"", "", ""} with n 3 gives the fourth entry although its second tag is
    // "01".
    struct Case {
        const char* pszGroup;
        const char* apszTag[3];
        s32 n;
        const char* pszPath;
    };
    const Case cases[] = {
        {"FIELD", {nullptr, nullptr, nullptr}, 0, "/field/forest01.cat"},
        {"FIELD", {nullptr, nullptr, nullptr}, 2, "/field/cave01n.cat"},  // by position, tags set or not
        {"FIELD", {"", "", ""}, 3, "/field/any01.cat"},
        {"FIELD", {"forest", nullptr, nullptr}, 1, "/field/forest02.cat"},
        {"FIELD", {"forest", nullptr, nullptr}, 2, "/field/forest01b.cat"},  // bit 0 changes nothing
        {"FIELD", {"forest", nullptr, nullptr}, 3, "(null)"},               // the skipped one is invisible
        {"FIELD", {nullptr, "01", nullptr}, 2, "/field/any01.cat"},          // other positions ignored
        {"FIELD", {nullptr, nullptr, "night"}, 0, "/field/cave01n.cat"},
        {"FIELD", {"forest", "02", nullptr}, 0, "/field/forest02.cat"},
        {"FIELD", {"cave", "02", nullptr}, 0, "(null)"},
        {"FIELD", {"FOREST", nullptr, nullptr}, 0, "(null)"},                // keys are case-sensitive
        {"FIELD", {nullptr, nullptr, nullptr}, -1, "(null)"},
        {"FIELD", {nullptr, nullptr, nullptr}, 6, "(null)"},
        {"STAGE", {nullptr, nullptr, nullptr}, 1, "/stage/vs.cat"},
        {"STAGE", {"COLOSSEUM", nullptr, nullptr}, 0, "/stage/vs.cat"},
        {"NOPE", {nullptr, nullptr, nullptr}, 0, "(null)"},
        {nullptr, {nullptr, nullptr, nullptr}, 0, "(null)"},
    };
    for (const Case& c : cases) {
        // For {null, "01", null} and n 2 the matches are forest01, cave01n and then any01, so the
        // third is given.
        EXPECT_EQ(Found(FindFilePath(c.pszGroup, c.apszTag[0], c.apszTag[1], c.apszTag[2], c.n), m_sRoot), c.pszPath)
            << (c.pszGroup ? c.pszGroup : "null") << " " << (c.apszTag[0] ? c.apszTag[0] : "-") << "/"
            << (c.apszTag[1] ? c.apszTag[1] : "-") << "/" << (c.apszTag[2] ? c.apszTag[2] : "-") << " #" << c.n;
    }

    // The skipped forest03 is left out here, and for the same reason index 5 below finds nothing.
    EXPECT_EQ(CountFnameEntries("FIELD"), 5);
    EXPECT_EQ(CountFnameEntries("FIELD", "forest"), 3);
    // The four are forest01, cave01n, any01 and forest01b; forest02 has another second tag.
    EXPECT_EQ(CountFnameEntries("FIELD", nullptr, "01"), 4);
    EXPECT_EQ(CountFnameEntries("FIELD", "", "", "night"), 1);
    EXPECT_EQ(CountFnameEntries("NOPE"), 0);
    // In a search by key, 0 plays the part of the null tag and matches any entry.
    EXPECT_EQ(CountFnameEntriesByKey(CalcNameHash("FIELD"), CalcNameHash("cave"), 0, 0), 1);
    EXPECT_EQ(Found(GetFnameEntry("FIELD", 4), m_sRoot), "/field/forest01b.cat");
    EXPECT_EQ(GetFnameEntry("FIELD", 5), nullptr);
    EXPECT_EQ(GetFnameEntry("FIELD", -1), nullptr);
    EXPECT_EQ(GetFnameEntry(nullptr, 0), nullptr);

    // An entry keeps its texts and keys.
    const FnameEntry* pCave = FindFilePath("FIELD", "cave");
    ASSERT_NE(pCave, nullptr);
    EXPECT_STREQ(pCave->aszTag[2], "night");
    EXPECT_EQ(pCave->auTagKey[1], CalcNameHash("01"));
    // An empty tag has key 0, the value that asks nothing in a search. An entry can therefore not
    // be looked up by its tag being empty.
    EXPECT_EQ(FindFilePath("FIELD", nullptr, nullptr, nullptr, 3)->auTagKey[0], 0u);
    EXPECT_STREQ(pCave->szContentKey, "");
    EXPECT_EQ(pCave->uFlags, 0u);
    EXPECT_EQ(FindFilePath("FIELD", nullptr, nullptr, nullptr, 4)->uFlags, 0u) << "bit 0 cleared";
    const FnameGroup* pGroup = FindFnameGroup(CalcNameHash("FIELD"));
    ASSERT_NE(pGroup, nullptr);
    EXPECT_STREQ(pGroup->szName, "FIELD");
    EXPECT_EQ(pGroup->iCount, 5);
}

TEST_F(LoaderTest, LaterListsAndContentsFollowTheBaseEntriesOfEveryGroup)
{
    // The three lists name their groups in different orders. An entry joins the group of its name
    // if there is one, and only a new name opens a group.
    CFnameListWriter first;
    first.Group("TEXT").Entry({"ADD"}, "text/base0.bin");
    first.Group("MOVIE").Entry({"OPENING"}, "movie/op.mpg");
    CFnameListWriter second;
    second.Group("TEXT").Entry({"ADD"}, "text/base1.bin");
    CFnameListWriter content;
    content.Group("NEWGROUP").Entry({"X"}, "KESTRAVOLUMIAN01/new.cat");
    content.Group("TEXT").Entry({"ADD"}, "KESTRAVOLUMIAN01/add.bin", FNAME_FLAG_IGNORED);

    EXPECT_EQ(Parse(first.Build()), 2);
    EXPECT_EQ(Parse(second.Build()), 1);
    // The result counts this list's two entries only, although three were listed before it.
    EXPECT_EQ(Parse(content.Build(), "KESTRAVOLUMIAN01"), 2);

    std::vector<std::string> text;
    // Walking n from 0 to the count gives the entries in the order they were parsed, base lists
    // before the content's.
    for (s32 n = 0; n < CountFnameEntries("TEXT", "ADD"); ++n) {
        text.push_back(Found(FindFilePath("TEXT", "ADD", nullptr, nullptr, n), m_sRoot));
    }
    EXPECT_EQ(text, (std::vector<std::string>{"/text/base0.bin", "/text/base1.bin", "/dlc/KESTRAVOLUMIAN01/add.bin"}));
    const FnameEntry* pAdded = FindFilePath("TEXT", "ADD", nullptr, nullptr, 2);
    EXPECT_STREQ(pAdded->szContentKey, "KESTRAVOLUMIAN01");
    EXPECT_STREQ(FindFilePath("TEXT", "ADD")->szContentKey, "");
    // TEXT, MOVIE and NEWGROUP: the later TEXT lists opened no groups of their own.
    EXPECT_EQ(GetFnameGroupCount(), 3);

    // A content key is cut to 16 characters.
    CFnameListWriter more;
    more.Group("MOVIE").Entry({"EXTRA"}, "K/extra.mpg");
    // "KESTRAVOLUMIAN02" is exactly 16 characters, so everything from "-and-more" on is dropped.
    EXPECT_EQ(Parse(more.Build(), "KESTRAVOLUMIAN02-and-more"), 1);
    EXPECT_STREQ(FindFilePath("MOVIE", "EXTRA")->szContentKey, "KESTRAVOLUMIAN02");
}

TEST_F(LoaderTest, ContentPathsCannotLeaveTheirFolderAndLongPathsAreRefused)
{
    // Base paths: data folder + "/" + path, at most 127 characters in all.
    const size_t uRoom = 127 - (m_sRoot.size() + 1);
    ASSERT_LT(uRoom, 120u) << "the test folder's path is too long for this test";
    struct Case {
        std::string path;
        bool bContent;
        bool bListed;
    };
    // Only a whole component of ".." is refused, with either slash as separator. Names that merely
    // contain dots, such as "..x", "a..b" and "...", are allowed, and so is a single dot.
    const Case cases[] = {
        {"../x", true, false},
        {"/etc/passwd", true, false},
        {"\\etc\\passwd", true, false},
        {"KEY/../../x", true, false},
        {"KEY\\..\\..\\x", true, false},
        {"KEY/..", true, false},
        {"..", true, false},
        {"KEY/..x/a..b/.../y", true, true},
        {"KEY/./y", true, true},
        {"KEY/\x83\x5C../y", true, true},  // a two-byte character ending in "\" is not a separator
        {std::string(uRoom, 'a'), false, true},
        {std::string(uRoom + 1, 'a'), false, false},
        {std::string(130, 'b'), false, false},  // no terminator in the field
    };
    for (const Case& c : cases) {
        CFnameListWriter w;
        w.Group("G").Entry({}, c.path);
        // The registry is not restarted between cases and group G keeps growing, so each case is
        // judged by the difference.
        const s32 iBefore = CountFnameEntries("G");
        Parse(w.Build(), c.bContent ? "KEY" : nullptr);
        EXPECT_EQ(CountFnameEntries("G") - iBefore, c.bListed ? 1 : 0) << c.path;
    }
    // The last case that is listed is the one that fills the room exactly, so it is the group's
    // last entry. Reordering the cases would break this check.
    const FnameEntry* pLongest = GetFnameEntry("G", CountFnameEntries("G") - 1);
    ASSERT_NE(pLongest, nullptr);
    EXPECT_EQ(std::strlen(pLongest->szPath), 127u);
}

TEST_F(LoaderTest, ParsingStaysInsideTheImageAndItsHeader)
{
    // Three entries in two groups. Each image below is this list with one field changed or its end
    // cut off.
    CFnameListWriter w;
    w.Group("A").Entry({"t"}, "a0").Entry({"t"}, "a1");
    w.Group("B").Entry({"t"}, "b0");
    const std::vector<u8> whole = w.Build();

    struct Case {
        const char* pszWhat;
        std::vector<u8> image;
        s32 iListed;
    };
    std::vector<u8> cut = whole;
    cut.pop_back();  // the last entry's flags cut one byte short
    std::vector<u8> noWidth = whole;
    // The fields changed here sit in the 16-byte head: the group count at 0, the name width at 8
    // and the extra width at 12.
    CatPutU32(noWidth, 8, 0);
    std::vector<u8> wideNames = whole;
    // Names may be at most 32 bytes wide, so 33 is the first width refused, and with it the whole
    // list.
    CatPutU32(wideNames, 8, 33);
    std::vector<u8> negativeExtra = whole;
    CatPutU32(negativeExtra, 12, 0xFFFFFFFFu);
    std::vector<u8> manyGroups = whole;
    // A count that is too high is not an error in itself: reading goes on until the bytes run out,
    // and the entries read so far stay listed.
    CatPutU32(manyGroups, 0, 0x7FFFFFFFu);
    std::vector<u8> negativeGroups = whole;
    CatPutU32(negativeGroups, 0, 0xFFFFFFFFu);
    std::vector<u8> manyEntries = whole;
    // The first group starts behind the 16-byte head with a 32-byte name, and its entry count
    // follows.
    CatPutU32(manyEntries, 16 + 32, 0x7FFFFFFFu);  // group A's n
    const Case cases[] = {
        {"whole", whole, 3},
        {"cut one byte short", cut, 2},
        {"name width 0", noWidth, 0},
        {"name width 33", wideNames, 0},
        {"negative extra width", negativeExtra, 0},
        {"huge group count", manyGroups, 3},
        {"negative group count", negativeGroups, 0},
        {"huge entry count", manyEntries, 3},  // B's bytes read as A's entries until they run out
        {"head only", std::vector<u8>(whole.begin(), whole.begin() + 16), 0},
        {"empty", {}, 0},
    };
    for (const Case& c : cases) {
        // A new start for each case keeps the entries of one image out of the next.
        ASSERT_TRUE(InitFnameRegistry());
        EXPECT_EQ(Parse(c.image), c.iListed) << c.pszWhat;
    }

    // Narrow names and an extra field.
    ASSERT_TRUE(InitFnameRegistry());
    // Names are 4 bytes wide here and fill their field without a terminator, so "ABCDEFG" is found
    // as "ABCD" and "tag1234" as "tag1". The 6 extra bytes have to be stepped over for the next
    // field to be read in the right place.
    CFnameListWriter narrow(4, 6);
    narrow.Group("ABCDEFG").Entry({"tag1234", "x"}, "p.bin");
    EXPECT_EQ(Parse(narrow.Build()), 1);
    EXPECT_NE(FindFilePath("ABCD", "tag1", "x"), nullptr);
}

TEST_F(LoaderTest, TablesFullRefuseFurtherEntries)
{
    // 682 entries a group.
    CFnameListWriter big;
    big.Group("BIG");
    // Three entries more than a group holds. The surplus is dropped and the parse still reports
    // those that fitted.
    for (int i = 0; i < FNAME_GROUP_ENTRY_MAX + 3; ++i) {
        big.Entry({}, "f" + std::to_string(i));
    }
    EXPECT_EQ(Parse(big.Build()), FNAME_GROUP_ENTRY_MAX);
    EXPECT_EQ(CountFnameEntries("BIG"), FNAME_GROUP_ENTRY_MAX);

    // 107 groups.
    ASSERT_TRUE(InitFnameRegistry());
    CFnameListWriter groups;
    // Groups G0 to G108 are offered, two too many, so G106 is the last one with a place.
    for (int g = 0; g < FNAME_GROUP_MAX + 2; ++g) {
        groups.Group("G" + std::to_string(g)).Entry({}, "x");
    }
    EXPECT_EQ(Parse(groups.Build()), FNAME_GROUP_MAX);
    EXPECT_EQ(GetFnameGroupCount(), FNAME_GROUP_MAX);
    EXPECT_EQ(FindFilePath("G108"), nullptr);
    EXPECT_NE(FindFilePath("G106"), nullptr);

    // 1792 records in all; skipped entries use them up too.
    ASSERT_TRUE(InitFnameRegistry());
    // Three groups of 600 ask for 1800 records, 8 more than there are, so the table runs out
    // inside R2.
    CFnameListWriter records;
    for (int g = 0; g < 3; ++g) {
        records.Group("R" + std::to_string(g));
        for (int i = 0; i < 600; ++i) {
            records.Entry({}, "x", i < 10 ? FNAME_FLAG_SKIP : 0);
        }
    }
    // All 30 skipped entries come before the table is full, so 1792 - 30 = 1762 are listed.
    EXPECT_EQ(Parse(records.Build()), FNAME_ENTRY_MAX - 30);
    EXPECT_EQ(GetFnameEntryRecordsUsed(), FNAME_ENTRY_MAX);
    // R0 and R1 take 1200 records, which leaves 592 for R2; 10 of those are skipped ones, so 582
    // can be found.
    EXPECT_EQ(CountFnameEntries("R2"), FNAME_ENTRY_MAX - 1200 - 10);
}

TEST_F(LoaderTest, ReadBufferComesFromTheRegistryHeap)
{
    s32 iSize = 0;
    void* pBuffer = GetFnameReadBuffer(&iSize);
    ASSERT_NE(pBuffer, nullptr);
    EXPECT_EQ(iSize, FNAME_READ_BUFFER_SIZE);
    EXPECT_EQ(GetFnameReadBuffer(), pBuffer) << "held until released";
    // The buffer belongs to the registry's heap, so it is given back before the registry ends.
    ReleaseFnameReadBuffer();
    TermFnameRegistry();
    // Without a registry there is no heap to take the buffer from. The size is set to 0 as well,
    // so the caller does not keep the earlier value.
    EXPECT_EQ(GetFnameReadBuffer(&iSize), nullptr);
    EXPECT_EQ(iSize, 0);
    EXPECT_EQ(ParseFnameList(ByteView(), nullptr), 0);
}

// The data builder joins its writers' lists into one file: the game finds the
// same entries, in the same order within each group, as from the separate
// lists read in name order; a damaged list stops the join with every file
// left as it was.
TEST_F(LoaderTest, JoinedListsAnswerAsTheSeparateListsDid)
{
    CFnameListWriter a;
    a.Group("TEXT").Entry({"ADD"}, "text/a0.bin").Entry({"ADD", "", "late"}, "text/a1.bin", 0, "first-name");
    a.Group("FIELD").Entry({"forest", "03"}, "field/forest03.cat", FNAME_FLAG_SKIP).Entry({"forest"}, "field/f.cat");
    // The entries of b are longer than those of a, so the join cannot simply put the bytes of both
    // files one after the other.
    CFnameListWriter b(32, 8);  // an extra field
    b.Group("MOVIE").Entry({"OPENING-WITH-A-LONG-TAG"}, "movie/op.mpg");
    b.Group("TEXT").Entry({"ADD"}, "text/b0.bin", FNAME_FLAG_IGNORED);
    // b.fnm is written first, so the order in which the files were made differs from their name
    // order.
    const std::pair<const char*, const CFnameListWriter*> lists[] = {{"b.fnm", &b}, {"a.fnm", &a}};
    for (const auto& [pszName, pList] : lists) {
        WriteFile(std::string("Fnames/") + pszName, pList->Build());
    }

    // Collects all that has to stay the same across the join, so that two states of the registry
    // can be compared as one list.
    const auto answers = [&] {
        std::vector<std::string> out;
        for (const char* pszGroup : {"TEXT", "FIELD", "MOVIE"}) {
            // Runs one past the last entry, so the end of each group is recorded as "(null)" too.
            for (s32 n = 0; n <= CountFnameEntries(pszGroup); ++n) {
                out.push_back(std::string(pszGroup) + " " + Found(GetFnameEntry(pszGroup, n), m_sRoot));
            }
        }
        out.push_back(Found(FindFilePath("TEXT", "ADD", nullptr, "late"), m_sRoot));
        out.push_back(Found(FindFilePath("MOVIE", "OPENING-WITH-A-LONG-TAG"), m_sRoot));
        // The skipped forest03 shows only in the record count. Its presence here means that the
        // join has to carry skipped entries over.
        out.push_back(std::to_string(GetFnameEntryRecordsUsed()) + " records, " +
                      std::to_string(GetFnameGroupCount()) + " groups");
        return out;
    };
    Parse(a.Build());  // the game's order: by name
    Parse(b.Build());
    const std::vector<std::string> separate = answers();
    EXPECT_EQ(separate[0], "TEXT /text/a0.bin");
    // TEXT has a0 and a1 from the first list, so b0 from the second comes at index 2.
    EXPECT_EQ(separate[2], "TEXT /text/b0.bin");

    // A short list, or one whose name width the game refuses: nothing
    // joined, nothing removed.
    CFnameListWriter wide(40);
    wide.Group("TEXT").Entry({"ADD"}, "text/wide.bin");
    // Three bytes are too few for a head, and a width of 40 is above the 32 allowed. The file is
    // called c.fnm, so two good lists come before it by name, and the join must leave those alone
    // as well.
    for (const std::vector<u8>& bad : {std::vector<u8>{1, 0, 0}, wide.Build()}) {
        WriteFile("Fnames/c.fnm", bad);
        EXPECT_FALSE(JoinFnameLists(m_sRoot + "/Fnames", "all.fnm"));
        for (const char* pszName : {"a.fnm", "b.fnm", "c.fnm"}) {
            EXPECT_TRUE(std::filesystem::exists(m_sRoot + "/Fnames/" + pszName)) << pszName;
        }
        EXPECT_FALSE(std::filesystem::exists(m_sRoot + "/Fnames/all.fnm"));
    }
    // The refused list is still there and would stop the next join too.
    std::filesystem::remove(m_sRoot + "/Fnames/c.fnm");

    ASSERT_TRUE(JoinFnameLists(m_sRoot + "/Fnames", "all.fnm"));
    std::vector<std::string> left;
    for (const auto& item : std::filesystem::directory_iterator(m_sRoot + "/Fnames")) {
        left.push_back(item.path().filename().string());
    }
    // A join that succeeds also removes the lists it has read, so the folder holds the new file
    // alone.
    EXPECT_EQ(left, std::vector<std::string>{"all.fnm"});
    // The entries of the separate parses are dropped, so the answers below can come only from the
    // joined file.
    TermFnameRegistry();
    ASSERT_TRUE(InitFnameRegistry());
    std::ifstream in(m_sRoot + "/Fnames/all.fnm", std::ios::binary);
    const std::vector<u8> joined{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    Parse(joined);
    // Order within each group, tags, record count and group count must all match, whatever order
    // the joined file keeps its groups in.
    EXPECT_EQ(answers(), separate);
}
