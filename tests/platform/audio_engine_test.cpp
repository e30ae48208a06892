// The headless audio engine: image checks, cue states and positions on the
// virtual clock, streaming from files, faults.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "system/files/temp_folder.h"
#include "platform/audio_format.h"
#include "support/audio_headless.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "tools/sound_bank_writer.h"

using namespace plat;

namespace {

// Runs the audio engine on its headless backend and checks image parsing, cue states, positions,
// gains, streaming and injected faults. The fixture makes one engine on a virtual clock; a test
// calls MakeBanks for a sound bank and a wave bank, starts cues, moves time with Step and reads
// the outcome through State and Info. The engine acts on the clock in DoWork, so the expected
// frame counts are exact. The clock and the headless configuration are global, so they are set
// before the engine is made and put back after its release.
class AudioEngineTest : public TempFolderTest {
protected:
    // The configuration, the headless switch and the clock must be in place before
    // CreateAudioEngine, because limits and faults set there act on creation and initialisation.
    // The settings image is a member, so its bytes outlast the engine that was given them.
    void SetUp() override
    {
        TempFolderTest::SetUp();
        ResetHeadlessAudioConfig();
        UseHeadlessAudio();
        SetClock(&m_clock);
        m_settings = CSoundSettingsWriter::Standard().BuildImage();
        ASSERT_EQ(CreateAudioEngine(0, &m_pEngine), AUDIO_OK);
        const AudioEngineParams params = {m_settings.data(), u32(m_settings.size()), 250, 0};
        ASSERT_EQ(m_pEngine->Initialize(&params), AUDIO_OK);
        // The headless view exposes what the engine's own interface does not, such as gain,
        // position and streamed bytes. Info and the statistics checks depend on it, so a null here
        // ends the set-up.
        m_pView = AsHeadlessAudio(m_pEngine);
        ASSERT_NE(m_pView, nullptr);
    }
    void TearDown() override
    {
        // The engine is null when its creation failed in SetUp. A count other than 0 means a test
        // left a reference behind.
        if (m_pEngine != nullptr) {
            EXPECT_EQ(m_pEngine->Release(), 0u);
        }
        // The file closes after the engine has gone, since a streaming wave bank reads from m_file
        // through a pointer for as long as it lives. The clock is detached only after that too.
        m_file.Close();
        SetClock(nullptr);
        ResetHeadlessAudioConfig();
        UseHeadlessAudio(false);
        TempFolderTest::TearDown();
    }

    // A bank "SB" of cues over wave bank "WB": cue i plays wave i.
    struct Waves {
        u8 uChannels;
        u32 uRate;
        u32 uFrames;
        u8 uLoop;
    };
    // Builds both images from one list and gives them to the engine, leaving the banks in m_pSound
    // and m_pWave. Samples are 16-bit, so a frame is 2 bytes per channel, and each cue is put in
    // category 3. The images stay in m_sb and m_wb, which lets tests load the same bytes again or
    // into a second engine.
    void MakeBanks(const std::vector<Waves>& waves, bool bStreamed = false)
    {
        CWaveBankWriter wb("WB");
        wb.Streaming(bStreamed);
        CSoundBankWriter sb("SB");
        // The reference must exist before the cues, which name their wave as a pair of bank
        // reference and wave index.
        const u8 uRef = sb.WaveBank("WB");
        for (size_t i = 0; i < waves.size(); ++i) {
            const u16 w = wb.Wave(waves[i].uChannels, 16, waves[i].uRate, waves[i].uFrames);
            sb.Cue("cue" + std::to_string(i), uRef, w, 3, waves[i].uLoop);
        }
        m_sb = sb.Build();
        m_wb = wb.Build();
        // The sound bank can be made before the wave bank it names: the link is by name and is
        // needed when a cue starts, not when the bank is created.
        ASSERT_EQ(m_pEngine->CreateSoundBank(m_sb.data(), u32(m_sb.size()), 0, &m_pSound), AUDIO_OK);
        if (bStreamed) {
            // A streaming bank takes an open file instead of a memory block, so the image goes
            // through the temp folder.
            WriteBytes("w.awb", m_wb);
            ASSERT_TRUE(m_file.Open(At("w.awb").c_str(), FileMode::Read));
            const AudioStreamingParams params = {&m_file, 0, 0, 1};
            ASSERT_EQ(m_pEngine->CreateStreamingWaveBank(&params, &m_pWave), AUDIO_OK);
        } else {
            ASSERT_EQ(m_pEngine->CreateInMemoryWaveBank(m_wb.data(), u32(m_wb.size()), 0, &m_pWave), AUDIO_OK);
        }
    }
    // Expects the cue to be alive. For a cue that was destroyed, call DescribeCue directly and
    // expect false.
    HeadlessCueInfo Info(AudioCue* pCue)
    {
        HeadlessCueInfo info;
        EXPECT_TRUE(m_pView->DescribeCue(pCue, &info));
        return info;
    }
    u32 State(AudioCue* pCue)
    {
        u32 u = 0;
        pCue->GetState(&u);
        return u;
    }
    // Moves the clock first and then lets the engine catch up; in the other order the cues would
    // lag one step behind. At the 1000 Hz used by these tests, 1000 microseconds are one frame.
    // Step(0) does pending work without moving any cue.
    void Step(u64 uMicros)
    {
        m_clock.Advance(uMicros);
        m_pEngine->DoWork();
    }

    // Declared in the fixture so it outlives each engine that reads it; TearDown detaches it
    // before the fixture is destroyed.
    VirtualClock m_clock;
    std::vector<u8> m_settings, m_sb, m_wb;
    AudioEngine* m_pEngine = nullptr;
    HeadlessAudio* m_pView = nullptr;
    AudioSoundBank* m_pSound = nullptr;
    AudioWaveBank* m_pWave = nullptr;
    File m_file;
};

// Overwrites sizeof(T) bytes in host byte order; memcpy keeps this valid at unaligned offsets. The
// caller must keep uOffset + sizeof(T) within the vector, and should name T so the width does not
// depend on the literal's type.
template <class T>
void Put(std::vector<u8>& bytes, size_t uOffset, T value)
{
    std::memcpy(bytes.data() + uOffset, &value, sizeof(T));
}

}  // namespace

// Each case copies a good image, does one piece of damage and expects the parser to return
// AUDIO_INVALID_DATA with an empty view. The same good images are parsed at the end, which shows
// that the refusals come from the damage and not from the writers.
TEST(AudioFormat, DamagedImagesAreRefused)
{
    const std::vector<u8> settings = CSoundSettingsWriter::Standard().BuildImage();
    CWaveBankWriter wbWriter("WB");
    wbWriter.Wave(2, 16, 1000, 100);
    const std::vector<u8> wb = wbWriter.Build();
    CSoundBankWriter sbWriter("SB");
    sbWriter.Cue("a", sbWriter.WaveBank("WB"), 0, 0);
    const std::vector<u8> sb = sbWriter.Build();

    // One piece of damage: either bytes overwritten from uOffset or, with bCut, a shorter image.
    // uBytes is above 1 where a whole name field must be filled, so that no terminator remains in
    // it.
    struct Case {
        const char* pszWhat;
        const std::vector<u8>* pBase;
        size_t uOffset;  // the first byte to change, or the new length when bCut
        u8 uValue;
        bool bCut;
        size_t uBytes = 1;  // bytes set to uValue
    };
    // Standard settings: 20 categories, 5 variables, then the volume curve.
    const size_t uCat0 = AUDIO_SETTINGS_HEADER;
    // These offsets follow the layout of the images built above. Adding a category, a variable, a
    // cue or a wave-bank reference moves them, and a case would then damage some other field.
    const size_t uVar0 = uCat0 + 20 * AUDIO_CATEGORY_BYTES;
    const size_t uCurve0 = uVar0 + 5 * AUDIO_VARIABLE_BYTES;
    const size_t uSound0 = AUDIO_SOUND_BANK_HEADER + 2 * AUDIO_BANK_NAME_BYTES;
    const size_t uEntry0 = AUDIO_WAVE_BANK_HEADER + AUDIO_WAVE_BANK_DATA;
    const Case aCases[] = {
        {"settings magic", &settings, 0, 'Y', false},
        {"settings content version", &settings, 4, 99, false},
        {"settings tool version", &settings, 6, 41, false},
        {"settings cut short", &settings, settings.size() - 1, 0, true},
        {"settings counts past the end", &settings, 20, 0x7F, false},
        {"settings offset not where its part is", &settings, 33, 0x10, false},
        {"category parent not before it", &settings, uCat0 + 6, 5, false},
        {"variable range reversed", &settings, uVar0 + 12, 0xC2, false},  // max -> a negative number
        {"curve on a variable that is not there", &settings, uCurve0, 9, false},
        {"last name unterminated", &settings, settings.size() - 1, 'x', false},
        {"sound bank magic", &sb, 1, 'X', false},
        {"sound bank tool version", &sb, 6, 7, false},
        {"sound bank cut short", &sb, sb.size() - 1, 0, true},
        {"cue count past the end", &sb, 21, 0x7F, false},
        {"sound offset not where the sounds are", &sb, 70, 0x01, false},
        {"sound category past the settings", &sb, uSound0 + 1, 0x40, false},
        {"sound curve the settings do not hold", &sb, uSound0 + 13, 0x01, false},
        {"wave-bank reference out of range", &sb, 27, 0, false},
        {"bank name unterminated", &sb, 10 + 64, 'x', false, AUDIO_BANK_NAME_BYTES},
        {"wave bank magic", &wb, 2, 'X', false},
        {"wave bank cut short", &wb, wb.size() - 1, 0, true},
        {"wave bank segment past the end", &wb, 12 + 4 * 8 + 3, 0x7F, false},
        {"wave bank marked streaming", &wb, AUDIO_WAVE_BANK_HEADER, 1, false},
        {"wave count past the table", &wb, AUDIO_WAVE_BANK_HEADER + 4, 0x7F, false},
        {"wave bank name unterminated", &wb, AUDIO_WAVE_BANK_HEADER + 8, 'x', false, AUDIO_BANK_NAME_BYTES},
        {"wave channels 0", &wb, uEntry0 + 4, 0, false},
        {"wave format tag not read", &wb, uEntry0 + 4, 0x09, false},
        {"wave data past the end", &wb, uEntry0 + 15, 0x7F, false},
        {"wave data not whole frames", &wb, uEntry0 + 12, 3, false},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pszWhat);
        // Works on a copy, because the base image is shared by the cases and is parsed intact at
        // the end.
        std::vector<u8> bytes = *c.pBase;
        if (c.bCut) {
            // With bCut the offset is the new length, so size() - 1 drops just the last byte.
            bytes.resize(c.uOffset);
        } else {
            std::memset(bytes.data() + c.uOffset, c.uValue, c.uBytes);
        }
        const ByteView image(bytes.data(), bytes.size());
        AudioResult e = AUDIO_OK;
        if (c.pBase == &settings) {
            AudioSettingsView view;
            e = ParseAudioSettings(image, &view);
            // A refused image must leave the view empty, so that a caller who ignores the result
            // finds no entries to walk.
            EXPECT_EQ(view.uCategoryCount, 0);
        } else if (c.pBase == &sb) {
            AudioSoundBankView view;
            AudioSettingsView settingsView;
            // The sound bank is checked against intact settings, so its categories and curves have
            // something valid to be compared with and the error can come only from the bank.
            ASSERT_EQ(ParseAudioSettings(ByteView(settings.data(), settings.size()), &settingsView), AUDIO_OK);
            e = ParseSoundBank(image, settingsView, &view);
            EXPECT_EQ(view.uCueCount, 0);
        } else {
            AudioWaveBankView view;
            // With true the parser expects an in-memory image, which is why the case that marks
            // the bank as streaming is refused.
            e = ParseWaveBank(image, true, bytes.size(), &view);
            EXPECT_EQ(view.uWaveCount, 0);
        }
        EXPECT_EQ(e, AUDIO_INVALID_DATA);
    }
    // The untouched images read; bytes past an image's end are refused (the
    // engine library reads an image to its last byte).
    AudioSettingsView view;
    EXPECT_EQ(ParseAudioSettings(ByteView(settings.data(), settings.size()), &view), AUDIO_OK);
    EXPECT_EQ(view.uCategoryCount, 20);
    EXPECT_EQ(view.Category(19).name, "Effect");
    ASSERT_EQ(view.curves.size(), 1u);
    // The curve holds centibels; halfway up the variable's range it gives about -6 dB, a gain of
    // 0.5.
    EXPECT_NEAR(CentibelsToGain(view.curves[0].At(50.0f)), 0.5f, 0.01f);
    std::vector<u8> longer = settings;
    longer.push_back(0xAB);
    AudioSettingsView longerView;
    EXPECT_EQ(ParseAudioSettings(ByteView(longer.data(), longer.size()), &longerView), AUDIO_INVALID_DATA);
    AudioWaveBankView wbView;
    EXPECT_EQ(ParseWaveBank(ByteView(wb.data(), wb.size()), true, wb.size(), &wbView), AUDIO_OK);
    // The count is worked back from the data: 16-bit stereo takes 4 bytes a frame, so 100 frames
    // need 400 bytes.
    EXPECT_EQ(wbView.Wave(0).Frames(), 100u);
    AudioSoundBankView sbView;
    EXPECT_EQ(ParseSoundBank(ByteView(sb.data(), sb.size()), view, &sbView), AUDIO_OK);
    ASSERT_EQ(sbView.uCueCount, 1);
    EXPECT_EQ(sbView.Cue(0).name, "a");
}

// Walks a second engine through its life beside the fixture's own: created, initialised, shut
// down, released. The later parts replace the global headless configuration, and TearDown resets
// it.
TEST_F(AudioEngineTest, EngineLifeAndRefusals)
{
    AudioEngine* pOther = nullptr;
    ASSERT_EQ(CreateAudioEngine(0, &pOther), AUDIO_OK);
    EXPECT_EQ(pOther->DoWork(), AUDIO_NOT_INITIALIZED);
    AudioSoundBank* pBank = nullptr;
    // Sixteen bytes of settings are no sound bank, yet the answer is AUDIO_NOT_INITIALIZED: the
    // engine's state decides before the image does.
    EXPECT_EQ(pOther->CreateSoundBank(m_settings.data(), 16, 0, &pBank), AUDIO_NOT_INITIALIZED);
    EXPECT_EQ(pOther->GetCategory("Music"), AUDIO_INVALID_INDEX);
    const AudioEngineParams params = {m_settings.data(), u32(m_settings.size()), 250, 0};
    EXPECT_EQ(pOther->Initialize(&params), AUDIO_OK);
    EXPECT_EQ(pOther->Initialize(&params), AUDIO_ALREADY_INITIALIZED);
    EXPECT_EQ(pOther->GetCategory("Music"), 3);
    EXPECT_EQ(pOther->ShutDown(), AUDIO_OK);
    EXPECT_EQ(pOther->DoWork(), AUDIO_NOT_INITIALIZED);
    // Shutting down is final. A second Initialize does not revive the engine, and the object can
    // then only be released.
    EXPECT_EQ(pOther->Initialize(&params), AUDIO_NOT_INITIALIZED);
    EXPECT_EQ(pOther->Release(), 0u);

    HeadlessAudioConfig config;
    // The fault is a count of calls to fail, so 1 spoils a single creation.
    config.uFailEngineCreates = 1;
    SetHeadlessAudioConfig(config);
    EXPECT_EQ(CreateAudioEngine(0, &pOther), AUDIO_FAIL);
    // pOther still held the released engine's address, so this shows that a failed creation clears
    // the out pointer.
    EXPECT_EQ(pOther, nullptr);
    EXPECT_EQ(CreateAudioEngine(1, &pOther), AUDIO_INVALID_ARG);

    // A mix the backend cannot render refuses initialisation.
    config = HeadlessAudioConfig();
    // Three channels against a mask of two speakers: the count and the mask disagree. Creation
    // still succeeds, because the mix is judged in Initialize.
    config.mixFormat = {3, SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT, 48000};
    SetHeadlessAudioConfig(config);
    ASSERT_EQ(CreateAudioEngine(0, &pOther), AUDIO_OK);
    EXPECT_EQ(pOther->Initialize(&params), AUDIO_FAIL);
    // A failed Initialize does not free the engine; the caller still owns it and must release it.
    pOther->Release();
}

TEST_F(AudioEngineTest, CategoriesAndVariables)
{
    EXPECT_EQ(m_pEngine->GetCategory("Voice07"), 7);
    EXPECT_EQ(m_pEngine->GetCategory("nope"), AUDIO_INVALID_INDEX);
    // The standard settings have 20 categories, 0 to 19, so 20 is the first index past the end.
    EXPECT_EQ(m_pEngine->SetVolume(20, 1.0f), AUDIO_INVALID_ARG);
    EXPECT_EQ(m_pEngine->SetVolume(0, NAN), AUDIO_INVALID_ARG);
    EXPECT_EQ(m_pEngine->SetVolume(0, 0.5f), AUDIO_OK);
    EXPECT_EQ(m_pView->GetCategoryVolume(0), 0.5f);

    const u16 uSpeed = m_pEngine->GetGlobalVariableIndex("SpeedOfSound");
    ASSERT_NE(uSpeed, AUDIO_INVALID_INDEX);
    f32 f = 0.0f;
    EXPECT_EQ(m_pEngine->GetGlobalVariable(uSpeed, &f), AUDIO_OK);
    EXPECT_EQ(f, 343.5f);
    // Cue variables are looked up through the cue, as done below; the engine's lookup finds global
    // ones only.
    EXPECT_EQ(m_pEngine->GetGlobalVariableIndex("Volume"), AUDIO_INVALID_INDEX) << "a cue variable";

    MakeBanks({{1, 1000, 1000, 0}});
    AudioCue* pCue = nullptr;
    ASSERT_EQ(m_pSound->Play(0, 0, 0, &pCue), AUDIO_OK);
    const u16 uVolume = pCue->GetVariableIndex("Volume");
    EXPECT_EQ(pCue->SetVariable(uVolume, 250.0f), AUDIO_OK);
    EXPECT_EQ(pCue->GetVariable(uVolume, &f), AUDIO_OK);
    EXPECT_EQ(f, 100.0f) << "clamped to the range";
    // NaN cannot be clamped, so it is refused, whereas 250 above was accepted and held at 100.
    EXPECT_EQ(pCue->SetVariable(uVolume, NAN), AUDIO_INVALID_ARG);
    EXPECT_EQ(pCue->SetVariable(40, 1.0f), AUDIO_INVALID_ARG);
    // At 50 the curve gives a gain of about 0.5. The parent category "Global" was set to 0.5
    // above, so the cue ends at 0.5 * 0.5 = 0.25.
    pCue->SetVariable(uVolume, 50.0f);
    // Category 3 ("Music") under "Global" (0.5), cue volume 1, "Volume" 50.
    // Volume bytes and the curve's points hold gains to within a few hundredths.
    EXPECT_NEAR(Info(pCue).fGain, 0.25f, 0.005f);
}

// At 1000 Hz a frame lasts one millisecond, so microseconds divided by 1000 give the position
// directly. The four waves are a plain one, one with two extra passes, an endless one and one
// without frames.
TEST_F(AudioEngineTest, CuesPlayForTheirLengthOnTheClock)
{
    MakeBanks({{2, 1000, 500, 0}, {1, 1000, 100, 2}, {1, 1000, 100, AUDIO_LOOP_FOREVER}, {1, 1000, 0, 0}});
    AudioCue* pCue = nullptr;
    ASSERT_EQ(m_pSound->Play(0, 0, 0, &pCue), AUDIO_OK);
    EXPECT_EQ(State(pCue), u32(CUE_STATE_PLAYING));
    AudioCueInstanceProperties props;
    EXPECT_EQ(pCue->GetInstanceProperties(&props), AUDIO_OK);
    EXPECT_EQ(props.uFirstTrackChannels, 2u);
    Step(250000);
    EXPECT_EQ(Info(pCue).uPosition, 250u);
    EXPECT_EQ(Info(pCue).uLength, 500u);
    // 250 + 249 = 499 frames, one short of the end, so the cue must still play; the next
    // millisecond reaches 500 and stops it.
    Step(249000);
    EXPECT_EQ(State(pCue), u32(CUE_STATE_PLAYING));
    Step(1000);
    EXPECT_EQ(State(pCue), u32(CUE_STATE_STOPPED));
    EXPECT_EQ(Info(pCue).uPosition, 500u);
    // A stopped cue cannot be started again or paused. It is spent, and the caller destroys it and
    // asks the bank for a new one.
    EXPECT_EQ(pCue->Play(), AUDIO_INVALID_STATE);
    EXPECT_EQ(pCue->Pause(true), AUDIO_INVALID_STATE);
    EXPECT_EQ(pCue->Destroy(), AUDIO_OK);

    // Two extra passes, then the end.
    AudioCue* pLoop = nullptr;
    ASSERT_EQ(m_pSound->Play(1, 0, 0, &pLoop), AUDIO_OK);
    // 250 frames over a 100-frame wave are two full passes and 50 frames of the third. uPlays
    // counts the pass in progress, hence 3.
    Step(250000);
    EXPECT_EQ(Info(pLoop).uPlays, 3u);
    EXPECT_EQ(Info(pLoop).uPosition, 50u);
    Step(50000);
    EXPECT_EQ(State(pLoop), u32(CUE_STATE_STOPPED));

    // For ever, through a long step; an empty wave ends at once.
    AudioCue* pForever = nullptr;
    AudioCue* pEmpty = nullptr;
    ASSERT_EQ(m_pSound->Play(2, 0, 0, &pForever), AUDIO_OK);
    ASSERT_EQ(m_pSound->Play(3, 0, 0, &pEmpty), AUDIO_OK);
    // The product is worked out in 32 bits before it becomes u64: 3,600,000,000 still fits, but
    // 4295 seconds would wrap. In an hour 3,600,000 frames pass, or 36,000 full passes, and the
    // one beginning makes 36,001.
    Step(3600u * 1000000u);
    EXPECT_EQ(State(pForever), u32(CUE_STATE_PLAYING));
    EXPECT_EQ(Info(pForever).uPlays, 36001u);
    EXPECT_EQ(State(pEmpty), u32(CUE_STATE_STOPPED));

    // A time offset starts into the wave.
    AudioCue* pOffset = nullptr;
    ASSERT_EQ(m_pSound->Play(0, 0, 200, &pOffset), AUDIO_OK);
    EXPECT_EQ(Info(pOffset).uPosition, 200u);
    // Stopped cues count until they are destroyed: pLoop, pForever, pEmpty and pOffset remain,
    // while pCue was destroyed above.
    EXPECT_EQ(m_pView->GetStats().uCues, 4u);
}

// Follows one cue through its states. Its position moves only while it plays, so the 500 ms spent
// paused are not made up afterwards: 100 frames before the pause and 50 after it give 150.
TEST_F(AudioEngineTest, PrepareStopAndPause)
{
    MakeBanks({{1, 1000, 1000, 0}});
    AudioCue* pCue = nullptr;
    ASSERT_EQ(m_pSound->Prepare(0, 0, 0, &pCue), AUDIO_OK);
    EXPECT_EQ(State(pCue), u32(CUE_STATE_PREPARED));
    Step(100000);
    EXPECT_EQ(Info(pCue).uPosition, 0u);
    EXPECT_EQ(pCue->Pause(true), AUDIO_OK);
    // Paused is a bit added to the prepared state. For a cue that was already playing it takes the
    // place of the playing bit, as the later check for CUE_STATE_PAUSED alone shows.
    EXPECT_EQ(State(pCue), u32(CUE_STATE_PREPARED | CUE_STATE_PAUSED));
    EXPECT_EQ(pCue->Pause(false), AUDIO_OK);
    EXPECT_EQ(pCue->Play(), AUDIO_OK);
    Step(100000);
    EXPECT_EQ(Info(pCue).uPosition, 100u);
    EXPECT_EQ(pCue->Pause(true), AUDIO_OK);
    EXPECT_EQ(State(pCue), u32(CUE_STATE_PAUSED));
    Step(500000);
    EXPECT_EQ(Info(pCue).uPosition, 100u);
    EXPECT_EQ(pCue->Pause(false), AUDIO_OK);
    Step(50000);
    EXPECT_EQ(Info(pCue).uPosition, 150u);
    // Stopping with release takes one more DoWork.
    EXPECT_EQ(pCue->Stop(AUDIO_STOP_RELEASE), AUDIO_OK);
    EXPECT_EQ(State(pCue), u32(CUE_STATE_STOPPING));
    // A cue on its way out can no longer be paused, or it could hang in the stopping state.
    EXPECT_EQ(pCue->Pause(true), AUDIO_INVALID_STATE);
    Step(1000);
    EXPECT_EQ(State(pCue), u32(CUE_STATE_STOPPED));
    // Stopping a stopped cue does no harm, so callers need not ask for its state first. An unknown
    // stop flag is still refused, whatever the state.
    EXPECT_EQ(pCue->Stop(AUDIO_STOP_IMMEDIATE), AUDIO_OK);
    EXPECT_EQ(pCue->Stop(7), AUDIO_INVALID_ARG);
}

TEST_F(AudioEngineTest, BanksOwnTheirCues)
{
    MakeBanks({{1, 1000, 1000, 0}, {1, 1000, 1000, 0}});
    AudioCue* a = nullptr;
    AudioCue* b = nullptr;
    // One cue plays and the other is only prepared, so the wave bank's destruction is checked on
    // both.
    ASSERT_EQ(m_pSound->Play(0, 0, 0, &a), AUDIO_OK);
    ASSERT_EQ(m_pSound->Prepare(1, 0, 0, &b), AUDIO_OK);
    // The bank has cues 0 and 1. The test hands over &a again and goes on using a, so it depends
    // on a refused index leaving the pointer alone.
    EXPECT_EQ(m_pSound->Play(2, 0, 0, &a), AUDIO_INVALID_ARG);
    EXPECT_EQ(m_pSound->GetCueIndex("cue1"), 1);
    EXPECT_EQ(m_pSound->GetCueIndex("cue9"), AUDIO_INVALID_INDEX);
    AudioCueProperties props;
    EXPECT_EQ(m_pSound->GetCueProperties(1, &props), AUDIO_OK);
    EXPECT_STREQ(props.szName, "cue1");
    EXPECT_EQ(props.uCategory, 3);

    // Destroying the wave bank stops its cues; new ones cannot start.
    EXPECT_EQ(m_pWave->Destroy(), AUDIO_OK);
    // Stopped, not destroyed: the cues belong to the sound bank, so their pointers stay usable
    // after the wave bank has gone.
    EXPECT_EQ(State(a), u32(CUE_STATE_STOPPED));
    EXPECT_EQ(State(b), u32(CUE_STATE_STOPPED));
    EXPECT_EQ(Info(a).sWaveBank, "");
    AudioCue* c = nullptr;
    EXPECT_EQ(m_pSound->Play(0, 0, 0, &c), AUDIO_WAVE_BANK_NOT_FOUND);
    EXPECT_EQ(c, nullptr);
    // Destroying the sound bank destroys its cues.
    EXPECT_EQ(m_pSound->Destroy(), AUDIO_OK);
    EXPECT_EQ(m_pView->GetStats().uCues, 0u);
    // Both cue pointers are stale now and must not be called. The view has to answer false for an
    // address it no longer lists.
    EXPECT_FALSE(m_pView->DescribeCue(a, nullptr));
}

TEST_F(AudioEngineTest, WaveBankNamesAreUniqueAndWavesMustExist)
{
    MakeBanks({{1, 1000, 1000, 0}});
    AudioWaveBank* pSecond = nullptr;
    // The same image carries the same bank name, and a name must be unique while its bank lives,
    // since cues find their wave bank by it.
    EXPECT_EQ(m_pEngine->CreateInMemoryWaveBank(m_wb.data(), u32(m_wb.size()), 0, &pSecond), AUDIO_NAME_IN_USE);
    // A cue naming a wave its bank does not have.
    CSoundBankWriter sb("SB2");
    sb.Cue("far", sb.WaveBank("WB"), 5, 0);
    const std::vector<u8> image = sb.Build();
    AudioSoundBank* pBank = nullptr;
    // The bank is accepted although "WB" has only wave 0. Wave indexes can be checked only against
    // the wave bank itself, so the error appears at Play.
    ASSERT_EQ(m_pEngine->CreateSoundBank(image.data(), u32(image.size()), 0, &pBank), AUDIO_OK);
    AudioCue* pCue = nullptr;
    EXPECT_EQ(pBank->Play(0, 0, 0, &pCue), AUDIO_INVALID_DATA);
    // A cue whose category the settings do not have.
    CSoundBankWriter sb3("SB3");
    sb3.Cue("odd", sb3.WaveBank("WB"), 0, 20);
    const std::vector<u8> image3 = sb3.Build();
    // Categories come from settings the engine already holds, so this fault is caught at creation.
    // Category 20 is one past the last.
    EXPECT_EQ(m_pEngine->CreateSoundBank(image3.data(), u32(image3.size()), 0, &pBank), AUDIO_INVALID_DATA);
}

TEST_F(AudioEngineTest, EngineCueLimitAndInjectedFaults)
{
    MakeBanks({{1, 1000, 1000, 0}});
    // Set after MakeBanks, or the fixture's own banks would use up the faults.
    HeadlessAudioConfig config;
    config.uFailCueStarts = 1;
    config.uFailSoundBanks = 1;
    config.uFailWaveBanks = 1;
    SetHeadlessAudioConfig(config);
    AudioCue* pCue = nullptr;
    EXPECT_EQ(m_pSound->Play(0, 0, 0, &pCue), AUDIO_FAIL);
    // The single fault was spent by the call before, so the same cue now starts.
    EXPECT_EQ(m_pSound->Play(0, 0, 0, &pCue), AUDIO_OK);
    AudioSoundBank* pBank = nullptr;
    EXPECT_EQ(m_pEngine->CreateSoundBank(m_sb.data(), u32(m_sb.size()), 0, &pBank), AUDIO_FAIL);
    AudioWaveBank* pWave = nullptr;
    // "WB" is already loaded, yet the result is AUDIO_FAIL and not AUDIO_NAME_IN_USE: the injected
    // fault comes before the name check.
    EXPECT_EQ(m_pEngine->CreateInMemoryWaveBank(m_wb.data(), u32(m_wb.size()), 0, &pWave), AUDIO_FAIL);

    // The limit was read at initialisation: set it before making an engine.
    config = HeadlessAudioConfig();
    config.uMaxCues = 1;
    SetHeadlessAudioConfig(config);
    AudioEngine* pSmall = nullptr;
    ASSERT_EQ(CreateAudioEngine(0, &pSmall), AUDIO_OK);
    const AudioEngineParams params = {m_settings.data(), u32(m_settings.size()), 250, 0};
    ASSERT_EQ(pSmall->Initialize(&params), AUDIO_OK);
    ASSERT_EQ(pSmall->CreateSoundBank(m_sb.data(), u32(m_sb.size()), 0, &pBank), AUDIO_OK);
    // Names are unique per engine, so a second engine may load "WB" while the fixture's engine
    // holds it.
    ASSERT_EQ(pSmall->CreateInMemoryWaveBank(m_wb.data(), u32(m_wb.size()), 0, &pWave), AUDIO_OK);
    AudioCue* a = nullptr;
    AudioCue* b = nullptr;
    // The cue started on the fixture's engine is still alive but does not count here; the limit of
    // 1 applies to pSmall alone.
    EXPECT_EQ(pBank->Play(0, 0, 0, &a), AUDIO_OK);
    EXPECT_EQ(pBank->Play(0, 0, 0, &b), AUDIO_OUT_OF_VOICES);
    // Destroying the cue frees its place at once, with no DoWork in between.
    a->Destroy();
    EXPECT_EQ(pBank->Play(0, 0, 0, &b), AUDIO_OK);
    pSmall->Release();  // shuts down with banks and cues still held
}

TEST_F(AudioEngineTest, StreamedCuesReadTheirFileAsTheyPlay)
{
    MakeBanks({{1, 1000, 1000, 0}}, true);  // 16-bit mono: 2000 bytes a second
    AudioCue* pCue = nullptr;
    ASSERT_EQ(m_pSound->Play(0, 0, 0, &pCue), AUDIO_OK);
    // Play only asks for the stream. Nothing sounds until DoWork has read the first packet.
    EXPECT_EQ(State(pCue), u32(CUE_STATE_PREPARING));
    Step(0);
    EXPECT_EQ(State(pCue), u32(CUE_STATE_PLAYING));
    const u64 uPrimed = m_pView->GetStats().uStreamedBytes;
    // The whole wave is 1000 frames of 2 bytes, which fits in one packet.
    EXPECT_EQ(uPrimed, 2000u) << "the first packet (up to 2048 bytes)";
    Step(100000);
    // 100 ms at 2000 bytes a second add 200 bytes to the count.
    EXPECT_EQ(m_pView->GetStats().uStreamedBytes, uPrimed + 200);
    EXPECT_TRUE(Info(pCue).bStreamed);

    // The file fails: the cue stops and the error is counted.
    InjectReadFault(0);
    Step(100000);
    EXPECT_EQ(State(pCue), u32(CUE_STATE_STOPPED));
    EXPECT_EQ(m_pView->GetStats().uStreamErrors, 1u);
    AudioCue* pNext = nullptr;
    // Prepare succeeds although reads still fail, because it does not read. The failure shows
    // after the next DoWork, as a stopped cue and not as an error result.
    ASSERT_EQ(m_pSound->Prepare(0, 0, 0, &pNext), AUDIO_OK);
    Step(0);
    EXPECT_EQ(State(pNext), u32(CUE_STATE_STOPPED)) << "it could not be primed";
    ClearFileFaults();
}

// Streaming banks are checked from their file before any cue uses them. Each case writes a damaged
// copy of one good image and expects no bank.
TEST_F(AudioEngineTest, StreamingImagesAreChecked)
{
    CWaveBankWriter writer("SW");
    writer.Streaming(true);
    writer.Wave(1, 16, 1000, 1000);
    const std::vector<u8> good = writer.Build();
    struct Case {
        const char* pszWhat;
        std::vector<u8> bytes;
    };
    std::vector<u8> notStreaming = good;
    notStreaming[AUDIO_WAVE_BANK_HEADER] = 0;
    std::vector<u8> misaligned = good;
    // The byte offset 100 falls on no sector boundary, where streamed data must begin. The width
    // is named so that exactly the segment's 32-bit offset is replaced.
    Put<u32>(misaligned, 12 + 4 * 8, 100);  // the wave data's segment
    std::vector<u8> manyWaves = good;
    Put<u32>(manyWaves, AUDIO_WAVE_BANK_HEADER + 4, 0xFFFF);
    const Case aCases[] = {
        {"cut short", std::vector<u8>(good.begin(), good.end() - 1)},
        {"header only", std::vector<u8>(good.begin(), good.begin() + 40)},
        {"in-memory image", notStreaming},
        {"data not on a sector", misaligned},
        {"wave table past the end", manyWaves},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pszWhat);
        WriteBytes("s.awb", c.bytes);
        File file;
        ASSERT_TRUE(file.Open(At("s.awb").c_str(), FileMode::Read));
        const AudioStreamingParams params = {&file, 0, 0, 32};
        AudioWaveBank* pBank = nullptr;
        EXPECT_EQ(m_pEngine->CreateStreamingWaveBank(&params, &pBank), AUDIO_INVALID_DATA);
        EXPECT_EQ(pBank, nullptr);
    }
    // A file that was never opened is the caller's mistake, so the result is AUDIO_INVALID_ARG,
    // unlike the damaged images above.
    File closed;
    const AudioStreamingParams none = {&closed, 0, 0, 32};
    AudioWaveBank* pBank = nullptr;
    EXPECT_EQ(m_pEngine->CreateStreamingWaveBank(&none, &pBank), AUDIO_INVALID_ARG);
    // An in-memory bank cannot be made from a streaming image.
    EXPECT_EQ(m_pEngine->CreateInMemoryWaveBank(good.data(), u32(good.size()), 0, &pBank), AUDIO_INVALID_DATA);
}

TEST_F(AudioEngineTest, MatrixMustMatchTheCueAndTheMix)
{
    MakeBanks({{2, 1000, 1000, 0}});
    AudioCue* pCue = nullptr;
    ASSERT_EQ(m_pSound->Play(0, 0, 0, &pCue), AUDIO_OK);
    // Two source channels by two output channels, each passed straight through.
    const f32 afMatrix[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_EQ(pCue->SetMatrixCoefficients(1, 2, afMatrix), AUDIO_INVALID_ARG);
    // Six outputs would need 12 coefficients and the array has 4, so the counts must be refused
    // before the matrix is read.
    EXPECT_EQ(pCue->SetMatrixCoefficients(2, 6, afMatrix), AUDIO_INVALID_ARG);
    EXPECT_EQ(pCue->SetMatrixCoefficients(2, 2, nullptr), AUDIO_INVALID_ARG);
    const f32 afBad[4] = {1.0f, NAN, 0.0f, 1.0f};
    EXPECT_EQ(pCue->SetMatrixCoefficients(2, 2, afBad), AUDIO_INVALID_ARG);
    // None of the refused calls may leave part of a matrix behind, not even the one whose first
    // coefficient was valid.
    EXPECT_TRUE(Info(pCue).matrix.empty());
    EXPECT_EQ(pCue->SetMatrixCoefficients(2, 2, afMatrix), AUDIO_OK);
    EXPECT_EQ(Info(pCue).matrix, std::vector<f32>(afMatrix, afMatrix + 4));
}
