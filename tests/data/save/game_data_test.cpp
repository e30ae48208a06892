/*
 * Checks the game data, system data and smaller stores that go with them: characters, pairs, play
 * time, notices, status rows, backlog and tutorial marks. The tests share SaveTest's starting
 * state and compare accessor results with words at fixed offsets, because those bytes are what a
 * save holds. Most follow one pattern: a normal value, the last valid index, then indexes or
 * counts out of range that must leave the data alone. Several also write a damaged value straight
 * into the block and expect the accessors to tame it.
 */
#include <cstring>
#include <vector>

#include "data/dlc_contents.h"
#include "data/equip_param.h"
#include "save_fixture.h"
#include "system/name_hash.h"
#include "tools/game_status_writer.h"

namespace {

// Appends the value low byte first whatever the host's byte order: 0x01020304 goes in as 04 03 02
// 01.
void PutU32(std::vector<u8>& bytes, u32 uValue)
{
    for (int i = 0; i < 4; ++i) {
        bytes.push_back(static_cast<u8>(uValue >> (8 * i)));
    }
}

// "GAMESTATUS" with B rows keyed 1000 + i, each filled with i.
std::vector<u8> GameStatusFile(u32 uCountA, u32 uCountB)
{
    std::vector<GameStatusRowDesc> rows;
    for (u32 i = 0; i < uCountB; ++i) {
        // Key and fill both follow from the index, so a row found by key can be checked for its
        // content: key 1031 must hold bytes of 31.
        rows.push_back({1000 + i, static_cast<u8>(i)});
    }
    return WriteGameStatus(uCountA, rows);
}

}  // namespace

using GameDataTest = SaveTest;

// The game and system stores lie inside their blocks, which is why flags are saved with them. The
// game store starts at 7996, right after the notice list: 7196 plus 100 entries of 8 bytes.
TEST_F(GameDataTest, FlagStoresSitInsideTheBlocks)
{
    const u8* pGame = reinterpret_cast<const u8*>(GetGameData());
    const u8* pSystem = reinterpret_cast<const u8*>(GetSystemData());
    const u8* pWork = reinterpret_cast<const u8*>(GetGameWorkArea());
    EXPECT_EQ(reinterpret_cast<const u8*>(GetFlagStore(FLAG_SCOPE_GAME)), pGame + 7996);
    EXPECT_EQ(reinterpret_cast<const u8*>(GetFlagStore(FLAG_SCOPE_SYSTEM)), pSystem + 5440);
    EXPECT_EQ(reinterpret_cast<const u8*>(GetFlagStore(FLAG_SCOPE_WORK)), pWork);
    EXPECT_EQ(reinterpret_cast<const u8*>(GetFlagStore(FLAG_SCOPE_WORK2)), pWork + 7680);

    // A flag written by name lands in the saved bytes.
    BindFlags({{FLAG_KIND_INT32, FLAG_SCOPE_GAME, "Gold"}, {FLAG_KIND_INT32, FLAG_SCOPE_SYSTEM, "Runs"}});
    SetFlag("Gold", 1234);
    SetFlag("Runs", 77);
    // Both flags are the first INT32 of their scope, so both land 512 bytes into their store.
    EXPECT_EQ(WordAt(pGame, 7996 + 512), 1234);
    EXPECT_EQ(WordAt(pSystem, 5440 + 512), 77);
}

// Dirties a flag, a cheat and a medal count first, so the test shows InitGameData replacing old
// values and not just filling an empty block. The flag returns to 500, the start value it was
// bound with, not to 0.
TEST_F(GameDataTest, NewGameStartsTheCharactersAndPairs)
{
    BindFlags({{FLAG_KIND_INT32, FLAG_SCOPE_GAME, "Gold", 500}});
    SetFlag("Gold", 9);
    SetCheatSwitch(3, true);
    GetGameData()->aiMedalCounts[4] = 12;
    InitGameData(false);

    const GameData* p = GetGameData();
    EXPECT_EQ(WordAt(p, 0), 100);
    EXPECT_EQ(GetFlagValue("Gold"), 500);
    EXPECT_EQ(GetCheatSwitch(3), 0);
    EXPECT_EQ(p->aiMedalCounts[4], 0);
    const s32 aiLevels[CHARA_COUNT] = {10, 10, 10, 10, 5, 5, 5, 5, 3, 3};
    for (s32 c = 0; c < CHARA_COUNT; ++c) {
        // Records are 108 bytes after an 8-byte head, so character 9 starts at 980 and the last
        // record ends at 1088.
        const size_t uRecord = 8 + 108 * static_cast<size_t>(c);
        EXPECT_EQ(WordAt(p, uRecord), aiLevels[c]) << c;
        // The second form begins 44 bytes into the record and starts at the same level as the
        // first.
        EXPECT_EQ(WordAt(p, uRecord + 44), aiLevels[c]) << c;
        const FormRecord& human = p->aCharas[c].aForms[0];
        // Each form starts with its character's first equipment.
        EXPECT_EQ(human.uWeaponKey, GetFirstWeaponOf(CharaFormKey(c, false))) << c;
        EXPECT_EQ(p->aCharas[c].aForms[1].uBodyKey, GetFirstBodyOf(CharaFormKey(c, true))) << c;
        EXPECT_EQ(human.aiSpare[0], 0);
        EXPECT_EQ(human.aiSpare[1], 1);
        EXPECT_EQ(human.aiSpare[2], -1);
    }
    s32 iSum = 0;
    for (s32 i = 0; i < PAIR_COUNT; ++i) {
        iSum += WordAt(p, 1092 + 4 * static_cast<size_t>(i));
    }
    // Eight pairs start at 3 and five at 6, 54 in total. The sum catches a pair set by mistake
    // that the single checks below do not look at.
    EXPECT_EQ(iSum, 8 * 3 + 5 * 6);
    EXPECT_EQ(GetPairValue(1, 0), 3);
    EXPECT_EQ(GetPairValue(9, 3), 3);
    EXPECT_EQ(GetPairValue(7, 6), 6);
    EXPECT_EQ(GetPairValue(0, 2), 0);
    EXPECT_EQ(GetPairRankOf(0, 1), 2);
}

// Ten characters make 45 unordered pairs, numbered by the lower character first: 0 to 8 hold
// character 0, 9 starts with 1 and 2, and 44 is 8 and 9. The order of the arguments does not
// matter.
TEST_F(GameDataTest, PairIndexesAndRanks)
{
    EXPECT_EQ(GetPairIndex(0, 1), 0);
    EXPECT_EQ(GetPairIndex(9, 0), 8);
    EXPECT_EQ(GetPairIndex(1, 2), 9);
    EXPECT_EQ(GetPairIndex(9, 8), 44);
    EXPECT_EQ(GetPairIndex(4, 4), 0);

    // The values sit on both sides of the steps: 2 and 3, 5 and 6, 17 and 18, 19 and 20, 21 and
    // 22, 24 and 25. From 25 on the rank stays 10.
    const s32 aiRanks[][2] = {{0, 1},  {2, 1},  {3, 2},  {5, 2},  {6, 3},  {17, 6}, {18, 7},
                              {19, 7}, {20, 8}, {21, 8}, {22, 9}, {24, 9}, {25, 10}, {999, 10}};
    for (const auto& r : aiRanks) {
        GetGameData()->aiPairValues[GetPairIndex(2, 5)] = r[0];
        EXPECT_EQ(GetPairRankOf(5, 2), r[1]) << "value " << r[0];
    }
    // A character with itself reads 0, whatever pair 0 holds.
    GetGameData()->aiPairValues[0] = 24;
    EXPECT_EQ(GetPairRankOf(3, 3), 1);
    EXPECT_EQ(GetPairValueOrZero(3, 3), 0);
    // GetPairValue does not treat equal characters apart: index 0 stands for them, so it returns
    // the 24 that belongs to characters 0 and 1. Use GetPairValueOrZero where a character may meet
    // itself.
    EXPECT_EQ(GetPairValue(3, 3), 24);

    const GameData before = *GetGameData();
    AddPairValue(-1, 3);
    AddPairValue(3, 10);
    EXPECT_EQ(std::memcmp(&before, GetGameData(), sizeof(GameData)), 0);
    EXPECT_EQ(GetPairValue(10, 3), 0);
    // Adds one, and the pair given as 4 and 6 is read back as 6 and 4.
    AddPairValue(4, 6);
    EXPECT_EQ(GetPairValue(6, 4), 1);
}

// A single call lifts every listed value to the next rank's threshold: 19 goes to 20, 20 to 22 and
// 22 to 25. Values from 25 up stay as they are, even 30, and a negative one goes to the first
// threshold, 3.
TEST_F(GameDataTest, RaisePairValuesStepsToTheNextRank)
{
    const s32 aiSteps[][2] = {{0, 3}, {2, 3}, {3, 6}, {19, 20}, {20, 22}, {22, 25}, {24, 25}, {25, 25}, {30, 30}, {-4, 3}};
    for (s32 i = 0; i < static_cast<s32>(std::size(aiSteps)); ++i) {
        GetGameData()->aiPairValues[i] = aiSteps[i][0];
    }
    RaisePairValues();
    for (s32 i = 0; i < static_cast<s32>(std::size(aiSteps)); ++i) {
        EXPECT_EQ(GetGameData()->aiPairValues[i], aiSteps[i][1]) << "from " << aiSteps[i][0];
    }
}

// Time is kept in sixtieths of a second whatever the frame rate, so one frame at 30 a second adds
// 2.
TEST_F(GameDataTest, PlayTimeAddsSixtyASecondUpToTheCap)
{
    SetFrameRateMode(1);  // 30 a second
    SetElapsedFrames(1.0f);
    AddPlayTime();
    EXPECT_FLOAT_EQ(GetPlayTime(), 2.0f);

    GetGameData()->fPlayTime = 60.0f * 3723.0f + 30.0f;  // 1:02:03 and a half
    s32 iSeconds = 0;
    s32 iMinutes = 0;
    s32 iHours = 0;
    // The return value is the rest in hundredths: 30 of 60 units give 50. A null pointer folds its
    // unit into the next smaller one, so 1:02 reads as 62 minutes and then as 3723 seconds.
    EXPECT_EQ(SplitPlayTime(&iSeconds, &iMinutes, &iHours), 50);
    EXPECT_EQ(iHours, 1);
    EXPECT_EQ(iMinutes, 2);
    EXPECT_EQ(iSeconds, 3);
    SplitPlayTime(&iSeconds, &iMinutes, nullptr);
    EXPECT_EQ(iMinutes, 62);
    SplitPlayTime(&iSeconds, nullptr, nullptr);
    EXPECT_EQ(iSeconds, 3723);

    // Past 2^24 frames a single frame still counts.
    GetGameData()->fPlayTime = 16777216.0f;
    // A float has 24 bits of precision, so 2^24 + 1 rounds back to 2^24 and a plain addition of 1
    // would never move the clock. The 64 calls must still add 64.
    SetFrameRateMode(0);
    for (int i = 0; i < 64; ++i) {
        AddPlayTime();
    }
    EXPECT_FLOAT_EQ(GetPlayTime(), 16777216.0f + 64.0f);

    GetGameData()->fPlayTime = PLAY_TIME_CAP - 1.0f;
    SetElapsedFrames(3.0f);
    // Keeps adding long after the limit, so the time has to stop exactly on the cap, which reads
    // as 1000:59:59.
    for (int i = 0; i < 100; ++i) {
        AddPlayTime();
    }
    EXPECT_EQ(GetPlayTime(), PLAY_TIME_CAP);
    EXPECT_EQ(SplitPlayTime(&iSeconds, &iMinutes, &iHours), 0);
    EXPECT_EQ(iHours, 1000);
    EXPECT_EQ(iMinutes, 59);
    EXPECT_EQ(iSeconds, 59);

    // A damaged slot's time reads as none and counts on from 0.
    GetGameData()->fPlayTime = -5.0f;
    EXPECT_EQ(SplitPlayTime(&iSeconds, nullptr, nullptr), 0);
    EXPECT_EQ(iSeconds, 0);
    // The step is still 3 frames, so counting on from -5 would give -2 where the test wants 3.
    AddPlayTime();
    EXPECT_FLOAT_EQ(GetPlayTime(), 3.0f);
}

// Raising a best floor clears the shown mark, so the new record can be presented; an equal or
// lower floor changes neither. Floor 50 counts as the top, and character 10 does not exist.
TEST_F(GameDataTest, CharacterRecordsAndTowerFloors)
{
    SetTowerRecordShown(true);
    RaiseBestTowerFloor(2, 30);
    EXPECT_EQ(GetCharaTowerFloor(2), 30);
    EXPECT_FALSE(IsTowerRecordShown());
    SetTowerRecordShown(true);
    RaiseBestTowerFloor(2, 30);
    RaiseBestTowerFloor(2, 12);
    EXPECT_TRUE(IsTowerRecordShown());
    EXPECT_EQ(GetCharaTowerFloor(2), 30);
    RaiseBestTowerFloor(10, 50);
    EXPECT_EQ(CountCharasAtTowerTop(), 0);
    RaiseBestTowerFloor(2, 50);
    RaiseBestTowerFloor(7, 50);
    EXPECT_EQ(CountCharasAtTowerTop(), 2);
    ResetBestTowerFloor(7);
    EXPECT_EQ(CountCharasAtTowerTop(), 1);

    // Copying a record takes its first 92 bytes only.
    SetPlayCounter(4, 11);
    SetPickCounter(4, 5);
    // The 92 bytes are two forms of 44 and the 4 that hold uPairAttack. Floor and counters lie
    // behind them, so character 4 keeps its own although the source holds 44 and 999.
    CharaRecord source = *GetCharaData(1);
    source.iBestTowerFloor = 44;
    source.iPlayCounter = 999;
    source.uPairAttack = 1;
    SetCharaData(4, &source);
    // Character 4 started at level 5, so 10 shows that the form came from character 1.
    EXPECT_EQ(GetCharaData(4)->aForms[0].iLevel, 10);
    EXPECT_EQ(GetCharaData(4)->uPairAttack, 1);
    EXPECT_EQ(GetCharaTowerFloor(4), 0);
    EXPECT_EQ(GetPlayCounter(4), 11);
    EXPECT_EQ(GetPickCounter(4), 5);
    EXPECT_EQ(GetCharaData(10), nullptr);
    EXPECT_EQ(GetQuestCounter(-1), 0);
}

// Level decides first, so character 8 wins at level 11 without experience. Characters 2 and 3 tie
// on both values and the lower index wins, although 3 was set first.
TEST_F(GameDataTest, TopCharacterByLevelThenExperienceThenIndex)
{
    s32 iTop = -1;
    s32 iLevel = 0;
    GetTopChara(&iTop, &iLevel);
    EXPECT_EQ(iTop, 0);
    EXPECT_EQ(iLevel, 10);
    SetFormLevelExp(3, 10, 50, false);
    SetFormLevelExp(2, 10, 50, false);
    GetTopChara(&iTop, &iLevel);
    EXPECT_EQ(iTop, 2);
    SetFormLevelExp(8, 11, 0, false);
    SetFormLevelExp(9, 40, 0, true);  // the transformed form does not count
    GetTopChara(&iTop, &iLevel);
    EXPECT_EQ(iTop, 8);
    EXPECT_EQ(iLevel, 11);
}

TEST_F(GameDataTest, NoticeListHoldsAHundred)
{
    const u32 uKey = CalcNameHash("Op_Quest");
    EXPECT_TRUE(AddUnlockNotice(0, uKey));
    EXPECT_TRUE(AddUnlockNotice(2, 77));
    // The count is at 7192 and entries of 8 bytes follow, kind first and key second: key 0 is at
    // 7200 and kind 1 at 7204.
    EXPECT_EQ(WordAt(GetGameData(), 7192), 2);
    EXPECT_EQ(static_cast<u32>(WordAt(GetGameData(), 7196 + 4)), uKey);
    EXPECT_EQ(WordAt(GetGameData(), 7196 + 8), 2);
    // Kind -1 matches whatever kind the entry has; another kind has to agree as well as the key.
    EXPECT_TRUE(FindUnlockNotice(uKey, -1));
    EXPECT_TRUE(FindUnlockNotice(77, 2));
    EXPECT_FALSE(FindUnlockNotice(77, 3));
    // Two notices are in already, so starting at 2 fills the list to exactly 100 and makes entry
    // 99 carry key 1099.
    for (s32 i = 2; i < UNLOCK_NOTICE_MAX; ++i) {
        ASSERT_TRUE(AddUnlockNotice(1, 1000 + i));
    }
    EXPECT_FALSE(AddUnlockNotice(1, 5));
    EXPECT_EQ(GetUnlockNoticeCount(), 100);
    EXPECT_EQ(GetUnlockNoticeEntry(100), nullptr);
    EXPECT_EQ(GetUnlockNoticeEntry(99)->uKey, 1099u);
    ClearUnlockNotices();
    EXPECT_EQ(GetUnlockNoticeCount(), 0);
    EXPECT_FALSE(FindUnlockNotice(uKey, -1));

    // A count from a damaged slot never reaches past the list.
    GetGameData()->iUnlockNoticeCount = 5000;
    EXPECT_EQ(GetUnlockNoticeCount(), 100);
    EXPECT_FALSE(FindUnlockNotice(0xDEADBEEF, -1));
    EXPECT_FALSE(AddUnlockNotice(0, 1));
    GetGameData()->iUnlockNoticeCount = -3;
    EXPECT_EQ(GetUnlockNoticeCount(), 0);
    // The setter limits the count as the getter does: 101 is read back as 100.
    SetUnlockNoticeCount(101);
    EXPECT_EQ(GetUnlockNoticeCount(), 100);
}

TEST_F(GameDataTest, GameStatusKeepsTheFirstThirtyTwoRows)
{
    // Of the 40 rows the first 32 are kept, keys 1000 to 1031. The two A rows shift the position
    // of the B rows but do not use up their places.
    const std::vector<u8> file = GameStatusFile(2, 40);
    LoadGameStatusRows(file.data(), file.size());
    ASSERT_NE(FindGameStatusRow(1031), nullptr);
    EXPECT_EQ(FindGameStatusRow(1031)->aData[0], 31);
    EXPECT_EQ(FindGameStatusRow(1032), nullptr);
    EXPECT_EQ(FindGameStatusRow(0), nullptr);

    // A shorter file leaves no rows of the last one behind.
    const std::vector<u8> small = GameStatusFile(0, 1);
    LoadGameStatusRows(small.data(), small.size());
    EXPECT_NE(FindGameStatusRow(1000), nullptr);
    EXPECT_EQ(FindGameStatusRow(1001), nullptr);

    // Counts that run past the file change nothing.
    std::vector<u8> cut = GameStatusFile(2, 3);
    // One byte short is enough to refuse the file as a whole: 1001 is still missing below,
    // although its row is complete in these bytes.
    cut.pop_back();
    LoadGameStatusRows(cut.data(), cut.size());
    std::vector<u8> huge;
    // Four bytes that claim 0xFFFFFFFF rows. The size check must not let such a count wrap around
    // when it is multiplied by a row size.
    PutU32(huge, 0xFFFFFFFF);
    LoadGameStatusRows(huge.data(), huge.size());
    LoadGameStatusRows(nullptr, 100);
    // Row 1000 from the small file is still there, so the three refused loads did not clear the
    // table either.
    EXPECT_NE(FindGameStatusRow(1000), nullptr);
    EXPECT_EQ(FindGameStatusRow(1001), nullptr);
}

// Texts are cut to leave room for the terminator, 511 characters in a field of 512 and 31 in one
// of 32. Indexes outside 0 to 99 are ignored, and the count is held between 0 and 100.
TEST_F(GameDataTest, BacklogCopiesStayInTheirFields)
{
    const std::string sLong(600, 'x');
    CopyBacklogText(99, sLong.c_str());
    CopyBacklogSpeaker(99, "Speaker");
    CopyBacklogVoice(99, sLong.c_str());
    CopyBacklogValue(99, 7);
    const BacklogEntry* p = GetBacklogEntry(99);
    EXPECT_EQ(std::strlen(p->szText), 511u);
    EXPECT_STREQ(p->szSpeaker, "Speaker");
    EXPECT_EQ(std::strlen(p->szVoice), 31u);
    // The target comes first: entry 99 is copied over entry 0.
    CopyBacklogEntry(0, 99);
    EXPECT_EQ(GetBacklogEntry(0)->iValue, 7);
    EXPECT_STREQ(GetBacklogEntry(0)->szSpeaker, "Speaker");
    CopyBacklogEntry(100, 0);
    CopyBacklogText(-1, "x");
    EXPECT_EQ(GetBacklogEntry(100), nullptr);
    SetBacklogCount(150);
    EXPECT_EQ(GetBacklogCount(), 100);
    SetBacklogCount(-2);
    EXPECT_EQ(GetBacklogCount(), 0);
}

// Tutorials are numbered from 1 to 16 and kept one byte each at 13119 + number, so 16 is at 13135.
// Numbers 0 and 17 would hit the bytes on either side, which must stay 0.
TEST_F(GameDataTest, SystemDataStartsWithDefaults)
{
    MarkTutorialSeen(16);
    MarkTutorialSeen(1);
    MarkTutorialSeen(0);
    MarkTutorialSeen(17);
    // Taken once and used again after InitSystemData and the raw loads, which therefore have to
    // refill the block in place.
    const u8* pSystem = reinterpret_cast<const u8*>(GetSystemData());
    EXPECT_EQ(pSystem[13135], 1);
    EXPECT_EQ(pSystem[13120], 1);
    EXPECT_EQ(pSystem[13119], 0);
    EXPECT_EQ(pSystem[13136], 0);
    EXPECT_TRUE(IsTutorialSeen(16));
    EXPECT_FALSE(IsTutorialSeen(2));
    EXPECT_FALSE(IsTutorialSeen(17));

    SetLastSaveSlot(3);
    SetVolume0(10);
    SetContentChecked(true);
    ASSERT_EQ(AddDlcItem("dlc01", "Festival"), 1);
    InitSystemData();
    EXPECT_EQ(WordAt(pSystem, 0), 100);
    EXPECT_FALSE(IsTutorialSeen(16));
    EXPECT_EQ(GetLastSaveSlot(), -1);
    EXPECT_EQ(GetVolume0(), 100);
    EXPECT_FALSE(IsContentChecked());
    EXPECT_EQ(GetDlcItemCount(), 0) << "the content items are emptied";

    // Raw bytes in: a negative length means the whole block, and no more
    // than the block is taken.
    std::vector<u8> bytes(DATA_BLOCK_SIZE + 100, 0x5A);
    LoadSystemDataBytes(bytes.data(), -1);
    EXPECT_EQ(GetSystemBlock()->aUnused[sizeof(SystemBlock::aUnused) - 1], 0x5A);
    // With a length of 4 just the first word changes; byte 4 keeps the 0x5A of the load before it.
    LoadSystemDataBytes(std::vector<u8>(4, 0).data(), 4);
    EXPECT_EQ(WordAt(pSystem, 0), 0);
    EXPECT_EQ(pSystem[4], 0x5A);
    bytes.assign(bytes.size(), 0x11);
    LoadSystemDataBytes(bytes.data(), static_cast<s32>(bytes.size()));
    EXPECT_EQ(pSystem[0], 0x11);
}

// Chapters 0 to 31 share the word at 1088, so the first and last give 0x80000001. Chapter 32 must
// be refused before the shift, since shifting a 32-bit value by 32 is undefined in C++.
TEST_F(GameDataTest, VsChaptersAreBits)
{
    SetVsChapterWon(0);
    SetVsChapterWon(31);
    SetVsChapterWon(32);
    SetVsChapterWon(-1);
    EXPECT_EQ(static_cast<u32>(WordAt(GetGameData(), 1088)), 0x80000001u);
    EXPECT_TRUE(IsVsChapterWon(31));
    EXPECT_FALSE(IsVsChapterWon(1));
    EXPECT_FALSE(IsVsChapterWon(32));
}
