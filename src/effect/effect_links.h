// What the effect bank needs of the scene objects above it: the world
// matrix of a node of an owner's model row, and an owner's time scale.
// An upward link (base/link.h): the composition root registers the actor
// layer's object; until then the defaults answer (identity, scale 1).
#pragma once

#include "base/link.h"
#include "base/types.h"

struct Matrix44;

// The owner of a play as the effect bank holds it: a handle it keeps and
// hands back to the link below, never looking inside. The actor layer's
// cast derives from it, and the actor's link object turns a handle back
// into its cast.
class CEffectOwner {};

class CEffectCastLinks {
public:
    virtual ~CEffectCastLinks() = default;
    // The owner's node matrix; the default is the identity.
    virtual void GetNodeMatrix(CEffectOwner* pOwner, Matrix44* pOut, s32 iModelRow, s32 iNode);
    // GetCastTimeScale of the owner (null counts as an ordinary object).
    virtual f32 GetCastTimeScale(CEffectOwner* /*pOwner*/) { return 1.0f; }
};

void SetEffectCastLinks(CEffectCastLinks* pLinks);
CEffectCastLinks& EffectCast();
