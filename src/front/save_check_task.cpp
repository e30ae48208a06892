// The start-up system-file check (see save_check_task.h).
#include "front/save_check_task.h"

#include <cstdio>

#include "data/config_data.h"
#include "data/game_text.h"
#include "data/save_machine.h"
#include "data/sys_autosave.h"
#include "ui/msgbox.h"

namespace {

enum SaveCheckStep : s32 {
    CHECK_STEP_START = 0,
    CHECK_STEP_LOAD = 1,
    CHECK_STEP_LOADING = 2,
    CHECK_STEP_RETRY_1 = 3,
    CHECK_STEP_RETRY_2 = 4,
    CHECK_STEP_RETRY_3 = 5,
    CHECK_STEP_SAVE = 7,
    CHECK_STEP_SAVING = 8,
    CHECK_STEP_END = 9,
    CHECK_STEP_SAVE_FAILED = 10,  // a write that failed is told
    CHECK_STEP_SAVE_FAILED_WAIT = 11,
};

constexpr s32 kSaveEverything = 0;

static_assert(SAVE_CHECK_OTHER_FAILURE == SAVE_RESULT_UNREADABLE);

// The help text that tells the player an unreadable system file was moved
// aside (or, when it could not be, that it is left alone this run).
const char* SetAsideText()
{
    const bool bHeld = IsSystemFileHeld();
    const char* pszText = GetHelpText(bHeld ? "SYSTEM_FILE_HELD" : "SYSTEM_FILE_SET_ASIDE", 0);
    if (pszText != nullptr && pszText[0] != '\0') {
        return pszText;
    }
    return bHeld ? "The system file could not be read and could not be moved aside.\n"
                   "The settings start from their defaults and are not saved this time."
                 : "The system file could not be read. It has been kept aside\n"
                   "and the settings start from their defaults.";
}

// True when a system file was found unreadable at this start (by the load
// before the window or by this task's own) and the player has to hear of it.
bool MustTellSetAside()
{
    return GetSetAsideSystemFile()[0] != '\0' || IsSystemFileHeld();
}

}  // namespace

int SaveCheckTask(CTask* pTask)
{
    switch (pTask->GetStep()) {
    case CHECK_STEP_START:
        pTask->SetKillFunc(&SaveCheckKill);
        pTask->SetStep(CHECK_STEP_LOAD);
        break;
    case CHECK_STEP_LOAD:
        StartSystemLoad();
        pTask->SetStep(CHECK_STEP_LOADING);
        break;
    case CHECK_STEP_LOADING: {
        const s32 iResult = SystemSaveLoadProc();
        if (iResult == SAVE_RESULT_RUNNING) {
            break;
        }
        EndSystemSaveLoad();
        if (iResult == SAVE_RESULT_DONE) {
            pTask->SetStep(CHECK_STEP_END);
        } else if (iResult == SAVE_CHECK_OTHER_FAILURE || MustTellSetAside()) {
            pTask->SetStep(CHECK_STEP_RETRY_1);
        } else {
            pTask->SetStep(CHECK_STEP_SAVE);
        }
        break;
    }
    case CHECK_STEP_RETRY_1:
        if (MustTellSetAside()) {
            MsgBoxSetText(SetAsideText());
            MsgBoxOpen(MSGBOX_NOTICE);
        }
        pTask->SetStep(CHECK_STEP_RETRY_2);
        break;
    case CHECK_STEP_RETRY_2:
        if (MsgBoxIsClosed()) {
            pTask->SetStep(CHECK_STEP_RETRY_3);
        }
        break;
    case CHECK_STEP_RETRY_3:
        pTask->SetStep(CHECK_STEP_SAVE);
        break;
    case CHECK_STEP_SAVE:
        StartSystemSave(kSaveEverything);
        pTask->SetStep(CHECK_STEP_SAVING);
        break;
    case CHECK_STEP_SAVING: {
        const s32 iResult = SystemSaveLoadProc();
        if (iResult == SAVE_RESULT_RUNNING) {
            break;
        }
        const bool bWriteFailed = iResult != SAVE_RESULT_DONE && GetSaveFailure() == SAVE_FAILURE_WRITE;
        EndSystemSaveLoad();
        pTask->SetStep(bWriteFailed ? CHECK_STEP_SAVE_FAILED : CHECK_STEP_END);
        break;
    }
    case CHECK_STEP_SAVE_FAILED: {
        // Told here, so the autosave does not say it again until a write
        // has gone through.
        GetSysAutoSave().m_bFailureTold = true;
        const char* pszText = GetHelpText("SAVE_SYSTEM_FAILED", 0);
        if (pszText == nullptr || pszText[0] == '\0') {
            std::fprintf(stderr, "save: the failure has no text to show\n");
            pTask->SetStep(CHECK_STEP_END);
            break;
        }
        MsgBoxSetText(pszText);
        MsgBoxOpen(MSGBOX_NOTICE);
        pTask->SetStep(CHECK_STEP_SAVE_FAILED_WAIT);
        break;
    }
    case CHECK_STEP_SAVE_FAILED_WAIT:
        if (MsgBoxIsClosed()) {
            pTask->SetStep(CHECK_STEP_END);
        }
        break;
    default:
        pTask->SetParentResult(1);
        pTask->Kill();
        break;
    }
    return 0;
}

int SaveCheckKill(CTask*)
{
    ApplyConfig();
    StartDeviceFollow();
    return 0;
}
