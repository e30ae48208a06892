// The shots' view of the action stage: its field and camera manager, the
// field's shot move and its wall and ground probes, and the camera
// manager's shake. The composition root registers the object with
// SetShotStageLinks.
#pragma once

#include "chara/shot_emitter.h"

class CStageShotLinks final : public CShotStageLinks {
public:
    // The action stage's own field and camera manager.
    CCharaWorldField* WorldField() override;
    CCharaWorldCamera* WorldCamera() override;
    // The field's move with collision against the shot walls (mask
    // 0x20800000), the placed objects included.
    u32 MoveShot(CCharaWorldField* pField, const Vector4& start, const Vector4& end, f32 fRadius,
                 Vector4* pPoint) override;
    void ProbeWall(CCharaWorldField* pField, const Vector4& start, const Vector4& end, f32 fRadius,
                   Vector4* pNormal) override;
    void ProbeGround(CCharaWorldField* pField, const Vector4& start, const Vector4& end, f32 fRadius,
                     Vector4* pNormal) override;
    // The camera player's shake is felt whatever the distance.
    void StartShake(CCharaWorldCamera* pMgr, f32 fStrength, f32 fTime, bool bPlayer) override;
};

// The one object the root registers for the "ShotStage" link.
CStageShotLinks* GetStageShotLinks();
