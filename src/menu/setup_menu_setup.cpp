// The setup menu's equipment screen (see setup_menu_setup.h).
#include "menu/setup_menu_setup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "chara/viewer.h"
#include "data/game_data.h"
#include "data/game_text.h"
#include "data/item_tables.h"
#include "data/ui_assets.h"
#include "graphics/cdynamicshaderbankbase.h"
#include "graphics/font.h"
#include "graphics/kmd/ckmd_toon.h"
#include "graphics/kmd/cmatanim.h"
#include "graphics/kmd/cmodelinst.h"
#include "graphics/text_draw.h"
#include "menu/char_sel.h"
#include "sound/bgm.h"
#include "sound/sys_voice.h"
#include "system/ccatasset.h"
#include "system/cvsync.h"
#include "system/mouse_input.h"
#include "system/name_hash.h"
#include "system/pad_input.h"
#include "system/shared_state.h"
#include "ui/ccommonui.h"
#include "ui/msgbox.h"
#include "ui/tutorial.h"

namespace {

// These are single bits of the pad masks. The remove, view and tutorial bits are tested in the
// trigger mask, the page and character bits in the repeat mask. View mode reuses 0x20, 0x8, 0x40
// and 0x80 from the hold mask for turning and zooming, which cannot clash because HandleInput
// returns before its own tests while the viewer is busy.
constexpr u32 kRemoveKey = 0x100;
constexpr u32 kViewKey = 0x800;
constexpr u32 kSetupMenuSetupTutorialKey = 0x1;
constexpr u32 kPageLeft = 0x20;
constexpr u32 kPageRight = 0x8;
constexpr u32 kCharaPrev = 0x40;
constexpr u32 kCharaNext = 0x80;
constexpr f32 kSetupMenuSetupHelpWidth1 = 760.0f;
constexpr f32 kSetupMenuSetupHelpWidth2 = 940.0f;
// Mouse boxes and name positions are kept in this 960 by 544 space; ToScreen960 converts back
// buffer pixels into it.
constexpr f32 kScreenW = 960.0f;
constexpr f32 kScreenH = 544.0f;
// The cast is needed because the value exceeds the largest s32. The status and name flags differ
// only in the lowest bit.
constexpr s32 kTextFlagsStatus = static_cast<s32>(0x80000009u);
constexpr s32 kTextFlagsName = static_cast<s32>(0x80000008u);
constexpr f32 kSetupMenuSetupNameScale = 0.48f;
constexpr f32 kPictureShift = -70.0f;
constexpr f32 kIconShift = -80.0f;
constexpr f32 kIconScale = 0.8f;

constexpr const char* kTexSet = "SETUP_UI_TEX_1";
constexpr const char* kWindowName = "SETUP_SET_UI_WIN";

// Model item (name entry) of each row.
s32 RowItem(s32 iRow)
{
    // The row numbers are fixed across the screen: 6 to 16 are slot boxes, 17 the slot cursor, 18
    // the list cursor, 19 and 20 the list windows, 21 to 31 slot icons, 32 the list icon, 33 and
    // 34 level plates, 35 and 36 pictures. Rows that share an item also share its model, so moving
    // a range here means changing the row arithmetic elsewhere.
    if (iRow <= 5) return iRow;
    if (iRow <= 16) return 6;
    if (iRow <= 18) return 7;
    if (iRow <= 20) return 8;
    if (iRow <= 32) return 9;
    if (iRow <= 34) return 10;
    return 11;
}

// Clips of a row: in, loop, out.
void SetupMenuSetupRowClips(s32 iRow, s32* piIn, s32* piLoop, s32* piOut)
{
    *piIn = 0;
    *piLoop = 1;
    *piOut = 2;
    // Rows with extra loops have a later out clip. A slot box idles in clip 1 and runs clip 2
    // while its list is open, so its out clip is 3. The level plates rest in clip 2 and leave with
    // clip 4.
    if ((iRow >= 4 && iRow <= 16) || iRow == 19 || iRow == 20) {
        *piOut = 3;
    } else if (iRow == 17 || iRow == 33 || iRow == 34) {
        *piLoop = 2;
        *piOut = 4;
    } else if (iRow == 18) {
        *piLoop = 3;
        *piOut = 5;
    }
}

// The position in this table is the index into aiNode and amAnchor, so the order must agree with
// the kAnchor constants below.
constexpr const char* kAnchorNodes[SETUP_SET_ANCHORS] = {
    "j_eq_00", "j_eq_01", "j_eq_02", "j_eq_03", "j_eq_04", "j_eq_05",               // slots A
    "j_eq_06", "j_eq_07", "j_eq_09", "j_eq_10", "j_eq_11",                          // slots B
    "j_cha_00", "j_cha_01", "j_cha_00_lv", "j_cha_01_lv", "j_r", "j_l",            // pictures, arrows
    "font_00", "font_01", "font_02", "font_03", "font_04", "font_05",               // status A
    "font_06", "font_07", "font_08", "font_09", "font_10", "font_11",               // status B
    "j_change_win_00", "j_change_win_01"};
// Slots of side A take 0 to 5 and slots of side B 6 to 10. Status entries run six per form from
// 17, so form B starts at 17 + 6 = 23, which is "font_06". The two list windows are 29 and 30.
constexpr s32 kAnchorSlotB = 6;
constexpr s32 kAnchorFront = 11;
constexpr s32 kAnchorBack = 12;
constexpr s32 kAnchorLevel = 13;
constexpr s32 kAnchorRight = 15;
constexpr s32 kAnchorLeft = 16;
constexpr s32 kAnchorStatus = 17;
constexpr s32 kAnchorWindow = 29;

// The order is that of the slot numbers, because HandleInput assigns the index of the hovered
// rectangle straight to iSlot.
constexpr const char* kEquipRects[SETUP_EQUIP_SLOTS] = {
    "SetupA_Wep",   "SetupA_Hair",  "SetupA_Cos",   "SetupA_Acc01", "SetupA_Acc02", "SetupA_Acc03",
    "SetupB_Hair",  "SetupB_Cos",   "SetupB_Acc01", "SetupB_Acc02", "SetupB_Acc03"};
constexpr const char* kSkillRects[SETUP_SKILL_SLOTS] = {"SetSkillA_01", "SetSkillA_02", "SetSkillA_03",
                                                         "SetSkillB_01", "SetSkillB_02", "SetSkillB_03"};
// Index 0 steps to the previous character and index 1 to the next.
constexpr const char* kArrowRects[2] = {"Setup_ChCursor_L", "Setup_ChCursor_R"};
// Texture entries by slot. Side B has no counterpart to slot 0, so slot 6 starts at 61.
// BindListIcon picks the same entries for the open list.
constexpr s32 kEquipIcons[SETUP_EQUIP_SLOTS] = {60, 61, 62, 63, 63, 63, 61, 62, 63, 63, 63};

// ---- the viewer

void RealSetOutfit(s32 iChara, const s32* piValues, u8 bFormB) { ViewerSetCharacter(iChara, piValues, bFormB); }
// The argument joins character and form in one number: HandleViewMode adds SETUP_CHARA_COUNT to
// the character for side B.
void RealSetChara(s32 iCharaForm) { ViewerSetViewport(iCharaForm); }

// The table is filled by position, so a new operation must be added at the same place here as in
// SetupViewerOps.
const SetupViewerOps kRealViewer = {
    &ViewerInit,   &ViewerExit,    &ViewerClose,        &ViewerRequest,     &ViewerIsIdle,
    &ViewerIsShown, &RealSetChara, &ViewerSetYaw,       &ViewerSetHeight,   &ViewerSetDistance,
    &RealSetOutfit, &ViewerStep,   &ViewerUpdate,       &ViewerDraw};
// This pointer is never null, since SetSetupViewerOps falls back to the real table; callers use
// Viewer() without a test.
const SetupViewerOps* s_pViewer = &kRealViewer;
const SetupViewerOps& Viewer() { return *s_pViewer; }

SetupTextDrawer s_pfnText = &DrawString;

Vector4 Translation(const Matrix44& m)
{
    Vector4 v;
    Mat44GetTranslation(&v, m);
    return v;
}

// The offset is added in the parent's space: the rotation and scale held in the matrix neither
// change nor affect the distance moved.
Matrix44 Moved(const Matrix44& m, f32 fX, f32 fY, f32 fZ)
{
    Matrix44 out = m;
    Vector4 t = Translation(m);
    t.x += fX;
    t.y += fY;
    t.z += fZ;
    Mat44SetTranslation(&out, t);
    return out;
}

// Moves by 0.1 per call and stops exactly at the target instead of swinging around it. The step
// does not depend on frame time, and DrawCharaPictures calls this, so a fade from 0.3 to 1.0 takes
// about seven drawn frames.
f32 Approach(f32 fValue, f32 fTarget)
{
    if (fValue < fTarget) {
        fValue += 0.1f;
        return fValue >= fTarget ? fTarget : fValue;
    }
    if (fValue > fTarget) {
        fValue -= 0.1f;
        return fValue <= fTarget ? fTarget : fValue;
    }
    return fValue;
}

// "n00".."n09" or "g00".."g09".
void FormKeyName(char* pszOut, size_t nBytes, s32 iChara, bool bFormB)
{
    // Character 4 gives "n04" for form A and "g04" for form B; the callers' 8 byte buffers hold
    // that with its terminator.
    std::snprintf(pszOut, nBytes, "%c%02d", bFormB ? 'g' : 'n', static_cast<int>(iChara));
}

const char* SkillName(s32 iChara, bool bFormB, s32 iSkill)
{
    // A negative skill means an empty slot. The null result makes DrawNames write its "none" text
    // instead.
    if (iSkill < 0) {
        return nullptr;
    }
    char szKey[8];
    FormKeyName(szKey, sizeof(szKey), iChara, bFormB);
    return GetGameText(TEXT_KIND_MENUTEXT, szKey, iSkill);
}

}  // namespace

// Only the pointer is stored, so a replacement table must outlive its use. Passing null restores
// the real viewer.
void SetSetupViewerOps(const SetupViewerOps* pOps) { s_pViewer = pOps != nullptr ? pOps : &kRealViewer; }
void SetSetupTextDrawer(SetupTextDrawer pfnDraw) { s_pfnText = pfnDraw != nullptr ? pfnDraw : &DrawString; }

// ---- pure helpers

void StepSetupViewValues(SetupViewValues* pValues, u32 uHeld, f32 fStick0Y, f32 fStick1X, f32 fStep, bool bSideB)
{
    // The tests form one chain, so a single motion is applied per call: zoom wins over turning,
    // and turning over height. Speeds are multiplied by fStep to stay even when the frame rate
    // changes.
    SetupViewValues& v = *pValues;
    if ((uHeld & 0x40) != 0) {
        v.fZoom -= 5.0f * fStep;
    } else if ((uHeld & 0x80) != 0) {
        v.fZoom += 5.0f * fStep;
    } else if (fStick1X <= -0.5f) {
        // The turn follows how far the stick is pushed: at -0.5 with a step of 1 it adds 0.05, at
        // full push 0.1, the same as the pad button.
        v.fTurn += 0.1f * fStep * std::fabs(fStick1X);
    } else if ((uHeld & 0x20) != 0) {
        v.fTurn += 0.1f * fStep;
    } else if (fStick1X >= 0.5f) {
        v.fTurn -= 0.1f * fStep * std::fabs(fStick1X);
    } else if ((uHeld & 0x8) != 0) {
        v.fTurn -= 0.1f * fStep;
    } else if (fStick0Y <= -0.5f || (uHeld & 0x4) != 0) {
        v.fHeight -= 3.0f * fStep;
    } else if (fStick0Y >= 0.5f || (uHeld & 0x10) != 0) {
        v.fHeight += 3.0f * fStep;
    }
    // The limits are applied even when nothing is held. The turn has no limit, while the height
    // range depends on the side: 0 to 110 for A and 40 to 150 for B.
    v.fZoom = std::clamp(v.fZoom, -245.0f, 400.0f);
    v.fHeight = bSideB ? std::clamp(v.fHeight, 40.0f, 150.0f) : std::clamp(v.fHeight, 0.0f, 110.0f);
}

// Each height returned lies inside the range that StepSetupViewValues keeps for that side, so the
// first step after entering view mode does not make the view jump. Characters 8 and 9 use one
// height for both sides.
f32 SetupViewStartHeight(s32 iChara, bool bSideB)
{
    if (!bSideB || iChara == 8 || iChara == 9) {
        return 75.0f;
    }
    if (iChara == 4 || iChara == 5) {
        return 100.0f;
    }
    if (iChara == 6 || iChara == 7) {
        return 90.0f;
    }
    return 110.0f;
}

// Rows are 32 apart and centred on 0. Three rows give -32, 0 and 32. With an even count no row
// lies in the middle, so 16 is added: four rows give -48, -16, 16 and 48.
s32 SetupListRowOffset(s32 i, s32 n)
{
    return 32 * i - 32 * (n / 2) + ((n % 2) == 0 ? 16 : 0);
}

// Anchor 5 holds the experience to the next level and is tested before the range check on the
// stats. Other values are cut, not rounded, so 99.9 shows 99. Stat 1 shows SETUP_STATUS_CAP from
// 10000 upward.
s32 SetupStatusShown(s32 iAnchor, const StatusPreview& status)
{
    if (iAnchor == 5) {
        return status.iExpToNext;
    }
    if (iAnchor < 0 || iAnchor >= STAT_COUNT) {
        return 0;
    }
    const s32 iValue = static_cast<s32>(status.afStat[iAnchor]);
    return iAnchor == 1 && iValue >= 10000 ? SETUP_STATUS_CAP : iValue;
}

// The comparison uses the uncut values, so a number can turn green without changing: 120.2 against
// 120.7 prints 120 both times.
Vector4 SetupPreviewColour(f32 fPreview, f32 fCurrent)
{
    if (fPreview > fCurrent) {
        return Vector4(0.31f, 1.0f, 0.4f, 1.0f);
    }
    if (fPreview < fCurrent) {
        return Vector4(1.0f, 0.32f, 0.32f, 1.0f);
    }
    return Vector4(1.0f, 1.0f, 1.0f, 1.0f);
}

void DrawFittedText(const char* pszText, f32 fX, f32 fY, f32 fScaleX, f32 fScaleY)
{
    if (pszText == nullptr) {
        return;
    }
    // MeasureText fills one width per line of text. The widest of the first 64 lines decides the
    // scale; further lines are not looked at, which keeps the loop inside the array.
    f32 afWidths[64] = {};
    const s32 nLines = MeasureText(pszText, afWidths, fScaleX, nullptr, fScaleY);
    f32 fWidth = 0.0f;
    for (s32 i = 0; i < std::min(nLines, 64); ++i) {
        fWidth = std::max(fWidth, afWidths[i]);
    }
    // Only the horizontal scale shrinks, so the text keeps its height. A line twice as wide as
    // SETUP_FIT_WIDTH is drawn at half its horizontal scale.
    if (fWidth > SETUP_FIT_WIDTH) {
        fScaleX *= SETUP_FIT_WIDTH / fWidth;
    }
    s_pfnText(pszText, fX, fY, 1.0f, 1.0f, 1.0f, 1.0f, fScaleX, fScaleY, kTextFlagsName, 0.0f, -64.0f, -64.0f);
}

// ---- lifecycle

CSetupMenuSetup::CSetupMenuSetup() { ClearBlock(); }

CSetupMenuSetup::~CSetupMenuSetup() = default;

// Puts the block into a state that can be drawn before any node is found. Index 0 counts as a
// found node, hence the -1 for missing ones, and the matrices start as identity because
// RefreshAnchors leaves an entry alone when its node is missing.
void CSetupMenuSetup::ClearBlock()
{
    m_s = State{};
    for (s32& i : m_s.aiNode) i = -1;
    for (s32& i : m_s.aiSlotFont) i = -1;
    m_s.aiListFont[0] = m_s.aiListFont[1] = -1;
    m_s.iCurUpNode = m_s.iCurDownNode = -1;
    for (Matrix44& m : m_s.amAnchor) Mat44Identity(&m);
    for (Matrix44& m : m_s.amSlotFont) Mat44Identity(&m);
    for (Matrix44& m : m_s.amListFont) Mat44Identity(&m);
    for (Matrix44& m : m_s.amListIcon) Mat44Identity(&m);
    Mat44Identity(&m_s.mCurUp);
    Mat44Identity(&m_s.mCurDown);
    Mat44Identity(&m_s.mListCursor);
}

void CSetupMenuSetup::Init()
{
    ClearBlock();
    m_iResult = 0;
    m_Up.Reset();
    m_Down.Reset();
    m_Layout.Reset();
}

// The block is cleared along with the models, as the cached node indices and matrices belong to
// the models just released.
void CSetupMenuSetup::Release()
{
    m_Layout.Release();
    m_Up.Release();
    m_Down.Release();
    ClearBlock();
}

// Must be called after Init, which clears these fields, and before Open, which reads them to
// choose the character and to decide whether the viewer is used.
void CSetupMenuSetup::SetStageParty(u8 bInStage, u32 uKey1P, u32 uKey2P)
{
    m_s.bInStage = bInStage;
    m_s.uKey1P = uKey1P;
    m_s.uKey2P = uKey2P;
}

void CSetupMenuSetup::Bind()
{
    // The rows have to exist before models are set on them. The loop covers rows 0 to 36, and the
    // eleven slot boxes all receive item 6.
    m_Layout.CreateModelRows(SETUP_SET_ROWS);
    for (s32 iRow = 0; iRow <= 36; ++iRow) {
        const char* pszName = GetSetupLayoutName(RowItem(iRow));
        m_Layout.SetModel(AsModel(GetSetupUiAsset().GetModel(0, pszName)),
                          AsTexture(GetSetupUiAsset().GetTexture(0, pszName)), iRow);
    }
    BuildSetupListArrows(&m_Up, &m_Down);
    m_Camera.Reset(CCamera::VIEW_LOOKAT, CCamera::PROJ_PERSPECTIVE);
}

// iNameIndex and iMatNameIndex are model items as given by RowItem, not rows. The box of slot 2,
// for example, is item 6 on row 8.
void CSetupMenuSetup::PlayElementClip(s32 iClip, s32 iNameIndex, s32 iMatClip, s32 iMatNameIndex, s32 iRow, bool bLoop)
{
    PlaySetupRowClip(m_Layout, iClip, iNameIndex, iMatClip, iMatNameIndex, iRow, bLoop);
}

// iPhase picks from the three clips of a row: 0 in, 1 loop, 2 out. Rows 0, 1 and 32 get no clip
// here; row 32 is the list icon, which DrawListIcons places by its own matrices.
void CSetupMenuSetup::PlayRowsClip(s32 iPhase, bool bLoop)
{
    for (s32 iRow = 2; iRow <= 36; ++iRow) {
        if (iRow == 32) {
            continue;
        }
        s32 aiClip[3];
        SetupMenuSetupRowClips(iRow, &aiClip[0], &aiClip[1], &aiClip[2]);
        const s32 iItem = RowItem(iRow);
        PlayElementClip(aiClip[iPhase], iItem, aiClip[iPhase], iItem, iRow, bLoop);
    }
}

// Needs Bind to have run, because it plays clips on the rows and looks up their nodes. The state
// stays at opening, with input ignored, until Update sees the clips of row 2 end.
s32 CSetupMenuSetup::Open()
{
    m_s.iChara = 0;
    m_s.i1P = m_s.i2P = -1;
    if (m_s.bInStage != 0) {
        // The party keys are matched against the form A keys, and the first match counts. A key
        // without a match leaves its index at -1; without a first player's match the screen starts
        // at character 0.
        for (s32 c = 0; c < SETUP_CHARA_COUNT; ++c) {
            const u32 uKey = CharaFormKey(c, false);
            if (uKey == m_s.uKey1P && m_s.i1P < 0) m_s.i1P = c;
            if (uKey == m_s.uKey2P && m_s.i2P < 0) m_s.i2P = c;
        }
        m_s.iChara = m_s.i1P >= 0 ? m_s.i1P : 0;
    } else {
        // The cursor slot of the character selection is turned into a character number and
        // checked, so an unusable slot falls back to character 0.
        const s32 c = SetupSlotToChara(GetMenuCharSel().GetCursorSlot());
        m_s.iChara = c >= 0 && c < SETUP_CHARA_COUNT ? c : 0;
    }
    m_s.data.Open(m_s.iChara, m_s.bInStage != 0);

    PlayRowsClip(0, false);
    OpenMenuUi(&m_Up);
    m_Down.PlayAppear();
    m_s.iState = SETSCR_OPENING;
    m_s.bPage = 1;
    m_s.bSideB = 0;
    m_s.iSlot = 0;
    m_s.bListOpen = 0;
    // Side A starts bright and side B dim, matching bSideB = 0 above.
    m_s.afBright[1] = 0.3f;
    m_s.afBright[0] = 1.0f;
    // The lookup happens once per opening; from then on RefreshAnchors only copies matrices by
    // index.
    FindAnchors();
    GetHelpWinUi().ClearState();
    HelpClosedList();
    m_iResult = 0;
    if (m_s.bInStage == 0) {
        Viewer().pfnOpen();
    }
    RebuildLists();
    BindTextures();
    CSetupEquipState::CheckAccessoryCollection();
    m_s.cursor = SetupListCursor{0, 0, 3};
    // Boxes of an earlier opening are dropped so that a pointer cannot hit rows that are not on
    // screen.
    m_s.nListRects = 0;
    for (MouseRect& rRect : m_s.aListRects) {
        rRect = MouseRect{};
    }
    // The old setting must be read before it is overwritten. HandleInput puts it back when the
    // closing clips start. In between, a click counts as decide only when it lands on one of the
    // screen's own boxes.
    m_s.bSavedMouseDecide = IsMouseDecideDisabled() ? 1 : 0;
    SetMouseDecideDisabled(true);
    m_s.bTutorialTried = 0;
    return m_iResult;
}

// ---- textures, anchors, help

void CSetupMenuSetup::BindTextures()
{
    // A missing texture set skips the frame and pictures here, and the three helpers at the end
    // test for it themselves.
    CTexture* pSet = AsTexture(GetSetupUiAsset().GetTexture(0, kTexSet));
    CCast& cast = m_Layout.GetCast();
    const s32 c = m_s.iChara;
    if (pSet != nullptr) {
        if (CModelInst* pWin = cast.GetModelInst(2, -1)) {
            // The set is indexed by character: names and their windows use 0 to 19 for form A and
            // 20 to 39 for form B, pictures 40 to 59. For character 3 the form A name is 6, its
            // window 7, the form B name 26 and the pictures 46 and 47.
            pWin->SetMaterialTexture("KLD7_st_name_p1", 0, pSet, 2 * c);
            pWin->SetMaterialTexture("KLD7_st_name_p2", 0, pSet, 2 * c + 20);
            pWin->SetMaterialTexture("KLD7_st_name_win_p1", 0, pSet, 2 * c + 1);
            pWin->SetMaterialTexture("KLD7_st_name_win_p2", 0, pSet, 2 * c + 21);
            pWin->SetMaterialTexture("KLD7_stui_st_zavp", 0, pSet, c + 68);
            pWin->SetMaterialTexture("KLD7_equipment", 0, pSet, m_s.bPage != 0 ? 78 : 79);
        }
        if (CModelInst* pA = cast.GetModelInst(35, -1)) {
            pA->SetMaterialTexture("KLD7_st_cha", 0, pSet, 2 * c + 40);
        }
        if (CModelInst* pB = cast.GetModelInst(36, -1)) {
            pB->SetMaterialTexture("KLD7_st_cha", 0, pSet, 2 * c + 41);
        }
    }
    BindListIcon();
    SetSlotIcons();
    BindLevelDigits();
}

void CSetupMenuSetup::BindLevelDigits()
{
    CTexture* pSet = AsTexture(GetSetupUiAsset().GetTexture(0, kTexSet));
    if (pSet == nullptr) {
        return;
    }
    // Form A's plate is row 33 and form B's row 34. The ones digit goes on "KLD7_lv_00" and the
    // tens digit on "KLD7_lv_01".
    for (s32 f = 0; f < 2; ++f) {
        if (CModelInst* pInst = m_Layout.GetCast().GetModelInst(33 + f, -1)) {
            s32 iOnes = 0;
            s32 iTens = 0;
            m_s.data.GetLevelDigits(f, &iOnes, &iTens);
            pInst->SetMaterialTexture("KLD7_lv_00", 0, pSet, iOnes);
            pInst->SetMaterialTexture("KLD7_lv_01", 0, pSet, iTens);
        }
    }
}

void CSetupMenuSetup::BindListIcon()
{
    CTexture* pSet = AsTexture(GetSetupUiAsset().GetTexture(0, kTexSet));
    CModelInst* pInst = m_Layout.GetCast().GetModelInst(32, -1);
    if (pSet == nullptr || pInst == nullptr) {
        return;
    }
    // The list rows share one model instance, so a single entry serves the whole list and has to
    // be bound again when a list opens. Entry 64 is used on the skill page and while the list is
    // closed.
    s32 iEntry = 64;
    if (m_s.bListOpen != 0 && m_s.bPage != 0) {
        iEntry = m_s.iSlot == 0 ? 60 : (m_s.iSlot == 1 || m_s.iSlot == 6) ? 61 : (m_s.iSlot == 2 || m_s.iSlot == 7) ? 62 : 63;
    }
    pInst->SetMaterialTexture("KLD7_icon", 0, pSet, iEntry);
}

void CSetupMenuSetup::SetSlotIcons()
{
    CTexture* pSet = AsTexture(GetSetupUiAsset().GetTexture(0, kTexSet));
    if (pSet == nullptr) {
        return;
    }
    CCast& cast = m_Layout.GetCast();
    for (s32 iSlot = 0; iSlot < SETUP_EQUIP_SLOTS; ++iSlot) {
        CModelInst* pInst = cast.GetModelInst(21 + iSlot, -1);
        if (pInst == nullptr) {
            continue;
        }
        // On the equipment page each of the eleven icons has its own kind. The skill page uses
        // just icons 0 to 2 and 6 to 8, since side B starts at icon 6 on both pages.
        if (m_s.bPage != 0) {
            pInst->SetMaterialTexture("KLD7_icon", 0, pSet, kEquipIcons[iSlot]);
        } else if (iSlot <= 2 || (iSlot >= 6 && iSlot <= 8)) {
            // Gives 65, 66 and 67 on each side: icon 7 becomes 7 % 6 = 1 and so entry 66.
            pInst->SetMaterialTexture("KLD7_icon", 0, pSet, 65 + (iSlot % 6) % 3);
        }
    }
}

void CSetupMenuSetup::FindAnchors()
{
    CCast& cast = m_Layout.GetCast();
    for (s32 i = 0; i < SETUP_SET_ANCHORS; ++i) {
        m_s.aiNode[i] = cast.FindNodeIndex(2, kAnchorNodes[i]);
    }
    for (s32 i = 0; i < SETUP_EQUIP_SLOTS; ++i) {
        m_s.aiSlotFont[i] = cast.FindNodeIndex(6 + i, "font_00");
    }
    m_s.aiListFont[0] = cast.FindNodeIndex(19, "font_00");
    m_s.aiListFont[1] = cast.FindNodeIndex(20, "font_00");
    m_s.iCurUpNode = cast.FindNodeIndex(19, "j_cur_up");
    m_s.iCurDownNode = cast.FindNodeIndex(19, "j_cur_down");
}

void CSetupMenuSetup::RefreshAnchors()
{
    CCast& cast = m_Layout.GetCast();
    // When the model, node or matrix is missing, the previous copy stays in place, so later code
    // can read the anchors without a test.
    auto copy = [&](s32 iRow, s32 iNode, Matrix44* pOut) {
        CModelInst* pInst = cast.GetModelInst(iRow, -1);
        if (pInst != nullptr && iNode >= 0) {
            if (const Matrix44* p = pInst->GetWorldMatrix(iNode)) {
                *pOut = *p;
            }
        }
    };
    for (s32 i = 0; i < SETUP_SET_ANCHORS; ++i) {
        copy(2, m_s.aiNode[i], &m_s.amAnchor[i]);
    }
    for (s32 i = 0; i < SETUP_EQUIP_SLOTS; ++i) {
        copy(6 + i, m_s.aiSlotFont[i], &m_s.amSlotFont[i]);
    }
    copy(19, m_s.aiListFont[0], &m_s.amListFont[0]);
    copy(20, m_s.aiListFont[1], &m_s.amListFont[1]);
    copy(19, m_s.iCurUpNode, &m_s.mCurUp);
    copy(19, m_s.iCurDownNode, &m_s.mCurDown);
}

void CSetupMenuSetup::OpenHelp(const char* pszLine1, const char* pszLine2)
{
    GetHelpWinUi().Open(pszLine1, pszLine2, kSetupMenuSetupHelpWidth1, kSetupMenuSetupHelpWidth2);
}

void CSetupMenuSetup::HelpClosedList()
{
    if (m_s.bPage != 0) {
        OpenHelp(GetHelpText("HELP_TEXT_SETUP_SET_0", 0), GetHelpText("HELP_TEXT_SETUP_SET_3", 0));
    } else {
        OpenHelp(GetHelpText("HELP_TEXT_SETUP_SET_1", 0), GetHelpText("HELP_TEXT_SETUP_SET_2", 0));
    }
}

void CSetupMenuSetup::HelpOpenList()
{
    // The text belongs to the entry under the cursor, so this must run again after the cursor
    // moves in an open list; ListRefresh and PlaceOnWorn both do that.
    const bool bEquip = m_s.bPage != 0;
    const s32 e = m_s.data.GetListEntry(bEquip, m_s.iSlot, m_s.cursor.iCursor);
    const char* pszInfo = nullptr;
    if (bEquip) {
        pszInfo = GetArmsInfoText(static_cast<u32>(e), 0);
    } else if (e >= 0) {
        char szKey[8];
        // Skill texts are stored per character and form, so the key depends on the side of the
        // slot as well as on the character.
        FormKeyName(szKey, sizeof(szKey), m_s.iChara, SlotOnSideB(m_s.iSlot));
        pszInfo = GetSkillInfoText(szKey, e);
    }
    // The description is kept in the screen's own buffer, cut to fit.
    JoinSetupText(m_s.szHelp, SETUP_HELP_BYTES, pszInfo, nullptr);
    OpenHelp(GetHelpText(bEquip ? "HELP_TEXT_SETUP_SET_0" : "HELP_TEXT_SETUP_SET_1", 0), m_s.szHelp);
}

// ---- lists and cursors

bool CSetupMenuSetup::SlotOnSideB(s32 iSlot) const { return m_s.bPage != 0 ? iSlot > 5 : iSlot > 2; }

// pbMore may be null when the caller does not need to know whether the list has more entries than
// it shows.
s32 CSetupMenuSetup::VisibleRows(bool* pbMore) const
{
    return m_s.data.GetVisibleRows(m_s.bPage != 0, m_s.iSlot, m_s.bListOpen != 0, pbMore);
}

// Call this after the character or anything worn has changed. It passes the character to the data
// first, rebuilds the lists from it, and outside stages hands the values of both forms to the
// viewer so the model matches.
void CSetupMenuSetup::RebuildLists()
{
    m_s.data.SetChara(m_s.iChara);
    m_s.data.RebuildLists();
    if (m_s.bInStage == 0) {
        Viewer().pfnSetOutfit(m_s.iChara, m_s.data.GetValues(0), 0);
        Viewer().pfnSetOutfit(m_s.iChara, m_s.data.GetValues(1), 1);
    }
    BindLevelDigits();
}

void CSetupMenuSetup::PlaceOnWorn()
{
    const bool bEquip = m_s.bPage != 0;
    if (bEquip) {
        m_s.data.UpdatePreview(m_s.iSlot, m_s.cursor.iCursor);
    }
    // This moves the cursor to the worn entry, so the preview is computed again below and the help
    // text is refreshed last, both from the new cursor.
    m_s.data.PlaceCursorOnWorn(bEquip, m_s.iSlot, &m_s.cursor);
    if (bEquip) {
        m_s.data.UpdatePreview(m_s.iSlot, m_s.cursor.iCursor);
    }
    if (m_s.bListOpen != 0) {
        HelpOpenList();
    }
}

// The common step after a slot or cursor change. With the list closed it wraps the slot, with the
// list open it fits the cursor to the list; either way it then updates the side.
void CSetupMenuSetup::ListRefresh(s32 iOldSlot)
{
    const bool bEquip = m_s.bPage != 0;
    if (m_s.bListOpen == 0) {
        const s32 nSlots = bEquip ? SETUP_EQUIP_SLOTS : SETUP_SKILL_SLOTS;
        // Callers may step one past either end and rely on the wrap here: on the equipment page -1
        // becomes 10 and 11 becomes 0.
        if (m_s.iSlot < 0) m_s.iSlot = nSlots - 1;
        if (m_s.iSlot >= nSlots) m_s.iSlot = 0;
        PlaySeCursor(nullptr, 0);
    } else {
        const s32 n = m_s.data.GetListCount(bEquip, m_s.iSlot);
        SetSetupListCursor(&m_s.cursor, m_s.cursor.iCursor, n, SetupRowsOfSide(SlotOnSideB(m_s.iSlot)));
        // With a single entry the cursor has nowhere to go, so no sound is played.
        if (n > 1) {
            PlaySeCursor(nullptr, 0);
        }
        if (bEquip) {
            m_s.data.UpdatePreview(m_s.iSlot, m_s.cursor.iCursor);
        }
        HelpOpenList();
    }
    const bool bSideB = SlotOnSideB(m_s.iSlot);
    // When the side changes, the level plates restart their loop. Characters 8 and 9 are left out
    // because they show a single plate for both sides.
    if (bSideB != (m_s.bSideB != 0) || SlotOnSideB(iOldSlot) != bSideB) {
        if (m_s.iChara != 8 && m_s.iChara != 9) {
            PlayElementClip(2, 10, 2, 10, 33, true);
            PlayElementClip(2, 10, 2, 10, 34, true);
        }
    }
    m_s.bSideB = bSideB ? 1 : 0;
}

void CSetupMenuSetup::ChangeChara(bool bNext)
{
    if (m_s.bInStage == 0) {
        // The index may be out of range for a moment; it is wrapped below, before RebuildLists
        // uses it.
        m_s.iChara += bNext ? 1 : -1;
    }
    // Row 4 is the right arrow and row 5 the left. The pressed one plays clip 2 and the other clip
    // 4; Update returns both to their loop once either has ended.
    PlayElementClip(2, bNext ? 4 : 5, 2, bNext ? 4 : 5, bNext ? 4 : 5, false);
    PlayElementClip(4, bNext ? 5 : 4, 4, bNext ? 5 : 4, bNext ? 5 : 4, false);
    if (m_s.bInStage == 0) {
        if (m_s.iChara < 0) m_s.iChara = SETUP_CHARA_COUNT - 1;
        if (m_s.iChara >= SETUP_CHARA_COUNT) m_s.iChara = 0;
        PlaySeWndPage(nullptr, 0);
    } else if (m_s.i2P >= 0) {
        // In a stage the direction does not matter, the choice switches between the two party
        // members. Without a second one the character stays and no page sound is heard.
        m_s.iChara = m_s.iChara == m_s.i1P ? m_s.i2P : m_s.i1P;
        PlaySeWndPage(nullptr, 0);
    }
    // The new character's lists must exist before the preview, the textures and the cursor on the
    // worn entry are derived from them.
    RebuildLists();
    m_s.data.UpdatePreview(m_s.iSlot, m_s.cursor.iCursor);
    BindTextures();
    m_s.afBright[1] = 0.3f;
    m_s.afBright[0] = 1.0f;
    PlaceOnWorn();
}

// ---- frame

void CSetupMenuSetup::HandleViewMode(u32 uTrigger)
{
    const bool bSideB = m_s.bSideB != 0;
    // Until the viewer is ready the view is reset on each call, so every visit starts without turn
    // or zoom and at the height for this character and side.
    if (!Viewer().pfnIsReady()) {
        m_s.view.fTurn = 0.0f;
        m_s.view.fZoom = 0.0f;
        m_s.view.fHeight = SetupViewStartHeight(m_s.iChara, bSideB);
    } else {
        StickVector s0{};
        StickVector s1{};
        GetPadStick(&s0, 0);
        GetPadStick(&s1, 1);
        const PadSnapshot* pPad = GetPadState();
        const u32 uHeld = pPad != nullptr ? pPad->uHold : 0;
        // Stick 0 supplies the height and stick 1 the turn; the buttons are read from the held
        // mask, so the motion continues while they are down.
        StepSetupViewValues(&m_s.view, uHeld, s0.fY, s1.fX, GetScaledFrameStep(), bSideB);
    }
    Viewer().pfnSetChara(m_s.iChara + (bSideB ? SETUP_CHARA_COUNT : 0));
    Viewer().pfnSetYaw(m_s.view.fTurn);
    Viewer().pfnSetHeight(m_s.view.fHeight);
    Viewer().pfnSetZoom(m_s.view.fZoom);
    // Leaving is accepted only once the viewer is ready. View mode can be entered with a list
    // open, so the help is restored to match the list.
    if (Viewer().pfnIsReady() && (uTrigger & (kViewKey | PAD_CANCEL)) != 0) {
        PlaySeCancel(nullptr, 0);
        Viewer().pfnHide();
        if (m_s.bListOpen != 0) {
            HelpOpenList();
        } else {
            HelpClosedList();
        }
    }
}

void CSetupMenuSetup::HandleInput()
{
    const PadSnapshot* pPad = GetPadState();
    const u32 uTrigger = pPad != nullptr ? GetPadTrigger() : 0;
    if (m_s.bInStage == 0) {
        // While the viewer is busy it takes all input. The stick stops acting as cursor keys then,
        // because view mode reads its raw position, and gets that role back once the viewer is
        // idle.
        if (!Viewer().pfnIsIdle()) {
            SetStickAsCursorKeys(false);
            HandleViewMode(uTrigger);
            return;
        }
        SetStickAsCursorKeys(true);
    }
    SetSetupVoiceChara(m_s.iChara);
    UpdateMouseRows();
    // Keys have no effect while the opening or closing clips run or a message box is up, but the
    // mouse rows above are still kept current.
    if (m_s.iState != SETSCR_ACTIVE || !MsgBoxIsClosed()) {
        return;
    }
    // From here the numbered steps are tried in order, and each of steps 2 to 8 returns, so at
    // most one of them acts per frame.
    u32 uDecide = uTrigger & PAD_DECIDE;
    u32 uRepeat = pPad != nullptr ? pPad->uRepeatFast : 0;
    const bool bEquip = m_s.bPage != 0;
    const s32 iOldSlot = m_s.iSlot;

    // 1. Mouse.
    CMouseRectTable& rects = GetMouseRectTable();
    const s32 iArrow = rects.HitClick(SETUP_RECT_SECTION, kArrowRects, 2, nullptr);
    s32 iHover = -1;
    bool bClick = false;
    if (m_s.bListOpen == 0) {
        const char* const* ppNames = bEquip ? kEquipRects : kSkillRects;
        const s32 n = bEquip ? SETUP_EQUIP_SLOTS : SETUP_SKILL_SLOTS;
        iHover = rects.HitHover(SETUP_RECT_SECTION, ppNames, n, nullptr);
        bClick = rects.HitClick(SETUP_RECT_SECTION, ppNames, n, nullptr) >= 0;
    } else {
        f32 fX = 0.0f;
        f32 fY = 0.0f;
        // The lower edges belong to a box and the upper ones do not. The result is a visible row
        // number, to which the scroll position iTop is added later.
        auto hit = [&](f32 x, f32 y) {
            for (s32 i = 0; i < m_s.nListRects; ++i) {
                const MouseRect& r = m_s.aListRects[i];
                if (x >= r.fX && x < r.fX + r.fWidth && y >= r.fY && y < r.fY + r.fHeight) {
                    return i;
                }
            }
            return -1;
        };
        if (rects.ReadPointer(CMouseRectTable::READ_MOVED, &fX, &fY, kScreenW, kScreenH)) {
            iHover = hit(fX, fY);
        }
        if (rects.ReadPointer(CMouseRectTable::READ_CLICK, &fX, &fY, kScreenW, kScreenH)) {
            bClick = hit(fX, fY) >= 0;
        }
    }
    // A click becomes the decide key and works on the slot or entry already selected; the hover
    // found in this frame is not applied, since step 2 returns before step 9. Clicked arrows are
    // fed in as repeat bits and share the path of the pad.
    if (bClick) {
        uDecide = PAD_DECIDE;
    } else if (iArrow == 0) {
        uRepeat |= kCharaPrev;
    } else if (iArrow == 1) {
        uRepeat |= kCharaNext;
    }

    bool bRefresh = false;
    // In a stage the worn items cannot be changed here: decide shows a notice and the list stays
    // closed.
    if (uDecide != 0) {
        // 2. Decide.
        if (m_s.bInStage != 0) {
            MsgBoxSetText(GetHelpText("SETUP_NG_COMM_WIN_MNS", 0));
            MsgBoxOpen(MSGBOX_NOTICE);
        } else if (m_s.bListOpen == 0) {
            m_s.bListOpen = 1;
            // The box of the slot is row 6 + iSlot on both pages, as DrawSlotBoxes lays them out.
            // Clip 2 marks the slot whose list is open and clip 1 returns it to rest.
            PlayElementClip(2, 6, 2, 6, 6 + m_s.iSlot, true);
            PlaySeDecide(nullptr, 0);
        } else {
            m_s.bListOpen = 0;
            PlayElementClip(1, 6, 1, 6, 6 + m_s.iSlot, true);
            if (bEquip) {
                // The choice is read from the cursor, so equipping has to come before the cursor
                // is reset below.
                m_s.data.EquipItem(m_s.iSlot, m_s.cursor.iCursor);
            } else {
                m_s.data.EquipSkill(m_s.iSlot, m_s.cursor.iCursor);
            }
        }
        m_s.cursor.iCursor = 0;
        m_s.cursor.iTop = 0;
        if (m_s.bListOpen != 0) {
            BindListIcon();
        } else {
            HelpClosedList();
        }
        // The order matters: the lists are rebuilt with the new item, the cursor is fitted to
        // them, and then it is placed on what is worn.
        RebuildLists();
        ListRefresh(iOldSlot);
        PlaceOnWorn();
        return;
    }
    if ((uTrigger & kRemoveKey) != 0) {
        // 3. Remove.
        if (m_s.bInStage == 0) {
            // A false result leaves the slot as it was and gives the error sound. A successful
            // removal also closes the list. In a stage the key is taken without effect.
            if (m_s.data.RemoveSlot(bEquip, m_s.iSlot)) {
                PlayElementClip(1, 6, 1, 6, 6 + m_s.iSlot, true);
                PlaySeCancel(nullptr, 0);
                m_s.bListOpen = 0;
            } else {
                PlaySeError(nullptr, 0);
            }
            RebuildLists();
        }
        return;
    }
    if ((uTrigger & kViewKey) != 0) {
        // 4. View mode.
        if (m_s.bInStage != 0) {
            MsgBoxSetText(GetHelpText("SETUP_VIEW_MODE_ACT_WND", 0));
            MsgBoxOpen(MSGBOX_NOTICE);
        } else {
            // The viewer is closed and opened again before the request, and the side tells it
            // which form to show.
            Viewer().pfnClose();
            Viewer().pfnOpen();
            OpenHelp(GetHelpText("SETUP_VIEW_MODE_U", 0), GetHelpText("SETUP_VIEW_MODE_D", 0));
            Viewer().pfnRequestShow(m_s.bSideB != 0 ? 1 : 0);
            PlaySeDecide(nullptr, 0);
        }
        return;
    }
    if ((uTrigger & PAD_CANCEL) != 0) {
        // 5. Cancel.
        m_s.data.WriteBack();
        if (m_s.bListOpen != 0) {
            HelpClosedList();
            m_s.bListOpen = 0;
            PlayElementClip(1, 6, 1, 6, 6 + m_s.iSlot, true);
        } else {
            // The screen does not end here: Update waits for the out clips and then reports the
            // result.
            PlayRowsClip(2, false);
            CloseMenuUi(&m_Up);
            m_Down.PlayVanish();
            m_s.iState = SETSCR_CLOSING;
            SetMouseDecideDisabled(m_s.bSavedMouseDecide != 0);
        }
        RebuildLists();
        PlaySeCancel(nullptr, 0);
        return;
    }
    // 6. Tutorial page; by itself once per opening outside stages.
    const bool bFirstTime = m_s.bInStage == 0 && !IsTutorialSeen(SETUP_SET_TUTORIAL_PAGE) && m_s.bTutorialTried == 0;
    if (bFirstTime || (uTrigger & kSetupMenuSetupTutorialKey) != 0) {
        m_s.bTutorialTried = bFirstTime ? 1 : m_s.bTutorialTried;
        GetTutorialLauncher().Open(SETUP_SET_TUTORIAL_PAGE);
        return;
    }
    if ((uRepeat & (kPageLeft | kPageRight)) != 0 && m_s.bListOpen == 0) {
        // 7. Page.
        m_s.bPage = m_s.bPage != 0 ? 0 : 1;
        // The side is kept across pages and the cursor goes to its first slot: skill slot 4 leads
        // to equipment slot 6, and equipment slot 7 to skill slot 3. Pages cannot be turned while
        // a list is open.
        if (m_s.bPage != 0) {
            m_s.iSlot = m_s.iSlot < 3 ? 0 : 6;
        } else {
            m_s.iSlot = m_s.iSlot < 6 ? 0 : 3;
        }
        HelpClosedList();
        BindTextures();
        PlaySeCursor(nullptr, 0);
        m_s.bListOpen = 0;
        SetSlotIcons();
        ListRefresh(iOldSlot);
        return;
    }
    if ((uRepeat & (kCharaPrev | kCharaNext)) != 0) {
        // 8. Character (in a stage only a second party member is another one).
        ChangeChara((uRepeat & kCharaNext) != 0 && (uRepeat & kCharaPrev) == 0);
        return;
    }
    if (iHover >= 0) {
        // 9. Hover.
        if (m_s.bListOpen == 0 && iHover != m_s.iSlot) {
            m_s.iSlot = iHover;
            bRefresh = true;
        } else if (m_s.bListOpen != 0 && m_s.cursor.iTop + iHover != m_s.cursor.iCursor) {
            m_s.cursor.iCursor = m_s.cursor.iTop + iHover;
            bRefresh = true;
        }
    }
    // The keys are skipped in a frame where the mouse has already moved the selection, so the two
    // do not add up.
    if (!bRefresh && (uRepeat & (PAD_UP | PAD_DOWN)) != 0) {
        // 10. Up and down.
        const s32 iStep = (uRepeat & PAD_UP) != 0 ? -1 : 1;
        if (m_s.bListOpen != 0) {
            const s32 n = m_s.data.GetListCount(bEquip, m_s.iSlot);
            MoveSetupListCursor(&m_s.cursor, iStep, n, SetupRowsOfSide(SlotOnSideB(m_s.iSlot)));
        } else {
            // May leave the range by one; ListRefresh below wraps it.
            m_s.iSlot += iStep;
        }
        bRefresh = true;
    }
    if (bRefresh) {
        ListRefresh(iOldSlot);
    }
}

void CSetupMenuSetup::Update()
{
    // Input comes first, so it works with the anchors of the last frame. The list layout comes at
    // the end because it uses the refreshed anchors and the icon and cursor models after Calc.
    HandleInput();
    RefreshAnchors();
    CCast& cast = m_Layout.GetCast();
    // A missing row 2 counts as ended, so the screen can still open and close without its model.
    const bool bRow2Ended = cast.GetModelInst(2, -1) == nullptr || (cast.IsMotionEnd(2) && cast.IsMatAnimEnd(2));
    if (bRow2Ended) {
        if (m_s.iState == SETSCR_OPENING) {
            PlayRowsClip(1, true);
            m_s.iState = SETSCR_ACTIVE;
        } else if (m_s.iState == SETSCR_CLOSING) {
            m_s.iState = SETSCR_IDLE;
            // The result turns 1 only when the out clips have ended; Open sets it back to 0.
            m_iResult = 1;
            GetHelpWinUi().ClearState();
            if (m_s.bInStage == 0) {
                Viewer().pfnClose();
            }
        }
    }
    // After a character change the arrows' one-shot clips end here and both go back to their loop
    // together.
    if (m_s.iState == SETSCR_ACTIVE && (cast.IsMotionEnd(4) || cast.IsMotionEnd(5))) {
        if (cast.GetModelInst(4, -1) != nullptr || cast.GetModelInst(5, -1) != nullptr) {
            PlayElementClip(1, 4, 1, 4, 4, true);
            PlayElementClip(1, 5, 1, 5, 5, true);
        }
    }
    m_Layout.Calc();
    if (m_s.bInStage == 0 && m_s.iState != SETSCR_IDLE) {
        Viewer().pfnStep();
    }
    if (m_s.bInStage == 0) {
        SetShaderCamera(&m_Camera);
    }
    m_Camera.Update();
    m_Up.Calc();
    m_Down.Calc();
    LayoutList();
}

void CSetupMenuSetup::SizeListWindow(s32 iRow, s32 n, f32 fDt)
{
    CModelInst* pInst = m_Layout.GetCast().GetModelInst(iRow, -1);
    if (pInst == nullptr) {
        return;
    }
    // The motion is advanced first and the matrices are built last, so that the edge positions
    // written in between take effect in the drawn window.
    pInst->UpdateMotion(fDt);
    // Each edge moves outward by 10 per row, so three rows move them 30 up and 30 down. A single
    // row keeps the window at its base size.
    const f32 fShift = n == 1 ? 0.0f : 10.0f * static_cast<f32>(n);
    CCast& cast = m_Layout.GetCast();
    const s32 iUp = cast.FindNodeIndex(iRow, "j_c_win_up");
    const s32 iDown = cast.FindNodeIndex(iRow, "j_c_win_down");
    if (Matrix44* p = iUp >= 0 ? pInst->GetLocalMatrix(iUp) : nullptr) {
        Mat44Translation(p, 0.0f, fShift, 0.0f);
    }
    if (Matrix44* p = iDown >= 0 ? pInst->GetLocalMatrix(iDown) : nullptr) {
        Mat44Translation(p, 0.0f, -fShift, 0.0f);
    }
    pInst->UpdateMatAnim(fDt);
    pInst->UpdateMatrices(nullptr);
}

void CSetupMenuSetup::Animate(f32 fDt)
{
    // The two arrows are left out of the scaled update and advance by a fixed 1.0 per call.
    m_Layout.UpdateAllExcept(fDt, 4, 5);
    m_Layout.UpdateRow(1.0f, 4);
    m_Layout.UpdateRow(1.0f, 5);
    const bool bEquip = m_s.bPage != 0;
    const bool bSideB = SlotOnSideB(m_s.iSlot);
    // On the equipment page the window of the side without the cursor is sized for one row. On the
    // skill page slots 0 and 3 stand for their sides. The counts are then limited to the rows each
    // side can show.
    const s32 nA = bEquip ? (bSideB ? 1 : m_s.data.GetListCount(true, m_s.iSlot)) : m_s.data.GetListCount(false, 0);
    const s32 nB = bEquip ? (bSideB ? m_s.data.GetListCount(true, m_s.iSlot) : 1) : m_s.data.GetListCount(false, 3);
    SizeListWindow(19, std::min(nA, SETUP_ROWS_SIDE_A), fDt);
    SizeListWindow(20, std::min(nB, SETUP_ROWS_SIDE_B), fDt);
    if (m_s.bInStage == 0) {
        Viewer().pfnAnimate();
    }
    m_Up.Update(1.0f);
    m_Down.Update(1.0f);
}

// ---- list layout and mouse rows

void CSetupMenuSetup::LayoutList()
{
    if (m_s.bListOpen == 0) {
        return;
    }
    const s32 iSide = SlotOnSideB(m_s.iSlot) ? 1 : 0;
    bool bMore = false;
    const s32 n = VisibleRows(&bMore);
    // The text node is measured from the list window's own origin, so the window's anchor is added
    // to find its place on the screen.
    const Vector4 text = Translation(m_s.amListFont[iSide]);
    const Vector4 window = Translation(m_s.amAnchor[kAnchorWindow + iSide]);
    CModelInst* pIcon = m_Layout.GetCast().GetModelInst(32, -1);
    for (s32 i = 0; i < n && i < SETUP_ROWS_SIDE_A; ++i) {
        Matrix44 m;
        // The icon's own matrix supplies rotation and scale, and only its position is replaced
        // below.
        if (const Matrix44* p = pIcon != nullptr ? pIcon->GetMatrixBuffer(0) : nullptr) {
            m = *p;
        } else {
            Mat44Identity(&m);
        }
        // The offsets are symmetric about 0 and the icons are identical, so adding them here
        // covers the same places that subtracting would.
        Mat44SetTranslation(&m, Vector4(text.x - 16.0f + window.x, text.y + f32(SetupListRowOffset(i, n)) + window.y,
                                        text.z, 1.0f));
        m_s.amListIcon[i] = m;
    }
    if (bMore) {
        const Vector4 up = Translation(m_s.mCurUp);
        const Vector4 down = Translation(m_s.mCurDown);
        // The arrows move out by 10 per visible row, in step with the window edges: six rows put
        // them 60 above and below their nodes.
        m_s.vArrowUp = Vector4(up.x + window.x, up.y + window.y + 10.0f * f32(n), up.z + window.z, 1.0f);
        m_s.vArrowDown = Vector4(down.x + window.x, down.y + window.y - 10.0f * f32(n), down.z + window.z, 1.0f);
    }
    if (m_s.iState == SETSCR_ACTIVE) {
        CModelInst* pCur = m_Layout.GetCast().GetModelInst(18, -1);
        Matrix44 m;
        if (const Matrix44* p = pCur != nullptr ? pCur->GetMatrixBuffer(0) : nullptr) {
            m = *p;
        } else {
            Mat44Identity(&m);
        }
        const f32 fOffset = f32(SetupListRowOffset(m_s.cursor.iCursor - m_s.cursor.iTop, n));
        // Height grows upward here while row offsets grow down the list, so the offset is
        // subtracted: the first of three rows has -32 and stands 32 above the window's anchor.
        Mat44SetTranslation(&m, Vector4(window.x, window.y - fOffset, window.z, 1.0f));
        m_s.mListCursor = m;
    }
}

// Projects to back buffer pixels and rescales them, so the result is independent of the
// resolution: x = 960 on a 1920 wide screen becomes 480. A size of zero gives 0 instead of a
// division by zero.
Vector4 CSetupMenuSetup::ToScreen960(const Vector4& point) const
{
    Vector4 out = point;
    ProjectToBackBuffer(&out, point);
    const f32 fW = f32(GetScreenWidth());
    const f32 fH = f32(GetScreenHeight());
    out.x = fW > 0.0f ? out.x * kScreenW / fW : 0.0f;
    out.y = fH > 0.0f ? out.y * kScreenH / fH : 0.0f;
    return out;
}

void CSetupMenuSetup::UpdateMouseRows()
{
    if (m_s.bListOpen == 0) {
        return;
    }
    const s32 iSide = SlotOnSideB(m_s.iSlot) ? 1 : 0;
    // The count is limited to the number of boxes the block can hold.
    const s32 n = std::min(VisibleRows(nullptr), SETUP_SET_LIST_RECTS);
    const Vector4 text = Translation(m_s.amListFont[iSide]);
    const Vector4 window = Translation(m_s.amAnchor[kAnchorWindow + iSide]);
    const Vector4 at = ToScreen960(Vector4(text.x + window.x, text.y + window.y, text.z + window.z, 1.0f));
    for (s32 i = 0; i < n; ++i) {
        MouseRect& r = m_s.aListRects[i];
        r.fX = at.x;
        // Screen height grows downward, so the offset is added here. Boxes are 20 high and stand
        // 32 apart, and the gaps of 12 between them hit nothing.
        r.fY = at.y + f32(SetupListRowOffset(i, n));
        r.fWidth = 140.0f;
        r.fHeight = 20.0f;
        r.uAnchorX = 0;
        r.uAnchorY = 0;
    }
    m_s.nListRects = n;
}

// ---- drawing

void CSetupMenuSetup::DrawAt(s32 iRow, const Matrix44& world, f32 fTint)
{
    if (m_Layout.GetCast().GetModelInst(iRow, -1) == nullptr) {
        return;
    }
    const CKmd* pModel = m_Layout.GetCast().GetModelInst(iRow, -1)->GetModel();
    // The plain draw is also used when the model has more groups than UI_EVERY_GROUP, because the
    // tables passed for tinting serve no more than that.
    if (fTint >= 1.0f || pModel == nullptr || pModel->GetGroupCount() > UI_EVERY_GROUP) {
        m_Layout.DrawModelRow(iRow, world);
        return;
    }
    // Every group takes the tint: colour entry 0 chooses the first colour.
    static constexpr u8 kTintEveryGroup[1] = {1};
    const UiEveryGroupTables& every = EveryGroupTables();
    // The tint applies to alpha as well as colour, so a dimmed picture also becomes more
    // transparent wherever alpha is blended.
    const Vector4 tint(fTint, fTint, fTint, fTint);
    m_Layout.DrawRowWithColors(iRow, world, tint, tint, reinterpret_cast<const u8*>(every.aiOrder), every.auShown,
                               kTintEveryGroup, every.aiFirstColour);
}

const Matrix44& CSetupMenuSetup::SlotAnchor(s32 iSlot) const
{
    if (m_s.bPage != 0) {
        // Side B starts at anchor 6 on both pages: equipment slot 8 uses anchor 8 and skill slot 4
        // anchor 7. Clamping keeps a slot outside the range on an existing anchor.
        return iSlot <= 5 ? m_s.amAnchor[std::max(iSlot, 0)] : m_s.amAnchor[kAnchorSlotB + std::min(iSlot - 6, 4)];
    }
    return iSlot <= 2 ? m_s.amAnchor[std::max(iSlot, 0)] : m_s.amAnchor[kAnchorSlotB + std::min(iSlot - 3, 2)];
}

void CSetupMenuSetup::DrawCharaPictures()
{
    // The viewer is not used in a stage, so it is not asked there and the pictures keep full
    // brightness.
    const bool bIdle = m_s.bInStage != 0 || Viewer().pfnIsIdle();
    const s32 c = m_s.iChara;
    // These two characters show one picture and one level plate, moved left, whichever side is
    // selected. Their picture dims to 0.5 during view mode instead of 0.3.
    if (c == 8 || c == 9) {
        m_s.afBright[0] = Approach(m_s.afBright[0], bIdle ? 1.0f : 0.5f);
        const f32 a = m_s.afBright[0];
        DrawAt(35, Moved(m_s.amAnchor[kAnchorFront], kPictureShift, 0.0f, 0.0f), a);
        DrawAt(33, Moved(m_s.amAnchor[kAnchorLevel], kPictureShift, 0.0f, 0.0f), 1.0f);
        return;
    }
    const s32 iActive = m_s.bSideB != 0 ? 1 : 0;
    m_s.afBright[iActive] = Approach(m_s.afBright[iActive], bIdle ? 1.0f : 0.3f);
    m_s.afBright[1 - iActive] = Approach(m_s.afBright[1 - iActive], 0.3f);
    const f32 fActive = m_s.afBright[iActive];
    // The active form stands in front with its level plate, the other behind without one. With
    // side B active that is row 36 in front and row 35 behind.
    DrawAt(35 + iActive, m_s.amAnchor[kAnchorFront], fActive);
    DrawAt(33 + iActive, m_s.amAnchor[kAnchorLevel], fActive);
    DrawAt(36 - iActive, m_s.amAnchor[kAnchorBack], m_s.afBright[1 - iActive]);
}

void CSetupMenuSetup::DrawSlotBoxes()
{
    const s32 nA = m_s.bPage != 0 ? 6 : 3;
    const s32 nB = m_s.bPage != 0 ? 5 : 3;
    for (s32 i = 0; i < nA; ++i) {
        DrawAt(6 + i, m_s.amAnchor[i], 1.0f);
    }
    for (s32 i = 0; i < nB; ++i) {
        // The boxes of side B follow directly after those of side A, so the skill page uses rows 9
        // to 11 for slots 3 to 5. That keeps row 6 + iSlot valid for the clips HandleInput plays.
        DrawAt(6 + nA + i, m_s.amAnchor[kAnchorSlotB + i], 1.0f);
    }
}

Matrix44 CSetupMenuSetup::SlotIconMatrix(s32 iRow) const
{
    const bool bSideB = iRow >= 27;
    // Rows 21 to 26 belong to side A and 27 to 31 to side B: row 29 is the third slot of side B
    // and uses anchor 8. The clamp keeps other rows on an existing anchor.
    const s32 i = std::clamp(bSideB ? iRow - 27 : iRow - 21, 0, bSideB ? 4 : 5);
    Matrix44 m = Moved(m_s.amAnchor[bSideB ? kAnchorSlotB + i : i], kIconShift, 0.0f, 0.0f);
    if (m_s.bPage == 0) {
        // The skill badges are smaller than the slot-kind icons but stand
        // where they do, at their depth: scaling the whole matrix would carry
        // the position towards the layout's origin (the badges fell between
        // the rows) and the badge behind the slot cursor's frame.
        const Vector4 depth = m.row[2];
        const Vector4 t = Translation(m);
        ScaleMatrixUniform(&m, m, kIconScale);
        m.row[2] = depth;
        Mat44SetTranslation(&m, t);
    }
    return m;
}

void CSetupMenuSetup::DrawSlotIcons()
{
    const s32 nA = m_s.bPage != 0 ? 6 : 3;
    const s32 nB = m_s.bPage != 0 ? 5 : 3;
    for (s32 i = 0; i < nA; ++i) {
        DrawAt(21 + i, SlotIconMatrix(21 + i), 1.0f);
    }
    for (s32 i = 0; i < nB; ++i) {
        // Unlike the boxes, the icons of side B start at row 27 on both pages, which is how
        // SetSlotIcons binds them.
        DrawAt(27 + i, SlotIconMatrix(27 + i), 1.0f);
    }
}

void CSetupMenuSetup::DrawCursor()
{
    if (m_s.bListOpen == 0) {
        // The slot cursor gives way to the list cursor while a list is open; the latter stands
        // where LayoutList last put it.
        DrawAt(17, SlotAnchor(m_s.iSlot), 1.0f);
        return;
    }
    Matrix44 view;
    Matrix44 proj;
    GetCommonUi().GetViewMatrix(&view);
    GetCommonUi().GetProjMatrix(&proj);
    if (CModelInst* pInst = m_Layout.GetCast().GetModelInst(18, -1)) {
        CCast& cast = m_Layout.GetCast();
        pInst->DrawWithTextureList(view, proj, m_s.mListCursor, reinterpret_cast<const s8*>(cast.GetGroupOrder(18)),
                                   cast.GetGroupMask(18), false, true);
    }
}

void CSetupMenuSetup::DrawListIcons()
{
    if (m_s.bListOpen == 0) {
        return;
    }
    Matrix44 view;
    Matrix44 proj;
    GetCommonUi().GetViewMatrix(&view);
    GetCommonUi().GetProjMatrix(&proj);
    bool bMore = false;
    const s32 n = std::min(VisibleRows(&bMore), SETUP_ROWS_SIDE_A);
    CCast& cast = m_Layout.GetCast();
    if (CModelInst* pInst = cast.GetModelInst(32, -1)) {
        // One model instance is drawn once per visible row, each time with the matrix LayoutList
        // prepared.
        for (s32 i = 0; i < n; ++i) {
            pInst->DrawWithTextureList(view, proj, m_s.amListIcon[i],
                                       reinterpret_cast<const s8*>(cast.GetGroupOrder(32)), cast.GetGroupMask(32),
                                       false, true);
        }
    }
    if (bMore) {
        m_Up.SetPosition(m_s.vArrowUp);
        m_Down.SetPosition(m_s.vArrowDown);
        // The arrows are calculated again after being moved, so that they are drawn at this
        // frame's position.
        m_Up.Calc();
        m_Down.Calc();
        m_Up.Draw(m_Layout.GetViewMatrix(), m_Layout.GetProjMatrix());
        m_Down.Draw(m_Layout.GetViewMatrix(), m_Layout.GetProjMatrix());
    }
}

void CSetupMenuSetup::DrawStatus()
{
    SetFont(0);
    // A preview exists only for an open equipment list; otherwise the current status is shown in
    // white.
    const bool bPreview = m_s.bListOpen != 0 && m_s.bPage != 0;
    for (s32 f = 0; f < 2; ++f) {
        const StatusPreview& current = m_s.data.GetStatus(f);
        const StatusPreview& shown = bPreview ? m_s.data.GetPreviewStatus(f) : current;
        for (s32 k = 0; k < 6; ++k) {
            // Form and entry select the anchor: form 1, entry 2 is 17 + 6 + 2 = 25, which is
            // "font_08".
            const Matrix44& anchor = m_s.amAnchor[kAnchorStatus + f * 6 + k];
            Vector4 screen;
            m_Layout.ProjectToScreen(Translation(anchor), &screen);
            // The text takes its size from the anchor's matrix and so follows the scaling of the
            // layout's animation.
            const f32 fScale = anchor.row[0].x;
            char szValue[32];
            std::snprintf(szValue, sizeof(szValue), "%d", static_cast<int>(SetupStatusShown(k, shown)));
            Vector4 colour(1.0f, 1.0f, 1.0f, 1.0f);
            if (bPreview) {
                const f32 fNew = k < STAT_COUNT ? shown.afStat[k] : f32(shown.iExpToNext);
                const f32 fOld = k < STAT_COUNT ? current.afStat[k] : f32(current.iExpToNext);
                colour = SetupPreviewColour(fNew, fOld);
            }
            s_pfnText(szValue, screen.x, screen.y, colour.x, colour.y, colour.z, colour.w, fScale, fScale,
                      kTextFlagsStatus, 0.0f, -64.0f, -64.0f);
        }
    }
}

const char* CSetupMenuSetup::SlotName(s32 iSlot, bool bEquipPage, s32 iValue) const
{
    if (!bEquipPage) {
        // Skill slots 3 to 5 belong to form B, whose names are stored under another key.
        return SkillName(m_s.iChara, iSlot > 2, iValue);
    }
    // Accessory slots (3..5 of form A, 8..10 of form B) name key 0 as well.
    const bool bAccessory = (iSlot >= 3 && iSlot <= 5) || iSlot >= 8;
    return bAccessory ? GetAccessoryName(static_cast<u32>(iValue))
                      : GetTableTextByKey(TEXT_KIND_BUKI, static_cast<u32>(iValue), 0);
}

void CSetupMenuSetup::DrawNames()
{
    SetFont(0);
    const bool bEquip = m_s.bPage != 0;
    const char* pszNone = GetHelpText("NONE_HAVE_ARMS_FONT", 0);
    // A null name means nothing is in the slot and the "none" text is drawn, unfitted. If that
    // text is missing too, the place stays blank.
    auto drawName = [&](const char* pszText, const Vector4& at, f32 fSx, f32 fSy) {
        if (pszText != nullptr) {
            DrawFittedText(pszText, at.x, at.y, fSx, fSy);
        } else if (pszNone != nullptr) {
            s_pfnText(pszNone, at.x, at.y, 1.0f, 1.0f, 1.0f, 1.0f, fSx, fSy, kTextFlagsName, 0.0f, -64.0f, -64.0f);
        }
    };
    const s32 nSlots = bEquip ? SETUP_EQUIP_SLOTS : SETUP_SKILL_SLOTS;
    for (s32 iSlot = 0; iSlot < nSlots; ++iSlot) {
        // Slot boxes 6.. carry their name anchors in box order.
        const s32 iBox = bEquip ? iSlot : (iSlot <= 2 ? iSlot : iSlot + 3);
        const Vector4 name = Translation(m_s.amSlotFont[iBox < SETUP_EQUIP_SLOTS ? iBox : 0]);
        const Vector4 slot = Translation(SlotAnchor(iSlot));
        const Vector4 at = ToScreen960(Vector4(name.x + slot.x, name.y + slot.y, name.z + slot.z, 1.0f));
        drawName(SlotName(iSlot, bEquip, m_s.data.GetSlotValue(bEquip, iSlot)), at, kSetupMenuSetupNameScale, kSetupMenuSetupNameScale);
    }
    if (m_s.bListOpen == 0) {
        return;
    }
    const s32 iSide = SlotOnSideB(m_s.iSlot) ? 1 : 0;
    const s32 n = VisibleRows(nullptr);
    const Matrix44& textAnchor = m_s.amListFont[iSide];
    const Vector4 text = Translation(textAnchor);
    const Vector4 window = Translation(m_s.amAnchor[kAnchorWindow + iSide]);
    const Vector4 at = ToScreen960(Vector4(text.x + window.x, text.y + window.y, text.z + window.z, 1.0f));
    const f32 fSx = textAnchor.row[0].x;
    const f32 fSy = textAnchor.row[1].y;
    for (s32 i = 0; i < n; ++i) {
        // The visible row is counted from iTop, so the names scroll with the cursor while their
        // places on the screen stay fixed.
        const s32 e = m_s.data.GetListEntry(bEquip, m_s.iSlot, m_s.cursor.iTop + i);
        const Vector4 row(at.x, at.y + f32(SetupListRowOffset(i, n)), at.z, 1.0f);
        drawName(SlotName(m_s.iSlot, bEquip, e), row, fSx, fSy);
    }
}

void CSetupMenuSetup::Draw()
{
    // The calls run from back to front: backdrop, pictures, the viewer's model, the main frame,
    // the list window, and the slots with their texts.
    m_Layout.DrawRow(3);
    DrawCharaPictures();
    if (m_s.bInStage == 0) {
        Viewer().pfnDraw();
    }
    m_Layout.DrawRow(2);
    // Slots, cursors, status and names appear only between the opening and closing clips, when
    // their anchors are at rest.
    const bool bActive = m_s.iState == SETSCR_ACTIVE;
    if (bActive && m_s.bListOpen != 0) {
        DrawAt(19 + (SlotOnSideB(m_s.iSlot) ? 1 : 0), m_s.amAnchor[kAnchorWindow + (SlotOnSideB(m_s.iSlot) ? 1 : 0)],
               1.0f);
    }
    const bool bIdle = m_s.bInStage != 0 || Viewer().pfnIsIdle();
    // The arrows are hidden during view mode, and in a stage unless there is a second party member
    // to change to.
    if (bIdle && (m_s.bInStage == 0 || m_s.i2P >= 0)) {
        DrawAt(4, m_s.amAnchor[kAnchorRight], 1.0f);
        DrawAt(5, m_s.amAnchor[kAnchorLeft], 1.0f);
    }
    if (bActive) {
        DrawSlotBoxes();
        DrawCursor();
        DrawListIcons();
        DrawSlotIcons();
        DrawStatus();
        DrawNames();
    }
    GetHelpWinUi().Draw(m_Layout.GetViewMatrix(), m_Layout.GetProjMatrix());
}

CSetupMenuSetup& GetSetupMenuSetup()
{
    // The one instance is built on the first call and lives until the program ends.
    static CSetupMenuSetup s_setup;
    return s_setup;
}
