// CCharacter: the per-frame attack steps of the current action (hit-stop
// rows, hit rows launched over their windows, the objects kept on the body,
// shot rows, push rows), the pending attack request, the charge of the two
// attack inputs and the inputs marked outside attacks.
#include <cmath>
#include <cstring>

#include "actor/catkobj.h"
#include "actor/hitstop.h"
#include "chara/ccharacter.h"
#include "chara/motion_event_keys.h"
#include "system/matrix.h"
#include "system/shared_state.h"

namespace {

// GetChargeTime returns this when there is no current action or none of its input rows passes, so
// a caller can tell that case from a row whose charge is 0.
constexpr f32 kCcharacterAttackNoCharge = 99999.0f;

// Combo steps of these kinds take the first attack button.
bool IsFirstButtonStep(const AtkComboStep* pStep)
{
    if (pStep == nullptr) {
        return false;
    }
    const s32 k = pStep->nCode;
    return k == 2 || k == 10 || k == 12 || k == 14;
}

// Turns v as a direction: w goes in as 0 and is 0 again on the result, so adding it to a position
// leaves that position's w alone.
Vector4 TurnByRotation(const Vector4& v, const Vector4& rot)
{
    Matrix44 m;
    MakeRotationMatrixFromVec(&m, rot);
    Vector4 out;
    Mat44TransformNormal(&out, Vector4(v.x, v.y, v.z, 0.0f), m);
    out.w = 0.0f;
    return out;
}

}  // namespace

// ---- per-frame rows

void CCharacter::RunHitStopRows()
{
    const AtkActionEntry* pAction = GetCurAction();
    if (pAction == nullptr) {
        return;
    }
    const f32 fPrev = m_core.fPrevFrame;
    const f32 fCur = m_core.fFrame;
    for (const AtkHitStopRow& row : pAction->hitStopRows) {
        // The condition key of these rows is the third element of anUnused, so that field is in
        // use here despite its name.
        if (!TestRowConds(pAction, row.anUnused[2], nullptr)) {
            continue;
        }
        const f32 fStart = Frames(row.fStart);
        if (fStart >= fPrev && fStart <= fCur) {
            StartHitStop(this, row.fScale, row.fEnd - row.fStart);
        }
    }
}

// Launches the hits whose moment falls inside this step. A row's window is shared out among
// nHitCount hits spaced by fInterval, and each hit lives until its own share ends, corrected for
// motion speed and slowed spans.
void CCharacter::RunHitRows()
{
    const AtkActionEntry* pAction = GetCurAction();
    if (pAction == nullptr) {
        return;
    }
    CharaCore& c = m_core;
    // Category 3 hands on its action number 0 to 5 as the kind, category 8 with number 4 becomes
    // kind 6, and the rest launch as kind 0.
    s32 nKind = 0;
    if (c.nActionCat == 3 && c.nActionNo >= 0 && c.nActionNo <= 5) {
        nKind = c.nActionNo;
    } else if (c.nActionCat == 8 && c.nActionNo == 4) {
        nKind = 6;
    }
    // Category 8 is timed by its action time instead of the motion frame. Both ends must come from
    // the same clock, or the launch test would compare unrelated values.
    const bool bPartner = c.nActionCat == 8;
    const f32 fPrev = bPartner ? c.fPrevActionTime : c.fPrevFrame;
    const f32 fCur = bPartner ? c.fActionTime : c.fFrame;
    const s32 rBody = GetBodyRow();
    const f32 fMotionSpeed = GetMotionSpeed(rBody);
    const f32 fBodyEnd = GetMotionEndFrame(rBody);
    const ActionEventRecord* pEvents = m_curMotion.pCurMotionEvents;
    const s32 nSpeedKeys =
        (pEvents != nullptr && pEvents->uPresent != 0) ? pEvents->GetCount(MOTION_EVENT_SPEED_KEYS) : 0;
    const size_t nRows = pAction->hitRows.size();
    // Slots match hit rows by index. The list grows here but is not cut, which is why
    // FollowRowAttacks takes the smaller of the two sizes.
    if (m_ahRowAttack.size() < nRows) {
        m_ahRowAttack.resize(nRows, nullptr);
    }
    for (size_t i = 0; i < nRows; ++i) {
        const AtkHitRow& row = pAction->hitRows[i];
        if (row.nHitCount <= 0 || !TestRowConds(pAction, row.head.nCondKey, nullptr) ||
            !TestFlagConds(row.head.nState0, row.head.nState1) || FindRowHitShape(row) == nullptr) {
            continue;
        }
        const f32 fStart = Frames(row.fStart);
        // The end frame itself belongs to the window, hence the extra 1. Converted values of 10
        // and 19 give a window from 10 to 20, and with two hits fSub is 5.
        const f32 fEnd = Frames(row.fEnd) + 1.0f;
        if (fStart > fCur || fEnd < fPrev) {
            continue;
        }
        const f32 fSub = (fEnd - fStart) / static_cast<f32>(row.nHitCount);
        for (s32 j = 0; j < row.nHitCount; ++j) {
            const f32 h = fStart + static_cast<f32>(j) * Frames(row.fInterval);
            // A hit exactly on fCur is left to the step that begins at that value, so it is not
            // launched by both.
            if (h < fPrev || h >= fCur) {
                continue;
            }
            // The life runs from now to the end of the hit's share. With h 10, fSub 5 and fCur
            // 10.5, 4.5 frames are left, which a motion speed of 1.5 turns into 3.
            const f32 o = h + fSub;
            f32 t = o - fCur;
            if (fMotionSpeed >= 0.01f) {
                t /= fMotionSpeed;
            }
            // Slowed spans inside the sub-window change its life.
            auto slow = [&](f32 fKeyStart, f32 fKeyEnd, f32 fKeySpeed) {
                // Clips the span to what is left of the share, then replaces its length by the
                // time it takes at the key's speed. At motion speed 1, a span of 4 at speed 0.5
                // takes 8, so t grows by 4; at speed 2 it takes 2, so t shrinks by 2.
                const f32 a = fKeyStart > fCur ? fKeyStart : fCur;
                const f32 b = fKeyEnd < o ? fKeyEnd : o;
                const f32 fSpan = b - a;
                if (b < fCur || fSpan <= 0.01f || fKeySpeed <= 0.01f || fMotionSpeed <= 0.01f) {
                    return;
                }
                t -= fSpan - fSpan / (fKeySpeed / fMotionSpeed);
            };
            for (s32 k = 0; k < nSpeedKeys; ++k) {
                MotionSpeedKey key{};
                const u8* p = pEvents->GetRecord(MOTION_EVENT_SPEED_KEYS, k);
                if (p == nullptr) {
                    continue;
                }
                std::memcpy(&key, p, sizeof(key));
                if (!TestRangeConds(pEvents, key.nCond, nullptr)) {
                    continue;
                }
                // An end of 0 or less means that the span lasts until the end frame of the body
                // motion; the speed rows below follow the same rule.
                slow(Frames(key.fStart), key.fEnd <= 0.0f ? fBodyEnd : Frames(key.fEnd), key.fSpeed);
            }
            for (const AtkSpeedRow& ev : pAction->speedRows) {
                if (TestRowConds(pAction, ev.head.nCondKey, nullptr) &&
                    TestFlagConds(ev.head.nState0, ev.head.nState1)) {
                    slow(Frames(ev.fStart), ev.fEnd <= 0.0f ? fBodyEnd : Frames(ev.fEnd), ev.fFactor);
                }
            }
            // A life of at least 1 keeps a hit from ending at once when little of its share is
            // left. The hits of one row all pass the same slot.
            LaunchActionAttack(nKind, static_cast<s32>(i), t > 1.0f ? t : 1.0f, -1, &m_ahRowAttack[i]);
        }
    }
}

// Moves the objects held in the row slots along with the character. The flag conditions tested at
// launch are not tested again here, so a change of flags alone does not stop an object from
// following.
void CCharacter::FollowRowAttacks()
{
    const AtkActionEntry* pAction = GetCurAction();
    if (pAction == nullptr) {
        return;
    }
    const size_t nRows = pAction->hitRows.size() < m_ahRowAttack.size() ? pAction->hitRows.size()
                                                                        : m_ahRowAttack.size();
    for (size_t i = 0; i < nRows; ++i) {
        const AtkHitRow& row = pAction->hitRows[i];
        if (!TestRowConds(pAction, row.head.nCondKey, nullptr)) {
            continue;
        }
        const AtkHitShape* pShape = FindRowHitShape(row);
        if (pShape == nullptr) {
            continue;
        }
        // A reference, so that a dead object can be cleared from the slot itself and is not asked
        // again in the next step.
        CAtkObj*& pObj = m_ahRowAttack[i];
        if (pObj == nullptr || !pObj->IsAlive()) {
            pObj = nullptr;
            continue;
        }
        Vector4 pos;
        // Without a node the object sits at the character's position raised by the scaled height.
        // Otherwise the body is searched first and then the weapon rows in order, and the first
        // match wins.
        if (pShape->nSource == -1 || pShape->uNodeKey == 0) {
            pos = *GetPosition();
            pos.y += GetScaledHeight();
        } else {
            s32 r = GetBodyRow();
            s32 iNode = r >= 0 ? FindNodeById(r, pShape->uNodeKey) : -1;
            for (s32 n = 0; iNode < 0 && n < GetWeaponCount(); ++n) {
                r = GetWeaponRow(n);
                iNode = r >= 0 ? FindNodeById(r, pShape->uNodeKey) : -1;
            }
            // With the node on none of these rows, the object stays where it was for this step.
            if (iNode < 0) {
                continue;
            }
            Matrix44 m;
            GetNodeMatrix(&m, r, iNode);
            Mat44GetTranslation(&pos, m);
        }
        // The offset is stored relative to the character and turns with its rotation. Shapes of
        // kind 2 take none.
        if (pShape->nKind != 2) {
            const Vector4 offset(pShape->afOffset[0], pShape->afOffset[1], pShape->afOffset[2], 0.0f);
            pos = pos.Add(TurnByRotation(offset, *GetRotation()));
        }
        pos.w = 0.0f;
        pObj->SetRotation(*GetRotation());
        pObj->Relocate(pos);
    }
}

void CCharacter::RunShotRows()
{
    const AtkActionEntry* pAction = GetCurAction();
    if (pAction == nullptr) {
        return;
    }
    for (size_t i = 0; i < pAction->shotRows.size(); ++i) {
        const AtkShotRow& row = pAction->shotRows[i];
        if (!TestRowConds(pAction, row.head.nCondKey, nullptr) || !TestFlagConds(row.head.nState0, row.head.nState1)) {
            continue;
        }
        if (row.nPatternFirst < 0 || row.nPatternLast < 0) {
            continue;
        }
        if (IsInRange(m_core.fPrevFrame, m_core.fFrame, Frames(row.fFire))) {
            LaunchActionShot(static_cast<s32>(i), -1);
        }
    }
}

void CCharacter::RunPushRows()
{
    const AtkActionEntry* pAction = GetCurAction();
    if (pAction == nullptr) {
        return;
    }
    for (const AtkPushRow& row : pAction->pushRows) {
        if (!TestRowConds(pAction, row.head.nCondKey, nullptr) || !TestFlagConds(row.head.nState0, row.head.nState1)) {
            continue;
        }
        if (IsInRange(m_core.fPrevFrame, m_core.fFrame, Frames(row.fFrame))) {
            const Vector4 push(row.afPush[0], row.afPush[1], row.afPush[2], 0.0f);
            SetPushVelocity(TurnByRotation(push, *GetRotation()), row.fKeep);
        }
    }
}

// Runs one step of the action's rows. Following comes after the hit rows, so an object whose slot
// was filled in this step is also placed in this step.
void CCharacter::EndRunningAttack()
{
    RunHitStopRows();
    RunHitRows();
    FollowRowAttacks();
    RunShotRows();
    RunPushRows();
}

void CCharacter::StopAttackAttachments()
{
    for (CAtkObj*& pObj : m_ahRowAttack) {
        if (pObj != nullptr && pObj->IsAlive()) {
            pObj->SetAlive(0);
        }
        pObj = nullptr;
    }
}

// ---- requests and charge

bool CCharacter::TakeAttackRequest(s32 iKind)
{
    CharaCore& c = m_core;
    if (c.nReqAttackType == -1 && c.nReqAttackType2 == -1) {
        return false;
    }
    // During category 3 a request has to wait for IsPastAttackRowEnd. It is not cleared here, so a
    // later call can still take it.
    if (c.nActionCat == 3 && !IsPastAttackRowEnd()) {
        return false;
    }
    const bool bFlag = iKind != 0;
    // The second request type goes first; the other one is tried if it is unset or not accepted.
    if (c.nReqAttackType2 != -1 && SelectActionByRequest(c.nReqAttackType2, bFlag)) {
        return true;
    }
    return c.nReqAttackType != -1 && SelectActionByRequest(c.nReqAttackType, bFlag);
}

// Adds up how long both inputs are held, marks a charge as done once it passes the threshold, and
// then applies the action's switch and snap events.
void CCharacter::UpdateCharge()
{
    CharaCore& c = m_core;
    for (s32 p = 0; p < 2; ++p) {
        // A negative value means the input is not held. The done mark outlives a release during
        // category 3, so holding again in the same attack does not request the charged attack
        // twice.
        if (c.fAttackReq[p] < 0.0f) {
            c.bInputHeld[p] = 0;
            c.fChargeTime[p] = 0.0f;
            if (c.nActionCat != 3) {
                c.bChargeDone[p] = 0;
            }
            continue;
        }
        c.fChargeTime[p] += c.fAttackReq[p];
        // The threshold must be exceeded: with a threshold of 30 and 1 added per step, the mark is
        // set on step 31. A charge completed outside category 3 is marked without requesting an
        // attack.
        if (c.bChargeDone[p] == 0 && c.fChargeTime[p] > c.fChargeThreshold) {
            c.bChargeDone[p] = 1;
            if (c.nActionCat == 3) {
                RequestAttack(p == 0 ? 12 : 13);
            }
        }
    }
    if (c.fCarryTime > 0.0f) {
        c.fCarryTime -= m_fOwnStep;
        if (c.fCarryTime < 0.0f) {
            c.fCarryTime = 0.0f;
        }
    }
    // The switch event's charge selector and scale (the scale is its
    // integer word), and the snap event.
    s32 nSelector = 0;
    f32 fScale = 1.0f;
    const AtkActionEntry* pAction = GetCurAction();
    if (pAction != nullptr && !pAction->frameEvents.empty()) {
        s32 nWord = 0;
        if (GetActionSwitchEvent(&nSelector, &nWord)) {
            fScale = static_cast<f32>(nWord);
        }
        Vector4 point, vector;
        if (ApplyActionSnapEvent(&point, &vector)) {
            SetPosition(point);
            MoveTo(point.Add(vector));
        }
    }
    // Runs on each update, also without an action, so the scale returns to 1 once no switch event
    // supplies one.
    SetChargeScale(nSelector, fScale);
}

namespace {

// The attack input (0 or 1) of an input row; -1 for kinds that name none.
s32 InputOfRow(const AtkInputRow& row, const AtkComboStep* pStep)
{
    switch (row.nInputKind) {
    case 2:
        return 0;
    case 3:
        return 1;
    case 4:
        // Kind 4 leaves the choice to the combo step; without a step it is input 1.
        return IsFirstButtonStep(pStep) ? 0 : 1;
    default:
        return -1;
    }
}

}  // namespace

f32 CCharacter::GetChargeTime()
{
    const AtkActionEntry* pAction = GetCurAction();
    if (pAction == nullptr) {
        return kCcharacterAttackNoCharge;
    }
    // The first row that passes its conditions decides; later rows are not looked at.
    for (const AtkInputRow& row : pAction->inputRows) {
        if (TestRowConds(pAction, row.head.nCondKey, nullptr) && TestFlagConds(row.head.nState0, row.head.nState1)) {
            return row.fCharge;
        }
    }
    return kCcharacterAttackNoCharge;
}

// Gives the frame to jump to when a held input has finished charging, or -1 for no jump. The first
// row that passes decides, even when its answer is -1.
f32 CCharacter::GetChargeJumpFrame(f32 fStep)
{
    (void)fStep;
    const AtkActionEntry* pAction = GetCurAction();
    if (pAction == nullptr) {
        return -1.0f;
    }
    CharaCore& c = m_core;
    for (const AtkInputRow& row : pAction->inputRows) {
        if (!TestRowConds(pAction, row.head.nCondKey, nullptr) || !TestFlagConds(row.head.nState0, row.head.nState1)) {
            continue;
        }
        s32 g = InputOfRow(row, GetCurComboStep());
        g = g < 0 ? 0 : g;
        bool bHeld = c.fChargeTime[g] >= 0.1f || c.fAttackReq[g] > 0.1f;
        // A press too fresh to show in the charge time counts as held if the window starts around
        // this step.
        if (!bHeld && TestRequest(g == 0 ? CHARA_REQ_BUTTON0 : CHARA_REQ_BUTTON1)) {
            bool bStarts = false;
            if (IsInChargeWindow(&bStarts)) {
                bHeld = bStarts;
            }
        }
        if (bHeld && c.bChargeDone[g] != 0) {
            return row.nNoJump != 0 ? -1.0f : Frames(row.fEnd);
        }
        return -1.0f;
    }
    return -1.0f;
}

// Tells whether an input window is open now, will be open after the next step, or was passed over
// within this one. pbStarts reports whether the matching row's window starts between the previous
// and the next frame.
bool CCharacter::IsInChargeWindow(bool* pbStarts)
{
    if (pbStarts != nullptr) {
        *pbStarts = false;
    }
    const AtkActionEntry* pAction = GetCurAction();
    if (pAction == nullptr) {
        return false;
    }
    const f32 fPrev = m_core.fPrevFrame;
    const f32 fCur = m_core.fFrame;
    const f32 fNext = fCur + m_fOwnStep;
    for (const AtkInputRow& row : pAction->inputRows) {
        if (!TestRowConds(pAction, row.head.nCondKey, nullptr) || !TestFlagConds(row.head.nState0, row.head.nState1)) {
            continue;
        }
        const f32 s = Frames(row.fStart);
        // A negative end leaves the window open without limit.
        const bool bOpen = row.fEnd < 0.0f;
        const f32 e = Frames(row.fEnd);
        if (pbStarts != nullptr) {
            *pbStarts = s >= fPrev && s <= fNext;
        }
        const bool bNow = s <= fCur && (bOpen || fCur <= e + 1.0f);
        const bool bNext = s <= fNext && (bOpen || fNext <= e + 1.0f);
        // Catches a window shorter than the step. With a window of 10 to 12, a previous frame of
        // 9, a current one of 14 and a step of 5, both tests above fail but this one holds.
        const bool bBetween = !bOpen && s >= fPrev && e <= fCur;
        if (bNow || bNext || bBetween) {
            return true;
        }
    }
    // Rows that did not match may have set this, so it is cleared again.
    if (pbStarts != nullptr) {
        *pbStarts = false;
    }
    return false;
}

f32 CCharacter::GetChargeLevelValue(s32 iInput)
{
    const AtkActionEntry* pAction = GetCurAction();
    if (pAction == nullptr) {
        return 0.0f;
    }
    // Unlike GetChargeTime, this searches on until a passing row belongs to the input asked for.
    for (const AtkInputRow& row : pAction->inputRows) {
        if (TestRowConds(pAction, row.head.nCondKey, nullptr) && TestFlagConds(row.head.nState0, row.head.nState1) &&
            InputOfRow(row, GetCurComboStep()) == iInput) {
            return static_cast<f32>(row.nLevel);
        }
    }
    return 0.0f;
}

void CCharacter::InitInputAccept()
{
    if (m_pComboTable == nullptr) {
        return;
    }
    CharaCore& c = m_core;
    c.bInputAccept[0] = 0;
    c.bInputAccept[1] = 0;
    // At each step index a 14 in either list marks input 0 and, failing that, a 15 marks input 1.
    // Without a combo table the marks keep their old values.
    for (s32 s = 0; s < COMBO_STEP_COUNT; ++s) {
        const s32 a = m_pComboTable->aaaSteps[0][0][s].nCode;
        const s32 b = m_pComboTable->aaaSteps[1][0][s].nCode;
        if (a == 14 || b == 14) {
            c.bInputAccept[0] = 1;
        } else if (a == 15 || b == 15) {
            c.bInputAccept[1] = 1;
        }
    }
}
