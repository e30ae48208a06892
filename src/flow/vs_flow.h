// The VS mode (scene 3): a task of 15 steps that loads the VS menu, the
// setup menu and the character select with the story scenes' sound banks,
// runs the VS menu, starts the fights it asks for and plays the chapter
// scenes (the champion scene "adv401", or "adv505_n%02d_01" with the
// character of a chapter value below 10), then asks to save and reports
// result 1 to the scene switcher.
//
// It drives the VS menu, the setup menu and the character select with plain
// calls. Runs in the update-under-lock slot on
// "MainThread"; its two draw functions run on "DispThread" and only draw
// the menu. No lock.
#pragma once

#include "system/ctask.h"
#include "base/types.h"

// The task's steps.
enum VsFlowStep : s32 {
    VS_FLOW_STEP_START = 0,          // the kill and draw functions set
    VS_FLOW_STEP_LOAD_MENUS = 1,     // the loading screen up, the menus' loads asked
    VS_FLOW_STEP_BIND_MENUS = 2,     // waits for the loads, then binds
    VS_FLOW_STEP_LOAD_BANKS = 3,     // the story scenes' sound banks asked
    VS_FLOW_STEP_CREATE_BANKS = 4,   // waits for the bank loads, closes the loading screen
    VS_FLOW_STEP_OPEN_MENU = 5,      // once the loading screen has closed
    VS_FLOW_STEP_MENU = 6,           // the VS menu runs until it closes
    VS_FLOW_STEP_START_FIGHT = 7,
    VS_FLOW_STEP_FIGHT = 8,          // the action stage, then back to VS_FLOW_STEP_LOAD_MENUS
    VS_FLOW_STEP_START_SCENE = 9,    // the champion scene or the chapter's scene
    VS_FLOW_STEP_SCENE = 10,
    VS_FLOW_STEP_ASK_SAVE = 11,      // after the champion scene
    VS_FLOW_STEP_SAVE_QUESTION = 12,
    VS_FLOW_STEP_START_SAVE = 13,
    VS_FLOW_STEP_SAVE = 14,          // a failed save asks again
    VS_FLOW_STEP_END = 15,
};

enum VsOutcome : s32 {
    VS_OUTCOME_FIRST = 0,
    VS_OUTCOME_AFTER_FIGHT = 1,
    VS_OUTCOME_AFTER_SCENE = 2,  // also after a cancelled fight
};

int VsTaskProc(CTask* pTask);
int VsKill(CTask* pTask);
void VsInit();
// VS_FLOW_STEP_MENU only: the VS menu with the frame step; its second layer and the
// open tutorial page.
int VsTaskDraw(CTask* pTask);
int VsTaskDraw2(CTask* pTask);
// Outcome 1 when the stage result is 1 or 2, else 2; the result is kept.
void RecordVsStageOutcome();

struct VsFlowState {
    VsOutcome eOutcome;
    s32 iLastStageResult;
    bool bChampion;  // the VS menu asked for the champion scene
};
VsFlowState GetVsFlowState();
