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
    bool IsPlayerCast(CCameraMgr* pMgr, const CCast* pCast) override;
    CCamera* GetActiveCamera(CCameraMgr* pMgr) override;
    bool IsStreamMode(CCameraMgr* pMgr) override;
    CCast* FindLockOnTarget(CCameraMgr* pMgr) override;
    void PlayCameraMotion(CCameraMgr* pMgr, CKcm* pMotion, CCast* pChara, s32 iKind, f32 fStart, f32 fEnd,
                          bool bLoop) override;
    // The camera player's own shakes are not weakened by distance.
    void StartShake(CCameraMgr* pMgr, f32 fStrength, f32 fTime, bool bPlayer, const Vector4* pPos) override;
    // The back camera's zoom pulse.
    void Punch(CCameraMgr* pMgr, f32 fZoom, f32 fTimeA, f32 fTimeB) override;
    // The manager's enabled byte.
    bool GetLockOnFlag(CCameraMgr* pMgr) override;
    // The second focus cast of the back and lock-on cameras.
    void SetFollowCast(CCameraMgr* pMgr, CCast* pCast) override;
    // The eye drift channel: the offset in camera space, the two words its
    // drift and release rate indices (0..4; others are clamped).
    void SetOverrideOffset(CCameraMgr* pMgr, const Vector4& offset, f32 fA, f32 fB) override;
    // The eye held where it is for the frame.
    void HoldTarget(CCameraMgr* pMgr) override;
    // The target drift channel, its rate words as for the eye's.
    void SetOverrideOffset2(CCameraMgr* pMgr, const Vector4& offset, f32 fA, f32 fB) override;
    // The target held, returning at the word's rate index (0..4, clamped).
    void SetOverrideMode(CCameraMgr* pMgr, f32 fMode) override;
    void StopCameraMotion(CCameraMgr* pMgr) override;
    // ChooseMode without keeping the view.
    void RestoreMode(CCameraMgr* pMgr) override;
    void RestartCamera(CCameraMgr* pMgr) override;
};

// The one object the root registers for the "CharaCamera" link.
CStageCharaCamera* GetStageCharaCamera();
