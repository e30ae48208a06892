// What the story, tower and VS flows share: the child tasks they start (the
// story-scene player, the action stage, the world map and the movie player),
// the stepping on a start's outcome, the save question and the end of a flow.
// The scene hand-over and the waiting for a child's result word are below, in
// data/flow_common.h, which the title screen shares.
//
// A child with no task procedure (only a test's stand-ins leave one out)
// cannot be started: the flow writes one line naming it to standard error and
// ends as if the player had left (result 1 to the scene switcher, which
// returns to the title). A child that finds every task record taken is tried
// again on the next pass.
#pragma once

#include "data/flow_common.h"
#include "system/ctask.h"
#include "base/types.h"

constexpr s32 FLOW_MUSIC_FADE_FRAMES = 30;
constexpr s32 FLOW_BLOCK_WORDS = TASK_USER_AREA_SIZE / 4;
constexpr s32 MSG_BOX_YES_NO = 2;

// The children's task procedures. The story-scene player (update-under-lock
// slot) reads the hand-over of data/flow_common.h and posts a SceneResult;
// the action stage (plain update slot; the story starts it with a cleared
// 64-byte block, the tower and VS with none) posts a non-zero word when it is
// over and leaves GetStageResult(); the world map (update-under-lock slot, a
// 64-byte block: word 0 the forced-quest marker, word 1 the quest index,
// word 2 its dungeon) posts a WorldResult; the movie player (words: registry
// group, tag, no-skip word, skip delay) posts 1 when the movie has ended or
// was skipped.
struct FlowChildTasks {
    TaskFunc pfnScene;
    TaskFunc pfnStage;
    TaskFunc pfnWorldMap;
    TaskFunc pfnMovie;
};
// Replace the children (a test's stand-ins); null restores the program's own.
void SetFlowChildTasks(const FlowChildTasks* pTasks);
const FlowChildTasks& GetFlowChildTasks();

// The named event, or the one PickEvent finds with only timing bit iBit set,
// played by the story-scene player.
FlowChildStart PlaySceneNamed(CTask* pTask, const char* pszName);
FlowChildStart PlaySceneAt(CTask* pTask, s32 iBit);
// The movie with the registry group and tag, skippable at once.
FlowChildStart StartMovieChild(CTask* pTask, const char* pszGroup, const char* pszTag);
// The action stage; with a block (64 bytes) or none.
FlowChildStart StartStageChild(CTask* pTask, const s32* piBlock);
FlowChildStart StartWorldMapChild(CTask* pTask, const s32* piBlock);

// Sets the task's step by the outcome of a start: started iStarted, no
// event iNone, missing iEnd (after the line on standard error); a retry
// keeps the step.
void StepAfterStart(CTask* pTask, FlowChildStart eStart, s32 iStarted, s32 iNone, s32 iEnd, const char* pszFlow,
                    const char* pszChild);

// The message box of the save questions. The program's own is the user
// interface's box (ui/msgbox.h), called plainly; a test of the flows alone
// puts a scripted stand-in in its place.
class CFlowMsgBox {
public:
    virtual ~CFlowMsgBox() = default;
    // The text is not copied: it stays valid until the box has closed.
    virtual void SetText(const char* pszText);
    // Type 2: yes/no.
    virtual void Open(s32 iType);
    virtual bool IsClosed();
    // The answer of the last yes/no box once it has closed.
    virtual bool IsYes();
};
// A test's stand-in; null restores the program's own box. The object must
// outlive its use.
void SetFlowMsgBox(CFlowMsgBox* pBox);
CFlowMsgBox& FlowMsgBox();

// The message box asks the help text's question (yes/no).
void AskYesNo(const char* pszHelpLabel);
// Once the question's box has closed: true, with the answer in *pbYes.
bool TakeYesNoAnswer(bool* pbYes);

// Result 1 to the parent (the scene switcher) and the task killed. Answers 1.
int EndFlowTask(CTask* pTask);
