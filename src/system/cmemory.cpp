// The arena heap: best fit from the bottom over a free list kept in address
// order, a used list whose head is the latest allocation, and a spare list of
// descriptors that describe nothing.
#include "system/cmemory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/virtual_memory.h"
#include "system/poison.h"


namespace {

constexpr u32 NO_DESC = 0xFFFFFFFFu;
constexpr u32 DESC_INDEX_BITS = 13;  // 5,120 descriptors fit in 13 bits
static_assert(MEM_DESC_COUNT <= (1u << DESC_INDEX_BITS));
constexpr u32 ARENA_ALIGNMENT = 1024u;

// One instance. Zero-initialised storage: nothing runs before main.
struct MemHeap {
    u8* pArena;
    u8* pDataBase;
    MemBlockDesc* pDescs;
    u32 uUnitCount;
    u32 uSpareHead;
    u32 uFreeHead;
    u32 uUsedHead;
    u32 uFreeCount;
    u32 uUsedCount;
    u64 uBytesInUse;
    // Units below this mark have been handed out at some time; the pages
    // above it are still the untouched zero pages of the reservation, so
    // zero-filling stops here and never touches them.
    u32 uTouchedUnits;
    // Bumped each time a descriptor becomes a used block; part of the block
    // number, so a stale copy of a handle cannot free the block's next owner.
    u16 aSerial[MEM_DESC_COUNT];
};

MemHeap g_Heap;

MemBlockDesc& Desc(u32 uIndex) { return g_Heap.pDescs[uIndex]; }

// Circular doubly linked lists of descriptor indices.
void ListUnlink(u32* puHead, u32 uIndex)
{
    MemBlockDesc& d = Desc(uIndex);
    if (d.uNext == uIndex) {
        *puHead = NO_DESC;
    } else {
        Desc(d.uPrev).uNext = d.uNext;
        Desc(d.uNext).uPrev = d.uPrev;
        if (*puHead == uIndex) {
            *puHead = d.uNext;
        }
    }
    d.uPrev = d.uNext = uIndex;
}

void ListInsertBefore(u32 uPos, u32 uIndex)
{
    MemBlockDesc& d = Desc(uIndex);
    d.uNext = uPos;
    d.uPrev = Desc(uPos).uPrev;
    Desc(d.uPrev).uNext = uIndex;
    Desc(uPos).uPrev = uIndex;
}

void ListInsertAfter(u32 uPos, u32 uIndex) { ListInsertBefore(Desc(uPos).uNext, uIndex); }

void ListPushFront(u32* puHead, u32 uIndex)
{
    if (*puHead == NO_DESC) {
        Desc(uIndex).uPrev = Desc(uIndex).uNext = uIndex;
    } else {
        ListInsertBefore(*puHead, uIndex);
    }
    *puHead = uIndex;
}

void ReturnSpare(u32 uIndex)
{
    Desc(uIndex).uFirstUnit = 0;
    Desc(uIndex).uUnitCount = 0;
    ListPushFront(&g_Heap.uSpareHead, uIndex);
}

u8* UnitAddress(u32 uUnit) { return g_Heap.pDataBase + u64(uUnit) * MEM_UNIT_SIZE; }

s32 BlockNumber(u32 uIndex) { return s32((u32(g_Heap.aSerial[uIndex]) << DESC_INDEX_BITS) | uIndex); }

void MemHeapInit(u8* pArena)
{
    // The serials carry on from an earlier arena, so a handle kept from it
    // never matches a block of this one (freeing it is refused).
    g_Heap.pArena = pArena;
    g_Heap.pDescs = reinterpret_cast<MemBlockDesc*>(pArena);
    g_Heap.pDataBase = pArena + MEM_DESC_BYTES;
    g_Heap.uUnitCount = MEM_UNIT_COUNT;
    for (u32 i = 0; i < MEM_DESC_COUNT; ++i) {
        MemBlockDesc& d = Desc(i);
        d.uFirstUnit = 0;
        d.uUnitCount = 0;
        d.uPrev = (i + MEM_DESC_COUNT - 1) % MEM_DESC_COUNT;
        d.uNext = (i + 1) % MEM_DESC_COUNT;
    }
    g_Heap.uSpareHead = 0;
    g_Heap.uFreeHead = NO_DESC;
    g_Heap.uUsedHead = NO_DESC;

    const u32 uFirst = g_Heap.uSpareHead;
    ListUnlink(&g_Heap.uSpareHead, uFirst);
    Desc(uFirst).uUnitCount = g_Heap.uUnitCount;
    ListPushFront(&g_Heap.uFreeHead, uFirst);
    g_Heap.uFreeCount = 1;
    g_Heap.uUsedCount = 0;
    g_Heap.uBytesInUse = 0;
    g_Heap.uTouchedUnits = 0;
}

// Best fit from the bottom: the fitting free block with the least slack, the
// lowest address winning ties; an exact fit ends the walk. Null (heap
// unchanged) when nothing fits or a split finds no spare descriptor.
u8* MemHeapAllocBlock(u32 uSize, u32 uAlignment, u32* puDesc)
{
    if (uSize == 0 || g_Heap.uFreeHead == NO_DESC) {
        return nullptr;
    }
    const u64 uNeed = (u64(uSize) - 1) / MEM_UNIT_SIZE + 1;

    u32 uCand = NO_DESC;
    u64 uCandUnits = 0;
    u64 uCandSlack = 0;
    u32 uWalk = g_Heap.uFreeHead;
    for (u32 n = 0; n < g_Heap.uFreeCount; ++n, uWalk = Desc(uWalk).uNext) {
        const MemBlockDesc& b = Desc(uWalk);
        u64 uPad = 0;
        const uintptr_t uAddr = reinterpret_cast<uintptr_t>(UnitAddress(b.uFirstUnit));
        if (uAlignment != 0 && uAddr % uAlignment != 0) {
            const uintptr_t uAligned = (uAddr + uAlignment - 1) & ~uintptr_t(uAlignment - 1);
            uPad = (uAligned - uAddr - 1) / MEM_UNIT_SIZE + 1;
        }
        const u64 uTake = uNeed + uPad;
        if (uTake > b.uUnitCount) {
            continue;
        }
        const u64 uSlack = b.uUnitCount - uTake;
        if (uCand == NO_DESC || uSlack < uCandSlack) {
            uCand = uWalk;
            uCandUnits = uTake;
            uCandSlack = uSlack;
            if (uSlack == 0) {
                break;
            }
        }
    }
    if (uCand == NO_DESC) {
        return nullptr;
    }

    const u32 uTake = u32(uCandUnits);
    u32 uUsed;
    if (uTake < Desc(uCand).uUnitCount) {
        if (g_Heap.uSpareHead == NO_DESC) {
            return nullptr;  // every descriptor is taken: no split possible
        }
        uUsed = g_Heap.uSpareHead;
        ListUnlink(&g_Heap.uSpareHead, uUsed);
        Desc(uUsed).uFirstUnit = Desc(uCand).uFirstUnit;
        Desc(uUsed).uUnitCount = uTake;
        Desc(uCand).uFirstUnit += uTake;
        Desc(uCand).uUnitCount -= uTake;
    } else {
        ListUnlink(&g_Heap.uFreeHead, uCand);
        --g_Heap.uFreeCount;
        uUsed = uCand;
    }
    ListPushFront(&g_Heap.uUsedHead, uUsed);
    ++g_Heap.uUsedCount;
    g_Heap.uBytesInUse += u64(uTake) * MEM_UNIT_SIZE;
    ++g_Heap.aSerial[uUsed];

    const uintptr_t uAddr = reinterpret_cast<uintptr_t>(UnitAddress(Desc(uUsed).uFirstUnit));
    const uintptr_t uMask = uAlignment != 0 ? uintptr_t(uAlignment - 1) : 0;
    *puDesc = uUsed;
    return reinterpret_cast<u8*>((uAddr + uMask) & ~uMask);
}

// The used block holding `pAddress`, searched from the latest allocation.
u32 MemHeapFindBlock(const u8* pAddress)
{
    if (pAddress == nullptr || g_Heap.uUsedHead == NO_DESC || pAddress < g_Heap.pDataBase) {
        return NO_DESC;
    }
    const u64 uUnit = u64(pAddress - g_Heap.pDataBase) / MEM_UNIT_SIZE;
    if (uUnit >= g_Heap.uUnitCount) {
        return NO_DESC;
    }
    u32 uWalk = g_Heap.uUsedHead;
    for (u32 n = 0; n < g_Heap.uUsedCount; ++n, uWalk = Desc(uWalk).uNext) {
        const MemBlockDesc& b = Desc(uWalk);
        if (b.uFirstUnit <= uUnit && uUnit < u64(b.uFirstUnit) + b.uUnitCount) {
            return uWalk;
        }
    }
    return NO_DESC;
}

// Puts a used block back on the free list in address order and merges it
// with the free blocks it touches.
void MemHeapFreeBlock(u32 uIndex)
{
    ListUnlink(&g_Heap.uUsedHead, uIndex);
    --g_Heap.uUsedCount;
    g_Heap.uBytesInUse -= u64(Desc(uIndex).uUnitCount) * MEM_UNIT_SIZE;

    if (g_Heap.uFreeHead == NO_DESC) {
        ListPushFront(&g_Heap.uFreeHead, uIndex);
        g_Heap.uFreeCount = 1;
        return;
    }
    const u32 uFirst = Desc(uIndex).uFirstUnit;
    u32 uWalk = g_Heap.uFreeHead;
    for (u32 n = 0; n + 1 < g_Heap.uFreeCount && Desc(uWalk).uFirstUnit <= uFirst; ++n) {
        uWalk = Desc(uWalk).uNext;
    }
    if (Desc(uWalk).uFirstUnit > uFirst) {
        ListInsertBefore(uWalk, uIndex);
    } else {
        ListInsertAfter(uWalk, uIndex);
    }
    ++g_Heap.uFreeCount;

    MemBlockDesc& b = Desc(uIndex);
    const u32 uPrev = b.uPrev;
    if (uPrev != uIndex && Desc(uPrev).uFirstUnit + Desc(uPrev).uUnitCount == b.uFirstUnit) {
        b.uFirstUnit = Desc(uPrev).uFirstUnit;
        b.uUnitCount += Desc(uPrev).uUnitCount;
        ListUnlink(&g_Heap.uFreeHead, uPrev);
        ReturnSpare(uPrev);
        --g_Heap.uFreeCount;
    }
    const u32 uNext = b.uNext;
    if (uNext != uIndex && b.uFirstUnit + b.uUnitCount == Desc(uNext).uFirstUnit) {
        b.uUnitCount += Desc(uNext).uUnitCount;
        ListUnlink(&g_Heap.uFreeHead, uNext);
        ReturnSpare(uNext);
        --g_Heap.uFreeCount;
    }
    u32 uHead = uIndex;
    while (Desc(Desc(uHead).uPrev).uFirstUnit < Desc(uHead).uFirstUnit) {
        uHead = Desc(uHead).uPrev;
    }
    g_Heap.uFreeHead = uHead;
}

bool IsPowerOfTwo(s32 iValue) { return iValue > 0 && (iValue & (iValue - 1)) == 0; }

}  // namespace

// ---------------------------------------------------------------------------

MemAllocInfo::~MemAllocInfo()
{
    if (IsHeld()) {
        CMemory::MemFree(this);
    }
}

MemAllocInfo::MemAllocInfo(MemAllocInfo&& other) noexcept
    : m_pData(other.m_pData), m_iBlockNo(other.m_iBlockNo), m_iSize(other.m_iSize), m_iKind(other.m_iKind)
{
    other.Reset();
}

MemAllocInfo& MemAllocInfo::operator=(MemAllocInfo&& other) noexcept
{
    if (this != &other) {
        if (IsHeld()) {
            CMemory::MemFree(this);
        }
        m_pData = other.m_pData;
        m_iBlockNo = other.m_iBlockNo;
        m_iSize = other.m_iSize;
        m_iKind = other.m_iKind;
        other.Reset();
    }
    return *this;
}

void MemAllocInfo::Reset()
{
    m_pData = nullptr;
    m_iBlockNo = -1;
    m_iSize = -1;
    m_iKind = 0;
}

bool CMemory::MemAlloc(MemAllocInfo* pInfo, s32 iSize, s32 iKind, s32 iAlignment, const char* /*pszLabel*/)
{
    if (iKind < 0 || iKind > MEM_KIND_MAX || pInfo == nullptr || iSize < 0 || !IsPowerOfTwo(iAlignment)) {
        return false;
    }
    const u64 uRounded = (u64(iSize) + u64(iAlignment) - 1) & ~u64(iAlignment - 1);
    pInfo->Reset();
    if (uRounded == 0) {
        return true;
    }
    if (g_Heap.pArena == nullptr || uRounded > MEM_DATA_SIZE) {
        return false;
    }
    u32 uDesc = NO_DESC;
    u8* pData = MemHeapAllocBlock(u32(uRounded), u32(iAlignment), &uDesc);
    if (pData == nullptr) {
        return false;
    }
    pInfo->m_pData = pData;
    pInfo->m_iBlockNo = BlockNumber(uDesc);
    pInfo->m_iSize = s32(uRounded);
    pInfo->m_iKind = iKind;
    UnpoisonMemory(pData, uRounded);

    u8* pTouched = UnitAddress(g_Heap.uTouchedUnits);
    if (pData < pTouched) {
        std::memset(pData, 0, std::min<u64>(uRounded, u64(pTouched - pData)));
    }
    const MemBlockDesc& b = Desc(uDesc);
    g_Heap.uTouchedUnits = std::max(g_Heap.uTouchedUnits, b.uFirstUnit + b.uUnitCount);
    return true;
}

bool CMemory::MemFree(MemAllocInfo* pInfo)
{
    if (pInfo == nullptr || pInfo->m_iBlockNo < 0) {
        return false;
    }
    bool bFreed = true;
    if (g_Heap.pArena != nullptr && pInfo->m_pData != nullptr) {
        const u32 uDesc = MemHeapFindBlock(pInfo->m_pData);
        if (uDesc != NO_DESC && BlockNumber(uDesc) == pInfo->m_iBlockNo) {
            // A freed arena block is poisoned until it is handed out again.
            PoisonMemory(pInfo->m_pData, static_cast<size_t>(pInfo->m_iSize));
            MemHeapFreeBlock(uDesc);
        } else {
            bFreed = false;  // already freed, or the block now belongs to another handle
        }
    }
    pInfo->Reset();
    return bFreed;
}

bool CMemory::IsArenaReady() { return g_Heap.pArena != nullptr; }

u8* CMemory::GetDataBase() { return g_Heap.pDataBase; }

MemHeapStats CMemory::GetStats()
{
    MemHeapStats s{};
    if (g_Heap.pArena == nullptr) {
        return s;
    }
    s.uFreeBlocks = g_Heap.uFreeCount;
    s.uUsedBlocks = g_Heap.uUsedCount;
    s.uBytesInUse = g_Heap.uBytesInUse;
    if (g_Heap.uSpareHead != NO_DESC) {
        u32 uWalk = g_Heap.uSpareHead;
        do {
            ++s.uSpareDescs;
            uWalk = Desc(uWalk).uNext;
        } while (uWalk != g_Heap.uSpareHead && s.uSpareDescs <= MEM_DESC_COUNT);
    }
    u32 uWalk = g_Heap.uFreeHead;
    for (u32 n = 0; n < g_Heap.uFreeCount; ++n, uWalk = Desc(uWalk).uNext) {
        s.uLargestFreeUnits = std::max(s.uLargestFreeUnits, Desc(uWalk).uUnitCount);
    }
    return s;
}

bool CMemory::GetFreeBlock(u32 uIndex, u32* puFirstUnit, u32* puUnitCount)
{
    if (g_Heap.pArena == nullptr || uIndex >= g_Heap.uFreeCount) {
        return false;
    }
    u32 uWalk = g_Heap.uFreeHead;
    for (u32 n = 0; n < uIndex; ++n) {
        uWalk = Desc(uWalk).uNext;
    }
    *puFirstUnit = Desc(uWalk).uFirstUnit;
    *puUnitCount = Desc(uWalk).uUnitCount;
    return true;
}

bool CMemory::CheckHeap()
{
    if (g_Heap.pArena == nullptr) {
        return true;
    }
    std::vector<u8> aSeen(MEM_DESC_COUNT, 0);
    std::vector<std::pair<u32, u32>> aBlocks;

    // Walks one list, checking its links; false on a broken or shared link.
    auto walk = [&](u32 uHead, u32 uExpect, bool bBlocks, u32* puCount) {
        *puCount = 0;
        if (uHead == NO_DESC) {
            return uExpect == 0 || uExpect == NO_DESC;
        }
        u32 uWalk = uHead;
        do {
            if (uWalk >= MEM_DESC_COUNT || aSeen[uWalk] || Desc(Desc(uWalk).uNext).uPrev != uWalk) {
                return false;
            }
            aSeen[uWalk] = 1;
            ++*puCount;
            if (bBlocks) {
                aBlocks.emplace_back(Desc(uWalk).uFirstUnit, Desc(uWalk).uUnitCount);
            }
            uWalk = Desc(uWalk).uNext;
        } while (uWalk != uHead);
        return uExpect == NO_DESC || *puCount == uExpect;
    };

    u32 uFree = 0;
    u32 uUsed = 0;
    u32 uSpare = 0;
    if (!walk(g_Heap.uFreeHead, g_Heap.uFreeCount, true, &uFree)) {
        return false;
    }
    // The free list ascends from its head and no two free blocks touch.
    for (u32 i = 1; i < aBlocks.size(); ++i) {
        if (u64(aBlocks[i - 1].first) + aBlocks[i - 1].second >= aBlocks[i].first) {
            return false;
        }
    }
    u64 uUsedUnits = 0;
    const size_t uFreeEnd = aBlocks.size();
    if (!walk(g_Heap.uUsedHead, g_Heap.uUsedCount, true, &uUsed)) {
        return false;
    }
    for (size_t i = uFreeEnd; i < aBlocks.size(); ++i) {
        uUsedUnits += aBlocks[i].second;
    }
    if (uUsedUnits * MEM_UNIT_SIZE != g_Heap.uBytesInUse) {
        return false;
    }
    if (!walk(g_Heap.uSpareHead, NO_DESC, false, &uSpare) || uFree + uUsed + uSpare != MEM_DESC_COUNT) {
        return false;
    }
    // Free and used blocks tile the data region exactly.
    std::sort(aBlocks.begin(), aBlocks.end());
    u64 uNextUnit = 0;
    for (const auto& [uFirst, uCount] : aBlocks) {
        if (uFirst != uNextUnit || uCount == 0) {
            return false;
        }
        uNextUnit += uCount;
    }
    return uNextUnit == g_Heap.uUnitCount;
}

bool InitMemoryArena()
{
    if (g_Heap.pArena != nullptr) {
        return true;
    }
    // Reserved without commitment: only pages that are handed out and
    // written ever cost memory.
    void* pArena = plat::ReserveMemory(MEM_ARENA_SIZE);
    if (pArena == nullptr) {
        return false;
    }
    if (reinterpret_cast<uintptr_t>(pArena) % ARENA_ALIGNMENT != 0) {
        plat::ReleaseMemory(pArena, MEM_ARENA_SIZE);
        return false;
    }
    MemHeapInit(static_cast<u8*>(pArena));
    return true;
}

void TermMemoryArena()
{
    // Everything ever handed out lies below the touched mark; the address
    // range may be mapped again by someone else.
    if (g_Heap.pArena != nullptr) {
        UnpoisonMemory(g_Heap.pDataBase, u64(g_Heap.uTouchedUnits) * MEM_UNIT_SIZE);
    }
    plat::ReleaseMemory(g_Heap.pArena, MEM_ARENA_SIZE);
    g_Heap.pArena = nullptr;
    g_Heap.pDataBase = nullptr;
    g_Heap.pDescs = nullptr;
    g_Heap.uUnitCount = 0;
    g_Heap.uSpareHead = g_Heap.uFreeHead = g_Heap.uUsedHead = NO_DESC;
    g_Heap.uFreeCount = g_Heap.uUsedCount = 0;
    g_Heap.uBytesInUse = 0;
    g_Heap.uTouchedUnits = 0;
}

void* AlignedAlloc(s32 iSize, s32 iAlignment, const char* /*pszLabel*/)
{
    if (iSize <= 0 || !IsPowerOfTwo(iAlignment)) {
        return nullptr;
    }
    const size_t uAlign = std::max<size_t>(size_t(iAlignment), sizeof(void*));
    void* pBlock = nullptr;
    if (posix_memalign(&pBlock, uAlign, size_t(iSize)) != 0) {
        return nullptr;
    }
    return pBlock;
}

void AlignedFree(void* pBlock) { std::free(pBlock); }
