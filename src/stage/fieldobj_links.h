// What the placed objects and the dropped items ask of their neighbours on
// the stage: the event controller's clause tests and pickup counter, the
// party leader, the in-stage display's map points and messages, and the
// pickup sound. The running stage answers through the "StageObjects" link,
// which the composition root registers (actstage_objects.h); the default
// below answers from the neighbours themselves, and tests put their own in
// its place.
#pragma once

#include "base/types.h"
#include "stage/fieldobj_clauses.h"
#include "system/vector.h"

class CCharacter;
class CEventCtrl;

class CStageObjectLinks {
public:
    virtual ~CStageObjectLinks() = default;
    // The area test of a clause: 1 holds, 0 does not, -1 waits for a button
    // (CEventCtrl::TestCondition; 0 without an event controller).
    virtual s32 TestCondition(CEventCtrl* pEvents, const EventAreaClause& clause, const Vector4& point);
    // The timer test of a clause (it keeps its timer): 1 holds, 0 does not.
    virtual s32 TestTimerCondition(CEventCtrl* pEvents, EventTimerClause& clause, const Vector4& point);
    // An item of this counter was picked up (collect missions).
    virtual void CountItemPick(CEventCtrl* pEvents, s32 iIndex);
    // The party leader's character, or null when there is none.
    virtual CCharacter* GetLeaderCharacter();
    // A point of the mini map for this frame.
    virtual void AddMapPoint(const Vector4& position, s32 iType);
    // The in-stage display's item-picked-up (11) and barrier (12) messages.
    virtual void ShowItemMessage(s32 iMessage);
    virtual void ShowBarrierMessage(s32 iMessage);
    // The pickup sound of an item kind; the default plays nothing (the
    // running stage plays the sound layer's cue of the kind).
    virtual void PlayPickupSe(s32 /*iKind*/) {}
};

// The "StageObjects" link; null restores the default. The object must
// outlive its registration.
void SetStageObjectLinks(CStageObjectLinks* pLinks);
CStageObjectLinks& StageObjectLinks();
