// CMenuCharSel: the character-select panel shared by the quest board and
// party, the tower menu and the setup menus. A board of ten character icons
// (two rows of five slots), a cursor, a start button, two portraits and pick
// markers, all layout models of the "CHARSEL_UI_ASSET" pack drawn through an
// embedded CGame3DUi_Cat.
//
//   GetMenuCharSel().Init();  Load();  ...IsLoadFinished()...  Bind();
//   Open(CHARSEL_MODE_QUEST, -1);  PlayAppear(0);
//   each frame: Update(); Animate(dt); Draw();  until GetResult() != 0
//   read GetFirstChara / GetSecondChara / GetCharaForm, then Release().
//
// Slots are row * 5 + column; slot -> character: 0..3 -> 0..3, 4 -> 8,
// 5..8 -> 4..7, 9 -> 9. Cursor row 2 is the start button (column 0).
// The panel only picks: the caller builds the party. A decided panel counts
// the use of its picks when it is released. Update runs in the
// update-under-lock pass, Draw on the draw thread; no lock of its own.
#pragma once

#include "base/types.h"
#include "system/matrix.h"
#include "ui/ui_set3d.h"

class CModelInst;
class CTexture;

enum CharSelMode : s32 {
    CHARSEL_MODE_QUEST = 0,
    CHARSEL_MODE_SETUP = 1,
    CHARSEL_MODE_TOWER = 2,
};

// Unlike the widgets' results, 0 means "still open" here.
enum CharSelResult : s32 {
    CHARSEL_RESULT_NONE = 0,
    CHARSEL_RESULT_CANCEL = 1,
    CHARSEL_RESULT_DECIDE = 2,
};

constexpr s32 CHARSEL_SLOTS = 10;
constexpr s32 CHARSEL_COLUMNS = 5;
constexpr s32 CHARSEL_BUTTON_ROW = 2;
constexpr s32 CHARSEL_MODEL_ROWS = 20;
constexpr s32 CHARSEL_ACHIEVEMENT_ALL_USED = 29;
constexpr s32 CHARSEL_RECT_SECTION = 2;
constexpr f32 CHARSEL_X_OFFSET = 282.0f;
constexpr f32 CHARSEL_SETUP_X_OFFSET = 235.0f;

// Model rows of the panel.
enum CharSelRow : s32 {
    CHARSEL_ROW_BOARD = 0,
    CHARSEL_ROW_JOIN1 = 1,
    CHARSEL_ROW_JOIN2 = 2,
    CHARSEL_ROW_CURSOR = 3,
    CHARSEL_ROW_BUTTON = 4,
    CHARSEL_ROW_SLOT0 = 5,       // slot s is row 5 + s
    CHARSEL_ROW_PORTRAIT1 = 15,
    CHARSEL_ROW_PORTRAIT2 = 16,
    CHARSEL_ROW_SPARE = 17,
    CHARSEL_ROW_MARKER1 = 18,
    CHARSEL_ROW_MARKER2 = 19,
};

// Portrait states of a pick.
enum CharSelPortrait : s32 {
    CHARSEL_PORTRAIT_OPENED = 0,
    CHARSEL_PORTRAIT_APPEARING = 1,
    CHARSEL_PORTRAIT_EMPTY = 2,
    CHARSEL_PORTRAIT_FLASH = 3,
    CHARSEL_PORTRAIT_PICKED = 4,
};

class CMenuCharSel {
public:
    static constexpr s32 SLOTS = CHARSEL_SLOTS;

    CMenuCharSel();
    virtual ~CMenuCharSel() = default;
    CMenuCharSel(const CMenuCharSel&) = delete;
    CMenuCharSel& operator=(const CMenuCharSel&) = delete;

    // Slot 0..9 to character id; -1 outside.
    static s32 SlotToChara(s32 iSlot);
    // Character id 0..9 to its slot; -1 outside.
    static s32 CharaToSlot(s32 iChara);
    // Slot 0..9 split into row and column; false outside.
    static bool SlotToCell(s32 iSlot, s32* piRow, s32* piColumn);

    // ---- Life cycle ----
    void Init();
    // Queues "UI"/"CHARSEL" unless it is already loaded.
    void Load();
    // After the loader is idle: builds the pack and the model rows.
    void Bind();
    void Open(s32 iMode, s32 iThreshold);
    void PlayAppear(u8 uFlag);
    void Update();
    void Animate(f32 fDt);
    void Draw();
    void Release();
    bool IsAssetLoaded() const;

    // ---- What the callers read and set ----
    s32 GetResult() const { return m_s.iResult; }
    s32 GetFirstChara() const { return m_s.iFirstChara; }
    s32 GetSecondChara() const { return m_s.iSecondChara; }
    // The form flag of the slot showing the character; 1 for ids outside 0..9.
    u8 GetCharaForm(s32 iChara) const;
    // The same flag as a truth value (true outside 0..9).
    bool GetSlotFlag(s32 iChara) const { return GetCharaForm(iChara) != 0; }
    s32 GetCursorSlot() const { return m_s.iDrawSlot; }
    void SetCurrentSlot(s32 iSlot) { m_s.iDrawSlot = iSlot; }
    s32 GetCurrentSlot() const { return m_s.iDrawSlot; }
    void SetActive(u8 uActive) { m_s.uActive = uActive; }
    u8 IsActive() const { return m_s.uActive; }
    void SetNoLeave(u8 uNoLeave) { m_s.uNoLeave = uNoLeave; }
    s32 TakeMouseDecide();
    s32 RestoreMouseDecide();
    void PlayClose(u8 uFlag);
    void PlayIdle();

    // ---- State, for hosts and tests ----
    s32 GetPhase() const { return m_s.iPhase; }
    s32 GetMode() const { return m_s.iMode; }
    s32 GetPicks() const { return m_s.iPicks; }
    s32 GetCursorRow() const { return m_s.iCursorRow; }
    s32 GetCursorColumn() const { return m_s.iCursorColumn; }
    s32 GetFirstSlot() const { return m_s.iFirstSlot; }
    s32 GetSecondSlot() const { return m_s.iSecondSlot; }
    bool IsButtonLocked() const { return m_s.uButtonLock != 0; }
    bool IsSingleLayout() const { return m_s.uSingleLayout != 0; }
    bool IsOpened() const { return m_s.uOpened != 0; }
    s32 GetPortraitState(s32 iPick) const { return iPick == 0 ? m_s.iPortrait1 : m_s.iPortrait2; }
    s32 GetMouseTakeover() const { return m_s.iMouseTakeover; }
    // Whether the character may be picked in the current mode.
    bool IsSelectable(s32 iChara) const;
    const Matrix44& GetPlacedSlotMatrix(s32 iSlot) const;
    const Matrix44& GetPlacedButtonMatrix() const { return m_s.mPlacedButton; }
    CGame3DUi_Cat& GetUi() { return m_ui; }

private:
    // Zeroed as a whole by Init and Release.
    struct State {
        s32 iPhase;
        s32 iResult;
        s32 iCloseReason;
        s32 iCursorColumn;
        s32 iCursorRow;
        u8 uButtonLock;
        s32 iFirstSlot;
        s32 iSecondSlot;
        s32 iFirstChara;
        s32 iSecondChara;
        s32 iPortrait1;
        s32 iPortrait2;
        s32 iThreshold;
        s32 iMode;
        s32 iPicks;
        u8 auForm[CHARSEL_SLOTS];
        u8 auReanimate[CHARSEL_SLOTS];
        u8 uFirstPickLook;
        u8 uSingleLayout;
        u8 uNoLeave;
        s32 aiLevel1[CHARSEL_SLOTS];
        s32 aiLevel2[CHARSEL_SLOTS];
        s32 iDrawSlot;
        u8 uActive;
        u8 uActiveLast;
        u8 uTutorialTried;  // the page opened by itself since Open
        Matrix44 amSlotJoint[CHARSEL_SLOTS];
        Matrix44 mButtonJoint;
        Matrix44 amPortraitJoint[3];
        Matrix44 amPlacedSlot[CHARSEL_SLOTS];
        Matrix44 mPlacedButton;
        s32 aiSlotNode[CHARSEL_SLOTS];
        s32 iButtonNode;
        s32 aiPortraitNode[3];
        u8 uOpened;
        u8 uSavedMouseDecide;
        s32 iMouseTakeover;
    };

    // ---- Steps ----
    void UpdatePick();
    void UpdateSetup();
    void ReadPickInput();
    void CancelPick();
    void ChangeForm();
    void DecidePick();
    void HoverAndMove(u32 uMove, s32 iHover);
    void MoveHorizontal(s32 iDir);
    bool MoveVertical(s32 iDir);
    void Reseat();
    void FollowCursor();
    void ClosePanel(s32 iReason);
    void EndPhases();
    void FollowUps();
    void PlayDepartVoice();
    void SetPickCell(s32 iSlot);

    // ---- Rules ----
    bool IsRestrictedQuest() const;
    bool PassesHoverTest(s32 iChara) const;
    // Selectable and not the first pick's character while a pick is made.
    bool IsCandidate(s32 iChara) const;
    bool RowHasCandidate(s32 iRow) const;
    s32 CursorSlot() const;
    s32 CursorChara() const;
    bool IsMadePick(s32 iSlot) const;

    // ---- Presentation ----
    void PlayRow(s32 iRow, const char* pszSet, s32 n, bool bLoop, bool bMatAnim, f32 fMatSpeed = 1.0f);
    void ShowButtonNormal();
    void ShowButtonFocused();
    void ShowButtonDisabled();
    void ShowSlotAvailable(s32 iSlot);
    void ShowSlotDimmed(s32 iSlot);
    void ShowSlotPicked(s32 iSlot);
    void FlashSlotPicked(s32 iSlot);
    void FlashSlotForm(s32 iSlot);
    bool IsRowAnimEnd(s32 iRow);
    bool IsBoardAnimEnd() { return IsRowAnimEnd(CHARSEL_ROW_BOARD); }
    bool IsSlotAnimEnd(s32 iSlot) { return IsRowAnimEnd(CHARSEL_ROW_SLOT0 + iSlot); }
    void SetCursorColour(s32 iIndex);
    void SetSlotIcon(s32 iSlot);
    void SetPortrait(s32 iRow, s32 iSlot);
    void SetLevelDigits(s32 iRow, s32 iSlot);
    void SettlePortraits();
    void CopyJoints();
    void PlaceModels();
    f32 XOffset() const;
    CModelInst* RowInst(s32 iRow);
    void DrawSlots(const Matrix44& view, const Matrix44& proj);
    void DrawCursor(const Matrix44& view, const Matrix44& proj);
    void DrawAtSlot(s32 iRow, s32 iSlot, const Matrix44& view, const Matrix44& proj);
    void DrawPickMarker(s32 iSlot, const Matrix44& view, const Matrix44& proj);
    void DrawPortrait(s32 iRow, s32 iJoint, s32 iChara, s32 iPortraitState);

    State m_s;
    CGame3DUi_Cat m_ui;
    // Texture sets 8..12 of the pack, fetched by Open.
    CTexture* m_apTexSet[5] = {};
};

CMenuCharSel& GetMenuCharSel();
