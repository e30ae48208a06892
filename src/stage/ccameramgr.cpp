/*
 * Switches between the stage's cameras and steps the active one. A mode change goes through
 * SetMode, which reads the old camera's pose, moves the active pointer, starts the new camera and
 * can hand the pose on. ChooseMode decides from the player's situation at once, while Update
 * checks for a change from the current mode, then restores the undisturbed view, steps the camera,
 * adds the view effects and informs the shader. While a camera motion plays, the choice, the
 * restore and the effects are skipped and the stream camera is stepped instead.
 */
#include "stage/ccameramgr.h"

#include "actor/ccast.h"
#include "graphics/cdynamicshaderbankbase.h"
#include "stage/camera_links.h"
#include "stage/camera_math.h"
#include "system/fixed_arena.h"

namespace {

CCameraMgr* s_pCameraMgr = nullptr;

}  // namespace

void SetCameraMgr(CCameraMgr* pMgr)
{
    s_pCameraMgr = pMgr;
}

CCameraMgr* GetCameraMgr()
{
    return s_pCameraMgr;
}

CCameraMgr::CCameraMgr() = default;

CCameraMgr::~CCameraMgr() = default;

void CCameraMgr::Init()
{
    m_back.Reset(CCamera::VIEW_LOOKAT, CCamera::PROJ_PERSPECTIVE);
    m_fps.Reset(CCamera::VIEW_ANGLES, CCamera::PROJ_PERSPECTIVE);
    m_lockOn.Reset(CCamera::VIEW_LOOKAT, CCamera::PROJ_PERSPECTIVE);
    m_rail.Reset(CCamera::VIEW_LOOKAT, CCamera::PROJ_PERSPECTIVE);
    m_fix.Reset(CCamera::VIEW_LOOKAT, CCamera::PROJ_PERSPECTIVE);
    // A repeated Init keeps the buffer it already holds, so the arena block is not taken twice.
    if (m_pStreamBuffer == nullptr) {
        m_pStreamBuffer = ArenaAlloc(ARENA_CAMERA, CAMERA_STREAM_BUFFER_SIZE, 16, "CameraStream");
    }
    if (m_pStream != nullptr) {
        m_pStream->Reset(CCamera::VIEW_LOOKAT, CCamera::PROJ_PERSPECTIVE);
        m_pStream->SetWorkBuffer(m_pStreamBuffer);
    }
    m_pActive = &m_back;
    m_bEnabled = 1;
    m_bSavedValid = 0;
}

void CCameraMgr::Release()
{
    m_back.Release();
    m_fps.Release();
    m_lockOn.Release();
    m_rail.Release();
    if (m_pStream != nullptr) {
        m_pStream->Release();
    }
    // Freed only after the stream camera, which was given this buffer, has been released; the null
    // lets a later Init allocate again.
    if (m_pStreamBuffer != nullptr) {
        ArenaFree(ARENA_CAMERA, m_pStreamBuffer);
        m_pStreamBuffer = nullptr;
    }
}

void CCameraMgr::Reset()
{
    ChooseMode(false);
    m_bSavedValid = 0;
    m_uRequest = 0;
    m_uActive = 0;
}

void CCameraMgr::SetPlayer(CCast* pChara)
{
    m_back.SetTarget(pChara);
    m_fps.SetTarget(pChara);
    m_lockOn.SetTarget(pChara);
    m_rail.SetTarget(pChara);
    if (m_pStream != nullptr) {
        m_pStream->SetTarget(pChara);
    }
    m_pPlayer = pChara;
}

void CCameraMgr::SetSubTarget(CCast* pCast)
{
    m_back.SetSubTarget(pCast);
    m_lockOn.SetSubTarget(pCast);
    m_pSubTarget = pCast;
}

void CCameraMgr::SetFieldCtrl(CFieldCtrl* pField)
{
    m_back.SetFieldCtrl(pField);
    m_lockOn.SetFieldCtrl(pField);
}

void CCameraMgr::SetStreamCamera(CStreamCameraBase* pCamera)
{
    // If the outgoing stream camera is the active one, the active pointer moves with it and does
    // not keep pointing at a replaced camera. It may become null, which the users of the pointer
    // test for.
    if (m_pActive != nullptr && m_pActive == m_pStream) {
        m_pActive = pCamera;
    }
    m_pStream = pCamera;
}

CCamera* CCameraMgr::CameraOfMode(s32 iMode)
{
    switch (iMode) {
    case CAMERA_MODE_BACK:
        return &m_back;
    case CAMERA_MODE_FPS:
        return &m_fps;
    case CAMERA_MODE_LOCKON:
        return &m_lockOn;
    case CAMERA_MODE_RAIL:
        return &m_rail;
    case CAMERA_MODE_STREAM:
        return m_pStream;
    case CAMERA_MODE_FIX:
        return &m_fix;
    default:
        return nullptr;
    }
}

void CCameraMgr::StartCameraOfMode(s32 iMode)
{
    switch (iMode) {
    case CAMERA_MODE_BACK:
        m_back.Start();
        break;
    case CAMERA_MODE_LOCKON:
        // The qualified call runs the game camera's Start without virtual dispatch, whatever the
        // lock-on camera may override.
        m_lockOn.CGameCamera::Start();
        break;
    case CAMERA_MODE_FPS:
        m_fps.Start();
        break;
    case CAMERA_MODE_RAIL:
        m_rail.Start();
        break;
    // The stream and fixed cameras have no start step here; PlayCameraMotion and SetMode call
    // their Setup.
    default:
        break;
    }
}

void CCameraMgr::SetMode(s32 iMode, bool bKeep)
{
    const bool bKnown = iMode == CAMERA_MODE_BACK || iMode == CAMERA_MODE_FPS || iMode == CAMERA_MODE_LOCKON ||
                        iMode == CAMERA_MODE_RAIL || iMode == CAMERA_MODE_STREAM || iMode == CAMERA_MODE_FIX;
    if (!bKnown) {
        return;
    }
    Vector4 position, target, rotation, up(0.0f, 1.0f, 0.0f, 0.0f);
    // Read before the active pointer moves, since both the fixed camera's Setup and the keep step
    // need the old pose. With no active camera the initial values are used.
    if (m_pActive != nullptr) {
        m_pActive->GetPosition(&position);
        m_pActive->GetTarget(&target);
        m_pActive->GetRotation(&rotation);
        m_pActive->GetUp(&up);
    }
    m_pActive = CameraOfMode(iMode);
    m_iMode = iMode;
    StartCameraOfMode(iMode);
    if (iMode == CAMERA_MODE_FIX) {
        m_fix.Setup(target, position);
    }
    // Comes after the start, so starting the camera cannot overwrite the pose handed on.
    if (bKeep && m_pActive != nullptr) {
        m_pActive->SetPosition(position);
        m_pActive->SetRotation(rotation);
        m_pActive->SetTarget(target);
        m_pActive->SetUp(up);
    }
}

void CCameraMgr::ChooseMode(bool bKeep)
{
    s32 iMode = CAMERA_MODE_BACK;
    CCast* pLock = nullptr;
    // A rail path takes precedence over a lock-on target.
    if (m_pPlayer != nullptr && m_rail.IsOnPath(*m_pPlayer->GetPosition())) {
        iMode = CAMERA_MODE_RAIL;
    } else if (m_pPlayer != nullptr && GetCameraCharaQuery().GetLockOnTarget(m_pPlayer, &pLock)) {
        // Set before SetMode, so the lock-on camera already has its target when it starts.
        m_lockOn.SetLockTarget(pLock);
        iMode = CAMERA_MODE_LOCKON;
    }
    SetMode(iMode, bKeep);
    m_bMotionPlaying = 0;
    if (m_pActive != nullptr) {
        m_pActive->Update();
    }
}

void CCameraMgr::RestartCamera()
{
    StartCameraOfMode(m_iMode);
    // A view saved before the restart would otherwise be put back onto the restarted camera by the
    // next Update.
    m_bSavedValid = 0;
    m_uRequest = 0;
    m_uActive = 0;
}

bool CCameraMgr::EnterPauseView()
{
    SetMode(CAMERA_MODE_BACK, true);
    // Has to follow SetMode, whose Start puts the back camera into its normal state.
    m_back.SetPauseView();
    // The world stands still while the pause menu is open and the manager is
    // not stepped, so the back camera's view and projection are built at once
    // from the pose it keeps: else the frozen scene is drawn through the
    // matrices it last built (elsewhere, or never when another camera led).
    m_back.CCamera::Update();
    return true;
}

bool CCameraMgr::SetFixCamera(bool bKeep, const Vector4* pTarget, const Vector4* pEye)
{
    SetMode(CAMERA_MODE_FIX, bKeep);
    // Both points are needed; with only one, the pose from SetMode stays.
    if (pTarget != nullptr && pEye != nullptr) {
        m_fix.Place(*pTarget, *pEye);
    }
    // Builds the matrices at once, so the new view does not have to wait for the next Update.
    m_fix.BuildView();
    m_fix.BuildProjection();
    return true;
}

CCamera* CCameraMgr::GetCamera(s32* piMode) const
{
    if (piMode != nullptr) {
        *piMode = m_iMode;
    }
    return m_pActive;
}

void CCameraMgr::UpdateFpsInput()
{
    if (m_iMode == CAMERA_MODE_FPS) {
        m_fps.ApplyStick();
    }
}

bool CCameraMgr::Update()
{
    if (m_bEnabled == 0) {
        return false;
    }
    bool bResult = false;
    if (m_pPlayer != nullptr && m_bMotionPlaying == 0) {
        const bool bOn = m_rail.IsOnPath(*m_pPlayer->GetPosition());
        CCast* pLock = nullptr;
        switch (m_iMode) {
        case CAMERA_MODE_BACK:
            if (m_back.GetState() == CBackCamera::STATE_PAUSE) {
                // The pause view stays the back camera's until the stage
                // chooses a camera again: the viewer turns it round the
                // party wherever they stand (a rail path, a lock-on target).
                break;
            }
            if (bOn) {
                // Started early only to obtain a pose to compare; SetMode starts it again.
                m_rail.Start();
                Vector4 backEye, backTarget, railEye, railTarget;
                m_back.GetPosition(&backEye);
                m_back.GetTarget(&backTarget);
                m_rail.GetPosition(&railEye);
                m_rail.GetTarget(&railTarget);
                const Vector4 a = FlatDirection(backEye, backTarget);
                const Vector4 b = FlatDirection(railEye, railTarget);
                // Keeps the old view when the flat directions are less than 120 degrees apart,
                // otherwise cuts to the rail's own pose. At a right angle the product is 0 and the
                // view is kept; facing opposite ways gives -1 and a cut.
                SetMode(CAMERA_MODE_RAIL, a.x * b.x + a.z * b.z > -0.5f);
                bResult = true;
            } else if (GetCameraCharaQuery().GetLockOnTarget(m_pPlayer, &pLock)) {
                m_lockOn.SetLockTarget(pLock);
                SetMode(CAMERA_MODE_LOCKON, true);
            }
            break;
        case CAMERA_MODE_RAIL:
            if (!bOn) {
                // Goes to the back camera even if a lock-on target is held; the next Update picks
                // that up from back mode.
                SetMode(CAMERA_MODE_BACK, true);
                bResult = true;
            }
            break;
        case CAMERA_MODE_LOCKON:
            // The target is fetched anew on each Update, so a changed lock is followed. Rail paths
            // are not considered here: the lock must end first, and back mode then finds the path.
            if (GetCameraCharaQuery().GetLockOnTarget(m_pPlayer, &pLock)) {
                m_lockOn.SetLockTarget(pLock);
            } else {
                SetMode(CAMERA_MODE_BACK, true);
            }
            break;
        default:
            break;
        }
    } else if (m_bMotionPlaying != 0 && m_pStream != nullptr) {
        m_pStream->Step();
    }
    if (m_bMotionPlaying == 0) {
        // Must come before the camera steps, or last frame's shake and drift would feed into the
        // new pose and build up.
        RestoreView();
    }
    if (m_pActive != nullptr) {
        m_pActive->Update();
    }
    if (m_bMotionPlaying == 0) {
        StepViewEffects();
    }
    if (m_pActive != nullptr) {
        SetShaderCamera(m_pActive);
    }
    return bResult;
}

void CCameraMgr::RestoreView()
{
    if (m_bSavedValid == 0) {
        return;
    }
    if (m_pActive != nullptr) {
        m_pActive->SetPosition(m_vSavedEye);
        m_pActive->SetTarget(m_vSavedTarget);
    }
    // Makes the restore one-shot: until a view is saved again, further calls leave the camera
    // alone.
    m_bSavedValid = 0;
}

void CCameraMgr::PlayCameraMotion(CKcm* pMotion, CCast* pChara, s32 iKind, f32 fStart, f32 fEnd, bool bLoop)
{
    if (m_pStream == nullptr) {
        return;
    }
    SetMode(CAMERA_MODE_STREAM, false);
    m_pStream->SetTarget(pChara != nullptr ? pChara : m_pPlayer);
    m_pStream->SetPlaybackKind(iKind);
    m_pStream->Setup(pMotion, bLoop, fStart, fEnd);
    m_pStream->SetLoop(bLoop);
    m_pStream->SetStart(fStart);
    m_pStream->SetEnd(fEnd);
    // From here on Update steps the stream camera and makes no choice of its own until ChooseMode
    // clears the flag.
    m_bMotionPlaying = 1;
}

void CCameraMgr::StopCameraMotion()
{
    if (m_bMotionPlaying != 0 && m_pStream != nullptr) {
        // Only empties the motion; the playing flag and the stream mode stay as they are.
        m_pStream->ClearMotion();
    }
}

void CCameraMgr::ClearCameraMotion()
{
    if (m_pStream != nullptr) {
        m_pStream->ClearMotion();
    }
}

bool CCameraMgr::IsCameraMotionFinished() const
{
    if (m_iMode != CAMERA_MODE_STREAM || m_pStream == nullptr) {
        // Counts as finished when the stream camera is not in charge, so a caller waiting for a
        // motion that never started is not held up.
        return true;
    }
    return m_pStream->IsFinished();
}
