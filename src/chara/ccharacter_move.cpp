// Movement steps of a character: the move to a new position through the
// field, turning toward the wanted heading, the action velocity with
// gravity, the lock-on upkeep and attack aiming, and the return of a
// character that fell out of the world.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "chara/ccharacter.h"
#include "chara/chara_effect_bank.h"
#include "chara/chara_field.h"
#include "chara/chara_links.h"
#include "chara/motion_event_keys.h"
#include "actor/shape_collide.h"
#include "chara/chara_facial.h"
#include "graphics/cblur.h"
#include "graphics/ccamera.h"

namespace {

// Half a turn in radians; StepTurn uses it to go from radians to degrees and back.
constexpr f32 kCcharacterMovePi = 3.14159265358979f;
// Smallest own time step that counts. At or below it MoveTo, StepTurn, ApplyVelocity, ApplyGravity
// and UpdateMovement return before changing any state.
constexpr f32 kStill = 0.0001f;
// Half the side of the square: x and z each run from -3100 to 3100.
constexpr f32 kBox = 3100.0f;
// Drop per unit of level distance on a 60 degree slope.
constexpr f32 kTan60 = 1.7320508f;

// Squared distance without w, so limits compared with it must be squared too: 1440000 stands for
// 1200 units and 3240000 for 1800.
f32 Dist2(const Vector4& a, const Vector4& b)
{
    const f32 dx = a.x - b.x;
    const f32 dy = a.y - b.y;
    const f32 dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// A key frame as the motion counts it: stored at half rate, negative for
// "never".
f32 KeyFrame(f32 fStored) { return (fStored < 0.0f ? 16777216.0f : fStored) * 2.0f; }

}  // namespace

// Works out the reachable position and whether it is on the ground, then hands the position to
// CCast::MoveTo. The ground result goes into nPendingActionMode, not into nActionMode, which this
// method only reads.
void CCharacter::MoveTo(Vector4 target)
{
    if (m_fOwnStep <= kStill) {
        return;
    }
    const Vector4 pos = *GetPosition();
    const Vector4 d(target.x - pos.x, target.y - pos.y, target.z - pos.z, 0.0f);
    // Squared length of the move asked for, not of the move made. The limits below are squares as
    // well: 5 is about 2.24 units and 625 is 25 units.
    const f32 fLen2 = d.x * d.x + d.y * d.y + d.z * d.z;
    Vector4 next = pos;
    bool bGround = false;
    // Cleared only when the ground test is skipped, so that the pending mode is then left as it
    // was.
    bool bTested = true;

    if (fLen2 <= 1e-5f) {
        // No move: on the ground when standing at or below the highest
        // ground under the body.
        bTested = m_core.nPendingActionMode == 0 && m_core.pFieldCtrl != nullptr;
        // A mode already pending is not overwritten by a character that stands still.
        if (bTested) {
            const f32 r = GetRadius();
            f32 h = GetGroundHeight(pos, nullptr, true);
            // Four more points, one radius away along the world axes. They keep a body grounded
            // when its centre is past an edge but its rim is still over the higher floor.
            const f32 offsets[4][2] = {{0.0f, r}, {0.0f, -r}, {r, 0.0f}, {-r, 0.0f}};
            for (const auto& o : offsets) {
                h = std::max(h, GetGroundHeight(Vector4(pos.x + o[0], pos.y, pos.z + o[1], 0.0f), nullptr, true));
            }
            bGround = pos.y <= h;
        }
    } else if (m_core.pFieldCtrl == nullptr) {
        // Outside any field: the square of 3100 and the plane y = 0.
        next = Vector4(std::clamp(target.x, -kBox, kBox), target.y, std::clamp(target.z, -kBox, kBox), 0.0f);
        // The plane only catches level or downward moves. A rise from -10 to -5 keeps its height
        // and counts as airborne.
        if (next.y <= 0.0f && d.y <= 0.0f) {
            next.y = 0.0f;
            bGround = true;
        }
    } else {
        // The coarse query is chosen only for the camera player or a character with a target rank,
        // when it is hidden or more than 1200 units from the active camera. Others always use the
        // fine one.
        bool bCoarse = false;
        if (IsCameraPlayer() || GetTargetRank() != -1) {
            bCoarse = !IsShown();
            if (!bCoarse && m_core.pCameraMgr != nullptr) {
                if (CCamera* pCamera = CharaCameraLink().Get().GetActiveCamera(m_core.pCameraMgr)) {
                    Vector4 eye;
                    pCamera->GetPosition(&eye);
                    bCoarse = Dist2(eye, pos) > 1440000.0f;
                }
            }
        }
        CharaMoveQuery q;
        q.Set(pos, target, this, GetRadius(), 1, bCoarse ? 1 : 0, 0, m_core.nActionMode == 2 ? 0.0f : 5.0f);
        u32 uFlags = MoveAgainstField(q, &next, nullptr, nullptr, 0.0f, nullptr, true);
        if ((uFlags & TOUCH_HIT_WALL) != 0 && fLen2 < 5.0f) {
            next = pos;  // a tiny move into a wall does not move the character
        }
        // Must follow the wall test, because it clears all the flags. Without it, a jump that
        // still touches the floor on its first frame would be grounded again at once.
        if ((uFlags & TOUCH_HIT_GROUND) != 0 && d.y > 0.0f) {
            uFlags = 0;  // leaving the ground
        }
        bGround = (uFlags & TOUCH_HIT_GROUND) != 0;
        // Only a shown character in mode 1 that asked for more than 25 units without rising gets
        // the second probe; shorter steps off an edge go straight to mode 2.
        if (!bGround && m_core.nActionMode == 1 && fLen2 > 625.0f && d.y <= 0.0f && IsShown()) {
            // Slopes down to 60 degrees keep a walking character on the ground.
            const f32 fMoved = std::sqrt((next.x - pos.x) * (next.x - pos.x) + (next.z - pos.z) * (next.z - pos.z));
            CharaMoveQuery below;
            // The depth follows the level distance really covered, not the one asked for: 30 units
            // moved allow a drop of about 52.
            below.Set(next, Vector4(next.x, next.y - kTan60 * fMoved, next.z, 0.0f), this, 50.0f, 1, 0, 0, 0.0f);
            Vector4 ground;
            if (ProbeGroundBelow(below, &ground, nullptr, nullptr, true) != 0) {
                next = ground;
                bGround = true;
            }
        }
    }
    // 1 means ground and 2 means air.
    if (bTested) {
        m_core.nPendingActionMode = bGround ? 1 : 2;
    }
    next.w = 0.0f;
    CCast::MoveTo(next);
}

// Turns the yaw toward vTargetRot.y the shorter way round, by at most the turn speed times the own
// step. FaceTarget only sets that wanted yaw; the turn itself happens here.
void CCharacter::StepTurn()
{
    if (m_fOwnStep <= kStill || m_core.nActionCat == -1) {
        return;
    }
    const ActionParam* pParam = GetActionParam(m_core.nActionCat, m_core.nActionNo);
    // Without parameters the speed is 0, so the heading holds unless an attack row below supplies
    // one.
    f32 a = pParam != nullptr ? pParam->fTurnSpeed : 0.0f;
    if (m_core.nActionCat == 3 && m_pCurAction != nullptr) {
        // Rows are not exclusive: the last one whose conditions hold sets the speed.
        for (const AtkAttackRow& row : m_pCurAction->attackRows) {
            if (TestRowConds(m_pCurAction, row.head.nCondKey, nullptr)) {
                a = row.fTurnSpeed * 32.0f;
            }
        }
    }
    // A base speed of 8 becomes 24 when locked on, stays 8 with a move request and drops to 2
    // without one. Lock-on wins over the request test.
    if (m_core.bLockOn != 0) {
        a *= 3.0f;
    } else if (!TestRequest(CHARA_REQ_MOVE)) {
        a *= 0.25f;
    }
    Vector4 rot = *GetRotation();
    const f32 c = rot.y;
    const f32 w = m_core.vTargetRot.y;
    // Differences under one degree are left alone, which stops jitter around the wanted heading.
    if (std::fabs(w - c) >= 0.017453292f) {
        f32 cd = c * 180.0f / kCcharacterMovePi;
        f32 wd = w * 180.0f / kCcharacterMovePi;
        // Both angles move into the range above 0 up to 360. Zero becomes 360, which the wrap
        // below absorbs: from 0 to 10 gives 10 - 360 = -350, then +10.
        if (cd <= 0.0f) {
            cd += 360.0f;
        }
        if (wd <= 0.0f) {
            wd += 360.0f;
        }
        f32 h = wd - cd;
        if (h >= 180.0f) {
            h -= 360.0f;
        } else if (h < -180.0f) {
            h += 360.0f;
        }
        // The absolute value keeps the lower clamp bound below the upper one even if the speed is
        // negative.
        const f32 fLimit = std::fabs(a * m_fOwnStep);
        h = std::clamp(h, -fLimit, fLimit);
        f32 nd = cd + h;
        while (nd >= 360.0f) {
            nd -= 360.0f;
        }
        while (nd < 0.0f) {
            nd += 360.0f;
        }
        // Back to radians from -pi up to but not including pi: 270 degrees becomes 90 degrees
        // minus pi, which is -pi/2.
        rot.y = nd >= 180.0f ? (nd - 180.0f) * kCcharacterMovePi / 180.0f - kCcharacterMovePi : nd * kCcharacterMovePi / 180.0f;
        SetRotation(rot);
    }
    // The rest of an unfinished turn is dropped here, so the wanted heading must be set again each
    // frame to keep turning. Only parameters with bFollowRot at 0 keep the old goal.
    if (pParam == nullptr || pParam->bFollowRot != 0) {
        m_core.vTargetRot = *GetRotation();
    }
}

// Turns the velocity into this frame's displacement, replacing the previous vExtraVel. The step is
// capped at 3 so that a long frame cannot throw the body far: velocity 10 with step 5 gives 30,
// not 50.
void CCharacter::ApplyVelocity()
{
    if (m_fOwnStep <= kStill) {
        return;
    }
    const f32 m = std::min(m_fOwnStep, 3.0f);
    const Vector4& v = m_core.vVelocity;
    m_core.vExtraVel = Vector4(v.x * m, v.y * m, v.z * m, 0.0f);
}

// Changes only the vertical velocity, with the same step cap as ApplyVelocity. Category 3 uses
// fixed rates, the others the gravity of their action parameters, or none if there are no
// parameters.
void CCharacter::ApplyGravity()
{
    if (m_fOwnStep <= kStill || m_core.nActionCat == -1) {
        return;
    }
    CharaCore& c = m_core;
    const f32 m = std::min(m_fOwnStep, 3.0f);
    if (c.nActionCat != 3) {
        if (const ActionParam* pParam = GetActionParam(c.nActionCat, c.nActionNo)) {
            c.vVelocity.y -= pParam->fGravity * m;
        }
    } else {
        f32 fWindow = 0.0f;
        const bool bWindow = GetMotionWindowValue(&fWindow);
        // vPrevRootPos is kept by the root motion in UpdateMovement. While its height is 0.1 or
        // more away from zero, gravity would add to the motion's own rise and fall, so it is held
        // off outside the window.
        if (std::fabs(c.vPrevRootPos.y) >= 0.1f && !bWindow) {
            c.vVelocity.y = 0.0f;  // the motion carries the body
        } else {
            // In the window a fall gains speed more slowly (2.25) than a rise loses it (3).
            // Actions 2 and 3 outside it nearly float at 0.18.
            f32 e = 3.0f;
            if (bWindow) {
                e = c.vVelocity.y < 0.0f ? 2.25f : 3.0f;
            } else if (IsAction(3, 2) || IsAction(3, 3)) {
                e = 0.18f;
            }
            c.vVelocity.y -= e * m;
        }
    }
    // Stops fall speed from building up on the ground. The sum is tested, so an upward knock of 10
    // still lifts a body whose own velocity is -4.
    if (c.nActionMode == 1 && c.vVelocity.y + c.vKnockVel.y < 0.0f) {
        c.vVelocity.y = 0.0f;
        c.vKnockVel.y = 0.0f;
        c.fKnockKeep = std::min(c.fKnockKeep, 0.9f);
    }
}

// Puts a character that is too low or has a broken position back above its last ground position,
// and records that position while it is in mode 1.
void CCharacter::FallRecovery()
{
    CharaCore& c = m_core;
    const Vector4 pos = *GetPosition();
    // The finite tests are needed beside the limit because a NaN height compares false with it.
    if (pos.y < CHARA_FALL_LIMIT || !std::isfinite(pos.x) || !std::isfinite(pos.y) || !std::isfinite(pos.z)) {
        Vector4 back = c.vLastGroundPos;
        back.y += 300.0f;
        SetPosition(back);
        c.vVelocity = Vector4();
        c.bFellOut = 1;
        if (GetKind() == CAST_KIND_ENEMY) {
            // A fall out of the world defeats the enemy as a hit would: the
            // party's tally counts it, so a fight that waits for it ends.
            const bool bWasAlive = !IsDead();
            // The living state has to be read before this line; afterwards a fresh kill could not
            // be told from an enemy that was already dead and must not be counted twice.
            SetHp(0.0f);
            if (bWasAlive) {
                CharaStageLink().Get().CountPartyKill();
            }
            // An enemy already in category 7 keeps its running action instead of starting it
            // again.
            if (c.nActionCat != 7) {
                SetAction(7, 1, c.pCameraMgr, -1, false);
            }
        }
    }
    if (c.nActionMode == 1) {
        c.vLastGroundPos = *GetPosition();
    }
}

// Copies the recovery position used by FallRecovery. The mode passes one way only: an airborne
// source makes this character airborne, but a grounded one does not land it.
void CCharacter::TakeFootingFrom(const CCharacter& other)
{
    m_core.vLastGroundPos = other.m_core.vLastGroundPos;
    if (other.m_core.nActionMode == 2 && m_core.nActionMode != 2) {
        SetActionMode(2);
    }
}

// Releases the lock at once. Resetting the marker handle to -1 keeps a later call from killing an
// effect that no longer belongs to this character.
void CCharacter::DropLockOn()
{
    m_core.bLockOn = 0;
    m_core.pLockOnTarget = nullptr;
    if (IsCameraPlayer()) {
        // The marker slot holds no effect of its own.
        if (m_core.hLockOnMarker >= 0) {
            EffectBankKill(m_core.hLockOnMarker, true);
        }
        m_core.hLockOnMarker = -1;
    }
}

// Sets the wanted heading only, so pTarget must not be null. Yaw 0 looks along +z: a target
// straight along +x gives pi/2.
void CCharacter::FaceTarget(CCast* pTarget)
{
    const Vector4& p = *GetPosition();
    const Vector4& t = *pTarget->GetPosition();
    m_core.vTargetRot = Vector4(0.0f, std::atan2(t.x - p.x, t.z - p.z), 0.0f, 0.0f);
}

// Keeps the lock valid before aiming: a dead owner drops it, a missing or dead target is replaced,
// and a camera player too far from a valid target asks for release.
void CCharacter::UpdateLockOn()
{
    CharaCore& c = m_core;
    if (c.bLockOn == 0) {
        return;
    }
    if (IsDead()) {
        DropLockOn();
        return;
    }
    CCast* pTarget = c.pLockOnTarget;
    CCharacter* pTargetChara = ToCharacter(pTarget);
    // A target that is not a character has no death to test, so it stays locked until another rule
    // ends it.
    if (pTarget == nullptr || (pTargetChara != nullptr && pTargetChara->IsDead())) {
        CCharaCameraLinks& camera = CharaCameraLink().Get();
        // The camera's own choice comes first. FindTarget is the fallback, and the only search
        // when there is no camera manager.
        CCast* pFound = c.pCameraMgr != nullptr ? camera.FindLockOnTarget(c.pCameraMgr) : nullptr;
        if (pFound == nullptr) {
            pFound = FindTarget(1500.0f, 360.0f, c.pCameraMgr != nullptr && camera.GetLockOnFlag(c.pCameraMgr));
        }
        if (pFound == nullptr) {
            DropLockOn();
            return;
        }
        RequestLockOn(pFound);
    } else if (IsCameraPlayer() && Dist2(*pTarget->GetPosition(), *GetPosition()) > 3240000.0f) {
        // Reached beyond 1800 units, and only for the camera player; other characters keep their
        // lock at that distance.
        RequestLockOff();
    }
    // Actions 1 to 3 of category 1 are the side and back steps in UpdateMovement, which only make
    // sense while facing the target. The forward walk, action 0, keeps its own heading.
    const bool bAim = (c.nActionCat == 1 && c.nActionNo >= 1 && c.nActionNo <= 3) ||
                      ((c.nActionCat == 3 || c.nActionCat == 4) && !TestRequest(CHARA_REQ_MOVE));
    // The member is read again because the requests above may have changed the target.
    if (c.pLockOnTarget != nullptr && bAim && IsInCancelWindow()) {
        FaceTarget(c.pLockOnTarget);
    }
}

// Aims without a lock. A move request takes priority over it, and a carrier is faced before any
// search is made.
void CCharacter::FaceNearestTarget()
{
    if (TestRequest(CHARA_REQ_MOVE) || !IsInCancelWindow()) {
        return;
    }
    CCast* pTarget = m_core.pCarrier != nullptr ? m_core.pCarrier : FindTarget(2000.0f, 360.0f, false);
    if (pTarget != nullptr) {
        FaceTarget(pTarget);
    }
}

// The walk, dash and attack-drive displacement of this frame, smoothed from
// the previous frame's walk displacement (faster speeding up than slowing
// down), then the motion-flag upkeep and the speed buff.
void CCharacter::UpdateMovement()
{
    if (m_fOwnStep <= kStill) {
        return;
    }
    CharaCore& core = m_core;
    // local is in the character's own axes and is rotated later; drive is already in world axes
    // and is added after the rotation.
    Vector4 local(0.0f, 0.0f, 0.0f, 0.0f);
    Vector4 drive(0.0f, 0.0f, 0.0f, 0.0f);
    // Blend weights toward the new displacement: 0 keeps the previous one and 1 takes the new one
    // at once.
    f32 fAccel = core.fAccelBlend;
    f32 fDecel = core.fDecelBlend;
    const f32 s = GetMoveSpeed();
    // Walk and dash give a speed that still needs the own step. Root motion is already a distance
    // for this frame and must not be scaled again.
    bool bStepScaled = false;
    // Returns how far the body moved inside the motion since the last call and stores the new
    // position, so a second call in the same frame would give zero.
    const auto rootMotion = [&core]() {
        const Vector4 body = core.vBodyPos;
        const Vector4 d(body.x - core.vPrevRootPos.x, body.y - core.vPrevRootPos.y, body.z - core.vPrevRootPos.z, 0.0f);
        core.vPrevRootPos = body;
        return d;
    };

    switch (core.nActionCat) {
    case 1:
        bStepScaled = true;
        switch (core.nActionNo) {
        case 0: local.z = s; break;
        case 1: local.x = -s / 3.0f; break;
        case 2: local.z = -s / 3.0f; break;
        case 3: local.x = s / 3.0f; break;
        default: break;
        }
        break;
    case 2:
        bStepScaled = true;
        if (core.nActionNo == 0) {
            local.z = s * core.fDashRamp;
        } else if (core.nActionNo == 1) {
            local.z = s;
        } else if (core.nActionNo == 2) {
            // No displacement of its own here; the smaller weight only lets the earlier speed fade
            // more slowly, such as 0.18 becoming 0.1.
            fDecel /= 1.8f;
        }
        break;
    case 3: {
        local = rootMotion();
        f32 f = 0.0f;
        const bool bFactor = GetMotionRangeValue(&f);
        const Vector4& in = core.vMoveInput;
        const f32 fIn2 = in.x * in.x + in.y * in.y + in.z * in.z;
        if (bFactor) {
            // vLastMove still holds the previous call's move, since it is replaced further down.
            core.vDriveVel = core.vLastMove.Scale(m_fOwnStep);
            core.vDriveVel.w = 0.0f;
        }
        if (bFactor && fIn2 > 0.0f) {
            Vector4 dir;
            Vec4Normalize3(&dir, in);
            const Vector4 want(dir.x * s * f, dir.y * s * f, dir.z * s * f, 0.0f);
            // Steers a fifth of the way per call: from 5 toward 15 gives 7. Without input or
            // factor the drive loses 5 percent per call instead, 10 becoming 9.5.
            Vec4Lerp(&drive, core.vDriveVel, want, 0.2f);
            drive.w = 0.0f;
            core.vDriveVel = drive;
        } else {
            core.vDriveVel = core.vDriveVel.Scale(0.95f);
            drive = core.vDriveVel;
        }
        break;
    }
    default:
        local = rootMotion();
        break;
    }

    Matrix44 rot;
    MakeRotationMatrixFromVec(&rot, *GetRotation());
    Vector4 world;
    Mat44TransformNormal(&world, local, rot);
    world = Vector4(world.x + drive.x, world.y + drive.y, world.z + drive.z, 0.0f);
    // Saved before the step scaling, so a walk leaves a speed here that the attack drive can scale
    // by its own step.
    core.vLastMove = world;
    if (bStepScaled) {
        world = world.Scale(m_fOwnStep);
    }
    // Added rather than assigned, so displacement already in vWalkVel is kept and smoothed too.
    core.vWalkVel = Vector4(core.vWalkVel.x + world.x, core.vWalkVel.y + world.y, core.vWalkVel.z + world.z, 0.0f);

    if (core.nActionCat == 4 && core.nActionNo == 0) {
        fAccel = 0.325f;
        fDecel = 0.0375f;
    }
    const f32 fSpeedKey = GetActionSpeedEvent();
    if (fSpeedKey != 1.0f) {
        core.vWalkVel = core.vWalkVel.Scale(fSpeedKey);
    }
    if (core.nPrevActionCat == 1) {
        // Speeding up after a walk keeps the walk; letting go stops at once.
        fAccel = 0.0f;
        fDecel = 1.0f;
    }
    // While this event is found, smoothing is skipped and the displacement applies in full.
    if (!FindActionEvent(10, nullptr, nullptr, true, 0, false, 0, false)) {
        if (core.nActionCat == 3) {
            // These weights replace the ones set above, including those for the frame after a
            // walk.
            if (core.nActionMode == 1) {
                fAccel = 0.325f;
                fDecel = 0.175f;
            } else if (core.nActionMode == 2 && Vec4LengthSq3(core.vWalkVel) > 0.01f * 0.01f) {
                fAccel = 0.25f;
                fDecel = 0.1f;
            }
        }
        // Equal heights leave the vertical part unchanged by the blend, and only the level parts
        // decide which displacement is longer.
        core.vPrevWalkVel.y = core.vWalkVel.y;
        // From 4 to 10 at a weight of 0.325 gives 5.95.
        const f32 t = Vec4LengthSq3(core.vWalkVel) >= Vec4LengthSq3(core.vPrevWalkVel) ? fAccel : fDecel;
        Vector4 blended;
        Vec4Lerp(&blended, core.vPrevWalkVel, core.vWalkVel, t);
        blended.w = 0.0f;
        core.vWalkVel = blended;
    }
    // Stored before the buff rate at the end; otherwise the rate would feed into the next frame's
    // blend and compound.
    core.vPrevWalkVel = Vector4(core.vWalkVel.x, 0.0f, core.vWalkVel.z, 0.0f);

    StepSpeedKeys();
    StepMotionViewKeys();
    UpdateMotionFlags();
    StepCameraKeys();
    core.vWalkVel = core.vWalkVel.Scale(GetBuffRate3());
}

// Motion speed from the motion's speed keys and, in an attack, the action's
// speed rows; an attack's status rows apply their buff as their frame passes.
// A span's end restores the motion's own speed once.
void CCharacter::StepSpeedKeys()
{
    CharaCore& core = m_core;
    const f32 fPrev = core.fPrevFrame;
    const f32 fCur = core.fFrame;
    // Open at the previous frame and closed at the current one, so a key at 12 fires on the step
    // from 10 to 12 and not again from 12 to 14.
    const auto passed = [fPrev, fCur](f32 f) { return fPrev < f && f <= fCur; };
    const f32 fOwnSpeed = m_curMotion.pCurMotion != nullptr ? m_curMotion.fCurMotionParam[2] : 1.0f;
    // A stored span of 10 to 20 sets the speed from frame 20 until just before 40 and restores it
    // when frame 41 is passed. Spans run in list order, so a later one overrides an earlier one.
    const auto apply = [&](f32 fStart, f32 fEnd, f32 fSpeed) {
        if (passed(KeyFrame(fEnd) + 1.0f)) {
            core.fMotionSpeed = fOwnSpeed;
        } else if (fCur >= KeyFrame(fStart) && fCur < KeyFrame(fEnd)) {
            core.fMotionSpeed = fSpeed;
        }
    };
    const ActionEventRecord* pEvents = m_curMotion.pCurMotionEvents;
    const s32 nKeys = (pEvents != nullptr && pEvents->uPresent != 0) ? pEvents->GetCount(MOTION_EVENT_SPEED_KEYS) : 0;
    for (s32 k = 0; k < nKeys; ++k) {
        const u8* p = pEvents->GetRecord(MOTION_EVENT_SPEED_KEYS, k);
        if (p == nullptr) {
            continue;
        }
        // Copied as bytes, so the record in the motion data needs no alignment.
        MotionSpeedKey key{};
        std::memcpy(&key, p, sizeof(key));
        apply(key.fStart, key.fEnd, key.fSpeed);
    }
    const AtkActionEntry* pAction = GetCurAction();
    if (core.nActionCat != 3 || pAction == nullptr) {
        return;
    }
    for (const AtkSpeedRow& row : pAction->speedRows) {
        if (TestRowConds(pAction, row.head.nCondKey, nullptr) && TestFlagConds(row.head.nState0, row.head.nState1)) {
            apply(row.fStart, row.fEnd, row.fFactor);
        }
    }
    // The frame test makes each buff apply once per pass of its frame, not on every frame after
    // it.
    for (const AtkStatusRow& row : pAction->statusRows) {
        if (row.nTarget == 0 && TestRowConds(pAction, row.head.nCondKey, nullptr) &&
            TestFlagConds(row.head.nState0, row.head.nState1) && passed(KeyFrame(row.fFrame))) {
            AddBuff(row.uBuffKey);
        }
    }
}

namespace {

// Record k of an event list as its key type; false when there is none.
template <typename Key>
bool CcharacterMoveReadKey(const ActionEventRecord* pEvents, s32 iList, s32 k, Key* pOut)
{
    const u8* p = pEvents->GetRecord(iList, k);
    if (p == nullptr) {
        return false;
    }
    std::memcpy(pOut, p, sizeof(Key));
    return true;
}

// Gives 0 for a null or absent list. CcharacterMoveReadKey uses the pointer without a test, so its
// callers rely on this count to stay out of the loop.
s32 KeyCount(const ActionEventRecord* pEvents, s32 iList)
{
    return (pEvents != nullptr && pEvents->uPresent != 0) ? pEvents->GetCount(iList) : 0;
}

}  // namespace

// Starts camera shakes, facial expressions and blurs on the step in which their frame is passed,
// so each runs on by itself from there.
void CCharacter::StepMotionViewKeys()
{
    const CharaCore& core = m_core;
    const f32 fPrev = core.fPrevFrame;
    const f32 fCur = core.fFrame;
    const auto passed = [fPrev, fCur](f32 f) { return fPrev < f && f <= fCur; };
    const ActionEventRecord* pEvents = m_curMotion.pCurMotionEvents;

    if (core.pCameraMgr != nullptr) {
        const bool bPlayer = IsCameraPlayer();
        for (s32 k = 0, n = KeyCount(pEvents, MOTION_EVENT_SHAKES); k < n; ++k) {
            MotionShakeKey key{};
            if (!CcharacterMoveReadKey(pEvents, MOTION_EVENT_SHAKES, k, &key) || (key.bPlayerOnly != 0 && !bPlayer) ||
                !passed(KeyFrame(key.fFrame)) || !TestRangeConds(pEvents, key.nCond, nullptr)) {
                continue;
            }
            const Vector4 pos = *GetPosition();
            CharaCameraLink().Get().StartShake(core.pCameraMgr, ResolveShakeStrength(key.nKind, 20.0f), 8.0f, bPlayer,
                                               &pos);
        }
    }
    if (FacialController* pFacial = GetFacialCtrl()) {
        for (s32 k = 0, n = KeyCount(pEvents, MOTION_EVENT_FACIAL_KEYS); k < n; ++k) {
            MotionFacialKey key{};
            if (CcharacterMoveReadKey(pEvents, MOTION_EVENT_FACIAL_KEYS, k, &key) && passed(KeyFrame(key.fFrame)) &&
                TestRangeConds(pEvents, key.nCond, nullptr)) {
                pFacial->SetExpressionByKey(key.uExpression, key.bBlink != 0 ? 1 : 0);
            }
        }
    }
    // Unlike the other two kinds, blur keys test neither conditions nor the player. A key from 10
    // to 14 blurs for 8 frames.
    for (s32 k = 0, n = KeyCount(pEvents, MOTION_EVENT_BLURS); k < n; ++k) {
        MotionBlurKey key{};
        if (CcharacterMoveReadKey(pEvents, MOTION_EVENT_BLURS, k, &key) && passed(KeyFrame(key.fStart))) {
            // A span that is not positive blurs for one frame.
            const f32 fSpan = (key.fEnd - key.fStart) * 2.0f;
            const f32 fDuration = fSpan > 0.0f ? fSpan : 1.0f;
            CBlur& blur = GetBlur();
            blur.SetColor(nullptr);
            blur.Start(fDuration, key.fStrength, key.fAlpha, 1.0f, 3, 0);
        }
    }
}

// Camera overrides are sent again on every step that overlaps their span, not just when it starts,
// and only for the camera player.
void CCharacter::StepCameraKeys()
{
    CCharaWorldCamera* pMgr = m_core.pCameraMgr;
    const ActionEventRecord* pEvents = m_curMotion.pCurMotionEvents;
    const s32 n = KeyCount(pEvents, MOTION_EVENT_CAMERA_KEYS);
    // The zero count also covers a null event list.
    if (pMgr == nullptr || n == 0 || !IsCameraPlayer()) {
        return;
    }
    CCharaCameraLinks& camera = CharaCameraLink().Get();
    for (s32 k = 0; k < n; ++k) {
        MotionCameraKey key{};
        if (!CcharacterMoveReadKey(pEvents, MOTION_EVENT_CAMERA_KEYS, k, &key) ||
            !OverlapSpan(KeyFrame(key.fStart), KeyFrame(key.fEnd), m_core.fPrevFrame, m_core.fFrame) ||
            !TestRangeConds(pEvents, key.nCond, nullptr)) {
            continue;
        }
        const Vector4 v(key.afVector[0], key.afVector[1], key.afVector[2], 0.0f);
        const f32 fA = static_cast<f32>(key.nModeA);
        const f32 fB = static_cast<f32>(key.nModeB);
        switch (key.nKind) {
        case 0:
            camera.SetOverrideOffset(pMgr, v, fA, fB);
            break;
        case 1:
            camera.HoldTarget(pMgr);
            break;
        case 2:
            camera.SetOverrideOffset2(pMgr, v, fA, fB);
            break;
        case 3:
            camera.SetOverrideMode(pMgr, fB);
            break;
        default:
            break;
        }
    }
}
