// The news viewer (see game_news_top.h).
#include "menu/game_news_top.h"

#include <cstdio>
#include <cstring>

#include "data/flag_store.h"
#include "data/game_text.h"
#include "data/ui_assets.h"
#include "graphics/font.h"
#include "graphics/kmd/ckmd_toon.h"
#include "graphics/kmd/ckmo.h"
#include "graphics/kmd/cmatanim.h"
#include "graphics/kmd/cmodelinst.h"
#include "graphics/text_draw.h"
#include "sound/bgm.h"
#include "sound/sys_voice.h"
#include "system/ctask.h"
#include "system/pad_input.h"
#include "ui/ccommonui.h"
#include "ui/mouse_rect.h"

namespace {

// Runs a two-step picker: a grid of characters, then the reports of the chosen one. Load, Bind and
// Open must come in that order, because Open looks up nodes in the models that Bind placed. After
// that, Update reads the input and moves the phase from opening to grid, list and closing, while
// Animate advances the motions and Draw reads the positions Update stored. All of this shares m_s,
// which Open, Init and Release wipe, so the result and the chosen character must be read before
// Release.
constexpr const char* kRow0 = "GAMENEWS_UI_W1";
constexpr const char* kRow1 = "GAMENEWS_UI_W2";
constexpr const char* kKeyPrefix = "NEWS_NAME_";
constexpr s32 kFlagBytes = 32;
constexpr f32 kTextDepth = 0.0f;

constexpr const char* kGameNewsTopGridRects[NEWS_GRID] = {"arccicon_u01", "arccicon_u02", "arccicon_u03", "arccicon_u04",
                                               "arccicon_u05", "arccicon_d01", "arccicon_d02", "arccicon_d03",
                                               "arccicon_d04", "arccicon_d05"};
constexpr const char* kReportRects[NEWS_REPORTS] = {"repotitle_01", "repotitle_02", "repotitle_03"};
constexpr const char* kFontNodes[NEWS_REPORTS] = {"font_00", "font_01", "font_02"};
constexpr const char* kCurNodes[NEWS_REPORTS] = {"j_cur_00", "j_cur_01", "j_cur_02"};
constexpr const char* kNewNodes[NEWS_REPORTS] = {"j_new_00", "j_new_01", "j_new_02"};
// Cell to character id. The ids do not run in cell order: the last cell of the upper row, 4, is
// character 8, and cell 5 is character 4.
constexpr s32 kGridChara[NEWS_GRID] = {0, 1, 2, 3, 8, 4, 5, 6, 7, 9};

NewsTextDrawer s_pfnDrawText = &DrawString;

// Takes a character id, not a grid cell. An id or report out of range reads as an unset flag, so
// the -1 from NewsGridToChara can be passed straight in. pszFormat must consume exactly two ints.
bool ReportFlag(const char* pszFormat, s32 iChara, s32 iReport)
{
    if (iChara < 0 || iChara >= NEWS_GRID || iReport < 0 || iReport >= NEWS_REPORTS) {
        return false;
    }
    char szFlag[kFlagBytes];
    std::snprintf(szFlag, sizeof(szFlag), pszFormat, static_cast<int>(iChara), static_cast<int>(iReport));
    return GetFlag(szFlag);
}

// The % operator keeps the sign of v, so n is added before the second %: v = -1, n = 3 gives -1,
// then 2, then 2. n must be positive.
s32 GameNewsTopWrap(s32 v, s32 n) { return ((v % n) + n) % n; }

}  // namespace

s32 NewsGridToChara(s32 iGrid) { return iGrid >= 0 && iGrid < NEWS_GRID ? kGridChara[iGrid] : -1; }

// Character 8, report 1 tests the flag "Op_adv507_n08_01". The seen flag has the same form without
// the "Op_" prefix.
bool IsNewsUnlocked(s32 iChara, s32 iReport) { return ReportFlag("Op_adv507_n%02d_%02d", iChara, iReport); }

bool IsNewsSeen(s32 iChara, s32 iReport) { return ReportFlag("adv507_n%02d_%02d", iChara, iReport); }

// Null puts DrawString back, so DrawTitles can call the pointer without a test.
void SetNewsTextDrawer(NewsTextDrawer pfnDraw) { s_pfnDrawText = pfnDraw != nullptr ? pfnDraw : &DrawString; }

// The 0 returned for a cell outside the grid is also a valid report index, so callers can't use it
// to detect a bad cell.
s32 CGameNewsTop::GetSelected(s32 iGrid) const { return iGrid >= 0 && iGrid < NEWS_GRID ? m_s.aiSelected[iGrid] : 0; }
s32 CGameNewsTop::GetFirstVisible(s32 iGrid) const { return iGrid >= 0 && iGrid < NEWS_GRID ? m_s.aiFirst[iGrid] : 0; }
s32 CGameNewsTop::GetLastVisible(s32 iGrid) const { return iGrid >= 0 && iGrid < NEWS_GRID ? m_s.aiLast[iGrid] : 0; }

// The memset requires the state to stay plain data. Node indices are then set to -1, since the
// rest of the code takes 0 as a found node, and the cursor matrices to identity so that they are
// usable before any node has been read.
void CGameNewsTop::ClearState()
{
    std::memset(static_cast<void*>(&m_s), 0, sizeof(m_s));
    for (s32 i = 0; i < NEWS_REPORTS; ++i) {
        m_s.aiFontNode[i] = -1;
        m_s.aiCurNode[i] = -1;
        m_s.aiNewNode[i] = -1;
        Mat44Identity(&m_s.amCursor[i]);
    }
}

// The cell index itself goes into the key: cell 4, report 1 gives "NEWS_NAME_04_01", while the
// flags for that cell use character id 8. This must run whenever the shown cell changes, or
// DrawTitles keeps the titles of the previous one.
void CGameNewsTop::MakeKeys(s32 iGrid)
{
    // The keys are cut to their fields, never overrun, for any index.
    for (s32 i = 0; i < NEWS_REPORTS; ++i) {
        std::snprintf(m_s.aszKey[i], NEWS_KEY_BYTES, "%s%02d_%02d", kKeyPrefix, static_cast<int>(iGrid),
                      static_cast<int>(i));
    }
}

// Null covers both a row that does not exist and one whose model was not bound. Callers skip their
// work in that case, so a partly loaded bundle still runs.
CModelInst* CGameNewsTop::RowInst(s32 iRow)
{
    if (iRow < 0 || iRow >= m_Layout.GetRowCount()) {
        return nullptr;
    }
    CModelInst* pInst = m_Layout.GetCast().GetModelInst(iRow, -1);
    return pInst != nullptr && pInst->IsBound() ? pInst : nullptr;
}

// ---- life cycle

void CGameNewsTop::Init()
{
    ClearState();
    m_Layout.Reset();
    m_NewIcon.Reset();
    m_Cursor.Reset();
    m_s.iPhase = NEWS_PHASE_IDLE;
}

void CGameNewsTop::Load() { GetGameNewsUiAsset().Request(GetLoaderTask()); }

void CGameNewsTop::Bind()
{
    GetGameNewsUiAsset().Bind();
    m_Layout.CreateModelRows(2);
    // Bundle items 0..2 go to the rows that exist; a missing model or
    // texture leaves its row empty.
    for (s32 i = 0; i < 3; ++i) {
        CKmd_Toon* pModel = AsModel(GetGameNewsUiAsset().GetModel(i, nullptr));
        CTexture* pTextures = AsTexture(GetGameNewsUiAsset().GetTexture(i, nullptr));
        if (pModel != nullptr && pTextures != nullptr && i < m_Layout.GetRowCount()) {
            m_Layout.SetModel(pModel, pTextures, i);
        }
    }
    // The icon and cursor come from the common pack, not from the news bundle. If that pack isn't
    // loaded at this point, they stay unbuilt.
    const CatAssetInfo* pCommon = GetCommonUiPack();
    if (pCommon != nullptr && CatIsLoaded(pCommon)) {
        m_NewIcon.BuildCommon();
        m_Cursor.Build(pCommon, "CUR_WIDTH");
    }
}

void CGameNewsTop::Release()
{
    // The widgets let go of the bundle's models before its pool is freed.
    m_Layout.Release();
    m_NewIcon.Release();
    m_Cursor.Release();
    GetGameNewsUiAsset().Release();
    ClearState();
}

void CGameNewsTop::Open()
{
    ClearState();
    m_s.bActive = 1;
    MakeKeys(0);
    // Nodes are found once by name and kept as indices. A lookup that isn't made leaves -1, which
    // the later reads test for.
    if (CModelInst* pInst = RowInst(1)) {
        for (s32 i = 0; i < NEWS_REPORTS; ++i) {
            m_s.aiFontNode[i] = pInst->FindNode(kFontNodes[i]);
            m_s.aiCurNode[i] = pInst->FindNode(kCurNodes[i]);
            m_s.aiNewNode[i] = pInst->FindNode(kNewNodes[i]);
        }
    }
    for (s32 g = 0; g < NEWS_GRID; ++g) {
        m_s.aiSelected[g] = 0;
        m_s.aiFirst[g] = 0;
        m_s.aiLast[g] = NEWS_REPORTS - 1;
    }
    PlayOpen();
    PlaySeWndOpen(nullptr, 0);
    PlayMenuVoice();
    m_s.iResult = NEWS_EXIT_NONE;
}

// ---- layout animations

void CGameNewsTop::PlayRow(s32 iRow, s32 iMotion, bool bLoop, s32 iClip)
{
    if (RowInst(iRow) == nullptr) {
        return;
    }
    const char* pszSet = iRow == 0 ? kRow0 : kRow1;
    if (CKmo* pMotion = AsMotion(GetGameNewsUiAsset().GetMotion(iMotion, pszSet))) {
        m_Layout.SetMotion(iRow, pMotion, bLoop, 0.0f, -1.0f, 1.0f);
    }
    if (iClip >= 0) {
        if (const void* pAnim = GetGameNewsUiAsset().GetData(iClip, pszSet)) {
            m_Layout.SetMatAnim(iRow, static_cast<const MatAnimRecord*>(pAnim), 0.0f, -1.0f, 1.0f);
        }
    }
}

// A row without a model counts as finished; otherwise the opening and closing phases would wait
// for it forever. For a real row both the motion and the material animation must have ended.
bool CGameNewsTop::IsRowEnd(s32 iRow)
{
    CModelInst* pInst = RowInst(iRow);
    return pInst == nullptr || (m_Layout.GetCast().IsMotionEnd(iRow) && pInst->IsMatAnimEnd());
}

void CGameNewsTop::PlayOpen()
{
    PlayRow(0, 0, false, 0);
    PlayRow(1, 0, false, 0);
    m_NewIcon.Open();
    m_NewIcon.PlayAppear();
    m_s.iPhase = NEWS_PHASE_OPENING;
}

// Entered once, when the opening ends. Row 0 motions are laid out by cell: 0 opens, 1..10 loop for
// cells 0..9, 11..20 lead into the list, and 21 closes. Cell 4 therefore loops motion 5 here and
// plays 15 in OpenList.
void CGameNewsTop::ShowChara(s32 iGrid)
{
    PlayRow(0, iGrid + 1, true, -1);
    PlayRow(1, 1, true, 1);
    MakeKeys(iGrid);
    m_s.iPhase = NEWS_PHASE_CHARA;
}

// Restarts only row 0, as row 1 is still in the loop that ShowChara began. It also serves as the
// way back from the list, which is why it sets the phase.
void CGameNewsTop::ChangeChara(s32 iGrid)
{
    PlayRow(0, iGrid + 1, true, -1);
    MakeKeys(iGrid);
    m_s.iPhase = NEWS_PHASE_CHARA;
}

void CGameNewsTop::OpenList(s32 iGrid)
{
    PlayRow(0, iGrid + 11, false, -1);
    MakeKeys(iGrid);
    m_Cursor.PlayAppear();
    m_s.iPhase = NEWS_PHASE_LIST;
}

// Only starts the closing motions. The caller sets iResult, so the result can be read while the
// panel is still animating; Update clears bActive when both rows have ended.
void CGameNewsTop::PlayClose()
{
    PlayRow(0, 21, false, 1);
    PlayRow(1, 2, false, 2);
    m_NewIcon.PlayVanish();
    m_s.iPhase = NEWS_PHASE_CLOSING;
}

// ---- per frame

void CGameNewsTop::Update()
{
    if (m_s.bActive == 0) {
        return;
    }
    switch (m_s.iPhase) {
    case NEWS_PHASE_OPENING:
        // The cursor places are copied on each opening frame and no longer after it. The last
        // copy, taken before ShowChara changes the motion, is where the cursor sits for the rest
        // of the session.
        if (CModelInst* pInst = RowInst(1)) {
            for (s32 i = 0; i < NEWS_REPORTS; ++i) {
                if (const Matrix44* p = m_s.aiCurNode[i] >= 0 ? pInst->GetWorldMatrix(m_s.aiCurNode[i]) : nullptr) {
                    m_s.amCursor[i] = *p;
                }
            }
        }
        if (IsRowEnd(0) && IsRowEnd(1)) {
            ShowChara(Grid());
        }
        break;
    case NEWS_PHASE_CHARA:
        UpdateChara();
        break;
    case NEWS_PHASE_LIST:
        UpdateList();
        break;
    case NEWS_PHASE_CLOSING:
        if (IsRowEnd(0) && IsRowEnd(1)) {
            m_s.iPhase = NEWS_PHASE_IDLE;
            m_s.bActive = 0;
        }
        break;
    default:
        break;
    }
    RefreshNodes();
    m_Layout.Calc();
    m_NewIcon.Calc();
    m_Cursor.Calc();
}

void CGameNewsTop::UpdateChara()
{
    const u32 uTrigger = GetPadTrigger();
    const u32 uRepeat = GetPadRepeat();
    // Cancel is tested before decide, so it wins when both are pressed in one frame. Both use the
    // trigger, while movement uses the repeat and so continues with a held direction.
    if ((uTrigger & PAD_CANCEL) != 0) {
        PlayClose();
        PlaySeCancel(nullptr, 0);
        m_s.iResult = NEWS_EXIT_BACK;
        return;
    }
    if ((uTrigger & PAD_DECIDE) != 0) {
        PlaySeDecide(nullptr, 0);
        PlayCharaVoiceLine4(NewsGridToChara(Grid()), false);
        OpenList(Grid());
        return;
    }
    const s32 iBefore = Grid();
    const s32 iHover = GetMouseRectTable().HitHover(NEWS_RECT_SECTION, kGameNewsTopGridRects, NEWS_GRID, nullptr);
    // A pointer over a cell blocks the pad directions, even when that cell is already the current
    // one.
    if (iHover >= 0) {
        if (iHover != iBefore) {
            m_s.iRow = iHover / NEWS_COLUMNS;
            m_s.iColumn = iHover % NEWS_COLUMNS;
            PlaySeCursor(nullptr, 0);
        }
    } else if ((uRepeat & PAD_UP) != 0) {
        --m_s.iRow;
        PlaySeCursor(nullptr, 0);
    } else if ((uRepeat & PAD_DOWN) != 0) {
        ++m_s.iRow;
        PlaySeCursor(nullptr, 0);
    } else if ((uRepeat & PAD_RIGHT) != 0) {
        ++m_s.iColumn;
        PlaySeCursor(nullptr, 0);
    } else if ((uRepeat & PAD_LEFT) != 0) {
        --m_s.iColumn;
        PlaySeCursor(nullptr, 0);
    }
    // The steps above may leave the row or column one outside the grid. Wrapping here brings them
    // back, so right from the last column lands on the first of the same row.
    m_s.iRow = GameNewsTopWrap(m_s.iRow, NEWS_ROWS);
    m_s.iColumn = GameNewsTopWrap(m_s.iColumn, NEWS_COLUMNS);
    m_s.iGrid = m_s.iRow * NEWS_COLUMNS + m_s.iColumn;
    // Acting only on a real change keeps the looping motion from restarting every frame.
    if (m_s.iGrid != iBefore) {
        ChangeChara(m_s.iGrid);
    }
}

// Each cell keeps its own selection and visible window until the state is cleared. Going past
// either end wraps and resets the window to the full list: 0 with delta -1 becomes 2, window 0..2.
// Otherwise the window slides just far enough to contain the selection, keeping its width.
void CGameNewsTop::MoveSelection(s32 iDelta)
{
    const s32 g = Grid();
    s32 iSel = m_s.aiSelected[g] + iDelta;
    if (iSel < 0 || iSel >= NEWS_REPORTS) {
        iSel = GameNewsTopWrap(iSel, NEWS_REPORTS);
        m_s.aiFirst[g] = 0;
        m_s.aiLast[g] = NEWS_REPORTS - 1;
    }
    m_s.aiSelected[g] = iSel;
    if (iSel < m_s.aiFirst[g]) {
        m_s.aiFirst[g] = iSel;
        m_s.aiLast[g] = iSel + NEWS_REPORTS - 1;
    } else if (iSel > m_s.aiLast[g]) {
        m_s.aiLast[g] = iSel;
        m_s.aiFirst[g] = iSel - (NEWS_REPORTS - 1);
    }
}

void CGameNewsTop::UpdateList()
{
    const s32 g = Grid();
    // Stored as a character id on every list frame, so it is already set when a report is decided
    // and iResult becomes NEWS_EXIT_CHOSEN.
    m_s.iChosenChara = NewsGridToChara(g);
    const u32 uTrigger = GetPadTrigger();
    const u32 uRepeat = GetPadRepeat();
    if ((uTrigger & PAD_CANCEL) != 0) {
        // Cancel goes back to the grid and leaves iResult alone; only cancelling in the grid ends
        // the viewer.
        ChangeChara(g);
        m_Cursor.PlayVanish();
        PlaySeCancel(nullptr, 0);
        return;
    }
    if ((uTrigger & PAD_DECIDE) != 0) {
        // A locked report can be selected but not chosen: it gives the cancel sound and the list
        // stays open.
        if (IsNewsUnlocked(m_s.iChosenChara, m_s.aiSelected[g])) {
            PlayClose();
            m_s.iResult = NEWS_EXIT_CHOSEN;
            m_Cursor.PlayVanish();
            PlaySeDecide(nullptr, 0);
        } else {
            PlaySeCancel(nullptr, 0);
        }
        return;
    }
    const s32 iHover = GetMouseRectTable().HitHover(NEWS_RECT_SECTION, kReportRects, NEWS_REPORTS, nullptr);
    if (iHover >= 0) {
        if (iHover != m_s.aiSelected[g]) {
            // Passed as a difference so that the mouse uses the same window handling as the pad:
            // from report 0 to 2 the delta is 2.
            MoveSelection(iHover - m_s.aiSelected[g]);
            PlaySeCursor(nullptr, 0);
        }
    } else if ((uRepeat & PAD_UP) != 0) {
        MoveSelection(-1);
        PlaySeCursor(nullptr, 0);
    } else if ((uRepeat & PAD_DOWN) != 0) {
        MoveSelection(1);
        PlaySeCursor(nullptr, 0);
    }
}

// Runs on every active frame so that titles follow the moving nodes of row 1. A node that was not
// found keeps its last stored position.
void CGameNewsTop::RefreshNodes()
{
    CModelInst* pInst = RowInst(1);
    if (pInst == nullptr) {
        return;
    }
    for (s32 i = 0; i < NEWS_REPORTS; ++i) {
        if (const Matrix44* p = m_s.aiFontNode[i] >= 0 ? pInst->GetWorldMatrix(m_s.aiFontNode[i]) : nullptr) {
            Mat44GetTranslation(&m_s.avTitlePos[i], *p);
        }
        if (const Matrix44* p = m_s.aiNewNode[i] >= 0 ? pInst->GetWorldMatrix(m_s.aiNewNode[i]) : nullptr) {
            Mat44GetTranslation(&m_s.avNewPos[i], *p);
        }
    }
}

void CGameNewsTop::Animate(f32 fDt)
{
    if (m_s.bActive == 0) {
        return;
    }
    m_Layout.UpdateAll(fDt);
    // The two widgets advance by a fixed step per call, whatever fDt is; only the layout follows
    // it.
    m_NewIcon.Update(1.0f);
    m_Cursor.Update(1.0f);
}

// ---- drawing

void CGameNewsTop::Draw()
{
    if (m_s.bActive == 0) {
        return;
    }
    m_Layout.DrawRow(0);
    m_Layout.DrawRow(1);
    if (m_s.iPhase == NEWS_PHASE_CHARA || m_s.iPhase == NEWS_PHASE_LIST) {
        DrawTitles();
    }
    const s32 iSel = m_s.aiSelected[Grid()];
    // Guards the index into amCursor.
    if (iSel >= 0 && iSel < NEWS_REPORTS) {
        m_Cursor.SetWorldMatrix(m_s.amCursor[iSel]);
        m_Cursor.Draw(m_Layout.GetViewMatrix(), m_Layout.GetProjMatrix());
    }
}

void CGameNewsTop::DrawTitles()
{
    const s32 g = Grid();
    const s32 iChara = NewsGridToChara(g);
    SetFont(0);
    CModelInst* pInst = RowInst(1);
    for (s32 i = 0; i < NEWS_REPORTS; ++i) {
        Vector4 vScreen;
        m_Layout.ProjectToScreen(m_s.avTitlePos[i], &vScreen);
        if (IsNewsUnlocked(iChara, i)) {
            const s32 k = i + m_s.aiFirst[g];
            const char* pszTitle = k >= 0 && k < NEWS_REPORTS ? GetNewsText(m_s.aszKey[k]) : nullptr;
            if (pszTitle == nullptr) {
                continue;  // no such text: nothing drawn
            }
            const size_t uLength = std::strlen(pszTitle);
            f32 fScaleX = NEWS_TEXT_SCALE;
            // Long titles are narrowed, not cut: at twice the fitting length the horizontal scale
            // is halved, while the height stays. The length is in bytes, so multibyte characters
            // count more than once.
            if (uLength > static_cast<size_t>(NEWS_TITLE_FIT_BYTES)) {
                fScaleX = NEWS_TEXT_SCALE * static_cast<f32>(NEWS_TITLE_FIT_BYTES) / static_cast<f32>(uLength);
            }
            s_pfnDrawText(pszTitle, vScreen.x, vScreen.y, 1.0f, 1.0f, 1.0f, 1.0f, fScaleX, NEWS_TEXT_SCALE,
                          NEWS_TEXT_FLAGS, kTextDepth, 0.0f, 0.0f);
        } else if (const char* pszHidden = GetHelpText("NEWS_HATENA", 0)) {
            // A locked report shows this one shared text in place of its title, at the normal
            // scale.
            s_pfnDrawText(pszHidden, vScreen.x, vScreen.y, 1.0f, 1.0f, 1.0f, 1.0f, NEWS_TEXT_SCALE, NEWS_TEXT_SCALE,
                          NEWS_TEXT_FLAGS, kTextDepth, 0.0f, 0.0f);
        }
    }
    // One icon object serves all reports: it is moved and drawn again for each one that is
    // unlocked and not yet seen.
    for (s32 i = 0; i < NEWS_REPORTS; ++i) {
        if (!IsNewsUnlocked(iChara, i) || IsNewsSeen(iChara, i)) {
            continue;
        }
        const Matrix44* p = pInst != nullptr && m_s.aiNewNode[i] >= 0 ? pInst->GetWorldMatrix(m_s.aiNewNode[i]) : nullptr;
        if (p != nullptr) {
            m_NewIcon.SetWorldMatrix(*p);
            m_NewIcon.Draw(m_Layout.GetViewMatrix(), m_Layout.GetProjMatrix());
        }
    }
}

CGameNewsTop& GetGameNewsTop()
{
    // Built on the first call and shared by all callers; Init still has to prepare its state.
    static CGameNewsTop s_news;
    return s_news;
}
