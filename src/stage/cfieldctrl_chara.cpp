/*
 * Lets character code ask the stage field for heights and sweeps in its own types. Both sweeps
 * share RunSweep, which converts the query, calls the field and converts the hit back; without a
 * field, the answers fall back to a miss or to no ground.
 */
#include "stage/cfieldctrl_chara.h"

#include <bit>
#include <cfloat>

#include "stage/cfieldctrl.h"

namespace {

CTouchQuery ToTouchQuery(const CharaMoveQuery& q)
{
    CTouchQuery t;
    t.Clear();
    t.Set(q.vStart, q.vEnd, q.pCast, q.fRadius, q.bSlide, q.bCoarse, q.bUseHeight, q.fLift);
    return t;
}

void ToCharaHit(const CHitInfo& hit, CharaFieldHit* pOut)
{
    pOut->bHit = hit.bHit;
    // A miss writes bHit alone; the other members keep what the caller left in them.
    if (hit.bHit == 0) {
        return;
    }
    pOut->vContact = hit.vLocal;
    pOut->vStop = hit.vWorld;
    pOut->vNormal = hit.vNormal;
    pOut->fDistance = hit.fDistance;
    pOut->uAttribute = hit.pTriangle != nullptr ? hit.pTriangle->uFlags : 0u;
}

}  // namespace

bool CFieldCharaProbe::HasHeightGrid() { return m_pField != nullptr && m_pField->HasHeightGrid(); }

f32 CFieldCharaProbe::GetGridHeight(const Vector4& point, u32* pAttribute, bool bLock)
{
    // Without a field, pAttribute is left untouched.
    return m_pField != nullptr ? m_pField->GetGridHeight(point, pAttribute, bLock) : -FLT_MAX;
}

f32 CFieldCharaProbe::GetGroundHeight(const Vector4& point, u32* pAttribute, const Vector4* pDirection, u8 uFlag,
                                      u32* pFlags)
{
    return m_pField != nullptr ? m_pField->GetGroundHeight(point, pAttribute, pDirection, uFlag, pFlags)
                               : -FLT_MAX;
}

template <class Sweep>
void CFieldCharaProbe::RunSweep(CharaFieldHit* pHit, const CharaMoveQuery* pQuery, Sweep sweep)
{
    if (pHit == nullptr) {
        return;
    }
    // Cleared before the field test, so a missing field reads as a miss. The sweeps use m_pField
    // unchecked and rely on that test.
    pHit->bHit = 0;
    if (m_pField == nullptr) {
        return;
    }
    CHitInfo hit;
    hit.Clear();
    const CTouchQuery query = pQuery != nullptr ? ToTouchQuery(*pQuery) : CTouchQuery{};
    // A null query is passed on as null, not as an empty query.
    sweep(&hit, pQuery != nullptr ? &query : nullptr);
    ToCharaHit(hit, pHit);
}

void CFieldCharaProbe::TestMeshes(CharaFieldHit* pHit, const Vector4& start, const Vector4& end,
                                  const Vector4& reference, s32 iKind, const CharaMoveQuery* pQuery, f32 fParam)
{
    RunSweep(pHit, pQuery, [&](CHitInfo* pOut, const CTouchQuery* pTouch) {
        // fParam carries the wall mask as raw bits: 1.0f arrives as 0x3F800000, whereas a numeric
        // conversion would give 1.
        m_pField->TestFieldMesh(pOut, start, end, &reference, iKind, pTouch, std::bit_cast<u32>(fParam));
    });
}

void CFieldCharaProbe::TestObjects(CharaFieldHit* pHit, const Vector4& start, const Vector4& end,
                                   const Vector4& reference, s32 iKind, const CharaMoveQuery* pQuery, f32 fParam,
                                   const Vector4* pDirection, u8 uFlag)
{
    RunSweep(pHit, pQuery, [&](CHitInfo* pOut, const CTouchQuery* pTouch) {
        m_pField->TestObjectMesh(pOut, start, end, reference, iKind, pTouch, std::bit_cast<u32>(fParam),
                                 pDirection, uFlag);
    });
}
