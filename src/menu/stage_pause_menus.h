// The game menus' side of the "PauseMenus" link: the setup menu (the
// world map's instance, opened inside the stage) with its child screens,
// and the configuration screen, as the stage's pause menu drives them.
#pragma once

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
