// What the story, tower and VS flows share: the scene hand-over that the
// story-scene player reads, the starting of child tasks through the flow
// links (flow_links.h), the waiting for their result words and the end of
// a flow.
//
// A child whose owner is not registered (a link left at its default)
// cannot be started: the flow writes one line naming it to standard error and ends as if the player had left
// (result 1 to the scene switcher, which returns to the title). A child
// that finds every task record taken is tried again on the next pass.
#pragma once

#include "data/scenario_tables.h"
#include "system/ctask.h"
#include "base/types.h"

constexpr s32 SCENE_LABEL_CHARS = 31;

// The result words the children post (the numbers are the words).
enum SceneResult : s32 {
    SCENE_RESULT_END = 5,     // ordinary end
    SCENE_RESULT_ENDING = 7,  // the scene asks for the ending
};
// Any other word from the world map: a quest was taken and made current.
enum WorldMapResult : s32 {
    WORLD_MAP_LEAVE = -1,  // back to the title
    WORLD_MAP_TOWN_EVENT = 2,
    WORLD_MAP_CHARA_NEWS = 3,
};
// The stage's outcome as the flows read it; other values neither.
enum FlowStageResult : s32 {
    FLOW_STAGE_CLEARED = 1,
    FLOW_STAGE_FAILED = 2,
};

constexpr s32 FLOW_MUSIC_FADE_FRAMES = 30;
constexpr s32 FLOW_BLOCK_WORDS = TASK_USER_AREA_SIZE / 4;
constexpr s32 MSG_BOX_YES_NO = 2;

// Scene hand-over: the script file number and the start label (the event
// name, at most 31 characters; null is taken as "").
void SetSceneScriptFile(s32 iFile);
s32 GetSceneScriptFile();
void SetSceneStartLabel(const char* pszLabel);
const char* GetSceneStartLabel();

enum FlowChildStart : s32 {
    FLOW_CHILD_STARTED = 0,
    FLOW_CHILD_NONE = 1,       // no event to play
    FLOW_CHILD_MISSING = 2,    // no owner of the child is registered
    FLOW_CHILD_RETRY = 3,      // every task record is taken
};

// Playing an event: the hand-over set from it, the scene child created.
FlowChildStart PlayFlowEvent(CTask* pTask, const EventData* pEvent);
FlowChildStart PlayEventNamed(CTask* pTask, const char* pszName);
// PickEvent with only timing bit iBit set.
FlowChildStart PlayEventAt(CTask* pTask, s32 iBit);
// The movie task with the registry group and tag, skippable at once.
FlowChildStart StartMovieChild(CTask* pTask, const char* pszGroup, const char* pszTag);
// The action stage; with a block (64 bytes) or none.
FlowChildStart StartStageChild(CTask* pTask, const s32* piBlock);
FlowChildStart StartWorldMapChild(CTask* pTask, const s32* piBlock);

// Sets the task's step by the outcome of a start: started iStarted, no
// event iNone, missing iEnd (after the line on standard error); a retry
// keeps the step.
void StepAfterStart(CTask* pTask, FlowChildStart eStart, s32 iStarted, s32 iNone, s32 iEnd, const char* pszFlow,
                    const char* pszChild);
// One line naming the flow and the child that has no owner.
void ReportChildMissing(const char* pszFlow, const char* pszChild);

// The child's posted result: false while none has come; otherwise the
// result is cleared and written to *piResult (may be null).
bool TakeChildResult(CTask* pTask, s32* piResult);

// The message box asks the help text's question (yes/no).
void AskYesNo(const char* pszHelpLabel);

// Result 1 to the parent (the scene switcher) and the task killed. Answers 1.
int EndFlowTask(CTask* pTask);
