// The console-style configuration menu (see config_menu_top.h).
#include "front/config_menu_top.h"

#include <cstdio>

#include "data/config_data.h"
#include "data/game_text.h"
#include "data/sys_autosave.h"
#include "graphics/ctexture.h"
#include "graphics/font.h"
#include "graphics/text_draw.h"
#include "sound/bgm.h"
#include "sound/sys_voice.h"
#include "system/pad_input.h"
#include "ui/ccommonui.h"
#include "ui/common_widgets.h"
#include "ui/msgbox.h"

namespace {

// The button of each key-layer row and the spare sixth mask of the table.
constexpr s32 kKeyMask[CONFIG_MENU_KEY_SLOTS] = {0x200, 0x400, 0x100, 0x800, 0x40, 0x80};
// The root's entry images by entry 1..8.
constexpr s32 kEntryImage[8] = {2, 3, 4, 5, 6, 9, 7, 8};
// The cheat layer's "not obtained" label image.
constexpr s32 kCheatLockedImage = 11;
// Lies outside the 0..1 range that kCheatMax allows, so stepping a row cannot reach it; Enter
// alone puts a row in this state.
constexpr s32 kCheatNotObtained = 2;
// Offset added or taken per Animate call: from 0 to the maximum of 20 takes four calls.
constexpr f32 kHighlightStep = 5.0f;
constexpr f32 kHighlightMax = 20.0f;

// Gives callers a string they can pass on without a null test; a missing help text becomes an
// empty line.
const char* HelpOrEmpty(const char* pszKey, s32 iOccurrence)
{
    const char* psz = GetHelpText(pszKey, iOccurrence);
    return psz != nullptr ? psz : "";
}

void ShowNotice(const char* pszKey)
{
    MsgBoxSetText(HelpOrEmpty(pszKey, 0));
    MsgBoxOpen(MSGBOX_NOTICE);
}

// Decides whether the root menu has eight rows or seven; one obtained cheat is enough to list the
// cheat page.
bool AnyCheatObtained()
{
    for (s32 i = 0; i < CONFIG_MENU_CHEATS; ++i) {
        if (GetCheatFlag(i)) {
            return true;
        }
    }
    return false;
}

s32 Clamp(s32 v, s32 lo, s32 hi) { return v < lo ? lo : (v > hi ? hi : v); }

// "base" with its last character replaced by the digit d (0..9).
const char* WithLastDigit(const char* pszBase, s32 d, char* pszBuf, size_t uSize)
{
    // snprintf returns the full length even when the buffer is too small, so the digit is written
    // only when the whole name fitted. "j_cur_00" with d = 2 becomes "j_cur_02".
    const s32 n = std::snprintf(pszBuf, uSize, "%s", pszBase);
    if (n > 0 && size_t(n) < uSize) {
        pszBuf[n - 1] = char('0' + Clamp(d, 0, 9));
    }
    return pszBuf;
}

}  // namespace

// ---- ConfigLayer

void ConfigLayer::Close(s32 iClip)
{
    // Pops whatever layer is on top, not this one by name, so Close may be called only by the
    // layer that is receiving input. The stack holds pointers only; the layer object stays usable
    // after the pop.
    if (m_pTop != nullptr) {
        m_pTop->PopLayer();
    }
    if (m_pPlayer != nullptr) {
        m_pPlayer->Play(0, iClip, true, false);
    }
    PlaySeWndPage(nullptr, 0);
}

// Moves one row and wraps at both ends: with rows 1..8, up from 1 gives 0 and then 8.
// OnCursorMoved runs even when nothing moved, and tells the cases apart by m_iPrevRow, which this
// method leaves alone.
void ConfigLayer::MoveCursor(const ConfigMenuInput& in, s32 iFirst, s32 iLast)
{
    if ((in.uRepeat & PAD_UP) != 0) {
        --m_iRow;
    } else if ((in.uRepeat & PAD_DOWN) != 0) {
        ++m_iRow;
    }
    if (m_iRow < iFirst) {
        m_iRow = iLast;
    } else if (m_iRow > iLast) {
        m_iRow = iFirst;
    }
    OnCursorMoved();
}

void ConfigLayer::OnCursorMoved()
{
    if (m_iRow == m_iPrevRow) {
        return;
    }
    // The row number doubles as the clip number of the page's row highlight, so rows start at 1
    // and clip 0 stays free for the clip set up in BindPage.
    if (m_pPlayer != nullptr) {
        m_pPlayer->Play(0, m_iRow, true, true);
    }
    PlaySeCursor2(nullptr, 0);
}

void ConfigLayer::Animate()
{
    if (m_pPlayer != nullptr) {
        m_pPlayer->Update(1.0f);
    }
}

void ConfigLayer::Draw()
{
    if (m_pPlayer != nullptr) {
        m_pPlayer->Draw();
    }
}

// Starts the clip of the row the cursor was left on; neither this nor EnterPage moves m_iRow.
void ConfigLayer::Open()
{
    if (m_pPlayer != nullptr) {
        m_pPlayer->Play(0, m_iRow, true, true);
    }
}

// Common set-up for a page with one main player. The player is borrowed, in practice a member of
// the layer itself, and m_pPlayer stays unset until here, which is why the base methods test it
// for null.
void ConfigLayer::BindPage(GeneralUIBase* pPlayer, const CatAssetInfo* pPack, const char* pszElement,
                           s32 iLoopClip, bool bArea2)
{
    if (bArea2) {
        pPlayer->SetMemArea(2);
    }
    pPlayer->SetNextClip(0, iLoopClip, true);
    pPlayer->Bind(pPack, pszElement, true);
    m_pPlayer = pPlayer;
}

// Leaves the page hidden with its loop clip running. ConfigBaseLayer::Animate makes it visible
// when the root cursor reaches its row.
void ConfigLayer::EnterPage(s32 iLoopClip)
{
    if (m_pPlayer != nullptr) {
        m_pPlayer->SetVisible(0, false);
        m_pPlayer->Play(0, iLoopClip, true, true);
    }
}

// ---- TexFlipLayer

void TexFlipLayer::Update(const ConfigMenuInput& in)
{
    // The cursor goes first, so when down and right arrive in one frame the value of the new row
    // is stepped.
    UpdateCursor(in);
    UpdateValue(in);
}

void TexFlipLayer::UpdateCursor(const ConfigMenuInput& in)
{
    // A frame that moved the cursor ignores cancel, so a move and a close cannot happen together.
    const s32 iBefore = m_iRow;
    MoveCursor(in, GetFirstRow(), GetLastRow());
    if (m_iRow == iBefore && (in.uTrigger & PAD_CANCEL) != 0) {
        Close(GetCloseClip());
    }
}

// Takes a 0-based index and reports true only for a real change. At a maximum of 2, a step right
// from 2 gives 3, is clamped back to 2 and returns false, so the caller neither applies nor plays
// a sound. Values stop at the ends instead of wrapping.
bool TexFlipLayer::StepValue(s32 iIndex, s32 iDelta)
{
    if (iIndex < 0 || iIndex >= m_nRows || m_piValue == nullptr || m_piMax == nullptr) {
        return false;
    }
    const s32 iNew = Clamp(m_piValue[iIndex] + iDelta, 0, m_piMax[iIndex]);
    if (iNew == m_piValue[iIndex]) {
        return false;
    }
    m_piValue[iIndex] = iNew;
    return true;
}

void TexFlipLayer::UpdateValue(const ConfigMenuInput& in)
{
    s32 iDelta = 0;
    if ((in.uTrigger & PAD_RIGHT) != 0) {
        iDelta = 1;
    } else if ((in.uTrigger & PAD_LEFT) != 0) {
        iDelta = -1;
    }
    if (iDelta == 0) {
        return;
    }
    // Rows count from 1 and values from 0, hence the minus one. The call is virtual in effect: the
    // cheat page puts its own refusal in front of it.
    if (StepValue(m_iRow - 1, iDelta)) {
        // The setting is written at once, so leaving the page with cancel does not undo it.
        Apply();
        PlaySeCursor(nullptr, 0);
    }
}

void TexFlipLayer::Animate()
{
    if (m_pPlayer == nullptr) {
        return;
    }
    m_pPlayer->Advance(1.0f);
    char szNode[32];
    for (s32 i = 0; i < m_nRows; ++i) {
        // The shade lies over an option; scaling the shade of the chosen value to zero leaves that
        // option bright. A null name means the row has no chosen option to uncover.
        const char* pszShade = GetShadeNodeName(i, m_piValue[i], szNode, sizeof(szNode));
        if (pszShade != nullptr) {
            m_pPlayer->SetNodeScale(0, pszShade, 0.0f, 0.0f, 0.0f);
        }
    }
    // The node scales are set after Advance and before this call, the order that the other Animate
    // methods with scaled nodes keep as well.
    m_pPlayer->ApplyMatrices();
    if (m_pCursor != nullptr) {
        // Row 1 maps to node "j_cur_00". The buffer can be reused here because the shade names are
        // no longer needed.
        m_pCursor->AttachToNodeOf(m_pPlayer, 0, WithLastDigit("j_cur_00", m_iRow - 1, szNode, sizeof(szNode)), 0);
    }
}

// ---- volume layer

void ConfigVolumeLayer::Bind(const CatAssetInfo* pPack) { BindPage(&m_player, pPack, "CONFIG_VOLUME", 4, true); }

void ConfigVolumeLayer::Enter()
{
    // The page edits its own copies of the three steps; they are read again on each Enter, which
    // is how a reset to defaults reaches the gauges.
    m_aiStep[0] = GetVolumeStep0();
    m_aiStep[1] = GetVolumeStep1();
    m_aiStep[2] = GetVolumeStep2();
    EnterPage(4);
}

void ConfigVolumeLayer::Update(const ConfigMenuInput& in)
{
    const s32 iBefore = m_iRow;
    MoveCursor(in, GetFirstRow(), GetLastRow());
    // Move, close and value change exclude each other within a frame, in that order of priority.
    if (m_iRow != iBefore) {
        return;
    }
    if ((in.uTrigger & PAD_CANCEL) != 0) {
        Close(GetCloseClip());
        return;
    }
    const s32 iDelta = (in.uTrigger & PAD_RIGHT) != 0 ? 1 : ((in.uTrigger & PAD_LEFT) != 0 ? -1 : 0);
    const s32 i = m_iRow - 1;
    if (iDelta == 0 || i < 0 || i >= 3) {
        return;
    }
    // Five steps, 0..4, without wrapping. A press at either end leaves the value as it is and
    // returns before any sample is played.
    const s32 iNew = Clamp(m_aiStep[i] + iDelta, 0, 4);
    if (iNew == m_aiStep[i]) {
        return;
    }
    m_aiStep[i] = iNew;
    SetVolumeStep0(m_aiStep[0]);
    SetVolumeStep1(m_aiStep[1]);
    SetVolumeStep2(m_aiStep[2]);
    // Must come before the samples below, so that they are started with the new volume in force.
    ApplyConfig();
    // Rows 2 and 3 answer with a sample sound so the new level can be judged; row 1 plays none.
    if (m_iRow == 2) {
        PlaySeImproper(nullptr, 0);
    } else if (m_iRow == 3) {
        PlaySpecialVoice();  // the sample voice line
    }
}

void ConfigVolumeLayer::Animate()
{
    m_player.Advance(1.0f);
    char szNode[32];
    for (s32 i = 0; i < 3; ++i) {
        // The gauge is scaled along x only: step 3 gives 3 / 4 = 0.75 of its full length, step 0
        // an empty gauge.
        m_player.SetNodeScale(0, WithLastDigit("j_gauge_00", i, szNode, sizeof(szNode)), f32(m_aiStep[i]) / 4.0f,
                              1.0f, 1.0f);
    }
    m_player.ApplyMatrices();
}

// ---- voice layer

void ConfigVoiceLayer::Bind(const CatAssetInfo* pPack)
{
    // Clip 14 is played on a group that is on and clip 15 on one that is off; 16 and 17 are the
    // clips that follow them.
    m_player.SetNextClip(14, 16, true);
    m_player.SetNextClip(15, 17, true);
    BindPage(&m_player, pPack, "CONFIG_VOICE", 12, false);
}

void ConfigVoiceLayer::MoveCursor(const ConfigMenuInput& in, s32 iFirst, s32 iLast)
{
    // Four groups to a line: rows 1..4, 5..8, 9..11.
    const s32 r = m_iRow - iFirst;  // 0..10
    // Works on the 0-based position r. For r = 9 the line is 2 and starts at 8; its end would be
    // 11 but is cut to 10, so left and right wrap within three entries there.
    const s32 iLine = r / 4;
    const s32 iLineFirst = iLine * 4;
    const s32 iLineLast = iLineFirst + 3 < iLast - iFirst ? iLineFirst + 3 : iLast - iFirst;
    s32 n = r;
    if ((in.uRepeat & PAD_LEFT) != 0) {
        n = r == iLineFirst ? iLineLast : r - 1;
    } else if ((in.uRepeat & PAD_RIGHT) != 0) {
        n = r == iLineLast ? iLineFirst : r + 1;
    } else if ((in.uRepeat & PAD_UP) != 0) {
        // Up from the first line goes to the last one, 0..2 to 8..10. The last line has no fourth
        // entry, so r = 3 goes to 7 instead.
        n = r >= 4 ? r - 4 : (r < 3 ? r + 8 : 7);
    } else if ((in.uRepeat & PAD_DOWN) != 0) {
        // Mirror of the case above: 8..10 go back to 0..2, and 7, with nothing below it, goes to
        // 3. The constants 7, 3 and 8 fit eleven groups only and must change with that count.
        n = r + 4 <= iLast - iFirst ? r + 4 : (r >= 8 ? r - 8 : 3);
    }
    m_iRow = iFirst + n;
    OnCursorMoved();
}

void ConfigVoiceLayer::Enter()
{
    // m_abOn takes the player's choice from the settings. This has to happen before Open, which
    // overwrites the settings' switches, and must not be repeated while the page is open.
    for (s32 i = 0; i < CONFIG_MENU_VOICE_GROUPS; ++i) {
        m_abOn[i] = GetVoiceSwitch(i) != 0 ? 1 : 0;
        char szNode[24];
        if (i < 10) {
            std::snprintf(szNode, sizeof(szNode), "j_cha_%02d", i);
        } else {
            std::snprintf(szNode, sizeof(szNode), "j_cha_etc");
        }
        // Instance 0 is the page itself, so the badge of group i is instance i + 1. Groups from 10
        // up share the node "j_cha_etc".
        m_player.AttachToNode(0, szNode, i + 1);
    }
    EnterPage(12);
}

void ConfigVoiceLayer::Open()
{
    ConfigLayer::Open();
    // Every group sounds while the page is open, so that each sample is heard.
    for (s32 i = 0; i < CONFIG_MENU_VOICE_GROUPS; ++i) {
        SetVoiceSwitch(i, true);
    }
    ApplyConfig();
    for (s32 i = 0; i < CONFIG_MENU_VOICE_GROUPS; ++i) {
        m_player.SetVisible(i + 1, true);
        // The badge shows the choice kept in m_abOn, not the switch that was just forced on.
        m_player.Play(i + 1, m_abOn[i] != 0 ? 14 : 15, false, true);
    }
}

void ConfigVoiceLayer::Update(const ConfigMenuInput& in)
{
    const s32 iBefore = m_iRow;
    MoveCursor(in, GetFirstRow(), GetLastRow());
    if (m_iRow != iBefore) {
        return;
    }
    const s32 g = m_iRow - 1;
    if ((in.uTrigger & PAD_DECIDE) != 0 && g >= 0 && g < CONFIG_MENU_VOICE_GROUPS) {
        // Changes the page's copy only; the real switch stays on until the page closes.
        m_abOn[g] = m_abOn[g] != 0 ? 0 : 1;
        m_player.Play(g + 1, m_abOn[g] != 0 ? 14 : 15, false, true);
        PlaySeComplete(nullptr, 0);
        // Groups 0..9 pass their own index, the one after them passes -1.
        PlayCharaOrSpecialVoice(g < 10 ? g : -1, m_abOn[g] != 0);
    } else if ((in.uTrigger & PAD_CANCEL) != 0) {
        Close(GetCloseClip());
        // Closing is what stores the choice: it replaces the switches that Open forced on. Any
        // other way out of this page would have to do the same, or all groups would stay on.
        for (s32 i = 0; i < CONFIG_MENU_VOICE_GROUPS; ++i) {
            SetVoiceSwitch(i, m_abOn[i] != 0);
        }
        ApplyConfig();
    }
}

void ConfigVoiceLayer::Animate()
{
    m_player.Advance(1.0f);
    char szNode[20];
    for (s32 i = 0; i < CONFIG_MENU_VOICE_GROUPS; ++i) {
        if (i < 10) {
            std::snprintf(szNode, sizeof(szNode), "j_cha_%02d_s", i);
        } else {
            std::snprintf(szNode, sizeof(szNode), "j_cha_etc_s");
        }
        // The shade covers a group that is off and is scaled away when it is on.
        const f32 s = m_abOn[i] != 0 ? 0.0f : 1.0f;
        m_player.SetNodeScale(0, szNode, s, s, s);
    }
    m_player.ApplyMatrices();
}

// ---- key layer

void ConfigKeyLayer::Bind(const CatAssetInfo* pPack)
{
    BindPage(&m_player, pPack, "CONFIG_KEY", 6, true);
    // The function list is a second player outside BindPage, so m_pPlayer and the base methods
    // that use it keep working on the main page alone.
    m_sub.SetMemArea(2);
    m_sub.Bind(pPack, "CONFIG_KEY_SUB", false);
}

void ConfigKeyLayer::Unbind()
{
    m_sub.Unbind();
    m_player.Unbind();
}

void ConfigKeyLayer::Enter()
{
    // The settings store a button mask per function slot, while the page needs the slot of each
    // button, so the table is inverted. If slot 2 holds 0x400, the mask at index 1, then
    // m_aiSlot[1] becomes 2. A button no slot names keeps -1; if two slots name the same button,
    // the later one wins.
    for (s32 b = 0; b < CONFIG_MENU_KEY_BUTTONS; ++b) {
        m_aiSlot[b] = -1;
    }
    for (s32 s = 0; s < CONFIG_MENU_KEY_SLOTS; ++s) {
        const s32 iMask = GetButtonAssign(s);
        for (s32 b = 0; b < CONFIG_MENU_KEY_BUTTONS; ++b) {
            if (iMask == kKeyMask[b]) {
                m_aiSlot[b] = s;
            }
        }
    }
    m_iFlag = GetKeyConfigFlag() != 0 ? 1 : 0;
    m_iSubStep = 0;
    m_fSubAlpha = 0.0f;
    EnterPage(6);
}

void ConfigKeyLayer::CloseSub()
{
    // Step 0 gives the input back to the main list and stops Draw from showing the function list.
    m_iSubStep = 0;
    m_sub.Play(0, 6, false, true);
}

void ConfigKeyLayer::Update(const ConfigMenuInput& in)
{
    // While the function list is open it takes all input, and the main page neither moves nor
    // closes.
    if (m_iSubStep != 0) {
        if ((in.uRepeat & PAD_UP) != 0) {
            m_iSubRow = m_iSubRow == 0 ? CONFIG_MENU_KEY_BUTTONS - 1 : m_iSubRow - 1;
        } else if ((in.uRepeat & PAD_DOWN) != 0) {
            m_iSubRow = m_iSubRow == CONFIG_MENU_KEY_BUTTONS - 1 ? 0 : m_iSubRow + 1;
        } else if ((in.uTrigger & PAD_DECIDE) != 0) {
            // The button that had the chosen function takes this button's.
            const s32 b = m_iRow - 1;
            // Keeps a function from sitting on two buttons. If button 0 has slot 3 and button 2
            // has slot 1, choosing 1 for button 0 gives slot 3 to button 2. With nothing on the
            // edited button, the other one receives -1.
            for (s32 o = 0; o < CONFIG_MENU_KEY_BUTTONS; ++o) {
                if (o != b && m_aiSlot[o] == m_iSubRow) {
                    m_aiSlot[o] = m_aiSlot[b];
                }
            }
            // Has to follow the loop, which still reads the old slot of this button.
            m_aiSlot[b] = m_iSubRow;
            PlaySeComplete(nullptr, 0);
            CloseSub();
        } else if ((in.uTrigger & PAD_CANCEL) != 0) {
            PlaySeWndClose(nullptr, 0);
            CloseSub();
        }
        return;
    }
    const s32 iBefore = m_iRow;
    MoveCursor(in, GetFirstRow(), GetLastRow());
    if (m_iRow != iBefore) {
        return;
    }
    // Row 6 is the on/off switch rather than a button. It is stored as soon as it is flipped,
    // whereas the button assignment waits until the page closes.
    if (m_iRow == 6) {
        if ((in.uTrigger & (PAD_LEFT | PAD_RIGHT)) != 0) {
            m_iFlag = m_iFlag != 0 ? 0 : 1;
            SetKeyConfigFlag(m_iFlag);
            PlaySeCursor2(nullptr, 0);
            return;
        }
    } else if ((in.uTrigger & PAD_DECIDE) != 0) {
        PlaySeEquip(nullptr, 0);
        const s32 iSlot = m_aiSlot[m_iRow - 1];
        // A button without a function, or with a slot beyond the list, opens the list on its first
        // line.
        m_iSubRow = iSlot >= 0 && iSlot < CONFIG_MENU_KEY_BUTTONS ? iSlot : 0;
        // The clip for list line n is n + 1, since clip 0 is the opening one that it follows.
        m_sub.SetNextClip(0, m_iSubRow + 1, true);
        m_sub.SetVisible(0, true);
        m_sub.Play(0, 0, false, true);
        m_iSubStep = 1;
        return;
    }
    if ((in.uTrigger & PAD_CANCEL) != 0) {
        Close(GetCloseClip());
        // Turns the per-button table back into a mask per slot, the reverse of Enter. Buttons with
        // -1 are skipped, so a slot that no button holds keeps its stored mask.
        for (s32 b = 0; b < CONFIG_MENU_KEY_BUTTONS; ++b) {
            if (m_aiSlot[b] >= 0) {
                SetButtonAssign(m_aiSlot[b], kKeyMask[b]);
            }
        }
    }
}

void ConfigKeyLayer::Animate()
{
    m_player.Advance(1.0f);
    // The marker of the switch row is visible on row 6 and scaled to nothing elsewhere.
    const f32 fSel = m_iRow == 6 ? 1.0f : 0.0f;
    m_player.SetNodeScale(0, "j_select1", fSel, fSel, fSel);
    m_player.SetNodeScale(0, m_iFlag != 0 ? "j_sl_on_s" : "j_sl_off_s", 0.0f, 0.0f, 0.0f);
    m_player.ApplyMatrices();
    m_sub.Update(1.0f);
    if (m_iSubStep != 0) {
        // Fades the list's text in over about ten calls, capped at 1; closing the list sets it
        // back to 0 for the next opening.
        m_fSubAlpha = m_fSubAlpha + 0.1f > 1.0f ? 1.0f : m_fSubAlpha + 0.1f;
    } else {
        m_fSubAlpha = 0.0f;
    }
}

void ConfigKeyLayer::Draw()
{
    m_player.Draw();
    char szNode[24];
    SetFont(0);
    for (s32 b = 0; b < CONFIG_MENU_KEY_BUTTONS; ++b) {
        std::snprintf(szNode, sizeof(szNode), "font_%02d", b);
        Vector4 screen;
        // The names are text, not part of the layout, so they are placed at the current screen
        // position of the layout's nodes each time they are drawn.
        ProjectToUiScreen(&screen, m_player.GetNodePosition(0, szNode, true));
        const char* pszName = m_aiSlot[b] >= 0 ? GetNameText("KEY_CONFIG", m_aiSlot[b]) : nullptr;
        if (pszName != nullptr) {
            DrawString(pszName, screen.x, screen.y, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0, 0.0f, 0.0f, 0.0f);
        }
    }
    if (m_iSubStep == 0) {
        return;
    }
    // Drawn after the main page and its text so that the list covers both.
    m_sub.Draw();
    for (s32 f = 0; f < CONFIG_MENU_KEY_BUTTONS; ++f) {
        std::snprintf(szNode, sizeof(szNode), "font_%02d", f);
        Vector4 screen;
        ProjectToUiScreen(&screen, m_sub.GetNodePosition(0, szNode, true));
        const char* pszName = GetNameText("KEY_CONFIG", f);
        if (pszName != nullptr) {
            DrawString(pszName, screen.x, screen.y, 1.0f, 1.0f, 1.0f, m_fSubAlpha, 1.0f, 1.0f, 0, 0.0f, 0.0f, 0.0f);
        }
    }
}

// ---- camera layer

namespace {
// Highest values, inclusive: 1 makes a two-way option and 2 a three-way one. Each table needs as
// many elements as the m_nRows of the layer that uses it.
constexpr s32 kCameraMax[3] = {1, 1, 2};
constexpr s32 kVisibleMax[5] = {1, 1, 1, 1, 2};
constexpr s32 kCheatMax[CONFIG_MENU_CHEATS] = {1, 1, 1, 1, 1, 1};
constexpr s32 kLanguageMax[1] = {1};
// Indexed by the speed value, 0 slow, 1 normal, 2 fast; the camera page and the display page both
// use it.
const char* const kSpeedShade[3] = {"j_sl_slow_s", "j_sl_normal_s", "j_sl_fast_s"};
}  // namespace

ConfigCameraLayer::ConfigCameraLayer(CConfigMenuTop* pTop) : ConfigRowsLayer(pTop)
{
    // TexFlipLayer does the stepping and shading through these three fields. m_piValue points into
    // this very object, so a copied layer would go on changing the values of the one it was copied
    // from.
    m_piValue = m_aiValue;
    m_piMax = kCameraMax;
    m_nRows = 3;
}

void ConfigCameraLayer::Bind(const CatAssetInfo* pPack) { BindPage(&m_player, pPack, "CONFIG_CAMERA", 4, true); }

void ConfigCameraLayer::Enter()
{
    // Clamping brings a stored value outside the range back to one that has an option on the page.
    m_aiValue[0] = Clamp(GetCameraReverseV(), 0, 1);
    m_aiValue[1] = Clamp(GetCameraReverseH(), 0, 1);
    m_aiValue[2] = Clamp(GetCameraSpeed(), 0, 2);
    EnterPage(4);
}

const char* ConfigCameraLayer::GetShadeNodeName(s32 iRow, s32 iValue, char* pszBuf, size_t uSize) const
{
    // iRow is 0-based here, one less than m_iRow. The speed row returns a fixed name and leaves
    // the buffer alone; the others build theirs, so row 1 with value 1 gives "j_sl_reverse_01_s".
    if (iRow == 2) {
        return iValue >= 0 && iValue < 3 ? kSpeedShade[iValue] : nullptr;
    }
    if (iRow < 0 || iRow > 1) {
        return nullptr;
    }
    std::snprintf(pszBuf, uSize, iValue == 0 ? "j_sl_tujo_%02d_s" : "j_sl_reverse_%02d_s", iRow);
    return pszBuf;
}

void ConfigCameraLayer::Apply()
{
    SetCameraReverseV(m_aiValue[0]);
    SetCameraReverseH(m_aiValue[1]);
    SetCameraSpeed(m_aiValue[2]);
}

// ---- display layer

ConfigVisibleLayer::ConfigVisibleLayer(CConfigMenuTop* pTop) : ConfigRowsLayer(pTop)
{
    m_piValue = m_aiValue;
    m_piMax = kVisibleMax;
    m_nRows = 5;
}

void ConfigVisibleLayer::Bind(const CatAssetInfo* pPack) { BindPage(&m_player, pPack, "CONFIG_VISIBLE", 6, true); }

void ConfigVisibleLayer::Enter()
{
    // 0 shown, 1 hidden.
    m_aiValue[0] = IsShowMarker() != 0 ? 0 : 1;
    m_aiValue[1] = IsShowEnemyInfo() != 0 ? 0 : 1;
    m_aiValue[2] = IsShowMiniMap() != 0 ? 0 : 1;
    m_aiValue[3] = IsShowMessage() != 0 ? 0 : 1;
    // The message speed is a plain value and is not inverted like the four show flags above it.
    m_aiValue[4] = Clamp(GetMessageSpeed(), 0, 2);
    EnterPage(6);
}

void ConfigVisibleLayer::Update(const ConfigMenuInput& in)
{
    const s32 iBefore = m_iRow;
    TexFlipLayer::Update(in);
    // The help line changes only with the row; otherwise the text already set stays.
    if (m_iRow != iBefore) {
        GetHelpWinUi().SetLine2(HelpOrEmpty("CONFIG_HELP_SHOW", m_iRow - 1), CONFIG_MENU_HELP_WIDTH);
    }
}

const char* ConfigVisibleLayer::GetShadeNodeName(s32 iRow, s32 iValue, char* pszBuf, size_t uSize) const
{
    if (iRow == 4) {
        return iValue >= 0 && iValue < 3 ? kSpeedShade[iValue] : nullptr;
    }
    if (iRow < 0 || iRow > 3) {
        return nullptr;
    }
    std::snprintf(pszBuf, uSize, iValue == 0 ? "j_sl_on_%02d_s" : "j_sl_off_%02d_s", iRow);
    return pszBuf;
}

void ConfigVisibleLayer::Apply()
{
    // Undoes the inversion made in Enter: a page value of 0 is stored as 1, shown. All five are
    // written whichever row changed.
    SetShowMarker(m_aiValue[0] == 0 ? 1 : 0);
    SetShowEnemyInfo(m_aiValue[1] == 0 ? 1 : 0);
    SetShowMiniMap(m_aiValue[2] == 0 ? 1 : 0);
    SetShowMessage(m_aiValue[3] == 0 ? 1 : 0);
    SetMessageSpeed(m_aiValue[4]);
}

// ---- cheat layer

ConfigCheatLayer::ConfigCheatLayer(CConfigMenuTop* pTop) : TexFlipLayer(pTop)
{
    m_piValue = m_aiValue;
    m_piMax = kCheatMax;
    m_nRows = CONFIG_MENU_CHEATS;
}

void ConfigCheatLayer::Bind(const CatAssetInfo* pPack) { BindPage(&m_player, pPack, "CONFIG_CHEAT", 7, true); }

void ConfigCheatLayer::Unbind()
{
    // The labels go back while the player is still bound, since the replacement works on its
    // instance.
    RestoreLabels();
    m_player.Unbind();
}

void ConfigCheatLayer::RestoreLabels()
{
    for (s32 i = 0; i < CONFIG_MENU_CHEATS; ++i) {
        // A non-null pointer marks a label that has been replaced. Clearing it afterwards makes a
        // second call do nothing.
        if (m_apLabel[i] != nullptr) {
            m_player.ReplaceTextureEntry(0, i, m_apLabel[i]);
            m_apLabel[i] = nullptr;
        }
    }
}

void ConfigCheatLayer::Enter()
{
    // Enter can run again without an Unbind, for instance after a reset to defaults. Without this
    // the replaced label would be kept as the one to restore, and the real one would be lost.
    RestoreLabels();
    CModelInst* pInst = m_player.GetInstance(0);
    const CTexture* pSet = pInst != nullptr ? pInst->GetTexture() : nullptr;
    for (s32 i = 0; i < CONFIG_MENU_CHEATS; ++i) {
        if (!GetCheatFlag(i)) {
            m_aiValue[i] = kCheatNotObtained;
            // Row i's label (texture entry i) shows the "not obtained" image.
            if (pSet != nullptr && pSet->GetEntry(kCheatLockedImage) != nullptr) {
                m_apLabel[i] = m_player.CopyTextureEntry(0, i, pSet, kCheatLockedImage);
            }
        } else {
            // Row value 0 is on and 1 is off, the opposite of the stored switch.
            m_aiValue[i] = GetCheatSwitch(i) != 0 ? 0 : 1;
        }
    }
    EnterPage(7);
}

bool ConfigCheatLayer::StepValue(s32 iIndex, s32 iDelta)
{
    // A cheat not yet obtained refuses the step with a sound of its own. Without this test the
    // base method would clamp its 2 down to 1 and turn the row into an ordinary one.
    if (iIndex >= 0 && iIndex < CONFIG_MENU_CHEATS && m_aiValue[iIndex] == kCheatNotObtained) {
        PlaySeCancel2(nullptr, 0);
        return false;
    }
    return TexFlipLayer::StepValue(iIndex, iDelta);
}

void ConfigCheatLayer::Update(const ConfigMenuInput& in)
{
    const s32 iBefore = m_iRow;
    TexFlipLayer::Update(in);
    if (m_iRow != iBefore) {
        GetHelpWinUi().SetLine2(HelpOrEmpty("CONFIG_HELP_CHEAT", m_iRow - 1), CONFIG_MENU_HELP_WIDTH);
    }
}

const char* ConfigCheatLayer::GetShadeNodeName(s32 iRow, s32 iValue, char* pszBuf, size_t uSize) const
{
    // With no shade name for a cheat not obtained, both of its options stay covered.
    if (iRow < 0 || iRow >= CONFIG_MENU_CHEATS || iValue == kCheatNotObtained) {
        return nullptr;
    }
    std::snprintf(pszBuf, uSize, iValue == 0 ? "j_sl_on_0%d_s" : "j_sl_off_0%d_s", iRow);
    return pszBuf;
}

void ConfigCheatLayer::Apply()
{
    for (s32 i = 0; i < CONFIG_MENU_CHEATS; ++i) {
        // The marker value must not reach the settings, where it would be stored as switched off.
        if (m_aiValue[i] != kCheatNotObtained) {
            SetCheatSwitch(i, m_aiValue[i] == 0);
        }
    }
}

// ---- language layer

ConfigLanguageLayer::ConfigLanguageLayer(CConfigMenuTop* pTop) : ConfigRowsLayer(pTop)
{
    m_piValue = m_aiValue;
    m_piMax = kLanguageMax;
    m_nRows = 1;
}

void ConfigLanguageLayer::Bind(const CatAssetInfo* pPack)
{
    BindPage(&m_player, pPack, "CONFIG_LANGUAGE", 2, true);
}

void ConfigLanguageLayer::Enter()
{
    m_aiValue[0] = GetVoiceLanguage() != 0 ? 1 : 0;
    m_bNotice = 0;
    EnterPage(2);
}

void ConfigLanguageLayer::Open()
{
    TexFlipLayer::Open();
    // When the language is locked the page still opens, but only to show the notice; m_bNotice
    // then keeps Update away from the value.
    if (m_bLocked != 0) {
        ShowNotice("CONFIG_NG_LANG_CHANGE");
        m_bNotice = 1;
    }
}

void ConfigLanguageLayer::Update(const ConfigMenuInput& in)
{
    // Waits for the player to dismiss the box, then closes the page by itself. The return also
    // keeps the frame's input from reaching the rows.
    if (m_bNotice != 0) {
        if (MsgBoxIsClosed()) {
            m_bNotice = 0;
            Close(GetCloseClip());
        }
        return;
    }
    TexFlipLayer::Update(in);
}

const char* ConfigLanguageLayer::GetShadeNodeName(s32 iRow, s32 iValue, char* /*pszBuf*/, size_t /*uSize*/) const
{
    if (iRow != 0) {
        return nullptr;
    }
    return iValue == 0 ? "j_sl_english_00_s" : "j_sl_japanese_00_s";
}

void ConfigLanguageLayer::Apply() { SetVoiceLanguage(m_aiValue[0]); }

// ---- root layer

void ConfigBaseLayer::Bind(const CatAssetInfo* pPack)
{
    // The root does not use BindPage because it has two chains: 0 to 1 for the background and 3 to
    // 4 for the entries. Clips 2 and 5 are their closing counterparts.
    m_player.SetNextClip(0, 1, true);
    m_player.SetNextClip(3, 4, true);
    m_player.Bind(pPack, "CONFIG_BACK", true);
    m_pPlayer = &m_player;
}

s32 ConfigBaseLayer::EntryOfRow(s32 iRow) const
{
    // With seven rows the cheat entry (7) is left out and the reset row is entry 8.
    if (m_nRows == 7 && iRow == 7) {
        return 8;
    }
    return iRow;
}

const char* ConfigBaseLayer::GetHelpLine(s32 iRow) const
{
    if (iRow < 1 || iRow > m_nRows) {
        return "";
    }
    // The last row takes the last help line whatever the row count.
    const s32 i = iRow == m_nRows ? 7 : iRow - 1;
    return m_apszHelp[i] != nullptr ? m_apszHelp[i] : "";
}

void ConfigBaseLayer::Enter()
{
    m_nRows = AnyCheatObtained() ? 8 : 7;
    // The cursor stays where it was on the last visit, but a remembered row 8 becomes 7 when the
    // cheat row is not listed.
    m_iRow = Clamp(m_iRow, 1, m_nRows);
    m_iPrevRow = m_iRow;
    m_iHighlightPrev = m_iRow;
    m_bClosing = 0;
    m_bEnded = 0;
    for (f32& f : m_afHighlight) {
        f = 0.0f;
    }
    // Taken before any page can change a setting; SaveIfChanged at closing relies on it.
    GetSysAutoSave().Snapshot(SYS_SAVE_KIND_CONFIG);
    for (s32 i = 0; i < 9; ++i) {
        m_player.SetVisible(i, true);
    }
    char szNode[16];
    for (s32 e = 1; e <= 8; ++e) {
        // Node numbers are one less than entry numbers. With seven rows the reset entry moves up
        // to node 6, the place of the cheat entry, which Draw then leaves out.
        const s32 n = m_nRows == 7 && e == 8 ? 6 : e - 1;
        std::snprintf(szNode, sizeof(szNode), "j_menu_%02d", n);
        m_player.AttachToNode(0, szNode, e);
        m_player.Play(e, 3, false, true);
    }
    m_player.Play(0, 0, false, true);
    for (s32 i = 0; i < 5; ++i) {
        m_apszHelp[i] = HelpOrEmpty("CONFIG_HELP", i);
    }
    // The language text comes from its own key and sits at index 5, so the later "CONFIG_HELP"
    // lines shift by one: occurrence 5 goes to index 6 and 6 to index 7.
    m_apszHelp[5] = HelpOrEmpty("CONFIG_HELP_LANG", 0);
    m_apszHelp[6] = HelpOrEmpty("CONFIG_HELP", 5);
    m_apszHelp[7] = HelpOrEmpty("CONFIG_HELP", 6);
}

void ConfigBaseLayer::OnCursorMoved()
{
    if (m_iRow == m_iPrevRow) {
        return;
    }
    // Remembers the row just left so that Animate can slide its entry back. The root plays no clip
    // per row, unlike the pages.
    m_iHighlightPrev = m_iPrevRow;
    PlaySeCursor(nullptr, 0);
}

void ConfigBaseLayer::ResetSettings()
{
    // Read before the defaults are set, so that a locked language can be put back afterwards.
    const s32 iLanguage = GetVoiceLanguage();
    SetDefaultConfig();
    if (m_bLangLocked != 0) {
        SetVoiceLanguage(iLanguage);
        ShowNotice("CONFIG_NG_LANG_DEFAULT");
    }
    ApplyConfig();
    // The pages hold copies of the settings. They are loaded anew after the defaults are in place;
    // otherwise the next change on a page would write its old values back.
    for (s32 r = 1; r <= CONFIG_MENU_PAGE_COUNT; ++r) {
        ConfigLayer* pPage = m_pTop != nullptr ? m_pTop->GetPageLayer(r) : nullptr;
        if (pPage != nullptr) {
            pPage->Enter();
        }
    }
    PlaySeMenuClose(nullptr, 0);
}

void ConfigBaseLayer::Update(const ConfigMenuInput& in)
{
    if (m_bClosing != 0) {
        // Closing waits for the save to finish, then starts the closing clips once; m_bEnded keeps
        // them from being restarted on each call.
        if (GetSysAutoSave().IsIdle() && m_bEnded == 0) {
            m_player.Play(0, 2, false, true);
            for (s32 e = 1; e <= 8; ++e) {
                m_player.Play(e, 5, false, true);
            }
            m_bEnded = 1;
        }
        return;
    }
    // Holds the menu while a box is open, such as the language notice of a reset.
    if (!MsgBoxIsClosed()) {
        return;
    }
    const s32 iBefore = m_iRow;
    MoveCursor(in, GetFirstRow(), GetLastRow());
    // Set on each call, not only on a move, so the root's own text returns after a page has put
    // its help there.
    GetHelpWinUi().SetLine2(GetHelpLine(m_iRow), CONFIG_MENU_HELP_WIDTH);
    if (m_iRow != iBefore) {
        return;
    }
    if ((in.uTrigger & PAD_DECIDE) != 0) {
        // The last row is the reset, whatever the row count; the rows before it open the page of
        // the same number.
        if (m_iRow < m_nRows) {
            ConfigLayer* pPage = m_pTop != nullptr ? m_pTop->GetPageLayer(m_iRow) : nullptr;
            // Open runs only if the layer really got onto the stack, as a page opened without it
            // would receive no input.
            if (pPage != nullptr && m_pTop->PushLayer(pPage)) {
                pPage->Open();
            }
            PlaySeDecide(nullptr, 0);
        } else {
            ResetSettings();
        }
        PlayMenuVoice();
    } else if ((in.uTrigger & PAD_CANCEL) != 0) {
        // Only requests the save. From here on m_bClosing blocks input until the save is idle and
        // the closing clip has ended.
        GetSysAutoSave().SaveIfChanged();
        m_bClosing = 1;
        PlaySeCancel(nullptr, 0);
    }
}

void ConfigBaseLayer::Animate()
{
    m_player.Update(1.0f);
    // Depends on m_iPrevRow still holding the row from before this frame's input, so it may be
    // brought up to date only after Animate. Pages swap visibility here; the tests for null cover
    // rows without a page.
    if (m_iRow != m_iPrevRow && m_pTop != nullptr) {
        ConfigLayer* pOld = m_pTop->GetPageLayer(m_iPrevRow);
        ConfigLayer* pNew = m_pTop->GetPageLayer(m_iRow);
        if (pOld != nullptr && pOld->GetPlayer() != nullptr) {
            pOld->GetPlayer()->SetVisible(0, false);
        }
        if (pNew != nullptr && pNew->GetPlayer() != nullptr) {
            pNew->GetPlayer()->SetVisible(0, true);
        }
        GetHelpWinUi().SetLine2(GetHelpLine(m_iRow), CONFIG_MENU_HELP_WIDTH);
    }
    if (m_pCursor != nullptr) {
        m_pCursor->AttachToNodeOf(&m_player, 0, "j_cur", 0);
    }
    // The root leaves the stack only when its closing clip has run out and nothing lies above it,
    // since PopLayer removes the top layer whichever it is.
    if (m_bEnded != 0 && m_player.IsClipEnd(0) && m_pTop != nullptr && m_pTop->GetTopLayer() == this) {
        m_pTop->PopLayer();
    }
    // Rows are turned into entries first, so that with seven rows the highlight of row 7 falls on
    // entry 8.
    const s32 iCur = EntryOfRow(m_iRow);
    const s32 iPrev = EntryOfRow(m_iHighlightPrev);
    for (s32 e = 1; e <= 8; ++e) {
        if (e == iCur) {
            m_afHighlight[e] = m_afHighlight[e] + kHighlightStep > kHighlightMax ? kHighlightMax
                                                                                  : m_afHighlight[e] + kHighlightStep;
        } else if (e == iPrev || m_afHighlight[e] > 0.0f) {
            // Also covers entries left earlier that are still out of place, so a fast run through
            // the menu leaves none stuck halfway.
            m_afHighlight[e] = m_afHighlight[e] - kHighlightStep < 0.0f ? 0.0f : m_afHighlight[e] - kHighlightStep;
        }
    }
}

void ConfigBaseLayer::Draw()
{
    m_player.DrawInstance(0);
    for (s32 e = 1; e <= 8; ++e) {
        if (e == 7 && m_nRows != 8) {
            continue;
        }
        CModelInst* pInst = m_player.GetInstance(e);
        const CTexture* pSet = pInst != nullptr ? pInst->GetTexture() : nullptr;
        TextureEntry* pImage = pSet != nullptr ? pSet->GetEntry(kEntryImage[e - 1]) : nullptr;
        // Texture entry 0 is exchanged for this menu entry's own image for the length of one draw
        // and put back below.
        TextureEntry* pBefore = pImage != nullptr ? m_player.ReplaceTextureEntry(e, 0, pImage) : nullptr;
        m_player.MoveAttachment(e, m_afHighlight[e], 0.0f, 0.0f);
        m_player.DrawInstance(e);
        // MoveAttachment adds to the position, so the same distance is taken off again; otherwise
        // a highlighted entry would drift 20 further with each draw.
        m_player.MoveAttachment(e, -m_afHighlight[e], 0.0f, 0.0f);
        if (pImage != nullptr) {
            m_player.ReplaceTextureEntry(e, 0, pBefore);
        }
    }
}

// ---- top

CConfigMenuTop::CConfigMenuTop()
    : m_base(this),
      m_volume(this),
      m_voice(this),
      m_key(this),
      m_camera(this),
      m_visible(this),
      m_cheat(this),
      m_language(this)
{
    // Root rows 1..7: the order of the root's help lines.
    m_apPage[0] = &m_volume;
    m_apPage[1] = &m_voice;
    m_apPage[2] = &m_key;
    m_apPage[3] = &m_camera;
    m_apPage[4] = &m_visible;
    m_apPage[5] = &m_language;
    // The cheat page comes last because it is the one that can be missing: the rows of the six
    // pages before it are the same with seven rows and with eight.
    m_apPage[6] = &m_cheat;
}

CConfigMenuTop::~CConfigMenuTop()
{
    m_auWord[0] = m_auWord[1] = m_auWord[2] = 0;
}

// Refuses null and a full stack and leaves the stack as it was; callers must check the result
// before opening the layer. The stack does not own the layers.
bool CConfigMenuTop::PushLayer(ConfigLayer* pLayer)
{
    if (pLayer == nullptr || m_stack.nCount >= CONFIG_MENU_STACK_DEPTH) {
        return false;
    }
    m_stack.apLayer[m_stack.nCount++] = pLayer;
    return true;
}

// Returns null on an empty stack, so a surplus pop does no harm. The freed slot is cleared so that
// no old pointer stays above the count.
ConfigLayer* CConfigMenuTop::PopLayer()
{
    if (m_stack.nCount <= 0) {
        return nullptr;
    }
    ConfigLayer* pLayer = m_stack.apLayer[--m_stack.nCount];
    m_stack.apLayer[m_stack.nCount] = nullptr;
    return pLayer;
}

void CConfigMenuTop::Bind(const CatAssetInfo* pPack)
{
    m_base.Bind(pPack);
    for (ConfigLayer* pPage : m_apPage) {
        pPage->Bind(pPack);
    }
}

void CConfigMenuTop::Unbind()
{
    // Pages are released before the root, the reverse of Bind.
    for (ConfigLayer* pPage : m_apPage) {
        pPage->Unbind();
    }
    m_base.Unbind();
    // Empties the stack too, so no layer that has lost its player can go on receiving input.
    m_stack = ConfigLayerStack();
}

CConfigMenuTop& GetConfigMenuTop()
{
    // Built on the first call and kept until the program ends, so references to the menu and to
    // its layers stay valid.
    static CConfigMenuTop s_top;
    return s_top;
}
