/*
 * Connects enemies and enemy scenes to the running stage through one shared object without fields.
 * Calls that come with a world pointer first turn it into an event or item controller, and do
 * nothing or answer 0 when there is none. The others go straight to the stage's enemy manager, the
 * party and game-state functions or the display.
 */
#include "stage/actstage_enemy_links.h"

#include "chara/ccharacter.h"
#include "chara/party.h"
#include "data/game_state.h"
#include "platform/state_label.h"
#include "stage/actstage.h"
#include "stage/actui_ctrl.h"
#include "stage/ceventctrl.h"
#include "stage/itemctrl.h"
#include "system/cvsync.h"

namespace {

class CActStageEnemyLinks final : public CEnemyStageLinks {
public:
    s32 TestCondition(CCharaWorldEvents* pWorld, EventAreaClause* pClause, const Vector4& pos) override
    {
        CEventCtrl* pEvent = EventCtrlOf(pWorld);
        // The clause is passed on by reference, so it must be known to be non-null before the
        // call; a missing clause or controller answers 0.
        return pEvent != nullptr && pClause != nullptr ? pEvent->TestCondition(*pClause, &pos) : 0;
    }
    // The scene's end clause runs its own timer.
    s32 TestTimerCondition(CCharaWorldEvents* pWorld, EventTimerClause* pClause, const Vector4& pos) override
    {
        CEventCtrl* pEvent = EventCtrlOf(pWorld);
        return pEvent != nullptr && pClause != nullptr ? pEvent->TestTimerCondition(*pClause, &pos) : 0;
    }
    // The argument is ignored: the answer is the running stage's own manager, a member of the
    // stage object, and so never null.
    CEnemyMgr* GetEventEnemyMgr(CCharaWorldEvents* /*pEvent*/) override { return &GetActStage().m_cEnemyMgr; }
    void MarkTarget(CCharaWorldEvents* pWorld, u32 uKey) override
    {
        CEventCtrl* pEvent = EventCtrlOf(pWorld);
        if (pEvent != nullptr) {
            pEvent->MarkTarget(uKey);
        }
    }
    void CountDefeat(CCharaWorldEvents* pWorld, u32 uKey) override
    {
        CEventCtrl* pEvent = EventCtrlOf(pWorld);
        if (pEvent != nullptr) {
            pEvent->CountDefeat(uKey);
        }
    }
    void SpawnItem(CCharaWorldItems* pWorld, s32 nKind, const Vector4& pos, bool bNoExpiry) override
    {
        CItemCtrl* pItems = ItemCtrlOf(pWorld);
        if (pItems != nullptr) {
            // The third argument carries bNoExpiry as 1 or 0. The others are the constants that
            // the event side's SpawnItem passes as well, so keep the two calls in step.
            pItems->Spawn(nKind, pos, bNoExpiry ? 1 : 0, 0, 0, 0, nullptr, 1);
        }
    }
    void ScatterItems(CCharaWorldItems* pWorld, const Vector4& pos, s32 nCount) override
    {
        CItemCtrl* pItems = ItemCtrlOf(pWorld);
        if (pItems != nullptr) {
            pItems->Scatter(pos, nCount);
        }
    }
    // The state log tells of the boss's coming whatever the stage is doing
    // meanwhile: the stage's label may be another mode's (a transformation).
    void NoteBossCame() override { plat::LogStageEvent("boss_on"); }
    void AddMapPoint(s32 nType, const Vector4& pos) override { ActUiCtrl::AddMapPoint(nType, pos); }
    // The leading :: reaches the free function; without it the name would mean this method, which
    // would call itself without end. The same holds for the other forwards below that share their
    // target's name.
    f32 GetStageSpeed() override { return ::GetStageSpeed(); }
    bool IsEnemyInfoShown() override { return ActUiCtrl::IsEnemyInfoShown(); }
    bool GetLeaderPosition(Vector4* pOut) override
    {
        CCharacter* pLeader = GetLeaderCharacter();
        // On false *pOut is left as it was, so the caller must test the result before using the
        // position. On true it gets a copy, which does not follow the leader afterwards.
        if (pLeader == nullptr || pOut == nullptr) {
            return false;
        }
        *pOut = *pLeader->GetPosition();
        return true;
    }
    void AddPartyExperience(f32 fExperience) override { ::AddPartyExperience(fExperience); }
    // The character is not passed on, here and in the next two: the functions behind them take no
    // argument, so they learn that something happened but not to whom.
    void NoteBigEnemyEntry(CCharacter* /*pChara*/) override { ::NoteBigEnemyEntry(); }
    void NoteBigEnemyDefeat(CCharacter* /*pChara*/) override { ::NoteBigEnemyDefeat(); }
    void NoteEnemyEvent(CCharacter* /*pChara*/) override { ::NoteEnemyEvent(); }
    bool RollDropChance(s32 nChance) override { return ::RollDropChance(nChance); }
    s32 RollDropAmount(u32 uKey, s32 nMin, s32 nMax) override
    {
        // Only the type changes: a key of 0x80000000 or above arrives as a negative number with
        // the same 32 bits.
        return ::RollDropAmount(static_cast<s32>(uKey), nMin, nMax);
    }
    // The VS menu leaves the opponent's character key and the difficulty in
    // the game state; outside the VS mode the key reads 0.
    bool GetVsOpponent(u32* puKey, s32* pnDifficulty) override
    {
        const u32 uKey = static_cast<u32>(GetVsEnemySet());
        // Either both outputs are written or neither, so a caller that wants just one of them must
        // still give both pointers.
        if (uKey == 0 || puKey == nullptr || pnDifficulty == nullptr) {
            return false;
        }
        *puKey = uKey;
        *pnDifficulty = GetVsDifficulty();
        return true;
    }
};

CActStageEnemyLinks s_links;

}  // namespace

// The object lives as long as the program and is shared by its users, so the pointer is never null
// and must not be deleted.
CEnemyStageLinks* GetActStageEnemyLinks() { return &s_links; }
