// Stats, gauges, the status conditions, the statistics of the own hits of
// the frame and the target search.
#include <cmath>

#include "actor/catkobj.h"
#include "actor/ccastctrl.h"
#include "chara/ccharacter.h"
#include "chara/shot_emitter.h"
#include "effect/cbm3ctrl.h"

// Holds a character's stats within their limits, runs the start and end of its conditions, gathers
// figures on the hits it lands, and picks a target. Damage and gauge changes go through the Add
// methods, which clamp their result to both ends of its range. Condition build-up enters through
// AddConditionGauge, which calls SetCondition past a threshold; ClearCondition undoes it.
// OnAttackHit passes a landed hit to OnHitTarget, whose sums stay in m_hitStats until ProcessHits
// reads and resets them.
f32 CCharacter::GetHpPercent() const
{
    // A character without maximum HP has no percentage to give.
    if (m_stats.fMaxHp == 0.0f) {
        return 0.0f;
    }
    return m_stats.fHp * 100.0f / m_stats.fMaxHp;
}

// Applies the upper limit alone; the floor at 0 and the undying rule are in AddHp.
void CCharacter::SetHp(f32 x) { m_stats.fHp = x > m_stats.fMaxHp ? m_stats.fMaxHp : x; }

void CCharacter::SetSp(f32 x) { m_stats.fSp = x > m_stats.fMaxSp ? m_stats.fMaxSp : x; }

void CCharacter::SetGauge(f32 x) { m_stats.fGauge = x < 0.0f ? 0.0f : (x > 100.0f ? 100.0f : x); }

void CCharacter::AddHp(f32 x)
{
    f32 h = m_stats.fHp + x;
    if (h < 0.0f) {
        h = 0.0f;
    }
    if (h > m_stats.fMaxHp) {
        h = m_stats.fMaxHp;
    }
    // Comes after the floor at 0, so an undying character with 5 HP that loses 20 goes to 0 and
    // then back up to 1.
    if (m_core.bUndying != 0 && h < 1.0f) {
        h = 1.0f;
    }
    m_stats.fHp = h;
}

void CCharacter::AddSp(f32 x)
{
    // Losses pass unchanged. A gain of 10 becomes 20 under flag 8, but ability 9 drops any gain,
    // doubled or not.
    if (x > 0.0f) {
        if (TestCharaFlag(8)) {
            x *= 2.0f;
        }
        if (HasAbility(9)) {
            return;
        }
    }
    f32 v = m_stats.fSp + x;
    if (v > m_stats.fMaxSp) {
        v = m_stats.fMaxSp;
    }
    if (v < 0.0f) {
        v = 0.0f;
    }
    m_stats.fSp = v;
}

void CCharacter::AddGauge(f32 x)
{
    // A loss, such as the drain from StepGauges, skips these checks and goes straight to SetGauge,
    // which keeps the result within 0 to 100.
    if (x > 0.0f) {
        if (HasAbility(10)) {
            x = 0.0f;
        }
        if (!TestCharaFlag(11)) {
            x = -100.0f;
        }
    }
    SetGauge(m_stats.fGauge + x);
}

void CCharacter::AddCharge(f32 x)
{
    f32 v = m_stats.fCharge + x;
    const f32 fCap = m_core.fChargeScale * m_stats.fChargeBase;
    if (v < 0.0f) {
        v = 0.0f;
    }
    if (v > fCap) {
        v = fCap;
    }
    m_stats.fCharge = v;
}

void CCharacter::AddStageMeter(f32 x)
{
    f32 v = m_stats.fStageMeter + x;
    if (v < 0.0f) {
        v = 0.0f;
    }
    if (v > m_stats.fMaxStageMeter) {
        v = m_stats.fMaxStageMeter;
    }
    m_stats.fStageMeter = v;
}

void CCharacter::InitStats(u8 nFlag)
{
    (void)nFlag;
    m_stats.fMaxHp = 100.0f;
    m_stats.fMaxSp = 100.0f;
    m_stats.fAttack = 100.0f;
    m_stats.fDefence = 100.0f;
    m_stats.fChargeBase = 50.0f;
    // Current values are only cut down to the new maxima, not raised; RefillStats does the
    // filling.
    if (m_stats.fHp > 100.0f) {
        m_stats.fHp = 100.0f;
    }
    if (m_stats.fSp > m_stats.fMaxSp) {
        m_stats.fSp = m_stats.fMaxSp;
    }
    m_stats.fMoveSpeed = kDefaultMoveSpeed;
}

void CCharacter::RefillStats()
{
    m_stats.fHp = m_stats.fMaxHp;
    m_stats.fSp = m_stats.fMaxSp;
    m_stats.fStageMeter = m_stats.fMaxStageMeter;
    m_stats.fGauge = 0.0f;
    for (f32& f : m_core.fCondThreshold) {
        f = m_stats.fCondThresholdBase;
    }
    m_core.fUnscaledTime = 0.0f;
}

// ---- conditions

bool CCharacter::HasCondition(s32 n) const
{
    // The range test must come first, because shifting by a negative or too large count is
    // undefined.
    return n >= 0 && n < CHARA_CONDITIONS && (m_core.uConditionBits & (1u << n)) != 0;
}

void CCharacter::SetCondition(s32 n)
{
    f32 fTime = 0.0f;
    switch (n) {
    case CHARA_COND_HOLD:
        fTime = 90.0f;
        SetFlag(CAST_FLAG_BODY_HIT);
        break;
    case CHARA_COND_STUN:
        if (TestCharaFlag(1)) {
            return;
        }
        fTime = 90.0f;
        // StepConditions runs the stun time down only during action 6, 41, so entering that action
        // here is what starts the countdown.
        if (m_core.nActionMode == 1) {
            SetAction(6, 41, nullptr, -1, false);
            PlayActionVoice(4, 21);
        }
        break;
    case CHARA_COND_POWER:
    case CHARA_COND_GUARD_DOWN:
        fTime = 900.0f;
        break;
    case CHARA_COND_INVINCIBLE:
        fTime = 450.0f;
        break;
    default:  // 0, 1, 3 and any other number never start
        return;
    }
    m_core.uConditionBits |= 1u << n;
    m_core.fConditionTime[n] = fTime;
}

void CCharacter::ClearCondition(s32 n)
{
    if (n < 0 || n >= CHARA_CONDITIONS) {
        return;
    }
    // Read before the bit is cleared, since the stun exit below must act only if the condition was
    // really on.
    const bool bWasSet = HasCondition(n);
    m_core.uConditionBits &= ~(1u << n);
    m_core.fConditionTime[n] = 0.0f;
    if (m_core.hConditionEffect[n] >= 0) {
        GetBm3Ctrl()->Kill(m_core.hConditionEffect[n], true);
        m_core.hConditionEffect[n] = -1;
    }
    // For 60 units of time after its end, a full gauge cannot start the hold again; see the
    // immunity test in AddConditionGauge.
    if (n == CHARA_COND_HOLD || n == CHARA_COND_HOLD_ALT) {
        m_core.fCondImmuneTime[n] = 60.0f;
    }
    if (bWasSet && n == CHARA_COND_STUN && IsAction(6, 41)) {
        SetAction(0, 0, nullptr, -1, false);
    }
}

void CCharacter::AddConditionGauge(s32 n, f32 x)
{
    if (n != CHARA_COND_HOLD && n != CHARA_COND_STUN) {
        return;
    }
    if (IsDead() || HasCondition(n) || m_core.fCondThreshold[n] < 0.0f) {
        return;
    }
    m_core.fCondGauge[n] += x;
    // The gauge must exceed the threshold: with a threshold of 100, 80 plus 30 starts the
    // condition and resets the gauge, while 80 plus 20 does not. During immunity the gauge still
    // grows, so the first gain afterwards can trigger it.
    if (m_core.fCondGauge[n] > m_core.fCondThreshold[n] && m_core.fCondImmuneTime[n] <= 0.0f) {
        SetCondition(n);
        m_core.fCondGauge[n] = 0.0f;
        m_core.uCondGaugeBits &= ~(1u << n);
    } else if (m_core.fCondGauge[n] > 0.0f) {
        m_core.uCondGaugeBits |= 1u << n;
    } else {
        m_core.uCondGaugeBits &= ~(1u << n);
    }
}

// ---- hit statistics

void CCharacter::OnHitTarget(CCast* pTarget, CAtkObj* pAttack)
{
    if (pTarget == nullptr || pAttack == nullptr || pTarget->GetKind() > 9) {
        return;
    }
    CharaHitStats& h = m_hitStats;
    const s32 nReaction = pAttack->GetAttr2();
    if (nReaction >= 2 && nReaction <= 8) {
        Vector4 v = pAttack->GetKnock();
        // Height counts half, and the limits are squares of 60, 45, 30, 15 and 5. A knock of (30,
        // 40, 0) becomes (30, 20, 0), squared length 1300, which is over 900 and scores 4.
        v.y *= 0.5f;
        v.w = 0.0f;
        const f32 L = v.x * v.x + v.y * v.y + v.z * v.z;
        if (L > 3600.0f) {
            h.nHitScore += 6;
        } else if (L > 2025.0f) {
            h.nHitScore += 5;
        } else if (L > 900.0f) {
            h.nHitScore += 4;
        } else if (L > 225.0f) {
            h.nHitScore += 3;
        } else if (L > 25.0f) {
            h.nHitScore += 1;
        }
    }
    if (pAttack->GetOwnerShake() > h.fHitMax) {
        h.fHitMax = pAttack->GetOwnerShake();
    }
    CCharacter* pTargetChara = ToCharacter(pTarget);
    if (pTargetChara == nullptr || !pTargetChara->IsDead()) {
        h.fDamageSum += pAttack->GetPower();
    }
    h.nHitAtkKind = pAttack->GetAttr0();
    h.fHitStopLast = pAttack->GetHitStopTime();
    h.bHitThisFrame = 1;
}

void OnAttackHit(CCast* pOwner, CCastCharaPart* pTarget, CAtkObj* pAttack)
{
    if (CCharacter* pChara = ToCharacter(pOwner)) {
        pChara->OnHitTarget(CharacterOf(pTarget), pAttack);
    }
    NotifyShotHit(pAttack);
}

// ---- target search

CCast* CCharacter::FindTarget(f32 fRange, f32 fAngle, bool bRanked)
{
    // A living, active lock-on target wins outright, without range, cone or rank tests; otherwise
    // the search below runs.
    if (m_core.bLockOn != 0 && m_core.pLockOnTarget != nullptr) {
        CCharacter* pLocked = ToCharacter(m_core.pLockOnTarget);
        if (pLocked != nullptr && !pLocked->IsDead() && pLocked->IsActive()) {
            return m_core.pLockOnTarget;
        }
    }
    CCastCtrl* pList = GetCastCtrl(1);
    if (pList == nullptr) {
        return nullptr;
    }
    const f32 fYaw = GetRotation()->y;
    const f32 fx = std::sin(fYaw);
    const f32 fz = std::cos(fYaw);
    // Lowest accepted cosine between facing and candidate, linear in fAngle: 180 gives 0, the
    // front half; 90 gives 0.5, which is 60 degrees to either side; 360 gives -1.
    const f32 fCone = 1.0f - 2.0f * fAngle / 360.0f;
    f32 fBest = fRange * fRange;
    CCast* pResult = nullptr;
    const Vector4& me = *GetPosition();
    for (s32 i = 0; i < pList->GetCount(); ++i) {
        CCast* pCast = pList->GetAppended(i);
        CCharacter* pCand = ToCharacter(pCast);
        if (pCand == nullptr || pCast->GetKind() == GetKind() || !pCand->IsEnemy()) {
            continue;
        }
        if (bRanked && pCand->GetTargetRank() == -1) {
            continue;
        }
        const Vector4& p = *pCast->GetPosition();
        f32 dx = p.x - me.x;
        f32 dz = p.z - me.z;
        const f32 fLen = std::sqrt(dx * dx + dz * dz);
        if (fLen > 0.0f) {
            dx /= fLen;
            dz /= fLen;
        }
        if (dx * fx + dz * fz < fCone) {
            continue;
        }
        const f32 dy = p.y - me.y;
        // The cone ignores height but this squared distance includes it. A dead candidate gets a
        // fixed value just inside the limit, 9999.9 for a range of 100, so a living one nearer
        // than that is preferred.
        const f32 fValue = pCand->IsDead() ? fRange * fRange - 0.1f
                                           : (p.x - me.x) * (p.x - me.x) + dy * dy + (p.z - me.z) * (p.z - me.z);
        if (fValue < fBest) {
            fBest = fValue;
            pResult = pCast;
        }
    }
    return pResult;
}
