// The engine-library backend: banks built by the data builder's writers play
// through SDL's disk audio driver, and the captured output is examined.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/faudio/audio_fixture.h"
#include "platform/audio_format.h"
#include "platform/audio_position.h"
#include "platform/faudio/faudio_engine.h"
#include "platform/file_system.h"
#include "tools/sound_bank_text.h"
#include "tools/sound_bank_writer.h"

using namespace plat;

namespace {

// Plays banks made by the data builder's writers on a real engine and measures the pitch, length
// and loudness of the sound SDL wrote to a file. The base fixture starts one engine per test,
// MakeBanks gives it a wave bank and a sound bank, and WaitStopped drives it until a cue ends.
// Finish must release the engine before it reads the capture, so nothing of the engine can be used
// after it; Measure then works on the samples alone. The derived fixtures swap in SDL's dummy
// driver, and one also puts the engine on a game clock stepped by hand.
struct Capture {
    std::vector<f32> samples;  // interleaved
    u32 uChannels = 0;
    u32 uRate = 0;
};

// Starts a fresh engine for each test. The image vectors are members, so they live until after
// TearDown has released the engine, whatever the engine still reads from them.
class FAudioEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test name keep runs going on at the same time out of each other's
        // capture file.
        m_dir = std::filesystem::temp_directory_path() /
                ("orv_audio_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
        // SDL takes its driver and the capture path from the environment when its audio starts, so
        // both are set before the engine is created.
        m_out = (m_dir / "out.raw").string();
        ::setenv("SDL_AUDIODRIVER", m_pszDriver, 1);
        ::setenv("SDL_DISKAUDIOFILE", m_out.c_str(), 1);
        m_settings = CSoundSettingsWriter::Standard().BuildImage();
        ASSERT_EQ(CreateFAudioEngine(0, &m_pEngine), AUDIO_OK);
        const AudioEngineParams params = {m_settings.data(), u32(m_settings.size()), 250, 0};
        ASSERT_EQ(m_pEngine->Initialize(&params), AUDIO_OK);
        ASSERT_EQ(m_pEngine->GetFinalMixFormat(&m_mix), AUDIO_OK);
        // The tests read channels 0 and 1 as left and right, so a mono mix would make them index
        // wrongly.
        ASSERT_GE(m_mix.uChannels, 2u);
    }
    void TearDown() override
    {
        // gtest runs TearDown even when an ASSERT in SetUp failed, and Finish sets the pointer to
        // null, so there may be no engine left to release.
        if (m_pEngine != nullptr) m_pEngine->Release();
        // With an error code remove_all reports a failure instead of throwing out of TearDown.
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    // Banks of a 440 Hz PCM tone (cue "tone"), a 660 Hz ADPCM tone ("adpcm")
    // and a cue of both as variations ("either"), 0.5 s each.
    void MakeBanks()
    {
        // The two banks are tied by this name alone: the sound bank asks for "TONES_W" through
        // WaveBank, and a cue is refused at Play if no such bank is loaded.
        CWaveBankWriter waves("TONES_W");
        // The third and fourth arguments are rate and frames: 22050 / 2 = 11025 frames, which is
        // 0.5 s.
        const u16 uPcm = waves.Tone(1, 16, kRate, kRate / 2, 440.0f);
        const u16 uAdpcm = waves.AdpcmTone(1, kRate, kRate / 2, 660.0f);
        CSoundBankWriter cues("TONES");
        const u8 uRef = cues.WaveBank("TONES_W");
        cues.Cue("tone", uRef, uPcm, kMusic);
        cues.Cue("adpcm", uRef, uAdpcm, kMusic);
        cues.Variations("either", {{uRef, uPcm}, {uRef, uAdpcm}}, kMusic);
        m_waveImage = waves.Build();
        m_soundImage = cues.Build();
        ASSERT_EQ(m_pEngine->CreateInMemoryWaveBank(m_waveImage.data(), u32(m_waveImage.size()), 0, &m_pWaves), AUDIO_OK);
        ASSERT_EQ(m_pEngine->CreateSoundBank(m_soundImage.data(), u32(m_soundImage.size()), 0, &m_pSound), AUDIO_OK);
    }

    // Waits (at most 5 s) until the cue has stopped.
    void WaitStopped(AudioCue* pCue)
    {
        // The limit is taken from the steady clock, so a change of the system time cannot stretch
        // or cut the wait.
        const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        u32 uState = 0;
        while (std::chrono::steady_clock::now() < tEnd) {
            // The engine needs DoWork called regularly for cue states to move on, so the wait
            // polls instead of sleeping through.
            m_pEngine->DoWork();
            // A failed ASSERT leaves only this helper; the calling test goes on with its next
            // line.
            ASSERT_EQ(pCue->GetState(&uState), AUDIO_OK);
            if (uState & CUE_STATE_STOPPED) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        FAIL() << "the cue did not stop in time (state " << uState << ")";
    }

    // Ends the engine (the device writes out) and reads what it wrote.
    Capture Finish()
    {
        // Releasing the engine closes the device, which completes the file. Cues have to be
        // destroyed before this, and the pointer is cleared so that TearDown does not release the
        // engine a second time.
        m_pEngine->Release();
        m_pEngine = nullptr;
        Capture c;
        // The format comes from the copy SetUp took, as the engine can no longer be asked.
        c.uChannels = m_mix.uChannels;
        c.uRate = m_mix.uSampleRate;
        std::ifstream in(m_out, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The division drops a cut-off sample at the end of the file, and a file that could not be
        // opened gives an empty capture.
        c.samples.resize(bytes.size() / sizeof(f32));
        std::memcpy(c.samples.data(), bytes.data(), c.samples.size() * sizeof(f32));
        return c;
    }

    // Derived fixtures change this in their constructors, which gtest runs before SetUp reads it.
    const char* m_pszDriver = "disk";
    std::filesystem::path m_dir;
    std::string m_out;
    std::vector<u8> m_settings;
    std::vector<u8> m_waveImage;
    std::vector<u8> m_soundImage;
    AudioEngine* m_pEngine = nullptr;
    AudioSoundBank* m_pSound = nullptr;
    AudioWaveBank* m_pWaves = nullptr;
    AudioMixFormat m_mix = {};
};

// The four words at the start of an "ACB" file.
struct AcbHeaderWords {
    // Offsets and sizes are in bytes, offsets from the start of the file, Sb for the sound bank
    // and Wb for the wave bank. The tests copy the header straight over this struct, so the order
    // and width of the fields must match the file.
    u32 uSbOffset, uSbSize, uWbOffset, uWbSize;
};

// Stays all zero when nothing loud was found, so a silent capture fails a check for a pitch or a
// length.
struct Tone {
    f64 fSeconds = 0.0;  // from the first to the last loud sample
    f64 fHz = 0.0;       // by rising zero crossings in between
    f64 fRms = 0.0;
};

// The frames from uFrom up to (not including) uTo; the whole capture by default.
Tone Measure(const Capture& c, u32 uChannel, size_t uFrom = 0, size_t uTo = SIZE_MAX)
{
    Tone t;
    // The end is cut to what was captured, and a capture with no channels counts as no frames
    // instead of dividing by zero.
    const size_t uFrames = std::min(uTo, c.uChannels == 0 ? 0 : c.samples.size() / c.uChannels);
    auto at = [&](size_t f) { return c.samples[f * c.uChannels + uChannel]; };
    // Starting with the first loud frame at the end and the last at 0 means that a range with no
    // loud frame leaves uFirst >= uLast and returns the zero result below.
    size_t uFirst = uFrames;
    size_t uLast = 0;
    for (size_t f = uFrom; f < uFrames; ++f) {
        if (std::fabs(at(f)) > 0.02f) {
            uFirst = std::min(uFirst, f);
            uLast = f;
        }
    }
    if (uFirst >= uLast) return t;
    u32 uCrossings = 0;
    size_t uFirstCross = 0;
    size_t uLastCross = 0;
    f64 fSum = 0.0;
    // Starts one frame after the first loud one because each step also looks at the frame before
    // it.
    for (size_t f = uFirst + 1; f <= uLast; ++f) {
        fSum += f64(at(f)) * at(f);
        // Negative followed by zero or more counts a sample of exactly 0 as already risen, so one
        // rise is not counted twice.
        if (at(f - 1) < 0.0f && at(f) >= 0.0f) {
            if (uCrossings == 0) uFirstCross = f;
            uLastCross = f;
            ++uCrossings;
        }
    }
    t.fSeconds = f64(uLast - uFirst) / c.uRate;
    // N crossings enclose N - 1 whole periods. At 48000 Hz, 220 crossings of a 440 Hz tone lie
    // about 23891 frames apart: 219 * 48000 / 23891 is about 440. One crossing alone spans no
    // period, so the pitch stays 0.
    if (uCrossings > 1) t.fHz = f64(uCrossings - 1) * c.uRate / f64(uLastCross - uFirstCross);
    // The sum above skipped frame uFirst, so it has exactly uLast - uFirst terms. Silence inside
    // the span counts too and lowers the value.
    t.fRms = std::sqrt(fSum / f64(uLast - uFirst));
    return t;
}

}  // namespace

TEST_F(FAudioEngineTest, ToneIsHeardAtItsPitchForItsLength)
{
    MakeBanks();
    AudioCue* pCue = nullptr;
    ASSERT_EQ(m_pSound->Play(m_pSound->GetCueIndex("tone"), 0, 0, &pCue), AUDIO_OK);
    WaitStopped(pCue);
    // The cue is destroyed while its engine still lives, since Finish releases the engine.
    pCue->Destroy();
    const Capture c = Finish();
    const Tone t = Measure(c, 0);
    EXPECT_NEAR(t.fHz, 440.0, 4.0);
    // The margin is 30 ms either way, so a tone cut short or played twice fails.
    EXPECT_NEAR(t.fSeconds, 0.5, 0.03);
}

// Output nobody hears (SDL's dummy driver) is mixed in longer passes by a
// mixer the engine is handed: cues still play for their real length, and the
// engine's end takes the mixer down with it (the sanitizers see a double or
// missing release).
class FAudioDummyOutputTest : public FAudioEngineTest {
protected:
    // Only the driver name changes; the capture path is still set, but these tests time cues and
    // do not read samples.
    FAudioDummyOutputTest() { m_pszDriver = "dummy"; }
};

TEST_F(FAudioDummyOutputTest, CuesPlayForTheirLengthAndTheEngineEndsCleanly)
{
    EXPECT_EQ(m_mix.uSampleRate, 48000u);
    MakeBanks();
    for (const char* pszCue : {"tone", "adpcm"}) {
        AudioCue* pCue = nullptr;
        const auto tStart = std::chrono::steady_clock::now();
        ASSERT_EQ(m_pSound->Play(m_pSound->GetCueIndex(pszCue), 0, 0, &pCue), AUDIO_OK);
        WaitStopped(pCue);
        // This is wall time. Only the lower bound is checked here, because polling every 10 ms
        // adds a little; WaitStopped's 5 s is the upper bound.
        const f64 fSeconds = std::chrono::duration<f64>(std::chrono::steady_clock::now() - tStart).count();
        pCue->Destroy();
        EXPECT_GE(fSeconds, 0.45) << pszCue << ": a 0.5 s cue stopped early";
    }
    // The first engine has to be gone before the second is made, and TearDown releases the second
    // through the same pointer.
    m_pEngine->Release();
    m_pEngine = nullptr;
    // A second engine starts on the same output after the first has gone.
    ASSERT_EQ(CreateFAudioEngine(0, &m_pEngine), AUDIO_OK);
    const AudioEngineParams params = {m_settings.data(), u32(m_settings.size()), 250, 0};
    EXPECT_EQ(m_pEngine->Initialize(&params), AUDIO_OK);
}

// On the game clock the mix and the cues' ends follow the passes, not the
// output thread: a 0.5 s cue plays for exactly the passes that carry the
// clock past half a second, however long a pass takes.
class FAudioGameClockTest : public FAudioEngineTest {
protected:
    FAudioGameClockTest() { m_pszDriver = "dummy"; }
    void SetUp() override
    {
        // The clock is reset, bound to this thread and installed before the base SetUp creates the
        // engine, so the engine runs on it from its start.
        m_clock.Reset();
        m_clock.BindPassThread();
        SetClock(&m_clock);
        FAudioEngineTest::SetUp();
    }
    void TearDown() override
    {
        // The reverse order of SetUp: the engine goes first, while its clock is still installed.
        // The clock is a member of the fixture, so the global pointer to it is cleared before the
        // fixture dies.
        FAudioEngineTest::TearDown();
        SetClock(nullptr);
    }
    // One pass of 60 a second; the cue's state after it.
    u32 Pass(AudioCue* pCue)
    {
        // The clock moves before DoWork, so the state read afterwards already belongs to the end
        // of this pass.
        m_clock.EndPass(kPassUs);
        m_pEngine->DoWork();
        u32 uState = 0;
        // ASSERT needs a function that returns void, so this one uses EXPECT and answers 0 if the
        // state cannot be read.
        EXPECT_EQ(pCue->GetState(&uState), AUDIO_OK);
        return uState;
    }
    // Passes until the cue stops (at most 120); how many it took.
    int PassesUntilStopped(AudioCue* pCue)
    {
        // Counts from 1, so the answer includes the pass in which the stop was seen. 120 passes
        // are just under 2 s, and the -1 for a cue that never stopped matches no expected count.
        for (int i = 1; i <= 120; ++i) {
            if (Pass(pCue) & CUE_STATE_STOPPED) return i;
        }
        return -1;
    }

    // 1,000,000 / 60 rounded down. The rounding decides the counts in the tests: 30 passes come to
    // 499,980 µs, 20 µs short of half a second, so a 0.5 s cue needs a 31st.
    static constexpr u64 kPassUs = 16'666;
    GameClock m_clock;
};

TEST_F(FAudioGameClockTest, ACueLastsItsLengthInPasses)
{
    MakeBanks();
    // 0.5 s: pass 30 ends at 499,980 µs, pass 31 at 516,646 µs. (The cue of
    // both as variations is not timed: the ADPCM tone's last block makes it
    // a few frames longer, and which one plays is the library's choice.)
    for (const char* pszCue : {"tone", "adpcm"}) {
        AudioCue* pCue = nullptr;
        ASSERT_EQ(m_pSound->Play(m_pSound->GetCueIndex(pszCue), 0, 0, &pCue), AUDIO_OK);
        // Pass 31 ends 16,646 µs after the half second, about 367 frames at 22050 Hz, which leaves
        // room for the few extra frames of the ADPCM tone.
        EXPECT_EQ(PassesUntilStopped(pCue), 31) << pszCue;
        pCue->Destroy();
    }
    // Prepared, then played 5 passes later: the length counts from the play.
    AudioCue* pCue = nullptr;
    ASSERT_EQ(m_pSound->Prepare(m_pSound->GetCueIndex("tone"), 0, 0, &pCue), AUDIO_OK);
    for (int i = 0; i < 5; ++i) {
        // A prepared cue must not start by itself, however many passes go by.
        EXPECT_FALSE(Pass(pCue) & CUE_STATE_PLAYING);
    }
    ASSERT_EQ(pCue->Play(), AUDIO_OK);
    // Counting from Prepare would give 31 - 5 = 26 here.
    EXPECT_EQ(PassesUntilStopped(pCue), 31);
    pCue->Destroy();
}

TEST_F(FAudioGameClockTest, APauseHoldsTheCuesEndAndAStopEndsItAtOnce)
{
    MakeBanks();
    AudioCue* pCue = nullptr;
    ASSERT_EQ(m_pSound->Play(m_pSound->GetCueIndex("tone"), 0, 0, &pCue), AUDIO_OK);
    for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(Pass(pCue) & CUE_STATE_PLAYING) << i;
    }
    ASSERT_EQ(pCue->Pause(true), AUDIO_OK);
    // 40 passes are about 667 ms, longer than the whole cue, so a pause that let its time run on
    // would be seen as a stop.
    for (int i = 0; i < 40; ++i) {
        // Compared as a whole and not by mask: the playing bit must be gone while the cue is
        // paused.
        EXPECT_EQ(Pass(pCue), u32(CUE_STATE_PAUSED)) << i;
    }
    ASSERT_EQ(pCue->Pause(false), AUDIO_OK);
    // 10 passes played before the pause: 21 more (the pause's 40 passes left out).
    EXPECT_EQ(PassesUntilStopped(pCue), 21);
    pCue->Destroy();

    ASSERT_EQ(m_pSound->Play(m_pSound->GetCueIndex("tone"), 0, 0, &pCue), AUDIO_OK);
    EXPECT_TRUE(Pass(pCue) & CUE_STATE_PLAYING);
    ASSERT_EQ(pCue->Stop(AUDIO_STOP_IMMEDIATE), AUDIO_OK);
    const int iPasses = PassesUntilStopped(pCue);
    // PassesUntilStopped runs a pass before it looks, so even a cue that has already stopped
    // counts 1.
    EXPECT_GE(iPasses, 1);
    EXPECT_LE(iPasses, 3) << "a stopped cue is not held to its length";
    pCue->Destroy();
}

TEST_F(FAudioEngineTest, AdpcmToneAndVariationsPlay)
{
    MakeBanks();
    AudioCueProperties props = {};
    ASSERT_EQ(m_pSound->GetCueProperties(m_pSound->GetCueIndex("either"), &props), AUDIO_OK);
    // Both waves must be listed, since which of them sounds is not known beforehand.
    EXPECT_EQ(props.uVariationCount, 2);
    EXPECT_STREQ(props.szName, "either");
    // The variations cue first (one of its two tones, chosen at random),
    // then the ADPCM tone alone.
    AudioCue* pCue = nullptr;
    ASSERT_EQ(m_pSound->Play(m_pSound->GetCueIndex("either"), 0, 0, &pCue), AUDIO_OK);
    WaitStopped(pCue);
    pCue->Destroy();
    ASSERT_EQ(m_pSound->Play(m_pSound->GetCueIndex("adpcm"), 0, 0, &pCue), AUDIO_OK);
    WaitStopped(pCue);
    pCue->Destroy();
    const Capture c = Finish();
    // Both sounds were heard whole, one after the other.
    const Tone all = Measure(c, 0);
    // Two sounds of 0.5 s make 1.0 s, less 30 ms of margin. One sound alone cannot reach this, and
    // a gap between them only lengthens the span.
    EXPECT_GT(all.fSeconds, 0.97);
    // The first 0.4 s of sound is the chosen variation, the last 0.4 s the
    // ADPCM tone, whatever silence lies between them.
    size_t uFirst = 0;
    const size_t uFrames = c.samples.size() / c.uChannels;
    while (uFirst < uFrames && std::fabs(c.samples[uFirst * c.uChannels]) <= 0.02f) ++uFirst;
    // One past the last loud frame, which is why the loop tests uEnd - 1; it cannot move below
    // uFirst.
    size_t uEnd = uFrames;
    while (uEnd > uFirst && std::fabs(c.samples[(uEnd - 1) * c.uChannels]) <= 0.02f) --uEnd;
    const size_t uSpan = size_t(0.4 * c.uRate);
    // Keeps the two windows apart, 0.8 s in all, and keeps uEnd - uSpan from wrapping below zero
    // in an unsigned type.
    ASSERT_GT(uEnd - uFirst, 2 * uSpan);
    // A window of 0.4 s ends before the first 0.5 s tone does, so the second sound cannot blur its
    // pitch.
    const Tone chosen = Measure(c, 0, uFirst, uFirst + uSpan);
    const Tone adpcm = Measure(c, 0, uEnd - uSpan, uEnd);
    EXPECT_TRUE(std::fabs(chosen.fHz - 440.0) < 4.0 || std::fabs(chosen.fHz - 660.0) < 6.0)
        << "the variations cue played " << chosen.fHz << " Hz, neither of its tones";
    EXPECT_NEAR(adpcm.fHz, 660.0, 6.0);
}

TEST_F(FAudioEngineTest, VoiceToTheRightIsLouderOnTheRight)
{
    MakeBanks();
    AudioCue* pCue = nullptr;
    // Prepared and not played, so that the matrix is in place before the first sample sounds.
    ASSERT_EQ(m_pSound->Prepare(m_pSound->GetCueIndex("tone"), 0, 0, &pCue), AUDIO_OK);
    AudioPositioner positioner;
    ASSERT_EQ(InitPositioner(m_mix.uChannelMask, 343.5f, &positioner), AUDIO_OK);
    const AudioListener listener = {{0, 0, 1}, {0, 1, 0}, {0, 0, 0}, {0, 0, 0}};
    // The emitter sits 100 units along +X from a listener at the origin, which has to come out as
    // the right side.
    const AudioEmitter emitter = {{0, 0, 1}, {100, 0, 0}, {0, 0, 0}, 1, nullptr, 3000.0f, 1.0f};
    f32 afMatrix[AUDIO_MAX_CHANNELS] = {};
    // One source channel goes to all the mix channels, so the first uChannels entries of the
    // matrix are the gains, left at 0 and right at 1.
    AudioDspSettings dsp = {afMatrix, AUDIO_MAX_CHANNELS, 1, m_mix.uChannels, 0, 0, 0, 0};
    ASSERT_EQ(CalculatePosition(positioner, listener, emitter, CALCULATE_MATRIX, &dsp), AUDIO_OK);
    ASSERT_EQ(pCue->SetMatrixCoefficients(1, m_mix.uChannels, afMatrix), AUDIO_OK);
    // The tone is mono, so a matrix for two source channels is refused. The cue plays after this,
    // so the refused call must leave the earlier matrix in force.
    EXPECT_EQ(pCue->SetMatrixCoefficients(2, m_mix.uChannels, afMatrix), AUDIO_INVALID_ARG);
    ASSERT_EQ(pCue->Play(), AUDIO_OK);
    WaitStopped(pCue);
    pCue->Destroy();
    const Capture c = Finish();
    const Tone left = Measure(c, 0);
    const Tone right = Measure(c, 1);
    EXPECT_GT(right.fRms, 0.05);
    // Twice the RMS is about 6 dB, far more than rounding or the start of the tone could cause.
    EXPECT_GT(right.fRms, 2.0 * left.fRms);
}

TEST_F(FAudioEngineTest, CategoryVolumeZeroSilences)
{
    MakeBanks();
    EXPECT_EQ(m_pEngine->SetVolume(kMusic, -1.0f), AUDIO_INVALID_ARG);
    EXPECT_EQ(m_pEngine->SetVolume(200, 1.0f), AUDIO_INVALID_ARG);
    // Set before Play, and after two refused calls that must not have changed anything.
    ASSERT_EQ(m_pEngine->SetVolume(kMusic, 0.0f), AUDIO_OK);
    AudioCue* pCue = nullptr;
    ASSERT_EQ(m_pSound->Play(m_pSound->GetCueIndex("tone"), 0, 0, &pCue), AUDIO_OK);
    WaitStopped(pCue);
    pCue->Destroy();
    const Capture c = Finish();
    // Without this an empty capture would count no loud samples and pass the silence check.
    ASSERT_FALSE(c.samples.empty()) << "the device wrote nothing";
    // The library applies category volumes on its own thread's next pass
    // (every 10 ms): at most the first few milliseconds of the 0.5 s tone
    // may sound before that.
    size_t uLoud = 0;
    // The limit is much lower than the 0.02 in Measure, so that faint leakage counts as sound too.
    for (f32 f : c.samples) uLoud += std::fabs(f) > 1e-4f;
    // The count covers samples of all channels, so it is divided by channels and then by rate.
    // With two channels at 48000 Hz, 4800 loud samples are 0.05 s.
    EXPECT_LT(f64(uLoud) / c.uChannels / c.uRate, 0.05);
}

TEST_F(FAudioEngineTest, VariablesAndLookups)
{
    MakeBanks();
    EXPECT_EQ(m_pEngine->GetCategory("Music"), kMusic);
    EXPECT_EQ(m_pEngine->GetCategory("Nothing"), AUDIO_INVALID_INDEX);
    const u16 uSpeed = m_pEngine->GetGlobalVariableIndex("SpeedOfSound");
    f32 f = 0.0f;
    ASSERT_EQ(m_pEngine->GetGlobalVariable(uSpeed, &f), AUDIO_OK);
    // 343.5 has an exact float value, so plain equality is right here.
    EXPECT_EQ(f, 343.5f);
    // Cue and global variables share one range of indices, so an index can exist and still be of
    // the wrong kind for the call; the cue's SetVariable below refuses uSpeed for the same reason.
    EXPECT_EQ(m_pEngine->GetGlobalVariable(0, &f), AUDIO_INVALID_ARG) << "a cue variable";
    EXPECT_EQ(m_pEngine->SetGlobalVariable(uSpeed, NAN), AUDIO_INVALID_ARG);
    EXPECT_EQ(m_pSound->GetCueIndex("none"), AUDIO_INVALID_INDEX);
    AudioCue* pCue = nullptr;
    // Cue 0 is "tone", the first one MakeBanks adds, which is why one channel is expected further
    // down.
    ASSERT_EQ(m_pSound->Prepare(0, 0, 0, &pCue), AUDIO_OK);
    const u16 uVolume = pCue->GetVariableIndex("Volume");
    ASSERT_NE(uVolume, AUDIO_INVALID_INDEX);
    // A value out of range is accepted and clamped, 250 to 100, whereas NaN was refused above.
    EXPECT_EQ(pCue->SetVariable(uVolume, 250.0f), AUDIO_OK);
    ASSERT_EQ(pCue->GetVariable(uVolume, &f), AUDIO_OK);
    EXPECT_EQ(f, 100.0f) << "clamped to the range";
    EXPECT_EQ(pCue->SetVariable(uSpeed, 1.0f), AUDIO_INVALID_ARG) << "a global variable";
    EXPECT_EQ(pCue->SetVariable(999, 1.0f), AUDIO_INVALID_ARG);
    AudioCueInstanceProperties inst = {};
    ASSERT_EQ(pCue->GetInstanceProperties(&inst), AUDIO_OK);
    EXPECT_EQ(inst.uFirstTrackChannels, 1u);
    u32 uState = 0;
    ASSERT_EQ(pCue->GetState(&uState), AUDIO_OK);
    // Preparing may or may not have finished by now, so either bit will do.
    EXPECT_TRUE(uState & (CUE_STATE_PREPARED | CUE_STATE_PREPARING)) << uState;
    EXPECT_EQ(pCue->Stop(AUDIO_STOP_IMMEDIATE), AUDIO_OK);
    // Read without a DoWork in between: an immediate stop shows in the state at once, even for a
    // cue that never played.
    ASSERT_EQ(pCue->GetState(&uState), AUDIO_OK);
    EXPECT_TRUE(uState & CUE_STATE_STOPPED) << uState;
    EXPECT_EQ(pCue->Pause(true), AUDIO_INVALID_STATE);
    pCue->Destroy();
}

TEST_F(FAudioEngineTest, DamagedImagesAndMissingWavesAreRefused)
{
    // A cue whose wave bank is not there is refused before the library sees it.
    CSoundBankWriter cues("LONE");
    // The bank itself loads, because the wave bank is looked up by name only when a cue is played.
    cues.Cue("x", cues.WaveBank("MISSING_W"), 0, kMusic);
    const std::vector<u8> lone = cues.Build();
    AudioSoundBank* pLone = nullptr;
    ASSERT_EQ(m_pEngine->CreateSoundBank(lone.data(), u32(lone.size()), 0, &pLone), AUDIO_OK);
    AudioCue* pCue = nullptr;
    EXPECT_EQ(pLone->Play(0, 0, 0, &pCue), AUDIO_WAVE_BANK_NOT_FOUND);
    EXPECT_EQ(pCue, nullptr);

    MakeBanks();
    AudioSoundBank* pBank = nullptr;
    AudioWaveBank* pWaves = nullptr;
    // The sizes passed are shorter than the real buffer: too short for a header, half, and one
    // byte less. Even the last must be noticed, and no bank handed out.
    for (size_t uCut : {size_t(10), m_soundImage.size() / 2, m_soundImage.size() - 1}) {
        EXPECT_EQ(m_pEngine->CreateSoundBank(m_soundImage.data(), u32(uCut), 0, &pBank), AUDIO_INVALID_DATA);
        EXPECT_EQ(pBank, nullptr);
    }
    // Damages a copy, because the good image is needed for the next check.
    std::vector<u8> badWaves = m_waveImage;
    badWaves[0] = 'X';
    EXPECT_EQ(m_pEngine->CreateInMemoryWaveBank(badWaves.data(), u32(badWaves.size()), 0, &pWaves), AUDIO_INVALID_DATA);
    // The same image is refused this time only because the bank from MakeBanks still holds its
    // name.
    EXPECT_EQ(m_pEngine->CreateInMemoryWaveBank(m_waveImage.data(), u32(m_waveImage.size()), 0, &pWaves),
              AUDIO_NAME_IN_USE);

    AudioEngine* pOther = nullptr;
    ASSERT_EQ(CreateFAudioEngine(0, &pOther), AUDIO_OK);
    // Three bytes off the end are enough to make Initialize fail. The engine then stays
    // uninitialised, so later calls are refused, but it still has to be released.
    std::vector<u8> cut(m_settings.begin(), m_settings.end() - 3);
    const AudioEngineParams params = {cut.data(), u32(cut.size()), 250, 0};
    EXPECT_EQ(pOther->Initialize(&params), AUDIO_INVALID_DATA);
    EXPECT_EQ(pOther->DoWork(), AUDIO_NOT_INITIALIZED);
    EXPECT_EQ(pOther->CreateSoundBank(m_soundImage.data(), u32(m_soundImage.size()), 0, &pBank), AUDIO_NOT_INITIALIZED);
    pOther->Release();
}

TEST_F(FAudioEngineTest, StreamedToneIsReadThroughTheFileLayer)
{
    CWaveBankWriter waves("STREAM_W");
    waves.Streaming(true);
    waves.Tone(1, 16, kRate, kRate / 2, 440.0f);
    const std::vector<u8> awb = waves.Build();
    const std::string path = (m_dir / "s.awb").string();
    {
        // The inner block ends the stream's life, which flushes and closes the file before the
        // file layer opens it.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(awb.data()), std::streamsize(awb.size()));
    }
    CSoundBankWriter cues("STREAM");
    cues.Cue("tone", cues.WaveBank("STREAM_W"), 0, kMusic);
    m_soundImage = cues.Build();
    // The sound bank is made before its wave bank here; both only have to exist by the time the
    // cue is played.
    ASSERT_EQ(m_pEngine->CreateSoundBank(m_soundImage.data(), u32(m_soundImage.size()), 0, &m_pSound), AUDIO_OK);
    // The engine is given a pointer to this object, so it must stay open while the cue streams. It
    // outlives the engine, which Finish releases.
    File file;
    ASSERT_TRUE(file.Open(path.c_str(), FileMode::Read));
    const AudioStreamingParams params = {&file, 0, 0, 32};
    AudioWaveBank* pStream = nullptr;
    ASSERT_EQ(m_pEngine->CreateStreamingWaveBank(&params, &pStream), AUDIO_OK);
    u16 uWaves = 0;
    EXPECT_EQ(pStream->GetWaveCount(&uWaves), AUDIO_OK);
    EXPECT_EQ(uWaves, 1);
    // An in-memory image is not a streaming one.
    AudioWaveBank* pWrong = nullptr;
    EXPECT_EQ(m_pEngine->CreateInMemoryWaveBank(awb.data(), u32(awb.size()), 0, &pWrong), AUDIO_INVALID_DATA);
    AudioCue* pCue = nullptr;
    ASSERT_EQ(m_pSound->Play(0, 0, 0, &pCue), AUDIO_OK);
    WaitStopped(pCue);
    pCue->Destroy();
    const Capture c = Finish();
    const Tone t = Measure(c, 0);
    EXPECT_NEAR(t.fHz, 440.0, 4.0);
    EXPECT_NEAR(t.fSeconds, 0.5, 0.05);
}

TEST_F(FAudioEngineTest, LibraryPositioningFollowsTheDistanceCurve)
{
    // While the engine lives the library computes positions: the sound
    // layer's curve (full to 1500 units, half at 2250, none from 3000).
    AudioPositioner positioner;
    ASSERT_EQ(InitPositioner(m_mix.uChannelMask, 343.5f, &positioner), AUDIO_OK);
    // Distances are fractions of the emitter's 3000 units: 0.5 is 1500. At 2250 the fraction is
    // 0.75, halfway from gain 1 to gain 0, which gives 0.5.
    const AudioCurvePoint aPoints[] = {{0.0f, 1.0f}, {0.5f, 1.0f}, {1.0f, 0.0f}};
    const AudioCurve curve = {aPoints, 3};
    const AudioListener listener = {{0, 0, 1}, {0, 1, 0}, {0, 0, 0}, {0, 0, 0}};
    // An ASSERT inside the lambda leaves only the lambda, and the results then keep the values of
    // the call before.
    auto gains = [&](f32 fX, f32* pfLeft, f32* pfRight, f32* pfAngle) {
        const AudioEmitter emitter = {{0, 0, 1}, {fX, 0, 0}, {0, 0, 0}, 1, &curve, 3000.0f, 1.0f};
        f32 afMatrix[AUDIO_MAX_CHANNELS] = {};
        AudioDspSettings dsp = {afMatrix, AUDIO_MAX_CHANNELS, 1, m_mix.uChannels, 0, 0, 0, 0};
        ASSERT_EQ(CalculatePosition(positioner, listener, emitter,
                                    CALCULATE_MATRIX | CALCULATE_DOPPLER | CALCULATE_EMITTER_ANGLE, &dsp),
                  AUDIO_OK);
        EXPECT_NEAR(dsp.fEmitterToListenerDistance, fX, 0.01f);
        // Neither the listener nor the emitter moves, so there is no pitch shift.
        EXPECT_NEAR(dsp.fDopplerFactor, 1.0f, 1e-4f);
        *pfLeft = afMatrix[0];
        *pfRight = afMatrix[1];
        *pfAngle = dsp.fEmitterToListenerAngle;
    };
    f32 fLeft = 0, fRight = 0, fAngle = 0;
    gains(1000.0f, &fLeft, &fRight, &fAngle);
    // The root of the summed squares takes the panning out, so that comparing two distances in the
    // same direction shows the curve alone. At 1000 units the curve is still full, which makes
    // this the reference.
    const f32 fNear = std::sqrt(fLeft * fLeft + fRight * fRight);
    EXPECT_GT(fRight, fLeft);
    EXPECT_GT(fNear, 0.5f);
    gains(2250.0f, &fLeft, &fRight, &fAngle);
    EXPECT_NEAR(std::sqrt(fLeft * fLeft + fRight * fRight) / fNear, 0.5f, 0.02f);
    gains(3500.0f, &fLeft, &fRight, &fAngle);
    // 3500 lies past the curve's last point, where its gain of 0 must hold.
    EXPECT_NEAR(fLeft, 0.0f, 1e-6f);
    EXPECT_NEAR(fRight, 0.0f, 1e-6f);
}

TEST_F(FAudioEngineTest, BankFromADescriptionPlaysItsVariations)
{
    const char* pszText =
        "# chimes and a voice\n"
        "bank DESC\n"
        "wave low tone 330 0.2\n"
        "wave high tone 660 0.2 adpcm\n"
        "wave hi voice 120 0.3 adpcm rate 16000\n"
        "cue EITHER low|high category 3\n"
        "cue HELLO hi category 3 loop 1 volume 0.5\n";
    SoundBankText bank;
    std::string sError;
    ASSERT_TRUE(BuildSoundBankFromText(pszText, &bank, &sError)) << sError;
    // The wave data sits inside the acb image here; a separate awb is made only for a description
    // that says "streaming".
    EXPECT_TRUE(bank.awb.empty());
    AcbHeaderWords h;
    std::memcpy(&h, bank.acb.data(), sizeof(h));
    // Both banks are read in place from the one acb image, which lives until after Finish has
    // released the engine.
    ASSERT_EQ(m_pEngine->CreateInMemoryWaveBank(bank.acb.data() + h.uWbOffset, h.uWbSize, 0, &m_pWaves), AUDIO_OK);
    ASSERT_EQ(m_pEngine->CreateSoundBank(bank.acb.data() + h.uSbOffset, h.uSbSize, 0, &m_pSound), AUDIO_OK);
    AudioCueProperties props = {};
    ASSERT_EQ(m_pSound->GetCueProperties(m_pSound->GetCueIndex("HELLO"), &props), AUDIO_OK);
    // Loop 1 means one repeat, so the 0.3 s voice lasts 0.6 s.
    EXPECT_EQ(props.uLoopCount, 1);
    for (const char* pszCue : {"EITHER", "EITHER", "HELLO"}) {
        AudioCue* pCue = nullptr;
        ASSERT_EQ(m_pSound->Play(m_pSound->GetCueIndex(pszCue), 0, 0, &pCue), AUDIO_OK) << pszCue;
        WaitStopped(pCue);
        pCue->Destroy();
    }
    const Capture c = Finish();
    // Two 0.2 s variations and a voice played twice (0.6 s) were heard.
    size_t uLoud = 0;
    for (size_t f = 0; f < c.samples.size() / c.uChannels; ++f) uLoud += std::fabs(c.samples[f * c.uChannels]) > 0.02f;
    // About 1.0 s was played, but samples near a zero crossing and quiet parts of the voice fall
    // under 0.02 and are not counted, hence the lower limit.
    EXPECT_GT(f64(uLoud) / c.uRate, 0.4);
}

TEST(SoundBankText, DescriptionsThatDoNotReadAreRefused)
{
    const struct {
        const char* pszWhat;
        const char* pszText;
    } aCases[] = {
        {"no bank", "wave a tone 440 1\ncue A a category 1\n"},
        {"no cue", "bank B\nwave a tone 440 1\n"},
        {"unknown statement", "bank B\nsong a\n"},
        {"unknown wave kind", "bank B\nwave a noise 440 1\ncue A a category 1\n"},
        {"length not a number", "bank B\nwave a tone 440 x\ncue A a category 1\n"},
        {"length zero", "bank B\nwave a tone 440 0\ncue A a category 1\n"},
        {"category past the settings", "bank B\nwave a tone 440 1\ncue A a category 20\n"},
        {"cue of a missing wave", "bank B\nwave a tone 440 1\ncue A a|b category 1\n"},
        {"ADPCM of three channels", "bank B\nwave a tone 440 1 adpcm channels 3\ncue A a category 1\n"},
        {"eight channels", "bank B\nwave a tone 440 1 channels 8\ncue A a category 1\n"},
        {"wave named twice", "bank B\nwave a tone 440 1\nwave a tone 220 1\ncue A a category 1\n"},
        {"bad loop", "bank B\nwave a tone 440 1\ncue A a category 1 loop -1\n"},
    };
    // A refusal must also explain itself and leave no half-built image in the result.
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.pszWhat);
        SoundBankText bank;
        std::string sError;
        EXPECT_FALSE(BuildSoundBankFromText(c.pszText, &bank, &sError));
        EXPECT_FALSE(sError.empty());
        EXPECT_TRUE(bank.acb.empty());
    }
    SoundBankText bank;
    std::string sError;
    // A good description has to pass as well, or a builder that refused everything would satisfy
    // the cases above.
    ASSERT_TRUE(BuildSoundBankFromText("bank S\nstreaming\nwave a tone 440 1 bits 8 rate 8000\ncue A a category 3 loop forever\n",
                                       &bank, &sError))
        << sError;
    EXPECT_FALSE(bank.awb.empty());
    // A streamed bank's file carries no wave bank of its own.
    AcbHeaderWords h;
    std::memcpy(&h, bank.acb.data(), sizeof(h));
    EXPECT_EQ(h.uWbSize, 0u);
    AudioSettingsView settings;
    const std::vector<u8> image = CSoundSettingsWriter::Standard().BuildImage();
    // ParseSoundBank takes the parsed settings, so these have to be read first.
    ASSERT_EQ(ParseAudioSettings(ByteView(image.data(), image.size()), &settings), AUDIO_OK);
    AudioSoundBankView view;
    ASSERT_EQ(ParseSoundBank(ByteView(bank.acb.data() + h.uSbOffset, h.uSbSize), settings, &view), AUDIO_OK);
    EXPECT_EQ(view.Cue(0).variations[0].uLoopCount, AUDIO_LOOP_FOREVER);
    AudioWaveBankView waves;
    // The false says the image is a streaming one; in-memory images are parsed with true.
    EXPECT_EQ(ParseWaveBank(ByteView(bank.awb.data(), bank.awb.size()), false, bank.awb.size(), &waves), AUDIO_OK);
    // One second at a rate of 8000.
    EXPECT_EQ(waves.Wave(0).Frames(), 8000u);
}
