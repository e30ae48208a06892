// CCameraMgr: every game camera of an action stage and the choice of the
// one that looks at the scene. Each frame it picks the camera (rail when
// the player stands on a rail path, else lock-on while the player holds a
// lock-on target, else back), takes last frame's view effects off it, steps
// it, lays this frame's view effects over it (a shake and four channels
// that drift or hold the eye and the target) and hands it to the shader
// control. It also searches lock-on targets and plays camera motions
// through the stream camera.
//
// Life: a member of the stage's world object. Init at stage start (and
// SetCameraMgr), SetPlayer, SetFieldCtrl and Reset while the stage is
// built, Update once a frame on the stage's update thread after the casts
// and the collision passes, Release at teardown. Requests (Shake, MoveEye,
// ...) only write members; the next Update consumes them. A request lasts
// one frame. No lock.
//
// The stream camera is provided by the event-sequence code (SetStreamCamera);
// without one, camera motions do not play.
#pragma once

#include "base/types.h"
#include "chara/chara_world.h"
#include "stage/cbackcamera.h"
#include "stage/cfixcamera.h"
#include "stage/clockoncamera.h"
#include "stage/crailcamera.h"
#include "system/matrix.h"

class CCast;
class CFieldCtrl;
class CKcm;
class CStreamCameraBase;

enum : s32 {
    CAMERA_MODE_BACK = 0,
    CAMERA_MODE_FPS = 1,
    CAMERA_MODE_LOCKON = 2,
    CAMERA_MODE_RAIL = 3,
    CAMERA_MODE_STREAM = 4,
    CAMERA_MODE_FIX = 6,
};

// The view-effect channels (request and active bits 0..3).
enum : u32 {
    CAMERA_FX_MOVE_EYE = 0x1,
    CAMERA_FX_FREEZE_EYE = 0x2,
    CAMERA_FX_MOVE_TARGET = 0x4,
    CAMERA_FX_FREEZE_TARGET = 0x8,
};

constexpr s32 CAMERA_STREAM_BUFFER_SIZE = 512;

// The characters hold the manager as their camera handle.
class CCameraMgr : public CCharaWorldCamera {
public:
    CCameraMgr();
    ~CCameraMgr();
    CCameraMgr(const CCameraMgr&) = delete;
    CCameraMgr& operator=(const CCameraMgr&) = delete;

    // Resets every camera, takes the stream buffer (arena 4), back camera
    // active, enabled, no saved view.
    void Init();
    // Releases the cameras and frees the stream buffer.
    void Release();
    // ChooseMode (no keep), no saved view, no effects.
    void Reset();
    void SetPlayer(CCast* pChara);
    CCast* GetPlayer() const { return m_pPlayer; }
    void SetSubTarget(CCast* pCast);
    void SetFieldCtrl(CFieldCtrl* pField);
    void SetEnabled(bool bOn) { m_bEnabled = bOn ? 1 : 0; }
    bool IsEnabled() const { return m_bEnabled != 0; }
    // The camera that plays camera motions (null: none). Reset and given
    // the buffer by the next Init.
    void SetStreamCamera(CStreamCameraBase* pCamera);

    // Once a frame; true when the camera switched to or from the rail
    // camera. False and nothing done while disabled.
    bool Update();
    // The first-person camera reads the right stick while its mode is on.
    void UpdateFpsInput();

    // Makes the mode's camera active and starts it; with keep the new
    // camera takes the previous one's position, rotation, target and up.
    // Unknown modes are ignored.
    void SetMode(s32 iMode, bool bKeep);
    // Rail, lock-on or back by the player's situation; ends a camera
    // motion and updates the new camera once.
    void ChooseMode(bool bKeep);
    void RestartCamera();
    bool EnterPauseView();
    bool SetFixCamera(bool bKeep, const Vector4* pTarget, const Vector4* pEye);
    // The active camera (null in stream mode without a stream camera); the
    // mode goes into *piMode when given.
    CCamera* GetCamera(s32* piMode) const;
    s32 GetMode() const { return m_iMode; }
    CBackCamera* GetBackCamera() { return &m_back; }
    CFpsCamera* GetFpsCamera() { return &m_fps; }
    CLockOnCamera* GetLockOnCamera() { return &m_lockOn; }
    CRailCamera* GetRailCamera() { return &m_rail; }
    CFixCamera* GetFixCamera() { return &m_fix; }
    CStreamCameraBase* GetStreamCamera() { return m_pStream; }

    // Camera motions.
    void PlayCameraMotion(CKcm* pMotion, CCast* pChara, s32 iKind, f32 fStart, f32 fEnd, bool bLoop);
    void StopCameraMotion();
    void ClearCameraMotion();
    bool IsStreamMode() const { return m_iMode == CAMERA_MODE_STREAM; }
    bool IsCameraMotionPlaying() const { return m_bMotionPlaying != 0; }
    bool IsCameraMotionFinished() const;

    // The best lock-on candidate of the draw list, or null.
    CCast* FindLockOnTarget();

    // View effects.
    void Shake(f32 fStrength, f32 fDuration, bool bIgnoreDistance, const Vector4* pSource);
    void PulseZoom(f32 fScale, f32 fTime, f32 fEaseTime);
    void MoveEye(const Vector4* pVelocity, s32 iDriftRate, s32 iReleaseRate);
    void FreezeEye() { m_uRequest |= CAMERA_FX_FREEZE_EYE; }
    void MoveTarget(const Vector4* pVelocity, s32 iDriftRate, s32 iReleaseRate);
    void FreezeTarget(s32 iReturnRate);
    // Lays the effects over the updated active camera.
    void StepViewEffects();
    // Gives the active camera last frame's undisturbed eye and target.
    void RestoreView();
    u32 GetRequestBits() const { return m_uRequest; }
    u32 GetActiveBits() const { return m_uActive; }
    f32 GetShakeStrength() const { return m_fShakeStrength; }
    f32 GetShakeTimer() const { return m_fShakeTimer; }
    const Vector4& GetShakeOffset() const { return m_vShakeOffset; }

    // Rotation matrices that look along a direction: pitch -y pi/2 (linear
    // in y), yaw atan2(x, z). LookRotation gives the identity for points
    // closer than sqrt(0.001); the flat one ignores w.
    static void DirectionToRotation(Matrix44* pOut, const Vector4& dir);
    static void LookRotation(Matrix44* pOut, const Vector4& from, const Vector4& to);
    static void LookRotationFlat(Matrix44* pOut, const Vector4& from, const Vector4& to);

private:
    CCamera* CameraOfMode(s32 iMode);
    void StartCameraOfMode(s32 iMode);
    void StepChannels(const Vector4& p, Vector4* pEye, Vector4* pTarget, Vector4* pTrueTarget, bool* pbEyeKept,
                      bool* pbTargetKept);
    bool StepShake(const Vector4& p, const Vector4& t, Vector4* pEye, Vector4* pTarget);

    s32 m_bMotionPlaying = 0;
    CCamera* m_pActive = nullptr;
    s32 m_iMode = CAMERA_MODE_BACK;
    CCast* m_pPlayer = nullptr;
    CCast* m_pSubTarget = nullptr;
    u8 m_bEnabled = 0;
    Vector4 m_vShakeOffset;
    f32 m_fShakeStrength = 0.0f;
    f32 m_fShakeTimer = 0.0f;
    f32 m_fShakeDuration = 0.0f;
    u32 m_uRequest = 0;
    u32 m_uActive = 0;
    Vector4 m_vVelocity0;
    Vector4 m_vVelocity2;
    Vector4 m_vEye0;
    Vector4 m_vTarget2;
    Vector4 m_vEye1;
    Vector4 m_vTarget3;
    Vector4 m_vSavedTarget;
    Vector4 m_vSavedEye;
    s32 m_iDrift0 = 0;
    s32 m_iRelease0 = 0;
    s32 m_iDrift2 = 0;
    s32 m_iRelease2 = 0;
    s32 m_iReturn3 = 0;
    u8 m_bSavedValid = 0;
    CBackCamera m_back;
    CFpsCamera m_fps;
    CLockOnCamera m_lockOn;
    CRailCamera m_rail;
    CStreamCameraBase* m_pStream = nullptr;
    CFixCamera m_fix;
    void* m_pStreamBuffer = nullptr;
};

// The manager behind a character's camera handle; every such handle the
// stage hands out is a manager (null stays null).
inline CCameraMgr* CameraMgrOf(CCharaWorldCamera* p) { return static_cast<CCameraMgr*>(p); }

// The global camera manager: registered at stage init, never cleared
// (null until the first stage has started).
void SetCameraMgr(CCameraMgr* pMgr);
CCameraMgr* GetCameraMgr();
