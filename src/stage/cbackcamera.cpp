/*
 * Steers the camera behind its target cast. Update first turns through a running swing or else
 * reads the pad, then lets the game camera or the pause view work out the pose, and counts the
 * timers down last. The steps talk through members: stick input sets the fast-follow flag and the
 * hold timer, which the rate and heading overrides read, so input has to come before the pose and
 * the flag may be cleared only after it.
 */
#include "stage/cbackcamera.h"

#include <algorithm>
#include <cmath>

#include "actor/ccast.h"
#include "data/config_data.h"
#include "stage/camera_links.h"
#include "stage/camera_math.h"
#include "system/geometry.h"
#include "system/pad_input.h"

namespace {

// Radians, about 27.7 degrees; the upper pitch limit in both states.
constexpr f32 kPitchMax = 0.48332196f;

constexpr u32 kPauseZoomIn = 0x40;
constexpr u32 kPauseZoomOut = 0x80;
constexpr u32 kPauseRollUp = 0x100;
constexpr u32 kPauseRollDown = 0x800;

}  // namespace

CBackCamera::CBackCamera()
{
    ZeroBackCamera();
}

CBackCamera::~CBackCamera() = default;

void CBackCamera::ZeroBackCamera()
{
    m_iState = STATE_NORMAL;
    m_fPauseZoom = 0.0f;
    m_bFastFollow = 0;
    m_fInputHold = 0.0f;
    // Both armed flags start at 0, so neither special heading rule in CalcHeading can act until
    // its situation has been seen absent once.
    m_bPartnerArmed = 0;
    m_bBackwardArmed = 0;
    m_fSwingTimer = 0.0f;
    m_vSwingHeading = Vector4();
    m_bRecentre = 0;
    m_fPauseRoll = 0.0f;
}

void CBackCamera::SetDefaultOffsets()
{
    // The pause view edits this offset's height, so Start has to restore the offsets as well as
    // Reset.
    m_vTargetOffset.Set(0.0f, 130.0f, 0.0f);
    m_vEyeOffset.Set(0.0f, 75.0f, -450.0f);
    m_vRefOffset.Set(0.0f, 0.0f, 15.0f);
}

void CBackCamera::Reset(s32 iViewMode, s32 iProjectionMode)
{
    CGameCamera::Reset(iViewMode, iProjectionMode);
    ZeroBackCamera();
    SetDefaultOffsets();
}

void CBackCamera::Start()
{
    CGameCamera::Start();
    m_fSwingTimer = 0.0f;
    m_bRecentre = 0;
    m_iState = STATE_NORMAL;
    SetDefaultOffsets();
}

void CBackCamera::SetPauseView()
{
    m_iState = STATE_PAUSE;
    m_fPauseZoom = 1.0f;
    m_fPauseRoll = 0.0f;
}

f32 CBackCamera::GetZoomRate()
{
    if (m_iState == STATE_PAUSE) {
        return m_fPauseZoom;
    }
    if (m_pTargetCast == nullptr) {
        return 1.0f;
    }
    CCameraCharaQuery& q = GetCameraCharaQuery();
    // Half of the height scale's excess over 1: scale 1.5 adds 0.25 to the zoom.
    const f32 fBase = (m_pTargetCast->GetScale()->y - 1.0f) * 0.5f;
    if (q.IsAction(m_pTargetCast, 3, 5) || q.IsAction(m_pTargetCast, 3, 4) || q.IsAction(m_pTargetCast, 8, -1)) {
        // Returns early, so during these actions neither opponents nor movement widen the zoom.
        return 0.9f + fBase;
    }
    Vector4 look;
    GetLookPoint(&look);
    const s32 n = SumDrawListOpponents(m_pTargetCast, look, 800.0f, 100);
    const f32 m = static_cast<f32>(std::min(n, 100)) / 100.0f;
    // Blends from 0.9 with a sum of 0 to 1.95 at 100 or more; a sum of 50 gives 0.975 + 0.45 =
    // 1.425.
    const f32 f = m * 1.95f + (1.0f - m) * 0.9f;
    const f32 s = Vec4Distance3(look, *m_pTargetCast->GetSavedPosition());
    return f + MoveTerm(s, CameraFrameStep() * 100.0f, 0.3f) + fBase;
}

void CBackCamera::CalcRates(CameraRates* pRates, const Vector4& eye, const Vector4& target)
{
    CGameCamera::CalcRates(pRates, eye, target);
    f32 k = 1.0f;
    if (m_bFastFollow != 0) {
        k = 2.0f;
    } else if (m_fInputHold > 35.0f) {
        k = 1.5f;
    }
    // Capped at 1 because a larger share would carry the eye or target past its goal.
    pRates->fEyeH = std::min(pRates->fEyeH * k, 1.0f);
    pRates->fTargetH = std::min(pRates->fTargetH * k, 1.0f);
}

// Picks a goal yaw, then turns towards it by a factor that depends on recent input. An active
// action partner comes first, then the backwards rule, which holds the yaw, and otherwise the look
// point seen from the eye. Stick input disarms a special rule until its situation has ended, so
// the player can break out of it.
void CBackCamera::CalcHeading(Vector4* pRotation, f32* pfTurn, const Vector4& rotation, const Vector4& eye,
                              const Vector4& /*target*/)
{
    CCameraCharaQuery& q = GetCameraCharaQuery();
    Vector4 look;
    GetLookPoint(&look);
    f32 fGoal = rotation.y;
    bool bFixed = false;
    if (q.IsAction(m_pTargetCast, 6, -1)) {
        if (m_bPartnerArmed != 0) {
            if (m_bFastFollow != 0) {
                m_bPartnerArmed = 0;
            } else {
                CCast* pPartner = q.GetActionPartner(m_pTargetCast);
                if (pPartner != nullptr && q.IsActive(pPartner)) {
                    fGoal = YawOfDirection(pPartner->GetPosition()->Sub(eye));
                    bFixed = true;
                }
            }
        }
    } else {
        m_bPartnerArmed = 1;
    }
    if (!bFixed && m_pTargetCast != nullptr) {
        Vector4 w;
        Vec4Normalize3(&w, look.Sub(*m_pTargetCast->GetSavedPosition()));
        const f32 fYaw = m_pTargetCast->GetRotation()->y;
        const Vector4 h(std::sin(fYaw), 0.0f, std::cos(fYaw), 0.0f);
        // Below -0.3 means the way from the saved position to the look point lies more than about
        // 107 degrees off the facing.
        if (Vec4Dot3(w, h) < -0.3f) {
            if (m_bBackwardArmed != 0) {
                if (m_bFastFollow != 0) {
                    m_bBackwardArmed = 0;
                } else {
                    // The goal is still the current yaw here, so the turn comes out as zero.
                    bFixed = true;
                }
            }
        } else {
            m_bBackwardArmed = 1;
        }
    }
    if (!bFixed) {
        fGoal = YawOfDirection(look.Sub(eye));
    }
    f32 fFactor = 1.0f;
    if (m_fInputHold > 0.0f) {
        // A timer of 14 gives (35 - 14) / 35 = 0.6 of the full turn; at 35 the result is 0, so the
        // fade starts without a jump.
        fFactor = m_fInputHold > 35.0f ? 0.0f : (35.0f - m_fInputHold) / 35.0f;
    }
    *pRotation = rotation;
    pRotation->y = StepYaw(rotation.y, fGoal, fFactor, pfTurn);
}

void CBackCamera::CalcUp(Vector4* pUp, const Vector4& upright, const Vector4& currentUp, f32 fYaw, f32 fTurn)
{
    // During a swing the turn is ignored and the up vector eases a tenth of the way to upright on
    // each call.
    if (m_fSwingTimer > 0.0f) {
        *pUp = LerpVec(currentUp, upright, 0.1f);
        return;
    }
    CGameCamera::CalcUp(pUp, upright, currentUp, fYaw, fTurn);
}

void CBackCamera::UpdateInput()
{
    Vector4 rotation;
    GetRotation(&rotation);
    f32 p = rotation.x;
    f32 y = rotation.y;
    StickVector stick;
    const bool bStick = GetStickVector(&stick, 1, 32);
    if (bStick) {
        const f32 s = static_cast<f32>(GetCameraSpeed());
        // A higher speed setting narrows the zones: at 1 they are 0.4 across and 0.7 up and down,
        // at 2 they are 0.2 and 0.6.
        f32 sx = ApplyDeadZone(stick.fX, 0.4f - (s - 1.0f) * 0.2f);
        f32 sy = ApplyDeadZone(stick.fY, 0.7f - (s - 1.0f) * 0.1f);
        if (GetCameraReverseV() != 0) {
            sy = -sy;
        }
        if (GetCameraReverseH() != 0) {
            sx = -sx;
        }
        const f32 fStep = CameraFrameStep();
        p += sy * fStep * 0.22439948f;
        y -= sx * fStep * 0.25132743f;
        m_bMovedByInput = 1;
        m_bFastFollow = 1;
        m_fInputHold = 70.0f;
    } else if (m_bRecentre != 0) {
        m_bRecentre = 0;
        if (m_pTargetCast != nullptr) {
            // Only arms the swing; Update has already taken the input branch, so turning begins
            // with its next call.
            SwingTo(*m_pTargetCast->GetRotation());
            return;
        }
    }
    y = WrapRadiansOnce(y);
    if (m_iState == STATE_PAUSE) {
        p = std::clamp(p, -0.7853982f, kPitchMax);
        StickVector left;
        GetStickVector(&left, 0, 32);
        f32 v = left.fY;
        const u32 uHold = GetButtonHold();
        // The direction buttons override the left stick, and up wins when both are held.
        if ((uHold & PAD_DOWN) != 0) {
            v = 1.0f;
        }
        if ((uHold & PAD_UP) != 0) {
            v = -1.0f;
        }
        const f32 fUnit = CameraScaledUnit();
        if ((uHold & kPauseZoomIn) != 0) {
            m_fPauseZoom -= 0.025f * fUnit;
        }
        if ((uHold & kPauseZoomOut) != 0) {
            m_fPauseZoom += 0.025f * fUnit;
        }
        m_fPauseZoom = std::clamp(m_fPauseZoom, 0.2f, 2.0f);
        m_vTargetOffset.y = std::clamp(m_vTargetOffset.y + 5.0f * v, 30.0f, 200.0f);
        if ((uHold & kPauseRollUp) != 0) {
            m_fPauseRoll += 0.05f * fUnit;
        }
        if ((uHold & kPauseRollDown) != 0) {
            m_fPauseRoll -= 0.05f * fUnit;
        }
        m_fPauseRoll = std::clamp(m_fPauseRoll, -CAMERA_PI, CAMERA_PI);
    } else {
        p = std::clamp(p, -0.1f, kPitchMax);
    }
    // Without stick input the pose is left untouched, so the automatic follow keeps control of
    // pitch and yaw.
    if (bStick) {
        rotation.x = p;
        rotation.y = y;
        SetRotation(rotation);
    }
    m_bRecentre = 0;
}

void CBackCamera::SwingTo(const Vector4& rotation)
{
    m_fSwingTimer = 15.0f;
    m_vSwingHeading = rotation;
}

void CBackCamera::UpdateSwing()
{
    Vector4 rotation;
    GetRotation(&rotation);
    const f32 fCur = YawToDegrees360(rotation.y);
    // At a unit of 1 a half turn takes three steps: 75, 75 and 30 degrees. The swing timer runs on
    // after that, holding the yaw on the stored heading and keeping the pad out.
    const f32 fLimit = 75.0f * CameraScaledUnit();
    const f32 fDiff = std::clamp(WrapDegreeDiff(YawToDegrees360(m_vSwingHeading.y) - fCur), -fLimit, fLimit);
    rotation.y = Degrees360ToYaw(WrapDegrees360(fCur + fDiff));
    SetRotation(rotation);
}

void CBackCamera::UpdatePauseView()
{
    if (m_pTargetCast != nullptr) {
        Vector4 eye, target, up, rotation;
        GetPosition(&eye);
        GetTarget(&target);
        GetUp(&up);
        GetRotation(&rotation);
        Calc(false, &eye, &target, &up, &rotation);
        const Vector4 d = eye.Sub(target);
        const f32 fLen = Vec4Length3(d);
        // Keeps the eye at least 130 from the target along the same line: a distance of 65 is
        // scaled by 2. At zero distance there is no direction to push along.
        if (fLen < 130.0f && fLen > 0.0f) {
            const f32 k = 130.0f / fLen;
            eye.Set(target.x + d.x * k, target.y + d.y * k, target.z + d.z * k, eye.w);
        }
        eye.w = 0.0f;
        target.w = 0.0f;
        Vector4 turned;
        Vec4RotateZ(&turned, up, m_fPauseRoll);
        SetTarget(target);
        SetUp(turned);
        SetRotation(rotation);
        if (m_bApplyPosition != 0) {
            SetPosition(eye);
        }
        m_bMovedByInput = 1;
    }
    // Goes past CGameCamera::Update straight to the base camera, as the pose has already been set
    // above.
    CCamera::Update();
}

void CBackCamera::Update()
{
    if (m_fSwingTimer > 0.0f) {
        UpdateSwing();
    } else {
        UpdateInput();
    }
    if (m_iState == STATE_PAUSE) {
        UpdatePauseView();
    } else {
        CGameCamera::Update();
    }
    const f32 fUnit = CameraScaledUnit();
    // The timers run on below zero; their readers only test for values above it.
    m_fSwingTimer -= fUnit;
    m_fInputHold -= fUnit;
    m_bFastFollow = 0;
}
