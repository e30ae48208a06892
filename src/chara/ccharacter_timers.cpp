// The per-frame bookkeeping of a character that is not movement: timers
// and the break charge, the eight status conditions, the application of
// the frame's hit record with the damage reaction, the gauges, and the
// frame of an event-driven character.
#include <cmath>

#include "actor/hitstop.h"
#include "chara/ccharacter.h"
#include "chara/chara_effect_bank.h"
#include "chara/chara_facial.h"
#include "chara/chara_links.h"
#include "effect/cbm3ctrl.h"
#include "system/cvsync.h"
#include "system/name_hash.h"
#include "system/random_gen.h"

namespace {

// Advances a character's timers and conditions, turns the hit record of the frame into damage and
// a reaction, and drains the gauge of a transformed character. ProcessHits takes the received hit
// from m_hit, applies damage and condition build-up, and hands the rest to ReactToHit before
// wiping the record. It then spends m_hitStats, the figures on hits the character landed, on hit
// stop and camera effects. ReactToHit sets the break and shake timers that StepTimers runs down,
// and StepConditions ends conditions through ClearCondition.
constexpr f32 kCcharacterTimersPi = 3.14159265358979f;
constexpr f32 kBreakDelay = 60.0f;
constexpr f32 kRegenCycle = 1000.0f;
constexpr f32 kBreakLength = 120.0f;
constexpr f32 kStreakEnd = 30.0f;
constexpr f32 kTimeCap = 99999.0f;
constexpr u32 kStunEffect = 31;

// The last step may overshoot, so 0.5 less a step of 1 stays at -0.5. Timers run down this way are
// therefore tested with <= 0, not for equality.
f32 RunDown(f32 f, f32 t) { return f > 0.0f ? f - t : f; }

f32 CcharacterTimersLength3(const Vector4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

}  // namespace

void CCharacter::StepTimers()
{
    CharaCore& c = m_core;
    const f32 t = m_fOwnStep;
    // Saved before the times advance, so that the previous and current values bracket this frame's
    // step.
    c.fPrevCategoryTime = c.fCategoryTime;
    c.fPrevActionTime = c.fActionTime;
    c.fSpawnTime += t;
    c.fActionModeTime += t;
    c.fCategoryTime += t;
    c.fActionTime += t;

    c.fBreakDelay = RunDown(c.fBreakDelay, t);
    if (c.nActionMode == 1) {
        c.fBreakTime = RunDown(c.fBreakTime, t);
    }
    if (IsDead()) {
        c.fDeadTime += t;
    }
    c.fRegenTime = RunDown(c.fRegenTime, t);

    // This timer runs in every action mode, whereas fBreakTime counts only in mode 1. A break that
    // began elsewhere thus still ends here, once, with the charge restored.
    if (c.fBreakRefillTime > 0.0f) {
        c.fBreakRefillTime -= t;
        if (c.fBreakRefillTime <= 0.0f) {
            SetCharge(GetChargeBase());
            c.fBreakTime = 0.0f;
        }
    }

    c.fHitStreakTime += t;
    if (c.fHitStreakTime > kStreakEnd) {
        c.nHitStreak = 0;
    }

    // A reaction to a hit restarts both waits, at 60 and 1000. After them 1% of the base returns,
    // 0.5 for a base of 50, and the next 1000 begins.
    if (c.fBreakDelay <= 0.0f && c.fRegenTime <= 0.0f) {
        AddCharge(0.01f * GetChargeBase());
        c.fRegenTime = kRegenCycle;
    }

    // An alternating, fading body shake.
    if (c.fShakeTime > 0.0f) {
        // The offset flips and shrinks only when the time passes a whole number, so small steps do
        // not speed up the shaking. With length 15, going from 15 to 14 multiplies it by -14/15,
        // and the following factor, -13/15, applies to the already reduced offset.
        const f32 fBefore = std::floor(c.fShakeTime);
        c.fShakeTime -= t;
        if (std::floor(c.fShakeTime) != fBefore && c.fShakeLength > 0.0f) {
            const f32 k = -(c.fShakeTime / c.fShakeLength);
            c.vShakeOffset = Vector4(c.vShakeOffset.x * k, c.vShakeOffset.y * k, c.vShakeOffset.z * k, 0.0f);
        }
    }

    c.fBrainWait = RunDown(c.fBrainWait, t);
    c.fHideTime = RunDown(c.fHideTime, t);
    c.fNoHitTime = RunDown(c.fNoHitTime, t);

    if (c.fTimeSinceReset < kTimeCap) {
        c.fTimeSinceReset = std::fmin(c.fTimeSinceReset + t, kTimeCap);
    }
    // Advances by the general frame step instead of the character's own step used by the timers
    // above.
    if (c.fUnscaledTime < kTimeCap) {
        c.fUnscaledTime = std::fmin(c.fUnscaledTime + GetFrameStep(), kTimeCap);
    }
}

void CCharacter::StepConditions()
{
    CharaCore& c = m_core;
    const f32 t = m_fOwnStep;
    for (s32 i = 0; i < CHARA_COND_GAUGES; ++i) {
        if ((c.uCondGaugeBits & (1u << i)) != 0 && c.fCondGauge[i] <= 0.0f) {
            c.fCondGauge[i] = 0.0f;
            c.uCondGaugeBits &= ~(1u << i);
        }
    }
    // These keep falling below zero, which is harmless because AddConditionGauge only asks whether
    // they are <= 0.
    c.fCondImmuneTime[CHARA_COND_HOLD] -= t;
    c.fCondImmuneTime[CHARA_COND_HOLD_ALT] -= t;

    for (s32 n = 0; n < CHARA_CONDITIONS; ++n) {
        if (!HasCondition(n)) {
            continue;
        }
        const f32 fBefore = c.fConditionTime[n];
        // Stun time stands still while another action is playing.
        if (n != CHARA_COND_STUN || IsAction(6, 41)) {
            c.fConditionTime[n] -= t;
        }
        // ClearCondition also stops the effect and grants the immunity time; the continue keeps
        // the code below from starting a new effect for an ended condition.
        if (c.fConditionTime[n] <= 0.0f) {
            c.fConditionTime[n] = 0.0f;
            ClearCondition(n);
            continue;
        }
        if (n == CHARA_COND_STUN) {
            const s32 h = c.hConditionEffect[n];
            // Starts the effect again whenever the previous one has run out, and stores the handle
            // that ClearCondition needs to kill it.
            if (h < 0 || GetCharaEffectBank().IsEnded(h)) {
                EffectParam p;
                p.Init(this);
                p.uEffectId = kStunEffect;
                p.iModelRow = GetBodyRow();
                p.iNode = FindBodyNode("lback");
                // A body without this node gets the effect at node 0, raised by the character's
                // height.
                if (p.iNode < 0) {
                    p.iNode = 0;
                    p.positionOffset = Vector4(0.0f, GetHeight(), 0.0f, 0.0f);
                }
                p.scale = *GetScale();
                c.hConditionEffect[n] = EffectBankPlay(p);
            }
        } else if (n == CHARA_COND_HOLD) {
            // Shakes on crossing a multiple of 15: from 90 to 89 the quotient drops from 6 to 5,
            // so a hold shakes on its first step and then about every 15.
            if (std::floor(fBefore / 15.0f) != std::floor(c.fConditionTime[n] / 15.0f)) {
                RandomGen& r = GetRandomGen();
                const Vector4 offset(static_cast<f32>(r.GetIntRange(0, 4)), static_cast<f32>(r.GetIntRange(0, 4)),
                                     static_cast<f32>(r.GetIntRange(0, 4)), 0.0f);
                StartShake(offset, 15.0f);
            }
        }
    }
}

void CCharacter::ProcessHits()
{
    CharaCore& c = m_core;
    if (m_hit.bHitReceived != 0) {
        // Taken before any HP change, so the death handling below runs only on the hit that kills.
        const bool bWasAlive = !IsDead();
        // Tells ReactToHit how to treat the break: -1 forces it, 1 spares the charge and prevents
        // a held reaction, 0 leaves it to the charge. The order matters: selector 2 withstands a
        // break value of 9999 or more, selector 1 does not.
        s32 a = 0;
        if (IsDead()) {
            a = -1;
        } else if (c.nChargeSelector == 2) {
            a = 1;
        } else if (m_hit.fHitBreak >= 9999.0f) {
            a = -1;
        } else if (c.nChargeSelector == 1) {
            a = 1;
        }
        f32 fDamage = m_hit.fDamageTaken;
        if (GetBuffRate(CHARA_BUFF_NO_DAMAGE, nullptr)) {
            fDamage = 0.0f;
        }
        // Works even when the buff has zeroed the damage. SetHp knows no undying rule; the AddHp
        // below applies it, if that call is reached.
        if (m_hit.bHitKill == 1) {
            SetHp(0.0f);
        }
        CCharaStageLinks& stage = CharaStageLink().Get();
        if (!stage.IsNoDamageMode() && !TestCharaFlag(1) && !TestRequestFlag(0) && !TestRequestFlag(1)) {
            AddHp(-fDamage);
        }
        if (GetKind() != CAST_KIND_PARTY) {
            Vector4 pos = *GetPosition();
            pos.y += 100.0f;
            stage.ShowDamageNumber(pos, static_cast<s32>(fDamage), m_hit.bHitCritical != 0, this);
        }
        if (bWasAlive && IsDead()) {
            PlayActionVoice(0, -1);
            if (c.pfnDeath != nullptr) {
                c.pfnDeath(c.nDeathArg, 0);
            }
            if (GetKind() != CAST_KIND_PARTY) {
                stage.CountPartyKill();
                // The kill is counted either way, but its value is added only if neither kind bit
                // 5 nor 6 is set.
                if ((m_hit.uHitKinds & ((1u << 5) | (1u << 6))) == 0) {
                    stage.AddPartyKillValue();
                }
            }
        }
        if (m_hit.nHitReaction != -1) {
            // Must precede the loop, which would otherwise feed the stun gauge.
            if (HasAbility(2)) {
                m_hit.fHitStatus[CHARA_COND_STUN] = 0.0f;
            }
            for (s32 i = 0; i < CHARA_COND_GAUGES; ++i) {
                if (m_hit.fHitStatus[i] > 0.0f) {
                    AddConditionGauge(i, m_hit.fHitStatus[i]);
                }
            }
            // Also catches a stun that the loop has just started, and overrides the choice made
            // above.
            if (HasCondition(CHARA_COND_STUN)) {
                a = -1;
            }
            ReactToHit(a);
        }
        // Cleared only after ReactToHit, which still reads the record. The reaction is then set to
        // -1, the value tested above as no reaction.
        m_hit = CharaHitRecord{};
        m_hit.nHitReaction = -1;
    }

    const bool bPlayer = IsCameraPlayer();
    if (m_hitStats.bHitThisFrame != 0) {
        SetOwnHitStop(m_hitStats.fHitStopLast, 0.05f, true);
        if (bPlayer) {
            if (m_hitStats.nHitScore > 0) {
                // A score of 6 gives 1.15, and the cap of 2.5 is reached at 60. The larger of this
                // and a zoom still waiting is kept.
                c.fHitZoom = std::fmax(c.fHitZoom, std::fmin(1.0f + 0.025f * static_cast<f32>(m_hitStats.nHitScore),
                                                             2.5f));
            }
            if (m_hitStats.fHitMax > 0.0f) {
                CharaCameraLink().Get().StartShake(c.pCameraMgr, m_hitStats.fHitMax, 8.0f, true, nullptr);
            }
        }
        m_hitStats = CharaHitStats{};
        c.bHitThisFrameByte = 1;
        c.bAttackHitNow = 1;
    }

    // The zoom waits until hit stop and slow motion are over; -1 then marks that none is pending.
    if (bPlayer && c.fHitZoom > 0.0f && c.fHitStopTime <= 0.0f && !IsSlowMotionRunning()) {
        CharaCameraLink().Get().Punch(c.pCameraMgr, c.fHitZoom, 40.0f, 25.0f);
        c.fHitZoom = -1.0f;
    }
}

void CCharacter::ReactToHit(s32 a)
{
    CharaCore& c = m_core;
    // This one character takes no break damage.
    static const u32 kNoBreakKey = CalcNameHash("en29_00");
    if (GetCharaName() == kNoBreakKey) {
        m_hit.fHitBreak = 0.0f;
    }
    c.fBreakDelay = kBreakDelay;
    c.fRegenTime = kRegenCycle;
    if (a != 1) {
        AddCharge(-CalcDamage(m_hit.fHitBreak, GetDefence(), false));
    }
    // A break already running is not restarted by further hits.
    if ((m_stats.fCharge <= 0.0f || a == -1) && c.fBreakTime <= 0.0f) {
        c.fBreakTime = kBreakLength;
        c.fBreakRefillTime = kBreakLength;
    }
    if (c.nActionMode == 1 && c.fShakeTime <= 0.0f) {
        f32 x = RandFloatRange(-1.0f, 1.0f);
        f32 z = RandFloatRange(-1.0f, 1.0f);
        // A zero vector would make the division by its length below fail.
        if (x == 0.0f && z == 0.0f) {
            x = 1.0f;
        }
        const f32 l = std::sqrt(x * x + z * z);
        // Half of damage plus break, at most 30: 20 and 30 give 25, while 100 and 20 give 30.
        const f32 fLen = std::fmin((m_hit.fDamageTaken + m_hit.fHitBreak) / 2.0f, 30.0f);
        StartShake(Vector4(x / l * fLen, 0.0f, z / l * fLen, 0.0f), 6.0f);
    }

    // During an action of category 6, a new knock replaces the current one only if it is stronger
    // or reverses the vertical direction.
    const bool bKnock = c.nActionCat != 6 || CcharacterTimersLength3(m_hit.vHitKnock) > CcharacterTimersLength3(c.vKnockVel) ||
                        m_hit.vHitKnock.y * c.vKnockVel.y < 0.0f;
    const bool bHeld = c.fBreakTime > 0.0f && a != 1;
    const bool bGuard = TestCharaFlag(2);
    const bool bBusy = HasCondition(CHARA_COND_STUN) || HasCondition(CHARA_COND_HOLD);

    s32 iVoice = 1;
    if (IsDead() || (bHeld && bKnock && !bGuard && !bBusy)) {
        c.fDamageKindTime = static_cast<f32>(m_hit.nHitReaction);
        if (m_hit.bHitTurn != 0) {
            Vector4 rot = *GetRotation();
            rot.y = m_hit.vHitAtkRot.y + kCcharacterTimersPi;
            SetRotation(rot);
        }
        const s32 r = m_hit.nHitReaction;
        if (r == 2 || r == 3) {
            SetAction(6, 14, c.pCameraMgr, -1, false);
        } else if (r == 7) {
            SetAction(6, 18, c.pCameraMgr, -1, false);
        } else if (r != 10) {
            if (c.vKnockVel.y > 16.0f || c.nActionMode == 2) {
                SetAction(6, 18, c.pCameraMgr, -1, false);
            } else if (!IsDead() || IsEventDriven()) {
                // Direction 1 gives motion 3, or 7 for reaction 1. If that motion is absent the
                // character is asked to stand instead.
                const s32 n = 2 + c.nHitDir + (r == 1 ? 4 : 0);
                if (HasActionMotion(6, n)) {
                    SetAction(6, n, c.pCameraMgr, -1, false);
                } else {
                    RequestStand();
                }
            } else {
                SetAction(7, 0, c.pCameraMgr, -1, false);
            }
        }
        if (r == 2 || r == 3 || r == 7 || r == 8) {
            const Vector4& p = *GetPosition();
            Vector4 rot = *GetRotation();
            // Turns the character towards the attack position, replacing any turn made from the
            // attacker's yaw above. Yaw 0 faces +z, hence x before z.
            rot.y = std::atan2(m_hit.vHitAtkPos.x - p.x, m_hit.vHitAtkPos.z - p.z);
            SetRotation(rot);
            // Comes after the new action is set: once that has replaced 6, 41, ClearCondition no
            // longer forces action 0, 0 over it.
            if (HasCondition(CHARA_COND_STUN)) {
                ClearCondition(CHARA_COND_STUN);
            }
            iVoice = 2;
        }
    } else {
        // A counter that is accepted ends the reaction here, without voice, knock or hit stop.
        const bool bCounter = RequestAttack(16);
        c.bReactFlag = 1;
        if (bCounter) {
            return;
        }
    }

    if (!IsDead()) {
        PlayActionVoice(iVoice, 10);
    }
    if (bKnock) {
        c.fKnockKeep = m_hit.fHitKnockKeep;
        c.vKnockVel = m_hit.vHitKnock;
        c.fWalkScale2 = m_hit.fHitPush;
        // A living character that guards, is not broken, or is stunned or held stays on the ground
        // and slides less: (8, 5, 6) becomes (8, 0, 6), length 10, and then (4, 0, 3).
        if ((bGuard || c.fBreakTime <= 0.0f || bBusy) && !IsDead()) {
            c.vKnockVel.y = 0.0f;
            const f32 l = CcharacterTimersLength3(c.vKnockVel);
            if (l > 1.0f) {
                c.vKnockVel = Vector4(c.vKnockVel.x * 0.5f, 0.0f, c.vKnockVel.z * 0.5f, 0.0f);
            }
        }
    }
    if (m_hit.nHitReaction == 10) {
        c.bHitStopActive = 1;
        SetOwnHitStop(120.0f, 0.015f, true);
    } else {
        SetOwnHitStop(m_hit.fHitStopMax, 0.05f, false);
    }
    // Being hit cancels a zoom still waiting from the character's own hits.
    c.fHitZoom = -1.0f;
    if (IsCameraPlayer() && m_hit.fHitShakeMax > 0.0f) {
        CharaCameraLink().Get().StartShake(c.pCameraMgr, m_hit.fHitShakeMax, 8.0f, true, nullptr);
    }
}

void CCharacter::StepGauges()
{
    if (IsCameraPlayer()) {
        m_core.nShownComboHits = static_cast<s32>(GetComboHits());
    }
    const bool bFlag0 = TestCharaFlag(0);
    if (bFlag0 && !IsTransformed()) {
        RequestFormChange();
    }
    if (TestCharaFlag(5)) {
        AddSp(m_stats.fMaxSp);
    }
    if (TestCharaFlag(4)) {
        SetGauge(100.0f);
    }
    // Flag 0 keeps the form without cost, so the drain is for a transformed character without it.
    if (bFlag0 || !IsTransformed()) {
        return;
    }
    if (m_core.bFormChangePending == 1 && RequestFormChange()) {
        m_core.bFormChangePending = 0;
    }
    // Amounts to 2 points per second when the own step is 1: at 60 frames that is about 0.033 a
    // frame, and a full gauge lasts 50 seconds, or 100 with the ability.
    f32 fDrain = 2.0f / static_cast<f32>(GetFrameRate()) * m_fOwnStep;
    if (m_stats.nAbility[4] != 0) {
        fDrain *= 0.5f;
    }
    AddGauge(-fDrain);
    if (GetPercentGauge() > 0.0f) {
        m_core.bGaugeEmptied = 0;
    }
}

// Calls none of the timer, condition, hit or gauge steps itself. The facial controller is
// optional; the other updates always run, movement before action.
void CCharacter::UpdateEventDriven()
{
    if (FacialController* pFacial = GetFacialCtrl()) {
        pFacial->Update();
    }
    UpdateMotionEffects();
    UpdateMotionSounds();
    UpdateMovement();
    UpdateAction();
}
