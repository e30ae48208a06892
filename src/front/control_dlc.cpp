// The content switch panel (see control_dlc.h).
#include "front/control_dlc.h"

#include "data/config_data.h"
#include "data/dlc_contents.h"
#include "data/game_text.h"
#include "data/sys_autosave.h"
#include "graphics/font.h"
#include "graphics/kmd/ckmd.h"
#include "graphics/kmd/cmodelinst.h"
#include "graphics/render_state.h"
#include "graphics/sprite_draw.h"
#include "graphics/text_draw.h"
#include "sound/bgm.h"
#include "system/format_text.h"
#include "system/matrix.h"
#include "system/name_hash.h"
#include "system/pad_input.h"
#include "ui/mouse_rect.h"

namespace {

// Runs a panel of seven content rows, each with an on/off switch, and drives the cursor and help
// window it owns. OpenPanel takes a snapshot of the settings, reads which contents are installed
// and copies the stored switches into a working array. Calc then lets input change that array and
// sets the row markers from it, while Draw dims the screen and darkens the rows of missing
// contents. Input touches only the array; ClosePanel writes it back and asks for a save. The open
// flag outlives ClosePanel, so the closing animation is still calculated and drawn.
constexpr u32 kUp = 0x4;
constexpr u32 kRight = 0x8;
constexpr u32 kDown = 0x10;
constexpr u32 kLeft = 0x20;
constexpr u32 kCancel = 0x200;
constexpr s32 kControlDlcWinTextFlags = s32(0x80000000u);
constexpr s32 kDimBlendType = 1;
constexpr u32 kRenderModePlain = 0;
constexpr u32 kRenderModeDefault = 3;
constexpr f32 kWinRootRaise = 30.0f;
constexpr f32 kWinBarMove = 36.0f;

// The seven on buttons stand before the seven off buttons. HandleInput works out the row and the
// new state from the index alone, so this order must stay.
constexpr const char* kRowButtons[2 * DLC_PANEL_ROWS] = {
    "btn_on01",  "btn_on02",  "btn_on03",  "btn_on04",  "btn_on05",  "btn_on06",  "btn_on07",
    "btn_off01", "btn_off02", "btn_off03", "btn_off04", "btn_off05", "btn_off06", "btn_off07"};

// Indexed by NODE_CUR, NODE_SELECT, NODE_ON and NODE_OFF, in that order. The number filled in
// counts from 0, so row 0 is j_cur_00, while buttons and content keys count from 01.
constexpr const char* kNodeFormats[] = {"j_cur_%02d", "j_select_%02d", "j_sl_on_%02d_s", "j_sl_off_%02d_s"};

// The content key of panel row i ("KESTRAVOLUMIAN01" for row 0).
u32 RowContentKey(s32 iRow)
{
    char szKey[DLC_KEY_BYTES];
    FormatText32(szKey, DLC_KEY_BYTES - 1, "KESTRAVOLUMIAN%02d", iRow + 1);
    return CalcNameHash(szKey);
}

const char* RowHelp(s32 iRow) { return GetHelpText("DLC_CONTENTS", iRow); }

}  // namespace

// ---- help window

void CControlDLCWin::Reset()
{
    CMenuBaseUi::Reset();
    for (s32 k = 0; k < NODE_COUNT; ++k) {
        // A negative index marks a node that has not been found; Build and Draw pass over it.
        m_aiNode[k] = -1;
        m_afStartY[k] = 0.0f;
    }
    m_fHeightOffset = 0.0f;
}

// Finds the window's nodes and moves all but the text node once, keeping the height each had
// before in m_afStartY. With both bars at y 100, j_up would go to 136 and j_down to 64.
void CControlDLCWin::Build(const CatAssetInfo* pPack, const char* pszName)
{
    if (pPack == nullptr || pszName == nullptr) {
        return;
    }
    CStandardUi::Build(pPack, pszName);
    static constexpr const char* kNodes[NODE_COUNT] = {"font_00", "root", "j_up", "j_down", "j_main"};
    static constexpr f32 kMove[NODE_COUNT] = {0.0f, kWinRootRaise, kWinBarMove, -kWinBarMove, kWinBarMove};
    CModelInst* pInst = GetModelInst(0, -1);
    for (s32 k = 0; k < NODE_COUNT; ++k) {
        m_aiNode[k] = FindNodeIndex(0, kNodes[k]);
        Vector4 pos;
        if (k == NODE_FONT || pInst == nullptr || m_aiNode[k] < 0 || !pInst->GetNodeInfo(&pos, m_aiNode[k], nullptr)) {
            continue;
        }
        m_afStartY[k] = pos.y;
        pos.y += kMove[k];
        pInst->SetNodeInfo(&pos, m_aiNode[k], false);
    }
}

bool CControlDLCWin::Draw(const Matrix44& view, const Matrix44& projection)
{
    const bool bDrawn = CMenuBaseUi::Draw(view, projection);
    const CModelInst* pInst = GetModelInst(0, -1);
    const s32 iFont = m_aiNode[NODE_FONT];
    const Matrix44* pNode = pInst != nullptr && iFont >= 0 ? pInst->GetWorldMatrix(iFont) : nullptr;
    // The window itself is already drawn here; only the text waits for the looping state and is
    // left out without a string or a node.
    if (!IsLooping() || m_pszText == nullptr || pNode == nullptr) {
        return bDrawn;
    }
    // Row 3 of the world matrix is the node's translation, so the text follows the node. The raise
    // is added in world space, before the projection.
    Vector4 point = pNode->row[3];
    point.y += DLC_WIN_TEXT_RAISE + m_fHeightOffset;
    Vector4 screen;
    ProjectToScreen(&screen, point, view, projection);
    Vector4 scale;
    // The scale comes from the node too, so the text shrinks and grows with it.
    Mat44GetScale(&scale, *pNode);
    SetFont(0);
    DrawString(m_pszText, screen.x, screen.y, 1.0f, 1.0f, 1.0f, 1.0f, scale.x, scale.y, kControlDlcWinTextFlags, 0.0f, 0.0f,
               0.0f);
    return bDrawn;
}

// ---- panel

void CControlDLC::SetTints()
{
    // Only groups 15..21 can be marked dark: group 17 is row 2 and gets choice 1 while that
    // content is not installed. Draw reads these tables and not the installed flags, so this must
    // run again after the flags change.
    for (s32 g = 0; g < DLC_PANEL_GROUPS; ++g) {
        const s32 iRow = g - DLC_PANEL_FIRST_ROW_GROUP;
        const bool bDark = iRow >= 0 && iRow < DLC_PANEL_ROWS && m_abInstalled[iRow] == 0;
        m_auTintChoice[g] = bDark ? 1 : 0;
        m_auTintLookup[g] = 1;
    }
    m_auTintLookup[0] = 0;
}

void CControlDLC::Reset()
{
    CMenuBaseUi::Reset();
    m_iCursor = 0;
    m_bOpen = 0;
    for (s32 i = 0; i < DLC_PANEL_ROWS; ++i) {
        m_abInstalled[i] = 0;
        m_abSwitch[i] = 0;
        for (s32 k = 0; k < NODE_KINDS; ++k) {
            m_aiNode[k][i] = -1;
        }
    }
    // The installed flags were just cleared, so this marks all seven rows dark until OpenPanel
    // reads the real ones.
    SetTints();
    m_cursor.Reset();
    m_window.Reset();
}

void CControlDLC::Release()
{
    CMenuBaseUi::Release();
    m_cursor.Release();
    m_window.Release();
}

void CControlDLC::Update(f32 fStep)
{
    CMenuBaseUi::Update(fStep);
    m_cursor.Update(fStep);
    m_window.Update(fStep);
}

void CControlDLC::Build(const CatAssetInfo* pPack, const char* pszName)
{
    if (pPack == nullptr || pszName == nullptr) {
        return;
    }
    CStandardUi::Build(pPack, pszName);
    // The help window comes from the panel's own pack. The cursor is built separately, by
    // BuildCursor.
    m_window.Build(pPack, "WIN_DLC");
    for (s32 k = 0; k < NODE_KINDS; ++k) {
        for (s32 i = 0; i < DLC_PANEL_ROWS; ++i) {
            char szNode[32];
            FormatText32(szNode, 31, kNodeFormats[k], i);
            m_aiNode[k][i] = FindNodeIndex(0, szNode);
        }
    }
}

void CControlDLC::LoadSwitches()
{
    for (s32 i = 0; i < DLC_PANEL_ROWS; ++i) {
        // Brought to exactly 0 or 1, which the flip with ^= 1 in HandleInput relies on.
        m_abSwitch[i] = GetContentSwitch(i) != 0 ? 1 : 0;
    }
}

void CControlDLC::StoreSwitches()
{
    for (s32 i = 0; i < DLC_PANEL_ROWS; ++i) {
        SetContentSwitch(i, m_abSwitch[i] != 0);
    }
}

void CControlDLC::SetText(const char* pszText)
{
    if (pszText != nullptr) {
        // The window keeps the pointer and makes no copy, so the string must live as long as it is
        // shown.
        m_window.SetText(pszText);
    }
}

void CControlDLC::OpenPanel()
{
    // Taken before anything can change the settings, because SaveIfChanged in ClosePanel needs the
    // old state to compare with.
    GetSysAutoSave().Snapshot(SYS_SAVE_KIND_CONFIG);
    m_iCursor = 0;
    m_bOpen = 1;
    SetText(RowHelp(0));
    // The flags are read afresh at each opening and must be complete before SetTints uses them.
    for (s32 i = 0; i < DLC_PANEL_ROWS; ++i) {
        m_abInstalled[i] = IsContentItemListed(RowContentKey(i)) ? 1 : 0;
    }
    SetTints();
    PlayState(0, UI_STATE_IN, 1.0f, UI_PLAY_BOTH);
    OpenMenuUi(&m_cursor);
    m_window.Open();
    LoadSwitches();
}

void CControlDLC::ClosePanel()
{
    // m_bOpen stays set here; Calc clears it later, so IsClosed does not turn true at once.
    CloseMenuUi(this);
    CloseMenuUi(&m_cursor);
    m_window.Close();
    // Must come before SaveIfChanged, or the new switches would not count as a difference.
    StoreSwitches();
    GetSysAutoSave().SaveIfChanged();
}

// Carries out at most one action per call, tried in the order cancel, click, up, down, left or
// right.
void CControlDLC::HandleInput()
{
    if (m_bOpen == 0 || !IsLooping()) {
        return;
    }
    const s32 iBefore = m_iCursor;
    const u32 uTrigger = GetPadTrigger();
    const u32 uRepeat = GetPadRepeat();
    MouseRectHit hits[2 * DLC_PANEL_ROWS] = {};
    s32 iClick = -1;
    if ((uTrigger & kCancel) != 0) {
        PlaySeCancel(nullptr, 0);
        ClosePanel();
    } else if ((iClick = GetMouseRectTable().HitClick(DLC_MOUSE_SECTION, kRowButtons, 2 * DLC_PANEL_ROWS, hits)) >= 0 &&
               iClick < 2 * DLC_PANEL_ROWS) {
        // A click sets the switch whether or not the content is installed.
        const bool bOn = iClick < DLC_PANEL_ROWS;
        // Hits 0..6 are on buttons and 7..13 off buttons: hit 9 moves the cursor to row 2 and
        // switches that row off.
        m_iCursor = bOn ? iClick : iClick - DLC_PANEL_ROWS;
        m_abSwitch[m_iCursor] = bOn ? 1 : 0;
        PlaySeCursor(nullptr, 0);
    } else if ((uRepeat & kUp) != 0) {
        // Up from row 0 wraps to row 6, and down from row 6 to row 0, so the cursor stays a valid
        // index into the row arrays.
        m_iCursor = m_iCursor == 0 ? DLC_PANEL_ROWS - 1 : m_iCursor - 1;
        PlaySeCursor(nullptr, 0);
    } else if ((uRepeat & kDown) != 0) {
        m_iCursor = m_iCursor == DLC_PANEL_ROWS - 1 ? 0 : m_iCursor + 1;
        PlaySeCursor(nullptr, 0);
    } else if ((uRepeat & (kLeft | kRight)) != 0 && m_abInstalled[m_iCursor] != 0) {
        // Left and right do the same thing: either one flips the switch.
        m_abSwitch[m_iCursor] ^= 1;
        PlaySeCursor(nullptr, 0);
    }
    if (m_iCursor != iBefore) {
        SetText(RowHelp(m_iCursor));
    }
}

// Hides a node by scaling it to zero through its user matrix and shows it at scale 1. A marker the
// model lacks has a negative index and is passed over.
void CControlDLC::ShowNode(s32 iNode, bool bShow)
{
    CModelInst* pInst = GetModelInst(0, -1);
    if (pInst == nullptr || iNode < 0) {
        return;
    }
    Matrix44 m;
    Mat44ScalingUniform(&m, bShow ? 1.0f : 0.0f);
    pInst->SetUserMatrix(iNode, m);
}

void CControlDLC::Calc()
{
    if (m_bOpen != 0) {
        if (IsLooping()) {
            HandleInput();
        }
        for (s32 i = 0; i < DLC_PANEL_ROWS; ++i) {
            ShowNode(m_aiNode[NODE_SELECT][i], i == m_iCursor);
            const bool bInstalled = m_abInstalled[i] != 0;
            const bool bOn = m_abSwitch[i] != 0;
            // An installed row shows one of the two nodes: the off node while the switch is on,
            // the on node while it is off. A row that is not installed shows both.
            ShowNode(m_aiNode[NODE_ON][i], !bInstalled || !bOn);
            ShowNode(m_aiNode[NODE_OFF][i], !bInstalled || bOn);
        }
        Vector4 pos;
        if (GetNodePos(m_aiNode[NODE_CUR][m_iCursor], &pos)) {
            pos.w = 1.0f;
            m_cursor.SetPosition(pos);
        }
        // Nothing playing any more means the closing animation is over. From here on Draw returns
        // at once and HandleInput ignores the pad.
        if (!IsPlaying()) {
            m_bOpen = 0;
        }
    }
    CMenuBaseUi::Calc();
    m_cursor.Calc();
    m_window.Calc();
}

bool CControlDLC::Draw(const Matrix44& view, const Matrix44& projection)
{
    if (m_bOpen == 0) {
        return false;
    }
    // The veil is drawn before the rows, so it dims what lies behind the panel and not the panel.
    SetRenderMode(kRenderModePlain);
    Set2DRenderState(kDimBlendType);
    RectQuad veil;
    veil.fX = veil.fY = veil.fDepth = 0.0f;
    veil.fWidth = UI_SCREEN_WIDTH;
    veil.fHeight = UI_SCREEN_HEIGHT;
    veil.fRed = veil.fGreen = veil.fBlue = 0.0f;
    veil.fAlpha = DLC_DIM_ALPHA;
    DrawRect(&veil, 0.0f);
    SetRenderMode(kRenderModeDefault);

    // Rows of contents that are not installed are drawn darkened.
    static const Vector4 kTint(0.4f, 0.4f, 0.4f, 1.0f);
    const Matrix44 world = m_mWorld;
    for (s32 r = 0; r < m_nModelRows; ++r) {
        CModelInst* pInst = GetModelInst(r, -1);
        if (pInst == nullptr) {
            continue;
        }
        const CKmd* pModel = pInst->GetModel();
        // The tint tables and the shared every-group tables each have their own size, and the
        // model must fit both.
        if (pModel == nullptr || pModel->GetGroupCount() > DLC_TINT_TABLE_SIZE ||
            pModel->GetGroupCount() > UI_EVERY_GROUP) {
            // More groups than the tint tables hold: drawn untinted.
            pInst->DrawWithTextureList(view, projection, world, reinterpret_cast<const s8*>(GetGroupOrder(r)),
                                       GetGroupMask(r), false, true);
        } else {
            // Every group, each with its tint.
            const UiEveryGroupTables& every = EveryGroupTables();
            pInst->DrawWithColors(view, projection, world, every.aiOrder, every.auShown, m_auTintLookup,
                                  reinterpret_cast<const s8*>(m_auTintChoice), kTint, kTint, false, true);
        }
        // A show request is used up by one draw: the flag is cleared as soon as the instance has
        // been made visible.
        if (r < UI_SHOW_FLAGS && m_abShow[r] != 0) {
            pInst->SetVisible(true);
            m_abShow[r] = 0;
        }
    }
    m_cursor.DrawScreen();
    m_window.Draw(view, projection);
    return true;
}
