#include "stage/chara_camera_links.h"

#include "stage/ccameramgr.h"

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

CStageCharaCamera* GetStageCharaCamera()
{
    static CStageCharaCamera s_links;
    return &s_links;
}
