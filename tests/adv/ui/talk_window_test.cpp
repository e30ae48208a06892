// The talk window: the reveal at each message speed and frame step, the
// decide, auto, skip and read-skip rules, the name plate's picture, and the
// bounded copy of long script lines.
#include "advui_fixture.h"

#include <cstring>
#include <memory>

#include "adv/cgamescript.h"
#include "adv/message_text.h"
#include "graphics/kmd/cmodelinst.h"
#include "system/name_hash.h"

namespace advui {
namespace {

using TalkWindow = AdvUiTest;

// Builds one talk window from the story package for each test. A test queues a line with the
// SetPending calls, and the next Step commits it. From then on each frame counts fRevealTimer down
// and reveals a glyph when it drops below zero. A timer that stays negative means the reveal is
// over. HandleInput answers -1 while the line must stay up and 0 once it is finished, so the tests
// call it between steps and read the result with the state, the glyph count and the cursor.
class TalkLine : public AdvUiTest {
protected:
    void SetUp() override
    {
        AdvUiTest::SetUp();
        m_pPack = StoryPack();
        ASSERT_NE(m_pPack, nullptr);
        m_Talk.Reset();
        m_Talk.Build(m_pPack, "TALK");
        ASSERT_NE(m_Talk.GetModelInst(0), nullptr);
    }
    void TearDown() override
    {
        // The window goes first because its overrides point at textures of the package it was
        // built from.
        m_Talk.Release();
        AdvUiTest::TearDown();
    }
    // Hands over a line and runs frames until the window loops.
    void ShowLine(const char* pszText, f32 fInterval = 7.0f)
    {
        m_Talk.SetTextSpeed(fInterval);
        m_Talk.SetPendingText(pszText);
        Step(&m_Talk);  // commits
        // A fatal assertion leaves only this helper, so the calling test runs on after a failure
        // here. At the default interval of 7 a line of ten glyphs is still being revealed when the
        // window becomes idle.
        ASSERT_TRUE(StepUntil(&m_Talk, [&] { return m_Talk.IsIdle(); }));
    }
    s32 Input(u32 uTrigger = 0) { return m_Talk.HandleInput(0, uTrigger, 0, nullptr); }
    bool CursorShown() { return m_Talk.GetCursorUi().IsInOrLoop(); }

    CatAssetInfo* m_pPack = nullptr;
    CAdvTalkUi m_Talk;
};

// Frames from the hand-over to each new glyph, at one frame per frame.
std::vector<s32> RevealFrames(CAdvTalkUi* pTalk, const char* pszText)
{
    pTalk->SetPendingText(pszText);
    std::vector<s32> frames;
    s32 iLast = 0;
    // Frame 1 is the committing one. The loop stops at three changes of the glyph count. A line
    // shown whole changes it just once, so that case runs all 200 frames and returns a single
    // entry.
    for (s32 f = 1; f <= 200 && frames.size() < 3; ++f) {
        pTalk->Update(1.0f);
        pTalk->Calc();
        if (pTalk->GetMessage().nRevealed != iLast) {
            iLast = pTalk->GetMessage().nRevealed;
            frames.push_back(f);
        }
    }
    return frames;
}

TEST_F(TalkWindow, MessageSpeedsRevealEveryEightFourAndTwoFramesAndSpeedThreeShowsTheLineAfterTwo)
{
    struct Case {
        s32 iSpeed;
        f32 fInterval;
        std::vector<s32> frames;  // first three reveals, counted from the committing frame
    };
    // A glyph takes its interval plus one frame, because the timer has to pass zero. With 7 set on
    // frame 1, it reads 0 on frame 8 and -1 on frame 9, which gives 9, 17, 25. Speeds 2 and 3
    // share the interval of 1, and at speed 3 the first expiry shows everything.
    const Case cases[] = {
        {0, 7.0f, {9, 17, 25}},
        {1, 3.0f, {5, 9, 13}},
        {2, 1.0f, {3, 5, 7}},
        {3, 1.0f, {3}},
    };
    for (const Case& c : cases) {
        // The speed is set before the set is built, since the interval is read back right after
        // the build, with no line handed over.
        SetMessageSpeed(c.iSpeed);
        auto pSet = std::make_unique<CAdvUiSet>();
        BuildSet(pSet.get());
        CAdvTalkUi& talk = pSet->GetTalkUi();
        EXPECT_EQ(talk.GetMessage().fRevealInterval, c.fInterval) << "speed " << c.iSpeed;
        const std::vector<s32> frames = RevealFrames(&talk, "ABCDEFGHIJ");
        EXPECT_EQ(frames, c.frames) << "speed " << c.iSpeed;
        EXPECT_EQ(talk.GetMessage().nGlyphs, 10);
        if (c.iSpeed == 3) {
            EXPECT_EQ(talk.GetMessage().nRevealed, 10) << "the whole line at once";
            EXPECT_LT(talk.GetMessage().fRevealTimer, 0.0f);
        }
        pSet->Release();
    }
}

TEST_F(TalkLine, AFrameStepOfThreeRevealsOneGlyphNotThree)
{
    m_Talk.SetTextSpeed(7.0f);
    m_Talk.SetPendingText("ABCDEFGHIJ");
    Step(&m_Talk);  // commits
    // The step is raised only after the commit, so the countdown starts from the full 7.
    SetElapsedFrames(3.0f);
    Step(&m_Talk, 2);  // 7 -> 4 -> 1
    EXPECT_EQ(m_Talk.GetMessage().nRevealed, 0);
    Step(&m_Talk);  // 1 -> -2
    EXPECT_EQ(m_Talk.GetMessage().nRevealed, 1);
    // Carrying the -2 over would leave 5 here.
    EXPECT_EQ(m_Talk.GetMessage().fRevealTimer, 7.0f) << "no carry of the overshoot";
    EXPECT_FALSE(CursorShown());
}

TEST_F(TalkLine, TheFirstDecideFinishesTheRevealAndTheSecondTheLine)
{
    m_Talk.SetTextSpeed(7.0f);
    m_Talk.SetPendingText("ABCDEFGHIJ");
    Step(&m_Talk);
    ASSERT_TRUE(m_Talk.IsState(ADV_TALK_IN));
    EXPECT_EQ(Input(PAD_DECIDE), -1) << "no input while the window comes in";
    EXPECT_GE(m_Talk.GetMessage().fRevealTimer, 0.0f);
    ASSERT_TRUE(StepUntil(&m_Talk, [&] { return m_Talk.IsIdle(); }));
    // The reveal must still be running, or the first decide below would end the line instead of
    // the reveal.
    ASSERT_LT(m_Talk.GetMessage().nRevealed, 10);

    EXPECT_EQ(Input(0), -1);
    EXPECT_EQ(Input(PAD_DECIDE), -1);
    // No Step lies between the press and these checks: the same call ends the reveal and brings up
    // the cursor.
    EXPECT_LT(m_Talk.GetMessage().fRevealTimer, 0.0f);
    EXPECT_TRUE(CursorShown());
    EXPECT_EQ(Input(0), -1) << "the line waits for the reader";
    EXPECT_EQ(Input(PAD_DECIDE), 0);
    EXPECT_TRUE(m_Talk.GetCursorUi().IsState(UI_STATE_OUT));
}

TEST_F(TalkLine, AutoWaitsTheRateTimesFourSecondsPlusOneWhileNoVoiceSounds)
{
    SetAutoWait(50);  // 0.5 x 240 + 60 = 180 frames
    KORVEX::ISoundPlaybackCallback voice;
    m_Talk.SetAuto(true);
    m_Talk.SetVoiceCallback(&voice);
    m_Talk.SetVoiceHandle(7);
    // The callback carries the same number as the window's handle, so the voice counts as sounding
    // until OnStop.
    voice.nVoice = 7;
    ShowLine("AB", 0.0f);
    // Starting from a looping cursor keeps the frames of the reveal and of the cursor's entry out
    // of the exact count below.
    ASSERT_TRUE(StepUntil(&m_Talk, [&] { return m_Talk.GetCursorUi().IsLooping(); }));

    for (s32 i = 0; i < 50; ++i) {
        ASSERT_EQ(Input(), -1);
        Step(&m_Talk);
    }
    EXPECT_EQ(m_Talk.GetMessage().fAutoWait, 0.0f) << "frames of the voice do not count";
    voice.OnStop();
    s32 iCalls = 0;
    s32 r = -1;
    // The call that returns 0 is counted too, so the 180th call is the one that advances. The
    // bound of 400 ends the loop if auto never does.
    while (r != 0 && iCalls < 400) {
        r = Input();
        ++iCalls;
        Step(&m_Talk);
    }
    EXPECT_EQ(iCalls, 180);

    // A new line starts the count again.
    m_Talk.SetPendingText("CD");
    // No frame runs after the hand-over, so the count is zero even before the new line is
    // committed.
    EXPECT_EQ(m_Talk.GetMessage().fAutoWait, 0.0f);
}

TEST_F(TalkLine, AutoNeverAdvancesAVoiceWithoutCallback)
{
    m_Talk.SetAuto(true);
    // With a handle but no callback, nothing tells the window that the voice has ended, so auto
    // holds the line.
    m_Talk.SetVoiceHandle(3);
    ShowLine("AB", 0.0f);
    ASSERT_TRUE(StepUntil(&m_Talk, [&] { return m_Talk.GetCursorUi().IsLooping(); }));
    for (s32 i = 0; i < 400; ++i) {
        ASSERT_EQ(Input(), -1) << i;
        Step(&m_Talk);
    }
    m_Talk.SetVoiceHandle(-1);
    // A rate of 0 leaves only the fixed part: 0 x 240 + 60 = 60 frames.
    SetAutoWait(0);
    // Counting starts at 1 because the call that returns 0 leaves the loop without an increment:
    // 59 waiting calls bring it to 60.
    s32 iCalls = 1;
    while (Input() != 0 && iCalls < 100) {
        ++iCalls;
        Step(&m_Talk);
    }
    EXPECT_EQ(iCalls, 60) << "without a voice the wait runs";
}

TEST_F(TalkLine, SkipFinishesEveryLineAndReadSkipOnlyReadOnes)
{
    struct Case {
        bool bSkip, bReadSkip, bRead, bFinishes;
    };
    const Case cases[] = {
        {true, false, false, true},
        {false, true, true, true},
        {false, true, false, false},
        {false, false, true, false},
    };
    for (const Case& c : cases) {
        // The same window serves all cases, so each one sets all three flags and nothing carries
        // over.
        m_Talk.SetSkip(c.bSkip);
        m_Talk.SetReadSkip(c.bReadSkip);
        m_Talk.SetLineRead(c.bRead);
        ShowLine("ABCDEFGHIJ");
        ASSERT_GE(m_Talk.GetMessage().fRevealTimer, 0.0f);
        // Even under skip one call does one thing, so a line still being revealed needs two calls.
        const s32 r1 = Input();
        Step(&m_Talk);
        const s32 r2 = Input();
        if (c.bFinishes) {
            EXPECT_EQ(r1, -1) << "the first call finishes the reveal";
            EXPECT_EQ(r2, 0) << "the next one the line";
        } else {
            EXPECT_EQ(r1, -1);
            EXPECT_EQ(r2, -1);
            EXPECT_GE(m_Talk.GetMessage().fRevealTimer, 0.0f) << "the reveal runs on";
        }
        Step(&m_Talk, 4);
    }
}

TEST_F(TalkLine, TheLineIsDrawnInItsColourOnlyWhileTheWindowLoops)
{
    LoadFont();
    const f32 colour[4] = {0.5f, 0.25f, 0.75f, 0.1f};
    m_Talk.SetPendingColour(colour);
    m_Talk.SetPendingText("AB");
    Step(&m_Talk);
    ASSERT_TRUE(m_Talk.IsState(ADV_TALK_IN));
    MarkTextState();
    m_Talk.DrawScreen();
    EXPECT_FALSE(TextDrawnSinceMark());
    ASSERT_TRUE(StepUntil(&m_Talk, [&] { return m_Talk.IsIdle(); }));
    m_Talk.DrawScreen();
    ExpectTextColour(0.5f, 0.25f, 0.75f, 0.0f);  // the fourth value is not drawn
}

TEST_F(TalkLine, TheNamePlateShowsTheSpeakerPictureOrNone)
{
    CModelInst* pPlate = m_Talk.GetNameUi().GetModelInst(0);
    ASSERT_NE(pPlate, nullptr);
    m_Talk.SetPendingSpeaker(2, "Hero");
    m_Talk.SetPendingText("A");
    Step(&m_Talk);
    const MaterialTextureOverride* pOverride = pPlate->GetOverride(0);
    ASSERT_NE(pOverride, nullptr);
    EXPECT_EQ(pOverride->uMaterialKey, CalcNameHash("KLD7_adv_name"));
    EXPECT_EQ(pOverride->pTextureSet, CatFindTexture(m_pPack, "NAME_DATA", 0));
    EXPECT_EQ(pOverride->iEntry, 2);
    EXPECT_STREQ(m_Talk.GetSpeakerName(), "Hero");
    EXPECT_TRUE(m_Talk.GetNameUi().IsInOrLoop());

    m_Talk.SetPendingSpeaker(-1, nullptr);
    m_Talk.SetPendingText("B");
    Step(&m_Talk);
    // The override keeps its slot and only its texture set becomes null, which is why the pointer
    // can be followed here.
    EXPECT_EQ(pPlate->GetOverride(0)->pTextureSet, nullptr) << "no picture";
    EXPECT_STREQ(m_Talk.GetSpeakerName(), "");
    EXPECT_FALSE(m_Talk.GetNameUi().IsInOrLoop()) << "a narration line goes without a plate";

    m_Talk.SetPendingSpeaker(0, "Lily");
    m_Talk.SetPendingText("C");
    Step(&m_Talk);
    EXPECT_TRUE(m_Talk.GetNameUi().IsInOrLoop()) << "the next speaker brings the plate back";
}

TEST_F(TalkLine, ANarrationLineOpensTheWindowWithoutAPlateWhateverTheSwitch)
{
    ShowLine("AB");
    EXPECT_TRUE(m_Talk.IsShown());
    EXPECT_FALSE(m_Talk.GetNameUi().IsInOrLoop());
    m_Talk.SetNameVisible(false);
    m_Talk.SetNameVisible(true);
    EXPECT_FALSE(m_Talk.GetNameUi().IsInOrLoop()) << "switched on, still no one to name";
}

TEST_F(TalkLine, TheNameSwitchAndTheSecondStateSet)
{
    m_Talk.SetPendingSpeaker(1, "Hero");
    ShowLine("AB");
    m_Talk.SetNameVisible(false);
    EXPECT_TRUE(m_Talk.GetNameUi().IsState(UI_STATE_OUT));
    m_Talk.SetNameVisible(true);
    EXPECT_TRUE(m_Talk.GetNameUi().IsState(UI_STATE_IN));

    m_Talk.SetAltStates(true);
    // SetAltStates only selects the second set; SwitchLoop is what moves the looping window to
    // LOOP2. IsIdle accepts either loop.
    EXPECT_TRUE(m_Talk.SwitchLoop());
    EXPECT_TRUE(m_Talk.IsState(ADV_TALK_LOOP2));
    EXPECT_TRUE(m_Talk.IsIdle());
    m_Talk.Close();
    EXPECT_TRUE(m_Talk.IsState(ADV_TALK_OUT2));
    // A window on its way out has no loop to switch, so the call is refused.
    EXPECT_FALSE(m_Talk.SwitchLoop());
    EXPECT_TRUE(StepUntil(&m_Talk, [&] { return !m_Talk.IsPlaying(); })) << "OUT2 ends without a state";
}

TEST_F(TalkLine, ALongScriptLineIsCutOnAGlyphOrCodeBoundary)
{
    // 511 bytes: one byte, then 255 two-byte glyphs.
    std::string line = "A";
    for (s32 i = 0; i < 255; ++i) line += "\x82\xA0";
    ASSERT_EQ(line.size(), 511u);
    auto pScene = std::make_unique<CGameScript>();
    // The terminator is copied as well, so 512 bytes go into szMessage.
    std::memcpy(pScene->szMessage, line.c_str(), line.size() + 1);
    CAdvUiSet set;
    BuildSet(&set);
    set.SetMessage(*pScene);
    Step(&set.GetTalkUi());
    const std::string shown = set.GetMessageText();
    // One byte and 149 pairs make 299. Another pair would make 301, and half a pair would leave a
    // lone lead byte.
    EXPECT_EQ(shown.size(), 299u) << "the glyph at 299..300 would pass the 300 bytes";
    EXPECT_EQ(shown, line.substr(0, 299));
    EXPECT_EQ(CountGlyphs(shown.c_str()), 150);

    // A colour code that would straddle the end stays out whole.
    std::string coded(295, 'B');
    // The literal is split because a hex escape takes every hex digit that follows, and the c
    // would become part of it. The code starts at byte 295 and its digits run past 300, so neither
    // it nor the text behind it is shown.
    coded += "\x07" "cFF0000FFCCC";
    m_Talk.SetPendingText(coded.c_str());
    Step(&m_Talk);
    EXPECT_EQ(std::string(m_Talk.GetShownText()), std::string(295, 'B'));
    set.Release();
}

}  // namespace
}  // namespace advui
