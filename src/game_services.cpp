// Registration of the game's services (see game_services.h).
#include "game_services.h"

#include "data/cgamesavehost.h"
#include "data/fname_registry.h"
#include "data/loader.h"
#include "data/save_machine.h"
#include "data/text_links.h"
#include "graphics/cat_texture_builder.h"
#include "graphics/ccamera.h"
#include "graphics/kmd/model_cat_builder.h"
#include "graphics/kmd/motion_cat_builders.h"
#include "graphics/render_hooks.h"
#include "graphics/render_host.h"

namespace {

// Has static storage because its address is registered and must stay valid for as long as the
// hooks may be called.
CGameSceneHooks s_sceneHooks;

}  // namespace

// Saves go under the data folder; the content folder is passed to the file-name registry alone.
void CGameSceneHooks::SetDataFolders(const char* pszDataPath, const char* pszDlcPath)
{
    SetFnameFolders(pszDataPath, pszDlcPath);
    SetSaveFolder(pszDataPath);  // the system file is read right after this
}

void CGameSceneHooks::ResetLoader()
{
    LoaderReset();
}

CGameSceneHooks& GetGameSceneHooks()
{
    return s_sceneHooks;
}

// Registers by address or through install functions, so a repeated call passes the same
// s_sceneHooks again.
void RegisterGameServices()
{
    SetRenderHooks(&GetGameRenderHooks());
    SetSceneHooks(&s_sceneHooks);
    SetSystemSaveHost(&GetGameSaveHost());
    InstallCatTextureBuilder();
    RegisterModelCatBuilder();
    RegisterMotionCatBuilders();
    RegisterTextLinks();
}
