// Bank pairs: creation from "ACB" files, kinds, cue ids and names, release.
#include <cstring>

#include "sound_fixture.h"

using namespace soundtest;

// Bank id 7 goes into record 0, so the id and the record index differ and a mix-up of the two
// would show. SoundGetBankRec takes the index, while FindSoundBankRec turns an id into one.
TEST_F(SoundTest, BankPairInMemoryTakesFirstFreeRecordsAndItsKind)
{
    Start();
    TestBank bgm;
    bgm.name = "BGM";
    // The 1 means success. It is neither the bank id nor the record index.
    ASSERT_EQ(Create(7, bgm), 1);
    const SoundBankRec* pSound = SoundGetBankRec(0);
    const WaveBankRec* pWave = SoundGetWaveBankRec(0);
    EXPECT_NE(pSound->pBank, nullptr);
    EXPECT_NE(pSound->pData, nullptr);
    EXPECT_EQ(pSound->nBankId, 7);
    EXPECT_EQ(pSound->nKind, 0);
    EXPECT_NE(pWave->pBank, nullptr);
    EXPECT_EQ(pWave->bStreamed, 0);
    EXPECT_EQ(pWave->hFile, nullptr);
    EXPECT_EQ(pWave->nBankId, 7);
    EXPECT_EQ(FindSoundBankRec(7), 0);
    EXPECT_EQ(FindWaveBankRec(7), 0);
    EXPECT_EQ(FindFreeSoundBankRec(), 1);

    // A name outside the kind table: kind -1.
    ASSERT_EQ(Create(3, TestBank{}), 1);
    EXPECT_EQ(SoundGetBankRec(1)->nKind, -1);

    // A bank registered under an alias takes the alias's kind.
    const std::vector<u8> acb = TestBank{}.Acb();
    // A nonzero last argument replaces the bank's own name in the kind lookup. The image is a
    // default TestBank like the one that just gave kind -1, so 24 can only come from the hash.
    ASSERT_EQ(SoundCreateBank(4, acb.data(), s32(acb.size()), nullptr, CalcNameHash("SYS_VOICEen")), 1);
    EXPECT_EQ(SoundGetBankRec(2)->nKind, 24);
}

TEST_F(SoundTest, StreamedBankOpensItsWaveFileOnlyWhenTheWavesAreNotInside)
{
    Start();
    TestBank streamed;
    streamed.name = "ACTSE";
    ASSERT_EQ(CreateStreamed(2, streamed), 1);
    const WaveBankRec* pWave = SoundGetWaveBankRec(FindWaveBankRec(2));
    ASSERT_NE(pWave, nullptr);
    EXPECT_EQ(pWave->bStreamed, 1);
    ASSERT_NE(pWave->hFile, nullptr);
    EXPECT_TRUE(pWave->hFile->IsOpen());
    // The waves stay in the file: a streamed record holds the open handle and no image in memory.
    EXPECT_EQ(pWave->pData, nullptr);

    // Waves inside: the "AWB" path is never touched, even a missing one.
    TestBank inside;
    const std::vector<u8> acb = inside.Acb();
    // A path is passed here and bStreamed still ends up 0, so what the "ACB" contains decides the
    // mode, not the presence of a path.
    ASSERT_EQ(SoundCreateBank(3, acb.data(), s32(acb.size()), At("missing.awb").c_str(), 0), 1);
    const WaveBankRec* pInside = SoundGetWaveBankRec(FindWaveBankRec(3));
    ASSERT_NE(pInside, nullptr);
    EXPECT_EQ(pInside->bStreamed, 0);
    EXPECT_EQ(pInside->hFile, nullptr);

    // A streamed bank whose file is missing (or has no path) has no wave bank; its cues do not play.
    TestBank lost;
    lost.name = "LOST";
    const std::vector<u8> lostAcb = lost.StreamedAcb();
    // Creation reports 1 although the wave half is absent. Bank 4 has a path to no file and bank 5
    // has a null path, and both end the same way: a sound bank record without a wave bank record.
    ASSERT_EQ(SoundCreateBank(4, lostAcb.data(), s32(lostAcb.size()), At("missing.awb").c_str(), 0), 1);
    ASSERT_EQ(SoundCreateBank(5, lostAcb.data(), s32(lostAcb.size()), nullptr, 0), 1);
    EXPECT_EQ(FindWaveBankRec(4), -1);
    EXPECT_EQ(FindWaveBankRec(5), -1);
    EXPECT_GE(FindSoundBankRec(4), 0);
    EXPECT_EQ(SoundPlay(SoundGetCueId(4, "c0"), nullptr, 1.0f, 0), -1);

    // A streaming image the engine refuses (damaged) leaves the wave bank out and closes the file.
    TestBank bad;
    bad.name = "BAD";
    std::vector<u8> awb = bad.Awb();
    // Inverting all bits of one byte changes it whatever its value was. The file still exists and
    // opens, so the refusal comes from its content and not from the path.
    awb[0] ^= 0xFF;
    WriteBytes("bad.awb", awb);
    const std::vector<u8> badAcb = bad.StreamedAcb();
    ASSERT_EQ(SoundCreateBank(6, badAcb.data(), s32(badAcb.size()), At("bad.awb").c_str(), 0), 1);
    EXPECT_EQ(FindWaveBankRec(6), -1);
}

TEST_F(SoundTest, SeventeenthBankPairFails)
{
    Start();
    // Ids 0 to 15 fill the sixteen records in order, so bank i sits in record i. The last check of
    // this test relies on that.
    for (s32 i = 0; i < 16; ++i) {
        TestBank bank;
        bank.name = "B" + std::to_string(i);
        ASSERT_EQ(Create(i, bank), 1) << i;
    }
    TestBank extra;
    extra.name = "EXTRA";
    EXPECT_EQ(Create(16, extra), -1);
    EXPECT_EQ(FindSoundBankRec(16), -1);
    // Releasing one frees its records for the next.
    EXPECT_EQ(SoundReleaseBank(5), 1);
    // The bank that was just refused now fits. Releasing id 5 left record 5 as the only free one,
    // so id 16 lands there.
    EXPECT_EQ(Create(16, extra), 1);
    EXPECT_EQ(FindSoundBankRec(16), 5);
}

TEST_F(SoundTest, DamagedAcbFilesCreateNothing)
{
    Start();
    const std::vector<u8> good = TestBank{}.Acb();
    AcbHeader header;
    std::memcpy(&header, good.data(), sizeof(header));
    // Rewrites the header alone and keeps the body, so a case breaks just the bound it names.
    auto withHeader = [&](u32 uSbOffset, u32 uSbSize, u32 uWbOffset, u32 uWbSize) {
        std::vector<u8> acb = good;
        const AcbHeader h = {uSbOffset, uSbSize, uWbOffset, uWbSize};
        std::memcpy(acb.data(), &h, sizeof(h));
        return acb;
    };
    const u32 uTotal = u32(good.size());
    struct Case {
        const char* pszWhat;
        std::vector<u8> acb;
    };
    // A size of uTotal at a nonzero offset ends past the file by exactly that offset. The offset
    // uTotal + 1 with size 0 tests the offset by itself. 0xFFFFFFF0 + 0x20 wraps to 0x10 in 32
    // bits, so a check on the plain sum would let it through.
    const Case aCases[] = {
        {"shorter than the header", std::vector<u8>(good.begin(), good.begin() + 15)},
        {"sound bank past the end", withHeader(header.uSbOffset, uTotal, header.uWbOffset, header.uWbSize)},
        {"sound-bank offset past the end", withHeader(uTotal + 1, 0, header.uWbOffset, header.uWbSize)},
        {"wave bank past the end", withHeader(header.uSbOffset, header.uSbSize, header.uWbOffset, uTotal)},
        {"wave-bank offset wraps", withHeader(header.uSbOffset, header.uSbSize, 0xFFFFFFF0u, 0x20)},
        {"cut one byte short", std::vector<u8>(good.begin(), good.end() - 1)},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pszWhat);
        EXPECT_EQ(SoundCreateBank(0, c.acb.data(), s32(c.acb.size()), nullptr, 0), -1);
        // Free records at index 0 after each case also keep the cases independent, since they all
        // use bank id 0.
        EXPECT_EQ(FindFreeSoundBankRec(), 0);
        EXPECT_EQ(FindFreeWaveBankRec(), 0);
    }
    // The data is good here and only the id is wrong: -1 is the id a free record carries, so no
    // bank may use it.
    EXPECT_EQ(SoundCreateBank(-1, good.data(), s32(good.size()), nullptr, 0), -1);
    EXPECT_EQ(SoundCreateBank(0, nullptr, 100, nullptr, 0), -1);

    // Images that fit the file but that the engine finds damaged (a wrong
    // inner magic): the file is refused and nothing is kept.
    for (const u32 uAt : {header.uSbOffset, header.uWbOffset}) {
        std::vector<u8> bad = good;
        // The header and its bounds stay valid, and only the first byte of one inner image is
        // wrong. A damaged inner wave image refuses the whole pair, unlike a damaged streaming
        // file, where creation still returns 1.
        bad[uAt] ^= 0xFF;
        EXPECT_EQ(SoundCreateBank(0, bad.data(), s32(bad.size()), nullptr, 0), -1);
        EXPECT_EQ(FindSoundBankRec(0), -1);
        EXPECT_EQ(FindWaveBankRec(0), -1);
        EXPECT_EQ(FindFreeSoundBankRec(), 0);
        EXPECT_EQ(FindFreeWaveBankRec(), 0);
        EXPECT_EQ(SoundGetCueId(0, "c0"), -1);
        EXPECT_EQ(SoundGetCueName(0, 0), nullptr);
    }
}

TEST_F(SoundTest, EngineRefusingBanksLeavesRecordsFree)
{
    Start();
    plat::HeadlessAudioConfig config;
    config.uFailSoundBanks = 1;
    config.uFailWaveBanks = 1;
    plat::SetHeadlessAudioConfig(config);
    // When the engine itself refuses both banks, creation still returns 1, unlike the -1 for a
    // damaged image. A caller must look the bank up to learn whether it is loaded.
    EXPECT_EQ(Create(0, TestBank{}), 1);
    EXPECT_EQ(FindSoundBankRec(0), -1);
    EXPECT_EQ(FindWaveBankRec(0), -1);
    // Record 0 is back in its free state: no image kept and id -1.
    EXPECT_EQ(SoundGetBankRec(0)->pData, nullptr);
    EXPECT_EQ(SoundGetBankRec(0)->nBankId, -1);
    EXPECT_EQ(SoundGetCueId(0, "c0"), -1);
}

TEST_F(SoundTest, CueIdsAndNames)
{
    Start();
    TestBank bank;
    bank.uCues = 3;
    ASSERT_EQ(Create(2, bank), 1);
    // The bank id sits above the low 16 bits and the cue index in them: bank 2, cue 1 gives 2 *
    // 0x10000 + 1 = 0x00020001.
    EXPECT_EQ(SoundGetCueId(2, "c1"), 0x00020001);
    EXPECT_EQ(SoundGetCueId(2, "c9"), -1);
    EXPECT_EQ(SoundGetCueId(2, nullptr), -1);
    EXPECT_EQ(SoundGetCueId(3, "c1"), -1);
    EXPECT_STREQ(SoundGetCueName(2, 2), "c2");
    // One buffer, overwritten by the next call.
    const char* pszFirst = SoundGetCueName(2, 0);
    SoundGetCueName(2, 1);
    // The pointer was taken for cue 0 and now reads "c1", so a caller that keeps a name past the
    // next call must copy it.
    EXPECT_STREQ(pszFirst, "c1");
    EXPECT_EQ(SoundGetCueName(9, 0), nullptr) << "bank not loaded";
    // Three cues have the indices 0 to 2, so 3 is the first one out of range.
    EXPECT_EQ(SoundGetCueName(2, 3), nullptr) << "past the last cue";
    EXPECT_EQ(SoundGetCueName(2, -1), nullptr);

    EXPECT_EQ(MakeSoundCueId(2, 1), 0x00020001);
    EXPECT_EQ(SoundCueBankId(0x00020001), 2);
    EXPECT_EQ(SoundCueIndex(0x00020001), 1);
}

TEST_F(SoundTest, BankIdsFrom4096AliasInCueIds)
{
    Start();
    ASSERT_EQ(Create(4096 + 3, TestBank{}), 1);
    const s32 iCueId = SoundGetCueId(4096 + 3, "c0");
    // A cue id has no room for bank ids from 4096 up: 4099 - 4096 = 3, so cue 0 of bank 4099 gets
    // the same id as cue 0 of bank 3.
    EXPECT_EQ(iCueId, MakeSoundCueId(3, 0));
    EXPECT_EQ(SoundCueBankId(iCueId), 3);
    EXPECT_EQ(SoundPlay(iCueId, nullptr, 1.0f, 0), -1) << "the cue id names bank 3, which is not loaded";
    TestBank three;
    three.name = "THREE";
    // The records keep the full ids, so banks 3 and 4099 can be loaded side by side. Only the cue
    // ids collide.
    ASSERT_EQ(Create(3, three), 1);
    EXPECT_GE(SoundPlay(iCueId, nullptr, 1.0f, 0), 0) << "bank 3 answers for the aliased id";
}

TEST_F(SoundTest, ReleasingABankStopsOnlyItsVoices)
{
    Start();
    TestBank a, b;
    a.name = "A";
    b.name = "B";
    ASSERT_EQ(Create(0, a), 1);
    ASSERT_EQ(Create(1, b), 1);
    CountingCallback callback;
    const s32 iA = SoundPlay(MakeSoundCueId(0, 0), &callback, 1.0f, 0);
    // A voice that is prepared but not started belongs to the bank too, and the release has to
    // free it like the playing one.
    const s32 iPrepared = SoundPrepare(MakeSoundCueId(0, 1), nullptr, 1.0f);
    const s32 iB = SoundPlay(MakeSoundCueId(1, 0), nullptr, 1.0f, 0);
    ASSERT_GE(iA, 0);
    ASSERT_GE(iPrepared, 0);
    ASSERT_GE(iB, 0);
    Frame();

    EXPECT_EQ(SoundReleaseBank(0), 1);
    // The bank's voices are free at once; the owner no longer follows a voice.
    EXPECT_EQ(SoundGetVoiceCue(iA), -1);
    EXPECT_EQ(SoundGetVoiceCue(iPrepared), -1);
    // The callback object outlives the voice, so the release must cut the link between them.
    EXPECT_FALSE(callback.IsActive());
    EXPECT_EQ(FindSoundBankRec(0), -1);
    EXPECT_EQ(FindWaveBankRec(0), -1);
    // Three cues were alive before the release. The one left is bank 1's.
    EXPECT_EQ(Engine()->GetStats().uCues, 1u);
    EXPECT_EQ(Engine()->GetStats().uSoundBanks, 1u);
    EXPECT_EQ(Engine()->GetStats().uWaveBanks, 1u);
    Frame();
    EXPECT_TRUE(SoundIsVoiceSounding(iB));
    EXPECT_EQ(SoundGetVoiceBank(iB), 1);

    // Releasing a bank that is not there changes nothing.
    EXPECT_EQ(SoundReleaseBank(9), 1);
    EXPECT_TRUE(SoundIsVoiceSounding(iB));
}

TEST_F(SoundTest, ReleasingAStreamedBankClosesItsFile)
{
    Start();
    TestBank bank;
    ASSERT_EQ(CreateStreamed(0, bank), 1);
    const s32 iVoice = SoundPlay(MakeSoundCueId(0, 0), nullptr, 1.0f, 0);
    ASSERT_GE(iVoice, 0);
    Frame(3);
    EXPECT_TRUE(SoundIsVoiceSounding(iVoice));
    // Bytes have been read from the file and the voice still sounds, so the release below happens
    // while the stream is in use.
    EXPECT_GT(Engine()->GetStats().uStreamedBytes, 0u);
    EXPECT_EQ(SoundReleaseBank(0), 1);
    // The record is fetched by its index, because an id lookup no longer finds a released bank.
    const WaveBankRec* pWave = SoundGetWaveBankRec(0);
    EXPECT_EQ(pWave->pBank, nullptr);
    EXPECT_EQ(pWave->hFile, nullptr);
    EXPECT_EQ(pWave->bStreamed, 0);
    EXPECT_EQ(pWave->nBankId, -1);
    EXPECT_EQ(Engine()->GetStats().uCues, 0u);
}
