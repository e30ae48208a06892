// What the settings, the saved blocks, the game-wide state and the save
// machine need of pieces that live elsewhere: the sound engine, the common
// user interface, the runtime core's frame clock, achievements and boot
// groups, and the tables and rules of this layer that sit on top of the
// blocks. Each owner registers its object once it exists; until then (and in
// tests that register none) the do-nothing defaults below answer; the one
// default that works is the character pack request, which this layer's
// character resource slots carry out.
//
// Every object must outlive its registration; null goes back to the default.
#pragma once

#include "base/types.h"

struct FormRecord;
struct SaveSlotEntry;

// The sound engine.
class CDataSoundLinks {
public:
    virtual ~CDataSoundLinks() = default;
    // Keeps the rate (0..1) and applies it to the audio category.
    virtual void SetCategoryVolume(s32 /*iCategory*/, f32 /*fRate*/) {}
    // Character 0..9 says its selection line.
    virtual void PlaySelectVoice(s32 /*iChara*/, s32 /*iSecondForm*/) {}
    // A random character says its notice line.
    virtual void PlayNoticeVoice() {}
    // Requests the voice bank of the character key (its voice key for the
    // current language) through the resident bank list.
    virtual void RequestCharaVoiceBank(u32 /*uCharaKey*/) {}
};

// The common user interface: the save/load slot window, the shared message
// box and the tutorial launcher. The default window finishes at once with
// no slot chosen, the message box is always closed and the launcher idle.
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
    // Type 2 yes/no, 3 notice, 4 paged text.
    virtual void MsgBoxOpen(s32 /*iType*/) {}
    virtual bool MsgBoxIsClosed() { return true; }

    virtual void OpenTutorial(s32 /*iPage*/) {}
    virtual bool IsTutorialIdle() { return true; }
};

// The runtime core.
class CDataRuntimeLinks {
public:
    virtual ~CDataRuntimeLinks() = default;
    // The step multiplier of the frame and the target frame rate.
    virtual f32 GetElapsedFrames() { return 1.0f; }
    virtual s32 GetFrameRate() { return 60; }
    virtual void UnlockAchievement(s32 /*iId*/) {}
    // The boot resource group "BOOTSTRAP".
    virtual void BootGroupInit() {}
    virtual void BootGroupPrepare() {}
    virtual void BootGroupRelease() {}
};

// The tables and rules of the data layer that use these blocks, and the
// action stage's display. Quest indexes are table indexes (never negative
// here); an unknown quest answers -1, 0 or null.
class CDataGameLinks {
public:
    virtual ~CDataGameLinks() = default;
    // Kind 0: n itself; 1: the quest "colosseum%02d" with n; 2: "floor%02d"
    // with n; others -1.
    virtual s32 GetQuestIndexOf(s32 /*iNumber*/, s32 /*iKind*/) { return -1; }
    virtual s32 FindQuestIndex(const char* /*pszName*/) { return -1; }
    // The quest's stage rule and mission kind.
    virtual s32 GetQuestStageKind(s32 /*iQuest*/) { return 0; }
    virtual s32 GetQuestMissionKind(s32 /*iQuest*/) { return 0; }
    // Cleared counted quests / counted quests x 100.
    virtual f32 GetQuestCompletionRate() { return 0.0f; }
    // The first weapon, costume and body of the character key into the form.
    virtual void SetDefaultEquipment(u32 /*uCharaKey*/, FormRecord* /*pForm*/) {}
    // Requests the character pack of a form key filled from its equipment.
    // The default goes to the character resource slots (chara_resource.h).
    virtual void RequestCharaPack(u32 uFormKey, const FormRecord& form, s32 iKind);
    // Sets "Op_VSMode" once the last story quest is cleared.
    virtual void UnlockVsModeAfterStory() {}
    // Empties the list of downloadable-content items.
    virtual void ClearContentItems() {}
    // Clears the stage counters of the in-stage display.
    virtual void ResetStageDisplayCounters() {}
};

void SetDataSoundLinks(CDataSoundLinks* pLinks);
void SetDataUiLinks(CDataUiLinks* pLinks);
void SetDataRuntimeLinks(CDataRuntimeLinks* pLinks);
void SetDataGameLinks(CDataGameLinks* pLinks);

CDataSoundLinks& DataSound();
CDataUiLinks& DataUi();
CDataRuntimeLinks& DataRuntime();
CDataGameLinks& DataGame();
