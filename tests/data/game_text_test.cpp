#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "data/config_data.h"
#include "data/game_text.h"
#include "data/subtitle_table.h"
#include "system/name_hash.h"
#include "tools/text_table_writer.h"

namespace {

// Shift-JIS texts, as bytes.
const char kSwordJp[] = "\x8C\x95";                  // two-byte text
const char kLabelJp[] = "\x83\x5A\x83\x8A\x83\x74";  // two-byte label

// The loader side: raw files of the text pack by name, a copy pool of a set
// size, and a subtitle buffer the test fills as the loader would.
class CTestTextLinks : public CGameTextLinks {
public:
    void PrepareTextPack() override { m_calls += "prepare;"; }
    bool RequestTextArchive(CTask* pParent) override
    {
        m_calls += "request;";
        m_pParent = pParent;
        return m_bArchiveListed;
    }
    void* RequestSubtitleFile(CTask*, s32 iCapacity, s32* piSize) override
    {
        m_subtitles.assign(static_cast<size_t>(iCapacity), 0);
        m_piSubtitleSize = piSize;
        return m_subtitles.data();
    }
    void BuildTextPack() override { m_calls += "build;"; }
    ByteView FindTextFile(const char* pszName) override
    {
        m_calls += std::string(pszName) + ";";
        auto it = m_files.find(pszName);
        return it == m_files.end() ? ByteView() : ByteView(it->second.data(), it->second.size());
    }
    void* AllocTextCopy(size_t uSize) override
    {
        if (uSize > m_uPoolLeft) {
            return nullptr;
        }
        m_uPoolLeft -= uSize;
        m_copies.emplace_back(uSize);
        return m_copies.back().data();
    }
    void ReleaseTextPack() override { m_calls += "release;"; }

    std::map<std::string, std::vector<u8>> m_files;
    std::vector<std::vector<u8>> m_copies;
    size_t m_uPoolLeft = 1 << 20;
    bool m_bArchiveListed = true;
    CTask* m_pParent = nullptr;
    std::string m_calls;
    std::vector<u8> m_subtitles;
    s32* m_piSubtitleSize = nullptr;
};

class GameTextTest : public testing::Test {
protected:
    void SetUp() override
    {
        SetGameTextLinks(&m_links);
        InitGameTexts();
    }
    void TearDown() override
    {
        ReleaseGameTexts();
        SetGameTextLinks(nullptr);
    }
    void Bind() { BindGameTextTables(); }
    void Add(s32 iTable, const char* pszLabel, const std::string& text)
    {
        const std::vector<u8> item = WriteTextItem(TextEntry(pszLabel, text));
        AddGameTextEntry(iTable, item.data(), static_cast<s32>(item.size()));
    }
    static std::string Text(const char* psz) { return psz ? psz : "(null)"; }

    CTestTextLinks m_links;
};

}  // namespace

TEST_F(GameTextTest, OccurrencesRunOverBaseEntriesThenAddedOnes)
{
    m_links.m_files["BUKI"] = WriteTextTable({
        TextEntry("SWORD", "Sword A"),
        TextEntry("AXE", "Axe"),
        TextEntry("SWORD", kSwordJp),
    });
    Bind();
    // Added after binding, and after a lookup was made once.
    EXPECT_EQ(Text(GetTableText(TEXT_KIND_BUKI, "SWORD", 2)), "(null)");
    Add(TEXT_KIND_BUKI, "SWORD", "Sword C");
    Add(TEXT_KIND_BUKI, "BOW", "Bow");

    struct Case {
        const char* pszLabel;
        s32 iOccurrence;
        std::string text;
    };
    const Case cases[] = {
        {"SWORD", 0, "Sword A"}, {"SWORD", 1, kSwordJp}, {"SWORD", 2, "Sword C"}, {"SWORD", 3, "(null)"},
        {"SWORD", -1, "(null)"}, {"BOW", 0, "Bow"},      {"BOW", 1, "(null)"},     {"AXE", 0, "Axe"},
        {"sword", 0, "(null)"},  {nullptr, 0, "(null)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text(GetTableText(TEXT_KIND_BUKI, c.pszLabel, c.iOccurrence)), c.text)
            << Text(c.pszLabel) << " #" << c.iOccurrence;
    }
    const u32 uSword = CalcNameHash("SWORD");
    EXPECT_EQ(GetTextEntryCount(TEXT_KIND_BUKI), 5);
    EXPECT_EQ(CountTextKeyMatches(TEXT_KIND_BUKI, uSword), 3);
    EXPECT_EQ(FindTextEntryIndex(TEXT_KIND_BUKI, uSword, 2), 3);
    EXPECT_EQ(FindTextEntryIndex(TEXT_KIND_BUKI, uSword, 3), -1);
    EXPECT_EQ(Text(GetTextByIndex(TEXT_KIND_BUKI, 1)), "Axe");
    EXPECT_EQ(Text(GetTextByIndex(TEXT_KIND_BUKI, 4)), "Bow");
    EXPECT_EQ(GetTextByIndex(TEXT_KIND_BUKI, 5), nullptr);
    EXPECT_EQ(GetTextByIndex(TEXT_KIND_BUKI, -1), nullptr);
    EXPECT_EQ(Text(GetGameText(TEXT_KIND_BUKI, "AXE", 0)), "Axe");
}

TEST_F(GameTextTest, EachTableBindsFromItsOwnRawFile)
{
    m_links.m_files["NAME"] = WriteTextTable({TextEntry(kLabelJp, "Name"), TextEntry("n00", "First")});
    m_links.m_files["HELP"] = WriteTextTable({
        TextEntry("CONFIG_HELP", "line 0"),
        TextEntry("DLC_CHECK", "Checking"),
        TextEntry("CONFIG_HELP", "line 1"),
    });
    m_links.m_files["TUTORIAL"] = WriteTextTable({TextEntry("n00", "Page")});
    Bind();

    std::string expected = "prepare;build;";
    for (s32 i = 0; i < TEXT_KIND_COUNT; ++i) {
        expected += std::string(GetTextKindName(i)) + ";";
    }
    EXPECT_EQ(m_links.m_calls, expected);
    EXPECT_EQ(GetTextKindName(TEXT_KIND_COUNT), nullptr);
    EXPECT_EQ(GetTextKindName(-1), nullptr);

    EXPECT_EQ(Text(GetNameText(kLabelJp, 0)), "Name");
    EXPECT_EQ(Text(GetNameTextByKey(CalcNameHash("n00"), 0)), "First");
    EXPECT_EQ(Text(GetHelpText("DLC_CHECK", 0)), "Checking");
    EXPECT_EQ(Text(GetHelpText("CONFIG_HELP", 1)), "line 1");
    EXPECT_EQ(Text(GetHelpText("n00", 0)), "(null)");
    EXPECT_EQ(Text(GetTableText(TEXT_KIND_TUTORIAL, "n00", 0)), "Page");
    // Tables without a raw file stay unbound; indices outside 0..17 find nothing.
    EXPECT_EQ(GetTextEntryCount(TEXT_KIND_STAGE), 0);
    EXPECT_EQ(GetTableText(TEXT_KIND_STAGE, "n00", 0), nullptr);
    EXPECT_EQ(GetTableText(18, "n00", 0), nullptr);
    EXPECT_EQ(GetTableText(-1, "n00", 0), nullptr);
    EXPECT_EQ(CountTextKeyMatches(18, CalcNameHash("n00")), 0);
    EXPECT_EQ(FindTextEntryIndex(-1, CalcNameHash("n00"), 0), -1);

    ReleaseGameTexts();
    EXPECT_EQ(GetNameText(kLabelJp, 0), nullptr);
    EXPECT_EQ(GetTextEntryCount(TEXT_KIND_HELP), 0);
    EXPECT_NE(m_links.m_calls.find("release;"), std::string::npos);
}

TEST_F(GameTextTest, AddedEntriesNeedABoundTableRoomAndASoundItem)
{
    m_links.m_files["BUKI"] = WriteTextTable({});
    Bind();

    // A table that is not bound keeps its added entries out of sight.
    Add(TEXT_KIND_ARMSINFO, "ARM", "Arm");
    EXPECT_EQ(GetTableText(TEXT_KIND_ARMSINFO, "ARM", 0), nullptr);
    EXPECT_EQ(GetTextEntryCount(TEXT_KIND_ARMSINFO), 0);
    // Only tables 7 and 14 take added entries.
    m_links.m_files["NAME"] = WriteTextTable({});
    Bind();
    Add(TEXT_KIND_NAME, "X", "x");
    EXPECT_EQ(GetTextEntryCount(TEXT_KIND_NAME), 0);

    // Bad items are dropped: null, empty, too short for the record, text
    // offset past the end. An unterminated text ends with its item.
    const std::vector<u8> good = WriteTextItem(TextEntry("K", "ok"));
    AddGameTextEntry(TEXT_KIND_BUKI, nullptr, 20);
    AddGameTextEntry(TEXT_KIND_BUKI, good.data(), 0);
    AddGameTextEntry(TEXT_KIND_BUKI, good.data(), -4);
    AddGameTextEntry(TEXT_KIND_BUKI, good.data(), 11);
    AddGameTextEntry(TEXT_KIND_BUKI, good.data(), 12);  // offset 12 is the end
    EXPECT_EQ(GetTextEntryCount(TEXT_KIND_BUKI), 0);
    AddGameTextEntry(TEXT_KIND_BUKI, good.data(), 13);  // "o" without its terminator
    std::vector<u8> item = WriteTextItem(TextEntry("K", "mine"));
    AddGameTextEntry(TEXT_KIND_BUKI, item.data(), static_cast<s32>(item.size()));
    item[12] = 'X';  // the table keeps its own copy
    EXPECT_EQ(Text(GetTableText(TEXT_KIND_BUKI, "K", 0)), "o");
    EXPECT_EQ(Text(GetTableText(TEXT_KIND_BUKI, "K", 1)), "mine");

    // Beyond 512 entries, or with the pool full, entries are dropped.
    for (s32 i = 2; i < TEXT_ADDED_MAX + 5; ++i) {
        Add(TEXT_KIND_BUKI, "N", std::to_string(i));
    }
    EXPECT_EQ(GetTextEntryCount(TEXT_KIND_BUKI), TEXT_ADDED_MAX);
    EXPECT_EQ(Text(GetTableText(TEXT_KIND_BUKI, "N", TEXT_ADDED_MAX - 3)), std::to_string(TEXT_ADDED_MAX - 1));
    m_links.m_files["ARMSINFO"] = WriteTextTable({});
    Bind();
    m_links.m_uPoolLeft = good.size();  // one byte short of a copy with its terminator
    AddGameTextEntry(TEXT_KIND_ARMSINFO, good.data(), static_cast<s32>(good.size()));
    EXPECT_EQ(GetTextEntryCount(TEXT_KIND_ARMSINFO), 1);  // only the one added while unbound
    EXPECT_EQ(Text(GetTableText(TEXT_KIND_ARMSINFO, "ARM", 0)), "Arm");
}

TEST_F(GameTextTest, MalformedTablesAreRefusedOrBounded)
{
    // Records that do not fit the table: the table stays unbound.
    std::vector<u8> shortTable = WriteTextTable({TextEntry("A", "a"), TextEntry("B", "b")});
    shortTable.resize(4 + 8 + 4);
    m_links.m_files["NAME"] = shortTable;
    std::vector<u8> wrapping = WriteTextTable({TextEntry("A", "a")});
    const u32 uWrap = 0x20000001;  // x 8 wraps a 32-bit product to 8
    std::memcpy(wrapping.data(), &uWrap, 4);
    m_links.m_files["HELP"] = wrapping;
    m_links.m_files["STAGE"] = std::vector<u8>{1, 0};

    // A text offset past the end gives null for that entry only; a text
    // without a terminator ends at the end of the table.
    std::vector<u8> offsets = WriteTextTable({TextEntry("A", "a"), TextEntry("B", "b"), TextEntry("C", "tail")});
    const u32 uFar = static_cast<u32>(offsets.size());
    std::memcpy(offsets.data() + 4 + 8 * 1, &uFar, 4);
    offsets.pop_back();
    m_links.m_files["MENUTEXT"] = offsets;
    // Without room for the terminated copy, the unterminated text is null.
    std::vector<u8> noTail = WriteTextTable({TextEntry("A", "a"), TextEntry("Z", "zz")});
    noTail.pop_back();
    m_links.m_files["MEDAL"] = noTail;

    m_links.m_uPoolLeft = 5;  // "tail" + terminator fits, "zz" + terminator after it does not
    Bind();
    EXPECT_EQ(GetTextEntryCount(TEXT_KIND_NAME), 0);
    EXPECT_EQ(GetNameText("A", 0), nullptr);
    EXPECT_EQ(GetHelpText("A", 0), nullptr);
    EXPECT_EQ(GetTextEntryCount(TEXT_KIND_STAGE), 0);

    EXPECT_EQ(GetTextEntryCount(TEXT_KIND_MENUTEXT), 3);
    EXPECT_EQ(Text(GetTableText(TEXT_KIND_MENUTEXT, "A", 0)), "a");
    EXPECT_EQ(GetTableText(TEXT_KIND_MENUTEXT, "B", 0), nullptr);
    EXPECT_EQ(Text(GetTableText(TEXT_KIND_MENUTEXT, "C", 0)), "tail");
    EXPECT_EQ(Text(GetTableText(TEXT_KIND_MEDAL, "A", 0)), "a");
    EXPECT_EQ(GetTableText(TEXT_KIND_MEDAL, "Z", 0), nullptr);

    // An offset at the very end, where the terminator was cut off.
    std::vector<u8> noText = WriteTextTable({TextEntry("A", "")});
    noText.pop_back();
    m_links.m_files["MISSION"] = noText;
    m_links.m_uPoolLeft = 1 << 20;
    Bind();
    EXPECT_EQ(GetTextEntryCount(TEXT_KIND_MISSION), 1);
    EXPECT_EQ(GetTableText(TEXT_KIND_MISSION, "A", 0), nullptr);
}

TEST_F(GameTextTest, LoadRequestsReachTheLoader)
{
    CTask* pParent = reinterpret_cast<CTask*>(&m_links);
    EXPECT_TRUE(RequestGameTextLoad(pParent));
    EXPECT_EQ(m_links.m_pParent, pParent);
    m_links.m_bArchiveListed = false;
    EXPECT_FALSE(RequestGameTextLoad(pParent));

    CGameTextLinks none;  // a test without texts: nothing requested, nothing bound
    SetGameTextLinks(&none);
    EXPECT_FALSE(RequestGameTextLoad(pParent));
    EXPECT_FALSE(RequestSubtitleLoad(pParent));
    BindGameTextTables();
    EXPECT_FALSE(SetupSubtitles());
    EXPECT_EQ(GetTextEntryCount(TEXT_KIND_NAME), 0);
    EXPECT_STREQ(GetSysVoiceBankName(), "SYS_VOICEen");
    SetGameTextLinks(&m_links);
}

TEST_F(GameTextTest, BankNamesFollowTheVoiceLanguage)
{
    struct Case {
        s32 iLanguage;
        const char* pszSysVoice;
        const char* pszAdvVoice;
    };
    const Case cases[] = {{1, "SYS_VOICE", "ADV_VOICE"}, {0, "SYS_VOICEen", "ADV_VOICEen"}};
    for (const Case& c : cases) {
        SetVoiceLanguage(c.iLanguage);
        EXPECT_STREQ(GetSysVoiceBankName(), c.pszSysVoice);
        EXPECT_STREQ(GetAdvVoiceBankName(), c.pszAdvVoice);
        EXPECT_STREQ(GetSysSeBankName(), "SYSTEM");
        EXPECT_STREQ(GetAdvSeBankName(), "ADVSE");
    }
}

namespace {

// Items of the test's subtitle pack: byte ranges of the loaded buffer.
class CRangeSubtitleLinks : public CSubtitleLinks {
public:
    s32 GetItemCount(const ByteView&) override { return static_cast<s32>(m_ranges.size()); }
    ByteView GetItem(const ByteView& pack, s32 i) override { return pack.Sub(m_ranges[i].first, m_ranges[i].second); }
    s32 GetCueId(const char* pszName) override { return std::strcmp(pszName, "cue7") == 0 ? 7 : -1; }

    std::vector<std::pair<size_t, size_t>> m_ranges;
};

}  // namespace

TEST_F(GameTextTest, SubtitlesAreIndexedFromTheLoadedBuffer)
{
    CRangeSubtitleLinks subtitleLinks;
    SetSubtitleLinks(&subtitleLinks);
    ASSERT_TRUE(RequestSubtitleLoad(nullptr));
    ASSERT_EQ(m_links.m_subtitles.size(), static_cast<size_t>(SUBTITLE_BUFFER_SIZE));
    const std::vector<u8> section = WriteSubtitleSection({{"cue7", "\x82\xA0"}});
    std::memcpy(m_links.m_subtitles.data(), section.data(), section.size());
    subtitleLinks.m_ranges = {{0, section.size()}};

    // The loader reports the size when it finishes.
    *m_links.m_piSubtitleSize = static_cast<s32>(section.size());
    EXPECT_TRUE(SetupSubtitles());
    EXPECT_STREQ(FindCaption(0, 7), "\x82\xA0");

    // A reported size beyond the buffer is not trusted.
    *m_links.m_piSubtitleSize = SUBTITLE_BUFFER_SIZE + 1;
    EXPECT_FALSE(SetupSubtitles());
    EXPECT_EQ(GetSubtitleSectionCount(), 0);
    EXPECT_EQ(FindCaption(0, 7), nullptr);
    SetSubtitleLinks(nullptr);
    ClearSubtitles();
}
