// The game menus' side of the "PauseMenus" link.
#include "menu/stage_pause_menus.h"

#include "front/config_ui_root.h"
#include "menu/setup_menu_top.h"

namespace {

constexpr s32 kMedalCommand = 3;
constexpr s32 kCommandListCommand = 1;

CSetupMenuTop& Setup() { return GetSetupMenuTop(); }

}  // namespace

void CStagePauseMenus::SetupOpen() { Setup().Open(); }
void CStagePauseMenus::SetupAnimate(f32 fStep) { Setup().Animate(fStep); }
void CStagePauseMenus::SetupUpdate() { Setup().Update(); }
void CStagePauseMenus::SetupDraw() { Setup().Draw(); }
bool CStagePauseMenus::IsSetupOpen() { return Setup().IsOpen(); }

CMenuChildBase* CStagePauseMenus::GetSetupChild(bool bMedals)
{
    return GetSetupMenuChild(bMedals ? kMedalCommand : kCommandListCommand);
}

void CStagePauseMenus::ConfigOpen(bool bInStage) { GetConfigUiRoot()->Open(bInStage); }
void CStagePauseMenus::ConfigAnimate(f32 fStep) { GetConfigUiRoot()->Animate(fStep); }
void CStagePauseMenus::ConfigUpdate() { GetConfigUiRoot()->Update(); }
void CStagePauseMenus::ConfigDraw() { GetConfigUiRoot()->Draw(); }
bool CStagePauseMenus::IsConfigOpen() { return GetConfigUiRoot()->IsActive(); }

CStagePauseMenus& GetStagePauseMenus()
{
    static CStagePauseMenus s_menus;
    return s_menus;
}
