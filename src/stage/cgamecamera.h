// CGameCamera: the third-person camera that follows a character through a
// stage. Each frame it computes a desired eye and target from the followed
// cast, its offsets, its own rotation and a smoothed zoom, eases towards
// them at rates that depend on how far it looks away from the cast, turns
// its heading towards the cast, banks in fast turns and keeps its eye out
// of walls, ceilings and floors with the field's probes. The back camera
// and the lock-on camera derive from it and replace steps of the pipeline.
//
// Angles are radians; a rotation holds (pitch, yaw, roll). Smoothing and
// banking use the constant frame step; the zoom pulse the scaled step.
// Without a target cast the camera keeps its pose and only rebuilds its
// matrices; without a field no probe is made.
#pragma once

#include "graphics/ccamera.h"
#include "system/vector.h"

class CCast;
class CFieldCtrl;

// Eye horizontal, eye vertical, target horizontal, target vertical.
struct CameraRates {
    f32 fEyeH = 1.0f;
    f32 fEyeV = 1.0f;
    f32 fTargetH = 1.0f;
    f32 fTargetV = 1.0f;
};

class CGameCamera : public CCamera {
public:
    using CCamera::GetTarget;
    using CCamera::SetTarget;

    CGameCamera();
    ~CGameCamera() override;

    // CCamera reset, own members zero, field of view 40 degrees, near 10,
    // far 100000, apply-position and follow-target on, pulse scale 1.
    void Reset(s32 iViewMode, s32 iProjectionMode) override;
    virtual void Release() {}
    // Pose pipeline (active), the matrices, then the zoom pulse's timer.
    void Update() override;

    virtual void SetTarget(CCast* pCast) { m_pTargetCast = pCast; }
    virtual void SetSubTarget(CCast* pCast) { m_pSubTarget = pCast; }
    virtual CCast* GetTarget() const { return m_pTargetCast; }
    // The camera's target without follow-target; the origin without a
    // cast; the cast's position (the midpoint with the second focus).
    virtual void GetLookPoint(Vector4* pOut) const;
    virtual void SetFieldCtrl(CFieldCtrl* pField) { m_pField = pField; }
    // Takes the inactive pose at once.
    virtual void Start();
    virtual f32 GetZoomRate() { return 1.0f; }
    // The pose pipeline; every output may be null.
    virtual void Calc(bool bActive, Vector4* pEye, Vector4* pTarget, Vector4* pUp, Vector4* pRotation);
    virtual void ScaleByEnemyCount(Vector4* pV);
    virtual void CalcDesired(const Vector4& rotation, f32 fZoom, Vector4* pEye, Vector4* pTarget);
    virtual void CalcRates(CameraRates* pRates, const Vector4& eye, const Vector4& target);
    virtual void Smooth(Vector4* pEye, Vector4* pTarget, const Vector4& desiredEye, const Vector4& desiredTarget,
                        const Vector4& eye, const Vector4& target, const CameraRates& rates);
    virtual void CalcHeading(Vector4* pRotation, f32* pfTurn, const Vector4& rotation, const Vector4& eye,
                             const Vector4& target);
    virtual void CalcUp(Vector4* pUp, const Vector4& upright, const Vector4& currentUp, f32 fYaw, f32 fTurn);
    // Keeps the eye out of walls, ceilings and floors; outputs the inputs
    // without a field.
    virtual void AvoidWalls(const Vector4& eye, const Vector4& target, const Vector4& desiredEye,
                            const Vector4& desiredTarget, const Vector4& prevEye, const Vector4& prevTarget,
                            Vector4* pEye, Vector4* pTarget, bool* pbHit);

    // Offsets.
    f32 GetTargetOffsetX() const { return m_vTargetOffset.x; }
    f32 GetTargetOffsetY() const { return m_vTargetOffset.y; }
    f32 GetTargetOffsetZ() const { return m_vTargetOffset.z; }
    void SetTargetOffsetX(f32 f) { m_vTargetOffset.x = f; }
    void SetTargetOffsetY(f32 f) { m_vTargetOffset.y = f; }
    void SetTargetOffsetZ(f32 f) { m_vTargetOffset.z = f; }
    f32 GetRefOffsetX() const { return m_vRefOffset.x; }
    f32 GetRefOffsetY() const { return m_vRefOffset.y; }
    f32 GetRefOffsetZ() const { return m_vRefOffset.z; }
    void SetRefOffsetX(f32 f) { m_vRefOffset.x = f; }
    void SetRefOffsetY(f32 f) { m_vRefOffset.y = f; }
    void SetRefOffsetZ(f32 f) { m_vRefOffset.z = f; }
    f32 GetEyeOffsetX() const { return m_vEyeOffset.x; }
    f32 GetEyeOffsetY() const { return m_vEyeOffset.y; }
    f32 GetEyeOffsetZ() const { return m_vEyeOffset.z; }
    void SetEyeOffsetX(f32 f) { m_vEyeOffset.x = f; }
    void SetEyeOffsetY(f32 f) { m_vEyeOffset.y = f; }
    void SetEyeOffsetZ(f32 f) { m_vEyeOffset.z = f; }

    // A zoom pulse: the scale holds, then eases back to 1 over the last
    // ease time. Ignored while one runs and the new scale is smaller.
    void PulseZoom(f32 fScale, f32 fTime, f32 fEaseTime);
    f32 GetPulseScale() const { return m_fPulseScale; }
    f32 GetPulseTimer() const { return m_fPulseTimer; }
    f32 GetSmoothedZoom() const { return m_fZoom; }

    void SetFollowTarget(bool bOn) { m_bFollowTarget = bOn ? 1 : 0; }
    bool IsFollowTarget() const { return m_bFollowTarget != 0; }
    void SetApplyPosition(bool bOn) { m_bApplyPosition = bOn ? 1 : 0; }
    bool IsMovedByInput() const { return m_bMovedByInput != 0; }
    CCast* GetSubTarget() const { return m_pSubTarget; }
    CFieldCtrl* GetFieldCtrl() const { return m_pField; }

protected:
    bool PulseRunning() const { return m_fPulseTimer > 0.000001f; }
    // The eye offset scaled by the zoom and the pulse (and the enemies
    // while no pulse runs).
    Vector4 ScaledEyeOffset(f32 fZoom);
    // Rotates the upright vector by the bank about the flat yaw axis.
    static Vector4 BankUpright(const Vector4& upright, f32 fYaw, f32 fBank);
    // The new view turned 180 degrees about y when it points against the old.
    static Vector4 KeepFacing(const Vector4& newEye, const Vector4& newTarget, const Vector4& eye,
                              const Vector4& target);
    void ZeroGameCamera();

    CCast* m_pTargetCast;
    CCast* m_pSubTarget;
    CFieldCtrl* m_pField;
    u8 m_bMovedByInput;
    u8 m_bApplyPosition;
    u8 m_bFollowTarget;
    f32 m_fLockTimer;
    Vector3 m_vTargetOffset;
    Vector3 m_vEyeOffset;
    Vector3 m_vRefOffset;
    f32 m_fPulseScale;
    f32 m_fPulseStart;
    f32 m_fPulseTimer;
    f32 m_fPulseEase;
    f32 m_fZoom;
};
