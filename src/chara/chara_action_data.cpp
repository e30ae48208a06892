// The character's fighting data: loading the attack, combo, action and AI
// tables and the parameter block into the character's own blocks, binding
// the block pointers, the level rows, the action-set lookup of a motion,
// the two combo cursors and the entry into an attack the combo logic chose.
#include <cstring>
#include <new>

#include "chara/ccharacter.h"
#include "chara/chara_param.h"
#include "platform/state_label.h"

namespace {

// The version word that starts a data block, and the bytes after it. A
// block too short for the word counts as absent.
bool SplitVersion(ByteView data, s32* pnVersion, ByteView* pRest)
{
    *pnVersion = 0;
    *pRest = ByteView();
    // Both outputs are already reset, so a caller that ignores the result, such as
    // LoadActionTable, goes on with version 0 and an empty view.
    if (!data.Read(0, pnVersion)) {
        *pnVersion = 0;
        return false;
    }
    *pRest = data.From(sizeof(s32));
    return true;
}

// The rows are raw bytes inside the loaded block, with no promise of alignment, so the 16-bit
// level is copied out instead of being read through a cast pointer.
s16 RowLevel(const u8* pRow)
{
    s16 n = 0;
    std::memcpy(&n, pRow + offsetof(CharaLevelRow, nLevel), sizeof(n));
    return n;
}

}  // namespace

// The combo table comes first in the block and the attack table follows it directly.
// ReadComboTable reports in uNext where it stopped, so the combo table has to be read before the
// attack table can be found.
bool CCharacter::LoadAtkData(CAtkData* pAtkData, CAtkComboTable* pComboTable, ByteView data)
{
    s32 nVersion = 0;
    ByteView rest;
    if (pAtkData == nullptr || pComboTable == nullptr || !SplitVersion(data, &nVersion, &rest)) {
        // Without data both tables stay as they are.
        return false;
    }
    size_t uNext = 0;
    if (!ReadComboTable(nVersion, rest, pComboTable, &uNext)) {
        // Where the attack table starts is unknown: it reads nothing.
        return ReadAtkData(nVersion, ByteView(), pAtkData, GetCharaName(), nullptr);
    }
    return ReadAtkData(nVersion, rest.From(uNext), pAtkData, GetCharaName(), nullptr);
}

// Unlike LoadAtkData, a block without a version word does not return early here: the reader still
// runs, with version 0 and an empty view, and its result is passed on.
bool CCharacter::LoadActionTable(CActionTable* pTable, ByteView data)
{
    if (pTable == nullptr) {
        return false;
    }
    s32 nVersion = 0;
    ByteView rest;
    SplitVersion(data, &nVersion, &rest);
    return ReadActionTable(nVersion, rest, pTable, GetCharaName(), nullptr);
}

bool CCharacter::LoadAiTable(CAiTable* pTable, ByteView data)
{
    if (pTable == nullptr) {
        return false;
    }
    s32 nVersion = 0;
    ByteView rest;
    SplitVersion(data, &nVersion, &rest);
    return ReadAiTable(nVersion, rest, pTable, nullptr);
}

// The level rows are not copied: pLevelRows points into the caller's data, which must therefore
// outlive every later FindLevelRow and GetLevelRange call. auHead[1] keeps the row count as the
// block states it, while nLevelRows holds the count that is really usable.
void CCharacter::LoadCharaParam(ByteView data)
{
    CharaParamHead head{};
    if (!data.Read(0, &head)) {
        return;  // absent or shorter than its head: the block stays
    }
    m_charaParam.auHead[0] = head.uSubNameKey;
    m_charaParam.auHead[1] = u32(head.nLevelRows);
    m_charaParam.auHead[2] = head.uWord2;
    m_charaParam.auHead[3] = head.uWord3;
    m_charaParam.pLevelRows = nullptr;
    m_charaParam.nLevelRows = 0;
    if (head.nLevelRows > 0) {
        // Only the whole rows present are used.
        const size_t uPresent = (data.Size() - CHARA_PARAM_HEAD_BYTES) / CHARA_LEVEL_ROW_BYTES;
        // If the head announces 10 rows but the bytes hold seven and a half, the division gives 7
        // and only those are used. With no whole row the pointer stays null, which the lookups
        // treat as having no rows.
        const size_t uRows = size_t(head.nLevelRows) < uPresent ? size_t(head.nLevelRows) : uPresent;
        m_charaParam.nLevelRows = s32(uRows);
        m_charaParam.pLevelRows = uRows > 0 ? data.Data() + CHARA_PARAM_HEAD_BYTES : nullptr;
    }
    m_pLevelRows = m_charaParam.pLevelRows;
    SetSubName(head.uSubNameKey);
}

// Points the character at its own blocks and makes cursor 0 the one in use, without clearing what
// the cursors hold. ResetActionTables nulls m_pOwnActionTable, so this has to run after it before
// FindActionSet can see the own table again. Both pending attack requests are dropped to -1.
void CCharacter::BindActionData()
{
    m_pAtkData = &m_atkData;
    m_pComboTable = &m_comboTable;
    m_pComboCursor = &m_aComboCursor[0];
    m_pPrevComboStep = nullptr;
    m_pOwnActionTable = &m_ownActionTable;
    m_ppMotionTable = m_apOwnMotion;
    m_ppCameraMotionTable = m_apOwnCameraMotion;
    m_core.nReqAttackType = -1;
    m_core.nReqAttackType2 = -1;
}

// Returns the row of exactly this level, or else the row with the lowest level, not the nearest
// one. With rows for 5, 10 and 20, level 10 gives the second row, while 7 and 30 both give the row
// of 5. Among rows of equal level the first wins; null means there are no usable rows.
const u8* CCharacter::FindLevelRow(s32 nLevel) const
{
    const u8* pRows = m_charaParam.pLevelRows;
    if (pRows == nullptr) {
        return nullptr;
    }
    const u8* pLowest = nullptr;
    s32 nLowest = CHARA_LEVEL_NONE;
    for (s32 i = 0; i < m_charaParam.nLevelRows; ++i) {
        const u8* p = pRows + size_t(i) * CHARA_LEVEL_ROW_BYTES;
        const s32 n = RowLevel(p);
        if (n == nLevel) {
            return p;
        }
        // The second test lets a row whose level equals the starting value CHARA_LEVEL_NONE still
        // be taken when nothing was found before it.
        if (n < nLowest || (pLowest == nullptr && n == nLowest)) {
            nLowest = n;
            pLowest = p;
        }
    }
    return pLowest;
}

// Without rows the highest is 0 and the lowest is CHARA_LEVEL_NONE, so callers must expect a
// lowest above the highest. Either output may be null.
void CCharacter::GetLevelRange(s32* pnHighest, s32* pnLowest) const
{
    s32 nHigh = 0;
    s32 nLow = CHARA_LEVEL_NONE;
    for (s32 i = 0; m_charaParam.pLevelRows != nullptr && i < m_charaParam.nLevelRows; ++i) {
        const s32 n = RowLevel(m_charaParam.pLevelRows + size_t(i) * CHARA_LEVEL_ROW_BYTES);
        nHigh = n > nHigh ? n : nHigh;
        nLow = n < nLow ? n : nLow;
    }
    if (pnHighest != nullptr) {
        *pnHighest = nHigh;
    }
    if (pnLowest != nullptr) {
        *pnLowest = nLow;
    }
}

// The own table is asked first, then the extra tables in order; a negative slot word means that
// table lacks the motion. The motion arrays handed back belong to the same owner as the returned
// table and must be used together with it. When nothing is found, the outputs are left untouched.
const CActionTable* CCharacter::FindActionSet(s32 iMotion, s32 iGroup, CKmo*** pppMotions, void*** pppCameraMotions)
{
    // Motion indices past the 119 action rows have no slot words.
    if (iMotion < 0 || iMotion >= ACTION_ROW_COUNT || iGroup < 0 || iGroup > 7) {
        return nullptr;
    }
    if (m_pOwnActionTable != nullptr && m_pOwnActionTable->aRows[iMotion].anWord[iGroup] >= 0) {
        if (pppMotions != nullptr) {
            *pppMotions = m_apOwnMotion;
        }
        if (pppCameraMotions != nullptr) {
            *pppCameraMotions = m_apOwnCameraMotion;
        }
        return m_pOwnActionTable;
    }
    const s32 n = m_nExtraActionTables < CHARA_EXTRA_ACTION_TABLES ? m_nExtraActionTables : CHARA_EXTRA_ACTION_TABLES;
    for (s32 i = 0; i < n; ++i) {
        // ExtraActionTable makes a missing table on demand, so even this lookup can allocate; a
        // null from a failed allocation is skipped.
        const CActionTable* pTable = ExtraActionTable(i);
        if (pTable != nullptr && pTable->aRows[iMotion].anWord[iGroup] >= 0) {
            if (pppMotions != nullptr) {
                *pppMotions = m_aapExtraMotion[i];
            }
            if (pppCameraMotions != nullptr) {
                *pppCameraMotions = m_aapExtraCameraMotion[i];
            }
            return pTable;
        }
    }
    return nullptr;
}

// The table is created at first use and stays owned by the character; callers get a borrowed
// pointer, null for an index out of range or when memory runs out.
CActionTable* CCharacter::ExtraActionTable(s32 e)
{
    if (e < 0 || e >= CHARA_EXTRA_ACTION_TABLES) {
        return nullptr;
    }
    std::unique_ptr<CActionTable>& pTable = m_apExtraActionTables[e];
    if (pTable == nullptr) {
        pTable.reset(new (std::nothrow) CActionTable());
    }
    return pTable.get();
}

// The extra tables are blanked but stay allocated for reuse.
void CCharacter::ResetActionTables()
{
    ClearActionTable(&m_ownActionTable);
    for (std::unique_ptr<CActionTable>& pTable : m_apExtraActionTables) {
        ClearActionTable(pTable.get());  // a table never made is blank
    }
    m_nExtraActionTables = 0;
    m_pOwnActionTable = nullptr;
}

void CCharacter::ClearActionSlot(s32 iCursor)
{
    if (iCursor == 0 || iCursor == 1) {
        m_aComboCursor[iCursor] = CharaComboCursor{};
    }
}

// m_pComboCursor is left alone, so it still points at one of the two cursors, now reset.
void CCharacter::ClearActionSlots()
{
    ClearActionSlot(0);
    ClearActionSlot(1);
    m_pCurAction = nullptr;
}

// Gives -1 when the cursor in use is neither of the two, as when it is null.
s32 CCharacter::GetComboCursorIndex() const
{
    if (m_pComboCursor == &m_aComboCursor[1]) {
        return 1;
    }
    return m_pComboCursor == &m_aComboCursor[0] ? 0 : -1;
}

// Asks SelectAttack for a step, checks it, then commits it to the chosen cursor and starts the
// action. The checks all come before the first change, so a false return leaves the cursors and
// the running action as they were.
bool CCharacter::SelectActionByRequest(s32 iType, bool bEndRunning)
{
    if (m_pComboTable == nullptr || m_pAtkData == nullptr) {
        return false;
    }
    s32 g = 0;
    s32 r = 0;
    s32 s = 0;
    s32 c = 0;
    f32 fCost = 0.0f;
    if (!SelectAttack(iType, &g, &r, &s, &c, &fCost)) {
        return false;
    }
    // The step must lie inside its group's block and name a loaded entry;
    // anything else selects nothing.
    if (g < 0 || g >= COMBO_GROUP_COUNT || c < 0 || c > 1 || r < 0 || s < 0 ||
        r * COMBO_STEP_COUNT + s >= COMBO_ROW_MAX * COMBO_STEP_COUNT) {
        return false;
    }
    const ComboRowSteps* pRows = m_pComboTable->aaaSteps[g];
    // The index is flat over the group's rows because a skill is selected as row 0 with its number
    // as the step: number COMBO_STEP_COUNT + 2 lands on step 2 of row 1.
    const AtkComboStep* pStep = &pRows[0][0] + (r * COMBO_STEP_COUNT + s);
    const AtkActionEntry* pEntry = m_pAtkData->GetEntry(pStep->nAttack);
    if (pEntry == nullptr) {
        return false;
    }
    if (m_core.nActionMode == 1) {
        ClearActionSlot(c == 0 ? 1 : 0);
    }
    // Has to be saved before the cursor is switched and its step overwritten below.
    m_pPrevComboStep = m_pComboCursor != nullptr ? m_pComboCursor->pStep : nullptr;
    if (bEndRunning && m_core.nActionCat == 3) {
        EndRunningAttack();
    }
    CharaComboCursor& cur = m_aComboCursor[c];
    m_pComboCursor = &cur;
    cur.nGroup = g;
    cur.pRows = pRows;
    cur.pStep = pStep;
    const s32 nCount = m_pComboTable->anCount[g];
    // Clamped to the block's size so that later walks over the rows cannot run past it.
    cur.nRowCount = nCount < 0 ? 0 : (nCount > COMBO_ROW_MAX ? COMBO_ROW_MAX : nCount);
    cur.nRow = r;
    cur.nStep = s;
    cur.bActive = 1;
    m_pCurAction = pEntry;

    // Types 2 and 3 keep the current action number; skills (group 4) take 4 and specials (group 5)
    // take 5, the numbers SelectAttack later tests with IsAction.
    s32 n = m_core.nActionNo;
    if (iType != 2 && iType != 3) {
        if (g == 4) {
            n = 4;
        } else if (g == 5) {
            n = 5;
        } else {
            auto isLight = [](s32 t) { return t == 0 || t == 10 || t == 12; };
            auto isHeavy = [](s32 t) { return t == 1 || t == 11 || t == 13; };
            bool bHeavy = false;
            // The second pending request counts only when the first is neither light nor heavy. A
            // pending type 11 in action mode 2 gives 1 + 2 = 3; with neither kind pending it
            // counts as light.
            if (isLight(m_core.nReqAttackType) || isHeavy(m_core.nReqAttackType)) {
                bHeavy = isHeavy(m_core.nReqAttackType);
            } else if (isLight(m_core.nReqAttackType2) || isHeavy(m_core.nReqAttackType2)) {
                bHeavy = isHeavy(m_core.nReqAttackType2);
            }
            n = (bHeavy ? 1 : 0) + (m_core.nActionMode == 2 ? 2 : 0);
        }
    }
    // The cost is paid only on the first row, so later rows of the same skill are free. Character
    // flag 5 waives the payment, but the log line still shows the cost.
    if (g == 4 && r == 0) {
        if (!TestCharaFlag(5)) {
            AddSp(-fCost);
        }
        // A skill starts: one line, so a person can see which and its cost.
        plat::LogSkillEvent(static_cast<int>(s), static_cast<int>(fCost));
    }
    SetAction(3, n, m_core.pCameraMgr, iType, false);
    return true;
}
