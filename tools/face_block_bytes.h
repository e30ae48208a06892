// Byte output of the portrait block writers: values in either byte order,
// cells and padded runs.
#pragma once

#include <bit>
#include <vector>

#include "base/types.h"
#include "portrait/face_swap.h"

class CFaceBlockBytes {
public:
    explicit CFaceBlockBytes(bool bBigEndian) : m_bBig(bBigEndian) {}

    void Byte(u8 v) { m_bytes.push_back(v); }
    void Zeros(size_t n) { m_bytes.insert(m_bytes.end(), n, 0); }
    void Raw(const void* p, size_t n)
    {
        const u8* b = static_cast<const u8*>(p);
        m_bytes.insert(m_bytes.end(), b, b + n);
    }
    void U16(u16 v) { Raw16(m_bBig ? FaceReverse16(v) : v); }
    void U32(u32 v) { Raw32(m_bBig ? FaceReverse32(v) : v); }
    void S32(s32 v) { U32(static_cast<u32>(v)); }
    void F32(f32 v) { U32(std::bit_cast<u32>(v)); }
    // A 32-bit value in a 16-byte cell.
    void Cell(u32 v)
    {
        U32(v);
        Zeros(12);
    }
    void CellS32(s32 v) { Cell(static_cast<u32>(v)); }
    void CellF32(f32 v) { Cell(std::bit_cast<u32>(v)); }
    // The unused tail of a run of uLength bytes: 16 − (uLength mod 16).
    void Pad(size_t uLength) { Zeros(16 - uLength % 16); }

    size_t Size() const { return m_bytes.size(); }
    std::vector<u8>& Bytes() { return m_bytes; }

private:
    void Raw16(u16 v) { Raw(&v, 2); }
    void Raw32(u32 v) { Raw(&v, 4); }

    std::vector<u8> m_bytes;
    bool m_bBig;
};
