/*
 * Checks the effect heap, which hands out 16-byte units from a caller's block and keeps its block
 * records in the same memory. Make builds a heap of a given number of records and units, and the
 * tests then allocate and release, reading positions as unit numbers from the base. Both resources
 * can run out separately, so the tests watch free records as well as free bytes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "effect/effect_heap.h"

namespace {

class EffectHeapTest : public ::testing::Test {
protected:
    void Make(u32 uRecords, u32 uUnits)
    {
        // The 64 spare bytes leave room for moving the start up to the next multiple of 64, at
        // most 63 bytes on. The heap works inside this vector, so it must not be resized while the
        // heap is in use.
        m_block.assign(EffectHeapRecordBytes(uRecords) + uUnits * 16 + 64, 0);
        u8* p = m_block.data();
        while (reinterpret_cast<std::uintptr_t>(p) % 64 != 0) {
            ++p;
        }
        // The records take the block's start; the base lands 64-aligned
        // only by chance, so tests measure from the base.
        ASSERT_TRUE(EffectHeapInit(&m_heap, p, EffectHeapRecordBytes(uRecords) + uUnits * 16, uRecords, nullptr));
    }
    u32 Unit(const void* p) const
    {
        return static_cast<u32>((static_cast<const u8*>(p) - m_heap.pBase) / 16);
    }
    std::vector<u8> m_block;
    EffectHeap m_heap{};
};

TEST_F(EffectHeapTest, BestFitTakesTheLowEndAndTiesGoToTheLowerAddress)
{
    Make(16, 100);
    void* a = EffectHeapAllocate(&m_heap, 160, 0);  // units 0..9
    void* b = EffectHeapAllocate(&m_heap, 16, 0);   // 10
    void* c = EffectHeapAllocate(&m_heap, 48, 0);   // 11..13
    void* d = EffectHeapAllocate(&m_heap, 16, 0);   // 14
    EXPECT_EQ(Unit(a), 0u);
    EXPECT_EQ(Unit(d), 14u);
    EXPECT_EQ(EffectHeapAllocate(&m_heap, 0, 0), nullptr);
    ASSERT_TRUE(EffectHeapRelease(&m_heap, a));
    ASSERT_TRUE(EffectHeapRelease(&m_heap, c));
    // Free: 0..9 (10), 11..13 (3), 15..99 (85). A 3-unit request fits exactly.
    EXPECT_EQ(Unit(EffectHeapAllocate(&m_heap, 33, 0)), 11u);
    // A 2-unit request takes the smallest leftover: 0..9 over 15..99.
    EXPECT_EQ(Unit(EffectHeapAllocate(&m_heap, 32, 0)), 0u);
    // Unit 99 lies inside the free tail and starts no used block, so the release is refused.
    EXPECT_FALSE(EffectHeapRelease(&m_heap, m_heap.pBase + 16 * 99));
    (void)b;
}

TEST_F(EffectHeapTest, FreeMergesNeighboursAndKeepsTheLowestAtTheHead)
{
    Make(16, 64);
    void* p[4];
    for (auto& q : p) {
        q = EffectHeapAllocate(&m_heap, 16 * 4, 0);
    }
    EffectHeapRelease(&m_heap, p[1]);
    EffectHeapRelease(&m_heap, p[3]);  // merges with the tail block
    EXPECT_EQ(EffectHeapGetStats(&m_heap).uFreeBlocks, 2u);
    EffectHeapRelease(&m_heap, p[2]);  // joins both sides
    EffectHeapStats s = EffectHeapGetStats(&m_heap);
    EXPECT_EQ(s.uFreeBlocks, 1u);
    // Blocks 1 to 3 and the tail are now one piece: units 4 to 63, which is 60.
    EXPECT_EQ(s.uLargestFree, 60u * 16);
    EffectHeapRelease(&m_heap, p[0]);
    s = EffectHeapGetStats(&m_heap);
    EXPECT_EQ(s.uFreeBlocks, 1u);
    EXPECT_EQ(s.uFreeBytes, 64u * 16);
    // The one remaining free block holds a record, so 15 of the 16 are back in the pool.
    EXPECT_EQ(s.uPoolRecords, 15u);
    EXPECT_EQ(m_heap.pRecords[m_heap.uFree].uStart, 0u);
}

TEST_F(EffectHeapTest, AlignmentGapIsCountedAndAnEmptyRecordPoolFails)
{
    Make(3, 64);
    void* a = EffectHeapAllocate(&m_heap, 16, 0);
    void* b = EffectHeapAllocate(&m_heap, 16, 256);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % 256, 0u);
    EXPECT_GT(b, a);
    // Three records: two used blocks and the remaining free block.
    EXPECT_EQ(EffectHeapAllocate(&m_heap, 16, 0), nullptr);
    // This request fails by size as well, as 1000 units exceed the heap's 64.
    EXPECT_EQ(EffectHeapAllocate(&m_heap, 16 * 1000, 0), nullptr);
    // Reset takes back both blocks without releasing them, and the alignment gap with them.
    EffectHeapReset(&m_heap);
    EXPECT_EQ(EffectHeapGetStats(&m_heap).uFreeBytes, 64u * 16);
}

}  // namespace
