// The tower flow (see tower_flow.h).
#include "flow/tower_flow.h"

#include "data/config_data.h"
#include "data/flag_store.h"
#include "data/game_data.h"
#include "data/game_state.h"
#include "data/loader.h"
#include "ui/save_flows.h"
#include "data/save_machine.h"
#include "data/unlock_rules.h"
#include "flow/flow_shared.h"
#include "graphics/screen_fade.h"
#include "menu/char_sel.h"
#include "menu/tower_menu_top.h"
#include "sound/bgm.h"
#include "stage/actstage.h"
#include "system/achievement.h"
#include "system/cvsync.h"
#include "system/format_text.h"

namespace {

constexpr const char* kTowerFlowFlow = "tower flow";
constexpr f32 kMenuFadeFrames = 10.0f;
constexpr s32 kLoadingScreenTips = 1;
constexpr s32 kLoadingScreenPlain = 0;

TowerFlowState s_towerFlowState = {};

void ReleaseMenus()
{
    GetMenuCharSel().Release();
    GetTowerMenuTop().Release();
}

void EndFlow(CTask* pTask, const char* pszChild)
{
    ReportChildMissing(kTowerFlowFlow, pszChild);
    pTask->SetStep(TOWER_FLOW_STEP_END);
}

void RequestMenuAssets()
{
    GetMenuCharSel().Load();
    GetTowerMenuTop().Load();
}

void BindMenus()
{
    GetMenuCharSel().Bind();
    GetTowerMenuTop().Bind();
}

void InitMenus()
{
    GetMenuCharSel().Init();
    GetTowerMenuTop().Init();
}

// A floor from the stage is held to the tower's floors.
s32 HeldFloor(s32 iFloor)
{
    return iFloor < 1 ? 1 : (iFloor > TOWER_TOP_FLOOR ? TOWER_TOP_FLOOR : iFloor);
}

// Plays the event when it exists; the next sub-state follows its end (or
// comes at once when none was played).
void PlayOrSkip(CTask* pTask, const char* pszName)
{
    const FlowChildStart eStart = PlaySceneNamed(pTask, pszName);
    s_towerFlowState.bScenePlayed = eStart == FLOW_CHILD_STARTED;
    if (eStart == FLOW_CHILD_MISSING) {
        EndFlow(pTask, "the story-scene player");
    }
}

void AfterStage(CTask* pTask)
{
    if (pTask->GetFirstChild() != nullptr) {
        return;
    }
    s_towerFlowState.bGoal = false;
    const s32 iReached = GetTowerRunFloor();
    s_towerFlowState.iFloor = HeldFloor(iReached);
    const s32 iResult = GetStageResult();
    if (iResult == STAGE_RESULT_CLEAR) {
        if (iReached == TOWER_TOP_FLOOR) {
            s_towerFlowState.bGoal = true;
            UnlockAchievement(TOWER_ACHIEVEMENT_TOP_FLOOR);
            if (CountCharasAtTowerTop() == CHARA_COUNT) {
                UnlockAchievement(TOWER_ACHIEVEMENT_ALL_AT_TOP);
                EnterTowerState(pTask, TOWER_STATE_GOAL_SCENE);
                return;
            }
        }
        EnterTowerState(pTask, TOWER_STATE_RELOAD);
    } else if (iResult == STAGE_RESULT_FAILED) {
        EnterTowerState(pTask, TOWER_STATE_FAILURE_SCENE);
    } else {
        EnterTowerState(pTask, TOWER_STATE_RELOAD);
    }
}

// Sub-states 5 to 7: wait for the child that was started, then go on.
void WaitPlayedThen(CTask* pTask, s32 iNext)
{
    if (!s_towerFlowState.bScenePlayed || TakeChildResult(pTask, nullptr)) {
        EnterTowerState(pTask, iNext);
    }
}

}  // namespace

TowerFlowState GetTowerFlowState()
{
    return s_towerFlowState;
}

void TowerInit()
{
    s_towerFlowState = {};
    s_towerFlowState.bGoal = false;
    s_towerFlowState.iFloor = 1;
    InitMenus();
}

int TowerKill(CTask* /*pTask*/)
{
    ReleaseMenus();
    return 0;
}

int TowerTaskProc(CTask* pTask)
{
    switch (pTask->GetStep()) {
    case TOWER_FLOW_STEP_START:
        TowerInit();
        pTask->SetKillFunc(&TowerKill);
        EnterTowerState(pTask, TOWER_STATE_LOAD);
        pTask->SetStep(TOWER_FLOW_STEP_STATES);
        break;
    case TOWER_FLOW_STEP_STATES:
        TowerStepState(pTask);
        break;
    default:
        return EndFlowTask(pTask);
    }
    return 0;
}

void EnterTowerState(CTask* pTask, s32 iState)
{
    s_towerFlowState.iState = iState;
    switch (iState) {
    case TOWER_STATE_LOAD:
        s_towerFlowState.iCounter = 0;
        break;
    case TOWER_STATE_MENU:
        ClearParty();
        SetGameMode(GAME_MODE_TOWER);
        FadeInBlack(kMenuFadeFrames, 1.0f);
        StartTowerMenu(pTask);
        break;
    case TOWER_STATE_STAGE:
        ClearStageHandOver();
        s_towerFlowState.bScenePlayed = false;
        if (StartStageChild(pTask, nullptr) == FLOW_CHILD_MISSING) {
            EndFlow(pTask, "the action stage");
        }
        break;
    case TOWER_STATE_RELOAD:
        InitMenus();
        s_towerFlowState.iCounter = 0;
        break;
    case TOWER_STATE_FAILURE_SCENE: {
        char szName[32];
        if (GetFlag("adv506_02")) {
            FormatText32(szName, 31, "adv506_02_n%02d", GetPartyCharaId(0));
        } else {
            FormatText32(szName, 31, "%s", "adv506_02");
        }
        PlayOrSkip(pTask, szName);
        break;
    }
    case TOWER_STATE_GOAL_SCENE:
        s_towerFlowState.bScenePlayed = false;
        if (!GetFlag("adv506_03")) {
            RaisePairValues();
            PlayOrSkip(pTask, "adv506_03");
        }
        break;
    case TOWER_STATE_STAFF_ROLL: {
        const FlowChildStart eStart = StartMovieChild(pTask, "ENDING", "STAFFROLL");
        s_towerFlowState.bScenePlayed = eStart == FLOW_CHILD_STARTED;
        if (eStart == FLOW_CHILD_MISSING) {
            EndFlow(pTask, "the movie player");
        }
        break;
    }
    case TOWER_STATE_UNLOCKS:
        GetSysAutoSave().Snapshot(SYS_SAVE_KIND_CHEATS);
        ApplyTowerUnlocks();
        GetUnlockNotice().Reset();
        GetUnlockNotice().m_iState = 0;
        GetSysAutoSave().SaveIfChanged();
        break;
    case TOWER_STATE_SAVE_QUESTION:
        AskYesNo("SAVE_CONFIRM");
        break;
    case TOWER_STATE_SAVE:
        GetGameSaveFlow().m_iState = 0;
        break;
    case TOWER_STATE_END:
        StopBgm(FLOW_MUSIC_FADE_FRAMES);
        break;
    default:
        break;
    }
}

void TowerStepState(CTask* pTask)
{
    switch (s_towerFlowState.iState) {
    case TOWER_STATE_LOAD:
        if (s_towerFlowState.iCounter == 0) {
            FastLoadOn();
            RequestMenuAssets();
            StartLoadingScreen(kLoadingScreenTips);
            s_towerFlowState.iCounter = 1;
        } else if (s_towerFlowState.iCounter == 1) {
            if (IsLoadFinished()) {
                BindMenus();
                CloseLoadingScreen();
                FastLoadOff();
                s_towerFlowState.iCounter = 2;
            }
        } else {
            EnterTowerState(pTask, TOWER_STATE_MENU);
        }
        break;
    case TOWER_STATE_MENU:
        if (pTask->GetFirstChild() == nullptr) {
            EnterTowerState(pTask, s_towerFlowState.iNextState);
        }
        break;
    case TOWER_STATE_STAGE:
        AfterStage(pTask);
        break;
    case TOWER_STATE_RELOAD:
        if (s_towerFlowState.iCounter == 0) {
            ClearFade();
            StartLoadingScreen(kLoadingScreenPlain);
            RequestMenuAssets();
            s_towerFlowState.iCounter = 1;
        } else if (s_towerFlowState.iCounter == 1) {
            if (IsLoadFinished()) {
                BindMenus();
                CloseLoadingScreen();
                s_towerFlowState.iCounter = 2;
            }
        } else if (IsLoadingScreenClosed()) {
            EnterTowerState(pTask, TOWER_STATE_MENU);
        }
        break;
    case TOWER_STATE_FAILURE_SCENE:
        WaitPlayedThen(pTask, TOWER_STATE_RELOAD);
        break;
    case TOWER_STATE_GOAL_SCENE:
        WaitPlayedThen(pTask, TOWER_STATE_STAFF_ROLL);
        break;
    case TOWER_STATE_STAFF_ROLL:
        WaitPlayedThen(pTask, TOWER_STATE_UNLOCKS);
        break;
    case TOWER_STATE_UNLOCKS:
        if (GetUnlockNotice().IsIdle() && GetSysAutoSave().IsIdle()) {
            EnterTowerState(pTask, TOWER_STATE_SAVE_QUESTION);
        }
        break;
    case TOWER_STATE_SAVE_QUESTION:
        if (bool bYes = false; TakeYesNoAnswer(&bYes)) {
            EnterTowerState(pTask, bYes ? TOWER_STATE_SAVE : TOWER_STATE_END);
        }
        break;
    case TOWER_STATE_SAVE:
        if (GetGameSaveFlow().IsIdle()) {
            EnterTowerState(pTask, GetGameSaveFlow().m_iResult == SAVE_RESULT_DONE ? TOWER_STATE_END
                                                                                  : TOWER_STATE_SAVE_QUESTION);
        }
        break;
    case TOWER_STATE_END:
        pTask->SetStep(TOWER_FLOW_STEP_END);
        break;
    default:
        break;
    }
}

void StartTowerMenu(CTask* pTask)
{
    SetPartyCount(2);
    SetPartyMember(0, 0, 0);
    SetPartyMember(1, 1, 0);
    GetTowerMenuTop().Open(s_towerFlowState.iFloor, s_towerFlowState.bGoal);
    s_towerFlowState.iNextState = TOWER_STATE_END;
    CTask* pMenu = CreateTask(pTask, &TowerMenuTaskProc, nullptr, 0, 0, 0, 0);
    if (pMenu == nullptr) {
        s_towerFlowState.iNextState = TOWER_STATE_MENU;  // every record taken: open it again next pass
        return;
    }
    pMenu->SetDrawFunc(&TowerMenuTaskDraw);
}

int TowerMenuTaskProc(CTask* pTask)
{
    GetTowerMenuTop().Update();
    GetMenuCharSel().Animate(GetFrameStep());
    GetTowerMenuTop().Animate(GetFrameStep());
    if (GetTowerMenuTop().IsActive()) {
        return 0;
    }
    s_towerFlowState.iNextState = GetTowerMenuTop().GetExitKind() == TOWER_EXIT_TITLE ? TOWER_STATE_END : TOWER_STATE_STAGE;
    pTask->Kill();
    ReleaseMenus();
    s_towerFlowState.iFloor = GetTowerFloor();
    return 1;
}

int TowerMenuTaskDraw(CTask* /*pTask*/)
{
    GetTowerMenuTop().Draw();
    return 0;
}

