// The tower (scene 4): a task whose step 1 runs a machine of 11 sub-states
// (load, menu, stage, reload, failure scene, goal scene, staff roll,
// unlocks, save question, save, end). The tower menu runs as a child task;
// floor 50 cleared sets the goal marker and achievement 9, and when every
// character's best floor is 50 as well, achievement 4, the goal scene, the
// staff roll, the tower unlocks and the save question follow.
//
// TOWER_FLOW_STEP_START initialises, TOWER_FLOW_STEP_STATES steps the
// sub-states, TOWER_FLOW_STEP_END reports result 1 to the scene switcher
// and kills the task. The tower menu and the
// character select are driven with plain calls.
// Runs in the update-under-lock slot on "MainThread"; no lock.
#pragma once

#include "system/ctask.h"
#include "base/types.h"

enum TowerFlowStep : s32 {
    TOWER_FLOW_STEP_START = 0,
    TOWER_FLOW_STEP_STATES = 1,
    TOWER_FLOW_STEP_END = 2,
};

enum TowerState : s32 {
    TOWER_STATE_LOAD = 1,
    TOWER_STATE_MENU = 2,
    TOWER_STATE_STAGE = 3,
    TOWER_STATE_RELOAD = 4,
    TOWER_STATE_FAILURE_SCENE = 5,
    TOWER_STATE_GOAL_SCENE = 6,
    TOWER_STATE_STAFF_ROLL = 7,
    TOWER_STATE_UNLOCKS = 8,
    TOWER_STATE_SAVE_QUESTION = 9,
    TOWER_STATE_SAVE = 10,
    TOWER_STATE_END = 11,
};

constexpr s32 TOWER_ACHIEVEMENT_TOP_FLOOR = 9;
constexpr s32 TOWER_ACHIEVEMENT_ALL_AT_TOP = 4;

int TowerTaskProc(CTask* pTask);
int TowerKill(CTask* pTask);
void TowerInit();
// Performs the entry action of the sub-state.
void EnterTowerState(CTask* pTask, s32 iState);
// The per-pass work of the current sub-state.
void TowerStepState(CTask* pTask);
// Party 0 and 1, the tower menu opened at the floor, its child task created.
void StartTowerMenu(CTask* pTask);
// The menu child: updates and steps the tower menu; once it has closed it
// picks the next sub-state, releases the menus, takes the chosen floor and
// kills itself (answering 1).
int TowerMenuTaskProc(CTask* pTask);
int TowerMenuTaskDraw(CTask* pTask);

// The tower state, for diagnostics and tests.
struct TowerFlowState {
    s32 iState;
    s32 iCounter;
    s32 iNextState;  // chosen by the tower menu
    s32 iFloor;
    bool bGoal;          // floor 50 was cleared
    bool bScenePlayed;   // sub-states 5 to 7
};
TowerFlowState GetTowerFlowState();
