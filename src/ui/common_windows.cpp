// The window frame, the notice window and its buttons.
#include "ui/common_windows.h"

#include <cmath>

#include "graphics/font.h"
#include "graphics/kmd/cmodelinst.h"
#include "graphics/text_draw.h"
#include "sound/bgm.h"
#include "system/ccatasset.h"
#include "system/cvsync.h"
#include "system/pad_input.h"
#include "ui/ccommonui.h"
#include "ui/mouse_rect.h"

namespace {

// Runs two text windows, one of them a yes/no question with its own pair of buttons. Opening the
// question selects no, places the buttons at nodes of the window and starts its opening motion.
// Calc then reads input while the window loops; a decision flashes the selected button, the end of
// the flash closes the window, and the end of the closing motion clears m_bOpen. Calc carries this
// sequence on, so the owner must keep calling it until IsOpen is false.
f32 CommonWindowsLength3(const Vector4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

constexpr const char* kButtonMaterial = "KLD7_select_text";
constexpr const char* kNoticeElement = "COMMON_WIN_C";
constexpr const char* kYesNoRects[2] = {"sel2_yes", "sel2_no"};
constexpr const char* kDecideBank = "SYSTEM";
constexpr const char* kDecideCue = "sys_gamen_seni";

}  // namespace

// ---- buttons

void CCmnWinBtn::Reset()
{
    CMenuBaseUi::Reset();
    m_bShown = 0;
    m_bSelected = 0;
}

void CCmnWinBtn::Release()
{
    CMenuBaseUi::Release();
    m_bShown = 0;
    m_bSelected = 0;
}

// Each button has its own occurrence for model and label, but both take their states from the same
// occurrences, 3 to 8. Button 1 is thus built from occurrence 2 with label entry 3.
void CCmnWinBtn::BuildButton(const CatAssetInfo* pPack, const char* pszName, s32 a)
{
    BuildFromOccurrence(pPack, pszName, a + 1);
    if (CModelInst* pInst = GetModelInst(0, -1)) {
        pInst->SetMaterialTexture(kButtonMaterial, 0, CatFindTexture(pPack, pszName, a + 1), a == 0 ? 2 : 3);
    }
    static constexpr bool kLoop[UI_BUTTON_STATES] = {false, true, true, false, false, false};
    static constexpr s32 kNext[UI_BUTTON_STATES] = {2, -1, -1, -1, -1, -1};
    for (s32 n = 0; n < UI_BUTTON_STATES; ++n) {
        FillUiState(&m_aState[n], pPack, pszName, UI_BUTTON_FIRST_OCCURRENCE + n, kLoop[n], kNext[n]);
    }
    m_bShown = 0;
    m_bSelected = 0;
}

void CCmnWinBtn::Show()
{
    if (m_bShown != 0) {
        return;
    }
    m_bShown = 1;
    SetModelVisible(0, true);
    PlayState(0, 1, 1.0f, UI_PLAY_BOTH);
}

void CCmnWinBtn::Hide() { SetModelVisible(0, false); }

// Dropped while m_bShown is 0, which is why Open calls Show on both buttons before it selects one.
void CCmnWinBtn::Select(bool bSelected)
{
    if (m_bShown == 0) {
        return;
    }
    m_bSelected = bSelected ? 1 : 0;
    PlayState(0, bSelected ? 1 : 2, 1.0f, UI_PLAY_BOTH);
}

// Lets callers flash both buttons without asking which is chosen. The unselected one stays as it
// is, so just one reaches the decide state whose end Calc waits for.
void CCmnWinBtn::Flash()
{
    if (m_bShown != 0 && m_bSelected != 0) {
        PlayState(0, UI_STATE_DECIDE, 1.0f, UI_PLAY_BOTH);
    }
}

void CCmnWinBtn::Step()
{
    if (m_bShown == 0) {
        return;
    }
    // State 5 counts as gone at once, state 4 only at its end. The flag is cleared before Calc and
    // Update, so this step still runs and the next one returns early.
    if ((IsState(4) && IsStateEnd()) || IsState(5)) {
        m_bShown = 0;
    }
    Calc();
    Update(GetScaledFrameStep());
}

// ---- shared window parts

void CCommonWinBase::ResetWindow()
{
    m_fOffset = 0.0f;
    m_iTextNode = -1;
    for (s32 k = 0; k < NODE_COUNT; ++k) {
        m_aiNode[k] = -1;
        m_afBaseY[k] = 0.0f;
    }
    m_pszText = "none";
}

void CCommonWinBase::FindNodes(const char* pszTextNode)
{
    // Keep the order of the NODE_ enum, which indexes m_aiNode and m_afBaseY. Without a model or
    // node info the base height is 0.
    static constexpr const char* kNodes[NODE_COUNT] = {"root", "j_up", "j_down", "j_main"};
    m_iTextNode = FindNodeIndex(0, pszTextNode);
    const CModelInst* pInst = GetModelInst(0, -1);
    for (s32 k = 0; k < NODE_COUNT; ++k) {
        m_aiNode[k] = FindNodeIndex(0, kNodes[k]);
        Vector4 pos;
        m_afBaseY[k] = pInst != nullptr && pInst->GetNodeInfo(&pos, m_aiNode[k], nullptr) ? pos.y : 0.0f;
    }
}

void CCommonWinBase::DrawTextAt(const Matrix44& view, const Matrix44& projection, f32 fRaise, s32 iFlags)
{
    const CModelInst* pInst = GetModelInst(0, -1);
    const Matrix44* pNode = pInst != nullptr ? pInst->GetWorldMatrix(m_iTextNode) : nullptr;
    if (m_pszText == nullptr || pNode == nullptr) {
        return;
    }
    // The raise is added before projection, so it is in the units of the scene, not of the screen.
    Vector4 point = pNode->row[3];
    point.y += fRaise;
    Vector4 screen;
    ProjectToScreen(&screen, point, view, projection);
    SetFont(0);
    DrawString(m_pszText, screen.x, screen.y, 1.0f, 1.0f, 1.0f, 1.0f, CommonWindowsLength3(pNode->row[0]), CommonWindowsLength3(pNode->row[1]),
               iFlags, 0.0f, 0.0f, 0.0f);
}

// ---- window frame B

void CCommonWinTypeB::Reset()
{
    CMenuBaseUi::Reset();
    ResetWindow();
}

void CCommonWinTypeB::Build(const CatAssetInfo* pPack, const char* pszName)
{
    CStandardUi::Build(pPack, pszName);
    FindNodes("font_00");
    SetOffset(0.0f);
}

void CCommonWinTypeB::AdjustPose(s32 iValue)
{
    (void)iValue;
    CModelInst* pInst = GetModelInst(0, -1);
    if (pInst == nullptr) {
        return;
    }
    // Node translations are offsets from the model's own placement (base y).
    static constexpr f32 kRaise[NODE_COUNT] = {30.0f, 36.0f, -36.0f, 36.0f};
    for (s32 k = 0; k < NODE_COUNT; ++k) {
        const Matrix44* pLocal = pInst->GetLocalMatrix(m_aiNode[k]);
        if (pLocal == nullptr) {
            continue;
        }
        // Replaces y instead of adding to it, so calling this every frame causes no drift. With an
        // offset of 10 the root goes to 40, up and main to 46 and down to -26.
        Matrix44 m = *pLocal;
        m.row[3].y = kRaise[k] + m_fOffset;
        pInst->SetLocalMatrix(m_aiNode[k], m);
    }
}

bool CCommonWinTypeB::Draw(const Matrix44& view, const Matrix44& projection)
{
    if (!CMenuBaseUi::Draw(view, projection)) {
        return false;
    }
    if (IsLooping()) {
        DrawTextAt(view, projection, 36.0f + m_fOffset, 0);
    }
    return true;
}

// ---- notice window C

CCommonWinTypeC::~CCommonWinTypeC() = default;

void CCommonWinTypeC::Reset()
{
    CMenuBaseUi::Reset();
    ResetWindow();
    for (CCmnWinBtn& button : m_aButton) {
        button.Reset();
    }
    m_bOpen = 0;
    m_bBuilt = 0;
    m_iDrawDelay = 0;
}

void CCommonWinTypeC::Release()
{
    for (CCmnWinBtn& button : m_aButton) {
        button.Release();
    }
    CMenuBaseUi::Release();
    m_bBuilt = 0;
    m_bOpen = 0;
}

void CCommonWinTypeC::Build(const CatAssetInfo* pPack, const char* pszName)
{
    CStandardUi::Build(pPack, pszName);
    FindNodes("font_01");
    // The buttons come from the fixed kNoticeElement, so pszName chooses only the window itself.
    for (s32 a = 0; a < 2; ++a) {
        m_aButton[a].SetMemArea(0);
        m_aButton[a].BuildButton(pPack, kNoticeElement, a);
    }
    m_bBuilt = 1;
}

void CCommonWinTypeC::PlaceButtons()
{
    static constexpr const char* kAnchors[2] = {"j_cur_00", "j_cur_02"};
    for (s32 a = 0; a < 2; ++a) {
        Vector4 pos;
        if (GetNodePos(FindNodeIndex(0, kAnchors[a]), &pos)) {
            m_aButton[a].SetPosition(pos);
        }
    }
}

bool CCommonWinTypeC::Open()
{
    if (IsInOrLoop()) {
        return false;
    }
    for (CCmnWinBtn& button : m_aButton) {
        button.Show();
    }
    // The no button is the default.
    m_aButton[0].Select(false);
    m_aButton[1].Select(true);
    PlaceButtons();
    for (CCmnWinBtn& button : m_aButton) {
        button.Step();
        button.Calc();
    }
    m_bOpen = 1;
    // Draw counts this down, not Calc, so the window stays unseen for two Draw calls however many
    // updates run in between.
    m_iDrawDelay = UI_NOTICE_DRAW_DELAY;
    PlayState(0, UI_STATE_IN, 1.0f, UI_PLAY_BOTH);
    return true;
}

// Leaves m_bOpen at 1, because the window must still be updated and drawn during its closing
// motion. Calc clears the flag when that ends.
bool CCommonWinTypeC::Close()
{
    if (!IsInOrLoop()) {
        return false;
    }
    for (CCmnWinBtn& button : m_aButton) {
        button.Hide();
    }
    return PlayState(0, UI_STATE_OUT, 1.0f, UI_PLAY_BOTH);
}

void CCommonWinTypeC::SelectFirst(bool bFlag)
{
    m_aButton[0].Select(!bFlag);
    m_aButton[1].Select(bFlag);
}

void CCommonWinTypeC::Decide()
{
    for (CCmnWinBtn& button : m_aButton) {
        button.Flash();
    }
    if (m_aButton[0].IsSelected()) {
        PlaySe(kDecideBank, kDecideCue, nullptr, 0);
        m_iAnswer = 1;
    } else {
        PlaySeCancel(nullptr, 0);
        m_iAnswer = 0;
    }
}

void CCommonWinTypeC::InputStep()
{
    // The decide flash is neither state 1 nor 2, so input is ignored while it plays and a second
    // key press can't change the answer.
    for (CCmnWinBtn& button : m_aButton) {
        if (!button.IsState(1) && !button.IsState(2)) {
            return;  // a button is still flashing or gone
        }
    }
    const u32 uKeys = GetButtonTrigger();
    CMouseRectTable& rects = GetMouseRectTable();
    const s32 iHover = rects.HitHover(MOUSE_RECT_GROUP_YESNO, kYesNoRects, 2, nullptr);
    const s32 iClick = rects.HitClick(MOUSE_RECT_GROUP_YESNO, kYesNoRects, 2, nullptr);
    // Pad buttons count only when the pointer neither hovers over nor clicks a button in this
    // frame.
    if (iHover < 0 && iClick < 0) {
        if ((uKeys & (PAD_LEFT | PAD_RIGHT)) != 0) {
            // Passing the yes button's current selection flips it: if yes is selected, the flag is
            // true and no is chosen. Left and right act alike because there are only two buttons.
            SelectFirst(m_aButton[0].IsSelected());
            PlaySeCursor(nullptr, 0);
        } else if ((uKeys & PAD_DECIDE) != 0) {
            Decide();
        } else if ((uKeys & PAD_CANCEL) != 0) {
            SelectFirst(true);
            for (CCmnWinBtn& button : m_aButton) {
                button.Flash();
            }
            PlaySeCancel(nullptr, 0);
            m_iAnswer = 0;
        }
        return;
    }
    // Acting only on a change keeps the cursor sound from repeating every frame while the pointer
    // rests on a button.
    if (iHover >= 0 && !m_aButton[iHover].IsSelected()) {
        SelectFirst(iHover == 1);
        PlaySeCursor(nullptr, 0);
    }
    if (iClick >= 0) {
        // The clicked button is the one that decides.
        if (!m_aButton[iClick].IsSelected()) {
            SelectFirst(iClick == 1);
        }
        Decide();
    }
}

void CCommonWinTypeC::Calc()
{
    if (m_bOpen == 0) {
        return;
    }
    if (IsLooping()) {
        InputStep();
    }
    CMenuBaseUi::Calc();
    for (CCmnWinBtn& button : m_aButton) {
        if (button.IsState(UI_STATE_DECIDE) && button.IsStateEnd()) {
            // A repeat on a later frame does nothing, since Close refuses once the window is
            // neither opening nor looping.
            Close();
            break;
        }
    }
    // The second test covers a window with no state playing. Without it m_bOpen would stay 1 and
    // an owner waiting on IsOpen would never go on.
    if ((IsState(UI_STATE_OUT) && IsStateEnd()) || GetCurState() == UI_STATE_NONE) {
        m_bOpen = 0;
    }
    // Repeated each frame after the window's own Calc, so the buttons follow their anchor nodes as
    // the window moves.
    PlaceButtons();
    for (CCmnWinBtn& button : m_aButton) {
        button.Step();
        button.Calc();
    }
}

void CCommonWinTypeC::Update(f32 fStep)
{
    if (m_bOpen == 0) {
        return;
    }
    CMenuBaseUi::Update(fStep);
    for (CCmnWinBtn& button : m_aButton) {
        button.Update(fStep);
    }
}

bool CCommonWinTypeC::Draw(const Matrix44& view, const Matrix44& projection)
{
    if (m_bOpen == 0) {
        return false;
    }
    if (m_iDrawDelay > 0) {
        --m_iDrawDelay;
        return false;
    }
    CMenuBaseUi::Draw(view, projection);
    if (IsLooping()) {
        DrawTextAt(view, projection, m_fOffset, TEXT_ALIGN_CENTER | TEXT_VALIGN_CENTER);
    }
    for (CCmnWinBtn& button : m_aButton) {
        button.Draw(view, projection);
    }
    return true;
}

bool CCommonWinTypeC::DrawScreen() { return CMenuBaseUi::DrawScreen(); }
