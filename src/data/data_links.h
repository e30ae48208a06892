// What the settings, the saved blocks, the game-wide state and the save
// machine need of the layers above them: the sound engine, the common user
// interface and the game's scenes. These are upward links (base/link.h):
// the composition root registers each owner's object; until then (and in
// tests of this layer alone) the do-nothing defaults below answer.
//
// Every object must outlive its registration; null goes back to the default.
#pragma once

#include "base/link.h"
#include "base/types.h"

struct SaveSlotEntry;

// The sound engine.
class CDataSoundLinks {
public:
    virtual ~CDataSoundLinks() = default;
    // Keeps the rate (0..1) and applies it to the audio category.
    virtual void SetCategoryVolume(s32 /*iCategory*/, f32 /*fRate*/) {}
    // Requests the voice bank of the character key (its voice key for the
    // current language) through the resident bank list.
    virtual void RequestCharaVoiceBank(u32 /*uCharaKey*/) {}
};

// The common user interface: the save/load slot window of the save machine
// and the shared message box of the contents check's wait box. The default
// window finishes at once with no slot chosen and the message box is always
// closed.
class CDataUiLinks {
public:
    virtual ~CDataUiLinks() = default;
    // Opens the slot window for saving or loading with the slot entries,
    // which stay valid while it is open.
    virtual void OpenSaveWindow(const SaveSlotEntry* /*pEntries*/, s32 /*iCount*/) {}
    virtual void OpenLoadWindow(const SaveSlotEntry* /*pEntries*/, s32 /*iCount*/) {}
    // True once the window has finished (or when none is open).
    virtual bool IsSaveWindowIdle() { return true; }
    // Whether the player chose a slot, and which.
    virtual bool IsSlotDecided() { return false; }
    virtual s32 GetSlotCursor() { return -1; }
    // Hands the window the entries again (after a delete).
    virtual void SetSlotTexts(const SaveSlotEntry* /*pEntries*/, s32 /*iCount*/) {}

    virtual void MsgBoxSetText(const char* /*pszText*/) {}
    // Type 4 wait (no buttons: it closes when asked to).
    virtual void MsgBoxOpen(s32 /*iType*/) {}
    // Asks an open wait box to close.
    virtual void MsgBoxClose() {}
    virtual bool MsgBoxIsClosed() { return true; }
};

// The piece above the data layer that the game-wide state reaches: the
// action stage's display.
class CDataGameLinks {
public:
    virtual ~CDataGameLinks() = default;
    // Clears the stage counters of the in-stage display.
    virtual void ResetStageDisplayCounters() {}
};

void SetDataSoundLinks(CDataSoundLinks* pLinks);
void SetDataUiLinks(CDataUiLinks* pLinks);
void SetDataGameLinks(CDataGameLinks* pLinks);

CDataSoundLinks& DataSound();
CDataUiLinks& DataUi();
CDataGameLinks& DataGame();
