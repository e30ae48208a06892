// The setup menu's equipment screen (child 0 of the setup menu top): the
// ten playable characters' weapon, hair, costume, accessories and skills for
// both forms, with the status panel, its preview colours, the form pictures
// and the full-size character viewer. The data rules live in
// CSetupEquipState (setup_equip.h); this class is the screen: layout rows
// and clips, input, view mode, help bar and drawing.
//
// Calling order (by CSetupMenuTop): Init; Bind after the setup pack has
// loaded; SetStageParty before each Open; Open; Update, Animate, Draw each
// frame until IsFinished; Release when the setup menu ends. In a stage the
// equipment cannot be changed and nothing is written back.
#pragma once

#include "base/types.h"
#include "graphics/ccamera.h"
#include "menu/setup_equip.h"
#include "menu/setup_menu_top.h"
#include "system/matrix.h"
#include "ui/common_widgets.h"
#include "ui/menu_child.h"
#include "ui/mouse_rect.h"
#include "ui/ui_set3d.h"

constexpr s32 SETUP_SET_ROWS = 49;
constexpr s32 SETUP_SET_TUTORIAL_PAGE = 8;
constexpr s32 SETUP_SET_LIST_RECTS = 10;
constexpr s32 SETUP_SET_ANCHORS = 31;
constexpr f32 SETUP_FIT_WIDTH = 125.0f;
constexpr s32 SETUP_STATUS_CAP = 9999;

enum : s32 {
    SETSCR_IDLE = 0,
    SETSCR_OPENING = 1,
    SETSCR_ACTIVE = 2,
    SETSCR_CLOSING = 4,
};

// The character viewer as this screen uses it; tests swap in their own.
struct SetupViewerOps {
    void (*pfnOpen)();
    void (*pfnClose)();                 // the screen is closing
    void (*pfnHide)();                  // leave view mode
    void (*pfnRequestShow)(u8 bFormB);
    bool (*pfnIsIdle)();
    bool (*pfnIsReady)();
    void (*pfnSetChara)(s32 iCharaForm);
    void (*pfnSetYaw)(f32 fTurn);
    void (*pfnSetHeight)(f32 fHeight);
    void (*pfnSetZoom)(f32 fZoom);
    void (*pfnSetOutfit)(s32 iChara, const s32* piValues, u8 bFormB);
    void (*pfnStep)();
    void (*pfnAnimate)();
    void (*pfnDraw)();
};
// Null restores the real viewer.
void SetSetupViewerOps(const SetupViewerOps* pOps);

using SetupTextDrawer = void (*)(const char* pszText, f32 fX, f32 fY, f32 fRed, f32 fGreen, f32 fBlue, f32 fAlpha,
                                 f32 fScaleX, f32 fScaleY, s32 iFlags, f32 fDepth, f32 fCharSpacing,
                                 f32 fLineSpacing);
// Null restores DrawString.
void SetSetupTextDrawer(SetupTextDrawer pfnDraw);

// The view mode's three values; one changes per call.
struct SetupViewValues {
    f32 fTurn = 0.0f;
    f32 fHeight = 0.0f;
    f32 fZoom = 0.0f;
};
// Applies held buttons and the two sticks (x of stick 1, y of stick 0) for
// one frame of iStep, then keeps zoom and height in range for the side.
void StepSetupViewValues(SetupViewValues* pValues, u32 uHeld, f32 fStick0Y, f32 fStick1X, f32 fStep, bool bSideB);
// Viewer height on entering view mode.
f32 SetupViewStartHeight(s32 iChara, bool bSideB);

// Row i's vertical offset among n visible list rows.
s32 SetupListRowOffset(s32 i, s32 n);
// A status value as drawn ("%d" of the integer part, value 2 capped).
s32 SetupStatusShown(s32 iAnchor, const StatusPreview& status);
// Colour of a previewed value against the current one.
Vector4 SetupPreviewColour(f32 fPreview, f32 fCurrent);
// Draws the text white, squeezed in x to at most SETUP_FIT_WIDTH.
void DrawFittedText(const char* pszText, f32 fX, f32 fY, f32 fScaleX, f32 fScaleY);

class CSetupMenuSetup : public CMenuChildBase {
public:
    CSetupMenuSetup();
    ~CSetupMenuSetup() override;

    void Init() override;
    void Release() override;
    void Update() override;
    void Animate(f32 fDt) override;
    void Draw() override;
    s32 Open() override;
    void Bind() override;
    void HandleInput();
    void SetSlotIcons();
    void PlayElementClip(s32 iClip, s32 iNameIndex, s32 iMatClip, s32 iMatNameIndex, s32 iRow, bool bLoop);
    void SetStageParty(u8 bInStage, u32 uKey1P, u32 uKey2P);

    s32 GetState() const { return m_s.iState; }
    s32 GetChara() const { return m_s.iChara; }
    bool IsEquipPage() const { return m_s.bPage != 0; }
    bool IsSideB() const { return m_s.bSideB != 0; }
    s32 GetSlot() const { return m_s.iSlot; }
    bool IsListOpen() const { return m_s.bListOpen != 0; }
    const SetupListCursor& GetListCursor() const { return m_s.cursor; }
    const SetupViewValues& GetViewValues() const { return m_s.view; }
    f32 GetBrightness(s32 iForm) const { return m_s.afBright[iForm & 1]; }
    s32 GetListRectCount() const { return m_s.nListRects; }
    const MouseRect& GetListRect(s32 i) const { return m_s.aListRects[i < 0 || i >= SETUP_SET_LIST_RECTS ? 0 : i]; }
    CSetupEquipState& GetData() { return m_s.data; }
    CGame3DUi_Cat& GetLayout() { return m_Layout; }

    // Where slot-kind icon row iRow (21..26 side A, 27..31 side B) is drawn
    // on the current page, and the anchor of a slot's box.
    Matrix44 SlotIconMatrix(s32 iRow) const;
    const Matrix44& SlotAnchor(s32 iSlot) const;

    // Drawing steps (public for the host's debug views and the tests).
    void DrawStatus();
    void DrawNames();

private:
    struct State {
        s32 iChara;
        s32 aiNode[SETUP_SET_ANCHORS];  // anchor nodes of row 2
        s32 aiSlotFont[11];    // "font_00" of rows 6..16
        s32 aiListFont[2];     // "font_00" of rows 19, 20
        s32 iCurUpNode;
        s32 iCurDownNode;
        Matrix44 amAnchor[SETUP_SET_ANCHORS];
        Matrix44 amSlotFont[11];
        Matrix44 amListFont[2];
        Matrix44 mCurUp;
        Matrix44 mCurDown;
        u8 bPage;
        u8 bSideB;
        f32 afBright[2];
        s32 iState;
        s32 iSlot;
        SetupListCursor cursor;
        u8 bListOpen;
        CSetupEquipState data;
        u8 bInStage;
        u32 uKey1P;
        u32 uKey2P;
        s32 i1P;
        s32 i2P;
        SetupViewValues view;
        u8 bSavedMouseDecide;
        u8 bTutorialTried;
        Matrix44 amListIcon[SETUP_ROWS_SIDE_A];
        Matrix44 mListCursor;
        Vector4 vArrowUp;
        Vector4 vArrowDown;
        MouseRect aListRects[SETUP_SET_LIST_RECTS];
        s32 nListRects;
        char szHelp[SETUP_HELP_BYTES];
    };

    void ClearBlock();
    void PlayRowsClip(s32 iPhase, bool bLoop);
    void BindTextures();
    void BindLevelDigits();
    void BindListIcon();
    void FindAnchors();
    void RefreshAnchors();
    void OpenHelp(const char* pszLine1, const char* pszLine2);
    void HelpClosedList();
    void HelpOpenList();
    void RebuildLists();
    void ListRefresh(s32 iOldSlot);
    void PlaceOnWorn();
    void ChangeChara(bool bNext);
    void HandleViewMode(u32 uTrigger);
    void UpdateMouseRows();
    void LayoutList();
    void SizeListWindow(s32 iRow, s32 n, f32 fDt);
    s32 VisibleRows(bool* pbMore) const;
    bool SlotOnSideB(s32 iSlot) const;
    const char* SlotName(s32 iSlot, bool bEquipPage, s32 iValue) const;
    void DrawCharaPictures();
    void DrawSlotBoxes();
    void DrawSlotIcons();
    void DrawCursor();
    void DrawListIcons();
    void DrawAt(s32 iRow, const Matrix44& world, f32 fTint);
    Vector4 ToScreen960(const Vector4& point) const;

    State m_s{};
    CGame3DUi_Cat m_Layout;
    CCamera m_Camera;
    CCursorUDUi m_Up;
    CCursorUDUi m_Down;
};

CSetupMenuSetup& GetSetupMenuSetup();
