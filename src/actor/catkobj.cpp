// CAtkObj: set-up from a spawn record, the world segment, the frame step and
// hit delivery.
#include "actor/catkobj.h"

#include <cstdio>

#include "actor/atk_cue.h"
#include "actor/catkctrl.h"
#include "actor/ccastctrl.h"
#include "platform/state_label.h"
#include "sound/se_slots.h"
#include "system/cvsync.h"
#include "system/matrix.h"

// Cue id for a ground material, or -1 when the set is null, the material is out of range or the
// set has no cue for it.
s32 GetCueSetEntry(const CAtkCueSet* pSet, s32 iMaterial)
{
    if (pSet == nullptr || iMaterial < 0 || iMaterial >= GROUND_MATERIAL_COUNT) {
        return -1;
    }
    const CAtkCue* pCue = pSet->apCue[iMaterial];
    return pCue != nullptr ? pCue->nCueId : -1;
}

// Clears the attack's own fields only, not those of CCast. The condition key becomes 0 here, not
// the -1 that stands for none in a spawn record, so it has meaning only after Setup.
void CAtkObj::ZeroAtk()
{
    m_nAtkKind = m_nAttr1 = m_nReaction = m_nAttr3 = m_nHitMode = 0;
    m_nAtkFlags = 0;
    m_fPower = m_fCritRate = m_fBreakDamage = m_fPowerAlt = 0.0f;
    for (f32& f : m_afCondition) {
        f = 0.0f;
    }
    m_vKnock = Vector4();
    m_fKnockKeep = 0.0f;
    m_bKnockAlongHeading = 0;
    m_nWord0 = 0;
    m_fLife = m_fOwnerShake = m_fShake = m_fHitStop = 0.0f;
    m_nHitsLeft = 0;
    m_pHitSe = nullptr;
    m_pHitSeSet = nullptr;
    m_anHitEffect[0] = m_anHitEffect[1] = 0;
    m_nAttackId = 0;
    m_bAlive = 0;
    m_nLastId = 0;
    m_nCondIndex = 0;
    m_pOwner = nullptr;
    m_pOwnerChara = nullptr;
    m_pAction = nullptr;
    m_pCtrl = nullptr;
    m_vLocalA = m_vLocalB = m_vWorldA = m_vWorldB = Vector4();
}

void CAtkObj::Reset()
{
    CCast::Reset();
    ZeroAtk();
    // Set after the base reset so that the attack kind is what remains.
    SetKind(CAST_KIND_ATTACK);
}

void CAtkObj::Release()
{
    CCast::Release();
    ZeroAtk();
}

// Fills a pool object from the record and makes it alive. Owner, controller and attack id are not
// in the record; CAtkCtrl::Spawn sets them right afterwards. The cue and action pointers are kept
// as pointers, so what they point to must outlive the attack.
void CAtkObj::Setup(const CAtkSpawn& spawn)
{
    // Radius, height and shape first: SetPosition derives the capsule
    // centres from them.
    SetRotation(spawn.vRot);
    SetRadius(spawn.fRadius);
    SetSectorWidth(spawn.fSectorWidth);
    SetHeight(spawn.fHeight);
    SetShape(spawn.nShape);
    Vector4 pos = spawn.vPos;
    SetPosition(pos);

    m_nAtkKind = spawn.nAtkKind;
    m_nAttr1 = spawn.nAttr1;
    m_nReaction = spawn.nReaction;
    m_nAttr3 = spawn.nAttr3;
    m_nHitMode = spawn.nHitMode;
    m_nAtkFlags = spawn.nAtkFlags;
    m_fPower = spawn.fPower;
    m_fCritRate = spawn.fCritRate;
    m_fBreakDamage = spawn.fBreakDamage;
    m_fPowerAlt = spawn.fPowerAlt;
    for (s32 i = 0; i < ATK_CONDITION_COUNT; ++i) {
        m_afCondition[i] = spawn.afCondition[i];
    }
    m_vKnock = spawn.vKnock;
    m_fKnockKeep = spawn.fKnockKeep;
    m_bKnockAlongHeading = spawn.bKnockAlongHeading;
    m_nWord0 = spawn.nWord0;
    m_fLife = spawn.fLife;
    m_fOwnerShake = spawn.fOwnerShake;
    m_fShake = spawn.fShake;
    m_fHitStop = spawn.fHitStop;
    // A budget of 0 makes an attack that can never land, in either hit mode, because DeliverHit
    // turns it away first.
    m_nHitsLeft = static_cast<u32>(spawn.nHits);
    m_pHitSe = spawn.pHitSe;
    m_pHitSeSet = spawn.pHitSeSet;
    m_anHitEffect[0] = spawn.anHitEffect[0];
    m_anHitEffect[1] = spawn.anHitEffect[1];
    m_nLastId = spawn.nLastId;
    m_nCondIndex = spawn.nCondIndex;
    m_pAction = spawn.pAction;
    m_vLocalA = spawn.vLocalA;
    m_vLocalB = spawn.vLocalB;
    m_bAlive = 1;
}

// Rotates the local segment ends, then adds the position. With no rotation, a local end (0, 0, 1)
// at position (10, 0, 5) becomes (10, 0, 6). Other shapes leave the world ends as they were.
void CAtkObj::DeriveSegment()
{
    if (GetShape() != SHAPE_CAPSULE) {
        return;
    }
    Matrix44 rotation;
    MakeRotationMatrixFromVec(&rotation, m_vRotation);
    Vector4 a = m_vLocalA;
    Vector4 b = m_vLocalB;
    a.w = b.w = 0.0f;
    Mat44TransformNormal(&m_vWorldA, a, rotation);
    Mat44TransformNormal(&m_vWorldB, b, rotation);
    m_vWorldA.AddAssign(m_vPosition);
    m_vWorldB.AddAssign(m_vPosition);
    // Cleared again because the position's w may have been added in.
    m_vWorldA.w = m_vWorldB.w = 0.0f;
}

void CAtkObj::Calc()
{
    CCast::Calc();
    UpdateSweepBounds();
    DeriveSegment();
    SaveTransform();
}

// Moves the attack between Calc calls; the sweep bounds and the saved transform are not refreshed
// here.
void CAtkObj::Relocate(const Vector4& position)
{
    SetPosition(position);
    DeriveSegment();
}

void CAtkObj::Update(f32 fStep)
{
    (void)fStep;
    if (m_bAlive == 0) {
        return;
    }
    // Life is tested before it is reduced, so a life of 2 at a step of 1 registers at 2, 1 and 0,
    // and the fourth Update ends it.
    if (m_fLife < 0.0f) {
        m_bAlive = 0;
        return;
    }
    UpdateSweepBounds();
    if (CCastCtrl* pList = GetCastCtrl(0)) {
        pList->AppendAttack(this);
    }
    // Life runs down even when there is no cast list to register in.
    m_fLife -= GetScaledFrameStep();
}

s32 CAtkObj::DeliverHit(CCast* pVictim)
{
    if (m_nHitsLeft == 0 || pVictim == nullptr) {
        return 0;
    }
    // A refused hit costs nothing: no combo hit, no budget, no sound and no callback.
    if (!pVictim->ReceiveHit(this)) {
        return 0;
    }
    CCastCharaPart* pVictimChara = ToCharaPart(pVictim);
    if (m_pCtrl != nullptr) {
        m_pCtrl->AddComboHits(1);
    }
    // With a budget of 3, the third accepted hit ends the attack; further contacts in the same
    // frame then stop at the budget test above. Other modes never reduce the budget, so their life
    // or a Clear ends them.
    if (m_nHitMode == ATK_HIT_SINGLE_USE) {
        --m_nHitsLeft;
        if (m_nHitsLeft == 0) {
            m_bAlive = 0;
        }
    }
    const s32 iCue = GetHitSe();
    if (iCue >= 0) {
        Vector3 pos;
        pos.CopyFrom(m_vPosition);
        RequestSe(iCue, 0, &pos, nullptr);
    }
    // One line a landed hit, so a person can line the fight up with its sound.
    char szLine[32];
    // The longest text, with an 11-character number, takes 20 bytes with its terminator. The line
    // is written even when the cue is -1 and no sound is requested.
    std::snprintf(szLine, sizeof(szLine), "hit cue %d", static_cast<int>(iCue));
    plat::LogStateEvent(szLine);
    // Comes last, so the callback sees the budget already spent and IsAlive false after a final
    // single-use hit.
    if (m_pCtrl != nullptr) {
        m_pCtrl->OnHit(pVictimChara, this);
    }
    return 1;
}

s32 CAtkObj::GetHitSe() const
{
    // A cue set takes precedence outright: if its entry gives -1, the hit is silent and the fixed
    // cue is not tried.
    if (m_pHitSeSet != nullptr) {
        // Ground material 0: no ground is probed under an attack.
        return GetCueSetEntry(m_pHitSeSet, 0);
    }
    if (m_pHitSe != nullptr) {
        return m_pHitSe->nCueId;
    }
    return -1;
}

// Separate from DeliverHit, which counts the hit but adds no damage itself. Without a controller
// the amount is dropped.
void CAtkObj::AddDamage(f32 fAmount)
{
    if (m_pCtrl != nullptr) {
        m_pCtrl->AddDamage(fAmount);
    }
}
