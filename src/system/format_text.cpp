/*
 * Formats text into small fixed buffers through one bounded routine. The three variadic helpers
 * only gather their arguments and pass on a capacity and a character limit. The pointer carries no
 * size, so the caller's buffer must really have the 32, 26 or 22 bytes.
 */
#include "system/format_text.h"

#include <cstdio>

s32 FormatTextBoundedV(char* pszBuffer, size_t uBufferSize, s32 iMaxCount, const char* pszFormat,
                       va_list args)
{
    if (pszBuffer == nullptr || uBufferSize == 0) {
        return -1;
    }
    if (pszFormat == nullptr) {
        pszBuffer[0] = '\0';
        return -1;
    }
    size_t uKeep = uBufferSize - 1;
    // Tested before the cast, since a negative count would turn into a huge size_t and limit
    // nothing.
    if (iMaxCount < 0) {
        uKeep = 0;
    } else if (static_cast<size_t>(iMaxCount) < uKeep) {
        uKeep = static_cast<size_t>(iMaxCount);
    }
    // vsnprintf writes at most uKeep characters and the terminator.
    const int iFull = std::vsnprintf(pszBuffer, uKeep + 1, pszFormat, args);
    if (iFull < 0) {
        pszBuffer[0] = '\0';
        return -1;
    }
    // vsnprintf returns the length of the uncut text, so it is capped here: 50 characters
    // formatted into 32 bytes with a count of 40 return 31.
    return static_cast<size_t>(iFull) < uKeep ? iFull : static_cast<s32>(uKeep);
}

s32 FormatText32(char* pszBuffer, s32 iCount, const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    const s32 iResult = FormatTextBoundedV(pszBuffer, 32, iCount, pszFormat, args);
    va_end(args);
    return iResult;
}

s32 FormatText26(char* pszBuffer, const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    const s32 iResult = FormatTextBoundedV(pszBuffer, 26, 25, pszFormat, args);
    va_end(args);
    return iResult;
}

s32 FormatText22(char* pszBuffer, const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    const s32 iResult = FormatTextBoundedV(pszBuffer, 22, 21, pszFormat, args);
    va_end(args);
    return iResult;
}
