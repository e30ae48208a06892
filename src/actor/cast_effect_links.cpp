#include "actor/cast_effect_links.h"

#include "actor/ccast.h"
#include "actor/hitstop.h"

namespace {

CCastEffectLinks s_links;

}  // namespace

void CCastEffectLinks::GetNodeMatrix(CCast* pOwner, Matrix44* pOut, s32 iModelRow, s32 iNode)
{
    if (pOwner == nullptr) {
        CEffectCastLinks::GetNodeMatrix(pOwner, pOut, iModelRow, iNode);
        return;
    }
    pOwner->GetNodeMatrix(pOut, iModelRow, iNode);
}

f32 CCastEffectLinks::GetCastTimeScale(CCast* pOwner) { return GetHitStopScaleForEffects(pOwner); }

CCastEffectLinks* GetCastEffectLinks() { return &s_links; }
