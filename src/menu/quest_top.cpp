// The quest board and the party selection (see quest_top.h).
#include "menu/quest_top.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "data/config_data.h"
#include "data/game_data.h"
#include "data/game_state.h"
#include "data/game_text.h"
#include "data/quest_table.h"
#include "data/ui_assets.h"
#include "graphics/font.h"
#include "graphics/kmd/ckmd.h"
#include "graphics/kmd/ckmd_toon.h"
#include "graphics/kmd/ckmo.h"
#include "graphics/kmd/cmatanim.h"
#include "graphics/kmd/cmodelinst.h"
#include "graphics/render_state.h"
#include "graphics/text_draw.h"
#include "menu/char_sel.h"
#include "sound/bgm.h"
#include "sound/sys_voice.h"
#include "system/ctask.h"
#include "system/pad_input.h"
#include "ui/ccommonui.h"
#include "ui/mouse_rect.h"
#include "ui/tutorial.h"

namespace {

// Decide, cancel and tutorial are tested against the trigger word, up and down against the repeat
// word, so these bits must fit both GetPadTrigger and GetPadRepeat.
constexpr u32 kQuestTopUp = 0x4;
constexpr u32 kQuestTopDown = 0x10;
constexpr u32 kTutorial = 0x1;
constexpr u32 kQuestTopDecide = 0x400;
constexpr u32 kQuestTopCancel = 0x200;

// Clips (motion n and material animation n of the bundle) of the rows.
struct RowClips {
    // Each number is used twice by PlayClip, once as a motion and once as a material animation, so
    // the two tables of the bundle must stay in step.
    s32 iIn;
    s32 iLoop;
    s32 iOutDecided;
    s32 iOutLeft;
};
// Indexed by row. Rows 0 and 2 leave with the same clip whether the player decided or backed out
// (3 and 11); row 1 has one for each case, 6 decided and 7 left.
constexpr RowClips kRowClips[QUEST_ROW_COUNT] = {{0, 1, 3, 3}, {4, 5, 6, 7}, {12, 10, 11, 11}};
// Takes the place of the detail row's iLoop in PlayLoop while the cursor is on an irregular quest;
// the row's in and out clips stay the same for both kinds.
constexpr s32 kDetailIrregularLoop = 2;

// Texture sets of the bundle.
constexpr s32 kDetailSet = 0;
// Swapped in as a whole for kDetailSet. The start plate and list plates work differently: they
// keep one set each and pick entry 0 or 1 inside it.
constexpr s32 kDetailIrregularSet = 5;
constexpr s32 kStartPlateSet = 6;
constexpr s32 kListPlateSet = 7;

// The position in this array is the visible row, so a hit on index 2 with iTop at 3 means quest 5
// of the list.
constexpr const char* kQuestTopListRects[QUEST_LIST_ROWS] = {"qutitle_01", "qutitle_02", "qutitle_03",
                                                     "qutitle_04", "qutitle_05", "qutitle_06"};

// Text layout of the board.
constexpr u32 kListTextFlags = 0x80000008u;
// Measured at scale 1. A title 400 wide is drawn at 320 / 400 = 0.8 of its node's x scale, and a
// shorter one is left alone.
constexpr f32 kListTextWidth = 320.0f;
// Added once per DrawTexts call, not scaled by time: a full fade in takes about ten draws, and a
// fade out at kAlphaFall about seven.
constexpr f32 kAlphaRise = 0.1f;
constexpr f32 kAlphaFall = 0.15f;
constexpr f32 kQuestTopTextDepth = 0.0f;
constexpr f32 kTextSpacing = -64.0f;
constexpr f32 kHeadingLineSpacing = -2.0f;
constexpr u32 kHeadingFlags = 0x80000000u;
constexpr u32 kClientFlags = 0x80000009u;
constexpr u32 kQuestTopDetailFlags = 0x8000000au;
constexpr u32 kQuestTopNameFlags = 0x80000008u;
// These limits go through FitScale like kListTextWidth; detail texts drawn with a width of 0 are
// not fitted at all.
constexpr f32 kNoteWidth = 170.0f;
constexpr f32 kObjectiveWidth = 360.0f;
constexpr f32 kNameWidth = 275.0f;
const Vector4 kClientColour(0.82f, 0.66f, 1.0f, 1.0f);
const Vector4 kClientIrregularColour(1.0f, 0.47f, 0.63f, 1.0f);
// The detail window's points.
enum : s32 {
    // The values are the numbers in the node names: Bind stores node "font_03" at index 3, which
    // is the note. Reward names use FONT_NAME0 and the indices after it, so nothing may be added
    // behind it without moving them.
    FONT_HEADING = 0,
    FONT_CLIENT = 1,
    FONT_NUMBER = 2,
    FONT_NOTE = 3,
    FONT_PARTY = 4,
    FONT_OBJECTIVE = 5,
    FONT_NAME0 = 6,
};
// Number texts are short; the formats cut anything longer, never overrun.
constexpr s32 kNumberTextBytes = 64;

// The party selection's own layout.
constexpr s32 kPartyRows = 4;
constexpr s32 kPartyModelA = 3;
constexpr s32 kPartyModelB = 4;
// Open picks this clip or kPartyInTwo for row 0, depending on whether the quest takes two
// characters.
constexpr s32 kPartyInOne = 14;
constexpr s32 kPartyInTwo = 15;
constexpr s32 kPartyLoop = 19;
constexpr s32 kPartyMatAnim = 14;
constexpr f32 kPartyMatSpeed = 0.5f;

// Never null, because SetQuestTopTextDrawer puts DrawString in for a null argument; the drawing
// code calls through it without a test.
QuestTopTextDrawer s_questTopPfnDrawText = &DrawString;

// Starts a row's motion and material animation together. When the bundle lacks one of them, the
// old one is stopped instead, so a row never mixes a new clip with the remains of the last. A row
// without a model is left untouched.
void PlayRowClip(CGame3DUi_Cat& layout, s32 iRow, s32 iMotion, s32 iMatAnim, bool bLoop, f32 fMatSpeed = 1.0f)
{
    CCast& cast = layout.GetCast();
    if (cast.GetModelInst(iRow, -1) == nullptr) {
        return;
    }
    if (CKmo* pMotion = AsMotion(GetQuestUiMotion(iMotion))) {
        layout.SetMotion(iRow, pMotion, bLoop, 0.0f, -1.0f, 1.0f);
    } else {
        layout.ClearRowMotions(iRow);
    }
    if (const void* pAnim = GetQuestUiData(iMatAnim)) {
        layout.SetMatAnim(iRow, static_cast<const MatAnimRecord*>(pAnim), 0.0f, -1.0f, fMatSpeed);
    } else {
        cast.StopMatAnim(iRow);
    }
}

// The format must take exactly one int: "j_q_cur_%02d" with 4 looks up "j_q_cur_04". Without a
// model the result is -1, the same value the callers keep for a node that is not there.
s32 FindNumbered(CModelInst* pInst, const char* pszFormat, s32 i)
{
    if (pInst == nullptr) {
        return -1;
    }
    char szName[32];
    std::snprintf(szName, sizeof(szName), pszFormat, static_cast<int>(i));
    return pInst->FindNode(szName);
}

// The node's world matrix, or null for a missing row or node.
const Matrix44* NodeWorld(CModelInst* pInst, s32 iNode)
{
    return pInst != nullptr && iNode >= 0 ? pInst->GetWorldMatrix(iNode) : nullptr;
}

// When the node is missing, the part keeps the matrix it already has, which in Place is the one
// its own Calc has just built.
void QuestTopPlaceAt(CModelInst* pInst, s32 iNode, CMenuBaseUi* pPart)
{
    if (const Matrix44* pNode = NodeWorld(pInst, iNode)) {
        pPart->SetWorldMatrix(*pNode);
    }
}

// Only ever narrows. With a limit of 170, a text 200 wide gives 0.85 and one 100 wide gives 1. An
// empty text of width 0 also takes the 1.0 branch, so there is no division by zero.
f32 FitScale(const char* pszText, f32 fMaxWidth)
{
    const f32 fWidth = MeasureStringWidth(pszText, 1.0f);
    return fWidth > fMaxWidth ? fMaxWidth / fWidth : 1.0f;
}

// The upper line's key can have more than one wording, chosen by its occurrence number; the lower
// line uses the first. Clearing the window first drops whatever lines it held before.
void OpenHelpLines(const char* pszUpper, s32 iUpperOccurrence, const char* pszLower)
{
    CHelpWinUi& help = GetHelpWinUi();
    help.ClearState();
    help.Open(GetHelpText(pszUpper, iUpperOccurrence), GetHelpText(pszLower, 0), QUEST_HELP_WIDTH_1,
              QUEST_HELP_WIDTH_2);
}

}  // namespace

// Null is allowed and puts DrawString back. The setting holds for the list texts and the detail
// texts alike.
void SetQuestTopTextDrawer(QuestTopTextDrawer pfnDraw)
{
    s_questTopPfnDrawText = pfnDraw != nullptr ? pfnDraw : &DrawString;
}

// ---- the party selection

void CQuestSetCharTop::Init()
{
    m_iResult = QUEST_PARTY_RUNNING;
    m_bTwoChara = 0;
    m_bForced = 0;
    // -1 marks a joint that has not been looked up, since 0 could be a real node index.
    std::fill(std::begin(m_aiJoint), std::end(m_aiJoint), -1);
    m_Layout.Reset();
}

void CQuestSetCharTop::Release()
{
    m_Layout.Release();
    m_iResult = QUEST_PARTY_RUNNING;
    std::fill(std::begin(m_aiJoint), std::end(m_aiJoint), -1);
}

void CQuestSetCharTop::Bind()
{
    m_Layout.CreateModelRows(kPartyRows);
    for (s32 r = 0; r < kPartyRows; ++r) {
        // Rows 0 and 2 get model 3, rows 1 and 3 model 4; each model shares its number with its
        // texture set.
        const s32 iModel = (r % 2) == 0 ? kPartyModelA : kPartyModelB;
        m_Layout.SetModel(AsModel(GetQuestUiModel(iModel)), AsTexture(GetQuestUiTexture(iModel)), r);
    }
}

// The board must have opened the character selection and called SetTwoChara and SetForced before
// this, because both flags are read here: one decides whether the selection may be left, the other
// how it appears and which clip row 0 plays.
s32 CQuestSetCharTop::Open()
{
    CMenuCharSel& sel = GetMenuCharSel();
    sel.SetNoLeave(m_bForced);
    sel.PlayAppear(m_bTwoChara);
    OpenHelpLines("QUEST_TEXT_U3", GetCheatSwitch(0) != 0 ? 1 : 0, "QUEST_TEXT_D3");
    // The screen's own frame: opened, advanced and calculated, never drawn.
    const s32 iIn = m_bTwoChara != 0 ? kPartyInTwo : kPartyInOne;
    // Row 0 gets a motion alone. PlayRowClip would also start or stop a material animation, and
    // would clear the row's motion if this one were missing.
    if (CKmo* pMotion = AsMotion(GetQuestUiMotion(iIn)); pMotion != nullptr && m_Layout.GetCast().GetModelInst(0, -1)) {
        m_Layout.SetMotion(0, pMotion, false, 0.0f, -1.0f, 1.0f);
    }
    PlayRowClip(m_Layout, 1, kPartyLoop, kPartyMatAnim, true, kPartyMatSpeed);
    CCast& cast = m_Layout.GetCast();
    m_aiJoint[0] = cast.FindNodeIndex(0, "j_1P_1st");
    m_aiJoint[1] = cast.FindNodeIndex(0, "j_2P_1st");
    m_aiJoint[2] = cast.FindNodeIndex(2, "j_2P_2nd");
    // Update acts only while the result is QUEST_PARTY_RUNNING, so a result left from the last
    // visit would make it ignore the new choice.
    m_iResult = QUEST_PARTY_RUNNING;
    return 0;
}

// Polls the character selection and turns its answer into a party and a result for the board. Both
// branches ask for QUEST_PARTY_RUNNING and then leave that state, so the party is written and the
// help window changed once per opening, even if the selection keeps reporting the same answer.
void CQuestSetCharTop::Update()
{
    CMenuCharSel& sel = GetMenuCharSel();
    const s32 iResult = sel.GetResult();
    if (iResult == CHARSEL_RESULT_DECIDE && m_iResult == QUEST_PARTY_RUNNING) {
        m_iResult = QUEST_PARTY_SET;
        GetHelpWinUi().ClearState();
        const s32 iFirst = sel.GetFirstChara();
        const s32 iSecond = sel.GetSecondChara();
        // The form is reduced to 0 or 1: any form other than 0 is stored as 1.
        SetPartyMember(0, iFirst, sel.GetCharaForm(iFirst) != 0 ? 1 : 0);
        // -1 means no second character was picked. Slot 1 is then not written and keeps its old
        // member, so it is the party count of 1 that takes it out of play.
        if (iSecond != -1) {
            SetPartyMember(1, iSecond, sel.GetCharaForm(iSecond) != 0 ? 1 : 0);
            SetPartyCount(2);
        } else {
            SetPartyCount(1);
        }
    } else if (iResult == CHARSEL_RESULT_CANCEL && m_iResult == QUEST_PARTY_RUNNING) {
        // Puts the board's own help lines back, since Open had replaced them with those of the
        // party selection.
        OpenHelpLines("QUEST_TEXT_U1", 0, "QUEST_TEXT_D1");
        m_iResult = QUEST_PARTY_LEFT;
    }
    m_Layout.Calc();
}

void CQuestSetCharTop::Animate(f32 fDt) { m_Layout.UpdateAll(fDt); }

// Draws the character selection and none of this class's own rows, which are only animated and
// calculated.
void CQuestSetCharTop::Draw() { GetMenuCharSel().Draw(); }

CQuestSetCharTop& GetQuestSetCharTop()
{
    static CQuestSetCharTop s_top;
    return s_top;
}

// ---- the board

namespace {

// The board's child table: one entry.
CMenuChildBase* ChildAt(s32 iIndex)
{
    // Other indices give null, and each user of m_pActive tests for it before calling through it.
    return iIndex == 0 ? static_cast<CMenuChildBase*>(&GetQuestSetCharTop()) : nullptr;
}

}  // namespace

// Here iRow counts the board's model rows (detail, list, start). An index outside them reads as a
// row with no phase rather than reaching past the array.
s32 CQuestInfoTop::GetRowPhase(s32 iRow) const
{
    return iRow >= 0 && iRow < QUEST_ROW_COUNT ? m_s.aiRowPhase[iRow] : QUEST_ROWPHASE_NONE;
}

bool CQuestInfoTop::IsRowShown(s32 iRow) const
{
    return iRow >= 0 && iRow < QUEST_ROW_COUNT && m_s.abRowShown[iRow] != 0;
}

bool CQuestInfoTop::GetRowNew(s32 iRow) const
{
    return iRow >= 0 && iRow < QUEST_LIST_ROWS && m_s.abNew[iRow] != 0;
}

f32 CQuestInfoTop::GetRowSlide(s32 iRow) const
{
    return iRow >= 0 && iRow < QUEST_LIST_ROWS ? m_s.afSlide[iRow] : 0.0f;
}

s32 CQuestInfoTop::GetPlateEntry(s32 iRow) const
{
    return iRow >= 0 && iRow < QUEST_LIST_ROWS ? m_s.aiPlateEntry[iRow] : -1;
}

s32 CQuestInfoTop::GetRowClip(s32 iRow) const
{
    return iRow >= 0 && iRow < QUEST_ROW_COUNT ? m_s.aiRowClip[iRow] : -1;
}

// True once nothing on the list is still moving into place: the board is open in list mode, the
// texts are fully faded in, no row plays its in clip and each slide has arrived. The text alpha
// rises in DrawTexts, so this cannot become true without the board being drawn.
bool CQuestInfoTop::IsListSettled() const
{
    if (m_s.bOpen == 0 || m_s.iMode != QUEST_MODE_LIST || m_s.iListPhase != QUEST_LIST_READY ||
        m_s.fListAlpha < 1.0f) {
        return false;
    }
    for (s32 r = 0; r < QUEST_ROW_COUNT; ++r) {
        if (m_s.aiRowPhase[r] == QUEST_ROWPHASE_OPENING) {
            return false;
        }
    }
    for (s32 r = 0; r < QUEST_LIST_ROWS && m_s.iTop + r < m_s.iCount; ++r) {
        const f32 fTarget = r == m_s.iCursor - m_s.iTop ? QUEST_ROW_SLIDE : 0.0f;
        // An exact comparison of floats works here because Animate clamps each slide with min or
        // max, which lands on the target value itself.
        if (m_s.afSlide[r] != fTarget) {
            return false;
        }
    }
    return true;
}

// A negative id counts as a regular quest and is not passed on to IsIrregularQuest, so callers can
// hand over the cursor's quest without checking it.
bool CQuestInfoTop::IsQuestIrregular(s32 iQuest) const { return iQuest >= 0 && IsIrregularQuest(iQuest); }

void CQuestInfoTop::ClearState()
{
    // The fresh State comes first and the -1 fills after it; the other way round it would wipe
    // them. They are needed because 0 could be a valid node, clip or texture entry.
    m_s = State{};
    m_s.iStartNode = -1;
    m_s.iUpNode = -1;
    m_s.iDownNode = -1;
    m_s.iScrollNode = -1;
    std::fill(std::begin(m_s.aiDetailFont), std::end(m_s.aiDetailFont), -1);
    std::fill(std::begin(m_s.aiListFont), std::end(m_s.aiListFont), -1);
    std::fill(std::begin(m_s.aiRowNode), std::end(m_s.aiRowNode), -1);
    std::fill(std::begin(m_s.aiCurNode), std::end(m_s.aiCurNode), -1);
    std::fill(std::begin(m_s.aiNewNode), std::end(m_s.aiNewNode), -1);
    std::fill(std::begin(m_s.aiRowClip), std::end(m_s.aiRowClip), -1);
    std::fill(std::begin(m_s.aiPlateEntry), std::end(m_s.aiPlateEntry), -1);
    m_s.iStartEntry = -1;
    m_s.iDetailSet = -1;
    // Gives the start row a usable matrix until Place has found the node it hangs from.
    Mat44Identity(&m_s.mStart);
    // Kept outside State, so the assignment above does not reset it.
    m_pActive = nullptr;
}

void CQuestInfoTop::Init()
{
    ClearState();
    m_Layout.Reset();
    m_Cursor.Reset();
    m_Up.Reset();
    m_Down.Reset();
    for (CNewIconUi& icon : m_aNew) {
        icon.Reset();
    }
    m_Slide.Reset();
    // The party selection is initialised, loaded, bound and released along with the board, so the
    // owner has to drive only the board.
    GetQuestSetCharTop().Init();
}

void CQuestInfoTop::Load()
{
    // Only asks for the bundle. Bind must wait until the loader has finished, because it takes
    // models, textures and node indices from it.
    RequestQuestUiAsset(GetLoaderTask());
    GetQuestSetCharTop().Load();
}

// Builds the rows and parts and looks up each node by name once; Place and Animate then use the
// stored indices every frame. It also hides all list plates, so it has to run before SetList.
void CQuestInfoTop::Bind()
{
    BindQuestUiAsset();
    m_Layout.CreateModelRows(QUEST_ROW_COUNT);
    for (s32 r = 0; r < QUEST_ROW_COUNT; ++r) {
        m_Layout.SetModel(AsModel(GetQuestUiModel(r)), AsTexture(GetQuestUiTexture(r)), r);
    }
    const CatAssetInfo* pCommon = GetCommonUiPack();
    // The cursor, arrows, NEW icons and slider come from the common pack, not from the quest
    // bundle. If that pack is not loaded they stay unbuilt while the rows are still set up.
    if (pCommon != nullptr && CatIsLoaded(pCommon)) {
        m_Cursor.Build(pCommon, "CUR_WIDTH");
        m_Up.Build(pCommon, "CUR_LENGTH");
        m_Down.Build(pCommon, "CUR_LENGTH");
        for (CNewIconUi& icon : m_aNew) {
            icon.Build(pCommon, "NEW");
        }
        m_Slide.Build(pCommon, "SCROLL");
    }
    CCast& cast = m_Layout.GetCast();
    CModelInst* pDetail = cast.GetModelInst(QUEST_ROW_DETAIL, -1);
    CModelInst* pList = cast.GetModelInst(QUEST_ROW_LIST, -1);
    for (s32 i = 0; i < QUEST_DETAIL_FONTS; ++i) {
        m_s.aiDetailFont[i] = FindNumbered(pDetail, "font_%02d", i);
    }
    m_s.iStartNode = pDetail != nullptr ? pDetail->FindNode("j_start") : -1;
    for (s32 r = 0; r < QUEST_LIST_ROWS; ++r) {
        m_s.aiListFont[r] = FindNumbered(pList, "font_%02d", r);
        m_s.aiRowNode[r] = FindNumbered(pList, "j_q_%02d", r);
        m_s.aiCurNode[r] = FindNumbered(pList, "j_q_cur_%02d", r);
        m_s.aiNewNode[r] = FindNumbered(pList, "j_q_new_%02d", r);
    }
    m_s.iUpNode = pList != nullptr ? pList->FindNode("j_cur_up") : -1;
    m_s.iDownNode = pList != nullptr ? pList->FindNode("j_cur_down") : -1;
    m_s.iScrollNode = pList != nullptr ? pList->FindNode("j_scroll") : -1;
    // The list's plates: groups 0..6 select their own mask entries, all
    // hidden until a list is set; further groups of the model never draw.
    const CKmd* pModel = pList != nullptr ? pList->GetModel() : nullptr;
    if (pModel != nullptr) {
        // At least QUEST_LIST_PLATES entries, so the loop below stays inside the vector even for a
        // model with fewer groups.
        const s32 nGroups = std::max(pModel->GetGroupCount(), QUEST_LIST_PLATES);
        // For a model of 10 groups and 7 plates the table becomes 0 to 6 followed by three times
        // 0xFF, the value that keeps a group out of the mask.
        std::vector<u8> order(size_t(nGroups), u8(0xFF));
        for (s32 g = 0; g < QUEST_LIST_PLATES; ++g) {
            order[size_t(g)] = u8(g);
        }
        const u8 mask[QUEST_LIST_PLATES] = {};
        cast.SetGroupBuffers(QUEST_ROW_LIST, nGroups, QUEST_LIST_PLATES, nullptr, nullptr);
        cast.SetGroupTables(QUEST_ROW_LIST, order.data(), mask, nGroups, QUEST_LIST_PLATES);
    }
    GetQuestSetCharTop().Bind();
}

// Copies the quests, so the caller's array need not outlive the call, and shows one plate per
// quest. Call it before Open, which takes the slider's range and the first quest's look from this
// list. The cursor and scroll position are not touched here; Open resets them.
void CQuestInfoTop::SetList(s32 /*iDungeon*/, const s32* piQuests, s32 iCount)
{
    CCast& cast = m_Layout.GetCast();
    // All plates are hidden first, or a list shorter than the last one would leave plates without
    // a quest.
    for (s32 g = 0; g < QUEST_LIST_PLATES; ++g) {
        cast.SetGroupVisible(QUEST_ROW_LIST, g, QUEST_LIST_PLATES, false);
    }
    // A null list or a negative count gives an empty list, and a long one is cut at
    // QUEST_LIST_CAPACITY so that the copy stays inside aiList.
    const s32 n = piQuests != nullptr ? std::clamp(iCount, 0, QUEST_LIST_CAPACITY) : 0;
    std::copy(piQuests, piQuests + n, m_s.aiList);
    m_s.iCount = n;
    // Four quests show plates 0 to 3; a longer list stops at the last plate, since scrolling
    // changes what the plates carry and not how many there are.
    for (s32 i = 0; i < n && i < QUEST_LIST_PLATES; ++i) {
        cast.SetGroupVisible(QUEST_ROW_LIST, i, QUEST_LIST_PLATES, true);
    }
}

// Depends on the quest under the cursor, so it must run again after each move. The chosen set is
// recorded even when the model or texture is missing.
void CQuestInfoTop::ApplyDetailLook()
{
    const bool bIrregular = IsQuestIrregular(GetCursorQuest());
    m_s.iDetailSet = bIrregular ? kDetailIrregularSet : kDetailSet;
    if (CModelInst* pInst = m_Layout.GetCast().GetModelInst(QUEST_ROW_DETAIL, -1)) {
        if (CTexture* pSet = AsTexture(GetQuestUiTexture(m_s.iDetailSet))) {
            pInst->SetTexture(pSet);
        }
    }
}

void CQuestInfoTop::ApplyStartLook()
{
    m_s.iStartEntry = IsQuestIrregular(GetCursorQuest()) ? 1 : 0;
    if (CModelInst* pInst = m_Layout.GetCast().GetModelInst(QUEST_ROW_START, -1)) {
        // Only this one material changes; entry 1 of the start plate set is the irregular look and
        // entry 0 the regular one.
        pInst->SetMaterialTexture("KLD7_start_00", 0, AsTexture(GetQuestUiTexture(kStartPlateSet)), m_s.iStartEntry);
    }
}

void CQuestInfoTop::ApplyPlateLooks()
{
    CModelInst* pInst = m_Layout.GetCast().GetModelInst(QUEST_ROW_LIST, -1);
    for (s32 r = 0; r < QUEST_LIST_ROWS; ++r) {
        const s32 i = m_s.iTop + r;
        if (i >= m_s.iCount) {
            // A line past the end of the list records no entry, and its material is left as it is.
            m_s.aiPlateEntry[r] = -1;
            continue;
        }
        m_s.aiPlateEntry[r] = IsQuestIrregular(m_s.aiList[i]) ? 1 : 0;
        if (pInst != nullptr) {
            char szMaterial[32];
            std::snprintf(szMaterial, sizeof(szMaterial), "KLD7_q_win_%02d", static_cast<int>(r));
            pInst->SetMaterialTexture(szMaterial, 0, AsTexture(GetQuestUiTexture(kListPlateSet)), m_s.aiPlateEntry[r]);
        }
    }
}

void CQuestInfoTop::RefreshNew()
{
    for (s32 r = 0; r < QUEST_LIST_ROWS; ++r) {
        const s32 i = m_s.iTop + r;
        // The mark means "not cleared yet", so looking at a quest does not remove it. Lines past
        // the end of the list get 0.
        m_s.abNew[r] = i < m_s.iCount && !IsQuestCleared(m_s.aiList[i]) ? 1 : 0;
    }
}

void CQuestInfoTop::ShowArrows()
{
    if (m_s.iTop > 0) {
        OpenMenuUi(&m_Up);
    } else {
        CloseMenuUi(&m_Up);
    }
    // With eight quests and six lines the last scroll position is 2: the down arrow appears at
    // iTop 0 and 1 and vanishes at 2.
    if (m_s.iCount > QUEST_LIST_ROWS && m_s.iTop < m_s.iCount - QUEST_LIST_ROWS) {
        m_Down.PlayAppear();
    } else {
        m_Down.PlayVanish();
    }
}

void CQuestInfoTop::PlayClip(s32 iRow, s32 iClip, bool bLoop)
{
    // Recorded before the model is looked at, so GetRowClip reports the clip even for a row that
    // has none.
    m_s.aiRowClip[iRow] = iClip;
    PlayRowClip(m_Layout, iRow, iClip, iClip, bLoop);
}

// Starts a row's in clip; UpdateList moves the row on to its loop when the clip ends. The detail
// row also carries the phase of the whole list, and the list row brings up the parts that sit on
// it.
void CQuestInfoTop::PlayIn(s32 iRow)
{
    PlayClip(iRow, kRowClips[iRow].iIn, false);
    m_s.aiRowPhase[iRow] = QUEST_ROWPHASE_OPENING;
    if (iRow == QUEST_ROW_DETAIL) {
        m_s.iListPhase = QUEST_LIST_OPENING;
    } else if (iRow == QUEST_ROW_LIST) {
        OpenMenuUi(&m_Cursor);
        // The arrows are only opened here, never closed, because PlayOut has already sent them
        // away when the list left.
        if (m_s.iTop > 0) {
            OpenMenuUi(&m_Up);
        }
        if (m_s.iCount > QUEST_LIST_ROWS && m_s.iTop < m_s.iCount - QUEST_LIST_ROWS) {
            m_Down.PlayAppear();
        }
        // All icons open, whatever abNew says. Draw leaves out those of cleared quests, so
        // scrolling only has to refresh the flags.
        for (CNewIconUi& icon : m_aNew) {
            OpenMenuUi(&icon);
        }
        m_Slide.Open();
    }
}

// Used both when an in clip has ended and directly by OnCursorMoved, where the new quest may need
// the other loop of the detail row.
void CQuestInfoTop::PlayLoop(s32 iRow)
{
    s32 iClip = kRowClips[iRow].iLoop;
    if (iRow == QUEST_ROW_DETAIL && IsQuestIrregular(GetCursorQuest())) {
        iClip = kDetailIrregularLoop;
    }
    PlayClip(iRow, iClip, true);
    m_s.aiRowPhase[iRow] = QUEST_ROWPHASE_LOOPING;
    if (iRow == QUEST_ROW_DETAIL) {
        // Input and the detail texts wait for this phase, so they start when the detail row's in
        // clip has ended, whatever the list and start rows are doing.
        m_s.iListPhase = QUEST_LIST_READY;
    }
}

// Leaving QUEST_LIST_READY here, through the detail row, is what stops further input: UpdateList
// calls HandleInput in that phase only, so a second press cannot restart the out clips.
void CQuestInfoTop::PlayOut(s32 iRow, bool bDecided)
{
    PlayClip(iRow, bDecided ? kRowClips[iRow].iOutDecided : kRowClips[iRow].iOutLeft, false);
    m_s.aiRowPhase[iRow] = bDecided ? QUEST_ROWPHASE_OUT_DECIDED : QUEST_ROWPHASE_OUT_LEFT;
    if (iRow == QUEST_ROW_DETAIL) {
        m_s.iListPhase = bDecided ? QUEST_LIST_DECIDED : QUEST_LIST_LEFT;
    } else if (iRow == QUEST_ROW_LIST) {
        CloseMenuUi(&m_Cursor);
        CloseMenuUi(&m_Up);
        m_Down.PlayVanish();
        for (CNewIconUi& icon : m_aNew) {
            CloseMenuUi(&icon);
        }
        m_Slide.Close();
    }
}

bool CQuestInfoTop::IsRowClipEnd(s32 iRow)
{
    CCast& cast = m_Layout.GetCast();
    // A row without its model has no clip to wait for.
    if (cast.GetModelInst(iRow, -1) == nullptr) {
        // Counting it as ended lets the phases go on; otherwise a missing model would keep the
        // board from ever closing or reaching the party selection.
        return true;
    }
    // Both must be done, so the longer of the two sets the length of the phase.
    return cast.IsMotionEnd(iRow) && cast.IsMatAnimEnd(iRow);
}

void CQuestInfoTop::OpenHelp(bool bForced)
{
    if (bForced) {
        // The same lines as the party selection shows (its first line has a
        // second wording while cheat switch 0 is on).
        OpenHelpLines("QUEST_TEXT_U3", GetCheatSwitch(0) != 0 ? 1 : 0, "QUEST_TEXT_D3");
    } else {
        OpenHelpLines("QUEST_TEXT_U1", 0, "QUEST_TEXT_D1");
    }
}

// Hands over from the list to the party selection. The character selection is opened first because
// the child's Open works on it, and SetTwoChara comes before that Open because it picks the clip
// and the appearance from the flag.
void CQuestInfoTop::StartChild()
{
    m_pActive = ChildAt(m_s.iChild);
    m_s.iMode = QUEST_MODE_CHILD;
    GetMenuCharSel().Open(CHARSEL_MODE_QUEST, -1);
    GetQuestSetCharTop().SetTwoChara(IsQuestNumberTwo(GetCursorQuest()));
    if (m_pActive != nullptr) {
        m_pActive->Open();
    }
    m_s.iListPhase = QUEST_LIST_IDLE;
}

// Needs Bind and SetList to have run. With bForced the list is passed over: the party selection
// opens at once for the first quest, and UpdateChild will not let the player back out to the list.
void CQuestInfoTop::Open(bool bForced)
{
    m_s.iDecided = 0;
    m_s.bTutorialTried = 0;
    m_s.iCursor = 0;
    m_s.iTop = 0;
    m_Slide.SetPos(0);
    m_Slide.SetRange(m_s.iCount, QUEST_LIST_ROWS);
    RefreshNew();
    m_s.bOpen = 1;
    ApplyDetailLook();
    ApplyStartLook();
    ApplyPlateLooks();
    // The rows start even for a forced opening, but Draw and Update then go to the child, so they
    // are neither drawn nor moved on.
    PlayIn(QUEST_ROW_DETAIL);
    PlayIn(QUEST_ROW_LIST);
    if (!bForced) {
        PlayMenuVoice();
    }
    m_s.bForced = bForced ? 1 : 0;
    GetQuestSetCharTop().SetForced(bForced);
    CMenuCharSel& sel = GetMenuCharSel();
    sel.SetNoLeave(m_s.bForced);
    sel.Open(CHARSEL_MODE_QUEST, -1);
    // The same steps as StartChild, without opening the character selection a second time. Outside
    // this case the mode is not set here: it relies on UpdateChild having returned it to
    // QUEST_MODE_LIST before the board closed.
    if (bForced) {
        m_s.iChild = 0;
        m_pActive = ChildAt(m_s.iChild);
        m_s.iMode = QUEST_MODE_CHILD;
        GetQuestSetCharTop().SetTwoChara(IsQuestNumberTwo(GetCursorQuest()));
        if (m_pActive != nullptr) {
            m_pActive->Open();
        }
        // Undoes the QUEST_LIST_OPENING that PlayIn set through the detail row.
        m_s.iListPhase = QUEST_LIST_IDLE;
    }
    OpenHelp(bForced);
    PlayIn(QUEST_ROW_START);
}

// Brings everything that depends on the cursor or scroll position up to date. iTop is settled
// before the arrows, NEW flags, slider and plates, since all of them read it.
void CQuestInfoTop::OnCursorMoved()
{
    ApplyStartLook();
    // Scrolls just far enough to keep the cursor visible. With six lines, moving from quest 5 to 6
    // sets iTop to 1; wrapping from 0 to quest 9 sets it to 4, and wrapping back to 0 returns it
    // to 0.
    if (m_s.iCursor < m_s.iTop) {
        m_s.iTop = m_s.iCursor;
    } else if (m_s.iCursor - m_s.iTop >= QUEST_LIST_ROWS) {
        m_s.iTop = m_s.iCursor - (QUEST_LIST_ROWS - 1);
    }
    ShowArrows();
    RefreshNew();
    m_Slide.SetPos(m_s.iTop);
    PlaySeCursor(nullptr, 0);
    ApplyDetailLook();
    // Goes straight to the loop without the in clip; the phase stays QUEST_LIST_READY, so the next
    // input is taken without a wait.
    PlayLoop(QUEST_ROW_DETAIL);
    ApplyPlateLooks();
}

// Handles at most one action per call, in the order tutorial, decide, cancel, movement, because
// each of the first three returns.
void CQuestInfoTop::HandleInput()
{
    const s32 iQuest = GetCursorQuest();
    const u32 uTrigger = GetPadTrigger();
    CTutorialLauncher& tutorial = GetTutorialLauncher();
    // The list waits while a tutorial page loads or shows.
    if (!tutorial.IsIdle()) {
        return;
    }
    // By itself only once per opening: a page that cannot be loaded is never
    // marked seen and would otherwise come back every frame.
    const bool bFirstTime = !IsTutorialSeen(QUEST_TUTORIAL_PAGE) && m_s.bTutorialTried == 0;
    if (IsQuestIrregular(iQuest) && (bFirstTime || (uTrigger & kTutorial) != 0)) {
        // Only the automatic opening uses up the one try; opening the page with the button leaves
        // the mark as it was.
        m_s.bTutorialTried = bFirstTime ? 1 : m_s.bTutorialTried;
        tutorial.Open(QUEST_TUTORIAL_PAGE);
        return;
    }
    if ((uTrigger & kQuestTopDecide) != 0) {
        // Stores the quest now, while the party selection follows only after the out clips, when
        // UpdateList calls StartChild.
        SetCurQuest(iQuest);
        PlayOut(QUEST_ROW_DETAIL, true);
        PlayOut(QUEST_ROW_LIST, true);
        PlayOut(QUEST_ROW_START, true);
        PlaySeDecide(nullptr, 0);
        PlayMenuVoice();
        return;
    }
    if ((uTrigger & kQuestTopCancel) != 0) {
        PlayOut(QUEST_ROW_DETAIL, false);
        PlayOut(QUEST_ROW_LIST, false);
        PlayOut(QUEST_ROW_START, false);
        PlaySeCancel(nullptr, 0);
        return;
    }
    // In an empty list the wrap to the last entry would set the cursor to -1.
    if (m_s.iCount <= 0) {
        return;
    }
    s32 iCursor = m_s.iCursor;
    MouseRectHit hits[QUEST_LIST_ROWS] = {};
    const s32 iHover = GetMouseRectTable().HitHover(QUEST_RECT_SECTION, kQuestTopListRects, QUEST_LIST_ROWS, hits);
    const u32 uRepeat = GetPadRepeat();
    // The pointer comes before the pad: while it rests on a line, up and down do nothing. A line
    // without a quest leaves the cursor where it is.
    if (iHover >= 0 && iHover < QUEST_LIST_ROWS) {
        if (m_s.iTop + iHover < m_s.iCount) {
            iCursor = m_s.iTop + iHover;
        }
    } else if ((uRepeat & kQuestTopUp) != 0) {
        // Wraps at both ends: with eight quests, up from 0 goes to 7 and down from 7 goes to 0.
        iCursor = iCursor > 0 ? iCursor - 1 : m_s.iCount - 1;
    } else if ((uRepeat & kQuestTopDown) != 0) {
        iCursor = iCursor + 1 < m_s.iCount ? iCursor + 1 : 0;
    }
    // Without this test a resting pointer would replay the sound and restart the detail loop on
    // every update.
    if (iCursor != m_s.iCursor) {
        m_s.iCursor = iCursor;
        OnCursorMoved();
    }
}

// Takes input, then moves each row whose clip has ended to its next phase. An in clip is followed
// by the loop; after an out clip the start row opens the party selection if the player decided,
// and the detail row closes the board if the player backed out.
void CQuestInfoTop::UpdateList()
{
    if (m_s.iListPhase == QUEST_LIST_READY) {
        HandleInput();
    }
    for (s32 r = 0; r < QUEST_ROW_COUNT; ++r) {
        if (m_s.aiRowPhase[r] == QUEST_ROWPHASE_NONE || m_s.aiRowPhase[r] == QUEST_ROWPHASE_LOOPING ||
            !IsRowClipEnd(r)) {
            continue;
        }
        switch (m_s.aiRowPhase[r]) {
        case QUEST_ROWPHASE_OPENING:
            PlayLoop(r);
            break;
        case QUEST_ROWPHASE_OUT_DECIDED:
            if (r == QUEST_ROW_START) {
                StartChild();
            }
            m_s.aiRowPhase[r] = QUEST_ROWPHASE_NONE;
            // Draw skips the row until Animate has set this flag again, so a row that comes back
            // is not shown in its old pose.
            m_s.abRowShown[r] = 0;
            break;
        case QUEST_ROWPHASE_OUT_LEFT:
            if (r == QUEST_ROW_DETAIL) {
                // The board closes with the detail row's clip, not the last of the three; from the
                // next call on, Update, Animate and Draw return at once.
                m_s.bOpen = 0;
                m_s.iListPhase = QUEST_LIST_IDLE;
            }
            m_s.aiRowPhase[r] = QUEST_ROWPHASE_NONE;
            break;
        default:
            break;
        }
    }
    Place();
}

// Stores where the texts and the start row go, then puts the parts on the list's nodes. It reads
// the world matrices that Animate builds with UpdateMatrices, and DrawTexts later uses the stored
// positions instead of the models.
void CQuestInfoTop::Place()
{
    CCast& cast = m_Layout.GetCast();
    CModelInst* pDetail = cast.GetModelInst(QUEST_ROW_DETAIL, -1);
    CModelInst* pList = cast.GetModelInst(QUEST_ROW_LIST, -1);
    for (s32 i = 0; i < QUEST_DETAIL_FONTS; ++i) {
        const Matrix44* pNode = NodeWorld(pDetail, m_s.aiDetailFont[i]);
        // A missing node clears the flag, and the text for that point is left out rather than
        // drawn at a stale position.
        m_s.abDetailFound[i] = pNode != nullptr ? 1 : 0;
        if (pNode != nullptr) {
            Mat44GetTranslation(&m_s.avDetailPos[i], *pNode);
            Mat44GetScale(&m_s.avDetailScale[i], *pNode);
        }
    }
    for (s32 r = 0; r < QUEST_LIST_ROWS; ++r) {
        const Matrix44* pNode = NodeWorld(pList, m_s.aiListFont[r]);
        m_s.abListFound[r] = pNode != nullptr ? 1 : 0;
        if (pNode != nullptr) {
            Mat44GetTranslation(&m_s.avListPos[r], *pNode);
            Mat44GetScale(&m_s.avListScale[r], *pNode);
        }
    }
    if (const Matrix44* pStart = NodeWorld(pDetail, m_s.iStartNode)) {
        m_s.mStart = *pStart;
    }
    // The parts' Calc builds their world matrices from their own position,
    // rotation and scale: it runs before they are placed at the list's
    // nodes, or the placement would be lost and the cursor, the arrows and
    // the NEW icons would all stand at the layout's origin.
    m_Cursor.Calc();
    m_Up.Calc();
    m_Down.Calc();
    for (CNewIconUi& icon : m_aNew) {
        icon.Calc();
    }
    m_Slide.Calc();
    const s32 iRow = m_s.iCursor - m_s.iTop;
    if (iRow >= 0 && iRow < QUEST_LIST_ROWS) {
        QuestTopPlaceAt(pList, m_s.aiCurNode[iRow], &m_Cursor);
    }
    QuestTopPlaceAt(pList, m_s.iUpNode, &m_Up);
    QuestTopPlaceAt(pList, m_s.iDownNode, &m_Down);
    QuestTopPlaceAt(pList, m_s.iScrollNode, &m_Slide);
    for (s32 r = 0; r < QUEST_LIST_ROWS; ++r) {
        QuestTopPlaceAt(pList, m_s.aiNewNode[r], &m_aNew[r]);
    }
    m_Layout.Calc();
}

void CQuestInfoTop::UpdateChild()
{
    if (m_pActive == nullptr) {
        return;
    }
    m_pActive->Update();
    const s32 iFinished = m_pActive->IsFinished();
    // Backing out leads to the list again, with the cursor and scroll position kept. A forced
    // selection has no list to return to, so this result is ignored there.
    if (iFinished == QUEST_PARTY_LEFT && m_s.bForced == 0) {
        m_s.iMode = QUEST_MODE_LIST;
        PlayIn(QUEST_ROW_DETAIL);
        PlayIn(QUEST_ROW_LIST);
        m_s.iDecided = 0;
        OpenHelp(false);
        PlayIn(QUEST_ROW_START);
    } else if (iFinished == QUEST_PARTY_SET) {
        m_s.iMode = QUEST_MODE_LIST;
        m_s.bOpen = 0;
        // Set together with bOpen at 0, this tells a decided quest from a board that was backed
        // out of, where it keeps the 0 that Open gave it.
        m_s.iDecided = 1;
        GetHelpWinUi().ClearState();
    }
}

void CQuestInfoTop::Update()
{
    if (m_s.bOpen == 0) {
        return;
    }
    // Runs in list mode too, and before the child, so that CQuestSetCharTop::Update reads this
    // frame's result.
    GetMenuCharSel().Update();
    if (m_s.iMode == QUEST_MODE_LIST) {
        UpdateList();
    } else {
        UpdateChild();
    }
}

// The order matters: the motions set the pose, the slides are added to it, and UpdateMatrices then
// builds the world matrices from both. While the party selection is up, only the child is animated
// and the board's rows stand still.
void CQuestInfoTop::Animate(f32 fDt)
{
    if (m_s.bOpen == 0) {
        return;
    }
    // The world map draws the board on its own thread: the rows' motions,
    // slides and shown flags change only while that pass is held off.
    CSharedDrawLock lock;
    if (m_s.iMode == QUEST_MODE_CHILD) {
        if (m_pActive != nullptr) {
            m_pActive->Animate(fDt);
        }
        return;
    }
    m_Cursor.Update(fDt);
    m_Up.Update(fDt);
    m_Down.Update(fDt);
    for (CNewIconUi& icon : m_aNew) {
        icon.Update(fDt);
    }
    m_Slide.Update(fDt);
    CCast& cast = m_Layout.GetCast();
    for (s32 r = 0; r < QUEST_ROW_COUNT; ++r) {
        if (CModelInst* pInst = cast.GetModelInst(r, -1)) {
            pInst->UpdateMotion(fDt);
            pInst->UpdateMatAnim(fDt);
        }
    }
    CModelInst* pList = cast.GetModelInst(QUEST_ROW_LIST, -1);
    if (m_s.iListPhase == QUEST_LIST_READY) {
        for (s32 r = 0; r < QUEST_LIST_ROWS && m_s.iTop + r < m_s.iCount; ++r) {
            const f32 fTarget = r == m_s.iCursor - m_s.iTop ? QUEST_ROW_SLIDE : 0.0f;
            const f32 fStep = QUEST_SLIDE_SPEED * fDt;
            f32& fSlide = m_s.afSlide[r];
            // Moves towards the target without overshooting: with a step of 3, a slide of 5 on its
            // way to 0 becomes 2 and then 0.
            fSlide = fSlide < fTarget ? std::min(fSlide + fStep, fTarget) : std::max(fSlide - fStep, fTarget);
            const Matrix44* pLocal =
                pList != nullptr && m_s.aiRowNode[r] >= 0 && fSlide > 0.0f ? pList->GetLocalMatrix(m_s.aiRowNode[r])
                                                                           : nullptr;
            if (pLocal != nullptr) {
                Matrix44 m = *pLocal;
                // Adds the whole slide, not this frame's step, so it counts on UpdateMotion having
                // just set the line's local matrix; added to last frame's result it would pile up.
                m.row[3].x += fSlide;
                pList->SetLocalMatrix(m_s.aiRowNode[r], m);
            }
        }
    }
    for (s32 r = 0; r < QUEST_ROW_COUNT; ++r) {
        if (CModelInst* pInst = cast.GetModelInst(r, -1)) {
            pInst->UpdateMatrices(nullptr);
        }
        // Set only after the matrices are built, so the row is first drawn in a pose that belongs
        // to its current clip.
        if (m_s.aiRowPhase[r] != QUEST_ROWPHASE_NONE) {
            m_s.abRowShown[r] = 1;
        }
    }
}

// Draws the visible titles, then steps their shared alpha for the next draw. The detail texts have
// no fade: they appear and vanish with QUEST_LIST_READY.
void CQuestInfoTop::DrawTexts()
{
    SetFont(0);
    Vector4 vScreen;
    for (s32 r = 0; r < QUEST_LIST_ROWS && m_s.iTop + r < m_s.iCount; ++r) {
        const char* pszName = GetQuestTitle(m_s.aiList[m_s.iTop + r]);
        if (m_s.abListFound[r] == 0 || pszName == nullptr) {
            continue;
        }
        const Vector4& p = m_s.avListPos[r];
        // The nodes lie in the layout's 3D space while the text drawer takes screen coordinates.
        m_Layout.ProjectToScreen(Vector4(p.x, p.y, p.z, 1.0f), &vScreen);
        s_questTopPfnDrawText(pszName, vScreen.x, vScreen.y, 1.0f, 1.0f, 1.0f, m_s.fListAlpha,
                      m_s.avListScale[r].x * FitScale(pszName, kListTextWidth), m_s.avListScale[r].y,
                      s32(kListTextFlags), kQuestTopTextDepth, kTextSpacing, kTextSpacing);
    }
    if (m_s.iListPhase == QUEST_LIST_OPENING || m_s.iListPhase == QUEST_LIST_READY) {
        m_s.fListAlpha = std::min(m_s.fListAlpha + kAlphaRise, 1.0f);
    } else {
        m_s.fListAlpha = std::max(m_s.fListAlpha - kAlphaFall, 0.0f);
    }
    if (m_s.iListPhase == QUEST_LIST_READY) {
        DrawDetail();
    }
}

void CQuestInfoTop::DrawDetail()
{
    const s32 iQuest = GetCursorQuest();
    if (iQuest < 0) {
        return;
    }
    const bool bIrregular = IsQuestIrregular(iQuest);
    Vector4 vScreen;
    // One text at a point of the detail window; fFit scales x on top of the point's scale.
    auto draw = [&](s32 iFont, const char* pszText, const Vector4& colour, u32 uFlags, f32 fFitWidth,
                    f32 fLineSpacing) {
        if (pszText == nullptr || m_s.abDetailFound[iFont] == 0) {
            return;
        }
        const Vector4& p = m_s.avDetailPos[iFont];
        const Vector4& s = m_s.avDetailScale[iFont];
        // A width of 0 means the text is drawn at the point's own scale, however long it is.
        const f32 fFit = fFitWidth > 0.0f ? FitScale(pszText, fFitWidth) : 1.0f;
        m_Layout.ProjectToScreen(Vector4(p.x, p.y, p.z, 1.0f), &vScreen);
        s_questTopPfnDrawText(pszText, vScreen.x, vScreen.y, colour.x, colour.y, colour.z, colour.w, s.x * fFit, s.y,
                      s32(uFlags), kQuestTopTextDepth, kTextSpacing, fLineSpacing);
    };
    const Vector4 white(1.0f, 1.0f, 1.0f, 1.0f);
    draw(FONT_HEADING, GetQuestDescription(iQuest), white, kHeadingFlags, 0.0f, kHeadingLineSpacing);
    draw(FONT_CLIENT, GetQuestClient(iQuest), bIrregular ? kClientIrregularColour : kClientColour, kClientFlags, 0.0f,
         kTextSpacing);
    // Used for two texts in turn, so the first must be drawn before the second is written into it.
    char szNumber[kNumberTextBytes];
    std::snprintf(szNumber, sizeof(szNumber), "%d", static_cast<int>(GetQuestValue(iQuest)));
    draw(FONT_NUMBER, szNumber, white, kQuestTopDetailFlags, 0.0f, kTextSpacing);
    draw(FONT_NOTE, GetQuestArea(iQuest), white, kQuestTopDetailFlags, kNoteWidth, kTextSpacing);
    const char* pszUnit = GetHelpText("QUEST_TEXT_NUM", 0);
    // A missing unit becomes an empty string, since passing null for %s is undefined. With a unit
    // the text is the number and the unit without a space.
    std::snprintf(szNumber, sizeof(szNumber), "%d%s", static_cast<int>(GetQuestNumber(iQuest)),
                  pszUnit != nullptr ? pszUnit : "");
    draw(FONT_PARTY, szNumber, white, kQuestTopDetailFlags, 0.0f, kTextSpacing);
    const bool bHidden = bIrregular && !IsQuestCleared(iQuest) && !IsIrregularAdvSeen(iQuest);
    draw(FONT_OBJECTIVE, bHidden ? GetHelpText("IRREGULAR_QUEST", 0) : GetQuestObjective(iQuest), white,
         kQuestTopDetailFlags, kObjectiveWidth, kTextSpacing);
    // Rewards beyond the name points of the window are not shown; a count of 0 draws none.
    const s32 nNames = std::min(QUEST_DETAIL_NAMES, GetQuestRewardCount(iQuest));
    for (s32 i = 0; i < nNames; ++i) {
        draw(FONT_NAME0 + i, GetNameTextByKey(GetQuestRewardKey(iQuest, i), 0), white, kQuestTopNameFlags, kNameWidth,
             kTextSpacing);
    }
}

void CQuestInfoTop::Draw()
{
    if (m_s.bOpen == 0) {
        return;
    }
    // Depth writes are off for the whole board, so what is drawn later lies over what came before;
    // both ways out below must turn them on again.
    SetZWrite(0);
    if (m_s.iMode == QUEST_MODE_CHILD) {
        if (m_pActive != nullptr) {
            m_pActive->Draw();
        }
        SetZWrite(1);
        return;
    }
    CCast& cast = m_Layout.GetCast();
    for (s32 r = 0; r < QUEST_ROW_COUNT; ++r) {
        if (m_s.aiRowPhase[r] == QUEST_ROWPHASE_NONE || m_s.abRowShown[r] == 0) {
            continue;
        }
        if (r == QUEST_ROW_START) {
            // The start row hangs from the detail window's "j_start" node and moves with it; the
            // other rows use the layout's own world matrix.
            m_Layout.DrawModelRow(r, m_s.mStart);
        } else {
            m_Layout.DrawModelRow(r, cast.GetWorldMatrixRef());
        }
    }
    const Matrix44& view = m_Layout.GetViewMatrix();
    const Matrix44& proj = m_Layout.GetProjMatrix();
    m_Cursor.Draw(view, proj);
    m_Up.Draw(view, proj);
    m_Down.Draw(view, proj);
    // The slider is opened and animated for any list, but drawn only when there is something to
    // scroll.
    if (m_s.iCount > QUEST_LIST_ROWS) {
        m_Slide.Draw(view, proj);
    }
    DrawTexts();
    // The NEW icons come after the titles so that they lie on top of them.
    for (s32 r = 0; r < QUEST_LIST_ROWS && m_s.iTop + r < m_s.iCount; ++r) {
        if (m_s.abNew[r] != 0) {
            m_aNew[r].Draw(view, proj);
        }
    }
    SetZWrite(1);
}

void CQuestInfoTop::Release()
{
    // The layout and the parts let go of the bundle's models before its pool goes.
    m_Layout.Release();
    m_Cursor.Release();
    m_Up.Release();
    m_Down.Release();
    for (CNewIconUi& icon : m_aNew) {
        icon.Release();
    }
    m_Slide.Release();
    GetQuestSetCharTop().Release();
    ReleaseQuestUiAsset();
    // Comes last, as it also drops the node indices, which mean nothing once the models are gone.
    // A new Bind and SetList are needed before the next Open.
    ClearState();
}

CQuestInfoTop& GetQuestInfoTop()
{
    static CQuestInfoTop s_top;
    return s_top;
}
