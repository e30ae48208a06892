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
// Steps: 0..4 start-up behind the loading screen, 5 the world opens (forced
// mode goes straight to the quest board, 17), 6..9 unlocks, autosave and the
// clear-rate achievement, 10 the main menu, 11 the back-to-title question,
// 12..13 the fade and the kill, 14..19 dungeon list and quest board, 20..25
// cities and news, 26..37 setup menu, sound test, tutorial list and
// configuration, 38..40 the save, 41..42 the quit question.
//
// The world map calls its screens directly: CWorldMapTop, CGameNewsTop,
// CSoundTop, CMenuCharSel, CConfigUiRoot. The quest board and the setup
// menu are reached through the two small interfaces below so that tests can
// stand in for them: the program's board is CQuestInfoTop; the setup menu
// is not part of the program yet, and its stand-in closes at once, so the
// entry returns to the main menu on the next frame.
#pragma once

#include "data/flow_links.h"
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
constexpr s32 WORLD_STEP_MENU = 10;
constexpr s32 WORLD_STEP_DUNGEON_LIST = 15;
constexpr s32 WORLD_STEP_BOARD = 18;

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

// What the story flow gets of the world map: the task it starts as a child
// (registered by the composition root as the "FlowWorldMap" link).
CFlowWorldMapLinks& GetWorldMapFlowLinks();
