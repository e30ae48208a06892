/*
 * Hands out aligned memory from one block, counted in 16-byte units, with the bookkeeping held in
 * a table of index-linked records. Each record sits in one circular list at a time: used, free or
 * spare. An allocation cuts the tightest free block and takes a spare record for the cut part; a
 * release finds the used block by address, files it back among the free ones, merges it with its
 * neighbours and returns absorbed records to the spares. A failed setup leaves all three lists
 * empty, so later allocations and releases fail cleanly. There is no locking here.
 */
#include "effect_heap.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr u32 UNIT = 16;
constexpr u32 NONE = EFFECT_HEAP_NONE;

EffectHeapBlock& B(EffectHeap* pHeap, u32 i)
{
    return pHeap->pRecords[i];
}

// Taking out the head moves the head to the following element, which in the free ring is the next
// higher address; taking out the last element leaves NONE.
void RingRemove(EffectHeap* pHeap, u32* pHead, u32 i)
{
    EffectHeapBlock& b = B(pHeap, i);
    if (b.uNext == i) {
        *pHead = NONE;
    } else {
        B(pHeap, b.uPrev).uNext = b.uNext;
        B(pHeap, b.uNext).uPrev = b.uPrev;
        if (*pHead == i) {
            *pHead = b.uNext;
        }
    }
    b.uPrev = b.uNext = NONE;
}

// Inserts `i` before `at` (or as the only element of an empty ring).
void RingInsertBefore(EffectHeap* pHeap, u32* pHead, u32 at, u32 i)
{
    EffectHeapBlock& b = B(pHeap, i);
    // The empty case ignores `at`, so callers may pass a head that is NONE.
    if (*pHead == NONE) {
        b.uPrev = b.uNext = i;
        *pHead = i;
        return;
    }
    EffectHeapBlock& a = B(pHeap, at);
    b.uNext = at;
    b.uPrev = a.uPrev;
    // Must run before a.uPrev is overwritten. In a ring of one, a.uPrev is `at` itself, so this
    // also closes the circle.
    B(pHeap, a.uPrev).uNext = i;
    a.uPrev = i;
}

// In a ring, the place before the head is the tail; moving the head onto the new element is what
// makes it first.
void RingPushHead(EffectHeap* pHeap, u32* pHead, u32 i)
{
    RingInsertBefore(pHeap, pHead, *pHead, i);
    *pHead = i;
}

u32 TakeRecord(EffectHeap* pHeap)
{
    const u32 i = pHeap->uPool;
    if (i != NONE) {
        RingRemove(pHeap, &pHeap->uPool, i);
    }
    return i;
}

void GiveRecord(EffectHeap* pHeap, u32 i)
{
    B(pHeap, i).uStart = B(pHeap, i).uLength = 0;
    RingPushHead(pHeap, &pHeap->uPool, i);
}

// Units from the block's start to the aligned address, rounded up to a unit.
u32 GapUnits(const EffectHeap* pHeap, u32 uStart, u32 uAlignment)
{
    if (uAlignment == 0) {
        return 0;
    }
    // Example: a block at address 0x1010 with alignment 64 aligns to 0x1040, a gap of 48 bytes or
    // 3 units. Division rather than masking means the alignment need not be a power of two.
    const std::uintptr_t a = reinterpret_cast<std::uintptr_t>(pHeap->pBase) + std::uintptr_t{uStart} * UNIT;
    const std::uintptr_t aligned = (a + uAlignment - 1) / uAlignment * uAlignment;
    return static_cast<u32>((aligned - a + UNIT - 1) / UNIT);
}

// The used block holding unit `uUnit`, or NONE.
u32 FindUsed(const EffectHeap* pHeap, u32 uUnit)
{
    if (pHeap->uUsed == NONE) {
        return NONE;
    }
    u32 i = pHeap->uUsed;
    do {
        const EffectHeapBlock& b = pHeap->pRecords[i];
        // The first test keeps the subtraction from wrapping. The whole range matches, not just
        // the start, because an aligned allocation may begin some units into its block.
        if (uUnit >= b.uStart && uUnit - b.uStart < b.uLength) {
            return i;
        }
        i = b.uNext;
    } while (i != pHeap->uUsed);
    return NONE;
}

u32 UnitOf(const EffectHeap* pHeap, const void* pAddress)
{
    const std::uintptr_t a = reinterpret_cast<std::uintptr_t>(pAddress);
    const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(pHeap->pBase);
    // Bytes past the last whole unit count as outside the heap.
    if (pHeap->pBase == nullptr || a < base || a - base >= std::uintptr_t{pHeap->uUnits} * UNIT) {
        return NONE;
    }
    return static_cast<u32>((a - base) / UNIT);
}

}  // namespace

u32 EffectHeapRecordBytes(u32 uRecordCount)
{
    const u64 uBytes = u64{uRecordCount} * sizeof(EffectHeapBlock);
    return static_cast<u32>((uBytes + UNIT - 1) / UNIT * UNIT);
}

bool EffectHeapInit(EffectHeap* pHeap, void* pBlock, u32 uSize, u32 uRecordCount,
                    EffectHeapBlock* pRecords)
{
    std::memset(pHeap, 0, sizeof(*pHeap));
    // Index 0 is a real record, so the zeroed heads must become NONE before an early return.
    pHeap->uUsed = pHeap->uFree = pHeap->uPool = NONE;
    if (pBlock == nullptr || uRecordCount == 0 || uRecordCount >= NONE) {
        return false;
    }
    u8* pBase = static_cast<u8*>(pBlock);
    if (pRecords == nullptr) {
        const u32 uBytes = EffectHeapRecordBytes(uRecordCount);
        if (uBytes > uSize) {
            return false;
        }
        std::memset(pBlock, 0, uBytes);
        pRecords = static_cast<EffectHeapBlock*>(pBlock);
        pBase += uBytes;
        uSize -= uBytes;
    }
    if (uSize < UNIT) {
        return false;
    }
    pHeap->pBase = pBase;
    pHeap->uSize = uSize;
    pHeap->uRecordCount = uRecordCount;
    // A tail shorter than a unit is lost: 100 bytes give 6 units.
    pHeap->uUnits = uSize / UNIT;
    pHeap->pRecords = pRecords;
    pHeap->szName[0] = ' ';
    EffectHeapReset(pHeap);
    return true;
}

// Pointers handed out earlier are simply forgotten; their memory is free again at once.
void EffectHeapReset(EffectHeap* pHeap)
{
    pHeap->uUsed = pHeap->uFree = pHeap->uPool = NONE;
    pHeap->uUsedCount = pHeap->uFreeCount = 0;
    if (pHeap->pRecords == nullptr) {
        return;
    }
    for (u32 i = 0; i < pHeap->uRecordCount; ++i) {
        B(pHeap, i).uStart = B(pHeap, i).uLength = 0;
        // Inserting before the head appends at the tail, so the spares start out in index order
        // and record 0 becomes the free block below.
        RingInsertBefore(pHeap, &pHeap->uPool, pHeap->uPool, i);
    }
    const u32 uAll = TakeRecord(pHeap);
    B(pHeap, uAll).uStart = 0;
    B(pHeap, uAll).uLength = pHeap->uUnits;
    RingPushHead(pHeap, &pHeap->uFree, uAll);
    pHeap->uFreeCount = 1;
}

void* EffectHeapAllocate(EffectHeap* pHeap, u32 uSize, u32 uAlignment)
{
    if (uSize == 0 || pHeap->uFree == NONE) {
        return nullptr;
    }
    // 17 bytes need 2 units.
    const u32 uNeeded = static_cast<u32>((u64{uSize} + UNIT - 1) / UNIT);
    u32 uBest = NONE;
    u32 uBestTotal = 0;
    u32 uBestLeft = 0;
    u32 i = pHeap->uFree;
    for (u32 n = 0; n < pHeap->uFreeCount; ++n, i = B(pHeap, i).uNext) {
        const EffectHeapBlock& b = B(pHeap, i);
        if (b.uLength < uNeeded) {
            continue;
        }
        const u64 uTotal = u64{uNeeded} + GapUnits(pHeap, b.uStart, uAlignment);
        if (uTotal > b.uLength) {
            continue;
        }
        const u32 uLeft = b.uLength - static_cast<u32>(uTotal);
        // The strict comparison keeps the earlier block on a tie, and the ring's order makes that
        // the lower address.
        if (uBest == NONE || uLeft < uBestLeft) {
            uBest = i;
            uBestTotal = static_cast<u32>(uTotal);
            uBestLeft = uLeft;
            if (uLeft == 0) {
                break;
            }
        }
    }
    if (uBest == NONE) {
        return nullptr;
    }
    u32 uTaken = uBest;
    if (uBestLeft != 0) {
        uTaken = TakeRecord(pHeap);
        // Nothing has been changed yet, so running out of records leaves the heap as it was.
        if (uTaken == NONE) {
            return nullptr;
        }
        B(pHeap, uTaken).uStart = B(pHeap, uBest).uStart;
        B(pHeap, uTaken).uLength = uBestTotal;
        // The remainder keeps its record and its ring position, since its start only moves up
        // inside its old range. Taking 3 units from a block at 0 of length 10 leaves one at 3 of
        // length 7.
        B(pHeap, uBest).uStart += uBestTotal;
        B(pHeap, uBest).uLength -= uBestTotal;
    } else {
        RingRemove(pHeap, &pHeap->uFree, uBest);
        --pHeap->uFreeCount;
    }
    RingPushHead(pHeap, &pHeap->uUsed, uTaken);
    ++pHeap->uUsedCount;
    const std::uintptr_t a =
        reinterpret_cast<std::uintptr_t>(pHeap->pBase) + std::uintptr_t{B(pHeap, uTaken).uStart} * UNIT;
    // The alignment gap stays part of the used block and is released with it.
    const std::uintptr_t aligned = uAlignment == 0 ? a : (a + uAlignment - 1) / uAlignment * uAlignment;
    return reinterpret_cast<void*>(aligned);
}

bool EffectHeapOwns(const EffectHeap* pHeap, const void* pAddress)
{
    const u32 uUnit = UnitOf(pHeap, pAddress);
    return uUnit != NONE && FindUsed(pHeap, uUnit) != NONE;
}

bool EffectHeapRelease(EffectHeap* pHeap, const void* pAddress)
{
    const u32 uUnit = UnitOf(pHeap, pAddress);
    const u32 i = uUnit == NONE ? NONE : FindUsed(pHeap, uUnit);
    if (i == NONE) {
        return false;
    }
    RingRemove(pHeap, &pHeap->uUsed, i);
    --pHeap->uUsedCount;

    // Into the free ring in address order.
    const u32 uStart = B(pHeap, i).uStart;
    u32 at = pHeap->uFree;
    if (at != NONE) {
        // Stops at the first block above the released one. When all are lower, the walk comes
        // round to the head, and inserting before the head means the tail.
        for (u32 n = 0; n < pHeap->uFreeCount && B(pHeap, at).uStart < uStart; ++n) {
            at = B(pHeap, at).uNext;
        }
    }
    RingInsertBefore(pHeap, &pHeap->uFree, at, i);
    ++pHeap->uFreeCount;
    if (uStart < B(pHeap, pHeap->uFree).uStart) {
        pHeap->uFree = i;
    }
    // Merge with the neighbours that touch it.
    u32 cur = i;
    // The start comparison rejects the wrap from the lowest block to the highest. Blocks at 0 of
    // length 3 and at 3 of length 2 touch, and become one of length 5.
    const u32 prev = B(pHeap, cur).uPrev;
    if (prev != cur && B(pHeap, prev).uStart < B(pHeap, cur).uStart &&
        B(pHeap, prev).uStart + B(pHeap, prev).uLength == B(pHeap, cur).uStart) {
        B(pHeap, prev).uLength += B(pHeap, cur).uLength;
        RingRemove(pHeap, &pHeap->uFree, cur);
        --pHeap->uFreeCount;
        GiveRecord(pHeap, cur);
        // Carrying on from the merged block lets a release that fills a hole join both sides.
        cur = prev;
    }
    const u32 next = B(pHeap, cur).uNext;
    if (next != cur && B(pHeap, next).uStart > B(pHeap, cur).uStart &&
        B(pHeap, cur).uStart + B(pHeap, cur).uLength == B(pHeap, next).uStart) {
        B(pHeap, cur).uLength += B(pHeap, next).uLength;
        RingRemove(pHeap, &pHeap->uFree, next);
        --pHeap->uFreeCount;
        GiveRecord(pHeap, next);
    }
    // The lowest block heads the ring.
    u32 low = pHeap->uFree;
    u32 q = pHeap->uFree;
    // The insertion walk and the tie rule of the allocator both depend on the head being the
    // lowest block.
    do {
        if (B(pHeap, q).uStart < B(pHeap, low).uStart) {
            low = q;
        }
        q = B(pHeap, q).uNext;
    } while (q != pHeap->uFree);
    pHeap->uFree = low;
    return true;
}

EffectHeapStats EffectHeapGetStats(const EffectHeap* pHeap)
{
    EffectHeapStats s{};
    auto walk = [pHeap](u32 uHead, u32* pCount, u32* pBytes, u32* pLargest) {
        if (uHead == NONE) {
            return;
        }
        u32 i = uHead;
        do {
            const EffectHeapBlock& b = pHeap->pRecords[i];
            ++*pCount;
            const u32 uBytes = b.uLength * UNIT;
            *pBytes += uBytes;
            if (uBytes > *pLargest) {
                *pLargest = uBytes;
            }
            i = b.uNext;
        } while (i != uHead);
    };
    u32 uIgnored = 0;
    walk(pHeap->uUsed, &s.uUsedBlocks, &s.uUsedBytes, &s.uLargestUsed);
    walk(pHeap->uFree, &s.uFreeBlocks, &s.uFreeBytes, &s.uLargestFree);
    // Spare records have length 0, so only their count matters.
    walk(pHeap->uPool, &s.uPoolRecords, &uIgnored, &uIgnored);
    return s;
}
