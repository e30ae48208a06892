// The title screen's widgets, all CMenuBaseUi widgets built from elements
// of the "UI"/"TITLE" package:
//
//   CTitleLogo        "TITLE"    press start; result 0 once decide or start is
//                                pressed while it loops
//   CTitleBaseJntUi   "HELP"     the title menu: six entries, the help text,
//                                and as children the entry list "MENU", the
//                                highlight "SELECT", the new-game/continue
//                                sub-menu "SUBMENU", the confirm window
//                                "CONFIRM" (with its choice "SUBMENU2") and
//                                the content panel "DLC"
//
// Each widget's animation states are a table of rows {loop, follow-up};
// state n plays occurrence n of the element's motion and material animation.
// A widget built from a missing package or element keeps empty states and
// draws nothing; its logic still runs, so the menu stays usable.
//
// The menu's result (-1 none, 0 decided) and cursor (0 story, 1 VS, 2 tower,
// 3 configuration, 4 contents, 5 quit) are read by the title task; deciding
// the story fills words 0 and 1 of the next scene's parameter block.
//
// Everything runs in the update-under-lock slot (Calc) and the draw slots
// (Draw); the two never overlap.
#pragma once

#include "front/control_dlc.h"
#include "ui/cmenubaseui.h"
#include "ui/common_widgets.h"
#include "base/types.h"

struct CatAssetInfo;

constexpr s32 TITLE_MENU_ENTRIES = 6;
constexpr s32 TITLE_LOCKED_HELP = 6;         // help text occurrence of a locked mode
constexpr u32 TITLE_PRESS_BUTTONS = 0x402;   // decide or start
constexpr s32 TITLE_MAX_STATES = 8;
constexpr s32 TITLE_MOUSE_SECTION = 0;
constexpr s32 TITLE_LOCKED_TEXTURE = 6;      // texture entry of a locked mode's picture

enum TitleMenuEntry : s32 {
    TITLE_ENTRY_STORY = 0,
    TITLE_ENTRY_VS = 1,
    TITLE_ENTRY_TOWER = 2,
    TITLE_ENTRY_CONFIG = 3,
    TITLE_ENTRY_DLC = 4,
    TITLE_ENTRY_QUIT = 5,
};

// The menu's sub-states.
enum TitleSubState : s32 {
    TITLE_SUB_LIST = 0,
    TITLE_SUB_NEW_GAME = 1,
    TITLE_SUB_CONFIRM = 2,
    TITLE_SUB_CONTINUE = 3,
    TITLE_SUB_MODE_LOAD = 4,
    TITLE_SUB_NO_DATA = 5,
    TITLE_SUB_NO_DATA_WAIT = 6,
    TITLE_SUB_CONFIG_OPEN = 7,
    TITLE_SUB_CONFIG = 8,
    TITLE_SUB_DLC_OPEN = 10,
    TITLE_SUB_DLC = 11,
    TITLE_SUB_DLC_CLOSED = 12,
    TITLE_SUB_LOAD_FAILED = 13,  // the notice of a slot that could not be loaded
    TITLE_SUB_NEW_GAME_DONE = 16,
};

// One row of a state table.
struct TitleStateRow {
    bool bLoop;
    s32 iNext;
};

// A widget whose states come from a table of rows.
class CTitleTableUi : public CMenuBaseUi {
public:
    const CUiStateEntry* GetStateEntry(s32 n) const override
    {
        return n >= 0 && n < m_nStates ? &m_aState[n] : nullptr;
    }
    s32 GetStateCount() const { return m_nStates; }

protected:
    // Base Build and the table; false (nothing done) for a null package or name.
    bool BuildTable(const CatAssetInfo* pPack, const char* pszName, const TitleStateRow* pRows, s32 nRows);

    CUiStateEntry m_aState[TITLE_MAX_STATES];
    s32 m_nStates = 0;
};

// Press start.
class CTitleLogo : public CTitleTableUi {
public:
    void Reset() override;
    void Calc() override;
    void Build(const CatAssetInfo* pPack, const char* pszName) override;
    bool Open() override { return OpenMenuUi(this); }
    bool Close() override;
    // The accept sound and the accept flash (state 4).
    void PlayAccept();
    s32 GetResult() const { return m_iResult; }
    void ResetResult() { m_iResult = -1; }

private:
    s32 m_iResult = -1;
};

// The entry list; locked modes show their locked pictures.
class CTitleMenuUi : public CTitleTableUi {
public:
    void Build(const CatAssetInfo* pPack, const char* pszName) override;
    bool Open() override { return OpenMenuUi(this); }
    bool Close() override { return CloseMenuUi(this); }
};

// The highlight of the current entry.
class CTitleSelectUi : public CTitleTableUi {
public:
    void Build(const CatAssetInfo* pPack, const char* pszName) override;
    bool Open() override { return OpenMenuUi(this); }
    bool Close() override;
};

// A two-choice widget with a cursor: the new-game/continue sub-menu and,
// as CTitleSubMenu2Ui, the confirm window's choice. Result -1 none, 0
// decided, 1 cancelled. Input is read from the pass after Open, during the
// opening state too (the cursor is drawn from Open on).
class CTitleSubMenu2Ui : public CTitleTableUi {
public:
    void Reset() override;
    void Release() override;
    void Calc() override;
    bool Draw(const Matrix44& view, const Matrix44& projection) override;
    void Build(const CatAssetInfo* pPack, const char* pszName) override;
    bool Open() override;
    bool Close() override;

    void BuildCursor(const CatAssetInfo* pCommonPack) { m_cursor.Build(pCommonPack, "CUR_WIDTH"); }
    // The loop state of the choice: 1 for choice 0, 3 for choice 1.
    void PlayChoiceState();
    bool IsChoosing() const { return IsState(1) || IsState(3); }
    void PlaceCursor();
    s32 GetResult() const { return m_iResult; }
    void ResetResult() { m_iResult = -1; }
    s32 GetChoice() const { return m_iChoice; }
    void SetChoice(s32 iChoice) { m_iChoice = iChoice; }
    CCursorLRUi& GetCursor() { return m_cursor; }
    const Matrix44& GetPlacedCursor() const { return m_mCursor; }

protected:
    // The sub-menu plays "DECIDE", the confirm choice "ENCNT_ATTACK".
    virtual void PlayDecideSe();
    virtual const char* const* GetRectNames() const;
    // The keys that step the choice (repeat bits).
    virtual u32 GetStepKeys() const;
    void ChoiceInput();

    s32 m_iResult = -1;
    s32 m_iChoice = 0;
    u8 m_bOpenedThisPass = 0;  // Open ran in this pass; Calc reads no input yet
    s32 m_aiCurNode[2] = {-1, -1};
    Matrix44 m_mCursor;
    CCursorLRUi m_cursor;
};

class CTitleSubMenuUi : public CTitleSubMenu2Ui {
public:
    void Reset() override;
    void Update(f32 fStep) override;
    bool Open() override;

protected:
    void PlayDecideSe() override;
    const char* const* GetRectNames() const override;
    u32 GetStepKeys() const override;
};

// The new-game confirm window and its choice.
class CTitleConfirmUi : public CTitleTableUi {
public:
    void Reset() override;
    void Release() override;
    void Update(f32 fStep) override;
    void Calc() override;
    bool Draw(const Matrix44& view, const Matrix44& projection) override;
    void Build(const CatAssetInfo* pPack, const char* pszName) override;
    bool Open() override;
    bool Close() override;
    void PlaceCursor() { m_choice.PlaceCursor(); }
    CTitleSubMenu2Ui& GetChoice() { return m_choice; }
    const char* GetText() const { return m_pszText; }
    void ClearText() { m_pszText = nullptr; }

private:
    s32 m_iSelectNode = -1;
    s32 m_iFontNode = -1;
    const char* m_pszText = nullptr;
    Vector4 m_vTextPos;
    Vector4 m_vTextScale;
    CTitleSubMenu2Ui m_choice;
};

// The title menu.
class CTitleBaseJntUi : public CTitleTableUi {
public:
    void Reset() override;
    void Release() override;
    void Update(f32 fStep) override;
    void Calc() override;
    bool Draw(const Matrix44& view, const Matrix44& projection) override;
    void Build(const CatAssetInfo* pPack, const char* pszName) override;
    bool Open() override;
    bool Close() override;

    // Clears the text pointers (before construction in the original order;
    // here at construction and at every reset).
    void ZeroInit();
    void BuildCursors(const CatAssetInfo* pCommonPack);
    void UpdateHelpText();

    s32 GetResult() const { return m_iResult; }
    s32 GetCursor() const { return m_iCursor; }
    s32 GetSubState() const { return m_iSubState; }
    const char* GetHelpTextPtr() const { return m_pszHelp; }
    // Result -1 and sub-state 0.
    void ResetResult()
    {
        m_iResult = -1;
        m_iSubState = TITLE_SUB_LIST;
    }

    CTitleMenuUi& GetMenu() { return m_menu; }
    CTitleSelectUi& GetSelect() { return m_select; }
    CTitleSubMenuUi& GetSubMenu() { return m_subMenu; }
    CTitleConfirmUi& GetConfirm() { return m_confirm; }
    CControlDLC& GetDlc() { return m_dlc; }

private:
    void ListInput(u32 uTrigger, u32 uRepeat);
    void SayFailedLoad();
    void DecideEntry();
    void SetCursor(s32 iCursor);

    s32 m_iResult = -1;
    s32 m_iSubState = TITLE_SUB_LIST;
    s32 m_iAfterLoadFailed = TITLE_SUB_LIST;  // where the failed load's notice returns
    s32 m_iCursor = 0;
    s32 m_aiMenuNode[TITLE_MENU_ENTRIES] = {-1, -1, -1, -1, -1, -1};
    s32 m_aiSubMenuNode[TITLE_MENU_ENTRIES] = {-1, -1, -1, -1, -1, -1};
    s32 m_iFontNode = -1;
    const char* m_pszHelp = nullptr;
    u8 m_bDrawn = 0;
    Vector4 m_vTextPos;
    Vector4 m_vTextScale;

    CTitleMenuUi m_menu;
    CTitleSelectUi m_select;
    CTitleSubMenuUi m_subMenu;
    CTitleConfirmUi m_confirm;
    CControlDLC m_dlc;
};

