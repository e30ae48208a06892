/*
 * Checks the fixed arenas that SetupArenas cuts out of one memory block. The tests compare each
 * arena's place and size with a table, then watch the remaining space as ArenaAlloc and ArenaFree
 * run. Allocation works only between SetupArenas and ReleaseArenas.
 */
#include <gtest/gtest.h>

#include "system/arena_fixture.h"
#include "system/fixed_arena.h"

namespace {

using FixedArenas = ArenaTest;

TEST_F(FixedArenas, ThirteenRangesOfTheArenaBlock)
{
    ASSERT_TRUE(SetupArenas());
    EXPECT_EQ(CMemory::GetStats().uBytesInUse, u64(ARENA_BLOCK_SIZE));
    // Arena 0 starts the block, so its base serves as origin for the other offsets.
    u8* const pBlock = GetArena(0)->GetBase();
    ASSERT_NE(pBlock, nullptr);

    struct Range {
        s32 iFirst, iSize;
    };
    // Offset and size of each arena. The ranges follow each other without gaps: 0x80000 + 104 KB
    // (0x1A000) = 0x9A000. Arenas 9 and 10 have no range, so 11 starts where 8 ends.
    const Range aExpect[ARENA_COUNT] = {
        {0x0, 512 << 10},        {0x80000, 104 << 10}, {0x9A000, 8 << 20},   {0x89A000, 10 << 20},
        {0x129A000, 512 << 10},  {0x131A000, 15 << 20}, {0x221A000, 4 << 10}, {0x221B000, 4 << 10},
        {0x221C000, 4 << 10},    {-1, 0},               {-1, 0},              {0x221D000, 128 << 10},
        {0x223D000, 23 << 20},
    };
    for (s32 i = 0; i < ARENA_COUNT; ++i) {
        ArenaAllocator* pArena = GetArena(i);
        ASSERT_NE(pArena, nullptr) << i;
        EXPECT_EQ(pArena->GetSize(), aExpect[i].iSize) << i;
        if (aExpect[i].iFirst < 0) {
            EXPECT_EQ(pArena->GetBase(), nullptr) << i;
            EXPECT_EQ(ArenaAlloc(i, 16, 16), nullptr) << i;
            continue;
        }
        EXPECT_EQ(pArena->GetBase() - pBlock, aExpect[i].iFirst) << i;
        // Each arena holds exactly its range.
        void* pAll = ArenaAlloc(i, aExpect[i].iSize, 16);
        EXPECT_EQ(pAll, pArena->GetBase()) << i;
        EXPECT_EQ(ArenaAlloc(i, 16, 16), nullptr) << i;
        ArenaFree(i, pAll);
        EXPECT_EQ(pArena->GetRemaining(), aExpect[i].iSize) << i;
    }
    // iLast is the last byte inside the range, hence the + 1.
    EXPECT_EQ(GetArenaRange(12).iLast + 1, ARENA_BLOCK_SIZE);
    ReleaseArenas();
    EXPECT_EQ(CMemory::GetStats().uBytesInUse, 0u);
}

TEST_F(FixedArenas, SizesRoundToTheAlignment)
{
    ASSERT_TRUE(SetupArenas());
    u8* a = static_cast<u8*>(ArenaAlloc(6, 10, 64));
    ASSERT_NE(a, nullptr);
    // 10 bytes at alignment 64 take 64; the next 4 bytes take 16, which makes 80.
    EXPECT_EQ(GetArena(6)->GetRemaining(), 4096 - 64);
    EXPECT_EQ(ArenaAlloc(6, 4, 4), a + 64);  // alignment 4 still takes 16 bytes
    EXPECT_EQ(GetArena(6)->GetRemaining(), 4096 - 80);
    ReleaseArenas();
}

TEST_F(FixedArenas, BadIndicesAndUnsetArenasGiveNull)
{
    EXPECT_EQ(ArenaAlloc(2, 16, 16), nullptr);  // before set-up
    ASSERT_TRUE(SetupArenas());
    // -1 and 13 are outside the table, 9 and 10 have no memory. Freeing through them must do no
    // harm either.
    for (s32 iArena : {-1, 9, 10, 13}) {
        EXPECT_EQ(ArenaAlloc(iArena, 16, 16), nullptr) << iArena;
        ArenaFree(iArena, GetArena(0)->GetBase());
    }
    EXPECT_EQ(ArenaAlloc(2, 0, 16), nullptr);
    ReleaseArenas();
    EXPECT_EQ(ArenaAlloc(2, 16, 16), nullptr);  // after release
}

}  // namespace
