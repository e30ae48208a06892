// The configuration screen's frame widgets and page base (see config_frame.h).
#include "front/config_frame.h"

#include "data/config_data.h"
#include "data/game_text.h"
#include "graphics/font.h"
#include "graphics/kmd/ckmd.h"
#include "graphics/kmd/cmodelinst.h"
#include "graphics/text_draw.h"
#include "sound/bgm.h"
#include "system/ccatasset.h"
#include "system/format_text.h"
#include "system/mouse_input.h"
#include "system/pad_input.h"
#include "ui/ccommonui.h"
#include "ui/mouse_rect.h"
#include "ui/msgbox.h"

namespace {

constexpr u32 kPadPagePrev = 0x40;
constexpr u32 kPadPageNext = 0x80;
constexpr s32 kTabTextureEntries = 7;
constexpr s32 kWinTextFlags = 0;
constexpr f32 kWinTextLayout = -64.0f;

const Vector4 kGrey(0.4f, 0.4f, 0.4f, 1.0f);

// The order is the tab order: UpdateInput takes the index of the clicked rect as the new m_iTab.
constexpr const char* kTabRects[CONFIG_TAB_COUNT] = {"topcate_sound",   "topcate_game",  "topcate_video",
                                                     "topcate_device",  "topcate_control", "topcate_cheat",
                                                     "topcate_voice"};

// Shared by all description windows. While it is true, Build leaves the bar nodes where they are.
bool s_bWinNodeMoved = false;

// Entry 0 draws without colour, every other entry grey.
void FillColourChoices(u8* pTable)
{
    for (s32 i = 0; i < CONFIG_COLOUR_TABLE_SIZE; ++i) {
        pTable[i] = i == 0 ? 0 : 1;
    }
}

// Every model row drawn with every group, greyed where the flags say.
void DrawRowsGreyed(CMenuBaseUi& rUi, const Matrix44& view, const Matrix44& projection, const u8* pChoices,
                    const u8* pGrey)
{
    const Matrix44 world = rUi.GetWorldMatrixRef();
    for (s32 r = 0; r < rUi.GetModelRowCount(); ++r) {
        CModelInst* pInst = rUi.GetModelInst(r, -1);
        if (pInst == nullptr) {
            continue;
        }
        // A show flag is a one-time request: it makes the instance visible and is cleared at once,
        // so later visibility changes are not overridden on each draw.
        if (rUi.GetRowShowFlag(r)) {
            pInst->SetVisible(true);
            rUi.SetRowShowFlag(r, false);
        }
        const CKmd* pModel = pInst->GetModel();
        if (pModel == nullptr || pModel->GetGroupCount() > CONFIG_COLOUR_TABLE_SIZE ||
            pModel->GetGroupCount() > UI_EVERY_GROUP) {
            // More groups than the tables hold: drawn without grey.
            pInst->DrawWithTextureList(view, projection, world, nullptr, nullptr, false, true);
        } else {
            const UiEveryGroupTables& every = EveryGroupTables();
            // The tables are indexed by mesh group, which is why the group count is checked above.
            // The flags are 0 or 1, so reading them as signed bytes does not change them.
            pInst->DrawWithColors(view, projection, world, every.aiOrder, every.auShown, pChoices,
                                  reinterpret_cast<const s8*>(pGrey), kGrey, kGrey, false, true);
        }
    }
}

}  // namespace

// Turns a missing text into an empty string, so callers can pass the result on without a null
// test.
const char* ConfigHelpText(const char* pszKey, s32 iOccurrence)
{
    const char* pszText = GetHelpText(pszKey, iOccurrence);
    return pszText != nullptr ? pszText : "";
}

// Converts a position along a bar, 0 to 1, into a whole value from 0 to 100. The cast truncates,
// so the added 0.005 rounds to the nearest step: 0.426 gives 43.1 and so 43, 0.424 gives 42.9 and
// so 42. The limits are tested before the cast, so 1.2 gives 100.
s32 ConfigBarValue(f32 fRelativeX)
{
    const f32 fValue = (fRelativeX + 0.005f) * 100.0f;
    if (!(fValue > 0.0f)) {
        return 0;  // also NaN
    }
    return fValue >= 100.0f ? 100 : static_cast<s32>(fValue);
}

// Puts state entries that a Build filled from a package back to their default values. The Release
// methods call it after the base release.
void ClearConfigStates(CUiStateEntry* pTable, s32 n)
{
    for (s32 i = 0; i < n; ++i) {
        pTable[i] = CUiStateEntry();
    }
}

void cConfigUi_BG::Release()
{
    CMenuBaseUi::Release();
    ClearConfigStates(m_aState, UI_STANDARD_STATES);
}

// ---- tab strip

void cConfigUi_TAB::Reset()
{
    CMenuBaseUi::Reset();
    m_iTab = 0;
    FillColourChoices(m_auColour);
    for (s32 i = 0; i < CONFIG_COLOUR_TABLE_SIZE; ++i) {
        // Tab 0 is selected after a reset, so group 0 is plain and the other tabs' groups are
        // grey. Groups past the tabs stay plain, as Calc never writes them.
        m_auGrey[i] = (i > 0 && i < CONFIG_TAB_COUNT) ? 1 : 0;
    }
}

void cConfigUi_TAB::Release()
{
    CMenuBaseUi::Release();
    ClearConfigStates(m_aState, UI_STANDARD_STATES);
    m_swapTex.Release();
    m_ownTex.Release();
}

// Prepares two texture sets for the same model, one from the strip's own texture and one from the
// texture with "_SWAP" added to its name. ApplyTabTexture then picks between them.
void cConfigUi_TAB::Build(const CatAssetInfo* pPack, const char* pszName)
{
    if (pPack == nullptr || pszName == nullptr) {
        return;
    }
    CStandardUi::Build(pPack, pszName);
    char szSwap[64];
    FormatText32(szSwap, sizeof(szSwap) - 1, "%s_SWAP", pszName);
    const CTexture* pSwap = CatFindTexture(pPack, szSwap, 0);
    const CTexture* pOwn = CatFindTexture(pPack, pszName, 0);
    // Releasing first lets a second Build replace the sets of an earlier one.
    m_swapTex.Release();
    m_ownTex.Release();
    m_swapTex.Init();
    m_ownTex.Init();
    m_swapTex.CreateEmpty("config_ui cheats", kTabTextureEntries);
    m_ownTex.CreateEmpty("config_ui cheats", kTabTextureEntries);
    for (s32 i = 0; i < kTabTextureEntries; ++i) {
        m_swapTex.LinkEntry(pSwap, i, i);
        m_ownTex.LinkEntry(pOwn, i, i);
    }
    ApplyTabTexture();
}

// One obtained cheat is enough to open the tab.
bool cConfigUi_TAB::IsCheatTabAvailable()
{
    for (s32 i = 0; i < CONFIG_CHEAT_COUNT; ++i) {
        if (GetCheatFlag(i)) {
            return true;
        }
    }
    return false;
}

// The choice is made at the moment of the call. If the first cheat is obtained later, the strip
// keeps its old picture until this runs again.
void cConfigUi_TAB::ApplyTabTexture()
{
    if (CModelInst* pInst = GetModelInst(0, -1)) {
        pInst->SetTexture(IsCheatTabAvailable() ? &m_ownTex : &m_swapTex);
    }
}

void cConfigUi_TAB::Calc()
{
    CMenuBaseUi::Calc();
    for (s32 i = 0; i < CONFIG_TAB_COUNT; ++i) {
        // Rewritten on each Calc, so a tab chosen in UpdateInput lights up without any further
        // call.
        m_auGrey[i] = i != m_iTab ? 1 : 0;
    }
}

bool cConfigUi_TAB::Draw(const Matrix44& view, const Matrix44& projection)
{
    DrawRowsGreyed(*this, view, projection, m_auColour, m_auGrey);
    return true;
}

// Returns true only when the tab really changed, so the caller can react to it. A click takes
// precedence over the page keys, and the next key over the previous key.
bool cConfigUi_TAB::UpdateInput()
{
    const u32 uRepeat = GetPadRepeat();
    MouseRectHit hits[CONFIG_TAB_COUNT] = {};
    const s32 iClick = GetMouseRectTable().HitClick(CONFIG_MOUSE_SECTION, kTabRects, CONFIG_TAB_COUNT, hits);
    const bool bCheat = IsCheatTabAvailable();
    s32 iTab = m_iTab;
    if (iClick >= 0 && iClick < CONFIG_TAB_COUNT) {
        // The refused click leaves iTab as it was, so the method plays only the error sound and
        // returns false.
        if (iClick == CONFIG_TAB_CHEAT && !bCheat) {
            PlaySeError(nullptr, 0);
        } else {
            iTab = iClick;
        }
    } else if ((uRepeat & kPadPageNext) != 0) {
        ++iTab;
        // A step that lands on the closed cheat tab takes one more. The wrap test comes after it,
        // so a double step that passes the end still returns to tab 0.
        if (iTab == CONFIG_TAB_CHEAT && !bCheat) {
            ++iTab;
        }
        if (iTab >= CONFIG_TAB_COUNT) {
            iTab = 0;
        }
    } else if ((uRepeat & kPadPagePrev) != 0) {
        --iTab;
        if (iTab == CONFIG_TAB_CHEAT && !bCheat) {
            --iTab;
        }
        if (iTab < 0) {
            iTab = CONFIG_TAB_COUNT - 1;
        }
    }
    if (iTab == m_iTab) {
        return false;
    }
    m_iTab = iTab;
    PlaySeCursor(nullptr, 0);
    return true;
}

// ---- description window

bool cConfigUi_Win::IsNodeMoved() { return s_bWinNodeMoved; }
// Needed whenever the window model is loaded afresh: with the flag still set, Build would leave
// the new model's bars unmoved. Clearing it while the same model stays loaded would move them a
// second time.
void cConfigUi_Win::ClearNodeMoved() { s_bWinNodeMoved = false; }

void cConfigUi_Win::Reset()
{
    CMenuBaseUi::Reset();
    // Draw and Build treat a negative index as a missing node.
    for (s32& iNode : m_aiNode) {
        iNode = -1;
    }
    m_pszText = "none";
}

void cConfigUi_Win::Release()
{
    CMenuBaseUi::Release();
    ClearConfigStates(m_aState, UI_STANDARD_STATES);
}

// Looks up the nodes for this window and, for the first window of a package, shifts the three bar
// nodes of the shared model.
void cConfigUi_Win::Build(const CatAssetInfo* pPack, const char* pszName)
{
    if (pPack == nullptr || pszName == nullptr) {
        return;
    }
    CStandardUi::Build(pPack, pszName);
    static constexpr const char* kNodes[NODE_COUNT] = {"font_00", "root", "j_up", "j_down", "j_main"};
    // The order of kNodes must follow the NODE_ constants, which index m_aiNode afterwards. The
    // lookup stands before the early return because each window keeps its own indices, even when
    // the model has already been moved.
    for (s32 k = 0; k < NODE_COUNT; ++k) {
        m_aiNode[k] = FindNodeIndex(0, kNodes[k]);
    }
    if (s_bWinNodeMoved) {
        return;
    }
    // Every page's window shares one model: its bars move once per package.
    if (CModelInst* pInst = GetModelInst(0, -1)) {
        static constexpr s32 kMoved[] = {NODE_UP, NODE_DOWN, NODE_MAIN};
        static constexpr f32 kMove[] = {CONFIG_WIN_NODE_MOVE, -CONFIG_WIN_NODE_MOVE, CONFIG_WIN_NODE_MOVE};
        for (s32 k = 0; k < 3; ++k) {
            Vector4 pos;
            const s32 iNode = m_aiNode[kMoved[k]];
            // The shift is added to the position just read, so repeating it would add up. A node
            // that is missing or cannot be read is left out.
            if (iNode >= 0 && pInst->GetNodeInfo(&pos, iNode, nullptr)) {
                pos.y += kMove[k];
                pInst->SetNodeInfo(&pos, iNode, false);
            }
        }
        s_bWinNodeMoved = true;
    }
}

// Draws the window model and then the text at its font node. The text appears only in the looping
// state, not while the window opens or closes, and needs both a string and the node.
bool cConfigUi_Win::Draw(const Matrix44& view, const Matrix44& projection)
{
    for (s32 r = 0; r < GetModelRowCount() && r < UI_SHOW_FLAGS; ++r) {
        if (GetRowShowFlag(r)) {
            if (CModelInst* pInst = GetModelInst(r, -1)) {
                pInst->SetVisible(true);
            }
            SetRowShowFlag(r, false);
        }
    }
    const bool bDrawn = CMenuBaseUi::Draw(view, projection);
    const CModelInst* pInst = GetModelInst(0, -1);
    const Matrix44* pNode = pInst != nullptr && m_aiNode[NODE_FONT] >= 0 ? pInst->GetWorldMatrix(m_aiNode[NODE_FONT])
                                                                       : nullptr;
    if (!IsLooping() || m_pszText == nullptr || pNode == nullptr) {
        return bDrawn;
    }
    // Row 3 of the world matrix is the node's position. It is raised in world space before
    // projection, so the text follows the window as it animates.
    Vector4 point = pNode->row[3];
    point.y += CONFIG_WIN_TEXT_RAISE;
    Vector4 screen;
    ProjectToScreen(&screen, point, view, projection);
    SetFont(0);
    DrawString(m_pszText, screen.x, screen.y, 1.0f, 1.0f, 1.0f, 1.0f, CONFIG_WIN_TEXT_SCALE, CONFIG_WIN_TEXT_SCALE,
               kWinTextFlags, 0.0f, kWinTextLayout, kWinTextLayout);
    return bDrawn;
}

// ---- side arrows

void cConfigUi_SideCur::Build(const CatAssetInfo* pPack, const char* pszName)
{
    if (pPack == nullptr || pszName == nullptr) {
        return;
    }
    CMenuBaseUi::Build(pPack, pszName);
    // State 0 leads into the looping state 1, state 2 returns to 1 when it has played, and state 3
    // leads nowhere.
    static constexpr s32 kNext[STATES] = {1, -1, 1, -1};
    for (s32 i = 0; i < STATES; ++i) {
        m_aState[i] = CUiStateEntry();
        FillUiState(&m_aState[i], pPack, pszName, i, i == 1, kNext[i]);
    }
}

bool cConfigUi_SideCur::Draw(const Matrix44& view, const Matrix44& projection)
{
    for (s32 r = 0; r < GetModelRowCount() && r < UI_SHOW_FLAGS; ++r) {
        if (GetRowShowFlag(r)) {
            if (CModelInst* pInst = GetModelInst(r, -1)) {
                pInst->SetVisible(true);
            }
            SetRowShowFlag(r, false);
        }
    }
    return CMenuBaseUi::Draw(view, projection);
}

void cConfigUi_SideCur::Release()
{
    CMenuBaseUi::Release();
    ClearConfigStates(m_aState, STATES);
}

// Starts state 3 only from states 0 to 2. A second call during the closing animation returns false
// and does not restart it.
bool cConfigUi_SideCur::Close()
{
    if (IsState(0) || IsState(1) || IsState(2)) {
        return PlayState(0, 3, 1.0f, UI_PLAY_BOTH);
    }
    return false;
}

// Plays the press animation only from the loop, so repeated presses do not restart it. State 2
// then goes back to the loop by itself.
void PlaySideCursorPress(cConfigUi_SideCur* pCursor)
{
    if (pCursor != nullptr && pCursor->IsState(UI_STATE_LOOP)) {
        pCursor->PlayState(0, 2, 1.0f, UI_PLAY_BOTH);
    }
}

// ---- page base

cConfigUi_Page::cConfigUi_Page(s32 iRows, s32 iGroups, s32 iResetGroup)
    : m_iRows(iRows), m_iGroups(iGroups), m_iResetGroup(iResetGroup)
{
}

// Derived pages call this first and then set their own nodes and help text, which depend on the
// step and row cleared here.
void cConfigUi_Page::Reset()
{
    CMenuBaseUi::Reset();
    m_cursor.Reset();
    m_win.Reset();
    m_iStep = STEP_BROWSE;
    m_iRow = 0;
    FillColourChoices(m_auColour);
    for (s32 g = 0; g < CONFIG_COLOUR_TABLE_SIZE; ++g) {
        // Row 0 is selected after a reset, so the group of the reset button starts grey.
        m_auGrey[g] = g == m_iResetGroup ? 1 : 0;
    }
}

void cConfigUi_Page::Release()
{
    CMenuBaseUi::Release();
    ClearConfigStates(m_aState, UI_STANDARD_STATES);
    m_cursor.Release();
    m_win.Release();
}

void cConfigUi_Page::Update(f32 fStep)
{
    CMenuBaseUi::Update(fStep);
    m_cursor.Update(fStep);
    m_win.Update(fStep);
}

// Binds the model, its states and the description window, then lets the derived page look up its
// nodes. An override calls this before its own work, since that work needs the model instance.
void cConfigUi_Page::Build(const CatAssetInfo* pPack, const char* pszName)
{
    if (pPack == nullptr || pszName == nullptr) {
        return;
    }
    CMenuBaseUi::Build(pPack, pszName);
    for (s32 i = 0; i < UI_STANDARD_STATES; ++i) {
        m_aState[i] = CUiStateEntry();
        // Only the opening state has a follower, the loop; the other states have none (-1).
        FillUiState(&m_aState[i], pPack, pszName, i, i == UI_STATE_LOOP, i == UI_STATE_IN ? UI_STATE_LOOP : -1,
                    false);
    }
    m_cursor.BindCurWidth();
    m_win.Build(pPack, "CONF_WIN_RS");
    // Stands last because the lookups go through the model bound above.
    FindNodes();
}

// Builds a numbered node name and looks it up in model row 0: "j_cur_%02d" with 3 gives
// "j_cur_03". The finished name has to fit the 32 byte buffer.
s32 cConfigUi_Page::FindNode(const char* pszFormat, s32 i) const
{
    char szName[32];
    FormatText32(szName, sizeof(szName) - 1, pszFormat, i);
    return FindNodeIndex(0, szName);
}

// Pages use scale 0 to hide a node and 1 to show it. A missing model or a negative index is
// ignored, so calls before Build do nothing.
void cConfigUi_Page::ScaleNode(s32 iNode, f32 fScale)
{
    CModelInst* pInst = GetModelInst(0, -1);
    if (pInst == nullptr || iNode < 0) {
        return;
    }
    Matrix44 m;
    Mat44ScalingUniform(&m, fScale);
    pInst->SetUserMatrix(iNode, m);
}

// Places the bar on a node of the page model. Without that node the bar is still drawn, with the
// matrix it had before.
void cConfigUi_Page::DrawSlideAt(CSlideBUi& rBar, s32 iNode)
{
    const CModelInst* pInst = GetModelInst(0, -1);
    const Matrix44* pNode = pInst != nullptr && iNode >= 0 ? pInst->GetWorldMatrix(iNode) : nullptr;
    if (pNode != nullptr) {
        rBar.SetWorldMatrix(*pNode);
    }
    rBar.DrawScreen();
}

// Stretches a node along its X axis only, so its height and depth stay as modelled.
void cConfigUi_Page::ScaleNodeX(s32 iNode, f32 fScaleX)
{
    CModelInst* pInst = GetModelInst(0, -1);
    if (pInst == nullptr || iNode < 0) {
        return;
    }
    Matrix44 m;
    Mat44Scaling(&m, Vector4(fScaleX, 1.0f, 1.0f, 1.0f));
    pInst->SetUserMatrix(iNode, m);
}

void cConfigUi_Page::Calc()
{
    CMenuBaseUi::Calc();
    m_cursor.Calc();
    m_win.Calc();
    // Runs after the base Calc, and sets the node matrices from the current settings on each pass,
    // so the pages need not track changes to them.
    CalcNodes();
    if (m_iResetGroup >= 0 && m_iResetGroup < CONFIG_COLOUR_TABLE_SIZE) {
        // The reset button is always the last row; its group is plain only while that row is
        // selected.
        m_auGrey[m_iResetGroup] = m_iRow != m_iRows - 1 ? 1 : 0;
    }
}

// Draws from back to front: the page model, the cursor and extras, whatever belongs before the
// window, and the window last. Cursor and extras wait for the loop state, as the page is still
// moving before it.
bool cConfigUi_Page::Draw(const Matrix44& view, const Matrix44& projection)
{
    DrawRowsGreyed(*this, view, projection, m_auColour, m_auGrey);
    if (IsLooping()) {
        Vector4 pos;
        // A row whose cursor node has no position simply gets no cursor.
        if (GetNodePos(GetCursorNode(m_iRow), &pos)) {
            pos.w = 1.0f;
            m_cursor.SetPosition(pos);
            m_cursor.DrawScreen();
        }
        DrawExtra(view, projection);
    }
    DrawBeforeWindow(view, projection);
    m_win.Draw(view, projection);
    return true;
}

void cConfigUi_Page::OpenAll(bool bInStage)
{
    (void)bInStage;
    Open();
    OpenMenuUi(&m_cursor);
    m_win.Open();
    // The settings may have changed while the screen was closed (a restore
    // on leaving, a reset, another host with its own in-stage rules): the
    // description follows the values the page opens with.
    UpdateHelpText();
}

void cConfigUi_Page::CloseAll()
{
    Close();
    CloseMenuUi(&m_cursor);
    m_win.Close();
}

// Returns true only for a real move to a valid row. A pointer resting on the current row therefore
// causes no repeated sound or update.
bool cConfigUi_Page::MoveRow(s32 iRow)
{
    if (iRow < 0 || iRow >= m_iRows || iRow == m_iRow) {
        return false;
    }
    m_iRow = iRow;
    return true;
}

// Opens the question with "no" as the default answer; UpdateInput picks up the answer later. The
// step is changed before UpdateHelpText, because the pages' help text depends on it.
void cConfigUi_Page::AskReset()
{
    MsgBoxSetText(GetResetText());
    MsgBoxSetDefaultAnswer(false);
    MsgBoxOpen(MSGBOX_YESNO);
    m_iStep = STEP_RESET_QUESTION;
    UpdateHelpText();
    PlaySeDecide(nullptr, 0);
}

// Wraps at both ends: with 7 rows, down from 6 gives 0 and up from 0 gives 6. Pages that pass over
// rows override it.
s32 cConfigUi_Page::NextRow(s32 iDelta) const
{
    if (iDelta > 0) {
        return m_iRow >= m_iRows - 1 ? 0 : m_iRow + 1;
    }
    return m_iRow <= 0 ? m_iRows - 1 : m_iRow - 1;
}

// Handles one update of the page: first an open reset question, then the pointer, then the keys.
// Returns true if a row or setting changed; opening or answering the reset question returns false.
bool cConfigUi_Page::UpdateInput()
{
    if (m_iStep == STEP_RESET_QUESTION) {
        // While the question is open the page takes no input of its own. Only answer 1 clears the
        // settings; any other answer just returns to browsing.
        if (MsgBoxIsClosed()) {
            if (MsgBoxGetAnswer() == 1) {
                ClearState();
            }
            m_iStep = STEP_BROWSE;
        }
        return false;
    }
    ConfigPageInput in;
    in.uRepeat = GetPadRepeat();
    in.uTrigger = GetPadTrigger();
    s32 nRects = 0;
    const char* const* ppszRects = GetRects(&nRects);
    MouseRectHit hits[MOUSE_RECT_QUERY_MAX] = {};
    // The hit array has a fixed size, so a longer list is cut to it; rects beyond that are not
    // tested.
    if (nRects > MOUSE_RECT_QUERY_MAX) {
        nRects = MOUSE_RECT_QUERY_MAX;
    }
    CMouseRectTable& rRects = GetMouseRectTable();
    in.iHover = rRects.HitHover(CONFIG_MOUSE_SECTION, ppszRects, nRects, hits);
    in.iClick = rRects.HitClick(CONFIG_MOUSE_SECTION, ppszRects, nRects, hits);
    if (HasBars()) {
        // Only pages with bars ask for a held button, so on the others iPress cannot divert input
        // from the keys.
        in.iPress = rRects.HitPress(CONFIG_MOUSE_SECTION, ppszRects, nRects, hits);
        if (in.iPress >= 0 && in.iPress < nRects) {
            in.fPressX = hits[in.iPress].fLeft;
        }
    }
    // An index past the list counts as no hit, so OnPointer gets either a valid rect index or a
    // negative one.
    for (s32* piHit : {&in.iHover, &in.iClick, &in.iPress}) {
        if (*piHit >= nRects) {
            *piHit = -1;
        }
    }
    bool bChanged = false;
    bool bReset = false;
    // A pointer hit of any kind keeps the keys from being read in this update, so the two cannot
    // move the row in opposite directions.
    if (in.iHover >= 0 || in.iClick >= 0 || in.iPress >= 0) {
        bChanged = OnPointer(in, &bReset);
    } else if ((in.uTrigger & PAD_DECIDE) == 0) {
        if ((in.uRepeat & PAD_DOWN) != 0) {
            m_iRow = NextRow(1);
            bChanged = true;
        } else if ((in.uRepeat & PAD_UP) != 0) {
            m_iRow = NextRow(-1);
            bChanged = true;
        } else {
            // Side keys are seen only when neither down nor up is repeating.
            bChanged = OnSideKeys(in.uRepeat);
        }
    } else if (m_iRow == m_iRows - 1) {
        bReset = true;
    }
    if (bReset) {
        // Leaves before OnChanged and the cursor sound; AskReset plays its own sound and updates
        // the help text.
        AskReset();
        return false;
    }
    if (bChanged) {
        // Comes before the help text, so the description is chosen after the change has been
        // applied.
        OnChanged();
        UpdateHelpText();
        PlaySeCursor(nullptr, 0);
    }
    return bChanged;
}

// ---- scrolling lists

void ConfigScrollList::Wheel(bool bDown)
{
    // The selected row moves with the window and keeps its place in it, unless the reset row is
    // selected, which stays selected.
    const bool bRowFollows = iRow != iResetRow;
    const s32 iStep = bRowFollows ? 1 : 0;
    if (bDown) {
        ++iFirst;
        iRow += iStep;
        if (iFirst > LastFirst()) {
            // Here iFirst is one past its limit, so subtracting it keeps the row's place in the
            // window. With a limit of 5, first 5 and row 7 become 6 and 8, then 0 and 2. Wheeling
            // up undoes this: 0 and 2 become -1 and 1, then 5 and 7.
            iRow -= bRowFollows ? iFirst : 0;
            iFirst = 0;
        }
    } else {
        --iFirst;
        iRow -= iStep;
        if (iFirst < 0) {
            iRow += bRowFollows ? LastFirst() + 1 : 0;
            iFirst = LastFirst();
        }
    }
    Clamp();
}

// Gathers the pointer state of a scrolling list. The scroll bar is queried as a list of its own,
// so its press cannot be mistaken for a row; fBarTop is meant for use only with bBarPressed. Wheel
// codes other than forward and back become 0.
ConfigListPointer ReadConfigListPointer(const char* const* ppszRects, s32 iCount)
{
    static constexpr const char* kBar[] = {"scroll_bar"};
    ConfigListPointer p;
    MouseRectHit hits[MOUSE_RECT_QUERY_MAX] = {};
    CMouseRectTable& rRects = GetMouseRectTable();
    const s32 iHover = rRects.HitHover(CONFIG_MOUSE_SECTION, ppszRects, iCount, hits);
    const s32 iClick = rRects.HitClick(CONFIG_MOUSE_SECTION, ppszRects, iCount, hits);
    MouseRectHit barHit[1] = {};
    p.bBarPressed = rRects.HitPress(CONFIG_MOUSE_SECTION, kBar, 1, barHit) == 0;
    p.fBarTop = barHit[0].fTop;
    p.iHover = iHover >= 0 && iHover < iCount ? iHover : -1;
    p.iClick = iClick >= 0 && iClick < iCount ? iClick : -1;
    const s32 iWheel = GetMouseWheelCode();
    p.iWheel = iWheel == MOUSE_WHEEL_FORWARD || iWheel == MOUSE_WHEEL_BACK ? iWheel : 0;
    return p;
}

// The wheel wins over the bar and always reports a change. The bar reports one only if the first
// row really moved, so holding it still stays silent.
bool ConfigListPointer::Scroll(ConfigScrollList* pList) const
{
    if (iWheel != 0) {
        pList->Wheel(iWheel == MOUSE_WHEEL_BACK);
        return true;
    }
    return bBarPressed && pList->Jump(fBarTop);
}

// Turns a position along the bar into a first row. The small offset keeps the truncation from
// falling one short: with a limit of 10, 0.5 gives 5.09 and so 5. The selected row moves by the
// same distance, except the reset row.
bool ConfigScrollList::Jump(f32 fTop)
{
    const s32 iNew = static_cast<s32>((fTop + 0.009f) * f32(LastFirst()));
    if (iNew == iFirst) {
        return false;
    }
    if (iRow != iResetRow) {
        iRow += iNew - iFirst;
    }
    iFirst = iNew;
    Clamp();
    return true;
}

// Past the reset row the list starts again at the top. Otherwise the window moves only when the
// row leaves its lower edge: with 8 visible from 0, row 7 to 8 makes the first row 1. Reaching the
// reset row does not scroll, as it lies outside the window.
void ConfigScrollList::Down()
{
    ++iRow;
    if (iRow > iResetRow) {
        iRow = 0;
        iFirst = 0;
    } else if (iRow - iFirst >= iVisible && iRow != iResetRow) {
        ++iFirst;
    }
    Clamp();
}

void ConfigScrollList::Up()
{
    // Leaving the reset row upward goes to the last list row, so the window jumps to its end
    // first.
    if (iRow == iResetRow) {
        iFirst = LastFirst();
    }
    --iRow;
    if (iRow < 0) {
        iRow = iResetRow;
    } else if (iRow < iFirst) {
        --iFirst;
    }
    Clamp();
}

// Restores the list's rules: the first row within its limits, and the selected row either the
// reset row or inside the window. The first row is settled before the row is compared with it.
// With first row 3, 8 visible and reset row 20, row 12 becomes 10.
void ConfigScrollList::Clamp()
{
    if (iFirst < 0) {
        iFirst = 0;
    } else if (iFirst > LastFirst()) {
        iFirst = LastFirst();
    }
    if (iRow < 0 || iRow > iResetRow) {
        iRow = iFirst;
    } else if (iRow != iResetRow && iRow < iFirst) {
        iRow = iFirst;
    } else if (iRow != iResetRow && iRow >= iFirst + iVisible) {
        iRow = iFirst + iVisible - 1;
    }
}

// ---- cConfigUi_ScrollPage

void cConfigUi_ScrollPage::Release()
{
    cConfigUi_Page::Release();
    m_slide.Release();
    m_own.Release();
    m_work.Release();
}

void cConfigUi_ScrollPage::Update(f32 fStep)
{
    cConfigUi_Page::Update(fStep);
    m_slide.Update(fStep);
}

// Shared part of Build for scrolling pages. Returns false for missing input before touching
// anything, so the derived page can stop there too.
bool cConfigUi_ScrollPage::BuildScrollPage(const CatAssetInfo* pPack, const char* pszName, s32 iRange)
{
    if (pPack == nullptr || pszName == nullptr) {
        return false;
    }
    cConfigUi_Page::Build(pPack, pszName);
    // The scroll bar's model comes from the common UI package, not the page's own. Without that
    // package its length, range and position are still set.
    if (const CatAssetInfo* pCommon = GetCommonUiPack()) {
        m_slide.BuildScroll(pCommon);
    }
    m_slide.SetLength(BAR_LENGTH);
    m_slide.SetRange(iRange, VISIBLE);
    m_slide.SetPos(m_iFirst);
    return true;
}

// Returns a clamped copy of the page's position. Changes to it do not reach the page until the
// caller writes iRow and iFirst back, as StepList does.
ConfigScrollList cConfigUi_ScrollPage::List() const
{
    ConfigScrollList list;
    list.iRow = m_iRow;
    list.iFirst = m_iFirst;
    list.iResetRow = m_iResetRow;
    list.iVisible = VISIBLE;
    list.Clamp();
    return list;
}

// Anything without PAD_DOWN counts as up, so call it only when one of the two keys is repeating.
void cConfigUi_ScrollPage::StepList(u32 uRepeat)
{
    ConfigScrollList list = List();
    if ((uRepeat & PAD_DOWN) != 0) {
        list.Down();
    } else {
        list.Up();
    }
    m_iRow = list.iRow;
    m_iFirst = list.iFirst;
}

void cConfigUi_ScrollPage::DrawBeforeWindow(const Matrix44& view, const Matrix44& projection)
{
    (void)view;
    (void)projection;
    // Draw calls this outside its loop test, so the bar also shows while the page opens and
    // closes.
    DrawSlideAt(m_slide, m_iScroll);
}

// List rows share the cursor nodes by their place in the window: row 5 with first row 3 uses node
// 2. The reset row has the extra node after them. A row outside the window gives -1.
s32 cConfigUi_ScrollPage::GetCursorNode(s32 iRow) const
{
    if (iRow == m_iResetRow) {
        return m_aiCur[VISIBLE];
    }
    const s32 k = iRow - m_iFirst;
    return k >= 0 && k < VISIBLE ? m_aiCur[k] : -1;
}
