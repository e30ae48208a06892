/*
 * Chooses who answers the cameras' queries and counts opponents with them. The two pointers hold
 * optional replacements; while one is null, its getter falls back to the stage's own object.
 * SumDrawListOpponents goes through the getter, so a replacement changes its result too.
 */
#include "stage/camera_links.h"

#include "actor/ccast.h"
#include "actor/ccastctrl.h"
#include "stage/camera_chara_query.h"
#include "stage/camera_enemy_count.h"

namespace {

CCameraCharaQuery* s_pQuery = nullptr;
CCameraEnemyCount* s_pEnemyCount = nullptr;

}  // namespace

void CCameraCharaQuery::GetBodyNodeMatrix(const CCast* pCast, Matrix44* pOut, s32 /*iNode*/)
{
    if (pOut == nullptr) {
        return;
    }
    // A null cast still yields a usable matrix, the identity; only a null output leaves nothing
    // written.
    if (pCast == nullptr) {
        Mat44Identity(pOut);
        return;
    }
    pCast->GetWorldMatrix(pOut);
}

void SetCameraCharaQuery(CCameraCharaQuery* pQuery)
{
    s_pQuery = pQuery;
}

CCameraCharaQuery& GetCameraCharaQuery()
{
    return s_pQuery != nullptr ? *s_pQuery : *GetStageCameraCharaQuery();
}

void SetCameraEnemyCount(CCameraEnemyCount* pCount)
{
    s_pEnemyCount = pCount;
}

CCameraEnemyCount* GetCameraEnemyCount()
{
    return s_pEnemyCount != nullptr ? s_pEnemyCount : GetStageCameraEnemyCount();
}

s32 SumDrawListOpponents(const CCast* pSelf, const Vector4& centre, f32 fRadius, s32 iBossWeight)
{
    const CCastCtrl* pList = GetCastCtrl(1);
    if (pList == nullptr || pSelf == nullptr) {
        return 0;
    }
    CCameraCharaQuery& q = GetCameraCharaQuery();
    const s32 nCount = pList->GetCount();
    s32 nSum = 0;
    for (s32 i = 0; i < nCount; ++i) {
        CCast* pCast = pList->GetAppended(i);
        // Comparing kinds also leaves out pSelf, since it shares its own kind.
        if (pCast == nullptr || !q.IsCharacter(pCast) || pCast->GetKind() == pSelf->GetKind() || q.GetHp(pCast) <= 0) {
            continue;
        }
        // Squared distances avoid a root, and the edge counts as inside: distance 5 with radius 5
        // compares 25 with 25 and is kept.
        if (Vec4DistanceSq3(*pCast->GetPosition(), centre) > fRadius * fRadius) {
            continue;
        }
        nSum += q.GetEnemyClass(pCast) == 2 ? iBossWeight : 1;
    }
    return nSum;
}
