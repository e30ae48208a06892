// Writers of the sound files: the global settings ("ACF"), sound banks, wave
// banks (in memory or streaming, "AWB") and the bank pairs ("ACB") that the
// game loads. The image formats are described in platform/audio_format.h.
//
//   std::vector<u8> acf = CSoundSettingsWriter::Standard().BuildAcf();
//   CWaveBankWriter waves("BGM_W");
//   u16 w = waves.Wave(2, 16, 1000, 2000);        // stereo, 16 bits, 1000 Hz, 2 s
//   CSoundBankWriter cues("BGM");
//   cues.Cue("051_Kessenroji", cues.WaveBank("BGM_W"), w, 3);
//   std::vector<u8> acb = BuildAcb(cues.Build(), waves.Build());  // waves inside
//   waves.Streaming(true);
//   std::vector<u8> awb = waves.Build();                          // waves in their own file
//   std::vector<u8> streamedAcb = BuildAcb(cues.Build(), {});
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/audio_format.h"
#include "base/types.h"

// "ACF" file: a 16-byte header {u32 "OACF", u32 category count, u32 settings
// size, u32 0} and the settings image.
constexpr u32 ACF_FILE_MAGIC = 0x4643414Fu;  // "OACF"
constexpr u32 ACF_HEADER_BYTES = 16;

class CSoundSettingsWriter {
public:
    // Adds a category; answers its index.
    u8 Category(const std::string& name, u8 uParent = plat::AUDIO_NO_PARENT, f32 fVolume = 1.0f);
    void Variable(const std::string& name, plat::AudioVariableScope eScope, f32 fInitial, f32 fMin, f32 fMax,
                  plat::AudioVariableRole eRole = plat::VARIABLE_ROLE_NONE);

    std::vector<u8> BuildImage() const;
    std::vector<u8> BuildAcf() const;

    // The settings the game's banks are authored against: 20 categories
    // (0 "Global", 1 "Default", 2 "System", 3 "Music", 4 "Voice", 5..18
    // "Voice05".."Voice18" under "Voice", 19 "Effect"), the cue variables
    // "Volume" (100, 0..100, the volume role), "Distance", "DopplerPitchScalar"
    // and "OrientationAngle", and the global "SpeedOfSound" (343.5).
    static CSoundSettingsWriter Standard();

private:
    std::vector<plat::AudioCategoryRecord> m_categories;
    std::vector<plat::AudioVariableRecord> m_variables;
};

class CWaveBankWriter {
public:
    explicit CWaveBankWriter(std::string name) : m_name(std::move(name)) {}
    CWaveBankWriter& Streaming(bool bStreaming)
    {
        m_bStreaming = bStreaming;
        return *this;
    }
    // Adds a wave of uFrames frames (data bytes follow a counting pattern); answers its index.
    u16 Wave(u8 uChannels, u8 uBits, u32 uSampleRate, u32 uFrames);
    std::vector<u8> Build() const;

private:
    std::string m_name;
    bool m_bStreaming = false;
    std::vector<plat::AudioWaveRecord> m_waves;
};

class CSoundBankWriter {
public:
    explicit CSoundBankWriter(std::string name) : m_name(std::move(name)) {}
    // Adds a wave-bank reference; answers its index.
    u8 WaveBank(const std::string& name);
    // Adds a cue; answers its index.
    u16 Cue(const std::string& name, u8 uWaveBank, u16 uWave, u16 uCategory, u8 uLoopCount = 0, f32 fVolume = 1.0f);
    std::vector<u8> Build() const;

private:
    std::string m_name;
    std::vector<std::string> m_waveBanks;
    std::vector<plat::AudioCueRecord> m_cues;
};

// "ACB" file: {u32 sound-bank offset, u32 size, u32 wave-bank offset, u32 size}
// then the images, each at a multiple of 16. An empty wave bank writes
// offset and size 0 (the waves are streamed from the bank's "AWB" file).
std::vector<u8> BuildAcb(const std::vector<u8>& soundBank, const std::vector<u8>& waveBank);
