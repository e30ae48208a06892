// The voice page (see config_voice_page.h).
#include "front/config_voice_page.h"

#include "data/config_data.h"
#include "graphics/kmd/cmodelinst.h"
#include "sound/bgm.h"
#include "system/ccatasset.h"
#include "system/mouse_input.h"
#include "system/pad_input.h"
#include "ui/ccommonui.h"
#include "ui/mouse_rect.h"
#include "ui/msgbox.h"

namespace {

// "btn_onNN" of visible row k at k, "btn_offNN" at 8 + k, then the reset button.
constexpr const char* kVoiceRects[] = {"btn_on01",  "btn_on02",  "btn_on03",  "btn_on04",      "btn_on05",
                                       "btn_on06",  "btn_on07",  "btn_on08",  "btn_off01",     "btn_off02",
                                       "btn_off03", "btn_off04", "btn_off05", "btn_off06",     "btn_off07",
                                       "btn_off08", "default_button"};
constexpr s32 kVoiceRectCount = 17;
// The reset button comes after two runs of eight, at 8 + 8 = 16.
constexpr s32 kConfigVoicePageResetRect = 16;

}  // namespace

void cConfigUi_Voice::Reset()
{
    cConfigUi_Page::Reset();
    m_slide.Reset();
    for (s32 k = 0; k < VISIBLE; ++k) {
        // Minus one marks a node that hasn't been looked up; FindNodes fills these in.
        m_aiSelect[k] = m_aiOn[k] = m_aiOff[k] = -1;
    }
    for (s32& i : m_aiCur) i = -1;
    m_iScroll = -1;
    m_iFirst = 0;
    UpdateHelpText();
}

void cConfigUi_Voice::Release()
{
    cConfigUi_ScrollPage::Release();
    for (CTexture* pSet : {&m_names, &m_frames}) {
        pSet->Release();
    }
}

void cConfigUi_Voice::Build(const CatAssetInfo* pPack, const char* pszName)
{
    if (!BuildScrollPage(pPack, pszName, GROUPS_VOICED)) {
        return;
    }
    const struct {
        CTexture* pSet;
        const char* pszSource;
        s32 n;
    } kSets[] = {{&m_own, pszName, IMAGES},
                 {&m_work, pszName, IMAGES},
                 {&m_names, "CONF_SEL_06_RS_NAME", GROUPS_VOICED},
                 {&m_frames, "CONF_SEL_06_RS_WIN", GROUPS_VOICED}};
    // Each set is released before it is set up, so Build can run again on sets that are already
    // filled. Entry e of the source is linked to entry e of the set.
    for (const auto& set : kSets) {
        const CTexture* pSource = CatFindTexture(pPack, set.pszSource, 0);
        set.pSet->Release();
        set.pSet->Init();
        set.pSet->CreateEmpty("config_ui voice", set.n);
        for (s32 e = 0; e < set.n; ++e) {
            set.pSet->LinkEntry(pSource, e, e);
        }
    }
    // Has to come after the loop, since it takes its entries from m_names and m_frames.
    LinkLabels();
}

// The model has eight fixed label places, so scrolling changes the textures in them instead of
// moving rows. With m_iFirst at 3, places 0 to 7 show names 3 to 10. It must run again whenever
// m_iFirst changes, or the labels would no longer match the switches beside them.
void cConfigUi_Voice::LinkLabels()
{
    for (s32 k = 0; k < VISIBLE; ++k) {
        m_work.LinkEntry(&m_names, m_iFirst + k, NAME_SLOT + k);
        m_work.LinkEntry(&m_frames, m_iFirst + k, FRAME_SLOT + k);
    }
    if (CModelInst* pInst = GetModelInst(0, -1)) {
        pInst->SetTexture(&m_work);
    }
}

void cConfigUi_Voice::FindNodes()
{
    for (s32 k = 0; k < VISIBLE; ++k) {
        // Node names count from 00 while the pointer rectangles count from 01, so row k is
        // "j_select_00" but "btn_on01" for k = 0.
        m_aiSelect[k] = FindNode("j_select_%02d", k);
        m_aiCur[k] = FindNode("j_cur_%02d", k);
        m_aiOn[k] = FindNode("j_sl_on_%02d_s", k);
        m_aiOff[k] = FindNode("j_sl_off_%02d_s", k);
    }
    m_aiCur[VISIBLE] = FindNodeIndex(0, "j_cur_08");
    m_iScroll = FindNodeIndex(0, "j_scroll");
}

void cConfigUi_Voice::OpenAll(bool bInStage)
{
    cConfigUi_Page::OpenAll(bInStage);
    m_slide.Open();
}

void cConfigUi_Voice::CloseAll()
{
    cConfigUi_Page::CloseAll();
    m_slide.Close();
}

// Covers every voiced row, not just the eight in view, and only writes the switches; the caller
// applies them.
void cConfigUi_Voice::ClearState()
{
    for (s32 r = 0; r < GROUPS_VOICED; ++r) {
        SetVoiceSwitch(r, true);
    }
}

const char* const* cConfigUi_Voice::GetRects(s32* piCount) const
{
    *piCount = kVoiceRectCount;
    return kVoiceRects;
}

// The text depends on both the step and the row, and is empty on the reset row and while the
// question is open.
void cConfigUi_Voice::UpdateHelpText()
{
    SetHelp(m_iStep == STEP_BROWSE && m_iRow < RESET_ROW ? ConfigHelpText("RS_CONFIG_VOICE", 0) : "");
}

bool cConfigUi_Voice::UpdateInput()
{
    if (m_iStep == STEP_RESET_QUESTION) {
        if (MsgBoxIsClosed()) {
            // Only answer 1 resets. Any other answer returns to browsing with the switches
            // untouched.
            if (MsgBoxGetAnswer() == 1) {
                ClearState();
                ApplyConfig();
            }
            m_iStep = STEP_BROWSE;
        }
        return false;
    }
    return Browse();
}

// The pointer comes first: in a frame where it reports anything, the pad is not looked at. Both
// ways end in the shared block at the bottom, which refreshes the page after a change.
bool cConfigUi_Voice::Browse()
{
    const u32 uRepeat = GetPadRepeat();
    const u32 uTrigger = GetPadTrigger();
    const ConfigListPointer pointer = ReadConfigListPointer(kVoiceRects, kVoiceRectCount);
    const s32 iHover = pointer.iHover, iClick = pointer.iClick;

    bool bChanged = false;
    if (pointer.Any()) {
        if (iHover >= 0) {
            // Both runs of rectangles fold onto the same eight rows. With m_iFirst at 3, rectangle
            // 10 gives 10 % 8 = 2, so row 5; being 8 or more, it is that row's off button.
            bChanged |= MoveRow(iHover == kConfigVoicePageResetRect ? RESET_ROW : m_iFirst + iHover % VISIBLE);
        }
        if (iClick == kConfigVoicePageResetRect) {
            AskReset();
            return false;
        }
        if (iClick >= 0) {
            const s32 iRow = m_iFirst + iClick % VISIBLE;
            const bool bOn = iClick < VISIBLE;
            // Clicking the side that is already set changes nothing.
            if ((GetVoiceSwitch(iRow) != 0) != bOn) {
                SetVoiceSwitch(iRow, bOn);
                bChanged = true;
            }
        }
        // Scrolling works on a copy of the list state, so the row and the first visible row have
        // to be copied back.
        ConfigScrollList list = List();
        bChanged |= pointer.Scroll(&list);
        m_iRow = list.iRow;
        m_iFirst = list.iFirst;
    } else if ((uTrigger & PAD_DECIDE) != 0) {
        if (m_iRow == RESET_ROW) {
            AskReset();
        }
        return false;
    } else if ((uRepeat & (PAD_DOWN | PAD_UP)) != 0) {
        StepList(uRepeat);
        bChanged = true;
    } else if ((uRepeat & (PAD_RIGHT | PAD_LEFT)) != 0 && m_iRow < RESET_ROW) {
        // Left and right do the same thing here: either one flips the switch.
        SetVoiceSwitch(m_iRow, GetVoiceSwitch(m_iRow) == 0);
        bChanged = true;
    }
    if (bChanged) {
        // The first visible row may have moved, so the labels are linked again before the frame is
        // shown.
        LinkLabels();
        PlaySeCursor(nullptr, 0);
        UpdateHelpText();
        ApplyConfig();
    }
    return bChanged;
}

void cConfigUi_Voice::CalcNodes()
{
    m_slide.Calc();
    m_slide.SetPos(m_iFirst);
    for (s32 k = 0; k < VISIBLE; ++k) {
        // The highlight compares places in the window, not rows: with row 5 selected and row 3 on
        // top, place 2 gets scale 1 and the others 0.
        ScaleNode(m_aiSelect[k], k == m_iRow - m_iFirst ? 1.0f : 0.0f);
        const bool bOn = GetVoiceSwitch(m_iFirst + k) != 0;
        // The two nodes are complementary: with the switch on, the m_aiOn node gets 0 and the
        // m_aiOff node gets 1.
        ScaleNode(m_aiOn[k], bOn ? 0.0f : 1.0f);
        ScaleNode(m_aiOff[k], bOn ? 1.0f : 0.0f);
    }
}

