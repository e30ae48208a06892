// The world map's menus (see world_menus.h).
#include "front/world_menus.h"

#include <cstdio>

#include "data/collectibles.h"
#include "data/game_text.h"
#include "data/quest_table.h"
#include "data/scenario_events.h"
#include "front/world_widgets.h"
#include "graphics/font.h"
#include "graphics/kmd/ckmd.h"
#include "graphics/kmd/cmodelinst.h"
#include "graphics/text_draw.h"
#include "sound/bgm.h"
#include "system/matrix.h"
#include "system/mouse_input.h"
#include "system/pad_input.h"
#include "ui/mouse_rect.h"
#include "ui/msgbox.h"
#include "ui/tutorial.h"

// Runs the world map's main menu, dungeon list and city menu, each a model table with a cursor and
// NEW marks that ride on named nodes of the model. Build looks up the nodes, BindParts builds the
// riding parts from the common pack, and the Open and Close calls start numbered motion states. In
// each frame Update passes on the time step, and Calc reads pad and mouse, then places the parts
// on their nodes. A choice is left in m_iResult, and input stays locked until the owner sets that
// back to WORLD_MENU_NONE. The main menu and the city menu share one template, while the dungeon
// list has its own scrolling code.
const s32 kWorldDungeonOrder[11] = {0, 5, 8, 3, 1, 6, 7, 4, 2, 9, 10};

namespace {

constexpr u32 kWorldMenusUp = 0x4;
constexpr u32 kWorldMenusDown = 0x10;
constexpr u32 kWorldMenusDecide = 0x400;
constexpr u32 kWorldMenusCancel = 0x200;
constexpr s32 kWorldMenusNameFlags = s32(0x80000008u);
constexpr s32 kFrameGroupFirst = 1;   // the entries' mesh groups, hidden in forced mode
constexpr s32 kFrameGroupLast = 12;

// The cancel and the save button of a menu of the map: the result they
// give, with its sound; false (nothing set) for any other press.
bool TakeCancelOrSave(u32 uTrigger, s32* piResult)
{
    // Cancel is tested before save, so when both are pressed in one pass the menu is cancelled.
    if ((uTrigger & kWorldMenusCancel) != 0) {
        *piResult = WORLD_MENU_CANCELLED;
        PlaySeCancel(nullptr, 0);
        return true;
    }
    if ((uTrigger & WORLD_SAVE_BUTTON) != 0) {
        *piResult = WORLD_MENU_SAVE;
        PlaySeCursor(nullptr, 0);
        return true;
    }
    return false;
}

// The row index is the state number given to PlayState: 0 opens, 3 dims, 4 undims, 5 closes and 6
// is the close for a quest. Reordering the rows means changing those numbers too.
constexpr TitleStateRow kMenuStates[] = {{false, 1}, {true, -1}, {true, -1}, {false, 2},
                                         {false, 1}, {false, -1}, {false, -1}};
// States by row index: 0 opens, 4 returns to the list, 5 closes. Calc accepts input and Draw
// writes the names in state 2 only.
constexpr TitleStateRow kListStates[] = {{false, 2}, {false, -1}, {true, -1}, {false, -1}, {false, 2}, {false, -1}};
constexpr TitleStateRow kCityStates[] = {{false, 1}, {true, -1}, {false, -1}};

// The order is the cursor order, because the index of a hovered rectangle becomes the cursor.
// Entries 0 and 1 are also the ones whose NEW flags SetQuestNewMark and RefreshCityNew write.
constexpr const char* kMenuRects[WORLD_MENU_ENTRIES] = {"world_quest", "world_city",   "world_setup", "world_sound",
                                                        "world_tuto",  "world_config", "world_exit"};
// These are rows on the screen, not dungeons; Calc adds m_iTop to turn a row into a list index.
constexpr const char* kListRects[WORLD_LIST_ROWS] = {"qutitle_01", "qutitle_02", "qutitle_03",
                                                     "qutitle_04", "qutitle_05", "qutitle_06"};
// Cities first and news last, the same order as m_abEnabled and m_abNew.
constexpr const char* kCityRects[WORLD_CITY_ENTRIES] = {"city_sor", "city_calva", "city_tiska", "city_ombr",
                                                        "city_news"};

// Fills the number into the format and searches row 0 of the table, so "j_new_%02d" with 3 looks
// for "j_new_03". The table must have been built before.
s32 FindNumberedNode(const CMenuBaseUi& ui, const char* pszFormat, s32 i)
{
    char szName[32];
    std::snprintf(szName, sizeof(szName), pszFormat, i);
    return ui.FindNodeIndex(0, szName);
}

// The part takes the world matrix of a node of the owner's row 0.
void PlaceAtNode(const CMenuBaseUi& owner, s32 iNode, CMenuBaseUi* pPart)
{
    const CModelInst* pInst = owner.GetModelInst(0, -1);
    // A node index of -1 or a missing model ends the call early, and the part keeps the matrix it
    // had.
    const Matrix44* pNode = pInst != nullptr && iNode >= 0 ? pInst->GetWorldMatrix(iNode) : nullptr;
    if (pNode == nullptr) {
        return;
    }
    Matrix44 placed;
    // The node's matrix is relative to the owner's model, so the owner's own world matrix is
    // applied on top of it.
    Mat44Multiply(&placed, *pNode, owner.GetWorldMatrixRef());
    pPart->SetWorldMatrix(placed);
}

// Moves a slide offset by fStep towards its target, within 0..fMax.
f32 StepSlide(f32 fOffset, bool bSelected, f32 fMax, f32 fStep)
{
    // Both ends are clamped, so an uneven step can't overshoot: with a maximum of 6, an offset of
    // 5 and a step of 2 give 6, and on the way back 1 gives 0 rather than -1.
    if (bSelected) {
        fOffset += fStep;
        return fOffset > fMax ? fMax : fOffset;
    }
    fOffset -= fStep;
    return fOffset < 0.0f ? 0.0f : fOffset;
}

// A node shifted to the right by its slide offset, over the motion's pose.
void ApplySlide(CModelInst* pInst, s32 iNode, f32 fOffset)
{
    // An offset of zero leaves the node entirely to the motion.
    const Matrix44* pLocal = pInst != nullptr && iNode >= 0 && fOffset > 0.0f ? pInst->GetLocalMatrix(iNode) : nullptr;
    if (pLocal == nullptr) {
        return;
    }
    Matrix44 m = *pLocal;
    // The offset is added to whatever the local matrix holds, so the motion has to write a fresh
    // pose before each call; otherwise the shift would add up from frame to frame.
    m.row[3].x += fOffset;
    pInst->SetLocalMatrix(iNode, m);
}

bool AnyCityEventDue()
{
    for (s32 i = 0; i < 4; ++i) {
        if (HasCityEvent(i)) {
            return true;
        }
    }
    return false;
}

}  // namespace

// ---- what the main menu and the city menu share

template <s32 N>
void CWorldEntryMenuUi<N>::ResetParts()
{
    CMenuBaseUi::Reset();
    m_cursor.Reset();
    // -1 is WORLD_MENU_NONE, the one value under which Calc reads input.
    m_iResult = -1;
    m_iCursor = 0;
    for (s32 i = 0; i < N; ++i) {
        m_aiCurNode[i] = -1;
        m_aiNewNode[i] = -1;
        m_aNew[i].Reset();
        m_abNew[i] = 0;
    }
}

template <s32 N>
void CWorldEntryMenuUi<N>::Release()
{
    CMenuBaseUi::Release();
    EachPart([](auto& rPart) { rPart.Release(); });
}

// The cursor nodes are named differently in the two menus, hence the format parameter; the NEW
// nodes share one naming. Call it after the table is built, since the names are searched in its
// row 0.
template <s32 N>
void CWorldEntryMenuUi<N>::FindPartNodes(const char* pszCursorFormat)
{
    for (s32 i = 0; i < N; ++i) {
        m_aiCurNode[i] = FindNumberedNode(*this, pszCursorFormat, i);
        m_aiNewNode[i] = FindNumberedNode(*this, "j_new_%02d", i);
    }
}

// The cursor and the NEW marks come from the common pack, not from the pack of the menu itself, so
// they are built apart from Build.
template <s32 N>
void CWorldEntryMenuUi<N>::BindParts(const CatAssetInfo* pCommonPack)
{
    m_cursor.Build(pCommonPack, "CUR_WIDTH");
    for (CNewIconUi& icon : m_aNew) {
        icon.Build(pCommonPack, "NEW");
    }
}

// Every part is opened, whether or not its entry is marked as new. Draw does the filtering by
// m_abNew, so a flag that changes while the menu is open needs no further call.
template <s32 N>
void CWorldEntryMenuUi<N>::OpenParts()
{
    EachPart([](auto& rPart) { OpenMenuUi(&rPart); });
}

template <s32 N>
void CWorldEntryMenuUi<N>::CloseParts()
{
    EachPart([](auto& rPart) { CloseMenuUi(&rPart); });
}

template <s32 N>
void CWorldEntryMenuUi<N>::Update(f32 fStep)
{
    CMenuBaseUi::Update(fStep);
    EachPart([fStep](auto& rPart) { rPart.Update(fStep); });
}

// Works out the next cursor without storing it, so the caller can compare it with the old one and
// play a sound only on a change. A hovered entry wins over the pad. The pad wraps around: with
// seven entries, up from 0 gives 6 and down from 6 gives 0.
template <s32 N>
s32 CWorldEntryMenuUi<N>::SteppedCursor(s32 iSection, const char* const* ppszRects, u32 uRepeat) const
{
    MouseRectHit hits[N] = {};
    const s32 iHover = GetMouseRectTable().HitHover(iSection, ppszRects, N, hits);
    if (iHover >= 0 && iHover < N) {
        return iHover;
    }
    if ((uRepeat & kWorldMenusUp) != 0) {
        return m_iCursor > 0 ? m_iCursor - 1 : N - 1;
    }
    if ((uRepeat & kWorldMenusDown) != 0) {
        return m_iCursor < N - 1 ? m_iCursor + 1 : 0;
    }
    return m_iCursor;
}

// The table's own Calc runs first and the placing last, so the parts take the nodes as this pass
// left them. m_iCursor indexes the node array unchecked and must stay within 0..N-1, which
// SetCursor and SteppedCursor both keep to.
template <s32 N>
void CWorldEntryMenuUi<N>::CalcParts()
{
    CWorldTableUi::Calc();
    EachPart([](auto& rPart) { rPart.Calc(); });
    PlaceAtNode(*this, m_aiCurNode[m_iCursor], &m_cursor);
    for (s32 i = 0; i < N; ++i) {
        PlaceAtNode(*this, m_aiNewNode[i], &m_aNew[i]);
    }
}

template <s32 N>
bool CWorldEntryMenuUi<N>::Draw(const Matrix44& view, const Matrix44& projection)
{
    const bool bDrawn = CMenuBaseUi::Draw(view, projection);
    m_cursor.Draw(view, projection);
    for (s32 i = 0; i < N; ++i) {
        if (m_abNew[i] != 0) {
            m_aNew[i].Draw(view, projection);
        }
    }
    // The result speaks for the table only; the cursor and the marks don't influence it.
    return bDrawn;
}

// The template's bodies are defined in this source file, so each size in use has to be
// instantiated here. A menu with another number of entries needs its own line or it won't link.
template class CWorldEntryMenuUi<WORLD_MENU_ENTRIES>;
template class CWorldEntryMenuUi<WORLD_CITY_ENTRIES>;

// ---- main menu

void CWorldMenuUi::Reset()
{
    ResetParts();
    for (s32 i = 0; i < WORLD_MENU_ENTRIES; ++i) {
        m_afSlide[i] = 0.0f;
        m_aiEntryNode[i] = -1;
    }
    m_frameOrder.clear();
}

void CWorldMenuUi::Release()
{
    CWorldEntryMenuUi::Release();
    m_frameOrder.clear();
}

// Assigns the flag both ways, so the city mark also goes out once no event is due and no news is
// unseen.
void CWorldMenuUi::RefreshCityNew() { m_abNew[1] = (AnyCityEventDue() || HasUnseenCharaNews()) ? 1 : 0; }

void CWorldMenuUi::Build(const CatAssetInfo* pPack, const char* pszName)
{
    // kMenuStates has as many rows as the menu has entries, and the one constant serves for both,
    // so the two numbers must stay equal. On failure the node indices keep the -1 from Reset,
    // which the placing and sliding code skips.
    if (!BuildTable(pPack, pszName, kMenuStates, WORLD_MENU_ENTRIES)) {
        return;
    }
    for (s32 i = 0; i < WORLD_MENU_ENTRIES; ++i) {
        m_aiEntryNode[i] = FindNumberedNode(*this, "j_menu_%02d", i);
    }
    FindPartNodes("j_menu_cur_%02d");
    RefreshCityNew();
    // Forced mode draws the frame alone: groups 1..12 select mask entry 1
    // (hidden), every other group entry 0 (shown). The table covers every
    // group of every row.
    s32 nGroups = kFrameGroupLast + 1;
    // The table must fit the row with the most groups, and never be shorter than 13, because the
    // loop below writes entries 1 to 12 whatever the model holds. A largest row of 20 groups gives
    // 20 entries, one of 5 still gives 13.
    for (s32 r = 0; r < m_nModelRows; ++r) {
        const CModelInst* pInst = GetModelInst(r, -1);
        const CKmd* pModel = pInst != nullptr ? pInst->GetModel() : nullptr;
        if (pModel != nullptr && pModel->GetGroupCount() > nGroups) {
            nGroups = pModel->GetGroupCount();
        }
    }
    m_frameOrder.assign(size_t(nGroups), 0);
    for (s32 g = kFrameGroupFirst; g <= kFrameGroupLast; ++g) {
        m_frameOrder[size_t(g)] = 1;
    }
}

// Only ever sets the mark: one nonzero byte is enough, while a null pointer, a count of zero or
// all-zero bytes leave an earlier mark standing. ResetParts clears it.
void CWorldMenuUi::SetQuestNewMark(const u8* pBytes, s32 n)
{
    for (s32 i = 0; pBytes != nullptr && i < n; ++i) {
        if (pBytes[i] != 0) {
            m_abNew[0] = 1;
        }
    }
}

void CWorldMenuUi::SetCursor(s32 iCursor)
{
    // A value out of range is ignored and the old cursor stays, since CalcParts uses it as an
    // array index.
    if (iCursor >= 0 && iCursor < WORLD_MENU_ENTRIES) {
        m_iCursor = iCursor;
    }
}

// The city mark is worked out again because events and news can change after Build. The result is
// not reset here: unless the owner does so, Calc goes on ignoring input.
bool CWorldMenuUi::Open()
{
    RefreshCityNew();
    OpenParts();
    return PlayState(0, 0, 1.0f, UI_PLAY_BOTH);
}

// Both ways of closing shut the cursor and the marks alike; they differ only in the motion state
// of the table.
void CWorldMenuUi::CloseWith(s32 iState)
{
    CloseParts();
    PlayState(0, iState, 1.0f, UI_PLAY_BOTH);
}

bool CWorldMenuUi::Close()
{
    CloseWith(5);
    return true;
}

void CWorldMenuUi::PlayCloseQuest() { CloseWith(6); }

// Only the cursor is closed; the NEW marks stay open, unlike in CloseWith. PlayUndim is the
// counterpart and opens just the cursor again.
void CWorldMenuUi::PlayDim()
{
    CloseMenuUi(&m_cursor);
    PlayState(0, 3, 1.0f, UI_PLAY_BOTH);
}

void CWorldMenuUi::PlayUndim()
{
    OpenMenuUi(&m_cursor);
    PlayState(0, 4, 1.0f, UI_PLAY_BOTH);
}

void CWorldMenuUi::Update(f32 fStep)
{
    // Kept for AdjustPose, which isn't given the time step but needs it for the speed of the
    // slide.
    m_fStep = fStep;
    CWorldEntryMenuUi::Update(fStep);
}

void CWorldMenuUi::AdjustPose(s32 iValue)
{
    (void)iValue;
    CModelInst* pInst = GetModelInst(0, -1);
    for (s32 i = 0; i < WORLD_MENU_ENTRIES; ++i) {
        // The selected entry moves out while all others move back, so after a cursor move two
        // plates can be in motion at once.
        m_afSlide[i] = StepSlide(m_afSlide[i], i == m_iCursor, WORLD_MENU_SLIDE, WORLD_SLIDE_SPEED * m_fStep);
        ApplySlide(pInst, m_aiEntryNode[i], m_afSlide[i]);
        // The entry's NEW mark rides on its plate, so the slid name never
        // runs under it.
        ApplySlide(pInst, m_aiNewNode[i], m_afSlide[i]);
    }
}

void CWorldMenuUi::Calc()
{
    // Nothing is read while a tutorial page or a message box (a notice of
    // the system's own, such as a failed save) is up, nor in the pass it
    // closes.
    const bool bPageUp = !GetTutorialLauncher().IsIdle() || !MsgBoxIsClosed();
    // The old flag must be read before it is overwritten. In the pass where the page is first seen
    // closed it is still 1, so the button press that closed the page can't also act on the menu;
    // input resumes one pass later.
    const bool bPageWasUp = m_bPageWasUp != 0;
    m_bPageWasUp = bPageUp ? 1 : 0;
    if (m_iResult == WORLD_MENU_NONE && IsLooping() && !bPageUp && !bPageWasUp) {
        const u32 uTrigger = GetPadTrigger();
        const u32 uRepeat = GetPadRepeat();
        s32 iCursor = m_iCursor;
        // Decide comes before cancel and save, and the cursor moves only when none of them is
        // pressed. A decision therefore applies to the entry selected before this pass.
        if ((uTrigger & kWorldMenusDecide) != 0) {
            m_iResult = WORLD_MENU_DECIDED;
            PlaySeDecide(nullptr, 0);
        } else if (!TakeCancelOrSave(uTrigger, &m_iResult)) {
            iCursor = SteppedCursor(WORLD_MENU_SECTION, kMenuRects, uRepeat);
        }
        if (iCursor != m_iCursor) {
            // The cursor is stored first because the help text is fetched by its new value.
            m_iCursor = iCursor;
            GetHelpWinUi().SetLine2(GetHelpText("WORLD_MENU_HELP", m_iCursor), WORLD_HELP_WIDTH_2);
            PlaySeCursor(nullptr, 0);
        }
    }
    // Runs even while input is locked, so the slide and the riding parts don't freeze behind a
    // page or after a choice.
    CalcParts();
}

bool CWorldMenuUi::DrawFrameOnly(const Matrix44& view, const Matrix44& projection)
{
    // Indexed by the values in m_frameOrder: 0 reads the 1 and is shown, 1 reads the 0 and is
    // hidden.
    static const u8 kMask[2] = {1, 0};
    bool bDrawn = false;
    // The order is empty until Build succeeds and again after Release; then only the cursor is
    // drawn.
    if (!m_frameOrder.empty()) {
        bDrawn = DrawWithGroupTables(view, projection, m_frameOrder.data(), kMask);
    }
    m_cursor.Draw(view, projection);
    return bDrawn;
}

// ---- dungeon list

void CWorldMenuSubUi::Reset()
{
    CMenuBaseUi::Reset();
    m_cursor.Reset();
    m_up.Reset();
    m_down.Reset();
    m_iResult = -1;
    m_iCursor = 0;
    m_iTop = 0;
    for (s32 r = 0; r < WORLD_LIST_ROWS; ++r) {
        m_aNew[r].Reset();
        m_afSlide[r] = 0.0f;
        m_aiRowNode[r] = -1;
        m_aiCurNode[r] = -1;
        m_aiNewNode[r] = -1;
        m_aiFontNode[r] = -1;
        m_apszName[r] = nullptr;
        m_abRowNew[r] = 0;
    }
    m_iUpNode = -1;
    m_iDownNode = -1;
    m_iSelected = 0;
    m_iCount = 0;
    for (s32 i = 0; i < WORLD_LIST_CAPACITY; ++i) {
        m_aiId[i] = 0;
        m_abIdNew[i] = 0;
    }
}

void CWorldMenuSubUi::Release()
{
    CMenuBaseUi::Release();
    m_cursor.Release();
    m_up.Release();
    m_down.Release();
    for (CNewIconUi& icon : m_aNew) {
        icon.Release();
    }
}

void CWorldMenuSubUi::Build(const CatAssetInfo* pPack, const char* pszName)
{
    if (!BuildTable(pPack, pszName, kListStates, 6)) {
        return;
    }
    for (s32 r = 0; r < WORLD_LIST_ROWS; ++r) {
        m_aiRowNode[r] = FindNumberedNode(*this, "j_q_%02d", r);
        m_aiCurNode[r] = FindNumberedNode(*this, "j_q_cur_%02d", r);
        m_aiNewNode[r] = FindNumberedNode(*this, "j_q_new_%02d", r);
        m_aiFontNode[r] = FindNumberedNode(*this, "font_%02d", r);
    }
    m_iUpNode = FindNodeIndex(0, "j_cur_up");
    m_iDownNode = FindNodeIndex(0, "j_cur_down");
    // The row plates: groups 0..6 select their own mask entries, all hidden
    // until the list is filled; any further group of the model never draws.
    const CModelInst* pInst = GetModelInst(0, -1);
    const CKmd* pModel = pInst != nullptr ? pInst->GetModel() : nullptr;
    if (pModel == nullptr) {
        return;
    }
    // The order table has at least one entry for each plate, even if the model has fewer groups,
    // so the loop below stays in bounds.
    const s32 nGroups = pModel->GetGroupCount() > WORLD_LIST_PLATES ? pModel->GetGroupCount() : WORLD_LIST_PLATES;
    std::vector<u8> order(size_t(nGroups), u8(0xFF));
    for (s32 g = 0; g < WORLD_LIST_PLATES; ++g) {
        order[size_t(g)] = u8(g);
    }
    const u8 mask[WORLD_LIST_PLATES] = {};
    SetGroupBuffers(0, nGroups, WORLD_LIST_PLATES, nullptr, nullptr);
    SetGroupTables(0, order.data(), mask, nGroups, WORLD_LIST_PLATES);
}

void CWorldMenuSubUi::BindParts(const CatAssetInfo* pCommonPack)
{
    m_cursor.Build(pCommonPack, "CUR_WIDTH");
    m_up.Build(pCommonPack, "CUR_LENGTH");
    m_down.Build(pCommonPack, "CUR_LENGTH");
    for (CNewIconUi& icon : m_aNew) {
        icon.Build(pCommonPack, "NEW");
    }
}

// Rebuilds the list in the order of kWorldDungeonOrder, whatever order the ids come in: {3, 0, 5}
// becomes {0, 5, 3}, with each NEW flag following its id. Ids missing from that table are dropped
// and duplicates are taken once, from their first place. The row names are not refreshed here;
// Open does that.
void CWorldMenuSubUi::SetDungeons(s32 n, const s32* piIds, const u8* pNew)
{
    for (s32 g = 0; g < WORLD_LIST_PLATES; ++g) {
        SetGroupVisible(0, g, WORLD_LIST_PLATES, false);
    }
    // A null array or a negative count gives an empty list, and ids beyond the capacity are
    // ignored. As each id is taken at most once, m_iCount can't exceed this number.
    const s32 nGiven = piIds == nullptr || n < 0 ? 0 : (n < WORLD_LIST_CAPACITY ? n : WORLD_LIST_CAPACITY);
    m_iCount = 0;
    for (s32 iId : kWorldDungeonOrder) {
        for (s32 i = 0; i < nGiven; ++i) {
            if (piIds[i] != iId) {
                continue;
            }
            m_aiId[m_iCount] = iId;
            m_abIdNew[m_iCount] = pNew != nullptr && pNew[i] != 0 ? 1 : 0;
            SetGroupVisible(0, m_iCount, WORLD_LIST_PLATES, true);
            ++m_iCount;
            break;
        }
    }
    // A cursor beyond a shortened list returns to the first entry; on an empty list it is 0 as
    // well, so code that reads m_aiId by cursor checks m_iCount first.
    if (m_iCursor >= m_iCount) {
        m_iCursor = 0;
    }
    KeepCursorVisible();
}

// Scrolls no further than needed to bring the cursor into the window. With six rows and the top at
// 0, cursor 6 moves the top to 1; wrapping from 0 up to entry 10 moves it to 5, and wrapping back
// to 0 returns it to 0.
void CWorldMenuSubUi::KeepCursorVisible()
{
    if (m_iCursor < m_iTop) {
        m_iTop = m_iCursor;
    } else if (m_iCursor - m_iTop > WORLD_LIST_ROWS - 1) {
        m_iTop = m_iCursor - (WORLD_LIST_ROWS - 1);
    }
    if (m_iTop < 0) {
        m_iTop = 0;
    }
}

void CWorldMenuSubUi::SelectDungeon(s32 iId)
{
    for (s32 i = 0; i < m_iCount; ++i) {
        if (m_aiId[i] == iId) {
            m_iCursor = i;
            KeepCursorVisible();
            break;
        }
    }
    // The id is recorded even when it isn't in the list; the cursor then stays put, and a later
    // Open of a filled list replaces the id with the one under the cursor.
    m_iSelected = iId;
}

// Caches the text and the NEW flag of each visible row, so it must run again whenever m_iTop or
// the list changes. Id 3 looks up "DUNGEON03". Rows past the end get a null name, which Draw
// skips.
void CWorldMenuSubUi::RefreshNames()
{
    for (s32 r = 0; r < WORLD_LIST_ROWS; ++r) {
        const s32 i = m_iTop + r;
        if (i < m_iCount) {
            char szKey[16];
            std::snprintf(szKey, sizeof(szKey), "DUNGEON%02d", m_aiId[i]);
            m_apszName[r] = GetGameText(TEXT_KIND_STAGE, szKey, 0);
            m_abRowNew[r] = m_abIdNew[i];
        } else {
            m_apszName[r] = nullptr;
            m_abRowNew[r] = 0;
        }
    }
}

// An arrow shows only while there is something to scroll to. With 11 dungeons and six rows, the up
// arrow needs a top above 0 and the down arrow a top below 5.
void CWorldMenuSubUi::ShowArrows()
{
    if (m_iTop > 0) {
        OpenMenuUi(&m_up);
    } else {
        CloseMenuUi(&m_up);
    }
    if (m_iCount > WORLD_LIST_ROWS && m_iTop < m_iCount - WORLD_LIST_ROWS) {
        m_down.PlayAppear();
    } else {
        m_down.PlayVanish();
    }
}

// Only opens arrows and closes none, which ShowArrows does while the cursor moves.
void CWorldMenuSubUi::OpenParts()
{
    OpenMenuUi(&m_cursor);
    if (m_iTop > 0) {
        OpenMenuUi(&m_up);
    }
    if (m_iCount > WORLD_LIST_ROWS && m_iTop < m_iCount - WORLD_LIST_ROWS) {
        m_down.PlayAppear();
    }
}

bool CWorldMenuSubUi::Open()
{
    OpenParts();
    RefreshNames();
    for (s32 r = 0; r < WORLD_LIST_ROWS && r < m_iCount; ++r) {
        OpenMenuUi(&m_aNew[r]);
    }
    // Brings the selection in line with the cursor at once, so GetSelectedDungeon is right before
    // the first cursor move.
    if (m_iCount > 0) {
        m_iSelected = m_aiId[m_iCursor];
    }
    return PlayState(0, 0, 1.0f, UI_PLAY_BOTH);
}

// Comes back to a list that was already filled: unlike Open, it keeps the cached names and
// m_iSelected as they are.
void CWorldMenuSubUi::PlayReturn()
{
    OpenParts();
    for (s32 r = 0; r < WORLD_LIST_ROWS && r < m_iCount; ++r) {
        OpenMenuUi(&m_aNew[r]);
    }
    PlayState(0, 4, 1.0f, UI_PLAY_BOTH);
}

void CWorldMenuSubUi::CloseWith(s32 iState)
{
    CloseMenuUi(&m_cursor);
    CloseMenuUi(&m_up);
    m_down.PlayVanish();
    for (s32 r = 0; r < WORLD_LIST_ROWS && r < m_iCount; ++r) {
        CloseMenuUi(&m_aNew[r]);
    }
    PlayState(0, iState, 1.0f, UI_PLAY_BOTH);
}

bool CWorldMenuSubUi::Close()
{
    CloseWith(5);
    return true;
}

void CWorldMenuSubUi::Update(f32 fStep)
{
    m_fStep = fStep;
    CMenuBaseUi::Update(fStep);
    m_cursor.Update(fStep);
    m_up.Update(fStep);
    m_down.Update(fStep);
    for (CNewIconUi& icon : m_aNew) {
        icon.Update(fStep);
    }
}

void CWorldMenuSubUi::AdjustPose(s32 iValue)
{
    (void)iValue;
    CModelInst* pInst = GetModelInst(0, -1);
    for (s32 r = 0; r < WORLD_LIST_ROWS && r < m_iCount; ++r) {
        // Offsets belong to screen rows, not to dungeons. When the list scrolls under a cursor on
        // the last row, say from entry 5 to 6 with the top going from 0 to 1, row 5 stays selected
        // and its plate stays out while the name on it changes.
        m_afSlide[r] = StepSlide(m_afSlide[r], r == m_iCursor - m_iTop, WORLD_LIST_SLIDE, WORLD_SLIDE_SPEED * m_fStep);
        ApplySlide(pInst, m_aiRowNode[r], m_afSlide[r]);
    }
}

void CWorldMenuSubUi::Calc()
{
    if (m_iResult == WORLD_MENU_NONE && IsUiState2(*this)) {
        const u32 uTrigger = GetPadTrigger();
        const u32 uRepeat = GetPadRepeat();
        s32 iCursor = m_iCursor;
        if ((uTrigger & kWorldMenusDecide) != 0) {
            const s32 iId = m_iCount > 0 ? m_aiId[m_iCursor] : -1;
            // Called without a buffer just to get the number of quests. An empty list or a dungeon
            // without quests gives the error sound, and the result stays unset so that the list
            // goes on reading input.
            if (iId >= 0 && ListDungeonQuests(iId, nullptr, 0, nullptr) > 0) {
                m_iSelected = iId;
                m_iResult = WORLD_MENU_DECIDED;
                PlaySeDecide(nullptr, 0);
            } else {
                PlaySeError(nullptr, 0);
            }
        } else if (!TakeCancelOrSave(uTrigger, &m_iResult) && m_iCount > 0) {
            MouseRectHit hits[WORLD_LIST_ROWS] = {};
            const s32 iHover = GetMouseRectTable().HitHover(WORLD_LIST_SECTION, kListRects, WORLD_LIST_ROWS, hits);
            if (iHover >= 0 && iHover < WORLD_LIST_ROWS) {
                // With the top at 3, hovering over row 2 selects entry 5. A row without a dungeon
                // is ignored.
                if (m_iTop + iHover < m_iCount) {
                    iCursor = m_iTop + iHover;
                }
            } else if ((uRepeat & kWorldMenusUp) != 0) {
                iCursor = iCursor > 0 ? iCursor - 1 : m_iCount - 1;
            } else if ((uRepeat & kWorldMenusDown) != 0) {
                iCursor = iCursor + 1 < m_iCount ? iCursor + 1 : 0;
            }
        }
        if (iCursor != m_iCursor) {
            m_iCursor = iCursor;
            // The order matters: the scroll position has to be settled before the names and
            // arrows, which are both derived from m_iTop.
            KeepCursorVisible();
            RefreshNames();
            ShowArrows();
            m_iSelected = m_aiId[m_iCursor];
            PlaySeCursor(nullptr, 0);
        }
    }
    CWorldTableUi::Calc();
    m_cursor.Calc();
    m_up.Calc();
    m_down.Calc();
    for (CNewIconUi& icon : m_aNew) {
        icon.Calc();
    }
    const s32 iRow = m_iCursor - m_iTop;
    if (iRow >= 0 && iRow < WORLD_LIST_ROWS) {
        PlaceAtNode(*this, m_aiCurNode[iRow], &m_cursor);
    }
    PlaceAtNode(*this, m_iUpNode, &m_up);
    PlaceAtNode(*this, m_iDownNode, &m_down);
    for (s32 r = 0; r < WORLD_LIST_ROWS; ++r) {
        PlaceAtNode(*this, m_aiNewNode[r], &m_aNew[r]);
    }
}

bool CWorldMenuSubUi::Draw(const Matrix44& view, const Matrix44& projection)
{
    const bool bDrawn = CMenuBaseUi::Draw(view, projection);
    m_cursor.Draw(view, projection);
    m_up.Draw(view, projection);
    m_down.Draw(view, projection);
    const CModelInst* pInst = GetModelInst(0, -1);
    for (s32 r = 0; r < WORLD_LIST_ROWS && r < m_iCount; ++r) {
        const Matrix44* pNode =
            pInst != nullptr && m_aiFontNode[r] >= 0 ? pInst->GetWorldMatrix(m_aiFontNode[r]) : nullptr;
        if (pNode == nullptr) {
            continue;
        }
        m_avTextPos[r] = pNode->row[3];
        Mat44GetScale(&m_avTextScale[r], *pNode);
        // The names are written only in state 2, so they are absent while the list opens or
        // closes; the position and scale above are still stored.
        if (!IsUiState2(*this) || m_apszName[r] == nullptr) {
            continue;
        }
        Vector4 screen;
        ProjectToScreen(&screen, m_avTextPos[r], view, projection);
        // Set before measuring, so that the width is taken in the font that is drawn.
        SetFont(0);
        const f32 fWidth = MeasureStringWidth(m_apszName[r], 1.0f);
        // Long names are squeezed in width only: one measuring 1.25 times the limit gets a factor
        // of 0.8, and the height stays. Shorter names are never stretched.
        const f32 fFit = fWidth > WORLD_NAME_WIDTH ? WORLD_NAME_WIDTH / fWidth : 1.0f;
        DrawString(m_apszName[r], screen.x, screen.y, 1.0f, 1.0f, 1.0f, 1.0f, m_avTextScale[r].x * fFit,
                   m_avTextScale[r].y, kWorldMenusNameFlags, 0.0f, -64.0f, -64.0f);
    }
    // A second loop, so that the NEW marks come after all names and lie on top of them.
    for (s32 r = 0; r < WORLD_LIST_ROWS && r < m_iCount; ++r) {
        if (m_abRowNew[r] != 0) {
            m_aNew[r].Draw(view, projection);
        }
    }
    return bDrawn;
}

// ---- city menu

void CWorldCityMenuUi::Reset()
{
    ResetParts();
    for (s32 i = 0; i < WORLD_CITY_ENTRIES; ++i) {
        m_aiBlackNode[i] = -1;
        m_abEnabled[i] = 0;
    }
    m_bSavedMouseDecide = 0;
}

// A city can be chosen exactly while it has an event, and is marked as new for just as long. News
// differ: they stay available once read, but lose the mark.
void CWorldCityMenuUi::RefreshFlags()
{
    for (s32 i = 0; i < WORLD_CITY_NEWS; ++i) {
        m_abEnabled[i] = m_abNew[i] = HasCityEvent(i) ? 1 : 0;
    }
    m_abNew[WORLD_CITY_NEWS] = HasUnseenCharaNews() ? 1 : 0;
    m_abEnabled[WORLD_CITY_NEWS] = HasCharaNews() ? 1 : 0;
}

void CWorldCityMenuUi::Build(const CatAssetInfo* pPack, const char* pszName)
{
    if (!BuildTable(pPack, pszName, kCityStates, 3)) {
        return;
    }
    FindPartNodes("j_cur_%02d");
    for (s32 i = 0; i < WORLD_CITY_ENTRIES; ++i) {
        m_aiBlackNode[i] = FindNumberedNode(*this, "j_black_%02d", i);
    }
    RefreshFlags();
}

bool CWorldCityMenuUi::Open()
{
    RefreshFlags();
    OpenParts();
    // An open menu must not save the mouse setting again. It would store its own "disabled" as the
    // old value, and RestoreMouseDecide could no longer bring back the real one.
    if (IsInOrLoop()) {
        return false;
    }
    // The menu reads clicks itself while it is open.
    m_bSavedMouseDecide = IsMouseDecideDisabled() ? 1 : 0;
    SetMouseDecideDisabled(true);
    return PlayState(0, 0, 1.0f, UI_PLAY_BOTH);
}

void CWorldCityMenuUi::RestoreMouseDecide() { SetMouseDecideDisabled(m_bSavedMouseDecide != 0); }

bool CWorldCityMenuUi::Close()
{
    CloseParts();
    // Outside the opening and looping states there is no motion to play, so only the mouse setting
    // is put back.
    if (IsInOrLoop()) {
        return PlayState(0, 2, 1.0f, UI_PLAY_BOTH);
    }
    RestoreMouseDecide();
    return false;
}

void CWorldCityMenuUi::AdjustPose(s32 iValue)
{
    (void)iValue;
    CModelInst* pInst = GetModelInst(0, -1);
    if (pInst == nullptr) {
        return;
    }
    // Only the disabled entries keep their dark cover.
    for (s32 i = 0; i < WORLD_CITY_ENTRIES; ++i) {
        const Matrix44* pLocal = m_abEnabled[i] != 0 && m_aiBlackNode[i] >= 0 ? pInst->GetLocalMatrix(m_aiBlackNode[i])
                                                                               : nullptr;
        if (pLocal != nullptr) {
            Matrix44 m = *pLocal;
            // Zeroing the three axis rows shrinks the cover to a point, which makes it vanish
            // without touching its position in row 3.
            m.row[0] = Vector4();
            m.row[1] = Vector4();
            m.row[2] = Vector4();
            pInst->SetLocalMatrix(m_aiBlackNode[i], m);
        }
    }
}

void CWorldCityMenuUi::Calc()
{
    if (m_iResult == WORLD_MENU_NONE && IsLooping()) {
        u32 uTrigger = GetPadTrigger();
        const u32 uRepeat = GetPadRepeat();
        MouseRectHit hits[WORLD_CITY_ENTRIES] = {};
        // A click is turned into the decide button, so both take the same path below. Which
        // rectangle was hit isn't used: the decision falls on m_iCursor, which SteppedCursor moves
        // to the hovered entry in passes without a press.
        if (GetMouseRectTable().HitClick(WORLD_CITY_SECTION, kCityRects, WORLD_CITY_ENTRIES, hits) >= 0) {
            uTrigger |= kWorldMenusDecide;
        }
        if ((uTrigger & kWorldMenusDecide) != 0) {
            // A disabled entry leaves the result unset, so the menu stays open and keeps reading
            // input.
            if (m_abEnabled[m_iCursor] != 0) {
                m_iResult = WORLD_MENU_DECIDED;
                PlaySeDecide(nullptr, 0);
            } else {
                PlaySeError(nullptr, 0);
            }
            RestoreMouseDecide();
        } else if ((uTrigger & kWorldMenusCancel) != 0) {
            m_iResult = WORLD_MENU_CANCELLED;
            PlaySeCancel(nullptr, 0);
            RestoreMouseDecide();
        } else {
            const s32 iCursor = SteppedCursor(WORLD_CITY_SECTION, kCityRects, uRepeat);
            if (iCursor != m_iCursor) {
                m_iCursor = iCursor;
                PlaySeCursor(nullptr, 0);
            }
        }
    }
    CalcParts();
}
