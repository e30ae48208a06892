// The global objects' construction and destruction (see global_objects.h).
#include "app/global_objects.h"

#include <cstdio>

#include "actor/ccastctrl.h"
#include "actor/ceffect3d.h"
#include "adv/adv_scene.h"
#include "app/boot_links.h"
#include "chara/cbrainpad.h"
#include "chara/cstoryplayable.h"
#include "chara/viewer.h"
#include "app/cmain.h"
#include "data/boot_task.h"
#include "data/game_text.h"
#include "data/scenario_tables.h"
#include "effect/cbm3ctrl.h"
#include "front/config_menu_top.h"
#include "front/config_ui_root.h"
#include "front/vs_menu_top.h"
#include "front/world_map_top.h"
#include "front/logo_task.h"
#include "front/title_task.h"
#include "graphics/cblur.h"
#include "graphics/cgameshaderinctrl.h"
#include "graphics/ctexture.h"
#include "graphics/cwipe.h"
#include "graphics/game_shader_constants.h"
#include "graphics/screen_fade.h"
#include "menu/char_sel.h"
#include "menu/tower_class_select.h"
#include "menu/tower_menu_top.h"
#include "menu/game_news_top.h"
#include "menu/quest_top.h"
#include "menu/setup_menu_setup.h"
#include "menu/setup_lily_rank.h"
#include "menu/setup_medal_collection.h"
#include "menu/setup_menu_top.h"
#include "menu/sound_top.h"
#include "movie/cmovie.h"
#include "sound/chara_act_voice.h"
#include "system/cgamemem.h"
#include "stage/actui_ctrl.h"
#include "stage/actstage.h"
#include "stage/actui_result.h"
#include "stage/ctouchpolymgr.h"
#include "system/achievement.h"
#include "system/app_state.h"
#include "system/random_gen.h"
#include "ui/ccommonui.h"
#include "ui/common_widgets.h"
#include "ui/loading_screen.h"
#include "ui/menu_child.h"
#include "ui/mouse_rect.h"
#include "ui/saveloadwin.h"
#include "ui/tutorial_list.h"

namespace {

// One object or array of the table. Construction and destruction get the
// element index; null: nothing beyond the log (a blank object holds nothing).
struct GlobalObjectEntry {
    // Printed by Note and used nowhere else. The order comes from a row's position in kObjects, so
    // rows may share a number (step 23 has seven rows) and numbers may be skipped (there is no
    // 32). Renumbering a row does not move it.
    s32 iStep;
    const char* pszName;
    // How many times the row's functions run, with indexes 0 to iCount - 1 on construction and
    // back down to 0 on destruction. A row that builds several different objects in one call, such
    // as step 34, still counts as 1 and gives one log event each way.
    s32 iCount;
    void (*pfnConstruct)(s32 iElement);
    // Independent of pfnConstruct: step 57 has a destroyer and no constructor, while many rows
    // have the reverse.
    void (*pfnDestroy)(s32 iElement);
};

// What each class's destructor gives back. Pack sets, pools, slots and
// tables only drop their lists (their owners released them in the root
// task's kill callback); texture sets and memory handles free what they
// still hold.
void ReleaseCapture(s32) { GetCaptureTexture().Release(); }
// ReleaseGameResources also releases this pack during ShutdownGame, so after a normal run this is
// a second release and has to cope with a pack that is already gone.
void ReleaseShaderPack(s32) { ReleaseStartupShaderPack(); }
// Paired with ConstructScreenEffects in step 38. Of the five objects that step touches, the
// cross-fade texture is the one released here.
void ReleaseFade(s32) { GetFadeSystem().CrossFadeTex.Release(); }
void RegisterCallbackRecord(s32) { RegisterPlatformCallbackRecord(); }
// Runs first of all the destroyers because its row is last in the table. The callback record is
// therefore unregistered before ShutdownPlatform, one row earlier, stops the platform.
void UnregisterCallbackRecord(s32) { UnregisterPlatformCallbackRecord(); }
// Has no matching constructor in the table, because RunGame calls InitGamePlatform itself once
// ConstructGlobalObjects has returned. Its place near the end of the table makes the platform stop
// before the textures and the shader pack of the earlier rows are released.
void ShutdownPlatform(s32) { ShutdownGamePlatform(); }
// Like the other getter steps below, this drops the returned object, as the call itself is the
// whole step. When it happens is decided by the row in kObjects, not by the order of these
// functions.
void ConstructLoadingScreen(s32) { GetLoadingScreen(); }
void ConstructActUi(s32) { ActUiCtrl::ConstructObjects(); }
void ConstructActStageObject(s32) { ConstructActStage(); }
void ConstructAdvScene(s32) { GetAdvSceneData(); }
void ConstructConfigRoot(s32) { GetConfigUiRoot(); }
void ConstructConfigMenuTop(s32) { GetConfigMenuTop(); }
void ConstructWorldMapTop(s32)
{
    // The static initialisers clear the object, then construct it.
    GetWorldMapTop().ZeroInit();
}
void ConstructCharSel(s32) { GetMenuCharSel(); }
void ConstructGameNewsTop(s32) { GetGameNewsTop(); }
void ConstructQuestInfoTop(s32) { GetQuestInfoTop(); }
void ConstructQuestSetCharTop(s32) { GetQuestSetCharTop(); }
void ConstructSetupMenuTop(s32) { GetSetupMenuTop(); }
void ConstructVsMenuTop(s32) { GetVsMenuTop(); }
void ConstructTowerMenuTop(s32) { GetTowerMenuTop(); }
void ConstructTowerClassSelect(s32) { GetTowerClassSelect(); }
// Six objects share one row with a count of 1, so the observer sees a single event, after the last
// of them. GetTowerSetupMenuTop gives the second CSetupMenuTop of the row's name; the first
// belongs to step 23.
void ConstructSetupMenuScreens(s32)
{
    GetTowerSetupMenuTop();
    GetSetupMenuCommandList();
    GetSetupMenuSetup();
    GetSetupMenuLilyRank();
    GetSetupMedalCollection();
    GetSetupMedalRewards();
}
void ConstructPlayables(s32)
{
    GetPadBrain();
    GetStoryPlayable(0);
    GetViewerCamera();
    GetViewerPlayable();
}
void ConstructEffectBank(s32) { GetBm3Ctrl(); }
void ConstructNamedPools(s32) { GetGameMem(); }
void ConstructBootPackSet(s32) { GetBootPackSet(); }
void ConstructScenarioSet(s32) { GetScenarioSet(); }
// The party's two players, the enemy side's playable, eight enemies, the silent one.
void ConstructActVoices(s32 i)
{
    // The bounds here and the count of 12 in step 13 must change together: 2 + 1 + 8 + 1 = 12.
    if (i < 2) {
        GetPartyActVoice(i);
    } else if (i == 2) {
        GetEnemySideActVoice();
    } else if (i < 11) {
        // The subtraction turns the row's index into an enemy index: i = 3 gives enemy 0 and i =
        // 10 gives enemy 7. The remaining index, 11, falls through to the silent voice.
        GetEnemyActVoice(i - 3);
    } else {
        GetSilentActVoice();
    }
}
// Step 17 passes 0 and then 1, one call for each of the two lists.
void ConstructCastList(s32 i) { GetCastCtrl(i); }
void ConstructTouchPolyMgr(s32) { GetTouchPolyMgr(); }
void ConstructSoundTop(s32) { GetSoundTop(); }
// The result screen is reached through ActUiCtrl but has its own row in step 23, after step 21 has
// run ActUiCtrl::ConstructObjects.
void ConstructResultScreen(s32) { ActUiCtrl::GetResult(); }
// Receives 0, 1 and 2 from step 26, whose count has to match the number of menu types.
void ConstructWorldMenuType(s32 i) { GetWorldMenuType(i); }
void ConstructSaveLoadWin(s32) { GetSaveLoadWin(); }
void ConstructCommonUi(s32)
{
    GetMenuTitleUi();
    GetHelpWinUi();
    GetSaveLoadUi();
    GetCommonWinC();
    GetCommonUi();
}
void ConstructLogoPack(s32) { GetLogoPack(); }
void ConstructTitleScreen(s32) { GetTitleScreen(); }
void ConstructMovie(s32) { GetMovie(); }
void ConstructScreenEffects(s32)
{
    GetBlur();
    GetEff3DCtrl();
    GetFadeSystem();
    GetWipe();
    GetGameShaderControl();
}
void ConstructMouseRects(s32) { GetMouseRectTable(); }
// The plain records: put into their blank state at their place in the order.
void ConstructDisplayMode(s32) { SetCurrentDisplayMode(GetStartupWindowMode()); }
// Zero is a starting value: InitSystems sets the random seed later, once WinMain is running.
void ConstructRandomState(s32) { GetRandomGen().SetState(0); }
// Called with 0 and 1, the two light sets of step 39, and initialises each in place.
void ConstructCharLightSet(s32 i) { InitCharLightSet(GetCharLightSet(i)); }
void ConstructTutorialObjects(s32)
{
    GetTutorialListWin();
    GetTutorialPackLoader();
    GetTutorialBaseLoader();
    GetTutorialLauncher();
}

// Every global object of the program, by step: those of subsystems 1 to 3
// and those of the subsystems above them, in one order.
constexpr GlobalObjectEntry kObjects[] = {
    {1, "the story-scene state (parameter block and scene object)", 1, &ConstructAdvScene, nullptr},
    {2, "effect bank slot table and CBm3Ctrl", 1, &ConstructEffectBank, nullptr},
    {3, "screen-capture texture set CrossFadeTex", 1, nullptr, &ReleaseCapture},
    {4, "current display mode", 1, &ConstructDisplayMode, nullptr},
    {5, "fixed arena memory handles", 2, nullptr, nullptr},
    {6, "start-up shader pack block", 1, nullptr, &ReleaseShaderPack},
    {7, "boot resource groups BOOTSTRAP, BOOTSTRAP_ACT", 2, nullptr, nullptr},
    {8, "named pools", 1, &ConstructNamedPools, nullptr},
    {9, "character resource slots", 12, nullptr, nullptr},
    {10, "file-name registry", 1, nullptr, nullptr},
    {11, "user-interface asset bundles: quest, game news, sound, set-up, character select, tower", 6, nullptr,
     nullptr},
    {12, "boot scene pack set", 1, &ConstructBootPackSet, nullptr},
    {13, "action-voice players: 2 + 1 CCharaActVoiceM, 8 CCharaActVoiceE, 1 CCharaActVoice", 12,
     &ConstructActVoices, nullptr},
    {14, "scenario tables archive", 1, &ConstructScenarioSet, nullptr},
    {15, "game-text archive and added-entry lists", 1 + TEXT_KIND_COUNT, nullptr, nullptr},
    {16, "mini-map hand-over record", 1, nullptr, nullptr},
    {17, "CCastCtrl (update and collision list, draw list)", 2, &ConstructCastList, nullptr},
    {18, "collision-mesh manager CTouchPolyMgr", 1, &ConstructTouchPolyMgr, nullptr},
    {19, "CBrainPad, 4 CStoryPlayable, viewer camera, CViewerPlayable2", 1, &ConstructPlayables, nullptr},
    {20, "action stage world object (CActStage) and its CFadeInst", 1, &ConstructActStageObject, nullptr},
    {21, "in-stage display: pack set, gauge window, damage numbers, continue prompt, skill window, mini map, cut-in",
     1, &ConstructActUi, nullptr},
    {22, "loading screen", 1, &ConstructLoadingScreen, nullptr},
    {23, "quest board (CQuestInfoTop)", 1, &ConstructQuestInfoTop, nullptr},
    {23, "news viewer (CGameNewsTop)", 1, &ConstructGameNewsTop, nullptr},
    {23, "sound test (CSoundTop)", 1, &ConstructSoundTop, nullptr},
    {23, "setup menu top (CSetupMenuTop)", 1, &ConstructSetupMenuTop, nullptr},
    {23, "VS menu (CVsMenuTop)", 1, &ConstructVsMenuTop, nullptr},
    {23, "tower menu top (CZavTowerMenuTop)", 1, &ConstructTowerMenuTop, nullptr},
    {23, "stage-result screen", 1, &ConstructResultScreen, nullptr},
    {24, "CMenuCharSel", 1, &ConstructCharSel, nullptr},
    {25, "CConfigUiRoot", 1, &ConstructConfigRoot, nullptr},
    {25, "console-style configuration menu (CConfigMenuTop)", 1, &ConstructConfigMenuTop, nullptr},
    {26, "world menu type objects CWorldMenuTypeA, B, C", 3, &ConstructWorldMenuType, nullptr},
    {27, "CZavTowerMenuClassSelect", 1, &ConstructTowerClassSelect, nullptr},
    {27, "CQuestSetCharTop", 1, &ConstructQuestSetCharTop, nullptr},
    {28, "save and load slot window", 1, &ConstructSaveLoadWin, nullptr},
    {29, "second CSetupMenuTop, CSetupMenuCommandList, CSetupMenuSetup, CSetupMenuLilyRank, the medal collection and rewards", 1, &ConstructSetupMenuScreens, nullptr},
    {30, "world-map screen object (CWorldMapTop)", 1, &ConstructWorldMapTop, nullptr},
    {31, "shared message box layout players", 7, nullptr, nullptr},
    {31, "tutorial list, tutorial loaders, launcher", 1, &ConstructTutorialObjects, nullptr},
    {33, "random generator state", 1, &ConstructRandomState, nullptr},
    {34, "CMenuTitleUi, CHelpWinUi, CSaveLoad, CCommonWinTypeC, CCommonUi", 1, &ConstructCommonUi, nullptr},
    {35, "logo pack set", 1, &ConstructLogoPack, nullptr},
    {36, "title screen object (CTitleLogo, CTitleBaseJntUi with CControlDLC) and its CGameSoundCallback", 1,
     &ConstructTitleScreen, nullptr},
    {37, "CMovie", 1, &ConstructMovie, nullptr},
    {38, "CBlur, CEff3DCtrl_New, fade and cross-fade state, CWipe, CGameShaderInCtrl", 1, &ConstructScreenEffects,
     &ReleaseFade},
    {39, "character light sets", 2, &ConstructCharLightSet, nullptr},
    {40, "MouseRectManager", 1, &ConstructMouseRects, nullptr},
    {41, "application side of device recovery", 1, nullptr, nullptr},
    {42, "sound system object", 1, nullptr, nullptr},
    {44, "glyph page sets, text icon set", 3, nullptr, nullptr},
    {45, "dynamic vertex buffers' pointer block handle", 1, nullptr, nullptr},
    {46, "task-thread events", 4, nullptr, nullptr},
    {47, "shared draw mutex", 1, nullptr, nullptr},
    {48, "task locks", 2, nullptr, nullptr},
    {49, "task records", 32, nullptr, nullptr},
    {50, "keyboard", 1, nullptr, nullptr},
    {51, "per-player input records", 4, nullptr, nullptr},
    {52, "shader bank memory handle", 1, nullptr, nullptr},
    {53, "error message box", 1, nullptr, nullptr},
    {54, "file-table lock", 1, nullptr, nullptr},
    {55, "resource recovery manager", 1, nullptr, nullptr},
    {56, "job-queue lock", 1, nullptr, nullptr},
    {57, "platform shutdown step", 1, nullptr, &ShutdownPlatform},
    {58, "game platform callback record", 1, &RegisterCallbackRecord, &UnregisterCallbackRecord},
};

// Guards both walks. It changes after a walk has finished, so a constructor that asks
// AreGlobalObjectsConstructed gets false, and a destroyer that asks still gets true.
bool s_bConstructed = false;
// A single slot, where null means no logging. Neither walk resets it, so an observer stays
// installed from one construct and destroy cycle to the next until it is replaced.
GlobalObjectObserver s_pfnObserver = nullptr;

// Builds one line from the verb, the step and the name, adding the element index when the row has
// more than one element. Element 1 of step 17 gives "construct 17 CCastCtrl (update and collision
// list, draw list) [1]", while step 37 gives just "construct 37 CMovie".
void Note(const char* pszVerb, const GlobalObjectEntry& rEntry, s32 iElement)
{
    if (s_pfnObserver == nullptr) {
        return;
    }
    // Lives on the stack, so an observer that wants to keep the text must copy it before
    // returning. snprintf cuts a longer event to 159 characters plus the terminator.
    char szEvent[160];
    if (rEntry.iCount > 1) {
        std::snprintf(szEvent, sizeof(szEvent), "%s %d %s [%d]", pszVerb, rEntry.iStep, rEntry.pszName, iElement);
    } else {
        std::snprintf(szEvent, sizeof(szEvent), "%s %d %s", pszVerb, rEntry.iStep, rEntry.pszName);
    }
    s_pfnObserver(szEvent);
}

}  // namespace

// Walks the table from first row to last and each row's elements upwards. RunGame calls it after
// the links are composed and checked, and before InitGamePlatform and WinMain.
void ConstructGlobalObjects()
{
    // A repeated call does nothing and sends no events. The walk can run again after
    // DestroyGlobalObjects has cleared the flag.
    if (s_bConstructed) {
        return;
    }
    for (const GlobalObjectEntry& rEntry : kObjects) {
        for (s32 i = 0; i < rEntry.iCount; ++i) {
            if (rEntry.pfnConstruct != nullptr) {
                rEntry.pfnConstruct(i);
            }
            // Sent after the constructor has returned, and also for rows without one: step 49 has
            // no constructor yet produces 32 events. The log therefore shows the complete order,
            // not just the rows that do work.
            Note("construct", rEntry, i);
        }
    }
    s_bConstructed = true;
}

// The exact mirror of construction, with rows from last to first and elements from highest to
// lowest. RunGame calls it before DecomposeGame, so the links are still registered while the
// destroyers run.
void DestroyGlobalObjects()
{
    // Without a completed construction there is nothing to undo, so a call made too early, or a
    // second one, returns without running any destroyer.
    if (!s_bConstructed) {
        return;
    }
    constexpr s32 iEntries = static_cast<s32>(sizeof(kObjects) / sizeof(kObjects[0]));
    // The index is signed so that the loop can end: after row 0 it becomes -1 and the test fails.
    // An unsigned index would wrap round instead.
    for (s32 e = iEntries - 1; e >= 0; --e) {
        const GlobalObjectEntry& rEntry = kObjects[e];
        for (s32 i = rEntry.iCount - 1; i >= 0; --i) {
            if (rEntry.pfnDestroy != nullptr) {
                rEntry.pfnDestroy(i);
            }
            // Sent once the destroyer has run. Rows without a destroyer are reported too, so each
            // "construct" event has a matching "destroy" event if the observer stays the same.
            Note("destroy", rEntry, i);
        }
    }
    s_bConstructed = false;
}

bool AreGlobalObjectsConstructed()
{
    return s_bConstructed;
}

// Replaces the previous observer, and null switches the events off. Past events are not repeated,
// so it must be set before ConstructGlobalObjects to see the whole list.
void SetGlobalObjectObserver(GlobalObjectObserver pfnObserver)
{
    s_pfnObserver = pfnObserver;
}
