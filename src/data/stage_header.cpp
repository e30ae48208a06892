#include "data/stage_header.h"

#include <cstring>

#include "system/name_hash.h"

namespace {

// Copies the short text at *puPos into a terminated buffer of
// STAGE_SHORT_TEXT_BYTES and moves *puPos past it. False for a length byte
// outside 0..31 or a text that runs past the end.
bool ReadShortText(ByteView field, size_t* puPos, char* pszOut, s32* piLength)
{
    s8 iLength = 0;
    if (!field.Read(*puPos, &iLength) || iLength < 0 || iLength > STAGE_SHORT_TEXT_MAX) {
        return false;
    }
    const u8* pText = field.Ptr(*puPos + 1, static_cast<size_t>(iLength));
    if (pText == nullptr) {
        return false;
    }
    std::memcpy(pszOut, pText, static_cast<size_t>(iLength));
    pszOut[iLength] = '\0';
    *puPos += 1 + static_cast<size_t>(iLength);
    *piLength = iLength;
    return true;
}

}  // namespace

bool ParseStageHeader(ByteView field, StageHeader* pOut)
{
    if (pOut == nullptr) {
        return false;
    }
    StageHeader header{};
    char szText[STAGE_SHORT_TEXT_BYTES];
    s32 iLength = 0;
    size_t uPos = 0;
    if (!ReadShortText(field, &uPos, szText, &iLength)) {
        return false;
    }
    if (std::strcmp(szText, STAGE_VERSION_TAG) == 0) {
        StageVersionWords words;
        if (!field.Read(uPos, &words)) {
            return false;
        }
        uPos += sizeof(words);
        header.uVersion = words.uVersion;
        header.uKind = words.uKind;
        if (words.uKind == STAGE_DATA_KIND_NAMED) {
            if (!ReadShortText(field, &uPos, szText, &iLength) || iLength > STAGE_DATA_NAME_MAX) {
                return false;
            }
            std::memcpy(header.szName, szText, static_cast<size_t>(iLength) + 1);
        }
    } else {
        uPos = 0;  // the same length byte starts the field name
    }
    if (!ReadShortText(field, &uPos, header.szFieldName, &iLength)) {
        return false;
    }
    StageFieldWords words;
    if (!field.Read(uPos, &words)) {
        return false;
    }
    uPos += sizeof(words);
    header.uFieldKey = CalcNameHash(header.szFieldName);
    header.uFieldVariant = words.uVariant;
    header.uPlacementOffset = uPos;
    *pOut = header;
    return true;
}
