// The characters' view of the camera manager: whether a character is the
// manager's player, the manager's active camera, the camera motions of the
// characters' actions, and their view requests (shake, zoom punch, the
// second focus cast and the eye drift of an action's camera key). The
// composition root
// registers the object with SetCharaCameraLinks.
#pragma once

#include "chara/chara_links.h"

class CStageCharaCamera final : public CCharaCameraLinks {
public:
    bool IsPlayerCast(CCharaWorldCamera* pMgr, const CCast* pCast) override;
    CCamera* GetActiveCamera(CCharaWorldCamera* pMgr) override;
    bool IsStreamMode(CCharaWorldCamera* pMgr) override;
    CCast* FindLockOnTarget(CCharaWorldCamera* pMgr) override;
    void PlayCameraMotion(CCharaWorldCamera* pMgr, CKcm* pMotion, CCast* pChara, s32 iKind, f32 fStart, f32 fEnd,
                          bool bLoop) override;
    // The camera player's own shakes are not weakened by distance.
    void StartShake(CCharaWorldCamera* pMgr, f32 fStrength, f32 fTime, bool bPlayer, const Vector4* pPos) override;
    // The back camera's zoom pulse.
    void Punch(CCharaWorldCamera* pMgr, f32 fZoom, f32 fTimeA, f32 fTimeB) override;
    // The manager's enabled byte.
    bool GetLockOnFlag(CCharaWorldCamera* pMgr) override;
    // The second focus cast of the back and lock-on cameras.
    void SetFollowCast(CCharaWorldCamera* pMgr, CCast* pCast) override;
    // The eye drift channel: the offset in camera space, the two words its
    // drift and release rate indices (0..4; others are clamped).
    void SetOverrideOffset(CCharaWorldCamera* pMgr, const Vector4& offset, f32 fA, f32 fB) override;
    // The eye held where it is for the frame.
    void HoldTarget(CCharaWorldCamera* pMgr) override;
    // The target drift channel, its rate words as for the eye's.
    void SetOverrideOffset2(CCharaWorldCamera* pMgr, const Vector4& offset, f32 fA, f32 fB) override;
    // The target held, returning at the word's rate index (0..4, clamped).
    void SetOverrideMode(CCharaWorldCamera* pMgr, f32 fMode) override;
    void StopCameraMotion(CCharaWorldCamera* pMgr) override;
    // ChooseMode without keeping the view.
    void RestoreMode(CCharaWorldCamera* pMgr) override;
    void RestartCamera(CCharaWorldCamera* pMgr) override;
};

// The one object the root registers for the "CharaCamera" link.
CStageCharaCamera* GetStageCharaCamera();
