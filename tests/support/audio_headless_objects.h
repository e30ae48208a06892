// The objects of the headless audio engine (used by audio_headless_*.cpp only).
#pragma once

#include <utility>
#include <vector>

#include "platform/audio_format.h"
#include "support/audio_headless.h"

namespace plat {

class HeadlessAudioEngine;
class HeadlessSoundBank;
class HeadlessWaveBank;

// Takes one pending fault of a HeadlessAudioConfig counter; false when none.
bool TakeAudioFault(u32 HeadlessAudioConfig::*pCounter);
// Microseconds on the platform clock.
u64 AudioNow();

class HeadlessCue final : public AudioCue {
public:
    HeadlessCue(HeadlessAudioEngine* pEngine, HeadlessSoundBank* pBank, HeadlessWaveBank* pWaveBank, u16 uIndex,
                const AudioCueVariation& variation, u16 uVariation, const AudioWaveRecord& wave, u32 uOffsetMs,
                bool bPlay);

    AudioResult Play() override;
    AudioResult Stop(u32 uFlags) override;
    AudioResult GetState(u32* puState) override;
    AudioResult Pause(bool bPause) override;
    AudioResult Destroy() override;
    u16 GetVariableIndex(const char* pszName) override;
    AudioResult SetVariable(u16 uIndex, f32 fValue) override;
    AudioResult GetVariable(u16 uIndex, f32* pfValue) override;
    AudioResult GetInstanceProperties(AudioCueInstanceProperties* pProperties) override;
    AudioResult SetMatrixCoefficients(u32 uSrc, u32 uDst, const f32* pCoefficients) override;

    // One DoWork step at time uNow.
    void Work(u64 uNow);
    // The wave bank is going away.
    void LoseWaveBank();
    HeadlessSoundBank* GetBank() const { return m_pBank; }
    HeadlessWaveBank* GetWaveBank() const { return m_pWaveBank; }
    void Describe(HeadlessCueInfo* pInfo) const;
    ~HeadlessCue() override = default;

private:
    enum class Base { PREPARING, PREPARED, PLAYING, STOPPING, STOPPED };

    u32 StateBits() const;
    // Moves the position to uNow; stops at the end of the last pass.
    void Advance(u64 uNow);
    // Reads streamed bytes up to the position; false on a read failure.
    bool Stream();

    HeadlessAudioEngine* m_pEngine;
    HeadlessSoundBank* m_pBank;
    HeadlessWaveBank* m_pWaveBank;
    u16 m_uIndex;
    AudioCueVariation m_variation;  // the sound this instance plays
    u16 m_uVariation;
    AudioWaveRecord m_wave;
    u64 m_uLength;          // frames
    u64 m_uTicks = 0;       // position x 1,000,000 (microseconds x sample rate)
    u64 m_uLastMicros = 0;  // when the position last moved
    u32 m_uPlays = 1;
    u32 m_uLoopsLeft;
    u64 m_uStreamed = 0;    // bytes read since the start, over every pass
    Base m_eBase;
    bool m_bPaused = false;
    bool m_bPlayPending = false;
    std::vector<f32> m_variables;
    std::vector<f32> m_matrix;
};

class HeadlessSoundBank final : public AudioSoundBank {
public:
    HeadlessSoundBank(HeadlessAudioEngine* pEngine, AudioSoundBankView&& view)
        : m_pEngine(pEngine), m_view(std::move(view))
    {
    }

    u16 GetCueIndex(const char* pszName) override;
    AudioResult GetCueCount(u16* puCount) override;
    AudioResult GetCueProperties(u16 uIndex, AudioCueProperties* pProperties) override;
    AudioResult Prepare(u16 uIndex, u32 uFlags, u32 uTimeOffsetMs, AudioCue** ppCue) override;
    AudioResult Play(u16 uIndex, u32 uFlags, u32 uTimeOffsetMs, AudioCue** ppCue) override;
    AudioResult Destroy() override;

    const AudioSoundBankView& View() const { return m_view; }
    ~HeadlessSoundBank() override = default;

private:
    AudioResult Start(u16 uIndex, u32 uFlags, u32 uTimeOffsetMs, bool bPlay, AudioCue** ppCue);

    HeadlessAudioEngine* m_pEngine;
    AudioSoundBankView m_view;
};

class HeadlessWaveBank final : public AudioWaveBank {
public:
    HeadlessWaveBank(HeadlessAudioEngine* pEngine, AudioWaveBankView&& view, File* pFile, u32 uFileOffset,
                     u32 uPacketBytes);

    AudioResult GetWaveCount(u16* puCount) override;
    AudioResult Destroy() override;

    const AudioWaveBankView& View() const { return m_view; }
    bool IsStreamed() const { return m_pFile != nullptr; }
    // Reads uLength bytes (at most one packet) of wave data at uOffset from the
    // start of the bank's image; false when the file gives fewer.
    bool ReadData(u64 uOffset, u32 uLength);
    u32 PacketBytes() const { return m_uPacketBytes; }
    ~HeadlessWaveBank() override = default;

private:
    HeadlessAudioEngine* m_pEngine;
    AudioWaveBankView m_view;
    File* m_pFile;
    u32 m_uFileOffset;
    u32 m_uPacketBytes;
    std::vector<u8> m_packet;
};

class HeadlessAudioEngine final : public AudioEngine, public HeadlessAudio {
public:
    HeadlessAudioEngine() = default;

    u32 AddRef() override { return ++m_uRefs; }
    u32 Release() override;
    AudioResult Initialize(const AudioEngineParams* pParams) override;
    AudioResult ShutDown() override;
    AudioResult DoWork() override;
    AudioResult GetFinalMixFormat(AudioMixFormat* pFormat) override;
    u16 GetCategory(const char* pszName) override;
    AudioResult SetVolume(u16 uCategory, f32 fVolume) override;
    u16 GetGlobalVariableIndex(const char* pszName) override;
    AudioResult GetGlobalVariable(u16 uIndex, f32* pfValue) override;
    AudioResult SetGlobalVariable(u16 uIndex, f32 fValue) override;
    AudioResult CreateSoundBank(const void* pData, u32 uSize, u32 uFlags, AudioSoundBank** ppBank) override;
    AudioResult CreateInMemoryWaveBank(const void* pData, u32 uSize, u32 uFlags, AudioWaveBank** ppBank) override;
    AudioResult CreateStreamingWaveBank(const AudioStreamingParams* pParams, AudioWaveBank** ppBank) override;

    bool IsInitialized() override { return m_bInitialized; }
    HeadlessAudioStats GetStats() override;
    std::vector<HeadlessCueInfo> GetCues() override;
    bool DescribeCue(const AudioCue* pCue, HeadlessCueInfo* pInfo) override;
    f32 GetCategoryVolume(u16 uCategory) override;

    // For the banks and cues.
    const AudioSettingsView& Settings() const { return m_settings; }
    const std::vector<u16>& CueVariables() const { return m_cueVariables; }
    HeadlessWaveBank* FindWaveBank(const char* pszName) const;
    bool HasRoomForCue() const;
    void AddCue(HeadlessCue* pCue) { m_cues.push_back(pCue); }
    void ForgetCue(HeadlessCue* pCue);
    void ForgetSoundBank(HeadlessSoundBank* pBank);
    void ForgetWaveBank(HeadlessWaveBank* pBank);
    // Gain of a sound: its own, its categories' and its volume curves at the
    // cue's variable values (global variables at their values).
    f32 CueGain(const AudioCueVariation& variation, const std::vector<f32>& variables) const;
    // A variation of the cue, chosen by weight (a fixed sequence, so runs repeat).
    u16 ChooseVariation(const AudioCueRecord& cue);
    void CountStreamed(u64 uBytes) { m_stats.uStreamedBytes += uBytes; }
    void CountStreamError() { ++m_stats.uStreamErrors; }

private:
    ~HeadlessAudioEngine() override = default;
    u16 FindVariable(const std::vector<u16>& list, const char* pszName) const;

    u32 m_uRefs = 1;
    bool m_bInitialized = false;
    bool m_bShutDown = false;
    AudioMixFormat m_mix = {};
    AudioSettingsView m_settings;
    std::vector<f32> m_categoryVolumes;
    std::vector<u16> m_cueVariables;     // settings indices of the cue-instance variables
    std::vector<u16> m_globalVariables;  // settings indices of the global variables
    std::vector<f32> m_globalValues;
    std::vector<HeadlessSoundBank*> m_soundBanks;
    std::vector<HeadlessWaveBank*> m_waveBanks;
    std::vector<HeadlessCue*> m_cues;    // oldest first
    HeadlessAudioStats m_stats;
    u32 m_uMaxCues = 0;
    u32 m_uRandom = 12345;
};

}  // namespace plat
