// CCharacter::UpdateAction: the per-frame state machine of the action
// categories. Transitions on a motion's end use the end state stored by
// the previous run, so they happen in the frame after the motion ended.
// Every change goes through SetAction.
#include <cmath>
#include <initializer_list>

#include "actor/hitstop.h"
#include "chara/ccharacter.h"
#include "chara/chara_links.h"
#include "sound/game_sound.h"
#include "sound/se_slots.h"
#include "sound/sound_bank.h"
#include "system/cvsync.h"
#include "system/matrix.h"
#include "system/name_hash.h"

namespace {

// Advances a character's action one step per frame. UpdateAction reads the current category and
// number, then weighs motion end, action mode, velocity and requests. A change of number within
// the category is left in nNext and applied at the bottom, while a change of category is requested
// on the spot. Damage, death and the partner attack have their own helpers, which hand a follow-up
// number back through pnNext and leave it at -1 when they changed category themselves. In the
// partner attack the leading character also drives the other one, so both advance through the same
// numbers together.
constexpr f32 kFallDelay = 5.0f;
constexpr s32 kPartnerEffect = 28;
constexpr s32 kPartnerPairEffect = 77;
constexpr s32 kPartnerCue = 150;
constexpr f32 kPartnerHitStop = 150.0f;
// A hide time too long to run out during the attack; number 4 of the partner attack ends it by
// setting 0.
constexpr f32 kHiddenUntilCleared = 99999.0f;
// Seconds a fallen enemy lies before it leaves (a dead character takes hits
// for as long).
constexpr f32 kDeathEndDelay = 3.0f;

// The partner's place beside the leader: (-200, 0, 0) turned by the
// leader's heading.
Vector4 SidePoint(CCharacter* pLeader)
{
    // With a heading of 0 the rotation is the identity, so a leader at (500, 0, 100) gives (300,
    // 0, 100). Only the y rotation is used, so pitch and roll do not move the point.
    Matrix44 m;
    Mat44RotationY(&m, pLeader->GetRotation()->y);
    Vector4 d;
    Mat44TransformNormal(&d, Vector4(-200.0f, 0.0f, 0.0f, 0.0f), m);
    Vector4 p = pLeader->GetPosition()->Add(d);
    p.w = 0.0f;
    return p;
}

void PlayPartnerCue()
{
    // The bank is looked up by name on each call; a negative index means it was not found, and the
    // cue is then skipped.
    const s32 nBank = FindSoundBank(GetActSeBankName());
    if (nBank >= 0) {
        RequestSe(MakeSoundCueId(nBank, kPartnerCue), 2, nullptr, nullptr);
    }
}

bool IsAny(s32 n, std::initializer_list<s32> list)
{
    for (s32 v : list) {
        if (v == n) {
            return true;
        }
    }
    return false;
}

}  // namespace

// A character without a current motion counts as ended, so an action that has no motion still
// moves on instead of waiting forever.
bool CCharacter::IsActionMotionEnd()
{
    return m_curMotion.pCurMotion == nullptr || IsMotionEnd(GetBodyRow());
}

void CCharacter::UpdateAction()
{
    CharaCore& c = m_core;
    // The stored flag must be read before the next line overwrites it; swapped, the transitions
    // would act on this frame's end state.
    const bool bEnd = c.bMotionEndSeen != 0;
    c.bMotionEndSeen = IsActionMotionEnd() ? 1 : 0;
    const s32 nCat = c.nActionCat;
    const s32 nNo = c.nActionNo;
    // -1 means no change of number. The category written at the bottom is nCat, the one read at
    // entry, not the one a request may have set since.
    s32 nNext = -1;
    auto request = [&](s32 iCat, s32 iNo) { SetAction(iCat, iNo, nullptr, -1, false); };
    const bool bMove = TestRequest(CHARA_REQ_MOVE);
    // Death check of categories 0..3.
    auto death = [&]() {
        // An event-driven character at zero life is not sent to category 7 from here.
        if (IsDead() && !IsEventDriven()) {
            request(7, 0);
            return true;
        }
        return false;
    };
    // Fall check of categories 0..2.
    auto fall = [&]() {
        // The delay keeps a brief spell in mode 2 from starting a fall, and a character still
        // being knocked along is left to that movement.
        if (c.nActionMode == 2 && c.fActionModeTime > kFallDelay && Vec3IsZero(c.vKnockVel)) {
            request(4, 3);
        }
    };

    switch (nCat) {
    case 0:
        if (death()) {
            return;
        }
        fall();
        break;
    case 1:
        if (death()) {
            return;
        }
        if (!bMove) {
            request(0, 0);
        }
        fall();
        c.fWalkScale2 = 1.0f;
        break;
    case 2:
        if (death()) {
            return;
        }
        if (nNo == 0) {
            // At a frame unit of 1.0 the ramp climbs from 0 to 1 in about ten frames.
            c.fDashRamp += 0.1f * GetScaledFrameUnit();
            if (!bMove) {
                // A start motion that does not loop is waited out. A looping one is replaced once
                // the ramp is full.
                request(0, 0);
            } else if (m_curMotion.bCurMotionLoop == 0 ? bEnd : c.fDashRamp >= 1.0f) {
                nNext = 1;
            }
            if (c.fDashRamp > 1.0f) {
                c.fDashRamp = 1.0f;
            }
        } else if (nNo == 1) {
            if (!bMove) {
                nNext = 2;
            }
            // The squared cosine slows the dash while it turns: facing the target heading gives 1,
            // 60 degrees off gives 0.25 and 90 degrees off gives 0.
            const f32 d = std::cos(GetRotation()->y - c.vTargetRot.y);
            c.fWalkScale = d * d;
        } else if (nNo == 2 && bEnd) {
            request(0, 0);
        }
        fall();
        c.fWalkScale2 = 1.0f;
        break;
    case 3: {
        if (death()) {
            return;
        }
        if (c.nActionMode == 1) {
            SelectActionByRequest(3, false);
        }
        // The number is read again from the core here, because the selection above may have
        // started another action since nNo was taken.
        if ((c.nActionNo == 2 || c.nActionNo == 3) && FindActionEvent(2, nullptr, nullptr, true, 0, false, 0, false)) {
            DropCarrier();
        }
        RunHitStopRows();
        RunHitRows();
        FollowRowAttacks();
        RunShotRows();
        RunPushRows();
        TakeAttackRequest(0);
        if (c.bLockOn == 0 || c.pLockOnTarget == nullptr) {
            FaceNearestTarget();
        }
        // The flag is written on each run, so it comes back as soon as event 1 no longer matches.
        if (FindActionEvent(1, nullptr, nullptr, true, 0, false, 0, false)) {
            ClearFlag(CAST_FLAG_BODY_HIT);
        } else {
            SetFlag(CAST_FLAG_BODY_HIT);
        }
        // Once deactivated the character gets no further transition in this frame, hence the
        // return.
        if (FindActionEvent(5, nullptr, nullptr, true, 0, false, 0, false)) {
            Deactivate(false);
            return;
        }
        // The second charge is tried only when the first was not ready or its attack was refused.
        const bool bCharged = (c.bChargeDone[0] != 0 && RequestAttack(12)) ||
                              (c.bChargeDone[1] != 0 && RequestAttack(13));
        // If a charged attack started or a call above left category 3, the end handling below must
        // not run: bEnd still describes the previous action.
        if (bCharged || c.nActionCat != 3) {
            break;
        }
        if (!bEnd) {
            // Number 2 in mode 1 may return to standing before its motion ends, once its rows are
            // past and no further attack of the chain follows.
            if (c.nActionNo == 2 && IsPastAttackRowEnd() && c.nActionMode == 1 && !IsLastAttack()) {
                request(0, 0);
            }
        } else if (!TakeAttackRequest(0) && !SelectActionByRequest(2, false)) {
            if (c.nActionMode == 1) {
                request(0, 0);
            } else if (c.nActionMode == 2) {
                request(4, 3);
            }
        }
        break;
    }
    case 4:
        // Two chains share this category: 0, 1, 2, 3, 4 and 5, 6, 7. Both close with a number that
        // brakes and then returns to standing.
        switch (nNo) {
        case 0:
            nNext = bEnd ? 1 : -1;
            break;
        case 1:
            // The rise is over once the upward speed drops below 10, even if its motion still
            // plays.
            nNext = (c.vVelocity.y < 10.0f || bEnd) ? 2 : -1;
            break;
        case 2:
        case 5:
            if (bEnd) {
                nNext = nNo + 1;
            }
            // Checked after the motion end so that it wins: number 2 goes to 4 instead of 3, and
            // number 5 to 7 instead of 6.
            if (c.nActionMode == 1) {
                nNext = nNo + 2;
            }
            break;
        case 3:
            nNext = c.nActionMode == 1 ? 4 : -1;
            break;
        case 6:
            if (c.nActionMode == 1) {
                c.vVelocity = Vector4();
                nNext = 7;
            }
            break;
        case 4:
        case 7:
            // Horizontal speed shrinks by a fifth on each run: 10 becomes 8, then 6.4.
            c.vVelocity.x *= 0.8f;
            c.vVelocity.z *= 0.8f;
            if (bEnd) {
                request(0, 0);
            }
            break;
        default:
            break;
        }
        break;
    case 5:
        if (bEnd) {
            request(4, 3);
        }
        break;
    case 6:
        if (UpdateDamageAction(bEnd, &nNext)) {
            return;
        }
        break;
    case 7:
        UpdateDeathAction(bEnd, &nNext);
        break;
    case 8:
        UpdatePartnerAttack(bEnd, &nNext);
        break;
    default:
        break;
    }
    if (nNext >= 0) {
        request(nCat, nNext);
    }
}

// Walks a hit reaction along its chain of numbers. One chain runs 10, 11, 12, 13 and then
// standing: 10 ends with its motion, 11 waits for mode 1, and 12 and 13 end with their motions.
// Returns true only when it has started the death action; pnNext is then left untouched and the
// caller must stop.
bool CCharacter::UpdateDamageAction(bool bEnd, s32* pnNext)
{
    CharaCore& c = m_core;
    const s32 n = c.nActionNo;
    if (IsDead()) {
        // Lying means mode 1 with a knock speed below 0.1, since the compared value is the squared
        // length.
        const bool bLying = c.nActionMode == 1 && Vec4LengthSq3(c.vKnockVel) < 0.01f;
        const bool bDownEnd = IsAny(n, {17, 22, 26, 31, 34});
        // A dead character first plays its reaction up to one of these numbers, so a killing hit
        // in mid-air still carries it down before category 7 begins.
        if ((bDownEnd && (bEnd || bLying)) || (n == 12 && bLying) || n == 36 || n == 39) {
            SetAction(7, 0, nullptr, -1, false);
            return true;
        }
    }
    s32 nNext = -1;
    if ((n >= 2 && n <= 9) || IsAny(n, {13, 37, 40})) {
        if (bEnd) {
            SetAction(0, 0, nullptr, -1, false);
        }
    } else if (IsAny(n, {10, 12, 14, 15, 18, 20, 23, 24, 27, 29, 32, 35, 38})) {
        if (!bEnd) {
            if (c.nActionMode == 1) {
                // The speed is worked out from the motion's own parameter and not from
                // fMotionSpeed, so repeating this each frame does not compound: a parameter of 1.0
                // stays at 2.5.
                const f32 fSpeed = m_curMotion.pCurMotion != nullptr ? m_curMotion.fCurMotionParam[2] : 1.0f;
                c.fMotionSpeed = fSpeed * 2.5f;
            }
        } else {
            nNext = n + 1;
        }
    } else if (IsAny(n, {11, 16, 21, 25, 30, 33})) {
        if (c.nActionMode == 1) {
            nNext = n + 1;
        }
    } else if (IsAny(n, {17, 22, 26, 31, 34})) {
        if (bEnd) {
            SetAction(0, 0, nullptr, -1, false);
            PlayActionVoice(5, 21);
        }
    } else if (n == 19 || n == 28) {
        if (c.vVelocity.y < 10.0f) {
            nNext = n + 1;
        }
    } else if (n == 36 || n == 39) {
        // These two numbers last a single run and pass straight on to 37 and 40.
        nNext = n + 1;
    } else if (n == 42) {
        if (bEnd && c.nActionMode == 1) {
            SetAction(0, 0, nullptr, -1, false);
            PlayActionVoice(5, 21);
        }
    } else if (n == 43) {
        if (c.nActionMode == 1) {
            SetAction(0, 0, nullptr, -1, false);
            PlayActionVoice(5, 21);
        }
    } else if (n == 44) {
        if (c.nActionMode == 1) {
            nNext = n + 1;
        }
    } else if (n == 45 || n == 46) {
        if (bEnd) {
            nNext = n + 1;
        }
    }
    // A follow-up without a motion ends the reaction in standing.
    if (nNext >= 0 && !HasActionMotion(6, nNext)) {
        SetAction(0, 0, nullptr, -1, false);
        nNext = -1;
    }
    *pnNext = nNext;
    return false;
}

// Number 0 is the fall, 1 the lying and 2 the removal; 3 leads into 4, and 4 and 5 remove the
// character when their motion ends. A missing motion counts as finished.
void CCharacter::UpdateDeathAction(bool bEnd, s32* pnNext)
{
    switch (m_core.nActionNo) {
    case 0:
        if (bEnd || !HasActionMotion(7, 0)) {
            *pnNext = 1;
        }
        break;
    case 1:
        // An enemy ends its fall through the death-end request, which also
        // starts its body fade; number 2 then lets it vanish. Its lying
        // motion loops, so while it plays the enemy leaves once it has been
        // dead as long as a dead character stays hittable.
        if (!bEnd && HasActionMotion(7, 1)) {
            // A character revived while lying stands up again, and its fade is cleared so that it
            // does not stay faded.
            if (!IsDead()) {
                SetAction(0, 0, nullptr, -1, false);
                // The dead time is compared in frames: at a rate of 60 the limit is 180.
                ClearFade();
            } else if (GetKind() == CAST_KIND_ENEMY && m_core.fDeadTime > kDeathEndDelay * GetFrameRateF()) {
                RequestDeathEnd();
            }
        } else if (GetKind() != CAST_KIND_ENEMY) {
            *pnNext = 2;
        } else {
            RequestDeathEnd();
        }
        break;
    case 2:
        // An enemy stays until its fade is done; other kinds are removed on the first run.
        if (GetKind() != CAST_KIND_ENEMY || IsFadeDone()) {
            Deactivate(false);
        }
        break;
    case 3:
        *pnNext = 4;
        break;
    case 4:
    case 5:
        if (bEnd) {
            Deactivate(false);
        }
        break;
    default:
        break;
    }
}

// Runs for both characters of the attack. The leader, the one for which IsCameraPlayer holds, goes
// through 0, 2, 3, 4 and 5 and sets the partner's number at each step; the partner enters at 1 and
// decides only its own return from 5. Number 0 sets up focus, hit stop and places, 2 and 3 play
// the opening, 4 deals the hits and 5 closes.
void CCharacter::UpdatePartnerAttack(bool bEnd, s32* pnNext)
{
    CharaCore& c = m_core;
    CCharaCameraLinks& camera = CharaCameraLink().Get();
    const u32 uIdo = CalcNameHash("ido");
    if (!IsCameraPlayer()) {
        // The partner's own part: the end of the sequence.
        if (c.nActionNo == 5 && bEnd) {
            PlayCastEffect(kPartnerEffect, GetBodyRow(), uIdo);
            PlayPartnerCue();
            if (c.pCameraMgr != nullptr) {
                camera.SetFollowCast(c.pCameraMgr, nullptr);
            }
            SetAction(0, 0, nullptr, -1, false);
            SetPushable(true);
        }
        return;
    }
    CCharacter* pPartner = GetPartnerChara();
    switch (c.nActionNo) {
    case 0:
        // The focus doubles as the mark that the setup was done, so later frames in number 0 skip
        // it.
        if (!IsFieldFocus()) {
            StartFieldFocus();
            StartHitStop(this, 0.0f, kPartnerHitStop);
            AddHitStopExempt(pPartner);
            PlayActionVoice(11, 25);
            c.pGuardedBy = nullptr;
            // A partner already in category 8 is left as it is, so its part is not restarted.
            if (pPartner != nullptr && pPartner->GetActionCat() != 8) {
                pPartner->ClearStateOnly();
                pPartner->SetPosition(*GetPosition());
                pPartner->SetRotation(*GetRotation());
                pPartner->SetPosition(SidePoint(this));
                pPartner->SetBrainWait(9000.0f);
                pPartner->SetHideTime(30.0f);
                pPartner->PlayCastEffect(kPartnerEffect, pPartner->GetBodyRow(), uIdo);
                PlayPartnerCue();
                SetPushable(false);
                pPartner->SetPushable(false);
                pPartner->SetAction(8, 1, nullptr, -1, false);
                ClearMotionVectors();
                pPartner->ClearMotionVectors();
                if (c.pCameraMgr != nullptr) {
                    camera.SetFollowCast(c.pCameraMgr, pPartner);
                }
            }
        }
        // Both conditions must hold: a short voice still leaves 45 units of action time, and a
        // long one is heard out.
        if (c.fActionTime > 45.0f && !IsVoicePlaying()) {
            *pnNext = 2;
            if (pPartner != nullptr) {
                pPartner->SetAction(8, 2, nullptr, -1, false);
                pPartner->PlayActionVoice(11, 25);
            }
        }
        break;
    case 2:
        // The leader's end comes from the stored flag and the partner's is asked for directly;
        // number 3 starts only when both have finished.
        if (IsFieldFocus() && bEnd && pPartner != nullptr && pPartner->IsMotionEnd(pPartner->GetBodyRow())) {
            *pnNext = 3;
            pPartner->SetAction(8, 3, nullptr, -1, false);
        }
        break;
    case 3:
        if (!bEnd) {
            break;
        }
        SetHideTime(kHiddenUntilCleared);
        *pnNext = 4;
        if (pPartner != nullptr) {
            pPartner->SetHideTime(kHiddenUntilCleared);
            pPartner->SetAction(8, 4, nullptr, -1, false);
            pPartner->SetPosition(SidePoint(this));
        }
        // Makes entry 0 of the combo data the leader's current action, the source of the attack
        // rows that number 4 looks through.
        if (const CAtkData* pData = static_cast<const CAtkData*>(GetPartnerComboData())) {
            SetCurAction(pData->GetEntry(0));
        }
        {
            // Without a partner the leader's own position is averaged with itself, which puts the
            // effect on the leader. With the partner 200 to the side it lies 100 from each.
            const Vector4 other = pPartner != nullptr ? *pPartner->GetPosition() : *GetPosition();
            Vector4 mid = GetPosition()->Add(other).Scale(0.5f);
            mid.w = 0.0f;
            PlayEffectAt(kPartnerPairEffect, mid, GetRotation(), nullptr, 0, 0);
        }
        ClearMotionVectors();
        if (pPartner != nullptr) {
            pPartner->ClearMotionVectors();
        }
        // Ends the hit stop started in number 0, before the hits of number 4 run.
        EndHitStop();
        break;
    case 4: {
        RunHitStopRows();
        RunHitRows();
        FollowRowAttacks();
        // Taken once per run, so the partner is held at the same point that MoveTo gets at the
        // close.
        const Vector4 side = SidePoint(this);
        if (pPartner != nullptr) {
            pPartner->SetPosition(side);
        }
        if (c.pCameraMgr != nullptr) {
            camera.SetOverrideOffset(c.pCameraMgr, Vector4(0.0f, 0.0f, -750.0f, 0.0f), 2.0f, 2.0f);
        }
        // The attack lasts until the latest row end has passed. Without a current action, or with
        // no rows, it closes on the first run.
        bool bRowLeft = false;
        if (const AtkActionEntry* pAction = GetCurAction()) {
            for (const AtkAttackRow& row : pAction->attackRows) {
                if (Frames(row.fRowEnd) > c.fActionTime) {
                    bRowLeft = true;
                }
            }
        }
        if (bRowLeft) {
            break;
        }
        SetHideTime(0.0f);
        *pnNext = 5;
        if (pPartner != nullptr) {
            pPartner->SetHideTime(0.0f);
            pPartner->SetAction(8, 5, nullptr, -1, false);
            pPartner->MoveTo(side);
        }
        // The setup in number 0 cleared pGuardedBy, so a guard found here was recorded during this
        // attack.
        if (CCharacter* pGuard = c.pGuardedBy != nullptr ? CharacterOf(c.pGuardedBy->AsCharacter()) : nullptr) {
            pGuard->BreakGuard();
        }
        break;
    }
    case 5:
        // Gives back the pushing that number 0 switched off; the partner does the same for itself
        // above.
        if (bEnd) {
            SetAction(0, 0, nullptr, -1, false);
            SetPushable(true);
        }
        break;
    default:
        break;
    }
}
