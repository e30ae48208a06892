// What the effect bank needs of its owner casts, answered by the actor
// layer: a node's world matrix (CCast::GetNodeMatrix) and the owner's time
// scale under slow motion and hit-stop (GetHitStopScaleForEffects). The
// bank's owner handles are casts (CCast derives from CEffectOwner). The
// composition root registers this object with SetEffectCastLinks.
#pragma once

#include "effect/effect_links.h"

class CCastEffectLinks final : public CEffectCastLinks {
public:
    void GetNodeMatrix(CEffectOwner* pOwner, Matrix44* pOut, s32 iModelRow, s32 iNode) override;
    f32 GetCastTimeScale(CEffectOwner* pOwner) override;
};

// The one instance to register (lives for the whole program).
CCastEffectLinks* GetCastEffectLinks();
