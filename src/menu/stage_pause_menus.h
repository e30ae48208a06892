// The game menus' side of the "PauseMenus" and "ActUiMenus" links: the
// setup menu (the world map's instance, opened inside the stage) with its
// child screens, and the configuration screen, as the stage's pause menu
// drives them and the in-stage display sets them up.
#pragma once

#include "stage/actui_links.h"
#include "stage/pause_links.h"

class CStagePauseMenus final : public CPauseMenuLinks {
public:
    void SetupOpen() override;
    void SetupAnimate(f32 fStep) override;
    void SetupUpdate() override;
    void SetupDraw() override;
    bool IsSetupOpen() override;
    // Command 3 (medals) or the command list.
    CMenuChildBase* GetSetupChild(bool bMedals) override;
    void ConfigOpen(bool bInStage) override;
    void ConfigAnimate(f32 fStep) override;
    void ConfigUpdate() override;
    void ConfigDraw() override;
    bool IsConfigOpen() override;
};

// The one object the root registers for the "PauseMenus" link.
CStagePauseMenus& GetStagePauseMenus();

// The in-stage display's menus ("ActUiMenus" link): the setup menu for the
// stage's party, the configuration screen and the character-select panel,
// set up, loaded, bound and released with the display; and the menu stick
// lock.
class CStageActUiMenus final : public ActUiCtrl::CActUiMenuLinks {
public:
    void InitMenus() override;
    void LoadMenus(u32 uKey0, u32 uKey1) override;
    void BindMenus() override;
    void TermMenus() override;
    void SetMenuStickLock(bool bOn) override;
};

// The one object the root registers for the "ActUiMenus" link.
CStageActUiMenus& GetStageActUiMenus();
