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

constexpr s32 VS_STEP_END = 15;

enum VsOutcome : s32 {
    VS_OUTCOME_FIRST = 0,
    VS_OUTCOME_AFTER_FIGHT = 1,
    VS_OUTCOME_AFTER_SCENE = 2,  // also after a cancelled fight
};

int VsTaskProc(CTask* pTask);
int VsKill(CTask* pTask);
void VsInit();
// Step 6 only: the VS menu with the frame step; its second layer and the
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
