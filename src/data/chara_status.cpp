/*
 * Turns a form's saved record into the stats shown and played with, and keeps its equipment keys
 * within what the character's lists offer. Both status computations run RunCommon, which fills a
 * StatusWork from the level row, items, weapon and accessories, and then GrowAndCap, which raises
 * and limits those stats in place. The full status puts its own integer sum of stat 4 in between
 * the two steps. The validation walks the game data's records through CharaForm and repairs each
 * form in FixForm, writing straight into the record.
 */
#include "data/chara_status.h"

#include <cstring>

#include "data/chara_keys.h"
#include "data/equip_param.h"
#include "data/flag_store.h"
#include "data/game_data.h"
#include "data/game_state.h"
#include "data/item_tables.h"

namespace {

// Null for a missing character record or a form other than 0 and 1, so callers test the pointer
// instead of checking indexes.
FormRecord* CharaForm(s32 iChara, s32 iForm)
{
    CharaRecord* pRecord = GetCharaData(iChara);
    return pRecord != nullptr && iForm >= 0 && iForm < 2 ? &pRecord->aForms[iForm] : nullptr;
}

constexpr f32 kStat4Cap = 9999.0f;
constexpr s32 kItemValueMax = 99998;

// The part both computations share.
struct StatusWork {
    s32 iLevel;
    LevelRow row;
    u8 aCounters[EFFECT_COUNTER_COUNT];
    bool bLevelOne;
    s32 iExpToNext;
    f32 afStat[STAT_COUNT];     // after the floor of 1 (stat 4 before its cap)
    s64 iStat4Sum;              // stat 4 summed as an integer
};

// Accessories are looked up first because their effect counters help decide whether the form
// computes as level 1, and that decides the level row, the experience and whether items count. The
// form record itself is not changed.
void RunCommon(u32 uCharaKey, const FormRecord& form, StatusWork* pWork)
{
    StatusWork& work = *pWork;
    work.iLevel = form.iLevel;
    work.row = FindLevelRow(uCharaKey, form.iLevel);
    std::memset(work.aCounters, 0, sizeof(work.aCounters));
    AccessoryParam aAcc[ACCESSORY_SLOTS];
    for (s32 i = 0; i < ACCESSORY_SLOTS; ++i) {
        aAcc[i] = FindAccessoryParam(form.auAccessoryKey[i]);
        CountAccessoryEffects(work.aCounters, aAcc[i].iEffectKind);
    }

    s16 aiBonus[STAT_COUNT] = {};
    // Either the global switch or one worn accessory of effect kind 1 is enough. Level 1 drops the
    // item bonuses and the experience to go, but the weapon and accessory bonuses below still
    // apply.
    work.bLevelOne = IsAcce009Set() || work.aCounters[EFFECT_COUNTER_LEVEL_ONE] != 0;
    if (work.bLevelOne) {
        work.iLevel = 1;
        work.row = FindLevelRow(uCharaKey, 1);
        work.iExpToNext = 0;
    } else {
        // The row holds the experience the level needs, the form what it has gathered: 500 needed
        // and 120 held leaves 380. At MAX_LEVEL there is nothing left to gain, hence 0.
        work.iExpToNext = form.iLevel >= MAX_LEVEL ? 0 : work.row.iExpToNext - form.iExp;
        for (s32 i = 0; i < GetItemCount(); ++i) {
            if (!IsItemEffective(i)) {
                continue;
            }
            const s32 iValue = GetItemStatValue(i);
            const s32 iKind = GetItemStatKind(i);
            if (iValue >= 1 && iValue <= kItemValueMax && iKind >= 0 && iKind < STAT_COUNT) {
                aiBonus[iKind] = static_cast<s16>(aiBonus[iKind] + iValue);
            }
        }
    }

    const WeaponParam weapon = FindWeaponParam(form.uWeaponKey);
    for (s32 k = 0; k < STAT_COUNT; ++k) {
        f32 fSum = static_cast<f32>(work.row.aiBaseStat[k]);
        fSum += static_cast<f32>(aiBonus[k]);
        fSum += static_cast<f32>(weapon.aiBonus[k]);
        // The same sum is kept as an integer beside the float one. A float holds whole numbers
        // exactly only up to 16,777,216, so adding in floats can round at each step, while this
        // sum is rounded once, when ComputeCharaStatus converts it.
        s64 iSum = static_cast<s64>(work.row.aiBaseStat[k]) + aiBonus[k] + weapon.aiBonus[k];
        for (const AccessoryParam& acc : aAcc) {
            fSum += static_cast<f32>(acc.aiBonus[k]);
            iSum += acc.aiBonus[k];
        }
        // The floor comes after every source is added, so a negative bonus can still be made up by
        // a later one. Base 10, item 5 and weapon -20 give -5, which becomes 1.
        work.afStat[k] = fSum < 1.0f ? 1.0f : fSum;
        if (k == 4) {
            work.iStat4Sum = iSum < 1 ? 1 : iSum;
        }
    }
}

// Growth and caps, from the stats of RunCommon; stat 4 is capped first.
void GrowAndCap(u32 uCharaKey, f32* pfStat, f32* pfStat0Uncapped, f32* pfStat1Uncapped)
{
    // Growth multiplies stat 4, so the cap has to come first: it limits the gain to 9999 x 3.125 =
    // 31,246.875 for kind 0. Capping afterwards would let a larger stat 4 feed the other stats.
    if (pfStat[4] > kStat4Cap) {
        pfStat[4] = kStat4Cap;
    }
    // With stat 4 at 200, kind 0 adds 625 to stat 0, kind 1 adds 10 to stat 2, and any other kind
    // adds 1000 to stat 1.
    switch (GetGrowthKind(uCharaKey)) {
    case 0:
        pfStat[0] += pfStat[4] * 3.125f;
        break;
    case 1:
        pfStat[2] += pfStat[4] * 0.05f;
        break;
    default:
        pfStat[1] += pfStat[4] * 5.0f;
        break;
    }
    *pfStat0Uncapped = pfStat[0];
    *pfStat1Uncapped = pfStat[1];
    // The uncapped values were taken after growth and before these limits: stat 1 at 500 plus
    // 49,995 is reported as 50,495 uncapped and 10,000 capped. Stat 4 is missing here because it
    // was capped above.
    const f32 afCap[4] = {99999.0f, 10000.0f, 9999.0f, 9999.0f};
    for (s32 k = 0; k < 4; ++k) {
        if (pfStat[k] > afCap[k]) {
            pfStat[k] = afCap[k];
        }
    }
}

// Checks the costume, weapon and body keys against the character's own lists; the level,
// experience and accessories are left alone. auKeys serves the costume list and then the weapon
// list, so each check must finish before the next list is read.
void FixForm(u32 uCharaKey, FormRecord* pForm)
{
    u32 auKeys[COSTUME_CAPACITY];
    s32 iCount = 0;
    ListCostumesOf(uCharaKey, auKeys, COSTUME_CAPACITY, &iCount);
    bool bFound = false;
    for (s32 i = 0; i < iCount && !bFound; ++i) {
        bFound = auKeys[i] == pForm->uCostumeKey;
    }
    if (!bFound) {
        pForm->uCostumeKey = auKeys[0];
    }

    ListWeaponsOf(uCharaKey, auKeys, WEAPON_PARAM_CAPACITY, &iCount);
    bFound = false;
    for (s32 i = 0; i < iCount && !bFound; ++i) {
        bFound = auKeys[i] == pForm->uWeaponKey;
    }
    // Being on the list is not enough for a weapon: the flag stored under its key must be set as
    // well.
    if (!bFound || !GetFlagByKey(pForm->uWeaponKey)) {
        pForm->uWeaponKey = auKeys[0];
    }

    // The hair list offers no empty choice: a key it lacks (a game saved
    // before the character had hairs) becomes its first hair. A form with
    // no hairs of its own keeps what it has.
    u32 auBodies[BODY_CAPACITY];
    ListBodiesOf(uCharaKey, auBodies, BODY_CAPACITY, &iCount);
    bFound = false;
    for (s32 i = 0; i < iCount && !bFound; ++i) {
        bFound = auBodies[i] == pForm->uBodyKey;
    }
    if (!bFound && iCount > 0) {
        pForm->uBodyKey = auBodies[0];
    }
}

}  // namespace


// The counters add up over calls, so two accessories of one kind count 2; the caller clears them
// first. Kind 1 raises two counters, one of them EFFECT_COUNTER_LEVEL_ONE. Kinds without a case, 0
// included, count nothing.
void CountAccessoryEffects(u8* pCounters, s32 iEffectKind)
{
    if (pCounters == nullptr) {
        return;
    }
    switch (iEffectKind) {
    case 1:
        ++pCounters[15];
        ++pCounters[6];
        break;
    case 10: ++pCounters[2]; break;
    case 11: ++pCounters[3]; break;
    case 12: ++pCounters[9]; break;
    case 14: ++pCounters[8]; break;
    case 15: ++pCounters[10]; break;
    case 16: ++pCounters[11]; break;
    case 17: ++pCounters[12]; break;
    case 18: ++pCounters[4]; break;
    case 20: ++pCounters[13]; break;
    case 21: ++pCounters[7]; break;
    case 22: ++pCounters[5]; break;
    case 23: ++pCounters[14]; break;
    default: break;
    }
}

// Touches equipment only: level, experience and the spare slots keep their values.
void SetDefaultEquipment(u32 uCharaKey, FormRecord* pForm)
{
    if (pForm == nullptr) {
        return;
    }
    pForm->uWeaponKey = GetFirstWeaponOf(uCharaKey);
    pForm->uCostumeKey = GetFirstCostumeOf(uCharaKey);
    pForm->uBodyKey = GetFirstBodyOf(uCharaKey);
    for (u32& uKey : pForm->auAccessoryKey) {
        uKey = 0;
    }
}

void SetDefaultEquipmentHuman(s32 iChara, FormRecord* pForm)
{
    if (iChara >= 0 && iChara < CHARA_COUNT) {
        SetDefaultEquipment(GetCharaKey(iChara), pForm);
    }
}

// The transformed forms' keys follow the first CHARA_COUNT ones, so character 3 takes its defaults
// from key index 13.
void SetDefaultEquipmentTransformed(s32 iChara, FormRecord* pForm)
{
    if (iChara >= 0 && iChara < CHARA_COUNT) {
        SetDefaultEquipment(GetCharaKey(iChara + CHARA_COUNT), pForm);
    }
}

void ValidateEquipment()
{
    for (s32 c = 0; c < CHARA_COUNT; ++c) {
        for (s32 iForm = 0; iForm < 2; ++iForm) {
            FormRecord* pForm = CharaForm(c, iForm);
            if (pForm) {
                // Each form is checked against its own key's lists: form 0 of character 3 uses key
                // index 3, form 1 uses 13.
                FixForm(GetCharaKey(c + iForm * CHARA_COUNT), pForm);
            }
        }
    }
}

// Keeps the float sum of stat 4 and drops the uncapped values, which the preview has no fields
// for.
StatusPreview ComputeStatusPreview(u32 uCharaKey, const FormRecord& form)
{
    StatusWork work;
    RunCommon(uCharaKey, form, &work);
    f32 fStat0Uncapped = 0.0f;
    f32 fStat1Uncapped = 0.0f;
    GrowAndCap(uCharaKey, work.afStat, &fStat0Uncapped, &fStat1Uncapped);

    StatusPreview preview{};
    for (s32 k = 0; k < STAT_COUNT; ++k) {
        preview.afStat[k] = work.afStat[k];
    }
    preview.iExpToNext = work.iExpToNext;
    return preview;
}

CharaStatus ComputeCharaStatus(u32 uCharaKey, const FormRecord& form)
{
    StatusWork work;
    RunCommon(uCharaKey, form, &work);
    const f32 fStat4Uncapped = static_cast<f32>(work.iStat4Sum);
    // Must stand before GrowAndCap, which reads stat 4 for the growth and then overwrites it with
    // the capped value. The uncapped copy is held apart for the two fields below: a sum of 12,000
    // gives 12.0 in fStat4Milli while fStat4 is 9,999.
    work.afStat[4] = fStat4Uncapped;

    CharaStatus status{};
    GrowAndCap(uCharaKey, work.afStat, &status.fStat0Uncapped, &status.fStat1Uncapped);
    status.iLevel = work.iLevel;
    status.fStat0 = work.afStat[0];
    status.fStat1 = work.afStat[1];
    status.fCostumeValue = static_cast<f32>(FindCostumeParam(form.uCostumeKey).iValue);
    status.fCostumeValue2 = status.fCostumeValue;
    status.fStat4Milli = static_cast<f32>(static_cast<f64>(fStat4Uncapped) * 0.001);
    status.fStat4Uncapped = fStat4Uncapped;
    status.fStat2 = work.afStat[2];
    status.fStat3 = work.afStat[3];
    status.fExtra = work.row.iExtra < 1 ? -1.0f : static_cast<f32>(work.row.iExtra);
    status.fStat4 = work.afStat[4];
    status.fKeyValue = FindCharaParamKey(uCharaKey).fValue;
    status.iZero = 0;
    std::memcpy(status.aEffect, work.aCounters, sizeof(status.aEffect));
    return status;
}

// Looks at the first two party slots at most, and at both forms of each, whichever form is in use.
bool IsPartyWearingListedAccessory()
{
    const s32 iCount = GetPartyCount();
    for (s32 iSlot = 0; iSlot < iCount && iSlot < 2; ++iSlot) {
        for (s32 iForm = 0; iForm < 2; ++iForm) {
            const PartySlot* pSlot = GetPartySlot(iSlot);
            const FormRecord* pForm = pSlot != nullptr ? &pSlot->record.aForms[iForm] : nullptr;
            for (s32 a = 0; pForm && a < ACCESSORY_SLOTS; ++a) {
                if (IsListedAccessory(pForm->auAccessoryKey[a])) {
                    return true;
                }
            }
        }
    }
    return false;
}
