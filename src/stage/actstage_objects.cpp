/*
 * Keeps the one controller of the stage's placed objects and forwards the StageObjects calls to
 * it, packing the loader's arguments into a single links record on the way. A second object
 * answers what placed objects and dropped items ask of the stage: condition tests and pick counts
 * go to the event controller passed in, the rest to the party, display and sound functions. That
 * second object has no fields, so the controller is the state the calls share.
 */
#include "stage/actstage_objects.h"

#include "chara/party.h"
#include "sound/se_slots.h"
#include "stage/actui_ctrl.h"
#include "stage/actui_pieces.h"
#include "stage/ceventctrl.h"
#include "stage/fieldobj_links.h"
#include "stage/fieldobjctrl.h"

namespace {

// Built on the first call, so even a caller that runs during global construction gets a finished
// controller.
CFieldObjectCtrl& Objects()
{
    // One controller for the program's run, emptied per stage.
    static CFieldObjectCtrl s_objects;
    return s_objects;
}

class CActStageObjectLinks final : public CStageObjectLinks {
public:
    s32 TestCondition(CEventCtrl* pEvents, const EventAreaClause& clause, const Vector4& point) override
    {
        return pEvents != nullptr ? pEvents->TestCondition(clause, &point) : 0;
    }
    // The clause is non-const, unlike in TestCondition, so the event controller can change the
    // caller's own record; passing a copy would lose that change.
    s32 TestTimerCondition(CEventCtrl* pEvents, EventTimerClause& clause, const Vector4& point) override
    {
        return pEvents != nullptr ? pEvents->TestTimerCondition(clause, &point) : 0;
    }
    void CountItemPick(CEventCtrl* pEvents, s32 iIndex) override
    {
        // Without an event controller the pick is dropped, not kept for later.
        if (pEvents != nullptr) {
            pEvents->CountItemPick(iIndex);
        }
    }
    // The leading :: matters: without it the name finds this member and the call recurses without
    // end.
    CCharacter* GetLeaderCharacter() override { return ::GetLeaderCharacter(); }
    void AddMapPoint(const Vector4& position, s32 iType) override { ActUiCtrl::AddMapPoint(iType, position); }
    void ShowItemMessage(s32 /*iMessage*/) override { ActUiCtrl::ShowItemMessage(); }
    void ShowBarrierMessage(s32 /*iMessage*/) override { ActUiCtrl::ShowBarrierMessage(); }
    void PlayPickupSe(s32 iKind) override { ::PlayPickupSe(iKind); }
};

CActStageObjectLinks s_objectLinks;

}  // namespace

CStageObjectLinks* GetActStageObjectLinks() { return &s_objectLinks; }

void StageObjectsInit() { Objects().Init(); }

void StageObjectsLoad(ByteView placement, CCameraMgr* pCameraMgr, CItemCtrl* pItems, CFieldCtrl* pField)
{
    FieldObjectLinks links;
    links.placement = placement;
    links.pCameraMgr = pCameraMgr;
    links.pItemCtrl = pItems;
    links.pField = pField;
    Objects().Load(links);
}

void StageObjectsUpdate(f32 fStep) { Objects().UpdateAll(fStep); }
void StageObjectsReset() { Objects().ResetAll(); }
void StageObjectsRelease() { Objects().Release(); }
void StageObjectsCheckEnd(const Vector4& point, CEventCtrl* pEvents) { Objects().CheckEnd(point, pEvents); }
void StageObjectsCheckAppear(const Vector4& point, CEventCtrl* pEvents) { Objects().CheckAppear(point, pEvents); }
// The address stays the same for the program's run, also after a release.
CFieldObjectProbe* StageObjectsProbe() { return &Objects(); }
