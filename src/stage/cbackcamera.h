// CBackCamera: the game camera behind the leader. It adds right-stick
// control (dead zones by the camera speed setting, reverse axes), a swing
// behind the player on request, a zoom that widens with the enemies around
// and with the player's speed, heading rules while an action faces a
// partner or while the player walks backwards, and a pause view in which
// the player adjusts zoom, height and roll.
//
// Stick input holds the automatic turn off for 35 frame units and fades it
// back in over the next 35 (the input hold timer, 70 after input). Timers
// count in scaled frame units.
#pragma once

#include "stage/cgamecamera.h"

class CBackCamera : public CGameCamera {
public:
    enum : s32 { STATE_NORMAL = 0, STATE_PAUSE = 1 };

    CBackCamera();
    ~CBackCamera() override;

    // Game camera reset, own members zero, the default offsets.
    void Reset(s32 iViewMode, s32 iProjectionMode) override;
    void Release() override {}
    void Update() override;
    // Game camera start, then the normal state with the default offsets;
    // the swing and the recentre request end.
    void Start() override;
    f32 GetZoomRate() override;
    void CalcRates(CameraRates* pRates, const Vector4& eye, const Vector4& target) override;
    void CalcHeading(Vector4* pRotation, f32* pfTurn, const Vector4& rotation, const Vector4& eye,
                     const Vector4& target) override;
    void CalcUp(Vector4* pUp, const Vector4& upright, const Vector4& currentUp, f32 fYaw, f32 fTurn) override;
    virtual void UpdateInput();
    // Swings the yaw towards the rotation's over 15 frame units.
    virtual void SwingTo(const Vector4& rotation);
    virtual void UpdateSwing();

    // The next input step swings the camera behind the player.
    void RequestRecentre() { m_bRecentre = 1; }
    // State 1 with zoom 1 and no roll, until the next Start.
    void SetPauseView();

    s32 GetState() const { return m_iState; }
    f32 GetPauseZoom() const { return m_fPauseZoom; }
    f32 GetPauseRoll() const { return m_fPauseRoll; }
    f32 GetInputHoldTimer() const { return m_fInputHold; }
    f32 GetSwingTimer() const { return m_fSwingTimer; }

private:
    void ZeroBackCamera();
    void SetDefaultOffsets();
    void UpdatePauseView();

    s32 m_iState;
    f32 m_fPauseZoom;
    u8 m_bFastFollow;
    f32 m_fInputHold;
    u8 m_bPartnerArmed;
    u8 m_bBackwardArmed;
    f32 m_fSwingTimer;
    Vector4 m_vSwingHeading;
    u8 m_bRecentre;
    f32 m_fPauseRoll;
};
