// Voices: the 32 playing instances of cues, their states (followed from the
// engine each frame), volumes with fade-in and fade-out, and the two mixing
// policies the bank kinds give cues: limit groups, which cap how many voices
// of a family sound at once by stopping the oldest, and ducking groups,
// which lower some voices (music) while others (speech) play.
//
// The game addresses voices by index (0..31) and cues by cue id
// (sound_bank.h). Every call checks its voice index: an index outside the
// pool answers the failure value (0, false or -1), as does any call while
// there is no voice pool.
//
// Engine volume of a voice: its cue variable "Volume" = fVolume x fScale x 100.
#pragma once

#include "platform/audio_position.h"
#include "sound/sound_callback.h"
#include "base/types.h"

namespace plat {
class AudioCue;
}

enum SoundVoiceState : s32 {
    SOUND_VOICE_FREE = 0,
    SOUND_VOICE_CREATED = 1,
    SOUND_VOICE_PREPARING = 2,
    SOUND_VOICE_PREPARED = 3,
    SOUND_VOICE_PLAYING = 4,
    SOUND_VOICE_STOPPING = 5,
    SOUND_VOICE_STOPPED = 6,
    SOUND_VOICE_PAUSED = 7,
};

// nFlags bits.
constexpr u32 VOICE_FLAG_FADE_IN = 0x1;
constexpr u32 VOICE_FLAG_FADE_OUT = 0x2;
constexpr u32 VOICE_FLAG_STOP_AFTER_FADE = 0x4;

// Output coefficients a 3-D voice can hold: source x output channels <= 36.
constexpr s32 SOUND_MATRIX_COEFFICIENTS = 36;
constexpr s32 SOUND_CURVE_POINTS = 3;

struct SoundVoice {
    plat::AudioCue* pCue;        // null when free
    s32 nState;                  // SoundVoiceState
    s32 nCueId;                  // -1 when free
    s32 nChannels;               // channels of the cue's first track
    f32 fVolume;                 // 1.0 when reset
    // 3-D block (sound_3d.h): set up once when the pool is built.
    plat::AudioEmitter emitter;
    plat::AudioDspSettings dsp;
    plat::AudioCurvePoint aCurvePoint[SOUND_CURVE_POINTS];
    plat::AudioCurve curve;
    f32 afMatrix[SOUND_MATRIX_COEFFICIENTS];
    u8 b3D;                      // 1 while positioned in 3-D
    KORVEX::ISoundPlaybackCallback* pCallback;  // not owned
    u32 nFlags;                  // VOICE_FLAG_*
    f32 fScale;                  // ducking factor on top of fVolume; 1.0 when reset
};

constexpr s32 VOICE_LIST_MAX = 8;

// A bounded list of voices, oldest first.
struct VoiceList {
    SoundVoice* apVoice[VOICE_LIST_MAX];
    s32 nCapacity;
    s32 nCount;

    void Init(s32 iCapacity);
    bool IsFull() const { return nCount >= nCapacity; }
    // Nothing when full.
    void Add(SoundVoice* pVoice);
    // Takes entry 0 and closes the gap; null when empty.
    SoundVoice* RemoveOldest();
    // Moves the remaining entries to the front in their order.
    void Compact();
    // Drops every voice that is no longer active.
    void Prune();
};

struct DuckGroup {
    VoiceList triggers;   // voices whose playing lowers the group
    VoiceList ducked;     // voices that are lowered
    f32 fAttackLeft;      // ms of the lowering ramp left
    f32 fReleaseLeft;     // ms of the recovery ramp left
    s32 bDucking;         // 1 while triggers play
    f32 fAttack;          // ms
    f32 fRelease;         // ms
    f32 fLevel;           // the factor while fully lowered

    void Init(f32 fAttackMs, f32 fReleaseMs, f32 fDuckLevel);
    // One frame of dt seconds: drops voices no longer active, moves the ramps.
    void Step(f32 fDt);
    // The factor for the ducked voices now.
    f32 Gain() const;
};

// Steps the ducking groups by dt seconds; then every ducked voice takes the
// lowest gain of the groups that lower it (fScale) and the engine its volume.
void StepDucking(f32 fDt);

constexpr s32 SOUND_LIMIT_GROUPS = 4;
constexpr s32 SOUND_DUCK_GROUPS = 3;

// Starting (each answers the voice index, or -1: no bank for the cue id, no
// free voice, or the engine refused the cue, in which case nothing is held).
s32 SoundPlay(s32 iCueId, KORVEX::ISoundPlaybackCallback* pCallback, f32 fVolume, s32 iFadeFrames);
s32 SoundPrepare(s32 iCueId, KORVEX::ISoundPlaybackCallback* pCallback, f32 fVolume);
s32 SoundPlayByName(s32 iBankId, const char* pszCueName, KORVEX::ISoundPlaybackCallback* pCallback, f32 fVolume,
                    s32 iFadeFrames);
// Starts a prepared voice when it is sounding; 1 (0 without a pool or a bad index).
s32 SoundStartVoice(s32 iVoice);

// By voice index.
s32 SoundStopVoice(s32 iVoice);
s32 SoundFadeInVoice(s32 iVoice, s32 iFrames);
s32 SoundFadeOutVoice(s32 iVoice, s32 iFrames);
s32 SoundPauseVoice(s32 iVoice);
s32 SoundResumeVoice(s32 iVoice);
s32 SoundSetVoiceVolume(s32 iVoice, f32 fVolume);
bool SoundIsVoiceSounding(s32 iVoice);
bool SoundIsVoiceActive(s32 iVoice);
bool SoundIsVoiceCueActive(s32 iVoice, s32 iCueId);
s32 SoundGetVoiceCue(s32 iVoice);
s32 SoundGetVoiceBank(s32 iVoice);

// By cue id: the number of voices acted on.
s32 SoundStopCue(s32 iCueId, s32 iFadeFrames);
s32 SoundStopByName(s32 iBankId, const char* pszCueName, s32 iFadeFrames);  // -1: no such cue
s32 SoundPauseCue(s32 iCueId);
// Resumes the cue's voices that are active or paused.
s32 SoundResumeCue(s32 iCueId);
bool SoundIsCueSounding(s32 iCueId);
bool SoundIsCueActive(s32 iCueId);

// By bank or for all.
s32 SoundStopBank(s32 iBankId);
s32 SoundPauseBank(s32 iBankId);
s32 SoundStopAll();
s32 SoundPauseAll();
s32 SoundResumeAll();

// The voice record (tests and diagnostics); null out of range or without a pool.
const SoundVoice* SoundGetVoice(s32 iVoice);
// The limit groups 0..3, the exclusive group, the ducking groups 0..2; null when absent.
const VoiceList* SoundGetLimitGroup(s32 iGroup);
const VoiceList* SoundGetExclusiveGroup();
const DuckGroup* SoundGetDuckGroup(s32 iGroup);
