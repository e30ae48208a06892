// The frame of the configuration screen and the machinery its pages share.
//
//   cConfigUi_BG     the background ("CONF_BASE_RS")
//   cConfigUi_TAB    the strip of seven tabs ("CONF_TAB_RS"); holds the
//                    current tab; the cheat tab is skipped (and its picture
//                    swapped out) while no cheat has been obtained
//   cConfigUi_Win    the description window at the bottom of each page
//                    ("CONF_WIN_RS"); shows a text it does not copy
//   cConfigUi_CurL/R the video page's side arrows; a press plays state 2
//   cConfigUi_Page   the base of every page: row cursor, description window,
//                    step machine (0 input, 1 reset question), colour tables
//                    that grey the reset button, and the hooks a page fills
//
// Every widget here is built from one layout package; the mouse rectangles
// are those of section 6 of the rectangle file. Pages keep their cursor row
// across Open/Close; only Reset (the root's Init) puts it back to 0.
#pragma once

#include "base/types.h"
#include "graphics/ctexture.h"
#include "ui/cmenubaseui.h"
#include "ui/common_widgets.h"

constexpr s32 CONFIG_TAB_COUNT = 7;
constexpr s32 CONFIG_TAB_CHEAT = 5;
constexpr s32 CONFIG_MOUSE_SECTION = 6;
// Colour tables cover every group a drawn model may have; a model with
// more groups is drawn without greying.
constexpr s32 CONFIG_COLOUR_TABLE_SIZE = 256;
// The description window's bars move this far once per bound package.
constexpr f32 CONFIG_WIN_NODE_MOVE = 12.0f;
constexpr f32 CONFIG_WIN_TEXT_RAISE = 12.0f;
constexpr f32 CONFIG_WIN_TEXT_SCALE = 0.6f;

// Text of the help table, "" when there is none.
const char* ConfigHelpText(const char* pszKey, s32 iOccurrence);
// The value a bar press gives: the integer part of (x + 0.005) x 100.
s32 ConfigBarValue(f32 fRelativeX);

// Forgets the state table built from a package that is being released, so
// that opening before the next Build plays nothing.
void ClearConfigStates(CUiStateEntry* pTable, s32 n);

class cConfigUi_BG : public CStandardUi {
public:
    void Release() override;
    bool Open() override { return OpenMenuUi(this); }
    bool Close() override { return CloseMenuUi(this); }
};

class cConfigUi_TAB : public CStandardUi {
public:
    void Reset() override;
    void Release() override;
    void Calc() override;
    bool Draw(const Matrix44& view, const Matrix44& projection) override;
    void Build(const CatAssetInfo* pPack, const char* pszName) override;
    bool Open() override { return OpenMenuUi(this); }
    bool Close() override { return CloseMenuUi(this); }

    s32 GetIndex() const { return m_iTab; }
    // Tab switching by the page keys and clicks; true when the tab changed.
    bool UpdateInput();
    static bool IsCheatTabAvailable();
    void ApplyTabTexture();
    u8 GetGreyFlag(s32 i) const { return i >= 0 && i < CONFIG_TAB_COUNT ? m_auGrey[i] : 0; }

private:
    s32 m_iTab = 0;
    u8 m_auColour[CONFIG_COLOUR_TABLE_SIZE] = {};
    u8 m_auGrey[CONFIG_COLOUR_TABLE_SIZE] = {};
    CTexture m_swapTex;
    CTexture m_ownTex;
};

class cConfigUi_Win : public CStandardUi {
public:
    void Reset() override;
    void Release() override;
    bool Draw(const Matrix44& view, const Matrix44& projection) override;
    void Build(const CatAssetInfo* pPack, const char* pszName) override;
    bool Open() override { return OpenMenuUi(this); }
    bool Close() override { return CloseMenuUi(this); }

    void SetText(const char* pszText) { m_pszText = pszText; }
    const char* GetText() const { return m_pszText; }
    // Whether the shared window model's nodes have been moved since the
    // package was bound; the root clears it on release.
    static bool IsNodeMoved();
    static void ClearNodeMoved();

private:
    enum : s32 { NODE_FONT, NODE_ROOT, NODE_UP, NODE_DOWN, NODE_MAIN, NODE_COUNT };
    s32 m_aiNode[NODE_COUNT] = {-1, -1, -1, -1, -1};
    const char* m_pszText = "none";
};

// The side arrows: 0 in -> 1, 1 idle, 2 press -> 1, 3 out.
class cConfigUi_SideCur : public CMenuBaseUi {
public:
    static constexpr s32 STATES = 4;
    void Release() override;
    bool Draw(const Matrix44& view, const Matrix44& projection) override;
    void Build(const CatAssetInfo* pPack, const char* pszName) override;
    bool Open() override { return OpenMenuUi(this); }
    bool Close() override;
    const CUiStateEntry* GetStateEntry(s32 n) const override { return n >= 0 && n < STATES ? &m_aState[n] : nullptr; }

private:
    CUiStateEntry m_aState[STATES];
};
class cConfigUi_CurL : public cConfigUi_SideCur {};
class cConfigUi_CurR : public cConfigUi_SideCur {};
// State 2 on a side arrow that is idle.
void PlaySideCursorPress(cConfigUi_SideCur* pCursor);

// The cursor of a scrolling list: rows 0..reset-1, the reset entry below
// them, a view of `visible` rows whose first row runs 0..reset-visible. The
// row stays inside the view except on the reset entry, where the wheel and
// the bar move only the view.
struct ConfigScrollList {
    s32 iRow = 0;
    s32 iFirst = 0;
    s32 iResetRow = 0;
    s32 iVisible = 0;

    s32 LastFirst() const { return iResetRow - iVisible; }
    // The wheel: row and view together, wrapping at both ends of the view.
    void Wheel(bool bDown);
    // A press on the bar at vertical fraction f; true when the view moved.
    bool Jump(f32 fTop);
    // Cursor keys: down past the reset entry wraps to row 0, up from row 0
    // goes to the reset entry, up from the reset entry to the last row.
    void Down();
    void Up();
    void Clamp();
};

// The pointer over a scrolling page's rows and its bar this frame:
// ReadConfigListPointer asks the rectangles of the page's rows (iCount
// names) and of the shared "scroll_bar".
struct ConfigListPointer {
    s32 iHover = -1;  // index into the page's rectangles, -1 over none
    s32 iClick = -1;
    bool bBarPressed = false;
    f32 fBarTop = 0.0f;  // the press's vertical fraction of the bar
    s32 iWheel = 0;      // MOUSE_WHEEL_FORWARD or MOUSE_WHEEL_BACK, 0 none

    bool Any() const { return iHover >= 0 || iClick >= 0 || bBarPressed || iWheel != 0; }
    // The wheel (back goes down the list) or a press on the bar moves the
    // list; true when the wheel turned or the bar moved the view.
    bool Scroll(ConfigScrollList* pList) const;
};
ConfigListPointer ReadConfigListPointer(const char* const* ppszRects, s32 iCount);

// What a page's input saw this frame.
struct ConfigPageInput {
    u32 uRepeat = 0;
    u32 uTrigger = 0;
    s32 iHover = -1;
    s32 iClick = -1;
    s32 iPress = -1;
    f32 fPressX = 0.0f;  // pointer's relative x in the pressed rectangle
};

class cConfigUi_Page : public CMenuBaseUi {
public:
    // iRows counts the reset row, the last one.
    cConfigUi_Page(s32 iRows, s32 iGroups, s32 iResetGroup);

    void Reset() override;
    void Release() override;
    void Update(f32 fStep) override;
    void Calc() override;
    bool Draw(const Matrix44& view, const Matrix44& projection) override;
    void Build(const CatAssetInfo* pPack, const char* pszName) override;
    bool Open() override { return OpenMenuUi(this); }
    bool Close() override { return CloseMenuUi(this); }
    const CUiStateEntry* GetStateEntry(s32 n) const override
    {
        return n >= 0 && n < UI_STANDARD_STATES ? &m_aState[n] : nullptr;
    }

    // The page's steps: its rows are browsed, or its reset question is open.
    // The key page has steps of its own beside browsing.
    enum PageStep : s32 {
        STEP_BROWSE = 0,
        STEP_RESET_QUESTION = 1,
    };

    // ---- what the root calls
    virtual void OpenAll(bool bInStage);
    virtual void CloseAll();
    // Once a frame while the page's tab is current; true when a setting or
    // the row changed.
    virtual bool UpdateInput();
    virtual bool IsBusy() const { return m_iStep != STEP_BROWSE; }
    // Only the key page has actions that can be left without a binding.
    virtual bool HasUnboundAction() const { return false; }

    s32 GetRow() const { return m_iRow; }
    s32 GetStep() const { return m_iStep; }
    s32 GetRowCount() const { return m_iRows; }
    u8 GetGreyFlag(s32 g) const { return g >= 0 && g < CONFIG_COLOUR_TABLE_SIZE ? m_auGrey[g] : 0; }
    cConfigUi_Win& GetWindow() { return m_win; }
    CCursorLRUi& GetCursor() { return m_cursor; }

protected:
    // ---- hooks
    // Node names looked up in row 0 after the common build.
    virtual void FindNodes() {}
    // The page's own matrices and grey flags, after the children's Calc.
    virtual void CalcNodes() {}
    // The page's rectangles, tested in order.
    virtual const char* const* GetRects(s32* piCount) const = 0;
    // Whether the page has bars (press queries).
    virtual bool HasBars() const { return false; }
    // A hit of the pointer: hover, click or press; true when something
    // changed. *pbReset is set for a click that asks the reset question.
    virtual bool OnPointer(const ConfigPageInput& in, bool* pbReset) = 0;
    // Left/right on the cursor row; true when something changed.
    virtual bool OnSideKeys(u32 uRepeat) = 0;
    // The row that up (-1) or down (+1) leads to; wraps at both ends.
    virtual s32 NextRow(s32 iDelta) const;
    // The reset question's text.
    virtual const char* GetResetText() const { return ConfigHelpText("RS_CONFIG_RESET_WIN", 0); }
    // After a change, before the help text and the cursor sound.
    virtual void OnChanged() {}
    virtual void UpdateHelpText() = 0;
    // The extra widgets of the video page.
    virtual void DrawExtra(const Matrix44& view, const Matrix44& projection)
    {
        (void)view;
        (void)projection;
    }
    // Drawn in every state, just before the window (scroll bars).
    virtual void DrawBeforeWindow(const Matrix44& view, const Matrix44& projection)
    {
        (void)view;
        (void)projection;
    }

    // Tools for the pages.
    bool MoveRow(s32 iRow);
    void AskReset();
    void SetHelp(const char* pszText) { m_win.SetText(pszText); }
    s32 FindNode(const char* pszFormat, s32 i) const;
    // A scroll bar placed at a node of row 0 and drawn.
    void DrawSlideAt(CSlideBUi& rBar, s32 iNode);
    // Uniform scale of a node of row 0 (1 shown, 0 collapsed).
    void ScaleNode(s32 iNode, f32 fScale);
    void ScaleNodeX(s32 iNode, f32 fScaleX);
    // The cursor node of row r ("j_cur_%02d", "j_cur_08" for the reset row).
    virtual s32 GetCursorNode(s32 iRow) const = 0;

    CCursorLRUi m_cursor;
    cConfigUi_Win m_win;
    s32 m_iStep = STEP_BROWSE;
    s32 m_iRow = 0;
    const s32 m_iRows;
    const s32 m_iGroups;
    const s32 m_iResetGroup;
    u8 m_auColour[CONFIG_COLOUR_TABLE_SIZE] = {};
    u8 m_auGrey[CONFIG_COLOUR_TABLE_SIZE] = {};
    CUiStateEntry m_aState[UI_STANDARD_STATES];
};

// A page that shows all its ROWS rows, each with its own cursor node
// (m_aiCur), in a model of GROUPS mesh groups whose reset entry is RESET_GROUP.
template <s32 NROWS, s32 NGROUPS, s32 NRESET_GROUP>
class cConfigUi_RowsPage : public cConfigUi_Page {
public:
    static constexpr s32 ROWS = NROWS;
    static constexpr s32 GROUPS = NGROUPS;
    static constexpr s32 RESET_GROUP = NRESET_GROUP;

    cConfigUi_RowsPage() : cConfigUi_Page(ROWS, GROUPS, RESET_GROUP) {}

protected:
    s32 GetCursorNode(s32 iRow) const override { return iRow >= 0 && iRow < ROWS ? m_aiCur[iRow] : -1; }

    s32 m_aiCur[ROWS] = {};
};

// A page of more rows than it shows: eight visible at once from m_iFirst,
// a scroll bar beside them and, after the visible rows' cursors, the reset
// row's (row iResetRow). Its own picture set (m_own) and the set the model
// draws with (m_work) are released with it.
class cConfigUi_ScrollPage : public cConfigUi_Page {
public:
    static constexpr s32 VISIBLE = 8;
    static constexpr f32 BAR_LENGTH = 220.0f;

    cConfigUi_ScrollPage(s32 iRows, s32 iGroups, s32 iResetGroup, s32 iResetRow)
        : cConfigUi_Page(iRows, iGroups, iResetGroup), m_iResetRow(iResetRow)
    {
    }
    void Release() override;
    void Update(f32 fStep) override;

protected:
    // The page's model, then the scroll bar over iRange rows at m_iFirst;
    // false (nothing built) without a pack or name.
    bool BuildScrollPage(const CatAssetInfo* pPack, const char* pszName, s32 iRange);
    ConfigScrollList List() const;
    // The cursor a row down (PAD_DOWN in uRepeat) or up, the list scrolled with it.
    void StepList(u32 uRepeat);
    void DrawBeforeWindow(const Matrix44& view, const Matrix44& projection) override;
    s32 GetCursorNode(s32 iRow) const override;

    CSlideBUi m_slide;
    CTexture m_own;
    CTexture m_work;
    s32 m_aiCur[VISIBLE + 1] = {};
    s32 m_iScroll = -1;
    s32 m_iFirst = 0;

private:
    const s32 m_iResetRow;
};
