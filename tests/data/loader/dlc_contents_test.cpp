// Downloadable contents: the content check over a generated content folder,
// the information files, the item list and the announced contents.
#include <cstring>

#include "data/boot_groups.h"
#include "data/data_links.h"
#include "data/dlc_contents.h"
#include "data/flag_store.h"
#include "data/game_data.h"
#include "data/game_text.h"
#include "data/text_links.h"
#include "loader_fixture.h"
#include "system/name_hash.h"
#include "tools/dlc_info_writer.h"
#include "tools/flag_table_writer.h"
#include "tools/text_table_writer.h"

using namespace loadertest;

namespace {

// Writes content folders to disk, lets the check task read them, and then looks at the item list,
// the flags, the added texts and the notices. The tests for damaged information files and full
// lists call the functions underneath directly, without a task. The item list, checked mark, flag
// stores and announced count are global, so the fixture resets them before and after each test.
// The formatted key names a content's folder and its files, and a refused number fails the test.
std::string Key(s32 iNumber)
{
    char szKey[DLC_KEY_BYTES] = {};
    EXPECT_TRUE(MakeDlcKey(iNumber, szKey));
    return szKey;
}

class DlcContentsTest : public LoaderTest {
protected:
    void SetUp() override
    {
        LoaderTest::SetUp();
        ClearContentItems();
        SetContentChecked(false);
        GetSystemData()->uAnnouncedCount = 0;
        // The binding is given the address of these bytes, so they live in a member and stay in
        // place until ReleaseFlagTable.
        m_flags = WriteFlagTable({{0, 0, "DLC_A"}, {0, 0, "DLC_B"}});
        for (s32 i = 0; i < FLAG_SCOPE_COUNT; ++i) {
            // Null is attached before the store is asked for, so the clearing reaches the store
            // then in use and not one attached earlier.
            AttachFlagStore(i, nullptr);
            std::memset(GetFlagStore(i), 0, sizeof(FlagStore));
        }
        BindFlagTable(m_flags.data(), m_flags.size());
        BootGroupInit();
        BootGroupPrepare();
    }
    void ReleaseSets() override
    {
        ReleaseFlagTable();
        BootGroupRelease();
        ReleaseGameTexts();
        SetGameTextLinks(nullptr);
        ClearContentItems();
        SetContentChecked(false);
        GetSystemData()->uAnnouncedCount = 0;
    }

    // The base text archive with one weapon text, loaded and bound.
    void LoadBaseTexts()
    {
        CCatWriter text;
        text.File(CAT_SECTION_DATA, "BUKI", WriteTextTable({TextEntry("SWORD", "Sword")}));
        text.NameTable();
        WriteFile("text/game.cat", text.Build());
        CFnameListWriter list;
        list.Group("TEXT").Entry({"GAME"}, "text/game.cat");
        AddList("text.fnm", list);
        RegisterSubtitleLinks();
        InitGameTexts();
        CTask* pBoot = CreateTask(m_pRoot, nullptr, NoUpdate, 0, 0, 0, 0);
        // A failed assertion leaves only this helper, not the test that called it.
        ASSERT_TRUE(RequestGameTextLoad(pBoot));
        FramesUntil([&] { return pBoot->GetResult() == 1; });
        pBoot->Kill();
        // Binding waits until the load has reported, because the tables are looked up in the
        // loaded archive.
        BindGameTextTables();
    }

    // A null list or information file is simply not written, so a test can build a content with
    // one of them missing. Number 1 gives dlc/KESTRAVOLUMIAN01/KESTRAVOLUMIAN01.fnm and the .ifo
    // beside it.
    void WriteContent(s32 iNumber, const std::vector<u8>* pList, const std::vector<u8>* pInfo)
    {
        const std::string k = Key(iNumber);
        if (pList != nullptr) {
            WriteFile("dlc/" + k + "/" + k + ".fnm", *pList);
        }
        if (pInfo != nullptr) {
            WriteFile("dlc/" + k + "/" + k + ".ifo", *pInfo);
        }
    }

    // Runs the content check under a fresh parent until it reports.
    void RunCheck()
    {
        CTask* pParent = CreateTask(m_pRoot, nullptr, NoUpdate, 0, 0, 0, 0);
        ASSERT_NE(CreateTask(pParent, nullptr, DlcCheckTask, 0, 0, 0, 0), nullptr);
        FramesUntil([&] { return pParent->GetResult() == 1; }, 2000);
        pParent->Kill();
        // One more frame passes after the kill, so a following check does not start in the same
        // frame.
        Frame();
    }

    std::vector<u8> m_flags;
};

TEST_F(DlcContentsTest, ContentKeysAreTheFormattedNumbers)
{
    EXPECT_EQ(Key(0), "KESTRAVOLUMIAN00");
    // The number is written as two upper-case hexadecimal digits: 26 is 0x1A and gives "1A".
    EXPECT_EQ(Key(26), "KESTRAVOLUMIAN1A");
    char szKey[DLC_KEY_BYTES] = {};
    // 32 and negative numbers have no key; the caller learns this from the false result.
    EXPECT_FALSE(MakeDlcKey(32, szKey));
    EXPECT_FALSE(MakeDlcKey(-1, szKey));
}

TEST_F(DlcContentsTest, TwoContentsAreLoadedAnnouncedOnceAndTheirTextsFound)
{
    // The base texts must be bound first, because the test expects the content's SWORD to come
    // second, behind the base one.
    LoadBaseTexts();
    const std::string k1 = Key(1);
    const std::string k26 = Key(26);
    CCatWriter add;
    // Both sections carry the same name, and each has to be taken as a text of its own.
    add.File(CAT_SECTION_DATA, "ADDTEXT", WriteTextItem(TextEntry("AXE", "Axe from content")));
    add.File(CAT_SECTION_DATA, "ADDTEXT", WriteTextItem(TextEntry("SWORD", "Second sword")));
    add.NameTable();
    WriteFile("dlc/" + k1 + "/add.cat", add.Build());
    CFnameListWriter list1;
    // Paths in a content's list start at the dlc folder, so they begin with the content's key.
    list1.Group("DLCADDTEXT").Entry({"ADD"}, k1 + "/add.cat");
    const std::vector<u8> fnm1 = list1.Build();
    const std::vector<u8> ifo1 = WriteDlcInfo({{"DLC_A"}, {"New costumes"}});
    WriteContent(1, &fnm1, &ifo1);
    // An unknown flag name is passed over; DLC_B beside it must still be set and both texts
    // listed.
    const std::vector<u8> ifo26 = WriteDlcInfo({{"DLC_B", "NOT_A_FLAG"}, {"Extra stage", "Extra music"}});
    // A content without a file list is still applied from its information file.
    WriteContent(26, nullptr, &ifo26);
    // A damaged information file and a list that reaches outside its folder
    // are refused without stopping the check.
    std::vector<u8> damaged = WriteDlcInfo({{}, {"Lost"}});
    damaged.resize(damaged.size() - 1);
    CFnameListWriter outside;
    outside.Group("DLCADDTEXT").Entry({"BAD"}, "../secret.cat").Entry({"ABS"}, "/etc/passwd");
    const std::vector<u8> fnmOutside = outside.Build();
    WriteContent(3, &fnmOutside, &damaged);

    RunCheck();

    EXPECT_TRUE(IsContentChecked());
    // Only add.cat of content 1 counts; both paths of content 3 are refused.
    EXPECT_EQ(CountFnameEntries("DLCADDTEXT"), 1);
    // One text from content 1 and two from content 26 make three; "Lost" from the damaged file is
    // not among them.
    ASSERT_EQ(GetDlcItemCount(), 3);
    EXPECT_STREQ(GetDlcItem(0)->szKey, k1.c_str());
    EXPECT_TRUE(IsContentItemListed(CalcNameHash(k1.c_str())));
    EXPECT_TRUE(IsContentItemListed(CalcNameHash(k26.c_str())));
    EXPECT_FALSE(IsContentItemListed(CalcNameHash(Key(3).c_str())));
    EXPECT_TRUE(GetFlag("DLC_A"));
    EXPECT_TRUE(GetFlag("DLC_B"));
    EXPECT_STREQ(GetTableText(TEXT_KIND_BUKI, "AXE", 0), "Axe from content");
    EXPECT_STREQ(GetTableText(TEXT_KIND_BUKI, "SWORD", 1), "Second sword") << "added after the base entry";
    EXPECT_STREQ(GetTableText(TEXT_KIND_BUKI, "SWORD", 0), "Sword");

    // One notice a content, then none.
    EXPECT_STREQ(NextContentNotice(), "New costumes");
    // Content 26 has two items but gives one notice, with its first text. "Extra music" stays in
    // the item list only.
    EXPECT_STREQ(NextContentNotice(), "Extra stage");
    EXPECT_EQ(NextContentNotice(), nullptr);
    // The count is of contents, not items: 2 here against 3 items.
    EXPECT_EQ(GetSystemData()->uAnnouncedCount, 2u);

    // A second check in the same run reports at once and adds nothing.
    RunCheck();
    EXPECT_EQ(GetDlcItemCount(), 3);

    // The next run (the announced list kept in the system data) lists the
    // contents again but announces nothing.
    ClearContentItems();
    SetContentChecked(false);
    // The registry is emptied too, as at a fresh start. Parsing appends, so the content's list
    // would otherwise be entered twice.
    TermFnameRegistry();
    ASSERT_TRUE(InitFnameRegistry());
    RunCheck();
    EXPECT_EQ(GetDlcItemCount(), 3);
    // The announced count of 2 was left in the system data, and that alone keeps the notices away
    // this time.
    EXPECT_EQ(NextContentNotice(), nullptr);
}

// The message box the check opens has no button: the check itself asks it
// to close once the contents are read, or the boot would wait for ever.
class CWaitBoxUi : public CDataUiLinks {
public:
    void MsgBoxOpen(s32 iType) override
    {
        iOpenedType = iType;
        bOpen = true;
    }
    void MsgBoxClose() override { bOpen = false; }
    bool MsgBoxIsClosed() override { return !bOpen; }
    // Starts at -1, so a check that opens no box fails the comparison of the type.
    s32 iOpenedType = -1;
    bool bOpen = false;
};

TEST_F(DlcContentsTest, TheWaitBoxIsAskedToCloseOnceTheContentsAreRead)
{
    CWaitBoxUi ui;
    // Unhooks the links when the test's scope ends, however it is left. It is declared after ui
    // and so destroyed before it, which keeps the registered pointer from outliving the object.
    struct Registration {
        explicit Registration(CDataUiLinks* p) { SetDataUiLinks(p); }
        ~Registration() { SetDataUiLinks(nullptr); }
    } registration(&ui);
    RunCheck();
    EXPECT_EQ(ui.iOpenedType, 4);
    EXPECT_FALSE(ui.bOpen);
    EXPECT_TRUE(IsContentChecked());
}

TEST_F(DlcContentsTest, EmptyContentFolderChangesNothing)
{
    RunCheck();
    EXPECT_EQ(GetDlcItemCount(), 0);
    // The group must be missing altogether, not present with no entries.
    EXPECT_EQ(FindFnameGroup(CalcNameHash("DLCADDTEXT")), nullptr);
    EXPECT_FALSE(GetFlag("DLC_A"));
}

TEST_F(DlcContentsTest, InformationFilesAreCheckedAgainstTheirBytes)
{
    struct Case {
        const char* pszWhat;
        std::vector<u8> image;
        bool bApplied;
        s32 iItems;
    };
    std::vector<u8> shortHead = WriteDlcInfo({});
    // The head is 16 bytes, so 12 cut it off before its last field.
    shortHead.resize(12);
    std::vector<u8> flagsPastEnd = WriteDlcInfo({{"DLC_A"}, {}});
    // The tests overwrite fields of the head by offset: the flag count at 0, the text count at 8
    // and the text width at 12.
    CatPutU32(flagsPastEnd, 0, 1000);
    std::vector<u8> textsPastEnd = WriteDlcInfo({{}, {"a"}});
    // A count this large times the width no longer fits 32 bits, so a size check that wrapped
    // round could let it through.
    CatPutU32(textsPastEnd, 8, 0x7FFFFFFF);
    std::vector<u8> hugeWidth = WriteDlcInfo({{}, {"a"}});
    CatPutU32(hugeWidth, 12, 0xFFFFFFFF);
    std::vector<u8> negative = WriteDlcInfo({});
    // Read as signed values these are -1 and the lowest possible number. Both count as zero, so
    // the file is accepted and lists nothing.
    CatPutU32(negative, 0, 0xFFFFFFFF);
    CatPutU32(negative, 8, 0x80000000);
    const std::vector<Case> cases = {
        {"short head", shortHead, false, 0},
        {"flag count past the end", flagsPastEnd, false, 0},
        {"text count past the end", textsPastEnd, false, 0},
        {"text width past the end", hugeWidth, false, 0},
        {"negative counts mean none", negative, true, 0},
        {"well formed", WriteDlcInfo({{"DLC_A"}, {"one", "two"}}), true, 2},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so the count shows what this image alone added.
        ClearContentItems();
        EXPECT_EQ(ApplyDlcInfo(ByteView(c.image.data(), c.image.size()), "K"), c.bApplied) << c.pszWhat;
        EXPECT_EQ(GetDlcItemCount(), c.iItems) << c.pszWhat;
    }
}

TEST_F(DlcContentsTest, ItemTextsAreBoundedAndTerminated)
{
    // A text of 300 bytes in a 400-byte field, and one filling its field.
    const std::string sLong(300, 'x');
    // The view covers the 16-byte head and one 400-byte text, with no flags. The temporary vector
    // lives until the call has returned.
    ApplyDlcInfo(ByteView(WriteDlcInfo({{}, {sLong}, 32, 400}).data(), 16 + 400), "K");
    // A 5-byte flag field holds just "DLC_A" and the 8-byte text field just "abcdefgh", neither
    // with room for a terminator.
    const std::vector<u8> full = WriteDlcInfo({{"DLC_AXXXXXXX"}, {"abcdefgh"}, 5, 8});
    ASSERT_TRUE(ApplyDlcInfo(ByteView(full.data(), full.size()), "K"));
    ASSERT_EQ(GetDlcItemCount(), 2);
    // 300 bytes are cut to 255, which leaves one byte of a 256-byte text for the terminator.
    EXPECT_EQ(std::strlen(GetDlcItem(0)->szText), 255u);
    EXPECT_STREQ(GetDlcItem(1)->szText, "abcdefgh");
    EXPECT_TRUE(GetFlag("DLC_A")) << "a flag name filling its field ends at the field";
}

TEST_F(DlcContentsTest, ListAndAnnouncedCountsStayInRange)
{
    for (s32 i = 0; i < DLC_ITEM_MAX; ++i) {
        // The result is the new number of items, so the first add gives 1; 0 is left free to mean
        // that the list is full.
        EXPECT_EQ(AddDlcItem("K", "t"), i + 1);
    }
    EXPECT_EQ(AddDlcItem("K", "t"), 0);
    EXPECT_EQ(GetDlcItemCount(), DLC_ITEM_MAX);

    // A count from a damaged system file is held to the list's room.
    GetSystemData()->uAnnouncedCount = 0xFFFFFFF0u;
    // The huge count is treated as a full list: the search stays within the list and finds
    // nothing.
    EXPECT_FALSE(IsContentAnnounced(0x1234u));
    MarkContentAnnounced(0x1234u);
    EXPECT_FALSE(IsContentAnnounced(0x1234u)) << "a full list takes no more";
    GetSystemData()->uAnnouncedCount = 0;
    // Key 0 counts as announced even with an empty list, so it can cause no notice.
    EXPECT_TRUE(IsContentAnnounced(0));
    MarkContentAnnounced(0x1234u);
    // Marking the same key again must not use up a second place.
    MarkContentAnnounced(0x1234u);
    EXPECT_EQ(GetSystemData()->uAnnouncedCount, 1u);
}

}  // namespace
