// The module state of the audio engine wrapper and the steps its parts
// share (used inside src/sound only).
#pragma once

#include "sound/sound_3d.h"
#include "sound/sound_bank.h"
#include "sound/sound_engine.h"
#include "sound/sound_voice.h"

struct SoundState {
    BlockAllocatorBase* pHeap;
    SoundConfig config;
    SoundEngine* pEngine;          // sound heap
    SoundBankRec* pSoundBanks;     // sound heap, nSoundBanks records
    s32 nSoundBanks;
    WaveBankRec* pWaveBanks;       // sound heap
    s32 nWaveBanks;
    SoundVoice* pVoices;           // sound heap
    s32 nVoices;
    VoiceList* pLimitGroups;       // general heap, SOUND_LIMIT_GROUPS
    VoiceList* pExclusiveGroup;    // general heap
    DuckGroup* pDuckGroups;        // general heap, SOUND_DUCK_GROUPS
    SoundListener* pListeners;     // general heap
    s32 nListeners;
    X3DHandle x3d;
    f32 (*pfnFrameRate)();
    char szCueName[SOUND_CUE_NAME_BYTES];
};

SoundState& Sound();

// The voice at an index; null out of range or without a pool.
SoundVoice* SoundVoiceAt(s32 iVoice);
s32 SoundVoiceIndex(const SoundVoice* pVoice);
// Predicates of sound_voice.h on a record.
bool IsVoiceFree(const SoundVoice& v);
bool IsVoiceActive(const SoundVoice& v);
bool IsVoiceSounding(const SoundVoice& v);
// Back to free without touching the cue (the caller destroys it or it went with its bank).
void ResetVoice(SoundVoice& v);
// Sets up the 3-D block once, when the pool is built.
void InitVoice3D(SoundVoice& v);
// Front (0, 0, 1), top (0, 1, 0), at the origin, still.
void ResetListener(SoundListener& l);
// Gives the engine the voice's volume (fVolume x fScale x 100).
void ApplyVoiceVolume(SoundVoice& v);
// Immediate stop of the voice's cue.
void StopVoiceNow(SoundVoice& v);
// Reads the cue state into nState and runs the fades (sound_voice.cpp).
void RefreshVoice(SoundVoice& v);
// Steps 1 to 7 of starting a cue: the new voice, or null.
SoundVoice* StartCue(s32 iCueId, bool bPlay);
// Starts a voice's prepared cue (after its volume and place are set).
void PlayStartedCue(SoundVoice& v);
// Step 8's common part: the callback (taken from any voice it followed) and the optional fade-in.
void AttachCallback(SoundVoice& v, KORVEX::ISoundPlaybackCallback* pCallback, f32 fVolume, s32 iFadeFrames);
// A callback going away: no voice keeps it.
void SoundForgetCallback(KORVEX::ISoundPlaybackCallback* pCallback);
