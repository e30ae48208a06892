// The game sound interface on the real loader: a data folder with a
// registry list of the "SOUND" files (settings, the four boot banks, the
// action effect banks and a character voice bank), the loader and tasks of
// the loader tests, flags with the music flags defined, and the name and
// sound-title texts. SoundFrames lets 1/60 s pass and runs SoundUpdate.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "data/chara_keys.h"
#include "data/config_data.h"
#include "data/data_links.h"
#include "data/flag_store.h"
#include "data/game_state.h"
#include "data/game_text.h"
#include "data/loader/loader_fixture.h"
#include "support/audio_headless.h"
#include "sound/bgm.h"
#include "sound/game_sound.h"
#include "sound/sound_bank.h"
#include "sound/sound_engine.h"
#include "sound/sound_voice.h"
#include "sound/stage_music.h"
#include "sound/sys_voice.h"
#include "sound/voice_data.h"
#include "system/name_hash.h"
#include "tools/flag_table_writer.h"
#include "tools/scenario_table_writer.h"
#include "tools/sound_bank_writer.h"
#include "tools/text_table_writer.h"

// startup_keys.h clashes with game_data.h on MEDAL_COUNT; only this is needed.
void InitStartupTables();

namespace soundtest {

// Quests 0..6, then the tower's last floor "floor49" as quest 7.
inline std::vector<u8> TowerQuestTable()
{
    std::vector<QuestDesc> quests;
    for (int i = 0; i < 7; ++i) {
        quests.push_back({.name = "q" + std::to_string(i)});
    }
    quests.push_back({.name = "floor49"});
    return WriteQuestTable(quests);
}

struct CueDesc {
    std::string name;
    bool bShort = false;  // a wave of 10 frames (ends within a frame) instead of 10 s
};

// An "ACB" image with the waves inside: cue i plays a 10 s wave (1000 Hz)
// or, for a short cue, a 10-frame one.
inline std::vector<u8> BankAcb(const std::string& name, const std::vector<CueDesc>& cues, u16 uCategory = 1)
{
    CWaveBankWriter waves(name + "_W");
    waves.Wave(1, 8, 1000, 10000);
    waves.Wave(1, 8, 1000, 10);
    CSoundBankWriter bank(name);
    const u8 uRef = bank.WaveBank(name + "_W");
    for (const CueDesc& cue : cues) {
        bank.Cue(cue.name, uRef, cue.bShort ? 1 : 0, uCategory);
    }
    return BuildAcb(bank.Build(), waves.Build());
}

inline std::vector<CueDesc> Cues(std::initializer_list<const char*> names)
{
    std::vector<CueDesc> cues;
    for (const char* psz : names) cues.push_back({psz});
    return cues;
}

// The music bank: 62 cues "NNN_bgmII" (NNN = index + 1) with the names the
// game knows at their places; cue 40 ends at once.
inline std::vector<CueDesc> MusicCues(u32 uCount = 62)
{
    std::vector<CueDesc> cues;
    for (u32 i = 0; i < uCount; ++i) {
        char sz[32];
        std::snprintf(sz, sizeof(sz), "%03u_bgm%02u", i + 1, i);
        cues.push_back({sz});
    }
    if (uCount > 50) cues[50].name = "051_Kessenroji";
    if (uCount > 51) cues[51].name = "052_jingle_quest_clear";
    if (uCount > 53) {
        cues[52].name = "053_jingle_stage_start";
        cues[53].name = "054_jingle_big_enemy";
    }
    if (uCount > 40) cues[40] = {"041_short", true};
    return cues;
}

// System voice lines: 0..7 long, 8..15 end at once.
inline std::vector<CueDesc> SysVoiceCues(const char* pszPrefix)
{
    std::vector<CueDesc> cues;
    for (u32 i = 0; i < 16; ++i) cues.push_back({pszPrefix + std::to_string(i), i >= 8});
    return cues;
}

class GameSoundTest : public loadertest::LoaderTest {
protected:
    void SetUp() override
    {
        LoaderTest::SetUp();
        plat::ResetHeadlessAudioConfig();
        plat::UseHeadlessAudio();
        for (s32 i = 0; i < FLAG_SCOPE_COUNT; ++i) {
            AttachFlagStore(i, nullptr);
            std::memset(GetFlagStore(i), 0, sizeof(FlagStore));
        }
        m_flags = WriteFlagTable({{FLAG_KIND_BIT, FLAG_SCOPE_SYSTEM, "bgm051"},
                                  {FLAG_KIND_BIT, FLAG_SCOPE_SYSTEM, "bgm036"},
                                  {FLAG_KIND_BIT, FLAG_SCOPE_SYSTEM, "bgm027"}});
        BindFlagTable(m_flags.data(), m_flags.size());
        SetVoiceLanguage(1);
        SetGameMode(0);
        ClearBgmName();
        ResetStageMusic();
        SoundSysSetup();
    }
    void TearDown() override
    {
        SoundSysShutdown();
        ClearVoiceTables();
        ResetStageMusic();
        ClearBgmName();
        SetStageMusicLinks(nullptr);
        SetGameMode(0);
        SetVoiceLanguage(0);
        ReleaseFlagTable();
        plat::ResetHeadlessAudioConfig();
        plat::UseHeadlessAudio(false);
        LoaderTest::TearDown();
    }

    // The "SOUND" files and their registry list, with a music bank of
    // uMusicCues cues.
    void WriteSoundData(u32 uMusicCues = 62)
    {
        WriteFile("sound/settings.acf", CSoundSettingsWriter::Standard().BuildAcf());
        WriteFile("sound/bgm.acb", BankAcb("BGM", MusicCues(uMusicCues), 3));
        WriteFile("sound/system.acb", BankAcb("SYSTEM", Cues({"DECIDE", "CURSOR", "CANCEL", "ERROR"})));
        WriteFile("sound/sys_voice.acb", BankAcb("SYS_VOICE", SysVoiceCues("v"), 4));
        WriteFile("sound/sys_voice_en.acb", BankAcb("SYS_VOICEen", SysVoiceCues("e"), 4));
        WriteFile("sound/actse.acb", BankAcb("ACTSE", {{"hit"}, {"line_a"}, {"line_b", true}, {"item_get_medal"},
                                                       {"item_get_ripo"}, {"item_get_key"}}));
        WriteFile("sound/actse_en.acb", BankAcb("ACTSEen", {{"hit"}, {"line_a"}}));
        WriteFile("sound/n03.acb", BankAcb("n03", Cues({"n03_attack", "n03_1", "n03_2", "n03_3", "n03_4", "n03_5", "n03_6", "n03_7"}), 4));
        CFnameListWriter w;
        w.Group("SOUND")
            .Entry({"ACF"}, "sound/settings.acf")
            .Entry({"BGM", "ACB"}, "sound/bgm.acb")
            .Entry({"SYSTEM", "ACB"}, "sound/system.acb")
            .Entry({"SYS_VOICE", "ACB"}, "sound/sys_voice.acb")
            .Entry({"SYS_VOICEen", "ACB"}, "sound/sys_voice_en.acb")
            .Entry({"ACTSE", "ACB"}, "sound/actse.acb")
            .Entry({"ACTSEen", "ACB"}, "sound/actse_en.acb")
            .Entry({"n03", "ACB"}, "sound/n03.acb");
        AddList("sound.fnm", w);
    }

    void LoadAll()
    {
        FramesUntil([] { return IsLoadFinished(); });
    }

    // The boot order: settings, start, the four banks, bind and create.
    void Boot(u32 uMusicCues = 62)
    {
        WriteSoundData(uMusicCues);
        BootWritten();
    }

    // The same boot over whatever sound data the test has written.
    void BootWritten()
    {
        ASSERT_TRUE(RequestSoundSettings(m_pLoader));
        LoadAll();
        ASSERT_TRUE(SoundSysStart());
        ASSERT_EQ(RequestBootSoundBanks(m_pLoader), 4);
        LoadAll();
        ASSERT_EQ(CreateBootSoundBanks(), 4);
    }

    void SoundFrames(s32 n = 1)
    {
        for (s32 i = 0; i < n; ++i) {
            m_Clock.Advance(16667);
            SoundUpdate();
        }
    }

    // Cue id of a "BGM" cue by index.
    static s32 BgmCue(s32 iIndex) { return MakeSoundCueId(0, iIndex); }

    std::vector<u8> m_flags;
};

}  // namespace soundtest
