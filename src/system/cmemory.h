// The memory arena: one 512 MiB block reserved at start-up and handed out in
// 16-byte units by best fit. Every allocation is recorded in a MemAllocInfo
// handle that its owner keeps and later gives back; every block comes back
// zero-filled. Also the aligned system-heap allocation used for the few
// blocks that must not live in the arena.
//
// Lifetime: InitMemoryArena first of all systems, TermMemoryArena last of
// all. After TermMemoryArena, MemFree only resets handles, so the
// destructors of global handles that run at exit are harmless.
//
// No lock: the arena is used from the main thread at start-up and shutdown
// and from task callbacks during the frame.
#pragma once

#include "base/types.h"

// Kinds of contents recorded in a handle (0, 3 and 4 are accepted, unused).
constexpr s32 MEM_KIND_DATA = 1;
constexpr s32 MEM_KIND_MODEL = 2;
constexpr s32 MEM_KIND_TEXTURE = 5;
constexpr s32 MEM_KIND_MAX = 5;

constexpr u32 MEM_ARENA_SIZE = 0x20000000u;      // whole reservation
constexpr u32 MEM_DESC_COUNT = 5120u;             // block descriptors
constexpr u32 MEM_DESC_BYTES = 81920u;            // room for them at the arena start
constexpr u32 MEM_UNIT_SIZE = 16u;
constexpr u32 MEM_UNIT_COUNT = 0x1FFEC00u;        // units of the data region
constexpr u32 MEM_DATA_SIZE = MEM_UNIT_COUNT * MEM_UNIT_SIZE;  // 0x1FFEC000

// One block of the data region, free or in use, on exactly one of the spare,
// free and used lists. The descriptors sit in the first 81,920 bytes of the
// arena, 16 bytes each, as on the original 32-bit layout: on a 64-bit build
// the links are 32-bit descriptor indices instead of pointers, so the table,
// the data base and every capacity stay the same.
struct MemBlockDesc {
    u32 uPrev;       // index of the previous descriptor on its list
    u32 uNext;       // index of the next descriptor on its list
    u32 uFirstUnit;  // first 16-byte unit of the block
    u32 uUnitCount;  // units of the block
};
static_assert(sizeof(MemBlockDesc) == 16);
static_assert(MEM_DESC_COUNT * sizeof(MemBlockDesc) == MEM_DESC_BYTES);
static_assert(MEM_DESC_BYTES + MEM_DATA_SIZE == MEM_ARENA_SIZE);

// Handle of one arena allocation. A blank handle holds nothing (data null,
// block number -1, size -1, kind 0). The destructor gives back the block it
// holds. Handles are not copied (two handles would free one block twice);
// moving one hands the block over and leaves the source blank.
class MemAllocInfo {
public:
    constexpr MemAllocInfo() = default;
    virtual ~MemAllocInfo();
    MemAllocInfo(const MemAllocInfo&) = delete;
    MemAllocInfo& operator=(const MemAllocInfo&) = delete;
    MemAllocInfo(MemAllocInfo&& other) noexcept;
    MemAllocInfo& operator=(MemAllocInfo&& other) noexcept;

    // Forgets the block without freeing it (for handles in reused records
    // that hold nothing).
    void Reset();
    bool IsHeld() const { return m_iBlockNo >= 0 && m_pData != nullptr; }

    u8* m_pData = nullptr;  // first byte of the allocation
    s32 m_iBlockNo = -1;    // >= 0 while a block is held
    s32 m_iSize = -1;       // bytes after rounding to the alignment
    s32 m_iKind = 0;        // 0..5
};

// Heap figures, for diagnostics and tests.
struct MemHeapStats {
    u32 uFreeBlocks;
    u32 uUsedBlocks;
    u32 uSpareDescs;
    u64 uBytesInUse;
    u32 uLargestFreeUnits;
};

class CMemory {
public:
    // Allocates a zero-filled block of `iSize` bytes rounded up to
    // `iAlignment` (a power of two; callers pass 4 or 16) for `pInfo`.
    // False, handle untouched: kind outside 0..5, null handle, negative size
    // or an alignment that is not a power of two. Size 0: true, the handle
    // holds nothing. No block fits, no spare descriptor for a split, or no
    // arena: false with the handle blank and the heap unchanged.
    // The caller frees what the handle holds before allocating into it again.
    // The label is for diagnostics only.
    static bool MemAlloc(MemAllocInfo* pInfo, s32 iSize, s32 iKind, s32 iAlignment,
                         const char* pszLabel = nullptr);

    // Gives the handle's block back and blanks the handle. False for a null
    // handle or one that holds nothing; a handle whose block number no longer
    // names the block at its address (a stale copy) is blanked without
    // touching the heap, and also gives false.
    static bool MemFree(MemAllocInfo* pInfo);

    static bool IsArenaReady();
    static u8* GetDataBase();  // null without an arena
    static MemHeapStats GetStats();
    // Walks the three lists and checks that every descriptor is on exactly
    // one, the free list is ascending with no two neighbours touching, and
    // the units of the free and used blocks add up to the data region.
    static bool CheckHeap();
    // The i-th free block in address order (unit offset and count); false
    // past the last one.
    static bool GetFreeBlock(u32 uIndex, u32* puFirstUnit, u32* puUnitCount);
};

// Reserves the arena (true) or leaves everything unreserved (false). Pages
// that are never handed out are never touched. A second call while the
// arena exists changes nothing and gives true.
bool InitMemoryArena();
// Returns the arena to the system and forgets it and its descriptors.
void TermMemoryArena();

// System-heap allocation with the given alignment (a power of two; smaller
// than a pointer means pointer alignment). Null for a size of 0 or less, a
// bad alignment, or when the heap refuses. AlignedFree ignores null.
void* AlignedAlloc(s32 iSize, s32 iAlignment, const char* pszLabel = nullptr);
void AlignedFree(void* pBlock);
