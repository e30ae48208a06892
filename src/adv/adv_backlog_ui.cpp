/*
 * Shows past story lines in three rows over a longer list, moves a cursor through them and replays
 * a line's voice. Open reads the entry count, puts the cursor on the last entry and binds the
 * rows. Calc then reads the pad, places the child widgets on nodes of the main model and ends with
 * StepReplay. A replay takes two steps: QueueReplay stores the voice name, and StepReplay starts
 * it once the chosen callback is free. Build has to come before BuildCommonParts, since both look
 * up nodes in the main model.
 */
#include "adv/adv_backlog_ui.h"

#include <algorithm>
#include <iterator>
#include <cstdio>

#include "adv/adv_ui_sound.h"
#include "adv/message_text.h"
#include "data/game_data.h"
#include "data/game_text.h"
#include "graphics/font.h"
#include "graphics/kmd/cmodelinst.h"
#include "graphics/text_draw.h"
#include "sound/sound_state.h"
#include "system/pad_input.h"
#include "ui/ccommonui.h"

namespace {

constexpr s32 ROW_NAME_FLAGS = static_cast<s32>(0x80000008u);
constexpr s32 LOG_HEADING = 3;
constexpr f32 HELP_LINE1_WIDTH = 760.0f;
constexpr f32 HELP_LINE2_WIDTH = 940.0f;

// Turns a missing text into an empty one, because some results go straight into a %s of snprintf,
// where a null pointer is undefined behaviour.
const char* HelpText(const char* pszKey)
{
    const char* psz = GetHelpText(pszKey, 0);
    return psz != nullptr ? psz : "";
}

const BacklogEntry* Entry(s32 i) { return GetBacklogEntry(i); }

// OUT is the one arrow state left out, so an arrow that is closing or closed counts as down and
// Open may play IN again.
bool IsArrowUp(const CMenuBaseUi& ui)
{
    return ui.IsState(ADV_ARROW_IN) || ui.IsState(ADV_ARROW_MORE) || ui.IsState(ADV_ARROW_END) ||
           ui.IsState(ADV_ARROW_ON);
}

}  // namespace

// ---- row

void CBkLogSelWinUi::Reset()
{
    CMenuBaseUi::Reset();
    // 0 is neither of the two loop looks, so the row counts as unselected until SetLook:
    // IsSelected compares with ADV_ROW_LOOP00, which is 2, and LoopState falls back to
    // ADV_ROW_LOOP01.
    m_iLook = 0;
    m_Name.iNode = -1;
    m_Text.iNode = -1;
    m_pszName = nullptr;
    m_pszText = nullptr;
}

void CBkLogSelWinUi::Build(const CatAssetInfo* pPack, const char* pszName)
{
    if (pPack == nullptr || pszName == nullptr) {
        return;
    }
    CMenuBaseUi::Build(pPack, pszName);
    // The order must follow the ADV_ROW_ enum, as states are played by that index. IN names no
    // follow-up state, so Calc has to start the loop.
    static const AdvStateDesc kStates[ADV_ROW_STATES] = {
        {"IN00", false, UI_STATE_NONE},  {"IN01", false, UI_STATE_NONE}, {"LOOP00", true, UI_STATE_NONE},
        {"LOOP01", true, UI_STATE_NONE}, {"OUT00", false, UI_STATE_NONE}, {"OUT01", false, UI_STATE_NONE},
    };
    FillAdvStateTable(m_aStates, pPack, pszName, kStates, ADV_ROW_STATES);
    m_Name.iNode = FindNodeIndex(0, "font_00");
    m_Text.iNode = FindNodeIndex(0, "font_01");
}

// The look picks the animation, so SetLook has to run before Open; SetLook alone does not alter an
// IN that is already playing.
bool CBkLogSelWinUi::Open()
{
    return PlayState(0, IsSelected() ? ADV_ROW_IN00 : ADV_ROW_IN01, 1.0f, UI_PLAY_BOTH);
}

bool CBkLogSelWinUi::Close()
{
    return PlayState(0, IsSelected() ? ADV_ROW_OUT00 : ADV_ROW_OUT01, 1.0f, UI_PLAY_BOTH);
}

// A missing entry clears both texts. An empty speaker name becomes null, so that Draw leaves out
// the name together with the texts put around it.
void CBkLogSelWinUi::SetEntry(s32 i)
{
    const BacklogEntry* pEntry = Entry(i);
    m_pszText = pEntry != nullptr ? pEntry->szText : nullptr;
    m_pszName = pEntry != nullptr && pEntry->szSpeaker[0] != 0 ? pEntry->szSpeaker : nullptr;
}

void CBkLogSelWinUi::ApplyLook() { PlayState(0, LoopState(), 1.0f, UI_PLAY_BOTH); }

void CBkLogSelWinUi::GetTextColour(f32* pfRgb) const
{
    for (s32 i = 0; i < 3; ++i) {
        pfRgb[i] = IsSelected() ? ADV_LOG_SELECTED_COLOUR[i] : 1.0f;
    }
}

void CBkLogSelWinUi::Calc()
{
    // The loop is chosen from the current look, not from which IN was played, so a look changed in
    // the meantime takes effect here.
    if ((IsState(ADV_ROW_IN00) || IsState(ADV_ROW_IN01)) && IsStateEnd()) {
        PlayState(0, LoopState(), 1.0f, UI_PLAY_BOTH);
    }
    CMenuBaseUi::Calc();
}

bool CBkLogSelWinUi::Draw(const Matrix44& view, const Matrix44& projection)
{
    CMenuBaseUi::Draw(view, projection);
    if (GetModelInst(0, -1) == nullptr) {
        return true;
    }
    const Matrix44& world = GetWorldMatrixRef();
    // Both anchors are taken before the state check, so this also happens during IN and OUT,
    // although text is drawn in the two loops only.
    const bool bName = m_Name.Take(*this, &world);
    const bool bText = m_Text.Take(*this, &world);
    if (!IsState(ADV_ROW_LOOP00) && !IsState(ADV_ROW_LOOP01)) {
        return true;
    }
    SetFont(0);
    f32 rgb[3];
    GetTextColour(rgb);
    Vector4 screen;
    if (m_pszName != nullptr && bName) {
        // A name that is too long with its surrounding texts is cut to 31 bytes; snprintf still
        // terminates it.
        char szName[ADV_LOG_NAME_BYTES];
        std::snprintf(szName, sizeof(szName), "%s%s%s", HelpText("BACKLOG_NAME_ST"), m_pszName,
                      HelpText("BACKLOG_NAME_ED"));
        ProjectToScreen(&screen, m_Name.vPos, view, projection);
        DrawString(szName, screen.x, screen.y, rgb[0], rgb[1], rgb[2], 1.0f, m_Name.vScale.x, m_Name.vScale.y,
                   ROW_NAME_FLAGS, 0.0f, -64.0f, -64.0f);
    }
    if (m_pszText != nullptr && bText) {
        ProjectToScreen(&screen, m_Text.vPos, view, projection);
        DrawCodedTextSpaced(m_pszText, screen.x, screen.y, rgb[0], rgb[1], rgb[2], 1.0f, m_Text.vScale.x,
                            m_Text.vScale.y, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f);
    }
    return true;
}

// ---- arrows

void CBkLogArrowUi::Reset()
{
    CMenuBaseUi::Reset();
    // 0 is ADV_ARROW_IN and merely a start value: the backlog's Open stores MORE or END before it
    // opens the arrows.
    SetAnimStateToPlay(0);
}

void CBkLogArrowUi::Build(const CatAssetInfo* pPack, const char* pszName)
{
    if (pPack == nullptr || pszName == nullptr) {
        return;
    }
    CMenuBaseUi::Build(pPack, pszName);
    // As with the rows, the order is that of the enum, here ADV_ARROW_. IN and ON have no
    // follow-up state, which is why Calc moves on from them.
    static const AdvStateDesc kStates[ADV_ARROW_STATES] = {
        {"IN", false, UI_STATE_NONE}, {"LOOP00", true, UI_STATE_NONE}, {"LOOP01", true, UI_STATE_NONE},
        {"ON", false, UI_STATE_NONE}, {"OUT", false, UI_STATE_NONE},
    };
    FillAdvStateTable(m_aStates, pPack, pszName, kStates, ADV_ARROW_STATES);
}

bool CBkLogArrowUi::IsUp() const { return IsArrowUp(*this); }

bool CBkLogArrowUi::Open()
{
    return IsUp() ? false : PlayState(0, ADV_ARROW_IN, 1.0f, UI_PLAY_BOTH);
}

// Returns false without playing anything when the arrow is already down, so a second Close does
// not restart OUT.
bool CBkLogArrowUi::Close()
{
    return IsUp() ? PlayState(0, ADV_ARROW_OUT, 1.0f, UI_PLAY_BOTH) : false;
}

void CBkLogArrowUi::Calc()
{
    // IN and the press flash both end in the stored state, so a caller stores MORE or END first
    // and lets the running animation finish.
    if ((IsState(ADV_ARROW_IN) || IsState(ADV_ARROW_ON)) && IsStateEnd()) {
        PlayStoredAnimState();
    }
    CMenuBaseUi::Calc();
}

// ---- backlog

CAdvBackLogUi::~CAdvBackLogUi() = default;

// Runs on Reset and Release, so that the engine drops a callback that still follows a voice before
// the object is reused or goes away. OnStop is called on both callbacks, active or not.
void CAdvBackLogUi::ForgetVoices()
{
    for (CGameSoundCallback& c : m_aCallback) {
        // The engine lets go of the callback too, so no voice points at it.
        if (c.IsActive()) {
            SoundForgetCallback(&c);
        }
        c.OnStop();
    }
}

void CAdvBackLogUi::Reset()
{
    CMenuBaseUi::Reset();
    for (CBkLogSelWinUi& r : m_aRows) r.Reset();
    m_Up.Reset();
    m_Down.Reset();
    m_Slide.Reset();
    m_SoundIcon.Reset();
    std::fill(std::begin(m_aiNode), std::end(m_aiNode), -1);
    m_iMode = ADV_LOG_CLOSED;
    m_iCursor = m_iTop = m_iCount = 0;
    m_pszPendingReplay = nullptr;
    m_iReplayHandle = -1;
    m_iCallbackIndex = 0;
    ForgetVoices();
    // Back to callback 0, in step with m_iCallbackIndex; the first QueueReplay therefore moves to
    // callback 1.
    m_pCurrent = &m_aCallback[0];
}

void CAdvBackLogUi::Release()
{
    CMenuBaseUi::Release();
    for (CBkLogSelWinUi& r : m_aRows) r.Release();
    m_Up.Release();
    m_Down.Release();
    m_Slide.Release();
    m_SoundIcon.Release();
    ForgetVoices();
}

void CAdvBackLogUi::Build(const CatAssetInfo* pPack, const char* pszName)
{
    if (pPack == nullptr || pszName == nullptr) {
        return;
    }
    CMenuBaseUi::Build(pPack, pszName);
    FillAdvStates3(m_aStates, pPack, pszName);
    char szPart[ADV_STATE_NAME_BYTES];
    // The three rows share one element: for a name X each is built from X_SL, and their places are
    // the nodes j_sl_win_00 to j_sl_win_02 of the main model.
    std::snprintf(szPart, sizeof(szPart), "%s_SL", pszName);
    for (s32 r = 0; r < ADV_LOG_ROWS; ++r) {
        m_aRows[r].Build(pPack, szPart);
        char szNode[ADV_STATE_NAME_BYTES];
        std::snprintf(szNode, sizeof(szNode), "j_sl_win_%02d", r);
        m_aiNode[NODE_ROW0 + r] = FindNodeIndex(0, szNode);
    }
    std::snprintf(szPart, sizeof(szPart), "%s_UP", pszName);
    m_Up.Build(pPack, szPart);
    m_aiNode[NODE_UP] = FindNodeIndex(0, "j_cur_up_joint");
    std::snprintf(szPart, sizeof(szPart), "%s_DOWN", pszName);
    m_Down.Build(pPack, szPart);
    m_aiNode[NODE_DOWN] = FindNodeIndex(0, "j_cur_down_joint");
}

// The widgets come from the common package, yet their nodes are looked up in the backlog's own
// element. A negative node index is accepted: Calc then leaves the widget's matrix alone.
void CAdvBackLogUi::BuildCommonParts(const CatAssetInfo* pCommonPack)
{
    m_Slide.Build(pCommonPack, "SCROLL");
    m_aiNode[NODE_SLIDE] = FindNodeIndex(0, "j_sc_joint");
    m_SoundIcon.Build(pCommonPack, "SOUND_ICON");
    m_aiNode[NODE_SOUND] = FindNodeIndex(0, "j_sound");
}

// With fewer than three entries the remaining rows keep what they had, which does not show because
// Draw stops at the same limit.
void CAdvBackLogUi::BindRows()
{
    for (s32 r = 0; r < std::min(ADV_LOG_ROWS, m_iCount); ++r) {
        m_aRows[r].SetEntry(m_iTop + r);
    }
}

bool CAdvBackLogUi::Open()
{
    m_iMode = ADV_LOG_OPEN;
    GetMenuTitleUi().Open(LOG_HEADING);
    GetHelpWinUi().Open(HelpText("BACKLOG_TOP_HELP"), HelpText("BACKLOG_MENU_HELP"), HELP_LINE1_WIDTH,
                        HELP_LINE2_WIDTH);
    // The count is taken once per Open, so lines added to the store while the backlog is up do not
    // extend the list.
    m_iCount = std::clamp(GetBacklogCount(), 0, BACKLOG_MAX);
    m_iCursor = std::max(m_iCount - 1, 0);
    // Puts the newest entry on the lowest row in use. With 10 entries the cursor is 9 and the top
    // 7, so the rows show 7, 8 and 9 and row 2 is selected; with 2 entries the cursor is 1, the
    // top 0 and row 1 is selected.
    m_iTop = std::max(m_iCursor - 2, 0);
    BindRows();
    // Rows without an entry are opened too, as AllPartsEnded later asks all three.
    for (s32 r = 0; r < ADV_LOG_ROWS; ++r) {
        m_aRows[r].SetLook(r == m_iCursor - m_iTop ? ADV_ROW_LOOP00 : ADV_ROW_LOOP01);
        m_aRows[r].Open();
    }
    // The state is stored before Open so that the arrow settles into it when IN has ended.
    m_Up.SetAnimStateToPlay(m_iCursor == 0 ? ADV_ARROW_END : ADV_ARROW_MORE);
    m_Up.Open();
    m_Down.SetAnimStateToPlay(m_iCursor == m_iCount - 1 ? ADV_ARROW_END : ADV_ARROW_MORE);
    m_Down.Open();
    m_Slide.SetRange(m_iCount, ADV_LOG_ROWS);
    m_Slide.SetPos(m_iTop);
    m_Slide.Open();
    PlayState(0, UI_STATE_IN, 1.0f, UI_PLAY_BOTH);
    return true;
}

// Starts the OUT animations but does not change the mode. Calc sets ADV_LOG_CLOSING after the
// call; without that, the end of OUT would not lead to ADV_LOG_CLOSED.
bool CAdvBackLogUi::Close()
{
    GetMenuTitleUi().Close();
    GetHelpWinUi().Close();
    for (CBkLogSelWinUi& r : m_aRows) r.Close();
    m_Up.Close();
    m_Down.Close();
    m_Slide.Close();
    if (m_SoundIcon.IsInOrLoop()) {
        m_SoundIcon.Close();
    }
    PlayState(0, UI_STATE_OUT, 1.0f, UI_PLAY_BOTH);
    return true;
}

// Clearing the handle is also what lets StepReplay close the sound icon when no new voice takes
// over.
void CAdvBackLogUi::StopReplay()
{
    if (m_iReplayHandle >= 0 && m_pCurrent != nullptr) {
        GetAdvUiSound().pfnStopVoice(m_pCurrent);
        m_iReplayHandle = -1;
    }
}

// Switches to the other callback, since the one just stopped may still be active; the index runs
// 0, 1, 0, 1. Nothing plays yet. A missing entry queues an empty string rather than null, because
// null means that nothing is pending.
void CAdvBackLogUi::QueueReplay(s32 iEntry)
{
    m_iCallbackIndex = (m_iCallbackIndex + 1) % 2;
    m_pCurrent = &m_aCallback[m_iCallbackIndex];
    const BacklogEntry* pEntry = Entry(iEntry);
    m_pszPendingReplay = pEntry != nullptr ? pEntry->szVoice : "";
}

// Moves the cursor by at most one and drags the view along, so that the cursor stays between top
// and top + 2. Up wins if both directions are reported, unless the cursor is already on the first
// entry.
void CAdvBackLogUi::StepCursor(u32 uRepeat)
{
    const s32 iOldCursor = m_iCursor;
    const s32 iOldTop = m_iTop;
    if ((uRepeat & PAD_UP) != 0 && m_iCursor > 0) {
        --m_iCursor;
        // The end state is stored before the press animation, so the arrow settles on it
        // afterwards. The opposite arrow goes straight to MORE, as there is now an entry on its
        // side.
        if (m_iCursor == 0) {
            m_Up.SetAnimStateToPlay(ADV_ARROW_END);
        }
        PlayDecideAnim(&m_Up);
        m_Down.SetAnimStateToPlay(ADV_ARROW_MORE);
        m_Down.PlayStoredAnimState();
        // Scrolls when the cursor leaves the window at the upper edge: with top 7, moving from 8
        // to 7 keeps the top, and moving on to 6 makes it 6.
        if (m_iTop > m_iCursor) {
            m_iTop = m_iCursor;
        }
    } else if ((uRepeat & PAD_DOWN) != 0 && m_iCursor < m_iCount - 1) {
        ++m_iCursor;
        if (m_iCursor == m_iCount - 1) {
            m_Down.SetAnimStateToPlay(ADV_ARROW_END);
        }
        PlayDecideAnim(&m_Down);
        m_Up.SetAnimStateToPlay(ADV_ARROW_MORE);
        m_Up.PlayStoredAnimState();
        // The same at the lower edge: with top 4, cursor 6 keeps the top and cursor 7 gives 5.
        if (m_iTop < m_iCursor - 2) {
            m_iTop = m_iCursor - 2;
        }
    }
    if (m_iCursor != iOldCursor) {
        GetAdvUiSound().pfnPlaySeCursor();
    }
    // The limit used in BindRows is not needed here: the top moves only when there are more than
    // three entries, and it does not pass count - 3.
    if (m_iTop != iOldTop) {
        for (s32 r = 0; r < ADV_LOG_ROWS; ++r) {
            m_aRows[r].SetEntry(m_iTop + r);
        }
        m_Slide.SetPos(m_iTop);
    }
    const s32 iOldRow = iOldCursor - iOldTop;
    const s32 iRow = m_iCursor - m_iTop;
    // While the list scrolls, the selected row stays the same: cursor 7 to 6 with top 7 to 6 is
    // row 0 both times. The looks are then left alone and the loop animation is not restarted.
    if (iRow != iOldRow && iOldRow >= 0 && iOldRow < ADV_LOG_ROWS && iRow >= 0 && iRow < ADV_LOG_ROWS) {
        m_aRows[iOldRow].SetLook(ADV_ROW_LOOP01);
        m_aRows[iOldRow].ApplyLook();
        m_aRows[iRow].SetLook(ADV_ROW_LOOP00);
        m_aRows[iRow].ApplyLook();
    }
}

// The sound icon, the heading and the help bar are not asked, so the backlog can reach
// ADV_LOG_CLOSED while they are still animating.
bool CAdvBackLogUi::AllPartsEnded()
{
    for (CBkLogSelWinUi& r : m_aRows) {
        if (!r.IsStateEnd()) return false;
    }
    return m_Up.IsStateEnd() && m_Down.IsStateEnd() && m_Slide.IsStateEnd() && IsStateEnd();
}

// With nothing pending, this watches the running voice and closes the icon at its end; otherwise
// it tries to start the pending voice. As the last step of Calc it can start a replay in the frame
// that queued it.
void CAdvBackLogUi::StepReplay()
{
    if (m_pszPendingReplay == nullptr) {
        if (m_iReplayHandle >= 0 && m_pCurrent != nullptr && !m_pCurrent->IsActive()) {
            m_SoundIcon.Close();
            m_iReplayHandle = -1;
        }
        // Catches the icon left up after StopReplay when the new entry had no voice or neither
        // bank could play it.
        if ((m_iReplayHandle < 0 || m_pCurrent == nullptr) && m_SoundIcon.IsInOrLoop()) {
            m_SoundIcon.Close();
        }
        return;
    }
    if (m_pCurrent == nullptr || m_pCurrent->IsActive()) {
        return;  // the callback still follows a voice: try again next frame
    }
    const AdvUiSound& sound = GetAdvUiSound();
    if (m_pszPendingReplay[0] != 0) {
        m_iReplayHandle = sound.pfnPlayVoice(GetAdvVoiceBankName(), m_pszPendingReplay, m_pCurrent);
        // A negative handle means the voice did not start, so the same name is tried in the second
        // bank. If that fails too, the handle stays negative and the icon is not opened.
        if (m_iReplayHandle < 0) {
            m_iReplayHandle = sound.pfnPlayVoice(GetSysVoiceBankName(), m_pszPendingReplay, m_pCurrent);
        }
        if (m_iReplayHandle >= 0) {
            m_SoundIcon.Open();
        }
    } else {
        sound.pfnPlaySeCancel();
    }
    // Cleared after a failure as well, so a voice that cannot be played is not tried again each
    // frame.
    m_pszPendingReplay = nullptr;
}

void CAdvBackLogUi::Calc()
{
    if (m_iMode == ADV_LOG_CLOSED) {
        return;
    }
    if (m_iMode == ADV_LOG_OPEN && IsLooping()) {
        const u32 uTrigger = GetPadTrigger();
        const u32 uRepeat = GetPadRepeat();
        // One action per frame: decide goes before cancel, and cancel before cursor movement. With
        // both buttons pressed the backlog stays open.
        if ((uTrigger & PAD_DECIDE) != 0) {
            if (m_iCount > 0) {
                StopReplay();
                QueueReplay(m_iCursor);
            }
        } else if ((uTrigger & PAD_CANCEL) != 0) {
            GetAdvUiSound().pfnPlaySeCancel();
            StopReplay();
            Close();
            m_iMode = ADV_LOG_CLOSING;
        } else if (m_iCount > 1) {
            StepCursor(uRepeat);
        }
    }
    if (m_iMode == ADV_LOG_CLOSING && AllPartsEnded()) {
        m_iMode = ADV_LOG_CLOSED;
    }
    CMenuBaseUi::Calc();
    if (GetModelInst(0, -1) != nullptr) {
        // The order has to match the NODE_ enum, because the same index picks the widget and its
        // node.
        CMenuBaseUi* apParts[NODE_COUNT] = {&m_aRows[0], &m_aRows[1], &m_aRows[2], &m_Up,
                                            &m_Down,     &m_Slide,    &m_SoundIcon};
        for (s32 i = 0; i < NODE_COUNT; ++i) {
            apParts[i]->Calc();
            const Matrix44* pNode = m_aiNode[i] >= 0 ? GetModelInst(0, -1)->GetWorldMatrix(m_aiNode[i]) : nullptr;
            if (pNode != nullptr) {
                apParts[i]->SetWorldMatrix(*pNode);
            }
        }
    }
    StepReplay();
}

void CAdvBackLogUi::Update(f32 fStep)
{
    if (m_iMode == ADV_LOG_CLOSED) {
        return;
    }
    CMenuBaseUi::Update(fStep);
    for (CBkLogSelWinUi& r : m_aRows) r.Update(fStep);
    m_Up.Update(fStep);
    m_Down.Update(fStep);
    m_Slide.Update(fStep);
    m_SoundIcon.Update(fStep);
}

bool CAdvBackLogUi::Draw(const Matrix44& view, const Matrix44& projection)
{
    if (m_iMode == ADV_LOG_CLOSED) {
        return false;
    }
    CMenuBaseUi::Draw(view, projection);
    for (s32 r = 0; r < std::min(ADV_LOG_ROWS, m_iCount); ++r) {
        m_aRows[r].Draw(view, projection);
    }
    m_Up.Draw(view, projection);
    m_Down.Draw(view, projection);
    // Up to three entries fit without scrolling, so the bar is not drawn then, though it is still
    // opened, updated and closed with the rest.
    if (m_iCount > ADV_LOG_ROWS) {
        m_Slide.Draw(view, projection);
    }
    m_SoundIcon.DrawWithFixedGroups(view, projection);
    GetHelpWinUi().Draw(view, projection);
    GetMenuTitleUi().Draw(view, projection);
    return true;
}

void CAdvBackLogUi::DrawScreen()
{
    Matrix44 view;
    Matrix44 projection;
    GetCommonUiCamera()->GetView(&view);
    GetCommonUiCamera()->GetProjection(&projection);
    Draw(view, projection);
}
