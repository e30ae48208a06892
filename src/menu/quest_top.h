// The quest board (CQuestInfoTop, GetQuestInfoTop) and its one child, the
// quest party selection (CQuestSetCharTop, GetQuestSetCharTop).
//
// The board lists the open quests of the dungeon picked on the world map,
// last record first, six rows visible with arrows, a scroll bar past six and
// NEW marks on uncleared quests; it shows the details of the quest under the
// cursor and lets the player take one. Taking a quest makes it the current
// quest and runs the party selection, which opens the character select in
// quest mode and writes the party. In forced mode (the story's first quest)
// the board opens straight into the party selection and cannot be left.
//
// The world map drives the board with plain calls:
//
//   Init                               when the world-map task starts
//   Load, (loading), Bind              while it loads ("UI"/"QUEST")
//   SetList(dungeon, quests, count)    before Open
//   Open(forced)
//   Update, Animate(dt), Draw          each frame while IsOpen()
//   IsOpen false -> IsDecided          1: a quest was taken and a party set
//   Release                            when the task ends
//
// The host steps the character select's Animate itself while the board runs.
// Update runs in the update-under-lock pass, Draw on the draw thread; no lock.
#pragma once

#include "base/types.h"
#include "system/matrix.h"
#include "ui/common_widgets.h"
#include "ui/menu_child.h"
#include "ui/ui_set3d.h"

constexpr s32 QUEST_LIST_CAPACITY = 100;
constexpr s32 QUEST_LIST_ROWS = 6;
constexpr s32 QUEST_LIST_PLATES = 7;      // mesh groups 0..6 of the list row
constexpr s32 QUEST_RECT_SECTION = 2;
constexpr s32 QUEST_TUTORIAL_PAGE = 6;
constexpr s32 QUEST_DETAIL_FONTS = 11;    // "font_00".."font_10" of the detail window
constexpr s32 QUEST_DETAIL_NAMES = 5;     // "font_06".."font_10"
constexpr f32 QUEST_ROW_SLIDE = 19.0f;
constexpr f32 QUEST_SLIDE_SPEED = 5.0f;
constexpr f32 QUEST_HELP_WIDTH_1 = 760.0f;
constexpr f32 QUEST_HELP_WIDTH_2 = 940.0f;

// Model rows of the board's layout.
enum QuestBoardRow : s32 {
    QUEST_ROW_DETAIL = 0,
    QUEST_ROW_START = 1,
    QUEST_ROW_LIST = 2,
    QUEST_ROW_COUNT = 3,
};

// The board's mode.
enum : s32 {
    QUEST_MODE_LIST = 0,
    QUEST_MODE_CHILD = 1,
};

// List phases.
enum : s32 {
    QUEST_LIST_IDLE = 0,
    QUEST_LIST_OPENING = 1,
    QUEST_LIST_READY = 2,
    QUEST_LIST_DECIDED = 3,
    QUEST_LIST_LEFT = 4,
};

// Row phases.
enum : s32 {
    QUEST_ROWPHASE_NONE = 0,
    QUEST_ROWPHASE_OPENING = 1,
    QUEST_ROWPHASE_LOOPING = 2,
    QUEST_ROWPHASE_OUT_DECIDED = 3,
    QUEST_ROWPHASE_OUT_LEFT = 4,
};

// Results of the party selection (IsFinished).
enum : s32 {
    QUEST_PARTY_RUNNING = 0,
    QUEST_PARTY_LEFT = 1,
    QUEST_PARTY_SET = 2,
};

// What the board draws its texts with: DrawString's arguments. Tests put a
// recorder here; null restores DrawString.
using QuestTopTextDrawer = void (*)(const char* pszText, f32 fX, f32 fY, f32 fRed, f32 fGreen, f32 fBlue,
                                    f32 fAlpha, f32 fScaleX, f32 fScaleY, s32 iFlags, f32 fDepth, f32 fCharSpacing,
                                    f32 fLineSpacing);
void SetQuestTopTextDrawer(QuestTopTextDrawer pfnDraw);

// The party selection: the board's child while its mode is 1.
class CQuestSetCharTop : public CMenuChildBase {
public:
    void Init() override;
    void Release() override;
    void Update() override;
    void Animate(f32 fDt) override;
    void Draw() override;
    s32 Open() override;
    void Bind() override;

    void SetTwoChara(bool bTwo) { m_bTwoChara = bTwo ? 1 : 0; }
    void SetForced(bool bForced) { m_bForced = bForced ? 1 : 0; }
    bool IsTwoChara() const { return m_bTwoChara != 0; }
    bool IsForced() const { return m_bForced != 0; }
    CGame3DUi_Cat& GetLayout() { return m_Layout; }
    // Node indices looked up by Open (-1 when missing).
    s32 GetJointNode(s32 i) const { return i >= 0 && i < 3 ? m_aiJoint[i] : -1; }

private:
    u8 m_bTwoChara = 0;
    u8 m_bForced = 0;
    s32 m_aiJoint[3] = {-1, -1, -1};  // "j_1P_1st", "j_2P_1st" (row 0), "j_2P_2nd" (row 2)
    CGame3DUi_Cat m_Layout;
};

class CQuestInfoTop {
public:
    CQuestInfoTop() = default;
    virtual ~CQuestInfoTop() = default;
    CQuestInfoTop(const CQuestInfoTop&) = delete;
    CQuestInfoTop& operator=(const CQuestInfoTop&) = delete;

    void Init();
    // Queues "UI"/"QUEST" under the loader task, then the child's Load.
    void Load();
    // After the loader is idle: the bundle's objects, the three rows, the
    // parts from the common pack, the node indices; the child's Bind.
    void Bind();
    // Copies up to QUEST_LIST_CAPACITY quest indices (a larger count is
    // clamped; a negative count or a null list empties the list).
    void SetList(s32 iDungeon, const s32* piQuests, s32 iCount);
    void Open(bool bForced);
    void Update();
    void Animate(f32 fDt);
    void Draw();
    void Release();

    bool IsOpen() const { return m_s.bOpen != 0; }
    s32 IsDecided() const { return m_s.iDecided; }
    // The list takes input and has come to rest: every row's opening clip
    // played, the names faded fully in and each visible row slid to its place
    // (the cursor's row out, the others home).
    bool IsListSettled() const;

    // ---- State, for the host and tests ----
    s32 GetMode() const { return m_s.iMode; }
    s32 GetListPhase() const { return m_s.iListPhase; }
    s32 GetRowPhase(s32 iRow) const;
    bool IsRowShown(s32 iRow) const;
    s32 GetCursor() const { return m_s.iCursor; }
    s32 GetTop() const { return m_s.iTop; }
    s32 GetCount() const { return m_s.iCount; }
    s32 GetQuest(s32 i) const { return i >= 0 && i < m_s.iCount ? m_s.aiList[i] : -1; }
    bool IsForced() const { return m_s.bForced != 0; }
    bool GetRowNew(s32 iRow) const;
    f32 GetListAlpha() const { return m_s.fListAlpha; }
    f32 GetRowSlide(s32 iRow) const;
    // Texture entry (0 regular, 1 irregular) shown by the start plate and by
    // list row iRow's plate; texture set of the detail window (0 or 5).
    s32 GetStartPlateEntry() const { return m_s.iStartEntry; }
    s32 GetPlateEntry(s32 iRow) const;
    s32 GetDetailTextureSet() const { return m_s.iDetailSet; }
    s32 GetRowClip(s32 iRow) const;
    // The quest under the cursor; -1 for an empty list.
    s32 GetCursorQuest() const { return GetQuest(m_s.iCursor); }
    CGame3DUi_Cat& GetLayout() { return m_Layout; }
    CCursorLRUi& GetCursorUi() { return m_Cursor; }
    CCursorUDUi& GetUpArrow() { return m_Up; }
    CCursorUDUi& GetDownArrow() { return m_Down; }
    CNewIconUi& GetNewIcon(s32 i) { return m_aNew[i >= 0 && i < QUEST_LIST_ROWS ? i : 0]; }
    CSlideBUi& GetScrollBar() { return m_Slide; }
    CMenuChildBase* GetActiveChild() { return m_pActive; }

private:
    struct State {
        s32 iMode;
        s32 iChild;
        u8 bOpen;
        s32 iListPhase;
        s32 aiRowPhase[QUEST_ROW_COUNT];
        u8 abRowShown[QUEST_ROW_COUNT];
        s32 aiRowClip[QUEST_ROW_COUNT];
        s32 iCursor;
        s32 iTop;
        f32 fListAlpha;
        s32 aiList[QUEST_LIST_CAPACITY];
        s32 iCount;
        s32 iDecided;
        u8 bForced;
        u8 bTutorialTried;  // page 6 opened by itself since Open
        u8 abNew[QUEST_LIST_ROWS];
        f32 afSlide[QUEST_LIST_ROWS];
        s32 iDetailSet;
        s32 iStartEntry;
        s32 aiPlateEntry[QUEST_LIST_ROWS];
        Vector4 avDetailPos[QUEST_DETAIL_FONTS];
        Vector4 avDetailScale[QUEST_DETAIL_FONTS];
        u8 abDetailFound[QUEST_DETAIL_FONTS];
        Vector4 avListPos[QUEST_LIST_ROWS];
        Vector4 avListScale[QUEST_LIST_ROWS];
        u8 abListFound[QUEST_LIST_ROWS];
        s32 aiDetailFont[QUEST_DETAIL_FONTS];
        s32 aiListFont[QUEST_LIST_ROWS];
        s32 iStartNode;
        s32 aiRowNode[QUEST_LIST_ROWS];
        s32 aiCurNode[QUEST_LIST_ROWS];
        s32 aiNewNode[QUEST_LIST_ROWS];
        s32 iUpNode;
        s32 iDownNode;
        s32 iScrollNode;
        Matrix44 mStart;
    };

    void ClearState();
    void PlayClip(s32 iRow, s32 iClip, bool bLoop);
    void PlayIn(s32 iRow);
    void PlayLoop(s32 iRow);
    void PlayOut(s32 iRow, bool bDecided);
    bool IsRowClipEnd(s32 iRow);
    void ApplyDetailLook();
    void ApplyStartLook();
    void ApplyPlateLooks();
    void RefreshNew();
    void ShowArrows();
    void OpenHelp(bool bForced);
    void StartChild();
    void UpdateList();
    void UpdateChild();
    void HandleInput();
    void OnCursorMoved();
    void Place();
    void DrawTexts();
    void DrawDetail();
    bool IsQuestIrregular(s32 iQuest) const;

    State m_s{};
    CMenuChildBase* m_pActive = nullptr;
    CGame3DUi_Cat m_Layout;
    CCursorLRUi m_Cursor;
    CCursorUDUi m_Up;
    CCursorUDUi m_Down;
    CNewIconUi m_aNew[QUEST_LIST_ROWS];
    CSlideBUi m_Slide;
};

CQuestInfoTop& GetQuestInfoTop();
CQuestSetCharTop& GetQuestSetCharTop();
