// The VS flow: its reading of a fight's outcome, and whole runs of the mode
// over the real VS menu on the VS pack, driven with keys through the input
// layer frame by frame on the task threads; the stage and the story scenes
// are the scripted children of the flow kit.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "data/game_data.h"
#include "data/game_state.h"
#include "flow/vs_flow.h"
#include "flowkit/flow_fixture.h"
#include "front/vs_fixture.h"
#include "front/vs_menu_top.h"
#include "graphics/screen_fade.h"
#include "platform/clock.h"
#include "platform/headless/game_platform_headless.h"
#include "sound/bgm.h"
#include "sound/sys_voice.h"
#include "stage/actstage.h"
#include "system/achievement.h"
#include "system/cgamemem.h"
#include "system/micro_clock.h"
#include "system/random_gen.h"
#include "ui/ccommonui.h"
#include "ui/common_ui_package.h"
#include "ui/msgbox.h"
#include "ui/tutorial.h"

namespace {

using namespace fronttest;
using flowtest::S;
using Log_t = std::vector<std::string>;

class VsFlowTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset()
    {
        g_nStageResult = 0;
        VsInit();
    }
};

// A cleared or failed fight reopens the menu after the fight; any other
// outcome (a cancelled fight) reopens it as after a scene.
TEST_F(VsFlowTest, StageOutcome)
{
    struct Row {
        s32 iResult;
        VsOutcome eOutcome;
    };
    for (const Row& row : std::vector<Row>{{1, VS_OUTCOME_AFTER_FIGHT}, {2, VS_OUTCOME_AFTER_FIGHT},
                                           {0, VS_OUTCOME_AFTER_SCENE}, {3, VS_OUTCOME_AFTER_SCENE}}) {
        g_nStageResult = row.iResult;
        RecordVsStageOutcome();
        EXPECT_EQ(GetVsFlowState().eOutcome, row.eOutcome) << row.iResult;
        EXPECT_EQ(GetVsFlowState().iLastStageResult, row.iResult);
    }
}

// ---- whole runs over the real VS menu

// The outcomes of the player's fights, in order (none left: cleared).
std::deque<s32> s_fightResults;
std::vector<u8> s_vsPack;
s32 s_iLastStep = -1;

CVsMenuTop& Top()
{
    return GetVsMenuTop();
}

// The flow as the game runs it, with the loader's part played here: the VS
// pack arrives between the menu's load and its bind; and each opening of the
// menu goes into the log by the step the menu was opened at.
int VsUnderTest(CTask* pTask)
{
    const s32 iStep = pTask->GetStep();
    if (iStep != s_iLastStep) {
        if (iStep == VS_FLOW_STEP_BIND_MENUS) {
            LoadImage(Top().GetPack(), GetGameMem()->GetPool(VS_POOL_NAME), s_vsPack);
        } else if (iStep == VS_FLOW_STEP_MENU) {
            switch (Top().GetStep()) {
            case VS_STEP_TITLE_CARD:
                flowtest::Log("menu:fresh");
                break;
            case VS_STEP_OPEN_RESULT:
                flowtest::Log("menu:fight" + std::to_string(Top().GetFightResult()));
                break;
            case VS_STEP_OPEN_AFTER:
                flowtest::Log("menu:scene");
                break;
            default:
                flowtest::Log("menu:step" + std::to_string(Top().GetStep()));
                break;
            }
        }
        s_iLastStep = iStep;
    }
    return VsTaskProc(pTask);
}

TaskFunc s_pfnScriptedStage = nullptr;

// The scripted stage, leaving the next fight's outcome where the stage
// leaves it.
int FightWithOutcome(CTask* pTask)
{
    const int iDone = s_pfnScriptedStage(pTask);
    if (iDone != 0) {
        g_nStageResult = 1;
        if (!s_fightResults.empty()) {
            g_nStageResult = s_fightResults.front();
            s_fightResults.pop_front();
        }
    }
    return iDone;
}

class VsMenuFlowTest : public VsTest {
protected:
    void SetUp() override
    {
        VsTest::SetUp();
        S() = flowtest::Script{};
        s_fightResults.clear();
        s_vsPack = WriteUiPackage(VsUiElements());
        s_iLastStep = -1;
        g_nStageResult = 0;
        MsgBoxReset();
        ASSERT_EQ(LoadImage(GetCommonUiPack(), GetGameMem()->GetPool(COMMON_UI_POOL), CommonUiPackage()), 0);
        GetCommonUi().Build();
        std::vector<TextTableEntry> texts;
        for (const char* pszKey : {"TITLE_BACK_CONFIRM", "SAVE_CONFIRM_VS", "VSMODE_TOP_HELP00", "VSMODE_MENU_HELP00"}) {
            texts.push_back(TextEntry(pszKey, pszKey));
        }
        ReplaceHelpTexts(texts);
        ReleaseFlagTable();
        m_flags = WriteFlagTable({{FLAG_KIND_BIT, FLAG_SCOPE_GAME, "adv401"},
                                  {FLAG_KIND_BIT, FLAG_SCOPE_GAME, "adv505_n03_01"},
                                  {FLAG_KIND_BIT, FLAG_SCOPE_GAME, "adv505_n00_01"},
                                  {FLAG_KIND_BIT, FLAG_SCOPE_GAME, "Op_TowerMode"},
                                  {FLAG_KIND_BIT, FLAG_SCOPE_SYSTEM, "VSMode"}});
        BindFlagTable(m_flags.data(), m_flags.size());
        InitSystemData();
        InitGameData(false);
        MarkTutorialSeen(VS_TUTORIAL_PAGE);
        plat::SetClock(&m_clock);
        InitMicrosecondClock();
        plat::SetGamePlatform(&m_platform);
        ASSERT_TRUE(InitGamePlatform());
        ASSERT_TRUE(RequestAchievementState());
        RunGamePlatformCallbacks();
        ClearBgmName();
        InitFadeSystem();
        GetRandomGen().SetState(777);
        LoaderReset();
        GetGameSaveFlow().Reset();
        GetSysAutoSave() = CSysAutoSave();
        ClearParty();
        SetCurQuest(-1);
        QuestDesc colosseum{};
        colosseum.name = "colosseum00";
        m_quests = WriteQuestTable({colosseum});
        BindQuestTable(m_quests.data(), m_quests.size());
        // "adv505_n00_01" is there for a chapter value of 10 to pass over.
        Events({{"adv401", 0, 7}, {"adv505_n03_01", 0, 7}, {"adv505_n00_01", 0, 7}});
        FlowChildTasks children = flowtest::ScriptedChildren();
        s_pfnScriptedStage = children.pfnStage;
        children.pfnStage = &FightWithOutcome;
        SetFlowChildTasks(&children);
        SetFlowMsgBox(&m_msgBox);
        StartTaskThreads();
        SetTaskDrawEnabled(1);
    }
    void TearDown() override
    {
        SetTaskDrawEnabled(0);
        StopTaskThreads();
        flowtest::ResetFlowChildren();
        SetFlowMsgBox(nullptr);
        Top().Release();
        BindEventTable(nullptr, 0);
        BindQuestTable(nullptr, 0);
        SetCurQuest(-1);
        s_fightResults.clear();
        s_vsPack.clear();
        g_nStageResult = 0;
        VsInit();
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
        plat::SetClock(nullptr);
        InitMicrosecondClock();
        VsTest::TearDown();
    }

    void Events(const std::vector<EventDesc>& events)
    {
        m_events = WriteEventTable(events);
        BindEventTable(m_events.data(), m_events.size());
    }

    // The VS flow under the stand-in switcher.
    void Start()
    {
        CTask* pRoot = CreateRootTask(&flowtest::IdleTask);
        ASSERT_NE(pRoot, nullptr);
        m_pSwitcher = CreateTask(pRoot, &flowtest::StandInSwitcher, nullptr, 0, 0, 0, 0);
        ASSERT_NE(m_pSwitcher, nullptr);
        s32 aiBlock[FLOW_BLOCK_WORDS] = {};
        m_pFlow = CreateTaskWithParams(m_pSwitcher, &VsUnderTest, nullptr, aiBlock);
        ASSERT_NE(m_pFlow, nullptr);
    }
    bool HasEnded() const { return m_pSwitcher != nullptr && m_pSwitcher->GetResult() == 1; }

    // One frame of the game: input, the message box and the fade, then the
    // task frame that runs the flow and the menu. The screens that only
    // wait for decide (title card, VS card, result, path, champion) get it
    // every few frames.
    void MenuFrame() override
    {
        const s32 iStep = Top().GetStep();
        const bool bAuto = Top().IsActive() &&
                           (iStep == VS_STEP_TITLE_CARD || iStep == VS_STEP_VS_CARD || iStep == VS_STEP_RESULT ||
                            iStep == VS_STEP_PATH || iStep == VS_STEP_CHAMPION);
        if (bAuto && (++m_nFrames % 6) == 0) {
            m_pad.Tap(kDecide);
        }
        SampleInput();
        MsgBoxUpdate();
        UpdateFade(8.0f);
        RunTaskFrame();
        MsgBoxDraw();
        if (!GetUnlockNotice().IsIdle()) {
            GetUnlockNotice().Reset();
        }
        GetSysAutoSave().m_iState = -1;
    }
    // The menu open and taking the player's choices.
    void UntilMenuAt(s32 iMenuStep)
    {
        ASSERT_TRUE(Until([&] {
            return s_iLastStep == VS_FLOW_STEP_MENU && Top().IsActive() && Top().GetStep() == iMenuStep;
        }))
            << "flow step " << s_iLastStep << ", menu step " << Top().GetStep();
    }
    // From the fresh menu: difficulty 1, random entrants, the player's
    // fighter at grid position p, and the start.
    void StartRandomTournament(s32 iGridPosition)
    {
        UntilMenuAt(VS_STEP_DIFFICULTY);
        Press(Top().GetDifficultyMenu(), kDown, 1);
        Press(Top().GetDifficultyMenu(), kDecide);
        Press(Top().GetMethodMenu(), kDown);
        Press(Top().GetMethodMenu(), kDecide);
        ASSERT_TRUE(Until([] { return Top().GetStep() == VS_STEP_OWN_PICK && Top().GetGrid().IsState(2); }));
        if (iGridPosition >= VS_GRID_ROW) {
            PressGrid(kDown);
        }
        for (s32 i = 0; i < iGridPosition % VS_GRID_ROW; ++i) {
            PressGrid(kRight);
        }
        ASSERT_EQ(Top().GetGrid().GetCursor(), iGridPosition);
        PressGrid(kDecide);
        ASSERT_TRUE(Until([] { return Top().GetStep() == VS_STEP_RANDOM; }));
        Press(Top().GetBoard(), kDecide);
        ASSERT_TRUE(Until([] { return Top().GetStep() == VS_STEP_START; }));
        Press(Top().GetStartMenu(), kDecide);
    }
    // From the after menu: its first entry, back to the title, yes.
    void LeaveFromTheAfterMenu()
    {
        UntilMenuAt(VS_STEP_AFTER);
        ASSERT_TRUE(Until([] { return !IsFading(); }));
        Press(Top().GetAfterMenu(), kDecide);
        Answer(true);
    }
    Log_t RunToEnd(s32 iLimit = 4000)
    {
        EXPECT_TRUE(Until([&] { return HasEnded(); }, iLimit))
            << "flow step " << s_iLastStep << ", menu step " << Top().GetStep();
        return S().log;
    }

    // The menus are released: the VS pack is gone.
    static bool MenusReleased() { return Top().GetPack() == nullptr; }

    plat::VirtualClock m_clock;
    plat::HeadlessGamePlatform m_platform;
    flowtest::CFakeMsgBox m_msgBox;
    std::vector<u8> m_events;
    std::vector<u8> m_quests;
    CTask* m_pSwitcher = nullptr;
    CTask* m_pFlow = nullptr;
    s32 m_nFrames = 0;
};

// Backing out of the fresh menu to the title ends the mode: the menus are
// released when the menu closes, and only then (the end of the task does
// not release them again), and the switcher gets result 1 with nothing
// asked.
TEST_F(VsMenuFlowTest, LeavingTheMenuEndsTheMode)
{
    Start();
    UntilMenuAt(VS_STEP_DIFFICULTY);
    EXPECT_EQ(GetGameMode(), GAME_MODE_VS);
    EXPECT_FALSE(MenusReleased());
    Press(Top().GetDifficultyMenu(), kCancel);
    Answer(true);
    ASSERT_TRUE(Until([] { return !Top().IsActive(); }));
    EXPECT_TRUE(MenusReleased());
    // A release puts back the voice bank the menu found at its start: one
    // chosen after the menu's release must survive the end of the task.
    const s32 iLaterBank = GetSysVoiceBank() + 7;
    SetSysVoiceBank(iLaterBank);
    EXPECT_EQ(RunToEnd(), (Log_t{"menu:fresh"}));
    EXPECT_EQ(GetSysVoiceBank(), iLaterBank) << "released a second time by the kill";
}

// Killed from outside while its menus are loaded (the program quitting
// during the VS mode), the flow releases them.
TEST_F(VsMenuFlowTest, AKillWhileLoadedReleasesTheMenus)
{
    const s32 iBankBefore = GetSysVoiceBank();
    Start();
    ASSERT_TRUE(Until([] { return s_iLastStep >= VS_FLOW_STEP_LOAD_BANKS; }, 20));
    ASSERT_LT(s_iLastStep, VS_FLOW_STEP_MENU) << "still loading";
    ASSERT_FALSE(MenusReleased());
    SetSysVoiceBank(iBankBefore + 7);
    m_pFlow->Kill();
    MenuFrame();
    MenuFrame();
    EXPECT_TRUE(MenusReleased());
    EXPECT_EQ(GetSysVoiceBank(), iBankBefore) << "the menu's release puts back the bank it found";
    EXPECT_FALSE(HasEnded()) << "a killed flow reports nothing";
}

// The player's fight runs the stage, and the menu reopens after the fight
// with its result: a win, then a loss. The loss ends the player's
// tournament with the loser's scene of the chosen chapter value, none for
// 10 or more; the menu then reopens as after a scene, and leaving from its
// after menu ends the mode without the save question.
TEST_F(VsMenuFlowTest, FightsThenTheLosersScene)
{
    struct Row {
        s32 iGridPosition;
        s32 iChapterValue;
        std::vector<std::string> scene;
    };
    for (const Row& row : std::vector<Row>{{3, 3, {"scene:adv505_n03_01#7"}}, {9, 10, {}}, {12, 13, {}}}) {
        SCOPED_TRACE(row.iGridPosition);
        S() = flowtest::Script{};
        s_fightResults = {1, 2};
        s_iLastStep = -1;
        GetVsState() = VsState();
        SetFlag("adv505_n03_01", 0);
        SetFlag("adv505_n00_01", 0);
        Start();
        StartRandomTournament(row.iGridPosition);
        ASSERT_EQ(GetVsState().iPlayerFighter, row.iChapterValue);
        LeaveFromTheAfterMenu();
        Log_t expected = {"menu:fresh", "stage:colosseum00", "menu:fight1", "stage:colosseum00", "menu:fight2"};
        expected.insert(expected.end(), row.scene.begin(), row.scene.end());
        expected.push_back("menu:scene");
        EXPECT_EQ(RunToEnd(), expected);
        EXPECT_FALSE(GetVsFlowState().bChampion);
        EXPECT_EQ(GetVsFlowState().iLastStageResult, 2);
    }
}

class VsChampionFlowTest : public VsMenuFlowTest {
protected:
    // Fighter 7 wins its four fights: the menu closes for the champion
    // scene ("adv401" not yet seen).
    void WinTheTournament()
    {
        s_fightResults = {1, 1, 1, 1};
        Start();
        StartRandomTournament(7);
    }
    static Log_t FourWins()
    {
        return {"menu:fresh",        "stage:colosseum00", "menu:fight1", "stage:colosseum00", "menu:fight1",
                "stage:colosseum00", "menu:fight1",       "stage:colosseum00", "menu:fight1"};
    }
};

// The champion's scene, then the save question; no ends the mode.
TEST_F(VsChampionFlowTest, ChampionSceneThenTheSaveQuestion)
{
    S().answers = {false};
    WinTheTournament();
    Log_t expected = FourWins();
    expected.insert(expected.end(), {"scene:adv401#7", "ask:2"});
    EXPECT_EQ(RunToEnd(), expected);
    EXPECT_TRUE(GetVsFlowState().bChampion);
    EXPECT_TRUE(MenusReleased());
}

// Without the champion's scene in the event table the flow still asks to
// save; a failed save asks again.
TEST_F(VsChampionFlowTest, ChampionWithoutItsSceneStillAsksToSave)
{
    Events({});
    S().answers = {true, true};
    S().saves = {SAVE_RESULT_FAILED, SAVE_RESULT_DONE};
    WinTheTournament();
    Log_t expected = FourWins();
    expected.insert(expected.end(), {"ask:2", "save:2", "ask:2", "save:1"});
    EXPECT_EQ(RunToEnd(), expected);
}

}  // namespace
