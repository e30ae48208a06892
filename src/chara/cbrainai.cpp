/*
 * Steers a character by turning its view of a target into move, jump, dash, lock-on and attack
 * requests. Each active Think pass picks the target, sorts its distance into a band and a set of
 * situation flags, calls Decide and then runs the current state in Act. The Start methods choose a
 * state by writing nState and the values it needs; RunState carries it out over the following
 * passes and returns true when it is over, which sends the character back to idle. Distance,
 * direction and band are shared members, so they must be fresh before a state reads them.
 */
#include "chara/cbrainai.h"

#include <cmath>

#include "chara/ccharacter.h"
#include "chara/cenemy.h"
#include "chara/chara_links.h"
#include "graphics/ccamera.h"
#include "system/cvsync.h"
#include "system/random_gen.h"

namespace {

constexpr f32 kPi = 3.14159265f;
constexpr f32 kTargetKeepTime = 150.0f;
constexpr s32 kTargetKindLimit = 10;
// Attack types of the fixed attack kinds 1..16.
constexpr s32 kFixedAttack[17] = {-1, 0, 1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 22, 17, 18, 19};

s32 RandInt() { return GetRandomGen().GetPositiveInt(); }

// Uses SelectAttack as a probe: the outputs are thrown away and the yes or no alone counts.
bool Available(CCharacter* p, s32 iType)
{
    s32 g = 0, r = 0, s = 0, c = 0;
    f32 f = 0.0f;
    return p->SelectAttack(iType, &g, &r, &s, &c, &f);
}

}  // namespace

CBrainAI::CBrainAI() { Reset(); }

void CBrainAI::Reset()
{
    CBrainBase::Reset();
    bActive = 1;
    fWaitLimit = fStateTimer = fBandTimer = fTargetTime = 0.0f;
    nSubMode = 0;
    vJumpDir = Vector4();
    pAttackRates = nullptr;
    bFollowUp = bAttackInput = 0;
    pTarget = nullptr;
    pTargetChara = nullptr;
    vTargetPos = vToTarget = vDelta = Vector4();
    fDistance = 0.0f;
    nState = 0;
    nSituation = 0;
    nPrevState = 0;
    nPrevSituation = 0;
    nBand = 0;
    // The limits must rise from 0 to 4, because Evaluate takes the first one the distance is
    // below. The last serves the BRAIN_SIT_NEAR flag and has no band.
    afBand[0] = 350.0f;
    afBand[1] = 650.0f;
    afBand[2] = 1000.0f;
    afBand[3] = 3000.0f;
    afBand[4] = 10000.0f;
    // At 0 the range test in Act cannot pass, since fDistance is not negative.
    fLockRange = 0.0f;
    fStopDistance = 0.0f;
    vApproachStart = vLastJumpPos = Vector4();
}

// Restarts the state machine and its timers alone; target, attack rates, band limits and lock
// range stay, unlike in Reset.
void CBrainAI::Clear()
{
    nState = 0;
    nSituation = 0;
    nPrevState = 0;
    nPrevSituation = 0;
    nBand = 0;
    fWaitLimit = fStateTimer = fBandTimer = fTargetTime = 0.0f;
}

void CBrainAI::Think(f32 fStep)
{
    if (bActive == 0 || pChara == nullptr || pChara->IsEventDriven() || pChara->IsThinkOff()) {
        return;
    }
    // The order matters: Evaluate reads the distance and offset that PickTarget writes, and Act
    // uses the band and flags from Evaluate.
    PickTarget(fStep);
    Evaluate();
    Decide();
    Act();
}

void CBrainAI::PickTarget(f32 fStep)
{
    CCast* pNew = nullptr;
    if (pTarget != nullptr && fTargetTime < kTargetKeepTime && pTarget->GetKind() < kTargetKindLimit) {
        pNew = pTarget;
    } else {
        // Kind 0 looks for the nearest foe, kinds 1 and 6 to 9 take the leader, and other kinds
        // end up with no target.
        const s32 k = pChara->GetKind();
        if (k == 0) {
            CEnemyMgr* pMgr = GetEnemyMgr();
            pNew = pMgr != nullptr ? pMgr->FindNearest(*pChara->GetPosition()) : nullptr;
        } else if (k == 1 || (k >= 6 && k <= 9)) {
            pNew = CharaStageLink().Get().GetLeaderCharacter();
        }
    }
    fTargetTime += fStep;
    CCharacter* pNewChara = pNew != nullptr ? CharacterOf(pNew->AsCharacter()) : nullptr;
    if (pNewChara != nullptr && pNewChara->IsDead()) {
        pNew = nullptr;
        pNewChara = nullptr;
    }
    // Without a living target this block is skipped, so position, direction and distance keep
    // their last values and Evaluate goes on using them.
    if (pNew != nullptr) {
        // A change from one target straight to another restarts the keep time. Picking the same
        // one again lets it run on, so past the limit the search repeats on later passes until the
        // target changes.
        if (pNew != pTarget && pTarget != nullptr) {
            fTargetTime = 0.0f;
        }
        vTargetPos = *pNew->GetPosition();
        vDelta = vTargetPos.Sub(*pChara->GetPosition());
        const f32 fLen = std::sqrt(vDelta.x * vDelta.x + vDelta.y * vDelta.y + vDelta.z * vDelta.z);
        vToTarget = fLen > 0.0f ? Vector4(vDelta.x / fLen, vDelta.y / fLen, vDelta.z / fLen, 0.0f) : Vector4();
        // Distance leaves out height while the direction includes it: an offset of (300, 400, 0)
        // gives direction (0.6, 0.8, 0) but distance 300, which is band 0.
        fDistance = std::sqrt(vDelta.x * vDelta.x + vDelta.z * vDelta.z);
    }
    pTarget = pNew;
    pTargetChara = pNewChara;
}

void CBrainAI::Evaluate()
{
    nPrevSituation = nSituation;
    u32 s = 0;
    CCharacter* c = pChara;
    if (CCamera* pCamera = CharaCameraLink().Get().GetActiveCamera(c->GetCameraMgr())) {
        Vector4 rot;
        Vector4 eye;
        pCamera->GetRotation(&rot);
        pCamera->GetPosition(&eye);
        const Vector4 d = c->GetPosition()->Sub(eye);
        // Projects the offset from the camera onto (sin yaw, cos yaw) and compares it with a
        // threshold that depends on the yaw; at yaw 0 the test is d.z > 1.
        if (d.x * std::sin(rot.y) + d.z * std::cos(rot.y) > 1.0f - rot.y / kPi) {
            s |= BRAIN_SIT_AHEAD;
        }
    }
    if (fDistance < afBand[4]) {
        s |= BRAIN_SIT_NEAR;
    }
    const s32 nOldBand = nBand;
    // A distance equal to a limit belongs to the next band, so 350 is band 1. From afBand[3] on no
    // band flag is set and nBand keeps its last value.
    if (fDistance < afBand[0]) {
        s |= BRAIN_SIT_BAND0;
        nBand = 0;
    } else if (fDistance < afBand[1]) {
        s |= BRAIN_SIT_BAND1;
        nBand = 1;
    } else if (fDistance < afBand[2]) {
        s |= BRAIN_SIT_BAND2;
        nBand = 2;
    } else if (fDistance < afBand[3]) {
        s |= BRAIN_SIT_BAND3;
        nBand = 3;
    }
    if (nBand != nOldBand) {
        fBandTimer = 0.0f;
    }
    // Half the character's own height is the margin: at height 100 a target 50 higher counts as
    // level, one 51 higher as above.
    const f32 fHalf = c->GetHeight() * 0.5f;
    if (vDelta.y > fHalf) {
        s |= BRAIN_SIT_ABOVE;
    }
    if (vDelta.y < -fHalf) {
        s |= BRAIN_SIT_BELOW;
    }
    if (c->IsActionMode(2)) {
        s |= BRAIN_SIT_AIR;
    }
    if (c->GetActionCat() == 6) {
        s |= BRAIN_SIT_DAMAGE;
        if (c->CanRequest(5, -1)) {
            s |= BRAIN_SIT_CAN_EVADE;
        }
    }
    if (c->IsAction(6, 36) || c->IsAction(6, 39)) {
        s |= BRAIN_SIT_DOWN_A;
    }
    if (c->IsAction(6, 13) || c->IsAction(6, 37) || c->IsAction(6, 40)) {
        s |= BRAIN_SIT_DOWN_B;
    }
    if (c->IsAction(4, 1)) {
        s |= BRAIN_SIT_JUMP_UP;
    }
    if (c->IsAction(4, 3)) {
        s |= BRAIN_SIT_JUMP_TOP;
    }
    if (pTargetChara != nullptr) {
        if (pTargetChara->IsAction(6, 36) || pTargetChara->IsAction(6, 39)) {
            s |= BRAIN_SIT_TARGET_DOWN;
        }
        if (pTargetChara->IsDead()) {
            s |= BRAIN_SIT_TARGET_DEAD;
        }
    }
    nSituation = s;
}

void CBrainAI::Act()
{
    CCharacter* c = pChara;
    if (pTarget != nullptr) {
        CCast* pHeld = nullptr;
        const bool bHeld = c->GetLockOnTarget(&pHeld);
        // State 7 gives up the lock even within range. An existing lock is not compared with
        // pTarget, so this block does not move it from one target to another.
        if (fLockRange > fDistance && nState != 7 && pTarget->GetKind() < kTargetKindLimit) {
            if (!bHeld && pTargetChara != nullptr) {
                c->RequestLockOn(pTargetChara);
            }
        } else if (bHeld) {
            c->RequestLockOff();
        }
    }
    // Changes of nState are noticed here, one place for all the Start methods and for RunState. A
    // change made inside RunState is seen on the next pass, and starting the state that already
    // runs does not restart the timer.
    if (nState != nPrevState) {
        fStateTimer = 0.0f;
        nPrevState = nState;
    }
    if (RunState()) {
        ToIdle();
    }
    fStateTimer += GetScaledFrameStep();
}

bool CBrainAI::RunState()
{
    CCharacter* c = pChara;
    switch (nState) {
    case 0:
        // Beyond band 1 idling neither turns nor draws a choice, though the timer runs on.
        if (nBand > 1) {
            return false;
        }
        if (fStateTimer <= fWaitLimit) {
            c->RequestTurnTo(vToTarget);
            return false;
        }
        {
            // The weights add up to 100, so a roll of 0 to 99 finds an entry. A roll of 50 fails
            // 45, drops to 5 and is below 10, giving choice 2; 0 to 44 give 1 and 55 to 99 give 3.
            static const s32 kWeights[6] = {0, 45, 10, 45, 0, 0};
            s32 r = RandInt() % 100;
            s32 nChoice = 0;
            for (s32 i = 0; i < 6; ++i) {
                if (kWeights[i] > r) {
                    nChoice = i;
                    break;
                }
                r -= kWeights[i];
            }
            nState = 1;
            nSubMode = nChoice;
            fWaitLimit = GetRandomGen().GetFloatRange(15.0f, 90.0f);
        }
        return false;
    case 1:
        // fWaitLimit is not drawn again here, so the idle that follows waits for the same limit.
        if (fStateTimer > fWaitLimit) {
            nState = 0;
        }
        return false;
    case 2:
    case 3:
    case 4:
    case 5:
    case 6: {
        // An attack in progress holds the timer down, so the standstill check in ApproachJumps
        // counts from its end.
        if (c->GetActionCat() == 3) {
            fStateTimer = 0.0f;
            return false;
        }
        Vector4 dir = vToTarget;
        // Sub-mode 2 backs away until the stop distance is exceeded; otherwise the character
        // closes in until it is inside it.
        if (nSubMode == 2) {
            if (fDistance > fStopDistance) {
                return true;
            }
            dir = vToTarget.Scale(-1.0f);
        } else if (fDistance < fStopDistance) {
            return true;
        }
        ApproachJumps();
        c->RequestMove(dir);
        if (nBand > 1) {
            c->RequestDash();
        }
        return false;
    }
    case 7: {
        if (c->GetActionCat() == 6) {
            return false;
        }
        if (c->GetActionCat() == 2) {
            // Chases a goal running round the target. With afBand[0] at 350 the radius is 280; at
            // speed 10 a lap takes p = 280 * pi / 10, about 88 time units, so the goal moves at
            // twice the character's speed and stays ahead. The guards keep p from being a division
            // by zero or zero itself.
            const f32 r = 0.8f * afBand[0];
            const f32 fSpeed = c->Stats().fMoveSpeed;
            if (fSpeed > 0.0f && r > 0.0f) {
                const f32 p = r * kPi / fSpeed;
                const f32 a = std::fmod(fStateTimer, p) * 2.0f * kPi / p;
                const Vector4 goal(vTargetPos.x - std::sin(a) * r, vTargetPos.y, vTargetPos.z - std::cos(a) * r,
                                   1.0f);
                Vector4 d = goal.Sub(*c->GetPosition());
                const f32 fLen = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
                if (fLen > 0.0f) {
                    c->RequestMove(Vector4(d.x / fLen, d.y / fLen, d.z / fLen, 0.0f));
                }
            }
        }
        c->RequestDash();
        return false;
    }
    case 8:
        return RunAttack();
    case 11:
        return false;
    case 13:
        // The state lasts while category 4 runs, so the jump requested by StartDirectedJump has to
        // be under way when this is reached, or the state ends at once. State 16 depends on
        // category 5 in the same way.
        if (c->GetActionCat() == 4) {
            c->RequestMove(vJumpDir);
            return false;
        }
        return true;
    case 16:
        if (c->GetActionCat() == 5) {
            c->RequestMove(vToTarget);
            return false;
        }
        return true;
    default:
        return true;
    }
}

void CBrainAI::JumpAlong(const Vector4& dir)
{
    pChara->RequestMove(dir);
    pChara->RequestJump();
}

void CBrainAI::ApproachJumps()
{
    CCharacter* c = pChara;
    const bool bAbove = (nSituation & BRAIN_SIT_ABOVE) != 0;
    const bool bBelow = (nSituation & BRAIN_SIT_BELOW) != 0;
    const bool bRising = c->IsAction(4, 3) || c->IsAction(4, 6);
    if (bAbove && bRising) {
        JumpAlong(vToTarget);
        return;
    }
    // The roll is made on each pass that gets here with a height difference, so a jump comes about
    // once in 30 such passes. The spot is stored for the distance test further down.
    if ((bAbove || bBelow) && RandInt() % 30 == 0) {
        JumpAlong(vToTarget);
        vLastJumpPos = *c->GetPosition();
        return;
    }
    const Vector4& p = *c->GetPosition();
    const f32 yaw = c->GetRotation()->y;
    const Vector4 heading(std::sin(yaw), 0.0f, std::cos(yaw), 0.0f);
    if (bBelow && (c->IsAction(4, 2) || c->IsAction(4, 3))) {
        JumpAlong(vToTarget);
    } else if (bRising) {
        // Compares the sum of the x and z offsets with 30: a character still close to where it
        // last jumped tries again along its own heading, not toward the target.
        if (std::fabs(p.x - vLastJumpPos.x) + std::fabs(p.z - vLastJumpPos.z) < 30.0f) {
            JumpAlong(heading);
        }
    } else if (fStateTimer >= 5.0f) {
        // Treats the character as stuck when, after 5 time units, it is still less than fMoveSpeed
        // units from where the approach began. Squares are compared to spare the root.
        const Vector4 d = p.Sub(vApproachStart);
        const f32 fSpeed = c->Stats().fMoveSpeed;
        if (d.x * d.x + d.y * d.y + d.z * d.z < fSpeed * fSpeed) {
            JumpAlong(heading);
        }
    }
}

void CBrainAI::ToIdle()
{
    nState = 0;
    fWaitLimit = GetRandomGen().GetFloatRange(0.0f, 60.0f);
}

void CBrainAI::StartApproach(s32 s)
{
    if (s < 2 || s > 6) {
        return;
    }
    f32 fBase = 10.0f;
    f32 fSpread = 0.0f;
    switch (s) {
    case 3: fBase = afBand[0]; fSpread = -afBand[0] / 3.0f; break;
    case 4: fBase = afBand[1]; fSpread = afBand[0] - afBand[1]; break;
    case 5: fBase = afBand[2]; fSpread = afBand[1] - afBand[2]; break;
    case 6: fBase = afBand[3]; fSpread = afBand[2] - afBand[3]; break;
    default: break;
    }
    const f32 u = f32(RandInt() % 65536) / 65536.0f;
    // u runs from 0 to just under 1. State 4 has base 650 and spread -300, so u = 0.5 stops at
    // 500; state 2 has no spread and stops at 10.
    fStopDistance = fBase + u * fSpread;
    nSubMode = fDistance <= fStopDistance ? 2 : 0;
    // Repeating the running state draws a new stop distance but keeps the start point, otherwise
    // the standstill check would measure from a point that keeps moving along.
    if (nState != s && pChara != nullptr) {
        vApproachStart = *pChara->GetPosition();
    }
    nState = s;
}

bool CBrainAI::ChooseAttack(bool bFollow)
{
    CCharacter* c = pChara;
    const s32* R = pAttackRates;
    // A null table reads as all zeros, which closes the three gates below and leaves the basic
    // attacks 0 and 1. A real table needs at least 10 entries, as the index goes up to 6 + 3.
    auto rate = [R](s32 i) { return R != nullptr ? R[i] : 0; };
    s32 anPair[3] = {};
    u8 abAvail[3][2] = {};
    s32 nPairs = 0;
    const s32 anGate[3] = {rate(4), rate(5), rate(6 + (nBand & 3))};
    for (s32 p = 0; p < 3; ++p) {
        if (RandInt() % 100 >= anGate[p]) {
            continue;
        }
        // Gate p stands for the attack pair 8 + 2p and the type after it, so the pairs are 8/9,
        // 10/11 and 12/13. A pair enters the draw if one of its two types can be used.
        const s32 t = 8 + 2 * p;
        const bool a0 = Available(c, t);
        const bool a1 = Available(c, t + 1);
        if (a0 || a1) {
            anPair[nPairs] = t;
            abAvail[nPairs][0] = a0 ? 1 : 0;
            abAvail[nPairs][1] = a1 ? 1 : 0;
            ++nPairs;
        }
    }
    if (nPairs > 0) {
        const s32 k = RandInt() % nPairs;
        s32 t = anPair[k];
        // With both types open a coin decides; otherwise the open one is taken, t already being
        // the first.
        if (abAvail[k][0] != 0 && abAvail[k][1] != 0) {
            t = (RandInt() & 1) == 0 ? anPair[k] + 1 : anPair[k];
        } else if (abAvail[k][1] != 0) {
            t = anPair[k] + 1;
        }
        return c->RequestAttack(t);
    }
    const bool b0 = Available(c, 0);
    const bool b1 = Available(c, 1);
    if (b0 && b1) {
        // A follow-up that continues the current chain uses its own weight.
        return c->RequestAttack(RandInt() % 100 <= rate(bFollow && ComboRowHolds() ? 3 : 2) ? 1 : 0);
    }
    if (b0) {
        return c->RequestAttack(0);
    }
    return b1 && c->RequestAttack(1);
}

bool CBrainAI::ComboRowHolds() const
{
    // Both basic attacks continue a step that may be followed (follow-mask
    // bits 0..12 not all clear) in the row the combo cursor in use is on.
    const AtkComboStep* pStep = pChara->GetCurComboStep();
    return pStep != nullptr && (pStep->uFollowMask & 0x1FFFu) != 0;
}

bool CBrainAI::RunAttack()
{
    CCharacter* c = pChara;
    if (pTargetChara != nullptr) {
        c->RequestLockOn(pTargetChara);
    }
    const AtkActionEntry* a = c->GetCurAction();
    if (c->GetActionCat() != 3 || a == nullptr) {
        return true;
    }
    // Looks for a follow-up while nReqAttackType is -1. After a successful choice the loop goes on
    // to later rows as long as the new roll leaves bFollowUp set.
    if (c->Core().nReqAttackType == -1 && bFollowUp != 0) {
        const f32 fFrame = c->GetBodyMotionFrame();
        for (size_t i = 0; i < a->attackRows.size(); ++i) {
            const AtkAttackRow& r = a->attackRows[i];
            if (!c->TestRowConds(a, r.head.nCondKey, nullptr)) {
                continue;
            }
            // Row times are doubled to compare with the motion frame: a row from 6 to 10 is open
            // on frames 12 to 20. A negative end stands for no end and becomes CHARA_OPEN_FRAME.
            const f32 fStart = r.fHitStart * 2.0f;
            const f32 fEnd = r.fHitEnd < 0.0f ? CHARA_OPEN_FRAME : r.fHitEnd * 2.0f;
            if (fFrame < fStart || fFrame > fEnd) {
                continue;
            }
            const bool bTook = ChooseAttack(true);
            const s32* R = pAttackRates;
            auto rate = [R](s32 k) { return R != nullptr ? R[k] : 0; };
            if (!bTook) {
                bFollowUp = 0;
            } else if (!c->IsAttackHitNow() && !c->IsAttackHitBefore()) {
                // Without a hit, a chain of two or more attacks in an action that has hit rows
                // rolls against rate 1; the other cases use rate 0.
                const bool bLong = c->Core().nAttackChainCount >= 2 && !a->hitRows.empty();
                bFollowUp = RandInt() % 100 < rate(bLong ? 1 : 0) ? 1 : 0;
            } else {
                bFollowUp = RandInt() % 100 < rate(0) ? 1 : 0;
            }
            bAttackInput = RandInt() % 100 < rate(6 + (nBand & 3)) ? 1 : 0;
            if (bFollowUp == 0) {
                break;
            }
        }
    }
    // Both inputs are requested together, and not while either flag is still set.
    if (bAttackInput != 0 && !c->GetInputFlag(0) && !c->GetInputFlag(1)) {
        c->RequestAttackInput(0);
        c->RequestAttackInput(1);
    }
    return false;
}

void CBrainAI::StartAttack(s32 nKind, const s32* pRates)
{
    if (pTarget == nullptr || pChara == nullptr) {
        return;
    }
    nState = 8;
    // Stored before ChooseAttack, which reads it. RunAttack uses the pointer on later passes too,
    // so the table must outlive the attack.
    pAttackRates = pRates;
    if (nKind == 0) {
        ChooseAttack(false);
    } else if (nKind >= 1 && nKind <= 16) {
        pChara->RequestAttack(kFixedAttack[nKind]);
    }
    const s32 r0 = pRates != nullptr ? pRates[0] : 0;
    const s32 rIn = pRates != nullptr ? pRates[6 + (nBand & 3)] : 0;
    bFollowUp = RandInt() % 100 < r0 ? 1 : 0;
    bAttackInput = RandInt() % 100 < rIn ? 1 : 0;
}

void CBrainAI::StartDirectedJump(s32 nDirection)
{
    if (pChara == nullptr) {
        return;
    }
    f32 yaw = pChara->GetRotation()->y;
    // Directions 0 to 3 are quarter turns added to the character's yaw: at yaw 0, direction 2
    // gives pi and so (0, 0, -1). 4 is a random whole degree, 5 a jump without direction, and
    // other values keep the current heading.
    if (nDirection >= 0 && nDirection <= 3) {
        yaw += f32(nDirection) * kPi * 0.5f;
    } else if (nDirection == 4) {
        yaw = f32(RandInt() % 360) * kPi / 180.0f;
    }
    vJumpDir = nDirection == 5 ? Vector4() : Vector4(std::sin(yaw), 0.0f, std::cos(yaw), 0.0f);
    pChara->RequestMove(vJumpDir);
    pChara->RequestJump();
    nState = 13;
}

void CBrainAI::StartJumpAtTarget()
{
    if (pChara == nullptr) {
        return;
    }
    // The direction is not stored as in StartDirectedJump; state 16 reads vToTarget afresh and so
    // follows a moving target.
    pChara->RequestMove(vToTarget);
    pChara->RequestJump();
    nState = 16;
}

// Evaluate sets this timer back to 0 when the band changes, so it measures time spent in one band.
void CBrainAI::AddBandTime() { fBandTimer += GetScaledFrameStep(); }
