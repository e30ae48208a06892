// The characters' view of the camera manager: whether a character is the
// manager's player, and the manager's active camera. The composition root
// registers the object with SetCharaCameraLinks.
#pragma once

#include "chara/chara_links.h"

class CStageCharaCamera final : public CCharaCameraLinks {
public:
    bool IsPlayerCast(CCameraMgr* pMgr, const CCast* pCast) override;
    CCamera* GetActiveCamera(CCameraMgr* pMgr) override;
};

// The one object the root registers for the "CharaCamera" link.
CStageCharaCamera* GetStageCharaCamera();
