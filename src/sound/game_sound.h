// The game sound interface: what the rest of the game calls. It owns the
// sound heap, loads the global settings and the banks through the loader,
// registers each bank under a name in one of 20 bank slots (a slot's index
// is the bank id of its cue ids), keeps the banks a stage holds resident,
// and plays, stops and queries by bank name and cue name.
//
// Life (root task, boot task, shutdown):
//   SoundSysSetup();                           // first frame: heap, SoundInit, empty slots
//   RequestSoundSettings(task);                // "SOUND"/"ACF" into the sound heap
//   SoundSysStart();                           // once the loads have finished
//   RequestSoundBank(task, "BGM", nullptr);    // then "SYSTEM", "SYS_VOICE", "SYS_VOICEen": slots 0..3
//   SoundSysBindVoiceBank(); CreateSoundBank("BGM"); ...   // once those loads have finished
//   ...                                        // SoundUpdate once a frame (sound_engine.h)
//   SoundSysShutdown();                        // exit: SoundRelease, SoundSysTerm
//
// A slot is free (name 0) -> registered and loading (pData null) -> loaded ->
// created -> free again after an unload. A slot registered but never created
// is not freed by the unload calls; it stays until SoundSysTerm.
//
// Failure values: -1, false or null for a bank name not registered, a slot
// outside 0..19, a negative voice; nothing is reported. Called from task
// callbacks on the update thread; no lock.
#pragma once

#include "sound/sound_callback.h"
#include "system/block_allocator.h"
#include "base/types.h"
#include "data/dlc_contents.h"  // GetBgmBankName

class CTask;

constexpr s32 SOUND_BANK_SLOT_MAX = 20;
constexpr s32 SOUND_RESIDENT_MAX = 10;
constexpr s32 SOUND_HEAP_BYTES = 0xE00000;  // 14 MiB
constexpr s32 SOUND_HEAP_ALIGN = 16;
// Slots 1..13 pause with the game; 0 (music) and 14..19 play on.
constexpr s32 SOUND_PAUSE_FIRST_SLOT = 1;
constexpr s32 SOUND_PAUSE_LAST_SLOT = 13;

struct SoundBankSlot {
    u8 bCreated;             // 1 once the bank pair exists in the engine
    const char* pWavePath;   // the registry's "AWB" path, or null (not owned)
    void* pData;             // the loaded "ACB" file in the sound heap; null until loaded
    s32 nSize;               // its size in bytes
};

// Bank names. The voice banks follow the voice language (1 Japanese, else
// English); "SYSTEM", "SYS_VOICE"/"SYS_VOICEen", "ADV_VOICE"/"ADV_VOICEen"
// and "ADVSE" come from the data layer's getters (game_text.h).
const char* GetSystemSeBank();   // "SYSTEM"
const char* GetActSeBankName();  // "ACTSE" or "ACTSEen"

// ---- Set-up and shutdown ----
// SoundSysInit(20), then the system-voice reset.
void SoundSysSetup();
// A fresh sound heap over a new 14 MiB block, SoundInit with the defaults,
// no settings, nSlots usable slots (clamped to 0..20), every slot and the
// resident list empty. A set-up still holding a block is ended first.
void SoundSysInit(s32 nSlots);
// Queues the "SOUND"/"ACF" file into the sound heap; false without the
// registry entry or when the loader refuses.
bool RequestSoundSettings(CTask* pTask);
// SoundStart on the loaded settings; false while they are not loaded.
bool SoundSysStart();
void SoundSysShutdown();
// Unloads slots 19..0, SoundTerm, empties the slots, frees the block.
void SoundSysTerm();
// Hands the system voices the slot of the system voice bank.
void SoundSysBindVoiceBank();

// ---- Banks ----
// Registers the bank under the alias (or its name) and queues its "ACB"
// file; the slot, or -1 (no "ACB" entry, no free slot, no heap, the loader
// refusing). A name already registered answers its slot and loads nothing.
s32 RequestSoundBank(CTask* pTask, const char* pszName, const char* pszAlias);
s32 RequestSoundBankByHash(CTask* pTask, u32 uNameHash, u32 uAliasHash);
// Creates the engine's bank pair of a loaded slot; the slot, or -1 (not
// registered, still loading). The kind comes from the hash given.
s32 CreateSoundBank(const char* pszName);
s32 CreateSoundBankByHash(u32 uHash);
s32 CreateSoundBankSlot(s32 iSlot, u32 uKindHash);
void UnloadSoundBank(const char* pszName);
void UnloadSoundBankByHash(u32 uHash);
void UnloadSoundBankSlot(s32 iSlot);
s32 FindSoundBank(const char* pszName);
s32 FindSoundBankByHash(u32 uHash);
// False when the bank was already resident, the list is full or the request failed.
bool RequestResidentBank(CTask* pTask, u32 uHash);
void CreateResidentBanks();
void UnloadResidentBanks();

// ---- Cues ----
s32 GetBankCueId(const char* pszBank, const char* pszCue);
s32 GetBankCueIdByHash(u32 uBankHash, const char* pszCue);
const char* GetBankCueName(s32 iSlot, s32 iCueIndex);
// In the action effect bank, else in each resident bank in list order.
s32 FindActionCueId(const char* pszCue);
s32 PlaySound(const char* pszBank, const char* pszCue, KORVEX::ISoundPlaybackCallback* pCallback, f32 fVolume,
              s32 iFadeFrames);
s32 PlaySoundInSlot(s32 iSlot, const char* pszCue, KORVEX::ISoundPlaybackCallback* pCallback, f32 fVolume,
                    s32 iFadeFrames);
s32 PlaySoundCue(s32 iCueId, KORVEX::ISoundPlaybackCallback* pCallback, f32 fVolume, s32 iFadeFrames);
s32 StopSound(const char* pszBank, const char* pszCue, s32 iFadeFrames);
s32 StopSoundInSlot(s32 iSlot, const char* pszCue, s32 iFadeFrames);
s32 StopSoundCue(s32 iCueId, s32 iFadeFrames);
// An immediate stop for iFadeFrames <= 0, else a fade-out.
s32 StopSoundVoice(s32 iVoice, s32 iFadeFrames);
s32 PauseSoundVoice(s32 iVoice);
s32 ResumeSoundVoice(s32 iVoice);
bool IsSoundVoiceActive(s32 iVoice);
s32 SetSoundVoiceVolume(s32 iVoice, f32 fVolume);
bool IsCueSounding(s32 iCueId);
bool IsCueActive(s32 iCueId);
// True for a null callback or one that follows no voice.
bool IsCallbackSounding(const KORVEX::ISoundPlaybackCallback* pCallback);
s32 SetSoundCategoryVolume(s32 iCategory, f32 fVolume);
// Pauses the voices of slots 1..13; music (0) and 14..19 play on.
void PauseSounds();
void ResumeSounds();
void StopAllSound();

// ---- State (tests and diagnostics) ----
// Null outside 0..19.
const SoundBankSlot* GetSoundBankSlot(s32 iSlot);
u32 GetSoundSlotName(s32 iSlot);  // 0 outside 0..19 or free
u32 GetResidentBank(s32 i);       // 0 outside 0..9 or empty
BlockAllocatorBase* GetSoundHeap();
bool IsSoundHeapBound();
const void* GetSoundSettings(s32* piSize);

// ---- Boot ----
// The start-up banks in their order: "BGM", "SYSTEM", "SYS_VOICE",
// "SYS_VOICEen" (slots 0..3; music relies on "BGM" being slot 0), then the
// voice tables of both languages (voice_data.h). The number of banks registered.
s32 RequestBootSoundBanks(CTask* pTask);
// Once their loads have finished: SoundSysBindVoiceBank, the voice tables
// read, and CreateSoundBank for the four. The number created (4 when all were loaded).
s32 CreateBootSoundBanks();
