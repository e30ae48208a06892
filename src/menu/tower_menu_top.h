// CZavTowerMenuTop (GetTowerMenuTop): the tower menu shown between floors.
// A list of the 50 floors ten at a time with the current floor's
// information; the player picks a floor and then, in the character-select
// panel (tower mode), the party that plays it. From the list: the floor-50
// report (child 0), the setup menu (child 1), saving, resetting the tower
// records and going back to the title.
//
// The tower flow drives it with plain calls:
//   Init, Load, (loading), Bind     with the panel's own
//   Open(floor 1..50, report flag)
//   Update, Animate(dt), Draw       each frame while IsActive()
//   GetExitKind                     1 back to the title, 2 play the floor
//                                   (tower floor, quest and party are set)
//   Release                         after the panel's Release
// Progress: a floor index is unlocked when some character's best floor is
// at least that index; the highest unlocked index (at most 49) is the
// maximum.
#pragma once

#include "base/types.h"
#include "graphics/cfadeinst.h"
#include "system/matrix.h"
#include "ui/common_widgets.h"
#include "ui/menu_child.h"
#include "ui/ui_set3d.h"

constexpr s32 TOWER_FLOORS = 50;
constexpr s32 TOWER_WINDOW = 10;
constexpr s32 TOWER_MENU_ROWS = 13;
constexpr s32 TOWER_ROW_MAIN = 0;
constexpr s32 TOWER_ROW_TITLE = 1;
constexpr s32 TOWER_ROW_FIRST_WINDOW = 2;
constexpr s32 TOWER_ROW_INFO = 12;
constexpr s32 TOWER_RECT_SECTION = 11;
constexpr s32 TOWER_DESCRIPTION_BYTES = 64;
constexpr s32 TOWER_NAMES_BYTES = 256;
constexpr s32 TOWER_NAME_KEYS = 7;

enum TowerExit : s32 {
    TOWER_EXIT_NONE = 0,
    TOWER_EXIT_TITLE = 1,
    TOWER_EXIT_STAGE = 2,
};

// The menu's steps. Steps 1..7 wait for the main window's clip to end
// before going on; the list takes input only at TOWER_STEP_FLOOR_LIST.
enum TowerMenuStep : s32 {
    TOWER_STEP_NONE = 0,          // initialised, not open
    TOWER_STEP_OPEN = 1,          // starts the main window's first clip
    TOWER_STEP_GREETING = 2,      // decide skips to the list once greeted before
    TOWER_STEP_INTRO = 3,         // 3..5: decide skips to the list coming in
    TOWER_STEP_INTRO_MIDDLE = 4,
    TOWER_STEP_INTRO_END = 5,     // the list comes in
    TOWER_STEP_LIST_IN = 6,       // the list coming in
    TOWER_STEP_LIST_SHOWN = 7,    // windows, cursor and title drawn
    TOWER_STEP_FLOOR_LIST = 8,    // the idle loops play; picks and keys
    TOWER_STEP_LEAVING = 9,       // the fade out, then the report or the end
};

enum TowerChild : s32 {
    TOWER_CHILD_REPORT = 0,
    TOWER_CHILD_SETUP = 1,
};

// What the tower menu plays as menu sounds, told to an observer (tests)
// besides being played.
using TowerSeObserver = void (*)(const char* pszName);
void SetTowerSeObserver(TowerSeObserver pfnObserve);

class CZavTowerMenuTop {
public:
    CZavTowerMenuTop() = default;
    virtual ~CZavTowerMenuTop() = default;
    CZavTowerMenuTop(const CZavTowerMenuTop&) = delete;
    CZavTowerMenuTop& operator=(const CZavTowerMenuTop&) = delete;

    void Init();
    void Load();
    void Bind();
    void Open(s32 iFloor, bool bReport);
    void Update();
    void Animate(f32 fDt);
    void Draw();
    bool IsActive() const { return m_s.bActive != 0; }
    s32 GetExitKind() const { return m_s.iExitKind; }
    void Release();

    void ShowFloorWindowsIn();
    void ShowFloorWindowsIdle();
    void ShowFloorWindowsOut();
    void UpdateFloorList();
    void UpdateCharSel();

    // ---- state, for tests
    s32 GetStep() const { return m_s.iStep; }
    s32 GetCurrent() const { return m_s.iCurrent; }
    s32 GetFirst() const { return m_s.iFirst; }
    s32 GetLast() const { return m_s.iLast; }
    s32 GetMaximum() const { return m_s.iMaximum; }
    bool IsChildRunning() const { return m_s.bChildRunning != 0; }
    s32 GetChildIndex() const { return m_s.iChild; }
    bool IsPanelOpen() const { return m_s.bPanelOpen != 0; }
    bool IsReportPending() const { return m_s.bReportPending != 0; }
    // The list's scroll arrows: each only while rows lie beyond its edge.
    bool ShowsUpArrow() const;
    bool ShowsDownArrow() const;
    const char* GetFloorNames(s32 i) const { return i >= 0 && i < TOWER_FLOORS ? m_s.aszNames[i] : ""; }
    const char* GetFloorDescription(s32 i) const
    {
        return i >= 0 && i < TOWER_FLOORS ? m_s.aszDescription[i] : "";
    }
    CGame3DUi_Cat& GetLayout() { return m_Layout; }
    CFadeInst& GetFade() { return m_Fade; }

private:
    struct State {
        s32 iStep;
        u8 bChildRunning;
        s32 iChild;
        u8 bActive;
        u8 bPanelOpen;
        u8 bReportPending;
        s32 aiMainNode[12];
        Matrix44 amMain[12];
        s32 iButtonCurNode;
        Matrix44 mButtonCur;
        s32 aiInfoNode[3];
        Matrix44 amInfo[3];
        s32 iCurrent;
        s32 iFirst;
        s32 iLast;
        s32 aiShownNumber[TOWER_FLOORS];
        char aszDescription[TOWER_FLOORS][TOWER_DESCRIPTION_BYTES];
        char aszNames[TOWER_FLOORS][TOWER_NAMES_BYTES];
        s32 iMaximum;
        s32 aiBestFloor[10];
        s32 iExitKind;
        s32 iEndingKind;
        char szMessage[128];
        u8 bRewardPending;
        u8 bBoxWasOpen;
        u8 bResetAsked;
        u8 bTitleAsked;
        u8 bSaveStarted;
    };

    void ClearState();
    void ReadFloors();
    void ReadBestFloors();
    bool IsUnlocked(s32 iFloor) const { return iFloor >= 0 && iFloor <= m_s.iMaximum; }
    void PlayRow(s32 iRow, const char* pszSet, s32 n, bool bLoop, bool bMatAnim);
    void ShowWindows(s32 iUnlocked, s32 iLocked, bool bLoop);
    void SetTextures();
    void OpenHelp(const char* pszUpper, s32 iOccurrence, const char* pszLower);
    void PlayListPlays(bool bMainMat);
    void PlayLeaving();
    void RunSteps();
    void Skip();
    void SkipIntro();
    void Decide();
    void MoveTo(s32 iFloor);
    void End();
    void FinishChild();
    void RefreshJoints();
    CMenuChildBase* Child();

    State m_s{};
    CGame3DUi_Cat m_Layout;
    CCursorLRUi m_Cursor;
    CCursorUDUi m_Up;
    CCursorUDUi m_Down;
    class CTexture* m_pTex0 = nullptr;
    class CTexture* m_pTex1 = nullptr;
    CFadeInst m_Fade;
};

CZavTowerMenuTop& GetTowerMenuTop();
