// The audio engine of the platform layer.
//
// Roles:
//   AudioEngine     the engine: global settings (categories, variables), the
//                   final mix, the banks, and the work of each frame (DoWork)
//   AudioSoundBank  cue definitions: names, categories, the wave each cue plays
//   AudioWaveBank   waves, held in memory or streamed from an open file
//   AudioCue        one instance of a cue, with its state and play position
//
// The images the engine reads (global settings, sound bank, wave bank) are
// the engine library's own formats, described and checked in
// audio_format.h; tools/sound_bank_writer.h writes them. The program hears
// through the engine library (faudio/), which reads them after our readers
// have checked them; the tests' headless engine (tests/support/) reads the
// same images with our readers alone.
//
// Lifetime: the engine is counted (AddRef/Release). ShutDown destroys every
// bank and cue it still holds. A sound bank owns its cues: destroying the
// bank destroys them, and the caller's cue pointers are then invalid.
// Destroying a wave bank stops the cues that play from it. The bytes given
// to CreateSoundBank, CreateInMemoryWaveBank and Initialize are used in place
// and must stay valid until the bank (or the engine) is destroyed; the file
// given to CreateStreamingWaveBank must stay open as long.
//
// Time: the engine library's cues advance in real time; the tests' headless
// cues advance in DoWork on the platform clock (clock.h).
//
// Threads: no lock is taken; one thread uses an engine and its objects.
//
// Results: AUDIO_OK or a failure; a failed call changes nothing.
#pragma once

#include "base/types.h"

namespace plat {

class File;

enum AudioResult : u32 {
    AUDIO_OK = 0,
    AUDIO_FAIL = 0x8AC70001u,               // unspecified failure (also injected faults)
    AUDIO_INVALID_ARG = 0x8AC70002u,        // a null pointer, an index out of range, a bad value
    AUDIO_INVALID_DATA = 0x8AC70003u,       // an image that is not ours, is damaged or does not fit
    AUDIO_NOT_INITIALIZED = 0x8AC70004u,    // the engine is not initialised (or was shut down)
    AUDIO_ALREADY_INITIALIZED = 0x8AC70005u,
    AUDIO_INVALID_STATE = 0x8AC70006u,      // the object's state does not allow the call
    AUDIO_WAVE_BANK_NOT_FOUND = 0x8AC70007u,  // the cue's wave bank is not created
    AUDIO_OUT_OF_VOICES = 0x8AC70008u,      // the engine holds as many cues as it can
    AUDIO_NAME_IN_USE = 0x8AC70009u,        // a wave bank of that name exists already
    AUDIO_READ_FAILED = 0x8AC7000Au,        // a streamed file could not be read
};

inline bool AudioFailed(AudioResult e) { return e != AUDIO_OK; }

// Lookups of cues, categories and variables that find nothing.
constexpr u16 AUDIO_INVALID_INDEX = 0xFFFF;
// Names in the images and in the property records: at most 31 bytes and a zero.
constexpr u32 AUDIO_NAME_BYTES = 32;

// Cue states as GetState reports them. A paused cue that was only prepared
// reports CUE_STATE_PREPARED | CUE_STATE_PAUSED.
enum AudioCueState : u32 {
    CUE_STATE_CREATED = 0x01,
    CUE_STATE_PREPARING = 0x02,  // a streamed cue until its first packet is read
    CUE_STATE_PREPARED = 0x04,
    CUE_STATE_PLAYING = 0x08,
    CUE_STATE_STOPPING = 0x10,   // stopped with release: stopped at the next DoWork
    CUE_STATE_STOPPED = 0x20,
    CUE_STATE_PAUSED = 0x40,
};

// Stop flags.
constexpr u32 AUDIO_STOP_RELEASE = 0;
constexpr u32 AUDIO_STOP_IMMEDIATE = 1;

// Speaker bits of a channel mask, in channel order.
enum AudioSpeaker : u32 {
    SPEAKER_FRONT_LEFT = 0x001,
    SPEAKER_FRONT_RIGHT = 0x002,
    SPEAKER_FRONT_CENTER = 0x004,
    SPEAKER_LOW_FREQUENCY = 0x008,
    SPEAKER_BACK_LEFT = 0x010,
    SPEAKER_BACK_RIGHT = 0x020,
    SPEAKER_BACK_CENTER = 0x100,
    SPEAKER_SIDE_LEFT = 0x200,
    SPEAKER_SIDE_RIGHT = 0x400,
};
constexpr u32 SPEAKER_KNOWN_BITS = 0x73F;
constexpr u32 AUDIO_MAX_CHANNELS = 8;

struct AudioMixFormat {
    u32 uChannels;     // output channels (one per bit of the mask)
    u32 uChannelMask;  // AudioSpeaker bits
    u32 uSampleRate;   // Hz
};

struct AudioEngineParams {
    const void* pSettings;  // the global settings image (audio_format.h), exactly its bytes; kept in place
    u32 uSettingsSize;
    u32 uLookAheadMs;       // how far ahead streamed waves are read
    u32 uFlags;             // none defined; must be 0
};

struct AudioCueProperties {
    char szName[AUDIO_NAME_BYTES];  // the cue's name ("friendly name")
    u16 uCategory;
    u8 uLoopCount;                  // 0 plays once, 255 loops for ever
    u8 uVariationCount;             // sounds the cue chooses from (1 or more)
};

struct AudioCueInstanceProperties {
    u32 uActiveVariation;     // the variation this instance plays
    u32 uTrackCount;          // tracks of the active variation
    u32 uFirstTrackChannels;  // channels of the first track's wave
};

struct AudioStreamingParams {
    File* pFile;       // open for reading; stays the caller's
    u32 uOffset;       // where the wave-bank image starts in the file
    u32 uFlags;        // none defined; must be 0
    u32 uPacketSize;   // read unit in 2048-byte sectors (1 or more)
};
constexpr u32 AUDIO_STREAM_SECTOR = 2048;

class AudioCue {
public:
    // Starts a prepared cue (or queues the start of a preparing one).
    virtual AudioResult Play() = 0;
    // Immediate: stopped now. Release: stopping, stopped at the next DoWork.
    // Stopping a stopped cue does nothing.
    virtual AudioResult Stop(u32 uFlags) = 0;
    virtual AudioResult GetState(u32* puState) = 0;
    // Pauses or resumes; refused (AUDIO_INVALID_STATE) once stopping or stopped.
    virtual AudioResult Pause(bool bPause) = 0;
    // Ends the instance; the pointer is invalid afterwards.
    virtual AudioResult Destroy() = 0;

    // Cue-instance variables of the global settings.
    virtual u16 GetVariableIndex(const char* pszName) = 0;
    // The value is clamped to the variable's range; NaN is refused.
    virtual AudioResult SetVariable(u16 uIndex, f32 fValue) = 0;
    virtual AudioResult GetVariable(u16 uIndex, f32* pfValue) = 0;

    virtual AudioResult GetInstanceProperties(AudioCueInstanceProperties* pProperties) = 0;
    // Output matrix: uSrc source channels (the cue's) by uDst output channels
    // (the mix format's), row per source channel: coefficient[s * uDst + d].
    virtual AudioResult SetMatrixCoefficients(u32 uSrc, u32 uDst, const f32* pCoefficients) = 0;

protected:
    virtual ~AudioCue() = default;
};

class AudioSoundBank {
public:
    // Index of the first cue of that name, AUDIO_INVALID_INDEX when none.
    virtual u16 GetCueIndex(const char* pszName) = 0;
    virtual AudioResult GetCueCount(u16* puCount) = 0;
    virtual AudioResult GetCueProperties(u16 uIndex, AudioCueProperties* pProperties) = 0;
    // A new instance of a cue, prepared (Prepare) or playing (Play). Refused
    // when the cue's wave bank is not created or holds no such wave, and when
    // the engine holds as many cues as it can. uFlags must be 0; the time
    // offset (ms) moves the start into the wave.
    virtual AudioResult Prepare(u16 uIndex, u32 uFlags, u32 uTimeOffsetMs, AudioCue** ppCue) = 0;
    virtual AudioResult Play(u16 uIndex, u32 uFlags, u32 uTimeOffsetMs, AudioCue** ppCue) = 0;
    // Destroys the bank and its cues.
    virtual AudioResult Destroy() = 0;

protected:
    virtual ~AudioSoundBank() = default;
};

class AudioWaveBank {
public:
    virtual AudioResult GetWaveCount(u16* puCount) = 0;
    // Destroys the bank; cues playing from it are stopped.
    virtual AudioResult Destroy() = 0;

protected:
    virtual ~AudioWaveBank() = default;
};

class AudioEngine {
public:
    virtual u32 AddRef() = 0;
    // At zero references the engine is shut down and destroyed.
    virtual u32 Release() = 0;

    // Reads the global settings. Once per engine.
    virtual AudioResult Initialize(const AudioEngineParams* pParams) = 0;
    // Destroys every bank and cue; the engine then refuses everything but Release.
    virtual AudioResult ShutDown() = 0;
    // Advances the cues and reads streamed waves.
    virtual AudioResult DoWork() = 0;
    virtual AudioResult GetFinalMixFormat(AudioMixFormat* pFormat) = 0;

    virtual u16 GetCategory(const char* pszName) = 0;
    // Volume factor of a category (1.0 = as authored); finite and not negative.
    virtual AudioResult SetVolume(u16 uCategory, f32 fVolume) = 0;

    virtual u16 GetGlobalVariableIndex(const char* pszName) = 0;
    virtual AudioResult GetGlobalVariable(u16 uIndex, f32* pfValue) = 0;
    virtual AudioResult SetGlobalVariable(u16 uIndex, f32 fValue) = 0;

    // Banks from images in memory (used in place) or a streaming image in a file.
    virtual AudioResult CreateSoundBank(const void* pData, u32 uSize, u32 uFlags, AudioSoundBank** ppBank) = 0;
    virtual AudioResult CreateInMemoryWaveBank(const void* pData, u32 uSize, u32 uFlags, AudioWaveBank** ppBank) = 0;
    virtual AudioResult CreateStreamingWaveBank(const AudioStreamingParams* pParams, AudioWaveBank** ppBank) = 0;

protected:
    virtual ~AudioEngine() = default;
};

// Creates an engine (not yet initialised): the one of the factory a test
// installed, else the default one, the engine library's
// (faudio/faudio_engine.h, installed by InstallWindowBackend). AUDIO_FAIL
// when neither is installed. uFlags must be 0.
AudioResult CreateAudioEngine(u32 uFlags, AudioEngine** ppEngine);

// Installs the function that creates engines; null goes back to the default.
using AudioEngineFactory = AudioResult (*)(u32 uFlags, AudioEngine** ppEngine);
void SetAudioEngineFactory(AudioEngineFactory pfnFactory);
// Installs the default (the engine library's, by the backend that links it).
void SetDefaultAudioEngineFactory(AudioEngineFactory pfnFactory);

}  // namespace plat
