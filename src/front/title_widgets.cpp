// The title screen's widgets (see title_widgets.h).
#include "front/title_widgets.h"

#include "data/flag_store.h"
#include "data/game_data.h"
#include "data/game_text.h"
#include "data/save_machine.h"
#include "front/config_ui_root.h"
#include "graphics/font.h"
#include "graphics/kmd/cmodelinst.h"
#include "graphics/render_state.h"
#include "graphics/screen_fade.h"
#include "graphics/sprite_draw.h"
#include "graphics/text_draw.h"
#include "sound/bgm.h"
#include "sound/game_sound.h"
#include "sound/sys_voice.h"
#include "system/ccatasset.h"
#include "system/cvsync.h"
#include "system/format_text.h"
#include "system/main_window.h"
#include "system/matrix.h"
#include "system/pad_input.h"
#include "system/scene_switcher.h"
#include "ui/ccommonui.h"
#include "ui/mouse_rect.h"
#include "ui/msgbox.h"
#include "ui/saveloadwin.h"

namespace {

constexpr u32 kTitleWidgetsUp = 0x4;
constexpr u32 kTitleWidgetsRight = 0x8;
constexpr u32 kTitleWidgetsDown = 0x10;
constexpr u32 kTitleWidgetsLeft = 0x20;
constexpr u32 kDecide = 0x400;
constexpr u32 kTitleWidgetsCancel = 0x200;
constexpr s32 kCharaCount = 10;
constexpr s32 kTitleWidgetsMsgBoxNotice = 3;
constexpr f32 kLoadDimAlpha = 0.8f;
constexpr s32 kHelpFlags = s32(0x80000008u);
constexpr s32 kConfirmFlags = s32(0x80000002u);
constexpr f32 kConfirmTextX = 480.0f;

// State tables.
constexpr TitleStateRow kThreeStates[] = {{false, 1}, {true, -1}, {false, -1}};
// A row is a state's number, with its loop switch and the state that follows it, -1 for none.
// State 0 comes in and hands on to loop 1; MoveLogoAside plays 2, which hands on to loop 3; 4 is
// the accept and 5 the closing, and both just end.
constexpr TitleStateRow kLogoStates[] = {{false, 1}, {true, -1}, {false, 3}, {true, -1}, {false, -1}, {false, -1}};
// State 4 is the way back to the list: it runs once and hands on to loop 1. The title menu plays
// it when the sub-menu, the configuration or the contents panel is left.
constexpr TitleStateRow kSelectStates[] = {{false, 1}, {true, -1}, {true, -1}, {false, 2}, {false, 1}, {false, -1}};
// State 0 has no follower here because the loop after it depends on the choice: Calc picks state 1
// or 3 when it ends.
constexpr TitleStateRow kChoiceStates[] = {{false, -1}, {true, -1}, {true, -1}, {true, -1},
                                           {true, -1},  {false, -1}, {false, -1}, {false, -1}};

template <size_t N>
constexpr s32 Rows(const TitleStateRow (&)[N])
{
    return s32(N);
}

// The order must be that of the TITLE_ENTRY_ constants, since the index of the rectangle under the
// pointer is used as the cursor without any mapping.
constexpr const char* kEntryRects[TITLE_MENU_ENTRIES] = {"Top_Story", "Top_Pruv", "Top_Zav",
                                                         "Top_Conf",  "Top_Dlc",  "Top_Exit"};
constexpr const char* kSubMenuRects[2] = {"Story_New", "Story_Conti"};
constexpr const char* kConfirmRects[2] = {"New_CPU", "New_Candi"};

// A text at a node of row 0: the node's translation and scale.
bool NodePlacement(const CMenuBaseUi& ui, s32 iNode, Vector4* pPos, Vector4* pScale)
{
    const CModelInst* pInst = ui.GetModelInst(0, -1);
    const Matrix44* pNode = pInst != nullptr && iNode >= 0 ? pInst->GetWorldMatrix(iNode) : nullptr;
    // Happens when the model is not built or the node was not found (-1). The outputs are left
    // untouched, and the callers then draw no text.
    if (pNode == nullptr) {
        return false;
    }
    *pPos = pNode->row[3];
    Mat44GetScale(pScale, *pNode);
    return true;
}

bool IsModeLocked(s32 iEntry)
{
    return (iEntry == TITLE_ENTRY_VS && !GetFlag("VSMode")) || (iEntry == TITLE_ENTRY_TOWER && !GetFlag("TowerMode"));
}

}  // namespace

// ---- tables

bool CTitleTableUi::BuildTable(const CatAssetInfo* pPack, const char* pszName, const TitleStateRow* pRows, s32 nRows)
{
    // The false return tells the callers' Build methods to stop before they look up nodes or build
    // children from a pack that is not there.
    if (pPack == nullptr || pszName == nullptr) {
        return false;
    }
    CMenuBaseUi::Build(pPack, pszName);
    // Rows past TITLE_MAX_STATES are dropped, so the loop stays inside m_aState.
    m_nStates = nRows < TITLE_MAX_STATES ? nRows : TITLE_MAX_STATES;
    for (s32 n = 0; n < m_nStates; ++n) {
        FillUiState(&m_aState[n], pPack, pszName, n, pRows[n].bLoop, pRows[n].iNext);
    }
    return true;
}

// ---- press start

void CTitleLogo::Reset()
{
    CMenuBaseUi::Reset();
    // -1 is no answer yet, and 0 is a press taken.
    m_iResult = -1;
}

void CTitleLogo::Build(const CatAssetInfo* pPack, const char* pszName)
{
    BuildTable(pPack, pszName, kLogoStates, Rows(kLogoStates));
}

// Closes from coming in (0) and from the two loops (1 and 3). During the accept, the move aside or
// the closing itself it does nothing and returns false.
bool CTitleLogo::Close()
{
    if (IsState(0) || IsState(1) || IsState(3)) {
        return PlayState(0, 5, 1.0f, UI_PLAY_BOTH);
    }
    return false;
}

void CTitleLogo::Calc()
{
    // A press counts only in a looping state, not while the logo comes in. The answer is kept
    // until it is reset, so the title task may read it some passes later.
    if (m_iResult == -1 && IsLooping() && (GetPadTrigger() & TITLE_PRESS_BUTTONS) != 0) {
        m_iResult = 0;
    }
    CMenuBaseUi::Calc();
}

void CTitleLogo::PlayAccept()
{
    PlaySe(GetSystemSeBank(), "sys_gamen_seni", nullptr, 0);
    PlayState(0, 4, 1.0f, UI_PLAY_BOTH);
}

// ---- entry list and highlight

void CTitleMenuUi::Build(const CatAssetInfo* pPack, const char* pszName)
{
    if (!BuildTable(pPack, pszName, kThreeStates, Rows(kThreeStates))) {
        return;
    }
    CModelInst* pInst = GetModelInst(0, -1);
    if (pInst == nullptr) {
        return;
    }
    // Locked modes show entry 6 of the instance's own texture set.
    if (!GetFlag("VSMode")) {
        // The flags are read once, at Build, so a mode unlocked after that keeps its locked
        // picture for this visit. IsModeLocked reads the flags afresh at each call.
        pInst->SetMaterialTexture("KLD7_main_title_01", 0, pInst->GetTexture(), TITLE_LOCKED_TEXTURE);
    }
    if (!GetFlag("TowerMode")) {
        pInst->SetMaterialTexture("KLD7_main_title_02", 0, pInst->GetTexture(), TITLE_LOCKED_TEXTURE);
    }
}

void CTitleSelectUi::Build(const CatAssetInfo* pPack, const char* pszName)
{
    BuildTable(pPack, pszName, kSelectStates, Rows(kSelectStates));
}

bool CTitleSelectUi::Close()
{
    return IsInOrLoop() ? PlayState(0, 5, 1.0f, UI_PLAY_BOTH) : false;
}

// ---- two-choice widgets

void CTitleSubMenu2Ui::Reset()
{
    CMenuBaseUi::Reset();
    m_iResult = -1;
    m_iChoice = 0;
    m_aiCurNode[0] = m_aiCurNode[1] = -1;
    m_bOpenedThisPass = 0;
    Mat44Identity(&m_mCursor);
    m_cursor.Reset();
}

void CTitleSubMenuUi::Reset()
{
    CTitleSubMenu2Ui::Reset();
    // Choice 0 is a new game and 1 is continuing, so the cursor starts on continuing as soon as
    // there is a save.
    m_iChoice = AnySaveExists() ? 1 : 0;
}

void CTitleSubMenu2Ui::Release()
{
    CMenuBaseUi::Release();
    m_cursor.Release();
}

void CTitleSubMenuUi::Update(f32 fStep)
{
    CMenuBaseUi::Update(fStep);
    // CTitleSubMenu2Ui::Calc leaves this class out when it advances the cursor. Doing both would
    // run the cursor at double speed.
    m_cursor.Update(fStep);
}

void CTitleSubMenu2Ui::Build(const CatAssetInfo* pPack, const char* pszName)
{
    if (!BuildTable(pPack, pszName, kChoiceStates, Rows(kChoiceStates))) {
        return;
    }
    m_aiCurNode[0] = FindNodeIndex(0, "j_cur_00");
    m_aiCurNode[1] = FindNodeIndex(0, "j_cur_01");
}

bool CTitleSubMenuUi::Open()
{
    OpenMenuUi(&m_cursor);
    // States 0 to 4 are coming in and the choice loops, so the window is already up and must not
    // start over.
    if (GetCurState() >= 0 && GetCurState() <= 4) {
        return false;
    }
    // The title menu opens this window in its own Calc and calls this widget's Calc later in the
    // same pass. Without the mark, the decide press that opened the window would also pick its
    // first answer.
    m_bOpenedThisPass = 1;
    return PlayState(0, 0, 1.0f, UI_PLAY_BOTH);
}

bool CTitleSubMenu2Ui::Open()
{
    OpenMenuUi(&m_cursor);
    if (GetCurState() >= 0 && GetCurState() <= 4) {
        return false;
    }
    // The sub-menu's Open has no sound of its own, since DecideEntry has just played one for the
    // entry.
    PlaySeMenuOpen2(nullptr, 0);
    m_bOpenedThisPass = 1;
    return PlayState(0, 0, 1.0f, UI_PLAY_BOTH);
}

bool CTitleSubMenu2Ui::Close()
{
    CloseMenuUi(&m_cursor);
    if (GetCurState() >= 0 && GetCurState() <= 4) {
        return PlayState(0, 7, 1.0f, UI_PLAY_BOTH);
    }
    return false;
}

// Choice 0 has its loop in state 1 and choice 1 in state 3.
void CTitleSubMenu2Ui::PlayChoiceState() { PlayState(0, m_iChoice == 0 ? 1 : 3, 1.0f, UI_PLAY_BOTH); }

void CTitleSubMenu2Ui::PlayDecideSe() { PlaySeEncounter(nullptr, 0); }
void CTitleSubMenuUi::PlayDecideSe() { PlaySeDecide(nullptr, 0); }
const char* const* CTitleSubMenu2Ui::GetRectNames() const { return kConfirmRects; }
const char* const* CTitleSubMenuUi::GetRectNames() const { return kSubMenuRects; }
// The confirm window lays its two choices side by side: left and right step
// them as well as up and down. The sub-menu's stand one above the other.
u32 CTitleSubMenu2Ui::GetStepKeys() const { return kTitleWidgetsUp | kTitleWidgetsDown | kTitleWidgetsLeft | kTitleWidgetsRight; }
u32 CTitleSubMenuUi::GetStepKeys() const { return kTitleWidgetsUp | kTitleWidgetsDown; }

void CTitleSubMenu2Ui::ChoiceInput()
{
    const u32 uTrigger = GetPadTrigger();
    // Decide is looked at before cancel and before any movement, so it takes the choice lit since
    // the last pass, even if the pointer has moved in this one. Result 0 means decided, with the
    // choice in m_iChoice; 1 means backed out.
    if ((uTrigger & kDecide) != 0) {
        m_iResult = 0;
        PlayDecideSe();
        return;
    }
    if ((uTrigger & kTitleWidgetsCancel) != 0) {
        m_iResult = 1;
        PlaySeCancel(nullptr, 0);
        return;
    }
    const u32 uRepeat = GetPadRepeat();
    s32 iChoice = m_iChoice;
    MouseRectHit hits[2] = {};
    const s32 iHover = GetMouseRectTable().HitHover(TITLE_MOUSE_SECTION, GetRectNames(), 2, hits);
    // A pointer on either choice wins over the keys; any other answer counts as no hit and lets
    // the keys step.
    if (iHover == 0 || iHover == 1) {
        iChoice = iHover;
    } else if ((uRepeat & GetStepKeys()) != 0) {
        // Two choices: every step goes to the other one.
        iChoice = iChoice == 0 ? 1 : 0;
    }
    // A pointer resting on the lit choice changes nothing, so neither the sound nor the animation
    // is started again on each pass.
    if (iChoice != m_iChoice) {
        m_iChoice = iChoice;
        // While the window comes in, the cursor moves at once and the lit
        // plate follows when the choice's loop starts.
        if (!IsState(0)) {
            PlayChoiceState();
        }
        PlaySeCursor(nullptr, 0);
    }
}

void CTitleSubMenu2Ui::Calc()
{
    // The cursor shows from the moment the window opens, so the window
    // takes input from then on, coming in as well, except in the pass it
    // opened in: that pass's press is the one that opened it.
    const bool bJustOpened = m_bOpenedThisPass != 0;
    m_bOpenedThisPass = 0;
    if (IsState(0) && IsStateEnd()) {
        PlayChoiceState();
    }
    // An answered window takes no more input until ResetResult. This keeps the sub-menu quiet
    // under the confirm window: its result stays 0 until the player backs out of that window.
    if (m_iResult == -1 && !bJustOpened && (IsChoosing() || IsState(0))) {
        ChoiceInput();
    }
    CMenuBaseUi::Calc();
    m_cursor.Calc();
    // The confirm window's choice has no Update of its own: its cursor
    // advances here.
    if (dynamic_cast<CTitleSubMenuUi*>(this) == nullptr) {
        m_cursor.Update(GetScaledFrameStep());
    }
}

void CTitleSubMenu2Ui::PlaceCursor()
{
    // Any choice other than 1 uses the first node, so the index stays inside the two-entry array.
    const s32 iNode = m_aiCurNode[m_iChoice == 1 ? 1 : 0];
    const CModelInst* pInst = GetModelInst(0, -1);
    const Matrix44* pNode = pInst != nullptr && iNode >= 0 ? pInst->GetWorldMatrix(iNode) : nullptr;
    if (pNode == nullptr) {
        return;
    }
    Matrix44 local;
    m_cursor.GetWorldMatrix(&local);
    // Only the node's position is taken; the cursor keeps its own rotation and scale. The product
    // with m_mWorld then carries it to where the window stands. Without a node the last matrix
    // stays, which is the identity after Reset.
    local.row[3] = pNode->row[3];
    Mat44Multiply(&m_mCursor, local, m_mWorld);
}

bool CTitleSubMenu2Ui::Draw(const Matrix44& view, const Matrix44& projection)
{
    const bool bDrawn = CMenuBaseUi::Draw(view, projection);
    m_cursor.SetWorldMatrix(m_mCursor);
    m_cursor.Draw(view, projection);
    return bDrawn;
}

// ---- confirm window

void CTitleConfirmUi::Reset()
{
    CMenuBaseUi::Reset();
    m_iSelectNode = m_iFontNode = -1;
    m_choice.Reset();
}

void CTitleConfirmUi::Release()
{
    CMenuBaseUi::Release();
    m_choice.Release();
}

void CTitleConfirmUi::Update(f32 fStep)
{
    CMenuBaseUi::Update(fStep);
    m_choice.Update(fStep);
}

void CTitleConfirmUi::Build(const CatAssetInfo* pPack, const char* pszName)
{
    if (!BuildTable(pPack, pszName, kThreeStates, Rows(kThreeStates))) {
        return;
    }
    m_iSelectNode = FindNodeIndex(0, "j_select");
    m_iFontNode = FindNodeIndex(0, "font_00");
    m_choice.Build(pPack, "SUBMENU2");
    m_pszText = GetHelpText("TITLE_MENU_CONFIRM", 0);
}

bool CTitleConfirmUi::Open()
{
    // Marks the choice as just opened. The window is opened from the title menu's Calc, ahead of
    // its own Calc in that pass, so the same press cannot answer it.
    m_choice.Open();
    return OpenMenuUi(this);
}

bool CTitleConfirmUi::Close()
{
    m_choice.Close();
    return CloseMenuUi(this);
}

void CTitleConfirmUi::Calc()
{
    CMenuBaseUi::Calc();
    m_choice.Calc();
    // The choice sits at the window's node "j_select".
    const CModelInst* pInst = GetModelInst(0, -1);
    const Matrix44* pNode = pInst != nullptr && m_iSelectNode >= 0 ? pInst->GetWorldMatrix(m_iSelectNode) : nullptr;
    if (pNode != nullptr) {
        Matrix44 placed;
        // The choice's own matrix is set here, and PlaceCursor multiplies by it, so the cursor has
        // to be placed after this Calc.
        Mat44Multiply(&placed, *pNode, m_mWorld);
        m_choice.SetWorldMatrix(placed);
    }
}

bool CTitleConfirmUi::Draw(const Matrix44& view, const Matrix44& projection)
{
    const bool bDrawn = CMenuBaseUi::Draw(view, projection);
    m_choice.Draw(view, projection);
    // The text shows only while the window stands still, not as it comes in or goes. Its height
    // and scale follow the node, but its x is the fixed kConfirmTextX.
    if (IsLooping() && m_pszText != nullptr && NodePlacement(*this, m_iFontNode, &m_vTextPos, &m_vTextScale)) {
        Vector4 screen;
        ProjectToScreen(&screen, m_vTextPos, view, projection);
        SetFont(0);
        DrawString(m_pszText, kConfirmTextX, screen.y, 1.0f, 1.0f, 1.0f, 1.0f, m_vTextScale.x, m_vTextScale.y,
                   kConfirmFlags, 0.0f, 0.0f, 0.0f);
    }
    return bDrawn;
}

// ---- the title menu

void CTitleBaseJntUi::ZeroInit()
{
    m_confirm.ClearText();
    m_dlc.GetWindow().ZeroInit();
    m_pszHelp = nullptr;
}

void CTitleBaseJntUi::Reset()
{
    CMenuBaseUi::Reset();
    m_iResult = -1;
    m_iSubState = TITLE_SUB_LIST;
    m_iAfterLoadFailed = TITLE_SUB_LIST;
    m_iCursor = TITLE_ENTRY_STORY;
    for (s32 i = 0; i < TITLE_MENU_ENTRIES; ++i) {
        m_aiMenuNode[i] = m_aiSubMenuNode[i] = -1;
    }
    m_iFontNode = -1;
    m_pszHelp = nullptr;
    // Stays 0 until the menu first loops and takes input; until then Draw leaves out the menu's
    // own model.
    m_bDrawn = 0;
    m_menu.Reset();
    m_select.Reset();
    m_subMenu.Reset();
    m_confirm.Reset();
    m_dlc.Reset();
}

void CTitleBaseJntUi::Release()
{
    CMenuBaseUi::Release();
    m_menu.Release();
    m_select.Release();
    m_subMenu.Release();
    m_confirm.Release();
    m_dlc.Release();
}

void CTitleBaseJntUi::Update(f32 fStep)
{
    CMenuBaseUi::Update(fStep);
    m_menu.Update(fStep);
    m_select.Update(fStep);
    m_subMenu.Update(fStep);
    m_confirm.Update(fStep);
    m_dlc.Update(fStep);
    if (m_iSubState == TITLE_SUB_CONFIG) {
        GetConfigUiRoot()->Animate(fStep);
    }
}

void CTitleBaseJntUi::Build(const CatAssetInfo* pPack, const char* pszName)
{
    if (!BuildTable(pPack, pszName, kThreeStates, Rows(kThreeStates))) {
        return;
    }
    for (s32 i = 0; i < TITLE_MENU_ENTRIES; ++i) {
        char szNode[32];
        // For entry 3 these are "j_menu_03", where the highlight sits, and "j_sub_menu_03", where
        // the sub-menu opens.
        FormatText32(szNode, 31, "j_menu_%02d", i);
        m_aiMenuNode[i] = FindNodeIndex(0, szNode);
        FormatText32(szNode, 31, "j_sub_menu_%02d", i);
        m_aiSubMenuNode[i] = FindNodeIndex(0, szNode);
    }
    m_iFontNode = FindNodeIndex(0, "font_00");
    m_menu.Build(pPack, "MENU");
    m_select.Build(pPack, "SELECT");
    m_subMenu.Build(pPack, "SUBMENU");
    m_confirm.Build(pPack, "CONFIRM");
    m_dlc.Build(pPack, "DLC");
}

// Kept apart from Build because the cursors come from the common pack, not from the title's own.
void CTitleBaseJntUi::BuildCursors(const CatAssetInfo* pCommonPack)
{
    m_subMenu.BuildCursor(pCommonPack);
    m_confirm.GetChoice().BuildCursor(pCommonPack);
    m_dlc.BuildCursor(pCommonPack);
}

bool CTitleBaseJntUi::Open()
{
    m_menu.Open();
    m_select.Open();
    UpdateHelpText();
    return OpenMenuUi(this);
}

bool CTitleBaseJntUi::Close()
{
    CloseMenuUi(&m_menu);
    m_select.Close();
    return CloseMenuUi(this);
}

void CTitleBaseJntUi::UpdateHelpText()
{
    // An open entry uses its own number as the index of its help line, while locked modes share
    // the line TITLE_LOCKED_HELP.
    m_pszHelp = GetHelpText("TITLE_MENU_HELP", IsModeLocked(m_iCursor) ? TITLE_LOCKED_HELP : m_iCursor);
}

void CTitleBaseJntUi::SetCursor(s32 iCursor)
{
    // Leaving early keeps a pointer that rests on an entry from playing the cursor sound on each
    // pass.
    if (iCursor == m_iCursor) {
        return;
    }
    m_iCursor = iCursor;
    UpdateHelpText();
    PlaySeCursor(nullptr, 0);
}

// Starts what the entry does by changing the sub-state; m_iResult stays -1 here. Calc carries on
// with the new sub-state on the next pass.
void CTitleBaseJntUi::DecideEntry()
{
    switch (m_iCursor) {
    case TITLE_ENTRY_STORY:
        m_iSubState = TITLE_SUB_NEW_GAME;
        PlaySeComplete(nullptr, 0);
        m_subMenu.Open();
        // The answer of an earlier opening would still be there and would be acted on at once. The
        // choice itself is kept from last time.
        m_subMenu.ResetResult();
        PlayDecideAnim(&m_select);
        break;
    case TITLE_ENTRY_VS:
    case TITLE_ENTRY_TOWER:
        // The lock is tested before the saves, so a locked mode gives only the error sound and the
        // list stays active. An open mode still needs a save, because it starts by loading one.
        if (IsModeLocked(m_iCursor)) {
            PlaySeError(nullptr, 0);
        } else if (!AnySaveExists()) {
            PlaySeDecide(nullptr, 0);
            m_iSubState = TITLE_SUB_NO_DATA;
        } else {
            PlaySeComplete(nullptr, 0);
            PlayTitleVoice(m_iCursor == TITLE_ENTRY_VS ? 2 : 3);
            m_iSubState = TITLE_SUB_MODE_LOAD;
            StartGameLoad();
        }
        break;
    case TITLE_ENTRY_CONFIG:
        // Only the request is noted here. The configuration opens on the next pass and gets its
        // first Update on the one after, well clear of this press.
        m_iSubState = TITLE_SUB_CONFIG_OPEN;
        PlaySeComplete(nullptr, 0);
        PlayTitleVoice(1);
        PlayDecideAnim(&m_select);
        break;
    case TITLE_ENTRY_DLC:
        m_iSubState = TITLE_SUB_DLC_OPEN;
        PlaySeComplete(nullptr, 0);
        PlayDecideAnim(&m_select);
        break;
    default:
        // The title's quit asks nothing.
        RequestQuit(true);
        break;
    }
}

void CTitleBaseJntUi::ListInput(u32 uTrigger, u32 uRepeat)
{
    // Decide comes before the pointer and the keys, so it acts on the entry that was lit when the
    // button went down.
    if ((uTrigger & kDecide) != 0) {
        DecideEntry();
        return;
    }
    // The pointer wins over the keys in the same frame.
    MouseRectHit hits[TITLE_MENU_ENTRIES] = {};
    const s32 iHover = GetMouseRectTable().HitHover(TITLE_MOUSE_SECTION, kEntryRects, TITLE_MENU_ENTRIES, hits);
    if (iHover >= 0 && iHover < TITLE_MENU_ENTRIES) {
        SetCursor(iHover);
    } else if ((uRepeat & kTitleWidgetsUp) != 0) {
        // The list wraps round: up from the first entry goes to the last, and down from the last
        // goes to the first.
        SetCursor(m_iCursor == 0 ? TITLE_MENU_ENTRIES - 1 : m_iCursor - 1);
    } else if ((uRepeat & kTitleWidgetsDown) != 0) {
        SetCursor(m_iCursor == TITLE_MENU_ENTRIES - 1 ? 0 : m_iCursor + 1);
    }
}

// A chosen slot whose file could not be read is said in a notice; the
// menu goes on where it was going once the notice is closed. Backing out of
// the window says nothing.
void CTitleBaseJntUi::SayFailedLoad()
{
    if (GetSaveFailure() != SAVE_FAILURE_READ) {
        return;
    }
    const char* pszText = GetHelpText("LOAD_FAILED", 0);
    if (pszText == nullptr || pszText[0] == '\0') {
        return;  // the machine has said it on the error stream
    }
    MsgBoxSetText(pszText);
    MsgBoxOpen(kTitleWidgetsMsgBoxNotice);
    // The sub-state to return to is read from m_iSubState, so callers must set it before this
    // call. Calc sets TITLE_SUB_NEW_GAME after a failed continue and TITLE_SUB_LIST after a failed
    // mode load.
    m_iAfterLoadFailed = m_iSubState;
    m_iSubState = TITLE_SUB_LOAD_FAILED;
}

void CTitleBaseJntUi::Calc()
{
    // Once a result is given, this whole part stops, so no input counts while the menu closes. The
    // children further down are still calculated.
    if (m_iResult == -1 && IsLooping()) {
        m_bDrawn = 1;
        const u32 uTrigger = GetPadTrigger();
        const u32 uRepeat = GetPadRepeat();
        switch (m_iSubState) {
        case TITLE_SUB_LIST:
            // A notice of the system's own (a failed save) keeps the list
            // still until it is closed.
            if (MsgBoxIsClosed()) {
                ListInput(uTrigger, uRepeat);
            }
            break;
        case TITLE_SUB_NEW_GAME:
            // Result 0 with choice 0 is a new game, 0 with choice 1 is continuing, and result 1 is
            // backing out to the list.
            if (m_subMenu.GetResult() == 0 && m_subMenu.GetChoice() == 0) {
                PlayTitleVoice(4);
                m_iSubState = TITLE_SUB_CONFIRM;
                m_confirm.Open();
                m_confirm.GetChoice().ResetResult();
                // The confirm window starts on its first choice each time, unlike the sub-menu,
                // which keeps its last one.
                m_confirm.GetChoice().SetChoice(0);
            } else if (m_subMenu.GetResult() == 0) {
                m_iSubState = TITLE_SUB_CONTINUE;
                StartGameLoad();
            } else if (m_subMenu.GetResult() == 1) {
                m_iSubState = TITLE_SUB_LIST;
                m_subMenu.Close();
                m_select.PlayState(0, 4, 1.0f, UI_PLAY_BOTH);
            }
            break;
        case TITLE_SUB_CONFIRM: {
            CTitleSubMenu2Ui& choice = m_confirm.GetChoice();
            if (choice.GetResult() == 0) {
                SetSceneParam(0, 0);
                SetSceneParam(choice.GetChoice(), 1);
                // Runs before the loop, so the loop reads the character data as the new game has
                // set it up.
                InitGameData(false);
                for (s32 i = 0; i < kCharaCount; ++i) {
                    SetCharaData(i, GetCharaData(i));
                }
                m_iSubState = TITLE_SUB_NEW_GAME_DONE;
            } else if (choice.GetResult() == 1) {
                m_iSubState = TITLE_SUB_NEW_GAME;
                m_confirm.Close();
                // The sub-menu has stayed open underneath with its old answer. Clearing that makes
                // it take input again and keeps the confirm window from opening again at once.
                m_subMenu.ResetResult();
            }
            break;
        }
        case TITLE_SUB_CONTINUE: {
            // The save machine answers 0 running, 1 loaded, 2 backed out or
            // failed; any other answer is taken as backing out.
            const s32 iLoad = SystemSaveLoadProc();
            if (iLoad == SAVE_RESULT_DONE) {
                EndSystemSaveLoad();
                SetSceneParam(1, 0);
                m_iResult = 0;
                CloseMenuUi(this);
                m_subMenu.Close();
                m_confirm.Close();
            } else if (iLoad != SAVE_RESULT_RUNNING) {
                EndSystemSaveLoad();
                m_iSubState = TITLE_SUB_NEW_GAME;
                m_subMenu.ResetResult();
                SayFailedLoad();
            }
            break;
        }
        case TITLE_SUB_MODE_LOAD: {
            const s32 iLoad = SystemSaveLoadProc();
            if (iLoad == SAVE_RESULT_DONE) {
                EndSystemSaveLoad();
                // The cursor still stands on the VS or tower entry, and that is how the title task
                // knows which scene to start.
                m_iResult = 0;
                CloseMenuUi(this);
            } else if (iLoad != SAVE_RESULT_RUNNING) {
                EndSystemSaveLoad();
                m_iSubState = TITLE_SUB_LIST;
                SayFailedLoad();
            }
            break;
        }
        case TITLE_SUB_LOAD_FAILED:
            if (MsgBoxIsClosed()) {
                m_iSubState = m_iAfterLoadFailed;
            }
            break;
        case TITLE_SUB_NO_DATA:
            MsgBoxSetText(GetHelpText("NO_DATA_MODE", 0));
            MsgBoxOpen(kTitleWidgetsMsgBoxNotice);
            // The box is opened in one pass and waited for from the next, so it is not opened a
            // second time.
            m_iSubState = TITLE_SUB_NO_DATA_WAIT;
            break;
        case TITLE_SUB_NO_DATA_WAIT:
            if (MsgBoxIsClosed()) {
                m_iSubState = TITLE_SUB_LIST;
            }
            break;
        case TITLE_SUB_CONFIG_OPEN:
            GetConfigUiRoot()->Open(false);
            m_iSubState = TITLE_SUB_CONFIG;
            break;
        case TITLE_SUB_CONFIG:
            GetConfigUiRoot()->Update();
            if (!GetConfigUiRoot()->IsActive()) {
                m_iSubState = TITLE_SUB_LIST;
                m_select.PlayState(0, 4, 1.0f, UI_PLAY_BOTH);
            }
            break;
        case TITLE_SUB_DLC_OPEN:
            m_dlc.OpenPanel();
            m_iSubState = TITLE_SUB_DLC;
            break;
        case TITLE_SUB_DLC:
            if (m_dlc.IsClosed()) {
                m_iSubState = TITLE_SUB_DLC_CLOSED;
            }
            break;
        case TITLE_SUB_DLC_CLOSED:
            m_select.PlayState(0, 4, 1.0f, UI_PLAY_BOTH);
            m_iSubState = TITLE_SUB_LIST;
            break;
        case TITLE_SUB_NEW_GAME_DONE:
            m_iResult = 0;
            CloseMenuUi(this);
            m_subMenu.Close();
            m_confirm.Close();
            break;
        default:
            break;
        }
    }

    CMenuBaseUi::Calc();
    // The children take their input after the switch above, so an answer given now is acted on in
    // the next pass. The press behind it is then no longer a fresh trigger for another widget.
    m_menu.Calc();
    m_select.Calc();
    m_subMenu.Calc();
    m_confirm.Calc();
    m_dlc.Calc();
    if (const CModelInst* pInst = GetModelInst(0, -1)) {
        // Keeps the index inside the node arrays; a cursor out of range uses the first entry's
        // nodes.
        const s32 iCursor = m_iCursor >= 0 && m_iCursor < TITLE_MENU_ENTRIES ? m_iCursor : 0;
        if (const Matrix44* pNode = pInst->GetWorldMatrix(m_aiMenuNode[iCursor])) {
            m_select.SetWorldMatrix(*pNode);
        }
        if (const Matrix44* pNode = pInst->GetWorldMatrix(m_aiSubMenuNode[iCursor])) {
            m_subMenu.SetWorldMatrix(*pNode);
        }
    }
    // Last, because the cursors are placed by their windows' matrices, and those were set only
    // just above.
    m_subMenu.PlaceCursor();
    m_confirm.PlaceCursor();
}

bool CTitleBaseJntUi::Draw(const Matrix44& view, const Matrix44& projection)
{
    if (m_bDrawn != 0) {
        CMenuBaseUi::Draw(view, projection);
    }
    // The order is the stacking: highlight, list, sub-menu and help line, then the confirm window,
    // the configuration and the contents panel over them.
    m_select.Draw(view, projection);
    m_menu.Draw(view, projection);
    m_subMenu.Draw(view, projection);
    // While the save/load window is up, its own help bar stands where this
    // help line would.
    const bool bSlotWindowUp = m_iSubState == TITLE_SUB_CONTINUE || m_iSubState == TITLE_SUB_MODE_LOAD;
    if (IsLooping() && !bSlotWindowUp && m_pszHelp != nullptr &&
        NodePlacement(*this, m_iFontNode, &m_vTextPos, &m_vTextScale)) {
        Vector4 screen;
        ProjectToScreen(&screen, m_vTextPos, view, projection);
        SetFont(0);
        DrawString(m_pszHelp, screen.x, screen.y, 1.0f, 1.0f, 1.0f, 1.0f, m_vTextScale.x, m_vTextScale.y, kHelpFlags,
                   0.0f, 0.0f, 0.0f);
    }
    m_confirm.Draw(view, projection);
    if (m_iSubState == TITLE_SUB_CONFIG) {
        GetConfigUiRoot()->Draw();
    }
    m_dlc.Draw(view, projection);
    if (bSlotWindowUp) {
        // The save/load window is up: one dimming, drawn here, not a second
        // one by the window.
        DrawFadeRect(0.0f, 0.0f, 0.0f, kLoadDimAlpha);
        // Set again on each draw while the window is up, so the two dimmings do not add up to a
        // darker screen.
        GetSaveLoadWin().SetDim(false);
    }
    return true;
}
