// The game menus' side of the "PauseMenus" link.
#include "menu/stage_pause_menus.h"

#include "front/config_ui_root.h"
#include "menu/char_sel.h"
#include "menu/setup_menu_top.h"

namespace {

constexpr s32 kMedalCommand = 3;
constexpr s32 kCommandListCommand = 1;

CSetupMenuTop& Setup() { return GetSetupMenuTop(); }

}  // namespace

void CStagePauseMenus::SetupInit() { Setup().Init(); }
void CStagePauseMenus::SetupRelease() { Setup().Release(); }
void CStagePauseMenus::SetupSetCharacters(u32 uKey0, u32 uKey1, u8 bInStage)
{
    Setup().SetStageParty(uKey0, uKey1, bInStage);
}
void CStagePauseMenus::SetupLoad() { Setup().Load(); }
void CStagePauseMenus::SetupBind() { Setup().Bind(); }
void CStagePauseMenus::SetupOpen() { Setup().Open(); }
void CStagePauseMenus::SetupAnimate(f32 fStep) { Setup().Animate(fStep); }
void CStagePauseMenus::SetupUpdate() { Setup().Update(); }
void CStagePauseMenus::SetupDraw() { Setup().Draw(); }
bool CStagePauseMenus::IsSetupOpen() { return Setup().IsOpen(); }

CMenuChildBase* CStagePauseMenus::GetSetupChild(bool bMedals)
{
    return GetSetupMenuChild(bMedals ? kMedalCommand : kCommandListCommand);
}

void CStagePauseMenus::CharSelInit() { GetMenuCharSel().Init(); }
void CStagePauseMenus::CharSelRelease() { GetMenuCharSel().Release(); }

void CStagePauseMenus::ConfigInit() { GetConfigUiRoot()->Init(); }
void CStagePauseMenus::ConfigRelease() { GetConfigUiRoot()->Release(); }
void CStagePauseMenus::ConfigLoad() { GetConfigUiRoot()->Load(); }
void CStagePauseMenus::ConfigBind() { GetConfigUiRoot()->Bind(); }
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
