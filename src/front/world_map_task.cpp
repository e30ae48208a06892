// The world-map task (see world_map_task.h).
#include "front/world_map_task.h"

#include "data/flag_store.h"
#include "data/game_state.h"
#include "data/game_text.h"
#include "data/loader.h"
#include "data/quest_table.h"
#include "data/quest_unlocks.h"
#include "data/save_flows.h"
#include "data/unlock_rules.h"
#include "front/config_ui_root.h"
#include "front/world_map_top.h"
#include "graphics/screen_fade.h"
#include "menu/char_sel.h"
#include "menu/game_news_top.h"
#include "menu/quest_top.h"
#include "menu/setup_menu_top.h"
#include "menu/sound_top.h"
#include "sound/bgm.h"
#include "sound/sys_voice.h"
#include "system/app_state.h"
#include "system/achievement.h"
#include "system/cvsync.h"
#include "system/main_window.h"
#include "system/mouse_input.h"
#include "system/pad_input.h"
#include "ui/msgbox.h"
#include "ui/tutorial.h"
#include "ui/tutorial_list.h"


namespace {

constexpr const char* kWorldMusic = "002_WorldMap";
constexpr s32 kMsgBoxYesNo = 2;
constexpr s32 kBackToTitleVoice = 3;

// The program's quest board.
class CProgramQuestBoard : public CWorldQuestBoard {
public:
    void Init() override { GetQuestInfoTop().Init(); }
    void Load() override { GetQuestInfoTop().Load(); }
    void Bind() override { GetQuestInfoTop().Bind(); }
    void SetList(s32 iDungeon, const s32* piQuests, s32 iCount) override
    {
        GetQuestInfoTop().SetList(iDungeon, piQuests, iCount);
    }
    void Open(bool bForced) override { GetQuestInfoTop().Open(bForced); }
    void Update() override { GetQuestInfoTop().Update(); }
    void Animate(f32 fStep) override { GetQuestInfoTop().Animate(fStep); }
    void Draw() override { GetQuestInfoTop().Draw(); }
    bool IsOpen() override { return GetQuestInfoTop().IsOpen(); }
    bool IsDecided() override { return GetQuestInfoTop().IsDecided() != 0; }
    void Release() override { GetQuestInfoTop().Release(); }
};

// The setup menu's main instance.
class CProgramSetupMenu : public CWorldSetupMenu {
public:
    void Init() override { GetSetupMenuTop().Init(); }
    void Load() override { GetSetupMenuTop().Load(); }
    void Bind() override { GetSetupMenuTop().Bind(); }
    void SetOwnTutorialOff() override { GetSetupMenuTop().SetOwnTutorialOff(); }
    void Open() override { GetSetupMenuTop().Open(); }
    void Update() override { GetSetupMenuTop().Update(); }
    void Animate(f32 fStep) override { GetSetupMenuTop().Animate(fStep); }
    void Draw() override { GetSetupMenuTop().Draw(); }
    bool IsOpen() override { return GetSetupMenuTop().IsOpen(); }
    void Release() override { GetSetupMenuTop().Release(); }
};

class CWorldMapFlowLinks final : public CFlowWorldMapLinks {
public:
    TaskFunc GetWorldMapTask() override { return &WorldMapTaskProc; }
};

CWorldMapFlowLinks s_flowLinks;
CProgramQuestBoard s_programBoard;
CProgramSetupMenu s_programSetup;
CWorldQuestBoard* s_pBoard = &s_programBoard;
CWorldSetupMenu* s_pSetup = &s_programSetup;

struct WorldStatics {
    s32 iStep = -1;
    s32 iResult = WORLD_RESULT_NONE;
    s32 iReturnStep = WORLD_STEP_MENU;
    u8 bForced = 0;
    // The map's page was opened by itself in this visit: a page that cannot
    // be loaded is never marked seen and would otherwise open every pass.
    u8 bTutorialTried = 0;
};
WorldStatics s_state;

int ReturnNull(CTask*) { return 0; }

void SetMenuStickLock(bool bOn) { SetStickAsCursorKeys(bOn); }

// The block's 32-bit words (0..2 are read).
s32 BlockWord(CTask* pTask, s32 i) { return static_cast<const s32*>(pTask->GetUserArea())[i]; }
bool IsForced(CTask* pTask) { return BlockWord(pTask, 0) == 1; }

// Step 5: the world opens; forced mode goes straight to the board.
s32 OpenWorldStep(CTask* pTask)
{
    CWorldMapTop& top = GetWorldMapTop();
    pTask->SetPreDrawFunc(&ReturnNull);
    pTask->SetOverlayDrawFunc(&WorldMapDrawOverlay);
    pTask->SetUpdateFunc(&WorldMapAnimate);
    SetGameMode(0);
    top.OpenWorld();
    PlayBgm(kWorldMusic, nullptr, 0);
    s32 aiIds[DUNGEON_COUNT] = {};
    bool abAny[DUNGEON_COUNT] = {};
    const s32 n = ListOpenDungeons(aiIds, abAny);
    u8 abNew[DUNGEON_COUNT] = {};
    for (s32 i = 0; i < n && i < DUNGEON_COUNT; ++i) {
        abNew[i] = abAny[i] ? 1 : 0;
    }
    top.SetDungeonList(n, aiIds, abNew);
    top.SetQuestNewMark(abNew, n);
    top.SetForcedQuest(false);
    if (!s_state.bForced) {
        return 6;
    }
    SetCurQuest(BlockWord(pTask, 1));
    top.SetMenuResult(0);
    top.SetMenuCursor(0);
    top.SetDungeonResult(0);
    top.SelectDungeon(BlockWord(pTask, 2));
    top.OpenDungeonList();
    top.ShowDungeon();
    top.SetForcedQuest(true);
    return 17;
}

// Step 10: the main menu.
s32 MainMenuStep()
{
    CWorldMapTop& top = GetWorldMapTop();
    switch (top.GetMenuResult()) {
    case WORLD_MENU_NONE:
        if ((!IsTutorialSeen(WORLD_TUTORIAL_PAGE) && s_state.bTutorialTried == 0) || (GetPadTrigger() & 0x1u) != 0) {
            s_state.bTutorialTried = 1;
            GetTutorialLauncher().Open(WORLD_TUTORIAL_PAGE);
        }
        return 10;
    case 0:
        switch (top.GetMenuCursor()) {
        case 0:
            top.OpenDungeonList();
            top.ResetDungeonResult();
            return 14;
        case 1:
            top.OpenCityMenu();
            top.ResetCityResult();
            return 20;
        case 2:
            top.HideMenuCursor();
            return 26;
        case 3:
            top.HideMenuCursor();
            return 29;
        case 4:
            top.OpenTutorialList();
            return 32;
        case 5:
            top.HideMenuCursor();
            return 35;
        case 6:
            return 41;
        default:
            top.ResetMenuResult();
            return 10;
        }
    case 1: {
        MsgBoxSetDefaultAnswer(false);
        const char* pszText = GetHelpText("TITLE_BACK_CONFIRM", 0);
        MsgBoxSetText(pszText != nullptr ? pszText : "");
        MsgBoxOpen(kMsgBoxYesNo);
        PlayEventVoice(kBackToTitleVoice);
        return 11;
    }
    case 2:
        s_state.iReturnStep = WORLD_STEP_MENU;
        return 38;
    default:
        return 10;
    }
}

// Step 17: the quests of the chosen dungeon to the board, which opens.
void OpenBoard()
{
    const s32 iDungeon = GetWorldMapTop().GetSelectedDungeon();
    s32 aiQuests[WORLD_QUEST_LIST_CAPACITY] = {};
    // The list holds 100 entries: the lookup is told so and cuts there.
    const s32 n = ListDungeonQuests(iDungeon, aiQuests, WORLD_QUEST_LIST_CAPACITY, nullptr);
    GetWorldQuestBoard().SetList(iDungeon, aiQuests, n < WORLD_QUEST_LIST_CAPACITY ? n : WORLD_QUEST_LIST_CAPACITY);
    GetWorldQuestBoard().Open(s_state.bForced != 0);
}

s32 RunStep(CTask* pTask, s32 iStep)
{
    CWorldMapTop& top = GetWorldMapTop();
    switch (iStep) {
    // ---- start-up
    case 0:
        ClearFade();
        WorldMapInitMenus();
        s_state.bForced = IsForced(pTask) ? 1 : 0;
        s_state.bTutorialTried = 0;
        top.SetForcedQuest(false);
        StartLoadingScreen(1);
        return 1;
    case 1:
        pTask->SetKillFunc(&WorldMapReleaseMenus);
        FastLoadOn();
        top.Load();
        GetWorldQuestBoard().Load();
        if (!s_state.bForced) {
            GetGameNewsTop().Load();
            GetWorldSetupMenu().Load();
            GetSoundTop().Load();
            GetConfigUiRoot()->Load();
        }
        GetMenuCharSel().Load();
        return 2;
    case 2:
        if (!IsLoadFinished()) {
            return 2;
        }
        top.Bind();
        GetWorldQuestBoard().Bind();
        if (!s_state.bForced) {
            GetGameNewsTop().Bind();
            GetWorldSetupMenu().Bind();
            GetSoundTop().Build();
            GetConfigUiRoot()->Bind();
        }
        GetMenuCharSel().Bind();
        return 3;
    case 3:
        return 4;
    case 4:
        CloseLoadingScreen();
        FastLoadOff();
        return 5;
    case 5:
        return IsLoadingScreenClosed() ? OpenWorldStep(pTask) : 5;
    case 6:
        return top.IsOpened() ? 7 : 6;
    case 7:
        GetSysAutoSave().Snapshot(SYS_SAVE_KIND_CHEATS);
        ApplyStoryUnlocks();
        GetUnlockNotice().m_iState = 0;
        GetSysAutoSave().SaveIfChanged();
        return 8;
    case 8:
        return GetUnlockNotice().IsIdle() && GetSysAutoSave().IsIdle() ? 9 : 8;
    case 9:
        // An empty quest table rates 0: only a real full rate counts.
        if (GetQuestCompletionRate() >= 100.0f) {
            UnlockAchievement(WORLD_CLEAR_ACHIEVEMENT);
        }
        return 10;

    // ---- main menu and leaving
    case 10:
        return MainMenuStep();
    case 11:
        if (!MsgBoxIsClosed()) {
            return 11;
        }
        if (MsgBoxGetAnswer() == 1) {
            top.CloseAll();
            s_state.iResult = WORLD_RESULT_TITLE;
            return 12;
        }
        top.ResetMenuResult();
        return 10;
    case 12: {
        const f32 fFrames = static_cast<f32>(GetFrameRate());
        FadeOutBlack(fFrames, 1.0f);
        StopBgm(static_cast<s32>(fFrames));
        return 13;
    }

    // ---- quests
    case 14:
        return 15;
    case 15:
        top.FocusSpot(true);
        switch (top.GetDungeonResult()) {
        case 0:
            top.ShowDungeon();
            return 17;
        case 1:
            top.CloseDungeonList();
            return 16;
        case 2:
            s_state.iReturnStep = WORLD_STEP_DUNGEON_LIST;
            return 38;
        default:
            return 15;
        }
    case 16:
        top.ResetMenuResult();
        return 10;
    case 17:
        OpenBoard();
        return 18;
    case 18:
        GetWorldQuestBoard().Update();
        if (GetWorldQuestBoard().IsOpen()) {
            return 18;
        }
        if (GetWorldQuestBoard().IsDecided()) {
            top.CloseForQuest();
            s_state.iResult = WORLD_RESULT_QUEST;
            return 12;
        }
        top.BackToDungeonList();
        return 19;
    case 19:
        top.ResetDungeonResult();
        return 15;

    // ---- cities and news
    case 20:
        return 21;
    case 21:
        top.FocusSpot(false);
        switch (top.GetCityResult()) {
        case 0: {
            const s32 iCity = top.GetCityCursor();
            if (iCity >= 0 && iCity <= 3) {
                SetFlag("City_Id", iCity);
                top.CloseAll();
                s_state.iResult = WORLD_RESULT_CITY;
                return 12;
            }
            if (iCity == 4) {
                top.OpenNewsOver();
                return 23;
            }
            return 21;
        }
        case 1:
            top.CloseCityMenu();
            return 22;
        default:
            return 21;
        }
    case 22:
        top.ResetMenuResult();
        return 10;
    case 23:
        GetGameNewsTop().Open();
        return 24;
    case 24: {
        CGameNewsTop& news = GetGameNewsTop();
        news.Update();
        if (news.IsOpen()) {
            return 24;
        }
        if (news.GetExitKind() == NEWS_EXIT_BACK) {
            top.CloseNewsOver();
            return 25;
        }
        SetFlag("Chara_Id", news.GetChosenChara());
        SetFlag("City_Id", news.GetChosenEvent());
        top.CloseAll();
        s_state.iResult = WORLD_RESULT_CHARA_EVENT;
        return 12;
    }
    case 25:
        top.ResetCityResult();
        return 21;

    // ---- sub-screens
    case 26:
        GetWorldSetupMenu().SetOwnTutorialOff();
        GetWorldSetupMenu().Open();
        return 27;
    case 27:
        GetWorldSetupMenu().Update();
        if (GetWorldSetupMenu().IsOpen()) {
            return 27;
        }
        SetMouseDecideDisabled(false);
        top.BackToMenu();
        return 28;
    case 29:
        GetSoundTop().Open();
        return 30;
    case 30:
        GetSoundTop().Update();
        if (GetSoundTop().IsOpen()) {
            return 30;
        }
        top.BackToMenu();
        if (!IsBgmSet()) {
            PlayBgm(kWorldMusic, nullptr, 0);
        }
        return 31;
    case 32:
        GetTutorialListWin().Open();
        return 33;
    case 33:
        GetTutorialListWin().Update();
        if (!GetTutorialListWin().IsClosed()) {
            return 33;
        }
        top.BackToMenu();
        return 34;
    case 35:
        GetConfigUiRoot()->Open(false);
        return 36;
    case 36:
        GetConfigUiRoot()->Update();
        if (GetConfigUiRoot()->IsActive()) {
            return 36;
        }
        top.BackToMenu();
        return 37;
    case 28:
    case 31:
    case 34:
    case 37:
        top.ResetMenuResult();
        return 10;

    // ---- save
    case 38:
        GetGameSaveFlow().m_iState = 0;
        return 39;
    case 39:
        return GetGameSaveFlow().IsIdle() ? 40 : 39;
    case 40:
        if (s_state.iReturnStep == WORLD_STEP_MENU) {
            top.ResetMenuResult();
        } else {
            top.ResetDungeonResult();
        }
        top.BackFromSave();
        return s_state.iReturnStep;

    // ---- quit
    case 41:
        MsgBoxSetDefaultAnswer(false);
        RequestQuit(false);
        return 42;
    case 42:
        if (IsNoticeWindowOpen()) {
            return 42;
        }
        top.ResetMenuResult();
        return 10;
    default:
        return iStep;
    }
}

}  // namespace

void SetWorldQuestBoard(CWorldQuestBoard* pBoard) { s_pBoard = pBoard != nullptr ? pBoard : &s_programBoard; }
void SetWorldSetupMenu(CWorldSetupMenu* pMenu) { s_pSetup = pMenu != nullptr ? pMenu : &s_programSetup; }
CFlowWorldMapLinks& GetWorldMapFlowLinks() { return s_flowLinks; }
CWorldQuestBoard& GetWorldQuestBoard() { return *s_pBoard; }
CWorldSetupMenu& GetWorldSetupMenu() { return *s_pSetup; }

WorldMapTaskState GetWorldMapTaskState()
{
    return {s_state.iStep, s_state.iResult, s_state.iReturnStep, s_state.bForced != 0};
}

void WorldMapInitMenus()
{
    s_state = WorldStatics();
    s_state.iStep = 0;
    ClearParty();
    GetWorldMapTop().Init();
    GetWorldQuestBoard().Init();
    GetGameNewsTop().Init();
    GetWorldSetupMenu().Init();
    GetSoundTop().Reset();
    GetConfigUiRoot()->Init();
    GetMenuCharSel().Init();
    GetGameSaveFlow().Reset();
    GetUnlockNotice().Reset();
    SetMenuStickLock(true);
    SetPlayModeFlag(5, true);
}

int WorldMapReleaseMenus(CTask*)
{
    GetWorldMapTop().Release();
    GetWorldQuestBoard().Release();
    GetGameNewsTop().Release();
    GetWorldSetupMenu().Release();
    GetSoundTop().Release();
    GetConfigUiRoot()->Release();
    GetMenuCharSel().Release();
    GetGameSaveFlow().Reset();
    GetUnlockNotice().Reset();
    SetMenuStickLock(false);
    SetPlayModeFlag(5, false);
    s_state.iStep = -1;
    return 0;
}

int WorldMapAnimate(CTask*)
{
    const f32 fStep = GetScaledFrameStep();
    const s32 iStep = s_state.iStep;
    if (iStep != 8) {
        GetWorldMapTop().Update(fStep);
    }
    switch (iStep) {
    case 18:
        GetMenuCharSel().Animate(fStep);
        GetWorldQuestBoard().Animate(fStep);
        break;
    case 24:
        GetGameNewsTop().Animate(fStep);
        break;
    case 27:
        GetWorldSetupMenu().Animate(fStep);
        break;
    case 30:
        GetSoundTop().Animate(fStep);
        break;
    case 36:
        GetConfigUiRoot()->Animate(fStep);
        break;
    default:
        break;
    }
    return 0;
}

int WorldMapDrawOverlay(CTask*)
{
    GetWorldMapTop().Draw();
    switch (s_state.iStep) {
    case 18:
        GetWorldQuestBoard().Draw();
        break;
    case 24:
        GetGameNewsTop().Draw();
        break;
    case 27:
        GetWorldSetupMenu().Draw();
        break;
    case 30:
        GetSoundTop().Draw();
        break;
    case 33:
        GetTutorialListWin().Draw();
        break;
    case 36:
        GetConfigUiRoot()->Draw();
        break;
    default:
        break;
    }
    GetTutorialLauncher().Draw();
    return 0;
}

int WorldMapTaskProc(CTask* pTask)
{
    CTutorialLauncher& launcher = GetTutorialLauncher();
    launcher.Update();
    if (!launcher.IsIdle()) {
        // A tutorial page is loading or up: nothing below sees input.
        *GetPadState() = PadSnapshot();
    }
    const s32 iStep = pTask->GetStep();
    if (iStep == 13) {
        if (IsFading()) {
            return 0;
        }
        pTask->SetParentResult(s_state.iResult);
        pTask->Kill();
        return 1;
    }
    const s32 iNext = RunStep(pTask, iStep);
    if (iNext != 8) {
        GetWorldMapTop().Calc();
    }
    pTask->SetStep(iNext);
    s_state.iStep = iNext;
    GetWorldMapTop().SetStep(iNext);
    return 0;
}
