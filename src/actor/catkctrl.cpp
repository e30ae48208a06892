// CAtkCtrl: the attack-object pool, spawn, attack ids, combo counting and
// the hit callback.
#include "actor/catkctrl.h"

#include <new>

#include "actor/catkobj.h"
#include "actor/hitstop.h"
#include "system/cvsync.h"
#include "system/fixed_arena.h"

namespace {

constexpr s32 kPoolArena = 2;

}  // namespace

// Forgets the pool pointer without destroying or freeing anything, so a held pool has to go
// through FreePool first.
void CAtkCtrl::ZeroOwn()
{
    m_nAttackSerial = 0;
    m_nComboHits = 0;
    m_nMaxComboHits = 0;
    m_fComboDamage = 0.0f;
    m_fTotalDamage = 0.0f;
    m_fComboTimer = 0.0f;
    m_fComboTime = 0.0f;
    m_bComboFrozen = 0;
    m_pOwner = nullptr;
    m_pOwnerChara = nullptr;
    m_pAtkPool = nullptr;
    m_nPoolCount = 0;
    m_pfnHit = nullptr;
}

CAtkCtrl::~CAtkCtrl()
{
    // Pools live in the arena; the owner releases them before the arena goes.
    ZeroOwn();
}

void CAtkCtrl::FreePool()
{
    if (m_pAtkPool == nullptr) {
        return;
    }
    // The objects were built by placement new in one arena block, so each destructor is called by
    // hand before the block is given back as a whole.
    for (s32 i = 0; i < m_nPoolCount; ++i) {
        m_pAtkPool[i].~CAtkObj();
    }
    ArenaFree(kPoolArena, m_pAtkPool);
    m_pAtkPool = nullptr;
    m_nPoolCount = 0;
}

void CAtkCtrl::Init(s32 nCapacity, CCast** pArray, s32 nIgnored)
{
    (void)pArray, (void)nIgnored;
    // A controller reset without a Release in between gives back what it
    // held first, so repeated resets do not use up the arena.
    Release();
    // ZeroOwn also clears the owner, the combo time and the hit callback, so their setters have to
    // be called after Init, not before.
    CCasts::Init(nCapacity);
    ZeroOwn();
    const s32 n = GetCapacity();
    if (n <= 0) {
        return;
    }
    void* pBlock = ArenaAlloc(kPoolArena, static_cast<s32>(sizeof(CAtkObj)) * n, 16, "CAtkCtrl pool");
    if (pBlock == nullptr) {
        CCasts::Release();  // no pool: nothing can be spawned
        return;
    }
    m_pAtkPool = static_cast<CAtkObj*>(pBlock);
    for (s32 i = 0; i < n; ++i) {
        new (&m_pAtkPool[i]) CAtkObj();
        m_pAtkPool[i].Reset();
    }
    // Set only once every object is built, as FreePool destroys exactly this many.
    m_nPoolCount = n;
}

void CAtkCtrl::Release()
{
    // The list points into the pool, so it is emptied before the pool objects are destroyed.
    ClearAll();
    FreePool();
    ZeroOwn();
    CCasts::Release();
}

CAtkObj* CAtkCtrl::GetPoolObject(s32 i) const
{
    return (m_pAtkPool != nullptr && i >= 0 && i < m_nPoolCount) ? &m_pAtkPool[i] : nullptr;
}

// Keeps the pool, owner, callback, combo time and attack serial; since the serial runs on, attacks
// spawned next do not restart at the ids of those just dropped.
void CAtkCtrl::Clear(bool bFull)
{
    ClearAll();
    m_nComboHits = 0;
    m_fComboDamage = 0.0f;
    m_fComboTimer = 0.0f;
    m_bComboFrozen = 0;
    for (s32 i = 0; i < m_nPoolCount; ++i) {
        m_pAtkPool[i].SetAlive(0);
    }
    if (bFull) {
        m_nMaxComboHits = 0;
        m_fTotalDamage = 0.0f;
    }
}

s32 CAtkCtrl::MakeAttackId()
{
    if (m_pOwner == nullptr) {
        return 0;
    }
    // The kind fills the top byte and the serial the low 16 bits: kind 2 with serial 5 gives
    // 0x02000005.
    const s32 nId = static_cast<s32>((static_cast<u32>(m_pOwner->GetKind()) << 24) | m_nAttackSerial);
    m_nAttackSerial = m_nAttackSerial >= ATK_SERIAL_MAX ? 0 : m_nAttackSerial + 1;
    return nId;
}

bool CAtkCtrl::Spawn(const CAtkSpawn& spawn, CAtkObj** ppOut)
{
    // List position and pool index are the same number, so a free position also names the object
    // to use. GetPoolObject turns an index outside the pool into null, which ends the spawn below.
    const s32 i = FindFree();
    if (ppOut != nullptr) {
        *ppOut = nullptr;
    }
    CAtkObj* pObj = GetPoolObject(i);
    if (pObj == nullptr || pObj->IsAlive()) {
        return false;
    }
    pObj->Setup(spawn);
    pObj->SetOwner(m_pOwner);
    pObj->SetOwnerCharacter(m_pOwnerChara);
    pObj->SetCtrl(this);
    pObj->SetAttackId(MakeAttackId());
    if (SetAt(pObj, i) < 0) {
        return false;
    }
    if (ppOut != nullptr) {
        *ppOut = pObj;
    }
    return true;
}

void CAtkCtrl::UpdateAll(f32 fStep)
{
    (void)fStep;
    const f32 s = GetScaledFrameStep();
    // The timer must fall below 0 to end the combo, so reaching exactly 0 keeps it for one more
    // update: from 90, at a step of 1 and a scale of 1, the 91st update clears the hits and
    // damage.
    if (m_fComboTimer >= 0.0f && m_bComboFrozen == 0) {
        m_fComboTimer -= s * GetHitStopScale(nullptr);
        if (m_fComboTimer < 0.0f) {
            m_fComboTimer = 0.0f;
            m_nComboHits = 0;
            m_fComboDamage = 0.0f;
        }
    }
    if (m_nMaxComboHits < m_nComboHits) {
        m_nMaxComboHits = m_nComboHits > ATK_COMBO_HITS_MAX ? ATK_COMBO_HITS_MAX : m_nComboHits;
    }
    // Objects that died since the last pass go first, so they get no Update. One that dies during
    // the pass below keeps its position, closed to Spawn, until the next call.
    for (s32 i = 0; i < GetCapacity(); ++i) {
        CCast* p = Get(i);
        if (p != nullptr && !static_cast<CAtkObj*>(p)->IsAlive()) {
            RemoveAt(i);
        }
    }
    CCasts::UpdateAll(s);
}

void CAtkCtrl::CalcAll() { CCasts::CalcAll(); }

void CAtkCtrl::AddComboHits(u32 n)
{
    // Tests for the cap without forming the sum, which could wrap; the first test keeps the
    // subtraction from going below 0. With 9998 hits and n = 3, 9998 > 9996 holds, so the count
    // becomes 9999.
    const bool bCapped = n > ATK_COMBO_HITS_MAX || m_nComboHits > ATK_COMBO_HITS_MAX - n;
    m_nComboHits = bCapped ? ATK_COMBO_HITS_MAX : m_nComboHits + n;
    m_fComboTimer = m_fComboTime;
}

void CAtkCtrl::AddDamage(f32 fAmount)
{
    m_fComboDamage += fAmount;
    m_fTotalDamage += fAmount;
    if (m_fComboDamage > ATK_DAMAGE_MAX) {
        m_fComboDamage = ATK_DAMAGE_MAX;
    }
    if (m_fTotalDamage > ATK_DAMAGE_MAX) {
        m_fTotalDamage = ATK_DAMAGE_MAX;
    }
}

void CAtkCtrl::OnHit(CCastCharaPart* pVictim, CAtkObj* pAttack)
{
    // DeliverHit passes the result of ToCharaPart; when that is null, neither the hook nor the
    // callback runs, though the combo hit is already counted.
    if (pVictim == nullptr || pAttack == nullptr) {
        return;
    }
    // The owner character's hook goes through its cast part (the same
    // object for a character).
    if (pAttack->GetOwnerCharacter() != nullptr && pAttack->GetOwner() != nullptr) {
        // The hook goes to the owner stored in the attack at spawn, while the callback gets the
        // controller's present owner.
        pAttack->GetOwner()->MarkDemoHit(pVictim);
    }
    if (m_pfnHit != nullptr) {
        m_pfnHit(m_pOwner, pVictim, pAttack);
    }
}
