/*
 * Applies the rules for changing weapon, hair, costume, accessories and skills to a private copy
 * of the character records, so the records in the game data stay as they were until WriteBack.
 * Open fills the copy and RebuildLists then derives the form keys and choice lists of the current
 * character; it must run again after SetChara, because keys, lists and status are cached. SlotWord
 * turns a slot number into a word of the copy, ListOf turns it into a choice list, and the equip
 * methods join the two. Edits made by slot end in RefreshCurrent, whose result UpdatePreview
 * starts from. Sounds and the ACCE009 flag take effect at once, without waiting for WriteBack.
 */
#include "menu/setup_equip.h"

#include <algorithm>
#include <cstring>

#include "data/equip_param.h"
#include "data/flag_store.h"
#include "data/item_tables.h"
#include "sound/bgm.h"
#include "sound/sys_voice.h"
#include "system/achievement.h"
#include "system/name_hash.h"

namespace {

constexpr s32 kNoSkill = -1;
constexpr s32 kAccessoryAchievement = 11;
constexpr const char* kAcce009Flag = "SET_ACCE009";

u32 Acce009Key()
{
    // Hashed on the first call and kept, since the flag scan and the equip path both ask for it.
    static const u32 s_uKey = CalcNameHash("ACCE009");
    return s_uKey;
}

// Word of the working record that a slot edits; -1 outside the page.
s32 SlotWord(bool bEquipPage, s32 iSlot)
{
    // Words from 11 up belong to form B. Slots 1 and 2 are hair and costume, the reverse of their
    // order in the record, so slot 6 gives 15 (11 + SW_HAIR) and slot 7 gives 14 (11 +
    // SW_COSTUME).
    static constexpr s32 kEquip[SETUP_EQUIP_SLOTS] = {2, 4, 3, 5, 6, 7, 15, 14, 16, 17, 18};
    static constexpr s32 kSkill[SETUP_SKILL_SLOTS] = {8, 9, 10, 19, 20, 21};
    if (bEquipPage) {
        return iSlot >= 0 && iSlot < SETUP_EQUIP_SLOTS ? kEquip[iSlot] : -1;
    }
    return iSlot >= 0 && iSlot < SETUP_SKILL_SLOTS ? kSkill[iSlot] : -1;
}

// Side B is form B: equipment slots 6 to 10 and skill slots 3 to 5. EquipItem, EquipSkill and
// UpdatePreview test the same limits themselves, so a changed slot layout has to be carried into
// them too.
bool IsSideB(bool bEquipPage, s32 iSlot)
{
    return bEquipPage ? iSlot > 5 : iSlot > 2;
}

// Keeps the entries that pass, in order; an empty result holds one empty entry.
template <typename Keep>
void Filter(s32* piList, s32* pnCount, s32 iEmpty, Keep keep)
{
    // Compacts in place: n never overtakes i, so no unread entry is overwritten. The predicate
    // receives the index from before filtering, which the weapon and skill checks need because
    // they ask about the n-th table entry.
    s32 n = 0;
    for (s32 i = 0; i < *pnCount; ++i) {
        if (keep(piList[i], i)) {
            piList[n++] = piList[i];
        }
    }
    if (n == 0) {
        piList[n++] = iEmpty;
    }
    *pnCount = n;
}

// Reads keys through a lookup that is told the capacity, so that long tables
// (content packs append costumes) are cut at the list's end.
template <s32 N, typename Lookup>
s32 FillKeys(s32 (&aiList)[N], Lookup lookup)
{
    u32 auKeys[N] = {};
    s32 n = 0;
    lookup(auKeys, N, &n);
    // The reported count is held to the array size before it bounds the copy, whatever the lookup
    // answers.
    n = std::clamp(n, 0, N);
    for (s32 i = 0; i < n; ++i) {
        aiList[i] = static_cast<s32>(auKeys[i]);
    }
    return n;
}

}  // namespace

s32 SetupRowsOfSide(bool bSideB)
{
    return bSideB ? SETUP_ROWS_SIDE_B : SETUP_ROWS_SIDE_A;
}

void MoveSetupListCursor(SetupListCursor* pCursor, s32 iDelta, s32 iCount, s32 iRows)
{
    if (!pCursor || iCount <= 0) {
        return;
    }
    // Stepping past an end is left to SetSetupListCursor: -1 lands on the last entry, iCount on
    // the first.
    SetSetupListCursor(pCursor, pCursor->iCursor + iDelta, iCount, iRows);
}

void SetSetupListCursor(SetupListCursor* pCursor, s32 iEntry, s32 iCount, s32 iRows)
{
    if (!pCursor || iCount <= 0) {
        return;
    }
    // Out-of-range entries wrap and drag the window along. With 10 entries and 4 rows, entry -1
    // gives cursor 9 and top 6; entry 10 gives cursor 0 and top 0.
    if (iEntry < 0) {
        pCursor->iCursor = iCount - 1;
        pCursor->iTop = std::max(0, iCount - iRows);
    } else if (iEntry >= iCount) {
        pCursor->iCursor = 0;
        pCursor->iTop = 0;
    } else {
        pCursor->iCursor = iEntry;
        // The window moves just far enough to show the cursor. With 4 rows and top 0, entry 4
        // gives top 1, and entry 3 leaves top at 0.
        if (iEntry < pCursor->iTop) {
            pCursor->iTop = iEntry;
        } else if (iEntry >= pCursor->iTop + iRows) {
            pCursor->iTop = iEntry - iRows + 1;
        }
    }
    // Derived from the row count, not the list length, so it can lie past the last entry: 2
    // entries with 4 rows still give 3.
    pCursor->iBottom = pCursor->iTop + iRows - 1;
}

void PlaceSetupListCursor(SetupListCursor* pCursor, s32 iFound, s32 iCount, s32 iRows)
{
    if (!pCursor) {
        return;
    }
    if (iFound < 0 || iFound >= iCount) {
        pCursor->iCursor = 0;
        pCursor->iTop = 0;
    } else {
        pCursor->iCursor = iFound;
        // Puts the found entry on the first row unless that would leave empty rows at the end.
        // With 10 entries and 4 rows, entry 3 gives top 3 and entry 8 gives top 6.
        pCursor->iTop = iCount <= iRows ? 0 : std::min(iFound, iCount - iRows);
    }
    pCursor->iBottom = pCursor->iTop + iRows - 1;
}

void CSetupEquipState::Open(s32 iChara, bool bInStage)
{
    // All ten characters are copied, not just the one shown, because the ACCE009 scan and
    // WriteBack go over the whole set. A character without a record gets zeros, so nothing from an
    // earlier Open remains.
    for (s32 c = 0; c < SETUP_CHARA_COUNT; ++c) {
        const CharaRecord* pRecord = GetCharaData(c);
        if (pRecord) {
            std::memcpy(m_aaiWork[c], pRecord, sizeof(m_aaiWork[c]));
        } else {
            std::memset(m_aaiWork[c], 0, sizeof(m_aaiWork[c]));
        }
    }
    static_assert(sizeof(m_aaiWork[0]) == CHARA_RECORD_COPY_BYTES);
    m_bInStage = bInStage ? 1 : 0;
    m_iChara = std::clamp(iChara, 0, SETUP_CHARA_COUNT - 1);
}

void CSetupEquipState::SetChara(s32 iChara)
{
    // Changes the index alone. Until RebuildLists runs, the lists, form keys and status still
    // describe the previous character.
    m_iChara = std::clamp(iChara, 0, SETUP_CHARA_COUNT - 1);
}

s32 CSetupEquipState::GetWord(s32 iChara, s32 iWord) const
{
    if (iChara < 0 || iChara >= SETUP_CHARA_COUNT || iWord < 0 || iWord >= SETUP_WORK_WORDS) {
        return 0;
    }
    return m_aaiWork[iChara][iWord];
}

void CSetupEquipState::SetWord(s32 iChara, s32 iWord, s32 iValue)
{
    // Writes outside the record are dropped. The current values and status do not follow until the
    // next RefreshCurrent.
    if (iChara >= 0 && iChara < SETUP_CHARA_COUNT && iWord >= 0 && iWord < SETUP_WORK_WORDS) {
        m_aaiWork[iChara][iWord] = iValue;
    }
}

StatusPreview CSetupEquipState::Calc(u32 uFormKey, const s32* piValues)
{
    // The words are reinterpreted as a FormRecord, so both must have the same size; piValues must
    // point at SETUP_FORM_WORDS readable words.
    static_assert(sizeof(FormRecord) == SETUP_FORM_WORDS * sizeof(s32));
    FormRecord form{};
    std::memcpy(&form, piValues, sizeof(form));
    return ComputeStatusPreview(uFormKey, form);
}

void CSetupEquipState::RefreshCurrent()
{
    // Splits the record into form A (words 0 to 10) and form B (words 11 to 21). The status uses
    // the cached form keys, so RebuildLists must have set them for this character.
    std::memcpy(m_aaiCurrent[0], &m_aaiWork[m_iChara][0], sizeof(m_aaiCurrent[0]));
    std::memcpy(m_aaiCurrent[1], &m_aaiWork[m_iChara][SETUP_FORM_WORDS], sizeof(m_aaiCurrent[1]));
    m_aStatus[0] = Calc(m_auFormKey[0], m_aaiCurrent[0]);
    m_aStatus[1] = Calc(m_auFormKey[1], m_aaiCurrent[1]);
}

void CSetupEquipState::RebuildLists()
{
    const s32 c = m_iChara;
    // Set first, since the list lookups below and RefreshCurrent at the end read these keys.
    m_auFormKey[0] = CharaFormKey(c, false);
    m_auFormKey[1] = CharaFormKey(c, true);

    // Weapons (form A only): the character's n-th weapon must be unlocked.
    m_nWeapons = FillKeys(m_aiWeapons, [&](u32* p, s32 n, s32* pn) { ListWeaponsOf(m_auFormKey[0], p, n, pn); });
    // Ownership is asked by position in the character's weapon table, so this has to run on the
    // complete list in table order.
    Filter(m_aiWeapons, &m_nWeapons, 0, [&](s32, s32 i) { return IsWeaponOfCharaOwned(c, i); });

    for (s32 f = 0; f < 2; ++f) {
        const u32 uForm = m_auFormKey[f];
        // Costumes without a flag are always there; flagged ones once set.
        m_anCostumes[f] = FillKeys(m_aaiCostumes[f], [&](u32* p, s32 n, s32* pn) { ListCostumesOf(uForm, p, n, pn); });
        Filter(m_aaiCostumes[f], &m_anCostumes[f], 0, [](s32 iKey, s32) {
            const u32 uKey = static_cast<u32>(iKey);
            return GetFlagByKey(uKey) || !IsFlagKeyDefined(uKey);
        });
        m_anHairs[f] = FillKeys(m_aaiHairs[f], [&](u32* p, s32 n, s32* pn) { ListBodiesOf(uForm, p, n, pn); });
        // Nothing is rejected here; the call is made for its other effect, giving an empty list
        // its one empty entry.
        Filter(m_aaiHairs[f], &m_anHairs[f], 0, [](s32, s32) { return true; });

        s32 aiSteps[SKILL_STEP_COUNT] = {};
        s32 nSteps = 0;
        // Asks for the steps at MAX_LEVEL, so the character's present level does not shorten the
        // list; ownership decides below.
        ListSkillStepsAt(uForm, MAX_LEVEL, aiSteps, &nSteps);
        // This lookup is not told a capacity, so the count is cut to the smaller of the local
        // array and the member list before the copy.
        nSteps = std::clamp(nSteps, 0, std::min(SKILL_STEP_COUNT, SETUP_SKILL_CAPACITY));
        std::copy(aiSteps, aiSteps + nSteps, m_aaiSkills[f]);
        m_anSkills[f] = nSteps;
        // Ownership is indexed with form B after all form A entries: character 3 is 3 in form A
        // and 13 in form B.
        const s32 iFormIndex = c + f * SETUP_CHARA_COUNT;
        Filter(m_aaiSkills[f], &m_anSkills[f], kNoSkill,
               [&](s32, s32 i) { return IsSkillOwned(iFormIndex, i); });
    }
    // Characters 8 and 9 wear one hair in both forms.
    if (c == 8 || c == 9) {
        m_aaiHairs[0][0] = m_aaiHairs[1][0];
        // The shared hair is also forced into the working record, so rebuilding the lists can
        // change what these two wear, and WriteBack then stores it. This must come before
        // RefreshCurrent, or the status would use the old hair.
        m_aaiWork[c][SW_HAIR] = m_aaiHairs[0][0];
        m_aaiWork[c][SETUP_FORM_WORDS + SW_HAIR] = m_aaiHairs[0][0];
    }

    // Accessories: the owned ones, the last definition first.
    m_nAccessories = FillKeys(m_aiAccessories, [](u32* p, s32 n, s32* pn) { ListAccessories(p, n, pn); });
    Filter(m_aiAccessories, &m_nAccessories, 0,
           [](s32 iKey, s32) { return iKey != 0 && IsItemOwned(FindItemDef(static_cast<u32>(iKey))); });
    std::reverse(m_aiAccessories, m_aiAccessories + m_nAccessories);
    RefreshCurrent();
    // The preview starts equal to the current values, so nothing of the previous character's
    // preview is left.
    std::memcpy(m_aaiPreview, m_aaiCurrent, sizeof(m_aaiPreview));
    m_aPreviewStatus[0] = m_aStatus[0];
    m_aPreviewStatus[1] = m_aStatus[1];
}

const s32* CSetupEquipState::ListOf(bool bEquipPage, s32 iSlot, s32* piCount) const
{
    const s32* pList = nullptr;
    s32 n = 0;
    if (bEquipPage) {
        switch (iSlot) {
        case 0: pList = m_aiWeapons; n = m_nWeapons; break;
        case 1: pList = m_aaiHairs[0]; n = m_anHairs[0]; break;
        case 2: pList = m_aaiCostumes[0]; n = m_anCostumes[0]; break;
        case 6: pList = m_aaiHairs[1]; n = m_anHairs[1]; break;
        case 7: pList = m_aaiCostumes[1]; n = m_anCostumes[1]; break;
        case 3: case 4: case 5: case 8: case 9: case 10:
            pList = m_aiAccessories; n = m_nAccessories; break;
        default: break;
        }
    } else if (iSlot >= 0 && iSlot < SETUP_SKILL_SLOTS) {
        // Slots 0 to 2 give form A and 3 to 5 form B; the three slots of a form share one list.
        pList = m_aaiSkills[iSlot / 3];
        n = m_anSkills[iSlot / 3];
    }
    *piCount = n;
    return pList;
}

s32 CSetupEquipState::GetListCount(bool bEquipPage, s32 iSlot) const
{
    s32 n = 0;
    ListOf(bEquipPage, iSlot, &n);
    return n;
}

s32 CSetupEquipState::GetListEntry(bool bEquipPage, s32 iSlot, s32 iEntry) const
{
    s32 n = 0;
    const s32* pList = ListOf(bEquipPage, iSlot, &n);
    if (!pList || iEntry < 0 || iEntry >= n) {
        // The fallback is the page's own empty value, so a caller that equips it clears the slot
        // instead of storing a stray key.
        return bEquipPage ? 0 : kNoSkill;
    }
    return pList[iEntry];
}

s32 CSetupEquipState::GetSlotValue(bool bEquipPage, s32 iSlot) const
{
    return GetWord(m_iChara, SlotWord(bEquipPage, iSlot));
}

s32 CSetupEquipState::GetVisibleRows(bool bEquipPage, s32 iSlot, bool bOpen, bool* pbMore) const
{
    const s32 iCount = GetListCount(bEquipPage, iSlot);
    const s32 iRows = SetupRowsOfSide(IsSideB(bEquipPage, iSlot));
    if (pbMore) {
        *pbMore = bOpen && iCount > iRows;
    }
    return bOpen ? std::min(iCount, iRows) : 0;
}

void CSetupEquipState::PlaceCursorOnWorn(bool bEquipPage, s32 iSlot, SetupListCursor* pCursor) const
{
    s32 n = 0;
    const s32* pList = ListOf(bEquipPage, iSlot, &n);
    const s32 iValue = GetSlotValue(bEquipPage, iSlot);
    // Stays -1 when the worn value is not in the list, which sends the cursor to the first entry.
    s32 iFound = -1;
    for (s32 i = 0; pList && i < n; ++i) {
        if (pList[i] == iValue) {
            iFound = i;
            break;
        }
    }
    PlaceSetupListCursor(pCursor, iFound, n, SetupRowsOfSide(IsSideB(bEquipPage, iSlot)));
}

void CSetupEquipState::EquipItem(s32 iSlot, s32 iEntry)
{
    const s32 c = m_iChara;
    const s32 iWord = SlotWord(true, iSlot);
    if (iWord < 0) {
        return;
    }
    const s32 e = GetListEntry(true, iSlot, iEntry);
    const bool bFormB = iSlot > 5;
    const bool bAccessory = (iSlot >= 3 && iSlot <= 5) || iSlot >= 8;
    // The voice character is chosen before any of the voice calls below.
    SetSetupVoiceChara(c);
    if (!bAccessory) {
        if (e == m_aaiWork[c][iWord]) {
            PlaySeCancel(nullptr, 0);
        } else {
            m_aaiWork[c][iWord] = e;
            PlaySetupVoice(iSlot == 0 ? 0 : (bFormB ? 3 : 1));
            PlaySeEquip(nullptr, 0);
        }
    } else {
        // The three accessory words of one form lie side by side. The search stays within that
        // form, so the other form may wear the same accessory.
        s32* piSet = &m_aaiWork[c][(bFormB ? SETUP_FORM_WORDS : 0) + SW_ACCESSORY];
        s32* piSlot = &m_aaiWork[c][iWord];
        s32* piHolder = nullptr;
        for (s32 k = 0; k < ACCESSORY_SLOTS; ++k) {
            if (piSet[k] == e) {
                piHolder = &piSet[k];
                break;
            }
        }
        // Choosing what this slot already wears takes it off.
        if (piHolder == piSlot) {
            *piSlot = 0;
            UpdateAcce009Flag();
        } else if (piHolder) {
            // Worn in another slot of the form: the two trade places, so no accessory is doubled.
            // With A, B, C worn, choosing C in the first slot gives C, B, A. The form's set is
            // unchanged, so the flag needs no update.
            std::swap(*piSlot, *piHolder);
        } else {
            *piSlot = e;
            const bool bAcce009 = static_cast<u32>(e) == Acce009Key();
            if (bAcce009) {
                // The flag's value names the wearer: the character index, plus 10 for form B.
                SetFlag(kAcce009Flag, bFormB ? c + SETUP_CHARA_COUNT : c);
            }
            // Runs after the slot is written, so a newly worn ACCE009 is found and keeps its flag,
            // while replacing the last one clears it.
            UpdateAcce009Flag();
            if (e != 0) {
                if (bAcce009) {
                    PlayCharaOrSpecialVoice(c, bFormB);
                } else {
                    PlaySetupVoice(bFormB ? 3 : 1);
                }
            }
        }
        PlaySeEquip(nullptr, 0);
    }
    RefreshCurrent();
}

void CSetupEquipState::EquipSkill(s32 iSlot, s32 iEntry)
{
    const s32 c = m_iChara;
    const s32 iWord = SlotWord(false, iSlot);
    if (iWord < 0) {
        return;
    }
    const s32 e = GetListEntry(false, iSlot, iEntry);
    const bool bFormB = iSlot > 2;
    s32* piSet = &m_aaiWork[c][(bFormB ? SETUP_FORM_WORDS : 0) + SW_SKILL];
    s32* piSlot = &m_aaiWork[c][iWord];
    s32* piHolder = nullptr;
    for (s32 k = 0; k < 3; ++k) {
        if (piSet[k] == e) {
            piHolder = &piSet[k];
            break;
        }
    }
    // Same rule as for accessories: the skill already in this slot is removed, one held by another
    // slot of the form is swapped, anything else is written. The voice plays just for a newly
    // placed skill.
    if (piHolder == piSlot) {
        *piSlot = kNoSkill;
    } else if (piHolder) {
        std::swap(*piSlot, *piHolder);
    } else {
        *piSlot = e;
        if (e != kNoSkill) {
            SetSetupVoiceChara(c);
            PlaySetupVoice(bFormB ? 4 : 2);
        }
    }
    PlaySeEquip(nullptr, 0);
    RefreshCurrent();
}

bool CSetupEquipState::RemoveSlot(bool bEquipPage, s32 iSlot)
{
    const s32 iWord = SlotWord(bEquipPage, iSlot);
    if (iWord < 0) {
        return false;
    }
    if (bEquipPage) {
        // Weapon, hair and costume slots may be changed but not emptied.
        if (!((iSlot >= 3 && iSlot <= 5) || iSlot >= 8)) {
            return false;
        }
        m_aaiWork[m_iChara][iWord] = 0;
        UpdateAcce009Flag();
    } else {
        m_aaiWork[m_iChara][iWord] = kNoSkill;
    }
    RefreshCurrent();
    return true;
}

s32 CSetupEquipState::UpdateAcce009Flag()
{
    const s32 iKey = static_cast<s32>(Acce009Key());
    bool bWorn = false;
    // Covers both forms of all ten characters, since the flag is shared; the loops stop at the
    // first wearer.
    for (s32 c = 0; c < SETUP_CHARA_COUNT && !bWorn; ++c) {
        for (s32 f = 0; f < 2 && !bWorn; ++f) {
            for (s32 k = 0; k < ACCESSORY_SLOTS; ++k) {
                if (m_aaiWork[c][f * SETUP_FORM_WORDS + SW_ACCESSORY + k] == iKey) {
                    bWorn = true;
                    break;
                }
            }
        }
    }
    if (!bWorn) {
        SetFlag(kAcce009Flag, -1);
    }
    return GetFlagValue(kAcce009Flag);
}

void CSetupEquipState::UpdatePreview(s32 iSlot, s32 iEntry)
{
    // Starts afresh from the current values, so entries the cursor passed earlier do not pile up.
    std::memcpy(m_aaiPreview, m_aaiCurrent, sizeof(m_aaiPreview));
    const s32 e = GetListEntry(true, iSlot, iEntry);
    switch (iSlot) {
    case 0: m_aaiPreview[0][SW_WEAPON] = e; break;
    case 1: m_aaiPreview[0][SW_HAIR] = e; break;
    case 2: m_aaiPreview[0][SW_COSTUME] = e; break;
    case 6: m_aaiPreview[1][SW_HAIR] = e; break;
    case 7: m_aaiPreview[1][SW_COSTUME] = e; break;
    case 3: case 4: case 5: case 8: case 9: case 10: {
        const s32 f = iSlot > 5 ? 1 : 0;
        s32* piSet = &m_aaiPreview[f][SW_ACCESSORY];
        // An accessory the form already wears is not added again, which would count it twice in
        // the status.
        if (std::find(piSet, piSet + ACCESSORY_SLOTS, e) == piSet + ACCESSORY_SLOTS) {
            // Maps both slot groups to 0, 1, 2: slot 4 gives 1, and slot 9 gives 6 % 5 = 1.
            piSet[(iSlot - 3) % 5] = e;
        }
        break;
    }
    default: break;
    }
    m_aPreviewStatus[0] = Calc(m_auFormKey[0], m_aaiPreview[0]);
    m_aPreviewStatus[1] = Calc(m_auFormKey[1], m_aaiPreview[1]);
}

void CSetupEquipState::WriteBack() const
{
    // During a stage the edits stay in the working copy and are not written to the game data.
    if (m_bInStage) {
        return;
    }
    for (s32 c = 0; c < SETUP_CHARA_COUNT; ++c) {
        CharaRecord record{};
        std::memcpy(&record, m_aaiWork[c], sizeof(m_aaiWork[c]));
        SetCharaData(c, &record);
    }
}

void CSetupEquipState::GetLevelDigits(s32 iForm, s32* piOnes, s32* piTens) const
{
    s32 iOnes = 1;
    s32 iTens = 0;
    if (!IsAcce009Set()) {
        // The level is clamped before it is split, so a bad record cannot select a texture below
        // digit 0. Level 12 gives entries 82 and 81; under the ACCE009 rule the result is 81 and
        // 80.
        const s32 iLevel = std::clamp(GetWord(m_iChara, (iForm ? SETUP_FORM_WORDS : 0) + SW_LEVEL), 0, MAX_LEVEL);
        iOnes = iLevel % 10;
        iTens = iLevel / 10;
    }
    if (piOnes) {
        *piOnes = SETUP_LEVEL_DIGIT_BASE + iOnes;
    }
    if (piTens) {
        *piTens = SETUP_LEVEL_DIGIT_BASE + iTens;
    }
}

void CSetupEquipState::CheckAccessoryCollection()
{
    s32 nAccessories = 0;
    for (s32 i = 0; i < GetItemCount(); ++i) {
        const ItemDef* pDef = GetItemDef(i);
        if (!pDef || !pDef->bAccessory) {
            continue;
        }
        ++nAccessories;
        if (!IsItemOwned(i)) {
            // One missing accessory settles the answer, so the unlock below is reached with all of
            // them owned.
            return;
        }
    }
    // The count keeps an item table without accessories from unlocking the achievement.
    if (nAccessories > 0 && !IsAchievementUnlocked(kAccessoryAchievement)) {
        UnlockAchievement(kAccessoryAchievement);
    }
}
