// What a character needs of the action stage above it: whether it is the
// camera manager's player, and the manager's active camera. An upward link
// (base/link.h) registered by the composition root; the default answers
// "not the player" and "no camera" (no visibility test, no slow motion
// driven through the player) and plays no camera motion.
#pragma once

#include "base/link.h"
#include "base/types.h"
#include "system/vector.h"
#include "chara/chara_world.h"

class CCamera;
class CCast;
class CKcm;

class CCharaCameraLinks {
public:
    virtual ~CCharaCameraLinks() = default;
    // The manager's player character is this cast.
    virtual bool IsPlayerCast(CCharaWorldCamera* /*pMgr*/, const CCast* /*pCast*/) { return false; }
    // The manager's active camera, null when there is none.
    virtual CCamera* GetActiveCamera(CCharaWorldCamera* /*pMgr*/) { return nullptr; }
    // The manager plays an action's camera motion for the character.
    virtual void PlayCameraMotion(CCharaWorldCamera* /*pMgr*/, CKcm* /*pMotion*/, CCast* /*pChara*/, s32 /*iKind*/,
                                  f32 /*fStart*/, f32 /*fEnd*/, bool /*bLoop*/)
    {
    }
    // The manager plays a camera-motion shot (its mode 4).
    virtual bool IsStreamMode(CCharaWorldCamera* /*pMgr*/) { return false; }
    // A camera shake of that strength for that time; bPlayer: asked by the
    // camera player; pPos: weaker with the camera's distance from it.
    virtual void StartShake(CCharaWorldCamera* /*pMgr*/, f32 /*fStrength*/, f32 /*fTime*/, bool /*bPlayer*/,
                            const Vector4* /*pPos*/)
    {
    }
    // The manager's pick of a lock-on target, null when none.
    virtual CCast* FindLockOnTarget(CCharaWorldCamera* /*pMgr*/) { return nullptr; }
    // The manager's flag that makes the lock-on search take lockable targets only.
    virtual bool GetLockOnFlag(CCharaWorldCamera* /*pMgr*/) { return false; }
    // A zoom punch of the back camera.
    virtual void Punch(CCharaWorldCamera* /*pMgr*/, f32 /*fZoom*/, f32 /*fTimeA*/, f32 /*fTimeB*/) {}
    // The manager's camera follows the cast (null: no cast).
    virtual void SetFollowCast(CCharaWorldCamera* /*pMgr*/, CCast* /*pCast*/) {}
    // The manager's camera keeps the offset from the followed cast.
    virtual void SetOverrideOffset(CCharaWorldCamera* /*pMgr*/, const Vector4& /*offset*/, f32 /*fA*/, f32 /*fB*/) {}
    // The manager's camera keeps its current target for the frame.
    virtual void HoldTarget(CCharaWorldCamera* /*pMgr*/) {}
    // The manager's camera target drifts by the offset (the two words as
    // for SetOverrideOffset).
    virtual void SetOverrideOffset2(CCharaWorldCamera* /*pMgr*/, const Vector4& /*offset*/, f32 /*fA*/, f32 /*fB*/) {}
    // The manager's camera target returns at the word's rate.
    virtual void SetOverrideMode(CCharaWorldCamera* /*pMgr*/, f32 /*fMode*/) {}
    // A character taken back from an event returns the camera to play: the
    // camera motion stops and the normal mode (rail, else lock-on, else
    // back) is chosen again.
    virtual void StopCameraMotion(CCharaWorldCamera* /*pMgr*/) {}
    virtual void RestoreMode(CCharaWorldCamera* /*pMgr*/) {}
    virtual void RestartCamera(CCharaWorldCamera* /*pMgr*/) {}
};

CLink<CCharaCameraLinks>& CharaCameraLink();
// Null goes back to the default. The object must outlive its registration.
void SetCharaCameraLinks(CCharaCameraLinks* pLinks);

class CCharacter;
class CCharaFieldProbe;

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
    virtual s32 GetFieldPartCount(CCharaWorldField* /*pField*/) { return 0; }
    // Part i of the field (null outside 0..count - 1).
    virtual CCast* GetFieldPart(CCharaWorldField* /*pField*/, s32 /*i*/) { return nullptr; }
    virtual void StartFieldFocus(CCharaWorldField* /*pField*/, CCharacter* /*pChara*/) {}
    virtual void StopFieldFocus(CCharaWorldField* /*pField*/) {}
    // The ground point below p (placed objects included); false without
    // ground, and *pOut is then left as it was.
    virtual bool GetGroundPoint(CCharaWorldField* /*pField*/, const Vector4& /*p*/, Vector4* /*pOut*/) { return false; }
    // Costume stages: the party's stage flag, its VS-mode hook (a character's
    // own meter attack reached a stage), the low-HP hook (HP fell below 0.4
    // of its maximum) and the story break counter of a character number.
    virtual void SetPartyStageFlag(CCharacter* /*pChara*/) {}
    virtual void OnStageVsHook(CCharacter* /*pChara*/) {}
    virtual void OnLowHp(CCharacter* /*pChara*/, bool /*bPartyMember*/) {}
    virtual void AddBreakCount(s32 /*nCharaNo*/) {}
    // Hits take no hit points in the game's no-damage mode.
    virtual bool IsNoDamageMode() { return false; }
    // The current quest's damage rule (0: every attack hurts).
    virtual s32 GetQuestDamageRule() { return 0; }
    // A damage number over the character.
    virtual void ShowDamageNumber(const Vector4& /*pos*/, s32 /*nDamage*/, bool /*bCritical*/,
                                  CCharacter* /*pChara*/)
    {
    }
    // A non-party character died from a hit: one kill for the party, and
    // its kill value unless the kill came from attack kinds 5 or 6.
    virtual void CountPartyKill() {}
    virtual void AddPartyKillValue() {}
    // The collision queries of the field, null without one.
    virtual CCharaFieldProbe* GetFieldProbe(CCharaWorldField* /*pField*/) { return nullptr; }
};

CLink<CCharaStageLinks>& CharaStageLink();
// Null goes back to the default. The object must outlive its registration.
void SetCharaStageLinks(CCharaStageLinks* pLinks);
