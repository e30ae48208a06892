// The engine wrapper's life, memory, categories and failure paths.
#include <cstring>

#include "sound_fixture.h"
#include "system/shared_state.h"

using namespace soundtest;

// Every entry point has to tolerate being called out of order: update and release before any
// start, and a second release after the first. Once released, the accessors answer null and
// SoundPlay answers -1, so callers can test the result instead of tracking the engine's state.
TEST_F(SoundTest, UpdateBeforeStartAndReleaseTwiceAreHarmless)
{
    SoundUpdate();
    SoundRelease();
    Start();
    SoundRelease();
    SoundRelease();
    EXPECT_EQ(SoundGetEngine(), nullptr);
    EXPECT_EQ(SoundGetVoice(0), nullptr);
    EXPECT_EQ(SoundPlay(0, nullptr, 1.0f, 0), -1);
    SoundUpdate();
    // A later start builds everything again.
    SoundInit(nullptr);
    Start();
    // Index 31 being valid shows that the default configuration, chosen by passing null to
    // SoundInit, has at least 32 voices.
    EXPECT_NE(SoundGetVoice(31), nullptr);
}

TEST_F(SoundTest, StartBuildsPoolsFromTheConfigurationAndSettings)
{
    SoundConfig config;
    config.nVoices = 5;
    config.nBanks = 2;
    config.nListeners = 0;
    SoundInit(&config);
    // Checked before Start on purpose: the maximum distance is already in place after SoundInit.
    EXPECT_EQ(GetSeMaxDistance(), 3500.0f);
    Start();

    const SoundEngine* pEngine = SoundGetEngine();
    ASSERT_NE(pEngine, nullptr);
    ASSERT_NE(pEngine->pEngine, nullptr);
    EXPECT_EQ(pEngine->nCategories, 20);
    EXPECT_EQ(pEngine->nOutputChannels, 2);
    // Each category starts at full volume, so a game that sets none hears cues at their own level.
    for (s32 i = 0; i < 20; ++i) EXPECT_EQ(pEngine->pCategoryVolume[i], 1.0f);
    // The engine was given the settings after the 16-byte header.
    EXPECT_EQ(0, std::memcmp(pEngine->pSettings, m_acf.data() + 16, m_acf.size() - 16));
    EXPECT_TRUE(Engine()->IsInitialized());

    // Pool sizes come from the configuration: 5 voices give the indices 0 to 4 and 2 banks give 0
    // and 1. The first index past the end answers null instead of reading outside the pool.
    EXPECT_EQ(GetVoiceCount(), 5);
    EXPECT_NE(SoundGetVoice(4), nullptr);
    EXPECT_EQ(SoundGetVoice(5), nullptr);
    EXPECT_NE(SoundGetBankRec(1), nullptr);
    EXPECT_EQ(SoundGetBankRec(2), nullptr);
    EXPECT_EQ(SoundGetWaveBankRec(2), nullptr);
    const s32 aCapacity[] = {1, 2, 2, 1};
    for (s32 g = 0; g < 4; ++g) EXPECT_EQ(SoundGetLimitGroup(g)->nCapacity, aCapacity[g]);
    EXPECT_EQ(SoundGetExclusiveGroup()->nCapacity, 3);
    // Release times are in milliseconds and levels are gain factors; the attack of 0 makes ducking
    // take full effect at the next update. The ducking tests in group_test.cpp rely on these
    // numbers.
    const f32 aRelease[] = {200.0f, 800.0f, 1500.0f};
    const f32 aLevel[] = {0.5f, 0.5f, 0.4f};
    for (s32 g = 0; g < 3; ++g) {
        EXPECT_EQ(SoundGetDuckGroup(g)->fAttack, 0.0f);
        EXPECT_EQ(SoundGetDuckGroup(g)->fRelease, aRelease[g]);
        EXPECT_EQ(SoundGetDuckGroup(g)->fLevel, aLevel[g]);
    }
    // No listeners: no positioning.
    EXPECT_EQ(SoundGetListener(0), nullptr);
    EXPECT_FALSE(SoundIs3DReady());
}

TEST_F(SoundTest, SoundMemoryComesFromTheHeapInSixteenByteUnits)
{
    EXPECT_EQ(SoundMemAlloc(16), nullptr) << "no heap before it is set";
    SetSoundHeap(&m_heap);
    // Zero and negative sizes are refused even with a heap set, so a bad size never reaches the
    // rounding.
    EXPECT_EQ(SoundMemAlloc(0), nullptr);
    EXPECT_EQ(SoundMemAlloc(-4), nullptr);
    const s32 iBefore = m_heap.GetRemaining();
    u8* p = static_cast<u8*>(SoundMemAlloc(20));
    ASSERT_NE(p, nullptr);
    // 20 bytes round up to two units of 16, and the heap shrinks by exactly those 32.
    EXPECT_EQ(iBefore - m_heap.GetRemaining(), 32);
    // The whole rounded block is zeroed, including the 12 bytes beyond the requested 20.
    for (s32 i = 0; i < 32; ++i) EXPECT_EQ(p[i], 0);
    SoundMemFree(p);
    SoundMemFree(nullptr);
    EXPECT_EQ(m_heap.GetRemaining(), iBefore);
    ClearSoundHeap();
    EXPECT_EQ(SoundMemAlloc(16), nullptr);
}

TEST_F(SoundTest, ReleaseReturnsEverythingToTheHeap)
{
    // The baseline is taken before Start. The bank and the playing voice are deliberately left
    // alive, so SoundRelease alone has to give back their memory along with the pools.
    const s32 iEmpty = m_heap.GetRemaining();
    Start();
    ASSERT_EQ(Create(0, TestBank{}), 1);
    ASSERT_GE(SoundPlay(MakeSoundCueId(0, 0), nullptr, 1.0f, 0), 0);
    EXPECT_LT(m_heap.GetRemaining(), iEmpty);
    SoundRelease();
    EXPECT_EQ(m_heap.GetRemaining(), iEmpty);
}

TEST_F(SoundTest, AHeapTooSmallLeavesPoolsAbsentAndCallsFailQuietly)
{
    BlockHeap tiny;
    void* pBuffer = AlignedAlloc(64, 16);
    // 64 bytes cannot hold the voice or bank pools. Start must survive that, and later calls must
    // check for the absent pools before indexing them.
    tiny.Init(pBuffer, 64);
    m_acf = CSoundSettingsWriter::Standard().BuildAcf();
    SoundStart(&tiny, m_acf.data(), s32(m_acf.size()));
    EXPECT_EQ(SoundGetVoice(0), nullptr);
    EXPECT_EQ(SoundGetBankRec(0), nullptr);
    const std::vector<u8> acb = TestBank{}.Acb();
    // Creating and playing report -1, while releasing and stopping answer 0 because there is
    // nothing to release or stop.
    EXPECT_EQ(SoundCreateBank(0, acb.data(), s32(acb.size()), nullptr, 0), -1);
    EXPECT_EQ(SoundReleaseBank(0), 0);
    EXPECT_EQ(SoundPlay(0, nullptr, 1.0f, 0), -1);
    EXPECT_EQ(SoundStopAll(), 0);
    EXPECT_FALSE(SoundIsVoiceActive(0));
    EXPECT_EQ(SoundSetVoicePosition(0, nullptr, nullptr, nullptr), nullptr);
    SoundUpdate();
    // The order matters: the sound system lets go of the heap first, then the heap is cleared, and
    // the buffer beneath it is freed last.
    SoundRelease();
    tiny.Clear();
    AlignedFree(pBuffer);
}

// Settings the engine cannot take, and engine faults: the pools are built,
// banks are refused by the engine (records stay free) and nothing plays.
TEST_F(SoundTest, EngineFailuresLeavePoolsButNothingPlays)
{
    // One way of failing per row. The two counts go to the headless audio back end; bEngine tells
    // whether an engine object is still expected, and iCategories which category count the wrapper
    // should have kept.
    struct Case {
        const char* pszWhat;
        std::vector<u8> acf;
        u32 uFailCreates;
        u32 uFailInits;
        bool bEngine;
        s32 iCategories;
    };
    const std::vector<u8> good = CSoundSettingsWriter::Standard().BuildAcf();
    std::vector<u8> tooManyCategories = good;
    tooManyCategories[4] = 0x01;  // 257 categories
    tooManyCategories[5] = 0x01;
    std::vector<u8> damagedBody = good;
    // Offset 16 is the first byte after the header. The header stays intact, so the wrapper still
    // reads 20 categories from it and the engine is the one to refuse the body.
    damagedBody[16] ^= 0xFF;  // the engine's magic
    const Case aCases[] = {
        {"creation fails", good, 1, 0, false, 20},
        {"initialisation fails", good, 0, 1, true, 20},
        {"settings shorter than the header", std::vector<u8>(good.begin(), good.begin() + 15), 0, 0, true, 0},
        {"header only", std::vector<u8>(good.begin(), good.begin() + 16), 0, 0, true, 20},
        {"category count beyond the table", tooManyCategories, 0, 0, true, 0},
        {"damaged settings body", damagedBody, 0, 0, true, 20},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pszWhat);
        // A fresh configuration each round keeps the failure counts of one case from reaching the
        // next.
        plat::HeadlessAudioConfig config;
        config.uFailEngineCreates = c.uFailCreates;
        config.uFailEngineInits = c.uFailInits;
        plat::SetHeadlessAudioConfig(config);
        SoundInit(nullptr);
        Start(c.acf);
        ASSERT_NE(SoundGetEngine(), nullptr);
        EXPECT_EQ(SoundGetEngine()->pEngine != nullptr, c.bEngine);
        EXPECT_EQ(SoundGetEngine()->nCategories, c.iCategories);
        // The channel count stays 0 even where an engine object exists; a successful start reports
        // 2.
        EXPECT_EQ(SoundGetEngine()->nOutputChannels, 0);
        EXPECT_NE(SoundGetVoice(0), nullptr);
        EXPECT_FALSE(SoundIs3DReady());

        // Create answers 1 here although the engine refused the bank, so that result does not
        // prove the bank is usable. The record lookups below do show it.
        EXPECT_EQ(Create(0, TestBank{}), 1);
        EXPECT_EQ(FindSoundBankRec(0), -1);
        EXPECT_EQ(FindWaveBankRec(0), -1);
        EXPECT_EQ(SoundGetCueId(0, "c0"), -1);
        EXPECT_EQ(SoundPlay(MakeSoundCueId(0, 0), nullptr, 1.0f, 0), -1);
        Frame();
        // Each round must end released so that the next SoundInit starts from nothing.
        SoundRelease();
    }
}

TEST_F(SoundTest, CategoryVolumesAreRememberedAndPassedOn)
{
    EXPECT_EQ(SetCategoryVolume(3, 0.5f), 0) << "no engine yet";
    Start();
    EXPECT_EQ(SetCategoryVolume(3, 0.25f), 0);
    EXPECT_EQ(SoundGetEngine()->pCategoryVolume[3], 0.25f);
    EXPECT_EQ(Engine()->GetCategoryVolume(3), 0.25f);

    // Out of the table: not remembered, and the engine's refusal is the answer.
    EXPECT_EQ(SetCategoryVolume(20, 0.5f), s32(plat::AUDIO_INVALID_ARG));
    EXPECT_EQ(SetCategoryVolume(-1, 0.5f), s32(plat::AUDIO_INVALID_ARG));
    EXPECT_EQ(SetCategoryVolume(100000, 0.5f), s32(plat::AUDIO_INVALID_ARG));
    // A negative volume is refused even though category 3 itself exists.
    EXPECT_LT(SetCategoryVolume(3, -1.0f), 0);

    // The category chain reaches the engine's view of a cue's gain.
    TestBank bank;
    bank.uCategory = 5;  // "Voice05" under "Voice" under "Global"
    ASSERT_EQ(Create(0, bank), 1);
    const s32 iVoice = SoundPlay(MakeSoundCueId(0, 0), nullptr, 0.5f, 0);
    ASSERT_GE(iVoice, 0);
    SetCategoryVolume(4, 0.5f);
    SetCategoryVolume(5, 0.8f);
    // The play volume 0.5 times 0.8 for category 5 times 0.5 for its parent, category 4, gives
    // 0.2. Category 3 still holds 0.25 but is not in this chain, so it must not enter the product.
    EXPECT_NEAR(CueOf(iVoice).fGain, 0.5f * 0.8f * 0.5f, 0.005f);
}

TEST_F(SoundTest, UpdateDrivesTheEngineOncePerFrame)
{
    Start();
    Frame(3);
    // An exact count also shows that Start does no engine work of its own.
    EXPECT_EQ(Engine()->GetStats().uDoWorkCalls, 3u);
}
