/*
 * Decodes fixed-width label text and a counted name table from raw bytes. ParseEffectLabel reads
 * its numbers through ParseField; ReadEffectTexName checks its index with EffectTexNameCount, so
 * both agree on which records exist.
 */
#include "effect_pack.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Decimal value of up to three characters after dropping leading blanks;
// 0 when nothing is left.
s32 ParseField(const char* p, s32 iChars)
{
    // The zero fill terminates the text, so iChars must not exceed 3.
    char szBuf[4] = {};
    s32 n = 0;
    bool bLeading = true;
    for (s32 i = 0; i < iChars; ++i) {
        // Only leading blanks drop: " 12" gives 12, but "1 2" gives 1 because strtol stops at the
        // blank.
        if (bLeading && p[i] == ' ') {
            continue;
        }
        bLeading = false;
        szBuf[n++] = p[i];
    }
    return static_cast<s32>(std::strtol(szBuf, nullptr, 10));
}

}  // namespace

bool ParseEffectLabel(const char* pszLabel, size_t uAvailable, EffectLabel* pOut)
{
    // The length test precedes memchr, which would otherwise read past a short buffer.
    if (pszLabel == nullptr || uAvailable < EFFECT_LABEL_CHARS ||
        std::memchr(pszLabel, '\0', EFFECT_LABEL_CHARS) != nullptr) {
        return false;
    }
    pOut->iCount = ParseField(pszLabel + 7, 2);
    pOut->uEffectId = static_cast<u32>(ParseField(pszLabel, 3));
    // A "2D" label whose count is 0 still gets group 0.
    pOut->uDrawGroup = (pszLabel[4] == '2' && pszLabel[5] == 'D' && pOut->iCount > 0) ? 1u : 0u;
    return true;
}

void EffectCountName(const char* pszLabel, char* pszOut, size_t uOutSize)
{
    // No length is passed, so three characters must be readable.
    const char c0 = pszLabel[0];
    const char c1 = pszLabel[1];
    const char c2 = pszLabel[2];
    if (c0 != ' ' && c0 != '-') {
        std::snprintf(pszOut, uOutSize, "BM_EFF_%c%c%c", c0, c1, c2);
    } else if (c0 == ' ' && c1 != ' ') {
        std::snprintf(pszOut, uOutSize, "BM_EFF_%c%c", c1, c2);
    } else if (c0 == ' ' && c1 == ' ') {
        std::snprintf(pszOut, uOutSize, "BM_EFF_%c", c2);
    } else {
        std::snprintf(pszOut, uOutSize, "BM_EFF_-");
    }
}

u32 EffectTexNameCount(const void* pTable, size_t uSize)
{
    if (pTable == nullptr || uSize < sizeof(u32)) {
        return 0;
    }
    u32 uCount = 0;
    std::memcpy(&uCount, pTable, sizeof(uCount));
    const u64 uHeld = (uSize - sizeof(u32)) / sizeof(EffectTexIdRecord);
    // Widened before adding, so a count of 0xFFFFFFFF does not wrap to 0. An 84-byte table holds
    // two records, so a count of 5 yields 2.
    const u64 uWanted = u64{uCount} + 1;
    return static_cast<u32>(uWanted < uHeld ? uWanted : uHeld);
}

bool ReadEffectTexName(const void* pTable, size_t uSize, u32 j, char* pszOut, size_t uOutSize)
{
    if (uOutSize == 0 || j >= EffectTexNameCount(pTable, uSize)) {
        return false;
    }
    EffectTexIdRecord rec;
    std::memcpy(&rec, static_cast<const u8*>(pTable) + sizeof(u32) + size_t{j} * sizeof(rec), sizeof(rec));
    size_t uLen = rec.uNameLength < 31 ? rec.uNameLength : 31;
    // Leaves room for the terminator; a longer name is cut, not refused.
    if (uLen > uOutSize - 1) {
        uLen = uOutSize - 1;
    }
    std::memcpy(pszOut, rec.acName, uLen);
    pszOut[uLen] = '\0';
    return true;
}
