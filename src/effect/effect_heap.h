// The instance layer's block heaps: best fit over 16-byte units with
// alignment, low end of a block first, free blocks kept in address order and
// merged on free. Block records are a fixed table; an allocation that needs a
// record when none is spare fails.
#pragma once

#include "base/types.h"

// Rings link records by their index in the record table, which keeps a
// record at 16 bytes: the game's 8000 records must fit heap 0 beside the
// layer's tables.
constexpr u32 EFFECT_HEAP_NONE = 0xFFFFFFFFu;

struct EffectHeapBlock {
    u32 uPrev;
    u32 uNext;
    u32 uStart;   // in 16-byte units from the base
    u32 uLength;  // in 16-byte units
};
static_assert(sizeof(EffectHeapBlock) == 16);

struct EffectHeap {
    u8* pBase;
    u32 uSize;
    u32 uRecordCount;
    u32 uUnits;
    u32 uUsed;  // ring heads (record indices): newest at the head
    u32 uFree;  // address order, lowest at the head
    u32 uPool;  // spare records
    EffectHeapBlock* pRecords;
    u32 uFreeCount;
    u32 uUsedCount;
    char szName[16];
    u8 bFromTop;
};

struct EffectHeapStats {
    u32 uUsedBlocks;
    u32 uFreeBlocks;
    u32 uPoolRecords;
    u32 uUsedBytes;
    u32 uFreeBytes;
    u32 uLargestUsed;
    u32 uLargestFree;
};

// Bytes the block records of a heap take inside its block (16-byte rounded).
u32 EffectHeapRecordBytes(u32 uRecordCount);

// Sets a heap up over `pBlock`: with `pRecords` null the records take the
// start of the block. False when the block cannot hold them or a unit.
bool EffectHeapInit(EffectHeap* pHeap, void* pBlock, u32 uSize, u32 uRecordCount,
                    EffectHeapBlock* pRecords);
// One free block over the whole heap.
void EffectHeapReset(EffectHeap* pHeap);
// Null for size 0, no fitting block or no spare record.
void* EffectHeapAllocate(EffectHeap* pHeap, u32 uSize, u32 uAlignment);
// False when the heap has no used block holding the address.
bool EffectHeapRelease(EffectHeap* pHeap, const void* pAddress);
bool EffectHeapOwns(const EffectHeap* pHeap, const void* pAddress);
EffectHeapStats EffectHeapGetStats(const EffectHeap* pHeap);
