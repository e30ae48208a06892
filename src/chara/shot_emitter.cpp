// Shot emitters: the pool, flight, burst, homing and the field sweep.
#include "chara/shot_emitter.h"

#include <cmath>
#include <cstring>
#include <new>

#include "actor/catkctrl.h"
#include "actor/hitstop.h"
#include "chara/ccharacter.h"
#include "chara/chara_effect_bank.h"
#include "chara/chara_links.h"
#include "effect/cbm3ctrl.h"
#include "sound/se_slots.h"
#include "system/fixed_arena.h"
#include "system/matrix.h"
#include "system/matrix_fast.h"

namespace {

// InitShotEmitters allocates the pool from this arena and ReleaseShotEmitters frees it there, so
// both calls must name the same arena.
constexpr s32 kPoolArena = 2;
constexpr f32 kShotEmitterPi = 3.14159265358979f;
constexpr f32 kShotEmitterDegToRad = 0.017453292f;

CLink<CShotStageLinks> s_shotStageLink("ShotStage");
ShotEmitter* s_pShots = nullptr;
// Upper bound on the active records. It may count shots that have already ended, but it must not
// fall below the real number: UpdateShotEmitters and NotifyShotHit stop scanning once they have
// met this many active records, so a low count would skip live shots.
s32 s_nActiveShots = 0;

Vector4 ShotEmitterVec3(const f32* p) { return Vector4(p[0], p[1], p[2], 0.0f); }

// Returns the effect handle the emitter keeps in hEffect; the rest of the code treats a negative
// handle as no effect. With pRot null the rotation stays as Init left it.
s32 PlayShotEffect(CCharacter* pOwner, s32 nEffectId, const Vector4& pos, const Vector4* pRot)
{
    EffectParam param;
    param.Init(pOwner);
    param.uEffectId = static_cast<u32>(nEffectId);
    param.position = pos;
    if (pRot != nullptr) {
        param.rotation = *pRot;
    }
    param.bPersistent = 1;
    return EffectBankPlay(param);
}

void FillShape(ShotShapeBlock* pOut, s32 nShape, f32 fRadius, const f32* pStart, const f32* pEnd)
{
    pOut->nShape = nShape;
    pOut->fRadius = fRadius;
    pOut->vSegStart = ShotEmitterVec3(pStart);
    pOut->vSegEnd = ShotEmitterVec3(pEnd);
}

// Wraps a difference of degrees into -180..180.
f32 WrapDegrees(f32 f)
{
    while (f > 180.0f) {
        f -= 360.0f;
    }
    while (f < -180.0f) {
        f += 360.0f;
    }
    return f;
}

// The result lies in (0, 360], not [0, 360): -90 degrees becomes 270, and both 0 and a full turn
// become 360. TurnStep only subtracts two such values and wraps the difference, so the choice of
// end does not matter there.
f32 ToDegrees360(f32 fRad)
{
    f32 d = std::fmod(fRad / kShotEmitterDegToRad, 360.0f);
    if (d <= 0.0f) {
        d += 360.0f;
    }
    return d;
}

// The turn of one axis towards the wanted angle, limited to fMax radians.
f32 TurnStep(f32 fCur, f32 fWanted, f32 fMax)
{
    if (std::fabs(fCur - fWanted) < kShotEmitterDegToRad) {
        return 0.0f;
    }
    f32 d = WrapDegrees(ToDegrees360(fWanted) - ToDegrees360(fCur));
    const f32 fMaxDeg = fMax / kShotEmitterDegToRad;
    if (d > fMaxDeg) {
        d = fMaxDeg;
    } else if (d < -fMaxDeg) {
        d = -fMaxDeg;
    }
    return d * kShotEmitterDegToRad;
}

// Turns a direction about an axis by an angle in radians. It is transformed as a normal, so no
// translation enters, and w is cleared to keep the result a pure direction.
Vector4 Rotate(const Vector4& v, const Vector4& axis, f32 fAngle)
{
    Matrix44 m;
    Mat44RotationAxis(&m, axis, fAngle);
    Vector4 out;
    Mat44TransformNormal(&out, v, m);
    out.w = 0.0f;
    return out;
}

}  // namespace

CLink<CShotStageLinks>& ShotStageLink() { return s_shotStageLink; }
void SetShotStageLinks(CShotStageLinks* pLinks) { s_shotStageLink.Set(pLinks); }

// Null before InitShotEmitters, after ReleaseShotEmitters and when the pool allocation failed.
ShotEmitter* GetShotEmitters() { return s_pShots; }
// Can include shots that ended since the last UpdateShotEmitters, so it is no exact count of the
// records with bActive set.
s32 GetShotEmitterCount() { return s_nActiveShots; }

// Pitch in x and yaw in y, both in radians, with no roll. Pitch is linear in the normalised height
// instead of an arcsine: straight up gives -90 degrees and a y of 0.5 gives -45. Steer compares
// two results of this function, so both sides share the same scale.
Vector4 DirectionToAngles(const Vector4& v)
{
    Vector4 n;
    Vec4Normalize3(&n, v);
    return Vector4(-n.y * kShotEmitterPi * 0.5f, std::atan2(n.x, n.z), 0.0f, 0.0f);
}

// ---- the pool

void InitShotEmitters()
{
    // Releasing first lets this be called again without leaking the previous block.
    ReleaseShotEmitters();
    void* pBlock = ArenaAlloc(kPoolArena, static_cast<s32>(sizeof(ShotEmitter)) * SHOT_EMITTER_COUNT, 4,
                              "ShotEmitter pool");
    // Without a block s_pShots stays null; the functions that walk the pool test for that, so
    // shots are then simply not created.
    if (pBlock == nullptr) {
        return;
    }
    s_pShots = static_cast<ShotEmitter*>(pBlock);
    for (s32 i = 0; i < SHOT_EMITTER_COUNT; ++i) {
        // The arena hands back raw memory, so each record is constructed in place before use.
        new (&s_pShots[i]) ShotEmitter{};
        // Zero counts as a valid effect handle, so a free record has to hold -1 or KillEffect
        // would stop an effect it does not own.
        s_pShots[i].hEffect = -1;
    }
    s_nActiveShots = 0;
}

void ReleaseShotEmitters()
{
    if (s_pShots != nullptr) {
        for (s32 i = 0; i < SHOT_EMITTER_COUNT; ++i) {
            s_pShots[i] = ShotEmitter{};
        }
        ArenaFree(kPoolArena, s_pShots);
    }
    s_pShots = nullptr;
    s_nActiveShots = 0;
}

// Visits the active records and counts n down for each one met. What is left of n is the number of
// shots that had ended but were still counted; subtracting it corrects the total. With a count of
// 5 and only 3 active records, n ends at 2 and the count becomes 3. A shot that ends inside this
// pass stays counted until the next one.
void UpdateShotEmitters(f32 fStep)
{
    if (s_pShots == nullptr) {
        return;
    }
    s32 n = s_nActiveShots;
    for (s32 i = 0; i < SHOT_EMITTER_COUNT && n > 0; ++i) {
        if (s_pShots[i].bActive != 0) {
            s_pShots[i].Update(fStep);
            --n;
        }
    }
    // Emitters that ended since the last frame still counted.
    s_nActiveShots -= n;
}

// Only sends the effects their current matrices; no position, life or timer advances, so calling
// it in addition to UpdateShotEmitters does not speed up a shot.
void FollowShotEffects()
{
    for (s32 i = 0; s_pShots != nullptr && i < SHOT_EMITTER_COUNT; ++i) {
        if (s_pShots[i].bActive != 0 && s_pShots[i].fLife > 0.0f) {
            s_pShots[i].UpdateEffect();
        }
    }
}

// Translates the attack table's rows into a ShotDef and an optional ShotBurstDef, then hands both
// to CreateShotEmitter. Both are locals, which works because Setup copies what it needs. Null cue
// references, conditions and burst are accepted and mean none.
void StartShot(CCharacter* pOwner, CAtkCtrl* pCtrl, const AtkShotRow& row, const AtkCueRefs* pRowCues,
               const AtkShotPattern& pattern, const Vector4& origin, const Vector4& direction,
               const f32* pafCondition, const AtkShotBurst* pBurst, const AtkCueRefs* pBurstCues, s32 nElement,
               f32 fPowerFactor, s32 nLastId, f32 fCritRate)
{
    ShotDef def{};
    def.nEffectId = row.nEffect;
    def.fLife = row.fLife;
    def.vPos = origin;
    def.vPos.w = 0.0f;
    Vector4 dir = direction;
    dir.w = 0.0f;
    // The length of the direction is the speed. A direction of (0, 0, 25) gives speed 25 and unit
    // vector (0, 0, 1), which Setup multiplies together again. A zero direction skips the division
    // and leaves a shot without speed of its own.
    def.fSpeed = Vec4Length3(dir);
    if (def.fSpeed > 0.0f) {
        Vec4Scale3(&def.vDir, dir, 1.0f / def.fSpeed);
    }
    def.bGravity = pattern.bGravity != 0 ? 1 : 0;
    def.bEndOnWall = pattern.bWallEnd != 0 ? 1 : 0;
    def.bCarryAttack = pattern.bCarries != 0 ? 1 : 0;
    ShotHitBlock& h = def.hit;
    h.nPower = row.nPower;
    h.fCritRate = fCritRate;
    h.nElement = nElement;
    h.nHits = row.nHits;
    h.fInterval = row.fInterval;
    h.bPersistent = row.bPersistent != 0 ? 1 : 0;
    h.bBreak9999 = row.bBreak9999 != 0 ? 1 : 0;
    h.bPowerAlt9999 = row.bPowerAlt9999 != 0 ? 1 : 0;
    h.nReaction = row.nReaction;
    h.bKnockHeading = row.bKnockHeading != 0 ? 1 : 0;
    h.vKnock = ShotEmitterVec3(row.afKnock);
    h.fKeep = row.fKeep;
    h.nWord = row.nWord;
    h.pCue = pRowCues != nullptr ? pRowCues->pCue : nullptr;
    h.pCueSet = pRowCues != nullptr ? pRowCues->pCueSet : nullptr;
    h.anHitEffect[0] = row.anHitEffect[0];
    h.anHitEffect[1] = row.anHitEffect[1];
    h.nShake = row.nVictimShake;
    h.fHitStopCode = row.fHitStopCode;
    for (s32 i = 0; i < ATK_CONDITION_COUNT; ++i) {
        h.afCondition[i] = pafCondition != nullptr ? pafCondition[i] : 0.0f;
    }
    def.vTurnDeg = ShotEmitterVec3(row.afHoming);
    def.fConeDeg = static_cast<f32>(row.nHomingCone);
    def.nHomingBonus = row.nHomingBonus;
    FillShape(&def.shape, pattern.nShape, pattern.fRadius, pattern.afSegStart, pattern.afSegEnd);
    def.nLastId = nLastId;

    ShotBurstDef burst{};
    if (pBurst != nullptr) {
        const AtkShotBurst& b = *pBurst;
        burst.nEffectId = b.nEffect;
        burst.nStartShake = b.nStartShake;
        burst.fLife = b.fLife;
        burst.nPower = b.nPower;
        // The burst takes the shot's own critical rate; its row supplies none.
        burst.fCritRate = fCritRate;
        burst.nHits = b.nHits;
        burst.fInterval = b.fInterval;
        burst.bBreak9999 = b.bBreak9999 != 0 ? 1 : 0;
        burst.bPowerAlt9999 = b.bPowerAlt9999 != 0 ? 1 : 0;
        burst.nReaction = b.nReaction;
        burst.bKnockHeading = b.bKnockHeading != 0 ? 1 : 0;
        burst.vKnock = ShotEmitterVec3(b.afKnock);
        burst.fKeep = b.fKeep;
        burst.nWord = b.nWord;
        burst.pCue = pBurstCues != nullptr ? pBurstCues->pCue : nullptr;
        burst.pCueSet = pBurstCues != nullptr ? pBurstCues->pCueSet : nullptr;
        burst.anHitEffect[0] = b.anHitEffect[0];
        burst.anHitEffect[1] = b.anHitEffect[1];
        burst.nVictimShake = b.nVictimShake;
        burst.fHitStopCode = b.fHitStopCode;
        FillShape(&burst.shape, b.nShape, b.fRadius, b.afSegStart, b.afSegEnd);
    }
    CreateShotEmitter(pOwner, pCtrl, def, pBurst != nullptr ? &burst : nullptr, fPowerFactor);
}

// Takes the first free record. The count goes up here, but the places that end a shot do not lower
// it; UpdateShotEmitters does that.
void CreateShotEmitter(CCharacter* pOwner, CAtkCtrl* pCtrl, const ShotDef& def, const ShotBurstDef* pBurst,
                       f32 fPowerFactor)
{
    for (s32 i = 0; s_pShots != nullptr && i < SHOT_EMITTER_COUNT; ++i) {
        if (s_pShots[i].bActive == 0) {
            s_pShots[i].Setup(pOwner, pCtrl, def, pBurst, fPowerFactor);
            ++s_nActiveShots;
            return;
        }
    }
    // All records in use: the shot is dropped.
}

// Offers the attack object that hit to the active shots; OnHit ignores it unless it is the shot's
// own current object.
void NotifyShotHit(CAtkObj* pAttack)
{
    s32 n = s_nActiveShots;
    for (s32 i = 0; s_pShots != nullptr && i < SHOT_EMITTER_COUNT && n > 0; ++i) {
        if (s_pShots[i].bActive != 0) {
            s_pShots[i].OnHit(pAttack);
            --n;
        }
    }
}

// Ends the character's shots at once, in flight or bursting, without starting a burst. The active
// count is left too high on purpose of the scan rule: it is corrected by the next
// UpdateShotEmitters.
void StopOwnerShots(const CCharacter* pChara)
{
    for (s32 i = 0; s_pShots != nullptr && i < SHOT_EMITTER_COUNT; ++i) {
        ShotEmitter& e = s_pShots[i];
        if (e.bActive == 0 || e.pOwnerChara != pChara) {
            continue;
        }
        if (e.hEffect >= 0) {
            EffectBankKill(e.hEffect, true);
        }
        e.hEffect = -1;
        e.EndAttack();
        e.bActive = 0;
    }
}

// ---- one emitter

void ShotEmitter::KillEffect()
{
    if (hEffect >= 0) {
        EffectBankKill(hEffect, true);
    }
    hEffect = -1;
}

// Marks the attack object dead if it is still alive and drops the pointer. The pointer must be
// cleared before a new spawn, and OnHit then no longer matches the old object.
void ShotEmitter::EndAttack()
{
    if (pAtk != nullptr && pAtk->IsAlive()) {
        pAtk->SetAlive(0);
    }
    pAtk = nullptr;
}

// Fills a pool record that may hold an earlier shot, so the counters, timer and pointers are reset
// as well. Position, rotation, life, hit data, shape and power scale must be in place before
// SpawnAttack, which reads them all.
void ShotEmitter::Setup(CCharacter* pOwner, CAtkCtrl* pCtrlIn, const ShotDef& def, const ShotBurstDef* pBurst,
                        f32 fPowerFactor)
{
    bActive = 1;
    nMode = SHOT_MODE_FLIGHT;
    nEffectId = def.nEffectId;
    bGravity = def.bGravity;
    bEndOnWall = def.bEndOnWall;
    bCarryAttack = def.bCarryAttack;
    nHitCount = 0;
    bHitReady = 0;
    fRespawnTimer = 0.0f;
    pOwnerChara = pOwner;
    pCtrl = pCtrlIn;
    pAtk = nullptr;
    vPos = def.vPos;
    vRot = DirectionToAngles(def.vDir);
    vScale = Vector4(1.0f, 1.0f, 1.0f, 1.0f);
    Vec4Scale3(&vVel, def.vDir, def.fSpeed);
    vVel.w = 0.0f;
    fLife = def.fLife;
    hit = def.hit;
    shape = def.shape;
    Vec4Scale3(&vTurnRate, def.vTurnDeg, kShotEmitterDegToRad);
    fConeAngle = def.fConeDeg * kShotEmitterDegToRad;
    nHomingBonus = def.nHomingBonus;
    nLastId = def.nLastId;
    fPowerScale = fPowerFactor;
    fStep = 0.0f;
    hEffect = PlayShotEffect(pOwnerChara, nEffectId, vPos, &vRot);
    if (bCarryAttack != 0) {
        SpawnAttack();
    }
    bHasBurst = pBurst != nullptr ? 1 : 0;
    burst = pBurst != nullptr ? *pBurst : ShotBurstDef{};
    // Applied after the effect and attack were started, so both begin at the unraised origin and
    // the first Update moves them to the flight position.
    if (bGravity != 0) {
        vPos.y += 20.0f;
        vVel.y -= 20.0f;
    }
}

void ShotEmitter::Update(f32 fStepIn)
{
    // Hit stop scales the step once here, so movement, steering, gravity, life and the respawn
    // timer all slow down together.
    fStep = GetHitStopScale(nullptr) * fStepIn;
    if (nMode == SHOT_MODE_FLIGHT) {
        UpdateFlight();
    } else if (nMode == SHOT_MODE_BURST) {
        UpdateBurst();
    } else {
        bActive = 0;
    }
}

// One flight step: steer, move, look after the attack object, then spend life. The object follows
// after the move so that it sits at the new position, and its sweep bounds are updated last from
// that placement.
void ShotEmitter::UpdateFlight()
{
    Steer();
    // True means the shot ended on a surface: it is now a burst or inactive. Going on would spend
    // the burst's life and treat its attack object as the flight's.
    if (Move()) {
        return;
    }
    if (bCarryAttack != 0) {
        bool bFollow = true;
        if (pAtk == nullptr) {
            // No object is held, because an earlier spawn failed or there was no controller. The
            // spawn is tried again once the controller has a free entry.
            if (pCtrl != nullptr && pCtrl->FindFree() >= 0) {
                SpawnAttack();
            }
        } else if (bHitReady != 0) {
            // The timer runs only after a hit has landed. When it reaches the interval the used
            // object is replaced by a fresh one for the next hit, and the remainder is kept: with
            // an interval of 10 and a timer of 10.5, 0.5 carries over.
            fRespawnTimer += fStep;
            if (fRespawnTimer >= hit.fInterval && nHitCount < hit.nHits) {
                fRespawnTimer -= hit.fInterval;
                EndAttack();
                bHitReady = 0;
                SpawnAttack();
                bFollow = pAtk != nullptr;
            }
        }
        if (bFollow && pAtk != nullptr) {
            pAtk->Relocate(vPos);
            pAtk->SetRotation(vRot);
            pAtk->UpdateSweepBounds();
        }
    }
    fLife -= fStep;
    if (fLife > 0.0f) {
        UpdateEffect();
        return;
    }
    // The flight's effect and attack go first, because StartBurst overwrites hEffect and pAtk with
    // the burst's own.
    KillEffect();
    EndAttack();
    if (bHasBurst != 0) {
        StartBurst(nullptr);
    } else {
        bActive = 0;
    }
}

// A burst stays where it is: it only renews its attack object at each interval after a hit, up to
// hit.nHits, and runs out its life.
void ShotEmitter::UpdateBurst()
{
    if (bHitReady != 0) {
        fRespawnTimer += fStep;
        if (fRespawnTimer >= hit.fInterval && nHitCount < hit.nHits) {
            fRespawnTimer -= hit.fInterval;
            EndAttack();
            SpawnAttack();
            bHitReady = 0;
        }
    }
    fLife -= fStep;
    if (fLife <= 0.0f) {
        // The burst's effect and object end by themselves.
        bActive = 0;
    }
}

// Turns the velocity towards the leader; vRot is not written here but follows from the velocity at
// the end of Move. A shot without turn rate, cone or owner flies straight, and so does one fired
// by the party.
void ShotEmitter::Steer()
{
    if (Vec4LengthSq3(vTurnRate) <= 0.00001f || fConeAngle <= 0.00001f || pOwnerChara == nullptr) {
        return;
    }
    const s32 nKind = pOwnerChara->GetKind();
    if (nKind == CAST_KIND_PARTY) {
        return;
    }
    CCharacter* pLeader = CharaStageLink().Get().GetLeaderCharacter();
    if (pLeader == nullptr) {
        return;
    }
    // An owner of kind 6 to 9 does not home on a leader of the same kind.
    if (nKind >= 6 && nKind <= 9 && pLeader->GetKind() == nKind) {
        return;
    }
    if (HomingScore(pLeader, true) <= 0) {
        return;
    }
    Vector4 aim = *pLeader->GetPosition();
    aim.y += pLeader->GetHalfHeight();
    const Vector4 wanted = DirectionToAngles(aim.Sub(vPos));
    // The turn rates are radians per unit of step, so the allowed turn shrinks with the step
    // during hit stop.
    const f32 dPitch = TurnStep(vRot.x, wanted.x, vTurnRate.x * fStep);
    const f32 dYaw = TurnStep(vRot.y, wanted.y, vTurnRate.y * fStep);
    Vector4 dir;
    Vec4Normalize3(&dir, vVel);
    Vector4 side;
    // Pitch turns about the horizontal axis at right angles to the heading, yaw about world up.
    // The side axis comes from the heading before either turn, so pitch must be applied before
    // yaw.
    CrossProduct(&side, Vector4(0.0f, 1.0f, 0.0f, 0.0f), dir);
    vVel = Rotate(vVel, side, dPitch);
    vVel = Rotate(vVel, Vector4(0.0f, 1.0f, 0.0f, 0.0f), dYaw);
}

// Zero means the target is outside the cone or out of reach; Steer turns only on a score above
// zero.
s32 ShotEmitter::HomingScore(CCharacter* pTarget, bool bLeader) const
{
    Vector4 aim = *pTarget->GetPosition();
    aim.y += pTarget->GetHalfHeight();
    const Vector4 toAim = aim.Sub(vPos);
    Vector4 a, b;
    Vec4Normalize3(&a, toAim);
    Vec4Normalize3(&b, vVel);
    // A measure taken from the cosine, not the true angle: 0 straight ahead, pi at a right angle,
    // 2 pi behind. A target 60 degrees off has cosine 0.5 and measures 90 degrees, so it just fits
    // a cone of 90.
    const f32 fAngle = kShotEmitterPi - kShotEmitterPi * Vec4Dot3(a, b);
    if (fAngle > fConeAngle) {
        return 0;
    }
    s32 nScore = static_cast<s32>(30.0f * fAngle / fConeAngle);
    // Squared reach: the distance flown in 30 units of step at the present speed, but at least
    // 800. Speed 20 gives 600 and is raised to 800; speed 40 gives 1200.
    f32 r2 = Vec4LengthSq3(vVel) * 30.0f * 30.0f;
    if (r2 < 640000.0f) {
        r2 = 640000.0f;
    }
    const f32 d2 = Vec4LengthSq3(toAim);
    if (d2 > r2) {
        return 0;
    }
    // Nearness adds up to 40 points, falling with the squared distance: at half the reach the
    // ratio is 0.25 and 30 points are added.
    nScore = static_cast<s32>(static_cast<f32>(nScore) + 40.0f - 40.0f * d2 / r2);
    if ((nHomingBonus == 1 && !bLeader) || (nHomingBonus == 2 && bLeader)) {
        nScore += 30;
    }
    return nScore;
}

// Returns true when the surface ended the flight, false when the shot flies on or bounces. A
// contact without a normal counts as free flight, since there is nothing to reflect from.
bool ShotEmitter::Move()
{
    const Vector4 target = vPos.Add(vVel.Scale(fStep));
    Vector4 hitPoint, normal;
    const u32 uFlags = SweepField(vPos, target, &hitPoint, &normal);
    if (uFlags == 0 || Vec3IsZero(normal)) {
        vPos = target;
        if (bGravity != 0) {
            // Gravity acts after the move, so it first shows in the next step, and a step that
            // bounces adds none.
            vVel.y -= 3.0f * fStep;
        }
    } else if (bEndOnWall != 0) {
        // bEndOnWall covers ground contacts too. The old attack and effect are ended before
        // StartBurst replaces their handles.
        EndAttack();
        KillEffect();
        // Tilts the burst's effect to the surface: a floor normal (y = 1) gives pitch 0, an
        // upright wall (y = 0) gives 90 degrees.
        const Vector4 rot(-normal.y * kShotEmitterPi * 0.5f + kShotEmitterPi * 0.5f, std::atan2(normal.x, normal.z), 0.0f, 0.0f);
        if (bHasBurst != 0) {
            StartBurst(&rot);
        } else {
            bActive = 0;
        }
        return true;
    } else {
        // The velocity reflected off the surface.
        Vector4 v = Rotate(vVel.Scale(-1.0f), normal, kShotEmitterPi);
        // Gravity shots lose speed on floor-like surfaces only. A velocity of (3, -4, 0) on a
        // level floor reflects to (3, 4, 0) and is damped to (2.4, 2.4, 0).
        if (bGravity != 0 && normal.y > 0.5f) {
            v = Vector4(0.8f * v.x, 0.6f * v.y, 0.8f * v.z, 0.0f);
        }
        vVel = v;
        // Starts a little along the new velocity, off the contact point, so the next sweep does
        // not begin on the surface itself.
        vPos = hitPoint.Add(v.Scale(0.001f));
    }
    vRot = DirectionToAngles(vVel);
    return false;
}

// Sweeps from start to end and reports the contact flags, point and normal. Without a contact the
// point is the end and the normal stays zero.
u32 ShotEmitter::SweepField(const Vector4& start, const Vector4& end, Vector4* pHit, Vector4* pNormal) const
{
    *pHit = end;
    *pNormal = Vector4();
    u32 uFlags = 0;
    CShotStageLinks& links = ShotStageLink().Get();
    if (CCharaWorldField* pFieldCtrl = links.WorldField()) {
        uFlags = links.MoveShot(pFieldCtrl, start, end, shape.fRadius, pHit);
        // A rising shot does not land, so a ground contact is ignored while it climbs; otherwise a
        // shot fired from near the floor could end or bounce at once.
        if ((uFlags & SHOT_FLAG_GROUND) != 0 && end.y > start.y) {
            uFlags &= ~SHOT_FLAG_GROUND;
        }
        if ((uFlags & SHOT_FLAG_WALL) != 0) {
            links.ProbeWall(pFieldCtrl, start, end, shape.fRadius, pNormal);
        }
        // Probed after the wall, so on a step that touches both the ground's normal can replace
        // the wall's.
        if ((uFlags & SHOT_FLAG_GROUND) != 0) {
            links.ProbeGround(pFieldCtrl, start, end, shape.fRadius, pNormal);
        }
        return uFlags;
    }
    // No field: a box stands in.
    if (pHit->x > SHOT_BOX_LIMIT) {
        pHit->x = SHOT_BOX_LIMIT;
        *pNormal = Vector4(-1.0f, 0.0f, 0.0f, 0.0f);
        uFlags |= SHOT_FLAG_WALL;
    } else if (pHit->x < -SHOT_BOX_LIMIT) {
        pHit->x = -SHOT_BOX_LIMIT;
        *pNormal = Vector4(1.0f, 0.0f, 0.0f, 0.0f);
        uFlags |= SHOT_FLAG_WALL;
    }
    if (pHit->z > SHOT_BOX_LIMIT) {
        pHit->z = SHOT_BOX_LIMIT;
        *pNormal = Vector4(0.0f, 0.0f, -1.0f, 0.0f);
        uFlags |= SHOT_FLAG_WALL;
    } else if (pHit->z < -SHOT_BOX_LIMIT) {
        pHit->z = -SHOT_BOX_LIMIT;
        *pNormal = Vector4(0.0f, 0.0f, 1.0f, 0.0f);
        uFlags |= SHOT_FLAG_WALL;
    }
    if (pHit->y <= 0.0f) {
        pHit->y = 0.0f;
        *pNormal = Vector4(0.0f, 1.0f, 0.0f, 0.0f);
        uFlags |= SHOT_FLAG_GROUND;
    }
    return uFlags;
}

// Builds an attack object from the shot's current hit data and shape, for flight and burst alike.
// The caller must have ended the previous object, because pAtk is overwritten. Without a
// controller pAtk stays null.
void ShotEmitter::SpawnAttack()
{
    CAtkSpawn s;
    const f32 fRowPower = static_cast<f32>(hit.nPower);
    // The row's power is in tenths: 150 with a factor of 1.2 gives 18.
    const f32 fPower = fRowPower * 0.1f * fPowerScale;
    s.fPower = fPower;
    s.fBreakDamage = hit.bBreak9999 != 0 ? 9999.0f : fPower;
    s.fPowerAlt = hit.bPowerAlt9999 != 0 ? 9999.0f : fPower;
    // Shapes 2 and 4 use the segment as a capsule; the others become a sphere at the shot's
    // position.
    if (shape.nShape == 2 || shape.nShape == 4) {
        s.nShape = SHAPE_CAPSULE;
        s.vLocalA = shape.vSegStart;
        s.vLocalB = shape.vSegEnd;
        s.vLocalA.w = 0.0f;
        s.vLocalB.w = 0.0f;
    } else {
        s.nShape = SHAPE_SPHERE;
    }
    s.fRadius = shape.fRadius;
    s.fHeight = shape.fRadius;
    s.nAtkKind = hit.nElement;
    s.nAttr1 = -1;
    s.nReaction = hit.nReaction;
    s.nAttr3 = 0;
    s.nHitMode = hit.bPersistent != 0 ? ATK_HIT_PERSISTENT : ATK_HIT_SINGLE_USE;
    s.nAtkFlags = (pOwnerChara != nullptr && pOwnerChara->Core().fTimeSinceReset > 210.0f) ? 1u : 0u;
    s.vPos = vPos;
    s.vRot = vRot;
    s.fCritRate = hit.fCritRate;
    s.vKnock = hit.vKnock;
    s.fKnockKeep = hit.fKeep;
    s.bKnockAlongHeading = hit.bKnockHeading;
    s.nWord0 = hit.nWord;
    s.anHitEffect[0] = hit.anHitEffect[0];
    s.anHitEffect[1] = hit.anHitEffect[1];
    s.pHitSe = hit.pCue;
    s.pHitSeSet = hit.pCueSet;
    for (s32 i = 0; i < ATK_CONDITION_COUNT; ++i) {
        s.afCondition[i] = hit.afCondition[i];
    }
    // The object gets only the life the shot has left, so a respawned one does not start with the
    // full life again.
    s.fLife = fLife;
    s.fOwnerShake = 0.0f;
    // Shake and hit stop are resolved from the unscaled row power, so the owner's power factor
    // does not change them.
    s.fShake = ResolveShakeStrength(hit.nShake, fRowPower);
    s.fHitStop = ResolveHitStopTime(hit.fHitStopCode, fRowPower);
    s.nHits = hit.nHits;
    s.nLastId = nLastId;
    s.nCondIndex = -1;
    s.pAction = nullptr;
    pAtk = nullptr;
    if (pCtrl != nullptr) {
        pCtrl->Spawn(s, &pAtk);
    }
}

// Counts the hit and decides whether the shot goes on. A single-use flight with three hits sets
// bHitReady on the first two, which starts the respawn timer, and ends on the third, bursting if
// it can.
void ShotEmitter::OnHit(CAtkObj* pAttack)
{
    if (pAttack == nullptr || pAttack != pAtk) {
        return;
    }
    // A persistent object can strike several victims; after the first, the others are not counted
    // until a respawn clears bHitReady.
    if (!(hit.bPersistent != 0 && bHitReady != 0)) {
        ++nHitCount;
    }
    if (nHitCount < hit.nHits || hit.bPersistent != 0 || nMode == SHOT_MODE_BURST) {
        bHitReady = 1;
        return;
    }
    // The last hit of a single-use flight.
    KillEffect();
    EndAttack();
    if (bHasBurst != 0) {
        StartBurst(nullptr);
    } else {
        bActive = 0;
    }
}

// Turns the record into its burst: the burst's values replace the flight's in hit, shape and life,
// so SpawnAttack serves both. Element, critical rate and conditions are not replaced and carry
// over from the flight. Callers end the flight's attack and effect first.
void ShotEmitter::StartBurst(const Vector4* pRot)
{
    if (bHasBurst == 0) {
        bActive = 0;
        return;
    }
    CShotStageLinks& links = ShotStageLink().Get();
    CCharaWorldCamera* pCameraMgr = links.WorldCamera();
    if (pCameraMgr != nullptr && pOwnerChara != nullptr) {
        const f32 fStrength = ResolveShakeStrength(burst.nStartShake, static_cast<f32>(burst.nPower));
        links.StartShake(pCameraMgr, fStrength, 8.0f, pOwnerChara->IsCameraPlayer());
    }
    hit.nPower = burst.nPower;
    hit.nHits = burst.nHits;
    hit.fInterval = burst.fInterval;
    hit.bBreak9999 = burst.bBreak9999;
    hit.bPowerAlt9999 = burst.bPowerAlt9999;
    hit.nReaction = burst.nReaction;
    hit.bKnockHeading = burst.bKnockHeading;
    hit.vKnock = burst.vKnock;
    hit.fKeep = burst.fKeep;
    hit.nWord = burst.nWord;
    hit.anHitEffect[0] = burst.anHitEffect[0];
    hit.anHitEffect[1] = burst.anHitEffect[1];
    hit.nShake = burst.nVictimShake;
    hit.fHitStopCode = burst.fHitStopCode;
    hit.bPersistent = 1;
    // Burst objects play no hit sound.
    hit.pCue = nullptr;
    hit.pCueSet = nullptr;
    shape = burst.shape;
    // Must be set before SpawnAttack, which gives the attack object this life.
    fLife = burst.fLife;
    hEffect = PlayShotEffect(pOwnerChara, burst.nEffectId, vPos, pRot);
    // A cue set takes precedence, with its entry 0 played; otherwise the single cue is used. With
    // neither, -1 remains and the burst starts silently.
    s32 nCue = -1;
    if (burst.pCueSet != nullptr) {
        nCue = GetCueSetEntry(burst.pCueSet, 0);
    } else if (burst.pCue != nullptr) {
        nCue = burst.pCue->nCueId;
    }
    if (nCue >= 0) {
        const Vector3 pos{vPos.x, vPos.y, vPos.z};
        RequestSe(nCue, 0, &pos, nullptr);
    }
    SpawnAttack();
    nMode = SHOT_MODE_BURST;
}

// Moves the running effect to the shot's position and heading. If the handle is no longer live,
// the effect is started again there and needs no matrix this time.
void ShotEmitter::UpdateEffect()
{
    CCharaEffectBank& bank = GetCharaEffectBank();
    if (!bank.IsHandleLive(hEffect)) {
        hEffect = PlayShotEffect(pOwnerChara, nEffectId, vPos, &vRot);
        return;
    }
    Matrix44 m;
    MakeRotationMatrix(&m, vRot.x, vRot.y, 0.0f);
    Mat44SetTranslation(&m, vPos);
    bank.SetMatrix(hEffect, m);
}
