// What the in-stage display needs of its neighbours, each in one narrow
// place.
//
// CActUiPeers ("ActUiPeers", registered by the composition root): the
// party's live queries, the pause menu and result screen objects and the
// tower run's kept floor, answered by the running stage above the display
// (actstage_peers.h); tests swap in their own answers with SetActUiPeers.
//
// CActUiMenuLinks ("ActUiMenus", registered by the composition root): the
// setup menu, the configuration screen and the character-select panel,
// which live above the stage, and the menu stick lock.
#pragma once

#include "base/types.h"

struct CatAssetInfo;
class CActVoiceLinks;
class CCatAsset;

namespace ActUiCtrl {

class CActUiPeers {
public:
    virtual ~CActUiPeers() = default;

    // Party.
    virtual bool HasPartner();
    virtual bool IsPartnerVoiceBusy();
    virtual s32 GetPartnerCharaNo();
    // The leader's form and the costs of the three skills of that form;
    // false when there is no leader character.
    virtual bool GetLeaderSkills(bool* pbTransformed, s32* paiCosts);

    // Pause menu (actui_pause.h): the display's one pause menu.
    virtual void PauseInit();
    virtual void PauseBind(CCatAsset* pSet, CatAssetInfo* pPack);
    // Forgets the pack's texture before the pack goes.
    virtual void PauseRelease();
    virtual void PauseOpenTop();
    virtual void PauseOpenSetupChild(bool bMedals);
    // Back from the viewer: the top page again, with the cancel sound.
    virtual void PauseReturnFromViewer();
    virtual void PauseUpdate();
    virtual void PauseDraw();
    virtual bool IsPauseDecided();
    virtual s32 GetPauseResult();

    // Result screen (actui_result.h): the display's one result screen.
    virtual void ResultInit();
    virtual void ResultLoad();
    virtual void ResultBind();
    virtual void ResultTerm();
    virtual void ResultSnapshot();
    virtual void ResultStart();
    virtual void ResultUpdate();
    virtual void ResultDraw();
    virtual bool IsResultFinished();

    // The tower run's kept floor.
    virtual s32 GetTowerRunFloor();
};

// The "ActUiPeers" link; null restores the defaults. The object must
// outlive its registration.
void SetActUiPeers(CActUiPeers* pPeers);
CActUiPeers& Peers();

class CActUiMenuLinks {
public:
    virtual ~CActUiMenuLinks() = default;
    virtual void InitMenus() {}
    // The setup menu for the two character keys (in-stage), the
    // configuration screen and the character-select panel.
    virtual void LoadMenus(u32 /*uKey0*/, u32 /*uKey1*/) {}
    virtual void BindMenus() {}
    virtual void TermMenus() {}
    virtual void SetMenuStickLock(bool /*bOn*/) {}
};

void SetActUiMenuLinks(CActUiMenuLinks* pLinks);
CActUiMenuLinks& ActUiMenus();

// The sound layer's action voices show their line in the speech popup
// (its "ActVoice" link).
CActVoiceLinks* GetActUiVoiceLinks();

}  // namespace ActUiCtrl
