// The three small flows on top of the save machine, each one global object
// stepped once a frame by the common user interface:
//   CGameSaveFlow  a slot save, then the VS unlock check and a system save;
//   CSysAutoSave   saves the system file when a watched part of the system
//                  data has changed since its snapshot;
//   CUnlockNotice  one message (and voice) per pending unlock notice.
// Owners start a flow by setting its state to 0 (the autosave through
// SaveIfChanged) and wait until it is idle (state -1) again.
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

class CGameSaveFlow {
public:
    void Reset();
    bool IsIdle() const { return m_iState == -1; }
    void Step();

    s32 m_iState = -1;
    s32 m_iResult = 0;  // the slot save's result (1 saved, 2 not)
    // What failed to be written (SAVE_FAILED_* bits); a failure is said in a
    // notice box before the flow goes idle.
    u32 m_uFailed = 0;
};
constexpr u32 SAVE_FAILED_SLOT = 1;
constexpr u32 SAVE_FAILED_SYSTEM = 2;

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

class CUnlockNotice {
public:
    void Reset();
    void Step();
    bool IsIdle() const { return m_iState == -1; }
    const char* GetText() const { return m_szText; }

    s32 m_iState = -1;
    s32 m_iShown = 0;
    u8 m_uLilyNotice = 0;  // "Op_LilyAttack" was announced
    char m_szText[256] = {};
};

CGameSaveFlow& GetGameSaveFlow();
CSysAutoSave& GetSysAutoSave();
CUnlockNotice& GetUnlockNotice();

// True while a save has to run on before the program may end: a slot save
// whose slot is chosen (and the system save after it), or a system autosave.
// A slot window still waiting for the player does not count.
bool IsSaveWriteUnderway();
// At the end of the program: steps the game-save flow and the system
// autosave until no save is underway, at most iStepLimit times; true when
// none is left.
bool FinishSaveWrites(s32 iStepLimit);
