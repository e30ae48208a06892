/*
 * Adapts the enemy manager's count to the cameras' interface, turning its byte flag into a bool;
 * the flag starts at 0 for the path without a manager.
 */
#include "stage/camera_enemy_count.h"

#include "chara/cenemy.h"

s32 CStageCameraEnemyCount::CountWithin(const Vector4& point, f32 fRadius, bool* pbFlag)
{
    u8 uPhysics = 0;
    CEnemyMgr* pMgr = GetEnemyMgr();
    const s32 n = pMgr != nullptr ? pMgr->CountWithin(point, fRadius, &uPhysics) : 0;
    if (pbFlag != nullptr) {
        *pbFlag = uPhysics != 0;
    }
    return n;
}

CStageCameraEnemyCount* GetStageCameraEnemyCount()
{
    static CStageCameraEnemyCount s_count;
    return &s_count;
}
