/*
 * Checks how BlockAllocator hands out addresses inside a buffer the caller supplies. Init binds
 * the buffer. Alloc rounds a size up to 16 bytes and takes the first free record large enough, or
 * else space at the top. Free merges a block with free neighbours and moves the top back when the
 * last record is free. Each test makes its own buffer and allocator, so no state passes between
 * tests. The expected addresses follow from the order of calls, so an added Alloc or Free shifts
 * the checks after it.
 */
#include <gtest/gtest.h>

#include "system/block_allocator.h"

namespace {

struct Buffer {
    alignas(16) u8 aBytes[1024];
};

TEST(BlockAllocator, FreeingTheTopBlockMovesTopBack)
{
    Buffer buf;
    BlockAllocator<8> heap;
    heap.Init(buf.aBytes, 256);
    u8* a = static_cast<u8*>(heap.Alloc(20));  // rounded to 32
    u8* b = static_cast<u8*>(heap.Alloc(48));
    ASSERT_EQ(a, buf.aBytes);
    ASSERT_EQ(b, a + 32);
    // 20 rounds up to 32, so the two blocks use 32 + 48 = 80 bytes.
    EXPECT_EQ(heap.GetRemaining(), 256 - 80);

    heap.Free(b);
    EXPECT_EQ(heap.GetEntryCount(), 1u);
    EXPECT_EQ(heap.GetTop(), b);
    EXPECT_EQ(heap.Alloc(160), b);  // any size that fits takes the same address

    heap.Free(b);
    heap.Free(a);
    EXPECT_EQ(heap.GetEntryCount(), 0u);
    EXPECT_EQ(heap.GetTop(), buf.aBytes);
    EXPECT_EQ(heap.GetRemaining(), 256);
}

TEST(BlockAllocator, FreedMiddleRecordIsReusedAndSplit)
{
    Buffer buf;
    BlockAllocator<8> heap;
    heap.Init(buf.aBytes, 512);
    u8* a = static_cast<u8*>(heap.Alloc(32));
    u8* b = static_cast<u8*>(heap.Alloc(64));
    u8* c = static_cast<u8*>(heap.Alloc(32));
    heap.Free(b);
    EXPECT_EQ(heap.GetEntryCount(), 3u);
    // Freed bytes below the top count as remaining: the three blocks took 128 and 64 came back.
    EXPECT_EQ(heap.GetRemaining(), 512 - 64);

    EXPECT_EQ(heap.Alloc(16), b);  // first fit, split: the rest stays free
    EXPECT_EQ(heap.GetEntryCount(), 4u);
    EXPECT_EQ(heap.Alloc(48), b + 16);  // exact fit of the rest, no split
    EXPECT_EQ(heap.GetEntryCount(), 4u);
    EXPECT_EQ(heap.Alloc(16), c + 32);  // nothing free fits: from the top
    // In use by now: 32 for a, 16 + 48 in b's old space, 32 for c and 16 at the top, 144 in all.
    EXPECT_EQ(heap.GetRemaining(), 512 - 144);
    EXPECT_EQ(a, buf.aBytes);
}

TEST(BlockAllocator, FreeMergesBothNeighboursAndTrims)
{
    Buffer buf;
    BlockAllocator<8> heap;
    heap.Init(buf.aBytes, 512);
    u8* a = static_cast<u8*>(heap.Alloc(16));
    u8* b = static_cast<u8*>(heap.Alloc(32));
    u8* c = static_cast<u8*>(heap.Alloc(48));
    u8* d = static_cast<u8*>(heap.Alloc(16));
    heap.Free(a);
    heap.Free(c);
    heap.Free(b);  // joins a before it and c after it
    // What is left is one merged record of 16 + 32 + 48 = 96 bytes, and d, which keeps the top
    // from moving back.
    EXPECT_EQ(heap.GetEntryCount(), 2u);
    EXPECT_EQ(heap.GetRemaining(), 512 - 16);
    EXPECT_EQ(heap.Alloc(96), a);  // the merged record fits exactly
    EXPECT_EQ(heap.GetEntryCount(), 2u);

    heap.Free(a);
    heap.Free(d);  // the last record and the free one before it are trimmed
    EXPECT_EQ(heap.GetEntryCount(), 0u);
    EXPECT_EQ(heap.GetTop(), buf.aBytes);
    EXPECT_EQ(heap.GetRemaining(), 512);
}

TEST(BlockAllocator, NoSplitWhenTheTableIsNearlyFull)
{
    Buffer buf;
    BlockAllocator<4> heap;
    heap.Init(buf.aBytes, 512);
    heap.Alloc(16);
    u8* b = static_cast<u8*>(heap.Alloc(64));
    heap.Alloc(16);
    heap.Free(b);
    const s32 iBefore = heap.GetRemaining();
    // A split would need a fourth record in a table of four. Instead b's 64 bytes go out whole for
    // a request of 16, so the remaining count drops by 64 and the table stays at three records.
    EXPECT_EQ(heap.Alloc(16), b);  // the whole record is taken
    EXPECT_EQ(heap.GetEntryCount(), 3u);
    EXPECT_EQ(heap.GetRemaining(), iBefore - 64);
}

TEST(BlockAllocator, FullTableAndEndOfBufferGiveNull)
{
    Buffer buf;
    BlockAllocator<4> table;
    table.Init(buf.aBytes, 1024);
    for (s32 i = 0; i < 4; ++i) {
        ASSERT_NE(table.Alloc(16), nullptr);
    }
    u8* const pTop = table.GetTop();
    // The buffer still has 1024 - 64 bytes, but the table has no record left to describe another
    // block. The refusal must leave the count, the top and the remaining bytes as they were.
    EXPECT_EQ(table.Alloc(16), nullptr);
    EXPECT_EQ(table.GetEntryCount(), 4u);
    EXPECT_EQ(table.GetTop(), pTop);
    EXPECT_EQ(table.GetRemaining(), 1024 - 64);

    BlockAllocator<8> small;
    small.Init(buf.aBytes, 64);
    EXPECT_NE(small.Alloc(48), nullptr);
    EXPECT_EQ(small.Alloc(32), nullptr);
    EXPECT_EQ(small.GetRemaining(), 16);
    EXPECT_EQ(small.Alloc(16), buf.aBytes + 48);  // fills the buffer exactly
    EXPECT_EQ(small.Alloc(1), nullptr);
    EXPECT_EQ(small.Alloc(0x7FFFFFFF), nullptr);  // rounding must not wrap

    BlockAllocator<8> untracked;  // no records: the end of the buffer still holds
    untracked.Init(buf.aBytes, 32, 0);
    EXPECT_NE(untracked.Alloc(32), nullptr);
    EXPECT_EQ(untracked.Alloc(16), nullptr);
}

TEST(BlockAllocator, DoubleAndUnknownFreesChangeNothing)
{
    Buffer buf;
    BlockAllocator<8> heap;
    heap.Init(buf.aBytes, 256);
    u8* a = static_cast<u8*>(heap.Alloc(32));
    u8* b = static_cast<u8*>(heap.Alloc(32));
    // This third block keeps b away from the top, so the freed b stays in the table and the second
    // Free meets a record already marked free.
    heap.Alloc(32);
    heap.Free(b);
    const s32 iRemaining = heap.GetRemaining();
    heap.Free(b);
    heap.Free(a + 16);  // not the start of a block
    heap.Free(nullptr);
    EXPECT_EQ(heap.GetRemaining(), iRemaining);
    EXPECT_EQ(heap.GetEntryCount(), 3u);
    EXPECT_EQ(heap.Alloc(32), b);
    EXPECT_EQ(heap.GetRemaining(), iRemaining - 32);
}

TEST(BlockAllocator, BindingAndBadSizes)
{
    Buffer buf;
    BlockAllocator<8> heap;
    EXPECT_EQ(heap.Alloc(16), nullptr);  // unbound
    heap.Init(nullptr, 64);
    heap.Init(buf.aBytes, 0);
    EXPECT_EQ(heap.GetBase(), nullptr);

    heap.Init(buf.aBytes, 128);
    heap.Init(buf.aBytes + 512, 256);  // a second binding changes nothing
    EXPECT_EQ(heap.GetBase(), buf.aBytes);
    EXPECT_EQ(heap.GetSize(), 128);
    EXPECT_EQ(heap.Alloc(0), nullptr);
    EXPECT_EQ(heap.Alloc(-16), nullptr);
    EXPECT_EQ(heap.GetRemaining(), 128);

    heap.Alloc(16);
    heap.Clear();
    EXPECT_EQ(heap.GetBase(), nullptr);
    EXPECT_EQ(heap.GetEntryCount(), 0u);
    heap.Init(buf.aBytes + 512, 256);  // bound again after Clear
    EXPECT_EQ(heap.Alloc(16), buf.aBytes + 512);
}

TEST(BlockAllocator, WithoutTrackingFreeDoesNothing)
{
    Buffer buf;
    BlockAllocator<8> bump;
    bump.Init(buf.aBytes, 256, 0);
    u8* a = static_cast<u8*>(bump.Alloc(16));
    bump.Free(a);
    EXPECT_EQ(bump.Alloc(16), a + 16);
    EXPECT_EQ(bump.GetEntryCount(), 0u);
    EXPECT_EQ(bump.GetRemaining(), 256 - 32);
}

TEST(BlockAllocator, CopiesKeepTheirOwnTable)
{
    Buffer buf;
    BlockHeap first;
    first.Init(buf.aBytes, 256);
    u8* a = static_cast<u8*>(first.Alloc(32));
    first.Alloc(32);
    BlockHeap second(first);
    // Another block lies above a, so a stays as a free record in second's table. Both heaps cover
    // the same bytes, yet first must not notice: with a shared table its Alloc(16) below would
    // return a.
    second.Free(a);
    EXPECT_EQ(second.GetRemaining(), 256 - 32);
    EXPECT_EQ(first.GetRemaining(), 256 - 64);
    EXPECT_EQ(first.Alloc(16), buf.aBytes + 64);  // first's record of a still in use
}

}  // namespace
