// Shared pieces of the flows (see flow_common.h).
#include "data/flow_common.h"

#include <cstdio>
#include <cstring>

#include "data/data_links.h"
#include "data/flow_links.h"
#include "data/game_text.h"
#include "data/scenario_events.h"

namespace {

s32 s_iScriptFile = 0;
char s_szStartLabel[SCENE_LABEL_CHARS + 1] = {};

FlowChildStart Started(const CTask* pChild)
{
    return pChild != nullptr ? FLOW_CHILD_STARTED : FLOW_CHILD_RETRY;
}

}  // namespace

void SetSceneScriptFile(s32 iFile)
{
    s_iScriptFile = iFile;
}

s32 GetSceneScriptFile()
{
    return s_iScriptFile;
}

void SetSceneStartLabel(const char* pszLabel)
{
    const char* pszText = pszLabel != nullptr ? pszLabel : "";
    const size_t uLength = strnlen(pszText, SCENE_LABEL_CHARS);
    std::memcpy(s_szStartLabel, pszText, uLength);
    s_szStartLabel[uLength] = '\0';
}

const char* GetSceneStartLabel()
{
    return s_szStartLabel;
}

FlowChildStart PlayFlowEvent(CTask* pTask, const EventData* pEvent)
{
    if (pEvent == nullptr) {
        return FLOW_CHILD_NONE;
    }
    const TaskFunc pfnScene = FlowScene().GetAdvSceneTask();
    if (pfnScene == nullptr) {
        return FLOW_CHILD_MISSING;
    }
    // The record's name field need not be terminated.
    char szName[sizeof(pEvent->szName) + 1] = {};
    std::memcpy(szName, pEvent->szName, sizeof(pEvent->szName));
    SetSceneScriptFile(pEvent->iScriptFile);
    SetSceneStartLabel(szName);
    return Started(CreateTask(pTask, pfnScene, nullptr, 0, 0, 0, 0));
}

FlowChildStart PlayEventNamed(CTask* pTask, const char* pszName)
{
    return PlayFlowEvent(pTask, FindEvent(pszName));
}

FlowChildStart PlayEventAt(CTask* pTask, s32 iBit)
{
    EventTimingMask mask;
    ClearEventTimingMask(&mask);
    SetEventTimingBit(&mask, iBit);
    return PlayFlowEvent(pTask, PickEvent(mask));
}

FlowChildStart StartMovieChild(CTask* pTask, const char* pszGroup, const char* pszTag)
{
    const TaskFunc pfnMovie = FlowMedia().GetMovieTask();
    if (pfnMovie == nullptr) {
        return FLOW_CHILD_MISSING;
    }
    return Started(CreateTask(pTask, pfnMovie, nullptr, reinterpret_cast<TaskWord>(pszGroup),
                              reinterpret_cast<TaskWord>(pszTag), 0, 0));
}

FlowChildStart StartStageChild(CTask* pTask, const s32* piBlock)
{
    const TaskFunc pfnStage = FlowStage().GetActionStageTask();
    if (pfnStage == nullptr) {
        return FLOW_CHILD_MISSING;
    }
    if (piBlock == nullptr) {
        return Started(CreateTask(pTask, nullptr, pfnStage, 0, 0, 0, 0));
    }
    return Started(CreateTaskWithParams(pTask, nullptr, pfnStage, piBlock));
}

FlowChildStart StartWorldMapChild(CTask* pTask, const s32* piBlock)
{
    const TaskFunc pfnMap = FlowWorldMap().GetWorldMapTask();
    if (pfnMap == nullptr) {
        return FLOW_CHILD_MISSING;
    }
    return Started(CreateTaskWithParams(pTask, pfnMap, nullptr, piBlock));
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
    case FLOW_CHILD_RETRY:
        break;
    }
}

void ReportChildMissing(const char* pszFlow, const char* pszChild)
{
    std::fprintf(stderr, "%s: %s has no owner; back to the title\n", pszFlow, pszChild);
}

bool TakeChildResult(CTask* pTask, s32* piResult)
{
    const s32 iResult = pTask->GetResult();
    if (iResult == 0) {
        return false;
    }
    pTask->ClearResult();
    if (piResult != nullptr) {
        *piResult = iResult;
    }
    return true;
}

void AskYesNo(const char* pszHelpLabel)
{
    DataUi().MsgBoxSetText(GetHelpText(pszHelpLabel, 0));
    DataUi().MsgBoxOpen(MSG_BOX_YES_NO);
}

int EndFlowTask(CTask* pTask)
{
    pTask->SetParentResult(1);
    pTask->Kill();
    return 1;
}
