// The VS flow (see vs_flow.h).
#include "flow/vs_flow.h"

#include "data/game_state.h"
#include "data/loader.h"
#include "data/quest_table.h"
#include "ui/save_flows.h"
#include "data/save_machine.h"
#include "flow/flow_shared.h"
#include "front/vs_menu_top.h"
#include "front/vs_state.h"
#include "graphics/screen_fade.h"
#include "menu/char_sel.h"
#include "menu/setup_menu_top.h"
#include "sound/bgm.h"
#include "sound/game_sound.h"
#include "stage/actstage.h"
#include "system/cvsync.h"
#include "system/format_text.h"
#include "ui/tutorial.h"

namespace {

constexpr const char* kVsFlowFlow = "VS flow";
constexpr s32 kVsFlowLoadingScreenTips = 1;
// The effect bank and the two voice banks of the story scenes.
constexpr const char* kSceneBanks[] = {"ADVSE", "ADV_VOICE", "ADV_VOICEen"};

VsFlowState s_vsFlowState = {};
// The menus and banks are loaded (VS_FLOW_STEP_LOAD_MENUS to VS_FLOW_STEP_MENU): a kill from outside, such
// as the program quitting during the VS mode, releases them.
bool s_bMenusHeld = false;

void VsFlowStopMusicAndEnd(CTask* pTask)
{
    StopBgm(FLOW_MUSIC_FADE_FRAMES);
    pTask->SetStep(VS_FLOW_STEP_END);
}

void BackToMenuAfterScene(CTask* pTask)
{
    s_vsFlowState.eOutcome = VS_OUTCOME_AFTER_SCENE;
    pTask->SetStep(VS_FLOW_STEP_LOAD_MENUS);
}

void VsFlowReleaseMenus()
{
    s_bMenusHeld = false;
    GetVsMenuTop().Release();
    GetSetupMenuTop().Release();
    GetMenuCharSel().Release();
    for (const char* pszBank : kSceneBanks) {
        UnloadSoundBank(pszBank);
    }
}

void AfterMenu(CTask* pTask)
{
    GetVsMenuTop().Update();
    if (GetVsMenuTop().IsActive()) {
        return;
    }
    VsFlowReleaseMenus();
    switch (GetVsMenuTop().GetExitKind()) {
    case VS_EXIT_TITLE:
        VsFlowStopMusicAndEnd(pTask);
        break;
    case VS_EXIT_SCENE:
        pTask->SetStep(VS_FLOW_STEP_START_SCENE);
        break;
    default:
        pTask->SetStep(VS_FLOW_STEP_START_FIGHT);
        break;
    }
}

// VS_FLOW_STEP_START_SCENE: the champion scene, or the chapter's scene for a value below 10.
void PlayChapterScene(CTask* pTask)
{
    s_vsFlowState.bChampion = GetVsMenuTop().IsChampionSceneDue();
    FlowChildStart eStart = FLOW_CHILD_NONE;
    if (s_vsFlowState.bChampion) {
        eStart = PlaySceneNamed(pTask, "adv401");
    } else {
        // The chosen chapter value, the character number in the units place.
        const s32 iValue = GetVsPlayerFighter();
        if (iValue / 10 != 0) {
            BackToMenuAfterScene(pTask);
            return;
        }
        char szName[32];
        FormatText32(szName, 31, "adv505_n%02d_01", iValue % 10);
        eStart = PlaySceneNamed(pTask, szName);
    }
    switch (eStart) {
    case FLOW_CHILD_STARTED:
        pTask->SetStep(VS_FLOW_STEP_SCENE);
        break;
    case FLOW_CHILD_NONE:
        if (s_vsFlowState.bChampion) {
            pTask->SetStep(VS_FLOW_STEP_ASK_SAVE);
        } else {
            BackToMenuAfterScene(pTask);
        }
        break;
    case FLOW_CHILD_MISSING:
        ReportChildMissing(kVsFlowFlow, "the story-scene player");
        pTask->SetStep(VS_FLOW_STEP_END);
        break;
    case FLOW_CHILD_RETRY:
        break;
    }
}

void OpenMenu()
{
    switch (s_vsFlowState.eOutcome) {
    case VS_OUTCOME_AFTER_FIGHT:
        GetVsMenuTop().SetFightResult(s_vsFlowState.iLastStageResult);
        GetVsMenuTop().ResumeAfterFight();
        break;
    case VS_OUTCOME_AFTER_SCENE:
        GetVsMenuTop().ResumeAfterScene();
        break;
    default:
        GetVsMenuTop().Open();
        break;
    }
}

void StepVs(CTask* pTask)
{
    switch (pTask->GetStep()) {
    case VS_FLOW_STEP_START:
        VsInit();
        pTask->SetKillFunc(&VsKill);
        pTask->SetDrawFunc(&VsTaskDraw);
        pTask->SetOverlayDrawFunc(&VsTaskDraw2);
        pTask->SetStep(VS_FLOW_STEP_LOAD_MENUS);
        break;
    case VS_FLOW_STEP_LOAD_MENUS:
        ClearFade();
        FastLoadOn();
        StartLoadingScreen(kVsFlowLoadingScreenTips);
        s_bMenusHeld = true;
        GetVsMenuTop().Init();
        GetSetupMenuTop().Init();
        GetMenuCharSel().Init();
        GetVsMenuTop().Load();
        GetSetupMenuTop().Load();
        GetMenuCharSel().Load();
        pTask->SetStep(VS_FLOW_STEP_BIND_MENUS);
        break;
    case VS_FLOW_STEP_BIND_MENUS:
        if (IsLoadFinished()) {
            GetVsMenuTop().Bind();
            GetSetupMenuTop().Bind();
            GetMenuCharSel().Bind();
            pTask->SetStep(VS_FLOW_STEP_LOAD_BANKS);
        }
        break;
    case VS_FLOW_STEP_LOAD_BANKS:
        for (const char* pszBank : kSceneBanks) {
            RequestSoundBank(pTask, pszBank, nullptr);
        }
        pTask->SetStep(VS_FLOW_STEP_CREATE_BANKS);
        break;
    case VS_FLOW_STEP_CREATE_BANKS:
        // The bank loads run as loader children of this task.
        if (pTask->GetFirstChild() == nullptr) {
            pTask->ClearResult();
            for (const char* pszBank : kSceneBanks) {
                CreateSoundBank(pszBank);
            }
            CloseLoadingScreen();
            pTask->SetStep(VS_FLOW_STEP_OPEN_MENU);
        }
        break;
    case VS_FLOW_STEP_OPEN_MENU:
        if (IsLoadingScreenClosed()) {
            FastLoadOff();
            SetGameMode(GAME_MODE_VS);
            OpenMenu();
            pTask->SetStep(VS_FLOW_STEP_MENU);
        }
        break;
    case VS_FLOW_STEP_MENU:
        AfterMenu(pTask);
        break;
    case VS_FLOW_STEP_START_FIGHT:
        SetCurQuest(GetQuestIndexOf(0, 1));
        ClearStageHandOver();
        StepAfterStart(pTask, StartStageChild(pTask, nullptr), VS_FLOW_STEP_FIGHT, VS_FLOW_STEP_FIGHT, VS_FLOW_STEP_END,
                       kVsFlowFlow, "the action stage");
        break;
    case VS_FLOW_STEP_FIGHT:
        if (TakeChildResult(pTask, nullptr)) {
            RecordVsStageOutcome();
            pTask->SetStep(VS_FLOW_STEP_LOAD_MENUS);
        }
        break;
    case VS_FLOW_STEP_START_SCENE:
        PlayChapterScene(pTask);
        break;
    case VS_FLOW_STEP_SCENE:
        if (TakeChildResult(pTask, nullptr)) {
            if (s_vsFlowState.bChampion) {
                pTask->SetStep(VS_FLOW_STEP_ASK_SAVE);
            } else {
                BackToMenuAfterScene(pTask);
            }
        }
        break;
    case VS_FLOW_STEP_ASK_SAVE:
        AskYesNo("SAVE_CONFIRM_VS");
        pTask->SetStep(VS_FLOW_STEP_SAVE_QUESTION);
        break;
    case VS_FLOW_STEP_SAVE_QUESTION:
        if (bool bYes = false; TakeYesNoAnswer(&bYes)) {
            if (bYes) {
                pTask->SetStep(VS_FLOW_STEP_START_SAVE);
            } else {
                VsFlowStopMusicAndEnd(pTask);
            }
        }
        break;
    case VS_FLOW_STEP_START_SAVE:
        GetGameSaveFlow().m_iState = 0;
        pTask->SetStep(VS_FLOW_STEP_SAVE);
        break;
    case VS_FLOW_STEP_SAVE:
        if (GetGameSaveFlow().IsIdle()) {
            if (GetGameSaveFlow().m_iResult == SAVE_RESULT_DONE) {
                VsFlowStopMusicAndEnd(pTask);
            } else {
                pTask->SetStep(VS_FLOW_STEP_ASK_SAVE);
            }
        }
        break;
    default:
        break;
    }
}

}  // namespace

VsFlowState GetVsFlowState()
{
    return s_vsFlowState;
}

void VsInit()
{
    s_vsFlowState = {};
    s_vsFlowState.eOutcome = VS_OUTCOME_FIRST;
}

int VsKill(CTask* /*pTask*/)
{
    if (s_bMenusHeld) {
        VsFlowReleaseMenus();
    }
    return 0;
}

int VsTaskProc(CTask* pTask)
{
    if (pTask->GetStep() >= VS_FLOW_STEP_END) {
        return EndFlowTask(pTask);
    }
    StepVs(pTask);
    return 0;
}

int VsTaskDraw(CTask* pTask)
{
    if (pTask->GetStep() == VS_FLOW_STEP_MENU) {
        // The first draw function carries the frame step: the widgets'
        // motions; the second one draws.
        GetVsMenuTop().Animate(GetFrameStep());
    }
    return 0;
}

int VsTaskDraw2(CTask* pTask)
{
    if (pTask->GetStep() == VS_FLOW_STEP_MENU) {
        GetVsMenuTop().Draw();
        GetTutorialLauncher().Draw();
    }
    return 0;
}

void RecordVsStageOutcome()
{
    s_vsFlowState.iLastStageResult = GetStageResult();
    s_vsFlowState.eOutcome = s_vsFlowState.iLastStageResult == STAGE_RESULT_CLEAR || s_vsFlowState.iLastStageResult == STAGE_RESULT_FAILED
                           ? VS_OUTCOME_AFTER_FIGHT
                           : VS_OUTCOME_AFTER_SCENE;
}
