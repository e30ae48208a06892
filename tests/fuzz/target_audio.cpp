// Readers of the audio images: the engine's global settings, sound banks and
// wave banks (in memory and streaming). What our readers accept is then
// handed to the engine library's own parser, which must take it without
// reading outside it.
#include <cstdlib>
#include <string>

#include "base/byte_view.h"
#include "fuzz_target.h"
#include "platform/audio_format.h"
#include "tools/sound_bank_writer.h"

// After our headers: the library's header defines speaker names as macros.
#include <FACT.h>

namespace {

using namespace plat;

// One engine of the library for every input, never started: its parsers
// need no device.
FACTAudioEngine* LibraryEngine()
{
    static FACTAudioEngine* s_pEngine = [] {
        FACTAudioEngine* p = nullptr;
        return FACTCreateEngine(0, &p) == 0 ? p : nullptr;
    }();
    return s_pEngine;
}

const AudioSettingsView& StandardSettings()
{
    static const std::vector<u8> s_image = CSoundSettingsWriter::Standard().BuildImage();
    static const AudioSettingsView s_view = [] {
        AudioSettingsView v;
        ParseAudioSettings(ByteView(s_image.data(), s_image.size()), &v);
        return v;
    }();
    return s_view;
}

bool RunSettings(const u8* pData, size_t uSize)
{
    const FuzzBytes image = FuzzCopy(pData, uSize);
    AudioSettingsView view;
    if (ParseAudioSettings(ByteView(image.data(), image.size()), &view) != AUDIO_OK) return false;
    // Every curve can be read at any value; parents come before children.
    f32 fSum = 0.0f;
    for (const AudioCurveRecord& c : view.curves) fSum += c.At(-1.0f) + c.At(50.0f) + c.At(1e9f);
    for (u16 i = 0; i < view.uCategoryCount; ++i) {
        const u16 uParent = view.Category(i).uParent;
        if (uParent != AUDIO_NO_PARENT && uParent >= i) std::abort();
    }
    if (view.variables.size() != view.uVariableCount) std::abort();
    (void)fSum;
    return true;
}

std::vector<FuzzBytes> SettingsSeeds()
{
    CSoundSettingsWriter small;
    small.Category("Global");
    small.Variable("Volume", SOUND_VARIABLE_CUE, 100.0f, 0.0f, 100.0f, SOUND_VARIABLE_VOLUME);
    return {CSoundSettingsWriter::Standard().BuildImage(), small.BuildImage()};
}

bool RunSoundBank(const u8* pData, size_t uSize)
{
    const FuzzBytes image = FuzzCopy(pData, uSize);
    AudioSoundBankView view;
    if (ParseSoundBank(ByteView(image.data(), image.size()), StandardSettings(), &view) != AUDIO_OK) return false;
    for (u16 i = 0; i < view.uCueCount; ++i) {
        const AudioCueRecord& cue = view.Cue(i);
        if (cue.variations.empty()) std::abort();
        for (const AudioCueVariation& v : cue.variations) {
            if (view.WaveBankName(v.uWaveBank) == nullptr) std::abort();
            for (u16 c : v.curves) {
                if (c >= StandardSettings().curves.size()) std::abort();
            }
        }
    }
    // The library's parser walks the same bytes.
    FACTSoundBank* pBank = nullptr;
    if (LibraryEngine() != nullptr &&
        FACTAudioEngine_CreateSoundBank(LibraryEngine(), image.data(), u32(image.size()), 0, 0, &pBank) == 0 &&
        pBank != nullptr) {
        FACTSoundBank_Destroy(pBank);
    }
    return true;
}

std::vector<FuzzBytes> SoundBankSeeds()
{
    CSoundBankWriter one("ONE");
    one.Cue("a", one.WaveBank("W"), 0, 3, 2, 0.5f);
    CSoundBankWriter many("MANY");
    const u8 uA = many.WaveBank("A");
    const u8 uB = many.WaveBank("B");
    many.Cue("x", uA, 1, 19);
    many.Variations("y", {{uA, 0}, {uB, 3}, {uB, 1}}, 4, AUDIO_LOOP_FOREVER);
    return {one.Build(), many.Build()};
}

bool RunWaveBank(const u8* pData, size_t uSize)
{
    const FuzzBytes image = FuzzCopy(pData, uSize);
    const ByteView bytes(image.data(), image.size());
    bool bAny = false;
    AudioWaveBankView view;
    if (ParseWaveBank(bytes, true, image.size(), &view) == AUDIO_OK) {
        bAny = true;
        for (u16 i = 0; i < view.uWaveCount; ++i) {
            const AudioWaveRecord& w = view.Wave(i);
            if (u64(w.uDataOffset) + w.uDataSize > image.size() || w.Frames() > u64(w.uDataSize) * 64) std::abort();
        }
        FACTWaveBank* pBank = nullptr;
        if (LibraryEngine() != nullptr &&
            FACTAudioEngine_CreateInMemoryWaveBank(LibraryEngine(), image.data(), u32(image.size()), 0, 0, &pBank) == 0 &&
            pBank != nullptr) {
            FACTWaveBank_Destroy(pBank);
        }
    }
    // The same bytes as the head of a streaming image.
    const u32 uTable = WaveBankTableBytes(bytes, image.size());
    if (uTable != 0 && uTable <= image.size() &&
        ParseWaveBank(bytes.Sub(0, uTable), false, image.size(), &view) == AUDIO_OK) {
        bAny = true;
        for (u16 i = 0; i < view.uWaveCount; ++i) {
            const AudioWaveRecord& w = view.Wave(i);
            if (u64(w.uDataOffset) + w.uDataSize > image.size()) std::abort();
        }
    }
    return bAny;
}

std::vector<FuzzBytes> WaveBankSeeds()
{
    CWaveBankWriter memory("M");
    memory.Tone(2, 16, 8000, 40, 440.0f);
    memory.AdpcmTone(1, 8000, 300, 220.0f);
    CWaveBankWriter streamed("S");
    streamed.Streaming(true);
    streamed.Tone(1, 8, 8000, 50, 440.0f);
    return {memory.Build(), streamed.Build()};
}

}  // namespace

ORV_FUZZ_TARGET(audio_settings, RunSettings, SettingsSeeds);
ORV_FUZZ_TARGET(sound_bank, RunSoundBank, SoundBankSeeds);
ORV_FUZZ_TARGET(wave_bank, RunWaveBank, WaveBankSeeds);
