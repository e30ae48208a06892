// The characters' view of the camera manager: whether a character is the
// manager's player, the manager's active camera, and the camera motions of
// the characters' actions. The composition root
// registers the object with SetCharaCameraLinks.
#pragma once

#include "chara/chara_links.h"

class CStageCharaCamera final : public CCharaCameraLinks {
public:
    bool IsPlayerCast(CCameraMgr* pMgr, const CCast* pCast) override;
    CCamera* GetActiveCamera(CCameraMgr* pMgr) override;
    bool IsStreamMode(CCameraMgr* pMgr) override;
    CCast* FindLockOnTarget(CCameraMgr* pMgr) override;
    void PlayCameraMotion(CCameraMgr* pMgr, CKcm* pMotion, CCast* pChara, s32 iKind, f32 fStart, f32 fEnd,
                          bool bLoop) override;
};

// The one object the root registers for the "CharaCamera" link.
CStageCharaCamera* GetStageCharaCamera();
