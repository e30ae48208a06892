// The setup menu top and its command list (see setup_menu_top.h).
#include "menu/setup_menu_top.h"

#include <cstdio>
#include <cstring>

#include "data/game_data.h"
#include "data/game_state.h"
#include "data/game_text.h"
#include "data/ui_assets.h"
#include "graphics/kmd/ckmd_toon.h"
#include "graphics/kmd/ckmo.h"
#include "graphics/kmd/cmatanim.h"
#include "graphics/kmd/cmodelinst.h"
#include "graphics/render_state.h"
#include "menu/char_sel.h"
#include "menu/setup_menu_setup.h"
#include "menu/setup_lily_rank.h"
#include "menu/setup_medal_collection.h"
#include "sound/bgm.h"
#include "sound/sys_voice.h"
#include "system/ccatasset.h"
#include "system/ctask.h"
#include "system/mouse_input.h"
#include "system/pad_input.h"
#include "system/shared_state.h"
#include "ui/ccommonui.h"
#include "ui/mouse_rect.h"
#include "ui/tutorial.h"

namespace {

// Button bits tested against the pad's trigger or repeat word. The two page bits are read with
// repeat, so holding one keeps paging; the tutorial and form bits are read with trigger, so they
// act once per press.
constexpr u32 kSetupMenuTopPagePrev = 0x40;
constexpr u32 kSetupMenuTopPageNext = 0x80;
constexpr u32 kSetupMenuTopTutorialKey = 0x1;
constexpr u32 kFormKey = 0x800;
constexpr f32 kSetupMenuTopHelpWidth1 = 760.0f;
constexpr f32 kSetupMenuTopHelpWidth2 = 940.0f;
constexpr s32 kBgWidth = 1024;
constexpr s32 kBgHeight = 512;
constexpr s32 kTextArmsInfo = 14;
constexpr s32 kTextSkillInfo = 15;
constexpr s32 kHeadingPicture = 1;
constexpr s32 kStagePartyMax = 3;
constexpr s32 kCursorDecideState = 4;

// Both the asset name list and the index space of every iNameIndex and iMatNameIndex argument. The
// kName constants below are positions in it (17 is SETUP_SKILL_WIN), so inserting or moving a name
// shifts them and the indices other screens pass in.
constexpr const char* kLayoutNames[SETUP_LAYOUT_NAMES] = {
    "SETUP_UI_TOP",      "SETUP_UI_LINE",     "SETUP_SET_UI_WIN",  "SETUP_SET_UI_BG",   "SETUP_SET_R",
    "SETUP_SET_L",       "SETUP_SET_MIN_WIN", "SETUP_SET_CSL",     "SETUP_SET_SKILLWIN", "SETUP_SET_ITEMICON",
    "SETUP_SET_LV",      "SETUP_UI_CHARGRAP", "SETUP_LILY_JOIN",   "SETUP_LILY_NAME",   "SETUP_LILY_WIN",
    "SETUP_LILY_LANK",   "SETUP_LILY_STUI",   "SETUP_SKILL_WIN",   "SETUP_SKILL_HLP",   "SETUP_MEDAL_WIN",
    "SETUP_MEDAL",       "SETUP_MEDAL_MW",    "SETUP_MEDAL_ST",    "SETUP_MEDAL_ST2",   "SCROLL",
    "YUBI"};
constexpr s32 kNameTop = 0;
constexpr s32 kNameLine = 1;
constexpr s32 kNameSkillWin = 17;
constexpr s32 kNameSkillHelp = 18;

// The command number 0..3 indexes this table, the help keys, the cursor joints and the cases of
// GetSetupMenuChild alike. Reorder all four together, or a row would light up one command and open
// another.
constexpr const char* kCommandRects[SETUP_COMMANDS] = {"top_setup", "top_command", "top_lily", "top_medal"};
constexpr const char* kCommandHelp[SETUP_COMMANDS] = {"HELP_TEXT_SETUP_TOP_D0", "HELP_TEXT_SETUP_TOP_D1",
                                                      "HELP_TEXT_SETUP_TOP_D2", "HELP_TEXT_SETUP_TOP_D3"};
constexpr const char* kCursorJoints[SETUP_COMMANDS] = {"j_cur_00", "j_cur_01", "j_cur_02", "j_cur_03"};
constexpr const char* kSetupMenuTopListRects[2] = {"Cmnd_UpButton", "Cmnd_DwButton"};

// "n00".."n09" (or "g00".."g09") of the id.
void SetupMenuTopCharaKey(char* pszOut, size_t nBytes, char cFamily, s32 iId)
{
    std::snprintf(pszOut, nBytes, "%c%02d", cFamily, static_cast<int>(iId));
}

}  // namespace

// ---- shared operations

const char* GetSetupLayoutName(s32 iIndex)
{
    return iIndex >= 0 && iIndex < SETUP_LAYOUT_NAMES ? kLayoutNames[iIndex] : nullptr;
}

s32 SetupSlotToChara(s32 iSlot) { return CMenuCharSel::SlotToChara(iSlot); }

// The scale is applied after the input matrix, so it shrinks the position too: a translation of
// (10, 0, 0) with fScale 0.5 ends at (5, 0, 0). The copy is needed because the product may be
// written over its own input.
Matrix44* ScaleMatrixUniform(Matrix44* pOut, const Matrix44& in, f32 fScale)
{
    Matrix44 scale;
    Mat44ScalingUniform(&scale, fScale);
    const Matrix44 source = in;  // pOut may be &in
    return Mat44Multiply(pOut, source, scale);
}

const char* GetArmsInfoText(u32 uKeyHash, s32 iOccurrence)
{
    return GetTableTextByKey(kTextArmsInfo, uKeyHash, iOccurrence);
}

const char* GetSkillInfoText(const char* pszKey, s32 iOccurrence)
{
    return GetTableText(kTextSkillInfo, pszKey, iOccurrence);
}

// Turns a world position into back buffer pixels by pushing a pure translation through view and
// projection and reading the clip position from the result's translation row. Only x and y of pOut
// are written, and a w of zero leaves pOut untouched, so callers should give it a sensible value
// first.
Vector4* ProjectToBackBuffer(Vector4* pOut, const Vector4& position)
{
    Matrix44 view;
    Matrix44 projection;
    GetCommonUi().GetViewMatrix(&view);
    GetCommonUi().GetProjMatrix(&projection);
    Matrix44 world;
    Mat44Identity(&world);
    Mat44SetTranslation(&world, position);
    Matrix44 viewProj;
    Mat44Multiply(&viewProj, view, projection);
    Matrix44 full;
    Mat44Multiply(&full, world, viewProj);
    Vector4 clip;
    Mat44GetTranslation(&clip, full);
    if (clip.w == 0.0f) {
        return pOut;
    }
    const f32 fW = f32(GetScreenWidth());
    const f32 fH = f32(GetScreenHeight());
    const f32 fX = clip.x / clip.w;
    const f32 fY = clip.y / clip.w;
    // Maps -1..1 to 0..width: x 0.5 on a 1280 wide buffer gives 320 + 640 = 960.
    pOut->x = fX * fW * 0.5f + fW * 0.5f;
    // Pixel rows count downwards while clip y points up, hence the 1 minus. With y 0.5 and height
    // 720 the inner sum is 540, 540 / 720 is 0.75, and the result is 720 * 0.25 = 180. A zero
    // height gives 0 instead of a division by zero.
    pOut->y = fH > 0.0f ? fH * (1.0f - (fY * fH * 0.5f + fH * 0.5f) / fH) : 0.0f;
    return pOut;
}

// Without the common pack both arrows stay unbuilt and no failure is reported, so call this only
// once that pack has loaded.
void BuildSetupListArrows(CCursorUDUi* pUp, CCursorUDUi* pDown)
{
    if (const CatAssetInfo* pCommon = GetLoadedCommonUiPack()) {
        pUp->Build(pCommon, "CUR_LENGTH");
        pDown->Build(pCommon, "CUR_LENGTH");
    }
}

// Starts a motion and a material animation on one layout row, each looked up in the setup pack by
// clip number and name. Nothing happens if the row has no model or either name index is out of
// range, even when the other half could have played.
void PlaySetupRowClip(CGame3DUi_Cat& layout, s32 iClip, s32 iNameIndex, s32 iMatClip, s32 iMatNameIndex, s32 iRow,
                      bool bLoop, bool bAfresh)
{
    CCast& cast = layout.GetCast();
    const char* pszName = GetSetupLayoutName(iNameIndex);
    const char* pszMatName = GetSetupLayoutName(iMatNameIndex);
    if (cast.GetModelInst(iRow, -1) == nullptr || pszName == nullptr || pszMatName == nullptr) {
        return;
    }
    // Clearing comes before the lookups, so with bAfresh a row whose clip is not in the pack ends
    // up with no motion instead of keeping the old one.
    if (bAfresh) {
        layout.ClearRowMotions(iRow);
    }
    // The motion and the material animation are independent: if the pack lacks one, the other
    // still starts.
    if (CKmo* pMotion = AsMotion(GetSetupUiAsset().GetMotion(iClip, pszName))) {
        layout.SetMotion(iRow, pMotion, bLoop, 0.0f, -1.0f, 1.0f);
    }
    if (const void* pAnim = GetSetupUiAsset().GetData(iMatClip, pszMatName)) {
        layout.SetMatAnim(iRow, static_cast<const MatAnimRecord*>(pAnim), 0.0f, -1.0f, 1.0f);
    }
}

// A null part counts as empty text, so a missing table entry shortens the line instead of
// crashing. Text that does not fit iBytes is cut and still terminated.
void JoinSetupText(char* pszOut, s32 iBytes, const char* pszA, const char* pszB)
{
    if (pszOut == nullptr || iBytes <= 0) {
        return;
    }
    std::snprintf(pszOut, size_t(iBytes), "%s%s", pszA != nullptr ? pszA : "", pszB != nullptr ? pszB : "");
}

// ---- the command list

void CSetupMenuCommandList::ClearBlock()
{
    m_s = State{};
    m_s.iUpNode = -1;
    m_s.iDownNode = -1;
    Mat44Identity(&m_s.mUp);
    Mat44Identity(&m_s.mDown);
}

void CSetupMenuCommandList::Init()
{
    ClearBlock();
    m_iResult = 0;
    m_Layout.Reset();
    m_Up.Reset();
    m_Down.Reset();
}

void CSetupMenuCommandList::Release()
{
    m_Layout.Release();
    m_Up.Release();
    m_Down.Release();
    ClearBlock();
}

// Row 0 is the skill window and row 1 the help panel. The order matters: the picture materials,
// the arrow joints and the end-of-clip test all look at row 0. The rows have to exist before
// SetModel can fill them.
void CSetupMenuCommandList::Bind()
{
    m_Layout.CreateModelRows(2);
    m_Layout.SetModel(AsModel(GetSetupUiAsset().GetModel(0, kLayoutNames[kNameSkillWin])),
                      AsTexture(GetSetupUiAsset().GetTexture(0, kLayoutNames[kNameSkillWin])), 0);
    m_Layout.SetModel(AsModel(GetSetupUiAsset().GetModel(0, kLayoutNames[kNameSkillHelp])),
                      AsTexture(GetSetupUiAsset().GetTexture(0, kLayoutNames[kNameSkillHelp])), 1);
    BuildSetupListArrows(&m_Up, &m_Down);
}

// Call after Init, which clears these fields, and before Open, which reads bInStage to choose
// where the character comes from. Open takes the party itself from the game state, not from the
// two keys.
void CSetupMenuCommandList::SetStageParty(u32 uKey1P, u32 uKey2P, u8 bInStage)
{
    m_s.uKey1P = uKey1P;
    m_s.uKey2P = uKey2P;
    m_s.bInStage = bInStage;
}

void CSetupMenuCommandList::PlayClip(s32 iClip, s32 iNameIndex, s32 iMatClip, s32 iMatNameIndex, s32 iRow,
                                     bool bLoop)
{
    PlaySetupRowClip(m_Layout, iClip, iNameIndex, iMatClip, iMatNameIndex, iRow, bLoop);
}

bool CSetupMenuCommandList::IsRow0End() { return m_Layout.IsRowDone(0); }

bool CSetupMenuCommandList::HasTwoMembers() const { return GetPartyCount() >= 2; }

// Swaps only the skill list picture, for the current character, form and page. Paging up or down
// uses this alone, as the portrait and name do not depend on the page.
void CSetupMenuCommandList::SetListPicture()
{
    CModelInst* pInst = m_Layout.GetCast().GetModelInst(0, -1);
    CTexture* pSet = AsTexture(GetSetupUiAsset().GetTexture(0, "SETUP_UI_TEX_3"));
    if (pInst == nullptr || pSet == nullptr) {
        return;
    }
    pInst->SetMaterialTexture("KLD7_waza_list", 0, pSet, ListPicture(m_s.iId, m_s.bForm != 0, m_s.iPage));
}

void CSetupMenuCommandList::SetPictures()
{
    CModelInst* pInst = m_Layout.GetCast().GetModelInst(0, -1);
    CTexture* pSet = AsTexture(GetSetupUiAsset().GetTexture(0, "SETUP_UI_TEX_3"));
    if (pInst == nullptr || pSet == nullptr) {
        return;
    }
    const bool bForm = m_s.bForm != 0;
    pInst->SetMaterialTexture("KLD7_cha_maru", 0, pSet, MarkPicture(m_s.iId, bForm));
    pInst->SetMaterialTexture("KLD7_cha_name", 0, pSet, NamePicture(m_s.iId, bForm));
    pInst->SetMaterialTexture("KLD7_waza_list", 0, pSet, ListPicture(m_s.iId, bForm, 0));
    // Replaces the page 0 picture set just above with the one for the current page. Character and
    // form changes set iPage to 0 before coming here, but Open does not, so a page kept from an
    // earlier visit is picked up by this call.
    SetListPicture();
}

// Builds the lower help line from the character's name and a fixed text. With bFormName false the
// whole bar is reopened and the normal name is used even if the form is already switched; with
// true only the lower line is replaced.
void CSetupMenuCommandList::OpenHelp(bool bFormName)
{
    // The transformed name exists for characters 0..7 only; 8 and 9 keep
    // their normal name.
    char szKey[8];
    const bool bTransformedName = bFormName && m_s.bForm != 0 && m_s.iId >= 0 && m_s.iId <= 7;
    SetupMenuTopCharaKey(szKey, sizeof(szKey), bTransformedName ? 'g' : 'n', m_s.iId);
    JoinSetupText(m_s.szHelp, SETUP_HELP_BYTES, GetNameText(szKey, 0), GetHelpText("COMMAND_TEXT_D0", 0));
    CHelpWinUi& help = GetHelpWinUi();
    if (bFormName) {
        // A form switch changes the lower line only.
        help.SetLine2(m_s.szHelp, kSetupMenuTopHelpWidth2);
        return;
    }
    help.ClearState();
    help.Open(GetHelpText("COMMAND_TEXT_U0", 0), m_s.szHelp, kSetupMenuTopHelpWidth1, kSetupMenuTopHelpWidth2);
}

// Plays the entrance of the window and both arrows, but not of the help panel in row 1, which
// stays up while characters are changed. Open starts that row itself.
void CSetupMenuCommandList::StartOpening()
{
    PlayClip(0, kNameSkillWin, 0, kNameSkillWin, 0, false);
    OpenMenuUi(&m_Up);
    m_Down.PlayAppear();
}

// Chooses the character to show and starts the entrance clips. In a stage it starts with the
// leader, in the form the leader is in; elsewhere it takes the character under the selection
// cursor.
s32 CSetupMenuCommandList::Open()
{
    m_s.bForm = 0;
    if (m_s.bInStage != 0) {
        m_s.aiParty[0] = GetPartyCharaId(0);
        m_s.aiParty[1] = GetPartyCharaId(1);
        s32 iLeader = GetLeaderCharaNo(0);
        // Leader numbers above 9 are the second form of the character ten lower: 13 becomes
        // character 3 with bForm set.
        if (iLeader > 9) {
            iLeader -= 10;
            m_s.bForm = 1;
        }
        // Brings the leader to the front of a party of fewer than three. With party 2, 5 and
        // leader number 15, the leader becomes 5 in the second form, the entries swap to 5, 2, and
        // the list opens on 5.
        if (GetPartyCount() < kStagePartyMax && m_s.aiParty[0] != iLeader) {
            const s32 iSwap = m_s.aiParty[0];
            m_s.aiParty[0] = m_s.aiParty[1];
            m_s.aiParty[1] = iSwap;
        }
        m_s.iId = m_s.aiParty[0];
    } else {
        m_s.iId = SetupSlotToChara(GetMenuCharSel().GetCursorSlot());
    }
    if (m_s.iId < 0 || m_s.iId >= SETUP_CHARAS) {
        m_s.iId = 0;  // an empty slot or party shows the first character
    }
    StartOpening();
    PlayClip(0, kNameSkillHelp, 0, kNameSkillHelp, 1, false);
    m_s.iState = CMDLIST_OPENING;
    SetPictures();
    OpenHelp(false);
    CCast& cast = m_Layout.GetCast();
    m_s.iUpNode = cast.FindNodeIndex(0, "j_cur_up");
    m_s.iDownNode = cast.FindNodeIndex(0, "j_cur_down");
    m_s.bTutorialTried = 0;
    m_iResult = 0;
    return 0;
}

// One frame of the list: input while browsing, then the state steps that wait for row 0's clip,
// then the arrow positions. The input branches form one else-if chain, so a frame does at most one
// thing, with cancel first, then character change, paging, form switch and tutorial.
void CSetupMenuCommandList::Update()
{
    if (m_s.iState == CMDLIST_BROWSING) {
        PadSnapshot* pPad = GetPadState();
        const u32 uTrigger = pPad != nullptr ? GetPadTrigger() : 0;
        u32 uRepeat = pPad != nullptr ? GetPadRepeat() : 0;
        CMouseRectTable& rects = GetMouseRectTable();
        const s32 iClick = rects.HitClick(SETUP_RECT_SECTION, kSetupMenuTopListRects, 2, nullptr);
        // A click on an arrow is merged into the repeat bits, so from here on it behaves exactly
        // like the up or down button.
        if (iClick == 0) {
            uRepeat |= PAD_UP;
        } else if (iClick == 1) {
            uRepeat |= PAD_DOWN;
        }
        const bool bTwo = HasTwoMembers();
        if ((uTrigger & PAD_CANCEL) != 0) {
            PlayClip(2, kNameSkillWin, 2, kNameSkillWin, 0, false);
            PlayClip(2, kNameSkillHelp, 2, kNameSkillHelp, 1, false);
            CloseMenuUi(&m_Up);
            m_Down.PlayVanish();
            PlaySeCancel(nullptr, 0);
            m_s.iState = CMDLIST_CLOSING;
        } else if ((uRepeat & (kSetupMenuTopPagePrev | kSetupMenuTopPageNext)) != 0) {
            // Outside a stage one can step through all characters. In a stage there are only the
            // two party entries to switch between, so with a single member the buttons do nothing.
            if (m_s.bInStage == 0 || bTwo) {
                // Only row 0 leaves and comes back during a change. iId is already the new
                // character, but the pictures are not replaced until this clip has ended, so the
                // old ones stay on the window while it closes.
                PlayClip(2, kNameSkillWin, 2, kNameSkillWin, 0, false);
                CloseMenuUi(&m_Up);
                m_Down.PlayVanish();
                m_s.iState = CMDLIST_CHANGING;
                if (m_s.bInStage == 0) {
                    // Adding SETUP_CHARAS - 1 before the modulo steps back by one without going
                    // negative, so character 0 wraps to the last. If both buttons are down,
                    // previous wins.
                    const s32 iStep = (uRepeat & kSetupMenuTopPagePrev) != 0 ? SETUP_CHARAS - 1 : 1;
                    m_s.iId = (m_s.iId + iStep) % SETUP_CHARAS;
                } else {
                    m_s.iId = m_s.iId == m_s.aiParty[0] ? m_s.aiParty[1] : m_s.aiParty[0];
                    if (m_s.iId < 0 || m_s.iId >= SETUP_CHARAS) {
                        m_s.iId = 0;
                    }
                }
                PlaySeWndPage(nullptr, 0);
            }
        } else if ((uRepeat & (PAD_UP | PAD_DOWN)) != 0) {
            const s32 iStep = (uRepeat & PAD_UP) != 0 ? SETUP_LIST_PAGES - 1 : 1;
            m_s.iPage = (m_s.iPage + iStep) % SETUP_LIST_PAGES;
            PlaySeCursor(nullptr, 0);
            SetListPicture();
        } else if ((uTrigger & kFormKey) != 0) {
            m_s.bForm = m_s.bForm != 0 ? 0 : 1;
            m_s.iPage = 0;
            PlaySeDecide(nullptr, 0);
            if (m_s.bInStage == 0) {
                // The character as shown before the switch.
                PlayCharaVoiceLine1(m_s.iId, m_s.bForm == 0);
            }
            SetPictures();
            OpenHelp(true);
        } else {
            // By itself only once per opening: a page that cannot be loaded
            // is never marked seen and would otherwise come back each frame.
            const bool bFirstTime =
                m_s.bInStage == 0 && !IsTutorialSeen(SETUP_COMMAND_TUTORIAL_PAGE) && m_s.bTutorialTried == 0;
            if ((uTrigger & kSetupMenuTopTutorialKey) != 0 || bFirstTime) {
                // Only the automatic opening uses up the one try; opening the page with the button
                // leaves the flag as it was.
                m_s.bTutorialTried = bFirstTime ? 1 : m_s.bTutorialTried;
                GetTutorialLauncher().Open(SETUP_COMMAND_TUTORIAL_PAGE);
            }
        }
    }
    // The old window has gone, so the new character's pictures, help line and entrance can be set
    // unseen. Each change starts again in the normal form on page 0.
    if (m_s.iState == CMDLIST_CHANGING && IsRow0End()) {
        m_s.bForm = 0;
        m_s.iPage = 0;
        SetPictures();
        OpenHelp(false);
        StartOpening();
        m_s.iState = CMDLIST_REOPENING;
    }
    // Asked again rather than reusing the answer above, because the step before may just have
    // started a new clip on row 0. That row times both: the help panel's own clip is not waited
    // for.
    if (IsRow0End()) {
        if (m_s.iState == CMDLIST_OPENING || m_s.iState == CMDLIST_REOPENING) {
            // Clip 0 is the entrance, 1 the idle loop and 2 the exit, with the same numbers for
            // both rows.
            PlayClip(1, kNameSkillWin, 1, kNameSkillWin, 0, true);
            PlayClip(1, kNameSkillHelp, 1, kNameSkillHelp, 1, true);
            m_s.iState = CMDLIST_BROWSING;
        } else if (m_s.iState == CMDLIST_CLOSING) {
            m_s.iState = CMDLIST_IDLE;
            m_iResult = 1;
            GetHelpWinUi().ClearState();
        }
    }
    CCast& cast = m_Layout.GetCast();
    if (CModelInst* pInst = cast.GetModelInst(0, -1)) {
        if (m_s.iUpNode >= 0) {
            if (const Matrix44* pNode = pInst->GetWorldMatrix(m_s.iUpNode)) {
                m_s.mUp = *pNode;
            }
        }
        if (m_s.iDownNode >= 0) {
            if (const Matrix44* pNode = pInst->GetWorldMatrix(m_s.iDownNode)) {
                m_s.mDown = *pNode;
            }
        }
    }
    m_Layout.Calc();
    m_Up.Calc();
    m_Down.Calc();
}

void CSetupMenuCommandList::Animate(f32 fDt)
{
    m_Layout.UpdateAll(fDt);
    m_Up.Update(1.0f);
    m_Down.Update(1.0f);
}

void CSetupMenuCommandList::Draw()
{
    m_Layout.DrawRow(0);
    m_Layout.DrawRow(1);
    const Matrix44& view = m_Layout.GetViewMatrix();
    const Matrix44& projection = m_Layout.GetProjMatrix();
    m_Up.SetWorldMatrix(m_s.mUp);
    m_Up.Draw(view, projection);
    m_Down.SetWorldMatrix(m_s.mDown);
    m_Down.Draw(view, projection);
    GetHelpWinUi().Draw(view, projection);
}

CSetupMenuCommandList& GetSetupMenuCommandList()
{
    static CSetupMenuCommandList s_list;
    return s_list;
}

// ---- the child table

CMenuChildBase* GetSetupMenuChild(s32 iCommand)
{
    switch (iCommand) {
    case 0:
        return &GetSetupMenuSetup();
    case 1:
        return &GetSetupMenuCommandList();
    case 2:
        return &GetSetupMenuLilyRank();
    case 3:
        return &GetSetupMedalCollection();
    default:
        return nullptr;
    }
}

// ---- the top

void CSetupMenuTop::ClearState()
{
    State fresh{};
    for (s32 i = 0; i < SETUP_COMMANDS; ++i) {
        fresh.aiCurNode[i] = -1;
        Mat44Identity(&fresh.amCur[i]);
    }
    m_s = fresh;
}

// Resets the top and its four children without loading anything. ClearState drops the stage flag,
// so SetStageParty has to follow Init, not precede it.
void CSetupMenuTop::Init()
{
    ClearState();
    m_Bg.Init(SETUP_BG_AREA);
    m_Bg.SetTexSize(kBgWidth, kBgHeight);
    m_Layout.Reset();
    for (s32 i = 0; i < SETUP_COMMANDS; ++i) {
        if (CMenuChildBase* pChild = GetSetupMenuChild(i)) {
            pChild->Init();
        }
    }
    m_Cursor.Reset();
    m_s.bTutorial = 1;
}

// Passes the party to the children too, since each keeps its own copy; the argument order differs
// for the equipment screen. The flag must not change between Load, Bind and Draw: the background
// is loaded, turned into a texture and drawn only when it is 0.
void CSetupMenuTop::SetStageParty(u32 uKey1P, u32 uKey2P, u8 bInStage)
{
    m_s.uKey1P = uKey1P;
    m_s.uKey2P = uKey2P;
    m_s.bInStage = bInStage;
    GetSetupMenuCommandList().SetStageParty(uKey1P, uKey2P, bInStage);
    GetSetupMenuSetup().SetStageParty(bInStage, uKey1P, uKey2P);
    GetSetupMenuLilyRank().SetStageParty(uKey1P, uKey2P, bInStage);
    GetSetupMedalCollection().SetStageParty(uKey1P, uKey2P, bInStage);
}

void CSetupMenuTop::Load()
{
    GetSetupUiAsset().Request(GetLoaderTask());
    for (s32 i = 0; i < SETUP_COMMANDS; ++i) {
        if (CMenuChildBase* pChild = GetSetupMenuChild(i)) {
            pChild->Load();
        }
    }
    if (m_s.bInStage == 0) {
        m_Bg.Load("UI", "SETUP_UI", "bg00", nullptr, 0);
    }
}

// Needs the pack requested in Load to have arrived. The pack is bound first because this layout
// and the children take their models and textures from it.
void CSetupMenuTop::Bind()
{
    GetSetupUiAsset().Bind();
    m_Layout.CreateModelRows(2);
    m_Layout.SetModel(AsModel(GetSetupUiAsset().GetModel(0, kLayoutNames[kNameTop])),
                      AsTexture(GetSetupUiAsset().GetTexture(0, kLayoutNames[kNameTop])), 0);
    m_Layout.SetModel(AsModel(GetSetupUiAsset().GetModel(0, kLayoutNames[kNameLine])),
                      AsTexture(GetSetupUiAsset().GetTexture(0, kLayoutNames[kNameLine])), 1);
    for (s32 i = 0; i < SETUP_COMMANDS; ++i) {
        if (CMenuChildBase* pChild = GetSetupMenuChild(i)) {
            pChild->Bind();
        }
    }
    if (m_s.bInStage == 0) {
        m_Bg.MakeTexture();
        m_Bg.SetRect(0, 0.0f, 0.0f, UI_SCREEN_WIDTH, UI_SCREEN_HEIGHT, 0.0f, 0.0f, f32(kBgWidth), f32(kBgHeight));
    }
    if (const CatAssetInfo* pCommon = GetLoadedCommonUiPack()) {
        m_Cursor.Build(pCommon, "CUR_WIDTH");
    }
}

// Row 0 is the command menu and any other row uses the line's name. fEnd applies to the motion
// only; the material animation is passed -1 whatever the caller gives.
void CSetupMenuTop::PlayRowClip(s32 iRow, s32 iClip, bool bLoop, f32 fEnd)
{
    CCast& cast = m_Layout.GetCast();
    if (cast.GetModelInst(iRow, -1) == nullptr) {
        return;
    }
    const char* pszName = kLayoutNames[iRow == 0 ? kNameTop : kNameLine];
    if (CKmo* pMotion = AsMotion(GetSetupUiAsset().GetMotion(iClip, pszName))) {
        m_Layout.SetMotion(iRow, pMotion, bLoop, 0.0f, fEnd, 1.0f);
    }
    if (const void* pAnim = GetSetupUiAsset().GetData(iClip, pszName)) {
        m_Layout.SetMatAnim(iRow, static_cast<const MatAnimRecord*>(pAnim), 0.0f, -1.0f, 1.0f);
    }
}

bool CSetupMenuTop::IsRow0End() { return m_Layout.IsRowDone(0); }

// The character prompt in the upper line is for commands 0 to 2, as command 3 opens without
// picking a character. iCursor indexes the help keys unchecked, so it must stay within
// 0..SETUP_COMMANDS - 1; the wrapping in UpdateCommand and the click test in Update see to that.
void CSetupMenuTop::SetHelp(bool bChara)
{
    const s32 iCursor = m_s.iCursor;
    CHelpWinUi& help = GetHelpWinUi();
    const bool bUpper1 = bChara && iCursor >= 0 && iCursor <= 2;
    help.SetLine1(GetHelpText(bUpper1 ? "HELP_TEXT_SETUP_TOP_U1" : "HELP_TEXT_SETUP_TOP_U0", 0), kSetupMenuTopHelpWidth1);
    help.SetLine2(GetHelpText(kCommandHelp[iCursor], 0), kSetupMenuTopHelpWidth2);
}

// Starts the entrance and resets the menu to the first command. It needs Bind to have run, or the
// row has no model and the cursor joints are not looked up.
s32 CSetupMenuTop::Open()
{
    m_s.bOpen = 1;
    PlayRowClip(0, 0, false, 7.0f);
    PlayRowClip(1, 0, false, 7.0f);
    GetMenuTitleUi().Open(kHeadingPicture);
    CHelpWinUi& help = GetHelpWinUi();
    help.ClearState();
    help.Open(GetHelpText("HELP_TEXT_SETUP_TOP_U0", 0), GetHelpText(kCommandHelp[0], 0), kSetupMenuTopHelpWidth1, kSetupMenuTopHelpWidth2);
    m_s.iState = SETUP_STATE_OPENING;
    m_s.iSubState = SETUP_SUB_COMMAND;
    m_s.iCursor = 0;
    m_s.iMode = SETUP_MODE_LIST;
    m_s.pChild = nullptr;
    CMenuCharSel& sel = GetMenuCharSel();
    if (sel.IsAssetLoaded()) {
        sel.Open(CHARSEL_MODE_SETUP, -1);
        sel.PlayAppear(0);
    }
    OpenMenuUi(&m_Cursor);
    if (m_Layout.GetCast().GetModelInst(0, -1) != nullptr) {
        CCast& cast = m_Layout.GetCast();
        for (s32 i = 0; i < SETUP_COMMANDS; ++i) {
            m_s.aiCurNode[i] = cast.FindNodeIndex(0, kCursorJoints[i]);
        }
    }
    if (m_s.bInStage == 0) {
        PlayMenuVoice();
    }
    // The earlier setting has to be read before it is overwritten on the next line, so that
    // leaving the command step can put it back.
    m_s.bSavedMouseDecide = IsMouseDecideDisabled() ? 1 : 0;
    SetMouseDecideDisabled(true);
    m_s.bTutorialTried = 0;
    m_iResult = 0;
    return 0;
}

// Handles one frame on the command column. A decide either leaves for the child or moves on to the
// character step, a cancel closes the menu, and otherwise the cursor may move.
void CSetupMenuTop::UpdateCommand(bool bDecide, bool bCancel)
{
    CMenuCharSel& sel = GetMenuCharSel();
    bool bMoved = false;
    bool bDecided = false;
    if (bDecide) {
        m_Cursor.PlayState(0, kCursorDecideState, 1.0f, UI_PLAY_BOTH);
        // Command 3 needs no character, and in a stage the party is fixed, so both skip the
        // character step and go straight to the exit clip.
        if (m_s.iCursor == 3 || m_s.bInStage != 0) {
            PlayRowClip(0, 9, false, 8.0f);
            if (sel.IsAssetLoaded()) {
                sel.PlayClose(0);
            }
            m_s.iState = SETUP_STATE_DECIDED;
            SetMouseDecideDisabled(m_s.bSavedMouseDecide != 0);
        } else {
            m_s.iSubState = SETUP_SUB_CHARA;
        }
        PlaySeDecide(nullptr, 0);
        if (m_s.bInStage == 0) {
            PlayMenuVoice();
        }
        bDecided = true;
    } else if (bCancel) {
        PlayRowClip(0, 9, false, -1.0f);
        PlayRowClip(1, 2, false, -1.0f);
        if (sel.IsAssetLoaded()) {
            sel.PlayClose(1);
        }
        CloseMenuUi(&m_Cursor);
        m_s.iState = SETUP_STATE_CLOSING;
        PlaySeCancel(nullptr, 0);
        GetHelpWinUi().ClearState();
        SetMouseDecideDisabled(m_s.bSavedMouseDecide != 0);
        return;
    } else {
        s32 iCursor = m_s.iCursor;
        const s32 iHover = GetMouseRectTable().HitHover(SETUP_RECT_SECTION, kCommandRects, SETUP_COMMANDS, nullptr);
        const u32 uRepeat = GetPadRepeat();
        // The mouse wins over the pad: while the pointer is on a command, up and down have no
        // effect.
        if (iHover >= 0 && iHover < SETUP_COMMANDS) {
            iCursor = iHover;
        } else if ((uRepeat & PAD_UP) != 0) {
            iCursor = iCursor > 0 ? iCursor - 1 : SETUP_COMMANDS - 1;
        } else if ((uRepeat & PAD_DOWN) != 0) {
            iCursor = iCursor < SETUP_COMMANDS - 1 ? iCursor + 1 : 0;
        }
        bMoved = iCursor != m_s.iCursor;
        m_s.iCursor = iCursor;
    }
    // A click sets iCursor in Update before this runs, so bMoved stays false for it. Testing
    // bDecided as well keeps the help lines in step with the clicked command.
    if (bMoved || bDecided) {
        SetHelp(m_s.iSubState == SETUP_SUB_CHARA);
    }
    if (bMoved) {
        // Row 0 has one loop per command, numbered one above the cursor: command 0 plays clip 1
        // and command 3 plays clip 4. Clip 0 is the entrance and 9 the exit.
        PlayRowClip(0, m_s.iCursor + 1, true, 9.0f);
    }
    if (bMoved || bDecided) {
        PlaySeCursor(nullptr, 0);
    }
}

// Handles one frame of the character step, reached only from commands 0 to 2 outside a stage. The
// decide animation begun on the command cursor may still be running, so it is cleared here once it
// ends.
void CSetupMenuTop::UpdateChara(bool bDecide, bool bCancel)
{
    CMenuCharSel& sel = GetMenuCharSel();
    if (m_Cursor.IsStateEnd()) {
        m_Cursor.ClearState();
    }
    if (bDecide) {
        PlayRowClip(0, 9, false, 8.0f);
        if (sel.IsAssetLoaded()) {
            sel.PlayClose(0);
        }
        m_s.iState = SETUP_STATE_DECIDED;
        PlaySeDecide(nullptr, 0);
        if (m_s.bInStage == 0) {
            PlayCharaVoiceLine4(sel.GetFirstChara(), false);  // the pick line
        }
        sel.RestoreMouseDecide();
    } else if (bCancel) {
        OpenMenuUi(&m_Cursor);
        m_s.iSubState = SETUP_SUB_COMMAND;
        SetHelp(false);
        PlaySeCancel(nullptr, 0);
        sel.RestoreMouseDecide();
        // Must come after RestoreMouseDecide: the command step runs with mouse decide disabled,
        // and the restore could otherwise undo it.
        SetMouseDecideDisabled(true);
    }
}

// Advances the state when row 0's clip has ended, then places the cursor. Update calls it only in
// list mode.
void CSetupMenuTop::StepClips()
{
    if (IsRow0End()) {
        if (m_s.iState == SETUP_STATE_OPENING) {
            PlayRowClip(0, m_s.iCursor + 1, true, 9.0f);
            PlayRowClip(1, 1, true, 1.0f);
            if (GetMenuCharSel().IsAssetLoaded()) {
                GetMenuCharSel().PlayIdle();
            }
            m_s.iState = SETUP_STATE_SELECTING;
        } else if (m_s.iState == SETUP_STATE_CLOSING) {
            m_s.iState = SETUP_STATE_CLOSED;
            m_s.bOpen = 0;
            m_s.bTutorial = 1;
            // The menu is closed from here on, so the cursor and layout are not worked out any
            // more.
            return;
        } else if (m_s.iState == SETUP_STATE_DECIDED) {
            // The child opens only after the exit clip is over. Switching the mode also stops
            // further StepClips calls, so Open runs once even though iState stays at
            // SETUP_STATE_DECIDED until BackFromChild.
            m_s.pChild = GetSetupMenuChild(m_s.iCursor);
            m_s.iMode = SETUP_MODE_CHILD;
            if (m_s.pChild != nullptr) {
                m_s.pChild->Open();
            }
        }
    }
    if (m_s.iState == SETUP_STATE_DECIDED && m_Cursor.IsStateEnd()) {
        m_Cursor.ClearState();
    }
    if (CModelInst* pInst = m_Layout.GetCast().GetModelInst(0, -1)) {
        for (s32 i = 0; i < SETUP_COMMANDS; ++i) {
            if (m_s.aiCurNode[i] >= 0) {
                if (const Matrix44* pNode = pInst->GetWorldMatrix(m_s.aiCurNode[i])) {
                    m_s.amCur[i] = *pNode;
                }
            }
        }
        m_Cursor.Calc();
        Vector4 pos;
        // Only the joint's position is used, so the cursor keeps its own size and angle whatever
        // the joint's rotation or scale.
        Mat44GetTranslation(&pos, m_s.amCur[m_s.iCursor]);
        Matrix44 place;
        Mat44Identity(&place);
        Mat44SetTranslation(&place, pos);
        m_Cursor.SetWorldMatrix(place);
    }
    m_Layout.Calc();
}

// Replays the entrance of row 0 and goes back through the opening state, which leads to selecting
// again. iCursor is kept, so the command just left is highlighted. Row 1 needs no clip, because
// only a cancel plays its exit.
void CSetupMenuTop::BackFromChild()
{
    m_s.iMode = SETUP_MODE_LIST;
    PlayRowClip(0, 0, false, 7.0f);
    // The child cleared the help bar's state when it finished: the lines
    // alone would stay undrawn.
    SetHelp(false);
    GetHelpWinUi().Open();
    if (GetMenuCharSel().IsAssetLoaded()) {
        GetMenuCharSel().PlayAppear(0);
    }
    OpenMenuUi(&m_Cursor);
    m_s.iState = SETUP_STATE_OPENING;
    m_s.iSubState = SETUP_SUB_COMMAND;
    m_s.pChild = nullptr;
}

// Runs one frame. The children open pages on the same tutorial launcher, so its idle test freezes
// the active child as well as the list, and the update at the end is what lets the page finish and
// free them.
void CSetupMenuTop::Update()
{
    if (m_s.bOpen == 0) {
        return;
    }
    CTutorialLauncher& tutorial = GetTutorialLauncher();
    if (tutorial.IsIdle()) {
        CMenuCharSel& sel = GetMenuCharSel();
        if (m_s.iState == SETUP_STATE_SELECTING) {
            if (m_s.iSubState == SETUP_SUB_COMMAND) {
                // The active flag is set before sel.Update, so a change of step already applies to
                // the character selection in this frame.
                sel.SetActive(0);
            } else {
                sel.SetActive(1);
                sel.TakeMouseDecide();
            }
        }
        sel.Update();
        const u32 uTrigger = GetPadTrigger();
        const bool bSelecting = m_s.iMode == SETUP_MODE_LIST && m_s.iState == SETUP_STATE_SELECTING;
        // By itself only once per opening (see the command list).
        const bool bFirstTime =
            m_s.bInStage == 0 && !IsTutorialSeen(SETUP_TUTORIAL_PAGE) && m_s.bTutorialTried == 0;
        if (bSelecting && m_s.bInStage == 0 && (bFirstTime || (uTrigger & kSetupMenuTopTutorialKey) != 0)) {
            m_s.bTutorialTried = bFirstTime ? 1 : m_s.bTutorialTried;
            tutorial.Open(SETUP_TUTORIAL_PAGE);
        } else {
            if (bSelecting) {
                bool bDecide = (uTrigger & PAD_DECIDE) != 0;
                const bool bCancel = (uTrigger & PAD_CANCEL) != 0;
                if (m_s.iSubState == SETUP_SUB_COMMAND) {
                    // A click on a command's rectangle decides it.
                    const s32 iClick =
                        GetMouseRectTable().HitClick(SETUP_RECT_SECTION, kCommandRects, SETUP_COMMANDS, nullptr);
                    if (iClick >= 0 && iClick < SETUP_COMMANDS) {
                        m_s.iCursor = iClick;
                        bDecide = true;
                    }
                    UpdateCommand(bDecide, bCancel);
                } else {
                    UpdateChara(bDecide, bCancel);
                }
            }
            // Not an else of the block above: the clips must keep advancing during the entrance
            // and exit, when no input is taken.
            if (m_s.iMode == SETUP_MODE_LIST) {
                StepClips();
            } else {
                if (m_s.pChild != nullptr) {
                    m_s.pChild->Update();
                }
                // A command without a child returns to the list here instead of leaving the menu
                // stuck in child mode.
                if (m_s.pChild == nullptr || m_s.pChild->IsFinished() == 1) {
                    BackFromChild();
                }
            }
        }
    }
    if (m_s.bTutorial != 0) {
        tutorial.Update();
    }
}

void CSetupMenuTop::Animate(f32 fDt)
{
    if (m_s.bOpen == 0) {
        return;
    }
    if (m_s.iMode == SETUP_MODE_LIST) {
        m_Layout.UpdateAll(fDt);
        m_Cursor.Update(fDt);
    } else if (m_s.pChild != nullptr) {
        m_s.pChild->Animate(fDt);
    }
    GetMenuCharSel().Animate(fDt);
}

// Draws back to front: the background, then the list or the child, then the line row and the
// title, which stay visible over a child, and the tutorial on top of everything. In a stage there
// is no background.
void CSetupMenuTop::Draw()
{
    if (m_s.bOpen == 0) {
        return;
    }
    if (m_s.bInStage == 0) {
        Set2DRenderState(0);
        m_Bg.DrawRect(0);
    }
    if (m_s.iMode == SETUP_MODE_LIST) {
        CMenuCharSel& sel = GetMenuCharSel();
        if (m_s.bInStage == 0 && sel.IsAssetLoaded()) {
            sel.Draw();
        }
        m_Layout.DrawRow(0);
        m_Cursor.DrawScreen();
        GetHelpWinUi().DrawScreen();
    } else if (m_s.pChild != nullptr) {
        m_s.pChild->Draw();
    }
    m_Layout.DrawRow(1);
    GetMenuTitleUi().Draw(m_Layout.GetViewMatrix(), m_Layout.GetProjMatrix());
    if (m_s.bTutorial != 0) {
        GetTutorialLauncher().Draw();
    }
}

void CSetupMenuTop::Release()
{
    m_Bg.Release();
    m_Layout.Release();
    GetSetupUiAsset().Release();
    for (s32 i = 0; i < SETUP_COMMANDS; ++i) {
        if (CMenuChildBase* pChild = GetSetupMenuChild(i)) {
            pChild->Release();
        }
    }
    m_Cursor.Release();
    ClearState();
}

CSetupMenuTop& GetSetupMenuTop()
{
    static CSetupMenuTop s_top;
    return s_top;
}

// A second top with its own state and layout, but with the same children and setup pack as
// GetSetupMenuTop. Calling Init or Release on one therefore resets or frees what the other uses,
// so their lifetimes should not overlap.
CSetupMenuTop& GetTowerSetupMenuTop()
{
    static CSetupMenuTop s_top;
    return s_top;
}
