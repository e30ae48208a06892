// The world-map task (see world_map_task.h).
#include "front/world_map_task.h"

#include "data/flag_store.h"
#include "data/game_state.h"
#include "data/game_text.h"
#include "data/loader.h"
#include "data/quest_table.h"
#include "data/quest_unlocks.h"
#include "ui/save_flows.h"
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

// Runs the world map as a step machine: each pass carries out one step and stores the step to run
// next, both in the task and in a state shared by this file's functions. The animate and draw
// functions read that state to pick the screen that goes with the map. Start-up initialises, loads
// and binds the screens in that order behind the loading screen, and only then attaches those two
// functions. From the main menu a choice leads through an open step, a running step and a closed
// step, which clears the choice. Leaving stores a result, fades out and posts the result to the
// parent.
constexpr const char* kWorldMusic = "002_WorldMap";
constexpr s32 kWorldMapTaskMsgBoxYesNo = 2;
constexpr s32 kWorldMapTaskBackToTitleVoice = 3;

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

// Both objects hold no state of their own: each call fetches the real screen and passes the call
// on, so they can stay static for the whole run.
CProgramQuestBoard s_programBoard;
CProgramSetupMenu s_programSetup;
// The pointers start at the program's own screens and the setters below replace null with these,
// so the getters can dereference them without a test.
CWorldQuestBoard* s_pBoard = &s_programBoard;
CWorldSetupMenu* s_pSetup = &s_programSetup;

// What the task function shares with the animate and draw functions. The default values describe
// the state with no task running, which is why a fresh copy is enough to reset it.
struct WorldStatics {
    s32 iStep = -1;
    s32 iResult = WORLD_RESULT_NONE;
    s32 iReturnStep = WORLD_STEP_MENU;
    u8 bForced = 0;
    // The map's page was opened by itself in this visit: a page that cannot
    // be loaded is never marked seen and would otherwise open every pass.
    u8 bTutorialTried = 0;
};
WorldStatics s_worldMapTaskState;

// Fills the pre-draw slot with a function that does nothing; the map is drawn in the overlay pass
// instead.
int WorldMapTaskReturnNull(CTask*) { return 0; }

void WorldMapTaskSetMenuStickLock(bool bOn) { SetStickAsCursorKeys(bOn); }

// The block's 32-bit words (0..2 are read).
s32 BlockWord(CTask* pTask, s32 i) { return static_cast<const s32*>(pTask->GetUserArea())[i]; }
// Exactly 1 selects forced mode; another non-zero word still gives the normal visit.
bool IsForced(CTask* pTask) { return BlockWord(pTask, 0) == 1; }

// WORLD_STEP_OPEN_WORLD: the world opens; forced mode goes straight to the board.
s32 OpenWorldStep(CTask* pTask)
{
    CWorldMapTop& top = GetWorldMapTop();
    // Attached only at this step, after the bind, so that this file does not animate or draw
    // screens whose files are still loading.
    pTask->SetPreDrawFunc(&WorldMapTaskReturnNull);
    pTask->SetOverlayDrawFunc(&WorldMapDrawOverlay);
    pTask->SetUpdateFunc(&WorldMapAnimate);
    SetGameMode(0);
    top.OpenWorld();
    PlayBgm(kWorldMusic, TakeBgmFade(), 0);
    s32 aiIds[DUNGEON_COUNT] = {};
    bool abAny[DUNGEON_COUNT] = {};
    const s32 n = ListOpenDungeons(aiIds, abAny);
    u8 abNew[DUNGEON_COUNT] = {};
    // Turns the flags into the bytes the map takes. The second bound keeps the copy inside the
    // arrays should the returned count exceed DUNGEON_COUNT.
    for (s32 i = 0; i < n && i < DUNGEON_COUNT; ++i) {
        abNew[i] = abAny[i] ? 1 : 0;
    }
    top.SetDungeonList(n, aiIds, abNew);
    top.SetQuestNewMark(abNew, n);
    top.SetForcedQuest(false);
    // A normal visit waits for the map to open and then passes through unlocks, notices and the
    // clear rate; a forced one skips all of that.
    if (!s_worldMapTaskState.bForced) {
        return WORLD_STEP_OPENING;
    }
    // Forced mode puts the map into the state the player would have reached by hand: first menu
    // entry, dungeon result 0 (chosen), then the dungeon shown. The dungeon must be selected
    // before ShowDungeon and OpenBoard, as both read the selection.
    SetCurQuest(BlockWord(pTask, 1));
    top.SetMenuResult(0);
    top.SetMenuCursor(0);
    top.SetDungeonResult(0);
    top.SelectDungeon(BlockWord(pTask, 2));
    top.OpenDungeonList();
    top.ShowDungeon();
    top.SetForcedQuest(true);
    return WORLD_STEP_OPEN_BOARD;
}

// WORLD_STEP_MENU: the main menu.
s32 MainMenuStep()
{
    CWorldMapTop& top = GetWorldMapTop();
    switch (top.GetMenuResult()) {
    case WORLD_MENU_NONE:
        // The page opens by itself at most once per visit, and again whenever trigger bit 0 is
        // set. While it is up, the task function blanks the pad, so the menu gets no pad input
        // behind it.
        if ((!IsTutorialSeen(WORLD_TUTORIAL_PAGE) && s_worldMapTaskState.bTutorialTried == 0) || (GetPadTrigger() & 0x1u) != 0) {
            // Also set when the page is opened by hand, so it does not come up by itself
            // afterwards.
            s_worldMapTaskState.bTutorialTried = 1;
            GetTutorialLauncher().Open(WORLD_TUTORIAL_PAGE);
        }
        return WORLD_STEP_MENU;
    case WORLD_MENU_DECIDED:
        switch (top.GetMenuCursor()) {
        case WORLD_ENTRY_QUESTS:
            top.OpenDungeonList();
            top.ResetDungeonResult();
            return WORLD_STEP_OPEN_DUNGEON_LIST;
        case WORLD_ENTRY_CITIES:
            top.OpenCityMenu();
            top.ResetCityResult();
            return WORLD_STEP_OPEN_CITIES;
        case WORLD_ENTRY_SETUP:
            top.HideMenuCursor();
            return WORLD_STEP_OPEN_SETUP;
        case WORLD_ENTRY_SOUND_TEST:
            top.HideMenuCursor();
            return WORLD_STEP_OPEN_SOUND_TEST;
        case WORLD_ENTRY_TUTORIALS:
            top.OpenTutorialList();
            return WORLD_STEP_OPEN_TUTORIALS;
        case WORLD_ENTRY_CONFIG:
            top.HideMenuCursor();
            return WORLD_STEP_OPEN_CONFIG;
        case WORLD_ENTRY_QUIT:
            return WORLD_STEP_ASK_QUIT;
        default:
            // An entry without a case drops its result; otherwise the same decision would be met
            // again on the next pass.
            top.ResetMenuResult();
            return WORLD_STEP_MENU;
        }
    case WORLD_MENU_CANCELLED: {
        MsgBoxSetDefaultAnswer(false);
        const char* pszText = GetHelpText("TITLE_BACK_CONFIRM", 0);
        // The text lookup can give null when the line is missing, so the box gets an empty string
        // instead.
        MsgBoxSetText(pszText != nullptr ? pszText : "");
        MsgBoxOpen(kWorldMapTaskMsgBoxYesNo);
        PlayEventVoice(kWorldMapTaskBackToTitleVoice);
        return WORLD_STEP_TITLE_QUESTION;
    }
    case WORLD_MENU_SAVE:
        // The save can be asked for from here or from the dungeon list; WORLD_STEP_SAVE_CLOSED
        // uses this to find its way back.
        s_worldMapTaskState.iReturnStep = WORLD_STEP_MENU;
        return WORLD_STEP_START_SAVE;
    default:
        return WORLD_STEP_MENU;
    }
}

// WORLD_STEP_OPEN_BOARD: the quests of the chosen dungeon to the board, which opens.
void OpenBoard()
{
    // Reads the selection from the map, so it works the same for a dungeon picked by the player
    // and for one set by forced mode.
    const s32 iDungeon = GetWorldMapTop().GetSelectedDungeon();
    s32 aiQuests[WORLD_QUEST_LIST_CAPACITY] = {};
    // The list holds 100 entries: the lookup is told so and cuts there.
    const s32 n = ListDungeonQuests(iDungeon, aiQuests, WORLD_QUEST_LIST_CAPACITY, nullptr);
    // The count is cut again to the array's size: a return of 130 would hand the board 100
    // entries, a return of 7 hands it 7.
    GetWorldQuestBoard().SetList(iDungeon, aiQuests, n < WORLD_QUEST_LIST_CAPACITY ? n : WORLD_QUEST_LIST_CAPACITY);
    GetWorldQuestBoard().Open(s_worldMapTaskState.bForced != 0);
}

// Carries out one step and returns the step for the next pass. Returning the same step means
// waiting, so code ahead of a waiting test runs again on every pass, while code after it runs once
// on the way out.
s32 RunStep(CTask* pTask, s32 iStep)
{
    CWorldMapTop& top = GetWorldMapTop();
    switch (iStep) {
    // ---- start-up
    case WORLD_STEP_START:
        ClearFade();
        WorldMapInitMenus();
        // Must follow WorldMapInitMenus, which rebuilds the whole shared state and would wipe the
        // flag. Load and bind both depend on it.
        s_worldMapTaskState.bForced = IsForced(pTask) ? 1 : 0;
        s_worldMapTaskState.bTutorialTried = 0;
        top.SetForcedQuest(false);
        StartLoadingScreen(1);
        return WORLD_STEP_LOAD;
    case WORLD_STEP_LOAD:
        // Set before the first load is queued, so a task killed from here on still releases its
        // screens.
        pTask->SetKillFunc(&WorldMapReleaseMenus);
        FastLoadOn();
        top.Load();
        GetWorldQuestBoard().Load();
        // Forced mode loads only the map, the board and the character selection. The bind step
        // tests the same flag, so it binds just the screens that were loaded here.
        if (!s_worldMapTaskState.bForced) {
            GetGameNewsTop().Load();
            GetWorldSetupMenu().Load();
            GetSoundTop().Load();
            GetConfigUiRoot()->Load();
        }
        GetMenuCharSel().Load();
        return WORLD_STEP_BIND;
    case WORLD_STEP_BIND:
        // The loads run in the background; binding has to wait because it builds the widgets from
        // the loaded data.
        if (!IsLoadFinished()) {
            return WORLD_STEP_BIND;
        }
        top.Bind();
        GetWorldQuestBoard().Bind();
        if (!s_worldMapTaskState.bForced) {
            GetGameNewsTop().Bind();
            GetWorldSetupMenu().Bind();
            GetSoundTop().Build();
            GetConfigUiRoot()->Bind();
        }
        GetMenuCharSel().Bind();
        return WORLD_STEP_SETTLE;
    case WORLD_STEP_SETTLE:
        // Lets one pass go by between the bind and the closing of the loading screen.
        return WORLD_STEP_CLOSE_LOADING;
    case WORLD_STEP_CLOSE_LOADING:
        CloseLoadingScreen();
        FastLoadOff();
        return WORLD_STEP_OPEN_WORLD;
    case WORLD_STEP_OPEN_WORLD:
        // The world opens only once the loading screen is gone, so its opening animation and music
        // do not start behind it.
        if (!IsLoadingScreenClosed()) {
            return WORLD_STEP_OPEN_WORLD;
        }
        return OpenWorldStep(pTask);
    case WORLD_STEP_OPENING:
        return top.IsOpened() ? WORLD_STEP_UNLOCKS : WORLD_STEP_OPENING;
    case WORLD_STEP_UNLOCKS:
        // The order matters: the snapshot keeps the state from before the unlocks, and
        // SaveIfChanged compares against it. Taken afterwards, it would already contain the new
        // unlocks and no change would be found.
        GetSysAutoSave().Snapshot(SYS_SAVE_KIND_CHEATS);
        ApplyStoryUnlocks();
        GetUnlockNotice().m_iState = 0;
        GetSysAutoSave().SaveIfChanged();
        return WORLD_STEP_UNLOCK_NOTICE;
    case WORLD_STEP_UNLOCK_NOTICE:
        // Both the notice and the autosave must be finished. Until then the task function and
        // WorldMapAnimate leave the map's widgets alone.
        return GetUnlockNotice().IsIdle() && GetSysAutoSave().IsIdle() ? WORLD_STEP_CLEAR_RATE : WORLD_STEP_UNLOCK_NOTICE;
    case WORLD_STEP_CLEAR_RATE:
        // An empty quest table rates 0: only a real full rate counts.
        if (GetQuestCompletionRate() >= 100.0f) {
            UnlockAchievement(WORLD_CLEAR_ACHIEVEMENT);
        }
        return WORLD_STEP_MENU;

    // ---- main menu and leaving
    case WORLD_STEP_MENU:
        return MainMenuStep();
    case WORLD_STEP_TITLE_QUESTION:
        if (!MsgBoxIsClosed()) {
            return WORLD_STEP_TITLE_QUESTION;
        }
        // Answer 1 leaves for the title; anything else keeps the player on the map.
        if (MsgBoxGetAnswer() == 1) {
            top.CloseAll();
            s_worldMapTaskState.iResult = WORLD_RESULT_TITLE;
            return WORLD_STEP_FADE_OUT;
        }
        // Without this the cancelled result would still stand and the question would open again on
        // the next pass.
        top.ResetMenuResult();
        return WORLD_STEP_MENU;
    case WORLD_STEP_FADE_OUT: {
        // The frame rate used as a frame count makes a fade of about one second: 60 frames at a
        // rate of 60. The music stops over the same count, so sound and picture end together.
        const f32 fFrames = static_cast<f32>(GetFrameRate());
        FadeOutBlack(fFrames, 1.0f);
        StopBgm(static_cast<s32>(fFrames));
        return WORLD_STEP_KILL;
    }

    // ---- quests
    case WORLD_STEP_OPEN_DUNGEON_LIST:
        // The menu step has already opened the list; this pass only separates the opening from the
        // first look at its result.
        return WORLD_STEP_DUNGEON_LIST;
    case WORLD_STEP_DUNGEON_LIST:
        // Repeated every pass so that the map follows the list's cursor.
        top.FocusSpot(true);
        // Result 0 is a chosen dungeon, 1 is back, 2 asks for a save; other values mean the player
        // is still choosing.
        switch (top.GetDungeonResult()) {
        case 0:
            top.ShowDungeon();
            return WORLD_STEP_OPEN_BOARD;
        case 1:
            top.CloseDungeonList();
            return WORLD_STEP_DUNGEON_LIST_CLOSED;
        case 2:
            s_worldMapTaskState.iReturnStep = WORLD_STEP_DUNGEON_LIST;
            return WORLD_STEP_START_SAVE;
        default:
            return WORLD_STEP_DUNGEON_LIST;
        }
    case WORLD_STEP_DUNGEON_LIST_CLOSED:
        top.ResetMenuResult();
        return WORLD_STEP_MENU;
    case WORLD_STEP_OPEN_BOARD:
        OpenBoard();
        return WORLD_STEP_BOARD;
    case WORLD_STEP_BOARD:
        // Updated before the test, so a board that closes in this pass is handled in this pass.
        // Whether a quest was taken is asked only after it has closed.
        GetWorldQuestBoard().Update();
        if (GetWorldQuestBoard().IsOpen()) {
            return WORLD_STEP_BOARD;
        }
        if (GetWorldQuestBoard().IsDecided()) {
            top.CloseForQuest();
            s_worldMapTaskState.iResult = WORLD_RESULT_QUEST;
            return WORLD_STEP_FADE_OUT;
        }
        top.BackToDungeonList();
        return WORLD_STEP_BOARD_CLOSED;
    case WORLD_STEP_BOARD_CLOSED:
        // Result 0 is what opened the board; left standing, it would open the board again at once.
        top.ResetDungeonResult();
        return WORLD_STEP_DUNGEON_LIST;

    // ---- cities and news
    case WORLD_STEP_OPEN_CITIES:
        return WORLD_STEP_CITIES;
    case WORLD_STEP_CITIES:
        top.FocusSpot(false);
        switch (top.GetCityResult()) {
        case 0: {
            const s32 iCity = top.GetCityCursor();
            // Entries 0 to 3 are cities and end the task with the city in a flag, as the result
            // word only tells the kind of exit. Entry 4 opens the news over the city menu and
            // stays in the task.
            if (iCity >= 0 && iCity <= 3) {
                SetFlag("City_Id", iCity);
                top.CloseAll();
                s_worldMapTaskState.iResult = WORLD_RESULT_CITY;
                return WORLD_STEP_FADE_OUT;
            }
            if (iCity == 4) {
                top.OpenNewsOver();
                return WORLD_STEP_OPEN_NEWS;
            }
            return WORLD_STEP_CITIES;
        }
        case 1:
            top.CloseCityMenu();
            return WORLD_STEP_CITIES_CLOSED;
        default:
            return WORLD_STEP_CITIES;
        }
    case WORLD_STEP_CITIES_CLOSED:
        top.ResetMenuResult();
        return WORLD_STEP_MENU;
    case WORLD_STEP_OPEN_NEWS:
        GetGameNewsTop().Open();
        return WORLD_STEP_NEWS;
    case WORLD_STEP_NEWS: {
        CGameNewsTop& news = GetGameNewsTop();
        news.Update();
        if (news.IsOpen()) {
            return WORLD_STEP_NEWS;
        }
        // Every exit other than back counts as a chosen report and ends the task.
        if (news.GetExitKind() == NEWS_EXIT_BACK) {
            top.CloseNewsOver();
            return WORLD_STEP_NEWS_CLOSED;
        }
        SetFlag("Chara_Id", news.GetChosenChara());
        // The same flag as for a city, but here it holds the chosen event; the parent tells the
        // two apart by the result.
        SetFlag("City_Id", news.GetChosenEvent());
        top.CloseAll();
        s_worldMapTaskState.iResult = WORLD_RESULT_CHARA_EVENT;
        return WORLD_STEP_FADE_OUT;
    }
    case WORLD_STEP_NEWS_CLOSED:
        // The city result is still 0 with the cursor on entry 4, which would open the news again.
        top.ResetCityResult();
        return WORLD_STEP_CITIES;

    // ---- sub-screens
    case WORLD_STEP_OPEN_SETUP:
        GetWorldSetupMenu().SetOwnTutorialOff();
        GetWorldSetupMenu().Open();
        return WORLD_STEP_SETUP;
    case WORLD_STEP_SETUP:
        GetWorldSetupMenu().Update();
        if (GetWorldSetupMenu().IsOpen()) {
            return WORLD_STEP_SETUP;
        }
        // Turned back on here, whatever state the setup menu left it in.
        SetMouseDecideDisabled(false);
        top.BackToMenu();
        return WORLD_STEP_SETUP_CLOSED;
    case WORLD_STEP_OPEN_SOUND_TEST:
        GetSoundTop().Open();
        return WORLD_STEP_SOUND_TEST;
    case WORLD_STEP_SOUND_TEST:
        GetSoundTop().Update();
        if (GetSoundTop().IsOpen()) {
            return WORLD_STEP_SOUND_TEST;
        }
        top.BackToMenu();
        // The world's music is started again only if the sound test left none set; music that is
        // still set goes on.
        if (!IsBgmSet()) {
            PlayBgm(kWorldMusic, TakeBgmFade(), 0);
        }
        return WORLD_STEP_SOUND_TEST_CLOSED;
    case WORLD_STEP_OPEN_TUTORIALS:
        GetTutorialListWin().Open();
        return WORLD_STEP_TUTORIALS;
    case WORLD_STEP_TUTORIALS:
        GetTutorialListWin().Update();
        if (!GetTutorialListWin().IsClosed()) {
            return WORLD_STEP_TUTORIALS;
        }
        top.BackToMenu();
        return WORLD_STEP_TUTORIALS_CLOSED;
    case WORLD_STEP_OPEN_CONFIG:
        GetConfigUiRoot()->Open(false);
        return WORLD_STEP_CONFIG;
    case WORLD_STEP_CONFIG:
        GetConfigUiRoot()->Update();
        if (GetConfigUiRoot()->IsActive()) {
            return WORLD_STEP_CONFIG;
        }
        top.BackToMenu();
        return WORLD_STEP_CONFIG_CLOSED;
    // All four screens return the same way: the menu still holds the decision that opened them,
    // and clearing it stops the entry from opening again.
    case WORLD_STEP_SETUP_CLOSED:
    case WORLD_STEP_SOUND_TEST_CLOSED:
    case WORLD_STEP_TUTORIALS_CLOSED:
    case WORLD_STEP_CONFIG_CLOSED:
        top.ResetMenuResult();
        return WORLD_STEP_MENU;

    // ---- save
    case WORLD_STEP_START_SAVE:
        // State 0 sets the save flow going; the next step waits until it is idle.
        GetGameSaveFlow().m_iState = 0;
        return WORLD_STEP_SAVE;
    case WORLD_STEP_SAVE:
        return GetGameSaveFlow().IsIdle() ? WORLD_STEP_SAVE_CLOSED : WORLD_STEP_SAVE;
    case WORLD_STEP_SAVE_CLOSED:
        // Clears the request at its source, the main menu or the dungeon list; otherwise the save
        // would start again as soon as that step ran.
        if (s_worldMapTaskState.iReturnStep == WORLD_STEP_MENU) {
            top.ResetMenuResult();
        } else {
            top.ResetDungeonResult();
        }
        top.BackFromSave();
        return s_worldMapTaskState.iReturnStep;

    // ---- quit
    case WORLD_STEP_ASK_QUIT:
        MsgBoxSetDefaultAnswer(false);
        RequestQuit(false);
        return WORLD_STEP_QUIT_QUESTION;
    case WORLD_STEP_QUIT_QUESTION:
        // No answer is read here: once the notice window is gone, the menu simply carries on.
        if (IsNoticeWindowOpen()) {
            return WORLD_STEP_QUIT_QUESTION;
        }
        top.ResetMenuResult();
        return WORLD_STEP_MENU;
    default:
        // A step without a case stays where it is. WORLD_STEP_KILL does not get this far, as the
        // task function handles it first.
        return iStep;
    }
}

}  // namespace

// Replace a screen before the task starts: one swapped in during a visit would have missed Init,
// Load and Bind, which go to whichever object is set at the time.
void SetWorldQuestBoard(CWorldQuestBoard* pBoard) { s_pBoard = pBoard != nullptr ? pBoard : &s_programBoard; }
void SetWorldSetupMenu(CWorldSetupMenu* pMenu) { s_pSetup = pMenu != nullptr ? pMenu : &s_programSetup; }
CWorldQuestBoard& GetWorldQuestBoard() { return *s_pBoard; }
CWorldSetupMenu& GetWorldSetupMenu() { return *s_pSetup; }

WorldMapTaskState GetWorldMapTaskState()
{
    return {s_worldMapTaskState.iStep, s_worldMapTaskState.iResult, s_worldMapTaskState.iReturnStep, s_worldMapTaskState.bForced != 0};
}

void WorldMapInitMenus()
{
    // Comes first because it wipes every shared value; anything a visit needs to keep must be set
    // after this call.
    s_worldMapTaskState = WorldStatics();
    s_worldMapTaskState.iStep = WORLD_STEP_START;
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
    // The stick lock and play mode flag 5 last as long as the visit; WorldMapReleaseMenus undoes
    // both.
    WorldMapTaskSetMenuStickLock(true);
    SetPlayModeFlag(5, true);
}

// Counterpart of WorldMapInitMenus, run as the task's kill function, so it covers a normal end as
// well as a kill from outside.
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
    WorldMapTaskSetMenuStickLock(false);
    SetPlayModeFlag(5, false);
    // Only the step is reset: the result and the return step can still be read through
    // GetWorldMapTaskState. With -1 no sub-screen case matches.
    s_worldMapTaskState.iStep = -1;
    return 0;
}

int WorldMapAnimate(CTask*)
{
    const f32 fStep = GetScaledFrameStep();
    const s32 iStep = s_worldMapTaskState.iStep;
    // The map stands still while notices and the autosave run; the task function holds back Calc
    // in the same step.
    if (iStep != WORLD_STEP_UNLOCK_NOTICE) {
        GetWorldMapTop().Update(fStep);
    }
    switch (iStep) {
    case WORLD_STEP_BOARD:
        // The character selection moves together with the board, though the overlay function does
        // not draw it itself.
        GetMenuCharSel().Animate(fStep);
        GetWorldQuestBoard().Animate(fStep);
        break;
    case WORLD_STEP_NEWS:
        GetGameNewsTop().Animate(fStep);
        break;
    case WORLD_STEP_SETUP:
        GetWorldSetupMenu().Animate(fStep);
        break;
    case WORLD_STEP_SOUND_TEST:
        GetSoundTop().Animate(fStep);
        break;
    case WORLD_STEP_CONFIG:
        GetConfigUiRoot()->Animate(fStep);
        break;
    default:
        break;
    }
    return 0;
}

int WorldMapDrawOverlay(CTask*)
{
    // Drawing order is stacking order: the map at the bottom, then the running sub-screen, then
    // the tutorial page over everything.
    GetWorldMapTop().Draw();
    switch (s_worldMapTaskState.iStep) {
    case WORLD_STEP_BOARD:
        GetWorldQuestBoard().Draw();
        break;
    case WORLD_STEP_NEWS:
        GetGameNewsTop().Draw();
        break;
    case WORLD_STEP_SETUP:
        GetWorldSetupMenu().Draw();
        break;
    case WORLD_STEP_SOUND_TEST:
        GetSoundTop().Draw();
        break;
    case WORLD_STEP_TUTORIALS:
        GetTutorialListWin().Draw();
        break;
    case WORLD_STEP_CONFIG:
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
    // Runs ahead of the step so that a page opened in the last pass already blanks the pad for
    // this one.
    launcher.Update();
    if (!launcher.IsIdle()) {
        // A tutorial page is loading or up: nothing below sees input.
        *GetPadState() = PadSnapshot();
    }
    const s32 iStep = pTask->GetStep();
    // Handled apart from the other steps: the task lives on until the fade is over, then posts its
    // result before killing itself.
    if (iStep == WORLD_STEP_KILL) {
        if (IsFading()) {
            return 0;
        }
        pTask->SetParentResult(s_worldMapTaskState.iResult);
        pTask->Kill();
        return 1;
    }
    const s32 iNext = RunStep(pTask, iStep);
    // Tests the next step, not the current one, so the widgets stop in the pass that enters the
    // notice step and move again in the pass that leaves it.
    if (iNext != WORLD_STEP_UNLOCK_NOTICE) {
        GetWorldMapTop().Calc();
    }
    // The step is kept in three places that must agree: the task resumes from it, the animate and
    // draw functions choose by it, and the map orders its drawing by it.
    pTask->SetStep(iNext);
    s_worldMapTaskState.iStep = iNext;
    GetWorldMapTop().SetStep(iNext);
    return 0;
}
