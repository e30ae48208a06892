// The world map's three menus, CMenuBaseUi widgets over elements of the
// "WORLD_UI" pack with parts built from the common pack (the "CUR_WIDTH"
// cursor, the "CUR_LENGTH" arrows and the "NEW" marks):
//
//   CWorldMenuUi      "MENU"     seven entries (quest, city, setup, sound,
//                                tutorial, configuration, exit); section 1
//                                of the mouse rectangles
//   CWorldMenuSubUi   "MENU_01"  the open dungeons in a fixed order, six
//                                rows visible with the arrows; section 2
//   CWorldCityMenuUi  "CITY"     four cities and the news; section 3
//
// The main menu and the city menu share CWorldEntryMenuUi: the cursor and
// the NEW marks over their entries.
//
// Results: -1 nothing yet, 0 decided, 1 cancelled, 2 save (button 0x2; the
// main menu and the dungeon list). The owner sets a result back to -1
// before the menu takes input again. Input is read only while the menu
// loops (the dungeon list: while it is in state 2); a pointer hover wins
// over the keys of the same frame.
//
// Every node index is looked up at Build; a missing node (-1) places and
// draws nothing. A menu built without its element answers nothing but its
// result still moves, so the owner's flow never stalls.
#pragma once

#include <vector>

#include "front/world_widgets.h"
#include "ui/common_widgets.h"
#include "base/types.h"

constexpr s32 WORLD_MENU_ENTRIES = 7;
constexpr s32 WORLD_LIST_ROWS = 6;
constexpr s32 WORLD_LIST_CAPACITY = 16;
constexpr s32 WORLD_LIST_PLATES = 7;       // mesh groups of the list's row plates
constexpr s32 WORLD_CITY_ENTRIES = 5;      // four cities and the news
constexpr s32 WORLD_CITY_NEWS = 4;
constexpr s32 WORLD_MENU_SECTION = 1;
constexpr s32 WORLD_LIST_SECTION = 2;
constexpr s32 WORLD_CITY_SECTION = 3;
constexpr f32 WORLD_MENU_SLIDE = 23.0f;
constexpr f32 WORLD_LIST_SLIDE = 19.0f;
constexpr f32 WORLD_SLIDE_SPEED = 5.0f;
constexpr f32 WORLD_NAME_WIDTH = 190.0f;
constexpr u32 WORLD_SAVE_BUTTON = 0x2;
constexpr f32 WORLD_HELP_WIDTH_1 = 760.0f;
constexpr f32 WORLD_HELP_WIDTH_2 = 940.0f;

enum WorldMenuResult : s32 {
    WORLD_MENU_NONE = -1,
    WORLD_MENU_DECIDED = 0,
    WORLD_MENU_CANCELLED = 1,
    WORLD_MENU_SAVE = 2,
};

// The main menu's entries, top to bottom (the menu's cursor).
enum WorldMenuEntry : s32 {
    WORLD_ENTRY_QUESTS = 0,
    WORLD_ENTRY_CITIES = 1,
    WORLD_ENTRY_SETUP = 2,
    WORLD_ENTRY_SOUND_TEST = 3,
    WORLD_ENTRY_TUTORIALS = 4,
    WORLD_ENTRY_CONFIG = 5,
    WORLD_ENTRY_QUIT = 6,
};

// The order the dungeon list shows the open dungeons in.
extern const s32 kWorldDungeonOrder[11];

// What the main menu and the city menu share: a cursor on the entry the
// choice is on and a NEW mark on each of their N entries, placed at the
// entries' nodes, and the result.
template <s32 N>
class CWorldEntryMenuUi : public CWorldTableUi {
public:
    void Release() override;
    void Update(f32 fStep) override;
    bool Draw(const Matrix44& view, const Matrix44& projection) override;

    void BindParts(const CatAssetInfo* pCommonPack);
    void HideCursor() { CloseMenuUi(&m_cursor); }
    void ShowCursor() { OpenMenuUi(&m_cursor); }

    s32 GetResult() const { return m_iResult; }
    void SetResult(s32 iResult) { m_iResult = iResult; }
    s32 GetCursor() const { return m_iCursor; }
    bool GetNewFlag(s32 i) const { return i >= 0 && i < N && m_abNew[i] != 0; }

protected:
    // The widget, the parts, the result, the cursor and the marks back to nothing.
    void ResetParts();
    // The cursor's nodes (pszCursorFormat with the entry number) and the marks' "j_new_NN".
    void FindPartNodes(const char* pszCursorFormat);
    void OpenParts();
    void CloseParts();
    // The table's Calc, then the parts', placed at their entries' nodes.
    void CalcParts();
    // The entry a pointer hovers over in the section (its rectangles
    // ppszRects), else the cursor stepped by the up or down key (wrapping).
    s32 SteppedCursor(s32 iSection, const char* const* ppszRects, u32 uRepeat) const;
    // f(part) for the cursor, then for each entry's NEW mark.
    template <class F>
    void EachPart(F f)
    {
        f(m_cursor);
        for (CNewIconUi& icon : m_aNew) {
            f(icon);
        }
    }

    CCursorLRUi m_cursor;
    CNewIconUi m_aNew[N];
    s32 m_iResult = -1;
    s32 m_iCursor = 0;
    s32 m_aiCurNode[N] = {};
    s32 m_aiNewNode[N] = {};
    u8 m_abNew[N] = {};
};

class CWorldMenuUi : public CWorldEntryMenuUi<WORLD_MENU_ENTRIES> {
public:
    void Reset() override;
    void Release() override;
    void Update(f32 fStep) override;
    void AdjustPose(s32 iValue) override;
    void Calc() override;
    void Build(const CatAssetInfo* pPack, const char* pszName) override;
    bool Open() override;
    bool Close() override;

    // NEW on entry 0 when any byte is set (never cleared here).
    void SetQuestNewMark(const u8* pBytes, s32 n);
    void PlayCloseQuest();
    void PlayDim();
    void PlayUndim();
    // The frame without its entries (mesh groups 1..12 hidden), then the cursor.
    bool DrawFrameOnly(const Matrix44& view, const Matrix44& projection);

    void SetCursor(s32 iCursor);
    f32 GetSlide(s32 i) const { return i >= 0 && i < WORLD_MENU_ENTRIES ? m_afSlide[i] : 0.0f; }
    CCursorLRUi& GetCursorUi() { return m_cursor; }
    CNewIconUi& GetNewIcon(s32 i) { return m_aNew[i >= 0 && i < WORLD_MENU_ENTRIES ? i : 0]; }

private:
    // The tutorial page stood over the menu in the last pass: the press that
    // closed it belongs to the page, not to the menu.
    u8 m_bPageWasUp = 0;
    void CloseWith(s32 iState);
    void RefreshCityNew();

    s32 m_aiEntryNode[WORLD_MENU_ENTRIES] = {};
    f32 m_afSlide[WORLD_MENU_ENTRIES] = {};
    f32 m_fStep = 0.0f;
    std::vector<u8> m_frameOrder;  // group -> mask entry, for DrawFrameOnly
};

class CWorldMenuSubUi : public CWorldTableUi {
public:
    void Reset() override;
    void Release() override;
    void Update(f32 fStep) override;
    void AdjustPose(s32 iValue) override;
    void Calc() override;
    bool Draw(const Matrix44& view, const Matrix44& projection) override;
    void Build(const CatAssetInfo* pPack, const char* pszName) override;
    bool Open() override;
    bool Close() override;

    void BindParts(const CatAssetInfo* pCommonPack);
    // The given dungeons (n of them, each with its new-quest byte) in the
    // fixed order; ids outside 0..10 and repeats are left out.
    void SetDungeons(s32 n, const s32* piIds, const u8* pNew);
    void SelectDungeon(s32 iId);
    void RefreshNames();
    void PlayBack() { CloseWith(1); }
    void PlayHide() { CloseWith(3); }
    void PlayReturn();

    s32 GetResult() const { return m_iResult; }
    void SetResult(s32 iResult) { m_iResult = iResult; }
    s32 GetCursor() const { return m_iCursor; }
    s32 GetTop() const { return m_iTop; }
    s32 GetCount() const { return m_iCount; }
    s32 GetId(s32 i) const { return i >= 0 && i < m_iCount ? m_aiId[i] : -1; }
    s32 GetSelectedDungeon() const { return m_iSelected; }
    const char* GetRowName(s32 r) const { return r >= 0 && r < WORLD_LIST_ROWS ? m_apszName[r] : nullptr; }
    bool GetRowNew(s32 r) const { return r >= 0 && r < WORLD_LIST_ROWS && m_abRowNew[r] != 0; }
    CCursorUDUi& GetUpArrow() { return m_up; }
    CCursorUDUi& GetDownArrow() { return m_down; }
    CCursorLRUi& GetCursorUi() { return m_cursor; }

private:
    void OpenParts();
    void CloseWith(s32 iState);
    void ShowArrows();
    // The window follows the cursor so that its row stays visible.
    void KeepCursorVisible();

    CCursorLRUi m_cursor;
    CCursorUDUi m_up;
    CCursorUDUi m_down;
    CNewIconUi m_aNew[WORLD_LIST_ROWS];
    s32 m_iResult = -1;
    s32 m_iCursor = 0;
    s32 m_iTop = 0;
    f32 m_afSlide[WORLD_LIST_ROWS] = {};
    s32 m_aiRowNode[WORLD_LIST_ROWS] = {};
    s32 m_aiCurNode[WORLD_LIST_ROWS] = {};
    s32 m_aiNewNode[WORLD_LIST_ROWS] = {};
    s32 m_aiFontNode[WORLD_LIST_ROWS] = {};
    const char* m_apszName[WORLD_LIST_ROWS] = {};
    u8 m_abRowNew[WORLD_LIST_ROWS] = {};
    s32 m_iUpNode = -1;
    s32 m_iDownNode = -1;
    Vector4 m_avTextPos[WORLD_LIST_ROWS];
    Vector4 m_avTextScale[WORLD_LIST_ROWS];
    s32 m_iSelected = 0;
    s32 m_iCount = 0;
    s32 m_aiId[WORLD_LIST_CAPACITY] = {};
    u8 m_abIdNew[WORLD_LIST_CAPACITY] = {};
    f32 m_fStep = 0.0f;
};

class CWorldCityMenuUi : public CWorldEntryMenuUi<WORLD_CITY_ENTRIES> {
public:
    void Reset() override;
    void AdjustPose(s32 iValue) override;
    void Calc() override;
    void Build(const CatAssetInfo* pPack, const char* pszName) override;
    bool Open() override;
    bool Close() override;

    bool GetEnabled(s32 i) const { return i >= 0 && i < WORLD_CITY_ENTRIES && m_abEnabled[i] != 0; }

private:
    void RefreshFlags();
    void RestoreMouseDecide();

    s32 m_aiBlackNode[WORLD_CITY_ENTRIES] = {};
    u8 m_abEnabled[WORLD_CITY_ENTRIES] = {};
    u8 m_bSavedMouseDecide = 0;
};
