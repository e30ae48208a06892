// Action changes: SetAction is the one entry of every change of the
// character's action (category, number), with the entry effects of each
// category; the change hook, the action mode (ground or air) with its
// landing rules, the post-collision hook and the motion queries.
#include "chara/ccharacter.h"
#include "system/random_gen.h"

namespace {

bool CcharacterActionIsIn(s32 n, std::initializer_list<s32> list)
{
    for (s32 v : list) {
        if (v == n) {
            return true;
        }
    }
    return false;
}

// Charge time of the current attack: the first input row whose conditions
// hold; 99999 without one.
constexpr f32 kNoCharge = 99999.0f;

}  // namespace

// The hook runs first, while nActionCat still holds the old category, so it can compare old with
// new. The category, number and times are written only after the entry effects, which therefore
// also test the outgoing action.
void CCharacter::SetAction(s32 iCat, s32 iNo, CCharaWorldCamera* pCamera, s32 iReqKind, bool bNoBlend)
{
    CharaCore& c = m_core;
    ClearCharaFlag(12);
    ClearCharaFlag(13);
    OnActionChange(c.nActionCat, iCat, bNoBlend);
    if (m_pOwnActionTable == nullptr) {
        return;
    }
    // The death gate.
    if (IsDead() && !IsEventDriven()) {
        // The nested call asks for category 7, so it passes this test and the redirect goes one
        // level deep.
        if (iCat != 7) {
            SetAction(7, 0, nullptr, -1, false);
            return;
        }
        // Once (7, 2) runs on a dead character, no further request replaces it outside an event.
        if (IsAction(7, 2)) {
            return;
        }
        // Without a motion for (7, 0), asking for it again would only restart the times and the
        // replacement motion below.
        if (c.nActionCat == 7 && iNo == 0 && !HasActionMotion(7, 0)) {
            return;
        }
    }
    c.fChargeThreshold = 40.0f;
    const bool bNewCat = iCat != c.nActionCat;

    switch (iCat) {
    case 0:
        // Outside events number 0 is forced, and a stunned character goes to (6, 41) instead of
        // category 0.
        if (!IsEventDriven()) {
            iNo = 0;
            if (HasCondition(CHARA_COND_STUN)) {
                SetAction(6, 41, nullptr, -1, false);
                PlayActionVoice(4, -1);
                return;
            }
        }
        break;
    case 2:
        if (!bNoBlend && (iNo == 0 || iNo == 1)) {
            c.fDashRamp = 0.0f;
        }
        break;
    case 3:
        if (iNo == 5) {
            // The gauge is charged on entry only: asking for (3, 5) while it runs skips the cost.
            // The break then leaves out the whole attack setup below, chain count included.
            if (!IsAction(3, 5)) {
                AddGauge(-100.0f);
                TintField(Vector4(0.5f, 0.5f, 0.5f, 1.0f), 30.0f);
                SpareStep();
                c.bGaugeEmptied = 1;
                if (IsTransformed() && !TestCharaFlag(0)) {
                    c.bFormChangePending = 1;
                }
            }
            break;
        }
        if (iNo == 1 || iNo == 3) {
            AddStageMeter(-10.0f);
            c.bMeterAttack = 1;
        }
        c.vKnockVel = Vector4();
        c.nReqAttackType = -1;
        c.nReqAttackType2 = -1;
        // Set before the search, so an action without a matching row keeps 99999; otherwise the
        // first matching row wins.
        c.fChargeThreshold = kNoCharge;
        if (const AtkActionEntry* pAction = GetCurAction()) {
            for (const AtkInputRow& row : pAction->inputRows) {
                if (TestRowConds(pAction, row.head.nCondKey, nullptr) &&
                    TestFlagConds(row.head.nState0, row.head.nState1)) {
                    c.fChargeThreshold = row.fCharge;
                    break;
                }
            }
        }
        // OnActionChange zeroes the chain on leaving category 3. Going 0, 3, 3, 3 gives a chain
        // count of 3 but adds just 1 to the entry count.
        c.nAttackChainCount += 1;
        if (bNewCat) {
            c.nAttackEntryCount += 1;
        }
        // Rolled when the attack starts from another category, so a chain keeps one roll
        // throughout.
        if (c.nActionCat != 3) {
            c.nAttackRoll = RandInt(100);
        }
        // Request kinds 2 and 3 carry the charge gathered so far into the new attack.
        if (iReqKind != 2 && iReqKind != 3) {
            c.fChargeTime[0] = c.fChargeTime[1] = 0.0f;
            c.bChargeDone[0] = c.bChargeDone[1] = 0;
        }
        // In the air the attack keeps a share of the speed that OnActionChange saved before
        // clearing it: 10 saved with a factor of 0.5 gives 5. The mark makes the hook stop that
        // speed when the attack ends.
        if (c.nActionMode == 2) {
            f32 fFactor = 0.0f;
            if (GetMotionWindowValue(&fFactor)) {
                c.vVelocity = c.vSavedVelocity.Scale(fFactor);
                c.bVelocityFromAttack = 1;
            }
        }
        break;
    case 4:
        if (bNewCat) {
            c.vPushVel.y = 0.0f;
        }
        if (iNo == 1) {
            c.vVelocity.y = 28.0f;
            PlayActionVoice(3, 10);
        } else if (iNo == 5) {
            c.vVelocity.y = 30.0f;
            // SetActionMode refills this counter on landing; the count is not tested here.
            c.nAirJumpsLeft -= 1;
            PlayActionVoice(3, 10);
        }
        break;
    case 5:
        c.vVelocity.y = 25.0f;
        c.vKnockVel.y = 0.0f;
        break;
    case 6:
        c.fChargeTime[0] = c.fChargeTime[1] = 0.0f;
        c.bChargeDone[0] = c.bChargeDone[1] = 0;
        if (iNo == 10) {
            // The knock carried over from earlier hits starts afresh.
            c.nHitStreak = 0;
            ClearKnockVelocity();
        }
        // The hook may just have set flag 1 on leaving category 3 or 6, so this clear has to come
        // after it. Either hold condition leaves the flag as it is.
        if (CcharacterActionIsIn(iNo, {10, 11, 14, 15, 16, 18, 19, 20, 21, 23, 24, 25, 27, 28, 29, 30, 32, 33, 35, 36})) {
            if (!HasCondition(CHARA_COND_HOLD) && !HasCondition(CHARA_COND_HOLD_ALT)) {
                ClearFlag(1);
            }
        }
        break;
    case 8:
        // Paid when coming from another category, not when (8, 0) restarts.
        if (iNo == 0 && c.nActionCat != 8) {
            AddGauge(-50.0f);
            if (GetPercentGauge() <= 0.0f) {
                c.bGaugeEmptied = 1;
            }
        }
        break;
    default:
        break;
    }

    // Slots survive categories 3 and 8, and also data kinds 1 and 3 unless the character is in
    // mode 1.
    if (iCat != 3 && iCat != 8) {
        const s32 nKind = GetActionDataKind();
        if ((nKind != 1 && nKind != 3) || c.nActionMode == 1) {
            ClearActionSlots();
        }
    }
    // A restart within the category keeps its running time and the previous category; the action
    // time below restarts regardless.
    if (bNewCat) {
        c.fCategoryTime = 0.0f;
        c.fPrevCategoryTime = 0.0f;
        c.nPrevActionCat = c.nActionCat;
        c.nActionCat = iCat;
    }
    c.fActionTime = 0.0f;
    c.fPrevActionTime = 0.0f;
    c.nActionNo = iNo;
    c.fWalkScale2 = 1.0f;
    c.bReactFlag = 0;
    // Goes up even when the same action restarts, so two runs of it can be told apart.
    c.nActionSerial += 1;

    // The state stays (7, iNo) although the motion of (6, 14) plays; number 2 starts no motion.
    if (iCat == 7 && !HasActionMotion(7, iNo)) {
        if (iNo != 2) {
            PlayActionMotion(6, 14, bNoBlend, pCamera);
        }
        return;
    }
    PlayActionMotion(iCat, iNo, bNoBlend, pCamera);
}

void CCharacter::OnActionChange(s32 iOld, s32 iNew, bool bNoBlend)
{
    (void)bNoBlend;
    CharaCore& c = m_core;
    const bool bSame = iOld == iNew;
    // Taken before the resets below, because SetAction scales this copy for air attacks.
    c.vSavedVelocity = c.vVelocity;
    if (iOld == 3) {
        if (c.bVelocityFromAttack != 0) {
            c.vVelocity = Vector4();
        }
        c.bVelocityFromAttack = 0;
        c.nReqAttackType = -1;
        c.nReqAttackType2 = -1;
        // Within a chain the hit result moves to the "before" field, so this must precede the
        // clearing of bAttackHitNow.
        if (bSame) {
            c.bAttackHitBefore = c.bAttackHitNow;
        } else {
            DropCarrier();
            c.bAttackHitBefore = 0;
            c.nAttackChainCount = 0;
        }
        StopAttackAttachments();
        c.bAttackHitNow = 0;
        SetFlag(1);
    }
    if (iOld == 4 && !bSame) {
        c.vVelocity = Vector4();
    }
    if (iOld == 6) {
        SetFlag(1);
        if (!bSame) {
            c.fDamageKindTime = 0.0f;
        }
    }
    if (c.fPushKeep > 0.9f) {
        c.fPushKeep = 0.9f;
    }
    // nActionCat is still the category being left, so a character coming out of category 6 keeps
    // its full value.
    if (c.nActionCat != 6 && c.fKnockKeep > 0.9f) {
        c.fKnockKeep = 0.9f;
    }
    if (!bSame) {
        if (IsFieldTinted()) {
            UntintField();
        }
        if (IsFieldFocus()) {
            StopFieldFocus();
        }
        if (IsFading()) {
            StartFadeOutFromCurrent(15.0f, 0.0f);
        }
    }
}

// The new mode is stored last, so the SetAction calls made here still see the old one. Asking for
// the current mode changes nothing, not even the mode time.
void CCharacter::SetActionMode(s32 iMode)
{
    CharaCore& c = m_core;
    if (iMode == c.nActionMode) {
        return;
    }
    if (iMode == 1) {
        c.nAirJumpsLeft = c.nMaxAirJumps;
        c.fAccelBlend = 0.325f;
        c.fDecelBlend = 0.15f;
        const s32 n = c.nActionNo;
        switch (c.nActionCat) {
        case 3:
            SelectActionByRequest(3, false);
            break;
        case 4:
            // A character still moving upwards keeps its jump action; only a falling one goes to
            // the landing numbers 4 or 7.
            if (c.vVelocity.y < 0.0f) {
                if (n >= 0 && n <= 3) {
                    SetAction(4, 4, nullptr, -1, false);
                } else if (n == 5 || n == 6) {
                    SetAction(4, 7, nullptr, -1, false);
                }
            }
            break;
        case 5:
            SetAction(4, 4, nullptr, -1, false);
            break;
        case 6:
            // Paired numbers meet in one landing action: 16 gives 17 and so does 15, while 20 and
            // 21 both give 22.
            if (CcharacterActionIsIn(n, {11, 16, 21, 25, 30, 33})) {
                SetAction(6, n + 1, nullptr, -1, false);
            } else if (CcharacterActionIsIn(n, {15, 20, 24, 29})) {
                SetAction(6, n + 2, nullptr, -1, false);
            }
            break;
        default:
            break;
        }
    } else if (iMode == 2) {
        c.fAccelBlend = 0.325f;
        c.fDecelBlend = 0.0375f;
    }
    c.nActionMode = iMode;
    c.fActionModeTime = 0.0f;
}

void CCharacter::AfterCollision()
{
    // Nothing was found by the move: the mode stays.
    if (m_core.nPendingActionMode != 0) {
        SetActionMode(m_core.nPendingActionMode);
    }
    // Cleared after use, so a pending mode is applied once.
    m_core.nPendingActionMode = 0;
}

// Word 0 of the action row is the slot in the motion list of the set that was found; a slot out of
// range or empty means no motion.
bool CCharacter::HasMotion(s32 iMotion)
{
    CKmo** ppMotions = nullptr;
    const CActionTable* pSet = FindActionSet(iMotion, 0, &ppMotions, nullptr);
    if (pSet == nullptr || ppMotions == nullptr) {
        return false;
    }
    const s32 nSlot = pSet->aRows[iMotion].anWord[0];
    return nSlot >= 0 && nSlot < CHARA_MOTION_GROUP_SLOTS && ppMotions[nSlot] != nullptr;
}

// Works like HasMotion, but takes the slot from word 7 and looks in the camera list.
bool CCharacter::HasCameraMotion(s32 iMotion)
{
    void** ppCameras = nullptr;
    const CActionTable* pSet = FindActionSet(iMotion, 7, nullptr, &ppCameras);
    if (pSet == nullptr || ppCameras == nullptr) {
        return false;
    }
    const s32 nSlot = pSet->aRows[iMotion].anWord[7];
    return nSlot >= 0 && nSlot < CHARA_OWN_CAMERA_MOTIONS && ppCameras[nSlot] != nullptr;
}
