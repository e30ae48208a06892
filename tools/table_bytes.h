// Little-endian byte output for the table writers.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "base/types.h"

// Appends n bytes to the end of a byte vector. The vector grows first and
// the bytes are copied into the new room: a range insert at the end of a
// vector of a few bytes draws false bound warnings from the optimiser.
inline void AppendBytes(std::vector<u8>* pOut, const void* p, size_t n)
{
    if (n == 0) {
        return;
    }
    const size_t uAt = pOut->size();
    pOut->resize(uAt + n);
    std::memcpy(pOut->data() + uAt, p, n);
}
// The whole of a byte vector or a text.
inline void AppendBytes(std::vector<u8>* pOut, const std::vector<u8>& bytes)
{
    AppendBytes(pOut, bytes.data(), bytes.size());
}
inline void AppendBytes(std::vector<u8>* pOut, const std::string& text)
{
    AppendBytes(pOut, text.data(), text.size());
}

class CTableBytes {
public:
    void U8(u8 v) { m_bytes.push_back(v); }
    void U16(u16 v) { Raw(&v, 2); }
    void U32(u32 v) { Raw(&v, 4); }
    void S16(s16 v) { U16(static_cast<u16>(v)); }
    void S32(s32 v) { U32(static_cast<u32>(v)); }
    void Raw(const void* p, size_t n)
    {
        const u8* b = static_cast<const u8*>(p);
        for (size_t i = 0; i < n; ++i) {
            m_bytes.push_back(b[i]);  // little-endian host
        }
    }
    // The bytes of the text and one terminating zero.
    void CString(const std::string& text)
    {
        Raw(text.data(), text.size());
        U8(0);
    }
    // A field of exactly n bytes: the text cut to n and padded with zeros.
    void Field(const std::string& text, size_t n)
    {
        for (size_t i = 0; i < n; ++i) {
            U8(i < text.size() ? static_cast<u8>(text[i]) : 0);
        }
    }
    size_t Size() const { return m_bytes.size(); }
    std::vector<u8>& Bytes() { return m_bytes; }

private:
    std::vector<u8> m_bytes;
};
