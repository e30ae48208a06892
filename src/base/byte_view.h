// Checked views over loaded bytes. Every count, offset and size read from a
// file goes through one of these before it is trusted: a read outside the
// view fails (false, null or an empty view) and never touches memory past
// the end. Multi-byte values are little-endian, as in every game file.
#pragma once

#include <cstring>
#include <type_traits>

#include "base/types.h"

class ByteView {
public:
    ByteView() = default;
    ByteView(const void* pData, size_t uSize) : m_pData(static_cast<const u8*>(pData)), m_uSize(pData ? uSize : 0) {}

    const u8* Data() const { return m_pData; }
    size_t Size() const { return m_uSize; }
    bool Empty() const { return m_uSize == 0; }

    // True when [uOffset, uOffset + uLength) lies inside the view (overflow-proof).
    bool Has(size_t uOffset, size_t uLength) const
    {
        return uOffset <= m_uSize && uLength <= m_uSize - uOffset;
    }
    // True when uCount records of uElemSize bytes starting at uOffset lie inside.
    bool HasArray(size_t uOffset, size_t uCount, size_t uElemSize) const
    {
        if (uElemSize != 0 && uCount > (SIZE_MAX / uElemSize)) {
            return false;
        }
        return Has(uOffset, uCount * uElemSize);
    }

    // Pointer to uLength bytes at uOffset, or null when they do not fit.
    const u8* Ptr(size_t uOffset, size_t uLength) const
    {
        return Has(uOffset, uLength) ? m_pData + uOffset : nullptr;
    }

    // Reads a trivially copyable value at uOffset; false (and *pOut untouched) when it does not fit.
    template <class T>
    bool Read(size_t uOffset, T* pOut) const
    {
        static_assert(std::is_trivially_copyable_v<T>);
        if (!Has(uOffset, sizeof(T))) {
            return false;
        }
        std::memcpy(pOut, m_pData + uOffset, sizeof(T));
        return true;
    }
    // Value at uOffset, or tDefault when it does not fit.
    template <class T>
    T Get(size_t uOffset, T tDefault = T{}) const
    {
        T t = tDefault;
        Read(uOffset, &t);
        return t;
    }

    // Sub-view of uLength bytes at uOffset; empty when it does not fit.
    ByteView Sub(size_t uOffset, size_t uLength) const
    {
        return Has(uOffset, uLength) ? ByteView(m_pData + uOffset, uLength) : ByteView();
    }
    // Sub-view from uOffset to the end; empty when uOffset is past the end.
    ByteView From(size_t uOffset) const
    {
        return uOffset <= m_uSize ? ByteView(m_pData + uOffset, m_uSize - uOffset) : ByteView();
    }

    // Zero-terminated string starting at uOffset whose terminator lies inside
    // the view; null when unterminated or out of range.
    const char* CString(size_t uOffset, size_t* puLength = nullptr) const
    {
        if (uOffset >= m_uSize) {
            return nullptr;
        }
        const void* pEnd = std::memchr(m_pData + uOffset, 0, m_uSize - uOffset);
        if (pEnd == nullptr) {
            return nullptr;
        }
        if (puLength) {
            *puLength = static_cast<size_t>(static_cast<const u8*>(pEnd) - (m_pData + uOffset));
        }
        return reinterpret_cast<const char*>(m_pData + uOffset);
    }

private:
    const u8* m_pData = nullptr;
    size_t m_uSize = 0;
};

// A 32-bit offset stored inside an image that is used in place. The image
// bytes stay as loaded (a 64-bit pointer would not fit the 4-byte slot);
// the offset is resolved against the image base when it is read.
template <class T>
struct ImageOffset {
    u32 uValue;

    // Pointer to uCount records at the offset inside `image`, or null when
    // they do not lie wholly inside it.
    const T* Resolve(const ByteView& image, size_t uCount = 1) const
    {
        if (!image.HasArray(uValue, uCount, sizeof(T))) {
            return nullptr;
        }
        return reinterpret_cast<const T*>(image.Data() + uValue);
    }
};
static_assert(sizeof(ImageOffset<int>) == 4);
