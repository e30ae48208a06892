/*
 * Maps character keys to positions in the start-up key table and derives the rest from that
 * position: number, form, growth kind and theme. FindCharaKey answers -1 for an unknown key, and
 * its callers either test for that or let their comparison send -1 to the default.
 */
#include "data/chara_keys.h"

#include "system/startup_keys.h"

namespace {

// Theme music by character key index. The human forms have none; the
// transformed forms' names come with the music data and are not known to
// this table yet, so every entry is empty.
constexpr const char* kCharaThemes[CHARA_KEY_COUNT] = {};

}  // namespace

u32 GetCharaKey(s32 iIndex)
{
    return (iIndex >= 0 && iIndex < CHARA_KEY_COUNT) ? GetCharaKeyTable()[iIndex] : 0;
}

s32 FindCharaKey(u32 uKey)
{
    // Turned away first so that key 0 cannot match a zero table entry.
    if (uKey == 0) {
        return -1;
    }
    const u32* puKeys = GetCharaKeyTable();
    for (s32 i = 0; i < CHARA_KEY_COUNT; ++i) {
        if (puKeys[i] == uKey) {
            return i;
        }
    }
    return -1;
}

s32 GetCharaNo(u32 uKey)
{
    const s32 iIndex = FindCharaKey(uKey);
    return iIndex < 0 ? -1 : iIndex % CHARA_COUNT;
}

bool IsCharaKey(u32 uKey)
{
    return FindCharaKey(uKey) >= 0;
}

bool IsTransformedKey(u32 uKey)
{
    return FindCharaKey(uKey) >= CHARA_COUNT;
}

bool IsLateTransformedKey(u32 uKey)
{
    const s32 iIndex = FindCharaKey(uKey);
    return iIndex == 18 || iIndex == 19;
}

u32 ToHumanFormKey(u32 uKey)
{
    const s32 iIndex = FindCharaKey(uKey);
    return iIndex >= CHARA_COUNT ? GetCharaKey(iIndex - CHARA_COUNT) : uKey;
}

s32 GetPairIndex(s32 iA, s32 iB)
{
    if (iA == iB || iA < 0 || iB < 0 || iA >= CHARA_COUNT || iB >= CHARA_COUNT) {
        return 0;
    }
    // Skips the pairs with a smaller first character, then counts within the row: (5, 2) gives 9 +
    // 8 = 17, plus 5 - 2 - 1 = 2, so 19.
    const s32 iMin = iA < iB ? iA : iB;
    const s32 iMax = iA < iB ? iB : iA;
    s32 iIndex = 0;
    for (s32 i = 0; i < iMin; ++i) {
        iIndex += CHARA_COUNT - 1 - i;
    }
    return iIndex + (iMax - iMin - 1);
}

s32 GetGrowthKind(u32 uKey)
{
    // An unknown key gives -1, which fails both tests and ends as kind 0.
    const s32 iNo = GetCharaNo(uKey);
    if (iNo >= 8) {
        return 2;
    }
    return iNo >= 4 ? 1 : 0;
}

const char* GetCharaTheme(u32 uKey)
{
    const s32 iIndex = FindCharaKey(uKey);
    return kCharaThemes[iIndex < 0 ? 0 : iIndex];
}

const char* GetQuestClearJingle()
{
    return "052_jingle_quest_clear";
}
