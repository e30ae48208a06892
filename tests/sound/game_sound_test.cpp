// Bank slots by name on the real loader: the boot order, repeated and
// premature requests, the slot limit, unloading, resident banks, pausing
// and the set-up's life.
#include "game_sound_fixture.h"
#include "sound/sound_data_links.h"
#include "system/cmemory.h"

using namespace soundtest;

// Slots are handed out in the order of the requests, and the slot index doubles as the engine's
// bank number, which is why FindSoundBankRec is asked with the same i. Code that addresses the
// music as slot 0 depends on this boot order.
TEST_F(GameSoundTest, BootBanksTakeTheFirstFourSlotsAndAreCreated)
{
    Boot();
    const char* apszNames[] = {"BGM", "SYSTEM", "SYS_VOICE", "SYS_VOICEen"};
    for (s32 i = 0; i < 4; ++i) {
        EXPECT_EQ(FindSoundBank(apszNames[i]), i) << apszNames[i];
        ASSERT_NE(GetSoundBankSlot(i), nullptr);
        EXPECT_EQ(GetSoundBankSlot(i)->bCreated, 1) << apszNames[i];
        EXPECT_NE(FindSoundBankRec(i), -1) << "the engine holds bank " << i;
    }
    // The fixture sets voice language 1, which selects SYS_VOICE in slot 2 over SYS_VOICEen in
    // slot 3.
    EXPECT_EQ(GetSysVoiceBank(), 2) << "Japanese voices";
    EXPECT_GE(PlaySound("SYSTEM", "DECIDE", nullptr, 1.0f, 0), 0);
    // The fixture gives the music cue at index 50 this name, so the id combines slot 0 with cue
    // 50.
    EXPECT_EQ(GetBankCueId("BGM", "051_Kessenroji"), MakeSoundCueId(0, 50));
}

TEST_F(GameSoundTest, ASecondRequestAnswersTheSlotAndLoadsNothing)
{
    Boot();
    // An unchanged heap shows that the repeated request reserved no second file buffer.
    const s32 iRemaining = GetSoundHeap()->GetRemaining();
    EXPECT_EQ(RequestSoundBank(m_pLoader, "SYSTEM", nullptr), 1);
    EXPECT_TRUE(IsLoadFinished()) << "nothing queued";
    EXPECT_EQ(GetSoundHeap()->GetRemaining(), iRemaining);
}

TEST_F(GameSoundTest, CreatingBeforeTheLoadFinishedFailsAndSucceedsLater)
{
    Boot();
    const s32 iSlot = RequestSoundBank(m_pLoader, "ACTSE", nullptr);
    ASSERT_EQ(iSlot, 4);
    // The file is still loading. The failure must leave the slot registered and uncreated, so that
    // the same call can simply be repeated once the load is done.
    EXPECT_EQ(CreateSoundBank("ACTSE"), -1);
    EXPECT_EQ(GetSoundBankSlot(iSlot)->bCreated, 0);
    LoadAll();
    EXPECT_EQ(CreateSoundBank("ACTSE"), iSlot);
    EXPECT_EQ(CreateSoundBank("ACTSE"), iSlot) << "a created slot answers again";
    EXPECT_GE(GetBankCueId("ACTSE", "hit"), 0);
}

TEST_F(GameSoundTest, AliasesTakeTheirOwnSlotsUntilTwentyAreUsed)
{
    Boot();
    // Sixteen aliases of one bank fill the slots 4 to 19. The alias, not the bank's own name,
    // identifies the slot, so the same file can be registered many times.
    for (s32 i = 4; i < SOUND_BANK_SLOT_MAX; ++i) {
        const std::string alias = "ALIAS" + std::to_string(i);
        EXPECT_EQ(RequestSoundBank(m_pLoader, "ACTSE", alias.c_str()), i);
    }
    // "n03" is in the registry, so the full table is what refuses it.
    EXPECT_EQ(RequestSoundBank(m_pLoader, "n03", nullptr), -1) << "a 21st bank";
    // A registered name is looked up before a free slot is needed; a full table therefore does not
    // block a repeated request.
    EXPECT_EQ(RequestSoundBank(m_pLoader, "ACTSE", "ALIAS7"), 7) << "a registered alias still answers";
    EXPECT_EQ(RequestSoundBank(m_pLoader, "NOSUCH", nullptr), -1) << "not in the registry";
    EXPECT_EQ(RequestSoundBankByHash(m_pLoader, 0, 0), -1);
    // The alias loads are still queued; they are run to their end before the fixture shuts the
    // sound system down.
    LoadAll();
}

TEST_F(GameSoundTest, UnloadingANeverCreatedSlotLeavesItRegistered)
{
    Boot();
    const s32 iSlot = RequestSoundBank(m_pLoader, "ACTSE", nullptr);
    // Unloading acts on created slots. While the load is pending, and also after it until the bank
    // is created, the call leaves the name and the slot as they were.
    UnloadSoundBank("ACTSE");
    EXPECT_EQ(FindSoundBank("ACTSE"), iSlot);
    LoadAll();
    UnloadSoundBank("ACTSE");
    EXPECT_EQ(FindSoundBank("ACTSE"), iSlot) << "loaded but not created";
    // Measured with the file loaded but the bank not yet created. More free memory than this after
    // unloading means the file's own buffer was returned, not just what creation had taken.
    const s32 iBefore = GetSoundHeap()->GetRemaining();
    ASSERT_EQ(CreateSoundBank("ACTSE"), iSlot);
    UnloadSoundBank("ACTSE");
    EXPECT_EQ(FindSoundBank("ACTSE"), -1);
    EXPECT_EQ(FindSoundBankRec(iSlot), -1);
    EXPECT_GT(GetSoundHeap()->GetRemaining(), iBefore) << "the file went back to the heap";
}

TEST_F(GameSoundTest, SlotArgumentsOutsideTheTableAnswerTheFailureValue)
{
    Boot();
    // The table has the indices 0 to 19, so -1 and 20 are the nearest misses on either side.
    for (s32 iSlot : {-1, 20, 21, 4096}) {
        SCOPED_TRACE(iSlot);
        EXPECT_EQ(PlaySoundInSlot(iSlot, "DECIDE", nullptr, 1.0f, 0), -1);
        EXPECT_EQ(StopSoundInSlot(iSlot, "DECIDE", 0), -1);
        EXPECT_EQ(CreateSoundBankSlot(iSlot, 0), -1);
        EXPECT_EQ(GetBankCueName(iSlot, 0), nullptr);
        EXPECT_EQ(GetSoundBankSlot(iSlot), nullptr);
        // There is no result to check; the call just has to return without touching the table.
        UnloadSoundBankSlot(iSlot);
    }
    EXPECT_EQ(PlaySound("NOSUCH", "DECIDE", nullptr, 1.0f, 0), -1);
    EXPECT_EQ(FindSoundBank(nullptr), -1);
    // -1 is what a failed play returns, so the voice calls must accept it and callers may pass a
    // play result on unchecked.
    EXPECT_EQ(StopSoundVoice(-1, 0), -1);
    EXPECT_EQ(PauseSoundVoice(-1), -1);
    EXPECT_EQ(ResumeSoundVoice(-1), -1);
    EXPECT_FALSE(IsSoundVoiceActive(-1));
}

TEST_F(GameSoundTest, PausingKeepsMusicAndTheHighSlotsPlaying)
{
    Boot();
    // The slots 4 to 12 are filled merely to push A13 and A14 into slots 13 and 14, on either side
    // of the limit for pausing.
    for (s32 i = 4; i <= 14; ++i) {
        RequestSoundBank(m_pLoader, "ACTSE", ("A" + std::to_string(i)).c_str());
    }
    LoadAll();
    ASSERT_EQ(CreateSoundBank("A14"), 14);
    ASSERT_EQ(CreateSoundBank("A13"), 13);
    const s32 iMusic = PlaySoundInSlot(0, "051_Kessenroji", nullptr, 1.0f, 0);
    const s32 iSystem = PlaySoundInSlot(1, "DECIDE", nullptr, 1.0f, 0);
    const s32 iSlot13 = PlaySoundInSlot(13, "hit", nullptr, 1.0f, 0);
    const s32 iSlot14 = PlaySoundInSlot(14, "hit", nullptr, 1.0f, 0);
    ASSERT_GE(iMusic, 0);
    ASSERT_GE(iSystem, 0);
    ASSERT_GE(iSlot13, 0);
    ASSERT_GE(iSlot14, 0);
    SoundFrames(1);
    // Slot 0, the music, and slot 14 are exempt from the pause; slots 1 and 13 are not. A bank
    // that must keep sounding during a pause depends on the slot it was given.
    PauseSounds();
    SoundFrames(1);
    EXPECT_EQ(SoundGetVoice(iMusic)->nState, SOUND_VOICE_PLAYING);
    EXPECT_EQ(SoundGetVoice(iSlot14)->nState, SOUND_VOICE_PLAYING);
    EXPECT_EQ(SoundGetVoice(iSystem)->nState, SOUND_VOICE_PAUSED);
    EXPECT_EQ(SoundGetVoice(iSlot13)->nState, SOUND_VOICE_PAUSED);
    ResumeSounds();
    SoundFrames(1);
    EXPECT_EQ(SoundGetVoice(iSystem)->nState, SOUND_VOICE_PLAYING);
    StopAllSound();
    SoundFrames(1);
    EXPECT_FALSE(IsSoundVoiceActive(iMusic));
}

TEST_F(GameSoundTest, ActionCuesAreFoundInResidentBanksWhenTheEffectBankLacksThem)
{
    Boot();
    ASSERT_EQ(RequestSoundBank(m_pLoader, "ACTSE", nullptr), 4);
    // The answer is true just when the bank is newly added. The two refused requests leave the
    // list alone, so "n03" remains its first entry.
    EXPECT_TRUE(RequestResidentBank(m_pLoader, CalcNameHash("n03")));
    EXPECT_FALSE(RequestResidentBank(m_pLoader, CalcNameHash("n03"))) << "already resident";
    EXPECT_FALSE(RequestResidentBank(m_pLoader, CalcNameHash("NOSUCH")));
    EXPECT_EQ(GetResidentBank(0), CalcNameHash("n03"));
    LoadAll();
    CreateSoundBank("ACTSE");
    // As with other banks, creation is a separate step that must wait for the load.
    CreateResidentBanks();
    EXPECT_EQ(FindActionCueId("hit"), MakeSoundCueId(4, 0));
    // "ACTSE" in slot 4 lacks this cue, so the search goes on to the resident bank, which took the
    // next slot, 5. A cue found in neither gives -1.
    EXPECT_EQ(FindActionCueId("n03_attack"), MakeSoundCueId(5, 0));
    EXPECT_EQ(FindActionCueId("nothing"), -1);
    UnloadResidentBanks();
    // Unloading clears the resident entry to 0 and also frees the slot's name.
    EXPECT_EQ(GetResidentBank(0), 0u);
    EXPECT_EQ(FindSoundBank("n03"), -1);
}

TEST_F(GameSoundTest, CharacterVoiceBanksFollowTheVoiceLanguage)
{
    Boot();
    InitStartupTables();
    CGameSoundDataLinks& links = GetGameSoundDataLinks();
    links.RequestCharaVoiceBank(GetCharaKey(13));  // "g03"
    EXPECT_EQ(GetResidentBank(0), CalcNameHash("n03")) << "Japanese: the second form speaks as the first";
    // The requested load is still in the queue; LoadAll finishes it before the language changes.
    UnloadResidentBanks();
    LoadAll();
    SetVoiceLanguage(0);
    // With language 0 the key gets the "en" form, and character 13 again shares the voice of
    // character 3. The fixture writes no "n03en" bank, so just the key is checked and nothing is
    // requested.
    EXPECT_EQ(GetVoiceCharaKey(GetCharaKey(3)), CalcNameHash("n03en"));
    EXPECT_EQ(GetVoiceCharaKey(GetCharaKey(13)), CalcNameHash("n03en"));
    EXPECT_EQ(GetVoiceCharaKey(CalcNameHash("x99")), CalcNameHash("x99")) << "other keys unchanged";
    links.SetCategoryVolume(3, 0.5f);
    EXPECT_FLOAT_EQ(SoundGetEngine()->pCategoryVolume[3], 0.5f);
}

// The steps of a start are walked in order, each tried too early first. Refused calls must leave
// nothing behind that blocks the later, valid ones.
TEST_F(GameSoundTest, StartingNeedsTheSettingsAndTheRegistry)
{
    EXPECT_FALSE(RequestSoundSettings(m_pLoader)) << "no registry entry";
    EXPECT_FALSE(SoundSysStart()) << "no settings loaded";
    EXPECT_EQ(RequestSoundBank(m_pLoader, "BGM", nullptr), -1);
    WriteSoundData();
    ASSERT_TRUE(RequestSoundSettings(m_pLoader));
    // An accepted request is not enough: the settings have to be completely loaded.
    EXPECT_FALSE(SoundSysStart()) << "still loading";
    LoadAll();
    s32 iSize = 0;
    EXPECT_NE(GetSoundSettings(&iSize), nullptr);
    EXPECT_GT(iSize, 0);
    EXPECT_TRUE(SoundSysStart());
    EXPECT_NE(SoundGetPlatformEngine(), nullptr);
}

TEST_F(GameSoundTest, ShutdownLeavesNothingInTheEngineAndFreesTheHeap)
{
    // SetUp has already run SoundSysSetup, so this figure includes the sound heap. After the
    // shutdown, usage must be lower by at least the heap's size, which would fail if the boot had
    // left memory behind elsewhere.
    const u64 uBefore = CMemory::GetStats().uBytesInUse;
    Boot();
    RequestSoundBank(m_pLoader, "ACTSE", nullptr);  // registered, never created
    LoadAll();
    PlaySound("BGM", "051_Kessenroji", nullptr, 1.0f, 0);
    SoundFrames(2);
    SoundSysShutdown();
    EXPECT_FALSE(IsSoundHeapBound());
    EXPECT_EQ(SoundGetEngine(), nullptr);
    EXPECT_EQ(SoundGetVoice(0), nullptr);
    // UnloadSoundBank leaves a slot that was never created registered, so the shutdown has to
    // clear the "ACTSE" slot's name in another way.
    for (s32 i = 0; i < SOUND_BANK_SLOT_MAX; ++i) {
        EXPECT_EQ(GetSoundSlotName(i), 0u);
    }
    EXPECT_LE(CMemory::GetStats().uBytesInUse, uBefore - SOUND_HEAP_BYTES) << "the 14 MiB block is freed";
    SoundSysSetup();  // the fixture's shutdown runs on a fresh set-up
}
