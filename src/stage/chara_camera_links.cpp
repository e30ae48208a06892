#include "stage/chara_camera_links.h"

#include "stage/ccameramgr.h"

namespace {

// A rate word of an action's camera key as a rate index; words outside
// 0..4 (and NaN) are clamped before the conversion.
s32 RateIndexOf(f32 f)
{
    if (!(f > 0.0f)) {
        return 0;
    }
    return f >= 4.0f ? 4 : static_cast<s32>(f);
}

}  // namespace

bool CStageCharaCamera::IsPlayerCast(CCameraMgr* pMgr, const CCast* pCast)
{
    return pMgr != nullptr && pCast != nullptr && pMgr->GetPlayer() == pCast;
}

bool CStageCharaCamera::IsStreamMode(CCameraMgr* pMgr) { return pMgr != nullptr && pMgr->IsStreamMode(); }

CCast* CStageCharaCamera::FindLockOnTarget(CCameraMgr* pMgr)
{
    return pMgr != nullptr ? pMgr->FindLockOnTarget() : nullptr;
}

CCamera* CStageCharaCamera::GetActiveCamera(CCameraMgr* pMgr)
{
    return pMgr != nullptr ? pMgr->GetCamera(nullptr) : nullptr;
}

void CStageCharaCamera::PlayCameraMotion(CCameraMgr* pMgr, CKcm* pMotion, CCast* pChara, s32 iKind, f32 fStart,
                                         f32 fEnd, bool bLoop)
{
    if (pMgr != nullptr && pMotion != nullptr) {
        pMgr->PlayCameraMotion(pMotion, pChara, iKind, fStart, fEnd, bLoop);
    }
}

void CStageCharaCamera::StartShake(CCameraMgr* pMgr, f32 fStrength, f32 fTime, bool bPlayer, const Vector4* pPos)
{
    if (pMgr != nullptr) {
        pMgr->Shake(fStrength, fTime, bPlayer, pPos);
    }
}

void CStageCharaCamera::Punch(CCameraMgr* pMgr, f32 fZoom, f32 fTimeA, f32 fTimeB)
{
    if (pMgr != nullptr) {
        pMgr->PulseZoom(fZoom, fTimeA, fTimeB);
    }
}

bool CStageCharaCamera::GetLockOnFlag(CCameraMgr* pMgr) { return pMgr != nullptr && pMgr->IsEnabled(); }

void CStageCharaCamera::StopCameraMotion(CCameraMgr* pMgr)
{
    if (pMgr != nullptr) {
        pMgr->StopCameraMotion();
    }
}

void CStageCharaCamera::RestoreMode(CCameraMgr* pMgr)
{
    if (pMgr != nullptr) {
        pMgr->ChooseMode(false);
    }
}

void CStageCharaCamera::RestartCamera(CCameraMgr* pMgr)
{
    if (pMgr != nullptr) {
        pMgr->RestartCamera();
    }
}

void CStageCharaCamera::SetFollowCast(CCameraMgr* pMgr, CCast* pCast)
{
    if (pMgr != nullptr) {
        pMgr->SetSubTarget(pCast);
    }
}

void CStageCharaCamera::SetOverrideOffset(CCameraMgr* pMgr, const Vector4& offset, f32 fA, f32 fB)
{
    if (pMgr != nullptr) {
        pMgr->MoveEye(&offset, RateIndexOf(fA), RateIndexOf(fB));
    }
}

void CStageCharaCamera::HoldTarget(CCameraMgr* pMgr)
{
    if (pMgr != nullptr) {
        pMgr->FreezeEye();
    }
}

void CStageCharaCamera::SetOverrideOffset2(CCameraMgr* pMgr, const Vector4& offset, f32 fA, f32 fB)
{
    if (pMgr != nullptr) {
        pMgr->MoveTarget(&offset, RateIndexOf(fA), RateIndexOf(fB));
    }
}

void CStageCharaCamera::SetOverrideMode(CCameraMgr* pMgr, f32 fMode)
{
    if (pMgr != nullptr) {
        pMgr->FreezeTarget(RateIndexOf(fMode));
    }
}

CStageCharaCamera* GetStageCharaCamera()
{
    static CStageCharaCamera s_links;
    return &s_links;
}
