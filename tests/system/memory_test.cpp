/*
 * Tests the arena allocator through its handles, its statistics and its heap check. The arena is
 * divided into 16-byte units; each used or free run of units takes one descriptor from a fixed
 * pool, so both space and descriptors can run out. MemAlloc fills a MemAllocInfo, which owns the
 * block until MemFree or its destructor gives it back. The expected unit numbers hold only if a
 * test starts with an empty arena, as blocks are then handed out from unit 0.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "system/arena_fixture.h"
#include "platform/virtual_memory.h"
#include "system/cmemory.h"

namespace {

using MemoryArena = ArenaTest;

// Goes through the public entry point with a fixed kind; 16 is the largest alignment that never
// needs padding.
bool Alloc(MemAllocInfo* pInfo, s32 iBytes, s32 iAlignment = 16)
{
    return CMemory::MemAlloc(pInfo, iBytes, MEM_KIND_DATA, iAlignment);
}

// Handles of `aUnits` blocks laid out from unit 0, each size in 16-byte units.
std::vector<std::unique_ptr<MemAllocInfo>> Layout(std::initializer_list<s32> aUnits)
{
    // The result owns the blocks: clearing or dropping it frees those still held.
    std::vector<std::unique_ptr<MemAllocInfo>> aHandles;
    for (s32 iUnits : aUnits) {
        aHandles.push_back(std::make_unique<MemAllocInfo>());
        EXPECT_TRUE(Alloc(aHandles.back().get(), iUnits * 16));
    }
    return aHandles;
}

TEST_F(MemoryArena, BestFitTakesLeastSlackLowestFirst)
{
    // Free holes of 3, 2, 2 and 3 units at units 0, 4, 7 and 10, with
    // one-unit blocks between them and the open rest from unit 14.
    auto aBlocks = Layout({3, 1, 2, 1, 2, 1, 3, 1});
    for (s32 i : {0, 2, 4, 6}) {
        EXPECT_TRUE(CMemory::MemFree(aBlocks[i].get()));
    }
    // The four holes and the open rest; the one-unit blocks in between keep them from merging.
    ASSERT_EQ(CMemory::GetStats().uFreeBlocks, 5u);

    struct Step {
        s32 iUnits;
        s64 iExpectUnit;
        const char* pszWhy;
    };
    // The order matters, as each step uses up or splits a hole that a later one depends on. Taking
    // 1 unit from the hole at 0 leaves 2 units at 1, which the next request fits exactly.
    const Step aSteps[] = {
        {2, 4, "two exact fits: the lower one"},
        {2, 7, "the other exact fit"},
        {1, 0, "slack 2 at units 0 and 10: the lower one"},
        {2, 1, "the rest of the first hole is exact"},
        {3, 10, "exact fit beats the open rest"},
        {1, 14, "only the open rest is left"},
    };
    std::vector<MemAllocInfo> aTaken(std::size(aSteps));
    for (size_t i = 0; i < std::size(aSteps); ++i) {
        ASSERT_TRUE(Alloc(&aTaken[i], aSteps[i].iUnits * 16));
        EXPECT_EQ(UnitOf(aTaken[i]), aSteps[i].iExpectUnit) << aSteps[i].pszWhy;
        EXPECT_TRUE(CMemory::CheckHeap());
    }
    // Every hole is used up, leaving only the rest from unit 15 on.
    EXPECT_EQ(CMemory::GetStats().uFreeBlocks, 1u);
}

TEST_F(MemoryArena, SizesRoundToAlignmentAndUnits)
{
    MemAllocInfo one;
    ASSERT_TRUE(Alloc(&one, 1));
    EXPECT_EQ(one.m_iSize, 16);
    EXPECT_EQ(one.m_iKind, MEM_KIND_DATA);
    EXPECT_GE(one.m_iBlockNo, 0);
    EXPECT_EQ(CMemory::GetStats().uBytesInUse, 16u);

    MemAllocInfo small;
    ASSERT_TRUE(Alloc(&small, 10, 4));
    // 10 rounds up to 12 for alignment 4, but the block still occupies a whole unit, so 16 bytes
    // are added to the total.
    EXPECT_EQ(small.m_iSize, 12);
    EXPECT_EQ(UnitOf(small), 1);  // alignment 16 or less never pads
    EXPECT_EQ(CMemory::GetStats().uBytesInUse, 32u);

    // Unit 2 is not 64-byte aligned: pad units absorb the difference and the
    // block is still found when freed through its aligned address.
    MemAllocInfo wide;
    ASSERT_TRUE(Alloc(&wide, 16, 64));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wide.m_pData) % 64, 0u);
    // Unit 4 starts at byte 64. The block takes 4 units and the 2 skipped ones are charged to it,
    // so freeing it must return all 6.
    EXPECT_EQ(UnitOf(wide), 4);
    EXPECT_EQ(wide.m_iSize, 64);  // the size rounds to the alignment too
    EXPECT_EQ(CMemory::GetStats().uBytesInUse, 32u + (2 + 4) * 16);
    EXPECT_TRUE(CMemory::MemFree(&wide));
    EXPECT_EQ(CMemory::GetStats().uBytesInUse, 32u);
}

TEST_F(MemoryArena, BlocksComeBackZeroed)
{
    MemAllocInfo a;
    ASSERT_TRUE(Alloc(&a, 256));
    std::memset(a.m_pData, 0xAB, 256);
    u8* pOld = a.m_pData;
    ASSERT_TRUE(CMemory::MemFree(&a));
    ASSERT_TRUE(Alloc(&a, 200, 4));
    // If the block came back elsewhere, the zeros below would prove nothing about the bytes just
    // filled.
    ASSERT_EQ(a.m_pData, pOld);
    for (s32 i = 0; i < 200; ++i) {
        ASSERT_EQ(a.m_pData[i], 0) << i;
    }
}

TEST_F(MemoryArena, FreeMergesWithBothNeighboursInAnyOrder)
{
    // Freeing the middle block last is the case where one free has to join a left and a right
    // neighbour at once.
    const s32 aOrders[][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (const auto& order : aOrders) {
        auto aBlocks = Layout({2, 3, 4, 1});  // the last one keeps the rest apart
        const u32 uSpareBefore = CMemory::GetStats().uSpareDescs;
        for (s32 i : order) {
            EXPECT_TRUE(CMemory::MemFree(aBlocks[i].get()));
            EXPECT_TRUE(CMemory::CheckHeap());
        }
        const MemHeapStats s = CMemory::GetStats();
        EXPECT_EQ(s.uFreeBlocks, 2u) << order[0] << order[1] << order[2];
        // Three used blocks become one free one, so three descriptors turn into one and two go
        // back to the pool.
        EXPECT_EQ(s.uSpareDescs, uSpareBefore + 3 - 1);
        u32 uFirst = 99;
        u32 uCount = 0;
        ASSERT_TRUE(CMemory::GetFreeBlock(0, &uFirst, &uCount));
        EXPECT_EQ(uFirst, 0u);
        EXPECT_EQ(uCount, 9u);
        // The three handles already freed are empty and do nothing here; the last one frees its
        // block and joins the hole to the rest.
        aBlocks.clear();
        EXPECT_EQ(CMemory::GetStats().uFreeBlocks, 1u);
        EXPECT_EQ(CMemory::GetStats().uSpareDescs, MEM_DESC_COUNT - 1);
    }
}

TEST_F(MemoryArena, DoubleFreeAndStaleHandleLeaveTheHeapAlone)
{
    MemAllocInfo a;
    ASSERT_TRUE(Alloc(&a, 64));
    EXPECT_TRUE(CMemory::MemFree(&a));
    // The first free emptied the handle, so the second finds nothing to release.
    EXPECT_FALSE(CMemory::MemFree(&a));
    EXPECT_FALSE(CMemory::MemFree(nullptr));

    // A stale copy of a handle whose block went to a new owner.
    MemAllocInfo owner;
    ASSERT_TRUE(Alloc(&owner, 64));
    // The fields are copied one by one because moving the handle would empty the owner.
    MemAllocInfo stale;
    stale.m_pData = owner.m_pData;
    stale.m_iBlockNo = owner.m_iBlockNo;
    stale.m_iSize = owner.m_iSize;
    ASSERT_TRUE(CMemory::MemFree(&owner));
    MemAllocInfo next;
    ASSERT_TRUE(Alloc(&next, 64));
    ASSERT_EQ(next.m_pData, stale.m_pData);  // the same place as the stale handle
    // Address and size both match the block of next, yet the call must refuse it. It also resets
    // the stale handle, so its destructor cannot free the block later.
    EXPECT_FALSE(CMemory::MemFree(&stale));
    EXPECT_EQ(stale.m_iBlockNo, -1);
    EXPECT_EQ(CMemory::GetStats().uUsedBlocks, 1u);
    EXPECT_EQ(CMemory::GetStats().uBytesInUse, 64u);
    EXPECT_TRUE(CMemory::MemFree(&next));
}

TEST_F(MemoryArena, ExhaustionFailsCleanlyAndTheHeapStaysUsable)
{
    MemAllocInfo all;
    ASSERT_TRUE(Alloc(&all, s32(MEM_DATA_SIZE)));
    EXPECT_EQ(CMemory::GetStats().uFreeBlocks, 0u);

    MemAllocInfo more;
    EXPECT_FALSE(Alloc(&more, 16));
    // A failed call leaves the handle in its empty state: null, -1 and -1.
    EXPECT_EQ(more.m_pData, nullptr);
    EXPECT_EQ(more.m_iBlockNo, -1);
    EXPECT_EQ(more.m_iSize, -1);
    EXPECT_TRUE(CMemory::CheckHeap());

    ASSERT_TRUE(CMemory::MemFree(&all));
    EXPECT_EQ(CMemory::GetStats().uLargestFreeUnits, MEM_UNIT_COUNT);
    EXPECT_FALSE(Alloc(&more, s32(MEM_DATA_SIZE) + 16));
    // Rounding this up to 16 in 32 bits would overflow and could turn a huge request into a small
    // one.
    EXPECT_FALSE(Alloc(&more, 0x7FFFFFFF));  // rounding must not wrap
    EXPECT_TRUE(CMemory::CheckHeap());
    EXPECT_TRUE(Alloc(&more, 16));
    EXPECT_EQ(UnitOf(more), 0);
}

TEST_F(MemoryArena, OutOfDescriptorsOnlyExactFitsSucceed)
{
    // One descriptor holds the free rest; every small block takes a spare.
    std::vector<MemAllocInfo> aSmall(MEM_DESC_COUNT - 1);
    for (MemAllocInfo& info : aSmall) {
        ASSERT_TRUE(Alloc(&info, 16));
    }
    EXPECT_EQ(CMemory::GetStats().uSpareDescs, 0u);

    MemAllocInfo split;
    EXPECT_FALSE(Alloc(&split, 16));  // a split needs a spare descriptor
    EXPECT_EQ(split.m_pData, nullptr);
    EXPECT_TRUE(CMemory::CheckHeap());

    MemAllocInfo rest;
    // Asks for exactly what is left, so the free descriptor becomes the used one and no spare is
    // needed.
    ASSERT_TRUE(Alloc(&rest, s32((MEM_UNIT_COUNT - (MEM_DESC_COUNT - 1)) * 16)));
    EXPECT_EQ(UnitOf(rest), MEM_DESC_COUNT - 1);
    EXPECT_TRUE(CMemory::CheckHeap());

    // Both neighbours are in use, so this leaves a hole of exactly one unit.
    ASSERT_TRUE(CMemory::MemFree(&aSmall[7]));
    EXPECT_TRUE(Alloc(&split, 16));  // exact fit of the hole
    EXPECT_EQ(UnitOf(split), 7);
}

TEST_F(MemoryArena, BadArgumentsChangeNothing)
{
    MemAllocInfo held;
    ASSERT_TRUE(Alloc(&held, 32));
    u8* const pHeld = held.m_pData;

    struct Case {
        s32 iSize, iKind, iAlignment;
    };
    // In turn: kind too high, kind negative, size negative, alignment 0, and an alignment that is
    // not a power of two.
    const Case aCases[] = {{16, 6, 16}, {16, -1, 16}, {-1, 1, 16}, {16, 1, 0}, {16, 1, 3}};
    for (const Case& c : aCases) {
        EXPECT_FALSE(CMemory::MemAlloc(&held, c.iSize, c.iKind, c.iAlignment)) << c.iSize << " " << c.iKind;
        // A refused call must leave the block the handle already holds.
        EXPECT_EQ(held.m_pData, pHeld);
    }
    EXPECT_FALSE(CMemory::MemAlloc(nullptr, 16, 1, 16));
    EXPECT_EQ(CMemory::GetStats().uUsedBlocks, 1u);

    MemAllocInfo empty;
    // A size of 0 succeeds without taking a block, so there is nothing to free afterwards.
    EXPECT_TRUE(CMemory::MemAlloc(&empty, 0, 0, 4));
    EXPECT_FALSE(empty.IsHeld());
    EXPECT_FALSE(CMemory::MemFree(&empty));
}

TEST_F(MemoryArena, HandlesFreeOnDestructionAndHandOverOnMove)
{
    {
        MemAllocInfo scoped;
        ASSERT_TRUE(Alloc(&scoped, 100));
        MemAllocInfo moved(std::move(scoped));
        EXPECT_FALSE(scoped.IsHeld());
        // 100 bytes round up to 7 units of 16.
        EXPECT_EQ(moved.m_iSize, 112);
        EXPECT_EQ(CMemory::GetStats().uUsedBlocks, 1u);
    }
    // Both handles have been destroyed, but only the moved-to one had a block to give back.
    EXPECT_EQ(CMemory::GetStats().uUsedBlocks, 0u);
    EXPECT_EQ(CMemory::GetStats().uBytesInUse, 0u);
}

// Starts and ends the arena itself, so it does not use the fixture.
TEST(MemoryArenaLifetime, AfterTermFreeOnlyResetsAndAllocFails)
{
    ASSERT_TRUE(InitMemoryArena());
    EXPECT_TRUE(InitMemoryArena());  // already there: unchanged
    MemAllocInfo held;
    ASSERT_TRUE(CMemory::MemAlloc(&held, 64, 1, 16));
    // One call ends the arena despite the two calls to InitMemoryArena, so those are not counted.
    TermMemoryArena();
    EXPECT_FALSE(CMemory::IsArenaReady());
    // The block went with the arena; freeing its handle succeeds but only empties it.
    EXPECT_TRUE(CMemory::MemFree(&held));
    EXPECT_FALSE(held.IsHeld());
    EXPECT_FALSE(CMemory::MemAlloc(&held, 64, 1, 16));
    EXPECT_FALSE(held.IsHeld());
}

TEST_F(MemoryArena, UntouchedPagesStayUntouched)
{
    // Taking the whole data region must not write to all of it: pages never
    // handed out are still zero, so only the ones handed out before are
    // cleared.
    MemAllocInfo used;
    ASSERT_TRUE(Alloc(&used, 64));
    std::memset(used.m_pData, 0xCD, 64);
    ASSERT_TRUE(CMemory::MemFree(&used));
    MemAllocInfo all;
    ASSERT_TRUE(Alloc(&all, s32(MEM_DATA_SIZE)));
    // Byte 63 is the last one dirtied above, so it shows that reused memory was cleared.
    EXPECT_EQ(all.m_pData[63], 0);
    const size_t uPage = plat::GetPageSize();
    // The descriptor table lies directly in front of the data region, so stepping back over it
    // gives the start of the arena.
    u8* pArena = CMemory::GetDataBase() - MEM_DESC_BYTES;
    std::vector<unsigned char> aResident(MEM_ARENA_SIZE / uPage);
    ASSERT_TRUE(plat::QueryResidentPages(pArena, MEM_ARENA_SIZE, aResident.data()));
    size_t uPages = 0;
    for (unsigned char c : aResident) {
        // The low bit of each entry tells whether that page is resident.
        uPages += c & 1u;
    }
    // Allows for the descriptor table plus four pages. Clearing the whole block would have made
    // nearly all of the arena resident.
    EXPECT_LE(uPages * uPage, size_t(MEM_DESC_BYTES) + 4 * uPage);
}

}  // namespace
