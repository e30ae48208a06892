// Shared pieces of the flows (see flow_common.h).
#include "data/flow_common.h"

#include <cstdio>
#include <cstring>

#include "data/scenario_events.h"

namespace {

// One hand-over for the whole program: setting it again overwrites what the last scene was given.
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
    // The length limit leaves the last byte of the buffer for the terminator; longer labels are
    // cut.
    const size_t uLength = strnlen(pszText, SCENE_LABEL_CHARS);
    std::memcpy(s_szStartLabel, pszText, uLength);
    s_szStartLabel[uLength] = '\0';
}

const char* GetSceneStartLabel()
{
    return s_szStartLabel;
}

FlowChildStart PlayFlowEvent(CTask* pTask, const EventData* pEvent, TaskFunc pfnScene)
{
    // Tested before the task procedure, so having no event answers FLOW_CHILD_NONE even when
    // pfnScene is null too.
    if (pEvent == nullptr) {
        return FLOW_CHILD_NONE;
    }
    if (pfnScene == nullptr) {
        return FLOW_CHILD_MISSING;
    }
    // The record's name field need not be terminated.
    char szName[sizeof(pEvent->szName) + 1] = {};
    std::memcpy(szName, pEvent->szName, sizeof(pEvent->szName));
    // Set before the child is created, so the scene finds them from its first run. After
    // FLOW_CHILD_RETRY the caller can simply call again, as both are written anew.
    SetSceneScriptFile(pEvent->iScriptFile);
    SetSceneStartLabel(szName);
    return Started(CreateTask(pTask, pfnScene, nullptr, 0, 0, 0, 0));
}

void ReportChildMissing(const char* pszFlow, const char* pszChild)
{
    std::fprintf(stderr, "%s: %s has no owner; back to the title\n", pszFlow, pszChild);
}

bool TakeChildResult(CTask* pTask, s32* piResult)
{
    const s32 iResult = pTask->GetResult();
    // Zero means nothing posted yet, so a child must post a nonzero word. Clearing it keeps one
    // result from being taken twice.
    if (iResult == 0) {
        return false;
    }
    pTask->ClearResult();
    if (piResult != nullptr) {
        *piResult = iResult;
    }
    return true;
}
