// What a character needs of the action stage above it: whether it is the
// camera manager's player, and the manager's active camera. An upward link
// (base/link.h) registered by the composition root; the default answers
// "not the player" and "no camera" (no visibility test, no slow motion
// driven through the player) and plays no camera motion.
#pragma once

#include "base/link.h"
#include "base/types.h"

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
