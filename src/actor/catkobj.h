// Attack objects: one live hit shape of an attack (a cast of kind
// CAST_KIND_ATTACK) with the numbers the victim needs, a life and a hit
// budget. A character's attack controller (catkctrl.h) spawns them from a
// CAtkSpawn record; each frame a live one registers in the attack list of
// cast list 0 and the attack pass tests it against the frame's casts; a
// contact becomes DeliverHit, the one road by which damage reaches a victim.
//
// Life: dead (not alive, not listed) -> alive and listed (Spawn) -> dead
// when its life runs below 0 (at an Update), when its single-use hit
// budget is spent, or when its controller is cleared. A dead object leaves
// the controller's list at the next UpdateAll.
#pragma once

#include "actor/ccast.h"
#include "base/types.h"
#include "system/vector.h"

class CAtkCtrl;
struct CAtkCue;
struct CAtkCueSet;

// Hit modes (nHitMode).
enum : s32 {
    ATK_HIT_SINGLE_USE = 1,  // every accepted hit uses up the budget
    ATK_HIT_PERSISTENT = 2,  // keeps its budget; the victim remembers it for its life
};

constexpr s32 ATK_CONDITION_COUNT = 5;
constexpr s32 ATK_HIT_EFFECT_COUNT = 2;

// Spawn record, built field by field by its producer and copied at once.
// Everything starts zeroed: a producer that leaves the shape unset gets a
// sphere and a zero segment.
struct CAtkSpawn {
    Vector4 vPos;
    Vector4 vRot;                 // three angles, radians
    s32 nShape = SHAPE_SPHERE;    // sphere, capsule (used as a segment) or sector
    f32 fRadius = 0.0f;
    f32 fSectorWidth = 0.0f;      // radians
    f32 fHeight = 0.0f;           // sector height; the radius for spheres and segments
    s32 nAtkKind = 0;             // attack kind (attack type, or a shot's element 0..5)
    s32 nAttr1 = 0;
    s32 nReaction = 0;            // reaction kind of the row
    s32 nAttr3 = 0;               // not 0: the victim places its guard effect from the owner
    s32 nHitMode = 0;             // ATK_HIT_SINGLE_USE or ATK_HIT_PERSISTENT
    u32 nAtkFlags = 0;
    f32 fPower = 0.0f;
    f32 fBreakDamage = 0.0f;
    f32 fPowerAlt = 0.0f;
    f32 fCritRate = 0.0f;
    f32 afCondition[ATK_CONDITION_COUNT] = {};
    Vector4 vKnock;
    f32 fKnockKeep = 0.0f;
    u8 bKnockAlongHeading = 0;
    s32 nWord0 = 0;
    f32 fLife = 0.0f;             // frame units; 0 still lives one more frame
    f32 fOwnerShake = 0.0f;
    f32 fShake = 0.0f;
    f32 fHitStop = 0.0f;
    s32 nHits = 0;                // hit budget
    s32 anHitEffect[ATK_HIT_EFFECT_COUNT] = {-1, -1};
    const CAtkCue* pHitSe = nullptr;
    const CAtkCueSet* pHitSeSet = nullptr;
    s32 nLastId = 0;
    s32 nCondIndex = -1;          // condition key of the launching row, -1 none
    const AtkActionEntry* pAction = nullptr;  // null for shots
    Vector4 vLocalA;              // segment start, local (SHAPE_CAPSULE)
    Vector4 vLocalB;              // segment end, local
};

class CAtkObj : public CCast {
public:
    CAtkObj() { ZeroAtk(); }
    ~CAtkObj() override { ZeroAtk(); }

    void Reset() override;
    void Release() override;
    // Dies when its life is below 0; else registers in the attack list of
    // cast list 0 and loses one scaled frame step of life.
    void Update(f32 fStep) override;
    // Cast calc, sweep rectangle, world segment ends, saved transform.
    void Calc() override;
    Vector4* GetCapsuleBottom() override { return &m_vWorldA; }
    Vector4* GetCapsuleTop() override { return &m_vWorldB; }
    // New position; the world segment follows.
    virtual void Relocate(const Vector4& position);

    void Setup(const CAtkSpawn& spawn);
    // Hands a contact to the victim (the caller ignores the result: 1 when
    // the victim took the hit, 0 otherwise).
    s32 DeliverHit(CCast* pVictim);
    // Cue of the hit sound: ground material 0 of the cue set, else the
    // fixed cue record, else -1.
    s32 GetHitSe() const;
    // Damage the victim took, added to the controller's combo.
    void AddDamage(f32 fAmount);

    bool IsAlive() const { return m_bAlive != 0; }
    void SetAlive(u8 b) { m_bAlive = b; }
    void SetOwner(CCast* p) { m_pOwner = p; }
    void SetOwnerCharacter(CCastCharaPart* p) { m_pOwnerChara = p; }
    void SetCtrl(CAtkCtrl* p) { m_pCtrl = p; }
    void SetAttackId(s32 n) { m_nAttackId = n; }

    CCast* GetOwner() const { return m_pOwner; }
    CCastCharaPart* GetOwnerCharacter() const { return m_pOwnerChara; }
    CAtkCtrl* GetCtrl() const { return m_pCtrl; }
    s32 GetAttackId() const { return m_nAttackId; }
    s32 GetAttr0() const { return m_nAtkKind; }
    s32 GetAttr1() const { return m_nAttr1; }
    s32 GetAttr2() const { return m_nReaction; }
    s32 GetAttr3() const { return m_nAttr3; }
    s32 GetHitMode() const { return m_nHitMode; }
    // A bit of the attack flags (nAtkFlags). It hides the cast's flag test:
    // cast flags of an attack object are read as CCast::TestFlag.
    bool TestFlag(s32 iBit) const { return iBit >= 0 && iBit < 32 && (m_nAtkFlags & (1u << iBit)) != 0; }
    u32 GetAtkFlags() const { return m_nAtkFlags; }
    f32 GetPower() const { return m_fPower; }
    f32 GetCriticalRate() const { return m_fCritRate; }
    f32 GetBreakDamage() const { return m_fBreakDamage; }
    f32 GetPowerAlt() const { return m_fPowerAlt; }
    // Build-up of condition n (0..4); 0 outside.
    f32 GetConditionValue(s32 n) const
    {
        return n >= 0 && n < ATK_CONDITION_COUNT ? m_afCondition[n] : 0.0f;
    }
    const Vector4& GetKnock() const { return m_vKnock; }
    f32 GetKnockKeep() const { return m_fKnockKeep; }
    bool IsKnockAlongHeading() const { return m_bKnockAlongHeading != 0; }
    f32 GetShake() const { return m_fShake; }
    f32 GetOwnerShake() const { return m_fOwnerShake; }
    f32 GetHitStopTime() const { return m_fHitStop; }
    // Effect id n (0..1); -1 outside.
    s32 GetHitEffect(s32 n) const { return n >= 0 && n < ATK_HIT_EFFECT_COUNT ? m_anHitEffect[n] : -1; }
    s32 GetWord0() const { return m_nWord0; }
    s32 GetLastId() const { return m_nLastId; }
    s32 GetCondIndex() const { return m_nCondIndex; }
    const AtkActionEntry* GetAction() const { return m_pAction; }
    f32 GetLife() const { return m_fLife; }
    u32 GetHitsLeft() const { return m_nHitsLeft; }
    const Vector4& GetWorldA() const { return m_vWorldA; }
    const Vector4& GetWorldB() const { return m_vWorldB; }

private:
    void ZeroAtk();
    void DeriveSegment();

    s32 m_nAtkKind;
    s32 m_nAttr1;
    s32 m_nReaction;
    s32 m_nAttr3;
    s32 m_nHitMode;
    u32 m_nAtkFlags;
    f32 m_fPower;
    f32 m_fCritRate;
    f32 m_fBreakDamage;
    f32 m_fPowerAlt;
    f32 m_afCondition[ATK_CONDITION_COUNT];
    Vector4 m_vKnock;
    f32 m_fKnockKeep;
    u8 m_bKnockAlongHeading;
    s32 m_nWord0;
    f32 m_fLife;
    f32 m_fOwnerShake;
    f32 m_fShake;
    f32 m_fHitStop;
    u32 m_nHitsLeft;
    const CAtkCue* m_pHitSe;
    const CAtkCueSet* m_pHitSeSet;
    s32 m_anHitEffect[ATK_HIT_EFFECT_COUNT];
    s32 m_nAttackId;
    u8 m_bAlive;
    s32 m_nLastId;
    s32 m_nCondIndex;
    CCast* m_pOwner;
    CCastCharaPart* m_pOwnerChara;
    const AtkActionEntry* m_pAction;
    CAtkCtrl* m_pCtrl;
    Vector4 m_vLocalA;
    Vector4 m_vLocalB;
    Vector4 m_vWorldA;
    Vector4 m_vWorldB;
};
