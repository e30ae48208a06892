// Received hits: the refusals (side block, repeated hit, guard,
// invincibility), the damage, the frame's hit record with its reaction
// hit, and the hit effects. Hit points and reactions are applied later by
// the frame update (ProcessHits).
#include <cmath>

#include "actor/catkobj.h"
#include "chara/ccharacter.h"
#include "chara/chara_effect_bank.h"
#include "chara/chara_links.h"
#include "effect/cbm3ctrl.h"
#include "graphics/ccamera.h"
#include "sound/game_sound.h"
#include "sound/se_slots.h"
#include "system/random_gen.h"

namespace {

constexpr f32 kCcharacterHitsPi = 3.14159265358979f;
constexpr u32 kGuardEffect = 89;
constexpr s32 kGuardCue = 81;
// Kept as a square so that PlayHitEffects can compare squared distances; the limit itself is 150
// units.
constexpr f32 kEyeClearance2 = 150.0f * 150.0f;

// Reactions 2, 3, 6, 7, 8 and 10 take the reaction over hits of other kinds.
s32 ReactionPriority(s32 k) { return (k == 2 || k == 3 || k == 6 || k == 7 || k == 8 || k == 10) ? 1 : 0; }

// v turned about the vertical axis by heading a: (0, 0, 1) becomes (sin a, 0, cos a).
Vector4 CcharacterHitsTurnYaw(const Vector4& v, f32 a)
{
    const f32 s = std::sin(a);
    const f32 c = std::cos(a);
    return Vector4(v.x * c + v.z * s, v.y, -v.x * s + v.z * c, 0.0f);
}

f32 Length3(const Vector4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

}  // namespace

// Defence is taken off before a critical doubles the rest, then the result varies by a tenth
// either way. Power 50 against defence 20 gives 60 on a critical, so 54 to 66. Power at or below 0
// gives 0; otherwise the result is at least 1, even when defence exceeds power.
f32 CalcDamage(f32 fPower, f32 fDefence, bool bCritical)
{
    if (fPower <= 0.0f) {
        return 0.0f;
    }
    const f32 d = (fPower - fDefence) * (bCritical ? 2.0f : 1.0f);
    if (d < 1.0f) {
        return 1.0f;
    }
    const f32 r = d * RandFloatRange(0.9f, 1.1f);
    return r < 1.0f ? 1.0f : r;
}

// The rate is a fraction, not a percentage: 0.25 passes for draws up to 0.25.
bool RollChance(f32 fRate) { return fRate >= RandUnitFloat(); }

// A new shake replaces a running one. Time and length start equal, and the shake counts as running
// while fShakeTime is above 0.
void CCharacter::StartShake(const Vector4& offset, f32 fLength)
{
    m_core.vShakeOffset = offset;
    m_core.fShakeTime = fLength;
    m_core.fShakeLength = fLength;
}

// The attack kind matters to just one test: nAbility[0] does not stop kind 6, while the other
// tests hold against any kind. ReceiveHit asks this before it records anything, so a refused hit
// leaves no trace in the hit record.
bool CCharacter::IsInvincible(s32 iAtkKind)
{
    if (m_core.bNoHit != 0 || HasCondition(CHARA_COND_INVINCIBLE) || HasInvincibleEvent()) {
        return true;
    }
    const s32 c = m_core.nActionCat;
    const s32 n = m_core.nActionNo;
    if ((c == 6 && (n == 36 || n == 39 || n == 13 || n == 37 || n == 40)) || (c == 3 && (n == 4 || n == 5)) ||
        c == 8) {
        return true;
    }
    if (m_core.fNoHitTime > 0.0f || (m_stats.nAbility[0] > 0 && iAtkKind != 6)) {
        return true;
    }
    return TestRequestFlag(0) || TestRequestFlag(1);
}

// The effect stands at the character's x and z and faces the source. With a nonzero third
// attribute and an owner it turns towards the owner and takes its height; otherwise it turns
// against the attack's own heading.
void CCharacter::PlayGuardEffect(CAtkObj* pAttack)
{
    const Vector4& pos = *GetPosition();
    CCast* pOwner = pAttack->GetOwner();
    EffectParam p;
    p.Init(this);
    p.uEffectId = kGuardEffect;
    if (pAttack->GetAttr3() != 0 && pOwner != nullptr) {
        const Vector4& o = *pOwner->GetPosition();
        const f32 dx = o.x - pos.x;
        const f32 dz = o.z - pos.z;
        p.position = Vector4(pos.x, o.y + 125.0f, pos.z, 0.0f);
        // An owner straight above or below gives no direction, so heading 0 is used. An owner
        // along +x gives a quarter turn.
        p.rotation = Vector4(0.0f, (dx == 0.0f && dz == 0.0f) ? 0.0f : std::atan2(dx, dz), 0.0f, 0.0f);
    } else {
        p.position = Vector4(pos.x, pAttack->GetPosition()->y + 105.0f, pos.z, 0.0f);
        p.rotation = Vector4(0.0f, pAttack->GetRotation()->y + kCcharacterHitsPi, 0.0f, 0.0f);
    }
    EffectBankPlay(p);
    const s32 iBank = FindSoundBank(GetActSeBankName());
    // The bank goes into bits 16 to 27 and the cue into the low bits: bank 2 with cue 81 is
    // 0x00020051. Without a bank the effect still plays, but silently.
    if (iBank >= 0) {
        ::RequestSe(((iBank & 0xFFF) << 16) | kGuardCue, 2, nullptr, nullptr);
    }
}

// Refusals come first and return false. An accepted hit is added to m_hit, which gathers the hits
// until ProcessHits applies them. True means the hit was taken, even if it did no damage.
bool CCharacter::ReceiveHit(CAtkObj* pAttack)
{
    if (pAttack == nullptr) {
        return false;
    }
    CCast* pOwner = pAttack->GetOwner();
    const s32 iKind = pAttack->GetAttr0();
    const s32 iReaction = pAttack->GetAttr2();
    // 1. Side block (a side outside 0..3 has no block time).
    const s32 iSide = (pOwner != nullptr && pOwner->GetKind() == CAST_KIND_PARTY) ? pOwner->GetListIndex() : 0;
    if (m_damageCtrl.GetSideTime(iSide) > 0.0f) {
        return false;
    }
    // 2. Repeated hit.
    if (m_damageCtrl.HasHitFrom(pAttack)) {
        return false;
    }
    // 3. Guard.
    if (HasAbility(0)) {
        PlayGuardEffect(pAttack);
        // Only a guarded hit of kind 6 tells the attacking character who guarded it.
        if (CCharacter* pOwner = CharacterOf(pAttack->GetOwnerCharacter()); iKind == 6 && pOwner != nullptr) {
            pOwner->SetGuardedBy(this);
        }
        return false;
    }
    // 4.
    if (IsInvincible(iKind)) {
        return false;
    }
    // 5.
    if (m_core.fHitStopTime > 0.0f && iReaction != 10) {
        // Ending the hit-stop lets the character react at normal speed; reaction 10 leaves it
        // running.
        ClearOwnHitStop(true);
    }
    // 6.
    if (m_core.fHitStreakTime > 2.0f) {
        // Hits close together count once: after a count, the next one needs fHitStreakTime to pass
        // 2 again.
        ++m_core.nHitStreak;
        m_core.fHitStreakTime = 0.0f;
    }
    // 7.
    const bool bShielded = GetBuffRate(CHARA_BUFF_NO_DAMAGE, nullptr);
    // Registering here is what makes HasHitFrom refuse the same attack later. Guarded and
    // invincible hits return before this, so the same attack can still land once that protection
    // ends.
    m_damageCtrl.Add(pAttack);
    // 8. The quest's damage rule shields non-party characters from all but one kind.
    bool bNoDamage = false;
    if (GetKind() != CAST_KIND_PARTY) {
        const s32 r = CharaStageLink().Get().GetQuestDamageRule();
        // Rule 1 lets kind 4 through and rule 2 kind 5. Rule 3 blocks just those attacks that have
        // flag 0 set and are not of kind 6.
        bNoDamage = (r == 1 && iKind != 4) || (r == 2 && iKind != 5) || (r == 3 && iKind != 6 && pAttack->TestFlag(0));
    }
    // 9.
    m_hit.bHitReceived = 1;
    CCharacter* pOwnerChara = CharacterOf(pAttack->GetOwnerCharacter());
    if (pOwnerChara != nullptr && pOwnerChara->TestCharaFlag(3)) {
        m_hit.bHitKill = 1;
    }
    // 10., 11.
    bool bCritical = false;
    f32 fDamage = 0.0f;
    if (!bNoDamage) {
        bCritical = RollChance(pAttack->GetCriticalRate());
        fDamage = CalcDamage(pAttack->GetPower(), GetDefence(), bCritical);
        if (m_stats.nAbility[14] != 0) {
            // The halving follows the minimum in CalcDamage, so a hit of 1 becomes 0.5.
            fDamage *= 0.5f;
        }
        pAttack->AddDamage(fDamage);
    }
    m_hit.bHitCritical |= bCritical ? 1 : 0;
    m_hit.fDamageTaken += fDamage;
    if (!bNoDamage) {
        m_hit.fHitBreak += pAttack->GetBreakDamage();
    }
    if (bShielded) {
        // The shield clears the whole gathered total, not just this hit's share. Condition values,
        // hit-stop and shake below are still taken.
        m_hit.fDamageTaken = 0.0f;
        m_hit.fHitBreak = 0.0f;
    }
    // 12.
    for (s32 i = 0; i < CHARA_COND_GAUGES; ++i) {
        m_hit.fHitStatus[i] += pAttack->GetConditionValue(i);
    }
    // Damage and condition values add up over several hits, but hit-stop and shake take the
    // strongest: 20 and 8 give 20.
    m_hit.fHitStopMax = std::fmax(m_hit.fHitStopMax, pAttack->GetHitStopTime());
    m_hit.fHitShakeMax = std::fmax(m_hit.fHitShakeMax, pAttack->GetShake());
    // 13. The reaction hit: a later hit of equal priority replaces an earlier one.
    if (ReactionPriority(iReaction) >= ReactionPriority(m_hit.nHitReaction)) {
        TakeReactionHit(pAttack);
    }
    // 14.
    PlayHitEffects(pAttack);
    return true;
}

// Stores where the winning hit came from and how it moves the character. Reactions 0 and 1 become
// a direction from 0 to 3 with a push strength; the others become a knock vector with no push.
void CCharacter::TakeReactionHit(CAtkObj* pAttack)
{
    const s32 iReaction = pAttack->GetAttr2();
    const f32 fAtkHeading = pAttack->GetRotation()->y;
    m_hit.vHitAtkPos = *pAttack->GetPosition();
    m_hit.vHitAtkRot = *pAttack->GetRotation();
    const s32 iKind = pAttack->GetAttr0();
    // Shifting by a negative count or by 32 or more is undefined, so such kinds are not marked.
    // Marks from earlier hits stay.
    if (iKind >= 0 && iKind < 32) {
        m_hit.uHitKinds |= 1u << iKind;
    }
    m_hit.nHitReaction = iReaction;
    // An owner that is no character leaves the earlier attacker in place.
    if (CCast* pOwner = pAttack->GetOwner(); pOwner != nullptr && ToCharacter(pOwner) != nullptr) {
        m_hit.pHitAttacker = pOwner;
    }
    m_hit.bHitTurn = 0;
    m_hit.fHitKnockKeep = pAttack->GetKnockKeep();
    const Vector4& knock = pAttack->GetKnock();
    if (iReaction == 0 || iReaction == 1) {
        if (pAttack->IsKnockAlongHeading()) {
            m_hit.bHitTurn = 1;
            m_core.nHitDir = 0;
        } else if (Length3(knock) > 1.0f) {
            Vector4 d = CcharacterHitsTurnYaw(knock, fAtkHeading);
            d.y = 0.0f;
            const f32 l = std::sqrt(d.x * d.x + d.z * d.z);
            if (l > 0.0f) {
                d = Vector4(d.x / l, 0.0f, d.z / l, 0.0f);
            }
            const f32 a = GetRotation()->y;
            // fd and sd measure the push along the character's forward and side axes. Facing +z, a
            // push towards -z gives 0, +x gives 1, +z gives 2 and -x gives 3. The limit of 0.5 is
            // 60 degrees, so 0 and 2 cover wider sectors than 1 and 3. A purely vertical knock
            // ends as 1.
            const f32 fd = std::sin(a) * d.x + std::cos(a) * d.z;
            const f32 sd = std::sin(a + kCcharacterHitsPi / 2.0f) * d.x + std::cos(a + kCcharacterHitsPi / 2.0f) * d.z;
            if (fd < -0.5f) {
                m_core.nHitDir = 0;
            } else if (fd > 0.5f) {
                m_core.nHitDir = 2;
            } else {
                m_core.nHitDir = sd < 0.0f ? 3 : 1;
            }
        } else {
            m_core.nHitDir = 0;
        }
        m_hit.fHitPush = Length3(knock) / 100.0f;
        m_hit.vHitKnock = Vector4();
    } else {
        f32 fTurn = fAtkHeading;
        if (!pAttack->IsKnockAlongHeading()) {
            const Vector4& p = *GetPosition();
            // The knock points from the attack to the character. With the attack at the origin and
            // the character along +x, a knock of (0, 0, 5) becomes (5, 0, 0).
            fTurn = std::atan2(p.x - m_hit.vHitAtkPos.x, p.z - m_hit.vHitAtkPos.z);
        }
        m_hit.vHitKnock = CcharacterHitsTurnYaw(knock, fTurn);
        if (HasAbility(1)) {
            m_hit.vHitKnock.y = 0.0f;
        }
        m_hit.fHitPush = 0.0f;
    }
    // Falling or rising speed is cleared for each reaction, so it does not mix with the new
    // movement.
    m_core.vVelocity.y = 0.0f;
}

void CCharacter::PlayHitEffects(CAtkObj* pAttack)
{
    const Vector4& pos = *GetPosition();
    const Vector4& atk = *pAttack->GetPosition();
    Vector4 toward(atk.x - pos.x, atk.y - pos.y, atk.z - pos.z, 0.0f);
    const f32 l = Length3(toward);
    // Moves the point from the character towards the attack by one radius: radius 40 and distance
    // 100 give 0.4. At distance 0 the point stays on the axis and no division takes place.
    const f32 fMove = l > 0.0f ? GetRadius() / l : 0.0f;
    const Vector4 point(pos.x + toward.x * fMove, pos.y + GetHeight() * 0.5f + toward.y * fMove,
                        pos.z + toward.z * fMove, 0.0f);
    bool bNearEye = false;
    if (CCamera* pCamera = CharaCameraLink().Get().GetActiveCamera(m_core.pCameraMgr)) {
        Vector4 eye;
        pCamera->GetPosition(&eye);
        const f32 dx = eye.x - point.x;
        const f32 dy = eye.y - point.y;
        const f32 dz = eye.z - point.z;
        bNearEye = dx * dx + dy * dy + dz * dz < kEyeClearance2;
    }
    for (s32 i = 0; i < 2; ++i) {
        const s32 iEffect = pAttack->GetHitEffect(i);
        // A value of -1 is an empty slot. An eye too near the point drops both effects.
        if (iEffect == -1 || bNearEye) {
            continue;
        }
        EffectParam p;
        p.Init(this);
        p.uEffectId = static_cast<u32>(iEffect);
        p.position = point;
        // The colour comes from the attacker stored with the reaction hit; if none is stored, the
        // colour from Init stays.
        if (CCharacter* pAttacker = ToCharacter(m_hit.pHitAttacker)) {
            pAttacker->GetEffectColor(static_cast<u32>(iEffect), 0, &p.color);
        }
        EffectBankPlay(p);
    }
}
