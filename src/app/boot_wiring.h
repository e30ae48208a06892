// The wiring of the root task, the scene switcher and the boot scene, for
// the composition root to call once before the entry point runs:
//
//   WireBoot();      // the root task's and the boot's links, the scene
//                    // procedures, the opening-movie flag reader
//   ...WinMain...    // its start-up list calls StartRootTask()
//   UnwireBoot();    // the defaults back (between runs, tests)
//
// Every scene of the switcher's table gets its procedure here.
#pragma once

#include "base/types.h"

void WireBoot();
void UnwireBoot();
