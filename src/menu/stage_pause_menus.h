// The game menus' side of the "PauseMenus" link: the setup menu (the
// world map's instance, opened inside the stage), its character-select
// panel and child screens, and the configuration screen, as the stage's
// pause menu and in-stage display drive them.
#pragma once

#include "stage/pause_links.h"

class CStagePauseMenus final : public CPauseMenuLinks {
public:
    void SetupInit() override;
    void SetupRelease() override;
    void SetupSetCharacters(u32 uKey0, u32 uKey1, u8 bInStage) override;
    void SetupLoad() override;
    void SetupBind() override;
    void SetupOpen() override;
    void SetupAnimate(f32 fStep) override;
    void SetupUpdate() override;
    void SetupDraw() override;
    bool IsSetupOpen() override;
    // Command 3 (medals) or the command list.
    CMenuChildBase* GetSetupChild(bool bMedals) override;
    void CharSelInit() override;
    void CharSelRelease() override;
    void ConfigInit() override;
    void ConfigRelease() override;
    void ConfigLoad() override;
    void ConfigBind() override;
    void ConfigOpen(bool bInStage) override;
    void ConfigAnimate(f32 fStep) override;
    void ConfigUpdate() override;
    void ConfigDraw() override;
    bool IsConfigOpen() override;
};

// The one object the root registers for the "PauseMenus" link.
CStagePauseMenus& GetStagePauseMenus();
