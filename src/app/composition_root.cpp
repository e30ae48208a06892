// The composition root (see composition_root.h).
#include "app/composition_root.h"

#include <cstring>

#include "base/link.h"
#include "cmain.h"
#include "data/boot_groups.h"
#include "data/cgamesavehost.h"
#include "data/data_links.h"
#include "data/game_text.h"
#include "data/loader.h"
#include "data/subtitle_table.h"
#include "data/text_links.h"
#include "graphics/cat_texture_builder.h"
#include "graphics/kmd/model_cat_builder.h"
#include "graphics/kmd/motion_cat_builders.h"
#include "graphics/render_hooks.h"
#include "system/achievement.h"
#include "system/ccatobjectbuilder.h"
#include "system/startup_keys.h"

namespace {

// Every upward link of the game. A link whose owner lands moves from
// LINK_NOT_BUILT to LINK_IMPLEMENTED here, and ComposeGame registers it.
const LinkRow kLinkTable[] = {
    {"SystemSaveHost", LINK_IMPLEMENTED, "save machine and settings (data/cgamesavehost.h)"},
    {"RenderHooks", LINK_IMPLEMENTED, "renderer (graphics/render_hooks.h)"},
    {"SceneHooks", LINK_IMPLEMENTED, "help texts here; root task, notice window, mouse rectangles, stage pause menu"},
    {"GameTextPack", LINK_IMPLEMENTED, "text pack loading (data/text_links.h)"},
    {"SubtitlePack", LINK_IMPLEMENTED, "subtitle pack items (data/text_links.h)"},
    {"CatBuilder.Model", LINK_IMPLEMENTED, "models (graphics/kmd/model_cat_builder.h)"},
    {"CatBuilder.Texture", LINK_IMPLEMENTED, "textures (graphics/cat_texture_builder.h)"},
    {"CatBuilder.Motion", LINK_IMPLEMENTED, "motions (graphics/kmd/motion_cat_builders.h)"},
    {"CatBuilder.Camera", LINK_IMPLEMENTED, "camera motions (graphics/kmd/motion_cat_builders.h)"},
    {"DeviceClientHooks", LINK_NOT_BUILT, "effect runtime and face portraits"},
    {"DataSound", LINK_NOT_BUILT, "game sound interface"},
    {"DataUi", LINK_NOT_BUILT, "save/load window, message box, tutorials"},
    {"DataGame", LINK_NOT_BUILT, "content list and in-stage display"},
    {"LoadingScreen", LINK_NOT_BUILT, "loading screen"},
    {"BootGroupAttack", LINK_NOT_BUILT, "attack-definition data"},
};
constexpr s32 kLinkCount = static_cast<s32>(sizeof(kLinkTable) / sizeof(kLinkTable[0]));

const char* s_apImplemented[kLinkCount];

CGameSceneHooks s_sceneHooks;

// The pack object builders are a table by kind rather than links.
struct BuilderRow {
    const char* pszName;
    CatObjectKind eKind;
};
const BuilderRow kBuilders[] = {
    {"CatBuilder.Model", CAT_OBJECT_MODEL},
    {"CatBuilder.Texture", CAT_OBJECT_TEXTURE},
    {"CatBuilder.Motion", CAT_OBJECT_MOTION},
    {"CatBuilder.Camera", CAT_OBJECT_CAMERA},
};

const LinkRow* FindRow(const char* pszName)
{
    for (const LinkRow& row : kLinkTable) {
        if (std::strcmp(row.pszName, pszName) == 0) {
            return &row;
        }
    }
    return nullptr;
}

bool IsRegistered(const char* pszName)
{
    for (const BuilderRow& b : kBuilders) {
        if (std::strcmp(b.pszName, pszName) == 0) {
            return GetCatObjectBuilder(b.eKind) != nullptr;
        }
    }
    const CLinkBase* pLink = FindLink(pszName);
    return pLink != nullptr && pLink->IsSet();
}

template <class T>
T* Pick(T* pOverride, T* pOwn)
{
    return pOverride != nullptr ? pOverride : pOwn;
}

}  // namespace

const char* CGameSceneHooks::GetHelpText(const char* pszKey)
{
    return ::GetHelpText(pszKey, 0);
}

const LinkRow* GetLinkTable(s32* piCount)
{
    if (piCount != nullptr) {
        *piCount = kLinkCount;
    }
    return kLinkTable;
}

void ComposeGame(const GameServiceOverrides* pOverrides)
{
    const GameServiceOverrides none;
    const GameServiceOverrides& o = pOverrides != nullptr ? *pOverrides : none;

    SetSystemSaveHost(Pick<CSystemSaveHost>(o.pSaveHost, &GetGameSaveHost()));
    SetRenderHooks(Pick<CRenderHooks>(o.pRenderHooks, &GetGameRenderHooks()));
    SetSceneHooks(Pick<CSceneHooks>(o.pSceneHooks, &s_sceneHooks));
    SetGameTextLinks(Pick<CGameTextLinks>(o.pGameText, &GetTextPackLinks()));
    SetSubtitleLinks(Pick<CSubtitleLinks>(o.pSubtitle, &GetCatSubtitleLinks()));
    RegisterModelCatBuilder();
    InstallCatTextureBuilder();
    RegisterMotionCatBuilders();

    // Links whose owners are not built yet: only a test's fake goes in.
    SetDeviceClientHooks(o.pDeviceClientHooks);
    SetDataSoundLinks(o.pDataSound);
    SetDataUiLinks(o.pDataUi);
    SetDataGameLinks(o.pDataGame);
    SetLoadingScreenLinks(o.pLoadingScreen);
    SetBootGroupLinks(o.pBootGroup);

    s32 iMarked = 0;
    for (const LinkRow& row : kLinkTable) {
        if (row.eState == LINK_IMPLEMENTED) {
            s_apImplemented[iMarked++] = row.pszName;
        }
    }
    MarkImplementedLinks(s_apImplemented, iMarked);
}

void DecomposeGame()
{
    MarkImplementedLinks(nullptr, 0);
    ClearAllLinks();
    for (const BuilderRow& b : kBuilders) {
        SetCatObjectBuilder(b.eKind, nullptr);
    }
}

s32 FindUnwiredLinks(const char** ppszNames, s32 iCapacity)
{
    s32 iFound = 0;
    auto note = [&](const char* pszName) {
        if (ppszNames != nullptr && iFound < iCapacity) {
            ppszNames[iFound] = pszName;
        }
        ++iFound;
    };
    for (const LinkRow& row : kLinkTable) {
        if (row.eState == LINK_IMPLEMENTED && !IsRegistered(row.pszName)) {
            note(row.pszName);
        }
    }
    for (const CLinkBase* p = GetFirstLink(); p != nullptr; p = p->GetNext()) {
        if (FindRow(p->GetName()) == nullptr) {
            note(p->GetName());
        }
    }
    return iFound;
}

int RunGame()
{
    ComposeGame();
    InitStartupTables();
    InitGamePlatform();
    const int iResult = WinMain(plat::GetProcessInstance(), nullptr, "", plat::SHOW_DEFAULT);
    ShutdownGamePlatform();
    DecomposeGame();
    return iResult;
}

bool RemoveRegistration(const char* pszName)
{
    if (pszName == nullptr || FindRow(pszName) == nullptr) {
        return false;
    }
    for (const BuilderRow& b : kBuilders) {
        if (std::strcmp(b.pszName, pszName) == 0) {
            SetCatObjectBuilder(b.eKind, nullptr);
            return true;
        }
    }
    if (CLinkBase* pLink = const_cast<CLinkBase*>(FindLink(pszName))) {
        pLink->Clear();
    }
    return true;
}
