#include "stage/actstage_links.h"

#include <mutex>

#include "chara/ccharacter.h"
#include "chara/chara_field.h"
#include "chara/party.h"
#include "data/game_data.h"
#include "data/game_state.h"
#include "data/quest_table.h"
#include "stage/actui_damage.h"
#include "stage/cfieldctrl_chara.h"
#include "stage/actstage.h"
#include "stage/actstage_world.h"
#include "stage/actui_damage.h"
#include "stage/cfieldctrl.h"

namespace {

// Heights below this mean "no ground".
constexpr f32 kNoGround = -65536.0f;

// One adapter per field controller; the party job and the enemy loop ask
// at the same time, so the table is guarded.
constexpr s32 kProbeSlots = 4;
CFieldCharaProbe s_aProbes[kProbeSlots];
std::mutex s_probeLock;

CStageCharaLinks s_charaLinks;

}  // namespace

CCharacter* CStageCharaLinks::GetLeaderCharacter() { return StageWorld().GetLeader(); }

// No gauge bonus for the party this frame.
void CStageCharaLinks::SetPartyGaugeHold() { BlockGaugeBonus(); }

s32 CStageCharaLinks::GetFieldPartCount(CCharaWorldField* pWorld)
{
    return pWorld != nullptr ? FieldCtrlOf(pWorld)->GetPartCount() : 0;
}
CCast* CStageCharaLinks::GetFieldPart(CCharaWorldField* pWorld, s32 i)
{
    CFieldCtrl* pField = FieldCtrlOf(pWorld);
    return pField != nullptr ? pField->GetPart(i) : nullptr;
}
// A special move hides the scenery behind its backdrop.
void CStageCharaLinks::StartFieldFocus(CCharaWorldField* pWorld, CCharacter* pChara)
{
    CFieldCtrl* pField = FieldCtrlOf(pWorld);
    if (pField != nullptr) {
        pField->StartBackdrop(pChara);
    }
}
void CStageCharaLinks::StopFieldFocus(CCharaWorldField* pWorld)
{
    CFieldCtrl* pField = FieldCtrlOf(pWorld);
    if (pField != nullptr) {
        pField->EndBackdrop();
    }
}

bool CStageCharaLinks::GetGroundPoint(CCharaWorldField* pWorld, const Vector4& p, Vector4* pOut)
{
    CFieldCtrl* pField = FieldCtrlOf(pWorld);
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

void CStageCharaLinks::SetPartyStageFlag(CCharacter* /*pChara*/) { MarkPartyStageChanged(); }
// The party's reactions to a refused break and to low hit points have no
// content yet: nothing happens.
void CStageCharaLinks::OnStageVsHook(CCharacter* /*pChara*/) {}
void CStageCharaLinks::OnLowHp(CCharacter* /*pChara*/, bool /*bPartyMember*/) {}
// Story play counts each costume break in the character's record.
void CStageCharaLinks::AddBreakCount(s32 nCharaNo)
{
    if (GetGameMode() != GAME_MODE_STORY) {
        return;
    }
    if (CharaRecord* pRecord = GetCharaData(nCharaNo)) {
        ++pRecord->iPlayCounter;
    }
}

// No game mode word of 4 with a sub-mode exists: hits always take hit points.
bool CStageCharaLinks::IsNoDamageMode() { return false; }
// The current quest's stage-rule word: 1..3 limit which attacks hurt.
s32 CStageCharaLinks::GetQuestDamageRule() { return GetQuestStageKind(-1); }

// The kind byte picks the digit row (1: a critical hit); bit 8 carries the
// character's alive flag.
void CStageCharaLinks::ShowDamageNumber(const Vector4& pos, s32 nDamage, bool bCritical, CCharacter* pChara)
{
    const u32 uAlive = pChara != nullptr && !pChara->IsDead() ? ActUiCtrl::DAMAGE_ALIVE_BIT : 0u;
    ActUiCtrl::AddDamageNumber(pos, nDamage, (bCritical ? 1u : 0u) | uAlive, pChara);
}
void CStageCharaLinks::CountPartyKill() { CountPartyDefeat(); }
void CStageCharaLinks::AddPartyKillValue() { AddPartyGauge(); }

CCharaFieldProbe* CStageCharaLinks::GetFieldProbe(CCharaWorldField* pWorld)
{
    CFieldCtrl* pField = FieldCtrlOf(pWorld);
    if (pField == nullptr) {
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(s_probeLock);
    CFieldCharaProbe* pFree = nullptr;
    for (CFieldCharaProbe& probe : s_aProbes) {
        if (probe.GetField() == pField) {
            return &probe;
        }
        if (probe.GetField() == nullptr && pFree == nullptr) {
            pFree = &probe;
        }
    }
    if (pFree == nullptr) {
        return nullptr;
    }
    pFree->SetField(pField);
    return pFree;
}


CStageCharaLinks* GetStageCharaLinks() { return &s_charaLinks; }
