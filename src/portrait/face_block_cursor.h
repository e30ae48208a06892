// Sequential reads from a portrait data block of known length (inside this
// folder only). Values are copied out and, for a byte-reversed block,
// reversed in the copy. A read that does not fit marks the cursor bad and
// reads nothing; every later read then fails too.
#pragma once

#include <bit>
#include <cstring>

#include "base/types.h"
#include "portrait/face_swap.h"

class CFaceBlockCursor {
public:
    CFaceBlockCursor(const u8* pData, size_t uSize, bool bSwap, size_t uPos = 0)
        : m_pData(pData), m_uSize(uSize), m_uPos(uPos), m_bSwap(bSwap)
    {
        if (uPos > uSize) {
            m_bBad = true;
        }
    }

    bool Ok() const { return !m_bBad; }
    bool Swapped() const { return m_bSwap; }
    size_t Pos() const { return m_uPos; }
    size_t Remaining() const { return m_bBad ? 0 : m_uSize - m_uPos; }
    const u8* Here() const { return m_pData + m_uPos; }

    // True when uLength bytes follow the current position.
    bool Fits(size_t uLength) const { return !m_bBad && uLength <= m_uSize - m_uPos; }
    // True when uCount records of uStride bytes follow.
    bool FitsArray(size_t uCount, size_t uStride) const
    {
        return uStride == 0 || (uCount <= SIZE_MAX / uStride && Fits(uCount * uStride));
    }

    // Copies uLength bytes as stored and moves past them.
    bool Copy(void* pOut, size_t uLength)
    {
        if (!Fits(uLength)) {
            m_bBad = true;
            return false;
        }
        if (uLength != 0) {
            std::memcpy(pOut, m_pData + m_uPos, uLength);
        }
        m_uPos += uLength;
        return true;
    }
    // Moves past uLength bytes.
    bool Skip(size_t uLength)
    {
        if (!Fits(uLength)) {
            m_bBad = true;
            return false;
        }
        m_uPos += uLength;
        return true;
    }
    // Skips a padded run's unused tail: the run of uLength bytes ends
    // 16 − (uLength mod 16) bytes later. The tail need not be present when
    // nothing follows, so only the position moves (later reads check).
    void SkipPadding(size_t uLength)
    {
        const size_t uPad = 16 - (uLength % 16);
        if (!m_bBad) {
            m_uPos = uPad <= m_uSize - m_uPos ? m_uPos + uPad : m_uSize;
        }
    }
    // A padded run: copies uLength bytes and skips to the end of the run.
    bool Run(void* pOut, size_t uLength)
    {
        if (!Copy(pOut, uLength)) {
            return false;
        }
        SkipPadding(uLength);
        return true;
    }

    // A 32-bit value in native order.
    bool U32(u32* pOut)
    {
        u32 u = 0;
        if (!Copy(&u, 4)) {
            return false;
        }
        *pOut = m_bSwap ? FaceReverse32(u) : u;
        return true;
    }
    bool S32(s32* pOut)
    {
        u32 u = 0;
        if (!U32(&u)) {
            return false;
        }
        *pOut = static_cast<s32>(u);
        return true;
    }
    bool F32(f32* pOut)
    {
        u32 u = 0;
        if (!U32(&u)) {
            return false;
        }
        *pOut = std::bit_cast<f32>(u);
        return true;
    }
    // A cell: the 32-bit value in its first 4 bytes, 12 unused after it.
    bool CellU32(u32* pOut) { return U32(pOut) && SkipCellTail(); }
    bool CellS32(s32* pOut) { return S32(pOut) && SkipCellTail(); }
    bool CellF32(f32* pOut) { return F32(pOut) && SkipCellTail(); }

private:
    bool SkipCellTail()
    {
        if (!m_bBad) {
            m_uPos = 12 <= m_uSize - m_uPos ? m_uPos + 12 : m_uSize;
        }
        return true;
    }

    const u8* m_pData;
    size_t m_uSize;
    size_t m_uPos;
    bool m_bSwap;
    bool m_bBad = false;
};
