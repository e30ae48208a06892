// CDamageCtrl: the repeated-hit memory's records and their pruning.
#include "actor/cdamagectrl.h"

#include "actor/catkobj.h"
#include "system/cvsync.h"

namespace {

// Records are attack objects; anything else is dropped by the update.
CAtkObj* AsAttack(CCast* p)
{
    return (p != nullptr && p->GetKind() == CAST_KIND_ATTACK) ? static_cast<CAtkObj*>(p) : nullptr;
}

}  // namespace

void CDamageCtrl::ZeroSides()
{
    for (f32& f : m_afSideTime) {
        f = 0.0f;
    }
}

void CDamageCtrl::Init(s32 nCapacity, CCast** pArray, s32 nIgnored)
{
    // A reset without a Release in between gives back the array it held.
    Release();
    CCasts::Init(nCapacity, pArray, nIgnored);
    ZeroSides();
}

void CDamageCtrl::Release()
{
    // Records are not touched: their attack objects may be gone already.
    CCasts::Release();
    ZeroSides();
}

void CDamageCtrl::Clear()
{
    ZeroSides();
    ClearAll();
}

void CDamageCtrl::Update()
{
    CCasts::CalcAll();
    const f32 fStep = GetScaledFrameStep();
    for (f32& f : m_afSideTime) {
        if (f > 0.0f) {
            f -= fStep;
            if (f < 0.0f) {
                f = 0.0f;
            }
        }
    }
    for (s32 i = 0; i < GetCapacity(); ++i) {
        CCast* p = Get(i);
        if (p == nullptr) {
            continue;
        }
        const CAtkObj* pAttack = AsAttack(p);
        bool bKeep = false;
        if (pAttack != nullptr && pAttack->GetHitMode() == ATK_HIT_PERSISTENT) {
            bKeep = !(pAttack->GetLife() < 0.0f) && pAttack->IsAlive();
        } else if (pAttack != nullptr) {
            const CCast* pOwner = pAttack->GetOwner();
            bKeep = pOwner != nullptr && pOwner->GetKind() == CAST_KIND_PARTY &&
                    GetSideTime(pOwner->GetListIndex()) > 0.0f;
        }
        if (!bKeep) {
            RemoveAt(i);
        }
    }
}

bool CDamageCtrl::HasHitFrom(const CAtkObj* pAttack) const
{
    if (pAttack == nullptr) {
        return false;
    }
    for (s32 i = 0; i < GetCapacity(); ++i) {
        const CAtkObj* p = AsAttack(Get(i));
        if (p != nullptr && p->GetAttackId() == pAttack->GetAttackId()) {
            return true;
        }
    }
    return false;
}

f32 CDamageCtrl::GetSideTime(s32 iSide) const
{
    return (iSide >= 0 && iSide < DAMAGE_SIDE_COUNT) ? m_afSideTime[iSide] : 0.0f;
}
