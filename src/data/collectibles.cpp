// Collectible flags (see collectibles.h).
#include "data/collectibles.h"

#include <cstdio>

#include "data/chara_keys.h"
#include "data/flag_store.h"
#include "system/format_text.h"

namespace {

bool IsChara(s32 iChara)
{
    return iChara >= 0 && iChara < CHARA_COUNT;
}

// Both indexes are checked before the name is built, so a bad one answers false without a flag
// lookup. The format must take two integers, character first.
bool NewsFlag(const char* pszFormat, s32 iChara, s32 iNews)
{
    if (!IsChara(iChara) || iNews < 0 || iNews >= CHARA_NEWS_PER_CHARA) {
        return false;
    }
    char szFlag[32];
    FormatText32(szFlag, 31, pszFormat, iChara, iNews);
    return GetFlag(szFlag);
}

// Shared by the check and the stamp so that both use the same name; character 3 gives
// "TowerGoal_03".
void FormatGoalFlag(char* pszOut, s32 iChara)
{
    FormatText32(pszOut, 31, "TowerGoal_%02d", iChara);
}

}  // namespace

bool IsTowerGoalStamped(s32 iChara)
{
    if (!IsChara(iChara)) {
        return false;
    }
    char szFlag[32];
    FormatGoalFlag(szFlag, iChara);
    return GetFlag(szFlag);
}

void StampTowerGoal(s32 iChara)
{
    if (!IsChara(iChara)) {
        return;
    }
    char szFlag[32];
    FormatGoalFlag(szFlag, iChara);
    SetFlag(szFlag, 1);
}

const char* MakeBgmFlagName(char* pszOut, const char* pszMusic)
{
    if (pszOut == nullptr) {
        return nullptr;
    }
    pszOut[0] = '\0';
    if (pszMusic == nullptr) {
        return nullptr;
    }
    // The precision cuts longer names: "012_title" becomes "bgm012", six characters and the NUL,
    // which fits the eight bytes.
    std::snprintf(pszOut, BGM_FLAG_NAME_BYTES, "bgm%.3s", pszMusic);
    return pszOut;
}

bool IsBgmHeard(const char* pszMusic)
{
    char szFlag[BGM_FLAG_NAME_BYTES];
    // The null test comes first, so no flag is looked up for a null music name.
    return MakeBgmFlagName(szFlag, pszMusic) != nullptr && GetFlag(szFlag);
}

bool IsCharaNewsOpen(s32 iChara, s32 iNews)
{
    return NewsFlag("Op_adv507_n%02d_%02d", iChara, iNews);
}

bool IsCharaNewsSeen(s32 iChara, s32 iNews)
{
    return NewsFlag("adv507_n%02d_%02d", iChara, iNews);
}

bool HasCharaNews()
{
    for (s32 c = 0; c < CHARA_COUNT; ++c) {
        for (s32 j = 0; j < CHARA_NEWS_PER_CHARA; ++j) {
            if (IsCharaNewsOpen(c, j)) {
                return true;
            }
        }
    }
    return false;
}

// A seen mark counts only for news that is open; the search stops at the first open news without
// one.
bool HasUnseenCharaNews()
{
    for (s32 c = 0; c < CHARA_COUNT; ++c) {
        for (s32 j = 0; j < CHARA_NEWS_PER_CHARA; ++j) {
            if (IsCharaNewsOpen(c, j) && !IsCharaNewsSeen(c, j)) {
                return true;
            }
        }
    }
    return false;
}

// Only characters 8 and 9 depend on a flag, "n08_Henshin" and "n09_Henshin".
bool CanTransform(s32 iChara)
{
    if (iChara >= 0 && iChara < 8) {
        return true;
    }
    if (iChara == 8 || iChara == 9) {
        char szFlag[32];
        FormatText32(szFlag, 31, "n%02d_Henshin", iChara);
        return GetFlag(szFlag);
    }
    return false;
}
