/*
 * Turns calls made with a character's world handle into calls on the camera manager that
 * CameraMgrOf finds for it. The object holds no state of its own, so one shared instance serves
 * all callers. A request that finds no manager is dropped, and a lookup then answers null or
 * false. Rate words from action data become small indices here, before they reach the manager.
 */
#include "stage/chara_camera_links.h"

#include "stage/ccameramgr.h"

namespace {

// A rate word of an action's camera key as a rate index; words outside
// 0..4 (and NaN) are clamped before the conversion.
s32 RateIndexOf(f32 f)
{
    // Written as a negated comparison so that NaN, which fails every ordering test, also ends up
    // at index 0.
    if (!(f > 0.0f)) {
        return 0;
    }
    // The upper bound is tested before the cast because converting an out-of-range float to an
    // integer is undefined; 2.7 gives 2, and 9.0 or infinity gives 4.
    return f >= 4.0f ? 4 : static_cast<s32>(f);
}

}  // namespace

bool CStageCharaCamera::IsPlayerCast(CCharaWorldCamera* pWorld, const CCast* pCast)
{
    CCameraMgr* pMgr = CameraMgrOf(pWorld);
    // The null test on the cast keeps a manager without a player from matching a null cast.
    return pMgr != nullptr && pCast != nullptr && pMgr->GetPlayer() == pCast;
}

bool CStageCharaCamera::IsStreamMode(CCharaWorldCamera* pWorld)
{
    return pWorld != nullptr && CameraMgrOf(pWorld)->IsStreamMode();
}

CCast* CStageCharaCamera::FindLockOnTarget(CCharaWorldCamera* pWorld)
{
    CCameraMgr* pMgr = CameraMgrOf(pWorld);
    return pMgr != nullptr ? pMgr->FindLockOnTarget() : nullptr;
}

CCamera* CStageCharaCamera::GetActiveCamera(CCharaWorldCamera* pWorld)
{
    CCameraMgr* pMgr = CameraMgrOf(pWorld);
    return pMgr != nullptr ? pMgr->GetCamera(nullptr) : nullptr;
}

void CStageCharaCamera::PlayCameraMotion(CCharaWorldCamera* pWorld, CKcm* pMotion, CCast* pChara, s32 iKind,
                                         f32 fStart, f32 fEnd, bool bLoop)
{
    CCameraMgr* pMgr = CameraMgrOf(pWorld);
    // A null motion is dropped here, so it neither reaches the manager nor stops a motion that is
    // playing.
    if (pMgr != nullptr && pMotion != nullptr) {
        pMgr->PlayCameraMotion(pMotion, pChara, iKind, fStart, fEnd, bLoop);
    }
}

void CStageCharaCamera::StartShake(CCharaWorldCamera* pWorld, f32 fStrength, f32 fTime, bool bPlayer,
                                   const Vector4* pPos)
{
    CCameraMgr* pMgr = CameraMgrOf(pWorld);
    if (pMgr != nullptr) {
        pMgr->Shake(fStrength, fTime, bPlayer, pPos);
    }
}

void CStageCharaCamera::Punch(CCharaWorldCamera* pWorld, f32 fZoom, f32 fTimeA, f32 fTimeB)
{
    CCameraMgr* pMgr = CameraMgrOf(pWorld);
    if (pMgr != nullptr) {
        pMgr->PulseZoom(fZoom, fTimeA, fTimeB);
    }
}

bool CStageCharaCamera::GetLockOnFlag(CCharaWorldCamera* pWorld)
{
    return pWorld != nullptr && CameraMgrOf(pWorld)->IsEnabled();
}

void CStageCharaCamera::StopCameraMotion(CCharaWorldCamera* pWorld)
{
    CCameraMgr* pMgr = CameraMgrOf(pWorld);
    if (pMgr != nullptr) {
        pMgr->StopCameraMotion();
    }
}

void CStageCharaCamera::RestoreMode(CCharaWorldCamera* pWorld)
{
    CCameraMgr* pMgr = CameraMgrOf(pWorld);
    if (pMgr != nullptr) {
        pMgr->ChooseMode(false);
    }
}

void CStageCharaCamera::RestartCamera(CCharaWorldCamera* pWorld)
{
    CCameraMgr* pMgr = CameraMgrOf(pWorld);
    if (pMgr != nullptr) {
        pMgr->RestartCamera();
    }
}

void CStageCharaCamera::SetFollowCast(CCharaWorldCamera* pWorld, CCast* pCast)
{
    CCameraMgr* pMgr = CameraMgrOf(pWorld);
    if (pMgr != nullptr) {
        // The cast is passed on unchecked, so a null one reaches the manager as well.
        pMgr->SetSubTarget(pCast);
    }
}

void CStageCharaCamera::SetOverrideOffset(CCharaWorldCamera* pWorld, const Vector4& offset, f32 fA, f32 fB)
{
    CCameraMgr* pMgr = CameraMgrOf(pWorld);
    if (pMgr != nullptr) {
        // Both words are converted separately: 1.0 and 7.0 arrive as indices 1 and 4.
        pMgr->MoveEye(&offset, RateIndexOf(fA), RateIndexOf(fB));
    }
}

void CStageCharaCamera::HoldTarget(CCharaWorldCamera* pWorld)
{
    CCameraMgr* pMgr = CameraMgrOf(pWorld);
    if (pMgr != nullptr) {
        // Despite the method's name it is the eye that freezes; the target is frozen through
        // SetOverrideMode.
        pMgr->FreezeEye();
    }
}

void CStageCharaCamera::SetOverrideOffset2(CCharaWorldCamera* pWorld, const Vector4& offset, f32 fA, f32 fB)
{
    CCameraMgr* pMgr = CameraMgrOf(pWorld);
    if (pMgr != nullptr) {
        pMgr->MoveTarget(&offset, RateIndexOf(fA), RateIndexOf(fB));
    }
}

void CStageCharaCamera::SetOverrideMode(CCharaWorldCamera* pWorld, f32 fMode)
{
    CCameraMgr* pMgr = CameraMgrOf(pWorld);
    if (pMgr != nullptr) {
        pMgr->FreezeTarget(RateIndexOf(fMode));
    }
}

CStageCharaCamera* GetStageCharaCamera()
{
    // Built on the first call and kept until the program ends; callers share the pointer and must
    // not delete it.
    static CStageCharaCamera s_links;
    return &s_links;
}
