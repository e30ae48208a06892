// The world-map task: the hub of the story. The story flow creates it as a
// child in the update-under-lock slot with a 64-byte block (word 0 the
// forced-quest flag, word 1 the quest index, word 2 its dungeon) and reads
// the one word it posts when it ends:
//
//   WORLD_RESULT_TITLE        -1  back to the title
//   WORLD_RESULT_QUEST         1  a quest was taken (current quest and party set)
//   WORLD_RESULT_CITY          2  a city was chosen (flag "City_Id")
//   WORLD_RESULT_CHARA_EVENT   3  a news report was chosen (flags "Chara_Id",
//                                 "City_Id" = the report 0..2)
//
// Steps: WorldMapStep below; every way out goes through the fade of
// WORLD_STEP_FADE_OUT and the kill of WORLD_STEP_KILL.
//
// The world map calls its screens directly: CWorldMapTop, CGameNewsTop,
// CSoundTop, CMenuCharSel, CConfigUiRoot. The quest board and the setup
// menu are reached through the two small interfaces below so that tests can
// stand in for them: the program's board is CQuestInfoTop; the setup menu
// is not part of the program yet, and its stand-in closes at once, so the
// entry returns to the main menu on the next frame.
#pragma once

#include "system/ctask.h"
#include "base/types.h"

enum WorldResult : s32 {
    WORLD_RESULT_NONE = 0,
    WORLD_RESULT_TITLE = -1,
    WORLD_RESULT_QUEST = 1,
    WORLD_RESULT_CITY = 2,
    WORLD_RESULT_CHARA_EVENT = 3,
};

constexpr s32 WORLD_TUTORIAL_PAGE = 5;
constexpr s32 WORLD_QUEST_LIST_CAPACITY = 100;
constexpr s32 WORLD_CLEAR_ACHIEVEMENT = 1;

// The task's steps. An "open" step opens a screen and goes on to the step
// that runs it; a "closed" step resets the result that led there and goes
// back (to the main menu, or to the dungeon list or city menu below it).
enum WorldMapStep : s32 {
    // start-up behind the loading screen
    WORLD_STEP_START = 0,             // every screen initialised, the loading screen up
    WORLD_STEP_LOAD = 1,
    WORLD_STEP_BIND = 2,              // waits for the loads, then binds
    WORLD_STEP_SETTLE = 3,            // one frame
    WORLD_STEP_CLOSE_LOADING = 4,
    WORLD_STEP_OPEN_WORLD = 5,        // forced mode goes on to WORLD_STEP_OPEN_BOARD
    // unlocks, autosave and the clear-rate achievement
    WORLD_STEP_OPENING = 6,           // until the map has opened
    WORLD_STEP_UNLOCKS = 7,
    WORLD_STEP_UNLOCK_NOTICE = 8,     // notices and autosave; the widgets stand still
    WORLD_STEP_CLEAR_RATE = 9,
    // the main menu and leaving
    WORLD_STEP_MENU = 10,
    WORLD_STEP_TITLE_QUESTION = 11,   // "back to the title?"
    WORLD_STEP_FADE_OUT = 12,
    WORLD_STEP_KILL = 13,             // the fade ends, the result is posted
    // dungeon list and quest board
    WORLD_STEP_OPEN_DUNGEON_LIST = 14,
    WORLD_STEP_DUNGEON_LIST = 15,
    WORLD_STEP_DUNGEON_LIST_CLOSED = 16,
    WORLD_STEP_OPEN_BOARD = 17,
    WORLD_STEP_BOARD = 18,
    WORLD_STEP_BOARD_CLOSED = 19,     // back to the dungeon list
    // cities and news
    WORLD_STEP_OPEN_CITIES = 20,
    WORLD_STEP_CITIES = 21,
    WORLD_STEP_CITIES_CLOSED = 22,
    WORLD_STEP_OPEN_NEWS = 23,
    WORLD_STEP_NEWS = 24,
    WORLD_STEP_NEWS_CLOSED = 25,      // back to the city menu
    // the sub-screens
    WORLD_STEP_OPEN_SETUP = 26,
    WORLD_STEP_SETUP = 27,
    WORLD_STEP_SETUP_CLOSED = 28,
    WORLD_STEP_OPEN_SOUND_TEST = 29,
    WORLD_STEP_SOUND_TEST = 30,
    WORLD_STEP_SOUND_TEST_CLOSED = 31,
    WORLD_STEP_OPEN_TUTORIALS = 32,
    WORLD_STEP_TUTORIALS = 33,
    WORLD_STEP_TUTORIALS_CLOSED = 34,
    WORLD_STEP_OPEN_CONFIG = 35,
    WORLD_STEP_CONFIG = 36,
    WORLD_STEP_CONFIG_CLOSED = 37,
    // the save, from the main menu or the dungeon list
    WORLD_STEP_START_SAVE = 38,
    WORLD_STEP_SAVE = 39,
    WORLD_STEP_SAVE_CLOSED = 40,      // back to the step the save was asked from
    // the quit question
    WORLD_STEP_ASK_QUIT = 41,
    WORLD_STEP_QUIT_QUESTION = 42,
};

// The quest board as the world map drives it.
class CWorldQuestBoard {
public:
    virtual ~CWorldQuestBoard() = default;
    virtual void Init() {}
    virtual void Load() {}
    virtual void Bind() {}
    virtual void SetList(s32 iDungeon, const s32* piQuests, s32 iCount)
    {
        (void)iDungeon;
        (void)piQuests;
        (void)iCount;
    }
    virtual void Open(bool bForced) { (void)bForced; }
    virtual void Update() {}
    virtual void Animate(f32 fStep) { (void)fStep; }
    virtual void Draw() {}
    virtual bool IsOpen() { return false; }
    virtual bool IsDecided() { return false; }
    virtual void Release() {}
};

// The setup menu as the world map drives it.
class CWorldSetupMenu {
public:
    virtual ~CWorldSetupMenu() = default;
    virtual void Init() {}
    virtual void Load() {}
    virtual void Bind() {}
    virtual void SetOwnTutorialOff() {}
    virtual void Open() {}
    virtual void Update() {}
    virtual void Animate(f32 fStep) { (void)fStep; }
    virtual void Draw() {}
    virtual bool IsOpen() { return false; }
    virtual void Release() {}
};

// Replace the screens (a test's stand-ins); null restores the program's own.
void SetWorldQuestBoard(CWorldQuestBoard* pBoard);
void SetWorldSetupMenu(CWorldSetupMenu* pMenu);
CWorldQuestBoard& GetWorldQuestBoard();
CWorldSetupMenu& GetWorldSetupMenu();

// The step function; 1 in the pass in which it kills the task.
int WorldMapTaskProc(CTask* pTask);
// Step 0's set-up and the kill function (also run when the task is killed
// from outside).
void WorldMapInitMenus();
int WorldMapReleaseMenus(CTask* pTask);
// The plain-update and the last-draw functions, set at step 5.
int WorldMapAnimate(CTask* pTask);
int WorldMapDrawOverlay(CTask* pTask);

// The module state, for diagnostics and tests (step -1: no task ran yet or
// the last one was released).
struct WorldMapTaskState {
    s32 iStep;
    s32 iResult;
    s32 iReturnStep;
    bool bForced;
};
WorldMapTaskState GetWorldMapTaskState();
