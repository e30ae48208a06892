// The demo's news: every report the news list offers a character is an
// event of the scenario table in the news scenario, and its label plays in
// the news window to its end, each line voiced by a cue of the story's
// voice bank.
#include "scene_fixture.h"

#include <cstdio>
#include <set>
#include <string>

#include "data/game_text.h"
#include "data/scenario_events.h"
#include "data/scenario_tables.h"
#include "menu/game_news_top.h"
#include "tools/boot_data_writer.h"
#include "tools/news_package_writer.h"
#include "tools/scenario_table_writer.h"

namespace advscene {
namespace {

constexpr s16 kNewsScenario = 2;  // the "NEWS" scenario kind

class NewsSceneTest : public AdvSceneTest {
protected:
    void TearDown() override
    {
        BindEventTable(nullptr, 0);
        AdvSceneTest::TearDown();
    }

    // A fresh scene in news mode at the label, as the scene task opens a
    // news scenario: news mode before the packs.
    void OpenNews(const std::string& sLabel)
    {
        if (m_bSceneOpen) {
            m_pScene->Term();
            m_bSceneOpen = false;
        }
        m_pScene = std::make_unique<CAdvScript>();
        CAdvScript& s = *m_pScene;
        s.Init();
        m_bSceneOpen = true;
        s.bNewsMode = 1;
        s.cUi.SetNewsMode(true);
        LoadPacks(s, DemoNewsScripts(), DemoStoryTables());
        s.SetupScenario();
        s.StartAtLabel(sLabel.c_str(), false, false);
        s.Reset();
        s.CreateCharacters();
        s.CreateBackgrounds();
        s.CreateMobs();
    }

    std::vector<u8> m_events;
};

TEST_F(NewsSceneTest, EveryTitleTheListOffersIsANewsSceneThatPlaysItsVoicedLines)
{
    m_events = WriteEventTable(DemoScenarioEvents());
    BindEventTable(m_events.data(), m_events.size());
    const std::vector<std::string> cues = DemoStoryVoiceCues();
    const std::set<std::string> bank(cues.begin(), cues.end());
    for (const std::string& sCue : cues) FakeServices::known.insert("*/" + sCue);
    const std::string sVoice = std::string("voice ") + GetAdvVoiceBankName() + "/";

    s32 nOffered = 0;
    for (s32 g = 0; g < NEWS_GRID; ++g) {
        const std::vector<std::string> titles = DemoNewsTitles(g);
        for (size_t r = 0; r < titles.size(); ++r) {
            char szLabel[32];
            std::snprintf(szLabel, sizeof(szLabel), "adv507_n%02d_%02d", static_cast<int>(NewsGridToChara(g)),
                          static_cast<int>(r));
            SCOPED_TRACE(std::string(szLabel) + " \"" + titles[r] + "\"");
            ++nOffered;
            const EventData* pEvent = FindEvent(szLabel);
            ASSERT_NE(pEvent, nullptr) << "the list offers a title the scenario table has no event for";
            EXPECT_EQ(pEvent->iScriptFile, kNewsScenario);

            FakeServices::log.clear();
            OpenNews(szLabel);
            CAdvScript& s = *m_pScene;
            std::vector<std::string> lines;
            s32 iResult = 0;
            // Each line read as a player reads it: its voice has finished
            // when decide goes on to the next.
            for (s32 i = 0; i < 6000 && iResult == 0; ++i) {
                const bool bPress = s.bLineOpen != 0 && (i % 40) == 0;
                if (bPress && s.IsVoiceActive()) s.pVoiceCb->OnStop();
                iResult = Frame(bPress ? PAD_DECIDE : 0u);
                UpdateFade(1.0f);
                const char* pszText = s.cUi.GetMessageText();
                if (s.bLineOpen != 0 && pszText != nullptr && (lines.empty() || lines.back() != pszText)) {
                    lines.push_back(pszText);
                }
            }
            EXPECT_EQ(iResult, ADV_UPDATE_ENDED);
            EXPECT_GE(lines.size(), 2u);
            EXPECT_LE(lines.size(), 4u);
            std::vector<std::string> voiced;
            for (const std::string& sEntry : FakeServices::log) {
                if (sEntry.rfind(sVoice, 0) == 0) voiced.push_back(sEntry.substr(sVoice.size()));
            }
            EXPECT_EQ(voiced.size(), lines.size()) << "one voice a line";
            for (const std::string& sCue : voiced) {
                EXPECT_EQ(sCue.rfind("news_", 0), 0u) << sCue << ": read in the news' own voice";
                EXPECT_EQ(bank.count(sCue), 1u) << sCue << " is not in the voice bank";
            }
        }
    }
    // Three titles each for Aster, Mia, Rook and Ivy.
    EXPECT_EQ(nOffered, 12);
}

}  // namespace
}  // namespace advscene
