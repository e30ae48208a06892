// The system autosave: saves the system file when a watched part of the
// system data has changed since its snapshot. One global object, stepped
// once a frame by the common user interface; an owner snapshots the part it
// may change, calls SaveIfChanged when it is done and waits until the
// autosave is idle (state -1) again. The slot save and the unlock notices
// that run beside it are the user interface's (ui/save_flows.h).
#pragma once

#include "data/game_data.h"
#include "base/types.h"

// Parts of the system data the autosave tells apart.
enum SysSaveKind : s32 {
    SYS_SAVE_KIND_ALL = 0,       // the whole SystemData
    SYS_SAVE_KIND_CONFIG = 1,    // the settings block
    SYS_SAVE_KIND_FLAGS = 2,     // the system flag store
    SYS_SAVE_KIND_CHEATS = 3,    // the six cheat flags
    SYS_SAVE_KIND_TUTORIAL = 4,  // the tutorial-seen bytes
    SYS_SAVE_KIND_CONTENTS = 5,  // the announced contents
};

class CSysAutoSave {
public:
    // Remembers the kind's part of the live system data (kinds outside 1..5:
    // all of it); state -1, unless a failure's notice is still to be told.
    void Snapshot(s32 iKind);
    // When the kind's part differs from the snapshot: state 0 and true.
    bool SaveIfChanged();
    // A write that fails is told in a notice (once the message box is
    // free), the first time only until a system write succeeds again, so a
    // folder that refuses every write does not ask after each change; the
    // autosave is idle once the notice is closed.
    void Step();
    bool IsIdle() const { return m_iState == -1; }
    // Idle, with a failure not yet told.
    void Reset();

    s32 m_iState = -1;  // -1 idle, 0 start, 1 waiting, 2 notice to open, 3 notice open
    s32 m_iKind = 0;
    bool m_bFailureTold = false;
    SystemData m_snapshot = {};
};

CSysAutoSave& GetSysAutoSave();
