/*
 * Holds the default answers to what placed objects ask of the stage, and the link through which
 * another object can take over. Each default method forwards to the event controller, the party or
 * the in-stage display; callers reach whichever object is registered through StageObjectLinks.
 */
#include "stage/fieldobj_links.h"

#include "base/link.h"
#include "chara/party.h"
#include "stage/actui_ctrl.h"
#include "stage/actui_pieces.h"
#include "stage/ceventctrl.h"

namespace {

CLink<CStageObjectLinks> s_fieldobjLinks("StageObjects");

}  // namespace

s32 CStageObjectLinks::TestCondition(CEventCtrl* pEvents, const EventAreaClause& clause, const Vector4& point)
{
    // Without a controller the answer is 0, so a clause tested here does not hold.
    return pEvents != nullptr ? pEvents->TestCondition(clause, &point) : 0;
}

s32 CStageObjectLinks::TestTimerCondition(CEventCtrl* pEvents, EventTimerClause& clause, const Vector4& point)
{
    return pEvents != nullptr ? pEvents->TestTimerCondition(clause, &point) : 0;
}

void CStageObjectLinks::CountItemPick(CEventCtrl* pEvents, s32 iIndex)
{
    if (pEvents != nullptr) {
        pEvents->CountItemPick(iIndex);
    }
}

CCharacter* CStageObjectLinks::GetLeaderCharacter() { return ::GetLeaderCharacter(); }

void CStageObjectLinks::AddMapPoint(const Vector4& position, s32 iType) { ActUiCtrl::AddMapPoint(iType, position); }

// The message number is dropped, as the display has a separate call for each of the two messages.
void CStageObjectLinks::ShowItemMessage(s32 /*iMessage*/) { ActUiCtrl::ShowItemMessage(); }

void CStageObjectLinks::ShowBarrierMessage(s32 /*iMessage*/) { ActUiCtrl::ShowBarrierMessage(); }

void SetStageObjectLinks(CStageObjectLinks* pLinks) { s_fieldobjLinks.Set(pLinks); }

CStageObjectLinks& StageObjectLinks() { return s_fieldobjLinks.Get(); }
