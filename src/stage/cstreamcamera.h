// CStreamCamera: the camera of the camera manager's stream mode. It plays a
// camera motion (an authored path of eye, target, up and lens per frame) in
// the space of a character, so one motion serves wherever the character
// stands and however it is turned. Playback kind 1 advances the motion with
// the scaled time; kind 2 shows the frame of the character's body motion so
// camera and attack stay in step.
//
// The manager resets it, lends it its 512-byte buffer (the motion's output
// matrices), starts playback (SetTarget, SetPlaybackKind, Setup) and steps it
// each frame while playback is on. No lock: the stage's update thread.
#pragma once

#include "base/types.h"
#include "stage/camera_links.h"

class CCast;
class CKcm;

class CStreamCamera : public CStreamCameraBase {
public:
    static constexpr f32 DEFAULT_FOV = 0.8975979f;
    enum : s32 { KIND_TIMED = 1, KIND_BODY_FRAME = 2 };

    CStreamCamera();
    ~CStreamCamera() override;

    using CStreamCameraBase::SetTarget;
    void Reset(s32 iViewMode, s32 iProjectionMode) override;
    void Release() override;
    void Update() override;
    void SetWorkBuffer(void* pBuffer) override { m_pWork = pBuffer; }
    void SetTarget(CCast* pChara) override { m_pChara = pChara; }
    void SetPlaybackKind(s32 iKind) override { m_iKind = iKind; }
    void Setup(CKcm* pMotion, bool bLoop, f32 fStart, f32 fEnd) override;
    void SetStart(f32 fFrame) override;
    void SetEnd(f32 fFrame) override;
    void SetLoop(bool bLoop) override;
    void ClearMotion() override { m_pMotion = nullptr; }
    bool IsFinished() override;
    void Step() override;

    CCast* GetCharacter() const { return m_pChara; }
    s32 GetPlaybackKind() const { return m_iKind; }
    CKcm* GetMotion() const { return m_pMotion; }
    void* GetWorkBuffer() const { return m_pWork; }

private:
    bool HasValidMotion() const;

    CCast* m_pChara = nullptr;
    s32 m_iKind = KIND_TIMED;
    f32 m_fRate = 1.0f;
    CKcm* m_pMotion = nullptr;
    void* m_pWork = nullptr;
};
