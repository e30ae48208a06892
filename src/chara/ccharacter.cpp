/*
 * Carries a character through its life and gives access to its flags and small state. Reset
 * empties it, SetUp prepares the stats, and Spawn refills them, hands out a serial and starts an
 * action; Release gives the pools back, while ClearState and Restart clear the running state but
 * keep the loaded tables. Much of the state sits in m_core, beside m_hit, m_hitStats and m_stats.
 * In effect handles, sound handles and the action category -1 means none, because 0 is a usable
 * value. Shots the character owns must be stopped before its attack pool is given back.
 */
#include "chara/ccharacter.h"
#include "chara/shot_emitter.h"

#include <cstring>

#include "chara/cbrainbase.h"
#include "effect/cbm3ctrl.h"
#include "graphics/kmd/cmodelinst.h"
#include "sound/se_slots.h"

namespace {

// The next serial to hand out, shared by all characters and advanced by Spawn.
s32 s_nSerialCounter = 0;

void ZeroMatrix(Matrix44* pM)
{
    for (Vector4& r : pM->row) {
        r = Vector4();
    }
}

}  // namespace

s32 CCharacter::GetSerialCounter() { return s_nSerialCounter; }
void CCharacter::SetSerialCounter(s32 n) { s_nSerialCounter = n; }

// Leaves the character empty but not yet usable: Reset sets up the attack and damage controllers
// and puts -1 into the remaining effect handles.
CCharacter::CCharacter()
    : m_demo{},
      m_anSkillId{-1, -1, -1},
      m_aComboCursor{},
      m_pAtkData(nullptr),
      m_pComboTable(nullptr),
      m_pComboCursor(nullptr),
      m_pPrevComboStep(nullptr),
      m_pCurAction(nullptr),
      m_apOwnMotion{},
      m_apOwnCameraMotion{},
      m_aapExtraMotion{},
      m_aapExtraCameraMotion{},
      m_ppMotionTable(nullptr),
      m_ppCameraMotionTable(nullptr),
      m_ppActionMotionMap(nullptr),
      m_nExtraActionTables(0),
      m_pOwnActionTable(nullptr),
      m_curMotion{},
      m_fOwnStep(1.0f),
      m_nInterpMode(0),
      m_bHeld(0),
      m_pVoicePlayer(nullptr),
      m_nHeadNode(-1),
      m_pWeaponTable(nullptr),
      m_aAccessory{},
      m_weaponTable{},
      m_scale{},
      m_nCharaAccCount(0),
      m_nCosAccCount(0),
      m_pLevelRows(nullptr),
      m_pPack(nullptr)
{
    std::memset(&m_comboTable, 0, sizeof(m_comboTable));
    std::memset(&m_aiTable, 0, sizeof(m_aiTable));
    ZeroBlocks();
    m_stats = CharaStats{};
}

CCharacter::~CCharacter()
{
    // No shot may keep a character that is gone as its owner.
    StopOwnerShots(this);
    ResetActionTables();
    ZeroBlocks();
    m_stats = CharaStats{};
    // Members (physics, hit memory, attack controller) and the cast part
    // are destroyed after this body in reverse order of declaration.
}

// Clears the brain and camera manager pointers too, since both live in m_core; after a Reset they
// have to be set again. m_stats is not part of this, so the constructor and destructor clear it
// themselves.
void CCharacter::ZeroBlocks()
{
    m_core = CharaCore{};
    m_hit = CharaHitRecord{};
    m_hitStats = CharaHitStats{};
    // A cleared block keeps no effect handle (0 would name a live effect).
    m_core.hHipsEffect = -1;
}

// Links both sides, so the brain can send its requests back here. Null just detaches the brain
// from this character.
void CCharacter::SetBrain(CBrainBase* pBrain)
{
    m_core.pBrain = pBrain;
    if (pBrain != nullptr) {
        pBrain->SetSecondWord(this);
    }
}

// A null camera manager keeps the one already set. Category -1 tells Spawn that no action was
// chosen, so it starts action 0, 0.
void CCharacter::SetUp(CCharaWorldCamera* pCameraMgr)
{
    InitStats();
    if (pCameraMgr != nullptr) {
        m_core.pCameraMgr = pCameraMgr;
    }
    m_core.nActionCat = -1;
}

// Steps depend on their order: effects end before their handles are wiped, and shots end before
// the attack pool is set up anew. The stats are left to SetUp.
void CCharacter::Reset()
{
    CCast::Reset();
    // 1. the cleared blocks; the kept effect ends before its handle goes
    StopHipsEffect();
    ZeroBlocks();
    m_scale = CharaScaleState{};  // its entries point into the released pack
    m_demo = CharaDemoParam{};
    // 2.
    m_anSkillId[0] = m_anSkillId[1] = m_anSkillId[2] = -1;
    m_core.nHandRow = -1;
    m_core.nBodyRow = -1;
    if (GetFacialCtrl() != nullptr) {
        ResetFacial();
    }
    m_hit.nHitReaction = -1;
    m_core.nActionCat = -1;
    // 3.
    ResetColor();
    m_fOwnStep = 1.0f;
    m_core.bShown = 1;
    m_core.fChargeScale = 1.0f;
    // 4. attack objects; a repeated Init gives back the first pool
    StopOwnerShots(this);  // before the pool their objects live in goes
    m_atkCtrl.Init(ATK_POOL_CHARACTER, nullptr, 0);
    m_ahRowAttack.clear();  // they pointed into the pool given back
    m_atkCtrl.SetOwnerCast(this);
    m_atkCtrl.SetOwnerCharacter(this);
    m_atkCtrl.SetComboTime(ATK_COMBO_TIME_CHARACTER);
    m_atkCtrl.SetHitCallback(OnAttackHit);
    // 5.
    m_curMotion.pCurMotion = nullptr;
    m_curMotion.pCurMotionEvents = nullptr;
    m_curMotion.nCurMotionIndex = 0;
    m_damageCtrl.Init(CHARA_DAMAGE_MEMORY, nullptr, 0);
    SetListIndex(0);
    // 6.
    m_core.nReqAttackType = -1;
    m_core.nReqAttackType2 = -1;
    m_core.bDrawShadow = 1;
    // HasActionMotion and HasActionCameraMotion search this map, so it is set before any of the
    // character's own data arrives.
    m_ppActionMotionMap = GetBuiltinActionMotionMap();
    // 7.
    for (CharaMotionEventSlot& s : m_core.aMotionEvents) {
        // The two -1 values are the effect handles. StopEffectHandles skips negative ones, whereas
        // a 0 would make it stop an effect this slot never started.
        s = CharaMotionEventSlot{0, 0, 0, -1, -1, 0.0f};
    }
    m_core.nMotionEventCountA = 0;
    m_core.nMotionEventCountB = 0;
    for (CharaMotionSoundSlot& s : m_core.aMotionSounds) {
        s = CharaMotionSoundSlot{0, 0, -1, -1};
    }
    m_core.nMotionSoundCount = 0;
    m_core.hKnockEffect = -1;
    m_core.hLockOnMarker = -1;
    for (s32& h : m_core.hConditionEffect) {
        h = -1;
    }
    for (CharaBuffEntry& b : m_core.aBuffs) {
        b.nEffectId = -1;
        b.hEffect = -1;
    }
    // 8.
    m_core.nMaxAirJumps = 1;
    m_core.fViewRange = CHARA_VIEW_RANGE;
    m_core.fViewRangeDamaged = CHARA_VIEW_RANGE;
    SetInterpolation(false);
    m_nInterpMode = 0;
    // 9. fighting data
    std::memset(m_apOwnMotion, 0, sizeof(m_apOwnMotion));
    std::memset(m_apOwnCameraMotion, 0, sizeof(m_apOwnCameraMotion));
    std::memset(m_aapExtraMotion, 0, sizeof(m_aapExtraMotion));
    std::memset(m_aapExtraCameraMotion, 0, sizeof(m_aapExtraCameraMotion));
    m_atkData.Clear();
    std::memset(&m_comboTable, 0, sizeof(m_comboTable));
    std::memset(&m_aiTable, 0, sizeof(m_aiTable));
    // These point at tables or steps within them, so they are dropped together with the tables
    // cleared above.
    m_pAtkData = nullptr;
    m_pComboTable = nullptr;
    m_pComboCursor = nullptr;
    m_pPrevComboStep = nullptr;
    m_aComboCursor[0] = CharaComboCursor{};
    m_aComboCursor[1] = CharaComboCursor{};
    m_pCurAction = nullptr;
    ClearActionSlots();
    ResetActionTables();
    // 10. attachments
    m_pWeaponTable = nullptr;
    m_weaponTable = CharaWeaponTable{};
    for (CharaAttachEntry& e : m_aAccessory) {
        e = CharaAttachEntry{};
    }
    for (Matrix44& m : m_amWeapon) {
        ZeroMatrix(&m);
    }
    for (Matrix44& m : m_amAccessory) {
        ZeroMatrix(&m);
    }
    m_nCharaAccCount = 0;
    m_nCosAccCount = 0;
    m_pLevelRows = nullptr;
    m_charaParam = CharaParamBlock{};
    m_pPack = nullptr;
    StopHipsEffect();
    m_core.bFrameWrap = 0;
}

// Shots stop before m_atkCtrl gives its pool back, and the row attack handles are cleared because
// they refer to that pool. The pack pointer is only forgotten here, not freed.
void CCharacter::Release()
{
    m_core.bActive = 0;
    m_pPack = nullptr;
    CCast::Release();
    StopOwnerShots(this);
    m_atkCtrl.Release();
    m_ahRowAttack.clear();
    m_damageCtrl.Release();
    if (GetFacialCtrl() != nullptr) {
        ReleaseFacial();
    }
    m_anSkillId[0] = m_anSkillId[1] = m_anSkillId[2] = -1;
}

// Needs loaded model rows and prepared stats: without a row it returns with the character still
// inactive, and the current values are filled from the maximums.
void CCharacter::Spawn()
{
    if (GetModelRowCount() <= 0) {
        return;
    }
    // 1.
    m_core.vTargetRot = *GetRotation();
    SetActive(true);
    SetActionMode(1);
    m_core.fSpawnTime = 0.0f;
    // Each spawn takes a new number, so a remembered serial can tell this life of the character
    // from an earlier one. With the counter at 5, the character gets 5 and the next spawn 6.
    m_core.nSerial = s_nSerialCounter++;
    // 2.
    m_stats.fHp = m_stats.fMaxHp;
    m_stats.fSp = m_stats.fMaxSp;
    // The gauge starts full at 100 with character flag 4 or a positive ability 8, otherwise empty.
    m_stats.fGauge = (TestCharaFlag(4) || m_stats.nAbility[8] > 0) ? 100.0f : 0.0f;
    m_stats.fStageMeter = m_stats.fMaxStageMeter;
    m_core.fHitStreakTime = 10000.0f;
    // 3.
    m_core.uCondGaugeBits = 0;
    m_core.uConditionBits = 0;
    for (f32& f : m_core.fCondGauge) {
        f = 0.0f;
    }
    for (f32& f : m_core.fConditionTime) {
        f = 0.0f;
    }
    m_hit = CharaHitRecord{};
    m_hitStats = CharaHitStats{};
    m_core.fUnscaledTime = 0.0f;
    for (f32& f : m_core.fCondThreshold) {
        f = m_stats.fCondThresholdBase;
    }
    // 4.
    if (m_stats.fHp <= 0.0f) {
        // Reached when the maximum itself is 0 or less; without it the character would start with
        // no hit points.
        m_stats.fHp = 10.0f;
    }
    // 5.
    m_core.nBodyRow = GetBodyRow();
    InitInputAccept();
    // 6.
    if (m_core.nActionCat == -1) {
        SetAction(0, 0, nullptr, -1, false);
    } else {
        // An action chosen before the spawn is kept, and only its motion is started.
        PlayActionMotion(m_core.nActionCat, m_core.nActionNo, false, nullptr);
    }
    // 7.
    ResetFades();
}

// Clears what a character gathers while it runs. Motion tables, attack data, attachments and stats
// stay, so it can be spawned again without loading.
void CCharacter::ClearState()
{
    SetListIndex(-1);
    StopAllEffects(false);
    m_damageCtrl.Clear();
    m_atkCtrl.Clear(false);
    StopOwnerShots(this);
    m_ahRowAttack.clear();
    // The fields are cleared one by one instead of through ZeroBlocks, which would also drop the
    // brain and the camera manager.
    CharaCore& c = m_core;
    c.bActive = 0;
    c.nActionMode = 0;
    c.nActionCat = -1;
    c.nActionNo = 0;
    c.nPrevActionCat = 0;
    c.uRequestBits = 0;
    c.vMoveInput = Vector4();
    c.nAirJumpsLeft = 0;
    c.vVelocity = Vector4();
    c.vActionA = Vector4();
    c.vActionB = Vector4();
    c.vTargetRot = Vector4();
    c.vPrevRootPos = Vector4();
    c.vMotionStart = Vector4();
    c.vWalkVel = Vector4();
    c.vPrevWalkVel = Vector4();
    c.vExtraVel = Vector4();
    c.vFrameMove = Vector4();
    c.vPushVel = Vector4();
    c.fPushKeep = 0.0f;
    c.fWalkScale = 0.0f;
    c.fCategoryTime = 0.0f;
    c.fActionTime = 0.0f;
    c.fPrevCategoryTime = 0.0f;
    c.fPrevActionTime = 0.0f;
    c.fAccelBlend = 0.0f;
    c.fDecelBlend = 0.0f;
    c.fBrainWait = 0.0f;
    c.fHideTime = 0.0f;
    c.fTimeSinceReset = 99999.0f;
    c.pLockOnTarget = nullptr;
    c.bLockOn = 0;
    c.vKnockVel = Vector4();
    c.fKnockKeep = 0.0f;
    c.pCarrier = nullptr;
    c.nCarrierSerial = 0;
    c.fCarryTime = 0.0f;
    c.bVelocityFromAttack = 0;
    c.bFormChangePending = 0;
    c.uCondGaugeBits = 0;
    for (f32& f : c.fCondGauge) {
        f = 0.0f;
    }
    c.uConditionBits = 0;
    for (f32& f : c.fConditionTime) {
        f = 0.0f;
    }
    c.nPrevActionCat = -1;
    c.nActionCat = -1;
    c.uRequestFlags = 0;
    for (f32& f : c.fCondThreshold) {
        f = m_stats.fCondThresholdBase;
    }
    m_hit = CharaHitRecord{};
    m_hitStats = CharaHitStats{};
    m_fOwnStep = 1.0f;
    ClearActionSlots();
    ClearDemoState();
    for (s32 r = 0; r < GetModelRowCount(); ++r) {
        for (s32 n = 0; n < GetRowInstanceCount(r); ++n) {
            // A slot in a row may hold no instance, hence the null test.
            if (CModelInst* pInst = GetModelInst(r, n)) {
                pInst->ClearMotions();
            }
        }
    }
    ClearFade();
    ClearDistanceFade();
    ClearAppear();
    SetActionMode(1);
}

// ClearState runs first and leaves the character inactive with category -1; a later Spawn answers
// that with action 0, 0.
void CCharacter::Restart()
{
    ClearState();
    RefillStats();
}

// Unlike Restart, keeps the current stats, so hit points are not refilled.
void CCharacter::ClearStateOnly() { ClearState(); }

// Ends the condition effects and the effects and sounds started by motions. The knock effect, hips
// effect and lock-on marker are not touched; StopAllEffects and Deactivate end the knock effect
// themselves.
void CCharacter::StopEffectHandles(bool bKill)
{
    CBm3Ctrl* pBank = GetBm3Ctrl();
    // Takes the handle by reference and leaves it at -1, so a second call finds nothing to stop.
    // Handle 0 counts as live.
    auto end = [pBank, bKill](s32& h) {
        if (h >= 0) {
            if (bKill) {
                pBank->Kill(h, true);
            } else {
                pBank->Stop(h, true);
            }
        }
        h = -1;
    };
    for (s32& h : m_core.hConditionEffect) {
        end(h);
    }
    for (CharaMotionEventSlot& s : m_core.aMotionEvents) {
        end(s.hEffectA);
        end(s.hEffectB);
        s.bFlagA = s.bFlagB = s.bFlagC = 0;
    }
    for (CharaMotionSoundSlot& s : m_core.aMotionSounds) {
        // Sounds have no separate kill: they stop the same way whatever bKill says.
        if (s.hSound >= 0) {
            StopSeVoice(s.hSound);
        }
        s.hSound = -1;
        s.bFlagA = s.bFlagB = 0;
    }
    m_core.nMotionEventCountA = 0;
    m_core.nMotionEventCountB = 0;
    m_core.nMotionSoundCount = 0;
}

// Adds the knock effect and the field tint and focus to what StopEffectHandles ends; bNow becomes
// its kill choice.
void CCharacter::StopAllEffects(bool bNow)
{
    StopEffectHandles(bNow);
    StopEffect(m_core.hKnockEffect, bNow);
    m_core.hKnockEffect = -1;
    if (IsFieldTinted()) {
        UntintField();
    }
    if (IsFieldFocus()) {
        StopFieldFocus();
    }
}

// Does nothing on an inactive character, so the callback runs once per activation. Release and
// ClearState write bActive directly and do not run it.
void CCharacter::Deactivate(bool bNow)
{
    if (!IsActive()) {
        return;
    }
    SetActive(false);
    // Killed whatever bNow says; that argument is only passed on to the callback.
    StopEffectHandles(true);
    StopEffect(m_core.hKnockEffect, false);
    m_core.hKnockEffect = -1;
    if (m_core.pfnDeactivate != nullptr) {
        m_core.pfnDeactivate(m_core.nDeactivateArg, bNow);
    }
}

// Plays a motion by its index, past the action map, and files it as action 0, 0. OnActionChange
// comes first, while m_core still describes the old action.
void CCharacter::PlayMotionDirect(s32 iMotion, s32 iFrameArg)
{
    OnActionChange(m_core.nActionCat, iMotion, false);
    m_core.fCategoryTime = 0.0f;
    m_core.fPrevCategoryTime = 0.0f;
    m_core.fActionTime = 0.0f;
    m_core.fPrevActionTime = 0.0f;
    // Has to be saved before the next line overwrites the category.
    m_core.nPrevActionCat = m_core.nActionCat;
    m_core.nActionCat = 0;
    m_core.nActionNo = 0;
    m_core.fWalkScale2 = 1.0f;
    PlayMotionIndex(iMotion, iFrameArg);
}

// Stops movement from every source held here, including push and knock. Position, rotation, the
// target rotation and the move input stay as they are.
void CCharacter::ClearMotionVectors()
{
    m_core.vVelocity = Vector4();
    m_core.vSavedVelocity = Vector4();
    m_core.vWalkVel = Vector4();
    m_core.vPrevWalkVel = Vector4();
    m_core.vExtraVel = Vector4();
    m_core.vFrameMove = Vector4();
    m_core.vPushVel = Vector4();
    m_core.vKnockVel = Vector4();
    m_core.bVelocityFromAttack = 0;
    m_core.bHitStopActive = 0;
}

// Looks the action up in the map, then checks that the motion it names is present. A negative
// number counts as 0, so (3, -1) asks for (3, 0); a negative category, the mark for no action, is
// false.
bool CCharacter::HasActionMotion(s32 iCat, s32 iNo)
{
    if (iCat < 0) {
        return false;
    }
    const ActionMotionPair* p = FindActionMotionPair(m_ppActionMotionMap, iCat, iNo < 0 ? 0 : iNo);
    return p != nullptr && p->nMotion >= 0 && HasMotion(p->nMotion);
}

// The camera motion shares its index with the body motion, so the same pair serves both tests.
bool CCharacter::HasActionCameraMotion(s32 iCat, s32 iNo)
{
    if (iCat < 0) {
        return false;
    }
    const ActionMotionPair* p = FindActionMotionPair(m_ppActionMotionMap, iCat, iNo < 0 ? 0 : iNo);
    return p != nullptr && p->nMotion >= 0 && HasCameraMotion(p->nMotion);
}

// ---- flags and accessors

bool CCharacter::TestCharaFlag(s32 n) const
{
    // Flags are spread over 32-bit words: flag 37 is bit 5 of word 1. A number out of range reads
    // as false here and is ignored by the set and clear calls.
    if (n < 0 || n >= CHARA_FLAG_WORDS * 32) {
        return false;
    }
    return (m_core.uCharaFlags[n / 32] & (1u << (n % 32))) != 0;
}

void CCharacter::SetCharaFlag(s32 n)
{
    if (n >= 0 && n < CHARA_FLAG_WORDS * 32) {
        m_core.uCharaFlags[n / 32] |= 1u << (n % 32);
    }
}

void CCharacter::ClearCharaFlag(s32 n)
{
    if (n >= 0 && n < CHARA_FLAG_WORDS * 32) {
        m_core.uCharaFlags[n / 32] &= ~(1u << (n % 32));
    }
}

bool CCharacter::TestRequestFlag(s32 n) const
{
    // The range test comes first because shifting a 32-bit value by 32 or more, or by a negative
    // count, is undefined.
    return n >= 0 && n < 32 && (m_core.uRequestFlags & (1u << n)) != 0;
}

void CCharacter::SetRequestFlag(s32 n)
{
    if (n >= 0 && n < 32) {
        m_core.uRequestFlags |= 1u << n;
    }
}

// The answer is the lock-on switch, not whether a target exists: the pointer is written even when
// the result is false. Callers who want only the switch may pass null.
bool CCharacter::GetLockOnTarget(CCast** ppOut) const
{
    if (ppOut != nullptr) {
        *ppOut = m_core.pLockOnTarget;
    }
    return m_core.bLockOn != 0;
}

// Sets both, because a changed rotation alone would leave the old target rotation in place.
void CCharacter::SetRotationAndTarget(const Vector4& rot)
{
    SetRotation(rot);
    m_core.vTargetRot = rot;
}

s32 CCharacter::GetStageModeWord() const
{
    if (m_core.pStageMode == nullptr) {
        return 0;
    }
    s32 n = 0;
    // Copies the first four bytes, which avoids any demand on the alignment or type of the source.
    // No stage mode reads as 0, the same as a stored 0.
    std::memcpy(&n, m_core.pStageMode, sizeof(n));
    return n;
}

// The range includes its start but not its end: for 10 to 20, x = 10 gives 0 and holds, x = 20
// gives 1 and does not. With start equal to end the division yields an infinity or NaN, both of
// which fail the test, so an empty range holds nothing.
bool IsInRangeNormalized(f32 fStart, f32 fEnd, f32 x)
{
    if (fStart > fEnd) {
        return false;
    }
    const f32 t = (x - fStart) / (fEnd - fStart);
    return t >= 0.0f && t < 1.0f;
}
