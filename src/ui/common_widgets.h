// The widgets every screen shares: the menu heading, the two-line help bar,
// the save/load list, and the widget classes that screens instantiate
// themselves (two cursors, the pointing finger, the scroll bar, the sound
// icon). All are CMenuBaseUi widgets over elements of a UI package; the
// heading, the help bar and the save/load list are global objects built by
// the common UI (ccommonui.h).
#pragma once

#include "ui/cmenubaseui.h"

class CTexture;

constexpr s32 UI_STANDARD_STATES = 3;
constexpr s32 UI_CURSOR_STATES = 10;
constexpr s32 UI_YUBI_STATES = 6;
constexpr s32 UI_SAVELOAD_ROWS = 10;

// A widget with the standard three-state table.
class CStandardUi : public CMenuBaseUi {
public:
    void Build(const CatAssetInfo* pPack, const char* pszName) override;
    const CUiStateEntry* GetStateEntry(s32 n) const override
    {
        return n >= 0 && n < UI_STANDARD_STATES ? &m_aState[n] : nullptr;
    }

protected:
    CUiStateEntry m_aState[UI_STANDARD_STATES];
};

// The menu heading "TITLE"; its headings are the entries of the swap set.
class CMenuTitleUi : public CStandardUi {
public:
    void Reset() override;
    // Always from arena 0.
    void Build(const CatAssetInfo* pPack, const char* pszName) override;
    bool Open() override { return OpenMenuUi(this); }
    bool Close() override { return CloseMenuUi(this); }
    void BuildCommon();
    // Shows heading n (entry n of the swap set) and opens.
    bool Open(s32 n);
    CTexture* GetSwapSet() const { return m_pSwap; }

private:
    CTexture* m_pSwap = nullptr;
};

// The help bar "HELP_WIN": line 1 (top, right-aligned) and line 2 (below,
// left-aligned), each a bar that can be collapsed and a text squeezed to a
// maximum width.
class CHelpWinUi : public CStandardUi {
public:
    struct Line {
        s32 iBarNode = -1;
        f32 fBarScale = 1.0f;
        s32 iTextNode = -1;
        Vector4 vTextPos;
        Vector4 vTextScale;
        const char* pszText = nullptr;
        f32 fMaxWidth = UI_SCREEN_WIDTH;
    };

    void Reset() override;
    void ClearState() override;
    void Build(const CatAssetInfo* pPack, const char* pszName) override;
    bool Draw(const Matrix44& view, const Matrix44& projection) override;
    void AdjustPose(s32 iValue) override;
    bool Open() override { return OpenMenuUi(this); }
    bool Close() override { return CloseMenuUi(this); }

    void BuildCommon();
    bool Open(const char* pszText1, const char* pszText2, f32 fWidth1, f32 fWidth2);
    void SetLine1(const char* pszText, f32 fMaxWidth);
    void SetLine2(const char* pszText, f32 fMaxWidth);
    void ResetLineScale() { m_aLine[0].fBarScale = 1.0f; }
    void CollapseLine1() { m_aLine[0].fBarScale = 0.0f; }
    void ResetLine2Scale() { m_aLine[1].fBarScale = 1.0f; }
    void CollapseLine2() { m_aLine[1].fBarScale = 0.0f; }
    bool DrawScreen() { return CMenuBaseUi::DrawScreen(); }
    const Line& GetLine(s32 i) const { return m_aLine[i == 1 ? 1 : 0]; }

private:
    Line m_aLine[2];
};

// The save/load list "SAVELOAD": ten rows with highlights and a scroll anchor.
class CSaveLoad : public CStandardUi {
public:
    bool Open() override { return PlayState(0, UI_STATE_IN, 1.0f, UI_PLAY_BOTH); }
    bool Close() override { return PlayState(0, UI_STATE_OUT, 1.0f, UI_PLAY_BOTH); }
    void BuildCommon();
    // Position of the node "j_scroll" of row 0 (zero when absent).
    Vector4 GetScrollAnchor() const;
    // Shows (full size) or collapses the highlight of list row r (0..9;
    // other values mean 0).
    void SetRowHighlight(s32 r, bool bOn);
};

// The cursors: 0 once -> 1; 1 loop; 2 once; 3 loop; 4 once -> 1; 5 once -> 6;
// 6 loop; 7 once; 8 loop; 9 once -> 6.
class CCursorUi : public CMenuBaseUi {
public:
    void Build(const CatAssetInfo* pPack, const char* pszName) override;
    const CUiStateEntry* GetStateEntry(s32 n) const override
    {
        return n >= 0 && n < UI_CURSOR_STATES ? &m_aState[n] : nullptr;
    }

protected:
    CUiStateEntry m_aState[UI_CURSOR_STATES];
};
class CCursorLRUi : public CCursorUi {};
class CCursorUDUi : public CCursorUi {};

// The NEW mark "NEW" of the common package: 0 in -> 1, 1 loop, 2 out.
class CNewIconUi : public CStandardUi {
public:
    void BuildCommon();
};

// The pointing finger: motions only; 0 once -> 2; 1 once -> 3; 2 loop; 3
// loop; 4 once; 5 once.
class CYubiIconUi : public CMenuBaseUi {
public:
    void Build(const CatAssetInfo* pPack, const char* pszName) override;
    const CUiStateEntry* GetStateEntry(s32 n) const override
    {
        return n >= 0 && n < UI_YUBI_STATES ? &m_aState[n] : nullptr;
    }

private:
    CUiStateEntry m_aState[UI_YUBI_STATES];
};

// The scroll bar "SCROLL": a thumb sized by the visible share of the rows.
class CSlideBUi : public CStandardUi {
public:
    static constexpr f32 DEFAULT_LENGTH = 294.0f;
    static constexpr f32 MIN_RATIO = 0.06f;

    void Reset() override;
    void Build(const CatAssetInfo* pPack, const char* pszName) override;
    void AdjustPose(s32 iValue) override;
    bool Open() override { return PlayState(0, UI_STATE_IN, 1.0f, UI_PLAY_BOTH); }
    bool Close() override { return PlayState(0, UI_STATE_OUT, 1.0f, UI_PLAY_BOTH); }
    virtual void BuildScroll(const CatAssetInfo* pPack);

    void BuildCommon();
    // n rows, m visible.
    void SetRange(s32 n, s32 m);
    void SetPos(s32 iFirst) { m_iFirst = iFirst; }
    void SetLength(f32 fLength) { m_fLength = fLength; }
    f32 GetRatio() const { return m_fRatio; }
    f32 GetStep() const { return m_fStep; }
    s32 GetPos() const { return m_iFirst; }
    f32 GetLength() const { return m_fLength; }

private:
    enum { MAIN_UP, MAIN_DOWN, BAR_UP, BAR_DOWN, BAR, NODE_COUNT };
    f32 m_fRatio = 1.0f;
    f32 m_fStep = 0.0f;
    s32 m_iFirst = 0;
    f32 m_fLength = DEFAULT_LENGTH;
    s32 m_aiNode[NODE_COUNT] = {-1, -1, -1, -1, -1};
};

// The sound icon: drawn with a fixed mesh-group order.
class CSoundIconUi : public CStandardUi {
public:
    bool Open() override { return PlayState(0, UI_STATE_IN, 1.0f, UI_PLAY_BOTH); }
    bool Close() override { return PlayState(0, UI_STATE_OUT, 1.0f, UI_PLAY_BOTH); }
    virtual bool DrawWithFixedGroups(const Matrix44& view, const Matrix44& projection);
    bool DrawScreen();
};

// The width a help bar line's text is fitted to, in screen units: at most
// fMaxWidth, and no further than the screen's far edge less the margin the
// line keeps on its own side (a left-aligned line starting fScreenX from the
// left edge ends fScreenX short of the right one; a right-aligned line ending
// at fScreenX starts as far from the left edge as it ends from the right).
f32 HelpLineFitWidth(f32 fScreenX, bool bRightAligned, f32 fMaxWidth);

CMenuTitleUi& GetMenuTitleUi();
CHelpWinUi& GetHelpWinUi();
CSaveLoad& GetSaveLoadUi();
