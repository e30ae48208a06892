// What a character needs of the action stage above it: whether it is the
// camera manager's player, and the manager's active camera. An upward link
// (base/link.h) registered by the composition root; the default answers
// "not the player" and "no camera" (no visibility test, no slow motion
// driven through the player) and plays no camera motion.
#pragma once

#include "base/link.h"
#include "base/types.h"
#include "system/vector.h"

class CCamera;
class CCameraMgr;
class CCast;
class CKcm;

class CCharaCameraLinks {
public:
    virtual ~CCharaCameraLinks() = default;
    // The manager's player character is this cast.
    virtual bool IsPlayerCast(CCameraMgr* /*pMgr*/, const CCast* /*pCast*/) { return false; }
    // The manager's active camera, null when there is none.
    virtual CCamera* GetActiveCamera(CCameraMgr* /*pMgr*/) { return nullptr; }
    // The manager plays an action's camera motion for the character.
    virtual void PlayCameraMotion(CCameraMgr* /*pMgr*/, CKcm* /*pMotion*/, CCast* /*pChara*/, s32 /*iKind*/,
                                  f32 /*fStart*/, f32 /*fEnd*/, bool /*bLoop*/)
    {
    }
};

CLink<CCharaCameraLinks>& CharaCameraLink();
// Null goes back to the default. The object must outlive its registration.
void SetCharaCameraLinks(CCharaCameraLinks* pLinks);

class CCharacter;
class CFieldCtrl;

// What a character needs of the party and the stage field above it: the
// party leader, the party gauge hold, the parts of the stage field that a
// tint fades, and the field's focus on a character. An upward link
// registered by the composition root; the default answers "no party" and
// "a field without parts" and does nothing.
class CCharaStageLinks {
public:
    virtual ~CCharaStageLinks() = default;
    // The party leader's character part; null without a party.
    virtual CCharacter* GetLeaderCharacter() { return nullptr; }
    // Stops the party gauge from growing by itself.
    virtual void SetPartyGaugeHold() {}
    virtual s32 GetFieldPartCount(CFieldCtrl* /*pField*/) { return 0; }
    // Part i of the field (null outside 0..count - 1).
    virtual CCast* GetFieldPart(CFieldCtrl* /*pField*/, s32 /*i*/) { return nullptr; }
    virtual void StartFieldFocus(CFieldCtrl* /*pField*/, CCharacter* /*pChara*/) {}
    virtual void StopFieldFocus(CFieldCtrl* /*pField*/) {}
    // The ground point below p (placed objects included); false without
    // ground, and *pOut is then left as it was.
    virtual bool GetGroundPoint(CFieldCtrl* /*pField*/, const Vector4& /*p*/, Vector4* /*pOut*/) { return false; }
    // Costume stages: the party's stage flag, its VS-mode hook (a character's
    // own meter attack reached a stage), the low-HP hook (HP fell below 0.4
    // of its maximum) and the story break counter of a character number.
    virtual void SetPartyStageFlag(CCharacter* /*pChara*/) {}
    virtual void OnStageVsHook(CCharacter* /*pChara*/) {}
    virtual void OnLowHp(CCharacter* /*pChara*/, bool /*bPartyMember*/) {}
    virtual void AddBreakCount(s32 /*nCharaNo*/) {}
};

CLink<CCharaStageLinks>& CharaStageLink();
// Null goes back to the default. The object must outlive its registration.
void SetCharaStageLinks(CCharaStageLinks* pLinks);
