// The composition root (see composition_root.h).
#include "app/composition_root.h"

#include "app/state_labels.h"
#include "platform/clock.h"
#include "platform/headless/road_script.h"
#include "platform/state_label.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/link.h"
#include "actor/atk_common.h"
#include "actor/cast_effect_links.h"
#include "actor/ccast.h"
#include "app/boot_wiring.h"
#include "app/cmain.h"
#include "system/random_gen.h"
#include "app/global_objects.h"
#include "data/boot_groups.h"
#include "data/cgamesavehost.h"
#include "data/data_links.h"
#include "data/game_text.h"
#include "data/loader.h"
#include "data/subtitle_table.h"
#include "effect/cbm3ctrl.h"
#include "effect/effect_links.h"
#include "graphics/cat_texture_builder.h"
#include "graphics/kmd/matanim_cat_builder.h"
#include "front/logo_task.h"
#include "front/vs_menu_top.h"
#include "menu/stage_pause_menus.h"
#include "menu/tower_menu_top.h"
#include "graphics/kmd/model_cat_builder.h"
#include "graphics/kmd/motion_cat_builders.h"
#include "graphics/render_hooks.h"
#include "system/chardware.h"
#include "platform/gfx_backend.h"
#include "platform/sdl/sdl_backend.h"
#include "portrait/face_host.h"
#include "sound/se_slots.h"
#include "sound/sound_data_links.h"
#include "sound/voice_caption.h"
#include "sound/voice_data.h"
#include "sound/chara_act_voice.h"
#include "sound/sys_voice.h"
#include "chara/party.h"
#include "stage/actui_ctrl.h"
#include "ui/common_windows.h"
#include "ui/mouse_rect.h"
#include "stage/actui_links.h"
#include "stage/actstage.h"
#include "stage/actstage_enemy_links.h"
#include "stage/actstage_links.h"
#include "stage/actstage_objects.h"
#include "stage/fieldobj_links.h"
#include "stage/actstage_party_links.h"
#include "stage/actstage_peers.h"
#include "stage/chara_camera_links.h"
#include "stage/stage_se_camera.h"
#include "stage/stage_shot_links.h"
#include "system/achievement.h"
#include "system/ccatobjectbuilder.h"
#include "system/root_task.h"
#include "system/scene_switcher.h"
#include "system/startup_keys.h"
#include "system/voice_key_table.h"
#include "ui/loading_screen.h"
#include "ui/ui_data_links.h"

namespace {

// Every upward link of the game; ComposeGame registers each one.
const LinkRow kLinkTable[] = {
    {"RootTask", "root task's services (boot_links.h)"},
    {"BootTask", "boot scene's services (boot_links.h)"},
    {"SystemSaveHost", "save machine and settings (data/cgamesavehost.h)"},
    {"RenderHooks", "renderer (graphics/render_hooks.h)"},
    {"SceneHooks", "help texts here; root task, notice window, mouse rectangles, stage pause menu"},
    {"SubtitlePack", "subtitle items and voice cues (sound/voice_caption.h)"},
    {"DataSound", "game sound interface (sound/sound_data_links.h)"},
    {"VoiceData", "voice tables (sound/voice_data.h)"},
    {"CatBuilder.Model", "models (graphics/kmd/model_cat_builder.h)"},
    {"CatBuilder.Texture", "textures (graphics/cat_texture_builder.h)"},
    {"CatBuilder.Motion", "motions (graphics/kmd/motion_cat_builders.h)"},
    {"CatBuilder.Camera", "camera motions (graphics/kmd/motion_cat_builders.h)"},
    {"CatItemCheck.MatAnim", "material animations (graphics/kmd/matanim_cat_builder.h)"},
    {"EffectCast", "casts' node matrices and hit-stop time scale (actor/cast_effect_links.h)"},
    {"DeviceClientHooks", "effect runtime and portrait host (portrait/face_host.h)"},
    {"DataUi", "save/load window and message box (ui/ui_data_links.h)"},
    {"DataGame", "in-stage display's stage counters (stage/actui_ctrl.h)"},
    {"LoadingScreen", "loading screen (ui/loading_screen.h)"},
    {"BootGroupAttack", "common attack data (actor/atk_common.h)"},
    {"SeCamera", "stage camera manager (stage/stage_se_camera.h)"},
    {"CharaCamera", "characters' camera player and active camera (stage/chara_camera_links.h)"},
    {"CharaStage", "characters' party leader, field parts and probes, damage rules (stage/actstage_links.h)"},
    {"PartyStage", "party and pad brain: the stage's camera manager and field, in-stage display status (stage/actstage_party_links.h)"},
    {"EnemyStage", "enemies' event clauses and tallies, item drops, map points, party leader (stage/actstage_enemy_links.h)"},
    {"ShotStage", "shots: the stage's field and camera manager, the field move and probes, the camera shake (stage/stage_shot_links.h)"},
    {"SysVoice", "party leader and partner of the playable characters (chara/party.h)"},
    {"ActVoice", "in-stage display's voice text (stage/actui_links.h)"},
    {"ActUiPeers", "in-stage display's party queries, pause menu, result screen and tower floor (stage/actstage_peers.h)"},
    {"StageObjects", "placed objects' and items' event clauses, pickups, leader, map points and messages (stage/actstage_objects.h)"},
    {"ActUiMenus", "in-stage display's setup menu, configuration screen, character select and stick lock (menu/stage_pause_menus.h)"},
    {"PauseMenus", "setup menu and configuration screen inside a stage (menu/stage_pause_menus.h)"},
    {"SceneProc.Boot", "boot scene's task (data/boot_task.h)"},
    {"SceneProc.Logo", "logo scene's task (front/logo_task.h)"},
    {"SceneProc.Title", "title scene's task (front/title_task.h)"},
    {"SceneProc.Vs", "VS flow (flow/vs_flow.h)"},
    {"SceneProc.Tower", "tower flow (flow/tower_flow.h)"},
    {"SceneProc.Story", "story flow (flow/story_flow.h)"},
    {"SceneProc.OpeningMovie", "movie player (movie/movie_task.h)"},
    {"OpeningMovieFlag", "the scene switcher's reading of the \"OpeningMovie\" flag (data/flag_store.h)"},
    {"LogoMovieTask", "the logos' movie player (movie/movie_task.h)"},
};
constexpr s32 kLinkCount = static_cast<s32>(sizeof(kLinkTable) / sizeof(kLinkTable[0]));

const char* s_apImplemented[kLinkCount];

CGameSceneHooks s_sceneHooks;

// The system voices speak for the party's leader and partner.
class CGameSysVoiceLinks final : public CSysVoiceLinks {
public:
    s32 GetLeaderCharaNo(s32 iFlag) override { return ::GetLeaderCharaNo(iFlag != 0); }
    s32 GetPartnerCharaNo(s32 /*iFlag*/) override { return ::GetPartnerCharaNo(); }
};
CGameSysVoiceLinks s_sysVoice;

// The game-state reset clears the in-stage display's stage counters.
class CGameDataGameLinks final : public CDataGameLinks {
public:
    void ResetStageDisplayCounters() override { ActUiCtrl::ClearComboCounters(); }
};
CGameDataGameLinks s_dataGame;

// The effect bank follows casts through their node matrices.
// What the device's loss and reset mean to the effect runtime, and the
// portrait host's start-up and its release / re-initialisation around a
// display change.
class CGameDeviceClientHooks final : public CDeviceClientHooks {
public:
    void InitPortraitRuntime() override { FaceHostInit(); }
    void StartPortraitClock() override { FaceHostStartClock(); }
    void ReleasePortraitDeviceObjects() override { FaceHostRelease(); }
    void RecreatePortraitDeviceObjects() override { FaceHostReinit(); }
    void OnEffectDeviceLost() override { GetBm3Ctrl()->OnDeviceLost(); }
    void OnEffectDeviceReset() override { GetBm3Ctrl()->OnDeviceReset(); }
};
CGameDeviceClientHooks s_deviceClientHooks;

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

// The scene switcher's scene procedures (WireBoot) are a table by scene id,
// and the opening-movie flag reader and the logos' movie task plain task and
// function pointers: each is a row of the link table all the same.
struct SceneProcRow {
    const char* pszName;
    s32 iScene;
};
const SceneProcRow kSceneProcs[] = {
    {"SceneProc.Boot", SCENE_BOOT},   {"SceneProc.Logo", SCENE_LOGO},   {"SceneProc.Title", SCENE_TITLE},
    {"SceneProc.Vs", SCENE_VS},       {"SceneProc.Tower", SCENE_TOWER}, {"SceneProc.Story", SCENE_STORY},
    {"SceneProc.OpeningMovie", SCENE_OPENING_MOVIE},
};
constexpr const char* kOpeningMovieFlagRow = "OpeningMovieFlag";
constexpr const char* kLogoMovieTaskRow = "LogoMovieTask";

const SceneProcRow* FindSceneProcRow(const char* pszName)
{
    for (const SceneProcRow& r : kSceneProcs) {
        if (std::strcmp(r.pszName, pszName) == 0) {
            return &r;
        }
    }
    return nullptr;
}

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
    if (std::strcmp(pszName, "CatItemCheck.MatAnim") == 0) {
        return GetCatItemCheck(CAT_SECTION_MATANIM) != nullptr;
    }
    for (const BuilderRow& b : kBuilders) {
        if (std::strcmp(b.pszName, pszName) == 0) {
            return GetCatObjectBuilder(b.eKind) != nullptr;
        }
    }
    if (const SceneProcRow* pScene = FindSceneProcRow(pszName)) {
        return GetSceneProc(pScene->iScene) != nullptr;
    }
    if (std::strcmp(pszName, kOpeningMovieFlagRow) == 0) {
        return GetOpeningMovieFlagReader() != nullptr;
    }
    if (std::strcmp(pszName, kLogoMovieTaskRow) == 0) {
        return GetLogoMovieTask() != nullptr;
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

void CGameSceneHooks::StartRootTask()
{
    ::StartRootTask();
}

void CGameSceneHooks::ResetSceneState()
{
    ::ResetSceneState();
}

void CGameSceneHooks::ResetMouseRects()
{
    GetMouseRectTable().Reset();
}

bool CGameSceneHooks::IsNoticeWindowAvailable()
{
    return GetCommonWinC().IsBuilt();
}

bool CGameSceneHooks::IsNoticeWindowOpen()
{
    return GetCommonWinC().IsOpen();
}

bool CGameSceneHooks::OpenNoticeWindow(const char* pszText)
{
    CCommonWinTypeC& rWindow = GetCommonWinC();
    rWindow.SetText(pszText);
    return rWindow.Open();
}

s32 CGameSceneHooks::RequestStagePauseMenu()
{
    return CanOpenStagePause() ? 1 : 0;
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

    // The window backend's engine library, movie decoder and table entry
    // (RunGame puts them in before it chooses the backend; again is no change).
    plat::InstallWindowBackend();
    SetSystemSaveHost(Pick<CSystemSaveHost>(o.pSaveHost, &GetGameSaveHost()));
    SetRenderHooks(Pick<CRenderHooks>(o.pRenderHooks, &GetGameRenderHooks()));
    SetSceneHooks(Pick<CSceneHooks>(o.pSceneHooks, &s_sceneHooks));
    SetSubtitleLinks(Pick<CSubtitleLinks>(o.pSubtitle, &GetSoundSubtitleLinks()));
    SetDataSoundLinks(Pick<CDataSoundLinks>(o.pDataSound, &GetGameSoundDataLinks()));
    SetVoiceDataSource(&GetSoundVoiceData());
    RegisterModelCatBuilder();
    InstallCatTextureBuilder();
    RegisterMotionCatBuilders();
    RegisterMatAnimCatBuilder();
    SetEffectCastLinks(GetCastEffectLinks());
    SetSeCameraLinks(GetStageSeCamera());
    SetCharaCameraLinks(GetStageCharaCamera());
    SetShotStageLinks(GetStageShotLinks());
    SetActVoiceLinks(ActUiCtrl::GetActUiVoiceLinks());
    SetCharaStageLinks(GetStageCharaLinks());
    SetPartyStageLinks(GetActStagePartyLinks());
    SetEnemyStageLinks(GetActStageEnemyLinks());
    SetStageObjectLinks(GetActStageObjectLinks());
    ActUiCtrl::SetActUiPeers(GetActStagePeers());
    SetDataUiLinks(Pick<CDataUiLinks>(o.pDataUi, &GetUiDataLinks()));
    SetLoadingScreenLinks(Pick<CLoadingScreenLinks>(o.pLoadingScreen, &GetUiLoadingScreenLinks()));
    SetPauseMenuLinks(&GetStagePauseMenus());
    ActUiCtrl::SetActUiMenuLinks(&GetStageActUiMenus());
    SetDeviceClientHooks(Pick<CDeviceClientHooks>(o.pDeviceClientHooks, &s_deviceClientHooks));
    SetBootGroupLinks(Pick<CBootGroupLinks>(o.pBootGroup, GetAtkBootGroupLinks()));

    SetDataGameLinks(Pick<CDataGameLinks>(o.pDataGame, &s_dataGame));
    SetSysVoiceLinks(&s_sysVoice);

    s32 iMarked = 0;
    for (const LinkRow& row : kLinkTable) {
        s_apImplemented[iMarked++] = row.pszName;
    }
    // The root task, the scene switcher's scene procedures and the boot.
    WireBoot();
    MarkImplementedLinks(s_apImplemented, iMarked);
}

void DecomposeGame()
{
    MarkImplementedLinks(nullptr, 0);
    UnwireBoot();
    ClearAllLinks();
    for (const BuilderRow& b : kBuilders) {
        SetCatObjectBuilder(b.eKind, nullptr);
    }
    SetCatItemCheck(CAT_SECTION_MATANIM, nullptr);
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
        if (!IsRegistered(row.pszName)) {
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

bool ReportUnwiredLinks()
{
    const char* apNames[16] = {};
    const s32 iFound = FindUnwiredLinks(apNames, 16);
    for (s32 i = 0; i < iFound && i < 16; ++i) {
        std::fprintf(stderr, "wiring: link \"%s\" has no registration\n", apNames[i]);
    }
    if (iFound > 16) {
        std::fprintf(stderr, "wiring: %d more links have no registration\n", static_cast<int>(iFound - 16));
    }
    return iFound == 0;
}

namespace {

plat::GameClock& GetProgramGameClock()
{
    static plat::GameClock s_clock;
    return s_clock;
}

// A road, headless or in the window, plays on the game clock: its keys land
// on the same passes whatever the machine's speed (a slow window would
// otherwise step the game several frames a pass and run past a screen
// between two of the road's looks at it). A person playing keeps the real
// clock.
bool UseGameClock()
{
    if (!plat::GetRoadScript().IsLoaded()) {
        return false;
    }
    const char* pszPaced = std::getenv(plat::ROAD_PACED_VARIABLE);
    if (pszPaced != nullptr && pszPaced[0] != '\0' && std::strcmp(pszPaced, "0") != 0) {
        std::fprintf(stderr, "road: paced on the real clock (%s is set)\n", plat::ROAD_PACED_VARIABLE);
        return false;
    }
    std::fprintf(stderr, "road: on the game clock, one frame period a pass\n");
    return true;
}

}  // namespace

int RunGame()
{
    // The window backend when a display is named, headless otherwise; a
    // named display that cannot be opened ends the program (said on stderr).
    // The window backend in the table before the choice.
    plat::InstallWindowBackend();
    const char* pszBackend = plat::ChooseBackend();
    if (pszBackend == nullptr) {
        return 1;
    }
    // The state log from the first pass on, and the road script when the
    // working directory holds one.
    plat::ResetStateLabel();
    plat::SetStateLogEnabled(true);
    InstallStateLabels();
    plat::LoadRoadScriptFile();
    plat::GetRoadScript().SetDeviceLossHandler(LoseDeviceForRoad);
    plat::GetRoadScript().SetDeviceFullHandler(FillDeviceForRoad);
    // A road runs on the game clock, set before any thread that waits on a
    // clock starts.
    const bool bGameClock = UseGameClock();
    // A road seeds every random source with its seed, never the time.
    if (plat::GetRoadScript().IsLoaded()) {
        SetFixedSeed(plat::GetRoadScript().GetSeed());
        std::fprintf(stderr, "road: seed %u\n", static_cast<unsigned>(plat::GetRoadScript().GetSeed()));
    }
    if (bGameClock) {
        GetProgramGameClock().Reset();
        GetProgramGameClock().BindPassThread();
        plat::SetClock(&GetProgramGameClock());
    }
    ComposeGame();
    // A link left on its default would turn a whole service into a silent
    // no-op: the program refuses to start miswired.
    if (!ReportUnwiredLinks()) {
        DecomposeGame();
        plat::StopBackend();
        return 1;
    }
    ConstructGlobalObjects();
    InitStartupTables();
    InitGamePlatform();
    int iResult = WinMain(plat::GetProcessInstance(), nullptr, "", plat::SHOW_DEFAULT);
    // Asked even when the game failed on its own, so that a road cut short says where.
    const int iRoadResult = plat::GetRoadExitCode();
    if (iResult == 0) {
        iResult = iRoadResult;
    }
    // The exit list: the global objects in reverse, the platform shut down.
    DestroyGlobalObjects();
    DecomposeGame();
    plat::StopBackend();
    if (bGameClock) {
        plat::SetClock(nullptr);
    }
    ClearFixedSeed();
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
    if (std::strcmp(pszName, "CatItemCheck.MatAnim") == 0) {
        SetCatItemCheck(CAT_SECTION_MATANIM, nullptr);
        return true;
    }
    if (const SceneProcRow* pScene = FindSceneProcRow(pszName)) {
        SetSceneProc(pScene->iScene, nullptr);
        return true;
    }
    if (std::strcmp(pszName, kOpeningMovieFlagRow) == 0) {
        SetOpeningMovieFlagReader(nullptr);
        return true;
    }
    if (std::strcmp(pszName, kLogoMovieTaskRow) == 0) {
        SetLogoMovieTask(nullptr);
        return true;
    }
    if (CLinkBase* pLink = const_cast<CLinkBase*>(FindLink(pszName))) {
        pLink->Clear();
    }
    return true;
}
