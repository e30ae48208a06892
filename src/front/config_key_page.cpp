// The key configuration page (see config_key_page.h).
#include "front/config_key_page.h"

#include "data/config_data.h"
#include "front/config_ui_root.h"
#include "graphics/font.h"
#include "graphics/kmd/cmodelinst.h"
#include "graphics/text_draw.h"
#include "sound/bgm.h"
#include "system/ccatasset.h"
#include "system/cpaddevice.h"
#include "system/format_text.h"
#include "system/mouse_input.h"
#include "system/pad_input.h"
#include "ui/ccommonui.h"
#include "ui/mouse_rect.h"
#include "ui/msgbox.h"

namespace {

// Runs the page on which an action's two bindings, one per column, are changed for the input
// device in use. UpdateInput drives the steps: Browse picks row and column, the press is waited
// out, Capture takes the next key or button, and a code already in use leads to a swap question
// before the table changes. List rows and actions are numbered differently, so a row goes through
// KeyconRowAction before the binding tables are touched. A change of m_iFirst needs LinkRowIcons,
// or the pictures no longer match the names. The other device's table is restored when one of its
// actions has no binding left.
struct KeyName {
    const char* pszName;
    s32 iCode;
};

// Searched in order: the capture takes the first entry whose key is down.
constexpr KeyName kKeyNames[KEYCON_NAME_COUNT] = {
    {"NONE", 0},
    {"Escape Key", 1},
    {"1 Key", 2},
    {"2 Key", 3},
    {"3 Key", 4},
    {"4 Key", 5},
    {"5 Key", 6},
    {"6 Key", 7},
    {"7 Key", 8},
    {"8 Key", 9},
    {"9 Key", 10},
    {"0 Key", 11},
    {"- Key", 12},
    {"= Key", 13},
    {"Backspace Key", 14},
    {"TAB Key", 15},
    {"q Key", 16},
    {"w Key", 17},
    {"e Key", 18},
    {"r Key", 19},
    {"t Key", 20},
    {"y Key", 21},
    {"u Key", 22},
    {"i Key", 23},
    {"o Key", 24},
    {"p Key", 25},
    {"[ Key", 26},
    {"] Key", 27},
    {"Return Key", 28},
    {"Left Ctrl Key", 29},
    {"a Key", 30},
    {"s Key", 31},
    {"d Key", 32},
    {"f Key", 33},
    {"g Key", 34},
    {"h Key", 35},
    {"j Key", 36},
    {"k Key", 37},
    {"l Key", 38},
    {"; Key", 39},
    {"\" Key", 40},
    {"` Key", 41},
    {"Left Shift Key", 42},
    {"\\ Key", 43},
    {"z Key", 44},
    {"x Key", 45},
    {"c Key", 46},
    {"v Key", 47},
    {"b Key", 48},
    {"n Key", 49},
    {"m Key", 50},
    {", Key", 51},
    {". Key", 52},
    {"/ Key", 53},
    {"Right Shift Key", 54},
    {"Multiply Key", 55},
    {"Left Menu Key", 56},
    {"Space Key", 57},
    {"Caps Key", 58},
    {"F1 Key", 59},
    {"F2 Key", 60},
    {"F3 Key", 61},
    {"F4 Key", 62},
    {"F5 Key", 63},
    {"F6 Key", 64},
    {"F7 Key", 65},
    {"F8 Key", 66},
    {"F9 Key", 67},
    {"F10 Key", 68},
    {"Num Lock Key", 69},
    {"Scroll Lock Key", 70},
    {"Numpad7 Key", 71},
    {"Numpad8 Key", 72},
    {"Numpad9 Key", 73},
    {"Subtract Key", 74},
    {"Numpad4 Key", 75},
    {"Numpad5 Key", 76},
    {"Numpad6 Key", 77},
    {"Add Key", 78},
    {"Numpad1 Key", 79},
    {"Numpad2 Key", 80},
    {"Numpad3 Key", 81},
    {"Numpad0 Key", 82},
    {". Key", 83},
    {"OEM_102 Key", 86},
    {"F11 Key", 87},
    {"F12 Key", 88},
    {"F13 Key", 100},
    {"F14 Key", 101},
    {"F15 Key", 102},
    {"KANA Key", 112},
    {"Abnt C1 Key", 115},
    {"Convert Key", 121},
    {"Noconvert Key", 123},
    {"\\ Key", 125},
    {"Abnt C2 Key", 126},
    {"NumpadEquals Key", 141},
    {"Prevtrack Key", 144},
    {"@ Key", 145},
    {": Key", 146},
    {"_ Key", 147},
    {"KANJI Key", 148},
    {"Stop Key", 149},
    {"Ax Key", 150},
    {"Unlabeled Key", 151},
    {"Nexttrack Key", 153},
    {"NumpadReturn Key", 156},
    {"Right Ctl Key", 157},
    {"Mute Key", 160},
    {"Calculator Key", 161},
    {"Playpause Key", 162},
    {"Mediastop Key", 164},
    {"Volumedown Key", 174},
    {"Volumeup Key", 176},
    {"Webhome Key", 178},
    {"NumpadComma Key", 179},
    {"Divide Key", 181},
    {"Sysrq Key", 183},
    {"Right Menu Key", 184},
    {"Pause Key", 197},
    {"Home Key", 199},
    {"Up Key", 200},
    {"Page Up Key", 201},
    {"Left Key", 203},
    {"Right Key", 205},
    {"End Key", 207},
    {"Down Key", 208},
    {"Page Down Key", 209},
    {"Insert Key", 210},
    {"Delete Key", 211},
    {"Left Win Key", 219},
    {"Right Win Key", 220},
    {"Apps Key", 221},
    {"Power Key", 222},
    {"Sleep Key", 223},
    {"Wake Key", 227},
    {"Websearch Key", 229},
    {"Webfavorites Key", 230},
    {"Webrefresh Key", 231},
    {"Webstop Key", 232},
    {"Webforward Key", 233},
    {"Webback Key", 234},
    {"Mycomputer Key", 235},
    {"Mail Key", 236},
};

// Indexed by pad code, so the order is fixed: code 2 reads "POV 1 UP". The key table above is
// searched by its code field instead, because key codes have gaps.
constexpr const char* kPadNames[KEYCON_PAD_NAME_COUNT] = {
    "Button  7",       "Button  8",       "POV 1 UP",        "POV 1 RIGHT",     "POV 1 DOWN",
    "POV 1 LEFT",      "Button  5",       "Button  6",       "Button  9",       "Button 10",
    "Button  4",       "Button  2",       "Button  1",       "Button  3",       "Negative y Axis",
    "Positive y Axis", "Negative x Axis", "Positive x Axis", "Negative y Rot",  "Positive y Rot",
    "Negative x Rot",  "Positive x Rot",  "Positive z Axis", "Negative z Axis", "NONE"};

// Indexed by list row, gives the action number used by the binding tables. Three pairs are
// exchanged: rows 2 and 3, 6 and 7, 10 and 11; row 2 therefore edits action 3.
constexpr s32 kRowToAction[KEYCON_ACTIONS] = {0, 1, 3, 2, 4, 5, 7, 6, 8, 9, 11, 10, 12, 13, 14, 15, 16, 17, 18, 19};
// Indexed by the entry that FindKeyBinding returns, gives a list row, which kRowToAction then
// turns into an action. Entry 5 gives row 10, and row 10 is action 11.
constexpr s32 kEntryToRow[KEYCON_ACTIONS] = {19, 18, 8, 11, 9, 10, 16, 17, 13, 14, 15, 12, 0, 1, 2, 3, 4, 5, 6, 7};
// Model label slot of visible row k.
constexpr s32 kIconSlot[cConfigUi_Keycon::VISIBLE] = {5, 7, 6, 4, 9, 11, 10, 8};

// The order carries meaning: 0 to 7 are the left column from top to bottom, 8 to 15 the right one,
// and 16 the reset button. Browse gets the column by dividing the index by VISIBLE and the visible
// row from the remainder.
constexpr const char* kKeyRects[] = {"remap_L01", "remap_L02", "remap_L03", "remap_L04", "remap_L05", "remap_L06",
                                     "remap_L07", "remap_L08", "remap_R01", "remap_R02", "remap_R03", "remap_R04",
                                     "remap_R05", "remap_R06", "remap_R07", "remap_R08", "default_button"};
constexpr s32 kKeyRectCount = 17;
constexpr s32 kConfigKeyPageResetRect = 16;

// Last argument of GetKeyConfig and SetKeyConfig: which device's table is meant.
constexpr s32 kTableKeys = 0;
constexpr s32 kTablePad = 1;
constexpr s32 kRightClicked = 3;
constexpr s32 kCancelSuppressFrames = 3;
constexpr f32 kNameScale = 0.74f;
constexpr s32 kNameFlags = static_cast<s32>(0x80000008u);
constexpr f32 kNameLayout = -64.0f;

// A code that is missing from kKeyNames counts as unbound, just like code 0, whose name "NONE" is
// found and so has to be tested separately.
bool IsKeyUnbound(s32 iCode) { return KeyconKeyName(iCode) == nullptr || iCode == 0; }
bool IsPadUnbound(s32 iCode) { return iCode < 0 || iCode >= PAD_CODE_NONE; }

}  // namespace

// Code 0 yields "NONE", an unlisted code yields null; callers must handle the null.
const char* KeyconKeyName(s32 iCode)
{
    for (const KeyName& k : kKeyNames) {
        if (k.iCode == iCode) {
            return k.pszName;
        }
    }
    return nullptr;
}

const char* KeyconPadName(s32 iCode)
{
    return iCode >= 0 && iCode < KEYCON_PAD_NAME_COUNT ? kPadNames[iCode] : nullptr;
}

// The reset row has no action and gives -1, which Capture and DrawExtra test for.
s32 KeyconRowAction(s32 iRow) { return iRow >= 0 && iRow < KEYCON_ACTIONS ? kRowToAction[iRow] : -1; }

// One bound slot is enough: an action counts as unbound when both of its slots are empty.
bool cConfigUi_Keycon::HasUnboundKey()
{
    for (s32 a = 0; a < KEYCON_ACTIONS; ++a) {
        if (IsKeyUnbound(GetKeyConfig(a, 0, kTableKeys)) && IsKeyUnbound(GetKeyConfig(a, 1, kTableKeys))) {
            return true;
        }
    }
    return false;
}

bool cConfigUi_Keycon::HasUnboundButton()
{
    for (s32 a = 0; a < KEYCON_ACTIONS; ++a) {
        if (IsPadUnbound(GetKeyConfig(a, 0, kTablePad)) && IsPadUnbound(GetKeyConfig(a, 1, kTablePad))) {
            return true;
        }
    }
    return false;
}

// Node indices go back to -1, the value for "no node", so nothing refers to a model that has yet
// to be built. The help text comes last because it depends on the row.
void cConfigUi_Keycon::Reset()
{
    cConfigUi_Page::Reset();
    m_slide.Reset();
    for (s32& i : m_aiSelect) i = -1;
    for (s32& i : m_aiCur) i = -1;
    for (auto& a : m_aiFont) a[0] = a[1] = -1;
    m_iScroll = -1;
    m_iFirst = 0;
    m_iColumn = 0;
    m_swap = SwapRecord();
    UpdateHelpText();
}

void cConfigUi_Keycon::Release()
{
    cConfigUi_ScrollPage::Release();
    m_icons.Release();
}

// Two sets link to the same package images. LinkRowIcons then replaces eight entries of m_work,
// the set given to the model, while m_own keeps the page's own pictures. The icon set must be
// filled before LinkRowIcons runs, since it links out of m_icons.
void cConfigUi_Keycon::Build(const CatAssetInfo* pPack, const char* pszName)
{
    if (!BuildScrollPage(pPack, pszName, KEYCON_ACTIONS)) {
        return;
    }
    const CTexture* pOwn = CatFindTexture(pPack, pszName, 0);
    for (CTexture* pSet : {&m_own, &m_work}) {
        pSet->Release();
        pSet->Init();
        pSet->CreateEmpty("config_ui keycon", IMAGES);
        for (s32 e = 0; e < IMAGES; ++e) {
            pSet->LinkEntry(pOwn, e, e);
        }
    }
    const CTexture* pIcons = CatFindTexture(pPack, "CONF_SEL_04_RS_ICON", 0);
    m_icons.Release();
    m_icons.Init();
    m_icons.CreateEmpty("config_ui keycon icons", KEYCON_ACTIONS);
    for (s32 e = 0; e < KEYCON_ACTIONS; ++e) {
        m_icons.LinkEntry(pIcons, e, e);
    }
    LinkRowIcons();
}

// Stores the node indices that CalcNodes and DrawExtra use in each frame. Each visible row has two
// text nodes, one per column: row 3 uses "j_font03_0" and "j_font03_1".
void cConfigUi_Keycon::FindNodes()
{
    char szName[32];
    for (s32 k = 0; k < VISIBLE; ++k) {
        m_aiSelect[k] = FindNode("j_select_%02d", k);
        m_aiCur[k] = FindNode("j_cur_%02d", k);
        for (s32 c = 0; c < 2; ++c) {
            FormatText32(szName, sizeof(szName) - 1, c == 0 ? "j_font%02d_0" : "j_font%02d_1", k);
            m_aiFont[k][c] = FindNodeIndex(0, szName);
        }
    }
    m_aiCur[VISIBLE] = FindNodeIndex(0, "j_cur_08");
    m_iScroll = FindNodeIndex(0, "j_scroll");
}

// Puts the pictures of the rows now in view into the model's label slots. With m_iFirst at 3,
// visible row 0 shows icon 3 in slot 5 and visible row 1 shows icon 4 in slot 7. Icons are
// numbered by list row, not by action.
void cConfigUi_Keycon::LinkRowIcons()
{
    for (s32 k = 0; k < VISIBLE; ++k) {
        m_work.LinkEntry(&m_icons, m_iFirst + k, kIconSlot[k]);
    }
    if (CModelInst* pInst = GetModelInst(0, -1)) {
        pInst->SetTexture(&m_work);
    }
}

void cConfigUi_Keycon::OpenAll(bool bInStage)
{
    cConfigUi_Page::OpenAll(bInStage);
    m_slide.Open();
}

void cConfigUi_Keycon::CloseAll()
{
    cConfigUi_Page::CloseAll();
    m_slide.Close();
}

// Puts back the defaults of both devices, not just the one in use, then applies them together.
void cConfigUi_Keycon::ClearState()
{
    SetDefaultKeyboardKeys();
    SetDefaultPadCodes();
    ApplyKeyConfig();
}

const char* const* cConfigUi_Keycon::GetRects(s32* piCount) const
{
    *piCount = kKeyRectCount;
    return kKeyRects;
}

// Steps without a case keep the text already shown. While the opening press is waited out, the
// row's own help therefore stays until Capture begins.
void cConfigUi_Keycon::UpdateHelpText()
{
    switch (m_iStep) {
    case KEY_STEP_BROWSE:
        SetHelp(m_iRow < RESET_ROW ? ConfigHelpText("RS_CONFIG_KEYCON", m_iRow) : "");
        break;
    case KEY_STEP_CAPTURE:
        if (m_iRow < RESET_ROW) {
            SetHelp(ConfigHelpText("RS_CONFIG_KEYCON_WAIT", 0));
        }
        break;
    case KEY_STEP_RESET_QUESTION:
        SetHelp("");
        break;
    default:
        break;
    }
}

// The default answer is set to false, unlike the swap question's, so confirming by reflex does not
// wipe the bindings.
void cConfigUi_Keycon::AskResetQuestion()
{
    MsgBoxSetText(ConfigHelpText("RS_CONFIG_RESET_WIN", 0));
    MsgBoxSetDefaultAnswer(false);
    MsgBoxOpen(MSGBOX_YESNO);
    m_iStep = KEY_STEP_RESET_QUESTION;
}

// Looks at the device in use alone. Entry 0 is skipped because "NONE" is not a real key.
bool cConfigUi_Keycon::IsInputReleased(bool bPad) const
{
    if (bPad) {
        return ReadPadCode() == PAD_CODE_NONE;
    }
    for (s32 i = 1; i < KEYCON_NAME_COUNT; ++i) {
        if (IsKeyDown(kKeyNames[i].iCode)) {
            return false;
        }
    }
    return true;
}

// The other device's table back from the settings the screen opened with;
// when that copy has an action without a binding too, the defaults, so that
// the caution cannot come back after every restore.
void cConfigUi_Keycon::RestoreOtherTable(bool bPadTable)
{
    ConfigData snapshot{};
    GetConfigUiRoot()->GetSnapshot(&snapshot);
    for (s32 s = 0; s < KEY_CONFIG_SLOT_COUNT; ++s) {
        for (s32 a = 0; a < KEYCON_ACTIONS; ++a) {
            SetKeyConfig(a, s, bPadTable ? snapshot.aiPadCodes[s][a] : snapshot.aiKeys[s][a],
                         bPadTable ? kTablePad : kTableKeys);
        }
    }
    // Tests the live table, so it has to follow the copy loop; just the table that was written is
    // checked.
    if (bPadTable && HasUnboundButton()) {
        SetDefaultPadCodes();
    } else if (!bPadTable && HasUnboundKey()) {
        SetDefaultKeyboardKeys();
    }
}

// Returns true for a move while browsing; the other steps return false even when a binding
// changes.
bool cConfigUi_Keycon::UpdateInput()
{
    const bool bPad = GetInputDevice() == 1;
    // Held while the page's own question is open, so the answer is never lost.
    if (m_iStep != KEY_STEP_CAUTION && m_iStep != KEY_STEP_SWAP_QUESTION && m_iStep != KEY_STEP_RESET_QUESTION) {
        // The device not in use is the one examined: with the pad active the keys are checked,
        // with the keyboard active the buttons.
        const bool bCaution = bPad ? HasUnboundKey() : HasUnboundButton();
        if (bCaution) {
            MsgBoxSetText(ConfigHelpText("RS_KEYCON_CAUTION", 0));
            MsgBoxOpen(MSGBOX_NOTICE);
            if (bPad) {
                RestoreOtherTable(false);
            }
            m_iStep = KEY_STEP_CAUTION;
            return false;
        }
    }
    switch (m_iStep) {
    case KEY_STEP_BROWSE:
        return Browse();
    case KEY_STEP_WAIT_RELEASE:
        // The press that chose the row must be let go first, otherwise Capture would take it as
        // the new binding.
        if (IsInputReleased(bPad)) {
            m_iStep = KEY_STEP_CAPTURE;
            UpdateHelpText();
        }
        return false;
    case KEY_STEP_CAPTURE:
        Capture(bPad);
        return false;
    case KEY_STEP_SWAP_QUESTION:
        if (MsgBoxIsClosed()) {
            // Yes exchanges the two codes. If action 4 slot 0 holds key 30 and the player presses
            // 31, held by action 5 slot 1, then action 4 slot 0 gets 31 and action 5 slot 1 gets
            // 30. Any other answer drops the record and leaves the table as it was.
            if (MsgBoxGetAnswer() == 1) {
                const s32 iTable = bPad ? kTablePad : kTableKeys;
                SetKeyConfig(m_swap.iAction, m_swap.iSlot, m_swap.iNew, iTable);
                SetKeyConfig(m_swap.iHolder, m_swap.iHolderSlot, m_swap.iOld, iTable);
                ApplyKeyConfig();
            } else {
                m_swap = SwapRecord();
            }
            m_iStep = KEY_STEP_RELEASE;
        }
        return false;
    case KEY_STEP_RELEASE:
    case KEY_STEP_CAUTION_RELEASE:
        // Browsing resumes once the input is let go, so a key still held from the capture or the
        // message box does not act on the list.
        if (IsInputReleased(bPad)) {
            m_iStep = KEY_STEP_BROWSE;
            UpdateHelpText();
        }
        return false;
    case KEY_STEP_RESET_QUESTION:
        if (MsgBoxIsClosed()) {
            if (MsgBoxGetAnswer() == 1) {
                ClearState();
            }
            m_iStep = KEY_STEP_BROWSE;
            UpdateHelpText();
        }
        return false;
    case KEY_STEP_CAUTION:
        if (MsgBoxIsClosed()) {
            RestoreOtherTable(!bPad);
            m_iStep = KEY_STEP_CAUTION_RELEASE;
        }
        return false;
    default:
        return false;
    }
}

// Pointer activity takes precedence over the keys within a frame. Row, column and view are settled
// first; the icons, help text and sound follow once at the end if anything moved.
bool cConfigUi_Keycon::Browse()
{
    const u32 uRepeat = GetPadRepeat();
    const u32 uTrigger = GetPadTrigger();
    const ConfigListPointer pointer = ReadConfigListPointer(kKeyRects, kKeyRectCount);
    const s32 iHover = pointer.iHover, iClick = pointer.iClick;

    bool bMoved = false;
    if (pointer.Any()) {
        if (iHover >= 0 && iHover < kConfigKeyPageResetRect) {
            // With m_iFirst at 5, rectangle 10 ("remap_R03") gives row 5 + 2 = 7 and column 1.
            const s32 iRow = m_iFirst + iHover % VISIBLE;
            const s32 iColumn = iHover / VISIBLE;
            bMoved |= iRow != m_iRow || iColumn != m_iColumn;
            m_iRow = iRow;
            m_iColumn = iColumn;
        } else if (iHover == kConfigKeyPageResetRect && m_iRow != RESET_ROW) {
            m_iRow = RESET_ROW;
            bMoved = true;
        }
        // A click carries no row of its own; the row and column set from the hover above are the
        // ones that will be edited.
        if (iClick >= 0 && iClick < kConfigKeyPageResetRect) {
            m_iStep = KEY_STEP_WAIT_RELEASE;
        } else if (iClick == kConfigKeyPageResetRect) {
            AskResetQuestion();
        }
        // The list is a copy built from the row just hovered, so it must be made after that step,
        // and its row and view have to be written back.
        ConfigScrollList list = List();
        bMoved |= pointer.Scroll(&list);
        m_iRow = list.iRow;
        m_iFirst = list.iFirst;
    } else if ((uTrigger & PAD_DECIDE) != 0) {
        PlaySeDecide(nullptr, 0);
        if (m_iRow == RESET_ROW) {
            AskResetQuestion();
        } else {
            m_iStep = KEY_STEP_WAIT_RELEASE;
        }
        UpdateHelpText();
        return false;
    } else if ((uRepeat & (PAD_DOWN | PAD_UP)) != 0) {
        StepList(uRepeat);
        bMoved = true;
    } else if ((uRepeat & PAD_RIGHT) != 0) {
        // With two columns, left and right both lead to the other one, which makes the movement
        // wrap.
        m_iColumn = m_iColumn == 0 ? 1 : 0;
        bMoved = true;
    } else if ((uRepeat & PAD_LEFT) != 0) {
        m_iColumn = m_iColumn == 1 ? 0 : 1;
        bMoved = true;
    }
    // Reached by a click on the reset button; the decide key has already played its sound and
    // returned above.
    if (m_iStep == KEY_STEP_RESET_QUESTION) {
        UpdateHelpText();
        PlaySeDecide(nullptr, 0);
    }
    // Icons are linked again for any move, since a row step or the wheel may have shifted
    // m_iFirst.
    if (bMoved) {
        LinkRowIcons();
        UpdateHelpText();
        PlaySeCursor(nullptr, 0);
    }
    return bMoved;
}

// Runs each frame until a code arrives or the player cancels. A free code is bound at once; a used
// one is recorded in m_swap and nothing is written until the question is answered.
void cConfigUi_Keycon::Capture(bool bPad)
{
    // The right mouse button cancels. Mouse input is suppressed for a few frames so that the same
    // click is not acted on again elsewhere.
    if (GetRightButtonState() == kRightClicked) {
        m_iStep = KEY_STEP_RELEASE;
        SuppressMouseInput(kCancelSuppressFrames);
        PlaySeCancel(nullptr, 0);
        return;
    }
    const s32 iAction = KeyconRowAction(m_iRow);
    if (iAction < 0) {
        m_iStep = KEY_STEP_BROWSE;
        return;
    }
    const s32 iSlot = m_iColumn;
    const s32 iTable = bPad ? kTablePad : kTableKeys;
    s32 iCode = -1;
    s32 iHolder = -1;
    s32 iHolderSlot = 0;
    if (bPad) {
        iCode = ReadPadCode();
        // Nothing pressed, or a code outside the pad's range: stay in this step and try again next
        // frame.
        if (iCode == PAD_CODE_NONE || iCode < 0 || iCode > PAD_CODE_NONE) {
            return;
        }
        if (IsPadCodeAssigned(iCode)) {
            // The first slot is searched, then the second; iHolderSlot records where the code was
            // found, as the swap must write back to that slot.
            iHolder = FindPadCodeAction(iCode, 0);
            if (iHolder < 0) {
                iHolder = FindPadCodeAction(iCode, 1);
                iHolderSlot = 1;
            }
        }
    } else {
        // The first key down in table order wins when several are held. Escape is entry 1 and can
        // be captured like the others.
        for (s32 i = 1; i < KEYCON_NAME_COUNT && iCode < 0; ++i) {
            if (IsKeyDown(kKeyNames[i].iCode)) {
                iCode = kKeyNames[i].iCode;
            }
        }
        if (iCode < 0) {
            return;
        }
        s32 iEntry = FindKeyBinding(iCode, 0);
        if (iEntry < 0) {
            iEntry = FindKeyBinding(iCode, 1);
            iHolderSlot = 1;
        }
        if (iEntry >= 0 && iEntry < KEYCON_ACTIONS) {
            // The key search returns an entry, not an action as the pad search does, hence the two
            // table steps: entry 14 is row 2, which is action 3.
            iHolder = kRowToAction[kEntryToRow[iEntry]];
        }
    }
    if (iHolder < 0) {
        SetKeyConfig(iAction, iSlot, iCode, iTable);
        ApplyKeyConfig();
        PlaySeDecide(nullptr, 0);
        m_iStep = KEY_STEP_RELEASE;
        return;
    }
    // Both sides of the exchange are saved now because the answer comes in a later frame. iOld is
    // read before anything is overwritten.
    m_swap.iNew = iCode;
    m_swap.iOld = GetKeyConfig(iAction, iSlot, iTable);
    m_swap.iAction = iAction;
    m_swap.iHolder = iHolder;
    m_swap.iSlot = iSlot;
    m_swap.iHolderSlot = iHolderSlot;
    MsgBoxSetText(ConfigHelpText("RS_CONFIG_HELP_KEY_USED_ALREADY", 0));
    MsgBoxSetDefaultAnswer(true);
    MsgBoxOpen(MSGBOX_YESNO);
    m_iStep = KEY_STEP_SWAP_QUESTION;
}

void cConfigUi_Keycon::CalcNodes()
{
    m_slide.Calc();
    m_slide.SetPos(m_iFirst);
    for (s32 k = 0; k < VISIBLE; ++k) {
        // Scale 1 shows the row's highlight and 0 hides it: with m_iFirst at 4 and the cursor on
        // row 6, k = 2 is lit. On the reset row no k matches, so all are hidden.
        ScaleNode(m_aiSelect[k], m_iStep != KEY_STEP_RESET_QUESTION && k == m_iRow - m_iFirst ? 1.0f : 0.0f);
    }
}

// Writes the binding names over the model, at the screen position of each text node's translation.
// A missing node skips that name alone.
void cConfigUi_Keycon::DrawExtra(const Matrix44& view, const Matrix44& projection)
{
    const CModelInst* pInst = GetModelInst(0, -1);
    if (pInst == nullptr) {
        return;
    }
    const bool bPad = GetInputDevice() == 1;
    SetFont(0);
    for (s32 k = 0; k < VISIBLE; ++k) {
        const s32 iAction = KeyconRowAction(m_iFirst + k);
        for (s32 c = 0; c < 2 && iAction >= 0; ++c) {
            const Matrix44* pNode = m_aiFont[k][c] >= 0 ? pInst->GetWorldMatrix(m_aiFont[k][c]) : nullptr;
            if (pNode == nullptr) {
                continue;
            }
            Vector4 screen;
            ProjectToScreen(&screen, pNode->row[3], view, projection);
            const s32 iCode = GetKeyConfig(iAction, c, bPad ? kTablePad : kTableKeys);
            const char* pszName = bPad ? KeyconPadName(iCode) : KeyconKeyName(iCode);
            // White marks the selected cell and also a code without a name, drawn as "NONE". The
            // other branch can therefore pass pszName on without a null test.
            const bool bWhite = pszName == nullptr ||
                                (m_iFirst + k == m_iRow && c == m_iColumn && m_iStep != KEY_STEP_RESET_QUESTION);
            if (bWhite) {
                DrawString(pszName != nullptr ? pszName : "NONE", screen.x, screen.y, 1.0f, 1.0f, 1.0f, 1.0f,
                           kNameScale, kNameScale, kNameFlags, 0.0f, kNameLayout, kNameLayout);
            } else {
                DrawString(pszName, screen.x, screen.y, 0.239f, 0.055f, 0.392f, 1.0f, kNameScale, kNameScale,
                           kNameFlags, 0.0f, kNameLayout, kNameLayout);
            }
        }
    }
}

