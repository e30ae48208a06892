/*
 * Steers the game camera's pose pipeline so that a player and a locked enemy stay in view
 * together. Update applies the stick to the rotation, lets the base class run the pipeline with
 * the steps replaced here, and advances the lock time last. Calc chooses between near and far
 * before the pipeline starts, and the heading and banking steps read that choice. The turn made
 * while far is carried over and fades out while near. The replaced steps use both casts without
 * testing them and rely on the check in Calc.
 */
#include "stage/clockoncamera.h"

#include <algorithm>
#include <cmath>

#include "actor/ccast.h"
#include "stage/camera_links.h"
#include "stage/camera_math.h"
#include "stage/camera_probes.h"
#include "stage/cfieldctrl.h"
#include "system/pad_input.h"

namespace {

// The bank's dead band, 11.25 degrees; the constant below caps the bank at 20 degrees.
constexpr f32 kClockoncameraPiOver16 = 0.19634954f;
constexpr f32 kPiOver9 = 0.3490659f;

}  // namespace

CLockOnCamera::CLockOnCamera()
{
    ZeroLockOn();
}

CLockOnCamera::~CLockOnCamera() = default;

// Heading 0 is neither far nor near; Calc replaces it once both casts are set, and until then
// CalcUp treats it as not near.
void CLockOnCamera::ZeroLockOn()
{
    m_pLockTarget = nullptr;
    m_iHeading = 0;
    m_bNear = 0;
    m_fCarriedTurn = 0.0f;
}

void CLockOnCamera::Reset(s32 iViewMode, s32 iProjectionMode)
{
    CGameCamera::Reset(iViewMode, iProjectionMode);
    ZeroLockOn();
    // Must follow the base reset, which zeroes the offsets. CalcDesired replaces the z part with
    // one based on distance.
    m_vEyeOffset.Set(0.0f, 120.0f, -350.0f);
}

void CLockOnCamera::SetLockTarget(CCast* pCast)
{
    // Setting the same cast again leaves the timer running, so a caller may repeat the call every
    // frame without forcing the camera back to far.
    if (pCast != m_pLockTarget) {
        m_fLockTimer = 0.0f;
    }
    m_pLockTarget = pCast;
}

Vector4 CLockOnCamera::Centre(CCast* pCast)
{
    const Vector4& p = *pCast->GetPosition();
    return Vector4(p.x, p.y + pCast->GetHalfHeight(), p.z, p.w);
}

f32 CLockOnCamera::PairDistance() const
{
    if (m_pTargetCast == nullptr || m_pLockTarget == nullptr) {
        return 0.0f;
    }
    return Vec4Distance3(*m_pTargetCast->GetPosition(), *m_pLockTarget->GetPosition());
}

void CLockOnCamera::Update()
{
    // Input comes first so that this frame's pose uses the new rotation; m_bNear still holds the
    // choice of the last Calc at this point.
    UpdateInput();
    CGameCamera::Update();
    m_fLockTimer += CameraScaledStep();
}

void CLockOnCamera::UpdateInput()
{
    Vector4 rotation;
    GetRotation(&rotation);
    f32 p = rotation.x;
    f32 y = rotation.y;
    StickVector stick;
    if (GetStickVector(&stick, 1, 32)) {
        p += ApplyDeadZone(stick.fY, 0.8f) * 0.20943952f;
        if (m_bNear != 0) {
            const f32 sx = ApplyDeadZone(stick.fX, 0.4f);
            f32 fRate = kClockoncameraPiOver16;
            const f32 d = PairDistance();
            // Beyond 300 units the yaw rate falls with distance: at 600 it is halved. The
            // missing-cast distance of 0 skips the division.
            if (d > 300.0f) {
                fRate /= d / 300.0f;
            }
            y -= sx * fRate;
        }
        m_bMovedByInput = 1;
    }
    // The limits, 45 degrees one way and 15 the other, apply even on frames without stick input.
    rotation.x = std::clamp(p, -0.7853982f, 0.2617994f);
    rotation.y = WrapRadiansOnce(y);
    SetRotation(rotation);
}

void CLockOnCamera::Calc(bool bActive, Vector4* pEye, Vector4* pTarget, Vector4* pUp, Vector4* pRotation)
{
    // Returns with the outputs untouched, so callers must not rely on them while either cast is
    // missing.
    if (m_pTargetCast == nullptr || m_pLockTarget == nullptr) {
        return;
    }
    const f32 d = PairDistance();
    // The lock time outranks distance. Between 400 and 600 the state stays as it was, so a pair
    // hovering around 500 does not flip between the two headings.
    if (m_fLockTimer < 10.0f) {
        m_bNear = 0;
    } else if (m_bNear == 0 && d < 400.0f) {
        m_bNear = 1;
    } else if (m_bNear != 0 && d > 600.0f) {
        m_bNear = 0;
    }
    m_iHeading = m_bNear != 0 ? HEADING_NEAR : HEADING_FAR;
    CGameCamera::Calc(bActive, pEye, pTarget, pUp, pRotation);
}

f32 CLockOnCamera::GetZoomRate()
{
    if (m_pTargetCast == nullptr || m_pLockTarget == nullptr) {
        return 1.0f;
    }
    const s32 n = 5 * SumDrawListOpponents(m_pTargetCast, *m_pTargetCast->GetPosition(), 1300.0f, 1);
    // The opponent sum raises the rate by at most 15 percent: a sum of 10 makes n 50, m 0.5 and f
    // 1.075; from 20 on it stays at 1.15.
    const f32 m = static_cast<f32>(std::min(n, 100)) / 100.0f;
    const f32 f = m * 1.15f + (1.0f - m);
    const f32 k = CameraScaledStep() * 100.0f;
    // How far each cast is from its saved position; both distances feed a movement term that is
    // added to the rate.
    const f32 fPlayer = Vec4Distance3(*m_pTargetCast->GetPosition(), *m_pTargetCast->GetSavedPosition());
    const f32 fTarget = Vec4Distance3(*m_pLockTarget->GetPosition(), *m_pLockTarget->GetSavedPosition());
    return f + MoveTerm(fPlayer, k, 0.15f) + MoveTerm(fTarget, k, 0.15f);
}

void CLockOnCamera::CalcDesired(const Vector4& rotation, f32 fZoom, Vector4* pEye, Vector4* pTarget)
{
    Vector4 e = ScaledEyeOffset(fZoom);
    Matrix44 m;
    MakeRotationMatrixFromVec(&m, rotation);
    // The target lies two fifths of the way from the player's centre to the enemy's, so the view
    // favours the player.
    const Vector4 a = Centre(m_pTargetCast);
    const Vector4 b = Centre(m_pLockTarget);
    *pTarget = LerpVec(a, b, 0.4f);
    // Overwrites the scaled z, so zoom and pulse reach the eye only through x and y. Centres 400
    // apart put the eye 400 behind the target point.
    e.z = -Vec4Distance3(a, b) * 0.5f - 200.0f;
    Vector4 eWorld;
    Mat44TransformNormal(&eWorld, e, m);
    pEye->Set(pTarget->x + eWorld.x, pTarget->y + eWorld.y, pTarget->z + eWorld.z, pTarget->w);
}

void CLockOnCamera::CalcRates(CameraRates* pRates, const Vector4& /*eye*/, const Vector4& /*target*/)
{
    pRates->fEyeH = 0.35f;
    pRates->fEyeV = 0.2f;
    pRates->fTargetH = 0.35f;
    pRates->fTargetV = 0.35f;
}

void CLockOnCamera::CalcHeading(Vector4* pRotation, f32* pfTurn, const Vector4& rotation, const Vector4& eye,
                                const Vector4& /*target*/)
{
    *pRotation = rotation;
    if (m_iHeading == HEADING_NEAR) {
        const f32 fTurn = m_fCarriedTurn;
        // Turns by what the last far step left over, then keeps nine tenths of it: 0.1, 0.09,
        // 0.081. The decay is per call, not per unit of time.
        pRotation->y = Degrees360ToYaw(YawToDegrees360(rotation.y + fTurn));
        m_fCarriedTurn *= 0.9f;
        if (pfTurn != nullptr) {
            *pfTurn = fTurn;
        }
        return;
    }
    f32 fTurn = 0.0f;
    // The goal is the yaw from the eye, not from the player, to the enemy; the turn actually made
    // is stored for the near state to coast on.
    const f32 fGoal = YawOfDirection(m_pLockTarget->GetPosition()->Sub(eye));
    pRotation->y = StepYaw(rotation.y, fGoal, 0.4f, &fTurn);
    m_fCarriedTurn = fTurn;
    if (pfTurn != nullptr) {
        *pfTurn = fTurn;
    }
}

void CLockOnCamera::CalcUp(Vector4* pUp, const Vector4& upright, const Vector4& currentUp, f32 fYaw, f32 fTurn)
{
    const f32 fStep = CameraFrameStep();
    Vector4 goal = upright;
    // In the near state the goal stays upright, so a bank left from the far state eases out
    // instead of snapping.
    if (m_iHeading != HEADING_NEAR) {
        f32 fBank = fTurn * 4.5f / fStep;
        // Stick input suppresses the bank. Subtracting the dead band makes it start from zero: 0.3
        // becomes about 0.104, while 1.0 becomes 0.804 and is capped at 0.349.
        if (m_bMovedByInput == 0 && std::fabs(fBank) > kClockoncameraPiOver16) {
            fBank -= fBank > 0.0f ? kClockoncameraPiOver16 : -kClockoncameraPiOver16;
            fBank = std::clamp(fBank, -kPiOver9, kPiOver9);
            goal = BankUpright(upright, fYaw, fBank);
        }
    }
    *pUp = LerpVec(currentUp, goal, StepRate(0.05f, fStep));
}

void CLockOnCamera::AvoidWalls(const Vector4& eye, const Vector4& target, const Vector4& /*desiredEye*/,
                               const Vector4& /*desiredTarget*/, const Vector4& /*prevEye*/,
                               const Vector4& /*prevTarget*/, Vector4* pEye, Vector4* pTarget, bool* pbHit)
{
    *pEye = eye;
    *pTarget = target;
    *pbHit = false;
    if (m_pField == nullptr || m_pTargetCast == nullptr) {
        return;
    }
    const Vector4 p = Centre(m_pTargetCast);
    Vector4 u;
    Vec4Normalize3(&u, p.Sub(eye));
    const Vector4 u5(u.x * 5.0f, u.y * 5.0f, u.z * 5.0f, 0.0f);
    Vector4 hit;
    // The probe runs from the player's centre to 5 units past the eye, and a hit is moved back 5
    // units towards the player.
    if (CameraWallProbe(m_pField, p, eye.Sub(u5), false, 0, &hit)) {
        const Vector4 c(hit.x + u5.x, hit.y + u5.y, hit.z + u5.z, 0.0f);
        const f32 fFull = Vec4Distance3(p, eye);
        const f32 f = fFull > 0.0f ? Vec4Distance3(c, eye) / fFull : 0.0f;
        Vector4 newEye = c;
        Vector4 ground;
        if (CameraGroundProbe(m_pField, c, Vector4(c.x, c.y - 50.0f, c.z, 0.0f), true, false, &ground)) {
            newEye.Set(ground.x, ground.y + 50.0f, ground.z, 0.0f);
        } else {
            // With no ground found within 50 units below, the field's height at the player's
            // position serves as the floor, but only if it lies above the new eye.
            const f32 h = m_pField->GetHeight(*m_pTargetCast->GetPosition(), nullptr, false, 0);
            if (h > c.y) {
                newEye.y = h + 50.0f;
            }
        }
        Vector4 newTarget = target;
        // Moved 200 of 500 units, f is 0.4 and the target's height goes 40 percent of the way to
        // the eye's, which softens the change in pitch.
        newTarget.y = newEye.y * f + target.y * (1.0f - f);
        *pEye = newEye;
        *pTarget = KeepFacing(newEye, newTarget, eye, target);
        *pbHit = true;
        return;
    }
    Vector4 ceiling;
    // Unlike the base version, a hit needs no further height test: the eye goes 50 units below it.
    if (CameraCeilingProbe(m_pField, p, Vector4(eye.x, eye.y + 50.0f, eye.z, 0.0f), &ceiling)) {
        pEye->Set(ceiling.x, ceiling.y - 50.0f, ceiling.z, 0.0f);
        *pbHit = true;
        return;
    }
    Vector4 ground;
    // Starting at the player's height above or below the eye's spot lets the probe find a floor
    // the eye has already sunk under.
    const Vector4 from(eye.x, m_pTargetCast->GetPosition()->y, eye.z, 0.0f);
    if (CameraGroundProbe(m_pField, from, Vector4(eye.x, eye.y - 50.0f, eye.z, 0.0f), false, false, &ground) &&
        ground.y > eye.y - 50.0f) {
        pEye->Set(ground.x, ground.y + 50.0f, ground.z, 0.0f);
        *pbHit = true;
    }
}
