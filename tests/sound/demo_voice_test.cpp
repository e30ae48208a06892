// The demo story's voice lines as a person hears them: each talk line's
// voice lasts about as long as its text takes to say and is loud enough to
// be heard over the music; the gasp without a line stays short. The music
// leaves room for a line over it: together they stay under full scale.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/audio_format.h"
#include "system/files/temp_folder.h"
#include "tools/script_pack_writer.h"
#include "tools/sound_bank_writer.h"
#include "tools/sound_demo_writer.h"

namespace {

// One wave as heard: its length and its level.
struct HeardWave {
    bool bFound = false;
    f32 fSeconds = 0.0f;
    f32 fPeakDb = -200.0f;
    f32 fRmsDb = -200.0f;  // over the whole wave
};

f32 Db(f32 fValue) { return fValue > 0.0f ? 20.0f * std::log10(fValue) : -200.0f; }

// A wave's length and level, read as 16-bit mono PCM; any other format
// reads as not found.
HeardWave HearWave(const plat::AudioWaveRecord& w, const u8* pImage)
{
    HeardWave heard;
    if (w.uFormat != plat::WAVE_FORMAT_PCM || w.uBitsPerSample != 16 || w.uChannels != 1 || w.uSampleRate == 0) {
        return heard;
    }
    const u64 uFrames = w.Frames();
    f64 fSum = 0.0;
    f32 fPeak = 0.0f;
    for (u64 i = 0; i < uFrames; ++i) {
        s16 nSample = 0;
        std::memcpy(&nSample, pImage + w.uDataOffset + 2 * i, 2);
        const f32 v = f32(nSample) / 32768.0f;
        fSum += f64(v) * v;
        fPeak = std::max(fPeak, std::fabs(v));
    }
    heard.bFound = true;
    heard.fSeconds = f32(uFrames) / f32(w.uSampleRate);
    heard.fPeakDb = Db(fPeak);
    heard.fRmsDb = uFrames > 0 ? Db(f32(std::sqrt(fSum / f64(uFrames)))) : -200.0f;
    return heard;
}

class DemoVoiceTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        ASSERT_TRUE(WriteStorySoundBanks(m_sRoot, DemoStoryVoiceCues(), DemoStoryVoiceSeconds(), DemoStoryEffectCues()));
        std::ifstream f(m_sRoot + "/sound/adv_voice.acb", std::ios::binary);
        m_acb.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
        ASSERT_GE(m_acb.size(), 16u);
        u32 auHeader[4] = {};
        std::memcpy(auHeader, m_acb.data(), sizeof(auHeader));
        ASSERT_LE(u64(auHeader[0]) + auHeader[1], m_acb.size());
        ASSERT_LE(u64(auHeader[2]) + auHeader[3], m_acb.size());
        m_settingsImage = CSoundSettingsWriter::Standard().BuildImage();
        ASSERT_EQ(plat::ParseAudioSettings(ByteView(m_settingsImage.data(), m_settingsImage.size()), &m_settings),
                  plat::AUDIO_OK);
        ASSERT_EQ(plat::ParseSoundBank(ByteView(m_acb.data() + auHeader[0], auHeader[1]), m_settings, &m_bank),
                  plat::AUDIO_OK);
        m_pWaves = m_acb.data() + auHeader[2];
        ASSERT_EQ(plat::ParseWaveBank(ByteView(m_pWaves, auHeader[3]), true, auHeader[3], &m_waveBank), plat::AUDIO_OK);
    }

    // The cue records of an "ACB" file the demo writers left in the folder.
    void ReadBank(const std::string& sFile, plat::AudioSoundBankView* pBank) const
    {
        std::ifstream f(m_sRoot + sFile, std::ios::binary);
        const std::vector<u8> acb{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
        ASSERT_GE(acb.size(), 16u) << sFile;
        u32 auHeader[4] = {};
        std::memcpy(auHeader, acb.data(), sizeof(auHeader));
        ASSERT_LE(u64(auHeader[0]) + auHeader[1], acb.size());
        ASSERT_EQ(plat::ParseSoundBank(ByteView(acb.data() + auHeader[0], auHeader[1]), m_settings, pBank),
                  plat::AUDIO_OK);
    }

    HeardWave Hear(const std::string& sCue) const
    {
        for (const plat::AudioCueRecord& cue : m_bank.cues) {
            if (cue.name != sCue || cue.variations.empty()) continue;
            const u16 uWave = cue.variations[0].uWaveIndex;
            if (uWave >= m_waveBank.waves.size()) return {};
            return HearWave(m_waveBank.waves[uWave], m_pWaves);
        }
        return {};
    }
    // The loudest of the story's talk lines.
    f32 LoudestLineDb() const
    {
        f32 fLoudest = -200.0f;
        for (const plat::AudioWaveRecord& w : m_waveBank.waves) fLoudest = std::max(fLoudest, HearWave(w, m_pWaves).fPeakDb);
        return fLoudest;
    }

    std::vector<u8> m_acb;
    std::vector<u8> m_settingsImage;
    plat::AudioSettingsView m_settings;
    plat::AudioSoundBankView m_bank;
    plat::AudioWaveBankView m_waveBank;
    const u8* m_pWaves = nullptr;
};

}  // namespace

TEST_F(DemoVoiceTest, EachLineSpeaksAboutAsLongAsItsTextAndIsHeardOverTheMusic)
{
    // Talk runs at 10 to 20 letters a second: a line lasts at least its
    // letters / 20 and at most its letters / 10 and a second.
    struct Case {
        const char* pszCue;
        const char* pszText;
    };
    const Case kLines[] = {
        {"mia_000", "Welcome to the village, traveller."},
        {"mia_003", "Come inside before the rain starts."},
        {"mia_005", "Follow the road over the green hills to reach the town."},
        {"mia_009", "Thunder! A storm is coming in from the hills."},
        // The epilogue's and the news' lines come after the opening's.
        {"lina_001", "The harvest festival is tonight. You will come, won't you?"},
        {"news_002", "The elder hopes Aster will clear the quarry of beasts."},
    };
    for (const Case& c : kLines) {
        SCOPED_TRACE(c.pszCue);
        const HeardWave heard = Hear(c.pszCue);
        ASSERT_TRUE(heard.bFound) << "a 16-bit line of its own";
        const f32 fLetters = f32(std::strlen(c.pszText));
        EXPECT_GE(heard.fSeconds, fLetters / 20.0f);
        EXPECT_LE(heard.fSeconds, fLetters / 10.0f + 1.0f);
        // The music peaks at about -11 dB (about -22 dB RMS): a line peaks
        // well above it and its speech, pauses included, is not under it.
        EXPECT_GE(heard.fPeakDb, -6.0f);
        EXPECT_LE(heard.fPeakDb, 0.0f);
        EXPECT_GE(heard.fRmsDb, -22.0f);
    }
    const HeardWave gasp = Hear("mia_gasp");
    ASSERT_TRUE(gasp.bFound);
    EXPECT_GT(gasp.fSeconds, 0.2f);
    EXPECT_LT(gasp.fSeconds, 1.0f) << "a gasp, not a line";
    EXPECT_GE(gasp.fPeakDb, -6.0f);
}

// Every tune of the demo's music bank peaks at about -11 dB, so that with
// the loudest talk line over it (-3 dB at most) the sum stays under full
// scale: 10^(-11/20) + 10^(-3/20) = 0.28 + 0.71 < 1.
TEST_F(DemoVoiceTest, TheMusicLeavesRoomForALineOverIt)
{
    ASSERT_TRUE(WriteSoundDemoData(m_sRoot));
    const std::vector<u8> acb = ReadBytes("sound/bgm.acb");
    const std::vector<u8> awb = ReadBytes("sound/bgm.awb");
    ASSERT_GE(acb.size(), 16u);
    u32 auHeader[4] = {};
    std::memcpy(auHeader, acb.data(), sizeof(auHeader));
    ASSERT_LE(u64(auHeader[0]) + auHeader[1], acb.size());
    plat::AudioSoundBankView bank;
    ASSERT_EQ(plat::ParseSoundBank(ByteView(acb.data() + auHeader[0], auHeader[1]), m_settings, &bank), plat::AUDIO_OK);
    plat::AudioWaveBankView waves;
    ASSERT_EQ(plat::ParseWaveBank(ByteView(awb.data(), awb.size()), false, awb.size(), &waves), plat::AUDIO_OK);

    const f32 fLine = LoudestLineDb();
    EXPECT_LE(fLine, -2.9f) << "a talk line peaks at about -3 dB";
    ASSERT_FALSE(bank.cues.empty());
    f32 fLoudest = -200.0f;
    for (const plat::AudioCueRecord& cue : bank.cues) {
        SCOPED_TRACE(cue.name);
        ASSERT_FALSE(cue.variations.empty());
        ASSERT_LT(cue.variations[0].uWaveIndex, waves.waves.size());
        const HeardWave tune = HearWave(waves.waves[cue.variations[0].uWaveIndex], awb.data());
        ASSERT_TRUE(tune.bFound) << "16-bit music";
        EXPECT_GE(tune.fPeakDb, -12.0f) << "heard";
        EXPECT_LE(tune.fPeakDb, -10.5f);
        fLoudest = std::max(fLoudest, tune.fPeakDb);
    }
    EXPECT_LT(std::pow(10.0f, fLoudest / 20.0f) + std::pow(10.0f, fLine / 20.0f), 1.0f)
        << "the loudest tune with the loudest line under full scale";
}

// The sound-effect volume of the settings drives category 19: the menus'
// system sounds (the cursor, decide and cancel chimes) are sound effects a
// player turns down with it, as are the action effects.
TEST_F(DemoVoiceTest, SystemAndActionEffectsFollowTheSoundEffectVolume)
{
    ASSERT_TRUE(WriteSoundDemoData(m_sRoot));
    for (const char* pszFile : {"/sound/system.acb", "/sound/advse.acb"}) {
        SCOPED_TRACE(pszFile);
        plat::AudioSoundBankView bank;
        ASSERT_NO_FATAL_FAILURE(ReadBank(pszFile, &bank));
        ASSERT_FALSE(bank.cues.empty());
        for (const plat::AudioCueRecord& cue : bank.cues) {
            for (const plat::AudioCueVariation& v : cue.variations) {
                EXPECT_EQ(v.uCategory, 19) << cue.name;
            }
        }
    }
}

// A character's voice switch mutes its category (5 + the character, Mia is
// character 1; everyone else shares the first of 15..18): a character's
// story lines and battle calls play there, so switching Mia off silences
// both, and a speaker who is none of the ten falls under the others' row.
TEST_F(DemoVoiceTest, VoicesPlayInTheirSpeakersSwitchCategory)
{
    const auto categoryOf = [](const plat::AudioSoundBankView& bank, const char* pszCue) -> s32 {
        for (const plat::AudioCueRecord& cue : bank.cues) {
            if (cue.name == pszCue && !cue.variations.empty()) return cue.variations[0].uCategory;
        }
        return -1;
    };
    EXPECT_EQ(categoryOf(m_bank, "mia_000"), 6);
    EXPECT_EQ(categoryOf(m_bank, "mia_gasp"), 6);
    EXPECT_EQ(categoryOf(m_bank, "lina_001"), 15);

    ASSERT_TRUE(WriteSoundDemoData(m_sRoot));
    plat::AudioSoundBankView chara;
    ASSERT_NO_FATAL_FAILURE(ReadBank("/sound/voice_n01.acb", &chara));
    EXPECT_EQ(categoryOf(chara, "act0"), 6) << "Mia's battle calls";
}
