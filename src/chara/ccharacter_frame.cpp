// The character's frame: the own step, the ordered per-frame slots, the
// knock-back decay, the displacement, the interpolation mode, the previous
// frame rule, and the calc-side steps.
#include <cmath>
#include <cstring>

#include "actor/hitstop.h"
#include "chara/ccharacter.h"
#include "chara/chara_links.h"
#include "graphics/ccamera.h"
#include "graphics/kmd/cmodelinst.h"
#include "system/cvsync.h"

namespace {

// Written by the camera player's update, read by every other character's;
// all updates run on the task update thread.
s32 s_nSharedInterpMode = 0;

// The frame, hit and motion code ask for cameras through this one link, whose target
// SetCharaCameraLinks sets.
CLink<CCharaCameraLinks> s_cameraLink("CharaCamera");

// Leaves out w and takes no root, so the limits it is compared with are squares: 0.01 stands for a
// speed of 0.1, 100 for 10 and 1225 for 35.
f32 LengthSq3(const Vector4& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }

// A stored half-frame bound as a frame; negative means open.
f32 HalfFrameBound(f32 f) { return f < 0.0f ? CHARA_OPEN_FRAME : f * 2.0f; }

// The spawn serial of a carrier (0 for a cast that is no character).
s32 CarrierSerial(CCast* pCarrier)
{
    CCharacter* p = ToCharacter(pCarrier);
    return p != nullptr ? p->Core().nSerial : 0;
}

}  // namespace

CLink<CCharaCameraLinks>& CharaCameraLink() { return s_cameraLink; }
void SetCharaCameraLinks(CCharaCameraLinks* pLinks) { s_cameraLink.Set(pLinks); }

s32 CCharacter::GetSharedInterpMode() { return s_nSharedInterpMode; }
void CCharacter::SetSharedInterpMode(s32 n) { s_nSharedInterpMode = n; }

// The manager is tested first, so the link is not asked about a character that has none.
bool CCharacter::IsCameraPlayer()
{
    return m_core.pCameraMgr != nullptr && CharaCameraLink().Get().IsPlayerCast(m_core.pCameraMgr, this);
}

// An own hit-stop is just stored here; Update counts it down and applies the scale. Without bOwn
// the request becomes slow motion, and then only if this is the camera player; from another
// character it is dropped. The result repeats bOwn and does not tell whether slow motion began.
bool CCharacter::SetOwnHitStop(f32 fTime, f32 fScale, bool bOwn)
{
    if (bOwn) {
        m_core.fHitStopTime = fTime;
        m_core.fHitStopScale = fScale;
    } else if (IsCameraPlayer()) {
        StartSlowMotion(fTime, fScale);
    }
    return bOwn;
}

void CCharacter::ClearOwnHitStop(bool bOwn)
{
    if (bOwn) {
        // Update may already have shortened the own step for this frame, so it is set back to the
        // plain frame step here; what runs later in the frame is then no longer slowed by the
        // ended hit-stop.
        m_fOwnStep = GetScaledFrameStep();
        m_core.fHitStopTime = 0.0f;
        m_core.fHitStopScale = 0.0f;
    } else if (IsCameraPlayer()) {
        StopSlowMotion();
    }
}

// Replaces a push that is still running instead of adding to it. fKeep is the share of the
// velocity left after a step of 1, used by the decay in Update.
void CCharacter::SetPushVelocity(const Vector4& v, f32 fKeep)
{
    m_core.vPushVel = v;
    m_core.fPushKeep = fKeep;
}

void CCharacter::DropCarrier()
{
    m_core.pCarrier = nullptr;
    m_core.fCarryTime = -1.0f;
}

// dt reaches nothing but CCast::Update, and only for an inactive or event-driven character. The
// normal path works out m_fOwnStep instead. Its slots first set velocities, which are then summed
// into one displacement for MoveCollision.
void CCharacter::Update(f32 dt)
{
    CharaCore& c = m_core;
    // 1. inactive: only the cast part moves, and not when event-driven
    if (c.bActive == 0) {
        if (c.bEventDriven == 0) {
            CCast::Update(dt);
        }
        return;
    }
    // 2. event-driven
    if (c.bEventDriven != 0) {
        // None of the hit, movement, collision or gravity slots run on this path, but the
        // previous-frame rule at the end still does.
        UpdateEventDriven();
        CCast::Update(dt);
    } else {
        // 3. interpolation mode
        if (IsCameraPlayer()) {
            // The camera player publishes its mode and the others copy it, so a character updated
            // before the camera player works with the value of the frame before.
            s_nSharedInterpMode = m_nInterpMode;
        } else {
            m_nInterpMode = s_nSharedInterpMode;
        }
        // Mode 0 forces interpolation on and mode 1 forces it off. Mode 2 is left alone here
        // because Animate decides it from the playback speed.
        if (m_nInterpMode == 0 && !GetInterpolation()) {
            SetInterpolation(true);
        } else if (m_nInterpMode == 1 && GetInterpolation()) {
            SetInterpolation(false);
        }
        // 4.
        SaveTransform();
        // 5. own step
        const f32 t = GetScaledFrameStep();
        if (c.fHitStopTime > 0.0f) {
            c.fHitStopTime -= t;
            if (c.fHitStopTime >= 0.0f) {
                m_fOwnStep = t * c.fHitStopScale;
            } else {
                // The hit-stop ends inside this step, and o is the part that lies after its end.
                // With t = 1, 0.25 left and a scale of 0.2, o is 0.75 and the step is 0.2 + 0.8 *
                // 0.75 = 0.8: a quarter slowed, the rest at full speed.
                const f32 o = -c.fHitStopTime;
                m_fOwnStep = t * c.fHitStopScale + (1.0f - c.fHitStopScale) * o;
            }
        } else {
            c.bHitStopActive = 0;
            m_fOwnStep = t;
        }
        // Both factors come after the countdown, so they slow the character without changing how
        // fast fHitStopTime runs down.
        m_fOwnStep *= GetStageSpeed();
        m_fOwnStep *= GetHitStopScale(this);
        // 6. per-frame resets
        m_bHeld = (HasCondition(CHARA_COND_HOLD) || HasCondition(CHARA_COND_HOLD_ALT)) ? 1 : 0;
        // These values last one frame, so whatever should still hold must be set again by the
        // slots below. vKnockVel and vPushVel are not reset: they carry over and decay in step 9.
        c.uRequestBits = 0;
        c.fWalkScale = 1.0f;
        c.vWalkVel = Vector4();
        c.vExtraVel = Vector4();
        c.vFrameMove = Vector4();
        // 7.
        StepTimers();
        c.fAttackReq[0] = -1.0f;
        c.fAttackReq[1] = -1.0f;
        c.bHitThisFrameByte = 0;
        if (GetFacialCtrl() != nullptr) {
            StepFacial(m_fOwnStep);
        }
        CCast::Update(m_fOwnStep);
        StepConditions();
        UpdateBuffs(m_fOwnStep);
        // Hits recorded by ReceiveHit are applied before Think and the movement slots, so those
        // already see the result.
        ProcessHits();
        Think();
        // 8.
        if (m_bHeld != 0) {
            // A held character keeps its velocity step but skips gauges, turning, lock-on, motion
            // events, movement and actions. The decay, collision and gravity below still run.
            ApplyVelocity();
        } else {
            StepGauges();
            StepTurn();
            ApplyVelocity();
            UpdateLockOn();
            UpdateMotionEffects();
            UpdateMotionSounds();
            UpdateMovement();
            UpdateAction();
        }
        // 9. knock-back and push decay
        const f32 s = m_fOwnStep;
        if (LengthSq3(c.vKnockVel) > 0.01f) {
            // The move uses the velocity from before the decay. The kept share is fitted to the
            // step: with fKnockKeep 0.9 and a step of 0.5 the factor is 1 - 0.1 * 0.5 = 0.95.
            c.vFrameMove.AddAssign(c.vKnockVel.Scale(s));
            c.vKnockVel = c.vKnockVel.Scale(1.0f - (1.0f - c.fKnockKeep) * s);
        }
        if (c.hKnockEffect < 0 && s >= 1.0f && LengthSq3(c.vKnockVel) > 1225.0f) {
            // A strong knock-back may trail an effect from the hips; none is
            // chosen, so the node is looked up and nothing is kept.
            (void)FindNodeIndex(GetBodyRow(), "hips");
        }
        if (c.hKnockEffect >= 0 && LengthSq3(c.vKnockVel) < 100.0f) {
            StopEffect(c.hKnockEffect, false);
            c.hKnockEffect = -1;
        }
        if (LengthSq3(c.vPushVel) > 0.01f) {
            c.vFrameMove.AddAssign(c.vPushVel.Scale(s));
            c.vPushVel = c.vPushVel.Scale(1.0f - (1.0f - c.fPushKeep) * s);
        }
        // 10. displacement
        Vector4 d;
        if (c.pCarrier != nullptr && c.fCarryTime > 0.0f) {
            // The serial detects a carrier pointer that now stands for another character. The link
            // is then dropped and d keeps its initial value for this frame.
            if (CarrierSerial(c.pCarrier) != c.nCarrierSerial) {
                DropCarrier();
            } else {
                CalcCarriedStep(&d);
            }
            c.vPrevWalkVel = Vector4();
        } else {
            // Shaking halves just the walking part, and not in category 6. Knock-back, push and
            // extra velocity are added afterwards at full size. A carried character uses none of
            // these.
            d = c.vWalkVel.Scale(c.fWalkScale * c.fWalkScale2);
            if (c.fShakeTime > 0.0f && c.nActionCat != 6) {
                d = d.Scale(0.5f);
            }
            d.AddAssign(c.vFrameMove);
            d.AddAssign(c.vExtraVel);
        }
        MoveCollision(d);
        // 11.
        ApplyGravity();
        FallRecovery();
        // Both controllers are given a fixed 1, not the own step, so a hit-stop does not change
        // the value they receive.
        m_damageCtrl.UpdateAll(1.0f);
        m_atkCtrl.UpdateAll(1.0f);
        UpdateCharge();
    }
    // 12. previous-frame rule
    if (c.bFrameWrap == 1 && c.fPrevFrame > c.fFrame) {
        // The frame fell back, as when a loop restarts. Going from 29 to 1 stores 0 rather than 1,
        // so the next range tested for motion events begins one frame earlier.
        c.fPrevFrame = c.fFrame - 1.0f;
    } else {
        c.fPrevFrame = c.fFrame;
    }
}

// Chooses the time step for the motion, lets CCast::Animate apply it, then reads back fFrame,
// which the event code compares with fPrevFrame. Event-driven characters take dt unchanged; a held
// one, or a step near zero, keeps its pose.
void CCharacter::Animate(f32 dt)
{
    const s32 r = GetBodyRow();
    f32 s = 0.0f;
    if (m_core.bEventDriven != 0) {
        s = dt;
    } else if (m_bHeld != 0 || std::fabs(GetScaledFrameStep()) < 1e-4f || std::fabs(dt) < 1e-4f) {
        s = 0.0f;
    } else {
        s = GetHitStopScale(this) * dt;
        if (m_core.fHitStopTime > 0.0f) {
            s *= m_core.fHitStopScale;
        }
        if (m_core.nActionCat == 3) {
            const f32 g = GetChargeJumpFrame(s);
            if (g >= 0.0f) {
                const f32 fSpeed = GetMotionSpeed(r);
                if (fSpeed != 0.0f) {
                    // The step is worked back from the wanted frame, since the motion advances by
                    // speed times step. At frame 10 with speed 2 and a wanted frame of 16, the
                    // step is 3. A speed of 0 would divide by zero and keeps the normal step.
                    s = (g - GetMotionFrame(r)) / fSpeed;
                }
            }
        }
        if (std::fabs(GetMotionSpeed(r) - m_core.fMotionSpeed) >= 1e-4f) {
            for (s32 i = 0; i < GetModelRowCount(); ++i) {
                SetMotionSpeed(m_core.fMotionSpeed, i);
            }
        }
    }
    if (m_nInterpMode == 2) {
        // Interpolation is wanted when the motion advances by less than one frame: speed 1 with a
        // step of 0.5 turns it on, with a step of 1 off.
        const bool bOn = GetMotionSpeed(r) * s < 1.0f;
        if (bOn != GetInterpolation()) {
            SetInterpolation(bOn);
        }
    }
    CCast::Animate(s);
    m_core.fFrame = GetBodyMotionFrame();
}

void CCharacter::CalcNodes()
{
    CCast::CalcNodes();
    const s32 r = GetBodyRow();
    if (GetModelInst(r, -1) == nullptr) {
        return;
    }
    Matrix44 m;
    m.InitIdentity();
    GetNodeMatrix(&m, r, GetMoveNode());
    // Row 2 is the node's forward axis, so (0, 0, 1) gives a yaw of 0 and (1, 0, 0) a quarter
    // turn.
    m_core.fFacingYaw = std::atan2(m.row[2].x, m.row[2].z);
    // The body position is the move node's place in the character's own
    // frame: root motion turns its change from frame to frame into a step,
    // and a world position would feed the character's own step back in.
    m_core.vBodyPos = BodyNodeOffset(r);
}

// Gives a zero vector when the row has no bound model or the move node has no matrix. w is cleared
// so the result can be added as an offset.
Vector4 CCharacter::BodyNodeOffset(s32 r)
{
    const CModelInst* pInst = GetModelInst(r, -1);
    const Matrix44* pNode = pInst != nullptr && pInst->IsBound() ? pInst->GetWorldMatrix(GetMoveNode()) : nullptr;
    if (pNode == nullptr) {
        return Vector4();
    }
    Vector4 v = pNode->row[3];
    v.w = 0.0f;
    return v;
}

void CCharacter::Calc()
{
    UpdateVisibility();
    if (m_core.bRowsPosePending == 1) {
        ReplayBodyMotion();
    }
    if (GetFacialCtrl() != nullptr) {
        ApplyFacial();
    }
    CCast::Calc();
    m_atkCtrl.CalcAll();
    m_damageCtrl.Update();
    UpdateFade();
    UpdateAppear();
    // The shake is put into the world matrix, not into the position that movement uses. It needs
    // an own step of at least 1, so a slowed character does not shake.
    if (m_core.bEventDriven == 0 && TestFlag(CAST_FLAG_TRS_MATRIX) && m_core.fShakeTime > 0.0f &&
        m_fOwnStep >= 1.0f) {
        Matrix44 w;
        GetWorldMatrix(&w);
        Matrix44 out;
        MatrixMulTranslate(&out, w, m_core.vShakeOffset);
        SetWorldMatrix(out);
    }
    AfterCalc();
}

// A shorter Calc: visibility and a pending replay, without facial, fades, controllers or
// CCast::Calc. Buffers are flipped only when a motion was replayed.
void CCharacter::SyncFrame()
{
    UpdateVisibility();
    if (m_core.bRowsPosePending == 1) {
        ReplayBodyMotion();
        for (s32 r = 0; r < GetModelRowCount(); ++r) {
            if (CModelInst* pInst = GetModelInst(r, -1)) {
                pInst->FlipBuffers();
            }
        }
    }
    AfterCalc();
}

void CCharacter::UpdateVisibility()
{
    bool bVisible = true;
    const bool bForceFade = GetStageModeWord() == 1;
    f32 fDistance = 0.0f;
    if (m_core.bEventDriven == 0) {
        const f32 fRange = m_core.nActionCat == 6 ? m_core.fViewRangeDamaged : m_core.fViewRange;
        CCamera* pCamera = nullptr;
        if (m_core.pCameraMgr != nullptr) {
            pCamera = CharaCameraLink().Get().GetActiveCamera(m_core.pCameraMgr);
            // Only a look-at camera can hide the character. In another view mode, or with a range
            // of 0 or less, the distance test is skipped.
            if (pCamera != nullptr && pCamera->GetViewMode() != CCamera::VIEW_LOOKAT) {
                pCamera = nullptr;
            }
        }
        if (pCamera != nullptr && fRange > 0.0f) {
            bool bNear = false;
            bool bBehind = false;
            TestCameraRange(pCamera, fRange, &bNear, &bBehind, &fDistance);
            if (bNear || bBehind) {
                bVisible = false;
            }
        }
    }
    UpdateDistanceFade(bVisible, bForceFade, fDistance);
    // SetShown at the end can also turn the model on, so it is reached only when the character is
    // shown already.
    if (m_core.bEventDriven != 0 || !IsShown()) {
        return;
    }
    const ActionEventRecord* pEvents = m_curMotion.pCurMotionEvents;
    if (pEvents == nullptr) {
        return;
    }
    constexpr s32 kHideList = 8;  // the 12-byte hide ranges
    const s32 n = pEvents->GetCount(kHideList);
    if (n <= 0) {
        return;
    }
    bVisible = true;
    for (s32 i = 0; i < n; ++i) {
        const u8* p = pEvents->GetRecord(kHideList, i);
        if (p == nullptr) {
            continue;
        }
        f32 fStart = 0.0f;
        f32 fEnd = 0.0f;
        // Start and end are read as raw bytes in half frames. Stored 5 and 10 become 10 and 20:
        // frame 10 is hidden, frame 20 is not. One matching range is enough to hide.
        std::memcpy(&fStart, p + 4, 4);
        std::memcpy(&fEnd, p + 8, 4);
        fStart = HalfFrameBound(fStart);
        fEnd = HalfFrameBound(fEnd);
        if (m_core.fFrame >= fStart && m_core.fFrame < fEnd) {
            bVisible = false;
        }
    }
    SetShown(bVisible);
}
