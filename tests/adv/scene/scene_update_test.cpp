// The scene's frame: modes, the backlog, jingles, pauses, chapter titles,
// the backlog store, still backgrounds and the voice of a line.
#include "scene_fixture.h"

#include <set>
#include <string>

#include "data/game_text.h"

namespace advscene {
namespace {

using SceneUpdateTest = AdvSceneTest;

// A voice cue as the fakes log it: the story voice bank of the language.
std::string V(const char* pszCue) { return std::string("voice ") + GetAdvVoiceBankName() + "/" + pszCue; }

TEST_F(SceneUpdateTest, ModesAreExclusive)
{
    Open({"{C6:1000}"});
    CAdvScript& s = *m_pScene;
    struct Step {
        u32 uPad;
        u8 bAuto, bSkip, bReadSkip;
    };
    const Step steps[] = {
        {0x02, 1, 0, 0}, {0x800, 0, 1, 0}, {0x40, 0, 0, 1}, {0x80, 1, 0, 0}, {0x80, 0, 0, 0}, {0x40, 0, 0, 1},
        {ADV_PAD_CANCEL, 0, 0, 0},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.uPad);
        Frame(st.uPad);
        EXPECT_EQ(s.bAuto, st.bAuto);
        EXPECT_EQ(s.bSkip, st.bSkip);
        EXPECT_EQ(s.bReadSkip, st.bReadSkip);
    }
    // The remembered modes follow.
    EXPECT_EQ(GetRememberedReadSkip(), 0);
}

TEST_F(SceneUpdateTest, BacklogRefusesAnEmptyStoreAndAPlayingVoiceAndOpensOtherwise)
{
    Open({"{C6:1000}"});
    CAdvScript& s = *m_pScene;
    Frame(ADV_PAD_BACKLOG);
    EXPECT_EQ(FakeServices::Count("cancel"), 1);
    EXPECT_NE(s.nState, ADV_STATE_BACKLOG);

    advui::AdvUiTest::AddBacklog(2);
    s.bVoiceBusy = 1;
    s.aVoiceCb[0].nVoice = 3;
    s.pVoiceCb = &s.aVoiceCb[0];
    Frame(ADV_PAD_BACKLOG);
    EXPECT_NE(s.nState, ADV_STATE_BACKLOG);
    EXPECT_EQ(FakeServices::Count("decide"), 0);

    s.aVoiceCb[0].OnStop();
    Frame();  // the voice has finished
    EXPECT_EQ(s.bVoiceBusy, 0);
    Frame(ADV_PAD_BACKLOG);
    EXPECT_EQ(s.nState, ADV_STATE_BACKLOG);
    EXPECT_EQ(FakeServices::Count("decide"), 1);
}

TEST_F(SceneUpdateTest, JingleDelaysTheEndButJin01DoesNot)
{
    for (const char* cue : {"jin02", "jin01"}) {
        SCOPED_TRACE(cue);
        FakeServices::known = {std::string("BGM/") + cue};
        Open({std::string("{C33:") + cue + "}"});
        CAdvScript& s = *m_pScene;
        const bool bJingle = std::string(cue) != "jin01";
        s32 r = 0;
        for (s32 i = 0; i < 30 && r == 0; ++i) r = Frame();
        EXPECT_EQ(r, bJingle ? 0 : ADV_UPDATE_ENDED);
        if (bJingle) {
            s.aBgmReq[0].cCallback.OnStop();  // played out
            EXPECT_EQ(RunUntilResult(5), ADV_UPDATE_ENDED);
        }
        s.Term();
        m_bSceneOpen = false;
    }
}

TEST_F(SceneUpdateTest, PauseHoldsNineFramesOneOfThemBlank)
{
    Open({"{C35:1}{C28:Met:ON}"});
    CAdvScript& s = *m_pScene;
    s32 iHeld = 0, iBlank = 0;
    for (s32 i = 0; i < 40 && GetFlagValue("Met") == 0; ++i) {
        const s32 iBefore = s.nState;
        Frame();
        iHeld += (iBefore >= ADV_STATE_PAUSE && iBefore <= ADV_STATE_PAUSE_END) ? 1 : 0;
        iBlank += s.nState == ADV_STATE_PAUSE_BLANK ? 1 : 0;
    }
    EXPECT_EQ(GetFlagValue("Met"), 1);
    EXPECT_EQ(iHeld, 9);
    EXPECT_EQ(iBlank, 1);
}

TEST_F(SceneUpdateTest, ChapterLasts180FramesOrEndsWithItsVoice)
{
    struct Case {
        const char* pszBody;
        s32 iFramesInTitle;
    };
    // Without a voice the title holds 181 frames (its count must exceed 180);
    // a voice asked for in the title's first batch ends it on the frame after.
    const Case cases[] = {{"{C36:1}{C28:Met:ON}", 181}, {"{C36:1}{C34:chv}{C28:Met:ON}", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszBody);
        FakeServices::known = {"*/chv"};
        Open({c.pszBody});
        CAdvScript& s = *m_pScene;
        s32 iInTitle = 0;
        bool bVoiceHeld = false;
        for (s32 i = 0; i < 400 && s.nState != ADV_STATE_CHAPTER_CLOSE; ++i) {
            Frame();
            iInTitle += s.nState == ADV_STATE_CHAPTER ? 1 : 0;
            if (s.nState == ADV_STATE_CHAPTER_VOICE && s.IsVoiceActive()) {
                bVoiceHeld = true;
                s.pVoiceCb->OnStop();  // the voice ends
            }
        }
        EXPECT_EQ(s.nState, ADV_STATE_CHAPTER_CLOSE);
        EXPECT_EQ(iInTitle, c.iFramesInTitle);
        EXPECT_EQ(bVoiceHeld, c.iFramesInTitle == 2);
        s.Term();
        m_bSceneOpen = false;
    }
}

TEST_F(SceneUpdateTest, BacklogKeepsTheLast100Lines)
{
    Open({"{C6:1000}"});
    advui::AdvUiTest::AddBacklog(100);
    m_pScene->PushBackLog();
    EXPECT_EQ(GetBacklogCount(), 100);
    EXPECT_STREQ(GetBacklogEntry(0)->szText, "line 1");
    EXPECT_STREQ(GetBacklogEntry(98)->szText, "line 99");
    SetBacklogCount(3);
    m_pScene->PushBackLog();
    EXPECT_EQ(GetBacklogCount(), 4);
    EXPECT_STREQ(GetBacklogEntry(2)->szText, "line 3");
}

TEST_F(SceneUpdateTest, StillBackgroundDoesNotHangTheScene)
{
    Open({"{C24:StillA}{C6:0}{C28:Met:ON}"});
    EXPECT_EQ(RunUntilResult(60), ADV_UPDATE_ENDED);
    EXPECT_EQ(GetFlagValue("Met"), 1);
    EXPECT_EQ(m_pScene->bBgReq, 0);
}

TEST_F(SceneUpdateTest, LineVoicePlaysAndSkipDropsIt)
{
    FakeServices::known = {"*/v1", "*/v2"};
    Open({"{C3:Mia:Mia:Hello:v1:0}{C3:Rook:Rook:Bye:v2:1}"});
    CAdvScript& s = *m_pScene;
    for (s32 i = 0; i < 10 && FakeServices::Count(V("v1")) == 0; ++i) Frame();
    EXPECT_EQ(FakeServices::Count(V("v1")), 1);
    EXPECT_TRUE(s.IsVoiceActive());
    EXPECT_EQ(s.bVoiceBusy, 1);
    EXPECT_EQ(s.nShownLineId, 0);
    // With skip on, the next line's voice is never started and the scene ends.
    Frame(ADV_PAD_SKIP);
    EXPECT_EQ(s.bSkip, 1);
    EXPECT_EQ(RunUntilResult(300), ADV_UPDATE_ENDED);
    EXPECT_EQ(FakeServices::Count(V("v2")), 0);
    EXPECT_GE(GetBacklogCount(), 1);
}

}  // namespace
}  // namespace advscene

namespace advscene {
namespace {

// The demo story without its pictures and portrait: the lines the reader
// sees follow the flag the script set, and the scene jumps to its epilogue.
TEST_F(SceneUpdateTest, DemoStoryTakesTheBranchOnTheFlagItSet)
{
    ASSERT_TRUE(m_flags.size() > 0);
    OpenWith(DemoStoryScripts(), DemoStoryTables(), DEMO_STORY_LABEL);
    CAdvScript& s = *m_pScene;
    std::vector<std::string> lines;
    s32 r = 0;
    for (s32 i = 0; i < 3000 && r == 0; ++i) {
        const bool bPress = s.bLineOpen != 0 && (i % 2) == 0;
        r = Frame(bPress ? PAD_DECIDE : 0u);
        // The global fade (the script's cross-fade) moves on in the system
        // task's post-update.
        UpdateFade(1.0f);
        const char* pszText = s.cUi.GetMessageText();
        if (s.bLineOpen != 0 && pszText != nullptr && (lines.empty() || lines.back() != pszText)) {
            lines.push_back(pszText);
        }
    }
    // The scene ends by jumping to its epilogue.
    EXPECT_EQ(r, ADV_UPDATE_JUMP);
    EXPECT_STREQ(s.szCurLabel, "adv000_2");
    EXPECT_EQ(GetFlagValue("Met"), 1);
    EXPECT_EQ(lines, (std::vector<std::string>{"Welcome to the village, traveller.", "Wait, I know your face. Have we met?",
                                               "That house by the road is mine.",
                                               "Follow the road over the \acffd700ffgreen hills\ar to reach the town.",
                                               "The neighbours have come to see who you are.",
                                               "The afternoon goes by in talk.",
                                               "Evening already. Do you hear the bells?",
                                               "Thunder! A storm is coming in from the hills.", "Come inside before the rain starts."}));
    EXPECT_EQ(GetBacklogCount(), 9);
}

}  // namespace
}  // namespace advscene

namespace advscene {
namespace {

// The demo story's second line ("Wait, I know your face") is a surprise:
// held open well past the last of its timed face changes, Mia's face shows
// no more than one expression besides the plain one, and never the angry
// face with its tears and marks (model 0's expression 26).
TEST_F(SceneUpdateTest, DemoStorySecondLineShowsOneFeeling)
{
    OpenWith(DemoStoryScripts(), DemoStoryTables(), DEMO_STORY_LABEL);
    CAdvScript& s = *m_pScene;
    const std::string kLine = "Wait, I know your face. Have we met?";
    std::set<s32> seen;
    s32 nHeld = 0;
    bool bPassed = false;
    for (s32 i = 0; i < 3000 && !bPassed; ++i) {
        const char* pszText = s.cUi.GetMessageText();
        const bool bOnLine = s.bLineOpen != 0 && pszText != nullptr && kLine == pszText;
        if (bOnLine) {
            ++nHeld;
            for (const AdvCharSlot& slot : s.aCharSlot) {
                if (slot.bShown != 0) {
                    seen.insert(slot.nExpression);
                }
            }
        }
        bPassed = nHeld > 0 && !bOnLine;
        // Other lines are read at once; this one is held for 600 frames.
        const bool bPress = s.bLineOpen != 0 && (i % 2) == 0 && (!bOnLine || nHeld > 600);
        Frame(bPress ? PAD_DECIDE : 0u);
        UpdateFade(1.0f);
    }
    ASSERT_GT(nHeld, 600) << "the line was shown and held";
    seen.erase(0);
    EXPECT_LE(seen.size(), 1u);
    EXPECT_EQ(seen.count(26), 0u) << "the angry face (tears and marks) on a line of surprise";
}

// The demo story's epilogue: the still, the twins on stage together in one
// depth band, the festival's banner while they talk, and the answer the
// flag set by the first part of the story picks.
TEST_F(SceneUpdateTest, DemoEpilogueShowsTheStillTheTwinsAndTheBannerAndTakesTheAnswerOfTheFlag)
{
    for (const s32 bMet : {1, 0}) {
        if (m_bSceneOpen) {
            m_pScene->Term();
            m_pScene = std::make_unique<CAdvScript>();
            m_bSceneOpen = false;
        }
        SetFlag("Met", bMet);
        OpenWith(DemoStoryScripts(), DemoStoryTables(), "adv000_2");
        CAdvScript& s = *m_pScene;
        std::vector<std::string> lines;
        bool bStill = false, bBoth = false, bLiveWithBoth = false;
        s32 r = 0;
        for (s32 i = 0; i < 4000 && r == 0; ++i) {
            const bool bPress = s.bLineOpen != 0 && (i % 2) == 0;
            r = Frame(bPress ? PAD_DECIDE : 0u);
            UpdateFade(1.0f);
            bStill = bStill || s.nCurStill == 1;
            const bool bTwo = s.aCharSlot[0].bShown != 0 && s.aCharSlot[1].bShown != 0;
            bBoth = bBoth || bTwo;
            bLiveWithBoth = bLiveWithBoth || (bTwo && s.bLive != 0);
            const char* pszText = s.cUi.GetMessageText();
            if (s.bLineOpen != 0 && pszText != nullptr && (lines.empty() || lines.back() != pszText)) {
                lines.push_back(pszText);
            }
        }
        EXPECT_EQ(r, ADV_UPDATE_ENDED) << bMet;
        EXPECT_TRUE(bStill) << "the room's view of the hills, row 1 of the still table";
        EXPECT_TRUE(bBoth) << "Mia and Lina on stage at once";
        EXPECT_TRUE(bLiveWithBoth) << "the banner over the two";
        EXPECT_EQ(s.bLive, 0) << "the banner is taken down before the end";
        std::vector<std::string> expected = {"One more thing. The quest board is in the town.",
                                             "Mia! There you are. And this must be our traveller.",
                                             "My sister Lina. She runs the stall at the festival.",
                                             "The harvest festival is tonight. You will come, won't you?"};
        expected.push_back(bMet != 0 ? "Good. Then we will see you in the square."
                                     : "Oh. Next time, then. The bells will ring for a week.");
        EXPECT_EQ(lines, expected) << bMet;
    }
}

TEST_F(SceneUpdateTest, AtMostEightCharacterRecordsAndRequestsForOthersAreDropped)
{
    Open({"{C6:1000}"});
    CAdvScript& s = *m_pScene;
    s.Reset();
    for (s32 i = 0; i < 10; ++i) s.AddCharaAsset(i, 0, 0);
    EXPECT_EQ(s.CreateCharacters(), ADV_MAX_CHARACTERS);
    EXPECT_EQ(s.FindCharacter(7, 0), 7);
    EXPECT_EQ(s.FindCharacter(8, 0), -1);
    // A request for row 9 finds no record: the slot is not shown.
    adv_script::CharaRequest& r = s.aCharaReq[0];
    r = adv_script::CharaRequest{9, 0, 0, 12, 0, 0, 10, 9, 1};
    Frame();
    EXPECT_EQ(s.aCharSlot[9].bShown, 0);
    EXPECT_EQ(s.GetCharaRequestCount(), 0);
}

}  // namespace
}  // namespace advscene
