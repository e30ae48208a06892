// The UI set and the small widgets: building from the package, the shown
// gate of the draws, the message window's routing and hiding, the remembered
// modes, the mode mark, place name, chapter, live and still banners.
#include "advui_fixture.h"

#include <memory>

#include "adv/cgamescript.h"
#include "data/fname_registry.h"
#include "graphics/ctexture.h"
#include "graphics/kmd/cmodelinst.h"
#include "system/name_hash.h"

namespace advui {
namespace {

// Builds a whole UI set from the package for each test and drives it through the set's own calls,
// as a scene would. Frame runs Animate and then Calc, which together take a pending line and move
// the widgets through IN, LOOP and OUT. Many requests change a widget's state or picture at once,
// so tests often check them with no frame between. Pictures are checked through the model's
// texture or its material overrides, found by the hash of the material name.
class UiSet : public AdvUiTest {
protected:
    void SetUp() override
    {
        AdvUiTest::SetUp();
        m_pSet = std::make_unique<CAdvUiSet>();
        BuildSet(m_pSet.get());
    }
    void TearDown() override
    {
        // Release comes before the set is destroyed and before the base teardown, because the
        // widgets still refer to textures of the package.
        m_pSet->Release();
        m_pSet.reset();
        AdvUiTest::TearDown();
    }
    // One frame of the scene: animate, then the logic.
    void Frame(s32 n = 1)
    {
        for (s32 i = 0; i < n; ++i) {
            // Only Animate receives the frame step. The chapter test relies on this to show that
            // its banner ignores the step.
            m_pSet->Animate(GetElapsedFrames());
            m_pSet->Calc(nullptr);
        }
    }
    // The material override of a widget's row 0 for a material.
    static const MaterialTextureOverride* Override(CMenuBaseUi& ui, const char* pszMaterial)
    {
        CModelInst* pInst = ui.GetModelInst(0);
        // The overrides are read up to the first null one. A widget without a model or without the
        // material gives null, so callers check the result before using it.
        for (s32 i = 0; pInst != nullptr && pInst->GetOverride(i) != nullptr; ++i) {
            if (pInst->GetOverride(i)->uMaterialKey == CalcNameHash(pszMaterial)) return pInst->GetOverride(i);
        }
        return nullptr;
    }
    CatAssetInfo* Pack() { return m_pSet->GetAdvUiPack(); }

    std::unique_ptr<CAdvUiSet> m_pSet;
};

TEST_F(UiSet, EveryWidgetIsBuiltFromThePackageWithItsStates)
{
    CMenuBaseUi* widgets[] = {&m_pSet->GetTalkUi(),    &m_pSet->GetAutoUi(),    &m_pSet->GetBgNameUi(),
                              &m_pSet->GetChapterUi(), &m_pSet->GetLiveUi(),    &m_pSet->GetLiveBarUi(),
                              &m_pSet->GetNewsUi(),    &m_pSet->GetNewsBarUi(), m_pSet->GetBackLogUi(),
                              &m_pSet->GetMobUi(),     &m_pSet->GetBgUi(),      &m_pSet->GetBgStaUi(),
                              &m_pSet->GetTalkUi().GetNameUi(), &m_pSet->GetTalkUi().GetCursorUi()};
    for (CMenuBaseUi* p : widgets) {
        EXPECT_NE(p->GetModelInst(0), nullptr);
    }
    for (s32 n = 0; n < ADV_TALK_STATES; ++n) {
        const CUiStateEntry* pState = m_pSet->GetTalkUi().GetStateEntry(n);
        ASSERT_NE(pState, nullptr);
        EXPECT_NE(pState->pMotion, nullptr) << n;
        EXPECT_NE(pState->pMatAnim, nullptr) << n;
    }
    // An index past a widget's last state gives null, not a neighbouring entry.
    EXPECT_EQ(m_pSet->GetTalkUi().GetStateEntry(6), nullptr);
    EXPECT_EQ(m_pSet->GetAutoUi().GetStateEntry(3), nullptr);
    EXPECT_NE(m_pSet->GetBackLogUi()->GetRow(0).GetModelInst(0), nullptr);
    EXPECT_NE(m_pSet->GetBackLogUi()->GetUpArrow().GetStateEntry(ADV_ARROW_ON)->pMotion, nullptr);
    EXPECT_EQ(m_pSet->GetBackLogUi()->GetUpArrow().GetStateEntry(5), nullptr);
    // An anchor node of -1 would mean that the model has no node to place the text at.
    EXPECT_NE(m_pSet->GetTalkUi().GetTextAnchor().iNode, -1);
}

TEST_F(UiSet, LoadWithoutTheRegistryEntryQueuesNothing)
{
    // The test holds only while the registry has no path for this entry, so that is checked first.
    ASSERT_EQ(FindFilePath("UI", "ADV"), nullptr);
    EXPECT_FALSE(m_pSet->Load());
}

TEST_F(UiSet, NothingIsDrawnBeforeSetShown)
{
    CGameScript* pScene = new CGameScript();
    std::snprintf(pScene->szMessage, sizeof(pScene->szMessage), "AB");
    m_pSet->SetMessage(*pScene);
    // The script is gone before the frame that commits the line, so the set may not keep a pointer
    // to it.
    delete pScene;
    m_pSet->ShowBgStill(CatFindTexture(Pack(), "AUTO", 0));
    Frame(5);
    // The message has to be up by now, or the zero draw counts below would prove nothing about the
    // shown gate.
    ASSERT_TRUE(m_pSet->IsMessageShown());
    EXPECT_EQ(DrawsOf([&] { m_pSet->Draw(); }), 0u);
    EXPECT_EQ(DrawsOf([&] { m_pSet->DrawBg(); }), 0u);
    EXPECT_EQ(DrawsOf([&] { m_pSet->DrawBgStill(); }), 0u);
    m_pSet->SetShown(true);
    // Rows a state has shown are drawn from the next draw on.
    m_pSet->Draw();
    m_pSet->DrawBg();
    m_pSet->DrawBgStill();
    EXPECT_GT(DrawsOf([&] { m_pSet->Draw(); }), 0u);
    EXPECT_GT(DrawsOf([&] { m_pSet->DrawBg(); }), 0u);
}

TEST_F(UiSet, AWindowHiddenWhileClosedIsNotReopened)
{
    m_pSet->HideMessageWindow();
    // Hiding a closed window leaves no hidden mark, so the later show request has nothing to bring
    // back.
    EXPECT_FALSE(m_pSet->IsMessageHidden());
    m_pSet->ShowMessageWindow();
    EXPECT_FALSE(m_pSet->IsMessageShown());

    // Hidden while shown: back, with the cursor that was up.
    CAdvTalkUi& talk = m_pSet->GetTalkUi();
    talk.SetPendingText("AB");
    Frame();
    // This test sends no input, so it finishes the reveal and opens the cursor by hand to get a
    // window with its cursor up.
    talk.FinishReveal();
    talk.GetCursorUi().Open();
    Frame(4);
    m_pSet->HideMessageWindow();
    EXPECT_TRUE(m_pSet->IsMessageHidden());
    EXPECT_FALSE(m_pSet->IsMessageShown());
    EXPECT_FALSE(talk.GetCursorUi().IsInOrLoop());
    m_pSet->ShowMessageWindow();
    EXPECT_FALSE(m_pSet->IsMessageHidden());
    // The window and its cursor both come back through IN; neither jumps straight to its loop.
    EXPECT_TRUE(talk.IsState(ADV_TALK_IN));
    EXPECT_TRUE(talk.GetCursorUi().IsState(UI_STATE_IN));
}

TEST_F(UiSet, NewsModeRoutesTheLineAndTheInput)
{
    // The mode is chosen before the message is set, since it decides which window takes the line.
    // The set's getters below then answer from the news window.
    m_pSet->SetNewsMode(true);
    auto pScene = std::make_unique<CGameScript>();
    std::snprintf(pScene->szMessage, sizeof(pScene->szMessage), "News line");
    std::snprintf(pScene->szSpeaker, sizeof(pScene->szSpeaker), "Anchor");
    std::snprintf(pScene->szVoiceCue, sizeof(pScene->szVoiceCue), "n001");
    pScene->nVoiceNo = 4;
    m_pSet->SetMessage(*pScene);
    m_pSet->SetNewsTitle("Evening news");
    Frame();
    EXPECT_TRUE(m_pSet->GetNewsUi().IsShown());
    EXPECT_FALSE(m_pSet->GetTalkUi().IsShown());
    EXPECT_STREQ(m_pSet->GetMessageText(), "News line");
    EXPECT_STREQ(m_pSet->GetSpeakerName(), "Anchor");
    EXPECT_STREQ(m_pSet->GetVoiceCueName(), "n001");
    EXPECT_EQ(m_pSet->GetVoiceNumber(), 4);
    EXPECT_STREQ(m_pSet->GetNewsUi().GetTitle(), "Evening news");

    m_pSet->SetSkip(true);
    s32 r = -1;
    // As in the talk window, skip needs more than one call: the reveal ends first, then the line.
    // The bound of 20 keeps a line that never finishes from hanging the test.
    for (s32 i = 0; i < 20 && r != 0; ++i) {
        r = m_pSet->HandleInput(0, 0, 0, nullptr);
        Frame();
    }
    EXPECT_EQ(r, 0) << "skip finishes the news line";
    m_pSet->CloseMessage();
    EXPECT_TRUE(m_pSet->GetNewsUi().IsState(UI_STATE_OUT));
}

TEST_F(UiSet, ModeSettersRememberTheModesForTheNextScene)
{
    m_pSet->SetAuto(true);
    m_pSet->SetReadSkip(true);
    EXPECT_EQ(GetRememberedAuto(), 1);
    // Skip and read-skip are remembered apart, so turning on one leaves the other at 0.
    EXPECT_EQ(GetRememberedSkip(), 0);
    EXPECT_EQ(GetRememberedReadSkip(), 1);
    // Each mode reaches the talk and the news window alike, so either can take over with the right
    // modes.
    EXPECT_EQ(m_pSet->GetTalkUi().GetMessage().bAuto, 1);
    EXPECT_EQ(m_pSet->GetNewsUi().GetMessage().bReadSkip, 1) << "set before news mode is chosen";
    m_pSet->SetAuto(false);
    EXPECT_EQ(GetRememberedAuto(), 0);
}

TEST_F(UiSet, TheModeMarkTakesMarksZeroToTwoOnly)
{
    CAdvAutoUi& mark = m_pSet->GetAutoUi();
    CModelInst* pInst = mark.GetModelInst(0);
    ASSERT_NE(pInst, nullptr);
    m_pSet->ShowSkipMark();
    EXPECT_EQ(pInst->GetTexture(), CatFindTexture(Pack(), "AUTO", 1));
    EXPECT_TRUE(mark.IsState(UI_STATE_IN));
    // This must stop the test on failure, because the next lines read the first recorded call.
    ASSERT_EQ(FakeSound::Count("se"), 1);
    EXPECT_EQ(FakeSound::calls[0].cue, "sys_auto_skip");
    EXPECT_EQ(FakeSound::calls[0].bank, GetSysSeBankName());
    // The marks are 0 to 2. One number past either end leaves the picture of mark 1 in place.
    for (s32 n : {3, -1}) {
        mark.SetMark(n);
        EXPECT_EQ(pInst->GetTexture(), CatFindTexture(Pack(), "AUTO", 1)) << n;
    }
    mark.SetMark(2);
    EXPECT_EQ(pInst->GetTexture(), CatFindTexture(Pack(), "AUTO", 2));
    Frame(4);
    EXPECT_TRUE(m_pSet->IsModeMarkShown());
    m_pSet->HideModeMark();
    EXPECT_TRUE(mark.IsState(UI_STATE_OUT));
}

TEST_F(UiSet, ThePlaceNameIsDrawnInItsLoopOnlyAndHoldsFortyBytes)
{
    LoadFont();
    // The text is longer than forty bytes, and only the first forty are kept. The second argument
    // picks the icon, so entry 1 is expected below.
    m_pSet->ShowBgName("AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB", 1);
    EXPECT_EQ(std::string(m_pSet->GetBgNameUi().GetText()).size(), 40u);
    const MaterialTextureOverride* pIcon = Override(m_pSet->GetBgNameUi(), "KLD7_bg_icon_00");
    ASSERT_NE(pIcon, nullptr);
    EXPECT_EQ(pIcon->pTextureSet, CatFindTexture(Pack(), "BG_WIN_DATA", 0));
    EXPECT_EQ(pIcon->iEntry, 1);

    CAdvBgNameUi& place = m_pSet->GetBgNameUi();
    Frame();
    ASSERT_TRUE(place.IsState(UI_STATE_IN));
    // The mark is set right before the draw, so only text drawn by this call can count.
    MarkTextState();
    place.DrawScreen();
    EXPECT_FALSE(TextDrawnSinceMark()) << "not during IN";
    Frame(IN_FRAMES);
    ASSERT_TRUE(place.IsLooping());
    place.DrawScreen();
    ExpectTextColour(1.0f, 1.0f, 1.0f, 1.0f);
    m_pSet->HideBgName();
    // HideBgName enters OUT at once. A fresh mark is needed because the draw in the loop has
    // already changed the text state.
    MarkTextState();
    place.DrawScreen();
    EXPECT_FALSE(TextDrawnSinceMark()) << "not during OUT";
}

TEST_F(UiSet, TheChapterBannerBindsItsPicturesAndRunsOneFramePerCalc)
{
    m_pSet->ShowChapter(3);
    const MaterialTextureOverride* pNum = Override(m_pSet->GetChapterUi(), "KLD7_srui_ch_num");
    const MaterialTextureOverride* pTitle = Override(m_pSet->GetChapterUi(), "KLD7_srui_ch");
    ASSERT_NE(pNum, nullptr);
    ASSERT_NE(pTitle, nullptr);
    EXPECT_EQ(pNum->pTextureSet, CatFindTexture(Pack(), "START_NUM", 0));
    EXPECT_EQ(pTitle->pTextureSet, CatFindTexture(Pack(), "START_TITLE", 0));
    // Number and title are separate texture sets, but both take the chapter number as their entry.
    EXPECT_EQ(pNum->iEntry, 3);
    EXPECT_EQ(pTitle->iEntry, 3);
    m_pSet->GetChapterUi().SetPictures(-1);
    EXPECT_EQ(pNum->iEntry, 3) << "a negative picture leaves the bound one";

    // As many Calcs to the end of IN at a step of 3 as at a step of 1.
    std::vector<s32> calcs;
    for (f32 fStep : {3.0f, 1.0f}) {
        // Frame passes this step to Animate. A banner that followed it would end IN in about a
        // third of the calls at a step of 3, and the two counts would differ.
        SetElapsedFrames(fStep);
        m_pSet->ShowChapter(0);
        s32 n = 0;
        while (!m_pSet->IsChapterEnd() && n < 50) {
            Frame();
            ++n;
        }
        calcs.push_back(n);
    }
    EXPECT_EQ(calcs[0], calcs[1]);
    // Equal counts alone would also hold if the banner ended at once with 0 calls each, so IN must
    // take about its full length.
    EXPECT_GE(calcs[1], IN_FRAMES - 1);
}

TEST_F(UiSet, TheLiveBannerShowsOnlyThroughShowLive)
{
    CAdvLiveUi& live = m_pSet->GetLiveUi();
    // Open reports success yet starts nothing, so code that opens widgets in general cannot bring
    // the banner up by accident.
    EXPECT_TRUE(live.Open());
    EXPECT_FALSE(live.IsPlaying()) << "Open alone shows nothing";

    m_pSet->GetTalkUi().SetPendingText("AB");
    Frame(IN_FRAMES + 2);
    // The talk window must be in its first loop, since ShowLive is expected to move it to the
    // second one and HideLive to bring it back.
    ASSERT_TRUE(m_pSet->GetTalkUi().IsState(ADV_TALK_LOOP));
    m_pSet->ShowLive(2);
    EXPECT_TRUE(live.IsState(UI_STATE_IN));
    EXPECT_TRUE(m_pSet->GetLiveBarUi().IsState(UI_STATE_IN));
    const MaterialTextureOverride* pPicture = Override(live, "KLD7_live_moji");
    ASSERT_NE(pPicture, nullptr);
    EXPECT_EQ(pPicture->iEntry, 2);
    EXPECT_TRUE(m_pSet->GetTalkUi().IsState(ADV_TALK_LOOP2));

    m_pSet->HideLive();
    EXPECT_TRUE(live.IsState(UI_STATE_OUT));
    EXPECT_TRUE(m_pSet->GetLiveBarUi().IsState(UI_STATE_OUT));
    EXPECT_TRUE(m_pSet->GetTalkUi().IsState(ADV_TALK_LOOP));
}

TEST_F(UiSet, AStillOfOneTextureClosesTheStillThatWasUp)
{
    CTexture* pTwo = CatFindTexture(Pack(), "AUTO", 0);  // four entries
    // A still needs at least two entries to be shown, so the count is checked before the set is
    // used as one.
    ASSERT_GE(pTwo->GetCount(), 2);
    m_pSet->ShowBgStill(pTwo);
    EXPECT_TRUE(m_pSet->IsStillShown());
    EXPECT_TRUE(m_pSet->GetBgStaUi().GetRowShowFlag(0));

    CTexture one;
    // A bare texture is not shown, and the request still takes down the earlier still. The row's
    // show flag drops with it, without a frame in between.
    m_pSet->ShowBgStill(&one);
    EXPECT_FALSE(m_pSet->IsStillShown());
    EXPECT_FALSE(m_pSet->GetBgStaUi().GetRowShowFlag(0));
}

TEST_F(UiSet, MobRequestsActOnlyWhileTheMobIsShownOrNot)
{
    // A move needs a mob on screen, so this request is dropped and not kept for the ShowMob that
    // follows.
    m_pSet->ChangeMob(1, 10);
    EXPECT_FALSE(m_pSet->GetMobUi().IsMoving()) << "not shown: no move";
    m_pSet->ShowMob(3);
    EXPECT_EQ(m_pSet->GetMobUi().GetPosition(), 3);
    // A second show is ignored while the mob is up: the position stays 3, and a change has to go
    // through ChangeMob.
    m_pSet->ShowMob(4);
    EXPECT_EQ(m_pSet->GetMobUi().GetPosition(), 3) << "already shown";
    m_pSet->ChangeMob(1, 10);
    EXPECT_TRUE(m_pSet->GetMobUi().IsMoving());
    // Hiding does not wait for the move just started; the mob goes to OUT at once.
    m_pSet->HideMob();
    EXPECT_TRUE(m_pSet->GetMobUi().IsState(UI_STATE_OUT));
}

}  // namespace
}  // namespace advui
