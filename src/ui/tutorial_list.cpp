// The tutorial list window (see tutorial_list.h).
#include "ui/tutorial_list.h"

#include <algorithm>
#include <cstdio>

#include "data/game_data.h"
#include "graphics/ctexture.h"
#include "sound/bgm.h"
#include "system/mouse_input.h"
#include "system/pad_input.h"
#include "ui/ccommonui.h"
#include "ui/mouse_rect.h"

namespace {

// Clip numbers of the layout. Update lets the list react only while IDLE is current, so input is
// dead during OPEN and CLOSE.
enum : s32 { TUTORIAL_LIST_CLIP_OPEN = 0, TUTORIAL_LIST_CLIP_IDLE = 1, TUTORIAL_LIST_CLIP_CLOSE = 2 };
constexpr s32 kRectGroup = 8;
constexpr const char* kTutorialListRowRects[TUTORIAL_LIST_VISIBLE] = {"list_01", "list_02", "list_03", "list_04",
                                                           "list_05", "list_06", "list_07"};
constexpr const char* kTutorialListBarRect[1] = {"list_bar"};
// The bar's upper share that spans the top rows 0..9.
constexpr f32 kBarSpan = 0.5625f;

// The mouse-decide setting in force before the window took it.
u8 s_bSavedMouse = 0;

// Keeps the caller's setting, then disables mouse decide. The read must come first, and the
// function must not run twice in a row without a restore between, or the forced value would be
// kept as the caller's.
void TutorialListSaveMouseDecide()
{
    s_bSavedMouse = IsMouseDecideDisabled() ? 1 : 0;
    SetMouseDecideDisabled(true);
}

}  // namespace

s32 CTutorialListWin::GetRowPage(s32 iRow)
{
    if (iRow == 14) return 1;
    if (iRow == 15) return 2;
    return iRow + 3;
}

bool CTutorialListWin::IsRowLocked(s32 iRow)
{
    // Only these four rows depend on the seen mark; for the others the && stops before
    // IsTutorialSeen is asked.
    const bool bLockable = iRow == 3 || iRow == 13 || iRow == 14 || iRow == 15;
    return bLockable && !IsTutorialSeen(GetRowPage(iRow));
}

void CTutorialListWin::Bind(const CatAssetInfo* pCommon)
{
    m_Layout.Bind(pCommon, "TUTO_LIST", false);
    // Chains the open clip into the idle clip, the one that Update waits for before it takes
    // input.
    m_Layout.SetNextClip(TUTORIAL_LIST_CLIP_OPEN, TUTORIAL_LIST_CLIP_IDLE, true);
    m_SlideBar.Reset();
    m_SlideBar.SetMemArea(0);
    m_SlideBar.BuildScroll(pCommon);
    m_SlideBar.SetRange(TUTORIAL_LIST_ROWS, TUTORIAL_LIST_VISIBLE);
    m_SlideBar.SetPos(0);
    // The bar and the cursor are built hidden; Open shows them.
    m_SlideBar.SetModelVisible(0, false);
    m_Cursor.Reset();
    m_Cursor.SetMemArea(0);
    m_Cursor.Build(pCommon, "CUR_WIDTH");
    m_Cursor.SetModelVisible(0, false);
    // Only looked up in the common package, so Release just drops the pointer. Draw accepts null.
    m_pRowPictures = CatFindTexture(pCommon, "TUTO_LIST", 1);
}

void CTutorialListWin::Release()
{
    m_Cursor.Release();
    m_SlideBar.Release();
    m_Layout.Unbind();
    m_pRowPictures = nullptr;
}

void CTutorialListWin::Open()
{
    m_iCursor = 0;
    m_iTop = 0;
    m_SlideBar.SetPos(0);
    m_SlideBar.SetModelVisible(0, true);
    m_SlideBar.Open();
    m_Cursor.SetModelVisible(0, true);
    OpenMenuUi(&m_Cursor);
    m_Layout.SetVisible(0, true);
    m_Layout.Play(0, TUTORIAL_LIST_CLIP_OPEN, false, false);
    // Read before the next line forces the mode on, since cancelling puts this value back.
    m_bSavedStickLock = IsStickAsCursorKeys() ? 1 : 0;
    SetStickAsCursorKeys(true);
    // Both flags start idle so that the first Update sees no change from busy to idle, which would
    // save the mouse setting again, by then the forced one.
    m_bPageIdleNow = 1;
    m_bPageIdleBefore = 1;
    TutorialListSaveMouseDecide();
}

bool CTutorialListWin::IsClosed() const
{
    // Cancelling plays the close clip, whose end is what the caller waits for.
    return m_Layout.IsClipEnd(0);
}

// Moves the cursor by the first input that applies: a press on the bar, a row under the mouse,
// then up, then down. Returns true only when the row changed, and Update then skips
// HandleSelection for that frame.
bool CTutorialListWin::MoveCursor()
{
    const s32 iBefore = m_iCursor;
    CMouseRectTable& rects = GetMouseRectTable();
    MouseRectHit barHit = {};
    const u32 uRepeat = GetPadRepeat();
    if (rects.HitPress(kRectGroup, kTutorialListBarRect, 1, &barHit) >= 0) {
        // A press at 0.28125 of the bar gives f = 0.5, and 0.5 * 9 = 4.5 is cut to top row 4.
        // Presses below the span clamp to 1 and give row 9, so seven rows always remain to show.
        const f32 f = std::clamp(barHit.fTop / kBarSpan, 0.0f, 1.0f);
        m_iTop = m_iCursor = s32(f * f32(TUTORIAL_LIST_LAST_TOP));
    } else if (const s32 k = rects.HitHover(kRectGroup, kTutorialListRowRects, TUTORIAL_LIST_VISIBLE, nullptr); k >= 0) {
        m_iCursor = m_iTop + k;
    } else if ((uRepeat & PAD_UP) != 0) {
        // Up from row 0 wraps to row 15 with top row 9, which shows rows 9 to 15.
        if (--m_iCursor < 0) {
            m_iCursor = TUTORIAL_LIST_ROWS - 1;
            m_iTop = TUTORIAL_LIST_LAST_TOP;
        }
        // Scrolls only when the cursor has left the window at its upper edge.
        m_iTop = std::min(m_iTop, m_iCursor);
    } else if ((uRepeat & PAD_DOWN) != 0) {
        if (++m_iCursor >= TUTORIAL_LIST_ROWS) {
            m_iCursor = 0;
            m_iTop = 0;
        }
        // With top row 0, stepping to row 7 gives 7 - 7 >= 0, so the top becomes 7 - 6 = 1 and the
        // cursor stays on the last visible line.
        if (m_iCursor - TUTORIAL_LIST_VISIBLE >= m_iTop) {
            m_iTop = m_iCursor - (TUTORIAL_LIST_VISIBLE - 1);
        }
    }
    if (m_iCursor != iBefore) {
        PlaySeCursor(nullptr, 0);
        return true;
    }
    return false;
}

void CTutorialListWin::HandleSelection()
{
    u32 uTrigger = GetPadTrigger();
    // A click on a row counts as the decide button and acts on m_iCursor, which the hover test in
    // MoveCursor sets.
    if (GetMouseRectTable().HitClick(kRectGroup, kTutorialListRowRects, TUTORIAL_LIST_VISIBLE, nullptr) >= 0) {
        uTrigger |= PAD_DECIDE;
    }
    // Cancel is tested first and wins when both buttons arrive in one frame. It returns the stick
    // and mouse settings that Open took.
    if ((uTrigger & PAD_CANCEL) != 0) {
        SetStickAsCursorKeys(m_bSavedStickLock != 0);
        m_Layout.Play(0, TUTORIAL_LIST_CLIP_CLOSE, false, false);
        m_SlideBar.Close();
        CloseMenuUi(&m_Cursor);
        PlaySeCancel(nullptr, 0);
        SetMouseDecideDisabled(s_bSavedMouse != 0);
    } else if ((uTrigger & PAD_DECIDE) != 0) {
        if (IsRowLocked(m_iCursor)) {
            PlaySeCancel(nullptr, 0);
            return;
        }
        PlaySeDecide(nullptr, 0);
        // The launcher is driven from the next Update on, once IsIdle reports the page.
        m_Launcher.Open(GetRowPage(m_iCursor));
        // The page may use the mouse.
        SetMouseDecideDisabled(s_bSavedMouse != 0);
    }
}

void CTutorialListWin::Update()
{
    // Advanced before any return, so the window keeps animating under an open page.
    m_Layout.Update(1.0f);
    if (m_Layout.GetCurClip(0) != TUTORIAL_LIST_CLIP_IDLE) {
        return;
    }
    m_bPageIdleBefore = m_bPageIdleNow;
    m_bPageIdleNow = m_Launcher.IsIdle() ? 1 : 0;
    // While a page is up, the launcher gets the whole update and the list reads no input. A page
    // that ends inside this call is noticed on the next Update, so the press that closed it does
    // not also act on the list.
    if (m_bPageIdleNow == 0) {
        m_Launcher.Update();
        return;
    }
    // The page has just ended: the mouse setting given back in HandleSelection is taken again.
    if (m_bPageIdleBefore == 0) {
        TutorialListSaveMouseDecide();
    }
    if (!MoveCursor()) {
        HandleSelection();
    }
    m_SlideBar.SetPos(m_iTop);
    m_SlideBar.Update(1.0f);
    m_SlideBar.Calc();
    m_Cursor.Update(1.0f);
    m_Cursor.Calc();
    char szNode[24];
    // The finger nodes are numbered by visible line, not by row: cursor 9 with top row 4 uses
    // j_yubi_05. If the node is missing, the cursor keeps its last matrix.
    std::snprintf(szNode, sizeof(szNode), "j_yubi_%02d", m_iCursor - m_iTop);
    if (const Matrix44* pNode = m_Layout.GetNodeWorldMatrix(0, szNode)) {
        m_Cursor.SetWorldMatrix(*pNode);
    }
    if (const Matrix44* pBar = m_Layout.GetNodeWorldMatrix(0, "j_scroll")) {
        m_SlideBar.SetWorldMatrix(*pBar);
    }
}

void CTutorialListWin::Draw()
{
    if (IsClosed()) {
        return;
    }
    for (s32 i = 0; i < TUTORIAL_LIST_VISIBLE; ++i) {
        const s32 r = m_iTop + i;
        // Entry 0 is the picture of a locked row and entries 1 to 16 belong to rows 0 to 15. A
        // missing entry leaves the line's previous picture in place.
        TextureEntry* pPicture =
            m_pRowPictures != nullptr ? m_pRowPictures->GetEntry(IsRowLocked(r) ? 0 : r + 1) : nullptr;
        if (pPicture != nullptr) {
            m_Layout.ReplaceTextureEntry(0, i, pPicture);
        }
    }
    m_Layout.Draw();
    m_SlideBar.DrawScreen();
    m_Cursor.DrawScreen();
    // Drawn last so that an open page covers the list.
    m_Launcher.Draw();
}

CTutorialListWin& GetTutorialListWin()
{
    static CTutorialListWin s_list;
    return s_list;
}
