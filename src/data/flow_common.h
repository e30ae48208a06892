// What the flows (src/flow) share with the scenes below them: the scene
// hand-over that the story-scene player reads, the playing of an event by a
// given scene task, the waiting for a child's result word and the line that
// names a child nobody can start. The title screen plays the tower intro
// with these, handing them the story-scene player's task itself.
#pragma once

#include "data/scenario_tables.h"
#include "system/ctask.h"
#include "base/types.h"

constexpr s32 SCENE_LABEL_CHARS = 31;

// The story-scene player's result words (the numbers are the words).
enum SceneResult : s32 {
    SCENE_RESULT_END = 5,     // ordinary end
    SCENE_RESULT_ENDING = 7,  // the scene asks for the ending
};

// Scene hand-over: the script file number and the start label (the event
// name, at most 31 characters; null is taken as "").
void SetSceneScriptFile(s32 iFile);
s32 GetSceneScriptFile();
void SetSceneStartLabel(const char* pszLabel);
const char* GetSceneStartLabel();

enum FlowChildStart : s32 {
    FLOW_CHILD_STARTED = 0,
    FLOW_CHILD_NONE = 1,       // no event to play
    FLOW_CHILD_MISSING = 2,    // no task procedure to start the child with
    FLOW_CHILD_RETRY = 3,      // every task record is taken
};

// Playing an event: the hand-over set from it, the scene child created with
// pfnScene (null: FLOW_CHILD_MISSING).
FlowChildStart PlayFlowEvent(CTask* pTask, const EventData* pEvent, TaskFunc pfnScene);

// One line naming the flow and the child that has no owner.
void ReportChildMissing(const char* pszFlow, const char* pszChild);

// The child's posted result: false while none has come; otherwise the
// result is cleared and written to *piResult (may be null).
bool TakeChildResult(CTask* pTask, s32* piResult);
