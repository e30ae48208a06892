// CVsMenuTop (GetVsMenuTop): the VS menu, one global object that runs
// everything between the fights of the VS tournament: the title card, the
// difficulty and method menus, the player's own fighter, the entrants, the
// start question, the computer fights, the result after each of the
// player's fights, the champion screen, the save question and the
// after-tournament menu. It owns the fifteen widgets over the "VSMODE_UI"
// pack ("UI"/"VSMODE", pool "VSMENU_UI_MEM").
//
// The VS flow drives it with plain calls (the flow's link names in
// brackets):
//
//   Init [VsMenuInit], Load, (loading), Bind     every run
//   Open [OpenFresh]                             the first run
//   SetFightResult + ResumeAfterFight [OpenAfterFight]   after a fight
//   ResumeAfterScene [OpenAfterScene]            after a scene, or a fight
//                                                 without a result
//   Update, Animate(dt), Draw                    every frame while IsActive
//   Release                                      when IsActive turns false
//
// and then reads GetExitKind [Result]: VS_EXIT_TITLE leave, VS_EXIT_FIGHT
// the fight of the current round (party and opponent set), VS_EXIT_SCENE
// the champion scene when IsChampionSceneDue [WantsChampionScene], else the
// loser's scene of GetVsPlayerFighter [ChapterValue] (none for 10 or more).
//
// The tournament state lives at module level (vs_state.h), so a run that
// reloads the pack after a fight finds it as it was. The setup menu opens
// from the waiting steps on pad 0x800 through the world map's setup-menu
// interface. Update runs in the flow's update-under-lock slot, Animate and
// Draw on the draw side; no locks, no threads.
#pragma once

#include "front/vs_fighter_widgets.h"
#include "front/vs_menu_widgets.h"
#include "front/vs_tournament.h"
#include "system/ccatasset.h"
#include "base/types.h"

constexpr const char* VS_PACK_NAME = "VSMODE_UI";
constexpr const char* VS_POOL_NAME = "VSMENU_UI_MEM";
constexpr const char* VS_MUSIC = "051_Kessenroji";
constexpr s32 VS_TUTORIAL_PAGE = 1;
constexpr s32 VS_ACHIEVEMENT_CHAMPION = 8;
constexpr s32 VS_ACHIEVEMENT_ALL_CHAMPIONS = 3;
constexpr s32 VS_CHAMPION_FIGHTERS = 18;

enum VsExitKind : s32 {
    VS_EXIT_TITLE = 0,
    VS_EXIT_FIGHT = 1,
    VS_EXIT_SCENE = 2,
};

// Steps a test or the flow may look for.
enum VsMenuStep : s32 {
    VS_STEP_DIFFICULTY = 2,
    VS_STEP_METHOD = 6,
    VS_STEP_OWN_PICK = 9,
    VS_STEP_ENTRANT_PICK = 15,
    VS_STEP_PLACE = 18,
    VS_STEP_RANDOM = 21,
    VS_STEP_START = 24,
    VS_STEP_VS_CARD = 28,
    VS_STEP_PATH = 37,
    VS_STEP_CHAMPION = 40,
    VS_STEP_SAVE_QUESTION = 46,
    VS_STEP_AFTER = 50,
    VS_STEP_SETUP = 58,
    VS_STEP_FADE = 61,
};

class CVsMenuTop {
public:
    CVsMenuTop() = default;
    virtual ~CVsMenuTop();
    CVsMenuTop(const CVsMenuTop&) = delete;
    CVsMenuTop& operator=(const CVsMenuTop&) = delete;

    void Init();
    // False, queuing nothing, when the registry has no "UI"/"VSMODE".
    bool Load();
    void Bind();
    void Release();

    void Open();
    void SetFightResult(s32 iResult) { m_iFightResult = iResult; }
    void ResumeAfterFight();
    void ResumeAfterScene();

    void Update();
    void Animate(f32 fStep);
    void Draw();

    bool IsActive() const { return m_bActive != 0; }
    s32 GetExitKind() const { return m_iExitKind; }
    bool IsChampionSceneDue() const { return m_bChampionScene != 0; }
    s32 GetStep() const { return m_iStep; }
    s32 GetReturnStep() const { return m_iReturnStep; }
    s32 GetFightResult() const { return m_iFightResult; }
    CatAssetInfo* GetPack() { return m_pack.GetAssetInfo(VS_PACK_NAME); }

    // ---- tournament operations on the VS state, the board and the result screen
    void StartTournament();
    void FindRoundFight() { VsFindRoundFight(); }
    void ApplyFightResult();

    // ---- widgets
    CVsMenuBgUi& GetBg() { return m_bg; }
    CVsMenuHelpUi& GetHelp() { return m_help; }
    CVsMenuTitleUi& GetTitle() { return m_title; }
    CVsMenuSettingUi& GetSetting() { return m_setting; }
    CVsMenuTournamentUi& GetBoard() { return m_board; }
    CVsMenuChapter00& GetCard() { return m_card; }
    CVsMenuChapter01& GetDifficultyMenu() { return m_difficulty; }
    CVsMenuChapter02& GetMethodMenu() { return m_method; }
    CVsMenuChapter03& GetStartMenu() { return m_start; }
    CVsMenuChapter04& GetAfterMenu() { return m_after; }
    CVsMenuCharaSel& GetGrid() { return m_grid; }
    CVsMenuCharaVS& GetVsCard() { return m_vsCard; }
    CVsMenuVSTalk& GetTalk() { return m_talk; }
    CVsMenuResult& GetResultScreen() { return m_result; }
    CVsMenuChamp& GetChampion() { return m_champ; }

private:
    void ClearWords();
    void OpenTopMenu();
    void CloseTopWidgets();
    void Detour();
    void Help(const char* pszTop, const char* pszMenu, s32 iOccurrence = 0);
    void MusicUnlessSet();
    void RestoreVoiceBank();
    void AskBackToTitle();
    void PlayerPlaceholder();
    bool RunStep();
    void StepChoices();
    void StepEntrants();
    void StepRound();
    void StepChampion();
    void StepAfter();
    CMenuBaseUi* Widget(s32 i);

    s32 m_iStep = 0;
    s32 m_iExitKind = VS_EXIT_TITLE;
    s32 m_iReturnStep = 0;
    s32 m_iFightResult = 0;
    s32 m_iSavedVoiceBank = 0;
    u8 m_bActive = 0;
    u8 m_bChampionScene = 0;
    CVsMenuBgUi m_bg;
    CVsMenuHelpUi m_help;
    CVsMenuTitleUi m_title;
    CVsMenuSettingUi m_setting;
    CVsMenuTournamentUi m_board;
    CVsMenuChapter00 m_card;
    CVsMenuChapter01 m_difficulty;
    CVsMenuChapter02 m_method;
    CVsMenuChapter03 m_start;
    CVsMenuChapter04 m_after;
    CVsMenuCharaSel m_grid;
    CVsMenuCharaVS m_vsCard;
    CVsMenuVSTalk m_talk;
    CVsMenuResult m_result;
    CVsMenuChamp m_champ;
    CCatAsset m_pack;
};

CVsMenuTop& GetVsMenuTop();

// What the VS flow gets of the VS menu (registered by the composition root
// as the "FlowVsMenu" link).
class CFlowVsMenuLinks;
CFlowVsMenuLinks& GetVsMenuFlowLinks();
