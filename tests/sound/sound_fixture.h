// Shared set-up of the sound tests: a virtual clock, a sound heap over an
// aligned buffer, a fresh headless audio configuration, the engine started
// on the standard settings, and bank fixtures built with the writers. A
// frame lets 1/60 s pass on the clock and runs SoundUpdate.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "system/files/temp_folder.h"
#include "support/audio_headless.h"
#include "platform/clock.h"
#include "sound/sound_3d.h"
#include "sound/sound_bank.h"
#include "sound/sound_bank_kind.h"
#include "sound/sound_engine.h"
#include "sound/sound_voice.h"
#include "system/block_allocator.h"
#include "system/cmemory.h"
#include "system/name_hash.h"
#include "tools/sound_bank_writer.h"

namespace soundtest {

constexpr u64 kFrameMicros = 16667;

// One bank of n cues "c0".."c{n-1}", all playing one wave (uFrames frames
// at uRate Hz, 8-bit), except the cues listed in shortCues, which play a
// wave of 10 frames.
struct TestBank {
    std::string name = "SYSTEM";
    u32 uCues = 4;
    u32 uFrames = 10000;  // 10 s at 1000 Hz
    u32 uRate = 1000;
    u8 uChannels = 1;
    u8 uLoop = 0;
    u16 uCategory = 1;
    std::vector<u32> shortCues;
    const CSoundSettingsWriter* pSettings = nullptr;  // the settings the bank is for (the standard ones)

    std::string WaveBankName() const { return name + "_W"; }
    CWaveBankWriter Waves(bool bStreamed) const
    {
        CWaveBankWriter w(WaveBankName());
        w.Streaming(bStreamed);
        w.Wave(uChannels, 8, uRate, uFrames);
        w.Wave(uChannels, 8, uRate, 10);
        return w;
    }
    std::vector<u8> SoundBankImage() const
    {
        CSoundBankWriter b(name);
        if (pSettings != nullptr) b.UseSettings(*pSettings);
        const u8 uRef = b.WaveBank(WaveBankName());
        for (u32 i = 0; i < uCues; ++i) {
            bool bShort = false;
            for (u32 s : shortCues) bShort = bShort || s == i;
            b.Cue("c" + std::to_string(i), uRef, bShort ? 1 : 0, uCategory, uLoop);
        }
        return b.Build();
    }
    std::vector<u8> Acb() const { return BuildAcb(SoundBankImage(), Waves(false).Build()); }
    std::vector<u8> StreamedAcb() const { return BuildAcb(SoundBankImage(), {}); }
    std::vector<u8> Awb() const { return Waves(true).Build(); }
};

inline std::string CueName(u32 i) { return "c" + std::to_string(i); }

class SoundTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        plat::ResetHeadlessAudioConfig();
        plat::UseHeadlessAudio();
        plat::SetClock(&m_clock);
        m_pHeapBuffer = AlignedAlloc(kHeapBytes, 16);
        m_heap.Init(m_pHeapBuffer, kHeapBytes);
        SoundInit(nullptr);
        SetSoundFrameRateSource(nullptr);
    }
    void TearDown() override
    {
        SoundTerm();
        ClearSoundHeap();
        SetSoundFrameRateSource(nullptr);
        m_heap.Clear();
        AlignedFree(m_pHeapBuffer);
        plat::SetClock(nullptr);
        plat::ResetHeadlessAudioConfig();
        plat::UseHeadlessAudio(false);
        TempFolderTest::TearDown();
    }

    void Start(const std::vector<u8>& acf = CSoundSettingsWriter::Standard().BuildAcf())
    {
        m_acf = acf;
        SoundStart(&m_heap, m_acf.data(), s32(m_acf.size()));
    }

    // Creates the bank pair in memory under its own name.
    s32 Create(s32 iBankId, const TestBank& bank)
    {
        const std::vector<u8> acb = bank.Acb();
        return SoundCreateBank(iBankId, acb.data(), s32(acb.size()), nullptr, CalcNameHash(bank.name.c_str()));
    }
    // Creates the pair with its waves streamed from an "AWB" file in the temporary folder.
    s32 CreateStreamed(s32 iBankId, const TestBank& bank)
    {
        const std::string path = bank.name + ".awb";
        WriteBytes(path, bank.Awb());
        const std::vector<u8> acb = bank.StreamedAcb();
        return SoundCreateBank(iBankId, acb.data(), s32(acb.size()), At(path).c_str(),
                               CalcNameHash(bank.name.c_str()));
    }

    void Frame(s32 n = 1)
    {
        for (s32 i = 0; i < n; ++i) {
            m_clock.Advance(kFrameMicros);
            SoundUpdate();
        }
    }

    plat::HeadlessAudio* Engine() { return plat::AsHeadlessAudio(SoundGetPlatformEngine()); }
    // What the engine holds for a voice's cue; a blank record for a free voice.
    plat::HeadlessCueInfo CueOf(s32 iVoice)
    {
        plat::HeadlessCueInfo info;
        const SoundVoice* pVoice = SoundGetVoice(iVoice);
        if (pVoice != nullptr && pVoice->pCue != nullptr && Engine() != nullptr) {
            Engine()->DescribeCue(pVoice->pCue, &info);
        }
        return info;
    }
    // The engine's "Volume" variable of a voice's cue (index 0 of the standard settings).
    f32 EngineVolume(s32 iVoice)
    {
        const plat::HeadlessCueInfo info = CueOf(iVoice);
        return info.variables.empty() ? -1.0f : info.variables[0];
    }

    static constexpr s32 kHeapBytes = 1 << 20;
    plat::VirtualClock m_clock;
    BlockHeap m_heap;
    void* m_pHeapBuffer = nullptr;
    std::vector<u8> m_acf;
};

// A callback that counts what the engine tells it.
class CountingCallback : public KORVEX::ISoundPlaybackCallback {
public:
    bool OnStop() override
    {
        ++iStops;
        return ISoundPlaybackCallback::OnStop();
    }
    s32 iStops = 0;
};

}  // namespace soundtest
