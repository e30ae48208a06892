// CAtkCtrl: a character's attack controller. A fixed pool of attack objects
// (20 for a character) whose live ones sit in the CCasts list at the
// position of their pool index, the combo counter of the owner's hits, and
// the callback that tells the owner about each delivered hit.
//
// Life: Init (from the owner's reset; a second Init gives back what the
// first took) -> SetOwnerCast, SetOwnerCharacter, SetComboTime,
// SetHitCallback -> UpdateAll and CalcAll once a frame from the owner's
// update and calc -> Release. All on the task update thread; no lock.
#pragma once

#include "actor/ccastctrl.h"
#include "base/types.h"

class CAtkObj;
class CCastCharaPart;
struct CAtkSpawn;

// Called after every delivered hit: (owner cast, victim character, attack).
using CAtkHitFn = void (*)(CCast* pOwner, CCastCharaPart* pVictim, CAtkObj* pAttack);

constexpr s32 ATK_POOL_CHARACTER = 20;
constexpr u32 ATK_SERIAL_MAX = 65535;
constexpr u32 ATK_COMBO_HITS_MAX = 9999;
constexpr f32 ATK_DAMAGE_MAX = 9999999.0f;
constexpr f32 ATK_COMBO_TIME_CHARACTER = 90.0f;

class CAtkCtrl : public CCasts {
public:
    CAtkCtrl() { ZeroOwn(); }
    ~CAtkCtrl() override;

    // Pool of nCapacity attack objects (arena 2), each constructed and reset;
    // the two further arguments are not used.
    void Init(s32 nCapacity, CCast** pArray = nullptr, s32 nIgnored = 0) override;
    void Release() override;
    // Combo timer, maximum combo, removal of dead objects, then each held
    // object's Update.
    void UpdateAll(f32 fStep) override;
    void CalcAll() override;
    // Empties the list, the combo and every object's life; bFull also
    // clears the maximum combo and the total damage.
    virtual void Clear(bool bFull);

    // A new object from the record at the first free position; false when
    // the list is full (the attack is lost). ppOut, when given, receives the
    // object or null.
    bool Spawn(const CAtkSpawn& spawn, CAtkObj** ppOut = nullptr);
    // (owner kind << 24) | serial; the serial wraps from 65535 to 0. 0 with
    // no owner, the serial unmoved.
    s32 MakeAttackId();
    void AddComboHits(u32 n);
    void AddDamage(f32 fAmount);
    void OnHit(CCastCharaPart* pVictim, CAtkObj* pAttack);

    void SetOwnerCast(CCast* p) { m_pOwner = p; }
    void SetOwnerCharacter(CCastCharaPart* p) { m_pOwnerChara = p; }
    void SetComboTime(f32 fFrames) { m_fComboTime = fFrames; }
    void SetHitCallback(CAtkHitFn pfn) { m_pfnHit = pfn; }

    u32 GetComboHits() const { return m_nComboHits; }
    void SetComboHits(u32 n) { m_nComboHits = n; }
    f32 GetComboDamage() const { return m_fComboDamage; }
    void SetComboDamage(f32 f) { m_fComboDamage = f; }
    f32 GetComboTimer() const { return m_fComboTimer; }
    void SetComboTimer(f32 f) { m_fComboTimer = f; }
    bool IsComboFrozen() const { return m_bComboFrozen != 0; }
    void SetComboFrozen(bool b) { m_bComboFrozen = b ? 1 : 0; }
    u32 GetMaxComboHits() const { return m_nMaxComboHits; }
    f32 GetTotalDamage() const { return m_fTotalDamage; }
    u32 GetAttackSerial() const { return m_nAttackSerial; }
    void SetAttackSerial(u32 n) { m_nAttackSerial = n > ATK_SERIAL_MAX ? 0 : n; }
    CCast* GetOwnerCast() const { return m_pOwner; }
    CCastCharaPart* GetOwnerCharacter() const { return m_pOwnerChara; }
    // Pool object i (0..capacity-1), null outside.
    CAtkObj* GetPoolObject(s32 i) const;

private:
    void ZeroOwn();
    void FreePool();

    u32 m_nAttackSerial;
    u32 m_nComboHits;
    u32 m_nMaxComboHits;
    f32 m_fComboDamage;
    f32 m_fTotalDamage;
    f32 m_fComboTimer;
    f32 m_fComboTime;
    u8 m_bComboFrozen;
    CCast* m_pOwner;
    CCastCharaPart* m_pOwnerChara;
    CAtkObj* m_pAtkPool;
    s32 m_nPoolCount;
    CAtkHitFn m_pfnHit;
};
