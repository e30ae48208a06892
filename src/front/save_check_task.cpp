// The start-up system-file check (see save_check_task.h).
#include "front/save_check_task.h"

#include "data/config_data.h"
#include "data/save_machine.h"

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
};

constexpr s32 kSaveEverything = 0;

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
        } else if (iResult == SAVE_CHECK_OTHER_FAILURE) {
            pTask->SetStep(CHECK_STEP_RETRY_1);
        } else {
            pTask->SetStep(CHECK_STEP_SAVE);
        }
        break;
    }
    case CHECK_STEP_RETRY_1:
    case CHECK_STEP_RETRY_2:
        pTask->SetStep(pTask->GetStep() + 1);
        break;
    case CHECK_STEP_RETRY_3:
        pTask->SetStep(CHECK_STEP_SAVE);
        break;
    case CHECK_STEP_SAVE:
        StartSystemSave(kSaveEverything);
        pTask->SetStep(CHECK_STEP_SAVING);
        break;
    case CHECK_STEP_SAVING:
        if (SystemSaveLoadProc() == SAVE_RESULT_RUNNING) {
            break;
        }
        EndSystemSaveLoad();
        pTask->SetStep(CHECK_STEP_END);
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
