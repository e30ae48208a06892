// What the party and its pad brain need of the action stage above them: the
// camera manager and field the party is built in, the camera manager's
// calls (the player cast, the active camera's mode, eye and target, the back
// camera's rotation and recentre), the in-stage display (the status records
// of the two members, the combo and party counters, the partner message,
// the mini-map centre and leader arrows), the stage jingle and the item
// counts. An upward link (base/link.h) registered by the composition root;
// the default answers "nothing there": no camera, no field, no display, and
// the calls do nothing.
#pragma once

#include "base/link.h"
#include "base/types.h"
#include "system/vector.h"
#include "chara/chara_world.h"

class CCharacter;

// One member's values for the in-stage display's status record.
struct PartyStatusValues {
    f32 fHp = 0.0f;
    f32 fMaxHp = 0.0f;
    f32 fSp = 0.0f;
    f32 fMaxSp = 0.0f;
    f32 fGauge = 0.0f;     // 0..100
    f32 fGaugeMax = 0.0f;  // 100
    u8 bTransformed = 0;   // form 1 on the field
    f32 fExtraA = 0.0f;
    f32 fExtraB = 0.0f;
    s32 nComboHits = 0;
    u32 uCharaKey = 0;
    Vector4 vPos;
};

// Camera modes the pad brain tells apart (the manager's mode numbers).
enum : s32 {
    PARTY_CAMERA_BACK = 0,
    PARTY_CAMERA_LOCK_ON = 2,
};

class CPartyStageLinks {
public:
    virtual ~CPartyStageLinks() = default;

    // ---- the stage's worlds
    // The camera manager and field the party is built in; null: none. The
    // party asks when it is built and keeps them until it is released.
    virtual CCharaWorldCamera* WorldCamera() { return nullptr; }
    virtual CCharaWorldField* WorldField() { return nullptr; }

    // ---- camera manager
    // The manager's player becomes the character.
    virtual void SetCameraPlayer(CCharaWorldCamera* /*pMgr*/, CCharacter* /*pChara*/) {}
    // The active camera's mode, eye and target; false without a camera.
    virtual bool GetCameraView(CCharaWorldCamera* /*pMgr*/, s32* /*piMode*/, Vector4* /*pEye*/, Vector4* /*pTarget*/)
    {
        return false;
    }
    virtual bool HasBackCamera(CCharaWorldCamera* /*pMgr*/) { return false; }
    virtual void RequestRecentre(CCharaWorldCamera* /*pMgr*/) {}
    virtual void SetBackCameraRotation(CCharaWorldCamera* /*pMgr*/, const Vector4& /*rot*/) {}

    // ---- stage mode
    // A transformation or leader swap is playing: the leader's form or the
    // leader itself is about to be replaced, so no joint attack may start.
    virtual bool IsLeaderChanging() { return false; }

    // ---- in-stage display
    virtual void SetPartyStatus(s32 /*iSlot*/, const PartyStatusValues& /*values*/) {}
    virtual void SetPartyLeader(s32 /*iLeader*/) {}
    virtual void SetComboStatus(s32 /*nHits*/, f32 /*fDamage*/) {}
    virtual void SetPartyCounter(s32 /*nCount*/) {}
    virtual void ShowPartnerMessage() {}
    virtual void SetMapCentre(const Vector4& /*pos*/) {}
    // At most two arrows a frame; the mini-map draws them.
    virtual void AddLeaderArrow(const Vector4& /*pos*/, f32 /*fHeading*/) {}

    // ---- stage sound and items
    // System jingle n (1: a big enemy defeated).
    virtual void PlayJingle(s32 /*n*/) {}
    // The item's stock grows by the amount.
    virtual void AddItemAmount(s32 /*iItem*/, s32 /*nAmount*/) {}
    // A form on the field gained a level: its level-up effect, sound and voice.
    virtual void PlayLevelUpFeedback(CCharacter* /*pChara*/) {}
    // VS mode: the skill voice group, or the hurt voice group (with its flag).
    virtual void PlayVsSkillVoice() {}
    virtual void PlayVsHurtVoice(bool /*bFlag*/) {}
};

CLink<CPartyStageLinks>& PartyStageLink();
// Null goes back to the default. The object must outlive its registration.
void SetPartyStageLinks(CPartyStageLinks* pLinks);
