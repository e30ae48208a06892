// CVsMenuTop (GetVsMenuTop): the VS menu, one global object that runs
// everything between the fights of the VS tournament: the title card, the
// difficulty and method menus, the player's own fighter, the entrants, the
// start question, the computer fights, the result after each of the
// player's fights, the champion screen, the save question and the
// after-tournament menu. It owns the fifteen widgets over the "VSMODE_UI"
// pack ("UI"/"VSMODE", pool "VSMENU_UI_MEM").
//
// The VS flow drives it with plain calls (what the flow asks for in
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

// The menu's steps. Update runs them in five groups by their order (the
// choices, the entrants, the rounds, the champion, the after menu); the
// tutorial page may open from VS_STEP_DIFFICULTY to VS_STEP_RANDOM_CANCELLED.
// An "open" step opens a widget and goes on to the step that waits on it.
enum VsMenuStep : s32 {
    // the title card, difficulty, method and the player's own pick
    VS_STEP_TITLE_CARD = 0,           // the title card until decided
    VS_STEP_OPEN_TOP = 1,
    VS_STEP_DIFFICULTY = 2,
    VS_STEP_TITLE_QUESTION = 3,       // "back to the title?" from the difficulty menu
    VS_STEP_LEAVE_TO_TITLE = 4,       // the difficulty menu closes, then the fade out
    VS_STEP_OPEN_METHOD = 5,
    VS_STEP_METHOD = 6,
    VS_STEP_BACK_TO_DIFFICULTY = 7,
    VS_STEP_OPEN_OWN_PICK = 8,
    VS_STEP_OWN_PICK = 9,
    VS_STEP_BACK_TO_METHOD = 10,
    // the entrants, placed by hand or drawn, and the start question
    VS_STEP_OPEN_ENTRANT_PICK = 14,
    VS_STEP_ENTRANT_PICK = 15,
    VS_STEP_ENTRANT_CANCELLED = 16,   // back to the own pick or the last placed entrant
    VS_STEP_OPEN_PLACE = 17,
    VS_STEP_PLACE = 18,               // the picked entrant placed on the board
    VS_STEP_PLACE_CANCELLED = 19,
    VS_STEP_OPEN_RANDOM = 20,
    VS_STEP_RANDOM = 21,              // the drawn entrants until decided
    VS_STEP_RANDOM_CANCELLED = 22,
    VS_STEP_OPEN_START = 23,
    VS_STEP_START = 24,
    VS_STEP_START_CANCELLED = 25,
    VS_STEP_START_DECLINED = 26,      // "no" to the start: back to the own pick
    // each round's fight, the result and the winner's path
    VS_STEP_FIND_FIGHT = 27,
    VS_STEP_VS_CARD = 28,             // the player's fight: decide leaves for the stage
    VS_STEP_CLOSE_FOR_TALK = 29,      // a computer fight: the board closes first
    VS_STEP_OPEN_PRE_FIGHT_TALK = 30,
    VS_STEP_PRE_FIGHT_TALK = 31,
    VS_STEP_COMPUTER_FIGHT = 32,      // the talk closes and the fight is decided
    VS_STEP_OPEN_RESULT = 33,         // back from the player's fight
    VS_STEP_RESULT = 34,
    VS_STEP_RESULT_CLOSING = 35,
    VS_STEP_OPEN_PATH = 36,
    VS_STEP_PATH = 37,                // the winner's walk on the board
    VS_STEP_NEXT_ROUND = 38,
    // the champion, the rewards and the save question
    VS_STEP_OPEN_CHAMPION = 39,
    VS_STEP_CHAMPION = 40,
    VS_STEP_CHAMPION_CLOSING = 41,
    VS_STEP_OPEN_CHAMPION_TALK = 42,
    VS_STEP_CHAMPION_TALK = 43,
    VS_STEP_CHAMPION_TALK_CLOSING = 44,
    VS_STEP_OPEN_SAVE_QUESTION = 45,
    VS_STEP_SAVE_QUESTION = 46,
    VS_STEP_START_SAVE = 47,
    VS_STEP_SAVING = 48,
    // the after menu and the setup-menu detour
    VS_STEP_OPEN_AFTER = 49,
    VS_STEP_AFTER = 50,
    VS_STEP_AFTER_TITLE_QUESTION = 51,
    VS_STEP_AFTER_AGAIN = 52,         // the same entrants again
    VS_STEP_AFTER_NEW = 53,           // back to the difficulty menu
    VS_STEP_OPEN_SETUP = 57,
    VS_STEP_SETUP = 58,
    VS_STEP_SETUP_RETURN = 59,        // back to the step the detour left
    // the way out
    VS_STEP_START_FADE = 60,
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

    s32 m_iStep = VS_STEP_TITLE_CARD;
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
