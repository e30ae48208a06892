/*
 * Decodes condition clauses and their short strings from a byte view, moving the caller's offset
 * past what was read. The clause readers take the kind first and let it choose the payload: a
 * string hashed to a key, a flag name, or one or two integers. They advance a private copy of the
 * offset and store it back only when the whole clause was read, so a failure leaves the caller's
 * position unchanged. String readers build on ReadShortText, with ReadEventText adding the length
 * limit.
 */
#include "actor/clause_format.h"

#include <cstring>

#include "system/name_hash.h"

void ClearAreaClause(EventAreaClause* pClause)
{
    std::memset(static_cast<void*>(pClause), 0, sizeof(*pClause));
    // Must follow the memset, since 0 is itself a valid kind.
    pClause->nKind = -1;
}

void ClearTimerClause(EventTimerClause* pClause)
{
    std::memset(static_cast<void*>(pClause), 0, sizeof(*pClause));
    pClause->nKind = -1;
}

bool ReadI32(const ByteView& data, size_t* puOffset, s32* pOut)
{
    if (!data.Read(*puOffset, pOut)) {
        return false;
    }
    *puOffset += sizeof(s32);
    return true;
}

bool ReadShortText(const ByteView& data, size_t* puOffset, char* pszOut, size_t uOutSize)
{
    u8 uLength = 0;
    // Length 5 at offset 10 needs bytes 11 to 15 and moves the offset to 16.
    if (!data.Read(*puOffset, &uLength) || !data.Has(*puOffset + 1, uLength)) {
        return false;
    }
    if (pszOut != nullptr && uOutSize > 0) {
        // Only the copy is cut to the buffer; the offset still moves by the full length, so the
        // next value is read from the right place.
        const size_t uCopy = uLength < uOutSize - 1 ? uLength : uOutSize - 1;
        std::memcpy(pszOut, data.Data() + *puOffset + 1, uCopy);
        pszOut[uCopy] = '\0';
    }
    *puOffset += 1 + size_t(uLength);
    return true;
}

bool ReadEventText(const ByteView& data, size_t* puOffset, char* pszOut, size_t uOutSize)
{
    // Event texts are at most EVENT_STRING_MAX bytes; a longer or negative
    // length byte marks a damaged source.
    s8 nLength = 0;
    // The byte is only peeked at here and read again by ReadShortText, which by itself would
    // accept lengths up to 255.
    if (!data.Read(*puOffset, &nLength) || nLength < 0 || nLength > EVENT_STRING_MAX) {
        return false;
    }
    return ReadShortText(data, puOffset, pszOut, uOutSize);
}

bool ReadTextKey(const ByteView& data, size_t* puOffset, s32* pOut)
{
    // Holds the longest allowed string plus its terminator, so the hash covers the uncut text.
    char sz[EVENT_STRING_MAX + 1];
    if (!ReadEventText(data, puOffset, sz, sizeof(sz))) {
        return false;
    }
    *pOut = static_cast<s32>(CalcNameHash(sz));
    return true;
}

bool ReadAreaClause(const ByteView& data, size_t* puOffset, EventAreaClause* pClause)
{
    size_t uAt = *puOffset;
    if (!ReadI32(data, &uAt, &pClause->nKind)) {
        return false;
    }
    bool bOk = false;
    switch (pClause->nKind) {
    case AREA_KEY_CLEARED:
    case AREA_KEY_ALIVE:
        bOk = ReadTextKey(data, &uAt, &pClause->nValue);
        break;
    case AREA_FLAG_SET:
    case AREA_FLAG_SET2:
    case AREA_FLAG_CLEAR:
    case AREA_IN_FLAG_SET:
    case AREA_IN_FLAG_CLEAR:
        bOk = ReadEventText(data, &uAt, pClause->szFlagName, EVENT_NAME_BYTES);
        break;
    case AREA_IN_BUTTON:
    case AREA_BUTTON:
        bOk = ReadI32(data, &uAt, &pClause->nButtonMask);
        break;
    case AREA_CHECK_BUTTON:
        bOk = ReadI32(data, &uAt, &pClause->nButtonMask) && ReadI32(data, &uAt, &pClause->nValue);
        break;
    // Kinds not listed, unknown ones included, still consume one integer, which keeps the offset
    // in step with the data.
    default:
        bOk = ReadI32(data, &uAt, &pClause->nValue);
        break;
    }
    if (bOk) {
        *puOffset = uAt;
    }
    return bOk;
}

bool ReadTimerClause(const ByteView& data, size_t* puOffset, EventTimerClause* pClause)
{
    size_t uAt = *puOffset;
    if (!ReadI32(data, &uAt, &pClause->nKind)) {
        return false;
    }
    bool bOk = false;
    switch (pClause->nKind) {
    case 3:
    case 8:
        bOk = ReadTextKey(data, &uAt, &pClause->nValue);
        break;
    case 5:
    case 6:
    case 7:
        bOk = ReadEventText(data, &uAt, pClause->szFlagName, EVENT_NAME_BYTES);
        break;
    default:
        bOk = ReadI32(data, &uAt, &pClause->nValue);
        break;
    }
    if (bOk) {
        *puOffset = uAt;
    }
    return bOk;
}
