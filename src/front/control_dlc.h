// The downloadable-content switch panel of the title menu: seven rows, one
// per content "KESTRAVOLUMIAN01".."07", each with an on/off switch kept in
// the settings block. CControlDLC ("DLC") holds the rows, a CCursorLRUi
// cursor and the help window CControlDLCWin ("WIN_DLC").
//
//   OpenPanel    snapshot of the settings block, installed flags, open
//   (each frame) Calc: input while looping, row markers, cursor placement
//   ClosePanel   switches stored, the system file saved only when the
//                settings block differs from the snapshot
//   IsClosed     true once the closing animation has ended
//
// Keys flip only installed contents; a click on "btn_on0N"/"btn_off0N"
// (mouse section 9) sets the switch whatever is installed, so a switch set
// for a content not yet installed takes effect once it is.
#pragma once

#include "ui/cmenubaseui.h"
#include "ui/common_widgets.h"
#include "base/types.h"

constexpr s32 DLC_PANEL_ROWS = 7;
constexpr s32 DLC_PANEL_GROUPS = 50;
// The tint tables cover every group a drawn model may have; groups past the
// panel's 50 are never tinted.
constexpr s32 DLC_TINT_TABLE_SIZE = 256;
constexpr s32 DLC_PANEL_FIRST_ROW_GROUP = 15;  // mesh groups 15..21 belong to rows 0..6
constexpr s32 DLC_MOUSE_SECTION = 9;
constexpr f32 DLC_DIM_ALPHA = 0.6f;
constexpr f32 DLC_WIN_TEXT_RAISE = 36.0f;

// The help window of the panel.
class CControlDLCWin : public CStandardUi {
public:
    void Reset() override;
    bool Draw(const Matrix44& view, const Matrix44& projection) override;
    void Build(const CatAssetInfo* pPack, const char* pszName) override;
    bool Open() override { return OpenMenuUi(this); }
    bool Close() override { return CloseMenuUi(this); }

    void SetText(const char* pszText) { m_pszText = pszText; }
    const char* GetText() const { return m_pszText; }
    void ZeroInit() { m_pszText = nullptr; }

private:
    enum : s32 { NODE_FONT, NODE_ROOT, NODE_UP, NODE_DOWN, NODE_MAIN, NODE_COUNT };
    const char* m_pszText = "none";
    s32 m_aiNode[NODE_COUNT] = {-1, -1, -1, -1, -1};
    f32 m_afStartY[NODE_COUNT] = {};
    f32 m_fHeightOffset = 0.0f;
};

class CControlDLC : public CStandardUi {
public:
    void Reset() override;
    void Release() override;
    void Update(f32 fStep) override;
    void Calc() override;
    bool Draw(const Matrix44& view, const Matrix44& projection) override;
    void Build(const CatAssetInfo* pPack, const char* pszName) override;
    bool Open() override { return OpenMenuUi(this); }
    bool Close() override { return CloseMenuUi(this); }

    void BuildCursor(const CatAssetInfo* pCommonPack) { m_cursor.Build(pCommonPack, "CUR_WIDTH"); }
    void OpenPanel();
    void ClosePanel();
    bool IsClosed() const { return m_bOpen == 0; }
    void LoadSwitches();
    void StoreSwitches();
    // A null text keeps the previous one.
    void SetText(const char* pszText);
    void HandleInput();

    s32 GetCursor() const { return m_iCursor; }
    u8 GetSwitch(s32 i) const { return i >= 0 && i < DLC_PANEL_ROWS ? m_abSwitch[i] : 0; }
    u8 IsInstalled(s32 i) const { return i >= 0 && i < DLC_PANEL_ROWS ? m_abInstalled[i] : 0; }
    u8 GetTintChoice(s32 g) const { return g >= 0 && g < DLC_PANEL_GROUPS ? m_auTintChoice[g] : 0; }
    u8 GetTintLookup(s32 g) const { return g >= 0 && g < DLC_PANEL_GROUPS ? m_auTintLookup[g] : 0; }
    CControlDLCWin& GetWindow() { return m_window; }
    CCursorLRUi& GetCursorUi() { return m_cursor; }

private:
    enum : s32 { NODE_CUR, NODE_SELECT, NODE_ON, NODE_OFF, NODE_KINDS };
    void SetTints();
    void ShowNode(s32 iNode, bool bShow);

    s32 m_iCursor = 0;
    u8 m_bOpen = 0;
    u8 m_abSwitch[DLC_PANEL_ROWS] = {};
    u8 m_abInstalled[DLC_PANEL_ROWS] = {};
    u8 m_auTintChoice[DLC_TINT_TABLE_SIZE] = {};
    u8 m_auTintLookup[DLC_TINT_TABLE_SIZE] = {};
    s32 m_aiNode[NODE_KINDS][DLC_PANEL_ROWS] = {};
    CCursorLRUi m_cursor;
    CControlDLCWin m_window;
};
