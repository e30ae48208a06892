// The shared widgets: heading, help bar, save/load list, cursors, pointing
// finger, scroll bar and sound icon.
#include "ui/common_widgets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "graphics/font.h"
#include "graphics/kmd/cmodelinst.h"
#include "graphics/text_draw.h"
#include "system/ccatasset.h"
#include "ui/ccommonui.h"

namespace {

// Builds the shared widgets from elements of a UI package, poses them and draws the help bar's
// texts. A Build runs the base class first and then fills the state table or looks up nodes, since
// node lookups need the model. The setters of the help bar and scroll bar store values without
// touching the model; AdjustPose later applies them to its local matrices. The help bar's Draw
// also reads its text nodes and fits both lines to the screen.
f32 Length3(const Vector4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

constexpr const char* kTitleMaterial = "KLD7_cui_title_00";

}  // namespace

void CStandardUi::Build(const CatAssetInfo* pPack, const char* pszName)
{
    CMenuBaseUi::Build(pPack, pszName);
    FillStandardStates(m_aState, pPack, pszName);
}

// ---- heading

void CMenuTitleUi::Reset()
{
    CMenuBaseUi::Reset();
    m_pSwap = nullptr;
}

// The swap set is found under the element name plus a suffix, so TITLE gives TITLE_SWAP. A null
// argument or a name over 58 characters skips the lookup and leaves m_pSwap as it was, which is
// null after Reset.
void CMenuTitleUi::Build(const CatAssetInfo* pPack, const char* pszName)
{
    SetMemArea(0);
    CStandardUi::Build(pPack, pszName);
    char szSwap[64];
    if (pPack != nullptr && pszName != nullptr &&
        std::snprintf(szSwap, sizeof(szSwap), "%s_SWAP", pszName) < static_cast<int>(sizeof(szSwap))) {
        m_pSwap = CatFindTexture(pPack, szSwap, 0);
    }
}

void CMenuTitleUi::BuildCommon() { Build(GetCommonUiPack(), "TITLE"); }

bool CMenuTitleUi::Open(s32 n)
{
    if (CModelInst* pInst = GetModelInst(0, -1)) {
        pInst->SetMaterialTexture(kTitleMaterial, 0, m_pSwap, n);
    }
    return Open();
}

// ---- help bar

void CHelpWinUi::Reset()
{
    CMenuBaseUi::Reset();
    for (Line& line : m_aLine) {
        line = Line();
    }
}

// Restores both bars and drops both texts but keeps the node indexes and maximum widths, so no new
// Build is needed. Reset also sets the node indexes back to -1.
void CHelpWinUi::ClearState()
{
    CMenuBaseUi::ClearState();
    for (Line& line : m_aLine) {
        line.fBarScale = 1.0f;
        line.pszText = nullptr;
    }
}

void CHelpWinUi::Build(const CatAssetInfo* pPack, const char* pszName)
{
    SetMemArea(0);
    CStandardUi::Build(pPack, pszName);
    m_aLine[0].iBarNode = FindNodeIndex(0, "j_help_win_up");
    m_aLine[1].iBarNode = FindNodeIndex(0, "j_help_win_down");
    m_aLine[0].iTextNode = FindNodeIndex(0, "font_00");
    m_aLine[1].iTextNode = FindNodeIndex(0, "font_01");
}

void CHelpWinUi::BuildCommon() { Build(GetCommonUiPack(), "HELP_WIN"); }

// Stores the pointer, not a copy, so the string must stay alive while Draw may use it. Null means
// no text.
void CHelpWinUi::SetLine1(const char* pszText, f32 fMaxWidth)
{
    m_aLine[0].pszText = pszText;
    m_aLine[0].fMaxWidth = fMaxWidth;
}

void CHelpWinUi::SetLine2(const char* pszText, f32 fMaxWidth)
{
    m_aLine[1].pszText = pszText;
    m_aLine[1].fMaxWidth = fMaxWidth;
}

// Takes the line's own margin twice from the screen width. On a screen 1000 wide, a left-aligned
// line at 80 gets 1000 - 160 = 840, and a right-aligned one ending at 920 gets 920 - 80 = 840. A
// smaller fMaxWidth wins, and a negative result becomes 0.
f32 HelpLineFitWidth(f32 fScreenX, bool bRightAligned, f32 fMaxWidth)
{
    const f32 fRoom = bRightAligned ? fScreenX - (UI_SCREEN_WIDTH - fScreenX) : UI_SCREEN_WIDTH - 2.0f * fScreenX;
    return std::max(0.0f, std::min(fMaxWidth, fRoom));
}

bool CHelpWinUi::Open(const char* pszText1, const char* pszText2, f32 fWidth1, f32 fWidth2)
{
    SetLine1(pszText1, fWidth1);
    SetLine2(pszText2, fWidth2);
    return Open();
}

void CHelpWinUi::AdjustPose(s32 iValue)
{
    (void)iValue;
    CModelInst* pInst = GetModelInst(0, -1);
    if (pInst == nullptr) {
        return;
    }
    for (const Line& line : m_aLine) {
        const Matrix44* pLocal = line.fBarScale < 1.0f ? pInst->GetLocalMatrix(line.iBarNode) : nullptr;
        if (pLocal == nullptr) {
            continue;
        }
        Matrix44 scale;
        Matrix44 m;
        Mat44ScalingUniform(&scale, line.fBarScale);
        Mat44Multiply(&m, scale, *pLocal);
        pInst->SetLocalMatrix(line.iBarNode, m);
    }
}

bool CHelpWinUi::Draw(const Matrix44& view, const Matrix44& projection)
{
    if (!CMenuBaseUi::Draw(view, projection)) {
        return false;
    }
    const CModelInst* pInst = GetModelInst(0, -1);
    // Anchors are refreshed before the looping test, so GetLine reports current positions even
    // while no text is drawn. A node without a matrix leaves the last values in place.
    for (Line& line : m_aLine) {
        const Matrix44* pNode = pInst != nullptr ? pInst->GetWorldMatrix(line.iTextNode) : nullptr;
        if (pNode != nullptr) {
            line.vTextPos = pNode->row[3];
            line.vTextScale = Vector4(Length3(pNode->row[0]), Length3(pNode->row[1]), Length3(pNode->row[2]), 1.0f);
        }
    }
    // No text while the bar animates in or out.
    if (!IsLooping()) {
        return true;
    }
    SetFont(0);
    for (s32 i = 0; i < 2; ++i) {
        const Line& line = m_aLine[i];
        if (line.pszText == nullptr || line.iTextNode < 0) {
            continue;
        }
        Vector4 screen;
        ProjectToScreen(&screen, line.vTextPos, view, projection);
        const f32 fWidth = MeasureStringWidth(line.pszText, line.vTextScale.x);
        const f32 fFit = HelpLineFitWidth(screen.x, i == 0, line.fMaxWidth);
        // Squeezes only the horizontal scale, so letters get narrower but keep their height. A
        // text 600 wide with room for 450 gets 450 / 600 = 0.75; one that fits keeps 1.
        const f32 fRatio = fWidth > fFit && fWidth > 0.0f ? fFit / fWidth : 1.0f;
        const s32 iFlags = (i == 0 ? TEXT_ALIGN_RIGHT : 0) | TEXT_VALIGN_CENTER;
        DrawString(line.pszText, screen.x, screen.y, 1.0f, 1.0f, 1.0f, 1.0f, line.vTextScale.x * fRatio,
                   line.vTextScale.y, iFlags, 0.0f, 0.0f, 0.0f);
    }
    return true;
}

// ---- save/load list

void CSaveLoad::BuildCommon() { Build(GetCommonUiPack(), "SAVELOAD"); }

void CNewIconUi::BuildCommon() { Build(GetCommonUiPack(), "NEW"); }

Vector4 CSaveLoad::GetScrollAnchor() const
{
    Vector4 v;
    GetNodePos(FindNodeIndex(0, "j_scroll"), &v);
    return v;
}

void CSaveLoad::SetRowHighlight(s32 r, bool bOn)
{
    if (r < 0 || r >= UI_SAVELOAD_ROWS) {
        r = 0;
    }
    char szNode[16];
    std::snprintf(szNode, sizeof(szNode), "j_select_%02d", r);
    CModelInst* pInst = GetModelInst(0, -1);
    const s32 iNode = FindNodeIndex(0, szNode);
    const Matrix44* pWorld = pInst != nullptr ? pInst->GetWorldMatrix(iNode) : nullptr;
    if (pWorld == nullptr) {
        return;
    }
    // Only the three diagonal terms of the copy change, so the highlight keeps the node's position
    // whether shown at 1 or collapsed at 0.
    Matrix44 m = *pWorld;
    const f32 f = bOn ? 1.0f : 0.0f;
    m.row[0].x = f;
    m.row[1].y = f;
    m.row[2].z = f;
    pInst->SetSkinMatrix(iNode, m);
}

// ---- cursors and pointing finger

void CCursorUi::Build(const CatAssetInfo* pPack, const char* pszName)
{
    if (pPack == nullptr || pszName == nullptr) {
        return;
    }
    CMenuBaseUi::Build(pPack, pszName);
    struct Row {
        bool bLoop;
        s32 iNext;
    };
    // Each row holds the loop flag and the state that follows, -1 for none. Two sets of five share
    // one pattern: 0 and 4 lead to loop 1, 5 and 9 to loop 6.
    static constexpr Row kRows[UI_CURSOR_STATES] = {{false, 1}, {true, -1}, {false, -1}, {true, -1}, {false, 1},
                                                    {false, 6}, {true, -1}, {false, -1}, {true, -1}, {false, 6}};
    for (s32 n = 0; n < UI_CURSOR_STATES; ++n) {
        FillUiState(&m_aState[n], pPack, pszName, n, kRows[n].bLoop, kRows[n].iNext);
    }
}

void CYubiIconUi::Build(const CatAssetInfo* pPack, const char* pszName)
{
    CMenuBaseUi::Build(pPack, pszName);
    struct Row {
        bool bLoop;
        s32 iNext;
    };
    static constexpr Row kRows[UI_YUBI_STATES] = {{false, 2}, {false, 3}, {true, -1},
                                                  {true, -1}, {false, -1}, {false, -1}};
    for (s32 n = 0; n < UI_YUBI_STATES; ++n) {
        FillUiState(&m_aState[n], pPack, pszName, n, kRows[n].bLoop, kRows[n].iNext, false);
    }
}

// ---- scroll bar

void CSlideBUi::Reset()
{
    CMenuBaseUi::Reset();
    m_fRatio = 1.0f;
    m_fStep = 0.0f;
    m_iFirst = 0;
    m_fLength = DEFAULT_LENGTH;
}

void CSlideBUi::Build(const CatAssetInfo* pPack, const char* pszName)
{
    CStandardUi::Build(pPack, pszName);
    // Keep these names in the order of the node enum, because AdjustPose fills its heights by the
    // same indexes.
    static constexpr const char* kNodes[NODE_COUNT] = {"j_main_up", "j_main_down", "j_bar_up", "j_bar_down", "j_bar"};
    for (s32 k = 0; k < NODE_COUNT; ++k) {
        m_aiNode[k] = FindNodeIndex(0, kNodes[k]);
    }
}

void CSlideBUi::BuildScroll(const CatAssetInfo* pPack) { Build(pPack, "SCROLL"); }

void CSlideBUi::BuildCommon() { BuildScroll(GetCommonUiPack()); }

// Turns row counts into the thumb's share of the track and its travel per row. 100 rows with 10
// visible give a ratio of 0.1 and a step of 0.9 / 90 = 0.01, so position 90 moves the thumb by the
// remaining 0.9.
void CSlideBUi::SetRange(s32 n, s32 m)
{
    // No rows at all show a full thumb.
    f32 fRatio = n > 0 ? f32(m) / f32(n) : 1.0f;
    // The minimum must apply before the step is worked out. 200 rows with 5 visible give 0.025,
    // raised to 0.06, and a step of 0.94 / 195, so the larger thumb still stops at the track's
    // end.
    if (fRatio < MIN_RATIO) {
        fRatio = MIN_RATIO;
    }
    m_fRatio = fRatio;
    m_fStep = n - m > 0 ? (1.0f - fRatio) / f32(n - m) : 0.0f;
    if (m_fRatio > 1.0f) {
        m_fRatio = 1.0f;
    }
}

void CSlideBUi::AdjustPose(s32 iValue)
{
    (void)iValue;
    CModelInst* pInst = GetModelInst(0, -1);
    if (pInst == nullptr) {
        return;
    }
    const f32 L = m_fLength;
    const f32 fHalf = L * 0.5f;
    const f32 fUp = fHalf - 145.0f;
    const f32 fDown = -fHalf + 149.0f;
    // Half of what the thumb lacks to fill the track. Length 294 and ratio 0.5 give 147 - 73.5 =
    // 73.5; at ratio 1 it is 0 and the thumb ends match the track's heights.
    const f32 fThumb = fHalf - L * m_fRatio * 0.5f;
    // In the last entry 145 + fUp is half the length again. At length 294, 20 rows with 10 visible
    // put the thumb at 73.5 for row 0 and, with a step of 0.05, at 73.5 - 147 = -73.5 for row 10.
    const f32 afY[NODE_COUNT] = {fUp, fDown, fUp - fThumb, fThumb + fDown,
                                 145.0f + fUp - L * m_fRatio * 0.5f - L * m_fStep * f32(m_iFirst)};
    for (s32 k = 0; k < NODE_COUNT; ++k) {
        const Matrix44* pLocal = pInst->GetLocalMatrix(m_aiNode[k]);
        if (pLocal == nullptr) {
            continue;
        }
        Matrix44 m = *pLocal;
        m.row[3].y = afY[k];
        pInst->SetLocalMatrix(m_aiNode[k], m);
    }
}

// ---- sound icon

bool CSoundIconUi::DrawWithFixedGroups(const Matrix44& view, const Matrix44& projection)
{
    // Groups 0..4 select entries 0..4 of the mask; only 0..3 are drawn. The
    // tables cover every group and selector a model can have.
    static const auto kTables = [] {
        struct Tables {
            u8 auOrder[256];
            u8 auMask[128];
        } t{};
        for (s32 g = 0; g < 256; ++g) {
            t.auOrder[g] = g < 5 ? u8(g) : u8(0xFF);  // 0xFF: selector -1, never drawn
        }
        // Entry 4 stays 0 from the t{} initialiser, which keeps group 4 from being drawn. The
        // tables are built on the first call and reused afterwards.
        for (s32 k = 0; k < 4; ++k) {
            t.auMask[k] = 1;
        }
        return t;
    }();
    return DrawWithGroupTables(view, projection, kTables.auOrder, kTables.auMask);
}

bool CSoundIconUi::DrawScreen()
{
    Matrix44 view;
    Matrix44 projection;
    GetCommonUi().GetViewMatrix(&view);
    GetCommonUi().GetProjMatrix(&projection);
    return DrawWithFixedGroups(view, projection);
}
