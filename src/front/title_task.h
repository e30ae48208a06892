// The title scene (scene 2): loads the title package, checks the contents
// and shows their notices, runs the unlock notices, waits for the start
// press with music, a voice line and an attract timer, runs the title menu
// and posts the next scene to the scene switcher: 5 story, 3 VS mode,
// 4 tower, 6 opening movie after 64 s without input (only once the opening
// movie has played: flag "OpeningMovie").
//
// Steps: TitleTaskStep below.
//
// A title package that is missing or damaged binds nothing: the widgets
// stay empty and draw nothing.
//
// TitleTask runs in the update-under-lock slot, TitleTaskUpdate in the plain
// update slot before it, TitleTaskDraw in the last draw slot.
#pragma once

#include "front/title_widgets.h"
#include "system/ccatasset.h"
#include "system/ctask.h"
#include "base/types.h"

constexpr const char* TITLE_PACK_NAME = "TITLE_UI";
constexpr const char* TITLE_POOL_NAME = "TITLE_UI_MEM";
constexpr const char* TITLE_MUSIC = "001_Title";
constexpr const char* TITLE_TOWER_INTRO = "adv506_00";
constexpr f32 TITLE_ATTRACT_SECONDS = 64.0f;
constexpr f32 TITLE_VOICE_SECONDS = 1.0f;
constexpr f32 TITLE_MUSIC_SECONDS = 4.0f;
constexpr s32 TITLE_FADE_SECONDS = 2;

// The task's steps.
enum TitleTaskStep : s32 {
    TITLE_STEP_START = 0,                   // set-up, kill callback
    // the title package and the configuration root load and bind; fade in
    TITLE_STEP_START_LOAD = 5,              // the same as TITLE_STEP_LOAD
    TITLE_STEP_LOAD = 6,
    TITLE_STEP_BIND = 7,
    // the system file written when a play mode was unlocked
    TITLE_STEP_SAVE_UNLOCKS = 8,
    TITLE_STEP_SAVING_UNLOCKS = 9,
    // the content check child; one notice box per new content
    TITLE_STEP_START_CONTENT_CHECK = 10,
    TITLE_STEP_CONTENT_CHECK = 11,
    TITLE_STEP_NEXT_NOTICE = 12,
    TITLE_STEP_NOTICE = 13,
    TITLE_STEP_SAVING_CONTENTS = 14,
    // the unlock notices; the screen is left alone meanwhile
    TITLE_STEP_START_UNLOCK_NOTICES = 15,
    TITLE_STEP_UNLOCK_NOTICES = 16,
    // press start: voice at 1 s, music "001_Title" at 4 s, attract
    TITLE_STEP_OPEN_LOGO = 17,
    TITLE_STEP_PRESS_START = 18,
    TITLE_STEP_PRESSED = 19,                // the same as TITLE_STEP_LOGO_ACCEPT
    TITLE_STEP_LOGO_ACCEPT = 20,            // until the logo's accept has played
    TITLE_STEP_MENU = 21,                   // the menu until it decides
    // fade out; the content switches applied (not after idling)
    TITLE_STEP_FADE_OUT = 23,
    TITLE_STEP_CLOSE_LOGO = 24,
    TITLE_STEP_LOGO_CLOSING = 25,
    TITLE_STEP_END = 26,                    // the result posted, the task killed
    // the tower's introduction "adv506_00" once, as a story-scene child
    TITLE_STEP_TOWER_INTRO = 27,
    TITLE_STEP_TOWER_INTRO_PLAYING = 28,
};

class CTitleScreen {
public:
    CTitleScreen() = default;
    CTitleScreen(const CTitleScreen&) = delete;
    CTitleScreen& operator=(const CTitleScreen&) = delete;

    // Clears the widgets' text pointers.
    void ZeroInit() { m_menu.ZeroInit(); }
    void Init();
    // False when the title package is not registered or cannot be queued.
    bool Load();
    void Bind();
    void Update(f32 fStep);
    void Calc();
    void Draw();
    void Release();

    void OpenLogo() { m_logo.Open(); }
    void AcceptPress() { m_logo.PlayAccept(); }
    void MoveLogoAside() { m_logo.PlayState(0, 2, 1.0f, UI_PLAY_BOTH); }
    void OpenMenu() { m_menu.Open(); }
    void CloseLogo() { m_logo.Close(); }
    s32 GetPressResult() const { return m_logo.GetResult(); }
    void ResetPressResult() { m_logo.ResetResult(); }
    s32 GetMenuResult() const { return m_menu.GetResult(); }
    s32 GetMenuCursor() const { return m_menu.GetCursor(); }
    void ResetMenuResult() { m_menu.ResetResult(); }
    CatAssetInfo* GetPack() { return m_pack.GetAssetInfo(TITLE_PACK_NAME); }

    CTitleLogo& GetLogo() { return m_logo; }
    CTitleBaseJntUi& GetMenu() { return m_menu; }

private:
    CTitleLogo m_logo;
    CTitleBaseJntUi m_menu;
    CCatAsset m_pack;
};

CTitleScreen& GetTitleScreen();

int TitleTask(CTask* pTask);
int TitleTaskKill(CTask* pTask);
int TitleTaskUpdate(CTask* pTask);
int TitleTaskDraw(CTask* pTask);
void TitleTaskInit();

// The task's own state, for tests and diagnostics.
struct TitleTaskState {
    f32 fIdleFrames;
    u8 bVoiceSaid;
    u8 bAttract;
    s32 iResult;
    s32 iStep;  // the step of the last pass
};
TitleTaskState GetTitleTaskState();
