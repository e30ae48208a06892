// The demo's VS scenes: the champion's after a won tournament and, for each
// fighter in its first form, the scene of a lost match are events of the
// main scenario under the names the VS flow plays, each read to its end
// with its spoken lines voiced by cues of the story's voice bank; the
// champion's label is a flag of the demo's flag table, set by playing it,
// so that the VS menu asks to save itself after later wins.
#include "scene_fixture.h"

#include <cstdio>
#include <set>
#include <string>

#include "data/flag_store.h"
#include "data/game_text.h"
#include "data/scenario_events.h"
#include "data/scenario_tables.h"
#include "tools/boot_data_writer.h"
#include "tools/demo_names.h"
#include "tools/scenario_table_writer.h"

namespace advscene {
namespace {

class VsSceneTest : public AdvSceneTest {
protected:
    void SetUp() override
    {
        AdvSceneTest::SetUp();
        // The demo's own flag table in place of the fixture's.
        ReleaseFlagTable();
        m_flags = DemoFlagTable();
        BindFlagTable(m_flags.data(), m_flags.size());
        m_events = WriteEventTable(DemoScenarioEvents());
        BindEventTable(m_events.data(), m_events.size());
        const std::vector<std::string> cues = DemoStoryVoiceCues();
        m_bank.insert(cues.begin(), cues.end());
        for (const std::string& sCue : cues) FakeServices::known.insert("*/" + sCue);
    }
    void TearDown() override
    {
        BindEventTable(nullptr, 0);
        AdvSceneTest::TearDown();
    }

    struct Played {
        s32 iResult = 0;
        std::vector<std::string> lines;   // each line shown, in order
        std::vector<std::string> voices;  // each voice cue started
    };

    // A fresh scene at the label, read as a player reads it: decide on each
    // open line once its voice has finished.
    Played Play(const std::string& sLabel)
    {
        if (m_bSceneOpen) {
            m_pScene->Term();
            m_bSceneOpen = false;
        }
        m_pScene = std::make_unique<CAdvScript>();
        FakeServices::log.clear();
        OpenWith(DemoStoryScripts(), DemoStoryTables(), sLabel.c_str());
        CAdvScript& s = *m_pScene;
        Played out;
        for (s32 i = 0; i < 6000 && out.iResult == 0; ++i) {
            const bool bPress = s.bLineOpen != 0 && (i % 40) == 0;
            if (bPress && s.IsVoiceActive()) s.pVoiceCb->OnStop();
            out.iResult = Frame(bPress ? PAD_DECIDE : 0u);
            UpdateFade(1.0f);
            const char* pszText = s.cUi.GetMessageText();
            if (s.bLineOpen != 0 && pszText != nullptr && (out.lines.empty() || out.lines.back() != pszText)) {
                out.lines.push_back(pszText);
            }
        }
        const std::string sVoice = std::string("voice ") + GetAdvVoiceBankName() + "/";
        for (const std::string& sEntry : FakeServices::log) {
            if (sEntry.rfind(sVoice, 0) == 0) out.voices.push_back(sEntry.substr(sVoice.size()));
        }
        return out;
    }

    std::vector<u8> m_events;
    std::set<std::string> m_bank;
};

TEST_F(VsSceneTest, TheChampionsSceneIsThreeVoicedLinesAndMarksItselfSeen)
{
    const EventData* pEvent = FindEvent("adv401");
    ASSERT_NE(pEvent, nullptr) << "the VS flow plays the champion's scene by this name";
    EXPECT_EQ(pEvent->iScriptFile, 0) << "the main scenario";
    ASSERT_TRUE(IsFlagDefined("adv401"));
    EXPECT_EQ(GetFlagValue("adv401"), 0);

    const Played p = Play("adv401");
    EXPECT_EQ(p.iResult, ADV_UPDATE_ENDED);
    EXPECT_EQ(p.lines.size(), 3u);
    ASSERT_EQ(p.voices.size(), 3u) << "one voice a line";
    for (const std::string& sCue : p.voices) EXPECT_EQ(m_bank.count(sCue), 1u) << sCue << " is not in the voice bank";
    EXPECT_EQ(GetFlagValue("adv401"), 1) << "seen: the next win asks to save on the VS menu";
}

// Fighters 0..9 each have a lost match's scene that names them; Mia's
// word after it (her own when she is the one beaten) and Lina's answer are
// spoken.
TEST_F(VsSceneTest, EachFirstFormFighterHasALostMatchSceneNamingIt)
{
    for (s32 f = 0; f < 10; ++f) {
        char szLabel[32];
        std::snprintf(szLabel, sizeof(szLabel), "adv505_n%02d_01", static_cast<int>(f));
        SCOPED_TRACE(szLabel);
        const EventData* pEvent = FindEvent(szLabel);
        ASSERT_NE(pEvent, nullptr);
        EXPECT_EQ(pEvent->iScriptFile, 0);

        const Played p = Play(szLabel);
        EXPECT_EQ(p.iResult, ADV_UPDATE_ENDED);
        ASSERT_EQ(p.lines.size(), 3u);
        EXPECT_NE(p.lines[0].find(kDemoCharacterNames[f]), std::string::npos) << p.lines[0];
        ASSERT_EQ(p.voices.size(), 2u) << "the narration is silent, the twins' lines are spoken";
        for (const std::string& sCue : p.voices) EXPECT_EQ(m_bank.count(sCue), 1u) << sCue;
        EXPECT_EQ(p.voices[0], f == 1 ? "mia_017" : "mia_016");
        EXPECT_EQ(p.voices[1], "lina_009");
    }
}

// Each voice cue is in the bank once: the lost matches share their lines.
TEST_F(VsSceneTest, TheVoiceBankNamesEachCueOnce)
{
    const std::vector<std::string> cues = DemoStoryVoiceCues();
    EXPECT_EQ(m_bank.size(), cues.size());
    EXPECT_EQ(DemoStoryVoiceSeconds().size(), cues.size());
}

}  // namespace
}  // namespace advscene
