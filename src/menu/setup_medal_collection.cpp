// The medal collection (see setup_medal_collection.h).
#include "menu/setup_medal_collection.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "data/game_text.h"
#include "data/medal_book.h"
#include "data/sys_autosave.h"
#include "data/ui_assets.h"
#include "graphics/font.h"
#include "graphics/kmd/ckmd_toon.h"
#include "graphics/kmd/ckmo.h"
#include "graphics/kmd/cmatanim.h"
#include "graphics/kmd/cmodelinst.h"
#include "menu/setup_menu_top.h"
#include "menu/tower_class_select.h"
#include "sound/bgm.h"
#include "sound/sys_voice.h"
#include "system/ccatasset.h"
#include "system/mouse_input.h"
#include "system/pad_input.h"
#include "ui/ccommonui.h"
#include "ui/cmenubaseui.h"
#include "ui/mouse_rect.h"
#include "ui/tutorial.h"

namespace {

// Shows the medals as a scrolling grid, two rows at a time, with the name and help text of the
// selected one, and opens a rewards screen for a medal the player owns. Open copies names, texts
// and counts into the state block, and the grid works from these copies. HandleInput changes row
// and column, RefreshGrid turns them into a valid window and selection, and CellLooks gives the
// cells matching clips and pictures. While the rewards screen is up, Update and Animate hand over
// to it and the grid stands still. Bind has to come before Open, which searches the bound models
// for joints.
constexpr u32 kSetupMedalCollectionPagePrev = 0x40;
constexpr u32 kSetupMedalCollectionPageNext = 0x80;
constexpr u32 kSetupMedalCollectionTutorialKey = 0x1;
constexpr f32 kSetupMedalCollectionHelpWidth1 = 760.0f;
constexpr f32 kSetupMedalCollectionHelpWidth2 = 940.0f;
constexpr s32 kNameWindow = 19;  // "SETUP_MEDAL_WIN"
constexpr s32 kNameCell = 20;    // "SETUP_MEDAL"
// These text settings are shared by the medal name and the counts under the cells, so both are
// drawn alike.
constexpr s32 kSetupMedalCollectionTextFlags = static_cast<s32>(0x8000000a);
constexpr f32 kSetupMedalCollectionTextDepth = 0.0f;
constexpr f32 kSetupMedalCollectionTextSpacing = -64.0f;
constexpr f32 kBarThird = 0.6666667f;
constexpr const char* kCellRects[MEDAL_GRID_CELLS] = {"medallist_u01", "medallist_u02", "medallist_u03",
                                                      "medallist_u04", "medallist_u05", "medallist_d01",
                                                      "medallist_d02", "medallist_d03", "medallist_d04",
                                                      "medallist_d05"};
constexpr const char* kBarRect[1] = {"medallist_bar"};
// Cell i of the window takes joint i here and rectangle i of kCellRects, so both lists have to run
// in the same order, upper row first.
constexpr const char* kCellJoints[MEDAL_GRID_CELLS] = {"j_med_ido_00", "j_med_ido_01", "j_med_ido_02",
                                                       "j_med_ido_03", "j_med_ido_04", "j_med_ido_05",
                                                       "j_med_ido_06", "j_med_ido_07", "j_med_ido_08",
                                                       "j_med_ido_09"};

const char* OrEmpty(const char* psz) { return psz != nullptr ? psz : ""; }

}  // namespace

void CSetupMenuMedalCollection::ClearBlock()
{
    // Clears the stage party too, so SetStageParty has to follow Init. The loop and lines below
    // then set what must not start at zero: -1 for a missing node, the identity for matrices and 1
    // for text scales.
    m_s = State{};
    for (s32 i = 0; i < MEDAL_GRID_CELLS; ++i) {
        m_s.aiCellNode[i] = -1;
        Mat44Identity(&m_s.amCell[i]);
    }
    m_s.iFontNode0 = -1;
    m_s.iScrollNode = -1;
    m_s.iFontNode1 = -1;
    Mat44Identity(&m_s.mFont0);
    Mat44Identity(&m_s.mScroll);
    Mat44Identity(&m_s.mFont1);
    m_s.vScale0 = Vector4{1.0f, 1.0f, 1.0f, 0.0f};
    m_s.vScale1 = m_s.vScale0;
}

void CSetupMenuMedalCollection::Init()
{
    ClearBlock();
    m_iResult = 0;
    m_Layout.Reset();
    // The rewards screen follows this menu's life: Init, Load, Bind, SetStageParty and Release are
    // all passed on to it from here.
    GetSetupMedalRewards().Init();
    m_Bar.Reset();
    m_Yubi.Reset();
}

void CSetupMenuMedalCollection::Release()
{
    m_Layout.Release();
    m_Bar.Release();
    m_Yubi.Release();
    GetSetupMedalRewards().Release();
    ClearBlock();
}

void CSetupMenuMedalCollection::Load() { GetSetupMedalRewards().Load(); }

void CSetupMenuMedalCollection::Bind()
{
    m_Layout.CreateModelRows(1 + MEDAL_GRID_CELLS);
    // Row 0 is the window and rows 1 to MEDAL_GRID_CELLS are the cells, which is why cell i is
    // addressed as row 1 + i.
    for (s32 r = 0; r <= MEDAL_GRID_CELLS; ++r) {
        const char* pszName = GetSetupLayoutName(r == 0 ? kNameWindow : kNameCell);
        m_Layout.SetModel(AsModel(GetSetupUiAsset().GetModel(0, pszName)),
                          AsTexture(GetSetupUiAsset().GetTexture(0, pszName)), r);
    }
    if (const CatAssetInfo* pCommon = GetLoadedCommonUiPack()) {
        m_Bar.Build(pCommon, "SCROLL");
        m_Yubi.Build(pCommon, "YUBI");
    }
    GetSetupMedalRewards().Bind();
}

void CSetupMenuMedalCollection::SetStageParty(u32 uKey1P, u32 uKey2P, u8 bInStage)
{
    m_s.uKey1P = uKey1P;
    m_s.uKey2P = uKey2P;
    m_s.bInStage = bInStage;
    GetSetupMedalRewards().SetStageParty(uKey1P, uKey2P, bInStage);
}

void CSetupMenuMedalCollection::PlayClip(s32 iRow, s32 iClip, s32 iNameIndex, bool bLoop)
{
    PlaySetupRowClip(m_Layout, iClip, iNameIndex, iClip, iNameIndex, iRow, bLoop, true);
}

// A medal with a count of 0 shows the question text, so its name stays hidden. The same text
// stands in for an index outside the medals, which a partly filled last row could give.
const char* CSetupMenuMedalCollection::GetShownName() const
{
    const s32 m = m_s.iSelected;
    if (m < 0 || m >= MEDAL_GRID_MEDALS || m_s.aiCount[m] == 0) {
        return OrEmpty(GetHelpText("MEDAL_TEXT_QUESTION", 0));
    }
    return m_s.aszName[m];
}

void CSetupMenuMedalCollection::SetHelp()
{
    const s32 m = m_s.iSelected;
    const bool bKnown = m >= 0 && m < MEDAL_GRID_MEDALS && m_s.aiCount[m] > 0;
    GetHelpWinUi().Open(GetHelpText("MEDAL_TEXT_U0", 0),
                        bKnown ? m_s.aszInfo[m] : OrEmpty(GetHelpText("MEDAL_TEXT_QUESTION", 0)), kSetupMedalCollectionHelpWidth1,
                        kSetupMedalCollectionHelpWidth2);
}

// Restarts the clip of every visible cell for one moment: 0 opening, 1 browsing, 2 closing. The
// second index of kClips is whether the medal is owned, so an owned one plays clip 4 while
// browsing. iMoment is used as an index unchecked and must stay within 0 to 2.
void CSetupMenuMedalCollection::CellLooks(s32 iMoment)
{
    constexpr s32 kClips[3][2] = {{0, 1}, {2, 4}, {6, 7}};  // not obtained, obtained
    CTexture* pSet = AsTexture(GetSetupUiAsset().GetTexture(0, "SETUP_UI_TEX_4"));
    for (s32 i = 0; i < MEDAL_GRID_CELLS; ++i) {
        // The cells are a window onto the medals: with five columns and iFirst 2, cell 3 shows
        // medal 13.
        const s32 m = m_s.iFirst * MEDAL_GRID_COLUMNS + i;
        const bool bHave = m >= 0 && m < MEDAL_GRID_MEDALS && m_s.aiCount[m] > 0;
        PlayClip(1 + i, kClips[iMoment][bHave ? 1 : 0], kNameCell, false);
        // The medal index is also the picture's entry in the sheet. Closing leaves the picture
        // already on the cell.
        if (bHave && iMoment != 2 && pSet != nullptr) {
            if (CModelInst* pInst = m_Layout.GetCast().GetModelInst(1 + i, -1)) {
                pInst->SetMaterialTexture("KLD7_big_medal", 0, pSet, m);
            }
        }
    }
}

s32 CSetupMenuMedalCollection::Open()
{
    m_s.iMode = MEDAL_MODE_GRID;
    m_s.iRow = 0;
    m_s.iFirst = 0;
    m_s.iLast = 1;
    m_s.iColumn = 0;
    m_s.iSelected = 0;
    for (s32 m = 0; m < MEDAL_GRID_MEDALS; ++m) {
        const char* pszEnemy = GetTableText(TEXT_KIND_MEDAL, "MEDAL_ENEMY_NAME", m);
        // Data texts of any length: cut to the buffers, always ended.
        JoinSetupText(m_s.aszName[m], MEDAL_NAME_BYTES, pszEnemy, GetHelpText("MEDAL_TEXT_MEDAL", 0));
        JoinSetupText(m_s.aszInfo[m], MEDAL_INFO_BYTES, pszEnemy, GetHelpText("MEDAL_TEXT_INFO0", 0));
        // The counts are read once per opening, so a medal gained later appears after the next
        // Open.
        m_s.aiCount[m] = GetMedalCount(m);
    }
    CCast& cast = m_Layout.GetCast();
    for (s32 i = 0; i < MEDAL_GRID_CELLS; ++i) {
        m_s.aiCellNode[i] = cast.FindNodeIndex(0, kCellJoints[i]);
    }
    m_s.iFontNode0 = cast.FindNodeIndex(0, "font_00");
    m_s.iScrollNode = cast.FindNodeIndex(0, "j_scroll");
    // Taken from the first cell's model and used for the count text of all cells, while the other
    // joints come from the window in row 0.
    m_s.iFontNode1 = cast.FindNodeIndex(1, "font_00");
    PlayClip(0, 0, kNameWindow, false);
    // Has to follow the count loop above, since the clips depend on which medals are owned.
    CellLooks(0);
    m_Bar.SetRange(MEDAL_GRID_ROWS, 2);
    m_Bar.Open();
    m_s.iState = MEDAL_GRID_OPENING;
    GetHelpWinUi().ClearState();
    SetHelp();
    // The old setting is kept for the cancel branch of HandleInput to restore.
    m_s.bSavedMouseDecide = IsMouseDecideDisabled() ? 1 : 0;
    SetMouseDecideDisabled(true);
    m_s.bTutorialTried = 0;
    m_iResult = 0;
    return 0;
}

// Brings row and column back into range after a move, scrolls the window and derives the selection
// and help text. Callers may leave iRow or iColumn one step outside the grid.
void CSetupMenuMedalCollection::RefreshGrid()
{
    // A C++ remainder keeps the sign, so a second step is needed: with five columns, -1 gives (-1
    // + 5) % 5 = 4. Wrapping sideways stays in the same row.
    m_s.iColumn = (m_s.iColumn % MEDAL_GRID_COLUMNS + MEDAL_GRID_COLUMNS) % MEDAL_GRID_COLUMNS;
    const s32 iFirstBefore = m_s.iFirst;
    if (m_s.iRow < 0) {
        // Going up from the top row jumps to the bottom one, with the window on the last two rows.
        m_s.iRow = MEDAL_GRID_ROWS - 1;
        m_s.iFirst = MEDAL_GRID_ROWS - 2;
    } else if (m_s.iRow > MEDAL_GRID_ROWS - 1) {
        m_s.iRow = 0;
        m_s.iFirst = 0;
    } else if (m_s.iRow < m_s.iFirst) {
        m_s.iFirst = m_s.iRow;
    } else if (m_s.iRow > m_s.iFirst + 1) {
        // Moves the window just far enough: row 2 with iFirst 0 makes iFirst 1, so rows 1 and 2
        // are visible.
        m_s.iFirst = m_s.iRow - 1;
    }
    m_s.iLast = m_s.iFirst + 1;
    // Without scrolling the cells still show the same medals, so their clips are left running.
    if (m_s.iFirst != iFirstBefore) {
        CellLooks(1);
    }
    m_s.iSelected = m_s.iRow * MEDAL_GRID_COLUMNS + m_s.iColumn;
    SetHelp();
}

void CSetupMenuMedalCollection::HandleInput()
{
    if (m_s.iState != MEDAL_GRID_BROWSING) {
        return;
    }
    const u32 uTrigger = GetPadTrigger();
    const u32 uRepeat = GetPadRepeat();
    CMouseRectTable& rects = GetMouseRectTable();
    // Hovering counts on frames where the pointer moved. Otherwise a resting pointer would take
    // the selection back after each pad step.
    const bool bPointerMoved = rects.GetX() != rects.GetPrevX() || rects.GetY() != rects.GetPrevY();
    const s32 iClick = rects.HitClick(MEDAL_RECT_SECTION, kCellRects, MEDAL_GRID_CELLS, nullptr);
    const s32 iHover = rects.HitHover(MEDAL_RECT_SECTION, kCellRects, MEDAL_GRID_CELLS, nullptr);
    MouseRectHit bar = {};
    const s32 iSelectedBefore = m_s.iSelected;
    bool bMoved = false;
    if (iClick < 0 && rects.HitPress(MEDAL_RECT_SECTION, kBarRect, 1, &bar) >= 0) {
        const f32 v = std::clamp(bar.fTop, 0.0f, 1.0f);
        // The top two thirds of the bar cover first rows 0 to 4 and the rest stays at 4. A press
        // at 0.4 gives 0.4 / 0.6667 = 0.6, times 4 is 2.4, cut to 2.
        m_s.iFirst = s32(4.0f * std::min(1.0f, v / kBarThird));
        m_s.iRow = m_s.iFirst;
        m_s.iLast = m_s.iFirst + 1;
        // Needed here because iFirst is already changed when RefreshGrid runs, so it sees no
        // scroll and would leave the old medals on the cells.
        CellLooks(1);
        bMoved = true;
    } else if ((uTrigger & PAD_DECIDE) != 0 || iClick >= 0) {
        if (iClick >= 0) {
            // The click picks a cell of the window, so the first row is added: with five columns
            // and iFirst 2, cell 7 is row 3, column 2.
            m_s.iRow = m_s.iFirst + iClick / MEDAL_GRID_COLUMNS;
            m_s.iColumn = iClick % MEDAL_GRID_COLUMNS;
            m_s.iSelected = m_s.iRow * MEDAL_GRID_COLUMNS + m_s.iColumn;
        }
        const s32 m = m_s.iSelected;
        // A medal not owned has no rewards to open: the cancel sound answers and the grid stays as
        // it is.
        if (m < 0 || m >= MEDAL_GRID_MEDALS || m_s.aiCount[m] == 0) {
            PlaySeCancel(nullptr, 0);
        } else {
            m_s.iMode = MEDAL_MODE_REWARDS;
            CSetupMenuMedalCollection_Grandchild& rewards = GetSetupMedalRewards();
            // The medal is handed over before Open, so the rewards screen starts with the chosen
            // one.
            rewards.SetMedal(m);
            rewards.Open();
            PlaySeDecide(nullptr, 0);
            if (m_s.bInStage == 0) {
                PlayMenuVoice();
            }
        }
        return;
    } else if ((uTrigger & PAD_CANCEL) != 0) {
        PlayClip(0, 2, kNameWindow, false);
        CellLooks(2);
        m_Bar.Close();
        if (m_Yubi.IsState(1) || m_Yubi.IsState(3)) {
            m_Yubi.PlayState(0, 5, 1.0f, UI_PLAY_BOTH);
        }
        m_s.iState = MEDAL_GRID_CLOSING;
        PlaySeCancel(nullptr, 0);
        SetMouseDecideDisabled(m_s.bSavedMouseDecide != 0);
        return;
    } else {
        // Outside a stage an unseen page opens by itself, but bTutorialTried limits that to one
        // try per Open. The key opens it at any time while browsing.
        const bool bFirstTime =
            m_s.bInStage == 0 && !IsTutorialSeen(MEDAL_TUTORIAL_PAGE) && m_s.bTutorialTried == 0;
        if ((uTrigger & kSetupMedalCollectionTutorialKey) != 0 || bFirstTime) {
            m_s.bTutorialTried = bFirstTime ? 1 : m_s.bTutorialTried;
            GetTutorialLauncher().Open(MEDAL_TUTORIAL_PAGE);
            return;
        }
        if (bPointerMoved && iHover >= 0) {
            m_s.iRow = m_s.iFirst + iHover / MEDAL_GRID_COLUMNS;
            m_s.iColumn = iHover % MEDAL_GRID_COLUMNS;
            bMoved = true;
        } else if ((uRepeat & PAD_UP) != 0) {
            --m_s.iRow;
            bMoved = true;
        } else if ((uRepeat & PAD_DOWN) != 0) {
            ++m_s.iRow;
            bMoved = true;
        } else if ((uRepeat & (PAD_LEFT | kSetupMedalCollectionPagePrev)) != 0) {
            --m_s.iColumn;
            bMoved = true;
        } else if ((uRepeat & (PAD_RIGHT | kSetupMedalCollectionPageNext)) != 0) {
            ++m_s.iColumn;
            bMoved = true;
        }
    }
    if (bMoved) {
        RefreshGrid();
        // A hover within the same cell or a bar press that keeps the selection makes no sound.
        if (m_s.iSelected != iSelectedBefore) {
            PlaySeCursor(nullptr, 0);
        }
    }
}

// Saves the matrices Draw needs. A missing model, node or matrix leaves the previous value in
// place, and the scales of the two font joints become the text sizes.
void CSetupMenuMedalCollection::CopyJoints()
{
    CCast& cast = m_Layout.GetCast();
    auto copy = [](CModelInst* pInst, s32 iNode, Matrix44* pOut) {
        if (pInst != nullptr && iNode >= 0) {
            if (const Matrix44* p = pInst->GetWorldMatrix(iNode)) {
                *pOut = *p;
            }
        }
    };
    CModelInst* pRow0 = cast.GetModelInst(0, -1);
    for (s32 i = 0; i < MEDAL_GRID_CELLS; ++i) {
        copy(pRow0, m_s.aiCellNode[i], &m_s.amCell[i]);
    }
    copy(pRow0, m_s.iFontNode0, &m_s.mFont0);
    copy(pRow0, m_s.iScrollNode, &m_s.mScroll);
    copy(cast.GetModelInst(1, -1), m_s.iFontNode1, &m_s.mFont1);
    Mat44GetScale(&m_s.vScale0, m_s.mFont0);
    Mat44GetScale(&m_s.vScale1, m_s.mFont1);
}

void CSetupMenuMedalCollection::Update()
{
    if (!GetSysAutoSave().IsIdle()) {
        return;  // nothing moves while the system file is saved
    }
    if (m_s.iMode == MEDAL_MODE_REWARDS) {
        CSetupMenuMedalCollection_Grandchild& rewards = GetSetupMedalRewards();
        rewards.Update();
        // The rewards screen may end on another medal than it was opened with, so the cursor goes
        // to the one it reports. With five columns medal 13 becomes row 2, column 3, and
        // RefreshGrid scrolls there if needed.
        if (rewards.IsFinished() == 1) {
            m_s.iMode = MEDAL_MODE_GRID;
            const s32 m = rewards.GetMedal();
            m_s.iRow = m / MEDAL_GRID_COLUMNS;
            m_s.iColumn = m % MEDAL_GRID_COLUMNS;
            RefreshGrid();
        }
        // Returning here keeps grid input from being read while the rewards screen is in use, and
        // also on the frame it ends.
        return;
    }
    HandleInput();
    CopyJoints();
    if (m_s.iState == MEDAL_GRID_OPENING && m_Layout.IsRowDone(0, true)) {
        PlayClip(0, 1, kNameWindow, true);
        PlayDecideAnim(&m_Yubi);
        m_s.iState = MEDAL_GRID_BROWSING;
        CellLooks(1);
    } else if (m_s.iState == MEDAL_GRID_BROWSING) {
        // The browsing clips do not loop. When the first cell's clip ends, all cells are started
        // again together.
        if (m_Layout.GetCast().GetModelInst(1, -1) != nullptr && m_Layout.IsRowDone(1, false)) {
            CellLooks(1);
        }
    } else if (m_s.iState == MEDAL_GRID_CLOSING && m_Layout.IsRowDone(0, true)) {
        m_iResult = 1;
        m_s.iState = MEDAL_GRID_IDLE;
        GetHelpWinUi().ClearState();
    }
    m_Layout.Calc();
    m_Bar.Calc();
    m_Yubi.Calc();
}

void CSetupMenuMedalCollection::Animate(f32 fDt)
{
    // The grid's clips stand still behind the rewards screen and go on from there afterwards.
    if (m_s.iMode == MEDAL_MODE_REWARDS) {
        GetSetupMedalRewards().Animate(fDt);
        return;
    }
    m_Layout.UpdateAll(fDt);
    m_Bar.Update(1.0f);
    m_Yubi.Update(1.0f);
}

void CSetupMenuMedalCollection::Draw()
{
    const Matrix44& view = m_Layout.GetViewMatrix();
    const Matrix44& projection = m_Layout.GetProjMatrix();
    TowerTextDrawer pfnDraw = GetTowerTextDrawer();
    auto screenOf = [&](const Matrix44& m) {
        Vector4 point;
        Mat44GetTranslation(&point, m);
        // Starts as the untransformed point, so the result is defined even if the projection
        // writes nothing.
        Vector4 out = point;
        m_Layout.ProjectToScreen(point, &out);
        return out;
    };
    m_Layout.DrawRow(0);
    // The state stays at browsing while the rewards screen is open, so the window and the medal's
    // name are still drawn beneath it.
    const bool bBrowsing = m_s.iState == MEDAL_GRID_BROWSING;
    if (bBrowsing) {
        const Vector4 p = screenOf(m_s.mFont0);
        // The rows leave the 3-D drawing state behind; the text takes the
        // font's own (without it every glyph is a blank quad).
        SetFont(0);
        pfnDraw(GetShownName(), p.x, p.y, 1.0f, 1.0f, 1.0f, 1.0f, m_s.vScale0.x, m_s.vScale0.y, kSetupMedalCollectionTextFlags,
                kSetupMedalCollectionTextDepth, kSetupMedalCollectionTextSpacing, kSetupMedalCollectionTextSpacing);
    }
    if (m_s.iMode == MEDAL_MODE_REWARDS) {
        GetSetupMedalRewards().Draw();
        return;
    }
    const char* pszX = GetHelpText("MEDAL_TEXT_X", 0);
    for (s32 i = 0; i < MEDAL_GRID_CELLS; ++i) {
        m_Layout.DrawModelRow(1 + i, m_s.amCell[i]);
        const s32 m = m_s.iFirst * MEDAL_GRID_COLUMNS + i;
        if (bBrowsing && pszX != nullptr && m >= 0 && m < MEDAL_GRID_MEDALS) {
            char szCount[MEDAL_NAME_BYTES];
            std::snprintf(szCount, sizeof(szCount), "%s%d", pszX, static_cast<int>(m_s.aiCount[m]));
            Matrix44 at;
            Mat44Multiply(&at, m_s.mFont1, m_s.amCell[i]);
            const Vector4 p = screenOf(at);
            // Set again for each cell, because the DrawModelRow above has run since the last text.
            SetFont(0);
            pfnDraw(szCount, p.x, p.y, 1.0f, 1.0f, 1.0f, 1.0f, m_s.vScale1.x, m_s.vScale1.y, kSetupMedalCollectionTextFlags, kSetupMedalCollectionTextDepth,
                    kSetupMedalCollectionTextSpacing, kSetupMedalCollectionTextSpacing);
        }
    }
    // The bar takes its position from iFirst on each draw, so no code that scrolls has to move it.
    m_Bar.SetPos(m_s.iFirst);
    m_Bar.SetWorldMatrix(m_s.mScroll);
    m_Bar.Draw(view, projection);
    if (bBrowsing) {
        // Turns the medal index into a cell: with five columns, medal 13 at iFirst 2 is 13 - 10 =
        // 3. The check below protects the index into amCell.
        const s32 iCell = m_s.iSelected - m_s.iFirst * MEDAL_GRID_COLUMNS;
        if (iCell >= 0 && iCell < MEDAL_GRID_CELLS) {
            Vector4 at;
            Mat44GetTranslation(&at, m_s.amCell[iCell]);
            Matrix44 finger;
            // The finger takes over the cell's place but not its rotation or scale.
            Mat44Identity(&finger);
            Mat44SetTranslation(&finger, at);
            m_Yubi.SetWorldMatrix(finger);
            m_Yubi.Draw(view, projection);
        }
    }
    GetHelpWinUi().Draw(view, projection);
}

CSetupMenuMedalCollection& GetSetupMedalCollection()
{
    static CSetupMenuMedalCollection s_collection;
    return s_collection;
}
