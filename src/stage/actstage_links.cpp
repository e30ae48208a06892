#include "stage/actstage_links.h"

#include <bit>
#include <mutex>

#include "chara/ccharacter.h"
#include "chara/chara_field.h"
#include "stage/actstage.h"
#include "stage/actstage_world.h"
#include "stage/actui_damage.h"
#include "stage/cfieldctrl.h"
#include "stage/ctouchpolymgr.h"

namespace {

// Heights below this mean "no ground".
constexpr f32 kNoGround = -65536.0f;

// The character's field queries answered by one field controller.
class CStageFieldProbe final : public CCharaFieldProbe {
public:
    CFieldCtrl* pField = nullptr;

    bool HasHeightGrid() override { return pField->HasHeightGrid(); }
    f32 GetGridHeight(const Vector4& point, u32* pAttribute, bool bLock) override
    {
        return pField->GetGridHeight(point, pAttribute, bLock);
    }
    f32 GetGroundHeight(const Vector4& point, u32* pAttribute, const Vector4* pDirection, u8 uFlag,
                        u32* pFlags) override
    {
        return pField->GetGroundHeight(point, pAttribute, pDirection, uFlag, pFlags);
    }
    void TestMeshes(CharaFieldHit* pHit, const Vector4& start, const Vector4& end, const Vector4& reference,
                    s32 iKind, const CharaMoveQuery* pQuery, f32 fParam) override
    {
        CHitInfo hit;
        hit.Clear();
        const CTouchQuery q = ToTouch(pQuery);
        pField->TestFieldMesh(&hit, start, end, &reference, iKind, pQuery != nullptr ? &q : nullptr,
                              std::bit_cast<u32>(fParam));
        FromHit(hit, pHit);
    }
    void TestObjects(CharaFieldHit* pHit, const Vector4& start, const Vector4& end, const Vector4& reference,
                     s32 iKind, const CharaMoveQuery* pQuery, f32 fParam, const Vector4* pDirection,
                     u8 uFlag) override
    {
        CHitInfo hit;
        hit.Clear();
        const CTouchQuery q = ToTouch(pQuery);
        pField->TestObjectMesh(&hit, start, end, reference, iKind, pQuery != nullptr ? &q : nullptr,
                               std::bit_cast<u32>(fParam), pDirection, uFlag);
        FromHit(hit, pHit);
    }

private:
    static CTouchQuery ToTouch(const CharaMoveQuery* p)
    {
        CTouchQuery q;
        q.Clear();
        if (p != nullptr) {
            q.Set(p->vStart, p->vEnd, p->pCast, p->fRadius, p->bSlide, p->bCoarse, p->bUseHeight, p->fLift);
        }
        return q;
    }
    static void FromHit(const CHitInfo& hit, CharaFieldHit* pOut)
    {
        *pOut = CharaFieldHit{};
        pOut->bHit = hit.bHit;
        if (hit.bHit == 0) {
            return;
        }
        pOut->vContact = hit.vLocal;
        pOut->vStop = hit.vWorld;
        pOut->vNormal = hit.vNormal;
        pOut->fDistance = hit.fDistance;
        pOut->uAttribute = hit.pTriangle != nullptr ? hit.pTriangle->uFlags : 0;
    }
};

// One adapter per field controller; the party job and the enemy loop ask
// at the same time, so the table is guarded.
constexpr s32 kProbeSlots = 4;
CStageFieldProbe s_aProbes[kProbeSlots];
std::mutex s_probeLock;

CStageCharaLinks s_charaLinks;
CStageFlowLinks s_flowLinks;

}  // namespace

CCharacter* CStageCharaLinks::GetLeaderCharacter() { return StageWorld().GetLeader(); }

// Not landed: the party's gauge hold (CPartySlot).
void CStageCharaLinks::SetPartyGaugeHold() {}

// Not landed: the field's parts (CFieldCtrl part list of the geometry build).
s32 CStageCharaLinks::GetFieldPartCount(CFieldCtrl* /*pField*/) { return 0; }
CCast* CStageCharaLinks::GetFieldPart(CFieldCtrl* /*pField*/, s32 /*i*/) { return nullptr; }
// Not landed: CFieldCtrl's focus on a character (geometry build).
void CStageCharaLinks::StartFieldFocus(CFieldCtrl* /*pField*/, CCharacter* /*pChara*/) {}
void CStageCharaLinks::StopFieldFocus(CFieldCtrl* /*pField*/) {}

bool CStageCharaLinks::GetGroundPoint(CFieldCtrl* pField, const Vector4& p, Vector4* pOut)
{
    if (pField == nullptr || pOut == nullptr) {
        return false;
    }
    const f32 h = pField->GetGroundHeight(p, nullptr, nullptr, 0, nullptr);
    if (!(h > kNoGround)) {
        return false;
    }
    *pOut = Vector4(p.x, h, p.z, 1.0f);
    return true;
}

// Not landed: the party's stage hooks (Part of the party).
void CStageCharaLinks::SetPartyStageFlag(CCharacter* /*pChara*/) {}
void CStageCharaLinks::OnStageVsHook(CCharacter* /*pChara*/) {}
void CStageCharaLinks::OnLowHp(CCharacter* /*pChara*/, bool /*bPartyMember*/) {}
void CStageCharaLinks::AddBreakCount(s32 /*nCharaNo*/) {}

// The game data keeps no sub-mode word nor a quest damage rule yet: hits
// always hurt and every attack counts.
bool CStageCharaLinks::IsNoDamageMode() { return false; }
s32 CStageCharaLinks::GetQuestDamageRule() { return 0; }

// The kind byte picks the digit row (1: a critical hit); bit 8 carries the
// character's alive flag.
void CStageCharaLinks::ShowDamageNumber(const Vector4& pos, s32 nDamage, bool bCritical, CCharacter* pChara)
{
    const u32 uAlive = pChara != nullptr && !pChara->IsDead() ? ActUiCtrl::DAMAGE_ALIVE_BIT : 0u;
    ActUiCtrl::AddDamageNumber(pos, nDamage, (bCritical ? 1u : 0u) | uAlive, pChara);
}
// Not landed: the party's kill accumulators (CountPartyDefeat).
void CStageCharaLinks::CountPartyKill() {}
void CStageCharaLinks::AddPartyKillValue() {}

CCharaFieldProbe* CStageCharaLinks::GetFieldProbe(CFieldCtrl* pField)
{
    if (pField == nullptr) {
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(s_probeLock);
    CStageFieldProbe* pFree = nullptr;
    for (CStageFieldProbe& probe : s_aProbes) {
        if (probe.pField == pField) {
            return &probe;
        }
        if (probe.pField == nullptr && pFree == nullptr) {
            pFree = &probe;
        }
    }
    if (pFree == nullptr) {
        return nullptr;
    }
    pFree->pField = pField;
    return pFree;
}

TaskFunc CStageFlowLinks::GetActionStageTask() { return &ActStageTask; }
s32 CStageFlowLinks::GetStageResult() { return ::GetStageResult(); }
s32 CStageFlowLinks::GetTowerFloorReached() { return GetTowerRunFloor(); }

CStageCharaLinks* GetStageCharaLinks() { return &s_charaLinks; }
CStageFlowLinks* GetStageFlowLinks() { return &s_flowLinks; }
