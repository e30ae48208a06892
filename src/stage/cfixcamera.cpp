/*
 * Drives two cameras on top of CCamera: one held at an eye and target it is given, one placed at a
 * character's head. Both finish their Update with the base class's, after position and rotation
 * are set. For the head camera, SetTarget must follow Reset, which drops the character, and
 * ApplyStick has to be called separately, since Update only reads the look offset it leaves.
 */
#include "stage/cfixcamera.h"

#include <algorithm>
#include <cmath>

#include "actor/ccast.h"
#include "stage/camera_links.h"
#include "stage/camera_math.h"
#include "system/pad_input.h"

namespace {

constexpr f32 kWideFov = 0.8975979f;
constexpr f32 kLookLimit = 0.7853982f;
constexpr f32 kThreeDegrees = 0.05235988f;

}  // namespace

CFixCamera::CFixCamera() = default;
CFixCamera::~CFixCamera() = default;

void CFixCamera::Reset(s32 iViewMode, s32 iProjectionMode)
{
    CCamera::Reset(iViewMode, iProjectionMode);
    SetFov(kWideFov);
    SetNearFar(1.0f, 100000.0f);
}

void CFixCamera::Update()
{
    CCamera::Update();
}

void CFixCamera::Place(const Vector4& target, const Vector4& eye)
{
    Vector4 t = target;
    Vector4 e = eye;
    t.w = 0.0f;
    e.w = 0.0f;
    SetPosition(e);
    SetTarget(t);
}

void CFixCamera::Setup(const Vector4& target, const Vector4& eye)
{
    Place(target, eye);
    Update();
}

CFpsCamera::CFpsCamera() = default;
CFpsCamera::~CFpsCamera() = default;

void CFpsCamera::Reset(s32 iViewMode, s32 iProjectionMode)
{
    CCamera::Reset(iViewMode, iProjectionMode);
    SetFov(kWideFov);
    m_pChara = nullptr;
    m_iHeadNode = -1;
    m_vLookOffset = Vector4();
}

void CFpsCamera::Release()
{
    Start();
}

void CFpsCamera::Start()
{
    m_vLookOffset = Vector4();
}

void CFpsCamera::SetTarget(CCast* pCast)
{
    m_pChara = pCast;
    m_iHeadNode = pCast != nullptr ? GetCameraCharaQuery().FindBodyNode(pCast, "head") : -1;
}

void CFpsCamera::ApplyStick()
{
    StickVector s;
    GetStickVector(&s, 1, 32);
    // Each axis has its own dead zone of 0.3. Full deflection reaches the 45 degree limit after 15
    // unit steps.
    const f32 x = std::fabs(s.fX) < 0.3f ? 0.0f : s.fX;
    const f32 y = std::fabs(s.fY) < 0.3f ? 0.0f : s.fY;
    const f32 fStep = CameraScaledStep();
    m_vLookOffset.x = std::clamp(m_vLookOffset.x - y * kThreeDegrees * fStep, -kLookLimit, kLookLimit);
    m_vLookOffset.y = std::clamp(m_vLookOffset.y - x * kThreeDegrees * fStep, -kLookLimit, kLookLimit);
}

void CFpsCamera::Update()
{
    if (m_pChara != nullptr) {
        Matrix44 head;
        GetCameraCharaQuery().GetBodyNodeMatrix(m_pChara, &head, m_iHeadNode);
        Vector4 eye;
        Mat44GetTranslation(&eye, head);
        const Vector4& r = *m_pChara->GetRotation();
        const Vector4 rotation(r.x + m_vLookOffset.x, r.y + CAMERA_PI + m_vLookOffset.y, r.z, r.w);
        SetRotation(rotation);
        // The yaw already includes half a turn, so subtracting moves the eye 20 units the way the
        // character faces: with facing and offset 0, cos is -1 and z grows by 20.
        eye.x -= std::sin(rotation.y) * 20.0f;
        eye.z -= std::cos(rotation.y) * 20.0f;
        SetPosition(eye);
    }
    CCamera::Update();
}
