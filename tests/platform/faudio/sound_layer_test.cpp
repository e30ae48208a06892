// The game's sound layer on the engine library: cue states, category
// volumes, the "Volume" variable and positional voices, heard through SDL's
// disk driver.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/faudio/audio_fixture.h"
#include "system/files/temp_folder.h"
#include "platform/audio.h"
#include "platform/faudio/faudio_engine.h"
#include "sound/sound_3d.h"
#include "sound/sound_bank.h"
#include "sound/sound_engine.h"
#include "sound/sound_voice.h"
#include "system/block_allocator.h"
#include "system/cmemory.h"
#include "system/name_hash.h"
#include "tools/sound_bank_writer.h"

namespace {

class SoundLayerTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::setenv("SDL_DISKAUDIOFILE", At("out.raw").c_str(), 1);
        plat::SetAudioEngineFactory(&plat::CreateFAudioEngine);
        m_pHeapBuffer = AlignedAlloc(kHeapBytes, 16);
        m_heap.Init(m_pHeapBuffer, kHeapBytes);
        SoundInit(nullptr);
        m_acf = CSoundSettingsWriter::Standard().BuildAcf();
        SoundStart(&m_heap, m_acf.data(), s32(m_acf.size()));
        // Cues 0 "short" (0.3 s) and 1 "long" (4 s), both a 440 Hz tone.
        CWaveBankWriter waves("T_W");
        const u16 uShort = waves.Tone(1, 16, kRate, kRate * 3 / 10, 440.0f);
        const u16 uLong = waves.Tone(1, 16, kRate, kRate * 4, 440.0f);
        CSoundBankWriter cues("T");
        const u8 uRef = cues.WaveBank("T_W");
        cues.Cue("short", uRef, uShort, kMusic);
        cues.Cue("long", uRef, uLong, kMusic);
        const std::vector<u8> acb = BuildAcb(cues.Build(), waves.Build());
        ASSERT_EQ(SoundCreateBank(0, acb.data(), s32(acb.size()), nullptr, CalcNameHash("T")), 1);
    }
    void TearDown() override
    {
        SoundTerm();
        ClearSoundHeap();
        m_heap.Clear();
        AlignedFree(m_pHeapBuffer);
        plat::SetAudioEngineFactory(nullptr);
        TempFolderTest::TearDown();
    }

    // Runs frames (10 ms apart) until the voice is free; false after 5 s.
    bool RunUntilFree(s32 iVoice)
    {
        const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < tEnd) {
            SoundUpdate();
            if (SoundGetVoice(iVoice)->nState == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    void Run(s32 iMillis)
    {
        for (s32 i = 0; i < iMillis / 10; ++i) {
            SoundUpdate();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    // Ends the engine and answers the RMS of each output channel over the
    // loud part of the capture, and its peak.
    struct Levels {
        std::vector<f64> rms;
        f32 fPeak = 0.0f;
        f64 fLoudSeconds = 0.0;  // how long some channel sounded
    };
    Levels Finish()
    {
        plat::AudioMixFormat mix = {};
        SoundGetPlatformEngine()->GetFinalMixFormat(&mix);
        SoundTerm();
        std::ifstream in(At("out.raw"), std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<f32> samples(bytes.size() / sizeof(f32));
        std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(f32));
        Levels l;
        l.rms.assign(mix.uChannels, 0.0);
        std::vector<size_t> counts(mix.uChannels, 0);
        for (size_t i = 0; i < samples.size(); ++i) {
            l.fPeak = std::max(l.fPeak, std::fabs(samples[i]));
        }
        // Levels are measured from 50 ms after the sound begins: the library
        // applies volumes on its own thread's next pass.
        const size_t uFrames = mix.uChannels != 0 ? samples.size() / mix.uChannels : 0;
        auto loud = [&](size_t f) {
            f32 fFrame = 0.0f;
            for (size_t k = 0; k < mix.uChannels; ++k) fFrame = std::max(fFrame, std::fabs(samples[f * mix.uChannels + k]));
            return fFrame >= 0.01f;
        };
        size_t uFirst = uFrames;
        for (size_t f = 0; f < uFrames; ++f) {
            if (!loud(f)) continue;
            uFirst = std::min(uFirst, f);
            l.fLoudSeconds += 1.0 / mix.uSampleRate;
        }
        for (size_t f = uFirst + mix.uSampleRate / 20; f < uFrames; ++f) {
            if (!loud(f)) continue;
            for (size_t c = 0; c < mix.uChannels; ++c) {
                l.rms[c] += f64(samples[f * mix.uChannels + c]) * samples[f * mix.uChannels + c];
                ++counts[c];
            }
        }
        for (size_t c = 0; c < l.rms.size(); ++c) l.rms[c] = counts[c] ? std::sqrt(l.rms[c] / f64(counts[c])) : 0.0;
        return l;
    }

    static constexpr s32 kHeapBytes = 1 << 20;
    BlockHeap m_heap;
    void* m_pHeapBuffer = nullptr;
    std::vector<u8> m_acf;
};

}  // namespace

TEST_F(SoundLayerTest, CueStatesFollowTheEngine)
{
    ASSERT_NE(SoundGetPlatformEngine(), nullptr);
    const s32 iShort = SoundPlay(MakeSoundCueId(0, 0), nullptr, 1.0f, 0);
    ASSERT_GE(iShort, 0);
    EXPECT_TRUE(SoundIsVoiceActive(iShort));
    // The cue ends on its own after its 0.3 s and the voice is freed.
    EXPECT_TRUE(RunUntilFree(iShort));

    const s32 iLong = SoundPlay(MakeSoundCueId(0, 1), nullptr, 1.0f, 0);
    ASSERT_GE(iLong, 0);
    Run(50);
    EXPECT_TRUE(SoundIsVoiceSounding(iLong));
    EXPECT_EQ(SoundPauseVoice(iLong), 1);
    Run(30);
    EXPECT_EQ(SoundGetVoice(iLong)->nState, 7) << "paused";
    EXPECT_EQ(SoundResumeVoice(iLong), 1);
    Run(30);
    EXPECT_TRUE(SoundIsVoiceSounding(iLong));
    EXPECT_EQ(SoundStopCue(MakeSoundCueId(0, 1), 0), 1);
    EXPECT_TRUE(RunUntilFree(iLong)) << "stopped long before its 4 s";
    EXPECT_EQ(SoundGetCueId(0, "none"), -1);
    EXPECT_STREQ(SoundGetCueName(0, 1), "long");
}

TEST_F(SoundLayerTest, CategoryVolumeZeroSilencesItsCues)
{
    EXPECT_EQ(SetCategoryVolume(kMusic, 0.0f), 0);
    const s32 iVoice = SoundPlay(MakeSoundCueId(0, 0), nullptr, 1.0f, 0);
    ASSERT_GE(iVoice, 0);
    ASSERT_TRUE(RunUntilFree(iVoice));
    // Silent but for at most the library's first update pass (10 ms).
    EXPECT_LT(Finish().fLoudSeconds, 0.05);
}

TEST_F(SoundLayerTest, VoiceVolumeScalesTheOutput)
{
    // The voice volume reaches the engine as the cue's "Volume" variable,
    // whose curve gives the gain: a quarter of full volume is 12 dB down.
    const s32 iVoice = SoundPlay(MakeSoundCueId(0, 0), nullptr, 0.25f, 0);
    ASSERT_GE(iVoice, 0);
    ASSERT_TRUE(RunUntilFree(iVoice));
    const Levels quarter = Finish();
    // A 0.5 sine is 0.354 RMS at full volume.
    EXPECT_NEAR(quarter.rms[0], 0.354 * 0.25, 0.02);
}

TEST_F(SoundLayerTest, PositionedVoiceToTheRightIsLouderOnTheRight)
{
    ASSERT_TRUE(SoundIs3DReady());
    const Vector3 listener(0.0f, 0.0f, 0.0f);
    const Vector3 front(0.0f, 0.0f, 1.0f);
    SoundSetListener(0, &listener, &front, nullptr);
    const Vector3 right(500.0f, 0.0f, 0.0f);
    const s32 iVoice = SoundPlay3D(MakeSoundCueId(0, 0), &right, nullptr, nullptr, nullptr, 1.0f, 0);
    ASSERT_GE(iVoice, 0);
    ASSERT_TRUE(RunUntilFree(iVoice));
    const Levels l = Finish();
    ASSERT_GE(l.rms.size(), 2u);
    EXPECT_GT(l.rms[1], 0.05);
    EXPECT_GT(l.rms[1], 2.0 * l.rms[0]);
}
