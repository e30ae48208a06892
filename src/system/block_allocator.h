// Sub-allocator over a buffer that its owner supplies, with a fixed table of
// block records kept in address order. Blocks are handed out first fit from
// freed records (split when the rest is not empty) or else from the top of
// the untouched part; a freed block merges with free neighbours, and free
// records at the end are trimmed so the top moves back. Nothing here touches
// the system heap; the buffer is released as a whole by its owner after
// Clear (or by binding another buffer after Clear).
//
// Four table sizes are used: BlockAllocator<128> (pool areas),
// BlockAllocator<512> (pack records), BlockHeap = BlockAllocator<2048>
// (registry, scene archives, load buffers) and BlockAllocator<6144> (fixed
// arenas). All share BlockAllocatorBase, which takes a pointer to any of them.
#pragma once

#include <algorithm>

#include "base/types.h"

struct BlockRecord {
    u8* pBlock;  // null: an empty record
    s32 iSize;   // bytes, a multiple of 16
    u8 bInUse;   // 0: free for reuse
};

class BlockAllocatorBase {
public:
    // Unbinds: empty table, no buffer, tracking on.
    void Clear();
    // Binds `pBuffer` of `iSize` bytes, only when no buffer is bound and the
    // buffer is not null and its size above 0; otherwise nothing changes.
    // Tracking 0 makes a pure top-of-buffer allocator whose Free does nothing.
    void Init(void* pBuffer, s32 iSize, u8 bTracking = 1);
    // A block of `iSize` bytes rounded up to 16, or null: size 0 or less,
    // no buffer, no room before the end of the buffer, or (tracking on) no
    // free record fits and the table is full.
    void* Alloc(s32 iSize, const char* pszLabel = nullptr);
    // Gives a block back. Null, an unknown pointer or a block that is already
    // free changes nothing.
    void Free(void* pBlock);

    u8* GetBase() const { return m_pBase; }
    s32 GetSize() const { return m_iSize; }
    s32 GetRemaining() const { return m_iRemaining; }
    u32 GetEntryCount() const { return m_uEntryCount; }
    u32 GetTableSize() const { return m_uTableSize; }
    u8* GetTop() const { return m_pTop; }

protected:
    BlockAllocatorBase(BlockRecord* pTable, u32 uTableSize) : m_pTable(pTable), m_uTableSize(uTableSize) {}
    BlockAllocatorBase(const BlockAllocatorBase&) = default;
    BlockAllocatorBase& operator=(const BlockAllocatorBase&) = default;
    // The buffer is handed back unmarked (sanitizer builds mark what is not
    // handed out; see Init).
    ~BlockAllocatorBase() { UnpoisonBuffer(); }
    void UnpoisonBuffer() const;

    void RemoveRecord(u32 uIndex);

    BlockRecord* m_pTable;
    u32 m_uTableSize;
    u32 m_uEntryCount = 0;  // records in use or freed; always the first ones
    u8* m_pBase = nullptr;
    u8* m_pEnd = nullptr;
    u8* m_pTop = nullptr;
    s32 m_iSize = 0;
    s32 m_iRemaining = 0;  // bytes not held by a block in use
    u8 m_bTracking = 1;
};

// Records past the entry count are always empty, so Clear and copies only
// deal with the first ones.
template <u32 N>
class BlockAllocator : public BlockAllocatorBase {
public:
    static_assert(N >= 2);
    BlockAllocator() : BlockAllocatorBase(m_aTable, N), m_aTable{} {}
    BlockAllocator(const BlockAllocator& other) : BlockAllocatorBase(other), m_aTable{}
    {
        m_pTable = m_aTable;
        std::copy(other.m_aTable, other.m_aTable + other.m_uEntryCount, m_aTable);
    }
    BlockAllocator& operator=(const BlockAllocator& other)
    {
        if (this != &other) {
            std::fill(m_aTable, m_aTable + m_uEntryCount, BlockRecord{});
            BlockAllocatorBase::operator=(other);
            m_pTable = m_aTable;
            std::copy(other.m_aTable, other.m_aTable + other.m_uEntryCount, m_aTable);
        }
        return *this;
    }

private:
    BlockRecord m_aTable[N];
};

using BlockHeap = BlockAllocator<2048>;
