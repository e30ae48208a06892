// The game menus' side of the "PauseMenus" link.
#include "menu/stage_pause_menus.h"

#include "front/config_ui_root.h"
#include "menu/char_sel.h"
#include "menu/setup_menu_top.h"
#include "system/pad_input.h"

namespace {

// Command numbers passed to GetSetupMenuChild, which picks the child screen by them.
constexpr s32 kMedalCommand = 3;
constexpr s32 kCommandListCommand = 1;

// Both classes below reach the setup menu through this one call, so the menu LoadMenus fills is
// the same object that SetupOpen later opens.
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

// The root pointer is used without a null test here and in the calls below, so it must exist
// before any of them runs.
void CStagePauseMenus::ConfigOpen(bool bInStage) { GetConfigUiRoot()->Open(bInStage); }
void CStagePauseMenus::ConfigAnimate(f32 fStep) { GetConfigUiRoot()->Animate(fStep); }
void CStagePauseMenus::ConfigUpdate() { GetConfigUiRoot()->Update(); }
void CStagePauseMenus::ConfigDraw() { GetConfigUiRoot()->Draw(); }
bool CStagePauseMenus::IsConfigOpen() { return GetConfigUiRoot()->IsActive(); }

CStagePauseMenus& GetStagePauseMenus()
{
    // Built on the first call and kept until the program ends, so a registered reference stays
    // valid.
    static CStagePauseMenus s_menus;
    return s_menus;
}

void CStageActUiMenus::InitMenus()
{
    Setup().Init();
    GetConfigUiRoot()->Init();
    GetMenuCharSel().Init();
}

// The setup menu for the stage's two character keys (0: no partner), in-stage.
void CStageActUiMenus::LoadMenus(u32 uKey0, u32 uKey1)
{
    // The party goes in before Load, so the load already runs with the stage's two keys.
    Setup().SetStageParty(uKey0, uKey1, 1);
    Setup().Load();
    GetConfigUiRoot()->Load();
}

// The character-select panel has no part in LoadMenus or BindMenus; only InitMenus and TermMenus
// touch it.
void CStageActUiMenus::BindMenus()
{
    Setup().Bind();
    GetConfigUiRoot()->Bind();
}

void CStageActUiMenus::TermMenus()
{
    // The configuration screen goes before the setup menu, the reverse of the load order.
    GetConfigUiRoot()->Release();
    Setup().Release();
    GetMenuCharSel().Release();
}

void CStageActUiMenus::SetMenuStickLock(bool bOn) { SetStickAsCursorKeys(bOn); }

CStageActUiMenus& GetStageActUiMenus()
{
    static CStageActUiMenus s_menus;
    return s_menus;
}
