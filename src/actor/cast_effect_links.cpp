/*
 * Answers the effect bank's queries about an owner by treating its CEffectOwner handle as a CCast
 * and forwarding the call; one static object, handed out by GetCastEffectLinks, holds no state.
 */
#include "actor/cast_effect_links.h"

#include "actor/ccast.h"
#include "actor/hitstop.h"

namespace {

CCastEffectLinks s_castEffectLinks;

}  // namespace

void CCastEffectLinks::GetNodeMatrix(CEffectOwner* pOwner, Matrix44* pOut, s32 iModelRow, s32 iNode)
{
    // Without an owner there is no cast to ask, so the base class answers.
    if (pOwner == nullptr) {
        CEffectCastLinks::GetNodeMatrix(pOwner, pOut, iModelRow, iNode);
        return;
    }
    static_cast<CCast*>(pOwner)->GetNodeMatrix(pOut, iModelRow, iNode);
}

f32 CCastEffectLinks::GetCastTimeScale(CEffectOwner* pOwner)
{
    return GetHitStopScaleForEffects(static_cast<CCast*>(pOwner));
}

CCastEffectLinks* GetCastEffectLinks() { return &s_castEffectLinks; }
