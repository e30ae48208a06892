/*
 * Keeps one file-local link that SetEffectCastLinks sets and EffectCast reads; the default
 * GetNodeMatrix ignores owner, row and node.
 */
#include "effect_links.h"

#include "system/matrix.h"

namespace {

CLink<CEffectCastLinks> s_cast("EffectCast");

}  // namespace

void CEffectCastLinks::GetNodeMatrix(CEffectOwner*, Matrix44* pOut, s32, s32)
{
    pOut->InitIdentity();
}

void SetEffectCastLinks(CEffectCastLinks* pLinks)
{
    s_cast.Set(pLinks);
}

CEffectCastLinks& EffectCast()
{
    return s_cast.Get();
}
