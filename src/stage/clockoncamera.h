// CLockOnCamera: the game camera that frames the player and the enemy the
// player has locked on to. Its desired target lies between the two, its
// eye backs off as they separate, its heading turns towards the target
// while they are far apart and coasts while they are near, its rates are
// fixed, and its wall probes start at the player's body centre.
//
// Near and far: the near state needs 10 units of lock time (scaled steps,
// 20 frames at normal speed) after each new target; it is entered below
// 400 units apart and left beyond 600.
#pragma once

#include "stage/cgamecamera.h"

class CLockOnCamera : public CGameCamera {
public:
    enum : s32 { HEADING_FAR = 1, HEADING_NEAR = 2 };

    CLockOnCamera();
    ~CLockOnCamera() override;

    // Game camera reset, lock-on members zero, eye offset (0, 120, -350).
    void Reset(s32 iViewMode, s32 iProjectionMode) override;
    void Release() override {}
    // Stick input, the game camera's update, then the lock time.
    void Update() override;
    f32 GetZoomRate() override;
    void Calc(bool bActive, Vector4* pEye, Vector4* pTarget, Vector4* pUp, Vector4* pRotation) override;
    void CalcDesired(const Vector4& rotation, f32 fZoom, Vector4* pEye, Vector4* pTarget) override;
    void CalcRates(CameraRates* pRates, const Vector4& eye, const Vector4& target) override;
    void CalcHeading(Vector4* pRotation, f32* pfTurn, const Vector4& rotation, const Vector4& eye,
                     const Vector4& target) override;
    void CalcUp(Vector4* pUp, const Vector4& upright, const Vector4& currentUp, f32 fYaw, f32 fTurn) override;
    void AvoidWalls(const Vector4& eye, const Vector4& target, const Vector4& desiredEye,
                    const Vector4& desiredTarget, const Vector4& prevEye, const Vector4& prevTarget,
                    Vector4* pEye, Vector4* pTarget, bool* pbHit) override;
    // A cast other than the current one restarts the lock time.
    virtual void SetLockTarget(CCast* pCast);
    virtual void UpdateInput();

    CCast* GetLockTarget() const { return m_pLockTarget; }
    f32 GetLockTimer() const { return m_fLockTimer; }
    bool IsNear() const { return m_bNear != 0; }
    s32 GetHeadingKind() const { return m_iHeading; }

private:
    void ZeroLockOn();
    // Position raised by half the body height.
    static Vector4 Centre(CCast* pCast);
    // Distance between player and locked target; 0 without either.
    f32 PairDistance() const;

    CCast* m_pLockTarget;
    s32 m_iHeading;
    u8 m_bNear;
    f32 m_fCarriedTurn;
};
