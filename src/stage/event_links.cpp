#include "stage/event_links.h"

#include "actor/ceffect3d.h"
#include "chara/ccharacter.h"
#include "sound/bgm.h"

void CEventStageLinks::PauseEffects(bool bPause)
{
    if (bPause) {
        GetBm3Ctrl()->PauseAll();
    } else {
        GetBm3Ctrl()->ResumeAll();
    }
    if (CEff3DCtrl_New* pModelEffects = GetEff3DCtrl(); pModelEffects != nullptr) {
        pModelEffects->SetPaused(bPause);
    }
}

void CEventStageLinks::PlayDecide()
{
    PlaySeDecide(nullptr, 0);
}

void CEventStageLinks::EnterEventPose(CCharacter* pChara)
{
    if (pChara == nullptr) {
        return;
    }
    pChara->StopAllEffects(true);
    // The action state starts over (the standing action) before the
    // sequence drives the character. The hide time goes with it: a fresh
    // enemy (a sequence's third actor) is hidden for its first moments,
    // and an event-driven character's timers stand still, so it would stay
    // unseen through the whole scene.
    pChara->SetStand();
    pChara->SetHideTime(0.0f);
    pChara->SetEventDriven(true);
    ReturnToNeutral(pChara);
}

void CEventStageLinks::PlayEventAction(CCharacter* pChara, s32 iCategory, s32 iNumber)
{
    if (pChara != nullptr && pChara->IsEventDriven()) {
        pChara->RequestEventAction(iCategory, iNumber);
    }
}

void CEventStageLinks::PrepareForSequence(CCharacter* pChara)
{
    if (pChara != nullptr) {
        pChara->ClearOwnHitStop(true);
    }
}

CEventStageLinks& GetDefaultEventStageLinks()
{
    static CEventStageLinks s_links;
    return s_links;
}
