// The audio engine wrapper: the one engine of the process, the pools of bank
// records and voices, the voice groups, the 3-D listener, and the memory
// they are carved from. Everything that plays sound reaches the platform's
// audio engine only through these calls (and sound_bank.h, sound_voice.h,
// sound_3d.h).
//
// Life:
//   SoundInit(nullptr);                     // root task's first frame: no engine yet
//   SoundStart(pHeap, pAcf, iAcfSize);      // once the "ACF" file is loaded
//   SoundUpdate();                          // once a frame, after every other task
//   SoundTerm();                            // shutdown (SoundRelease, then nothing)
// SoundInit may be called again after a release. Every operation answers its
// failure value (-1, 0, false or null) while the pool it needs does not
// exist; nothing is reported.
//
// Memory: the engine record, the bank records and the voices come from the
// sound heap given to SoundStart (SoundMemAlloc); the settings copy, the
// category volumes, the bank data copies, the groups and the listeners from
// the general heap.
//
// Threads: called only inside the task frame; no lock.
#pragma once

#include "system/block_allocator.h"
#include "base/types.h"

namespace plat {
class AudioEngine;
}

struct SoundConfig {
    s32 nVoices = 32;    // voices
    s32 nBanks = 16;     // sound-bank records and, apart, wave-bank records
    s32 nListeners = 1;  // 3-D listeners; 0 leaves positioning off
};

struct SoundEngine {
    plat::AudioEngine* pEngine;  // null before start or when creation failed
    u8* pSettings;               // copy of the settings given to the engine
    s32 nCategories;             // from the "ACF" header
    f32* pCategoryVolume;        // last volume set per category; 1.0 at start
    s32 nOutputChannels;         // channels of the final mix; 0 when initialisation failed
};

// The "ACF" file: a 16-byte header whose second word is the number of
// categories; the rest is handed to the engine.
constexpr s32 SOUND_SETTINGS_HEADER = 16;
// Category counts above this make the file count as damaged.
constexpr s32 SOUND_CATEGORY_MAX = 256;
// The cut-off of positional sound that SoundInit sets (GetSeMaxDistance).
constexpr f32 SOUND_MAX_DISTANCE = 3500.0f;

// Null config: the defaults.
void SoundInit(const SoundConfig* pConfig);
// Builds the engine and every pool. A settings file shorter than its header,
// or with more than SOUND_CATEGORY_MAX categories, leaves the engine
// uninitialised (as when the engine refuses the settings); the pools are
// still built. Releases what an earlier start built.
void SoundStart(BlockAllocatorBase* pHeap, const void* pSettings, s32 iSize);
// Destroys everything SoundStart built; harmless when nothing was.
void SoundRelease();
void SoundTerm();
// The per-frame step; nothing before SoundStart.
void SoundUpdate();

// Remembers and applies a category volume (1.0 = as authored). The engine's
// result (0 when it accepted); 0 without an engine. A category outside the
// file's count is not remembered and the engine refuses it.
s32 SetCategoryVolume(s32 iCategory, f32 fVolume);
s32 GetVoiceCount();

// Sound memory: 16-byte multiples from the sound heap, zero-filled, tagged
// "CSoundMemory". Null without a heap, for a size of 0 or less, or when the heap is full.
void* SoundMemAlloc(s32 iSize);
void SoundMemFree(void* pBlock);
void SetSoundHeap(BlockAllocatorBase* pHeap);
void ClearSoundHeap();

// The groups step by the frame pacing's rate (GetFrameRateF, a plain call);
// a test gives its own source here, null going back to the frame pacing's.
// A rate of 0 or less steps them 1/60 s a frame.
void SetSoundFrameRateSource(f32 (*pfnFrameRate)());

// The engine record (null before start) and the platform engine inside it.
const SoundEngine* SoundGetEngine();
plat::AudioEngine* SoundGetPlatformEngine();
