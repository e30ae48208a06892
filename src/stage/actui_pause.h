// The stage's pause menu: eight items over the frozen stage (setup menu,
// viewer, configuration, restart, retire, tutorial list, quit, close), the
// screens it opens inside the stage, the two yes/no confirmations, and the
// setup-menu child opened straight from play.
//
// The in-stage display owns the calls: Init with the display, Bind with the
// "PAUSE_UI_MENU" texture of its pack; Open (or OpenSetupChild) when it
// enters its pause mode; Update and Draw once a frame while in that mode,
// until GetDecidedFlag is set; then the stage reads GetResult:
// 1 resume, 2 viewer, 4 restart, 5 retire. ReturnFromViewer re-opens the top.
// The cursor keeps its item from one opening to the next.
//
// The setup menu and the configuration screen are reached through the
// "PauseMenus" link (pause_links.h). Runs on the stage's update and draw
// threads, never both at once; no lock.
#pragma once

#include "base/types.h"

class CMenuChildBase;
class CTexture;
struct CatAssetInfo;

namespace ActUiCtrl {

constexpr s32 PAUSE_ITEMS = 8;
constexpr s32 PAUSE_RECT_GROUP = 12;
// The items' rows on the 960 x 544 screen (y down): centre (PAUSE_ITEM_X,
// PAUSE_ITEM_TOP + PAUSE_ITEM_PITCH i), half size PAUSE_ITEM_HALF_W x
// PAUSE_ITEM_HALF_H. The list stands between the top of the screen and the
// help bar's two rows (from y 483 down): the last row ends at 483. The
// heading stays clear at the left, beside the list.
constexpr f32 PAUSE_ITEM_X = 456.0f;
constexpr f32 PAUSE_ITEM_TOP = 31.0f;
constexpr f32 PAUSE_ITEM_PITCH = 60.0f;
constexpr f32 PAUSE_ITEM_HALF_W = 170.0f;
constexpr f32 PAUSE_ITEM_HALF_H = 32.0f;

enum PauseItem : s32 {
    PAUSE_ITEM_SETUP = 0,
    PAUSE_ITEM_VIEWER = 1,
    PAUSE_ITEM_CONFIG = 2,
    PAUSE_ITEM_RESTART = 3,
    PAUSE_ITEM_RETIRE = 4,
    PAUSE_ITEM_TUTORIAL = 5,
    PAUSE_ITEM_QUIT = 6,
    PAUSE_ITEM_CLOSE = 7,
};

enum PauseState : s32 {
    PAUSE_STATE_TOP = 0,
    PAUSE_STATE_SETUP = 1,
    PAUSE_STATE_CONFIG = 2,
    PAUSE_STATE_TUTORIAL = 4,
    PAUSE_STATE_CHILD = 5,
    PAUSE_STATE_RESTART_ASK = 6,
    PAUSE_STATE_RETIRE_ASK = 7,
};

enum PauseResult : s32 {
    PAUSE_RESULT_NONE = 0,
    PAUSE_RESULT_RESUME = 1,
    PAUSE_RESULT_VIEWER = 2,
    PAUSE_RESULT_RESTART = 4,
    PAUSE_RESULT_RETIRE = 5,
};

// Pad bits of the top page besides the cursor keys: binding 0 goes to the
// viewer, binding 1 (the pause button) closes.
constexpr u32 PAUSE_KEY_VIEWER = 0x1;
constexpr u32 PAUSE_KEY_PAUSE = 0x2;

class CPauseMenu {
public:
    // State and cursor 0, nothing decided, no texture.
    void Init();
    // The item pictures: eight rows stacked in one texture (null: none drawn).
    void Bind(CTexture* pTexture) { m_pTexture = pTexture; }
    // The same from the display's pack: "PAUSE_UI_MENU", occurrence 0.
    void BindPack(const CatAssetInfo* pPack);
    void Release() { m_pTexture = nullptr; }

    // The top page: state 0, decided flag cleared, heading and help lines.
    void Open();
    // The setup menu's medal collection (true) or command list (false)
    // opened straight from play; without such a child the pause ends with
    // result 1 on the next update.
    void OpenSetupChild(bool bMedals);
    // Back from the viewer: the top page again and the cancel sound.
    void ReturnFromViewer();

    void Update();
    void Draw();

    s32 GetResult() const { return m_iResult; }
    bool GetDecidedFlag() const { return m_bDecided != 0; }
    s32 GetState() const { return m_iState; }
    s32 GetCursor() const { return m_iCursor; }
    CTexture* GetTexture() const { return m_pTexture; }
    CMenuChildBase* GetChild() const { return m_pChild; }

private:
    void ShowTop();
    void BackToTop();
    void Select(s32 i);
    void Perform(s32 iItem);
    void Decide(s32 iResult);
    void UpdateTop();
    void UpdateChild();
    void UpdateQuestion(s32 iYesResult);
    void DrawItems();

    CTexture* m_pTexture = nullptr;
    CMenuChildBase* m_pChild = nullptr;
    s32 m_iCursor = 0;
    s32 m_iState = PAUSE_STATE_TOP;
    s32 m_iResult = PAUSE_RESULT_NONE;
    u8 m_bDecided = 0;
};

// The one pause menu of the display.
CPauseMenu& GetPauseMenu();

// The system sounds of the stage's screens ("CURSOR", "DECIDE", "CANCEL",
// "ERROR", ...) pass through here; tests may watch them (null: nobody).
using ScreenSeObserver = void (*)(const char* pszCue);
void SetScreenSeObserver(ScreenSeObserver pfnObserve);
// Plays a cue of the system bank and tells the observer.
void PlayScreenSe(const char* pszCue);

}  // namespace ActUiCtrl
