// CCharacter: the base of every fighting character (the party's playable
// characters, the enemies, the characters of story and viewer scenes). It
// adds to its cast part (a virtual base) the action state driven by a
// brain, stats and gauges, the eight status conditions, lock-on,
// knock-back, the fighting data tables, the attack controller (20 attack
// objects), the hit memory and the secondary-motion object.
//
// Life: constructed -> Reset (by the owner) -> data loaded, parts built ->
// Spawn makes it active -> frames -> Deactivate or ClearState makes it
// inactive; Restart clears and refills; Release gives up the pack and the
// controllers; the destructor ends it. Reset may run again without a
// Release in between: the controllers give back what they took.
//
// Frame (all on the task update thread except Animate, which the party
// runs as a job on a worker joined before the update phase): Update ->
// Animate -> CalcNodes; Calc under the draw lock from the cast lists.
// The character takes no lock of its own.
//
// The per-frame steps that belong to the action machine, movement, hits,
// buffs, motions, drawing, attachments, sounds and fades are virtual slots
// whose base behaviour here is neutral (nothing happens, nothing found);
// the classes and layers that own them fill them.
#pragma once

#include <memory>
#include <vector>

#include "actor/atk_data.h"
#include "actor/catkctrl.h"
#include "actor/ccast.h"
#include "actor/cdamagectrl.h"
#include "actor/ceffect3d.h"
#include "base/byte_view.h"
#include "base/types.h"
#include "chara/action_tables.h"
#include "chara/chara_data.h"
#include "chara/cplayphysics.h"
#include "system/matrix.h"
#include "system/vector.h"
#include "chara/chara_world.h"

class CBrainBase;
class CCharaFieldProbe;
struct CharaMoveQuery;
class CCamera;
class CCatAsset;
class CCharaActVoice;
class CKmo;
class FacialController;
class CModelInst;
struct ActVoiceSource;

constexpr s32 CHARA_FLAG_WORDS = 4;        // character flags 0..127
constexpr s32 CHARA_REQUEST_FLAG_WORDS = 1;
constexpr s32 CHARA_COND_GAUGES = 5;
constexpr s32 CHARA_CONDITIONS = 8;
constexpr s32 CHARA_MOTION_EVENT_SLOTS = 96;
constexpr s32 CHARA_MOTION_SOUND_SLOTS = 16;
constexpr s32 CHARA_BUFFS = 32;
constexpr s32 CHARA_ABILITIES = 16;
constexpr s32 CHARA_OWN_MOTIONS = 224;
constexpr s32 CHARA_OWN_CAMERA_MOTIONS = 32;
constexpr s32 CHARA_MOTION_GROUP_SLOTS = 32;  // motions of one model-row group (7 groups)
constexpr s32 CHARA_EXTRA_ACTION_TABLES = 5;
constexpr s32 CHARA_WEAPON_MATRICES = 4;
constexpr s32 CHARA_ACCESSORIES = 4;
constexpr s32 CHARA_DAMAGE_MEMORY = 64;
constexpr f32 CHARA_VIEW_RANGE = 5.0f;
constexpr f32 CHARA_OPEN_FRAME = 16777216.0f;  // a negative end frame in the data
constexpr f32 CHARA_FALL_LIMIT = -5000.0f;

// Request bits of the frame (uRequestBits).
enum : u32 {
    CHARA_REQ_MOVE = 0x1,
    CHARA_REQ_TURN = 0x2,
    CHARA_REQ_LOCK_ON = 0x4,
    CHARA_REQ_LOCK_OFF = 0x8,
    CHARA_REQ_DASH = 0x10,
    CHARA_REQ_JUMP = 0x20,
    CHARA_REQ_BUTTON0 = 0x40,
    CHARA_REQ_BUTTON1 = 0x80,
    CHARA_REQ_ATTACK = 0x100,
    CHARA_REQ_DISPLACE = 0x800,
    CHARA_REQ_RECOVER = 0x1000,
};

// Status conditions that act (0, 1 and 3 never start).
enum : s32 {
    CHARA_COND_HOLD = 2,
    CHARA_COND_HOLD_ALT = 3,
    CHARA_COND_STUN = 4,
    CHARA_COND_POWER = 5,
    CHARA_COND_GUARD_DOWN = 6,
    CHARA_COND_INVINCIBLE = 7,
};

using CharaDeactivateFn = void (*)(s32 nArg, bool bNow);
using CharaDeathFn = void (*)(s32 nArg, s32 nZero);

// One motion-event slot, indexed by the key of the current motion's event
// record: A is the effect key's, B the attached-effect key's.
struct CharaMotionEventSlot {
    u8 bFlagA;       // the effect key fired once in this motion
    u8 bFlagB;       // the attached-effect key fired once in this motion
    u8 bFlagC;       // the attached effect is kept across frames (end -3)
    s32 hEffectA;    // effect handle, -1 free
    s32 hEffectB;    // attached-effect handle, -1 free
    f32 fAttachedAge;  // time the attached effect has been held
};

// One of the 16 sound slots of the motion's sound keys (filled in order).
struct CharaMotionSoundSlot {
    u8 bFlagA;  // keep mark (end -3)
    u8 bFlagB;  // once-mark of sound key i (indexed by key, not by slot)
    s32 hSound;
    s16 nEventIndex;  // the sound key that started the slot
};

// One buff slot of a character (six words): key 0 marks a free slot.
struct CharaBuffEntry {
    u32 uKey;
    s32 nKind;
    f32 fTimeLeft;  // frame units
    f32 fValue;
    s32 nEffectId;  // -1 none
    s32 hEffect;    // -1 none
};
static_assert(sizeof(CharaBuffEntry) == 24);

// Buff kinds of the buff definitions.
enum : s32 {
    CHARA_BUFF_NO_DAMAGE = 0,
    CHARA_BUFF_ENEMY = 1,
    CHARA_BUFF_ATTACK = 2,
    CHARA_BUFF_SPEED = 3,
    CHARA_BUFF_DEFENCE = 4,
    CHARA_BUFF_HEAL_HP = 5,
    CHARA_BUFF_HEAL_SP = 6,
};

// The body fade: the value moves from fFrom to fTo while the time runs
// from fStart to fEnd.
struct CharaBodyFade {
    u8 bOn;
    f32 fTime;
    f32 fStart;
    f32 fEnd;
    f32 fFrom;
    f32 fTo;
    f32 fValue;
};

// The fade of a character the camera comes too close to (0 shown .. 7.5).
struct CharaNearFade {
    u8 bOn;
    f32 fNearFade;
    f32 fNearFadeA;
    f32 fNearFadeB;
};

struct CharaAppearTimer {
    u8 bOn;
    u8 bDone;
    f32 fTime;
    f32 fEnd;
};

// Model rows of the parts.
enum : s32 {
    CHARA_ROW_HAIR = 0,
    CHARA_ROW_HEAD = 1,
    CHARA_ROW_BODY = 2,
    CHARA_ROW_BODY_UP = 3,
    CHARA_ROW_BODY_DOWN = 4,
    CHARA_ROW_WEAPON = 5,
    CHARA_ROW_ACCESSORY = 7,
    CHARA_ROW_COUNT = 12,
};

// The identity-to-fade stretch: every field from bActive up to the fade
// records. Construction, destruction and Reset clear it as one block
// (value-initialisation; no member here owns anything).
struct CharaCore {
    // identity and flags
    u8 bActive;
    s32 nSerial;
    s32 nActionSerial;
    s32 nAttackEntryCount;
    CBrainBase* pBrain;
    u8 bUndying;
    u32 pCharaName;  // name key of the character's key name
    u32 nSubNameKey;
    s32 nGroupKey;
    u8 bShown;
    u8 bDrawHpGauge;
    u8 bNoHit;
    u8 bVoiceOn;
    u8 bRowsPosePending;
    s32 nActionMode;
    s32 nActionCat;
    s32 nActionNo;
    s32 nPrevActionCat;
    u32 uRequestBits;
    Vector4 vMoveInput;
    s32 nMaxAirJumps;
    s32 nAirJumpsLeft;
    s32 nHandRow;
    s32 nBodyRow;
    // action words
    u8 bFormChangePending;
    u8 bReactFlag;
    f32 fDamageKindTime;
    u8 bMeterAttack;
    s32 nPendingActionMode;
    u8 bAttackHitNow;
    u8 bAttackHitBefore;
    s32 nAttackChainCount;
    f32 fDeadTime;
    s32 nShownComboHits;
    u8 bFieldTinted;
    u8 bFieldFocus;
    u8 bGaugeEmptied;
    s32 nReqAttackType;
    s32 nReqAttackType2;
    s32 nAttackRowWord;
    s32 nWeaponWord;
    Vector4 vVelocity;
    Vector4 vSavedVelocity;
    Vector4 vActionA;  // two vectors of the action block
    Vector4 vActionB;
    Vector4 vTargetRot;  // y: the wanted heading
    Vector4 vPrevRootPos;
    Vector4 vMotionStart;
    // movement
    Vector4 vWalkVel;
    Vector4 vPrevWalkVel;
    Vector4 vDriveVel;  // attack drive velocity
    Vector4 vLastMove;  // world move built in the previous frame
    Vector4 vExtraVel;
    Vector4 vFrameMove;
    Vector4 vPushVel;
    u8 bVelocityFromAttack;
    f32 fPushKeep;
    f32 fWalkScale2;
    f32 fWalkScale;
    f32 fMotionSpeed;
    s32 nHitDir;
    f32 fSpawnTime;
    f32 fPrevFrame;
    f32 fFrame;
    u8 bMotionEndSeen;
    // timers
    f32 fActionModeTime;
    f32 fCategoryTime;
    f32 fPrevCategoryTime;
    f32 fActionTime;
    f32 fPrevActionTime;
    f32 fBrainWait;
    f32 fHideTime;
    f32 fTimeSinceReset;
    f32 fUnscaledTime;
    f32 fNoHitTime;
    f32 fBreakDelay;
    f32 fRegenTime;
    f32 fBreakTime;
    f32 fBreakRefillTime;
    s32 nChargeSelector;
    f32 fChargeScale;
    f32 fAccelBlend;
    f32 fDecelBlend;
    f32 fDashRamp;
    // lock-on and knock-back
    CCast* pLockOnTarget;
    u8 bLockOn;
    Vector4 vKnockVel;
    f32 fKnockKeep;
    s32 nHitStreak;
    f32 fHitStreakTime;
    Vector4 vShakeOffset;
    f32 fShakeTime;
    f32 fShakeLength;
    CCast* pCarrier;
    s32 nCarrierSerial;
    f32 fCarryTime;
    // status conditions
    u32 uCondGaugeBits;
    f32 fCondGauge[CHARA_COND_GAUGES];
    f32 fCondThreshold[CHARA_COND_GAUGES];
    f32 fCondImmuneTime[CHARA_COND_GAUGES];
    u32 uConditionBits;
    f32 fConditionTime[CHARA_CONDITIONS];
    s32 hConditionEffect[CHARA_CONDITIONS];
    CCharaWorldField* pFieldCtrl;
    // motion-event bookkeeping
    CharaMotionEventSlot aMotionEvents[CHARA_MOTION_EVENT_SLOTS];
    s32 nMotionEventCountA;
    s32 nMotionEventCountB;
    s32 hKnockEffect;
    s32 hLockOnMarker;
    CharaMotionSoundSlot aMotionSounds[CHARA_MOTION_SOUND_SLOTS];
    s32 nMotionSoundCount;
    s32 hActionVoice;
    CCharaWorldCamera* pCameraMgr;
    f32 fHitZoom;
    f32 fViewRange;
    f32 fViewRangeDamaged;
    // charge and attack inputs
    f32 fChargeTime[2];
    u8 bInputHeld[2];
    f32 fAttackReq[2];
    u8 bChargeDone[2];
    f32 fChargeThreshold;
    u8 bInputAccept[2];
    s32 nAttackRoll;
    f32 fHitStopTime;
    f32 fHitStopScale;
    u8 bHitStopActive;
    u8 bEventDriven;
    u8 bThinkOff;
    u8 bDrawShadow;
    u8 bHitThisFrameByte;  // the per-frame hit byte of the timers
    Vector4 vBodyPos;
    f32 fFacingYaw;
    Vector4 vLastGroundPos;
    u8 bFellOut;
    void* pLightSet;
    CharaDeactivateFn pfnDeactivate;
    s32 nDeactivateArg;
    CharaDeathFn pfnDeath;
    s32 nDeathArg;
    Vector4 vCharaScale;
    f32 fCharaScale;
    const void* pStageMode;  // record whose first word is the stage mode
    u32 uRequestFlags;
    u32 uCharaFlags[CHARA_FLAG_WORDS];
    CCast* pGuardedBy;
    s32 hHipsEffect;
    u8 bFrameWrap;
    CharaBuffEntry aBuffs[CHARA_BUFFS];
    CharaBodyFade bodyFade;
    CharaNearFade distanceFade;
    CharaAppearTimer appear;
    Vector4 vEventPos;  // transform of an event-driven character
    Vector4 vEventRot;
};

// The hit record of the frame's received hits.
struct CharaHitRecord {
    u8 bHitReceived;
    u8 bHitTurn;
    Vector4 vHitKnock;
    f32 fHitKnockKeep;
    f32 fHitPush;
    Vector4 vHitAtkPos;
    Vector4 vHitAtkRot;
    u32 uHitKinds;
    s32 nHitReaction;
    CCast* pHitAttacker;
    u8 bHitKill;
    f32 fHitStatus[CHARA_COND_GAUGES];
    f32 fHitBreak;
    f32 fHitStopMax;
    f32 fHitShakeMax;
    f32 fDamageTaken;
    u8 bHitCritical;
};

// What the character's own attacks hit during the frame.
struct CharaHitStats {
    u8 bHitThisFrame;
    s32 nHitScore;
    f32 fHitMax;
    f32 fHitStopLast;
    f32 fDamageSum;
    s32 nHitAtkKind;
};

// The demo slots: up to four special motions that become due when the
// conditions of one of their "DEMO_PARAM" records hold.
struct CharaDemoParam {
    s32 nSlotCount;
    s32 anParam[CHARA_DEMO_SLOTS];
    s32 anMotion[CHARA_DEMO_SLOTS];
    u8 abTriggered[CHARA_DEMO_SLOTS];
    u8 abPlayed[CHARA_DEMO_SLOTS];
    u8 abFlag[CHARA_DEMO_SLOTS];
    s32 nRecordCount;
    const CharaDemoRecord* pRecords;  // in the pack's data
};

// The "CHARA_SCALE" block as the character keeps it.
struct CharaScaleState {
    s32 nCount;
    const CharaScaleEntry* pEntries;  // in the pack's data
    const CharaScaleEntry* pWholeBody;
    u8 bWholeBody;
    u32 uAppliedKey;
    s32 nWord0;
    s32 nWord2;
    s32 nWord3;
    s32 nDrawModeWord;
    s32 nDrawMode;
};

struct CharaStats {
    s32 nLevel;
    f32 fMaxHp;
    f32 fHp;
    f32 fMaxSp;
    f32 fSp;
    f32 fGauge;
    f32 fMaxStageMeter;
    f32 fStageMeter;
    f32 fCritical;
    f32 fCharge;
    f32 fAttack;
    f32 fDefence;
    f32 fCondThresholdBase;
    f32 fChargeBase;
    f32 fMoveSpeed;
    s32 anLevelWords[3];
    s8 nAbility[CHARA_ABILITIES];
};

// One combo cursor: where a string of the combo table stands. A cursor
// without rows is at rest; its active byte keeps it from starting a new
// string (only attack request type 1 still may).
using ComboRowSteps = AtkComboStep[COMBO_STEP_COUNT];
struct CharaComboCursor {
    s32 nGroup;
    const ComboRowSteps* pRows;  // the group's first row
    const AtkComboStep* pStep;   // the current step, null before the first
    s32 nRowCount;
    s32 nRow;
    s32 nStep;
    u8 bActive;
};

// The current motion. Slots 0..6 are the model-row groups, 7 the camera.
struct CharaCurMotion {
    s32 nCurMotionSlot[8];
    u32 uFlags;
    f32 fCurMotionParam[5];  // loop-back frame, end frame, speed, blend frames, one word
    s32 nWord14;
    const s32* pCurMotion;  // nCurMotionSlot while the action has a motion record
    const ActionEventRecord* pCurMotionEvents;
    s32 nCurMotionIndex;
    u8 bCurMotionLoop;
};

// The character parameter block of "CHARA_PARAM" (chara_param.h).
struct CharaParamBlock {
    u32 auHead[4] = {};             // sub-name key, row count, two stored words
    const u8* pLevelRows = nullptr;  // in the loaded data, not copied
    s32 nLevelRows = 0;             // whole rows present (at most the head's count)
};

class CCharacter : public virtual CCast, public CCastCharaPart {
public:
    CCharacter();
    ~CCharacter() override;

    // ---- cast protocol
    void Reset() override;
    void Release() override;
    void Update(f32 dt) override;
    void Animate(f32 dt) override;
    void CalcNodes() override;
    // The move node's translation within body row r (the character's own
    // frame, without its world placement); zero without a bound model.
    Vector4 BodyNodeOffset(s32 r);
    void Calc() override;
    void UpdateVisibility() override;
    void SyncFrame() override;
    void Warp(const Vector4& position) override { (void)position; }
    CCharacter* AsCharacter() override { return this; }
    bool IsEventDriven() const override { return m_core.bEventDriven != 0; }
    bool TestRowConds(const AtkActionEntry* pAction, s32 iIndex, CCastCharaPart* pOther) override;
    s32 GetBodyRow() const override;

    // ---- life cycle (virtual)
    virtual void Spawn();
    virtual void Restart();
    virtual void ClearStateOnly();
    virtual void ClearState();
    virtual void RefillStats();
    virtual void StopAllEffects(bool bNow);
    virtual void PlayMotionDirect(s32 iMotion, s32 iFrameArg);
    virtual void Deactivate(bool bNow);
    virtual void StartAutoMove() {}
    virtual void StopAutoMove() {}
    void SetBrain(CBrainBase* pBrain);
    // InitStats; with a record its second word is the camera manager; no action.
    void SetUp(CCharaWorldCamera* pCameraMgr);

    // ---- frame (virtual)
    virtual bool SetOwnHitStop(f32 fTime, f32 fScale, bool bOwn);
    virtual void ClearOwnHitStop(bool bOwn);
    bool IsCameraPlayer();
    void SetPushVelocity(const Vector4& v, f32 fKeep);
    void DropCarrier();

    // ---- stats (virtual where the class table says so)
    s32 GetLevel() const { return m_stats.nLevel; }
    f32 GetHp() const { return m_stats.fHp; }
    f32 GetMaxHp() const { return m_stats.fMaxHp; }
    f32 GetSp() const { return m_stats.fSp; }
    f32 GetMaxSp() const { return m_stats.fMaxSp; }
    f32 GetPercentGauge() const { return m_stats.fGauge; }
    f32 GetCharge() const { return m_stats.fCharge; }
    f32 GetChargeBase() const { return m_stats.fChargeBase; }
    f32 GetMoveSpeed() const { return m_stats.fMoveSpeed; }
    f32 GetStageMeter() const { return m_stats.fStageMeter; }
    f32 GetHpPercent() const;
    bool IsDead() const { return m_stats.fHp <= 0.0f; }
    virtual bool IsDeadSlot() { return IsDead(); }
    bool IsHpFull() const { return m_stats.fHp >= m_stats.fMaxHp; }
    bool IsSpFull() const { return m_stats.fSp >= m_stats.fMaxSp; }
    bool IsUndying() const { return m_core.bUndying != 0; }
    void SetUndying(bool b) { m_core.bUndying = b ? 1 : 0; }
    virtual f32 GetDamageTaken() { return m_hit.fDamageTaken; }
    virtual f32 GetSkillCost(s32 n) { (void)n; return 0.0f; }
    virtual f32 GetBaseSkillCost(s32 n) { return GetSkillCost(n); }
    void SetLevel(s32 n) { m_stats.nLevel = n; }
    void SetHp(f32 x);
    void SetSp(f32 x);
    void SetGauge(f32 x);
    void SetCharge(f32 x) { m_stats.fCharge = x; }
    virtual void AddHp(f32 x);
    virtual void AddSp(f32 x);
    virtual void AddGauge(f32 x);
    virtual void AddCharge(f32 x);
    virtual void AddStageMeter(f32 x);
    // Stats of the character; a playable reads nFlag as "party member".
    virtual void InitStats(u8 nFlag = 0);
    static constexpr f32 kDefaultMoveSpeed = 48.0f;
    bool HasCondition(s32 n) const;
    void SetCondition(s32 n);
    void ClearCondition(s32 n);
    void AddConditionGauge(s32 n, f32 x);
    virtual void OnHitTarget(CCast* pTarget, CAtkObj* pAttack);
    virtual CCast* FindTarget(f32 fRange, f32 fAngle, bool bRanked);

    // ---- requests (virtual)
    virtual void Think();
    virtual bool RequestNoAction();
    virtual bool RequestStand();
    virtual bool RequestFormChange();
    virtual bool RequestFormReturn();
    virtual bool RequestMove(const Vector4& dir);
    virtual bool RequestWalk(s32 n);
    virtual bool RequestTurnTo(const Vector4& dir);
    virtual bool RequestLockOn(CCast* pCast);
    virtual bool RequestLockOff();
    virtual bool RequestDash();
    virtual bool RequestJump();
    virtual bool RequestAttackInput(s32 iButton);
    // Whether the running attack hit this frame / hit earlier in the action.
    bool IsAttackHitNow() const { return m_core.bAttackHitNow != 0; }
    bool IsAttackHitBefore() const { return m_core.bAttackHitBefore != 0; }
    // Attack-button input byte i (0 or 1) held; false outside.
    bool GetInputFlag(s32 i) const { return (i == 0 || i == 1) && m_core.bInputHeld[i] != 0; }
    virtual bool RequestAttack(s32 iType);
    virtual bool RequestEventAction(s32 iCat, s32 iNo);
    virtual bool RequestSpecial();
    virtual bool RequestDisplace(const Vector4& dir, f32 fScale);
    virtual bool RequestNudge(const Vector4& dir);
    virtual bool RequestRecover();
    virtual bool RequestDeathEnd();
    virtual bool GetMotionRangeValue(f32* pOut);
    virtual bool GetMotionWindowValue(f32* pOut);
    virtual bool IsInCancelWindow();
    virtual bool CanRequest(s32 c, s32 n);
    bool IsPastAttackRowEnd();
    f32 GetAttackRowTime();
    bool TestFlagCond(s32 iCode);
    bool TestFlagConds(s32 iCode0, s32 iCode1);
    bool TestNameCond(s32 iKind, s32 iSubject, u32 uNameKey, s32 iCompare, CCharacter* pOther);
    bool TestSubNameCond(s32 iSubject, u32 uNameKey, s32 iCompare, CCharacter* pOther);
    bool TestCharaNameCond(s32 iSubject, u32 uNameKey, s32 iCompare, CCharacter* pOther);
    bool TestFormNameCond(s32 iSubject, u32 uNameKey, s32 iCompare, CCharacter* pOther);
    bool TestRangeConds(const AtkActionEntry* pAction, s32 iIndex, CCharacter* pOther);

    // ---- slots owned by the action machine, movement, hits, buffs, data,
    // drawing, attachments, sounds and fades: neutral here.
    virtual void SetAction(s32 iCat, s32 iNo, CCharaWorldCamera* pCamera, s32 iReqKind, bool bNoBlend);
    virtual void SetStand() { SetAction(0, 0, nullptr, -1, false); }
    virtual void SetStandReady() { SetAction(0, 2, nullptr, -1, false); }
    virtual void OnActionEntered(s32 iCat, s32 iNo) { (void)iCat, (void)iNo; }
    virtual void SetActionMode(s32 iMode);
    virtual void OnActionChange(s32 iOld, s32 iNew, bool bNoBlend);
    virtual bool HasMotion(s32 iMotion);
    virtual bool HasCameraMotion(s32 iMotion);
    virtual bool HasActionMotion(s32 iCat, s32 iNo);
    virtual bool HasActionCameraMotion(s32 iCat, s32 iNo);
    virtual void PlayActionMotion(s32 iCat, s32 iNo, bool bNoBlend, CCharaWorldCamera* pCamera);
    virtual void PlayMotionIndex(s32 iMotion, s32 iFrameArg) { (void)iMotion, (void)iFrameArg; }
    virtual void StepTimers();
    virtual void StepConditions();
    virtual void ProcessHits();
    virtual void StepGauges();
    virtual void StepTurn();
    virtual void ApplyVelocity();
    virtual void UpdateLockOn();
    virtual void UpdateAction();
    virtual void SpareStep() {}
    virtual void UpdateMotionEffects();
    virtual void UpdateMotionSounds();
    virtual void UpdateMovement();
    void StepSpeedKeys();
    // The motion's camera-shake, facial and blur keys passed this frame.
    void StepMotionViewKeys();
    // The camera player's camera keys whose span this frame overlaps.
    void StepCameraKeys();
    virtual void ApplyGravity();
    virtual void FallRecovery();
    // Takes over another character's footing where it now stands: its last
    // ground position (where a fall out of the world brings it back) and,
    // when that one is in the air, the air.
    void TakeFootingFrom(const CCharacter& other);
    virtual void UpdateEventDriven();
    virtual void UpdateCharge();
    virtual void UpdateBuffs(f32 fStep);
    virtual bool TakeAttackRequest(s32 iKind);
    virtual f32 GetChargeJumpFrame(f32 fStep);
    virtual bool IsInChargeWindow(bool* pbStarts);
    // In an attack for which no request type 0..3 finds a follow-up.
    virtual bool IsLastAttack();
    virtual const AtkComboStep* GetCurComboStep();
    virtual bool CanUseSpecial();
    virtual void ClearActionSlots();
    virtual void ResetActionTables();
    // Extra action table e (made blank on first use); null outside or
    // without memory.
    CActionTable* ExtraActionTable(s32 e);
    virtual void InitInputAccept();
    virtual bool IsTransformed() { return false; }
    virtual bool GetPartyFlag1() { return false; }
    virtual bool GetPartyFlag2() { return false; }
    virtual void SetEventDriven(bool b) { m_core.bEventDriven = b ? 1 : 0; }
    virtual s32 GetTargetRank() { return -1; }
    virtual CCharacter* GetPartnerChara() { return nullptr; }
    virtual const void* GetPartnerComboData() { return nullptr; }
    virtual bool CanFormChange() { return false; }
    virtual bool CanFormReturn() { return false; }
    virtual f32 GetLongStep() { return 8.0f * m_fOwnStep; }
    virtual FacialController* GetFacialCtrl() { return nullptr; }
    virtual bool GetFacialState() { return false; }
    // The lent facial controller's steps (nothing without one).
    virtual void StepFacial(f32 fStep);
    virtual void ApplyFacial();
    virtual void ResetFacial();
    virtual void ReleaseFacial();
    virtual void SetFacialDefault();
    virtual void ResetFades()
    {
        ClearFade();
        ClearDistanceFade();
        ClearAppear();
    }
    virtual f32 GetBodyMotionFrame() { return GetMotionFrame(GetBodyRow()); }
    virtual void ClearMotionVectors();

    // ---- model rows and drawing (ccharacter_draw.cpp)
    // The character's resource set (packs "MODEL", "COS", "WEAPON_0").
    void SetPack(CCatAsset* pPack) { m_pPack = pPack; }
    void BuildParts();
    // Body rows: none, row 2, or rows 3 and 4; the count found.
    s32 FindBodyRows(s32* piRows) const;
    s32 GetHairRow() const override;
    virtual s32 GetHeadRow() const;
    virtual s32 GetActiveWeaponRow() { return -1; }
    virtual void SetHandRow(s32 r) { m_core.nHandRow = r; }
    virtual s32 GetHandRow() { return m_core.nHandRow; }
    virtual s32 GetHandRowAlt() { return m_core.nHandRow; }
    virtual s32 GetWeaponEntryRow(s32 n);
    virtual void SetShown(bool bOn);
    virtual void ShowWeaponGroups();
    virtual void ReplayBodyMotion();
    bool Draw(const Matrix44& view, const Matrix44& projection) override;
    virtual void DrawBody(const Matrix44& view, const Matrix44& projection);
    void DrawPassC(const Matrix44& view, const Matrix44& projection) override;
    void DrawPassD(const Matrix44& view, const Matrix44& projection) override { (void)view, (void)projection; }
    virtual void DrawHpGauge(const Matrix44& view, const Matrix44& projection);
    bool IsDrawable() const override;
    void GetBodyNodeMatrix(Matrix44* pOut, s32 iNode);
    s32 FindBodyNode(const char* pszName) const;
    s32 FindBodyNodeByKey(u32 uKey) const;
    virtual void PlayWeaponMotion(s32, s32, s32, s32, s32, s32) {}
    virtual void EmptyDisplayHook(s32, s32, s32) {}

    // ---- attachments, scale and demo slots (ccharacter_attach.cpp)
    virtual u32 GetWeaponTableWord0();
    virtual u32 GetWeaponTableWord0Direct();
    virtual u32 GetWeaponTableWord1();
    virtual u32 GetWeaponTableWord1Direct();
    virtual s32 GetWeaponRow(s32 n);
    virtual s32 FindWeaponByKey(u32 uKey, Matrix44** ppMatrix);
    virtual bool IsWeaponShown(s32 n);
    virtual s32 GetAccessoryRow(s32 n);
    virtual s32 GetCharaAccRow(s32 n) { return GetAccessoryRow(n); }
    virtual s32 GetCosAccRow(s32 n) { return GetAccessoryRow(n); }
    virtual s32 FindAccessoryByKey(u32 uKey, Matrix44** ppMatrix);
    virtual bool IsAccessoryShown(s32 n);
    virtual Matrix44* GetWeaponMatrix(s32 n);
    virtual Matrix44* GetAccessoryMatrix(s32 n);
    virtual CharaAttachEntry* GetWeaponEntry(s32 n);
    virtual CharaAttachEntry* GetAccessoryEntry(s32 n);
    virtual s32 GetWeaponCount();
    virtual s32 GetAccessoryCount() { return CHARA_ACCESSORIES; }
    virtual s32 GetCharaAccCount() { return m_nCharaAccCount; }
    virtual s32 GetCosAccCount() { return m_nCosAccCount; }
    // "WEAPON_PARAM" data of nSize bytes (or null); piRowCounts: the twelve
    // row counts of the parts assembly (may be null).
    void LoadWeaponParam(const void* pData, s32 nSize, s32* piRowCounts);
    void BindWeaponTable() { m_pWeaponTable = &m_weaponTable; }
    void SetRowShown(s32 r, bool bOn);
    bool IsRowShownAtLoad(s32 r);
    virtual void SetCharaScale(const void* pData, s32 nSize);
    virtual void ApplyCharaScale(u32 uKey);
    void ApplyBodyScale(bool bOn);
    const CharaScaleState& GetScaleState() const { return m_scale; }
    virtual void SetDemoParam(const void* pData, s32 nSize);
    virtual s32 GetPendingDemoMotion();
    virtual void CheckDemoTriggers();
    virtual bool TakeDemoMotion(s32 n, s32* piParam);
    void SetDemoFlag(s32 n);
    bool TestDemoFlag(s32 n) const;
    void ClearDemoFlags();
    virtual void ClearDemoState();
    const CharaDemoParam& GetDemoParam() const { return m_demo; }
    void SetGroupKey(s32 n) { m_core.nGroupKey = n; }

    // ---- sound, effect and transform slots (ccharacter_slots.cpp)
    virtual s32 RequestSe(s32 iCueId, s32 iPriority, const Vector3* pPos, const Vector3* pFront);
    virtual s32 PlaySeAt(s32 iCueId, s32 iPriority, const Vector3* pPos, const Vector3* pFront);
    virtual s32 PlayBodyEffect(u32 uEffectId, s32 iNode, const Vector4* pScale, s32 iChannel, u8 uFlag);
    virtual s32 PlayEffectAt(u32 uEffectId, const Vector4& pos, const Vector4* pRot, const Vector4* pScale,
                             s32 iChannel, u8 uFlag);
    virtual void StopEffect(s32 hEffect, bool bNow);
    void GetEffectColor(u32 uEffectId, s32 iChannel, Vector4* pOut);
    s32 PlayCastEffect(s32 iEffectId, s32 iRow, u32 uNodeKey);
    void PlayHipsEffect();
    virtual void StopHipsEffect(bool bKeep = false);
    virtual bool SetPos(const Vector4& v);
    virtual bool GetPos(Vector4* pOut);
    virtual bool SetRot(const Vector4& v);
    virtual bool GetRot(Vector4* pOut);
    virtual bool SetScl(const Vector4& v);
    virtual bool GetScl(Vector4* pOut);

    // ---- action voice, fades and utilities (ccharacter_slots.cpp)
    virtual void InitActionVoice();
    virtual void GetVoiceSource(ActVoiceSource* pOut);
    virtual bool PlayActionVoice(s32 iRow, s32 iPriority);
    virtual void PlayVoiceCue(s32 iCueId, s32 iPriority);
    virtual void PlayActionVoiceByKey(s32 iKey, s32 iPriority);
    bool IsVoicePlaying();
    void StartTalk();
    void StopTalk();
    CCharaActVoice* GetVoicePlayer() const { return m_pVoicePlayer; }
    s32 GetHeadNode() const { return m_nHeadNode; }
    void StartFadeOut(f32 fEnd, f32 fStart);
    virtual void StartFadeIn(f32 fEnd, f32 fStart);
    void StartFadeOutFromCurrent(f32 fEnd, f32 fStart);
    virtual void ClearFade();
    bool IsFading() const { return m_core.bodyFade.bOn != 0; }
    bool IsFadeDone() const;
    virtual void UpdateFade();
    // bForceFade (the stage's forced-fade mode) is taken and not used here.
    virtual void UpdateDistanceFade(bool bVisible, bool bForceFade, f32 fDistance);
    virtual void ClearDistanceFade();
    void StartAppear();
    virtual void UpdateAppear();
    bool IsAppearing() const { return m_core.appear.bOn != 0; }
    bool IsAppearDone() const { return m_core.appear.bDone != 0; }
    virtual void ClearAppear();
    bool IsFadeDrawing() const { return m_core.distanceFade.bOn != 0 || m_core.appear.bOn != 0; }
    // A body the shaders draw see-through: the fade near the camera, the
    // appear timer, or a body fade past its first step (value 0 is whole).
    // Such a body waits for the late pass, after the field: drawn first, its
    // depth would keep the field out of the pixels it only partly covers.
    bool IsSeeThroughDrawing() const
    {
        return IsFadeDrawing() || (m_core.bodyFade.bOn != 0 && m_core.bodyFade.fValue > 0.0f);
    }
    bool SetFadeDrawParams();
    void ResetFadeDrawParams();
    void TestCameraRange(const CCamera* pCamera, f32 fNear, bool* pbOffView, bool* pbBehind,
                         f32* pfDistance) const override;
    virtual void SetEventTransform(const Vector4& pos, const Vector4& rot);
    virtual bool CalcCarriedStep(Vector4* pOut);
    virtual f32 GetRowSpeedScale(s32 r) { (void)r; return 1.0f; }
    void SetChargeScale(s32 iSelector, f32 fScale);
    void BreakGuard();
    void SetPushable(bool bOn);
    void FaceCast(CCast* pOther);
    bool WasHitByParty() const;
    bool TestComboStepCond(s32 iCode, bool bBlocked) const;
    f32 GetRadiusRatio() const { return GetRadius() / 70.0f; }
    virtual void TintField(const Vector4& colour, f32 fTime);
    virtual void UntintField();
    virtual bool IsFieldTinted() { return m_core.bFieldTinted != 0; }
    virtual void StartFieldFocus();
    virtual void StopFieldFocus();
    virtual bool IsFieldFocus() { return m_core.bFieldFocus != 0; }
    virtual void* SpareGetter() { return nullptr; }
    virtual void SpareSlotHook() {}
    virtual void ApplyPendingStage() {}
    virtual void SetStageNow(s32 n) { (void)n; }
    virtual void StepStageBack() {}

    // ---- action data (chara_action_data.cpp). The loaders take the data
    // block as it lies in the pack (an empty view: absent).
    bool LoadAtkData(CAtkData* pAtkData, CAtkComboTable* pComboTable, ByteView data);
    bool LoadActionTable(CActionTable* pTable, ByteView data);
    bool LoadAiTable(CAiTable* pTable, ByteView data);
    // The rows stay in the data, which must outlive the character's use.
    void LoadCharaParam(ByteView data);
    void BindActionData();
    const u8* FindLevelRow(s32 nLevel) const;
    void GetLevelRange(s32* pnHighest, s32* pnLowest) const;
    const CActionTable* FindActionSet(s32 iMotion, s32 iGroup, CKmo*** pppMotions = nullptr,
                                      void*** pppCameraMotions = nullptr);
    void ClearActionSlot(s32 iCursor);
    bool SelectActionByRequest(s32 iType, bool bEndRunning);
    // The five attack steps run once more to finish the running attack.
    virtual void EndRunningAttack();
    // Word that keeps the combo cursors in the air (1 or 3); 0 here.
    virtual s32 GetActionDataKind() { return 0; }
    const CharaParamBlock& GetCharaParam() const { return m_charaParam; }
    // The AI table the load read (all zero without a version-101 "AI" item).
    const CAiTable* GetAiTable() const { return &m_aiTable; }
    const CharaComboCursor* GetComboCursor(s32 i) const { return (i == 0 || i == 1) ? &m_aComboCursor[i] : nullptr; }
    s32 GetComboCursorIndex() const;
    void SetSkillId(s32 i, s32 nSkill)
    {
        if (i >= 0 && i < 3) {
            m_anSkillId[i] = nSkill;
        }
    }
    // The skill that skill request type 17 + i starts (-1 none).
    s32 GetSkillId(s32 i) const { return (i >= 0 && i < 3) ? m_anSkillId[i] : -1; }
    CKmo** GetOwnMotionTable() { return m_apOwnMotion; }
    void** GetOwnCameraMotionTable() { return m_apOwnCameraMotion; }
    const CActionTable* GetOwnActionTable() const { return m_pOwnActionTable; }

    // ---- combo selection (chara_combo.cpp)
    virtual bool SelectAttack(s32 iType, s32* pnGroup, s32* pnRow, s32* pnStep, s32* pnCursor, f32* pfCost);
    s32 GetComboRowIndex();

    // ---- action changes (ccharacter_action.cpp)
    void AfterCollision() override;
    // The attached objects of the current attack's rows still alive are
    // told to stop.
    virtual void StopAttackAttachments();

    // ---- action motions (ccharacter_motion.cpp)
    virtual void SetActionMotionFrame(f32 fFrame);
    virtual void ClearActionEffects(bool bMotionChanged);
    void PlayMotionSoundEvents();
    void CheckActionVoice();
    void UpdateMotionFlags();
    bool TestRangeConds(const ActionEventRecord* pEvents, s32 iIndex, CCharacter* pOther);
    const CharaCurMotion& CurMotion() const { return m_curMotion; }

    // ---- frame events and launches (ccharacter_events.cpp)
    // The first frame event of the kind in table order (conditions hold;
    // bFrameTest: inside its window, a negative start meaning the body
    // motion's end); its +24 word and +56 word out. False without a current
    // action, without events or outside category 3.
    bool FindActionEvent(s32 iKind, u32* puValue, s32* pnWord, bool bFrameTest, s32 nWord, bool bTestWord,
                         u32 uDataKey, bool bTestKey);
    // The motion speed factor of the first speed event inside its window;
    // 1.0 without one.
    f32 GetActionSpeedEvent();
    // A snap event that started this frame: its point (on the ground when
    // it asks for that) and its vector.
    bool ApplyActionSnapEvent(Vector4* pPoint, Vector4* pVector);
    bool GetActionSwitchEvent(s32* piSelector, s32* piWord);
    // Five build-ups of the frame's condition events for a row power
    // (zeroed first).
    void GetConditionBuildUp(f32 fPower, f32* pafOut);
    void MarkDemoHit(CCastCharaPart* pVictim) override;
    const AtkHitShape* FindRowHitShape(const AtkHitRow& row);
    virtual void LaunchActionAttack(s32 nKind, s32 iRow, f32 fLife, s32 nLastId, CAtkObj** ppOut);
    virtual void LaunchActionShot(s32 iRow, s32 nStartWord);
    // The ground height under a point for the snap event (the highest of
    // the ground and the probes down from it); the field side fills it,
    // below -65536 here: no ground.
    virtual f32 GetSnapGroundHeight(const Vector4& point)
    {
        (void)point;
        return -65537.0f;
    }

    // ---- attack steps (ccharacter_attack.cpp): hit-stop rows, hit rows
    // over their windows, the objects they keep on the body, shot rows and
    // push rows of the current action, in that order each frame.
    void RunHitStopRows();
    void RunHitRows();
    void FollowRowAttacks();
    void RunShotRows();
    void RunPushRows();
    // The charge time of the first input row whose conditions hold; 99999.0
    // without one.
    f32 GetChargeTime();
    // The level value of the first input row of the input (0 or 1).
    f32 GetChargeLevelValue(s32 iInput);

    // ---- action update (ccharacter_update.cpp)
    // True without a current motion record, else the body row's motion end.
    bool IsActionMotionEnd();
    // The damage, death and partner-attack categories of UpdateAction; a
    // chosen next number goes to *pnNext. True when the run ends at once.
    bool UpdateDamageAction(bool bEnd, s32* pnNext);
    void UpdateDeathAction(bool bEnd, s32* pnNext);
    void UpdatePartnerAttack(bool bEnd, s32* pnNext);

    // ---- what the motion events need beside the slots above
    // The event position and rotation while driven by an event sequence,
    // else the cast's position and rotation.
    virtual void GetPlacement(Vector4* pPos, Vector4* pRot)
    {
        *pPos = IsEventDriven() ? m_core.vEventPos : *GetPosition();
        *pRot = IsEventDriven() ? m_core.vEventRot : *GetRotation();
    }
    // The cue of a cue set for the ground under the character (no ground
    // probe here: material 0).
    virtual s32 GetGroundMaterialCue(const CAtkCueSet* pSet) { return GetCueSetEntry(pSet, 0); }
    // The model effects (numbers from 1024) as the motion events reach them.
    virtual s32 PlayModelEffect(const Effect3DParams& request, bool bHold);
    virtual void StopModelEffect(s32 hEffect);

    // ---- received hits, reactions and timers (ccharacter_hits.cpp,
    // ccharacter_timers.cpp)
    bool ReceiveHit(CAtkObj* pAttack) override;
    virtual bool IsInvincible(s32 iAtkKind);
    void SetGuardedBy(CCharacter* pGuard) { m_core.pGuardedBy = pGuard; }
    CCast* GetGuardedBy() const { return m_core.pGuardedBy; }
    void StartShake(const Vector4& offset, f32 fLength);
    // a: 1 armoured (no break loss, no damage reaction while alive),
    // 0 normal, -1 forced break.
    void ReactToHit(s32 a);
    // The current action has an invincibility frame event (kind 0) covering
    // the current frame.
    virtual bool HasInvincibleEvent() { return FindActionEvent(0, nullptr, nullptr, true, 0, false, 0, false); }

    // ---- movement steps (ccharacter_move.cpp)
    // Moves through the field collision; nothing while the own step is 0.0001 or less.
    void MoveTo(Vector4 target) override;
    // Attack aiming: the wanted heading toward the carrier or the nearest target.
    void FaceNearestTarget();

    // ---- movement against the field (ccharacter_field.cpp). pWallContact:
    // two vectors (the wall's normal, the contact point); the outputs after
    // the position may be null. Results are TOUCH_HIT_* flags (chara_field.h).
    u32 MoveAgainstField(const CharaMoveQuery& query, Vector4* pOut, u32* pGroundAttr, u32* pWallAttr, f32 fParam,
                         Vector4* pWallContact, bool bObjects);
    u32 ProbeGroundBelow(const CharaMoveQuery& query, Vector4* pPoint, Vector4* pNormal, u32* pAttr, bool bObjects);
    u32 ProbeWall(const CharaMoveQuery& query, Vector4* pStop, Vector4* pNormal, u32* pAttr, f32 fParam,
                  bool bObjects);
    // The ground height at the point; -FLT_MAX (attribute 0) without a height grid.
    f32 GetGroundHeight(const Vector4& point, u32* pAttr, bool bObjects);
    // The field's collision queries, null without a field.
    CCharaFieldProbe* GetFieldProbe();

    // ---- buffs and combat statistics (ccharacter_buffs.cpp)
    virtual void AddBuff(u32 uKey);
    // True while a buff of the kind is active; the kind's rate into *pfRate.
    virtual bool GetBuffRate(s32 iKind, f32* pfRate);
    // (0.5 under condition 6, else 1) x 100 / (defence x rate of kind 4);
    // a defence product of 0 counts as 1.
    virtual f32 GetDefenceRate();
    virtual f32 GetBuffRate3();
    // Attack power of an attack of element iKind (0 when none).
    virtual f32 GetAttackPower(s32 iKind);
    virtual f32 GetDefence();
    virtual f32 GetCritical() { return m_stats.fCritical; }
    const CharaBuffEntry& GetBuffEntry(s32 i) const { return m_core.aBuffs[i & (CHARA_BUFFS - 1)]; }

    // ---- accessors
    bool IsActive() const override { return m_core.bActive != 0; }
    void SetActive(bool b) override { m_core.bActive = b ? 1 : 0; }
    u32 GetCharaName() const { return m_core.pCharaName; }
    void SetCharaName(u32 uKey) { m_core.pCharaName = uKey; }
    u32 GetSubName() const { return m_core.nSubNameKey; }
    void SetSubName(u32 uKey) { m_core.nSubNameKey = uKey; }
    s32 GetGroupKey() const { return m_core.nGroupKey; }
    bool IsShown() const { return m_core.bShown != 0; }
    bool IsThinkOff() const { return m_core.bThinkOff != 0; }
    void SetThinkOff(bool b) { m_core.bThinkOff = b ? 1 : 0; }
    CCharaWorldCamera* GetCameraMgr() const { return m_core.pCameraMgr; }
    void SetCameraMgr(CCharaWorldCamera* p) { m_core.pCameraMgr = p; }
    CCatAsset* GetPack() const { return m_pPack; }
    const AtkActionEntry* GetCurAction() const { return m_pCurAction; }
    void SetCurAction(const AtkActionEntry* p) { m_pCurAction = p; }
    // The common attack table the party hands to its characters.
    void SetCommonAttack(const CAtkData* p) { m_pCommonAtk = p; }
    const CAtkData* GetCommonAttack() const { return m_pCommonAtk; }
    bool IsAction(s32 c, s32 n) const { return m_core.nActionCat == c && (n == -1 || m_core.nActionNo == n); }
    bool IsActionMode(s32 m) const { return m_core.nActionMode == m; }
    s32 GetActionMode() const { return m_core.nActionMode; }
    void SetActionModeValue(s32 m) { m_core.nActionMode = m; }
    s32 GetActionCat() const { return m_core.nActionCat; }
    s32 GetActionNo() const { return m_core.nActionNo; }
    void SetBrainWait(f32 f) { m_core.fBrainWait = f; }
    // Air moves it may start before landing again (1 by default).
    void SetMaxAirJumps(s32 n) { m_core.nMaxAirJumps = n; }
    void SetHideTime(f32 f) { m_core.fHideTime = f; }
    void SetViewRange(f32 f) { m_core.fViewRange = f; }
    void SetViewRangeDamaged(f32 f) { m_core.fViewRangeDamaged = f; }
    void SetFrameWrap(u8 b) { m_core.bFrameWrap = b; }
    bool TestCharaFlag(s32 n) const;
    void SetCharaFlag(s32 n);
    void ClearCharaFlag(s32 n);
    bool TestRequestFlag(s32 n) const;
    void SetRequestFlag(s32 n);
    void RaiseRequest(u32 uBits) { m_core.uRequestBits |= uBits; }
    bool TestRequest(u32 uBits) const { return (m_core.uRequestBits & uBits) != 0; }
    u32 GetRequestBits() const { return m_core.uRequestBits; }
    bool HasAbility(s32 n) const { return n >= 0 && n < CHARA_ABILITIES && m_stats.nAbility[n] > 0; }
    void SetAbility(s32 n, s8 v)
    {
        if (n >= 0 && n < CHARA_ABILITIES) {
            m_stats.nAbility[n] = v;
        }
    }
    u32 GetComboHits() const { return m_atkCtrl.GetComboHits(); }
    bool GetLockOnTarget(CCast** ppOut) const;
    bool IsEnemy() const { return GetKind() == CAST_KIND_ENEMY; }
    void SetGaugeEmptied(u8 b) { m_core.bGaugeEmptied = b; }
    bool IsGaugeEmptied() const { return m_core.bGaugeEmptied != 0; }
    void SetDeactivateCallback(CharaDeactivateFn pfn, s32 nArg)
    {
        m_core.pfnDeactivate = pfn;
        m_core.nDeactivateArg = nArg;
    }
    void SetDeathCallback(CharaDeathFn pfn, s32 nArg)
    {
        m_core.pfnDeath = pfn;
        m_core.nDeathArg = nArg;
    }
    void SetStageMode(const void* pRecord) { m_core.pStageMode = pRecord; }
    void SetFieldCtrl(CCharaWorldField* p) { m_core.pFieldCtrl = p; }
    CCharaWorldField* GetFieldCtrl() const { return m_core.pFieldCtrl; }
    void SetRotationAndTarget(const Vector4& rot);
    void ClearVelocity() { m_core.vVelocity = Vector4(); }
    void ClearKnockVelocity() { m_core.vKnockVel = Vector4(); }
    f32 GetBodyMotionSpeed() const { return GetMotionSpeed(GetBody()); }
    const Vector4& GetBodyPosition() const { return m_core.vBodyPos; }
    f32 GetFacingYaw() const { return m_core.fFacingYaw; }
    f32 GetOwnStep() const { return m_fOwnStep; }
    bool IsHeld() const { return m_bHeld != 0; }
    s32 GetInterpMode() const { return m_nInterpMode; }
    void SetInterpMode(s32 n) { m_nInterpMode = n; }
    CAtkCtrl* GetAtkCtrl() { return &m_atkCtrl; }
    CDamageCtrl* GetDamageCtrl() { return &m_damageCtrl; }
    CPlayPhysics* GetPhysics() { return &m_physics; }
    const CharaCore& Core() const { return m_core; }
    const CharaStats& Stats() const { return m_stats; }
    const CharaHitStats& HitStats() const { return m_hitStats; }
    const CharaHitRecord& HitRecord() const { return m_hit; }

    // The model row driven as the body (CCast::GetBodyRow, non-virtual use).
    s32 GetBody() const { return GetBodyRow(); }

    // The global serial counter given to spawned characters.
    static s32 GetSerialCounter();
    static void SetSerialCounter(s32 n);
    // The shared interpolation mode (written by the camera player).
    static s32 GetSharedInterpMode();
    static void SetSharedInterpMode(s32 n);

protected:
    void ZeroBlocks();
    void StopEffectHandles(bool bKill);
    // Parts of ReceiveHit: effect 89 and cue 81 of a guarded hit; the hit
    // taken as the frame's reaction hit; the two hit effects.
    void PlayGuardEffect(CAtkObj* pAttack);
    void TakeReactionHit(CAtkObj* pAttack);
    void PlayHitEffects(CAtkObj* pAttack);
    // Lock-on dropped (and the camera player's marker slot ended); the
    // wanted heading turned toward a cast.
    void DropLockOn();
    void FaceTarget(CCast* pTarget);
    // The stage-mode record's mode word; 0 without a record.
    s32 GetStageModeWord() const;
    // The first attack row of the current action whose conditions hold; null
    // without one (bStateCodes: its two state codes are tested too).
    const AtkAttackRow* FindAttackRow(bool bStateCodes, s32 iStart, s32* piFound);

    CharaCore m_core;
    CharaHitRecord m_hit;
    CharaHitStats m_hitStats;
    CharaDemoParam m_demo;
    // fighting data
    CAtkData m_atkData;
    CAtkComboTable m_comboTable;
    s32 m_anSkillId[3];
    CharaComboCursor m_aComboCursor[2];
    CAiTable m_aiTable;
    const CAtkData* m_pAtkData;
    const CAtkComboTable* m_pComboTable;
    CharaComboCursor* m_pComboCursor;
    const AtkComboStep* m_pPrevComboStep;
    const AtkActionEntry* m_pCurAction;
    CKmo* m_apOwnMotion[CHARA_OWN_MOTIONS];
    void* m_apOwnCameraMotion[CHARA_OWN_CAMERA_MOTIONS];
    CKmo* m_aapExtraMotion[CHARA_EXTRA_ACTION_TABLES][CHARA_OWN_MOTIONS];
    void* m_aapExtraCameraMotion[CHARA_EXTRA_ACTION_TABLES][CHARA_OWN_CAMERA_MOTIONS];
    CKmo** m_ppMotionTable;
    void** m_ppCameraMotionTable;
    const ActionMotionMap* m_ppActionMotionMap;
    CActionTable m_ownActionTable;
    // Extra action tables, each made blank on its first use: a character
    // that never uses one (none of the global ones do) does not build and
    // clear some 80 KB per table.
    std::unique_ptr<CActionTable> m_apExtraActionTables[CHARA_EXTRA_ACTION_TABLES];
    s32 m_nExtraActionTables;
    CActionTable* m_pOwnActionTable;
    CharaCurMotion m_curMotion;
    f32 m_fOwnStep;
    s32 m_nInterpMode;
    u8 m_bHeld;
    CharaStats m_stats;
    CAtkCtrl m_atkCtrl;
    CDamageCtrl m_damageCtrl;
    CCharaActVoice* m_pVoicePlayer;
    s32 m_nHeadNode;
    CharaWeaponTable* m_pWeaponTable;  // the table below once bound
    const CAtkData* m_pCommonAtk = nullptr;  // the stage's common attack table
    Matrix44 m_amWeapon[CHARA_WEAPON_MATRICES];
    Matrix44 m_amAccessory[CHARA_ACCESSORIES];
    CharaAttachEntry m_aAccessory[CHARA_ACCESSORIES];
    CharaWeaponTable m_weaponTable;
    CharaScaleState m_scale;
    s32 m_nCharaAccCount;
    s32 m_nCosAccCount;
    const void* m_pLevelRows;
    CCatAsset* m_pPack;
    CPlayPhysics m_physics;
    CharaParamBlock m_charaParam;
    // The attack object each hit row of the current action launched last.
    std::vector<CAtkObj*> m_ahRowAttack;
};

// The character behind a cast's character part (null stays null); every
// such part is a character.
inline CCharacter* CharacterOf(CCastCharaPart* p) { return static_cast<CCharacter*>(p); }
// The character of a cast of a character kind (0, 1, 6..9), else null.
inline CCharacter* ToCharacter(CCast* pCast) { return CharacterOf(ToCharaPart(pCast)); }

// The weapon name of a key for the menus ("NOITEM" for key 0); null when
// the name table has no such key.
const char* GetWeaponNameText(u32 uKey);

// Damage of a hit: 0 for power 0 or less; else (power - defence), doubled
// on a critical, at least 1, times a random factor in [0.9, 1.1], at least 1.
f32 CalcDamage(f32 fPower, f32 fDefence, bool bCritical);
// True when the rate is at least a random unit float (a random byte / 255).
bool RollChance(f32 fRate);

// The hit callback a character gives its attack controller.
void OnAttackHit(CCast* pOwner, CCastCharaPart* pTarget, CAtkObj* pAttack);
// false when start > end; else (x - start) / (end - start) lies in [0, 1).
bool IsInRangeNormalized(f32 fStart, f32 fEnd, f32 x);
