// CBrainAI: the computer-controlled brain under the enemies' table-driven
// brain. Each think it picks a target, condenses the situation into a bit
// set and a distance band, lets the decision step (Decide, supplied by the
// subclass) choose an action state, and runs that state through the
// character's requests.
//
// States: 0 idle, 1 wait, 2..6 approach, 7 circle, 8 attack, 11 held by
// the decision step, 13 directed jump, 16 jump at the target; the others
// end at once. A follow-up's combo-row test holds when the current combo
// step may be followed.
//
// Task update thread, inside the owner's update.
#pragma once

#include "base/types.h"
#include "chara/cbrainbase.h"
#include "system/vector.h"

class CCast;

// Situation bits.
enum : u32 {
    BRAIN_SIT_AHEAD = 0x1,
    BRAIN_SIT_NEAR = 0x2,
    BRAIN_SIT_BAND0 = 0x4,
    BRAIN_SIT_BAND1 = 0x8,
    BRAIN_SIT_BAND2 = 0x10,
    BRAIN_SIT_BAND3 = 0x20,
    BRAIN_SIT_ABOVE = 0x40,
    BRAIN_SIT_BELOW = 0x80,
    BRAIN_SIT_AIR = 0x100,
    BRAIN_SIT_DAMAGE = 0x200,
    BRAIN_SIT_DOWN_A = 0x800,
    BRAIN_SIT_DOWN_B = 0x1000,
    BRAIN_SIT_TARGET_DOWN = 0x2000,
    BRAIN_SIT_TARGET_DEAD = 0x4000,
    BRAIN_SIT_JUMP_UP = 0x8000,
    BRAIN_SIT_JUMP_TOP = 0x10000,
    BRAIN_SIT_CAN_EVADE = 0x80000,
};

class CBrainAI : public CBrainBase {
public:
    CBrainAI();
    ~CBrainAI() override = default;

    void Reset() override;
    void Hook1() override { Clear(); }
    void Think(f32 fStep) override;
    s32 GetRangeClass() override { return nBand; }
    virtual void PickTarget(f32 fStep);
    virtual void Evaluate();
    virtual void Decide() = 0;
    virtual void Act();

    // State, masks and timers to zero; the target and the rest stay.
    void Clear();
    bool IsState(s32 n) const { return nState == n; }
    bool HasFlags(u32 uMask) const { return (nSituation & uMask) == uMask; }

    // ---- state starters of the decision step
    void ToIdle();
    void StartApproach(s32 nStateClass);
    void StartAttack(s32 nKind, const s32* pRates);
    void StartDirectedJump(s32 nDirection);
    void StartJumpAtTarget();
    void AddBandTime();

    // ---- fields (read by the decision step and the tests)
    u8 bActive;
    f32 fWaitLimit;
    f32 fStateTimer;
    f32 fBandTimer;
    f32 fTargetTime;
    s32 nSubMode;
    Vector4 vJumpDir;
    const s32* pAttackRates;
    u8 bFollowUp;
    u8 bAttackInput;
    CCast* pTarget;
    CCharacter* pTargetChara;
    Vector4 vTargetPos;
    Vector4 vToTarget;
    Vector4 vDelta;
    f32 fDistance;
    s32 nState;
    u32 nSituation;
    s32 nPrevState;
    u32 nPrevSituation;
    s32 nBand;
    f32 afBand[5];
    f32 fLockRange;
    f32 fStopDistance;
    Vector4 vApproachStart;
    Vector4 vLastJumpPos;

protected:
    // The state's frame; true when it is done.
    bool RunState();
    // The jumps of an approach (towards a target above or below, along the
    // heading when stuck) and one jump with a direction.
    void ApproachJumps();
    void JumpAlong(const Vector4& dir);
    // The attack choice; true when the request took.
    bool ChooseAttack(bool bFollowUp);
    bool ComboRowHolds() const;
    // The attack state's frame (lock-on, follow-ups in the hit window, the
    // attack-button input); true when the attack is over.
    bool RunAttack();
};
