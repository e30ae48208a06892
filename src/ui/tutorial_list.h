// The tutorial list window: sixteen tutorial pages in seven visible rows,
// with a pointing cursor, a slide bar and mouse rows, from which a chosen
// row opens its page through the window's own launcher. Rows 3, 13, 14 and
// 15 (pages 6, 16, 1 and 2) stay locked until their page has been seen.
//
// The common UI holder binds it (Bind) when the common package has loaded
// and releases it with the package. A caller opens it, then each frame calls
// Update until IsClosed, and Draw in its draw pass. While a page is open,
// input goes to the page and the list keeps drawing under it. No lock.
#pragma once

#include "base/types.h"
#include "ui/common_widgets.h"
#include "ui/generalui.h"
#include "ui/tutorial.h"

struct CatAssetInfo;
class CTexture;

constexpr s32 TUTORIAL_LIST_ROWS = 16;
constexpr s32 TUTORIAL_LIST_VISIBLE = 7;
constexpr s32 TUTORIAL_LIST_LAST_TOP = TUTORIAL_LIST_ROWS - TUTORIAL_LIST_VISIBLE;  // 9

class CTutorialListWin {
public:
    void Bind(const CatAssetInfo* pCommon);
    void Release();
    void Open();
    void Update();
    // True once the close clip has ended, and before the first Open.
    bool IsClosed() const;
    void Draw();

    // Row r's page: 3 + r for rows 0..13, 1 for row 14, 2 for row 15.
    static s32 GetRowPage(s32 iRow);
    // Locked rows whose page has not been seen.
    static bool IsRowLocked(s32 iRow);

    s32 GetCursorRow() const { return m_iCursor; }
    s32 GetTopRow() const { return m_iTop; }
    CTutorialLauncher& GetLauncher() { return m_Launcher; }
    GeneralUI<1, 3>& GetLayout() { return m_Layout; }

private:
    bool MoveCursor();
    void HandleSelection();

    GeneralUI<1, 3> m_Layout;
    CSlideBUi m_SlideBar;
    CCursorLRUi m_Cursor;
    CTexture* m_pRowPictures = nullptr;
    CTutorialLauncher m_Launcher;
    s32 m_iCursor = 0;
    s32 m_iTop = 0;
    u8 m_bSavedStickLock = 0;
    u8 m_bPageIdleNow = 1;
    u8 m_bPageIdleBefore = 1;
};

CTutorialListWin& GetTutorialListWin();
