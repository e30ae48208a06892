/*
 * Hands out and takes back blocks of one bound buffer, keeping the block records outside that
 * buffer. Init has to bind a buffer before Alloc returns anything, and Clear has to unbind it
 * before Init accepts another. With tracking on, the records cover the span from base to top in
 * address order without gaps, so neighbours in the table are neighbours in memory; the split in
 * Alloc and the merges in Free both rely on this.
 */
#include "system/block_allocator.h"

#include <cstring>

#include "system/poison.h"

namespace {
constexpr s64 BLOCK_GRAIN = 16;
}

void BlockAllocatorBase::UnpoisonBuffer() const
{
    UnpoisonMemory(m_pBase, static_cast<size_t>(m_pEnd - m_pBase));
}

void BlockAllocatorBase::Clear()
{
    // The buffer goes back to its owner whole.
    UnpoisonBuffer();
    std::fill(m_pTable, m_pTable + m_uEntryCount, BlockRecord{});
    m_uEntryCount = 0;
    m_pBase = m_pEnd = m_pTop = nullptr;
    m_iSize = 0;
    m_iRemaining = 0;
    m_bTracking = 1;
}

void BlockAllocatorBase::Init(void* pBuffer, s32 iSize, u8 bTracking)
{
    if (m_pBase != nullptr || pBuffer == nullptr || iSize <= 0) {
        return;
    }
    m_pBase = m_pTop = static_cast<u8*>(pBuffer);
    m_pEnd = m_pBase + iSize;
    m_iSize = m_iRemaining = iSize;
    m_bTracking = bTracking;
    // Nothing is handed out yet: in sanitizer builds every byte outside a
    // block in use (the rounding after its requested size, freed blocks, the
    // untouched top) is poisoned, so over-reads inside the buffer are caught.
    PoisonMemory(m_pBase, static_cast<size_t>(iSize));
}

void* BlockAllocatorBase::Alloc(s32 iSize, const char* /*pszLabel*/)
{
    if (iSize <= 0 || m_pBase == nullptr) {
        return nullptr;
    }
    // The sum is done in 64 bits because adding 15 to a size near the s32 limit would overflow. A
    // request of 20 gives 35 & ~15 = 32.
    const s64 iRounded = (s64(iSize) + BLOCK_GRAIN - 1) & ~(BLOCK_GRAIN - 1);
    if (iRounded > m_iSize) {
        return nullptr;
    }
    const s32 iNeed = s32(iRounded);

    if (m_bTracking) {
        for (u32 i = 0; i < m_uEntryCount; ++i) {
            BlockRecord& r = m_pTable[i];
            if (r.pBlock == nullptr || r.bInUse || r.iSize < iNeed) {
                continue;
            }
            r.bInUse = 1;
            // The rest becomes a free record directly behind this one: a free record of 64 asked
            // for 20 bytes ends as 32 in use and 32 free. When the table has no room to split, the
            // whole record is handed out, so the full r.iSize is subtracted below and Free later
            // adds the same amount back.
            if (r.iSize > iNeed && m_uEntryCount + 1 < m_uTableSize) {
                std::memmove(&m_pTable[i + 2], &m_pTable[i + 1], (m_uEntryCount - i - 1) * sizeof(BlockRecord));
                m_pTable[i + 1] = BlockRecord{r.pBlock + iNeed, r.iSize - iNeed, 0};
                r.iSize = iNeed;
                ++m_uEntryCount;
            }
            m_iRemaining -= r.iSize;
            UnpoisonMemory(r.pBlock, static_cast<size_t>(iSize));
            return r.pBlock;
        }
        if (m_uEntryCount >= m_uTableSize) {
            return nullptr;
        }
    }
    if (iNeed > m_pEnd - m_pTop) {
        return nullptr;
    }
    u8* pBlock = m_pTop;
    if (m_bTracking) {
        m_pTable[m_uEntryCount++] = BlockRecord{pBlock, iNeed, 1};
    }
    m_pTop += iNeed;
    m_iRemaining -= iNeed;
    UnpoisonMemory(pBlock, static_cast<size_t>(iSize));
    return pBlock;
}

// Takes record `uIndex` out of the table; later records move down one place.
void BlockAllocatorBase::RemoveRecord(u32 uIndex)
{
    std::memmove(&m_pTable[uIndex], &m_pTable[uIndex + 1], (m_uEntryCount - uIndex - 1) * sizeof(BlockRecord));
    m_pTable[--m_uEntryCount] = BlockRecord{};
}

void BlockAllocatorBase::Free(void* pBlock)
{
    if (pBlock == nullptr || !m_bTracking || m_uEntryCount == 0) {
        return;
    }
    u32 i = 0;
    while (i < m_uEntryCount && m_pTable[i].pBlock != pBlock) {
        ++i;
    }
    // Only the exact start of a block in use is accepted, so a second Free of the same block
    // cannot count its bytes twice.
    if (i == m_uEntryCount || !m_pTable[i].bInUse) {
        return;
    }
    m_pTable[i].bInUse = 0;
    m_iRemaining += m_pTable[i].iSize;
    PoisonMemory(m_pTable[i].pBlock, static_cast<size_t>(m_pTable[i].iSize));

    // Merging both ways keeps two free records from ever being adjacent. The step back leaves i on
    // the merged record for the check of the next one.
    if (i > 0 && !m_pTable[i - 1].bInUse) {
        m_pTable[i - 1].iSize += m_pTable[i].iSize;
        RemoveRecord(i);
        --i;
    }
    if (i + 1 < m_uEntryCount && !m_pTable[i + 1].bInUse && m_pTable[i + 1].pBlock != nullptr) {
        m_pTable[i].iSize += m_pTable[i + 1].iSize;
        RemoveRecord(i + 1);
    }
    // With blocks of 32, 16 and 48 bytes, freeing the third moves the top back to 48. Freeing the
    // first and then the second merges them into one record of 48, which is dropped here, so the
    // top returns to the base.
    while (m_uEntryCount > 0 && !m_pTable[m_uEntryCount - 1].bInUse) {
        m_pTable[--m_uEntryCount] = BlockRecord{};
    }
    if (m_uEntryCount == 0) {
        m_pTop = m_pBase;
    } else {
        const BlockRecord& last = m_pTable[m_uEntryCount - 1];
        m_pTop = last.pBlock + last.iSize;
    }
}
