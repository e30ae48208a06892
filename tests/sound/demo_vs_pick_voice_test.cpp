// The demo data's VS pick lines: picking any of the eighteen fighters the
// player may take is answered by a voice from the bank the pick binds (the
// story's voices for the first forms, the system voices for the others).
#include "game_sound_fixture.h"
#include "platform/state_label.h"
#include "tools/script_pack_writer.h"
#include "tools/sound_demo_writer.h"

using namespace soundtest;

namespace {

class DemoVsPickVoiceTest : public GameSoundTest {
protected:
    void SetUp() override
    {
        GameSoundTest::SetUp();
        (void)plat::TakeHeardVoices();
    }
    void TearDown() override
    {
        StopVoiceSequence(0);
        (void)plat::TakeHeardVoices();
        GameSoundTest::TearDown();
    }
};

}  // namespace

TEST_F(DemoVsPickVoiceTest, EveryPickableFighterSaysItsLine)
{
    ASSERT_TRUE(WriteSoundDemoData(m_sRoot));
    ASSERT_TRUE(WriteStorySoundBanks(m_sRoot, DemoStoryVoiceCues(), DemoStoryVoiceSeconds(), DemoStoryEffectCues()));
    for (const char* pszList : {"Fnames/sound.fnm", "Fnames/advsound.fnm"}) {
        const std::vector<u8> list = ReadBytes(pszList);
        ASSERT_GT(ParseFnameList(ByteView(list.data(), list.size()), nullptr), 0) << pszList;
    }
    ASSERT_NO_FATAL_FAILURE(BootWritten());
    const s32 iAdvSlot = RequestSoundBank(m_pLoader, GetAdvVoiceBankName(), nullptr);
    ASSERT_GE(iAdvSlot, 0);
    LoadAll();
    ASSERT_EQ(CreateSoundBank(GetAdvVoiceBankName()), iAdvSlot);

    // The pick line is voice sequence fighter + 39, on the story's voices
    // for fighters 0..9 and on the system voices for 10..17.
    for (s32 iFighter = 0; iFighter < 18; ++iFighter) {
        const char* pszBank = iFighter < 10 ? GetAdvVoiceBankName() : GetSysVoiceBankName();
        StopVoiceSequence(0);
        SetSysVoiceBank(FindSoundBank(pszBank));
        ASSERT_EQ(StartVoiceSequence(iFighter + 39, true), 1) << "fighter " << iFighter << " has a pick line";
        bool bHeard = false;
        for (s32 iFrame = 0; iFrame < 600 && !bHeard; ++iFrame) {
            UpdateVoiceSequence();
            SoundFrames(1);
            for (const std::string& s : plat::TakeHeardVoices()) {
                bHeard = bHeard || s.rfind(std::string("voice/") + pszBank + "/", 0) == 0;
            }
        }
        EXPECT_TRUE(bHeard) << "fighter " << iFighter << " is heard from " << pszBank;
    }
}
