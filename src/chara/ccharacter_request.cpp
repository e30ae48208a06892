// Requests: how a brain asks for actions, the windows in which the current
// action accepts them, and the condition language of the action data.
#include <cmath>
#include <cstring>

#include "chara/cbrainbase.h"
#include "chara/ccharacter.h"

namespace {

// Angles here are radians; this pi serves ToDegrees and the way back at the end of RequestTurnTo,
// so both directions must use the same value.
constexpr f32 kCcharacterRequestPi = 3.14159265358979f;
constexpr f32 kOneDegree = 0.0174533f;

// A stored half-frame value as a frame, negative meaning open.
f32 OpenFrame(f32 fStored) { return fStored < 0.0f ? CHARA_OPEN_FRAME : fStored * 2.0f; }

// The window is half-open: with fFrom 10 and fUntil 20 it is open at t = 10 and closed at t = 20.
// The two sentinels sit in different fields: ACTION_WINDOW_NEVER in fFrom shuts it outright,
// ACTION_WINDOW_NO_END in fUntil keeps it open once fFrom is reached.
bool WindowOpen(f32 fFrom, f32 fUntil, f32 t)
{
    return fFrom != ACTION_WINDOW_NEVER && fFrom <= t && (fUntil > t || fUntil == ACTION_WINDOW_NO_END);
}

// Shifts the angle by at most one turn, so an atan2 result lands above 0 and up to 360. Zero
// itself becomes 360, and -10 degrees becomes 350.
f32 ToDegrees(f32 fRad)
{
    f32 v = fRad * 180.0f / kCcharacterRequestPi;
    if (v <= 0.0f) {
        v += 360.0f;
    }
    return v;
}

}  // namespace

void CCharacter::Think()
{
    // Cleared before the brain runs, because only a RequestMove during this step should leave
    // input behind. A brain that is waiting or switched off therefore leaves zero input, not the
    // last direction.
    m_core.vMoveInput = Vector4();
    if (m_core.pBrain != nullptr && m_core.fBrainWait <= 0.0f && m_core.bThinkOff == 0) {
        m_core.pBrain->Think(m_fOwnStep);
    }
    CheckDemoTriggers();
}

bool CCharacter::RequestNoAction()
{
    // With category -1 set, CanRequest refuses everything except its separately handled death-end
    // case, and IsInCancelWindow reports false, so a later way out must call SetAction without
    // those tests.
    SetAction(-1, 0, nullptr, -1, false);
    return true;
}

bool CCharacter::RequestStand()
{
    // Goes straight to SetAction without asking CanRequest, so it also interrupts actions whose
    // windows are shut. Mode 1 rests in category 0, other modes in category 4 number 2; a
    // character already in the right category keeps its current action instead of restarting it.
    if (m_core.nActionMode == 1) {
        if (m_core.nActionCat != 0) {
            SetAction(0, 0, nullptr, -1, false);
        }
    } else if (m_core.nActionCat != 4) {
        SetAction(4, 2, nullptr, -1, false);
    }
    ClearMotionVectors();
    if (GetFacialCtrl() != nullptr) {
        SetFacialDefault();
    }
    return true;
}

bool CCharacter::RequestFormChange()
{
    if (IsDead()) {
        return false;
    }
    // With character flag 0 set, the CanFormChange test is skipped and only an existing
    // transformation blocks the request.
    if (TestCharaFlag(0)) {
        if (IsTransformed()) {
            return false;
        }
    } else if (!CanFormChange()) {
        return false;
    }
    // Nothing changes form here: the request is only left as a flag for later handling, and true
    // means it was accepted.
    SetRequestFlag(0);
    SetGaugeEmptied(0);
    return true;
}

bool CCharacter::RequestFormReturn()
{
    if (!CanFormReturn()) {
        return false;
    }
    SetRequestFlag(1);
    return true;
}

bool CCharacter::RequestMove(const Vector4& dir)
{
    // Refused before vMoveInput is written, so the zero from Think stands for this step.
    if (GetStageModeWord() == 1) {
        return false;
    }
    bool bResult = false;
    if (IsInCancelWindow()) {
        const f32 h = std::atan2(dir.x, dir.z);
        // Inside the cancel window the character snaps to the new heading. Current and target
        // rotation are set together, which makes the facing test below pass with a dot of 1.
        GetRotation()->y = h;
        m_core.vTargetRot.y = h;
    }
    if (CanRequest(1, -1)) {
        const f32 r = GetRotation()->y;
        const f32 t = m_core.vTargetRot.y;
        // This sum equals cos(r - t), so 0.5 means the facing is within 60 degrees of the target.
        // A character still turning further than that gets true back but does not start moving
        // yet.
        const f32 fDot = std::sin(r) * std::sin(t) + std::cos(r) * std::cos(t);
        if (fDot > 0.5f) {
            if (HasActionMotion(1, 0)) {
                SetAction(1, 0, nullptr, -1, false);
            } else {
                // Without a motion for action 1/0 the move falls back to a dash, which runs its
                // own CanRequest(2, -1) and may still be refused.
                RequestDash();
            }
        }
        bResult = true;
    }
    // Reads the category again after the possible SetAction above. In categories 4 and 5 the
    // direction is added to the velocity instead, and only the horizontal length is capped: (40,
    // 30) has length 50 and is scaled to (24, 18), while y is left alone.
    if ((m_core.nActionCat == 4 || m_core.nActionCat == 5) && IsInCancelWindow()) {
        f32 x = dir.x + m_core.vVelocity.x;
        f32 z = dir.z + m_core.vVelocity.z;
        const f32 fLen = std::sqrt(x * x + z * z);
        if (fLen > 30.0f) {
            x *= 30.0f / fLen;
            z *= 30.0f / fLen;
        }
        m_core.vVelocity.x = x;
        m_core.vVelocity.z = z;
    }
    // Stored and raised even when no action could start, so the input is still known to later
    // steps of the update.
    m_core.vMoveInput = dir;
    RaiseRequest(CHARA_REQ_MOVE);
    return bResult;
}

bool CCharacter::RequestWalk(s32 n)
{
    bool bResult = false;
    if (CanRequest(1, -1)) {
        // The number picks the variant of category 1. Outside 0 to 3 no action is set, yet the
        // result stays true because the window itself was open.
        if (n >= 0 && n <= 3) {
            SetAction(1, n, nullptr, -1, false);
        }
        bResult = true;
    }
    RaiseRequest(CHARA_REQ_MOVE);
    return bResult;
}

bool CCharacter::RequestTurnTo(const Vector4& dir)
{
    // Works out a limited turn and writes only the target rotation. Outside the cancel window the
    // target stays as it was, but the turn request is still raised.
    bool bResult = false;
    if (IsInCancelWindow()) {
        const f32 c = GetRotation()->y;
        const f32 w = std::atan2(dir.x, dir.z);
        // A difference under one degree leaves the target alone, which avoids jitter around the
        // wanted heading; the request still counts as accepted.
        if (std::fabs(w - c) >= kOneDegree) {
            const f32 cd = ToDegrees(c);
            const f32 wd = ToDegrees(w);
            // Picks the shorter way round. From 350 to 10 degrees the raw difference is -340,
            // which becomes +20; without this the character would turn the long way.
            f32 d = wd - cd;
            if (d >= 180.0f) {
                d -= 360.0f;
            } else if (d < -180.0f) {
                d += 360.0f;
            }
            // GetLongStep bounds the turn in degrees, in both directions. With a limit of 8, the
            // +20 of the example above becomes +8 and the heading 358.
            const f32 fLimit = GetLongStep();
            if (d > fLimit) {
                d = fLimit;
            } else if (d < -fLimit) {
                d = -fLimit;
            }
            f32 v = cd + d;
            if (v >= 360.0f) {
                v -= 360.0f;
            } else if (v < 0.0f) {
                v += 360.0f;
            }
            // Back to radians in the range -pi up to pi, the same range atan2 gives: 358 degrees
            // becomes 178 - 180 = -2 degrees in radians.
            m_core.vTargetRot.y = v < 180.0f ? v * kCcharacterRequestPi / 180.0f : (v - 180.0f) * kCcharacterRequestPi / 180.0f - kCcharacterRequestPi;
        }
        bResult = true;
    }
    RaiseRequest(CHARA_REQ_TURN);
    return bResult;
}

bool CCharacter::RequestLockOn(CCast* pCast)
{
    if (IsDead()) {
        return false;
    }
    if (IsCameraPlayer()) {
        // The marker slot ends; no marker effect is shown on the target.
        m_core.hLockOnMarker = -1;
        if (pCast != nullptr) {
            (void)pCast->FindNodeIndex(ToCharacter(pCast) ? ToCharacter(pCast)->GetBodyRow() : 0, "head");
        }
    }
    // pLockOnTarget and bLockOn are written together here and in RequestLockOff, so keep them in
    // step. A null pCast is stored as it comes, with bLockOn still set.
    m_core.pLockOnTarget = pCast;
    m_core.bLockOn = 1;
    RaiseRequest(CHARA_REQ_LOCK_ON);
    return true;
}

bool CCharacter::RequestLockOff()
{
    // Unlike RequestLockOn this has no test for a dead character, so a lock can be dropped at any
    // time.
    m_core.pLockOnTarget = nullptr;
    m_core.bLockOn = 0;
    m_core.hLockOnMarker = -1;
    RaiseRequest(CHARA_REQ_LOCK_OFF);
    return true;
}

bool CCharacter::RequestDash()
{
    // Raised before the test, so the wish to dash is recorded even when the current action refuses
    // it.
    RaiseRequest(CHARA_REQ_DASH);
    if (!CanRequest(2, -1)) {
        return false;
    }
    SetAction(2, 0, nullptr, -1, false);
    return true;
}

bool CCharacter::RequestJump()
{
    RaiseRequest(CHARA_REQ_JUMP);
    // In mode 2 the jump is action 4/5, otherwise 4/0. The number matters to CanRequest, which
    // looks for a motion under it and, in mode 2, also wants nAirJumpsLeft above zero.
    const s32 n = m_core.nActionMode == 2 ? 5 : 0;
    if (CanRequest(4, n)) {
        SetAction(4, n, nullptr, -1, false);
        ClearActionSlots();
        return true;
    }
    // Second choice when the plain jump is refused: category 5 has its own window in the action
    // table and needs hit points above zero.
    if (CanRequest(5, -1)) {
        SetAction(5, 0, nullptr, -1, false);
        OnActionEntered(5, 0);
        return true;
    }
    return false;
}

bool CCharacter::RequestAttackInput(s32 iButton)
{
    // Decides whether a button press counts now. During an attack the input rows of the action
    // decide, otherwise the bInputAccept switches do. Without a combo step and action it returns
    // before any request is raised.
    const AtkComboStep* pStep = GetCurComboStep();
    const AtkActionEntry* pAction = GetCurAction();
    if (pStep == nullptr || pAction == nullptr) {
        return false;
    }
    bool bResult = false;
    if (m_core.nActionCat == 3) {
        bool bStarts = false;
        if (IsInChargeWindow(&bStarts)) {
            for (size_t i = 0; i < pAction->inputRows.size(); ++i) {
                const AtkInputRow& row = pAction->inputRows[i];
                // Rows whose conditions fail are passed over; the first passing row whose input is
                // held decides the result.
                if (!TestRowConds(pAction, row.head.nCondKey, nullptr) ||
                    !TestFlagConds(row.head.nState0, row.head.nState1)) {
                    continue;
                }
                // Chooses the button this row listens to: kind 3 means button 1, kind 4 depends on
                // the code of the combo step (button 0 for 2, 10, 12 and 14), and other kinds mean
                // button 0.
                s32 m = 0;
                if (row.nInputKind == 3) {
                    m = 1;
                } else if (row.nInputKind == 4) {
                    const s32 code = pStep->nCode;
                    m = (code == 2 || code == 10 || code == 12 || code == 14) ? 0 : 1;
                }
                // Latches: once the charge window has started for this button, bInputHeld stays 1
                // on later calls though bStarts is no longer set. Nothing here resets it.
                m_core.bInputHeld[m] = (m_core.bInputHeld[m] != 0 || bStarts) ? 1 : 0;
                if (m_core.bInputHeld[m] != 0) {
                    bResult = iButton == m;
                    break;
                }
            }
        }
    } else if (iButton == 0 || iButton == 1) {
        bResult = m_core.bInputAccept[iButton] != 0;
    } else {
        // Outside an attack, buttons other than 0 and 1 have no accept switch and are let through.
        bResult = true;
    }
    if (bResult && (iButton == 0 || iButton == 1)) {
        // A positive value marks the press as pending, which condition code 13 in TestFlagCond
        // looks for. It is sized to one step of the character's own time.
        m_core.fAttackReq[iButton] = m_fOwnStep;
    }
    if (iButton == 0) {
        RaiseRequest(CHARA_REQ_BUTTON0);
    } else if (iButton == 1) {
        RaiseRequest(CHARA_REQ_BUTTON1);
    }
    return bResult;
}

bool CCharacter::RequestAttack(s32 iType)
{
    RaiseRequest(CHARA_REQ_ATTACK);
    // Type 21 asks as attack number 5, which CanRequest refuses while attack 4 runs; other types
    // ask without a number.
    if (!CanRequest(3, iType == 21 ? 5 : -1)) {
        return false;
    }
    // These two types are kept apart in nReqAttackType2 and handed on as type 1. The caller gets
    // false whatever TakeAttackRequest answers.
    if (iType == 12 || iType == 13) {
        m_core.nReqAttackType2 = iType;
        TakeAttackRequest(1);
        return false;
    }
    const s32 nPrev = m_core.nReqAttackType;
    // Must be stored before TakeAttackRequest runs. If types 10 or 11 are not taken, the earlier
    // type is put back so that a failed try does not replace it; other types stay stored.
    m_core.nReqAttackType = iType;
    const bool bTaken = TakeAttackRequest(iType);
    if (!bTaken && (iType == 10 || iType == 11)) {
        m_core.nReqAttackType = nPrev;
    }
    return bTaken;
}

bool CCharacter::RequestEventAction(s32 iCat, s32 iNo)
{
    // Only an event-driven character obeys, and then the action starts without CanRequest,
    // regardless of what is running.
    if (m_core.bEventDriven == 0) {
        return false;
    }
    // Event sequences name actions by number: one outside the built-in
    // tables (attacks: 0..5) is refused.
    const bool bKnown = iCat == 3 ? (iNo >= 0 && iNo <= 5) : GetActionParam(iCat, iNo) != nullptr;
    if (!bKnown) {
        return false;
    }
    SetAction(iCat, iNo, m_core.pCameraMgr, -1, false);
    return true;
}

bool CCharacter::RequestSpecial()
{
    if (CanRequest(8, -1) && CanUseSpecial()) {
        SetAction(8, 0, nullptr, -1, false);
        return true;
    }
    return false;
}

bool CCharacter::RequestDisplace(const Vector4& dir, f32 fScale)
{
    // Replaces the move of this frame rather than adding to it, so the last call in a frame wins.
    // The turn may be refused without affecting the displacement, and the result is true either
    // way.
    m_core.vFrameMove.x = dir.x * fScale;
    m_core.vFrameMove.y = dir.y * fScale;
    m_core.vFrameMove.z = dir.z * fScale;
    RequestTurnTo(dir);
    RaiseRequest(CHARA_REQ_DISPLACE);
    return true;
}

// Steps at 30 percent of the move speed: with a speed of 10 and a unit direction the displacement
// has length 3.
bool CCharacter::RequestNudge(const Vector4& dir) { return RequestDisplace(dir, 0.3f * m_stats.fMoveSpeed); }

bool CCharacter::RequestRecover()
{
    RaiseRequest(CHARA_REQ_RECOVER);
    if (!HasCondition(CHARA_COND_STUN)) {
        return false;
    }
    // Each accepted request shortens the stun by 5. The condition itself is not cleared here, and
    // the time may drop below zero.
    m_core.fConditionTime[CHARA_COND_STUN] -= 5.0f;
    return true;
}

bool CCharacter::RequestDeathEnd()
{
    // Passes only while action 7/1 is running, through the first rule of CanRequest, so 7/2 can
    // only follow 7/1.
    if (!CanRequest(7, 2)) {
        return false;
    }
    SetAction(7, 2, nullptr, -1, false);
    if (GetKind() == CAST_KIND_ENEMY) {
        // Runs the body fade value from 0 to 1 over 10 units of the character's own time, with no
        // delay.
        StartFadeIn(10.0f, 0.0f);
    }
    return true;
}

bool CCharacter::GetMotionRangeValue(f32* pOut)
{
    const AtkActionEntry* p = GetCurAction();
    if (p == nullptr) {
        return false;
    }
    // The first range holding the current frame wins, both ends included, so the order of
    // overlapping ranges in the data matters. Outside them all, pOut is not written.
    for (const AtkValueRange& r : p->valueRanges) {
        const f32 s = OpenFrame(r.fStart);
        const f32 e = OpenFrame(r.fEnd);
        if (m_core.fFrame >= s && m_core.fFrame <= e) {
            if (pOut != nullptr) {
                *pOut = 2.0f * r.fValue;
            }
            return true;
        }
    }
    return false;
}

bool CCharacter::GetMotionWindowValue(f32* pOut)
{
    const AtkActionEntry* p = GetCurAction();
    if (p == nullptr || p->windowWords.empty()) {
        return false;
    }
    if (pOut != nullptr) {
        // The stored word holds the bits of a float, so they are copied, not converted. Only the
        // first entry is read, and the current frame is not checked.
        const s32 nWord = p->windowWords[0].nWord;
        std::memcpy(pOut, &nWord, sizeof(f32));
    }
    return true;
}

// Finds the next row from iStart whose conditions hold. Callers walk all matches by passing the
// same variable as iStart and piFound and adding one after each hit; without that increment the
// same row would return for ever. piFound is written only on a match.
const AtkAttackRow* CCharacter::FindAttackRow(bool bStateCodes, s32 iStart, s32* piFound)
{
    const AtkActionEntry* p = GetCurAction();
    if (p == nullptr) {
        return nullptr;
    }
    for (size_t i = size_t(iStart < 0 ? 0 : iStart); i < p->attackRows.size(); ++i) {
        const AtkAttackRow& row = p->attackRows[i];
        if (!TestRowConds(p, row.head.nCondKey, nullptr)) {
            continue;
        }
        // With bStateCodes the two codes in the row's own head must hold as well;
        // IsPastAttackRowEnd leaves them out.
        if (bStateCodes && !TestFlagConds(row.head.nState0, row.head.nState1)) {
            continue;
        }
        if (piFound != nullptr) {
            *piFound = s32(i);
        }
        return &row;
    }
    return nullptr;
}

bool CCharacter::IsInCancelWindow()
{
    const s32 c = m_core.nActionCat;
    if (c < 0) {
        return false;
    }
    // Outside attacks the window comes from the action table and is measured in fActionTime;
    // attacks use their rows and motion frames instead.
    if (c != 3) {
        const ActionParam* p = GetActionParam(c, m_core.nActionNo);
        return p != nullptr && WindowOpen(p->fWordA, p->fWordB, m_core.fActionTime);
    }
    s32 i = 0;
    while (const AtkAttackRow* row = FindAttackRow(true, i, &i)) {
        // The start is compared with the previous frame and the end with the current one, so the
        // step that first crosses the start does not count yet. A negative end leaves the window
        // open.
        if (m_core.fPrevFrame >= Frames(row->fCancelStart) &&
            (m_core.fFrame < Frames(row->fCancelEnd) || row->fCancelEnd < 0.0f)) {
            return true;
        }
        ++i;
    }
    return false;
}

// The gate for most requests: may category c, number n (-1 for no particular number) interrupt
// what runs now? The rules run in order and the first to decide wins, so moving one changes
// results: the death end must come before the stun and hold test, or a stunned character could not
// finish dying.
bool CCharacter::CanRequest(s32 c, s32 n)
{
    // 1.
    if (c == 7 && n == 2) {
        return IsAction(7, 1);
    }
    // 2.
    if (HasCondition(CHARA_COND_STUN) || HasCondition(CHARA_COND_HOLD_ALT) || HasCondition(CHARA_COND_HOLD)) {
        return false;
    }
    if (m_core.nActionCat < 0) {
        return false;
    }
    // 3.
    switch (c) {
    case 2:
        // A running dash blocks another dash, except from number 2, which goes on to the window
        // test.
        if (m_core.nActionCat == 2 && m_core.nActionNo != 2) {
            return false;
        }
        break;
    case 4:
        if (!HasActionMotion(4, n)) {
            return false;
        }
        if (m_core.nActionMode == 2 && m_core.nAirJumpsLeft <= 0) {
            return false;
        }
        break;
    case 5:
        if (!HasActionMotion(4, 0) || !(m_stats.fHp > 0.0f)) {
            return false;
        }
        break;
    case 8:
        if (!HasActionMotion(8, 2) || GetPartnerChara() == nullptr) {
            return false;
        }
        break;
    case 9:
        // Category 9 needs no window: once the conditions above are passed it may interrupt any
        // running action.
        return true;
    default:
        break;
    }
    // 4. in an attack
    if (m_core.nActionCat == 3) {
        const s32 a = m_core.nActionNo;
        if (a == 4 && c == 3 && n == 5) {
            return false;
        }
        // Attacks 4 and 5 can only be left for another attack; from attack 4 even number 5 is
        // ruled out above.
        if ((a == 4 || a == 5) && c != 3) {
            return false;
        }
        if (c == 3 || c == 8) {
            s32 i = 0;
            while (const AtkAttackRow* row = FindAttackRow(true, i, &i)) {
                if (row->fHitStart >= 0.0f) {
                    const f32 s = Frames(row->fHitStart);
                    const f32 e = OpenFrame(row->fHitEnd);
                    // Either the current or the previous frame inside the window is enough, so a
                    // step across the end still accepts. With an end of 24, going from frame 23 to
                    // 25 passes through bPrev.
                    const bool bNow = m_core.fFrame >= s && m_core.fFrame < e;
                    const bool bPrev = m_core.fPrevFrame >= s && m_core.fPrevFrame < e;
                    if (bNow || bPrev) {
                        return true;
                    }
                }
                ++i;
            }
            return false;
        }
        if (c == 4) {
            if (m_core.nActionMode != 1) {
                return false;
            }
            s32 i = 0;
            while (const AtkAttackRow* row = FindAttackRow(true, i, &i)) {
                // A jump out of an attack waits for the end of a matching row. A negative row end
                // counts as 0 here, so such a row allows the jump at once.
                const f32 fEnd = row->fRowEnd < 0.0f ? 0.0f : Frames(row->fRowEnd);
                if (fEnd <= m_core.fFrame) {
                    return true;
                }
                ++i;
            }
            return false;
        }
        return false;
    }
    // 5.
    if (c >= 0 && c < ACTION_CATEGORY_COUNT && m_core.nActionCat != 8) {
        // The running action's own table row says, per requested category, from when until when it
        // may be interrupted. Category 8 has no such way out and is refused.
        const ActionParam* p = GetActionParam(m_core.nActionCat, m_core.nActionNo);
        return p != nullptr && WindowOpen(p->afOpenFrom[c], p->afOpenUntil[c], m_core.fActionTime);
    }
    return false;
}

bool CCharacter::IsPastAttackRowEnd()
{
    if (m_core.nActionCat != 3 || GetCurAction() == nullptr) {
        return false;
    }
    const bool bEnded = IsMotionEnd(GetBodyRow());
    s32 i = 0;
    // One matching row that has ended is enough. A row without an end of its own lasts until the
    // motion ends or the frame reaches fCurMotionParam[1].
    while (const AtkAttackRow* row = FindAttackRow(false, i, &i)) {
        if (row->fRowEnd >= 0.0f) {
            if (m_core.fFrame >= Frames(row->fRowEnd) || bEnded) {
                return true;
            }
        } else if (bEnded || m_core.fFrame >= m_curMotion.fCurMotionParam[1]) {
            return true;
        }
        ++i;
    }
    return false;
}

f32 CCharacter::GetAttackRowTime()
{
    // Length from the hit start to the row end, for the first matching row only; -1 means that no
    // row matches. With an open row end the end frame of the body motion is used.
    const AtkAttackRow* row = FindAttackRow(true, 0, nullptr);
    if (row == nullptr) {
        return -1.0f;
    }
    if (row->fRowEnd < 0.0f) {
        return GetMotionEndFrame(GetBodyRow()) - Frames(row->fHitStart);
    }
    return Frames(row->fRowEnd) - Frames(row->fHitStart);
}

// ---- condition language

bool CCharacter::TestFlagCond(s32 iCode)
{
    const CharaCore& c = m_core;
    switch (iCode) {
    case 0:
        return true;
    case 1:
        return !IsLastAttack();
    case 2:
        return IsLastAttack();
    // These four codes share one answer here: either charge is done. Code 7 is the exact opposite.
    case 3:
    case 4:
    case 5:
    case 6:
        return c.bChargeDone[0] != 0 || c.bChargeDone[1] != 0;
    case 7:
        return c.bChargeDone[0] == 0 && c.bChargeDone[1] == 0;
    case 8:
        return IsHpFull();
    case 9:
        return GetHpPercent() >= 75.0f;
    case 10:
        return GetHpPercent() < 75.0f;
    case 11:
        return GetHpPercent() < 50.0f;
    case 12:
        return GetHpPercent() < 25.0f;
    case 13:
        return c.fAttackReq[0] > 0.0f || c.fAttackReq[1] > 0.0f;
    case 14:
        return c.bReactFlag != 0;
    case 15: {
        if (m_pPrevComboStep == nullptr) {
            return false;
        }
        const s32 k = m_pPrevComboStep->nCode;
        return k == 2 || k == 3 || (k >= 10 && k <= 15);
    }
    default:
        break;
    }
    if (iCode >= 16 && iCode <= 20) {
        // Thresholds go in tens: code 16 needs a roll of at least 10, code 20 at least 50. Codes
        // 21 to 25 are the counterparts below 10 to below 50, so 16 and 21 split the rolls between
        // them without overlap.
        return c.nAttackRoll >= (iCode - 15) * 10;
    }
    if (iCode >= 21 && iCode <= 25) {
        return c.nAttackRoll < (iCode - 20) * 10;
    }
    return true;
}

bool CCharacter::TestFlagConds(s32 iCode0, s32 iCode1) { return TestFlagCond(iCode0) && TestFlagCond(iCode1); }

namespace {

// 0 wants equal names, 1 wants different ones; other compare codes pass.
bool CompareNameCond(s32 iCompare, u32 uKey, u32 uValue)
{
    if (iCompare == 0) {
        return uKey == uValue;
    }
    if (iCompare == 1) {
        return uKey != uValue;
    }
    return true;
}

// The subject's character: this one (0), the other (1), nobody (2 and others).
CCharacter* Subject(CCharacter* pSelf, s32 iSubject, CCharacter* pOther)
{
    return iSubject == 0 ? pSelf : (iSubject == 1 ? pOther : nullptr);
}

}  // namespace

// A value of 0, from a missing subject or an empty name, passes whatever the comparison. Even a
// "must differ" or "must equal" test therefore cannot fail without a name; the chara and form
// tests below follow the same rule.
bool CCharacter::TestSubNameCond(s32 iSubject, u32 uNameKey, s32 iCompare, CCharacter* pOther)
{
    CCharacter* p = Subject(this, iSubject, pOther);
    const u32 v = p != nullptr ? p->GetSubName() : 0;
    return v == 0 || CompareNameCond(iCompare, uNameKey, v);
}

bool CCharacter::TestCharaNameCond(s32 iSubject, u32 uNameKey, s32 iCompare, CCharacter* pOther)
{
    CCharacter* p = Subject(this, iSubject, pOther);
    const u32 v = p != nullptr ? p->GetCharaName() : 0;
    return v == 0 || CompareNameCond(iCompare, uNameKey, v);
}

bool CCharacter::TestFormNameCond(s32 iSubject, u32 uNameKey, s32 iCompare, CCharacter* pOther)
{
    CCharacter* p = Subject(this, iSubject, pOther);
    const u32 v = p != nullptr ? p->GetWeaponTableWord0() : 0;
    return v == 0 || CompareNameCond(iCompare, uNameKey, v);
}

bool CCharacter::TestNameCond(s32 iKind, s32 iSubject, u32 uNameKey, s32 iCompare, CCharacter* pOther)
{
    switch (iKind) {
    case 0:
        return TestSubNameCond(iSubject, uNameKey, iCompare, pOther);
    case 2:
        return TestCharaNameCond(iSubject, uNameKey, iCompare, pOther);
    case 3:
        return TestFormNameCond(iSubject, uNameKey, iCompare, pOther);
    default:
        return true;
    }
}

// Tests the condition rows that cover iIndex, which attack and input rows supply as nCondKey. All
// covering rows must hold; if none covers the index, the answer is true.
bool CCharacter::TestRowConds(const AtkActionEntry* pAction, s32 iIndex, CCastCharaPart* pOtherPart)
{
    CCharacter* pOther = CharacterOf(pOtherPart);
    if (pAction == nullptr) {
        return true;
    }
    for (const AtkNameCondRow& row : pAction->nameConds) {
        // Both ends are included and a negative nTo is open: nFrom 2 with nTo 4 covers 2, 3 and 4,
        // with nTo -1 everything from 2 up.
        if (row.nFrom > iIndex || (row.nTo >= 0 && row.nTo < iIndex)) {
            continue;
        }
        if (!TestFlagConds(row.nState0, row.nState1)) {
            return false;
        }
        // Kind 4 rows carry only the two flag codes, so the name test is skipped for them.
        if (row.nKind != 4 && !TestNameCond(row.nKind, row.nSubject, row.uNameKey, row.nCompare, pOther)) {
            return false;
        }
    }
    return true;
}

// The same walk as TestRowConds but without the flag codes, so only names decide. A change to the
// range rule has to be made in both.
bool CCharacter::TestRangeConds(const AtkActionEntry* pAction, s32 iIndex, CCharacter* pOther)
{
    if (pAction == nullptr) {
        return true;
    }
    for (const AtkNameCondRow& row : pAction->nameConds) {
        if (row.nFrom > iIndex || (row.nTo >= 0 && row.nTo < iIndex)) {
            continue;
        }
        if (row.nKind != 4 && !TestNameCond(row.nKind, row.nSubject, row.uNameKey, row.nCompare, pOther)) {
            return false;
        }
    }
    return true;
}
