// Writers of the sound files: the engine's global settings ("ACF"), sound
// banks, wave banks (in memory or streaming, "AWB") and the bank pairs
// ("ACB") that the game loads. The images are the engine library's own
// formats, described in platform/audio_format.h.
//
//   std::vector<u8> acf = CSoundSettingsWriter::Standard().BuildAcf();
//   CWaveBankWriter waves("BGM_W");
//   u16 w = waves.Tone(2, 16, 22050, 44100, 440.0f);   // stereo, 2 s of 440 Hz
//   u16 a = waves.AdpcmTone(1, 22050, 11025, 660.0f);  // ADPCM, 0.5 s
//   CSoundBankWriter cues("BGM");
//   u8 ref = cues.WaveBank("BGM_W");
//   cues.Cue("051_Kessenroji", ref, w, 3);
//   cues.Variations("shot", {{ref, w}, {ref, a}}, 19);  // one chosen at random
//   std::vector<u8> acb = BuildAcb(cues.Build(), waves.Build());  // waves inside
//   waves.Streaming(true);
//   std::vector<u8> awb = waves.Build();                          // waves in their own file
//   std::vector<u8> streamedAcb = BuildAcb(cues.Build(), {});
//
// Every sound a bank writes carries the settings' volume curves, so a cue's
// "Volume" variable (0..100) scales it. The curves are referred to by their
// place in the settings image: a bank is written for one settings image
// (Standard() unless UseSettings says otherwise).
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

// Scopes and roles of the variables a settings writer adds.
enum SoundVariableScope : u8 { SOUND_VARIABLE_GLOBAL = 0, SOUND_VARIABLE_CUE = 1 };
enum SoundVariableRole : u8 {
    SOUND_VARIABLE_PLAIN = 0,
    SOUND_VARIABLE_VOLUME = 1,  // drives a volume curve: value / 100 is the gain
};

class CSoundSettingsWriter {
public:
    // Adds a category; answers its index.
    u16 Category(const std::string& name, u16 uParent = plat::AUDIO_NO_PARENT, f32 fVolume = 1.0f);
    void Variable(const std::string& name, SoundVariableScope eScope, f32 fInitial, f32 fMin, f32 fMax,
                  SoundVariableRole eRole = SOUND_VARIABLE_PLAIN);

    std::vector<u8> BuildImage() const;
    std::vector<u8> BuildAcf() const;
    size_t CategoryCount() const { return m_categories.size(); }
    // Where each curve starts in BuildImage(): the codes sounds refer to.
    std::vector<u32> CurveCodes() const;

    // The settings the game's banks are authored against: 20 categories
    // (0 "Global", 1 "Default", 2 "System", 3 "Music", 4 "Voice", 5..18
    // "Voice05".."Voice18" under "Voice", 19 "Effect"), the cue variables
    // "Volume" (100, 0..100, with its volume curve), "Distance",
    // "DopplerPitchScalar" and "OrientationAngle", and the global
    // "SpeedOfSound" (343.5).
    static CSoundSettingsWriter Standard();

private:
    struct Var {
        plat::AudioVariableRecord rec;
        bool bVolumeCurve;
    };
    std::vector<plat::AudioCategoryRecord> m_categories;
    std::vector<Var> m_variables;
};

class CWaveBankWriter {
public:
    explicit CWaveBankWriter(std::string name) : m_name(std::move(name)) {}
    CWaveBankWriter& Streaming(bool bStreaming)
    {
        m_bStreaming = bStreaming;
        return *this;
    }
    // A PCM wave (8 or 16 bits, 1..7 channels) of uFrames frames: a soft
    // 440 Hz tone. Answers its index.
    u16 Wave(u8 uChannels, u8 uBits, u32 uSampleRate, u32 uFrames) { return Tone(uChannels, uBits, uSampleRate, uFrames, 440.0f); }
    // A PCM sine tone of fHz at fAmplitude (0..1 of full scale) on every channel.
    u16 Tone(u8 uChannels, u8 uBits, u32 uSampleRate, u32 uFrames, f32 fHz, f32 fAmplitude = 0.5f);
    // An ADPCM (mono or stereo) sine tone; the frames are rounded up to whole blocks.
    u16 AdpcmTone(u8 uChannels, u32 uSampleRate, u32 uFrames, f32 fHz, f32 fAmplitude = 0.5f);
    // A short chime: a tone of fHz that fades out over its length (PCM).
    u16 Chime(u8 uBits, u32 uSampleRate, u32 uFrames, f32 fHz);
    // A synthesised voice: a buzz at fPitchHz shaped by two vowel formants,
    // with a gentle pitch glide and a rise and fall (mono; ADPCM or 16-bit PCM).
    u16 Voice(u32 uSampleRate, u32 uFrames, f32 fPitchHz, bool bAdpcm);
    // A PCM wave of the given mono samples (-1..1) on every channel.
    u16 Samples(u8 uChannels, u8 uBits, u32 uSampleRate, const std::vector<f32>& samples)
    {
        return AddPcm(uChannels, uBits, uSampleRate, samples);
    }
    // An ADPCM wave of the given mono samples (-1..1) on every channel; the
    // frames are rounded up to whole blocks.
    u16 AdpcmSamples(u8 uChannels, u32 uSampleRate, const std::vector<f32>& samples)
    {
        return AddAdpcm(uChannels, uSampleRate, samples);
    }
    // Frames of one ADPCM block.
    static constexpr u32 kAdpcmBlockFrames = 128;
    std::vector<u8> Build() const;

private:
    struct Entry {
        u32 uFormat;  // the packed format word
        u32 uFrames;
        std::vector<u8> data;
    };
    // Adds mono samples (-1..1) on every channel, as PCM or as ADPCM.
    u16 AddPcm(u8 uChannels, u8 uBits, u32 uSampleRate, const std::vector<f32>& samples);
    u16 AddAdpcm(u8 uChannels, u32 uSampleRate, const std::vector<f32>& samples);
    std::string m_name;
    bool m_bStreaming = false;
    std::vector<Entry> m_waves;
};

class CSoundBankWriter {
public:
    explicit CSoundBankWriter(std::string name);
    // The settings whose curves the sounds refer to (Standard() by default).
    void UseSettings(const CSoundSettingsWriter& settings) { m_curveCodes = settings.CurveCodes(); }
    // Adds a wave-bank reference; answers its index.
    u8 WaveBank(const std::string& name);
    // Adds a cue of one sound; answers its index.
    u16 Cue(const std::string& name, u8 uWaveBank, u16 uWave, u16 uCategory, u8 uLoopCount = 0, f32 fVolume = 1.0f);
    // Adds a cue that plays one of several sounds, chosen at random with
    // equal weights; answers its index.
    u16 Variations(const std::string& name, const std::vector<std::pair<u8, u16>>& waves, u16 uCategory,
                   u8 uLoopCount = 0, f32 fVolume = 1.0f);
    std::vector<u8> Build() const;

private:
    struct Sound {
        u8 uWaveBank;
        u16 uWave;
        u16 uCategory;
        u8 uLoopCount;
        f32 fVolume;
    };
    struct CueDef {
        std::string name;
        std::vector<Sound> sounds;  // one, or the variations
    };
    std::string m_name;
    std::vector<std::string> m_waveBanks;
    std::vector<CueDef> m_cues;
    std::vector<u32> m_curveCodes;
};

// "ACB" file: {u32 sound-bank offset, u32 size, u32 wave-bank offset, u32 size}
// then the images, the sound bank at 16 and the wave bank at a multiple of
// 16. An empty wave bank writes offset and size 0 (the waves are streamed
// from the bank's "AWB" file).
std::vector<u8> BuildAcb(const std::vector<u8>& soundBank, const std::vector<u8>& waveBank);
