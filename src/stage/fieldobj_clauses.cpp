#include "stage/fieldobj_clauses.h"

#include <cstring>

#include "system/name_hash.h"

void ClearAreaClause(EventAreaClause* pClause)
{
    std::memset(static_cast<void*>(pClause), 0, sizeof(*pClause));
    pClause->nKind = -1;
}

void ClearTimerClause(EventTimerClause* pClause)
{
    std::memset(static_cast<void*>(pClause), 0, sizeof(*pClause));
    pClause->nKind = -1;
}

bool ReadShortText(const ByteView& data, size_t* puOffset, char* pszOut, size_t uOutSize)
{
    u8 uLength = 0;
    if (!data.Read(*puOffset, &uLength) || !data.Has(*puOffset + 1, uLength)) {
        return false;
    }
    if (pszOut != nullptr && uOutSize > 0) {
        const size_t uCopy = uLength < uOutSize - 1 ? uLength : uOutSize - 1;
        std::memcpy(pszOut, data.Data() + *puOffset + 1, uCopy);
        pszOut[uCopy] = '\0';
    }
    *puOffset += 1 + size_t(uLength);
    return true;
}

namespace {

// A text whose name key becomes the value.
bool ReadKeyText(const ByteView& data, size_t* puOffset, s32* pValue)
{
    char sz[256];
    if (!ReadShortText(data, puOffset, sz, sizeof(sz))) {
        return false;
    }
    *pValue = static_cast<s32>(CalcNameHash(sz));
    return true;
}

bool ReadI32(const ByteView& data, size_t* puOffset, s32* pValue)
{
    if (!data.Read(*puOffset, pValue)) {
        return false;
    }
    *puOffset += sizeof(s32);
    return true;
}

}  // namespace

bool ReadAreaClause(const ByteView& data, size_t* puOffset, EventAreaClause* pClause)
{
    size_t uAt = *puOffset;
    s32 nKind = 0;
    if (!ReadI32(data, &uAt, &nKind)) {
        return false;
    }
    pClause->nKind = nKind;
    bool bOk = false;
    switch (nKind) {
    case 3:
    case 12:
        bOk = ReadKeyText(data, &uAt, &pClause->nValue);
        break;
    case 5:
    case 15:
    case 16:
    case 17:
    case 18:
        bOk = ReadShortText(data, &uAt, pClause->szFlagName, sizeof(pClause->szFlagName));
        break;
    case 7:
    case 9:
        bOk = ReadI32(data, &uAt, &pClause->nButtonMask);
        break;
    case 8:
        bOk = ReadI32(data, &uAt, &pClause->nButtonMask) && ReadI32(data, &uAt, &pClause->nValue);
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

bool ReadTimerClause(const ByteView& data, size_t* puOffset, EventTimerClause* pClause)
{
    size_t uAt = *puOffset;
    s32 nKind = 0;
    if (!ReadI32(data, &uAt, &nKind)) {
        return false;
    }
    pClause->nKind = nKind;
    bool bOk = false;
    switch (nKind) {
    case 3:
    case 8:
        bOk = ReadKeyText(data, &uAt, &pClause->nValue);
        break;
    case 5:
    case 6:
    case 7:
        bOk = ReadShortText(data, &uAt, pClause->szFlagName, sizeof(pClause->szFlagName));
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
