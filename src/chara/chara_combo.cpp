// Attack selection over the combo table: which step of which string may
// follow the running attack for a request type, or which skill, form-change
// special or combined special starts instead.
#include "chara/ccharacter.h"

namespace {

// The low bits of a step's follow mask say which steps of the next row may come after it; the two
// bits above them redirect the walk instead.
constexpr u32 kFollowSteps = 0x1FFF;    // bits 0..12: steps of the next row
constexpr u32 kFollowRestart = 0x2000;  // start again from the first string
constexpr u32 kFollowResume = 0x4000;   // go on from the kept row index
// Request codes start at 2, so a step with code 1 can never match a request; it only leads on to
// the next row.
constexpr s32 kLinkCode = 1;
// A walk never takes more steps than this; data whose links form a loop
// ends the cursor instead of hanging the frame.
constexpr s32 kWalkLimit = COMBO_GROUP_COUNT * COMBO_ROW_MAX * COMBO_STEP_COUNT;

s32 ClampRowCount(s32 n) { return n < 0 ? 0 : (n > COMBO_ROW_MAX ? COMBO_ROW_MAX : n); }

}  // namespace

// Tries both cursors, the one in use first, and walks each one's string for a step that answers
// the request. It changes no cursor, so it also serves as a pure query with null outputs. A false
// return may still have written the outputs, because specials and skills fill them before their
// checks; pfCost is set only for a skill that can be paid.
bool CCharacter::SelectAttack(s32 iType, s32* pnGroup, s32* pnRow, s32* pnStep, s32* pnCursor, f32* pfCost)
{
    auto out = [&](s32 g, s32 r, s32 s, s32 c) {
        if (pnGroup != nullptr) {
            *pnGroup = g;
        }
        if (pnRow != nullptr) {
            *pnRow = r;
        }
        if (pnStep != nullptr) {
            *pnStep = s;
        }
        if (pnCursor != nullptr) {
            *pnCursor = c;
        }
    };
    if (IsDead() || m_pComboTable == nullptr || m_pComboCursor == nullptr) {
        return false;
    }
    const bool bInAttack = m_core.nActionCat == 3;
    const bool bNoCancel = (bInAttack || iType == 2 || iType == 3) ? false : !CanRequest(3, -1);
    const bool bAir = m_core.nActionMode == 2;
    // Type 0 looks for code 2 and type 22 for code 24; a type out of range uses 4, the same as
    // type 2.
    const s32 nCode = (iType >= 0 && iType <= 22) ? iType + 2 : 4;
    const s32 iFirst = (bInAttack && (m_pComboCursor->nGroup == 2 || m_pComboCursor->nGroup == 3)) ? 1 : 0;
    const CAtkComboTable& table = *m_pComboTable;

    for (s32 k = 0; k < 2; ++k) {
        const s32 c = k == 0 ? iFirst : 1 - iFirst;
        const CharaComboCursor& cur = m_aComboCursor[c];
        bool abTried[COMBO_STEP_COUNT] = {};
        s32 g = 0;
        const ComboRowSteps* pRows = nullptr;
        const AtkComboStep* pStep = nullptr;
        s32 nCount = 0;
        s32 nRow = 0;
        // During an attack the search goes on from the row after the cursor's current one;
        // otherwise it opens a fresh string below.
        if (bInAttack) {
            g = cur.nGroup;
            pRows = cur.pRows;
            pStep = cur.pStep;
            nCount = ClampRowCount(cur.nRowCount);
            nRow = cur.nRow + 1;
        }
        if (pRows == nullptr) {
            if (cur.bActive != 0 && iType != 1) {
                return false;
            }
            // Cursor 0 opens groups 0 and 1, cursor 1 opens 2 and 3, the odd one in action mode 2;
            // this is why iFirst is 1 for groups 2 and 3.
            g = (c == 0 ? 0 : 2) + (bAir ? 1 : 0);
            pRows = table.aaaSteps[g];
            pStep = nullptr;
            nCount = ClampRowCount(table.anCount[g]);
            nRow = 0;
        }
        const s32 s = nRow;
        const AtkComboStep* pStartStep = pStep;

        bool bSpecial = false;
        bool bSkill = false;
        // While a skill or special runs, only its own groups may continue. The one way out is type
        // 21 from a skill that is past its row end, which starts the special.
        if (IsAction(3, 4) || IsAction(3, 5)) {
            if (g != 4 && g != 5) {
                return false;
            }
            bSpecial = IsAction(3, 4) && iType == 21 && IsPastAttackRowEnd();
        } else if (iType == 17 || iType == 18 || iType == 19 || iType == 21) {
            // The other cursor is skipped in the same way, so these requests fail in action mode
            // 2.
            if (bAir) {
                continue;
            }
            bSpecial = iType == 21;
            bSkill = !bSpecial;
        }
        if (bSpecial) {
            out(5, 0, 0, 0);
            // A transformed character with flag 0 clear needs no gauge. With the flag set it needs
            // 50 percent, and an untransformed one needs party flag 1 as well.
            const bool bFree = IsTransformed() ? !TestCharaFlag(0) : false;
            if (bFree) {
                return true;
            }
            if (!IsTransformed() && !GetPartyFlag1()) {
                return false;
            }
            return GetPercentGauge() >= 50.0f;
        }
        if (bSkill) {
            // Types 17, 18 and 19 map to skill slots 0, 1 and 2; -1 marks an empty slot.
            const s32 nSkill = m_anSkillId[iType - 17];
            out(4, 0, nSkill, 0);
            if (nSkill == -1) {
                return false;
            }
            // The cost is only compared here; SelectActionByRequest takes it off when the skill
            // starts.
            const f32 fCost = GetSkillCost(nSkill);
            if (m_stats.fSp < fCost) {
                return false;
            }
            if (pfCost != nullptr) {
                *pfCost = fCost;
            }
            return true;
        }

        // Walk the string for the wanted code.
        bool bRetry = false;
        bool bResume = true;
        // Going back to the start row takes back the step the walk started
        // from (in an attack, the step of the cursor in use).
        auto backToStart = [&]() {
            nRow = s;
            bRetry = false;
            pStep = bInAttack ? m_pComboCursor->pStep : pStartStep;
        };
        for (s32 nWalk = 0; nWalk < kWalkLimit; ++nWalk) {
            u32 uMask = pStep != nullptr ? pStep->uFollowMask : kFollowSteps;
            // Resuming goes back to the cursor's own row: from row 3 the walk starts at 3, not 4.
            // It is allowed once per walk, or it would keep undoing the rows gained through links.
            if ((uMask & kFollowResume) != 0 && bResume) {
                nRow = m_pComboCursor->nRow;
                bResume = false;
            }
            // The null step makes the next pass allow every step of row 0.
            if ((uMask & kFollowRestart) != 0 && uMask != 0) {
                g = bAir ? 1 : 0;
                pRows = table.aaaSteps[g];
                pStep = nullptr;
                nCount = ClampRowCount(table.anCount[g]);
                nRow = 0;
                continue;
            }
            // A dead end. If a link of the start row led here, the walk returns there to try
            // another link; otherwise this cursor has nothing to offer.
            if (uMask == 0 || nRow < 0 || nRow >= nCount) {
                if (!bRetry) {
                    break;
                }
                backToStart();
                continue;
            }
            const ComboRowSteps& row = pRows[nRow];
            s32 iLink = -1;
            for (s32 m = 0; m < COMBO_STEP_COUNT; ++m) {
                const AtkComboStep& st = row[m];
                // The level test opens a step one level early: a step of level 5 is available from
                // level 4. Links already tried are barred only on the start row.
                if ((uMask & (1u << m)) == 0 || st.nCode == 0 || m_stats.nLevel < st.nLevel - 1 ||
                    !TestComboStepCond(st.nCond, bNoCancel) || (nRow == s && abTried[m])) {
                    continue;
                }
                // A direct match wins over a link even when the link stands earlier, since links
                // are followed only after the whole row is scanned.
                if (st.nCode == nCode) {
                    out(g, nRow, m, c);
                    return true;
                }
                if (st.nCode == kLinkCode && iLink < 0) {
                    iLink = m;
                }
            }
            if (iLink >= 0) {
                pStep = &row[iLink];
                // Only links of the start row are remembered for a retry. If its steps 2 and 5 are
                // both links and 2 leads nowhere, the walk comes back and takes 5; alternatives in
                // deeper rows are not revisited.
                if (nRow == s) {
                    abTried[iLink] = true;
                    bRetry = true;
                }
                ++nRow;
                continue;
            }
            if (!bRetry) {
                break;
            }
            backToStart();
        }
    }
    return false;
}

// Besides the character's own state, this needs a living partner that has the motion for action 8,
// 2 and has party flag 2 set, and a gauge of at least 50 percent.
bool CCharacter::CanUseSpecial()
{
    if (m_core.nActionMode != 1 || m_core.fBrainWait > 0.0f || IsAction(3, 5) || IsAction(3, 4) ||
        m_core.nActionCat == 8 || m_core.nActionCat == 4) {
        return false;
    }
    CCharacter* pPartner = GetPartnerChara();
    if (pPartner == nullptr || !pPartner->HasActionMotion(8, 2) || pPartner->IsDeadSlot() ||
        !pPartner->GetPartyFlag2()) {
        return false;
    }
    return GetPercentGauge() >= 50.0f;
}

const AtkComboStep* CCharacter::GetCurComboStep()
{
    return m_pComboCursor != nullptr ? m_pComboCursor->pStep : nullptr;
}

// Without a cursor this gives 0, which cannot be told apart from the first row.
s32 CCharacter::GetComboRowIndex() { return m_pComboCursor != nullptr ? m_pComboCursor->nRow : 0; }

// True only during an attack from which none of the request types 0 to 3 can go on; skills and
// specials are not asked about.
bool CCharacter::IsLastAttack()
{
    if (!IsAction(3, -1)) {
        return false;
    }
    for (s32 t = 0; t <= 3; ++t) {
        if (SelectAttack(t, nullptr, nullptr, nullptr, nullptr, nullptr)) {
            return false;
        }
    }
    return true;
}
