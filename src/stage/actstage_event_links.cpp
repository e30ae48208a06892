#include "stage/actstage_event_links.h"

#include "chara/cbrainpad.h"
#include "chara/ccharacter.h"
#include "chara/cstoryplayable.h"
#include "chara/party.h"
#include "stage/actstage.h"
#include "stage/actstage_objects.h"
#include "stage/actui_ctrl.h"
#include "stage/actui_skill.h"

namespace {

class CActStageEventLinks final : public CEventStageLinks {
public:
    CCharacter* GetLeaderCharacter() override { return ::GetLeaderCharacter(); }
    bool IsPartyDown() override { return ::IsPartyDown(); }
    s32 GetPartySlotCount() override { return GetPartyMemberCount(); }
    CCharacter* GetPartyFormCharacter(s32 iSlot, s32 iForm) override
    {
        CPartySlot* pSlot = GetPartyMemberSlot(iSlot);
        return pSlot != nullptr && iForm >= 0 && iForm < 2 ? pSlot->m_apForm[iForm] : nullptr;
    }
    s32 GetPartyCounter() override { return ::GetPartyCounter(); }
    s32 GetComboHits() override { return ActUiCtrl::GetComboHits(); }
    s32 GetPadBrainMode() override { return ::GetPadBrainMode(); }
    void SetPadBrainMode(s32 iMode) override { ::SetPadBrainMode(iMode); }
    void CheckObjectEnd() override
    {
        if (CCharacter* pLeader = ::GetLeaderCharacter()) {
            StageObjectsCheckEnd(*pLeader->GetPosition(), &GetActStage().m_cEventCtrl);
        }
    }
    void CheckObjectAppear() override
    {
        if (CCharacter* pLeader = ::GetLeaderCharacter()) {
            StageObjectsCheckAppear(*pLeader->GetPosition(), &GetActStage().m_cEventCtrl);
        }
    }
    bool HasItemCtrl() override { return true; }
    void SpawnItem(s32 iKind, const Vector4& position) override
    {
        GetActStage().m_cItemCtrl.Spawn(iKind, position, 0, 0, 0, 0, nullptr, 1);
    }
    void AddMapPoint(s32 iType, const Vector4& position) override { ActUiCtrl::AddMapPoint(iType, position); }
    void EnterCutIn() override { ActUiCtrl::EnterCutIn(); }
    void EnterPlay() override { ActUiCtrl::EnterPlayFromEvent(); }
    void PlayCutIn(s32 iMotion, CTexture* pScreen) override { ActUiCtrl::PlayCutIn(iMotion, pScreen); }
    void StopCutIn() override { ActUiCtrl::StopCutIn(); }
};

CActStageEventLinks s_links;

}  // namespace

CEventStageLinks& GetActStageEventLinks() { return s_links; }
