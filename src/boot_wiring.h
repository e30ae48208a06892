// The wiring of the root task, the scene switcher and the boot scene, for
// the composition root to call once before the entry point runs:
//
//   WireBoot();      // the root task's and the boot's links, the scene
//                    // procedures, the opening-movie flag reader
//   ...WinMain...    // its start-up list calls StartRootTask()
//   UnwireBoot();    // the defaults back (between runs, tests)
//
// Scenes whose subsystems are not built yet have no procedure: the switcher
// ends the run with a line naming them. GetUnbuiltBootServices lists every
// service the root task and the boot reach that is not part of the program
// yet (their links keep the do-nothing defaults).
#pragma once

#include "base/types.h"

void WireBoot();
void UnwireBoot();

struct UnbuiltService {
    const char* pszName;   // the service
    const char* pszOwner;  // the subsystem that will provide it
};
const UnbuiltService* GetUnbuiltBootServices(s32* piCount);
