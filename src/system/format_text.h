// Bounded printf-style formatting into fixed-size buffers. Every helper
// stays inside its destination: a result that does not fit is cut, and the
// text is always zero-terminated.
#pragma once

#include <cstdarg>
#include <cstddef>

#include "base/types.h"

#define ORV_PRINTF_FORMAT(fmt, args) __attribute__((format(printf, fmt, args)))

// Formats into uBufferSize bytes keeping at most iMaxCount characters (and
// never more than uBufferSize - 1); a negative count keeps none. The text is
// always terminated. Returns the number of characters kept, or -1 (and an
// empty text) when the format cannot be applied. A null buffer or a size of
// 0 writes nothing and returns -1.
s32 FormatTextBoundedV(char* pszBuffer, size_t uBufferSize, s32 iMaxCount, const char* pszFormat,
                       va_list args);

// Into a 32-byte buffer: at most iCount characters, never more than 31.
s32 FormatText32(char* pszBuffer, s32 iCount, const char* pszFormat, ...) ORV_PRINTF_FORMAT(3, 4);
// Into a 26-byte buffer: at most 25 characters.
s32 FormatText26(char* pszBuffer, const char* pszFormat, ...) ORV_PRINTF_FORMAT(2, 3);
// Into a 22-byte buffer: at most 21 characters.
s32 FormatText22(char* pszBuffer, const char* pszFormat, ...) ORV_PRINTF_FORMAT(2, 3);
