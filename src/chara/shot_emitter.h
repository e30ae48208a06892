// Shot emitters: the projectiles and lingering blasts that a character's
// action fires. A global pool of 100 records belongs to the action stage:
// InitShotEmitters when the stage starts, UpdateShotEmitters and
// FollowShotEffects once a frame, ReleaseShotEmitters at the end. The
// stage's field and camera manager come through the "ShotStage" link. A
// character starts a shot with StartShot; the attack objects a shot carries
// are spawned on the owner's attack controller and report their hits back
// (NotifyShotHit).
//
// An emitter is inactive, in flight (mode 0) or a burst (mode 1): what a
// shot becomes where it ends when its row names one.
//
// Everything runs on the task update thread; no lock is taken.
#pragma once

#include "actor/atk_data.h"
#include "actor/catkobj.h"
#include "base/link.h"
#include "base/types.h"
#include "system/vector.h"
#include "chara/chara_world.h"

class CAtkCtrl;
class CCharacter;

constexpr s32 SHOT_EMITTER_COUNT = 100;
constexpr s32 SHOT_MODE_FLIGHT = 0;
constexpr s32 SHOT_MODE_BURST = 1;
constexpr u32 SHOT_FIELD_MASK = 0x20800000;
constexpr u32 SHOT_FLAG_GROUND = 0x10000000;
constexpr u32 SHOT_FLAG_WALL = 0x20000000;
constexpr f32 SHOT_BOX_LIMIT = 3100.0f;

// What each spawned attack object of a shot carries.
struct ShotHitBlock {
    s32 nPower;  // the row's raw power
    f32 fCritRate;
    s32 nElement;
    s32 nHits;  // hit budget
    f32 fInterval;
    u8 bPersistent;
    u8 bBreak9999;
    u8 bPowerAlt9999;
    s32 nReaction;
    u8 bKnockHeading;
    Vector4 vKnock;
    f32 fKeep;
    s32 nWord;
    const CAtkCue* pCue;
    const CAtkCueSet* pCueSet;
    s32 anHitEffect[2];
    s32 nShake;
    f32 fHitStopCode;
    f32 afCondition[ATK_CONDITION_COUNT];
};

struct ShotShapeBlock {
    s32 nShape;  // 0 or 3 sphere, 2 or 4 segment
    f32 fRadius;
    Vector4 vSegStart;
    Vector4 vSegEnd;
};

struct ShotDef {
    s32 nEffectId;
    f32 fLife;
    Vector4 vPos;
    Vector4 vDir;  // unit
    f32 fSpeed;
    u8 bGravity;
    u8 bEndOnWall;
    u8 bCarryAttack;
    ShotHitBlock hit;
    Vector4 vTurnDeg;  // homing rates, degrees per frame unit
    f32 fConeDeg;
    s32 nHomingBonus;
    ShotShapeBlock shape;
    s32 nLastId;
};

struct ShotBurstDef {
    s32 nEffectId;
    s32 nStartShake;
    f32 fLife;
    s32 nPower;
    f32 fCritRate;
    s32 nHits;
    f32 fInterval;
    u8 bBreak9999;
    u8 bPowerAlt9999;
    s32 nReaction;
    u8 bKnockHeading;
    Vector4 vKnock;
    f32 fKeep;
    s32 nWord;
    const CAtkCue* pCue;
    const CAtkCueSet* pCueSet;
    s32 anHitEffect[2];
    s32 nVictimShake;
    f32 fHitStopCode;
    ShotShapeBlock shape;
};

struct ShotEmitter {
    u8 bActive;
    s32 nMode;
    s32 nEffectId;
    s32 hEffect;
    u8 bGravity;
    u8 bEndOnWall;
    u8 bCarryAttack;
    CAtkCtrl* pCtrl;
    CAtkObj* pAtk;
    s32 nHitCount;
    u8 bHitReady;
    f32 fRespawnTimer;
    Vector4 vPos;
    Vector4 vRot;
    Vector4 vScale;
    Vector4 vVel;
    f32 fLife;
    ShotHitBlock hit;
    ShotShapeBlock shape;
    Vector4 vTurnRate;  // radians per frame unit
    f32 fConeAngle;     // radians
    s32 nHomingBonus;
    u8 bHasBurst;
    ShotBurstDef burst;
    CCharacter* pOwnerChara;
    s32 nLastId;
    f32 fPowerScale;
    f32 fStep;

    void Setup(CCharacter* pOwner, CAtkCtrl* pCtrlIn, const ShotDef& def, const ShotBurstDef* pBurst,
               f32 fPowerFactor);
    void Update(f32 fStepIn);
    void UpdateFlight();
    void UpdateBurst();
    void Steer();
    s32 HomingScore(CCharacter* pTarget, bool bLeader) const;
    // True when the shot ended in this move.
    bool Move();
    u32 SweepField(const Vector4& start, const Vector4& end, Vector4* pHit, Vector4* pNormal) const;
    void SpawnAttack();
    void OnHit(CAtkObj* pAttack);
    void StartBurst(const Vector4* pRot);
    void UpdateEffect();
    void EndAttack();
    void KillEffect();
};

// What the shots need of the action stage: its field and camera manager,
// the field's shot move and probes, and the camera manager's shake. An
// upward link registered by the composition root; the default has no field
// (a box stands in) and no camera manager, and shakes nothing.
class CShotStageLinks {
public:
    virtual ~CShotStageLinks() = default;
    // The stage's field and camera manager that the shots fly in; null: none.
    virtual CCharaWorldField* WorldField() { return nullptr; }
    virtual CCharaWorldCamera* WorldCamera() { return nullptr; }
    // The move from the start to the end point of a sphere of the radius
    // against the field (mask 0x20800000): flags and the corrected point.
    virtual u32 MoveShot(CCharaWorldField* /*pField*/, const Vector4& /*start*/, const Vector4& end, f32 /*fRadius*/,
                         Vector4* pPoint)
    {
        *pPoint = end;
        return 0;
    }
    // The normal of the wall or ground met along the move (zero: none).
    virtual void ProbeWall(CCharaWorldField* /*pField*/, const Vector4& /*start*/, const Vector4& /*end*/,
                           f32 /*fRadius*/, Vector4* pNormal)
    {
        *pNormal = Vector4();
    }
    virtual void ProbeGround(CCharaWorldField* /*pField*/, const Vector4& /*start*/, const Vector4& /*end*/,
                             f32 /*fRadius*/, Vector4* pNormal)
    {
        *pNormal = Vector4();
    }
    virtual void StartShake(CCharaWorldCamera* /*pMgr*/, f32 /*fStrength*/, f32 /*fTime*/, bool /*bPlayer*/) {}
};

CLink<CShotStageLinks>& ShotStageLink();
// Null goes back to the default. The object must outlive its registration.
void SetShotStageLinks(CShotStageLinks* pLinks);

// ---- the pool
void InitShotEmitters();
void ReleaseShotEmitters();
void UpdateShotEmitters(f32 fStep);
void FollowShotEffects();
void StartShot(CCharacter* pOwner, CAtkCtrl* pCtrl, const AtkShotRow& row, const AtkCueRefs* pRowCues,
               const AtkShotPattern& pattern, const Vector4& origin, const Vector4& direction,
               const f32* pafCondition, const AtkShotBurst* pBurst, const AtkCueRefs* pBurstCues, s32 nElement,
               f32 fPowerFactor, s32 nLastId, f32 fCritRate);
void CreateShotEmitter(CCharacter* pOwner, CAtkCtrl* pCtrl, const ShotDef& def, const ShotBurstDef* pBurst,
                       f32 fPowerFactor);
void NotifyShotHit(CAtkObj* pAttack);
void StopOwnerShots(const CCharacter* pChara);

// Pitch -n.y x pi/2 and yaw atan2(n.x, n.z) of the normalised vector.
Vector4 DirectionToAngles(const Vector4& v);

// The pool and its active count, for the stage's diagnostics and tests
// (null before InitShotEmitters).
ShotEmitter* GetShotEmitters();
s32 GetShotEmitterCount();
