// The VS menu's step machine on the VS pack, driven frame by frame as the
// VS flow drives it: the choices and their cancel paths, hand placement and
// random entrants, the player's fights with their exit kinds, the party and
// the opponent, resuming after wins and losses, the champion with and
// without the flag "adv401", restart and retry, and the setup-menu detour.
#include <functional>
#include <string>
#include <vector>

#include "data/chara_keys.h"
#include "data/game_data.h"
#include "data/game_state.h"
#include "ui/save_flows.h"
#include "front/vs_fixture.h"
#include "front/vs_menu_top.h"
#include "front/world_map_task.h"
#include "graphics/screen_fade.h"
#include "platform/headless/game_platform_headless.h"
#include "sound/bgm.h"
#include "system/achievement.h"
#include "system/cgamemem.h"
#include "system/random_gen.h"
#include "ui/ccommonui.h"
#include "ui/common_ui_package.h"
#include "ui/msgbox.h"
#include "ui/tutorial.h"

namespace {

using namespace fronttest;

// The setup menu closes two frames after it opens.
class FakeSetupMenu : public CWorldSetupMenu {
public:
    void Open() override
    {
        bOpen = true;
        nFrames = 0;
        ++nOpens;
    }
    void Update() override
    {
        if (bOpen && ++nFrames > 2) {
            bOpen = false;
        }
    }
    bool IsOpen() override { return bOpen; }
    bool bOpen = false;
    s32 nFrames = 0;
    s32 nOpens = 0;
};

class VsMenuTopTest : public VsTest {
protected:
    void SetUp() override
    {
        VsTest::SetUp();
        MsgBoxReset();
        ASSERT_EQ(LoadImage(GetCommonUiPack(), GetGameMem()->GetPool(COMMON_UI_POOL),
                            CommonUiPackage()),
                  0);
        GetCommonUi().Build();
        std::vector<TextTableEntry> texts;
        for (const char* pszKey : {"TITLE_BACK_CONFIRM", "SAVE_CONFIRM_VS", "VSMODE_TOP_HELP00", "VSMODE_MENU_HELP00"}) {
            texts.push_back(TextEntry(pszKey, pszKey));
        }
        for (s32 i = 0; i < 3; ++i) {
            texts.push_back(TextEntry("VSMODE_MENU_HELP07", "after " + std::to_string(i)));
        }
        texts.push_back(TextEntry("VSMODE_MENU_HELP08", "go on"));
        texts.push_back(TextEntry("VSMODE_MENU_HELP08", "fight"));
        ReplaceHelpTexts(texts);
        ReleaseFlagTable();
        m_flags = WriteFlagTable({{FLAG_KIND_BIT, FLAG_SCOPE_GAME, "adv401"},
                                  {FLAG_KIND_BIT, FLAG_SCOPE_GAME, "Op_TowerMode"},
                                  {FLAG_KIND_BIT, FLAG_SCOPE_SYSTEM, "VSMode"}});
        BindFlagTable(m_flags.data(), m_flags.size());
        InitSystemData();
        InitGameData(false);
        MarkTutorialSeen(VS_TUTORIAL_PAGE);
        plat::SetGamePlatform(&m_platform);
        ASSERT_TRUE(InitGamePlatform());
        ASSERT_TRUE(RequestAchievementState());
        RunGamePlatformCallbacks();
        SetWorldSetupMenu(&m_setup);
        SetGameMode(GAME_MODE_VS);
        ClearBgmName();
        InitFadeSystem();
        GetRandomGen().SetState(777);
        GetGameSaveFlow().Reset();
        GetSysAutoSave() = CSysAutoSave();
    }
    void TearDown() override
    {
        Top().Release();
        SetWorldSetupMenu(nullptr);
        MsgBoxReset();
        ReleaseFadeSystem();
        ClearBgmName();
        ClearParty();
        SetGameMode(0);
        GetGameSaveFlow().Reset();
        GetSysAutoSave() = CSysAutoSave();
        ShutdownGamePlatform();
        UnregisterPlatformCallbackRecord();
        plat::SetGamePlatform(nullptr);
        VsTest::TearDown();
    }
    static CVsMenuTop& Top() { return GetVsMenuTop(); }

    // One run's start as the flow does it: Init, the pack, Bind.
    void Load()
    {
        Top().Init();
        ASSERT_EQ(LoadImage(Top().GetPack(), GetGameMem()->GetPool(VS_POOL_NAME), WriteUiPackage(VsUiElements())), 0);
        Top().Bind();
    }
    void OpenFresh()
    {
        Load();
        Top().Open();
        ASSERT_TRUE(Until([] { return Top().GetStep() == VS_STEP_DIFFICULTY; }));
    }

    // One frame as the flow and the system tasks run it. The screens that
    // only wait for decide (title card, VS card, result, path, champion)
    // get it every few frames.
    void MenuFrame() override
    {
        const s32 iStep = Top().GetStep();
        const bool bAuto = iStep == VS_STEP_TITLE_CARD || iStep == VS_STEP_VS_CARD || iStep == VS_STEP_RESULT ||
                           iStep == VS_STEP_PATH || iStep == VS_STEP_CHAMPION;
        if (bAuto && (++m_nFrames % 6) == 0) {
            m_pad.Tap(kDecide);
        }
        SampleInput();
        MsgBoxUpdate();
        UpdateFade(8.0f);
        Top().Update();
        Top().Animate(1.0f);
        Top().Draw();
        MsgBoxDraw();
        if (!GetUnlockNotice().IsIdle()) {
            GetUnlockNotice().Reset();
        }
        GetSysAutoSave().m_iState = -1;
        if (GetGameSaveFlow().m_iState == 0) {
            ++m_nSaves;
            GetGameSaveFlow().m_iState = -1;
            GetGameSaveFlow().m_iResult = m_iSaveResult;
        }
    }
    void RunToEnd()
    {
        ASSERT_TRUE(Until([] { return !Top().IsActive(); })) << "step " << Top().GetStep();
        Top().Release();
    }
    // Difficulty 1, random entrants, the fighter at grid position p.
    void ChooseRandom(s32 iGridPosition)
    {
        Press(Top().GetDifficultyMenu(), kDown, 1);
        Press(Top().GetDifficultyMenu(), kDecide);
        ASSERT_EQ(Top().GetStep(), 5);
        Press(Top().GetMethodMenu(), kDown);
        Press(Top().GetMethodMenu(), kDecide);
        ASSERT_TRUE(Until([] { return Top().GetStep() == VS_STEP_OWN_PICK; }));
        GoToGridPosition(iGridPosition);
        PressGrid(kDecide);
        ASSERT_TRUE(Until([] { return Top().GetStep() == VS_STEP_RANDOM; }));
    }
    void GoToGridPosition(s32 p)
    {
        ASSERT_TRUE(Until([] { return Top().GetGrid().IsState(2); }));
        if (p >= VS_GRID_ROW) {
            PressGrid(kDown);
        }
        for (s32 i = 0; i < p % VS_GRID_ROW; ++i) {
            PressGrid(kRight);
        }
        ASSERT_EQ(Top().GetGrid().GetCursor(), p);
    }
    // From the drawn board: start the tournament and run to the next exit.
    void StartAndRunToExit()
    {
        Press(Top().GetBoard(), kDecide);
        ASSERT_TRUE(Until([] { return Top().GetStep() == VS_STEP_START; }));
        Press(Top().GetStartMenu(), kDecide);
        RunToEnd();
    }
    // The next run after a fight with this result.
    void ResumeAfterFight(s32 iResult)
    {
        Load();
        Top().SetFightResult(iResult);
        Top().ResumeAfterFight();
    }

    plat::HeadlessGamePlatform m_platform;
    FakeSetupMenu m_setup;
    s32 m_nFrames = 0;
    s32 m_nSaves = 0;
    s32 m_iSaveResult = 1;
};

bool SameState(const VsState& a, const VsState& b)
{
    bool bSame = a.iPlayerFighter == b.iPlayerFighter && a.iDifficulty == b.iDifficulty && a.iMethod == b.iMethod &&
                 a.nEntrants == b.nEntrants && a.iRound == b.iRound && a.iPlayerSide == b.iPlayerSide &&
                 a.iOpponentFighter == b.iOpponentFighter && a.bPlayerInFight == b.bPlayerInFight &&
                 a.aiFightSlot[0] == b.aiFightSlot[0] && a.aiFightSlot[1] == b.aiFightSlot[1];
    for (s32 i = 0; i < VS_SLOTS; ++i) {
        bSame = bSame && a.aEntry[i].bAlive == b.aEntry[i].bAlive && a.aEntry[i].iFighter == b.aEntry[i].iFighter &&
                a.aEntry[i].bPlayer == b.aEntry[i].bPlayer && a.aEntry[i].fOffsetX == b.aEntry[i].fOffsetX &&
                a.aEntry[i].fOffsetY == b.aEntry[i].fOffsetY;
    }
    for (s32 g = 0; g < VS_BRACKET_LINES; ++g) {
        bSame = bSame && a.abLine[g] == b.abLine[g];
    }
    return bSame;
}

TEST_F(VsMenuTopTest, CancelPathsOfTheChoicesAndBackToTheTitle)
{
    OpenFresh();
    EXPECT_EQ(VsFirstAliveSlot(0, 0), 0);
    EXPECT_EQ(GetVsState().aEntry[3].iFighter, VS_SLOT_UNDECIDED);
    // Cancel asks "TITLE_BACK_CONFIRM"; no returns with the answer cleared.
    Press(Top().GetDifficultyMenu(), kCancel);
    EXPECT_EQ(Top().GetStep(), 3);
    Answer(false);
    ASSERT_TRUE(Until([] { return Top().GetStep() == VS_STEP_DIFFICULTY; }));
    EXPECT_EQ(Top().GetDifficultyMenu().GetResult(), VS_RESULT_NONE);
    // Cancelling the method goes back to the difficulty with every choice cleared.
    Press(Top().GetDifficultyMenu(), kDown);
    Press(Top().GetDifficultyMenu(), kDecide);
    EXPECT_EQ(GetVsState().iDifficulty, 1);
    EXPECT_EQ(GetVsDifficulty(), 1);
    Press(Top().GetMethodMenu(), kCancel);
    ASSERT_TRUE(Until([] { return Top().GetStep() == VS_STEP_DIFFICULTY; }));
    EXPECT_EQ(GetVsState().iDifficulty, -1);
    EXPECT_EQ(GetVsState().iMethod, -1);
    // Own pick cancelled: back to the method menu.
    Press(Top().GetDifficultyMenu(), kDecide);
    Press(Top().GetMethodMenu(), kDecide);
    ASSERT_TRUE(Until([] { return Top().GetStep() == VS_STEP_OWN_PICK; }));
    EXPECT_EQ(GetVsState().iMethod, 0);
    EXPECT_EQ(GetVsState().aEntry[VS_PLAYER_SLOT].iFighter, VS_SLOT_PLAYER);
    EXPECT_EQ(GetVsState().aEntry[0].iFighter, VS_SLOT_EMPTY);
    PressGrid(kCancel);
    ASSERT_TRUE(Until([] { return Top().GetStep() == VS_STEP_METHOD; }));
    EXPECT_EQ(GetVsState().iMethod, -1);
    // Back out to the title: yes ends the run with the title exit.
    Press(Top().GetMethodMenu(), kCancel);
    ASSERT_TRUE(Until([] { return Top().GetStep() == VS_STEP_DIFFICULTY; }));
    Press(Top().GetDifficultyMenu(), kCancel);
    Answer(true);
    RunToEnd();
    EXPECT_EQ(Top().GetExitKind(), VS_EXIT_TITLE);
    EXPECT_FALSE(Top().IsChampionSceneDue());
}

// Hand placement: pick orders, taking back on cancel, the start menu's
// cancel and its "start_no".
TEST_F(VsMenuTopTest, HandPlacementTakesBackTheLastEntrant)
{
    OpenFresh();
    Press(Top().GetDifficultyMenu(), kDecide);
    Press(Top().GetMethodMenu(), kDecide);
    ASSERT_TRUE(Until([] { return Top().GetStep() == VS_STEP_OWN_PICK; }));
    PressGrid(kDecide);  // fighter 0
    ASSERT_TRUE(Until([] { return Top().GetStep() == VS_STEP_ENTRANT_PICK; }));
    const VsState& s = GetVsState();
    EXPECT_EQ(s.aEntry[VS_PLAYER_SLOT].iFighter, 0);
    EXPECT_EQ(s.aEntry[VS_PLAYER_SLOT].iPickOrder, 0);
    EXPECT_EQ(s.nEntrants, 1);
    // The first entrant (fighter 1) into the lowest free slot.
    PressGrid(kRight);
    PressGrid(kDecide);
    ASSERT_TRUE(Until([] { return Top().GetStep() == VS_STEP_PLACE; }));
    EXPECT_EQ(Top().GetBoard().GetCursor(), 0);
    Press(Top().GetBoard(), kDecide);
    ASSERT_TRUE(Until([] { return Top().GetStep() == VS_STEP_ENTRANT_PICK; }));
    EXPECT_EQ(s.aEntry[0].iFighter, 1);
    EXPECT_EQ(s.aEntry[0].iPickOrder, 1);
    EXPECT_EQ(s.nEntrants, 2);
    // Cancelling the grid takes it off the board and asks to place it again.
    PressGrid(kCancel);
    ASSERT_TRUE(Until([] { return Top().GetStep() == VS_STEP_PLACE; }));
    EXPECT_EQ(s.aEntry[0].iFighter, VS_SLOT_EMPTY);
    EXPECT_EQ(s.iPlacingFighter, 1);
    EXPECT_EQ(s.nEntrants, 1);
    // Cancelling the placement goes back to the grid on that fighter; a
    // further cancel with only the player placed returns to the own pick.
    Press(Top().GetBoard(), kCancel);
    ASSERT_TRUE(Until([] { return Top().GetStep() == VS_STEP_ENTRANT_PICK; }));
    EXPECT_EQ(Top().GetGrid().GetFighter(), 1);
    PressGrid(kCancel);
    ASSERT_TRUE(Until([] { return Top().GetStep() == VS_STEP_OWN_PICK; }));
    EXPECT_EQ(s.iPlayerFighter, -1);

    // Nine entrants placed: the start menu; cancelling it takes the last back.
    PressGrid(kDecide);
    ASSERT_TRUE(Until([] { return Top().GetStep() == VS_STEP_ENTRANT_PICK; }));
    for (s32 n = 1; n < VS_SLOTS; ++n) {
        PressGrid(kRight);
        PressGrid(kDecide);
        ASSERT_TRUE(Until([] { return Top().GetStep() == VS_STEP_PLACE; }));
        Press(Top().GetBoard(), kDecide);
    }
    ASSERT_TRUE(Until([] { return Top().GetStep() == VS_STEP_START; }));
    EXPECT_EQ(s.nEntrants, VS_SLOTS);
    const s32 iLastSlot = 9;
    const s32 iLastFighter = s.aEntry[iLastSlot].iFighter;
    EXPECT_EQ(s.aEntry[iLastSlot].iPickOrder, 9);
    Press(Top().GetStartMenu(), kCancel);
    ASSERT_TRUE(Until([] { return Top().GetStep() == VS_STEP_ENTRANT_PICK; }));
    EXPECT_EQ(s.aEntry[iLastSlot].iFighter, VS_SLOT_EMPTY);
    EXPECT_EQ(s.nEntrants, 9);
    PressGrid(kDecide);
    ASSERT_TRUE(Until([] { return Top().GetStep() == VS_STEP_PLACE; }));
    EXPECT_EQ(Top().GetBoard().GetCursor(), iLastSlot);
    Press(Top().GetBoard(), kDecide);
    ASSERT_TRUE(Until([] { return Top().GetStep() == VS_STEP_START; }));
    EXPECT_NE(iLastFighter, VS_SLOT_EMPTY);
    // "start_no": back to the own pick with the player's placeholder.
    Press(Top().GetStartMenu(), kRight);
    Press(Top().GetStartMenu(), kDecide);
    ASSERT_TRUE(Until([] { return Top().GetStep() == VS_STEP_OWN_PICK; }));
    EXPECT_EQ(s.iPlayerFighter, -1);
    EXPECT_EQ(s.aEntry[VS_PLAYER_SLOT].iFighter, VS_SLOT_PLAYER);
    EXPECT_EQ(s.aEntry[0].iFighter, VS_SLOT_EMPTY);
}

// Random entrants; the player's fight ends the run with the party and the
// opponent; the VS state survives Release and Init; resuming after a win
// and after a loss continues the bracket.
TEST_F(VsMenuTopTest, FightsEndTheRunAndResumeContinuesTheBracket)
{
    OpenFresh();
    ChooseRandom(12);  // fighter 13: character 3 in its second form
    const VsState& s = GetVsState();
    EXPECT_EQ(s.iPlayerFighter, 13);
    // Cancelling the start menu returns to the drawn board; cancelling that
    // returns to the own pick.
    Press(Top().GetBoard(), kDecide);
    Press(Top().GetStartMenu(), kCancel);
    ASSERT_TRUE(Until([] { return Top().GetStep() == VS_STEP_RANDOM; }));
    EXPECT_EQ(Top().GetBoard().GetMode(), VS_BOARD_WAIT_AGAIN);
    Press(Top().GetBoard(), kCancel);
    ASSERT_TRUE(Until([] { return Top().GetStep() == VS_STEP_OWN_PICK; }));
    EXPECT_EQ(s.iPlayerFighter, -1);
    EXPECT_EQ(Top().GetGrid().GetCursor(), 12);
    PressGrid(kDecide);
    ASSERT_TRUE(Until([] { return Top().GetStep() == VS_STEP_RANDOM; }));
    const s32 iOpponent = s.aEntry[5].iFighter;
    StartAndRunToExit();

    EXPECT_EQ(Top().GetExitKind(), VS_EXIT_FIGHT);
    EXPECT_EQ(s.iRound, 2);
    EXPECT_EQ(s.iOpponentFighter, iOpponent);
    EXPECT_EQ(GetPartyCount(), 1);
    EXPECT_EQ(GetPartyCharaId(0), 3);
    EXPECT_EQ(GetPartyOutfit(0), 1);
    EXPECT_EQ(GetVsEnemySet(), s32(GetCharaKey(iOpponent)));
    for (s32 a : {0, 1, 2, 3}) {
        EXPECT_EQ(s.aEntry[a].bAlive + s.aEntry[a ^ 1].bAlive, 1) << "rounds 0 and 1 decided";
    }

    // A new run: Init and Bind leave the VS state as it was.
    const VsState before = s;
    ResumeAfterFight(1);
    EXPECT_TRUE(SameState(before, s));
    RunToEnd();
    EXPECT_EQ(Top().GetExitKind(), VS_EXIT_FIGHT);
    EXPECT_EQ(s.iRound, 6);
    EXPECT_EQ(s.aEntry[5].bAlive, 0);

    // A lost fight: the player's slot is out, the scene exit follows.
    const s32 iWinnerSlot = s.aiFightSlot[1 - s.iPlayerSide];
    ResumeAfterFight(2);
    RunToEnd();
    EXPECT_EQ(Top().GetExitKind(), VS_EXIT_SCENE);
    EXPECT_FALSE(Top().IsChampionSceneDue());
    EXPECT_EQ(s.bPlayerLost, 1);
    EXPECT_EQ(s.aEntry[VS_PLAYER_SLOT].bAlive, 0);
    EXPECT_EQ(s.aEntry[iWinnerSlot].bAlive, 1);
    EXPECT_EQ(GetVsPlayerFighter(), 13);

    // After the scene: the after menu; "proc_restart" replays the same
    // bracket from round 0 with every slot revived.
    std::vector<s32> fighters;
    for (const VsEntry& e : s.aEntry) {
        fighters.push_back(e.iFighter);
    }
    Load();
    Top().ResumeAfterScene();
    EXPECT_TRUE(IsFading()) << "the scene's end fades in";
    ASSERT_TRUE(Until([] { return Top().GetStep() == VS_STEP_AFTER && !IsFading(); }));
    Press(Top().GetAfterMenu(), kDown);
    MenuFrame();
    EXPECT_STREQ(Top().GetHelp().GetText(1), "after 1") << "the second help line follows the cursor";
    Press(Top().GetAfterMenu(), kDecide);
    ASSERT_TRUE(Until([] { return Top().GetStep() > 52 || Top().GetStep() < 50; }));
    for (s32 a = 0; a < VS_SLOTS; ++a) {
        EXPECT_EQ(s.aEntry[a].iFighter, fighters[size_t(a)]);
    }
    RunToEnd();
    EXPECT_EQ(Top().GetExitKind(), VS_EXIT_FIGHT);
    EXPECT_EQ(s.iRound, 2);
    EXPECT_EQ(s.aEntry[VS_PLAYER_SLOT].bAlive, 1);
}

// Every screen that waits for decide says so on the help bar's second line:
// the board after each winner's walk and the result screen (go on), the VS
// card (start the fight).
TEST_F(VsMenuTopTest, ScreensWaitingForDecideShowAPrompt)
{
    OpenFresh();
    ChooseRandom(0);
    Press(Top().GetBoard(), kDecide);
    ASSERT_TRUE(Until([] { return Top().GetStep() == VS_STEP_START; }));
    Press(Top().GetStartMenu(), kDecide);
    ASSERT_TRUE(Until([] {
        return Top().GetStep() == VS_STEP_PATH && Top().GetBoard().GetMode() == VS_BOARD_PATH_DONE;
    }));
    EXPECT_STREQ(Top().GetHelp().GetText(1), "go on") << "the board after round 0's walk";
    ASSERT_TRUE(Until([] { return Top().GetStep() == VS_STEP_VS_CARD; }));
    EXPECT_STREQ(Top().GetHelp().GetText(1), "fight");
    RunToEnd();
    ASSERT_EQ(Top().GetExitKind(), VS_EXIT_FIGHT);
    ResumeAfterFight(1);
    ASSERT_TRUE(Until([] { return Top().GetStep() == 34; }));
    EXPECT_STREQ(Top().GetHelp().GetText(1), "go on") << "the result screen";
}

// Winning the final with "adv401" clear: achievement 8, and 3 once fighters
// 0..17 are all champions; the run ends for the champion scene.
TEST_F(VsMenuTopTest, ChampionWithItsSceneUnseenEndsForTheScene)
{
    for (s32 f = 0; f < VS_CHAMPION_FIGHTERS; ++f) {
        if (f != 7) {
            SetVsChapterWon(f);
        }
    }
    OpenFresh();
    ChooseRandom(7);
    StartAndRunToExit();
    for (s32 iFight = 0; iFight < 4; ++iFight) {
        ASSERT_EQ(Top().GetExitKind(), VS_EXIT_FIGHT) << iFight;
        ResumeAfterFight(1);
        RunToEnd();
    }
    EXPECT_TRUE(IsVsChapterWon(7));
    EXPECT_TRUE(IsAchievementUnlocked(VS_ACHIEVEMENT_CHAMPION));
    EXPECT_TRUE(IsAchievementUnlocked(VS_ACHIEVEMENT_ALL_CHAMPIONS));
    EXPECT_EQ(Top().GetExitKind(), VS_EXIT_SCENE);
    EXPECT_TRUE(Top().IsChampionSceneDue());
    EXPECT_EQ(GetVsState().iRound, VS_ROUNDS);
}

// With "adv401" set the menu asks to save itself, asks again after a
// failed save, and goes on to the after menu, where "proc_retry" clears
// every choice.
TEST_F(VsMenuTopTest, ChampionWithItsSceneSeenAsksToSaveThenRetryClearsTheChoices)
{
    SetFlag("adv401", 1);
    OpenFresh();
    ChooseRandom(7);
    StartAndRunToExit();
    for (s32 iFight = 0; iFight < 3; ++iFight) {
        ASSERT_EQ(Top().GetExitKind(), VS_EXIT_FIGHT);
        ResumeAfterFight(1);
        RunToEnd();
    }
    ResumeAfterFight(1);
    ASSERT_TRUE(Until([] { return Top().GetStep() == VS_STEP_SAVE_QUESTION; }));
    EXPECT_TRUE(IsVsChapterWon(7));
    EXPECT_TRUE(IsAchievementUnlocked(VS_ACHIEVEMENT_CHAMPION));
    EXPECT_FALSE(IsAchievementUnlocked(VS_ACHIEVEMENT_ALL_CHAMPIONS));
    // A failed save asks again; no goes on to the after menu.
    m_iSaveResult = 2;
    Answer(true);
    ASSERT_TRUE(Until([&] { return m_nSaves == 1 && Top().GetStep() == VS_STEP_SAVE_QUESTION; }));
    Answer(false);
    ASSERT_TRUE(Until([] { return Top().GetStep() == VS_STEP_AFTER; }));
    EXPECT_TRUE(Top().IsActive());
    EXPECT_FALSE(Top().IsChampionSceneDue());
    Press(Top().GetAfterMenu(), kUp);
    EXPECT_EQ(Top().GetAfterMenu().GetCursor(), 2);
    Press(Top().GetAfterMenu(), kDecide);
    ASSERT_TRUE(Until([] { return Top().GetStep() == VS_STEP_DIFFICULTY; }));
    EXPECT_EQ(GetVsState().iPlayerFighter, -1);
    EXPECT_EQ(GetVsState().iDifficulty, -1);
    EXPECT_EQ(GetVsState().iMethod, -1);
}

// Pad 0x800 opens the setup menu from a waiting step; closing it returns to
// that step with the answers cleared. The after menu does not take it.
TEST_F(VsMenuTopTest, SetupMenuDetourReturnsToTheSameStep)
{
    OpenFresh();
    Press(Top().GetDifficultyMenu(), VS_SETUP_BUTTON);
    ASSERT_TRUE(Until([] { return Top().GetStep() == VS_STEP_SETUP; }));
    EXPECT_EQ(Top().GetReturnStep(), VS_STEP_DIFFICULTY);
    EXPECT_EQ(m_setup.nOpens, 1);
    ASSERT_TRUE(Until([] { return Top().GetStep() == VS_STEP_DIFFICULTY; }));
    EXPECT_EQ(Top().GetDifficultyMenu().GetResult(), VS_RESULT_NONE);
    Press(Top().GetDifficultyMenu(), kDecide);
    Press(Top().GetMethodMenu(), kDown);
    Press(Top().GetMethodMenu(), kDecide);
    ASSERT_TRUE(Until([] { return Top().GetStep() == VS_STEP_OWN_PICK; }));
    PressGrid(VS_SETUP_BUTTON);
    ASSERT_TRUE(Until([] { return Top().GetStep() == VS_STEP_SETUP; }));
    ASSERT_TRUE(Until([] { return Top().GetStep() == VS_STEP_OWN_PICK; }));
    EXPECT_EQ(m_setup.nOpens, 2);
    EXPECT_EQ(Top().GetGrid().GetResult(), VS_RESULT_NONE);
    PressGrid(kDecide);
    ASSERT_TRUE(Until([] { return Top().GetStep() == VS_STEP_RANDOM; }));
    Press(Top().GetBoard(), VS_SETUP_BUTTON);
    ASSERT_TRUE(Until([] { return Top().GetStep() == VS_STEP_SETUP; }));
    ASSERT_TRUE(Until([] { return Top().GetStep() == VS_STEP_RANDOM; }));
    EXPECT_EQ(m_setup.nOpens, 3);
    EXPECT_EQ(Top().GetBoard().GetResult(), VS_RESULT_NONE);
}

TEST_F(VsMenuTopTest, LoadWithoutItsRegistryEntryQueuesNothing)
{
    Top().Init();
    EXPECT_FALSE(Top().Load());
    EXPECT_NE(Top().GetPack(), nullptr) << "the pack set has its one record";
}

// A page of help opens by itself at the first menu until it is seen.
TEST_F(VsMenuTopTest, TutorialPageOneOpensAtTheFirstMenu)
{
    GetSystemData()->auTutorialSeen[VS_TUTORIAL_PAGE - 1] = 0;
    ASSERT_FALSE(IsTutorialSeen(VS_TUTORIAL_PAGE));
    Load();
    Top().Open();
    ASSERT_TRUE(Until([] { return Top().GetStep() == VS_STEP_DIFFICULTY || !GetTutorialLauncher().IsIdle(); }));
    MenuFrame();
    EXPECT_EQ(GetTutorialLauncher().GetPage(), VS_TUTORIAL_PAGE);
}

}  // namespace
