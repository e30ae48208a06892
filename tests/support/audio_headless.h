// The headless audio engine of the tests: banks, cues, categories and
// variables kept with their states and play positions, without a speaker.
// Cues advance on the platform clock in DoWork, so a test steps them with a
// virtual clock; streamed waves are read from their files as they play. The
// program itself always hears through the engine library (faudio/); a test
// makes CreateAudioEngine answer with this engine (UseHeadlessAudio), sets
// it up and injects faults through HeadlessAudioConfig (process-wide; change
// it before the engine is made) and looks inside an engine through
// HeadlessAudio.
#pragma once

#include <string>
#include <vector>

#include "platform/audio.h"

namespace plat {

struct HeadlessAudioConfig {
    // The final mix. Initialize fails when the channel count is not the
    // number of mask bits, the mask has unknown bits, or the rate is 0.
    AudioMixFormat mixFormat = {2, SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT, 48000};
    // Cue instances an engine holds at once; Prepare/Play beyond it answer AUDIO_OUT_OF_VOICES.
    u32 uMaxCues = 256;
    // Faults: each count makes that many of the next calls fail with AUDIO_FAIL.
    u32 uFailEngineCreates = 0;  // CreateAudioEngine
    u32 uFailEngineInits = 0;    // AudioEngine::Initialize
    u32 uFailSoundBanks = 0;     // CreateSoundBank
    u32 uFailWaveBanks = 0;      // CreateInMemoryWaveBank and CreateStreamingWaveBank
    u32 uFailCueStarts = 0;      // AudioSoundBank::Prepare and Play
};

// Creates a headless engine (what CreateAudioEngine does while it is in use).
AudioResult CreateHeadlessAudioEngine(u32 uFlags, AudioEngine** ppEngine);
// Installs it as the engine factory (true) or goes back to the program's engine (false).
void UseHeadlessAudio(bool bOn = true);

HeadlessAudioConfig GetHeadlessAudioConfig();
void SetHeadlessAudioConfig(const HeadlessAudioConfig& config);
void ResetHeadlessAudioConfig();

struct HeadlessCueInfo {
    std::string sSoundBank;   // names from the images
    std::string sCue;
    std::string sWaveBank;    // empty once the wave bank is destroyed
    u16 uCueIndex = 0;
    u32 uState = 0;           // as GetState reports it
    u32 uChannels = 0;
    u32 uSampleRate = 0;
    u64 uPosition = 0;        // frames into the wave
    u64 uLength = 0;          // frames of the wave
    u32 uPlays = 0;           // passes through the wave begun (loops add one each)
    bool bStreamed = false;
    f32 fGain = 0.0f;         // sound gain x (authored x set) category volumes up the parent chain x volume curves
    std::vector<f32> variables;  // cue-instance variables in index order
    std::vector<f32> matrix;     // empty until SetMatrixCoefficients
};

struct HeadlessAudioStats {
    u32 uDoWorkCalls = 0;
    u32 uSoundBanks = 0;
    u32 uWaveBanks = 0;
    u32 uCues = 0;
    u64 uStreamedBytes = 0;  // read from streamed files
    u32 uStreamErrors = 0;   // cues stopped because their file could not be read
};

// What a headless engine shows.
class HeadlessAudio {
public:
    virtual bool IsInitialized() = 0;
    virtual HeadlessAudioStats GetStats() = 0;
    // Every live cue, oldest first.
    virtual std::vector<HeadlessCueInfo> GetCues() = 0;
    // False (and *pInfo untouched) for a cue this engine does not hold.
    virtual bool DescribeCue(const AudioCue* pCue, HeadlessCueInfo* pInfo) = 0;
    // The volume last set (1.0 until set; the authored volume applies apart); -1 out of range.
    virtual f32 GetCategoryVolume(u16 uCategory) = 0;

protected:
    virtual ~HeadlessAudio() = default;
};

// The headless view of an engine; null for an engine of another backend.
HeadlessAudio* AsHeadlessAudio(AudioEngine* pEngine);

}  // namespace plat
