#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "data/subtitle_table.h"
#include "tools/text_table_writer.h"

namespace {

// A pack whose items are separate buffers (the pack image itself is only a
// token here), and a cue list in place of the sound bank.
class CTestSubtitleLinks : public CSubtitleLinks {
public:
    s32 GetItemCount(const ByteView&) override { return static_cast<s32>(m_items.size()); }
    ByteView GetItem(const ByteView&, s32 i) override
    {
        return i >= 0 && i < static_cast<s32>(m_items.size()) ? ByteView(m_items[i].data(), m_items[i].size())
                                                              : ByteView();
    }
    s32 GetCueId(const char* pszName) override
    {
        auto it = m_cues.find(pszName);
        return it == m_cues.end() ? -1 : it->second;
    }

    std::vector<std::vector<u8>> m_items;
    std::map<std::string, s32> m_cues;
};

class SubtitleTableTest : public testing::Test {
protected:
    void SetUp() override
    {
        SetSubtitleLinks(&m_links);
        m_links.m_cues = {{"v_a", 3}, {"v_b", 4}, {"\x83\x7B", 5}};
    }
    void TearDown() override
    {
        ClearSubtitles();
        SetSubtitleLinks(nullptr);
    }
    void Build() { BuildSubtitles(ByteView(m_pack, sizeof(m_pack))); }

    CTestSubtitleLinks m_links;
    const u8 m_pack[4] = {};
};

}  // namespace

TEST_F(SubtitleTableTest, CaptionsAreFoundByCueId)
{
    m_links.m_items.push_back(WriteSubtitleSection({
        {"", "no name"},
        {"v_a", "first"},
        {"v_b", "\x82\xA0\x82\xA2"},
        {"v_a", "second"},
        {"\x83\x7B", ""},
        {"unknown", "never"},
    }));
    m_links.m_items.push_back(WriteSubtitleSection({{"v_b", "other section"}}));
    Build();
    ASSERT_EQ(GetSubtitleSectionCount(), 2);

    struct Case {
        s32 iSection;
        s32 iCue;
        const char* pszCaption;
    };
    const Case cases[] = {
        {0, 3, "first"},  // two entries naming the cue: the first one
        {0, 4, "\x82\xA0\x82\xA2"},
        {0, 5, ""},       // an empty caption is found; the widget refuses it
        {1, 4, "other section"},
        {1, 3, nullptr},
        {0, -1, nullptr},
        {0, 9, nullptr},
        {2, 4, nullptr},
        {-1, 4, nullptr},
    };
    for (const Case& c : cases) {
        const char* pszFound = FindCaption(c.iSection, c.iCue);
        if (c.pszCaption == nullptr) {
            EXPECT_EQ(pszFound, nullptr) << c.iSection << "/" << c.iCue;
        } else {
            EXPECT_STREQ(pszFound, c.pszCaption) << c.iSection << "/" << c.iCue;
        }
    }

    ClearSubtitles();
    EXPECT_EQ(GetSubtitleSectionCount(), 0);
    EXPECT_EQ(FindCaption(0, 3), nullptr);
}

TEST_F(SubtitleTableTest, AtMost48SectionsAreIndexed)
{
    for (s32 i = 0; i < 50; ++i) {
        m_links.m_items.push_back(WriteSubtitleSection({{"v_a", "s" + std::to_string(i)}}));
    }
    Build();
    EXPECT_EQ(GetSubtitleSectionCount(), SUBTITLE_SECTION_MAX);
    EXPECT_STREQ(FindCaption(47, 3), "s47");
    EXPECT_EQ(FindCaption(48, 3), nullptr);

    BuildSubtitles(ByteView());  // nothing loaded: no sections
    EXPECT_EQ(GetSubtitleSectionCount(), 0);
}

TEST_F(SubtitleTableTest, DamagedSectionsKeepTheirPlaceButAnswerNothingOutsideTheirBytes)
{
    // 0: entries do not fit the item; 1: a missing item; 2: the count wraps a
    // 32-bit product; 3: offsets outside the item and an unterminated caption.
    std::vector<u8> cut = WriteSubtitleSection({{"v_a", "a"}, {"v_b", "b"}});
    cut.resize(4 + 8);
    std::vector<u8> wrap = WriteSubtitleSection({{"v_a", "a"}});
    const u32 uWrap = 0x20000001;
    std::memcpy(wrap.data(), &uWrap, 4);
    std::vector<u8> offsets =
        WriteSubtitleSection({{"v_a", "a"}, {"v_a", "second"}, {"v_b", "bb"}, {"\x83\x7B", "cc"}});
    const s32 iFar = static_cast<s32>(offsets.size()) + 100;
    std::memcpy(offsets.data() + 4, &iFar, 4);           // entry 0's name
    std::memcpy(offsets.data() + 4 + 16 + 4, &iFar, 4);  // entry 2's caption
    offsets.pop_back();                                  // entry 3's caption loses its terminator
    m_links.m_items = {cut, {}, wrap, offsets, WriteSubtitleSection({{"v_a", "fine"}})};
    Build();

    ASSERT_EQ(GetSubtitleSectionCount(), 5);
    EXPECT_EQ(FindCaption(0, 3), nullptr);
    EXPECT_EQ(FindCaption(1, 3), nullptr);
    EXPECT_EQ(FindCaption(2, 3), nullptr);
    EXPECT_STREQ(FindCaption(3, 3), "second");
    EXPECT_EQ(FindCaption(3, 4), nullptr);
    EXPECT_EQ(FindCaption(3, 5), nullptr);
    EXPECT_STREQ(FindCaption(4, 3), "fine");
}
