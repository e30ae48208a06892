// The two save flows the common user interface steps once a frame, each
// one global object:
//   CGameSaveFlow  a slot save, then the VS unlock check and a system save;
//   CUnlockNotice  one message (and voice) per pending unlock notice.
// Owners start a flow by setting its state to 0 and wait until it is idle
// (state -1) again. They run on the save machine and the unlock records of
// the data layer and say what they have to say in the message box and the
// tutorial pages of this layer; the system autosave beside them is the
// data layer's (data/sys_autosave.h), since the settings below it start it.
#pragma once

#include "base/types.h"
#include "data/sys_autosave.h"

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
CUnlockNotice& GetUnlockNotice();

// True while a save has to run on before the program may end: a slot save
// whose slot is chosen (and the system save after it), or a system autosave.
// A slot window still waiting for the player does not count.
bool IsSaveWriteUnderway();
// At the end of the program: steps the game-save flow and the system
// autosave until no save is underway, at most iStepLimit times; true when
// none is left.
bool FinishSaveWrites(s32 iStepLimit);
