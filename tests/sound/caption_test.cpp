// Voice captions: the widget's frames against its voice, the subtitle table
// read through the pack reader and the action effect bank, and damaged items.
#include "game_sound_fixture.h"
#include "data/subtitle_table.h"
#include "sound/se_slots.h"
#include "sound/sound_bank.h"
#include "sound/sys_voice.h"
#include "sound/voice_caption.h"
#include "sound/voice_data.h"
#include "system/voice_key_table.h"
#include "tools/ccatwriter.h"
#include "tools/demo_fight_ids.h"
#include "tools/sound_demo_writer.h"

using namespace soundtest;

namespace {

// Holds one caption widget and one subtitle pack on top of the booted game sound. Tests boot the
// action bank first, then build a pack, then look captions up by the cue ids of that bank.
class CaptionTest : public GameSoundTest {
protected:
    void SetUp() override
    {
        GameSoundTest::SetUp();
        // The subtitle code reaches the sound side through these links, so they are set before a
        // test builds or looks up a caption.
        SetSubtitleLinks(&GetSoundSubtitleLinks());
        ClearCaption(&m_caption);
    }
    void TearDown() override
    {
        // The subtitles go first, while the links and the pack's bytes still exist. The links
        // follow, and the sound system shuts down last.
        ClearSubtitles();
        SetSubtitleLinks(nullptr);
        GameSoundTest::TearDown();
    }
    // Boots and creates the action effect bank of the language (slot 4).
    void BootWithActionBank()
    {
        Boot();
        // Requesting, loading and creating must run in this order, and both request and creation
        // answer with the slot, 4. A failed ASSERT leaves only this helper: the calling test goes
        // on.
        ASSERT_EQ(RequestSoundBank(m_pLoader, GetActSeBankName(), nullptr), 4);
        LoadAll();
        ASSERT_EQ(CreateSoundBank(GetActSeBankName()), 4);
    }
    // A subtitle pack of the sections given, as section 0 items.
    void BuildPack(const std::vector<std::vector<u8>>& sections)
    {
        CCatWriter w;
        for (size_t i = 0; i < sections.size(); ++i) {
            // The position in the list becomes the section number that FindCaption and
            // ShowVoiceCaption take.
            w.File(CAT_SECTION_MODEL, "JIMAKU" + std::to_string(i), sections[i]);
        }
        m_pack = w.Build();
        // BuildSubtitles gets a view and not the vector, so the bytes live in a member that lasts
        // as long as the test.
        BuildSubtitles(ByteView(m_pack.data(), m_pack.size()));
    }
    // The id comes from the action bank of the current voice language, so it has to be asked for
    // again after a language change.
    s32 Cue(const char* pszName) { return GetBankCueId(GetActSeBankName(), pszName); }

    VoiceCaption m_caption{};
    std::vector<u8> m_pack;
};

}  // namespace

TEST_F(CaptionTest, ShownWhileTheVoiceSoundsAndTwoUpdatesAfter)
{
    BootWithActionBank();
    BuildPack({WriteSubtitleSection({{"line_a", "Hello"}, {"hit", ""}})});
    // An idle widget answers -1 to both calls. A waiting one answers 1 to the update and 0 to the
    // draw, as checked below.
    EXPECT_EQ(UpdateCaption(&m_caption), -1);
    EXPECT_EQ(DrawCaption(&m_caption), -1);
    // The caption is tied to a cue id and not to a voice, which is why it can be shown before the
    // voice is played.
    ASSERT_TRUE(ShowVoiceCaption(&m_caption, 0, Cue("line_a"), 416.0f, true));
    EXPECT_EQ(UpdateCaption(&m_caption), 1);
    EXPECT_EQ(m_caption.nState, CAPTION_WAITING) << "the voice has not started";
    EXPECT_EQ(DrawCaption(&m_caption), 0);

    const s32 iVoice = PlayVoice("ACTSE", "line_a", nullptr);
    ASSERT_GE(iVoice, 0);
    SoundFrames(1);
    // Drawn from the update that finds the voice sounding.
    std::vector<bool> drawn;
    for (s32 i = 0; i < 2; ++i) {
        UpdateCaption(&m_caption);
        drawn.push_back(DrawCaption(&m_caption) == 1);
    }
    StopSoundCue(Cue("line_a"), 0);
    SoundFrames(1);
    // Updates 1 and 2 found the voice sounding. Updates 3 and 4 find it silent and still draw,
    // update 5 ends the caption and update 6 changes nothing more.
    for (s32 i = 0; i < 4; ++i) {
        UpdateCaption(&m_caption);
        drawn.push_back(DrawCaption(&m_caption) == 1);
    }
    EXPECT_EQ(drawn, (std::vector<bool>{true, true, true, true, false, false}))
        << "silent on update 3: still drawn then and on the next, gone from the third";
    EXPECT_EQ(m_caption.nState, CAPTION_DONE);
    // A finished widget answers -1, just as an idle one does.
    EXPECT_EQ(UpdateCaption(&m_caption), -1);
}

TEST_F(CaptionTest, NoTextLeavesTheWidgetAsItWas)
{
    BootWithActionBank();
    BuildPack({WriteSubtitleSection({{"line_a", "First"}, {"line_a", "Second"}, {"hit", ""}, {"", "nameless"}})});
    EXPECT_STREQ(FindCaption(0, Cue("line_a")), "First") << "two entries naming one cue: the first";
    ASSERT_TRUE(ShowVoiceCaption(&m_caption, 0, Cue("line_a"), 100.0f, false));
    // The refused calls below pass 1.0 and true where this caption has 100.0 and false, so a
    // partial write to the height would show against the copy.
    const VoiceCaption before = m_caption;
    EXPECT_FALSE(ShowVoiceCaption(&m_caption, 0, Cue("hit"), 1.0f, true)) << "empty text";
    EXPECT_FALSE(ShowVoiceCaption(&m_caption, 0, Cue("line_b"), 1.0f, true)) << "no entry";
    EXPECT_FALSE(ShowVoiceCaption(&m_caption, 1, Cue("line_a"), 1.0f, true)) << "no such section";
    // -1 is what a failed cue lookup returns, so such a result can be passed straight in and is
    // refused.
    EXPECT_FALSE(ShowVoiceCaption(&m_caption, 0, -1, 1.0f, true));
    EXPECT_EQ(m_caption.nState, before.nState);
    EXPECT_EQ(m_caption.fY, before.fY);
}

TEST_F(CaptionTest, TheEventVoiceStartsACaptionOnlyForJapaneseVoices)
{
    BootWithActionBank();
    BuildPack({WriteSubtitleSection({{"line_a", "Hello"}})});
    EXPECT_GE(StartEventVoice(&m_caption, "line_a"), 0);
    EXPECT_EQ(m_caption.nState, CAPTION_WAITING);
    EXPECT_EQ(m_caption.fY, CAPTION_EVENT_Y);

    // The language decides which action bank is booted, so the sound system is restarted and the
    // language set before the second boot.
    SoundSysShutdown();
    SoundSysSetup();
    SetVoiceLanguage(0);
    BootWithActionBank();
    ASSERT_STREQ(GetActSeBankName(), "ACTSEen");
    BuildPack({WriteSubtitleSection({{"line_a", "Hello"}})});
    // Rules out a missing text as the reason for the idle widget below.
    ASSERT_NE(FindCaption(0, Cue("line_a")), nullptr) << "a caption exists";
    // The first half left the widget waiting. Without this the idle check could not tell an old
    // caption from a new one.
    ClearCaption(&m_caption);
    EXPECT_GE(StartEventVoice(&m_caption, "line_a"), 0);
    EXPECT_EQ(m_caption.nState, CAPTION_IDLE) << "English voices: no caption";
}

TEST_F(CaptionTest, APackOfFiftyItemsGivesFortyEightSections)
{
    BootWithActionBank();
    std::vector<std::vector<u8>> sections(50, WriteSubtitleSection({{"line_a", "x"}}));
    // Index 47 is the last of the 48 sections kept. Section 48 holds a valid text in the pack as
    // well, so its null below comes from the limit.
    sections[47] = WriteSubtitleSection({{"line_a", "last"}});
    BuildPack(sections);
    EXPECT_EQ(GetSubtitleSectionCount(), SUBTITLE_SECTION_MAX);
    EXPECT_STREQ(FindCaption(47, Cue("line_a")), "last");
    EXPECT_EQ(FindCaption(48, Cue("line_a")), nullptr);
}

TEST_F(CaptionTest, DamagedItemsGiveNoCaptionAndReadNothingOutside)
{
    BootWithActionBank();
    // Offset past the item's end.
    std::vector<u8> pastEnd = WriteSubtitleSection({{"line_a", "Hello"}});
    // The offset points 64 bytes beyond the item's size, clear of the last byte and not just at
    // the edge.
    const s32 iFar = static_cast<s32>(pastEnd.size()) + 64;
    std::memcpy(pastEnd.data() + 8, &iFar, 4);
    // The last text without its terminator, at the item's very end.
    std::vector<u8> unterminated = WriteSubtitleSection({{"line_a", "Hello"}});
    // The final byte was the terminator. Without it, a plain string read would run on past the
    // item.
    unterminated.back() = 'o';
    // A count whose entries run past the item.
    std::vector<u8> counted = WriteSubtitleSection({{"line_a", "Hello"}});
    // Even at one byte an entry, this count would need 256 MB, far more than the item holds.
    const u32 uHuge = 0x10000000u;
    std::memcpy(counted.data(), &uHuge, 4);
    BuildPack({pastEnd, unterminated, counted});
    for (s32 iSection = 0; iSection < 3; ++iSection) {
        EXPECT_EQ(FindCaption(iSection, Cue("line_a")), nullptr) << "section " << iSection;
        EXPECT_FALSE(ShowVoiceCaption(&m_caption, iSection, Cue("line_a"), 0.0f, false));
    }
    // A pack cut short: no sections, nothing read.
    BuildSubtitles(ByteView(m_pack.data(), 10));
    // The sections of the build before are gone too: a failed build leaves an empty table, not the
    // old one.
    EXPECT_EQ(GetSubtitleSectionCount(), 0);
}

TEST_F(CaptionTest, TheDemoDataBootsItsBanksAndCaptions)
{
    ASSERT_TRUE(WriteSoundDemoData(m_sRoot));
    const std::vector<u8> list = ReadBytes("Fnames/sound.fnm");
    // The name list is parsed before the settings and banks are requested, and each request is
    // followed by a load before its data is used.
    ASSERT_GT(ParseFnameList(ByteView(list.data(), list.size()), nullptr), 0);
    ASSERT_TRUE(RequestSoundSettings(m_pLoader));
    LoadAll();
    ASSERT_TRUE(SoundSysStart());
    ASSERT_EQ(RequestBootSoundBanks(m_pLoader), 4);
    // The four boot banks come first, so the action bank gets slot 4, the number the cue checks
    // below use.
    ASSERT_EQ(RequestSoundBank(m_pLoader, "ACTSE", nullptr), 4);
    LoadAll();
    ASSERT_EQ(CreateBootSoundBanks(), 4);
    ASSERT_EQ(CreateSoundBank("ACTSE"), 4);
    EXPECT_TRUE(GetVoiceTables(1).bLoaded) << "the voice tables came with the boot banks";
    EXPECT_TRUE(GetVoiceTables(0).bLoaded);
    EXPECT_GE(PlaySelectVoice(3, false), 0);
    EXPECT_NE(GetSoundBankSlot(0)->pWavePath, nullptr) << "music streams from its own file";
    const s32 iVoice = PlayBgm("051_Kessenroji", nullptr, 0);
    EXPECT_GE(iVoice, 0);
    EXPECT_GE(SysSeDecide(), 0);
    SoundFrames(2);
    EXPECT_TRUE(IsSoundVoiceActive(iVoice));
    // A fight's sounds: the cues the attack data names and the numbered
    // hit cue the game plays.
    for (const char* psz : {DEMO_ENEMY_HIT_CUE, DEMO_HIT_CUE, DEMO_HEAVY_HIT_CUE, DEMO_SWING_CUE}) {
        EXPECT_GE(GetBankCueId("ACTSE", psz), 0) << psz;
    }
    // This cue is addressed by its index, so its name is looked up first to show that the index
    // exists in the bank.
    EXPECT_NE(GetBankCueName(4, ACT_SE_HIT_CUE), nullptr);
    EXPECT_GE(PlaySoundCue(MakeSoundCueId(4, ACT_SE_HIT_CUE), nullptr, 1.0f, 0), 0);
    // The enemies' battle calls: each kind's key is an enemy voice record's
    // name, and its voice data's attack line (row 6) and cry (row 0) are
    // its calls in the action bank, in both languages.
    FillVoiceKeyRecords();
    for (const auto& [pszKey, apszCues] : {std::pair{DEMO_BRUTE_KEY, DEMO_BRUTE_CALL_CUES},
                                          std::pair{DEMO_CASTER_KEY, DEMO_CASTER_CALL_CUES}}) {
        bool bNamed = false;
        // The list of names has no count and ends at the first null.
        for (s32 i = 0; GetEnemyVoiceName(i) != nullptr; ++i) {
            bNamed = bNamed || std::string(GetEnemyVoiceName(i)) == pszKey;
        }
        EXPECT_TRUE(bNamed) << pszKey;
        for (s32 iLanguage : {0, 1}) {
            const u16* pCues = nullptr;
            const VoiceGroup* pGroups = nullptr;
            ASSERT_TRUE(GetSoundVoiceData().FindVoiceData(iLanguage, pszKey, &pCues, &pGroups)) << pszKey;
            // Row 6 pairs with the first call cue of the kind and row 0 with the second.
            for (const auto& [iRow, pszCue] : {std::pair{6, apszCues[0]}, std::pair{0, apszCues[1]}}) {
                // The count is asserted first because the next line reads entry 0 of the row.
                ASSERT_EQ(pGroups[iRow].nCount, 1) << pszKey << " row " << iRow;
                // The way to a name has three steps: the row's first entry is an index into pCues,
                // the value there is a cue index, and slot 4 gives that cue's name.
                const char* pszName = GetBankCueName(4, pCues[pGroups[iRow].pEntries[0]]);
                ASSERT_NE(pszName, nullptr) << pszKey << " row " << iRow;
                EXPECT_STREQ(pszName, pszCue);
            }
        }
    }
}
