// The program's state label: the scene and the screen or step it stands on,
// read from the scenes' own state once a pass (platform/state_label.h says
// how the label is logged and what the road script does with it).
#include "app/state_labels.h"

#include <cmath>
#include <cstdio>

#include "adv/adv_scene.h"
#include "chara/viewer.h"
#include "front/config_ui_root.h"
#include "front/logo_task.h"
#include "front/title_task.h"
#include "front/vs_menu_top.h"
#include "front/vs_state.h"
#include "front/world_map_task.h"
#include "front/world_map_top.h"
#include "front/world_menus.h"
#include "menu/char_sel.h"
#include "menu/game_news_top.h"
#include "menu/quest_top.h"
#include "menu/setup_lily_rank.h"
#include "menu/setup_medal_collection.h"
#include "menu/setup_medal_rewards.h"
#include "menu/setup_menu_setup.h"
#include "menu/setup_menu_top.h"
#include "menu/tower_class_select.h"
#include "menu/tower_menu_top.h"
#include "movie/cmovie.h"
#include "chara/cstoryplayable.h"
#include "chara/party.h"
#include "data/flag_store.h"
#include "data/game_data.h"
#include "data/game_state.h"
#include "ui/save_flows.h"
#include "platform/clock.h"
#include "platform/state_label.h"
#include "actor/ccast.h"
#include "actor/ccastctrl.h"
#include "graphics/ccamera.h"
#include "stage/actstage.h"
#include "stage/camera_links.h"
#include "stage/camera_math.h"
#include "stage/ccameramgr.h"
#include "stage/actui_ctrl.h"
#include "stage/actui_damage.h"
#include "stage/actui_pause.h"
#include "stage/actui_result.h"
#include "system/scene_switcher.h"
#include "ui/msgbox.h"
#include "ui/saveloadwin.h"
#include "ui/loading_screen.h"
#include "ui/tutorial.h"
#include "ui/tutorial_list.h"

namespace {

char s_szLabel[64];

const char* Label(const char* pszScene, const char* pszScreen)
{
    std::snprintf(s_szLabel, sizeof(s_szLabel), "%s/%s", pszScene, pszScreen);
    return s_szLabel;
}

// The slot window of a load: its rows taking input, its yes/no question
// waiting for an answer, or still opening or closing.
const char* LoadScreen()
{
    const s32 iState = GetSaveLoadWin().GetState();
    if (iState == SAVEWIN_CHOOSING) return "load";
    if (iState == SAVEWIN_CONFIRMING && MsgBoxGetState() == MSGBOX_INPUT) return "load_confirm";
    return "load_busy";
}

// The slot window of a save from the world map: its rows taking input, its
// overwrite question waiting for an answer, or opening, closing and writing.
const char* SaveScreen()
{
    const s32 iState = GetSaveLoadWin().GetState();
    if (iState == SAVEWIN_CHOOSING) return "save";
    if (iState == SAVEWIN_CONFIRMING && MsgBoxGetState() == MSGBOX_INPUT) return "save_confirm";
    if (iState == SAVEWIN_DELETING && MsgBoxGetState() == MSGBOX_INPUT) return "save_delete";
    return "save_busy";
}

const char* TitleScreen()
{
    const s32 iStep = GetTitleTaskState().iStep;
    CTitleScreen& rTitle = GetTitleScreen();
    if (iStep == TITLE_STEP_MENU) {
        CConfigUiRoot* pConfig = GetConfigUiRoot();
        CTitleBaseJntUi& rMenu = rTitle.GetMenu();
        if (pConfig != nullptr && pConfig->IsActive()) return "config";
        const s32 iSub = rMenu.GetSubState();
        if (iSub == TITLE_SUB_CONTINUE || iSub == TITLE_SUB_MODE_LOAD) return LoadScreen();
        if (iSub == TITLE_SUB_NO_DATA || iSub == TITLE_SUB_NO_DATA_WAIT) return "no_data";
        if (iSub == TITLE_SUB_DLC_OPEN || iSub == TITLE_SUB_DLC || iSub == TITLE_SUB_DLC_CLOSED) {
            // The content switches take input once their panel has opened.
            return iSub == TITLE_SUB_DLC && rMenu.GetDlc().IsLooping() ? "content" : "content_busy";
        }
        if (rMenu.GetConfirm().GetChoice().IsChoosing()) return "confirm";
        if (rMenu.GetSubMenu().IsChoosing()) return "submenu";
        return rMenu.IsLooping() ? "menu" : "menu_busy";
    }
    if (iStep <= TITLE_STEP_SAVING_UNLOCKS) return "loading";
    if (iStep == TITLE_STEP_NOTICE) return "notice";
    if (iStep <= TITLE_STEP_SAVING_CONTENTS) return "content_check";
    if (iStep <= TITLE_STEP_UNLOCK_NOTICES) return MsgBoxGetState() == MSGBOX_INPUT ? "unlock" : "unlock_busy";
    if (iStep == TITLE_STEP_PRESS_START && rTitle.GetLogo().IsLooping()) return "press_start";
    if (iStep <= TITLE_STEP_LOGO_ACCEPT) return "press_start_busy";
    if (iStep >= TITLE_STEP_TOWER_INTRO && iStep <= TITLE_STEP_TOWER_INTRO_PLAYING) return "tower_intro";
    return "leaving";
}

const char* StageScreen()
{
    const CActStage& rStage = GetActStage();
    const ActUiCtrl::CResult& rResult = ActUiCtrl::GetResult();
    // A stage whose data could not load: its notice, never a mode of play.
    if (rStage.m_nChildState == STAGE_STEP_LOAD_FAILED) {
        return MsgBoxGetState() == MSGBOX_INPUT ? "load_failed" : "load_failed_busy";
    }
    switch (rStage.m_nMode.load()) {
    case STAGE_MODE_INTRO: return "intro";
    case STAGE_MODE_PLAY:
        // The pause menu freezes the play: its items, or its yes/no question.
        if (TestStageFlag(STAGE_FLAG_FROZEN) && ActUiCtrl::GetPauseMenu().GetResult() == ActUiCtrl::PAUSE_RESULT_NONE) {
            return MsgBoxGetState() == MSGBOX_INPUT ? "pause_question" : "pause";
        }
        // An event area holds the leader and the camera still.
        if (rStage.m_cEventCtrl.TestStateFlag(EVENT_FLAG_MENU)) {
            return "event_menu";
        }
        // A boss scene's enemy on the field.
        for (s32 i = 0; i < rStage.m_cSceneCtrl.GetCount(); ++i) {
            const CEnemyScene* pScene = rStage.m_cSceneCtrl.GetScene(i);
            if (pScene->GetKind() == ENEMY_SCENE_BOSS && pScene->HasAppeared() && pScene->GetEntryLive(0) > 0) {
                return "boss";
            }
        }
        return "play";
    // The leader's transformation, or the leader swap.
    case STAGE_MODE_CHANGE: return rStage.m_iChangeKind == 1 ? "swap" : "change";
    case STAGE_MODE_CONTINUE: {
        // The continue prompt taking its answer: the choice under its cursor.
        const ActUiCtrl::CContinuePrompt& rPrompt = ActUiCtrl::GetContinuePrompt();
        if (ActUiCtrl::GetMode() == ActUiCtrl::ACTUI_MODE_CONTINUE && !rPrompt.IsDecided()) {
            return rPrompt.GetCursor() == 0 ? "continue_yes" : "continue_no";
        }
        return "continue";
    }
    case STAGE_MODE_SCENE:
    case STAGE_MODE_SCENE_B: {
        // An event's voice line with its caption on the screen.
        // Otherwise a scene that has brought on an enemy of its own (a boss's).
        const s32 iCaption = rStage.m_cSeqPlayer.GetCaption().nState;
        if (iCaption >= CAPTION_FIRST && iCaption <= CAPTION_ENDING2) return "scene_caption";
        return rStage.m_cSeqPlayer.GetActor(2) != nullptr ? "scene_enemy" : "scene";
    }
    case STAGE_MODE_VIEW: return "view";
    case STAGE_MODE_CLEAR:
        // The tower's question after a cleared floor: go on to the next?
        if (GetStageGameKind() == STAGE_GAME_TOWER && MsgBoxGetState() == MSGBOX_INPUT) return "tower_question";
        return rResult.GetState() >= ActUiCtrl::RESULT_STATE_TOTALS && !rResult.IsFinished() ? "result" : "clear";
    case STAGE_MODE_TUTORIAL: return "tutorial";
    case STAGE_MODE_LEAVE: return "leave";
    case STAGE_MODE_FIGHT_END: return "fight_end";
    default: return "done";
    }
}

// The setup menu of the world map: its commands, the character choice of a
// command, the equipment screen (its skill page and its equipment page,
// each with its list open or closed), the command list, the lily-rank list
// and the medal collection with its reward screen.
const char* SetupScreen()
{
    const CSetupMenuTop& rTop = GetSetupMenuTop();
    if (rTop.GetMode() == SETUP_MODE_CHILD && rTop.GetActiveChild() == &GetSetupMenuSetup()) {
        const CSetupMenuSetup& rEquip = GetSetupMenuSetup();
        if (rEquip.GetState() != SETSCR_ACTIVE || !MsgBoxIsClosed()) return "equipment_busy";
        // View mode: loading, or showing the character (or shown empty when
        // its body could not be built).
        if (!ViewerIsIdle()) {
            if (!ViewerIsShown()) return "equipment_view_busy";
            return GetViewerPlayable()->GetModelRowCount() > 0 ? "equipment_view" : "equipment_view_empty";
        }
        if (rEquip.IsEquipPage()) return rEquip.IsListOpen() ? "equipment_list" : "equipment";
        return rEquip.IsListOpen() ? "equipment_skills_list" : "equipment_skills";
    }
    if (rTop.GetMode() == SETUP_MODE_CHILD) {
        // The other children: browsing with no notice over them, or busy.
        const CMenuChildBase* pChild = rTop.GetActiveChild();
        const bool bQuiet = MsgBoxIsClosed();
        if (pChild == &GetSetupMenuCommandList()) {
            return GetSetupMenuCommandList().GetState() == CMDLIST_BROWSING ? "commands" : "commands_busy";
        }
        if (pChild == &GetSetupMenuLilyRank()) {
            if (GetSetupMenuLilyRank().GetState() != LILY_BROWSING) return "lily_busy";
            return bQuiet ? "lily" : (MsgBoxGetState() == MSGBOX_INPUT ? "lily_notice" : "lily_busy");
        }
        if (pChild == &GetSetupMedalCollection()) {
            const CSetupMenuMedalCollection& rGrid = GetSetupMedalCollection();
            if (rGrid.GetMode() == MEDAL_MODE_REWARDS) {
                const bool bBrowsing = GetSetupMedalRewards().GetState() == MEDAL_REWARD_BROWSING;
                if (bBrowsing && !bQuiet && MsgBoxGetState() == MSGBOX_INPUT) return "medal_rewards_notice";
                return bBrowsing && bQuiet ? "medal_rewards" : "medal_rewards_busy";
            }
            return rGrid.GetState() == MEDAL_GRID_BROWSING && bQuiet ? "medals" : "medals_busy";
        }
    }
    if (rTop.GetMode() == SETUP_MODE_LIST && rTop.GetState() == SETUP_STATE_SELECTING &&
        rTop.GetSubState() == SETUP_SUB_CHARA) {
        return "setup_chara";
    }
    return "setup";
}

const char* WorldScreen(s32 iStep)
{
    if (iStep < 0) return nullptr;
    if (iStep <= WORLD_STEP_OPEN_WORLD) return "loading";
    if (iStep <= WORLD_STEP_CLEAR_RATE) {
        // An unlock notice of the map's opening waiting for decide.
        return iStep == WORLD_STEP_UNLOCK_NOTICE && MsgBoxGetState() == MSGBOX_INPUT ? "opening" : "opening_busy";
    }
    if (iStep == WORLD_STEP_MENU) {
        // The menu takes input once its opening has played.
        CWorldMenuUi& rMenu = GetWorldMapTop().GetMenu();
        return rMenu.IsLooping() && rMenu.GetResult() == WORLD_MENU_NONE ? "menu" : "menu_busy";
    }
    if (iStep == WORLD_STEP_TITLE_QUESTION) return "back_to_title";
    if (iStep <= WORLD_STEP_KILL) return "leaving";
    if (iStep <= WORLD_STEP_OPEN_BOARD) return "dungeon_list";
    if (iStep <= WORLD_STEP_BOARD_CLOSED) {
        if (GetMenuCharSel().IsActive()) return "char_select";
        // The list is the board once it has come to rest (its rows opened
        // and slid, its names faded in); the forced quest's board is its
        // party selection from the start.
        const CQuestInfoTop& rBoard = GetQuestInfoTop();
        if (!rBoard.IsOpen()) return "quest_board_busy";
        if (rBoard.GetMode() == QUEST_MODE_LIST && !rBoard.IsListSettled()) return "quest_board_busy";
        return "quest_board";
    }
    if (iStep == WORLD_STEP_OPEN_NEWS || iStep == WORLD_STEP_NEWS) {
        // The news viewer over the city menu: its character grid, a
        // character's report list, or its opening and closing.
        const s32 iPhase = GetGameNewsTop().GetPhase();
        if (iPhase == NEWS_PHASE_CHARA) return "news";
        return iPhase == NEWS_PHASE_LIST ? "news_list" : "news_busy";
    }
    if (iStep <= WORLD_STEP_NEWS_CLOSED) {
        // The city list; "city_new" while the city under its cursor can be
        // chosen (its town event is due) and shows its NEW mark.
        const CWorldCityMenuUi& rCities = GetWorldMapTop().GetCityMenu();
        const s32 iCity = rCities.GetCursor();
        const bool bCityDue = iCity < WORLD_CITY_ENTRIES - 1 && rCities.GetEnabled(iCity) && rCities.GetNewFlag(iCity);
        return bCityDue ? "city_new" : "cities";
    }
    if (iStep <= WORLD_STEP_SETUP_CLOSED) return SetupScreen();
    if (iStep <= WORLD_STEP_SOUND_TEST_CLOSED) return "sound_test";
    if (iStep <= WORLD_STEP_TUTORIALS_CLOSED) return "tutorials";
    if (iStep <= WORLD_STEP_CONFIG_CLOSED) return "config";
    if (iStep <= WORLD_STEP_SAVE_CLOSED) return SaveScreen();
    return "quit";
}

// The tower's menu between floors: its floor list taking input, a yes/no
// question over it, its floor-50 report, or its pictures still coming in or
// going out.
const char* TowerMenuScreen()
{
    const CZavTowerMenuTop& rMenu = GetTowerMenuTop();
    if (MsgBoxGetState() == MSGBOX_INPUT) {
        // A notice (the tower's reward) has only its one button.
        return MsgBoxGetType() == MSGBOX_NOTICE ? "notice" : "question";
    }
    if (rMenu.IsChildRunning() && rMenu.GetChildIndex() == TOWER_CHILD_REPORT) {
        // The floor-50 report waits for cancel or down once shown, also
        // while the stamps given in this visit play their effect.
        const CZavTowerMenuClassSelect& rReport = GetTowerClassSelect();
        if (rReport.GetState() != TOWER_REPORT_SHOWN || !MsgBoxIsClosed()) return "report_busy";
        return rReport.IsStampedNow() ? "report_stamps" : "report";
    }
    if (rMenu.GetStep() == TOWER_STEP_FLOOR_LIST && !rMenu.IsPanelOpen() && !rMenu.IsChildRunning() &&
        MsgBoxIsClosed()) {
        return "menu";
    }
    return "menu_busy";
}

// The VS menu's step: the widget that waits for input there, or "_busy"
// while it is still opening or closing.
const char* VsMenuScreen()
{
    CVsMenuTop& rMenu = GetVsMenuTop();
    if (MsgBoxGetState() == MSGBOX_INPUT) return "question";
    auto Ready = [](const CVsMenuListUi& rList) { return rList.IsLooping() && rList.GetResult() < 0; };
    switch (rMenu.GetStep()) {
    case 0: {
        const CVsMenuChapter00& rCard = rMenu.GetCard();
        return (rCard.IsState(1) || rCard.IsState(2)) && rCard.GetResult() < 0 ? "title_card" : "title_card_busy";
    }
    case VS_STEP_DIFFICULTY: return Ready(rMenu.GetDifficultyMenu()) ? "difficulty" : "difficulty_busy";
    case VS_STEP_METHOD: return Ready(rMenu.GetMethodMenu()) ? "method" : "method_busy";
    case VS_STEP_OWN_PICK:
    case VS_STEP_ENTRANT_PICK: {
        const CVsMenuCharaSel& rGrid = rMenu.GetGrid();
        if (!rGrid.IsState(2) || rGrid.GetResult() >= 0) return "pick_busy";
        return rMenu.GetStep() == VS_STEP_OWN_PICK ? "own_pick" : "entrant_pick";
    }
    case VS_STEP_PLACE: return rMenu.GetBoard().GetResult() < 0 ? "place" : "place_busy";
    case VS_STEP_RANDOM: return rMenu.GetBoard().GetResult() < 0 ? "random" : "random_busy";
    case VS_STEP_START: return Ready(rMenu.GetStartMenu()) ? "start" : "start_busy";
    case VS_STEP_VS_CARD: return "vs_card";
    case 31:
    case 43: return "talk";
    case 34:
        // The result screen of the player's match, won or lost.
        if (rMenu.GetResultScreen().GetResult() >= 0) return "result_busy";
        return GetVsState().bPlayerLost != 0 ? "result_lost" : "result";
    case VS_STEP_PATH: {
        // The winner's walk, then the board waits for decide.
        const CVsMenuTournamentUi& rBoard = rMenu.GetBoard();
        return rBoard.GetMode() == VS_BOARD_PATH_DONE && rBoard.GetResult() < 0 ? "path" : "path_busy";
    }
    case VS_STEP_CHAMPION: return "champion";
    // The save after the champion, asked by the menu itself.
    case 47:
    case 48: return SaveScreen();
    case VS_STEP_AFTER: return Ready(rMenu.GetAfterMenu()) ? "after" : "after_busy";
    case VS_STEP_SETUP: return "setup";
    default: return "menu_busy";
    }
}

const char* SceneWord(s32 iScene)
{
    switch (iScene) {
    case SCENE_BOOT: return "boot";
    case SCENE_LOGO: return "logo";
    case SCENE_OPENING_MOVIE: return "movie";
    case SCENE_TITLE: return "title";
    case SCENE_STORY: return "story";
    case SCENE_VS: return "vs";
    case SCENE_TOWER: return "tower";
    default: return "none";
    }
}

// The first word of a label: the scene, or the stage or world map within it.
const char* PlaceName()
{
    const s32 iScene = GetCurrentScene();
    if (iScene == SCENE_STORY || iScene == SCENE_VS || iScene == SCENE_TOWER) {
        if (GetActStage().m_pStageTask != nullptr) return "stage";
        if (iScene == SCENE_STORY && GetAdvScript() == nullptr && GetWorldMapTaskState().iStep >= 0) {
            return "worldmap";
        }
    }
    return SceneWord(iScene);
}

}  // namespace

const char* ComposeStateLabel()
{
    // A tutorial page (a screen's own or one opened from the tutorial list)
    // or a loading screen waiting for decide stands over whatever screen is
    // below it.
    const char* pszOverlay = nullptr;
    if (!GetTutorialLauncher().IsIdle() || !GetTutorialListWin().GetLauncher().IsIdle()) {
        pszOverlay = "tutorial";
    } else if (GetLoadingScreen().IsReady() && !GetLoadingScreen().IsClosing()) {
        pszOverlay = "loading_ready";
    }
    if (pszOverlay != nullptr) {
        return Label(PlaceName(), pszOverlay);
    }
    switch (GetCurrentScene()) {
    case SCENE_BOOT: return "boot/loading";
    case SCENE_LOGO: {
        if (GetMovie().bPlaying != 0) return "logo/movie";
        // A picture logo: appearing, held at full strength, fading out.
        const LogoImageState picture = GetLogoImageState();
        if (!picture.bVisible) return "logo/wait";
        if (picture.iStep == LOGO_IMAGE_STEP_HOLD) return "logo/hold";
        return picture.iStep == LOGO_IMAGE_STEP_FADE_OUT ? "logo/fade_out" : "logo/picture";
    }
    case SCENE_OPENING_MOVIE: return "movie/opening";
    case SCENE_TITLE: return Label("title", TitleScreen());
    case SCENE_STORY:
    case SCENE_VS:
    case SCENE_TOWER: {
        const char* pszScene = SceneWord(GetCurrentScene());
        // The story's opening and ending movies.
        if (GetMovie().bPlaying != 0) {
            return Label(pszScene, "movie");
        }
        if (GetActStage().m_pStageTask != nullptr) {
            return Label("stage", StageScreen());
        }
        if (const CAdvScript* pAdv = GetAdvScript()) {
            // The backlog, open over the story scene.
            if (pAdv->nState == ADV_STATE_BACKLOG) return Label(pszScene, "backlog");
            // A live event's banner over the scene.
            if (pAdv->bLive != 0) return Label(pszScene, "adv_live");
            return Label(pszScene, "adv");
        }
        if (GetCurrentScene() == SCENE_STORY) {
            if (const char* pszWorld = WorldScreen(GetWorldMapTaskState().iStep)) {
                return Label("worldmap", pszWorld);
            }
        }
        if (GetCurrentScene() == SCENE_VS && GetVsMenuTop().IsActive()) {
            return Label(pszScene, VsMenuScreen());
        }
        if (GetMenuCharSel().IsActive()) {
            return Label(pszScene, "char_select");
        }
        if (GetCurrentScene() == SCENE_TOWER && GetTowerMenuTop().IsActive()) {
            return Label(pszScene, TowerMenuScreen());
        }
        // The scene's own save, with no menu up (the VS mode's question
        // after the champion's scene): the slot window while the save runs,
        // the question while it waits for an answer.
        if (!GetGameSaveFlow().IsIdle()) {
            return Label(pszScene, SaveScreen());
        }
        if (MsgBoxGetState() == MSGBOX_INPUT) {
            return Label(pszScene, "question");
        }
        return Label(pszScene, "wait");
    }
    default: return "none";
    }
}

u64 ComposeStateChecksum()
{
    u64 uHash = HashGameState(0xcbf29ce484222325ull);
    auto mix = [&uHash](const void* pData, size_t uSize) {
        const u8* p = static_cast<const u8*>(pData);
        for (size_t i = 0; i < uSize; ++i) {
            uHash = (uHash ^ p[i]) * 0x100000001b3ull;
        }
    };
    if (const GameData* pData = GetGameData()) {
        mix(pData, sizeof(GameData));
    }
    for (s32 iScope = 0; iScope < FLAG_SCOPE_COUNT; ++iScope) {
        const FlagStore* pStore = GetFlagStore(iScope);
        const u8 uThere = pStore != nullptr ? 1 : 0;
        mix(&uThere, 1);
        if (pStore != nullptr) {
            mix(pStore, sizeof(FlagStore));
        }
    }
    for (s32 i = 0; i < PARTY_MAX; ++i) {
        const CPartySlot* pSlot = GetPartyMemberSlot(i);
        CStoryPlayable* pForm = pSlot != nullptr ? pSlot->m_pCurrent : nullptr;
        const u8 uThere = pForm != nullptr ? 1 : 0;
        mix(&uThere, 1);
        if (pForm == nullptr) {
            continue;
        }
        const s32 iLevel = pForm->GetLevel();
        const f32 fHp = pForm->GetHp();
        Vector4 pos{};
        pForm->GetPos(&pos);
        const f32 afPos[3] = {pos.x, pos.y, pos.z};
        mix(&iLevel, sizeof(iLevel));
        mix(&fHp, sizeof(fHp));
        mix(afPos, sizeof(afPos));
    }
    u64 auClock[2] = {plat::GetStatePass(), 0};
    if (const plat::GameClock* pGame = plat::GetGameClock()) {
        auClock[0] = pGame->GetPass();
        auClock[1] = pGame->GetMicroseconds();
    }
    mix(auClock, sizeof(auClock));
    return uHash;
}

plat::FoeSight ComposeFoeSight()
{
    plat::FoeSight sight;
    const CActStage& rStage = GetActStage();
    if (rStage.m_pStageTask == nullptr || rStage.m_nMode.load() != STAGE_MODE_PLAY ||
        TestStageFlag(STAGE_FLAG_FROZEN)) {
        return sight;
    }
    s32 iMode = -1;
    const CCamera* pCamera = rStage.m_cCameraMgr.GetCamera(&iMode);
    CCast* pPlayer = rStage.m_cCameraMgr.GetPlayer();
    const CCastCtrl* pList = GetCastCtrl(1);
    if (pCamera == nullptr || pPlayer == nullptr || pList == nullptr) {
        return sight;
    }
    sight.bPlay = true;
    // The living foe nearest the leader, by the lock-on's own filter.
    CCameraCharaQuery& q = GetCameraCharaQuery();
    const Vector4& playerPos = *pPlayer->GetPosition();
    CCast* pNearest = nullptr;
    for (s32 i = 0; i < pList->GetCount(); ++i) {
        CCast* pCast = pList->GetAppended(i);
        if (pCast == nullptr || !q.IsCharacter(pCast) || !q.IsActive(pCast) || q.IsDead(pCast) ||
            pCast->GetKind() == pPlayer->GetKind()) {
            continue;
        }
        const f32 fDistance = Vec4Distance3(playerPos, *pCast->GetPosition());
        if (pNearest == nullptr || fDistance < sight.fDistance) {
            pNearest = pCast;
            sight.fDistance = fDistance;
        }
    }
    if (pNearest == nullptr) {
        return sight;
    }
    sight.bFoe = true;
    Vector4 eye, target, rotation;
    pCamera->GetPosition(&eye);
    pCamera->GetTarget(&target);
    pCamera->GetRotation(&rotation);
    const Vector4& pos = *pNearest->GetPosition();
    // The heading a walk takes from the camera (the pad brain's), and the
    // foe's way from the leader against it.
    const f32 fHeading = std::atan2(target.x - eye.x, target.z - eye.z);
    f32 fAngle = std::atan2(pos.x - playerPos.x, pos.z - playerPos.z) - fHeading;
    while (fAngle > CAMERA_PI) fAngle -= 2.0f * CAMERA_PI;
    while (fAngle < -CAMERA_PI) fAngle += 2.0f * CAMERA_PI;
    sight.fWalkAngle = fAngle;
    // The lock-on camera keeps its target in view by itself; the back
    // camera is turned by hand; the rail, fixed and event cameras not.
    sight.bTurnable = iMode == CAMERA_MODE_BACK;
    if (iMode == CAMERA_MODE_LOCKON) {
        sight.bAhead = true;
        return sight;
    }
    // Ahead: within half the lock-on's cone around the camera's heading, so
    // that the lock-on finds it even after the turn's last drift.
    const Vector4 forward(std::sin(rotation.y), 0.0f, std::cos(rotation.y), 0.0f);
    Vector4 v(pos.x - eye.x, pos.y + pNearest->GetHeight() - eye.y, pos.z - eye.z, 0.0f);
    if (Vec4LengthSq3(v) > 0.0f) {
        Vec4Normalize3(&v, v);
        sight.bAhead = Vec4Dot3(v, forward) >= 1.0f - pCamera->GetFov() / (2.0f * CAMERA_PI);
    } else {
        sight.bAhead = true;
    }
    return sight;
}

void InstallStateLabels()
{
    plat::SetStateLabelSource(&ComposeStateLabel);
    plat::SetStateChecksumSource(&ComposeStateChecksum);
    plat::SetStateSightSource(&ComposeFoeSight);
}
