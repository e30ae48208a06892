// Our readers of the audio images against the engine library's own parser:
// for images the writers make, both must find the same cues, names,
// variation counts and waves.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/audio_format.h"
#include "tools/sound_bank_writer.h"

// After our headers: the library's header defines speaker names as macros.
#include <FACT.h>

using namespace plat;

// Builds one wave bank and one sound bank, reads them with our parsers and with the engine
// library, and compares the results item by item. The images are made to cover several formats,
// channel counts, loops and variations, so a misread field shows up as a difference. Counts are
// compared first, because the loops use one index on both sides.
TEST(ReaderAgreement, SoundAndWaveBanksReadAlikeByBothParsers)
{
    CWaveBankWriter waves("AGREE_W");
    waves.Tone(2, 16, 22050, 2205, 440.0f);
    waves.Tone(1, 8, 8000, 800, 300.0f);
    waves.AdpcmTone(1, 16000, 1000, 500.0f);
    waves.AdpcmTone(2, 11025, 300, 700.0f);
    waves.Voice(16000, 1600, 120.0f, false);
    CSoundBankWriter cues("AGREE");
    const u8 uRef = cues.WaveBank("AGREE_W");
    // No bank of this name is built: a reference has only to be readable, as nothing is played.
    const u8 uOther = cues.WaveBank("OTHER_W");
    cues.Cue("first", uRef, 0, 3);
    cues.Variations("several", {{uRef, 1}, {uRef, 2}, {uOther, 0}}, 19, 2, 0.5f);
    cues.Cue("looping", uRef, 3, 4, AUDIO_LOOP_FOREVER);
    cues.Cue("last", uRef, 4, 0, 0, 0.0f);
    const std::vector<u8> sb = cues.Build();
    const std::vector<u8> wb = waves.Build();

    const std::vector<u8> settingsImage = CSoundSettingsWriter::Standard().BuildImage();
    AudioSettingsView settings;
    ASSERT_EQ(ParseAudioSettings(ByteView(settingsImage.data(), settingsImage.size()), &settings), AUDIO_OK);
    AudioSoundBankView sbView;
    ASSERT_EQ(ParseSoundBank(ByteView(sb.data(), sb.size()), settings, &sbView), AUDIO_OK);
    AudioWaveBankView wbView;
    ASSERT_EQ(ParseWaveBank(ByteView(wb.data(), wb.size()), true, wb.size(), &wbView), AUDIO_OK);

    // The library's parsers need an engine but no device.
    FACTAudioEngine* pEngine = nullptr;
    // The engine is created but never initialised, which is enough for the library to parse banks.
    ASSERT_EQ(FACTCreateEngine(0, &pEngine), 0u);
    FACTSoundBank* pSound = nullptr;
    FACTWaveBank* pWaves = nullptr;
    ASSERT_EQ(FACTAudioEngine_CreateSoundBank(pEngine, sb.data(), u32(sb.size()), 0, 0, &pSound), 0u);
    ASSERT_EQ(FACTAudioEngine_CreateInMemoryWaveBank(pEngine, wb.data(), u32(wb.size()), 0, 0, &pWaves), 0u);

    uint16_t uCues = 0;
    ASSERT_EQ(FACTSoundBank_GetNumCues(pSound, &uCues), 0u);
    // An ASSERT, so that a differing count ends the test before the loop asks our view for a cue
    // it does not have.
    ASSERT_EQ(uCues, sbView.uCueCount);
    for (u16 i = 0; i < uCues; ++i) {
        SCOPED_TRACE(sbView.Cue(i).name);
        EXPECT_EQ(FACTSoundBank_GetCueIndex(pSound, sbView.Cue(i).name.c_str()), i);
        FACTCueProperties props;
        // Cleared first, so that a field the library leaves unset compares as zero and not as
        // leftover memory.
        std::memset(&props, 0, sizeof(props));
        ASSERT_EQ(FACTSoundBank_GetCueProperties(pSound, i, &props), 0u);
        EXPECT_STREQ(props.friendlyName, sbView.Cue(i).name.c_str());
        // The library counts a cue of one sound as no variation table.
        const size_t uVariations = sbView.Cue(i).variations.size();
        // For example "several" has three variations and gives 3, while "first" has one and gives
        // 0.
        EXPECT_EQ(props.numVariations, uVariations == 1 ? 0u : uVariations);
    }
    EXPECT_EQ(FACTSoundBank_GetCueIndex(pSound, "none"), FACTINDEX_INVALID);
    // Checks our reader alone: the third variation must keep its own bank reference and not take
    // that of the first two.
    EXPECT_EQ(sbView.Cue(1).variations[2].uWaveBank, uOther);
    EXPECT_EQ(sbView.Cue(2).variations[0].uLoopCount, AUDIO_LOOP_FOREVER);

    uint16_t uWaves = 0;
    ASSERT_EQ(FACTWaveBank_GetNumWaves(pWaves, &uWaves), 0u);
    ASSERT_EQ(uWaves, wbView.uWaveCount);
    for (u16 i = 0; i < uWaves; ++i) {
        SCOPED_TRACE(i);
        FACTWaveProperties props;
        std::memset(&props, 0, sizeof(props));
        ASSERT_EQ(FACTWaveBank_GetWaveProperties(pWaves, i, &props), 0u);
        const AudioWaveRecord& w = wbView.Wave(i);
        EXPECT_EQ(props.format.wFormatTag, w.uFormat);
        EXPECT_EQ(props.format.nChannels, w.uChannels);
        EXPECT_EQ(props.format.nSamplesPerSec, w.uSampleRate);
        // Compared with our reader's count and not with the frames asked of the writer, since a
        // last ADPCM block can make a wave longer.
        EXPECT_EQ(props.durationInSamples, w.Frames());
    }
    // The banks belong to the engine, so they are destroyed before it is released.
    FACTSoundBank_Destroy(pSound);
    FACTWaveBank_Destroy(pWaves);
    FACTAudioEngine_Release(pEngine);
}
