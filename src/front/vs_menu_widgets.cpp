// The VS menu's list and text widgets (see vs_menu_widgets.h).
#include "front/vs_menu_widgets.h"

#include <cstdio>

#include "data/chara_keys.h"
#include "data/game_text.h"
#include "graphics/font.h"
#include "graphics/kmd/cmodelinst.h"
#include "graphics/text_draw.h"
#include "sound/bgm.h"
#include "system/ccatasset.h"
#include "system/cvsync.h"
#include "system/matrix.h"
#include "system/pad_input.h"
#include "ui/mouse_rect.h"
#include "ui/tutorial.h"

namespace {

constexpr u32 kVsMenuWidgetsDecide = 0x400;
constexpr u32 kVsMenuWidgetsCancel = 0x200;
constexpr u32 kVsMenuWidgetsUp = 0x4;
constexpr u32 kVsMenuWidgetsRight = 0x8;
constexpr u32 kVsMenuWidgetsDown = 0x10;
constexpr u32 kVsMenuWidgetsLeft = 0x20;
constexpr s32 kHelpFlags0 = s32(0x80000009u);
constexpr s32 kTextFlags = s32(0x80000008u);
constexpr s32 kDetailFlags = s32(0x8000000Au);
// The card's tick cue plays while the timer is below 64 and its whole part divides by 8. With a
// step of 1.0 that gives 0, 8, 16 and so on to 56, eight cues in all.
constexpr f32 kCardSoundEnd = 64.0f;
constexpr s32 kCardSoundEvery = 8;

constexpr TitleStateRow kVsMenuWidgetsThreeStates[] = {{false, 1}, {true, -1}, {false, -1}};
constexpr TitleStateRow kHelpStates[] = {{false, 1}, {true, -1}, {true, -1}, {false, -1}};
constexpr TitleStateRow kVsMenuWidgetsCardStates[] = {{false, 1}, {false, 3}, {true, -1}, {false, -1}, {false, -1}};
// State 0 carries -1 here where the other tables carry a state number, because what follows the
// opening depends on the cursor. CVsMenuSelectBar::Calc starts the stored state, 1 or 2, when
// state 0 ends.
constexpr TitleStateRow kBarStates[] = {{false, -1}, {true, -1}, {true, -1}, {false, -1}, {false, -1}};

// The order of the names in these four rect arrays is the entry order: CVsMenuListUi::Calc uses
// the hit index directly as a cursor position. The number of names must also match the entry count
// given in the menu's constructor.
constexpr const char* kDiffRects[] = {"diff_wimpy", "diff_decent", "diff_pro"};
constexpr const char* kMethodRects[] = {"method_pselect", "method_random"};
constexpr const char* kStartRects[] = {"start_yes", "start_no"};
constexpr const char* kAfterRects[] = {"proc_finish", "proc_restart", "proc_retry"};

// The same index picks the title, the "font_NN" node, the text buffer and the x offset of a
// settings line, so the two arrays must stay in step.
constexpr const char* kSettingTitles[4] = {"VSMODE_MENU_DETAIL", "VSMODE_MENU_DIFF_TITLE", "VSMODE_MENU_SEL_TITLE",
                                           "VSMODE_MENU_CHARA_TITLE"};
constexpr f32 kSettingOffsetX[4] = {20.0f, 40.0f, 0.0f, 40.0f};

// Takes the row count from the array type, so adding a state to a table needs no second number
// changed.
template <size_t N>
constexpr s32 VsMenuWidgetsRows(const TitleStateRow (&)[N])
{
    return s32(N);
}

// The line's translation and scale from the world matrix of its node of
// row 0's current instance; false when the node is absent.
bool PlaceLine(const CMenuBaseUi& ui, VsTextLine* pLine)
{
    const CModelInst* pInst = ui.GetModelInst(0, -1);
    // A negative node index or a missing instance ends here, and the line then keeps its previous
    // position and scale.
    const Matrix44* pNode = pInst != nullptr && pLine->iNode >= 0 ? pInst->GetWorldMatrix(pLine->iNode) : nullptr;
    if (pNode == nullptr) {
        return false;
    }
    Mat44GetTranslation(&pLine->vPos, *pNode);
    Mat44GetScale(&pLine->vScale, *pNode);
    return true;
}

// Open "A": state 0 unless in or looping; close "A": state 2 from in or loop.
bool OpenA(CMenuBaseUi* pUi) { return pUi->IsInOrLoop() ? false : pUi->PlayState(0, 0, 1.0f, UI_PLAY_BOTH); }
bool CloseA(CMenuBaseUi* pUi) { return pUi->IsInOrLoop() ? pUi->PlayState(0, 2, 1.0f, UI_PLAY_BOTH) : false; }
bool InFirstThree(const CMenuBaseUi& ui) { return ui.IsState(0) || ui.IsState(1) || ui.IsState(2); }
// Open "B": state 0 unless in states 0..2; close "C": the given state from 0..2.
bool OpenB(CMenuBaseUi* pUi) { return InFirstThree(*pUi) ? false : pUi->PlayState(0, 0, 1.0f, UI_PLAY_BOTH); }
// The closing state is a parameter because the two users end on different rows: the help bar on 3,
// the select bar on 4. Outside states 0 to 2 nothing is played, so a second close does not restart
// the animation.
bool CloseC(CMenuBaseUi* pUi, s32 iState)
{
    return InFirstThree(*pUi) ? pUi->PlayState(0, iState, 1.0f, UI_PLAY_BOTH) : false;
}

}  // namespace

// Either part may be null and then counts as empty. The output buffer must hold VS_TEXT_BYTES,
// longer text is cut to fit with its terminator, and neither input may overlap the output.
void JoinVsText(char* pszOut, const char* pszA, const char* pszB)
{
    std::snprintf(pszOut, VS_TEXT_BYTES, "%s%s", pszA != nullptr ? pszA : "", pszB != nullptr ? pszB : "");
}

// ---- background and title

void CVsMenuBgUi::Reset() { CMenuBaseUi::Reset(); }

void CVsMenuBgUi::Build(const CatAssetInfo* pPack, const char* pszName)
{
    BuildTable(pPack, pszName, kVsMenuWidgetsThreeStates, VsMenuWidgetsRows(kVsMenuWidgetsThreeStates));
}

bool CVsMenuBgUi::Open() { return OpenA(this); }
bool CVsMenuBgUi::Close() { return CloseA(this); }

// ---- help bar

void CVsMenuHelpUi::Reset()
{
    CMenuBaseUi::Reset();
    for (s32 i = 0; i < 2; ++i) {
        m_aLine[i] = VsTextLine();
        m_apszText[i] = nullptr;
    }
}

void CVsMenuHelpUi::Build(const CatAssetInfo* pPack, const char* pszName)
{
    // If the table cannot be built, the node lookups are skipped and the lines keep the values
    // Reset gave them.
    if (!BuildTable(pPack, pszName, kHelpStates, VsMenuWidgetsRows(kHelpStates))) {
        return;
    }
    m_aLine[0].iNode = FindNodeIndex(0, "font_00");
    m_aLine[1].iNode = FindNodeIndex(0, "font_01");
}

bool CVsMenuHelpUi::Open() { return OpenB(this); }
bool CVsMenuHelpUi::Close() { return CloseC(this, 3); }

// Keeps the pointers without copying, so the strings must stay valid for as long as the bar may
// draw them. A null pointer leaves that line blank. Open does nothing while the bar is in states 0
// to 2, so new text replaces the old without replaying the opening.
void CVsMenuHelpUi::SetTexts(const char* pszLine1, const char* pszLine2)
{
    m_apszText[0] = pszLine1;
    m_apszText[1] = pszLine2;
    Open();
}

bool CVsMenuHelpUi::Draw(const Matrix44& view, const Matrix44& projection)
{
    const bool bDrawn = CMenuBaseUi::Draw(view, projection);
    bool abPlaced[2];
    for (s32 i = 0; i < 2; ++i) {
        abPlaced[i] = PlaceLine(*this, &m_aLine[i]);
    }
    // The text shows in the two steady states and is held back while the bar opens (0) or closes
    // (3).
    if (!IsState(1) && !IsState(2)) {
        return bDrawn;
    }
    SetFont(0);
    for (s32 i = 0; i < 2; ++i) {
        if (!abPlaced[i] || m_apszText[i] == nullptr) {
            continue;
        }
        Vector4 screen;
        ProjectToScreen(&screen, m_aLine[i].vPos, view, projection);
        DrawString(m_apszText[i], screen.x, screen.y, 1.0f, 1.0f, 1.0f, 1.0f, m_aLine[i].vScale.x, m_aLine[i].vScale.y,
                   i == 0 ? kHelpFlags0 : kTextFlags, 0.0f, -64.0f, -64.0f);
    }
    return bDrawn;
}

// ---- settings panel

void CVsMenuSettingUi::Reset()
{
    CMenuBaseUi::Reset();
    for (s32 i = 0; i < 4; ++i) {
        m_aLine[i] = VsTextLine();
        m_aszText[i][0] = '\0';
    }
}

void CVsMenuSettingUi::Build(const CatAssetInfo* pPack, const char* pszName)
{
    if (!BuildTable(pPack, pszName, kVsMenuWidgetsThreeStates, VsMenuWidgetsRows(kVsMenuWidgetsThreeStates))) {
        return;
    }
    char szNode[24];
    for (s32 i = 0; i < 4; ++i) {
        std::snprintf(szNode, sizeof(szNode), "font_%02d", i);
        m_aLine[i].iNode = FindNodeIndex(0, szNode);
        JoinVsText(m_aszText[i], GetHelpText(kSettingTitles[i], 0), nullptr);
    }
}

bool CVsMenuSettingUi::Open() { return OpenA(this); }
bool CVsMenuSettingUi::Close() { return CloseA(this); }

// Rebuilds the lines from the shared VS state, so the panel follows a choice without being told of
// it. A negative value means nothing is chosen yet and leaves the bare title; difficulty 1, for
// example, appends text 1 of "VSMODE_MENU_DIFF".
void CVsMenuSettingUi::RefreshLines()
{
    const VsState& choices = GetVsState();
    const char* pszDiff = GetHelpText(kSettingTitles[1], 0);
    JoinVsText(m_aszText[1], pszDiff,
               choices.iDifficulty < 0 ? nullptr : GetHelpText("VSMODE_MENU_DIFF", choices.iDifficulty));
    const char* pszSel = GetHelpText(kSettingTitles[2], 0);
    JoinVsText(m_aszText[2], pszSel, choices.iMethod < 0 ? nullptr : GetHelpText("VSMODE_MENU_SEL", choices.iMethod));
    // The fighter line takes one more step than the others: the fighter number gives a character
    // key, and the key gives the name.
    const char* pszChara = GetHelpText(kSettingTitles[3], 0);
    JoinVsText(m_aszText[3], pszChara,
               choices.iPlayerFighter < 0 ? nullptr : GetNameTextByKey(GetCharaKey(choices.iPlayerFighter), 0));
}

bool CVsMenuSettingUi::Draw(const Matrix44& view, const Matrix44& projection)
{
    const bool bDrawn = CMenuBaseUi::Draw(view, projection);
    bool abPlaced[4];
    for (s32 i = 0; i < 4; ++i) {
        abPlaced[i] = PlaceLine(*this, &m_aLine[i]);
    }
    // Text is neither refreshed nor drawn while the panel moves in or out.
    if (!IsLooping()) {
        return bDrawn;
    }
    RefreshLines();
    SetFont(0);
    for (s32 i = 0; i < 4; ++i) {
        if (!abPlaced[i]) {
            continue;
        }
        Vector4 screen;
        ProjectToScreen(&screen, m_aLine[i].vPos, view, projection);
        const bool bFirst = i == 0;
        // The x offset is added after projection, so it is in screen units and does not scale with
        // the node. The width is reduced to 0.8 of the node's scale while the height keeps it in
        // full.
        DrawString(m_aszText[i], screen.x + kSettingOffsetX[i], screen.y, 1.0f, bFirst ? 0.97f : 1.0f,
                   bFirst ? 0.54f : 1.0f, 1.0f, m_aLine[i].vScale.x * 0.8f, m_aLine[i].vScale.y,
                   bFirst ? kDetailFlags : kTextFlags, 0.0f, -64.0f, -64.0f);
    }
    return bDrawn;
}

// ---- title card

void CVsMenuChapter00::Reset()
{
    CMenuBaseUi::Reset();
    m_iResult = VS_RESULT_NONE;
    m_fTimer = 0.0f;
}

void CVsMenuChapter00::Build(const CatAssetInfo* pPack, const char* pszName)
{
    if (!BuildTable(pPack, pszName, kVsMenuWidgetsCardStates, VsMenuWidgetsRows(kVsMenuWidgetsCardStates))) {
        return;
    }
    // Only the decided state plays a material animation.
    for (s32 n = 0; n < m_nStates; ++n) {
        if (n != 3) {
            m_aState[n].pMatAnim = nullptr;
        }
    }
}

// Plays state 0 whatever the current state, unlike the panels that refuse to reopen. It restarts
// the cue timer but leaves m_iResult alone, and Calc reacts to nothing until that is
// VS_RESULT_NONE.
bool CVsMenuChapter00::Open()
{
    m_fTimer = 0.0f;
    return PlayState(0, 0, 1.0f, UI_PLAY_BOTH);
}

bool CVsMenuChapter00::Close() { return PlayState(0, 4, 1.0f, UI_PLAY_BOTH); }

// Walks the card from waiting (states 1 and 2) through the decided state 3 to the closing state 4.
// The result is set when state 4 has ended, not on the button press, so whoever polls it sees the
// decision after the card has finished closing.
void CVsMenuChapter00::Calc()
{
    if (m_iResult == VS_RESULT_NONE) {
        if (IsState(1) || IsState(2)) {
            if ((GetPadTrigger() & kVsMenuWidgetsDecide) != 0) {
                PlayDecideAnim(this);
            }
            if (m_fTimer < kCardSoundEnd && s32(m_fTimer) % kCardSoundEvery == 0) {
                PlaySe(GetAdvSeBankName(), "257", nullptr, 0);
            }
            // The timer advances in the waiting states alone, by the scaled frame step, so the
            // cues follow game speed and not the number of calls.
            m_fTimer += GetScaledFrameStep();
        } else if (IsState(3)) {
            if (IsStateEnd()) {
                PlaySe(GetSysSeBankName(), "ENCNT_COLOSSEUM", nullptr, 0);
                Close();
            }
        } else if (IsState(4) && IsStateEnd()) {
            m_iResult = VS_RESULT_DECIDED;
        }
    }
    CMenuBaseUi::Calc();
}

// ---- select bar

void CVsMenuSelectBar::Reset()
{
    CMenuBaseUi::Reset();
    m_iStoredState = 0;
    m_pLabel = nullptr;
}

void CVsMenuSelectBar::BuildWithLabel(const CatAssetInfo* pPack, const char* pszName, const char* pszLabel)
{
    if (!BuildTable(pPack, pszName, kBarStates, VsMenuWidgetsRows(kBarStates))) {
        return;
    }
    char szTexture[32];
    // The texture is named after the bar and the menu's label: "SELECT" with "DATA01" looks up
    // "SELECT_DATA01".
    std::snprintf(szTexture, sizeof(szTexture), "%s_%s", pszName, pszLabel != nullptr ? pszLabel : "");
    m_pLabel = CatFindTexture(pPack, szTexture, 0);
}

// The bars of one menu share a single label texture, and the entry number n is what tells them
// apart. Without an instance or the texture, the material stays as it is.
void CVsMenuSelectBar::SetLabel(s32 n)
{
    CModelInst* pInst = GetModelInst(0, -1);
    if (pInst != nullptr && m_pLabel != nullptr) {
        pInst->SetMaterialTexture("KLD7_select_text", 0, m_pLabel, n);
    }
}

bool CVsMenuSelectBar::Open() { return OpenB(this); }
bool CVsMenuSelectBar::Close() { return CloseC(this, 4); }

void CVsMenuSelectBar::Calc()
{
    // Hands over from the opening to the state the list stored before it opened the bar: 1 for the
    // bar at the cursor, 2 for the others.
    if (IsState(0) && IsStateEnd()) {
        PlayStoredAnimState();
    }
    CMenuBaseUi::Calc();
}

// ---- list menus

CVsMenuChapter01::CVsMenuChapter01() : CVsMenuListUi({"DATA01", 3, kDiffRects, kVsMenuWidgetsUp, kVsMenuWidgetsDown, true}) {}
CVsMenuChapter02::CVsMenuChapter02() : CVsMenuListUi({"DATA02", 2, kMethodRects, kVsMenuWidgetsUp, kVsMenuWidgetsDown, true}) {}
// The yes/no question is stepped with left and right, where the other three lists use up and down.
CVsMenuChapter03::CVsMenuChapter03() : CVsMenuListUi({"DATA03", 2, kStartRects, kVsMenuWidgetsLeft, kVsMenuWidgetsRight, true}) {}
// The last value turns full input off: this menu ignores cancel and the setup button, and it does
// not wait for the tutorial launcher to be idle.
CVsMenuChapter04::CVsMenuChapter04() : CVsMenuListUi({"DATA04", 3, kAfterRects, kVsMenuWidgetsUp, kVsMenuWidgetsDown, false}) {}

void CVsMenuListUi::Reset()
{
    CMenuBaseUi::Reset();
    m_iResult = VS_RESULT_NONE;
    m_iCursor = 0;
    // Covers the full array and not just the entries in use, so unused slots also hold -1 and no
    // stale node.
    for (s32 i = 0; i < VS_LIST_MAX; ++i) {
        m_aBar[i].Reset();
        m_aiNode[i] = -1;
    }
}

void CVsMenuListUi::Release()
{
    CMenuBaseUi::Release();
    for (s32 i = 0; i < m_desc.nEntries; ++i) {
        m_aBar[i].Release();
    }
}

void CVsMenuListUi::Update(f32 fStep)
{
    CMenuBaseUi::Update(fStep);
    for (s32 i = 0; i < m_desc.nEntries; ++i) {
        m_aBar[i].Update(fStep);
    }
}

// The bars are drawn after the panel. The return value reports the panel alone.
bool CVsMenuListUi::Draw(const Matrix44& view, const Matrix44& projection)
{
    const bool bDrawn = CMenuBaseUi::Draw(view, projection);
    for (s32 i = 0; i < m_desc.nEntries; ++i) {
        m_aBar[i].Draw(view, projection);
    }
    return bDrawn;
}

void CVsMenuListUi::Build(const CatAssetInfo* pPack, const char* pszName)
{
    if (!BuildTable(pPack, pszName, kVsMenuWidgetsThreeStates, VsMenuWidgetsRows(kVsMenuWidgetsThreeStates))) {
        return;
    }
    char szNode[24];
    for (s32 i = 0; i < m_desc.nEntries; ++i) {
        // Entry i sits on the panel's node "j_menu_00", "j_menu_01" and so on. Calc moves the bar
        // there, and an index of -1 leaves the bar where it is.
        std::snprintf(szNode, sizeof(szNode), "j_menu_%02d", i);
        m_aiNode[i] = FindNodeIndex(0, szNode);
        m_aBar[i].BuildWithLabel(pPack, "SELECT", m_desc.pszLabel);
        m_aBar[i].SetLabel(i);
    }
}

// The state to follow must be stored before a bar opens, since the bar plays it when its opening
// ends. With three entries and the cursor on 1, the bars store 2, 1, 2. The cursor is not reset,
// so a reopened menu starts on the entry it was left on.
bool CVsMenuListUi::Open()
{
    for (s32 i = 0; i < m_desc.nEntries; ++i) {
        m_aBar[i].SetAnimStateToPlay(i == m_iCursor ? 1 : 2);
        m_aBar[i].Open();
    }
    return OpenA(this);
}

bool CVsMenuListUi::Close()
{
    for (s32 i = 0; i < m_desc.nEntries; ++i) {
        m_aBar[i].Close();
    }
    return CloseA(this);
}

void CVsMenuListUi::MoveCursor(s32 iCursor)
{
    // A move to the same entry or out of range is dropped before the sound, so callers may pass an
    // unchecked index.
    if (iCursor == m_iCursor || iCursor < 0 || iCursor >= m_desc.nEntries) {
        return;
    }
    // The old bar has to be switched to state 2 before m_iCursor changes, as the index is the sole
    // record of which bar is highlighted.
    m_aBar[m_iCursor].SetAnimStateToPlay(2);
    m_aBar[m_iCursor].PlayStoredAnimState();
    m_iCursor = iCursor;
    m_aBar[m_iCursor].SetAnimStateToPlay(1);
    m_aBar[m_iCursor].PlayStoredAnimState();
    PlaySeCursor(nullptr, 0);
}

void CVsMenuListUi::Calc()
{
    // Menus with full input are deaf while the tutorial launcher is busy, so a press meant for the
    // tutorial page does not also act on the list.
    const bool bGateOpen = !m_desc.bFullInput || GetTutorialLauncher().IsIdle();
    // Once a result is set, input stops until it returns to VS_RESULT_NONE, so one visit gives one
    // answer. Input also waits until the panel's opening has finished.
    if (m_iResult == VS_RESULT_NONE && IsLooping() && bGateOpen) {
        MouseRectHit hits[VS_LIST_MAX] = {};
        CMouseRectTable& rects = GetMouseRectTable();
        const s32 iHover = rects.HitHover(VS_MOUSE_SECTION, m_desc.ppszRects, m_desc.nEntries, hits);
        const s32 iClick = rects.HitClick(VS_MOUSE_SECTION, m_desc.ppszRects, m_desc.nEntries, hits);
        bool bPointer = false;
        // Hovering over the entry already selected does not count as pointer use, so a resting
        // mouse leaves the pad working.
        if (iHover >= 0 && iHover < m_desc.nEntries && iHover != m_iCursor) {
            MoveCursor(iHover);
            bPointer = true;
        }
        // The decision applies to m_iCursor, which the hover step above may just have moved;
        // iClick is checked for range but not stored.
        if (iClick >= 0 && iClick < m_desc.nEntries) {
            m_iResult = VS_RESULT_DECIDED;
            PlaySeDecide(nullptr, 0);
            bPointer = true;
        }
        // The pad is skipped in a call where the pointer acted, so the two cannot both move or
        // decide at once. Within the pad, decide wins over cancel, then setup, then movement.
        if (!bPointer) {
            const u32 uTrigger = GetPadTrigger();
            // Movement reads the repeat bits so a held key keeps stepping, while decide, cancel
            // and setup need a fresh press.
            const u32 uRepeat = GetPadRepeat();
            if ((uTrigger & kVsMenuWidgetsDecide) != 0) {
                m_iResult = VS_RESULT_DECIDED;
                PlaySeDecide(nullptr, 0);
            } else if (m_desc.bFullInput && (uTrigger & kVsMenuWidgetsCancel) != 0) {
                m_iResult = VS_RESULT_CANCELLED;
                PlaySeCancel(nullptr, 0);
            } else if (m_desc.bFullInput && (uTrigger & VS_SETUP_BUTTON) != 0) {
                m_iResult = VS_RESULT_SETUP;
                PlaySeCursor(nullptr, 0);
            } else if ((uRepeat & m_desc.uPrevKey) != 0) {
                // The cursor wraps at both ends: with three entries, previous from 0 goes to 2 and
                // next from 2 goes to 0.
                MoveCursor(m_iCursor > 0 ? m_iCursor - 1 : m_desc.nEntries - 1);
            } else if ((uRepeat & m_desc.uNextKey) != 0) {
                MoveCursor(m_iCursor < m_desc.nEntries - 1 ? m_iCursor + 1 : 0);
            }
        }
    }
    // The panel's own Calc comes before the node matrices are read for the bars. This part runs
    // even when input is blocked, so the bars keep following the panel as it opens and closes.
    CMenuBaseUi::Calc();
    const CModelInst* pInst = GetModelInst(0, -1);
    for (s32 i = 0; i < m_desc.nEntries; ++i) {
        m_aBar[i].Calc();
        const Matrix44* pNode = pInst != nullptr && m_aiNode[i] >= 0 ? pInst->GetWorldMatrix(m_aiNode[i]) : nullptr;
        if (pNode != nullptr) {
            m_aBar[i].SetWorldMatrix(*pNode);
        }
    }
}
