// The start-up system-file check: a child of the boot task that reads
// "zavd_sys.dat" through the save machine and, when there is no usable file,
// writes one from the system data in memory, so that a system file exists
// before the logo and the title run.
//
//   CreateTask(pBoot, nullptr, SaveCheckTask, 0, 0, 0, 0);  // update slot
//   ...wait for pBoot->GetResult() == 1...
//
// Steps: 0 kill callback; 1 load started; 2 load stepped: loaded -> 9, no
// file -> 7, the other failure -> 3, 4, 5, 7 (written three frames later);
// when the file was unreadable (moved aside by the save machine, at this
// load or the one before the window), step 3 tells the player with a notice
// and step 4 waits until it is closed, so no file vanishes unsaid;
// 7 save of everything started; 8 save stepped until it ends; 9 result 1
// to the parent and the task killed. A write that fails is told in a notice
// (step 10; step 11 waits until it is closed) and the check then ends all
// the same, so a folder that cannot be written never holds up the boot past
// the player's answer.
//
// Its kill callback applies the settings and, once per run, sets the input
// device from the pad's presence (the system file is saved again only when
// that changed the settings).
#pragma once

#include "system/ctask.h"

// One answer of the save machine's load other than "loaded" and "no file".
constexpr s32 SAVE_CHECK_OTHER_FAILURE = 3;

int SaveCheckTask(CTask* pTask);
int SaveCheckKill(CTask* pTask);
