// The cameras' count of enemies around a point, answered by the enemy
// manager (CCameraEnemyCount over GetEnemyMgr): the cameras' own count
// unless a test replaces it (SetCameraEnemyCount).
#pragma once

#include "stage/camera_links.h"

class CStageCameraEnemyCount final : public CCameraEnemyCount {
public:
    // 0 and the flag off while there is no enemy manager.
    s32 CountWithin(const Vector4& point, f32 fRadius, bool* pbFlag) override;
};

CStageCameraEnemyCount* GetStageCameraEnemyCount();
