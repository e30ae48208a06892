// CGameNewsTop (GetGameNewsTop): the news viewer the world map opens from
// its city menu. Ten characters on a 2 x 5 grid, three reports each; a
// report shows its title once its unlock flag "Op_adv507_nCC_RR" is set and
// a NEW mark until "adv507_nCC_RR" (read) is set. Choosing an unlocked
// report ends the viewer with that character and report; backing out of the
// grid ends it with nothing chosen.
//
// The world map drives it with plain calls:
//
//   Init                        when the world-map task starts
//   Load, (loading), Bind       "UI"/"GAMENEWS" through the bundle loader
//   Open                        one viewing
//   Update, Animate(dt), Draw   each frame while IsOpen()
//   GetExitKind (1 backed out, 2 chosen), GetChosenChara, GetChosenEvent
//   Release                     from the world map's kill function
//
// Update runs in the update-under-lock pass, Draw on the draw thread.
#pragma once

#include "system/matrix.h"
#include "ui/common_widgets.h"
#include "ui/ui_set3d.h"
#include "base/types.h"

constexpr s32 NEWS_COLUMNS = 5;
constexpr s32 NEWS_ROWS = 2;
constexpr s32 NEWS_GRID = NEWS_COLUMNS * NEWS_ROWS;
constexpr s32 NEWS_REPORTS = 3;
constexpr s32 NEWS_KEY_BYTES = 64;
constexpr s32 NEWS_RECT_SECTION = 3;
// Titles longer than this many bytes are drawn narrower.
constexpr s32 NEWS_TITLE_FIT_BYTES = 30;
constexpr f32 NEWS_TEXT_SCALE = 0.8f;
constexpr s32 NEWS_TEXT_FLAGS = static_cast<s32>(0x80000008u);

enum NewsPhase : s32 {
    NEWS_PHASE_IDLE = 0,
    NEWS_PHASE_OPENING = 1,
    NEWS_PHASE_CHARA = 2,
    NEWS_PHASE_LIST = 3,
    NEWS_PHASE_CLOSING = 4,
};

enum NewsExit : s32 {
    NEWS_EXIT_NONE = 0,
    NEWS_EXIT_BACK = 1,
    NEWS_EXIT_CHOSEN = 2,
};

// The character id of a grid index (0..3, 8, 4..7, 9); -1 outside 0..9.
s32 NewsGridToChara(s32 iGrid);
// The report's flags; false for ids or reports out of range.
bool IsNewsUnlocked(s32 iChara, s32 iReport);
bool IsNewsSeen(s32 iChara, s32 iReport);

// What the viewer draws its texts with: DrawString's arguments. Tests put a
// recorder here; null restores DrawString.
using NewsTextDrawer = void (*)(const char* pszText, f32 fX, f32 fY, f32 fRed, f32 fGreen, f32 fBlue, f32 fAlpha,
                                f32 fScaleX, f32 fScaleY, s32 iFlags, f32 fDepth, f32 fCharSpacing,
                                f32 fLineSpacing);
void SetNewsTextDrawer(NewsTextDrawer pfnDraw);

class CGameNewsTop {
public:
    CGameNewsTop() = default;
    virtual ~CGameNewsTop() = default;
    CGameNewsTop(const CGameNewsTop&) = delete;
    CGameNewsTop& operator=(const CGameNewsTop&) = delete;

    void Init();
    void Load();
    void Bind();
    void Open();
    void Update();
    void Animate(f32 fDt);
    void Draw();
    void Release();

    void PlayOpen();
    void ShowChara(s32 iGrid);
    void ChangeChara(s32 iGrid);
    void OpenList(s32 iGrid);
    void PlayClose();

    bool IsOpen() const { return m_s.bActive != 0; }
    s32 GetExitKind() const { return m_s.iResult; }
    s32 GetChosenChara() const { return m_s.iChosenChara; }
    s32 GetChosenEvent() const { return m_s.aiSelected[Grid()]; }

    // ---- state, for tests
    s32 GetPhase() const { return m_s.iPhase; }
    s32 GetColumn() const { return m_s.iColumn; }
    s32 GetRow() const { return m_s.iRow; }
    s32 GetGridIndex() const { return Grid(); }
    s32 GetSelected(s32 iGrid) const;
    s32 GetFirstVisible(s32 iGrid) const;
    s32 GetLastVisible(s32 iGrid) const;
    const char* GetTextKey(s32 i) const { return i >= 0 && i < NEWS_REPORTS ? m_s.aszKey[i] : ""; }
    CGame3DUi_Cat& GetLayout() { return m_Layout; }
    CNewIconUi& GetNewIcon() { return m_NewIcon; }
    CCursorLRUi& GetCursor() { return m_Cursor; }

private:
    struct State {
        u8 bActive;
        s32 iPhase;
        s32 iColumn;
        s32 iRow;
        s32 iGrid;
        s32 aiSelected[NEWS_GRID];
        s32 aiFirst[NEWS_GRID];
        s32 aiLast[NEWS_GRID];
        char aszKey[NEWS_REPORTS][NEWS_KEY_BYTES];
        Vector4 avTitlePos[NEWS_REPORTS];
        Vector4 avNewPos[NEWS_REPORTS];
        s32 aiFontNode[NEWS_REPORTS];
        s32 aiCurNode[NEWS_REPORTS];
        s32 aiNewNode[NEWS_REPORTS];
        Matrix44 amCursor[NEWS_REPORTS];
        s32 iResult;
        s32 iChosenChara;
    };

    s32 Grid() const { return m_s.iGrid >= 0 && m_s.iGrid < NEWS_GRID ? m_s.iGrid : 0; }
    void ClearState();
    void MakeKeys(s32 iGrid);
    void PlayRow(s32 iRow, s32 iMotion, bool bLoop, s32 iClip);
    bool IsRowEnd(s32 iRow);
    void UpdateChara();
    void UpdateList();
    void MoveSelection(s32 iDelta);
    void RefreshNodes();
    void DrawTitles();
    class CModelInst* RowInst(s32 iRow);

    State m_s{};
    CGame3DUi_Cat m_Layout;
    CNewIconUi m_NewIcon;
    CCursorLRUi m_Cursor;
};

CGameNewsTop& GetGameNewsTop();
