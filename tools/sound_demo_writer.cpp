#include "tools/sound_demo_writer.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "tools/ccatwriter.h"
#include "tools/fname_list_writer.h"
#include "tools/sound_bank_writer.h"
#include "tools/text_table_writer.h"
#include "tools/voice_table_writer.h"
#include "system/name_hash.h"

namespace {

constexpr u16 kCategoryDefault = 1;
constexpr u16 kCategoryMusic = 3;
constexpr u16 kCategoryVoice = 4;
constexpr u16 kCategoryEffect = 19;

bool WriteFileBytes(const std::string& sPath, const std::vector<u8>& bytes)
{
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(sPath).parent_path(), ec);
    FILE* pFile = std::fopen(sPath.c_str(), "wb");
    if (pFile == nullptr) {
        return false;
    }
    const bool bWritten = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), pFile) == bytes.size();
    return std::fclose(pFile) == 0 && bWritten;
}

enum class DemoSound { Chimes, Voices, Music };

// A bank of short synthesised sounds: chimes a semitone apart (one per cue),
// voices (eight ADPCM lines at different pitches, cues taking them in turn)
// or music (four 2 s chord tones streamed from the bank's "AWB" file when
// awb is given).
std::vector<u8> DemoBank(const std::string& name, const std::vector<std::string>& cues, u16 uCategory,
                         DemoSound eSound, std::vector<u8>* pAwb = nullptr)
{
    CWaveBankWriter waves(name + "_W");
    u16 uWaves = 0;
    switch (eSound) {
    case DemoSound::Chimes:
        for (size_t i = 0; i < cues.size(); ++i) {
            waves.Chime(16, 22050, 22050 / 4, 523.25f * std::pow(2.0f, f32(i % 24) / 12.0f));
        }
        uWaves = u16(cues.size());
        break;
    case DemoSound::Voices:
        for (int i = 0; i < 8; ++i) waves.Voice(16000, 8000, 110.0f + 15.0f * f32(i), true);
        uWaves = 8;
        break;
    case DemoSound::Music:
        for (f32 fHz : {261.63f, 329.63f, 392.0f, 220.0f}) waves.Tone(1, 8, 8000, 16000, fHz, 0.3f);
        uWaves = 4;
        break;
    }
    CSoundBankWriter bank(name);
    const u8 uRef = bank.WaveBank(name + "_W");
    for (size_t i = 0; i < cues.size(); ++i) {
        bank.Cue(cues[i], uRef, u16(i % uWaves), uCategory);
    }
    if (pAwb != nullptr) {
        waves.Streaming(true);
        *pAwb = waves.Build();
        return BuildAcb(bank.Build(), {});
    }
    return BuildAcb(bank.Build(), waves.Build());
}

std::vector<std::string> Numbered(const char* pszPrefix, s32 iCount)
{
    std::vector<std::string> names;
    for (s32 i = 0; i < iCount; ++i) {
        names.push_back(pszPrefix + std::to_string(i));
    }
    return names;
}

}  // namespace

std::vector<std::string> DemoMusicCueNames()
{
    std::vector<std::string> names;
    for (s32 i = 0; i < 62; ++i) {
        char sz[32];
        std::snprintf(sz, sizeof(sz), "%03d_track%02d", static_cast<int>(i + 1), static_cast<int>(i));
        names.push_back(sz);
    }
    names[50] = "051_Kessenroji";
    names[51] = "052_jingle_quest_clear";
    return names;
}

bool WriteSoundDemoData(const std::string& sFolder)
{
    const std::string sSound = sFolder + "/sound/";
    const std::vector<std::string> systemCues = {
        "CANCEL", "CANCEL2", "COMPLETE", "CURSOR", "DECIDE", "ENCNT_ATTACK", "sys_love_up", "CURSOR2",
        "EQUIP", "ERROR", "IMPROPER", "MENU_CLOSE", "MENU_OPEN", "MENU_OPEN2", "SET", "WND_OPEN",
        "WND_CLOSE", "WND_PAGE", "sys_ranking", "sys_pause", "sys_gamen_seni"};
    const std::vector<std::string> actionCues = {"hit_small", "hit_large", "guard", "ev_line_00", "ev_line_01"};
    std::vector<u8> bgmAwb;
    bool bOk = WriteFileBytes(sSound + "settings.acf", CSoundSettingsWriter::Standard().BuildAcf());
    // Music streams 2 s tones from its own wave file; the rest keep short sounds inside.
    bOk = bOk && WriteFileBytes(sSound + "bgm.acb",
                                DemoBank("BGM", DemoMusicCueNames(), kCategoryMusic, DemoSound::Music, &bgmAwb));
    bOk = bOk && WriteFileBytes(sSound + "bgm.awb", bgmAwb);
    bOk = bOk && WriteFileBytes(sSound + "system.acb", DemoBank("SYSTEM", systemCues, kCategoryDefault, DemoSound::Chimes));
    bOk = bOk && WriteFileBytes(sSound + "sys_voice.acb",
                                DemoBank("SYS_VOICE", Numbered("sv", 8), kCategoryVoice, DemoSound::Voices));
    bOk = bOk && WriteFileBytes(sSound + "sys_voice_en.acb",
                                DemoBank("SYS_VOICEen", Numbered("sv", 8), kCategoryVoice, DemoSound::Voices));
    bOk = bOk && WriteFileBytes(sSound + "actse.acb", DemoBank("ACTSE", actionCues, kCategoryEffect, DemoSound::Chimes));
    bOk = bOk &&
          WriteFileBytes(sSound + "actse_en.acb", DemoBank("ACTSEen", actionCues, kCategoryEffect, DemoSound::Chimes));

    // A small voice table per language: every slot's lines 0..44 on the eight
    // system voice cues, one dialogue, two sequences, and the character keys'
    // action lines on cues 0..3 of their banks.
    CVoiceTableWriter voices;
    for (s32 iSlot = 0; iSlot < VOICE_LINE_SLOTS; ++iSlot) {
        for (s32 iLine = 0; iLine < VOICE_LINES_PER_SLOT; ++iLine) {
            voices.Line(iSlot, iLine, static_cast<s16>((iSlot + iLine) % 8));
        }
    }
    voices.Dialog(0, 1, 0, {0, 1, 2}).Sequence({3, 4}).Sequence({5});
    for (s32 i = 0; i < VOICE_ANNOUNCE_COUNT; ++i) voices.Announce(i, 6);
    for (s32 i = 0; i < VOICE_SPECIAL_COUNT; ++i) voices.Special(i, 7);
    for (s32 i = 0; i < 10; ++i) {
        char szKey[16];
        std::snprintf(szKey, sizeof(szKey), "n%02d", static_cast<int>(i));
        voices.Key(CalcNameHash(szKey), {0, 1, 2, 3}, {{1, {0}}, {6, {1, 2}}, {7, {3}}, {11, {0}}});
    }
    const std::vector<u8> voiceTable = voices.Build();
    bOk = bOk && WriteFileBytes(sSound + "voice_table.bin", voiceTable);
    bOk = bOk && WriteFileBytes(sSound + "voice_table_en.bin", voiceTable);

    // The captions ("TEXT"/"JIMAKU") come with the boot data set.
    CFnameListWriter list;
    list.Group("SOUND")
        .Entry({"ACF"}, "sound/settings.acf")
        .Entry({"BGM", "ACB"}, "sound/bgm.acb")
        .Entry({"BGM", "AWB"}, "sound/bgm.awb")
        .Entry({"SYSTEM", "ACB"}, "sound/system.acb")
        .Entry({"SYS_VOICE", "ACB"}, "sound/sys_voice.acb")
        .Entry({"SYS_VOICEen", "ACB"}, "sound/sys_voice_en.acb")
        .Entry({"SYS_VOICE", "VOICE_TABLE"}, "sound/voice_table.bin")
        .Entry({"SYS_VOICEen", "VOICE_TABLE"}, "sound/voice_table_en.bin")
        .Entry({"ACTSE", "ACB"}, "sound/actse.acb")
        .Entry({"ACTSEen", "ACB"}, "sound/actse_en.acb");
    return bOk && WriteFileBytes(sFolder + "/Fnames/sound.fnm", list.Build());
}

bool WriteStorySoundBanks(const std::string& sFolder, const std::vector<std::string>& voiceCues,
                          const std::vector<std::string>& effectCues)
{
    const std::string sSound = sFolder + "/sound/";
    bool bOk = WriteFileBytes(sSound + "advse.acb", DemoBank("ADVSE", effectCues, kCategoryEffect, DemoSound::Chimes));
    bOk = bOk && WriteFileBytes(sSound + "adv_voice.acb", DemoBank("ADV_VOICE", voiceCues, kCategoryVoice, DemoSound::Voices));
    bOk = bOk && WriteFileBytes(sSound + "adv_voice_en.acb", DemoBank("ADV_VOICEen", voiceCues, kCategoryVoice, DemoSound::Voices));
    CFnameListWriter list;
    list.Group("SOUND")
        .Entry({"ADVSE", "ACB"}, "sound/advse.acb")
        .Entry({"ADV_VOICE", "ACB"}, "sound/adv_voice.acb")
        .Entry({"ADV_VOICEen", "ACB"}, "sound/adv_voice_en.acb");
    return bOk && WriteFileBytes(sFolder + "/Fnames/advsound.fnm", list.Build());
}
