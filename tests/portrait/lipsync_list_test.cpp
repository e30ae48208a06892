// The lip-sync data list: lookup by cue and extension, the entry cap, the
// key length, damaged envelopes, and loading from a pack.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "portrait/lipsync_list.h"
#include "system/ccatasset.h"
#include "system/cgamemem.h"
#include "system/cmemory.h"
#include "tools/lipsync_writer.h"

namespace {

// Checks that lip-sync envelopes are validated and found by cue name, whether the list is filled
// by hand or from a pack. Envelope writes a file image in memory, and Entries keeps such images
// with their names and hands them to the list through SetEntries. Find then joins the cue with the
// extension chosen by the flag and returns a pointer to the caller's own block, so the blocks must
// outlive the lookups. The last test takes the whole path instead, from a written pack through
// game memory to Load.
std::vector<u8> Envelope(s32 nCount, s32 nRate = 60)
{
    LipSyncEnvelopeDesc d;
    d.nSampleRate = nRate;
    d.samples = MakeTalkSamples(nCount, 3);
    return WriteLipSyncEnvelope(d);
}

// Files given to SetEntries by hand: names, blocks and sizes.
struct Entries {
    // These two vectors own the strings and bytes; the three below are only the parallel tables
    // passed to the list, with one slot per file.
    std::vector<std::string> names;
    std::vector<std::vector<u8>> data;
    std::vector<const char*> namePtrs;
    std::vector<u8*> blocks;
    std::vector<s32> sizes;

    void Add(const std::string& name, std::vector<u8> bytes)
    {
        names.push_back(name);
        data.push_back(std::move(bytes));
    }
    void Set(LipSyncList& list, bool bEnv, s32 nStart = 0)
    {
        // The tables are rebuilt on each call, because a later Add can reallocate the owning
        // vectors and move short strings, leaving old pointers stale.
        namePtrs.clear();
        blocks.clear();
        sizes.clear();
        for (size_t i = 0; i < names.size(); ++i) {
            namePtrs.push_back(names[i].c_str());
            blocks.push_back(data[i].data());
            sizes.push_back(static_cast<s32>(data[i].size()));
        }
        list.SetEntries(blocks.data(), sizes.data(), static_cast<s32>(names.size()), namePtrs.data(), bEnv, nStart);
    }
};

TEST(LipSyncList, EnvelopeReadChecksTheFileSize)
{
    FaceHostLipSyncClip clip = {};
    std::vector<u8> env = Envelope(300);
    ASSERT_TRUE(LipSyncReadEnvelope(env.data(), static_cast<u32>(env.size()), &clip));
    EXPECT_EQ(60, clip.nSampleRate);
    EXPECT_EQ(300, clip.nSampleCount);
    EXPECT_EQ(0.6f, clip.fGain);
    EXPECT_EQ(0.0f, clip.fStartProgress);
    // The samples are not copied: the clip points just past the 44-byte header inside the file's
    // own bytes, so env has to stay alive.
    EXPECT_EQ(env.data() + 44, clip.pSamples);

    LipSyncEnvelopeDesc longCount;
    longCount.samples.assign(10, 0x41);
    longCount.nCount = 11;   // one sample past the file's end
    LipSyncEnvelopeDesc zeroRate;
    zeroRate.samples.assign(10, 0x41);
    zeroRate.nSampleRate = 0;
    LipSyncEnvelopeDesc negative;
    negative.samples.assign(10, 0x41);
    negative.nCount = -5;
    for (const LipSyncEnvelopeDesc* d : {&longCount, &zeroRate, &negative}) {
        const std::vector<u8> bad = WriteLipSyncEnvelope(*d);
        // A copy of a good clip goes in, so a refused read that had already written its sample
        // pointer would show up.
        FaceHostLipSyncClip kept = clip;
        EXPECT_FALSE(LipSyncReadEnvelope(bad.data(), static_cast<u32>(bad.size()), &kept));
        EXPECT_EQ(clip.pSamples, kept.pSamples) << "clip untouched";
    }
    // Shorter than the header: refused before any field is read.
    const std::vector<u8> shortFile(env.begin(), env.begin() + 43);
    EXPECT_FALSE(LipSyncReadEnvelope(shortFile.data(), 43, &clip));
}

TEST(LipSyncList, FindsTheCueWithItsExtension)
{
    LipSyncList list;
    EXPECT_EQ(nullptr, list.Find("mia_000")) << "no names yet";
    Entries e;
    e.Add("mia_000.lsd", Envelope(10));
    // With the flag true the cue is looked up as ".env", with false as ".lsd". Three entries share
    // the cue name, so both the extension and the order decide the result.
    e.Add("mia_000.env", Envelope(20));
    e.Add("mia_000.env", Envelope(30));   // the first in pack order wins
    e.Add("rook_001.env", Envelope(40));
    e.Set(list, true);
    u32 uSize = 0;
    EXPECT_EQ(e.data[1].data(), list.Find("mia_000", &uSize));
    EXPECT_EQ(e.data[1].size(), uSize);
    EXPECT_EQ(e.data[3].data(), list.Find("rook_001"));
    EXPECT_EQ(nullptr, list.Find("MIA_000")) << "names compare exactly";
    // A leading part of a name is no match; the whole key has to be equal.
    EXPECT_EQ(nullptr, list.Find("mia_00"));
    EXPECT_EQ(nullptr, list.Find(nullptr));
    EXPECT_TRUE(list.IsLoaded());

    // The same files are set again with the other flag, and now entry 0, the .lsd one, answers.
    e.Set(list, false);
    EXPECT_EQ(e.data[0].data(), list.Find("mia_000"));

    list.Release();
    EXPECT_EQ(nullptr, list.Find("mia_000"));
}

TEST(LipSyncList, DamagedEnvelopesAreNotHandedOut)
{
    LipSyncList list;
    Entries e;
    std::vector<u8> cut = Envelope(100);
    // The header still says 100 samples, but only 99 bytes follow it.
    cut.resize(44 + 99);   // the count runs one byte past the file
    e.Add("cut.env", cut);
    // At 20 bytes the file is shorter than the header, so there is no complete count to check.
    e.Add("stub.env", std::vector<u8>(20, 0));
    e.Add("good.env", Envelope(5));
    e.Set(list, true);
    EXPECT_EQ(nullptr, list.Find("cut"));
    EXPECT_EQ(nullptr, list.Find("stub"));
    EXPECT_NE(nullptr, list.Find("good"));
    // Without sizes nothing can be checked, so nothing is handed out.
    list.SetEntries(e.blocks.data(), nullptr, 3, e.namePtrs.data(), true, 0);
    EXPECT_EQ(nullptr, list.Find("good"));
}

TEST(LipSyncList, KeyLengthAndEntryCap)
{
    LipSyncList list;
    Entries e;
    // 27 + 4 characters plus the terminator fill the 32 bytes exactly, while 28 + 4 + 1 = 33 is
    // one too many.
    const std::string s27(27, 'a');
    const std::string s28(28, 'b');
    e.Add(s27 + ".env", Envelope(5));
    e.Add(s28 + ".env", Envelope(5));
    e.Set(list, true);
    EXPECT_NE(nullptr, list.Find(s27.c_str())) << "27 + 4 characters fit the 32-byte key";
    EXPECT_EQ(nullptr, list.Find(s28.c_str()));
    // A cue far longer than the key must be refused, not written past the buffer.
    const std::string sHuge(5000, 'c');
    EXPECT_EQ(nullptr, list.Find(sHuge.c_str()));

    Entries many;
    // Makes entries 0 to 3001. The list takes 3000, so v2999 is the last one found and v3000 the
    // first one dropped.
    for (s32 i = 0; i < 3002; ++i) {
        many.Add("v" + std::to_string(i) + ".env", Envelope(3));
    }
    many.Set(list, true);
    EXPECT_EQ(many.data[0].data(), list.Find("v0"));
    EXPECT_EQ(many.data[2999].data(), list.Find("v2999"));
    EXPECT_EQ(nullptr, list.Find("v3000"));
    EXPECT_EQ(nullptr, list.Find("v3001"));
}

TEST(LipSyncList, ClearResetsThePlaybackWords)
{
    LipSyncList list;
    list.m_nPlayIndex = 4;
    list.m_fPlayTime = 2.0f;
    list.m_anSceneWords[0] = 9;
    Entries e;
    e.Add("a.env", Envelope(5));
    e.Set(list, true);
    list.Clear();
    EXPECT_EQ(-1, list.m_nPlayIndex);
    EXPECT_EQ(-1.0f, list.m_fPlayTime);
    EXPECT_EQ(0, list.m_nPlayCount);
    // Clear leaves the scene words alone: the 9 set above survives while the play index and time
    // go back to −1.
    EXPECT_EQ(9, list.m_anSceneWords[0]);
    EXPECT_FALSE(list.IsLoaded());
    EXPECT_EQ(nullptr, list.Find("a"));
}

TEST(LipSyncList, WriterFindsTheScriptsVoiceCues)
{
    // Two tags count, one with a colon and one with the bytes 81 46 as separator. {VOICEX} has no
    // separator and the last tag is never closed, so neither gives a cue. The escape \x46 ends
    // only because 'm' is no hex digit; a cue starting with a to f would be swallowed by it.
    const std::vector<std::string> cues =
        LipSyncVoiceCues("{Mia}{VOICE\x81\x46mia_000}[Hi]{VOICE:rook_1}{VOICEX}{VOICE:open");
    ASSERT_EQ(2u, cues.size());
    EXPECT_EQ("mia_000", cues[0]);
    EXPECT_EQ("rook_1", cues[1]);
}

TEST(LipSyncList, LoadsSectionNineOfThePack)
{
    // The arena comes up before the game memory, and the pools used below come from the latter.
    // The end of the test takes them down in reverse.
    ASSERT_TRUE(InitMemoryArena());
    GetGameMem()->Init();
    {
        // The inner scope ends the life of the pack table and the lists before the game memory is
        // released.
        CCatAsset packs;
        ASSERT_TRUE(packs.MakeBuff(1));
        CatAssetInfo* pPack = packs.GetAssetInfo("LIPSYNC_MP");
        ASSERT_NE(nullptr, pPack);
        GameMemPool* pPool = GetGameMem()->GetPool("lipsync_mp");
        const std::vector<u8> image =
            WriteLipSyncPack({{"mia_000.env", Envelope(150)}, {"rook_001.env", Envelope(90, 30)}});
        const ByteView whole(image.data(), image.size());
        size_t uHead = 0;
        ASSERT_TRUE(CatHeadLength(whole, image.size(), &uHead));
        // Only the head bytes are passed, along with the size of the whole file. Section offsets
        // and sizes can be read from pPack only after this.
        ASSERT_TRUE(CCatAsset::SetCatHeadData("adv/lipsync_mp.cat", pPack, pPool, whole.Sub(0, uHead), image.size()));
        const u32 uSize = pPack->auSectionSize[LIPSYNC_SECTION];
        void* pBlock = GameMemAllocForSection(pPool, LIPSYNC_SECTION, static_cast<s32>(uSize));
        ASSERT_NE(nullptr, pBlock);
        // Stands in for a file read: the section is copied from its offset in the image into pool
        // memory, then registered with the pack.
        std::memcpy(pBlock, image.data() + pPack->auSectionOffset[LIPSYNC_SECTION], uSize);
        ASSERT_TRUE(CatSetSection(pPack, LIPSYNC_SECTION, pBlock, uSize));

        LipSyncList list;
        EXPECT_EQ(2, list.Load(pPack, true, 0));
        const u8* pEnv = list.Find("rook_001");
        ASSERT_NE(nullptr, pEnv);
        FaceHostLipSyncClip clip = {};
        // The size is the 44-byte header plus the 90 samples written for this cue.
        ASSERT_TRUE(LipSyncReadEnvelope(pEnv, 44 + 90, &clip));
        EXPECT_EQ(30, clip.nSampleRate);
        EXPECT_EQ(90, clip.nSampleCount);
        EXPECT_NE(nullptr, list.Find("mia_000"));

        LipSyncList empty;
        EXPECT_EQ(0, empty.Load(nullptr, true, 0));
        EXPECT_EQ(nullptr, empty.Find("mia_000"));
        // The list lets go of its entries before the pack they were loaded from is released.
        list.Release();
        CatReleasePack(pPack, 0);
        packs.Release();
    }
    GetGameMem()->Release();
    TermMemoryArena();
}

}  // namespace
