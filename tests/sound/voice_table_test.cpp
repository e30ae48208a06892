// The voice-table file: written and read back, damaged files refused whole,
// and the voice-key records taking the action voice sets from it.
#include <gtest/gtest.h>

#include <cstring>

#include "sound/voice_data.h"
#include "system/name_hash.h"
#include "tools/voice_table_writer.h"

namespace {

// The cue numbers differ from block to block, so a value read from the wrong block is noticed.
CVoiceTableWriter SmallTable()
{
    CVoiceTableWriter w;
    w.Line(12, 3, 140).Line(19, 44, 7);
    w.Keyed(2, 5, 61).Keyed(-1, 0, 0);
    w.Dialog(1, 3, 2, {10, 11, 12, 13});
    w.Sequence({20, 21}).Sequence({22});
    w.Announce(2, 300).Announce2(1, 0, 301).Special(5, 302).Special2(2, 303);
    // Group entries are positions in the key's cue list, not cue numbers. Group 6 names positions
    // 0 and 2, which needs a list of at least three cues.
    w.Key(CalcNameHash("n03"), {100, 101, 102}, {{6, {0, 2}}, {35, {1}}});
    return w;
}

class VoiceTableTest : public testing::Test {
protected:
    void TearDown() override
    {
        // The data source is detached before the tables are cleared, so neither carries over into
        // the next test.
        SetVoiceDataSource(nullptr);
        ClearVoiceTables();
    }
    // Refused whole: false and nothing kept.
    static void ExpectRefused(const std::vector<u8>& file, const char* pszWhy)
    {
        // The tables start out empty, so anything found in them afterwards was kept from the
        // refused file.
        VoiceTables t;
        EXPECT_FALSE(ReadVoiceTable(ByteView(file.data(), file.size()), &t)) << pszWhy;
        EXPECT_FALSE(t.bLoaded) << pszWhy;
        EXPECT_TRUE(t.keys.empty() && t.dialog.empty() && t.keyed.empty()) << pszWhy;
    }
    template <class T>
    static void Patch(std::vector<u8>* pFile, size_t uOffset, T value)
    {
        // Copying bytes works at an unaligned offset. The caller must keep uOffset + sizeof(T)
        // within the file, as nothing is checked here.
        std::memcpy(pFile->data() + uOffset, &value, sizeof(T));
    }
};

}  // namespace

TEST_F(VoiceTableTest, AWrittenTableReadsBack)
{
    const std::vector<u8> file = SmallTable().Build();
    VoiceTables t;
    ASSERT_TRUE(ReadVoiceTable(ByteView(file.data(), file.size()), &t));
    EXPECT_EQ(t.aaLine[12][3], 140);
    EXPECT_EQ(t.aaLine[19][44], 7);
    EXPECT_EQ(t.keyed, (std::vector<s16>{2, 5, 61, -1, 0, 0}));
    ASSERT_EQ(t.dialog.size(), size_t(VOICE_DIALOG_ROW_WORDS));
    EXPECT_EQ(t.dialog[3], 4) << "line count";
    EXPECT_EQ(t.dialog[7], 13);
    // Each row is a count and its cues, filled up with 0 to the longest row: 2, 20, 21 and then 1,
    // 22, 0.
    EXPECT_EQ(t.sequence, (std::vector<s16>{2, 20, 21, 1, 22, 0}));
    EXPECT_EQ(t.aAnnounce[2], 300);
    // Announce2(1, 0) lands at 1 * 2 + 0 = 2, as the block is stored flat with two cues to a row.
    EXPECT_EQ(t.aAnnounce2[2], 301);
    EXPECT_EQ(t.aSpecial[5], 302);
    EXPECT_EQ(t.aSpecial2[2], 303);
    ASSERT_EQ(t.keys.size(), 1u);
    EXPECT_EQ(t.keys[0].cues, (std::vector<u16>{100, 101, 102}));
    EXPECT_EQ(t.keys[0].aGroup[6].nCount, 2);
    EXPECT_EQ(t.keys[0].aGroup[6].pEntries[1], 2);
    EXPECT_EQ(t.keys[0].aGroup[7].nCount, 0);
}

// Each case starts from a new copy of the good file and damages one thing, so a refusal can be put
// down to that change.
TEST_F(VoiceTableTest, DamagedFilesAreRefusedWhole)
{
    CVoiceTableWriter w = SmallTable();
    const std::vector<u8> good = w.Build();
    const std::vector<VoiceTableBlock> layout = w.Layout();
    const size_t uDir = sizeof(VoiceTableHeader);

    ExpectRefused(std::vector<u8>(good.begin(), good.end() - 1), "one byte short");
    ExpectRefused({}, "empty");
    std::vector<u8> f = good;
    Patch<u32>(&f, 0, 0);
    ExpectRefused(f, "magic");
    f = good;
    Patch<u16>(&f, 6, VOICE_TABLE_VERSION + 1);
    ExpectRefused(f, "a newer minimum reader");
    f = good;
    // The directory follows the header with one entry per block. An entry begins with the block's
    // offset, and its count is 4 bytes in.
    Patch<u32>(&f, uDir + VOICE_BLOCK_DIALOG * sizeof(VoiceTableBlock) + 4, 0x7FFFFFFFu);
    ExpectRefused(f, "a count past the end");
    f = good;
    Patch<u32>(&f, uDir + VOICE_BLOCK_KEYED * sizeof(VoiceTableBlock), static_cast<u32>(good.size()) + 8);
    ExpectRefused(f, "a block offset outside");
    f = good;
    // A count of 2 would fit in the file easily, so the refusal has to come from comparing it with
    // the block's fixed size.
    Patch<u32>(&f, uDir + VOICE_BLOCK_ANNOUNCE * sizeof(VoiceTableBlock) + 4, 2);
    ExpectRefused(f, "a fixed block of the wrong count");
    // Inside the key record: cue list offset, row table offset, a row's count.
    const size_t uKey = layout[VOICE_BLOCK_KEYS].uOffset;
    f = good;
    Patch<u32>(&f, uKey + offsetof(VoiceTableKey, uCueOffset), 0xFFFFFFF0u);
    ExpectRefused(f, "a cue list outside");
    VoiceTableKey rec{};
    std::memcpy(&rec, good.data() + uKey, sizeof(rec));
    f = good;
    // Row 6 is the group with two entries. The row table's place is read from the undamaged
    // record.
    Patch<u32>(&f, rec.uRowOffset + 6 * sizeof(VoiceTableRow) + 4, 0x40000000u);
    ExpectRefused(f, "a row count past the end");
    f = good;
    // With the list cut from three cues to two, position 2 in group 6 points past its end, though
    // every offset is still good.
    Patch<u32>(&f, uKey + offsetof(VoiceTableKey, uCueCount), 2);
    ExpectRefused(f, "a line beyond the key's cue list");
}

TEST_F(VoiceTableTest, TheVoiceKeyRecordsTakeTheActionSets)
{
    // The records and the data source are set up before the file is loaded, and the load then
    // fills in the cue lists checked below.
    FillVoiceKeyRecords();
    SetVoiceDataSource(&GetSoundVoiceData());
    const std::vector<u8> file = SmallTable().Build();
    ASSERT_TRUE(SetVoiceTableFile(1, ByteView(file.data(), file.size())));
    const VoiceKeyRecord* pRecord = &GetCharaVoiceRecords(1)[3];
    // The index 3 is confirmed by its key before the record's pointers are followed.
    ASSERT_EQ(pRecord->uKey, CalcNameHash("n03"));
    ASSERT_NE(pRecord->pCueList, nullptr);
    EXPECT_EQ(pRecord->pCueList[2], 102);
    EXPECT_EQ(pRecord->pGroupTable[35].pEntries[0], 1);
    EXPECT_EQ(GetCharaVoiceRecords(0)[3].pCueList, nullptr) << "English has no file";

    std::vector<u8> cut(file.begin(), file.end() - 1);
    // Language 1 already holds a good table. The refused file clears it, and the record's cue list
    // goes back to null instead of pointing at the old data.
    EXPECT_FALSE(SetVoiceTableFile(1, ByteView(cut.data(), cut.size())));
    EXPECT_FALSE(GetVoiceTables(1).bLoaded);
    EXPECT_EQ(GetCharaVoiceRecords(1)[3].pCueList, nullptr) << "a refused file leaves the tables empty";
}
