/*
 * Plays a camera motion and turns its pose from the motion's own space into the world around a
 * character. Setup binds the motion and poses its start frame at once; after that each Step sets
 * the frame or the speed, updates the motion and writes eye, target, up and lens to the base
 * camera. The buffer, character and playback kind must be set before Setup, because its own Step
 * already uses them.
 */
#include "stage/cstreamcamera.h"

#include "actor/ccast.h"
#include "chara/ccharacter.h"
#include "graphics/kmd/ckcm.h"
#include "stage/ccameramgr.h"
#include "system/cvsync.h"
#include "system/matrix.h"

namespace {

// The motion's outputs: one matrix per track (eye, target, lens).
constexpr s32 kOutputMatrices = 3;
static_assert(kOutputMatrices * sizeof(Matrix44) <= CAMERA_STREAM_BUFFER_SIZE);

}  // namespace

CStreamCamera::CStreamCamera() = default;

CStreamCamera::~CStreamCamera() = default;

// Also forgets the borrowed buffer, so it has to be lent again before Step does anything.
void CStreamCamera::Reset(s32 iViewMode, s32 iProjectionMode)
{
    CCamera::Reset(iViewMode, iProjectionMode);
    SetFov(DEFAULT_FOV);
    m_pWork = nullptr;
    m_pChara = nullptr;
    m_iKind = KIND_TIMED;
    m_fRate = 1.0f;
    m_pMotion = nullptr;
}

void CStreamCamera::Release()
{
    ClearMotion();
    m_pWork = nullptr;
}

void CStreamCamera::Update()
{
    CCamera::Update();
}

bool CStreamCamera::HasValidMotion() const
{
    return m_pMotion != nullptr && m_pMotion->IsLoaded();
}

void CStreamCamera::Setup(CKcm* pMotion, bool bLoop, f32 fStart, f32 fEnd)
{
    if (pMotion == nullptr) {
        return;
    }
    m_pMotion = pMotion;
    pMotion->SetOutputMatrices(static_cast<Matrix44*>(m_pWork), m_pWork != nullptr ? kOutputMatrices : 0);
    // The range first, so the start frame is not held against a stale end.
    pMotion->SetLoop(bLoop ? 1 : 0);
    pMotion->SetStartFrame(fStart);
    pMotion->SetEndFrame(fEnd);
    // An ended mark left by an earlier play would make IsFinished true straight away.
    pMotion->SetEnded(0);
    pMotion->SetFrame(fStart);
    // With rate 0 the Step below shows the start frame without moving past it: a start of 10 poses
    // frame 10. Normal speed is restored afterwards.
    m_fRate = 0.0f;
    Update();
    Step();
    m_fRate = 1.0f;
}

void CStreamCamera::SetStart(f32 fFrame)
{
    if (HasValidMotion()) {
        m_pMotion->SetStartFrame(fFrame);
    }
}

void CStreamCamera::SetEnd(f32 fFrame)
{
    if (HasValidMotion()) {
        m_pMotion->SetEndFrame(fFrame);
    }
}

void CStreamCamera::SetLoop(bool bLoop)
{
    if (HasValidMotion()) {
        m_pMotion->SetLoop(bLoop ? 1 : 0);
    }
}

void CStreamCamera::Step()
{
    if (m_pWork == nullptr || !HasValidMotion()) {
        return;
    }
    CCharacter* pChara = m_pChara != nullptr ? CharacterOf(m_pChara->AsCharacter()) : nullptr;
    if (m_iKind == KIND_BODY_FRAME) {
        const f32 fBody = pChara != nullptr ? pChara->GetBodyMotionFrame() : 0.0f;
        // Cut to a whole frame, so 12.7 shows frame 12. Speed 0 keeps the update from moving off
        // it.
        m_pMotion->SetFrame(static_cast<f32>(static_cast<s32>(fBody)));
        m_pMotion->SetSpeed(0.0f);
    } else {
        m_pMotion->SetSpeed(m_fRate * GetScaledFrameStep());
    }
    m_pMotion->Update();

    Vector4 eye, up, target;
    m_pMotion->GetEye(&eye);
    m_pMotion->GetUp(&up);
    m_pMotion->GetTarget(&target);
    if (m_pChara != nullptr) {
        Vector4 pos = *m_pChara->GetPosition();
        Vector4 rot = *m_pChara->GetRotation();
        if (pChara != nullptr) {
            pChara->GetPlacement(&pos, &rot);
        }
        Matrix44 turn;
        MakeRotationMatrixFromVec(&turn, rot);
        // All three are only turned here; the position is added to eye and target below, but not
        // to up, which is a direction.
        Mat44TransformNormal(&target, target, turn);
        Mat44TransformNormal(&eye, eye, turn);
        Mat44TransformNormal(&up, up, turn);
        eye = Vector4(eye.x + pos.x, eye.y + pos.y, eye.z + pos.z, 1.0f);
        target = Vector4(target.x + pos.x, target.y + pos.y, target.z + pos.z, 1.0f);
    }
    CCamera::SetTarget(target);
    SetPosition(eye);
    SetUp(up);
    SetFov(m_pMotion->GetFov());
    SetAspect(m_pMotion->GetAspect());
    SetNearFar(m_pMotion->GetNear(), m_pMotion->GetFar());
}

// Without a loaded motion the answer is true, so nobody waits on it. In body frame mode the first
// to end decides, be it the character's action or the camera motion, and a missing character also
// counts as the end.
bool CStreamCamera::IsFinished()
{
    if (!HasValidMotion()) {
        return true;
    }
    if (m_iKind != KIND_BODY_FRAME) {
        return m_pMotion->IsEnded();
    }
    CCharacter* pChara = m_pChara != nullptr ? CharacterOf(m_pChara->AsCharacter()) : nullptr;
    const bool bPlaying = pChara != nullptr && !pChara->IsActionMotionEnd() && !m_pMotion->IsEnded();
    return !bPlaying;
}
