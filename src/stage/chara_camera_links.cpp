#include "stage/chara_camera_links.h"

#include "stage/ccameramgr.h"

bool CStageCharaCamera::IsPlayerCast(CCameraMgr* pMgr, const CCast* pCast)
{
    return pMgr != nullptr && pCast != nullptr && pMgr->GetPlayer() == pCast;
}

CCamera* CStageCharaCamera::GetActiveCamera(CCameraMgr* pMgr)
{
    return pMgr != nullptr ? pMgr->GetCamera(nullptr) : nullptr;
}

CStageCharaCamera* GetStageCharaCamera()
{
    static CStageCharaCamera s_links;
    return &s_links;
}
