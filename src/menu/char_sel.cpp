// The character-select panel (see char_sel.h): state, input, rows and drawing.
#include "menu/char_sel.h"

#include <cstring>

#include "data/config_data.h"
#include "data/game_data.h"
#include "data/game_state.h"
#include "data/item_tables.h"
#include "data/quest_table.h"
#include "data/scenario_tables.h"
#include "data/ui_assets.h"
#include "graphics/ctexture.h"
#include "graphics/kmd/ckmd_toon.h"
#include "graphics/kmd/ckmo.h"
#include "graphics/kmd/cmatanim.h"
#include "graphics/kmd/cmodelinst.h"
#include "sound/bgm.h"
#include "sound/sys_voice.h"
#include "system/achievement.h"
#include "system/ctask.h"
#include "system/mouse_input.h"
#include "system/pad_input.h"
#include "ui/ccommonui.h"
#include "ui/cmenubaseui.h"
#include "ui/mouse_rect.h"
#include "ui/msgbox.h"
#include "ui/tutorial.h"

namespace {

constexpr u32 PAD_TUTORIAL = 0x1;
constexpr u32 PAD_FORM = 0x800;
constexpr s32 TUTORIAL_PAGE_CHARSEL = 4;
// Entries of the icon texture set used as cursor colours, after the entries 0 to 19 that
// SetSlotIcon uses for the characters in both forms.
constexpr s32 CURSOR_FIRST_PICK = 21;
constexpr s32 CURSOR_SECOND_PICK = 22;
constexpr s32 CURSOR_SETUP = 23;
constexpr s32 BUTTON_TOWER_TEXTURE = 2;
constexpr s32 REFUSED_EVENT_VOICE = 6;
constexpr f32 PORTRAIT_MATANIM_SPEED = 0.3f;

// Texture sets 8..12 of the pack, as indexes of m_apTexSet.
constexpr s32 TEX_ICON = 0;      // icons and the cursor colours
constexpr s32 TEX_PORTRAIT = 1;  // portraits
constexpr s32 TEX_NAME = 2;      // name plates
constexpr s32 TEX_BUTTON = 3;    // the tower's start button
constexpr s32 TEX_LEVEL = 4;     // level digits
// Open puts texture set 8 + k into m_apTexSet[k], so the TEX_ indexes above must keep the order of
// the pack: TEX_LEVEL, 4, is set 12.
constexpr s32 FIRST_OVERRIDE_SET = 8;

// Names of the animation sets. PlayRow combines one with an entry number: SET_JOIN moves the
// board, SET_JB the two join rows, SET_CUR the cursor, SET_BUTTON the start button, SET_HISI the
// slot icons, SET_BA the portraits and SET_N the markers.
const char* const SET_JOIN = "CHARSEL_UI_JOIN";
const char* const SET_JB = "CHARSEL_UI_JB";
const char* const SET_CUR = "CHARSEL_UI_CUR";
const char* const SET_BUTTON = "CHARSEL_UI_BUTTON";
const char* const SET_HISI = "CHARSEL_UI_HISI";
const char* const SET_BA = "CHARSEL_UI_BA";
const char* const SET_N = "CHARSEL_UI_N";

// Model of each row.
constexpr s32 kRowModel[CHARSEL_MODEL_ROWS] = {0, 1, 1, 2, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 6, 7, 7};

// In slot order, not character order. Open looks the names up once and keeps the node numbers.
const char* const kSlotJoint[CHARSEL_SLOTS] = {"j_cha_sl_00", "j_cha_sl_01", "j_cha_sl_02", "j_cha_sl_03",
                                               "j_cha_sl_04", "j_cha_sl_05", "j_cha_sl_06", "j_cha_sl_07",
                                               "j_cha_sl_08", "j_cha_sl_09"};
// Portrait joints: "j_1P_1st" and "j_2P_1st" in row 1, "j_2P_2nd" in row 2.
const char* const kPortraitJoint[3] = {"j_1P_1st", "j_2P_1st", "j_2P_2nd"};
// The index is the joint number Draw passes to DrawPortrait: 0 for the layout with a single
// portrait, 1 and 2 for the first and second pick otherwise.
constexpr s32 kPortraitJointRow[3] = {CHARSEL_ROW_JOIN1, CHARSEL_ROW_JOIN1, CHARSEL_ROW_JOIN2};

// The pick rectangles of section 2: slots 0..9, then the start button.
constexpr s32 RECT_START = CHARSEL_SLOTS;
// The order matters: a hit at index 0 to 9 is used directly as the slot number, and index 10 is
// RECT_START.
const char* const kRectNames[CHARSEL_SLOTS + 1] = {"cselicon_u01", "cselicon_u02", "cselicon_u03", "cselicon_u04",
                                                   "cselicon_u05", "cselicon_d01", "cselicon_d02", "cselicon_d03",
                                                   "cselicon_d04", "cselicon_d05", "begin_quest"};
// The setup menu shows the panel 100 units further left in rectangle space.
const MouseRectOffset kSetupRects[CHARSEL_SLOTS] = {
    {"cselicon_u01", -100.0f, 0.0f}, {"cselicon_u02", -100.0f, 0.0f}, {"cselicon_u03", -100.0f, 0.0f},
    {"cselicon_u04", -100.0f, 0.0f}, {"cselicon_u05", -100.0f, 0.0f}, {"cselicon_d01", -100.0f, 0.0f},
    {"cselicon_d02", -100.0f, 0.0f}, {"cselicon_d03", -100.0f, 0.0f}, {"cselicon_d04", -100.0f, 0.0f},
    {"cselicon_d05", -100.0f, 0.0f}};

// Portrait colours in 256ths by character id; index 0 also serves -1.
constexpr u8 kPortraitColour[CHARSEL_SLOTS][3] = {{206, 156, 253}, {195, 195, 195}, {190, 216, 228},
                                                  {153, 254, 173}, {206, 156, 253}, {195, 195, 195},
                                                  {160, 238, 254}, {252, 158, 213}, {247, 235, 152},
                                                  {253, 195, 162}};

// Group tables of a tinted portrait: group 0 (the picture) takes the first
// colour, every other group the second.
constexpr s32 TINT_GROUPS = 256;
// DrawPortrait passes aiSelector twice, once seen as unsigned bytes and once as signed; the values
// 0 and 1 read the same both ways.
struct TintTables {
    s8 aiSelector[TINT_GROUPS];
    u8 auMask[2] = {1, 1};
    u8 auChoice[2] = {1, 2};
    TintTables()
    {
        for (s32 g = 0; g < TINT_GROUPS; ++g) {
            aiSelector[g] = g == 0 ? 0 : 1;
        }
    }
};
const TintTables& Tint()
{
    // Built on the first call and then shared by both portraits, which only read it.
    static const TintTables s_tables;
    return s_tables;
}

// The second modulo is needed because % keeps the sign in C++: for v = -1 and n = 5 the first
// gives -1, adding 5 gives 4, and the result is 4. n must be above 0.
s32 CharSelWrap(s32 v, s32 n) { return ((v % n) + n) % n; }

// The system voices of the panel.
void PlayPickVoice(s32 iChara, bool bSecond) { PlayCharaVoiceLine4(iChara, bSecond); }
void PlayFormBackVoice(s32 iChara, bool bSecond) { PlayCharaVoiceLine1(iChara, bSecond); }
void PlayCharaSpecialVoice(s32 iChara, bool bSecond)
{
    // Stops the running system voice first, as PlayDepartLine does too, while the pick and
    // form-back voices do not.
    StopSysVoice();
    PlayCharaVoiceLine6(iChara, bSecond);
}
void PlayDepartLine(s32 iChara, bool bSecond, s32 iKind)
{
    StopSysVoice();
    PlayCharaVoiceByType(iChara, bSecond, iKind);
}

bool IsQuestEvType3()
{
    const QuestEvData* pEv = GetQuestEv(GetCurQuest());
    // A quest without event data counts as not being of this category.
    return pEv != nullptr && pEv->iCategory == 3;
}

}  // namespace

CMenuCharSel::CMenuCharSel()
{
    // Clears the state as raw bytes, so m_s has to stay plain data and zero has to be a valid
    // start value for each field added to it.
    std::memset(static_cast<void*>(&m_s), 0, sizeof(m_s));
}

// ---- Grid ----

s32 CMenuCharSel::SlotToChara(s32 iSlot)
{
    // The inverse of the table in CharaToSlot; the two must be changed together. Slot 4 shows
    // character 8, so characters 4 to 7 sit one slot further on: character 4 is in slot 5.
    static constexpr s32 kChara[CHARSEL_SLOTS] = {0, 1, 2, 3, 8, 4, 5, 6, 7, 9};
    return iSlot >= 0 && iSlot < CHARSEL_SLOTS ? kChara[iSlot] : -1;
}

s32 CMenuCharSel::CharaToSlot(s32 iChara)
{
    static constexpr s32 kSlot[CHARSEL_SLOTS] = {0, 1, 2, 3, 5, 6, 7, 8, 4, 9};
    // An id outside the table gives -1, which callers must test before using the slot as an index.
    return iChara >= 0 && iChara < CHARSEL_SLOTS ? kSlot[iChara] : -1;
}

bool CMenuCharSel::SlotToCell(s32 iSlot, s32* piRow, s32* piColumn)
{
    // A bad slot leaves both outputs untouched, so SetPickCell then keeps the cursor where it is.
    // With five columns, slot 7 is row 1, column 2.
    if (iSlot < 0 || iSlot >= CHARSEL_SLOTS) {
        return false;
    }
    *piRow = iSlot / CHARSEL_COLUMNS;
    *piColumn = iSlot % CHARSEL_COLUMNS;
    return true;
}

u8 CMenuCharSel::GetCharaForm(s32 iChara) const
{
    const s32 iSlot = CharaToSlot(iChara);
    // An id without a slot, such as the -1 of a missing second pick, reports form 1 instead of
    // indexing the array.
    return iSlot < 0 ? 1 : m_s.auForm[iSlot];
}

const Matrix44& CMenuCharSel::GetPlacedSlotMatrix(s32 iSlot) const
{
    // A slot outside the grid gets slot 0's matrix, so the returned reference is valid for every
    // argument.
    return m_s.amPlacedSlot[iSlot >= 0 && iSlot < CHARSEL_SLOTS ? iSlot : 0];
}

// ---- Rules ----

bool CMenuCharSel::IsSelectable(s32 iChara) const
{
    if (iChara < 0 || iChara >= CHARSEL_SLOTS) {
        return false;
    }
    // The threshold counts only for the tower: with 10, a character at floor 9 is refused and one
    // at floor 10 accepted. A quest requires the character to be both listed and allowed, and the
    // setup menu accepts everybody.
    switch (m_s.iMode) {
    case CHARSEL_MODE_QUEST:
        return IsQuestCharaListed(iChara, -1) && IsCharaSelectableForQuest(iChara, -1);
    case CHARSEL_MODE_TOWER:
        return GetCharaTowerFloor(iChara) >= m_s.iThreshold;
    default:
        return true;
    }
}

// Looser than IsSelectable for quests: being listed is enough, so the mouse can put the cursor on
// a character that DecidePick then refuses. In the other modes both tests agree.
bool CMenuCharSel::PassesHoverTest(s32 iChara) const
{
    if (m_s.iMode == CHARSEL_MODE_QUEST) {
        return iChara >= 0 && iChara < CHARSEL_SLOTS && IsQuestCharaListed(iChara, -1);
    }
    return IsSelectable(iChara);
}

// For these quests MoveVertical leaves the start button out of the rows it steps through,
// CancelPick shows the button disabled after taking back the second pick, and FollowCursor does
// not touch its look.
bool CMenuCharSel::IsRestrictedQuest() const
{
    return m_s.iMode == CHARSEL_MODE_QUEST &&
           (IsQuestEvType3() || IsFirstTowerStoryQuest(-1) || IsLastStoryQuest(-1));
}

// What the cursor may stop on. After the first pick its character is taken out, so that the same
// one is not offered as partner.
bool CMenuCharSel::IsCandidate(s32 iChara) const
{
    return IsSelectable(iChara) && !(m_s.iPicks >= 1 && iChara == m_s.iFirstChara);
}

bool CMenuCharSel::RowHasCandidate(s32 iRow) const
{
    for (s32 c = 0; c < CHARSEL_COLUMNS; ++c) {
        if (IsCandidate(SlotToChara(iRow * CHARSEL_COLUMNS + c))) {
            return true;
        }
    }
    return false;
}

s32 CMenuCharSel::CursorSlot() const
{
    // The button row has no slot. DecidePick relies on this -1 to tell the start button from a
    // character, and CursorChara passes it on as character -1.
    if (m_s.iCursorRow < 0 || m_s.iCursorRow >= CHARSEL_BUTTON_ROW) {
        return -1;
    }
    return m_s.iCursorRow * CHARSEL_COLUMNS + m_s.iCursorColumn;
}

s32 CMenuCharSel::CursorChara() const { return SlotToChara(CursorSlot()); }

bool CMenuCharSel::IsMadePick(s32 iSlot) const
{
    // The pick count must be tested along with the slot, because iFirstSlot and iSecondSlot
    // already follow the cursor before the pick is made.
    return (m_s.iPicks >= 1 && iSlot == m_s.iFirstSlot) || (m_s.iPicks >= 2 && iSlot == m_s.iSecondSlot);
}

// ---- Life cycle ----

void CMenuCharSel::Init()
{
    std::memset(static_cast<void*>(&m_s), 0, sizeof(m_s));
    m_ui.Reset();
    for (CTexture*& p : m_apTexSet) {
        p = nullptr;
    }
}

void CMenuCharSel::Load() { GetCharSelUiAsset().Request(GetLoaderTask()); }

bool CMenuCharSel::IsAssetLoaded() const { return GetCharSelUiAsset().IsRequested(); }

void CMenuCharSel::Bind()
{
    GetCharSelUiAsset().Bind();
    m_ui.CreateModelRows(CHARSEL_MODEL_ROWS);
    for (s32 r = 0; r < CHARSEL_MODEL_ROWS; ++r) {
        const s32 iModel = kRowModel[r];
        // Rows share models: the ten slot rows 5 to 14 all take model 4 and its texture, while
        // motions are set for each row separately.
        m_ui.SetModel(AsModel(GetCharSelUiAsset().GetModel(iModel, nullptr)),
                      AsTexture(GetCharSelUiAsset().GetTexture(iModel, nullptr)), r);
    }
}

void CMenuCharSel::Release()
{
    GetCharSelUiAsset().Release();
    m_ui.Release();
    // The pointers came from the asset released above, so they must not outlive it.
    for (CTexture*& p : m_apTexSet) {
        p = nullptr;
    }
    // Only a confirmed choice is counted, not a cancelled one. This has to happen before m_s is
    // cleared at the end, since the result and the picks are stored there.
    if (m_s.iResult == CHARSEL_RESULT_DECIDE) {
        const s32 aiPick[2] = {m_s.iFirstChara, m_s.iPicks >= 2 ? m_s.iSecondChara : -1};
        for (s32 iChara : aiPick) {
            if (iChara >= 0 && iChara < CHARSEL_SLOTS) {
                SetPickCounter(iChara, GetPickCounter(iChara) + 1);
            }
        }
        // The achievement needs a counter above 0 for each of the ten characters; the picks just
        // counted are already included, so the choice that completes the set unlocks it.
        bool bAll = true;
        for (s32 c = 0; c < CHARSEL_SLOTS; ++c) {
            bAll = bAll && GetPickCounter(c) > 0;
        }
        if (bAll && !IsAchievementUnlocked(CHARSEL_ACHIEVEMENT_ALL_USED)) {
            UnlockAchievement(CHARSEL_ACHIEVEMENT_ALL_USED);
        }
    }
    // A panel released while it holds the mouse gives the left button back.
    RestoreMouseDecide();
    // Comes last because both the counting and RestoreMouseDecide read m_s.
    std::memset(static_cast<void*>(&m_s), 0, sizeof(m_s));
}

void CMenuCharSel::Open(s32 iMode, s32 iThreshold)
{
    // Read before the fields below are reset. In quest mode UpdatePick then takes no input and
    // moves no phase until this box is closed.
    if (m_s.uNoLeave != 0) {
        const char* pszText = GetTutorialText("Chara_Sel", 0);
        MsgBoxSetText(pszText != nullptr ? pszText : "");
        MsgBoxOpen(MSGBOX_NOTICE);
    }
    // The node lookups, icons and cursor placement below depend on the mode, the threshold and the
    // cleared forms, so these fields are set first.
    m_s.iThreshold = iThreshold;
    m_s.iMode = iMode;
    m_s.uOpened = 1;
    m_s.uActive = 0;
    m_s.uActiveLast = 0;
    m_s.uTutorialTried = 0;
    m_s.uFirstPickLook = 0;
    m_s.uButtonLock = 0;
    m_s.uSingleLayout = 0;
    m_s.iCloseReason = 0;
    m_s.iResult = CHARSEL_RESULT_NONE;
    m_s.iPicks = 0;
    m_s.iPhase = 0;
    m_s.iPortrait1 = CHARSEL_PORTRAIT_OPENED;
    m_s.iPortrait2 = CHARSEL_PORTRAIT_OPENED;
    std::memset(m_s.auForm, 0, sizeof(m_s.auForm));
    std::memset(m_s.auReanimate, 0, sizeof(m_s.auReanimate));

    // Levels are stored by character id, whereas auForm is indexed by slot; SetLevelDigits
    // converts between the two. A character without a record gets level 0.
    for (s32 c = 0; c < CHARSEL_SLOTS; ++c) {
        const CharaRecord* pRecord = GetCharaData(c);
        m_s.aiLevel1[c] = pRecord != nullptr ? pRecord->aForms[0].iLevel : 0;
        m_s.aiLevel2[c] = pRecord != nullptr ? pRecord->aForms[1].iLevel : 0;
    }

    CModelInst* pBoard = RowInst(CHARSEL_ROW_BOARD);
    for (s32 s = 0; s < CHARSEL_SLOTS; ++s) {
        // A missing board or row gives node -1, so a node number from before cannot remain.
        m_s.aiSlotNode[s] = pBoard != nullptr ? pBoard->FindNode(kSlotJoint[s]) : -1;
    }
    m_s.iButtonNode = pBoard != nullptr ? pBoard->FindNode("j_start") : -1;
    for (s32 p = 0; p < 3; ++p) {
        CModelInst* pRow = RowInst(kPortraitJointRow[p]);
        m_s.aiPortraitNode[p] = pRow != nullptr ? pRow->FindNode(kPortraitJoint[p]) : -1;
    }
    for (s32 k = 0; k < 5; ++k) {
        m_apTexSet[k] = AsTexture(GetCharSelUiAsset().GetTexture(FIRST_OVERRIDE_SET + k, nullptr));
    }
    if (m_apTexSet[TEX_ICON] != nullptr) {
        // The forms were cleared above, so each slot starts with the icon of form 0.
        for (s32 s = 0; s < CHARSEL_SLOTS; ++s) {
            SetSlotIcon(s);
        }
        SetCursorColour(iMode == CHARSEL_MODE_SETUP ? CURSOR_SETUP : CURSOR_FIRST_PICK);
        if (iMode == CHARSEL_MODE_TOWER && m_apTexSet[TEX_BUTTON] != nullptr) {
            if (CModelInst* pButton = RowInst(CHARSEL_ROW_BUTTON)) {
                pButton->SetMaterialTexture("KLD7_start_00", 0, m_apTexSet[TEX_BUTTON], BUTTON_TOWER_TEXTURE);
            }
        }
    }

    m_s.iCursorColumn = 0;
    m_s.iCursorRow = 0;
    m_s.iFirstSlot = m_s.iSecondSlot = 0;
    m_s.iFirstChara = m_s.iSecondChara = 0;
    if (iMode != CHARSEL_MODE_SETUP) {
        bool bPlaced = false;
        // The cursor starts on the first selectable character, searching the upper row from the
        // left and then the lower one.
        for (s32 r = 0; r < 2 && !bPlaced; ++r) {
            for (s32 c = 0; c < CHARSEL_COLUMNS; ++c) {
                if (IsSelectable(SlotToChara(r * CHARSEL_COLUMNS + c))) {
                    m_s.iCursorRow = r;
                    m_s.iCursorColumn = c;
                    bPlaced = true;
                    break;
                }
            }
        }
        // Nobody is selectable: the cursor rests at row 1, column 0, and DecidePick refuses that
        // slot.
        if (!bPlaced) {
            m_s.iCursorRow = 1;
        }
        if (iMode == CHARSEL_MODE_QUEST) {
            s32 n = 0;
            for (s32 c = 0; c < CHARSEL_SLOTS; ++c) {
                n += IsSelectable(c) ? 1 : 0;
            }
            // Exactly one possible character switches Draw to the single portrait at joint 0,
            // since no partner can follow.
            m_s.uSingleLayout = n == 1 ? 1 : 0;
        }
    }
    // The slot of the pick in progress starts where the cursor is, so the first portrait has a
    // character before any movement.
    m_s.iFirstSlot = CursorSlot();
    m_s.iFirstChara = SlotToChara(m_s.iFirstSlot);
}

void CMenuCharSel::PlayAppear(u8 /*uFlag*/)
{
    // Entry 0 of each set is the entrance and runs once. The phase then goes from 1 to 2 when it
    // has ended, to 3 in PlayClose, and back to 0 in EndPhases, which also stores the result.
    PlayRow(CHARSEL_ROW_BUTTON, SET_BUTTON, 0, false, true);
    PlayRow(CHARSEL_ROW_CURSOR, SET_CUR, 0, false, false);
    PlayRow(CHARSEL_ROW_BOARD, SET_JOIN, 0, false, false);
    for (s32 s = 0; s < CHARSEL_SLOTS; ++s) {
        PlayRow(CHARSEL_ROW_SLOT0 + s, SET_HISI, 0, false, true);
    }
    PlayRow(CHARSEL_ROW_MARKER1, SET_N, 0, false, false);
    PlayRow(CHARSEL_ROW_MARKER2, SET_N, 0, false, false);
    m_s.iPhase = 1;
    m_s.iPortrait1 = m_s.iPortrait2 = CHARSEL_PORTRAIT_APPEARING;
    m_s.iCloseReason = 0;
    m_s.iResult = CHARSEL_RESULT_NONE;
    // The picks are reset here as well as in Open, so the entrance begins without any even when
    // the panel was not opened anew.
    m_s.iPicks = 0;
}

void CMenuCharSel::PlayIdle()
{
    PlayRow(CHARSEL_ROW_BUTTON, SET_BUTTON, 4, true, true);
    PlayRow(CHARSEL_ROW_CURSOR, SET_CUR, 1, true, false);
    PlayRow(CHARSEL_ROW_BOARD, SET_JOIN, 1, true, false);
    PlayRow(CHARSEL_ROW_MARKER1, SET_N, 1, true, false);
    PlayRow(CHARSEL_ROW_MARKER2, SET_N, 1, true, false);
    for (s32 s = 0; s < CHARSEL_SLOTS; ++s) {
        const bool bDim = m_s.iMode == CHARSEL_MODE_SETUP || !IsSelectable(SlotToChara(s));
        // In setup mode the slots begin dimmed although everybody is selectable; UpdateSetup
        // lights them when uActive becomes nonzero. Elsewhere dimmed means that DecidePick would
        // refuse the character.
        if (bDim) {
            ShowSlotDimmed(s);
        } else {
            ShowSlotAvailable(s);
        }
    }
}

void CMenuCharSel::PlayClose(u8 uFlag)
{
    // The flag only chooses between two leaving animations of the button; ClosePanel passes 1.
    PlayRow(CHARSEL_ROW_BUTTON, SET_BUTTON, uFlag != 0 ? 2 : 3, false, true);
    PlayRow(CHARSEL_ROW_CURSOR, SET_CUR, 2, false, false);
    // DrawCursor stops drawing the cursor from here on, while the other rows still play their
    // leaving animations.
    m_s.uActive = 0;
    PlayRow(CHARSEL_ROW_BOARD, SET_JOIN, 2, false, false);
    for (s32 s = 0; s < CHARSEL_SLOTS; ++s) {
        PlayRow(CHARSEL_ROW_SLOT0 + s, SET_HISI, 4, false, true);
    }
    PlayRow(CHARSEL_ROW_MARKER1, SET_N, 2, false, false);
    PlayRow(CHARSEL_ROW_MARKER2, SET_N, 2, false, false);
    m_s.iPhase = 3;
}

s32 CMenuCharSel::TakeMouseDecide()
{
    // The takeover is 0 before the first take, 1 while held and 2 after being given back.
    // ReadPickInput calls this each frame, so the old setting is saved only when the mouse is not
    // held; saving it again would store the panel's own "disabled".
    if (m_s.iMouseTakeover == 0 || m_s.iMouseTakeover == 2) {
        m_s.uSavedMouseDecide = IsMouseDecideDisabled() ? 1 : 0;
        SetMouseDecideDisabled(true);
        m_s.iMouseTakeover = 1;
    }
    return 1;
}

s32 CMenuCharSel::RestoreMouseDecide()
{
    // Acts only while the mouse is held, so ClosePanel and the later Release may both call it and
    // the setting is put back once.
    if (m_s.iMouseTakeover == 1) {
        SetMouseDecideDisabled(m_s.uSavedMouseDecide != 0);
        m_s.iMouseTakeover = 2;
    }
    return 1;
}

// ---- Frame ----

void CMenuCharSel::Update()
{
    if (m_s.uOpened == 0) {
        return;
    }
    // The joint matrices are copied before Calc, and PlaceModels uses those copies after it, so
    // both this frame's placement and Draw work from the same joint positions.
    CopyJoints();
    if (m_s.iMode == CHARSEL_MODE_SETUP) {
        UpdateSetup();
    } else {
        UpdatePick();
    }
    m_ui.Calc();
    PlaceModels();
}

void CMenuCharSel::Animate(f32 fDt)
{
    if (m_s.uOpened != 0) {
        m_ui.UpdateAll(fDt);
    }
}

void CMenuCharSel::UpdatePick()
{
    const bool bQuest = m_s.iMode == CHARSEL_MODE_QUEST;
    // Nothing is read while the notice or the tutorial page is up.
    if (bQuest && (!MsgBoxIsClosed() || !GetTutorialLauncher().IsIdle())) {
        return;
    }
    // Keys count only while the panel is idle; during the entrance and the leaving animations
    // EndPhases alone moves things on.
    if (m_s.iPhase == 2) {
        ReadPickInput();
    }
    EndPhases();
    // Tested again because the phase may just have changed: a decide can have closed the panel, or
    // EndPhases can have finished the entrance.
    if (m_s.iPhase == 2) {
        FollowUps();
    }
}

void CMenuCharSel::ReadPickInput()
{
    const bool bQuest = m_s.iMode == CHARSEL_MODE_QUEST;
    const PadSnapshot* pPad = GetPadState();
    // A local copy: the decide bit added for a mouse click below stays inside this method, unlike
    // in UpdateSetup, which writes it into the shared pad state.
    u32 uPress = pPad->uTrigger;
    const u32 uMove = pPad->uRepeatFast;

    // 1. Mouse: a click on a slot or the start rectangle decides.
    CMouseRectTable& rects = GetMouseRectTable();
    MouseRectHit aHover[CHARSEL_SLOTS + 1] = {};
    MouseRectHit aClick[CHARSEL_SLOTS + 1] = {};
    rects.HitHover(CHARSEL_RECT_SECTION, kRectNames, CHARSEL_SLOTS + 1, aHover);
    rects.HitClick(CHARSEL_RECT_SECTION, kRectNames, CHARSEL_SLOTS + 1, aClick);
    // If rectangles overlap, the lowest index wins.
    s32 iHover = -1;
    for (s32 i = 0; i <= CHARSEL_SLOTS; ++i) {
        if (aHover[i].bHit != 0) {
            iHover = i;
            break;
        }
    }
    for (s32 i = 0; i <= CHARSEL_SLOTS; ++i) {
        // A click only says "decide"; DecidePick acts on the cursor, which a hover in an earlier
        // frame has put on the rectangle. Slots react with fewer than two picks and the cursor on
        // the grid, the start rectangle from the first pick on.
        if (aClick[i].bHit != 0 &&
            (i < CHARSEL_SLOTS ? (m_s.iPicks < 2 && m_s.iCursorRow != CHARSEL_BUTTON_ROW) : m_s.iPicks >= 1)) {
            uPress |= PAD_DECIDE;
        }
    }

    // 2. Active (the tower menu takes the mouse itself).
    m_s.uActive = 1;
    if (bQuest) {
        TakeMouseDecide();
    }

    // 3. The tutorial page opens by itself the first time, or on its button.
    // By itself only once per opening: a page that cannot be loaded is never
    // marked seen and would otherwise come back every frame.
    const bool bFirstTime = !IsTutorialSeen(TUTORIAL_PAGE_CHARSEL) && m_s.uTutorialTried == 0;
    if (bQuest && (bFirstTime || (uPress & PAD_TUTORIAL) != 0)) {
        // A page opened by its button does not use up the automatic try. Either way the frame ends
        // here, and UpdatePick reads nothing more until the launcher is idle again.
        m_s.uTutorialTried = bFirstTime ? 1 : m_s.uTutorialTried;
        GetTutorialLauncher().Open(TUTORIAL_PAGE_CHARSEL);
        return;
    }

    // 4. Cancel, decide or form change, else hover and movement.
    const u32 uFormWord = m_s.iMode == CHARSEL_MODE_TOWER ? uMove : uPress;
    // A form change also needs cheat switch 0. The tower takes the key from the repeating word, so
    // holding it changes the form again and again, while a quest reacts to fresh presses only.
    const bool bForm = (uFormWord & PAD_FORM) != 0 && GetCheatSwitch(0) != 0;
    // Cancel wins over decide and form change when they arrive in the same frame.
    if ((uPress & PAD_CANCEL) != 0) {
        CancelPick();
        // CancelPick may have closed the panel, and then the cursor and the button look must stay
        // as they are.
        if (m_s.iPhase == 2) {
            FollowCursor();
        }
    } else if ((uPress & PAD_DECIDE) != 0 || bForm) {
        // The form changes before the decide below, so pressing both picks the character in the
        // new form.
        if (bForm) {
            ChangeForm();
        }
        if ((uPress & PAD_DECIDE) != 0) {
            DecidePick();
            if (m_s.iPhase == 2) {
                FollowCursor();
            }
        }
    } else {
        HoverAndMove(uMove, iHover);
    }
}

void CMenuCharSel::CancelPick()
{
    const bool bQuest = m_s.iMode == CHARSEL_MODE_QUEST;
    // Takes back one step per press: the second pick, then the first, then the panel itself.
    if (m_s.iPicks == 2) {
        m_s.iPicks = 1;
        // iSecondSlot is still the picked slot here. The FollowCursor that comes after this method
        // points it at the cursor again, so the icon must be reset first.
        ShowSlotAvailable(m_s.iSecondSlot);
        m_s.iPortrait2 = CHARSEL_PORTRAIT_EMPTY;
        PlayRow(CHARSEL_ROW_JOIN2, SET_JB, 4, false, false);
        PlayRow(CHARSEL_ROW_PORTRAIT2, SET_BA, 5, false, true);
        // With one pick left a restricted quest cannot be started, hence the disabled look.
        if (bQuest && IsRestrictedQuest()) {
            ShowButtonDisabled();
        } else {
            ShowButtonNormal();
        }
        PlayCharaSpecialVoice(m_s.iSecondChara, GetCharaForm(m_s.iSecondChara) != 0);
    } else if (m_s.iPicks == 1) {
        m_s.iPicks = 0;
        SetCursorColour(CURSOR_FIRST_PICK);
        // Cleared so that later calls of ShowButtonNormal and ShowButtonFocused use the looks from
        // before the first pick.
        m_s.uFirstPickLook = 0;
        PlayRow(CHARSEL_ROW_JOIN1, SET_JB, 4, false, false);
        PlayRow(CHARSEL_ROW_PORTRAIT1, SET_BA, 4, false, true);
        ShowSlotAvailable(m_s.iFirstSlot);
        PlayCharaSpecialVoice(m_s.iFirstChara, GetCharaForm(m_s.iFirstChara) != 0);
        m_s.iPortrait1 = CHARSEL_PORTRAIT_EMPTY;
    } else if (!bQuest) {
        PlayEventVoice(REFUSED_EVENT_VOICE);
        ClosePanel(CHARSEL_RESULT_CANCEL);
    } else if (m_s.uNoLeave == 0) {
        // With uNoLeave set, a quest panel without picks stays open and only the cancel sound
        // below is heard.
        ClosePanel(CHARSEL_RESULT_CANCEL);
    }
    if (bQuest) {
        PlaySeCancel(nullptr, 0);
    }
    // The start button needs at least one pick. When the last one is taken back while the cursor
    // is on it, the cursor returns to the slot of that pick.
    if (m_s.iPicks == 0 && m_s.iCursorRow == CHARSEL_BUTTON_ROW) {
        s32 iRow = 0;
        s32 iColumn = 0;
        if (SlotToCell(m_s.iFirstSlot, &iRow, &iColumn)) {
            m_s.iCursorRow = iRow;
            m_s.iCursorColumn = iColumn;
        }
        // Back on the grid the cursor moves freely again.
        m_s.uButtonLock = 0;
    }
}

void CMenuCharSel::ChangeForm()
{
    const s32 iSlot = CursorSlot();
    // The button row has no form to change, and once both picks are made the forms are settled.
    if (iSlot < 0 || m_s.iPicks >= 2) {
        return;
    }
    const s32 iChara = SlotToChara(iSlot);
    FlashSlotForm(iSlot);
    // FollowUps clears this mark when the flash has ended and gives the slot its steady look back.
    m_s.auReanimate[iSlot] = 1;
    if (m_s.auForm[iSlot] != 0) {
        // The form must change before SetSlotIcon, which reads it to choose the icon.
        m_s.auForm[iSlot] = 0;
        SetSlotIcon(iSlot);
        PlaySeCancel(nullptr, 0);
        PlayFormBackVoice(iChara, false);
    } else {
        m_s.auForm[iSlot] = 1;
        SetSlotIcon(iSlot);
        PlaySeDecide(nullptr, 0);
        PlaySelectVoice(iChara, true);
    }
}

void CMenuCharSel::DecidePick()
{
    const s32 iSlot = CursorSlot();
    // On the button row this is -1, which IsSelectable refuses.
    const s32 iChara = SlotToChara(iSlot);
    const auto refuse = [] {
        PlaySeCancel(nullptr, 0);
        PlayEventVoice(REFUSED_EVENT_VOICE);
    };
    // Four cases follow: first pick, leaving with one character, second pick, and confirming the
    // pair. With two picks made, decide confirms wherever the cursor stands.
    if (m_s.iPicks == 0) {
        if (iSlot >= 0 && IsSelectable(iChara)) {
            m_s.iPicks = 1;
            m_s.iFirstSlot = iSlot;
            m_s.iFirstChara = iChara;
            SetCursorColour(CURSOR_SECOND_PICK);
            FlashSlotPicked(iSlot);
            // From now on the start button uses its looks for a pick that has been made.
            m_s.uFirstPickLook = 1;
            PlayRow(CHARSEL_ROW_JOIN1, SET_JB, 1, false, false);
            SetPortrait(CHARSEL_ROW_PORTRAIT1, iSlot);
            // FollowUps waits for this state and for the end of the slot's flash before it shows
            // the steady picked look.
            m_s.iPortrait1 = CHARSEL_PORTRAIT_FLASH;
            PlaySeDecide(nullptr, 0);
            PlayPickVoice(iChara, m_s.auForm[iSlot] != 0);
        } else {
            refuse();
        }
        // The character just picked is no longer a candidate, so the cursor moves on: after
        // picking slot 0 it goes to slot 1 if that one is selectable. After a refusal it leaves a
        // character that cannot be chosen.
        Reseat();
    } else if (m_s.iPicks == 1 && iSlot < 0) {
        // Departing with one character.
        PlayRow(CHARSEL_ROW_JOIN1, SET_JB, 4, false, false);
        PlayRow(CHARSEL_ROW_PORTRAIT1, SET_BA, 4, false, true);
        // iSecondChara has followed the cursor over the grid, so it must be cleared for a start
        // with one character.
        m_s.iSecondChara = -1;
        PlaySeDecide(nullptr, 0);
        if (m_s.iMode == CHARSEL_MODE_QUEST) {
            PlayDepartVoice();
        }
        ClosePanel(CHARSEL_RESULT_DECIDE);
    } else if (m_s.iPicks == 1) {
        // The first slot is compared separately because its character still passes IsSelectable.
        if (IsSelectable(iChara) && iSlot != m_s.iFirstSlot) {
            m_s.iPicks = 2;
            m_s.iSecondSlot = iSlot;
            m_s.iSecondChara = iChara;
            FlashSlotPicked(iSlot);
            PlayRow(CHARSEL_ROW_JOIN2, SET_JB, 2, false, false);
            SetPortrait(CHARSEL_ROW_PORTRAIT2, iSlot);
            m_s.iPortrait2 = CHARSEL_PORTRAIT_FLASH;
            PlaySeDecide(nullptr, 0);
            PlayPickVoice(iChara, m_s.auForm[iSlot] != 0);
        } else {
            refuse();
        }
        // With both picks made the cursor normally keeps its place, since only the first character
        // is left out of the candidates.
        Reseat();
    } else {
        // Confirming the pair.
        PlayRow(CHARSEL_ROW_JOIN1, SET_JB, 4, false, false);
        PlayRow(CHARSEL_ROW_PORTRAIT1, SET_BA, 4, false, true);
        PlayRow(CHARSEL_ROW_JOIN2, SET_JB, 4, false, false);
        PlayRow(CHARSEL_ROW_PORTRAIT2, SET_BA, 5, false, true);
        PlaySeDecide(nullptr, 0);
        if (m_s.iMode == CHARSEL_MODE_QUEST) {
            PlayDepartVoice();
        }
        ClosePanel(CHARSEL_RESULT_DECIDE);
    }
}

void CMenuCharSel::HoverAndMove(u32 uMove, s32 iHover)
{
    // 8. Hover.
    if (iHover >= 0 && iHover < CHARSEL_SLOTS) {
        // Once the cursor is on the button row, hovering a slot no longer moves it; the pad's
        // vertical movement or a cancel brings it back to the grid.
        if (PassesHoverTest(SlotToChara(iHover)) && m_s.iPicks < 2 && m_s.iCursorRow != CHARSEL_BUTTON_ROW &&
            iHover != CursorSlot()) {
            SetPickCell(iHover);
            PlaySeCursor2(nullptr, 0);
            ShowButtonNormal();
        }
    } else if (iHover == RECT_START && m_s.iPicks >= 1 && m_s.iCursorRow != CHARSEL_BUTTON_ROW) {
        // The button can be hovered from the first pick on, for restricted quests too.
        m_s.iCursorRow = CHARSEL_BUTTON_ROW;
        m_s.iCursorColumn = 0;
        PlaySeCursor2(nullptr, 0);
        ShowButtonFocused();
    }

    // 9. Horizontal movement.
    bool bMoved = false;
    // Right wins over left when both bits are set.
    const s32 iHorizontal = (uMove & PAD_RIGHT) != 0 ? 1 : (uMove & PAD_LEFT) != 0 ? -1 : 0;
    if (iHorizontal != 0 && m_s.iPicks < 2 && m_s.iCursorRow != CHARSEL_BUTTON_ROW) {
        s32 n = 0;
        for (s32 c = 0; c < CHARSEL_COLUMNS; ++c) {
            n += IsSelectable(SlotToChara(m_s.iCursorRow * CHARSEL_COLUMNS + c)) ? 1 : 0;
        }
        // The first pick still counts here, although MoveHorizontal skips it. With it in column 0
        // and the only other character under the cursor in column 1, a step to the right tries
        // columns 2, 3, 4 and 0 and ends on column 1 again.
        if (n >= 2) {
            MoveHorizontal(iHorizontal);
            bMoved = true;
        }
    }

    // 10. Vertical movement.
    const s32 iVertical = (uMove & PAD_DOWN) != 0 ? 1 : (uMove & PAD_UP) != 0 ? -1 : 0;
    // The lock is set by Reseat when the button is the only place left, so up and down would find
    // nothing.
    if (iVertical != 0 && m_s.iPicks < 2 && m_s.uButtonLock == 0) {
        // MoveVertical stands on the left of || so that it also runs after a horizontal move; a
        // diagonal press does both.
        bMoved = MoveVertical(iVertical) || bMoved;
    }

    // 12. The pick in progress follows a move that stands.
    if (bMoved) {
        FollowCursor();
    }
}

void CMenuCharSel::MoveHorizontal(s32 iDir)
{
    PlaySeCursor2(nullptr, 0);
    s32 iColumn = CharSelWrap(m_s.iCursorColumn + iDir, CHARSEL_COLUMNS);
    // At most one lap: a row without a further candidate leaves the cursor
    // where the lap ends.
    for (s32 k = 0; k < CHARSEL_COLUMNS && !IsCandidate(SlotToChara(m_s.iCursorRow * CHARSEL_COLUMNS + iColumn));
         ++k) {
        iColumn = CharSelWrap(iColumn + iDir, CHARSEL_COLUMNS);
    }
    m_s.iCursorColumn = iColumn;
}

// Chooses the new row and leaves the column to Reseat. Returns false, with cursor and sound
// untouched, only when no pick is made and the target row has nobody selectable.
bool CMenuCharSel::MoveVertical(s32 iDir)
{
    const s32 iFrom = m_s.iCursorRow;
    s32 iRow = 0;
    if (m_s.iPicks == 0) {
        // Before the first pick only the two grid rows take part. From the button, down leads to
        // row 0 and up to row 1.
        iRow = iFrom == CHARSEL_BUTTON_ROW ? (iDir > 0 ? 0 : 1) : CharSelWrap(iFrom + iDir, 2);
        bool bAny = false;
        for (s32 c = 0; c < CHARSEL_COLUMNS; ++c) {
            bAny = bAny || IsSelectable(SlotToChara(iRow * CHARSEL_COLUMNS + c));
        }
        if (!bAny) {
            return false;
        }
    } else {
        const bool bRestricted = IsRestrictedQuest();
        if (bRestricted) {
            // A restricted quest needs a partner, so the button is not among the rows even after
            // the first pick.
            iRow = iFrom == CHARSEL_BUTTON_ROW ? (iDir > 0 ? 0 : 1) : CharSelWrap(iFrom + iDir, 2);
        } else {
            // Three rows in a ring: down goes 0, 1, button, 0.
            iRow = CharSelWrap(iFrom + iDir, 3);
            if (iRow != CHARSEL_BUTTON_ROW && !RowHasCandidate(iRow)) {
                // An empty row is passed over: from the grid to the button,
                // from the button on to the other row.
                iRow = iFrom == CHARSEL_BUTTON_ROW ? 1 - iRow : CHARSEL_BUTTON_ROW;
            }
        }
    }
    m_s.iCursorRow = iRow;
    if (iRow == CHARSEL_BUTTON_ROW) {
        m_s.iCursorColumn = 0;
    }
    PlaySeCursor2(nullptr, 0);
    // The column kept from the old row may hold no candidate, so it is corrected here.
    Reseat();
    return true;
}

// Puts the cursor on a valid place: its own cell if that is a candidate, otherwise the next one to
// the right in the row with wrap-around, otherwise the other row. If neither row has one, it goes
// to the start button and locks vertical movement there.
void CMenuCharSel::Reseat()
{
    m_s.uButtonLock = 0;
    if (m_s.iCursorRow == CHARSEL_BUTTON_ROW) {
        return;
    }
    s32 iRow = m_s.iCursorRow;
    if (!RowHasCandidate(iRow)) {
        iRow = 1 - iRow;
        if (!RowHasCandidate(iRow)) {
            m_s.iCursorRow = CHARSEL_BUTTON_ROW;
            m_s.iCursorColumn = 0;
            m_s.uButtonLock = 1;
            return;
        }
    }
    s32 iColumn = m_s.iCursorColumn;
    // The row is known to have a candidate at this point, so one lap always ends on it.
    for (s32 k = 0; k < CHARSEL_COLUMNS && !IsCandidate(SlotToChara(iRow * CHARSEL_COLUMNS + iColumn)); ++k) {
        iColumn = CharSelWrap(iColumn + 1, CHARSEL_COLUMNS);
    }
    m_s.iCursorRow = iRow;
    m_s.iCursorColumn = iColumn;
}

void CMenuCharSel::FollowCursor()
{
    const s32 iSlot = CursorSlot();
    if (iSlot >= 0) {
        // Only the pick still open follows the cursor: the first with no pick, the second with
        // one. With two picks both slots stay fixed.
        if (m_s.iPicks == 0) {
            m_s.iFirstSlot = iSlot;
            m_s.iFirstChara = SlotToChara(iSlot);
        } else if (m_s.iPicks == 1) {
            m_s.iSecondSlot = iSlot;
            m_s.iSecondChara = SlotToChara(iSlot);
        }
    }
    // For a restricted quest the button keeps the look it was given.
    if (m_s.iMode == CHARSEL_MODE_QUEST && IsRestrictedQuest()) {
        return;
    }
    if (iSlot < 0) {
        ShowButtonFocused();
    } else {
        ShowButtonNormal();
    }
}

void CMenuCharSel::SetPickCell(s32 iSlot)
{
    // Moves the cursor directly, without the search Reseat does, so callers pass only slots they
    // have accepted. In setup mode no pick is ever made, and the first slot and character are thus
    // always those under the cursor.
    SlotToCell(iSlot, &m_s.iCursorRow, &m_s.iCursorColumn);
    if (m_s.iPicks == 0) {
        m_s.iFirstSlot = iSlot;
        m_s.iFirstChara = SlotToChara(iSlot);
    } else if (m_s.iPicks == 1) {
        m_s.iSecondSlot = iSlot;
        m_s.iSecondChara = SlotToChara(iSlot);
    }
}

void CMenuCharSel::ClosePanel(s32 iReason)
{
    PlayClose(1);
    m_s.iPhase = 3;
    // Only kept aside here. EndPhases copies it into iResult after the leaving animation, so the
    // owner does not see the result while the panel is still moving.
    m_s.iCloseReason = iReason;
    RestoreMouseDecide();
}

void CMenuCharSel::PlayDepartVoice()
{
    s32 iKind = 0;
    // The irregular quest is tested before the last story quest, so it decides when both are true.
    // Kind 0 is the ordinary line.
    if (IsIrregularQuest(-1)) {
        iKind = (IsQuestCleared(-1) || IsIrregularAdvSeen(-1)) ? 1 : 2;
    } else if (IsLastStoryQuest(-1)) {
        iKind = 3;
    }
    // Only the first pick speaks, also when a pair leaves.
    PlayDepartLine(m_s.iFirstChara, GetCharaForm(m_s.iFirstChara) != 0, iKind);
}

void CMenuCharSel::EndPhases()
{
    // Both phase changes wait for the board, which starts its entrance and leaving animations
    // together with the other rows.
    if (!IsBoardAnimEnd()) {
        return;
    }
    if (m_s.iPhase == 1) {
        PlaySeWndOpen(nullptr, 0);
        PlayIdle();
        m_s.iPhase = 2;
        m_s.iPortrait1 = m_s.iPortrait2 = CHARSEL_PORTRAIT_EMPTY;
    } else if (m_s.iPhase == 3) {
        if (m_s.iMode == CHARSEL_MODE_QUEST && IsSysVoicePlaying()) {
            // The departure line is heard out unless decide cuts it short.
            if ((GetPadState()->uTrigger & PAD_DECIDE) == 0) {
                // The phase stays 3, so this test runs again each frame until the voice ends or
                // decide is pressed.
                return;
            }
            StopSysVoice();
        }
        m_s.iResult = m_s.iCloseReason;
        m_s.iPhase = 0;
    }
}

void CMenuCharSel::FollowUps()
{
    SettlePortraits();
    // The state moves from FLASH to PICKED, so the change to the steady look happens once per
    // pick.
    if (m_s.iPortrait1 == CHARSEL_PORTRAIT_FLASH && m_s.iPicks >= 1 && IsSlotAnimEnd(m_s.iFirstSlot)) {
        ShowSlotPicked(m_s.iFirstSlot);
        m_s.iPortrait1 = CHARSEL_PORTRAIT_PICKED;
    }
    if (m_s.iPortrait2 == CHARSEL_PORTRAIT_FLASH && m_s.iPicks >= 2 && IsSlotAnimEnd(m_s.iSecondSlot)) {
        ShowSlotPicked(m_s.iSecondSlot);
        // With both picks made the next decide confirms, so the button takes the focused look
        // without the cursor moving there.
        ShowButtonFocused();
        m_s.iPortrait2 = CHARSEL_PORTRAIT_PICKED;
    }
    for (s32 s = 0; s < CHARSEL_SLOTS; ++s) {
        if (m_s.auReanimate[s] != 0 && IsSlotAnimEnd(s)) {
            // ChangeForm can also flash the slot of the first pick, which must return to the
            // picked look and not to the available one.
            if (IsMadePick(s)) {
                ShowSlotPicked(s);
            } else {
                ShowSlotAvailable(s);
            }
            m_s.auReanimate[s] = 0;
        }
    }
}

void CMenuCharSel::SettlePortraits()
{
    CCast& cast = m_ui.GetCast();
    // DecidePick only starts the join row and changes the portrait's textures; the portrait's own
    // loop starts here. Waiting for the portrait row as well lets the leaving animation of a
    // cancelled pick finish first.
    if (m_s.iPicks >= 1 && IsRowAnimEnd(CHARSEL_ROW_JOIN1) && cast.IsMotionEnd(CHARSEL_ROW_PORTRAIT1) &&
        cast.IsMatAnimEnd(CHARSEL_ROW_PORTRAIT1) && RowInst(CHARSEL_ROW_PORTRAIT1) != nullptr) {
        PlayRow(CHARSEL_ROW_JOIN1, SET_JB, 3, true, false);
        PlayRow(CHARSEL_ROW_PORTRAIT1, SET_BA, 2, true, true, PORTRAIT_MATANIM_SPEED);
        SetLevelDigits(CHARSEL_ROW_PORTRAIT1, m_s.iFirstSlot);
    }
    // The same for the second pick, which has its own portrait loop, entry 3 instead of 2.
    if (m_s.iPicks >= 2 && IsRowAnimEnd(CHARSEL_ROW_JOIN2) && cast.IsMotionEnd(CHARSEL_ROW_PORTRAIT2) &&
        cast.IsMatAnimEnd(CHARSEL_ROW_PORTRAIT2) && RowInst(CHARSEL_ROW_PORTRAIT2) != nullptr) {
        PlayRow(CHARSEL_ROW_JOIN2, SET_JB, 3, true, false);
        PlayRow(CHARSEL_ROW_PORTRAIT2, SET_BA, 3, true, true, PORTRAIT_MATANIM_SPEED);
        SetLevelDigits(CHARSEL_ROW_PORTRAIT2, m_s.iSecondSlot);
    }
}

void CMenuCharSel::UpdateSetup()
{
    if (m_s.iPhase == 1) {
        // One slot is enough to test, because PlayAppear starts the same entry on all of them
        // together.
        if (IsSlotAnimEnd(0)) {
            PlaySeWndOpen(nullptr, 0);
            PlayIdle();
            m_s.iPhase = 2;
        }
        return;
    }
    if (m_s.iPhase != 2) {
        return;
    }
    // Setup mode only reads uActive here and never raises it, so the panel takes no input while it
    // is 0.
    if (m_s.uActive != 0) {
        MouseRectHit aHover[CHARSEL_SLOTS] = {};
        MouseRectHit aClick[CHARSEL_SLOTS] = {};
        CMouseRectTable& rects = GetMouseRectTable();
        rects.HitHoverOffset(CHARSEL_RECT_SECTION, kSetupRects, CHARSEL_SLOTS, aHover);
        rects.HitClickOffset(CHARSEL_RECT_SECTION, kSetupRects, CHARSEL_SLOTS, aClick);
        for (s32 s = 0; s < CHARSEL_SLOTS; ++s) {
            if (aClick[s].bHit != 0) {
                // Written into the shared pad state, so that code reading the pad later sees the
                // click as a press of decide.
                GetPadState()->uTrigger |= PAD_DECIDE;
            }
        }
        for (s32 s = 0; s < CHARSEL_SLOTS; ++s) {
            if (aHover[s].bHit != 0) {
                if (s != CursorSlot()) {
                    SetPickCell(s);
                    PlaySeCursor2(nullptr, 0);
                }
                break;
            }
        }
        const u32 uMove = GetPadState()->uRepeatFast;
        const s32 iHorizontal = (uMove & PAD_RIGHT) != 0 ? 1 : (uMove & PAD_LEFT) != 0 ? -1 : 0;
        const s32 iVertical = (uMove & PAD_DOWN) != 0 ? 1 : (uMove & PAD_UP) != 0 ? -1 : 0;
        if (iHorizontal != 0 || iVertical != 0) {
            // Both directions apply at once, and no cell is skipped because everybody is
            // selectable in this mode. From column 4 a step right leads to column 0 of the same
            // row.
            m_s.iCursorColumn = CharSelWrap(m_s.iCursorColumn + iHorizontal, CHARSEL_COLUMNS);
            m_s.iCursorRow = CharSelWrap(m_s.iCursorRow + iVertical, 2);
            PlaySeCursor2(nullptr, 0);
            // The cursor is already moved; this call brings iFirstSlot and iFirstChara into line
            // with it.
            SetPickCell(CursorSlot());
        }
    }
    // Only a change of uActive gives the slots a new look; otherwise their loops would be set
    // again each frame.
    if (m_s.uActive != m_s.uActiveLast) {
        for (s32 s = 0; s < CHARSEL_SLOTS; ++s) {
            if (m_s.uActive != 0) {
                ShowSlotAvailable(s);
            } else {
                ShowSlotDimmed(s);
            }
        }
    }
    m_s.uActiveLast = m_s.uActive;
}

// ---- Rows and looks ----

CModelInst* CMenuCharSel::RowInst(s32 iRow)
{
    if (iRow < 0 || iRow >= m_ui.GetRowCount()) {
        return nullptr;
    }
    CModelInst* pInst = m_ui.GetCast().GetModelInst(iRow, -1);
    // An unbound instance counts as missing, so the other methods need just one null test.
    return pInst != nullptr && pInst->IsBound() ? pInst : nullptr;
}

// Starts entry n of a set on a row, and with bMatAnim the material animation of the same number.
// Whatever is missing is skipped: a row without instance changes nothing, and a missing motion
// leaves the earlier one in place. fMatSpeed applies to the material animation alone.
void CMenuCharSel::PlayRow(s32 iRow, const char* pszSet, s32 n, bool bLoop, bool bMatAnim, f32 fMatSpeed)
{
    if (RowInst(iRow) == nullptr) {
        return;
    }
    if (CKmo* pMotion = AsMotion(GetCharSelUiAsset().GetMotion(n, pszSet))) {
        m_ui.SetMotion(iRow, pMotion, bLoop, 0.0f, -1.0f, 1.0f);
    }
    if (bMatAnim) {
        if (const void* pAnim = GetCharSelUiAsset().GetData(n, pszSet)) {
            m_ui.SetMatAnim(iRow, static_cast<const MatAnimRecord*>(pAnim), 0.0f, -1.0f, fMatSpeed);
        }
    }
}

bool CMenuCharSel::IsRowAnimEnd(s32 iRow)
{
    if (iRow < 0 || iRow >= m_ui.GetRowCount()) {
        // A missing row counts as finished, so nothing that waits for it can hang.
        return true;
    }
    CCast& cast = m_ui.GetCast();
    CModelInst* pInst = RowInst(iRow);
    return pInst == nullptr || (cast.IsMotionEnd(iRow) && pInst->IsMatAnimEnd());
}

// Entry 1 is the look once a first pick exists, entry 4 the one before it.
void CMenuCharSel::ShowButtonNormal() { PlayRow(CHARSEL_ROW_BUTTON, SET_BUTTON, m_s.uFirstPickLook ? 1 : 4, true, true); }

void CMenuCharSel::ShowButtonFocused()
{
    PlayRow(CHARSEL_ROW_BUTTON, SET_BUTTON, m_s.uFirstPickLook ? 5 : 6, true, true);
}

// Uses entry 4 even after the first pick, so the button looks as it did when nothing was chosen.
void CMenuCharSel::ShowButtonDisabled() { PlayRow(CHARSEL_ROW_BUTTON, SET_BUTTON, 4, true, true); }

// Entries of SET_HISI: 0 entrance, 1 available, 2 pick flash, 3 form flash, 4 leaving, 5 picked, 6
// dimmed. Only 1 and 6 loop; the flashes run once so that IsSlotAnimEnd can report their end.
void CMenuCharSel::ShowSlotAvailable(s32 iSlot) { PlayRow(CHARSEL_ROW_SLOT0 + iSlot, SET_HISI, 1, true, true); }

void CMenuCharSel::ShowSlotDimmed(s32 iSlot) { PlayRow(CHARSEL_ROW_SLOT0 + iSlot, SET_HISI, 6, true, true); }

void CMenuCharSel::ShowSlotPicked(s32 iSlot) { PlayRow(CHARSEL_ROW_SLOT0 + iSlot, SET_HISI, 5, false, true); }

void CMenuCharSel::FlashSlotPicked(s32 iSlot)
{
    PlayRow(CHARSEL_ROW_SLOT0 + iSlot, SET_HISI, 2, false, true);
    m_s.iDrawSlot = iSlot;
}

void CMenuCharSel::FlashSlotForm(s32 iSlot)
{
    PlayRow(CHARSEL_ROW_SLOT0 + iSlot, SET_HISI, 3, false, true);
    m_s.iDrawSlot = iSlot;
}

void CMenuCharSel::SetCursorColour(s32 iIndex)
{
    CModelInst* pCursor = RowInst(CHARSEL_ROW_CURSOR);
    if (pCursor == nullptr || m_apTexSet[TEX_ICON] == nullptr) {
        return;
    }
    // The cursor model has two materials, and both must take the same entry to keep one colour.
    pCursor->SetMaterialTexture("KLD7_cur00", 0, m_apTexSet[TEX_ICON], iIndex);
    pCursor->SetMaterialTexture("KLD8_cur01", 0, m_apTexSet[TEX_ICON], iIndex);
}

void CMenuCharSel::SetSlotIcon(s32 iSlot)
{
    CModelInst* pIcon = RowInst(CHARSEL_ROW_SLOT0 + iSlot);
    if (pIcon == nullptr || m_apTexSet[TEX_ICON] == nullptr) {
        return;
    }
    const s32 iChara = SlotToChara(iSlot);
    // Chosen by character id, not by slot, with the second form ten entries further: slot 4 holds
    // character 8, so it shows entry 8 or 18. The slot must be 0 to 9, since auForm is read
    // without a check.
    pIcon->SetMaterialTexture("KLD7_cha_", 0, m_apTexSet[TEX_ICON], iChara + (m_s.auForm[iSlot] != 0 ? 10 : 0));
}

void CMenuCharSel::SetPortrait(s32 iRow, s32 iSlot)
{
    CModelInst* pPortrait = RowInst(iRow);
    if (pPortrait == nullptr) {
        return;
    }
    // Portraits and name plates are ordered like the icons, the id plus 10 for the second form, so
    // one index serves both sets.
    const s32 iIndex = SlotToChara(iSlot) + (m_s.auForm[iSlot] != 0 ? 10 : 0);
    if (m_apTexSet[TEX_PORTRAIT] != nullptr) {
        pPortrait->SetMaterialTexture("KLD7_cha", 0, m_apTexSet[TEX_PORTRAIT], iIndex);
    }
    if (m_apTexSet[TEX_NAME] != nullptr) {
        pPortrait->SetMaterialTexture("KLD7_cha_name", 0, m_apTexSet[TEX_NAME], iIndex);
    }
}

void CMenuCharSel::SetLevelDigits(s32 iRow, s32 iSlot)
{
    CModelInst* pPortrait = RowInst(iRow);
    const s32 iChara = SlotToChara(iSlot);
    // A bad slot gives character -1 and ends here, before the slot is used as an index into
    // auForm.
    if (pPortrait == nullptr || m_apTexSet[TEX_LEVEL] == nullptr || iChara < 0) {
        return;
    }
    s32 iTens = 0;
    s32 iUnits = 1;
    // When IsAcce009Set is true, the digits stay 0 and 1 whatever the character's level is.
    if (!IsAcce009Set()) {
        s32 iLevel = m_s.auForm[iSlot] != 0 ? m_s.aiLevel2[iChara] : m_s.aiLevel1[iChara];
        // Two digits are shown.
        iLevel = iLevel < 0 ? 0 : iLevel > 99 ? 99 : iLevel;
        // Level 57 gives 5 and 7; level 120 was limited to 99 and gives 9 and 9.
        iTens = iLevel / 10;
        iUnits = iLevel % 10;
    }
    pPortrait->SetMaterialTexture("KLD7_lv_00", 0, m_apTexSet[TEX_LEVEL], iTens);
    pPortrait->SetMaterialTexture("KLD7_lv_01", 0, m_apTexSet[TEX_LEVEL], iUnits);
}

// ---- Placement and drawing ----

f32 CMenuCharSel::XOffset() const
{
    return m_s.iMode == CHARSEL_MODE_SETUP ? CHARSEL_SETUP_X_OFFSET : CHARSEL_X_OFFSET;
}

void CMenuCharSel::CopyJoints()
{
    CModelInst* pBoard = RowInst(CHARSEL_ROW_BOARD);
    if (pBoard != nullptr) {
        for (s32 s = 0; s < CHARSEL_SLOTS; ++s) {
            if (const Matrix44* p = pBoard->GetWorldMatrix(m_s.aiSlotNode[s])) {
                // Overwritten only when the board supplies a matrix; otherwise the last copy stays
                // and the icon keeps its place.
                m_s.amSlotJoint[s] = *p;
            }
        }
        if (const Matrix44* p = pBoard->GetWorldMatrix(m_s.iButtonNode)) {
            m_s.mButtonJoint = *p;
        }
    }
    for (s32 k = 0; k < 3; ++k) {
        CModelInst* pRow = RowInst(kPortraitJointRow[k]);
        if (const Matrix44* p = pRow != nullptr ? pRow->GetWorldMatrix(m_s.aiPortraitNode[k]) : nullptr) {
            m_s.amPortraitJoint[k] = *p;
        }
    }
}

namespace {

// The joint moved by the panel's offset; the instance's root node takes the
// same translation.
void PlaceAt(CModelInst* pInst, const Matrix44& joint, f32 fX, Matrix44* pOut)
{
    MatrixAddTranslation(pOut, joint, Vector4(fX, 0.0f, 0.0f, 0.0f));
    if (Matrix44* pRoot = pInst->GetWorldMatrix(0)) {
        // Only the translation row is copied, so the root keeps its own rotation and scale.
        pRoot->row[3] = pOut->row[3];
    }
}

}  // namespace

void CMenuCharSel::PlaceModels()
{
    const f32 fX = XOffset();
    for (s32 s = 0; s < CHARSEL_SLOTS; ++s) {
        if (CModelInst* pIcon = RowInst(CHARSEL_ROW_SLOT0 + s)) {
            // The placed matrix is kept because DrawSlots draws with it and GetPlacedSlotMatrix
            // hands it out.
            PlaceAt(pIcon, m_s.amSlotJoint[s], fX, &m_s.amPlacedSlot[s]);
        }
    }
    if (m_s.iMode != CHARSEL_MODE_SETUP) {
        CModelInst* pButton = RowInst(CHARSEL_ROW_BUTTON);
        // DrawSlots makes the same test, so a button whose motion has ended is neither placed nor
        // drawn.
        if (pButton != nullptr && !m_ui.GetCast().IsMotionEnd(CHARSEL_ROW_BUTTON)) {
            PlaceAt(pButton, m_s.mButtonJoint, fX, &m_s.mPlacedButton);
        }
    }
}

void CMenuCharSel::Draw()
{
    if (m_s.uOpened == 0) {
        return;
    }
    Matrix44 view;
    Matrix44 proj;
    GetCommonUi().GetViewMatrix(&view);
    GetCommonUi().GetProjMatrix(&proj);
    // Has to come before DrawCursor, because it sets the slot the cursor is drawn at.
    DrawSlots(view, proj);
    DrawCursor(view, proj);
    // The setup menu uses only the icons and the cursor, so markers and portraits are left out.
    if (m_s.iMode == CHARSEL_MODE_SETUP) {
        return;
    }
    // Markers belong to the idle phase and vanish as soon as the panel starts to close.
    if (m_s.iPhase == 2) {
        if (m_s.iPicks >= 1) {
            DrawPickMarker(m_s.iFirstSlot, view, proj);
        }
        if (m_s.iPicks >= 2) {
            DrawPickMarker(m_s.iSecondSlot, view, proj);
        }
    }
    if (m_s.iMode == CHARSEL_MODE_QUEST && m_s.uSingleLayout != 0) {
        DrawPortrait(CHARSEL_ROW_PORTRAIT1, 0, m_s.iFirstChara, m_s.iPortrait1);
    } else {
        DrawPortrait(CHARSEL_ROW_PORTRAIT1, 1, m_s.iFirstChara, m_s.iPortrait1);
        DrawPortrait(CHARSEL_ROW_PORTRAIT2, 2, m_s.iSecondChara, m_s.iPortrait2);
    }
}

void CMenuCharSel::DrawSlots(const Matrix44& view, const Matrix44& proj)
{
    CCast& cast = m_ui.GetCast();
    for (s32 s = 0; s < CHARSEL_SLOTS; ++s) {
        const s32 iRow = CHARSEL_ROW_SLOT0 + s;
        if (CModelInst* pIcon = RowInst(iRow)) {
            pIcon->DrawWithTextureList(view, proj, m_s.amPlacedSlot[s],
                                       reinterpret_cast<const s8*>(cast.GetGroupOrder(iRow)),
                                       cast.GetGroupMask(iRow), false, true);
        }
    }
    if (m_s.iMode != CHARSEL_MODE_SETUP && !cast.IsMotionEnd(CHARSEL_ROW_BUTTON)) {
        if (CModelInst* pButton = RowInst(CHARSEL_ROW_BUTTON)) {
            pButton->DrawWithTextureList(view, proj, m_s.mPlacedButton,
                                         reinterpret_cast<const s8*>(cast.GetGroupOrder(CHARSEL_ROW_BUTTON)),
                                         cast.GetGroupMask(CHARSEL_ROW_BUTTON), false, true);
        }
    }
    // Follows the cursor's cell: row 1, column 2 gives 2 + 5 = 7. On the button row the sum points
    // to a slot of the lower row, but DrawCursor draws nothing then.
    m_s.iDrawSlot = m_s.iCursorRow == 0 ? m_s.iCursorColumn : m_s.iCursorColumn + CHARSEL_COLUMNS;
}

void CMenuCharSel::DrawAtSlot(s32 iRow, s32 iSlot, const Matrix44& view, const Matrix44& proj)
{
    CModelInst* pInst = RowInst(iRow);
    if (pInst == nullptr || iSlot < 0 || iSlot >= CHARSEL_SLOTS) {
        return;
    }
    Matrix44 world;
    // Placed at the moment of drawing instead of in PlaceModels, so one instance can be drawn at
    // two slots in the same frame, as the markers for two picks are.
    PlaceAt(pInst, m_s.amSlotJoint[iSlot], XOffset(), &world);
    CCast& cast = m_ui.GetCast();
    pInst->DrawWithTextureList(view, proj, world, reinterpret_cast<const s8*>(cast.GetGroupOrder(iRow)),
                               cast.GetGroupMask(iRow), false, true);
}

void CMenuCharSel::DrawCursor(const Matrix44& view, const Matrix44& proj)
{
    if (m_s.uActive == 0) {
        return;
    }
    // With the cursor on the button, or with both picks made, no slot is being chosen. The setup
    // menu knows neither case.
    if (m_s.iMode != CHARSEL_MODE_SETUP && (m_s.iCursorRow == CHARSEL_BUTTON_ROW || m_s.iPicks >= 2)) {
        return;
    }
    DrawAtSlot(CHARSEL_ROW_CURSOR, m_s.iDrawSlot, view, proj);
}

void CMenuCharSel::DrawPickMarker(s32 iSlot, const Matrix44& view, const Matrix44& proj)
{
    // Both picks use the first marker row.
    DrawAtSlot(CHARSEL_ROW_MARKER1, iSlot, view, proj);
}

void CMenuCharSel::DrawPortrait(s32 iRow, s32 iJoint, s32 iChara, s32 iPortraitState)
{
    CModelInst* pPortrait = RowInst(iRow);
    if (pPortrait == nullptr) {
        return;
    }
    CCast& cast = m_ui.GetCast();
    // A portrait whose motion or material animation has ended is not drawn. This is how a
    // cancelled pick disappears: its leaving animation runs once and the row stays hidden until a
    // loop starts again.
    if (cast.IsMotionEnd(iRow) || pPortrait->IsMatAnimEnd()) {
        return;
    }
    // An empty portrait keeps this zero colour, alpha included, for group 0, while its other
    // groups still get white.
    Vector4 colour(0.0f, 0.0f, 0.0f, 0.0f);
    if (iPortraitState != CHARSEL_PORTRAIT_EMPTY) {
        const u8* pRgb = kPortraitColour[iChara >= 0 && iChara < CHARSEL_SLOTS ? iChara : 0];
        // Divided by 256, so the colour stays just below 1: a stored 206 gives about 0.805.
        colour = Vector4(f32(pRgb[0]) / 256.0f, f32(pRgb[1]) / 256.0f, f32(pRgb[2]) / 256.0f, 1.0f);
    }
    const Vector4 white(1.0f, 1.0f, 1.0f, 1.0f);
    const TintTables& tint = Tint();
    // The selector table covers 256 groups. A model with more would be read past its end, so it is
    // drawn without the tint.
    if (pPortrait->GetModel()->GetGroupCount() > TINT_GROUPS) {
        m_ui.DrawModelRow(iRow, m_s.amPortraitJoint[iJoint]);
        return;
    }
    m_ui.DrawRowWithColors(iRow, m_s.amPortraitJoint[iJoint], colour, white,
                           reinterpret_cast<const u8*>(tint.aiSelector), tint.auMask, tint.auChoice,
                           tint.aiSelector);
}

CMenuCharSel& GetMenuCharSel()
{
    // Created on the first call and shared by all callers, so Init or Release from one menu clears
    // the state for the others too.
    static CMenuCharSel s_charSel;
    return s_charSel;
}
