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
    // all of it); state -1.
    void Snapshot(s32 iKind);
    // When the kind's part differs from the snapshot: state 0 and true.
    bool SaveIfChanged();
    void Step();
    bool IsIdle() const { return m_iState == -1; }

    s32 m_iState = -1;  // -1 idle, 0 start, 1 waiting
    s32 m_iKind = 0;
    SystemData m_snapshot = {};
};

CSysAutoSave& GetSysAutoSave();
