/*
 * Lets event sequences and clauses read and steer the running stage without knowing its members.
 * Queries and commands are passed to the party, the enemy manager, the scene and item controllers
 * or the display. The position checks also hand down the stage's own event controller next to the
 * point. Calls on a character in a sequence do nothing when the character, or the part of it they
 * need, is not there.
 */
#include "stage/actstage_event_links.h"

#include "chara/cbrainpad.h"
#include "chara/cplayable.h"
#include "chara/chara_facial.h"
#include "chara/ccharacter.h"
#include "chara/cstoryplayable.h"
#include "chara/party.h"
#include "data/chara_resource.h"
#include "data/game_state.h"
#include "stage/actstage.h"
#include "stage/actstage_objects.h"
#include "stage/actstage_world.h"
#include "stage/actui_ctrl.h"
#include "stage/actui_pieces.h"
#include "stage/actui_skill.h"

namespace {

// Has no fields: stage state is fetched through GetActStage() at the moment of each call, so
// nothing here needs a reset between stages.
class CActStageEventLinks final : public CEventStageLinks {
public:
    // As on the enemy side, the leading :: is needed wherever a method shares its target's name;
    // without it the method would call itself.
    CCharacter* GetLeaderCharacter() override { return ::GetLeaderCharacter(); }
    bool IsPartyDown() override { return ::IsPartyDown(); }
    s32 GetPartySlotCount() override { return GetPartyMemberCount(); }
    CCharacter* GetPartyFormCharacter(s32 iSlot, s32 iForm) override
    {
        CPartySlot* pSlot = GetPartyMemberSlot(iSlot);
        // A slot has two forms, so iForm 0 and 1 are read and -1 or 2 gives null instead of
        // reaching outside the array. The slot is tested first because the array lies in it.
        return pSlot != nullptr && iForm >= 0 && iForm < 2 ? pSlot->m_apForm[iForm] : nullptr;
    }
    s32 GetPartyCounter() override { return ::GetPartyCounter(); }
    s32 GetComboHits() override { return ActUiCtrl::GetComboHits(); }
    s32 GetPadBrainMode() override { return ::GetPadBrainMode(); }
    void SetPadBrainMode(s32 iMode) override { ::SetPadBrainMode(iMode); }
    s32 GetDefeatedCount() override { return GetActStage().m_cEnemyMgr.GetDefeatCount(); }
    s32 CountLivingEnemies() override { return GetActStage().m_cEnemyMgr.CountLiving(); }
    void HoldEnemyScene(s32 iScene) override { GetActStage().m_cEnemyMgr.HoldScene(iScene); }
    // The caller learns only whether there is an engaged enemy, not which one.
    bool HasEngagedEnemy() override { return GetActStage().m_cEnemyMgr.GetEngagedEnemy() != nullptr; }
    // An enemy of the key for a sequence: level 1, no scene, at the origin.
    CCharacter* SpawnEventEnemy(u32 uKey) override
    {
        CEnemySpawn req;
        req.uKey = uKey;
        req.nLevel = 1;
        // The w of 1 marks a point, and the scale of 1 on each axis keeps the enemy's size. The
        // caller has no say in the placement, so a sequence that wants the enemy elsewhere must
        // move it afterwards.
        req.vPosition = Vector4(0.0f, 0.0f, 0.0f, 1.0f);
        req.vRotation = Vector4(0.0f, 0.0f, 0.0f, 0.0f);
        req.vScale = Vector4(1.0f, 1.0f, 1.0f, 1.0f);
        // The resource is looked up by the same key that names the enemy, so the two in the
        // request belong together.
        req.pResource = FindCharaResource(uKey);
        return GetActStage().m_cEnemyMgr.Spawn(&req);
    }
    void StopAllEnemies() override { GetActStage().m_cEnemyMgr.StopAll(); }
    bool IsSceneKeyCleared(u32 uKey) override { return GetActStage().m_cSceneCtrl.IsKeyCleared(uKey); }
    bool IsSceneGroupCleared(s32 iGroup) override { return GetActStage().m_cSceneCtrl.IsGroupCleared(iGroup); }
    bool IsSceneKeyAlive(u32 uKey) override { return GetActStage().m_cSceneCtrl.IsKeyAlive(uKey); }
    bool IsSceneGroupAlive(s32 iGroup) override { return GetActStage().m_cSceneCtrl.IsGroupAlive(iGroup); }
    bool AreAllScenesCleared() override { return GetActStage().m_cSceneCtrl.AreAllCleared(); }
    s32 GetSceneCount() override { return GetActStage().m_cSceneCtrl.GetCount(); }
    // Here the caller's event controller is used, while the start and end checks below take the
    // one inside the stage.
    void UpdateScenes(CEventCtrl* pEvents) override { GetActStage().m_cSceneCtrl.Update(pEvents); }
    void CheckSceneEnd(const Vector4* pPoint) override
    {
        // The point is passed on by reference, so a null one skips the check altogether.
        if (pPoint != nullptr) {
            GetActStage().m_cSceneCtrl.CheckEnd(*pPoint, &GetActStage().m_cEventCtrl);
        }
    }
    s32 CheckSceneStart(const Vector4* pPoint) override
    {
        if (pPoint != nullptr) {
            GetActStage().m_cSceneCtrl.CheckStart(*pPoint, &GetActStage().m_cEventCtrl);
        }
        return 0;
    }
    void CheckObjectEnd() override
    {
        // Unlike the scene checks, the object checks take no point from the caller but use the
        // leader's position at this moment. Without a leader nothing is checked in this call.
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
    // The item controller is a member held by value in the stage object, so there is one whenever
    // the stage object exists.
    bool HasItemCtrl() override { return true; }
    void SpawnItem(s32 iKind, const Vector4& position) override
    {
        // The 0 after the position is where the enemy side passes its no-expiry flag, so an item
        // from an event is never marked as lasting.
        GetActStage().m_cItemCtrl.Spawn(iKind, position, 0, 0, 0, 0, nullptr, 1);
    }
    void AddMapPoint(s32 iType, const Vector4& position) override { ActUiCtrl::AddMapPoint(iType, position); }
    void SetMissionIndex(s32 iIndex) override { ActUiCtrl::SetMission(iIndex); }
    void EnterCutIn() override { ActUiCtrl::EnterCutIn(); }
    void EnterPlay() override { ActUiCtrl::EnterPlayFromEvent(); }
    void PlayCutIn(s32 iMotion, CTexture* pScreen) override { ActUiCtrl::PlayCutIn(iMotion, pScreen); }
    void StopCutIn() override { ActUiCtrl::StopCutIn(); }
    // The countdown mission's remaining number, shown by the display.
    void SetRemainingCount(s32 iCount) override { SetMissionDisplayValue(iCount); }

    // ---- characters in a sequence
    void ApplyStatus(CCharacter* pChara, u32 uStatusKey) override
    {
        if (pChara != nullptr) {
            pChara->AddBuff(uStatusKey);
        }
    }
    // A character without a face controller shows no expression.
    void SetExpression(CCharacter* pChara, s32 iExpression) override
    {
        // The character must be tested before it is asked for its face controller, and the
        // controller before it is used.
        if (pChara != nullptr && pChara->GetFacialCtrl() != nullptr) {
            pChara->GetFacialCtrl()->SetExpression(iExpression, 1);
        }
    }
    // The attached models are the weapon rows (the draw switch).
    void SetAttachmentsShown(CCharacter* pChara, bool bShown) override
    {
        // Weapons can be switched only on a playable character; when the lookup finds none for
        // pChara, the call changes nothing.
        if (CPlayableCharacter* pPlayable = FindStagePlayable(pChara)) {
            pPlayable->SetDrawWeapons(bShown);
        }
    }
    // The shred texture is lent to the effects under the break name by the
    // character itself (its entry, not a texture set); then the pending
    // costume stage takes effect.
    void ApplyCostumeChange(CCharacter* pChara) override
    {
        CPlayableCharacter* pPlayable = FindStagePlayable(pChara);
        if (pPlayable == nullptr) {
            return;
        }
        // Without a shred texture only the lending is skipped; the costume stage is applied in
        // both cases. Keep the lending first, since the pending stage is meant to take effect
        // after it.
        if (pPlayable->GetShredTexture() != nullptr) {
            pPlayable->LendShredTexture();
        }
        pPlayable->ApplyPendingStage();
    }
    // The neutral pose is the standing action.
    void ReturnToNeutral(CCharacter* pChara) override
    {
        if (pChara != nullptr) {
            pChara->SetStand();
        }
    }
};

CActStageEventLinks s_actstageEventLinks;

}  // namespace

// A reference to the one shared object, which lives until the program ends, so callers need no
// null test and own nothing.
CEventStageLinks& GetActStageEventLinks() { return s_actstageEventLinks; }
