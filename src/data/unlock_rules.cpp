// Unlock rules (see unlock_rules.h).
#include "data/unlock_rules.h"

#include <cstdio>

#include "data/chara_keys.h"
#include "data/config_data.h"
#include "data/dlc_contents.h"
#include "data/equip_param.h"
#include "data/flag_store.h"
#include "data/game_data.h"
#include "data/game_state.h"
#include "data/quest_unlocks.h"
#include "system/format_text.h"
#include "system/name_hash.h"

namespace {

constexpr s32 kCheatHenshin = 0;
constexpr s32 kCheatTeppeki = 2;
constexpr s32 kCheatAtkKill = 3;
constexpr s32 kCheatExe = 4;
constexpr s32 kCheatSkill = 5;
constexpr s32 kVsChapterBits = 20;     // chapters 0..19 open the tower and cheat 2
constexpr s32 kVsRewardChapters = 18;  // chapters 0..17 carry an accessory each
// Chapter i carries accessory 115 + i, so the 18 reward chapters cover "ACCE115" to "ACCE132".
constexpr s32 kVsFirstRewardAcce = 115;

// Stored as skill number + 1, which leaves 0 free for GetSpecialSkillOf to mean none. A character
// has 3 in one row and 4 in the other, so the two rows together open both skills 02 and 03.
constexpr s32 kSpecialSkills[2][CHARA_COUNT] = {
    {3, 3, 4, 3, 3, 4, 3, 4, 3, 3},
    {4, 4, 3, 4, 4, 3, 4, 3, 4, 4},
};

// Characters whose pair attack opens together once the quest flag is set. Entries of aiCharas from
// iCount on are padding and must not be read: their 0 is also a valid character.
struct PairGroup {
    s32 aiCharas[3];
    s32 iCount;
    const char* pszQuest;
};
constexpr PairGroup kPairGroups[] = {
    {{0, 4, 0}, 2, "q3_01"}, {{1, 5, 0}, 2, "q3_02"}, {{2, 6, 7}, 3, "q3_03"},
    {{3, 0, 0}, 1, "q3_04"}, {{8, 9, 0}, 2, "q3_05"},
};

// Story flags that open costume sets 0, 1 and 2.
constexpr const char* kCostumeSetFlags[COSTUME_SET_COUNT] = {"adv507_n%02d_00", "adv507_n%02d_02",
                                                             "adv507_n%02d_01"};

// Sets the flag of an unlock; false (said on the error stream) when the
// flag table has no such flag: an unlock that cannot be kept is not
// announced, or it would be announced again at every check.
bool Record(const char* pszFlag)
{
    SetFlag(pszFlag, 1);
    if (GetFlag(pszFlag) != 0) {
        return true;
    }
    std::fprintf(stderr, "unlock: the flag table has no flag \"%s\"; the unlock is neither kept nor announced\n",
                 pszFlag);
    return false;
}

void Announce(s32 iKind, const char* pszText)
{
    AddUnlockNotice(iKind, CalcNameHash(pszText));
}

// Unless a notice with the key is pending, whatever its kind.
void AnnounceUnlessPresent(const char* pszText)
{
    const u32 uKey = CalcNameHash(pszText);
    // -1 matches every kind. Two cheats opened in one pass share the key "Op_CheatSkill" and so
    // give one notice.
    if (!FindUnlockNotice(uKey, -1)) {
        AddUnlockNotice(0, uKey);
    }
}

bool AnyVsChapterBelow(s32 iCount)
{
    for (s32 i = 0; i < iCount; ++i) {
        if (IsVsChapterWon(i)) {
            return true;
        }
    }
    return false;
}

bool AllVsChaptersBelow(s32 iCount)
{
    for (s32 i = 0; i < iCount; ++i) {
        if (!IsVsChapterWon(i)) {
            return false;
        }
    }
    return true;
}

void UnlockCheat(s32 iCheat)
{
    SetCheatFlag(iCheat, 1);
    if (!GetCheatFlag(iCheat)) {
        std::fprintf(stderr, "unlock: the flag table has no cheat flag %d; the unlock is neither kept nor announced\n",
                     static_cast<int>(iCheat));
        return;
    }
    AnnounceUnlessPresent("Op_CheatSkill");
}

// pszFlag guards the whole row: when it cannot be kept, no skill is opened, since the caller would
// find the flag unset and run the row again at each check.
void UnlockSpecialSkills(const char* pszFlag, s32 iRow)
{
    if (!Record(pszFlag)) {
        return;
    }
    for (s32 c = 0; c < CHARA_COUNT; ++c) {
        // Row 0, character 2: 4 - 1 = 3 sets "n02_Skill_03" and "g02_Skill_03"; in row 1 the same
        // character gets 3 - 1 = 2 and the "_02" pair.
        const s32 iSkill = kSpecialSkills[iRow][c] - 1;
        char szName[32];
        FormatText32(szName, 31, "n%02d_Skill_%02d", c, iSkill);
        SetFlag(szName, 1);
        FormatText32(szName, 31, "g%02d_Skill_%02d", c, iSkill);
        SetFlag(szName, 1);
    }
    AnnounceUnlessPresent("Op_SpSkill");
}

// The character records themselves remember the unlock: a group whose members all have uPairAttack
// set is skipped, so its notice is not repeated. One closed member is enough to write the whole
// group again once the quest flag is set.
void UnlockPairAttacks()
{
    for (const PairGroup& group : kPairGroups) {
        bool bAnyClosed = false;
        for (s32 i = 0; i < group.iCount; ++i) {
            bAnyClosed = bAnyClosed || GetCharaData(group.aiCharas[i])->uPairAttack == 0;
        }
        if (!bAnyClosed || !GetFlag(group.pszQuest)) {
            continue;
        }
        for (s32 i = 0; i < group.iCount; ++i) {
            GetCharaData(group.aiCharas[i])->uPairAttack = 1;
        }
        AnnounceUnlessPresent("Op_LilyAttack");
    }
}

void UnlockHumanSpecials()
{
    bool bAnyClosed = false;
    for (s32 c = 0; c < CHARA_COUNT; ++c) {
        bAnyClosed = bAnyClosed || GetCharaData(c)->uHumanSpecial == 0;
    }
    if (!bAnyClosed || !GetFlag("adv306")) {
        return;
    }
    for (s32 c = 0; c < CHARA_COUNT; ++c) {
        GetCharaData(c)->uHumanSpecial = 1;
    }
    Announce(0, "Op_HumanExe");
}

// Each flag of set s not yet set is set and announced with kind 2 + s and
// the character's key, unless that notice is pending.
void OpenCostumeSet(s32 iChara, s32 iSet)
{
    char szKey[32];
    FormatText32(szKey, 31, "n%02d", iChara);
    // The key uses the "n" name for both forms, so human and transformed costumes of one set share
    // a notice.
    const u32 uCharaKey = CalcNameHash(szKey);
    const char* apForms[2] = {"n%02dec%d_%d", "g%02dec%d_%d"};
    for (s32 iForm = 0; iForm < 2; ++iForm) {
        // Character 2, set 1: three human flags "n02ec0_1" to "n02ec2_1", then two transformed
        // ones "g02ec0_1" and "g02ec1_1", with at most one notice of kind 3.
        const s32 iCount = GetCostumeSetCount(iChara, iForm == 1);
        for (s32 f = 0; f < iCount; ++f) {
            char szFlag[32];
            // Sets are numbered 0..2 in the flag's last digit; the costume is
            // the middle number.
            FormatText32(szFlag, 31, apForms[iForm], iChara, f, iSet);
            if (GetFlag(szFlag) || !Record(szFlag)) {
                continue;
            }
            if (!FindUnlockNotice(uCharaKey, 2 + iSet)) {
                AddUnlockNotice(2 + iSet, uCharaKey);
            }
        }
    }
}

void OpenCostumeSets()
{
    for (s32 c = 0; c < CHARA_COUNT; ++c) {
        for (s32 s = 0; s < COSTUME_SET_COUNT; ++s) {
            char szFlag[32];
            // The flag's suffix is not the set number: set 1 opens on "_02" and set 2 on "_01".
            FormatText32(szFlag, 31, kCostumeSetFlags[s], c);
            if (GetFlag(szFlag)) {
                OpenCostumeSet(c, s);
            }
        }
    }
}

}  // namespace

s32 GetSpecialSkillOf(s32 iRow, s32 iChara)
{
    if (iRow < 0 || iRow > 1 || iChara < 0 || iChara >= CHARA_COUNT) {
        return 0;
    }
    return kSpecialSkills[iRow][iChara];
}

s32 GetCostumeSetCount(s32 iChara, bool bTransformed)
{
    if (iChara < 0 || iChara >= CHARA_COUNT) {
        return 0;
    }
    if (iChara >= 8) {
        return 1;
    }
    return bTransformed ? 2 : 3;
}

// Each rule skips what is already open, so the function can run at every map set-up and also
// catches up on conditions met long before. The flag "q3_06" alone opens skill row 1, "Op_Story4"
// and cheat 0 in a single call.
void ApplyStoryUnlocks()
{
    if (!GetFlag("Op_Chara") && GetFlag("adv200")) {
        if (Record("Op_Chara")) {
            Announce(0, "Op_Chara");
        }
    }
    if (!GetFlag("Op_SpSkill03") && GetFlag("adv300")) {
        UnlockSpecialSkills("Op_SpSkill03", 0);
    }
    if (!GetFlag("Op_SpSkill04") && GetFlag("q3_06")) {
        UnlockSpecialSkills("Op_SpSkill04", 1);
    }
    if (!GetFlag("Op_Story4") && GetFlag("q3_06")) {
        if (Record("Op_Story4")) {
            Announce(0, "Op_Story4");
        }
    }
    UnlockPairAttacks();
    UnlockHumanSpecials();
    if (!GetCheatFlag(kCheatHenshin) && GetFlag("q3_06")) {
        UnlockCheat(kCheatHenshin);
    }
    if (!GetFlag("ACCE113") && GetQuestCompletionRate() >= 100.0f) {
        if (Record("ACCE113")) {
            Announce(1, "ACCE113");
        }
    }
    OpenCostumeSets();
}

void UnlockVsModeAfterStory()
{
    // Opened without a notice; AnnounceModeUnlocks announces it later.
    if (!GetFlag("Op_VSMode") && GetFlag("q3_06")) {
        SetFlag("Op_VSMode", 1);
    }
}

void AnnounceModeUnlocks()
{
    // Two flags per mode: "Op_VSMode" says the mode is open, "VSMode" that this was announced.
    // Recording before announcing keeps the notice from coming back on the next visit to the title
    // screen.
    if (!GetFlag("VSMode") && GetFlag("Op_VSMode")) {
        if (Record("VSMode")) {
            Announce(0, "Op_VSMode");
        }
    }
    if (!GetFlag("TowerMode") && GetFlag("Op_TowerMode")) {
        if (Record("TowerMode")) {
            Announce(0, "Op_TowerMode");
        }
    }
}

bool ApplyVsUnlocks()
{
    if (!GetCheatFlag(kCheatTeppeki) && AnyVsChapterBelow(kVsChapterBits)) {
        UnlockCheat(kCheatTeppeki);
    }
    if (!GetCheatFlag(kCheatSkill) && AllVsChaptersBelow(kVsRewardChapters)) {
        UnlockCheat(kCheatSkill);
    }
    for (s32 i = 0; i < kVsRewardChapters; ++i) {
        char szName[32];
        FormatText32(szName, 31, "ACCE%03d", kVsFirstRewardAcce + i);
        // Record stands last so that the flag is written only for a won chapter whose accessory is
        // still closed.
        if (!GetFlag(szName) && IsVsChapterWon(i) && Record(szName)) {
            Announce(1, szName);
        }
    }
    if (!GetFlag("Op_TowerMode") && AnyVsChapterBelow(kVsChapterBits)) {
        SetFlag("Op_TowerMode", 1);
    }
    // Notices still pending from before this call count too, not just those of the rules above.
    if (GetUnlockNoticeCount() > 0) {
        return true;
    }
    Announce(0, "Op_VSMode_Champ");
    return false;
}

void ApplyTowerUnlocks()
{
    if (!GetFlag("ACCE114") && GetTowerCleanMarker()) {
        if (Record("ACCE114")) {
            Announce(1, "ACCE114");
        }
    }
    constexpr s32 kTowerCheats[] = {kCheatAtkKill, kCheatExe};
    for (const s32 iCheat : kTowerCheats) {
        if (!GetCheatFlag(iCheat) && CountCharasAtTowerTop() == CHARA_COUNT) {
            UnlockCheat(iCheat);
        }
    }
}

void ApplyContentCostumes()
{
    // The loop below takes costumes out of the list but puts none in, so the list is restored
    // first; done afterwards, it would undo the removals.
    RestoreCostumeList();
    for (s32 k = 1; k <= CONTENT_PACK_COUNT; ++k) {
        char szPack[32];
        FormatText32(szPack, 31, "KESTRAVOLUMIAN%02d", k);
        // Packs count from 1, switches from 0. A pack is on only when it is listed and its switch
        // is not 0; otherwise its flags are written back to 0, so unlike the other unlocks these
        // can close again.
        const bool bOn = IsContentItemListed(CalcNameHash(szPack)) && GetContentSwitch(k - 1) != 0;
        const s32 iValue = bOn ? 1 : 0;
        char szName[32];
        switch (k) {
        case 1:
        case 2:
            FormatText32(szName, 31, "n%02dec3", k + 7);
            SetFlag(szName, iValue);
            if (!bOn) {
                FormatText32(szName, 31, "dlc_n%02dec3", k + 7);
                RemoveCostume(CalcNameHash(szName));
            }
            break;
        case 3:
            for (s32 c = 0; c < 8; ++c) {
                FormatText32(szName, 31, "n%02dec3", c);
                SetFlag(szName, iValue);
                if (!bOn) {
                    FormatText32(szName, 31, "dlc_n%02dec3", c);
                    RemoveCostume(CalcNameHash(szName));
                }
            }
            break;
        case 4:
        case 5:
            // Pack 4 covers characters 0 and 1, pack 5 characters 2 and 3; these are flags alone,
            // with no costume to remove.
            for (s32 c = (k - 4) * 2; c < (k - 4) * 2 + 2; ++c) {
                FormatText32(szName, 31, "n%02dw3", c);
                SetFlag(szName, iValue);
            }
            break;
        default: {
            // Pack 6 writes "Op_q4_su30" to "Op_q4_su34", pack 7 the numbers 25 to 29. A pack
            // added beyond 7 would land here as well and write pack 7's flags.
            const s32 iFirst = k == 6 ? 30 : 25;
            for (s32 q = iFirst; q < iFirst + 5; ++q) {
                FormatText32(szName, 31, "Op_q4_su%02d", q);
                SetFlag(szName, iValue);
            }
            break;
        }
        }
    }
}
