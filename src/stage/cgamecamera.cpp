/*
 * Follows a character from behind a set of offsets, easing eye, target and up vector towards a
 * wanted pose every frame. Update runs Calc, which finds the wanted pose, smooths towards it,
 * turns the heading, banks the up vector and lets AvoidWalls correct the result; it then stores
 * the pose and calls the base update. Start uses the same path without smoothing, to jump straight
 * to the pose. The zoom rate and a timed zoom pulse both scale the eye offset.
 */
#include "stage/cgamecamera.h"

#include <cmath>

#include "actor/ccast.h"
#include "stage/camera_links.h"
#include "stage/camera_math.h"
#include "system/matrix_fast.h"

namespace {

constexpr f32 kPiOver16 = 0.19634954f;
constexpr f32 kPiOver6 = 0.5235988f;

Vector4 CgamecameraUp(const Vector4& v, f32 f)
{
    return Vector4(v.x, v.y + f, v.z, v.w);
}

}  // namespace

CGameCamera::CGameCamera()
{
    ZeroGameCamera();
}

CGameCamera::~CGameCamera() = default;

void CGameCamera::ZeroGameCamera()
{
    m_pTargetCast = nullptr;
    m_pSubTarget = nullptr;
    m_pField = nullptr;
    m_bMovedByInput = 0;
    m_bApplyPosition = 0;
    m_bFollowTarget = 0;
    m_fLockTimer = 0.0f;
    m_vTargetOffset.Clear();
    m_vEyeOffset.Clear();
    m_vRefOffset.Clear();
    m_fPulseScale = 0.0f;
    m_fPulseStart = 0.0f;
    m_fPulseTimer = 0.0f;
    m_fPulseEase = 0.0f;
    m_fZoom = 0.0f;
}

void CGameCamera::Reset(s32 iViewMode, s32 iProjectionMode)
{
    CCamera::Reset(iViewMode, iProjectionMode);
    ZeroGameCamera();
    SetFov(0.6981317f);
    SetNearFar(10.0f, 100000.0f);
    m_bApplyPosition = 1;
    m_bFollowTarget = 1;
    // 1 is the neutral pulse scale. The zeroed state holds 0, which keeps the pulse code in Update
    // switched off until Reset has run.
    m_fPulseScale = 1.0f;
}

// The point the camera looks at: the stored target when following is off, the origin without a
// cast, the cast's position, or the midpoint between it and the sub target.
void CGameCamera::GetLookPoint(Vector4* pOut) const
{
    if (m_bFollowTarget == 0) {
        *pOut = m_target;
        return;
    }
    if (m_pTargetCast == nullptr) {
        pOut->Set(0.0f, 0.0f, 0.0f, 1.0f);
        return;
    }
    *pOut = *m_pTargetCast->GetPosition();
    if (m_pSubTarget != nullptr) {
        *pOut = LerpVec(*pOut, *m_pSubTarget->GetPosition(), 0.5f);
    }
}

void CGameCamera::Start()
{
    // Set before Calc, whose blend of old and new zoom then has nothing left to ease.
    m_fZoom = GetZoomRate();
    m_bFollowTarget = 1;
    if (m_pTargetCast == nullptr) {
        return;
    }
    Vector4 eye, target, up, rotation;
    GetRotation(&rotation);
    Calc(false, &eye, &target, &up, &rotation);
    eye.w = 0.0f;
    target.w = 0.0f;
    SetTarget(target);
    SetPosition(eye);
    SetUp(Vector4(0.0f, 1.0f, 0.0f, 0.0f));
    SetRotation(rotation);
}

void CGameCamera::Calc(bool bActive, Vector4* pEye, Vector4* pTarget, Vector4* pUp, Vector4* pRotation)
{
    if (m_pTargetCast == nullptr) {
        return;
    }
    Vector4 rotation, target0, eye0, up0;
    GetRotation(&rotation);
    GetTarget(&target0);
    GetPosition(&eye0);
    GetUp(&up0);

    // Moves 30% of the way to the wanted zoom per call: from 1.0 towards 2.0 it gives 1.3, then
    // 1.51.
    m_fZoom = GetZoomRate() * 0.3f + m_fZoom * 0.7f;
    Vector4 desiredEye, desiredTarget;
    CalcDesired(rotation, m_fZoom, &desiredEye, &desiredTarget);

    CameraRates rates;
    if (bActive) {
        CalcRates(&rates, eye0, target0);
    }
    Vector4 eye1, target1;
    Smooth(&eye1, &target1, desiredEye, desiredTarget, eye0, target0, rates);

    Vector4 rotation1;
    f32 fTurn = 0.0f;
    CalcHeading(&rotation1, &fTurn, rotation, eye1, target1);

    const Vector4 upright(0.0f, 1.0f, 0.0f, 0.0f);
    Vector4 up1 = upright;
    if (bActive) {
        CalcUp(&up1, upright, up0, rotation1.y, fTurn);
        Vector4 eye2, target2;
        bool bHit = false;
        AvoidWalls(eye1, target1, desiredEye, desiredTarget, eye0, target0, &eye2, &target2, &bHit);
        eye1 = eye2;
        target1 = target2;
    } else {
        eye1 = desiredEye;
        target1 = desiredTarget;
    }
    if (pEye != nullptr) {
        *pEye = eye1;
    }
    if (pTarget != nullptr) {
        *pTarget = target1;
    }
    if (pUp != nullptr) {
        *pUp = up1;
    }
    if (pRotation != nullptr) {
        *pRotation = rotation1;
    }
}

void CGameCamera::ScaleByEnemyCount(Vector4* pV)
{
    CCameraEnemyCount* pCount = GetCameraEnemyCount();
    if (pV == nullptr || m_pTargetCast == nullptr || pCount == nullptr) {
        return;
    }
    Vector4 look;
    GetLookPoint(&look);
    bool bFlag = false;
    const s32 n = pCount->CountWithin(look, 400.0f, &bFlag);
    // Each counted enemy draws the camera 3% farther out, and the flag takes off 20%: five enemies
    // give 1.15, or 0.95 with the flag.
    const f32 f = 1.0f + 0.03f * static_cast<f32>(n) - (bFlag ? 0.2f : 0.0f);
    pV->x *= f;
    pV->y *= f;
    pV->z *= f;
}

Vector4 CGameCamera::ScaledEyeOffset(f32 fZoom)
{
    // Zoom and pulse add up around 1: a zoom of 1.2 with a pulse of 1.5 scales by 1.7. The enemy
    // scaling is left out while a pulse runs.
    const f32 s = fZoom - 1.0f + m_fPulseScale;
    Vector4 e(m_vEyeOffset.x * s, m_vEyeOffset.y * s, m_vEyeOffset.z * s, 0.0f);
    if (!PulseRunning()) {
        ScaleByEnemyCount(&e);
    }
    return e;
}

void CGameCamera::CalcDesired(const Vector4& rotation, f32 fZoom, Vector4* pEye, Vector4* pTarget)
{
    Matrix44 m, inv;
    MakeRotationMatrixFromVec(&m, rotation);
    Vector4 o(m_vTargetOffset.x, m_vTargetOffset.y, m_vTargetOffset.z, 0.0f);
    if (GetCameraCharaQuery().IsFirstForm(m_pTargetCast)) {
        o.y += 10.0f;
    }
    const Vector4 e = ScaledEyeOffset(fZoom);
    Vector4 look;
    GetLookPoint(&look);
    Mat44Inverse(&inv, m);
    Vector4 oLocal, eWorld;
    Mat44TransformNormal(&oLocal, o, inv);
    Mat44TransformNormal(&eWorld, e, m);
    const f32 fY = oLocal.y;
    pEye->Set(look.x + o.x + eWorld.x, look.y + fY + eWorld.y, look.z + o.z + eWorld.z, look.w);
    *pTarget = CgamecameraUp(look, fY);
}

void CGameCamera::CalcRates(CameraRates* pRates, const Vector4& eye, const Vector4& target)
{
    Vector4 look;
    GetLookPoint(&look);
    Vector4 f(look.x - eye.x, 0.0f, look.z - eye.z, 0.0f);
    f32 r = 0.0f;
    const f32 fLenF = f.x * f.x + f.z * f.z;
    if (fLenF > 0.00001f) {
        r = std::sqrt(fLenF);
        f.x /= r;
        f.z /= r;
    }
    Vector4 g(target.x - eye.x, 0.0f, target.z - eye.z, 0.0f);
    const f32 fLenG = g.x * g.x + g.z * g.z;
    if (fLenG > 0.00001f) {
        const f32 fLen = std::sqrt(fLenG);
        g.x /= fLen;
        g.z /= fLen;
    }
    // k is the cosine between the current view and the direction to the look point, both
    // flattened. Looking straight at it (1) gives a target rate of 0.26 and an eye rate of 0.2;
    // looking away (-1) gives 1.01 and 0.1, so the view swings back faster than the eye moves.
    const f32 k = f.x * g.x + f.z * g.z;
    pRates->fTargetH = 0.75f - (k + 1.0f) * 0.375f + 0.26f;
    pRates->fTargetV = 0.35f;
    pRates->fEyeH = 0.1f + (k + 1.0f) * 0.05f;
    Vector4 view;
    Vec4Normalize3(&view, target.Sub(eye));
    pRates->fEyeV = (m_bMovedByInput != 0 || view.y < -0.2f) ? 0.12f : 0.04f;
    // Close to the look point the eye reacts faster: 0.3 is added at a distance of 150, fading to
    // nothing at 300.
    if (r < 300.0f) {
        pRates->fEyeH += 0.6f - r * 0.6f / 300.0f;
    }
}

void CGameCamera::Smooth(Vector4* pEye, Vector4* pTarget, const Vector4& desiredEye, const Vector4& desiredTarget,
                         const Vector4& eye, const Vector4& target, const CameraRates& rates)
{
    const f32 fStep = CameraFrameStep();
    const f32 a = StepRate(rates.fEyeH, fStep);
    const f32 b = StepRate(rates.fEyeV, fStep);
    const f32 c = StepRate(rates.fTargetH, fStep);
    const f32 d = StepRate(rates.fTargetV, fStep);
    // Horizontal and vertical parts are blended with separate weights. With a weight of 0.2, a
    // wanted 100 and a current 0 give 20.
    pTarget->Set(desiredTarget.x * c + target.x * (1.0f - c), desiredTarget.y * d + target.y * (1.0f - d),
                 desiredTarget.z * c + target.z * (1.0f - c), desiredTarget.w);
    pEye->Set(desiredEye.x * a + eye.x * (1.0f - a), desiredEye.y * b + eye.y * (1.0f - b),
              desiredEye.z * a + eye.z * (1.0f - a), desiredEye.w);
}

void CGameCamera::CalcHeading(Vector4* pRotation, f32* pfTurn, const Vector4& rotation, const Vector4& eye,
                              const Vector4& /*target*/)
{
    Vector4 look;
    GetLookPoint(&look);
    *pRotation = rotation;
    // Only the yaw is stepped towards the look point; the other angles are kept. The turn reported
    // through pfTurn sets the bank in CalcUp.
    pRotation->y = StepYaw(rotation.y, YawOfDirection(look.Sub(eye)), 1.0f, pfTurn);
}

Vector4 CGameCamera::BankUpright(const Vector4& upright, f32 fYaw, f32 fBank)
{
    Matrix44 m;
    Mat44RotationAxis(&m, Vector4(std::sin(fYaw), 0.0f, std::cos(fYaw), 0.0f), fBank);
    Vector4 out;
    Mat44TransformNormal(&out, upright, m);
    return out;
}

void CGameCamera::CalcUp(Vector4* pUp, const Vector4& upright, const Vector4& currentUp, f32 fYaw, f32 fTurn)
{
    const f32 fStep = CameraFrameStep();
    f32 fBank = fTurn * 4.5f / fStep;
    Vector4 goal = upright;
    if (m_bMovedByInput == 0 && std::fabs(fBank) > kPiOver16) {
        // The threshold is subtracted so that the bank starts from zero and does not jump. A turn
        // of 0.1 in a step of 1 gives 0.45 - 0.196, about 0.25; the limit is 30 degrees either
        // way.
        fBank -= fBank > 0.0f ? kPiOver16 : -kPiOver16;
        fBank = fBank > kPiOver6 ? kPiOver6 : fBank < -kPiOver6 ? -kPiOver6 : fBank;
        goal = BankUpright(upright, fYaw, fBank);
    }
    *pUp = LerpVec(currentUp, goal, StepRate(0.05f, fStep));
}

Vector4 CGameCamera::KeepFacing(const Vector4& newEye, const Vector4& newTarget, const Vector4& eye,
                                const Vector4& target)
{
    Vector4 d = newTarget.Sub(newEye);
    // A negative dot product means the new view points more than 90 degrees from the old one.
    // Mirroring x and z about the eye turns it back while keeping its height difference.
    if (Vec4Dot3(d, target.Sub(eye)) >= 0.0f) {
        return newTarget;
    }
    d.x = -d.x;
    d.z = -d.z;
    return Vector4(newEye.x + d.x, newEye.y + d.y, newEye.z + d.z, newTarget.w);
}

void CGameCamera::Update()
{
    if (m_pTargetCast != nullptr) {
        Vector4 eye, target, up, rotation;
        GetPosition(&eye);
        GetTarget(&target);
        GetUp(&up);
        GetRotation(&rotation);
        Calc(true, &eye, &target, &up, &rotation);
        eye.w = 0.0f;
        target.w = 0.0f;
        SetTarget(target);
        SetUp(up);
        SetRotation(rotation);
        if (m_bApplyPosition != 0) {
            SetPosition(eye);
        }
    }
    CCamera::Update();
    if (m_fPulseScale > 0.0f) {
        m_fPulseTimer -= CameraScaledStep();
        if (m_fPulseTimer <= 0.0f) {
            m_fPulseScale = 1.0f;
        } else if (m_fPulseTimer <= m_fPulseEase) {
            // Holds the start scale until the last m_fPulseEase of the time, then falls linearly
            // to 1: a start of 1.5 is at 1.25 halfway through the ease. An ease of 0 never
            // divides, because the timer is above 0 here.
            m_fPulseScale = 1.0f + (m_fPulseStart - 1.0f) * m_fPulseTimer / m_fPulseEase;
        }
    }
    // Lasts for one update only, so input has to set it again before each one.
    m_bMovedByInput = 0;
}

void CGameCamera::PulseZoom(f32 fScale, f32 fTime, f32 fEaseTime)
{
    // A weaker pulse cannot cut short a stronger one still running; an equal one restarts it.
    // fTime includes the ease.
    if (m_fPulseTimer > 0.0f && fScale < m_fPulseScale) {
        return;
    }
    m_fPulseScale = fScale;
    m_fPulseStart = fScale;
    m_fPulseTimer = fTime;
    m_fPulseEase = fEaseTime;
}
