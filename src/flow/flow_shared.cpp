// Shared pieces of the flows (see flow_shared.h).
#include "flow/flow_shared.h"

#include "adv/adv_scene.h"
#include "data/game_text.h"
#include "data/scenario_events.h"
#include "front/world_map_task.h"
#include "movie/movie_task.h"
#include "stage/actstage.h"
#include "ui/msgbox.h"

namespace {

constexpr FlowChildTasks kProgramChildren = {&AdvSceneTask, &ActStageTask, &WorldMapTaskProc, &MovieTask};

// A working copy, so that replacing the children leaves the program's own set intact for a later
// restore.
FlowChildTasks s_children = kProgramChildren;

CFlowMsgBox s_ownBox;
CFlowMsgBox* s_pBox = nullptr;

FlowChildStart Started(const CTask* pChild)
{
    // A null task is reported as a retry, which StepAfterStart answers by keeping the step.
    return pChild != nullptr ? FLOW_CHILD_STARTED : FLOW_CHILD_RETRY;
}

}  // namespace

void SetFlowChildTasks(const FlowChildTasks* pTasks)
{
    // The table is copied, so the caller's struct may go away after the call.
    s_children = pTasks != nullptr ? *pTasks : kProgramChildren;
}

const FlowChildTasks& GetFlowChildTasks()
{
    return s_children;
}

FlowChildStart PlaySceneNamed(CTask* pTask, const char* pszName)
{
    return PlayFlowEvent(pTask, FindEvent(pszName), s_children.pfnScene);
}

FlowChildStart PlaySceneAt(CTask* pTask, s32 iBit)
{
    EventTimingMask mask;
    // Cleared first, so that iBit is the only timing bit PickEvent sees.
    ClearEventTimingMask(&mask);
    SetEventTimingBit(&mask, iBit);
    return PlayFlowEvent(pTask, PickEvent(mask), s_children.pfnScene);
}

FlowChildStart StartMovieChild(CTask* pTask, const char* pszGroup, const char* pszTag)
{
    if (s_children.pfnMovie == nullptr) {
        return FLOW_CHILD_MISSING;
    }
    // The group and tag travel as pointers in task words, not as copies, so the strings must
    // outlive the child's use of them.
    return Started(CreateTask(pTask, s_children.pfnMovie, nullptr, reinterpret_cast<TaskWord>(pszGroup),
                              reinterpret_cast<TaskWord>(pszTag), 0, 0));
}

FlowChildStart StartStageChild(CTask* pTask, const s32* piBlock)
{
    if (s_children.pfnStage == nullptr) {
        return FLOW_CHILD_MISSING;
    }
    // No block means four zero words; otherwise the block goes in as parameters. Both pass the
    // procedure in the third argument, while the movie and world map use the second.
    if (piBlock == nullptr) {
        return Started(CreateTask(pTask, nullptr, s_children.pfnStage, 0, 0, 0, 0));
    }
    return Started(CreateTaskWithParams(pTask, nullptr, s_children.pfnStage, piBlock));
}

FlowChildStart StartWorldMapChild(CTask* pTask, const s32* piBlock)
{
    if (s_children.pfnWorldMap == nullptr) {
        return FLOW_CHILD_MISSING;
    }
    return Started(CreateTaskWithParams(pTask, s_children.pfnWorldMap, nullptr, piBlock));
}

void StepAfterStart(CTask* pTask, FlowChildStart eStart, s32 iStarted, s32 iNone, s32 iEnd, const char* pszFlow,
                    const char* pszChild)
{
    switch (eStart) {
    case FLOW_CHILD_STARTED:
        pTask->SetStep(iStarted);
        break;
    case FLOW_CHILD_NONE:
        pTask->SetStep(iNone);
        break;
    case FLOW_CHILD_MISSING:
        ReportChildMissing(pszFlow, pszChild);
        pTask->SetStep(iEnd);
        break;
    // Leaving the step alone makes the flow run the same start again on its next pass.
    case FLOW_CHILD_RETRY:
        break;
    }
}

void CFlowMsgBox::SetText(const char* pszText) { MsgBoxSetText(pszText); }
void CFlowMsgBox::Open(s32 iType) { MsgBoxOpen(iType); }
bool CFlowMsgBox::IsClosed() { return MsgBoxIsClosed(); }
bool CFlowMsgBox::IsYes() { return MsgBoxGetAnswer() == 1; }

void SetFlowMsgBox(CFlowMsgBox* pBox)
{
    s_pBox = pBox;
}

CFlowMsgBox& FlowMsgBox()
{
    // Looked up on each call, so a box set between two calls takes effect at once, even while a
    // question is open in the other.
    return s_pBox != nullptr ? *s_pBox : s_ownBox;
}

void AskYesNo(const char* pszHelpLabel)
{
    // The text is set before the box opens, so the box does not open with an earlier question's
    // text.
    FlowMsgBox().SetText(GetHelpText(pszHelpLabel, 0));
    FlowMsgBox().Open(MSG_BOX_YES_NO);
}

bool TakeYesNoAnswer(bool* pbYes)
{
    // While the box is open *pbYes is left untouched, so read it only after a true return.
    if (!FlowMsgBox().IsClosed()) {
        return false;
    }
    *pbYes = FlowMsgBox().IsYes();
    return true;
}

int EndFlowTask(CTask* pTask)
{
    // The result is posted before the task is killed, while the task is still live.
    pTask->SetParentResult(1);
    pTask->Kill();
    return 1;
}
