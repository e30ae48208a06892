// The tower menu (see tower_menu_top.h).
#include "menu/tower_menu_top.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "data/config_data.h"
#include "data/flag_store.h"
#include "data/game_data.h"
#include "data/game_state.h"
#include "data/game_text.h"
#include "data/loader.h"
#include "data/quest_table.h"
#include "ui/save_flows.h"
#include "data/ui_assets.h"
#include "graphics/font.h"
#include "graphics/kmd/ckmd_toon.h"
#include "graphics/kmd/cmodelinst.h"
#include "graphics/render_state.h"
#include "menu/char_sel.h"
#include "menu/setup_menu_top.h"
#include "menu/tower_class_select.h"
#include "sound/bgm.h"
#include "sound/sys_voice.h"
#include "system/ccatasset.h"
#include "system/ctask.h"
#include "system/mouse_input.h"
#include "system/pad_input.h"
#include "ui/ccommonui.h"
#include "ui/cmenubaseui.h"
#include "ui/loading_screen.h"
#include "ui/mouse_rect.h"
#include "ui/msgbox.h"
#include "ui/tutorial.h"
#include "ui/ui_sets.h"

namespace {

constexpr const char* kMainSet = "TOWER_MAIN";
constexpr const char* kTitleSet = "TOWER_TITLE_S";
constexpr const char* kButtonSet = "TOWER_BUTTON";
constexpr const char* kInfoSet = "TOWER_INFO";
// Maps each layout row to a model and texture index of the tower asset. Rows 2 to 11 are the ten
// floor windows and share model 2, so their differences come from the textures, clips and draw
// matrices set for each row.
constexpr s32 kTowerMenuTopRowModel[TOWER_MENU_ROWS] = {0, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3};
// The position in this array is the index into amMain. Entries 1 to 10 place the floor windows, so
// window k uses entry 1 + k, and entries 0 and 11 place the up and down arrows (kUpJoint,
// kDownJoint).
constexpr const char* kMainJoints[12] = {"j_cur_00",     "j_kai_win_01", "j_kai_win_02", "j_kai_win_03",
                                         "j_kai_win_04", "j_kai_win_05", "j_kai_win_06", "j_kai_win_07",
                                         "j_kai_win_08", "j_kai_win_09", "j_kai_win_10", "j_cur_01"};
// The order must match the text array in Draw(): shown number, description, reward names.
constexpr const char* kInfoJoints[3] = {"font_00", "font_01", "font_03"};
// A hit returns the index in this array, which is added to iFirst to get the floor index, so the
// order must follow the windows from the lowest floor upward.
constexpr const char* kWindowRects[TOWER_WINDOW] = {"floor_01", "floor_02", "floor_03", "floor_04", "floor_05",
                                                    "floor_06", "floor_07", "floor_08", "floor_09", "floor_10"};
constexpr const char* kTowerMenuTopArrowRects[2] = {"floor_ucursor", "floor_dcursor"};
constexpr f32 kTowerMenuTopHelpWidth1 = 760.0f;
constexpr f32 kTowerMenuTopHelpWidth2 = 940.0f;
constexpr s32 kTowerMenuTopTextFlags = static_cast<s32>(0x8000000Au);
constexpr f32 kTextScale = 0.8f;
// Bits tested against the pad snapshot. The tutorial, reset and setup bits are read from uTrigger,
// but the save bit is read from uRepeatFast.
constexpr u32 kTowerMenuTopTutorialKey = 0x1;
constexpr u32 kSaveKey = 0x2;
constexpr u32 kResetKey = 0x100;
constexpr u32 kSetupKey = 0x800;
constexpr s32 kTutorialPage = 2;
constexpr s32 kUpJoint = 0;
constexpr s32 kDownJoint = 11;

TowerSeObserver s_pfnObserveSe = nullptr;

// Plays the sound first, then reports its name to the observer if one is set. Menu sounds that
// should be seen by the observer must go through this helper and not call the play function
// directly.
void Se(const char* pszName, s32 (*pfnPlay)(KORVEX::ISoundPlaybackCallback*, s32))
{
    pfnPlay(nullptr, 0);
    if (s_pfnObserveSe != nullptr) {
        s_pfnObserveSe(pszName);
    }
}
void SeCancel() { Se("CANCEL", &PlaySeCancel); }
void SeCursor() { Se("CURSOR", &PlaySeCursor); }
void SeDecide() { Se("DECIDE", &PlaySeDecide); }
void SeWndPage() { Se("WND_PAGE", &PlaySeWndPage); }

void SysVoice(const char* pszCue) { PlayTowerCue(GetSysVoiceBankName(), pszCue); }

CMenuCharSel& Panel() { return GetMenuCharSel(); }

// The last index of the highest unlocked ten.
s32 LastReachable(s32 iMaximum)
{
    // Lets the player browse to the end of the ten that holds the maximum, locked floors included.
    // With iMaximum = 12 this gives 19, and with 9 it gives 9, so the second ten opens only when
    // index 10 is unlocked.
    return iMaximum >= 40 ? 49 : iMaximum >= 30 ? 39 : iMaximum >= 20 ? 29 : iMaximum >= 10 ? 19 : 9;
}

void Append(char* pszOut, size_t uSize, const char* pszText)
{
    // pszOut must already be a terminated string. Text is added only if at least one character
    // fits besides the terminator; snprintf cuts the rest and keeps the result terminated.
    const size_t uUsed = std::strlen(pszOut);
    if (uUsed + 1 < uSize) {
        std::snprintf(pszOut + uUsed, uSize - uUsed, "%s", pszText);
    }
}

}  // namespace

// Passing null turns the reports off again.
void SetTowerSeObserver(TowerSeObserver pfnObserve) { s_pfnObserveSe = pfnObserve; }

// ---- life cycle

void CZavTowerMenuTop::ClearState()
{
    // Zero is the starting value for the whole state except the nodes and matrices below. A node
    // of 0 would pass the >= 0 test in RefreshJoints(), so "not found" has to be -1, and the
    // matrices start as identity because they are used even if no joint is ever read.
    std::memset(static_cast<void*>(&m_s), 0, sizeof(m_s));
    for (s32 i = 0; i < 12; ++i) {
        m_s.aiMainNode[i] = -1;
        Mat44Identity(&m_s.amMain[i]);
    }
    for (s32 i = 0; i < 3; ++i) {
        m_s.aiInfoNode[i] = -1;
        Mat44Identity(&m_s.amInfo[i]);
    }
    m_s.iButtonCurNode = -1;
    Mat44Identity(&m_s.mButtonCur);
}

// Also initialises both child menus and resets the save flow, so the owner needs no separate calls
// for them.
void CZavTowerMenuTop::Init()
{
    ClearState();
    m_Layout.Reset();
    m_Cursor.Reset();
    m_Up.Reset();
    m_Down.Reset();
    m_pTex0 = m_pTex1 = nullptr;
    m_Fade.Init();
    GetTowerClassSelect().Init();
    GetTowerSetupMenuTop().Init();
    GetGameSaveFlow().Reset();
    m_s.iStep = TOWER_STEP_NONE;
    m_s.iExitKind = TOWER_EXIT_NONE;
}

// Only issues the requests. Bind() has to wait until loading is done, because it takes models and
// textures out of the asset.
void CZavTowerMenuTop::Load()
{
    GetTowerUiAsset().Request(GetLoaderTask());
    GetTowerClassSelect().Load();
    GetTowerSetupMenuTop().Load();
}

void CZavTowerMenuTop::Bind()
{
    GetTowerUiAsset().Bind();
    m_Layout.CreateModelRows(TOWER_MENU_ROWS);
    for (s32 r = 0; r < TOWER_MENU_ROWS; ++r) {
        CKmd_Toon* pModel = AsModel(GetTowerUiAsset().GetModel(kTowerMenuTopRowModel[r], nullptr));
        CTexture* pTextures = AsTexture(GetTowerUiAsset().GetTexture(kTowerMenuTopRowModel[r], nullptr));
        // A row lacking its model or its texture is left without a model. Later code therefore
        // checks the result of GetModelInst() before using it.
        if (pModel != nullptr && pTextures != nullptr) {
            m_Layout.SetModel(pModel, pTextures, r);
        }
    }
    // The cursor and both arrows come from the common UI pack, not from the tower asset, and are
    // built only if that pack is loaded at this moment.
    const CatAssetInfo* pCommon = GetCommonUiPack();
    if (pCommon != nullptr && CatIsLoaded(pCommon)) {
        m_Cursor.Build(pCommon, "CUR_WIDTH");
        m_Up.Build(pCommon, "CUR_LENGTH");
        m_Down.Build(pCommon, "CUR_LENGTH");
    }
    GetTowerClassSelect().Bind();
    GetTowerSetupMenuTop().Bind();
}

// ClearState() at the end also wipes iExitKind and bActive, so the caller has to read
// GetExitKind() before this. The texture pointers are dropped because they point into the asset
// released here.
void CZavTowerMenuTop::Release()
{
    m_Layout.Release();
    GetTowerUiAsset().Release();
    m_Cursor.Release();
    m_Up.Release();
    m_Down.Release();
    m_pTex0 = m_pTex1 = nullptr;
    m_Fade.Disable();
    GetTowerClassSelect().Release();
    GetTowerSetupMenuTop().Release();
    GetGameSaveFlow().Reset();
    StopBgm(60);
    ClearState();
}

// Selects by iChild alone, so iChild must be set before bChildRunning is raised. Any value other
// than TOWER_CHILD_SETUP gives the report.
CMenuChildBase* CZavTowerMenuTop::Child()
{
    if (m_s.iChild == TOWER_CHILD_SETUP) {
        return &GetTowerSetupMenuTop();
    }
    return &GetTowerClassSelect();
}

// ---- per-floor data

void CZavTowerMenuTop::ReadFloors()
{
    // The texts are copied once per Open(), so Draw() needs no table lookups. A floor without a
    // quest (negative index) gets number 0 and empty strings.
    for (s32 i = 0; i < TOWER_FLOORS; ++i) {
        const s32 q = GetQuestIndexOf(i, QUEST_INDEX_FLOOR);
        m_s.aiShownNumber[i] = q >= 0 ? GetQuestValue(q) : 0;
        const char* pszDescription = q >= 0 ? GetQuestObjective(q) : nullptr;
        std::snprintf(m_s.aszDescription[i], TOWER_DESCRIPTION_BYTES, "%s",
                      pszDescription != nullptr ? pszDescription : "");
        char* pszNames = m_s.aszNames[i];
        pszNames[0] = '\0';
        for (s32 n = 0; q >= 0 && n < TOWER_NAME_KEYS; ++n) {
            const u32 uKey = GetQuestRewardKey(q, n);
            const char* pszName = uKey != 0 ? GetNameTextByKey(uKey, 0) : nullptr;
            // Skips unused keys (0) and keys without a name, so the list has no blank lines
            // between names.
            if (pszName == nullptr) {
                continue;
            }
            // The line break goes in front of every name but the first: two names give "A\nB" with
            // no trailing break.
            if (pszNames[0] != '\0') {
                Append(pszNames, TOWER_NAMES_BYTES, "\n");
            }
            Append(pszNames, TOWER_NAMES_BYTES, pszName);
        }
    }
}

// Derives iMaximum from the best record among the ten characters. A best floor of 12 unlocks
// indexes 0 to 12, that is floors 1 to 13; a best floor of 50 is cut to 49, the last valid index.
// Must run again whenever the records change.
void CZavTowerMenuTop::ReadBestFloors()
{
    s32 iBest = 0;
    for (s32 c = 0; c < 10; ++c) {
        m_s.aiBestFloor[c] = GetCharaTowerFloor(c);
        iBest = m_s.aiBestFloor[c] > iBest ? m_s.aiBestFloor[c] : iBest;
    }
    m_s.iMaximum = iBest < TOWER_FLOORS - 1 ? iBest : TOWER_FLOORS - 1;
}

// Higher floors lie above the window while a reachable floor is past its
// top row; lower floors below it while its bottom row is not floor 1.
bool CZavTowerMenuTop::ShowsUpArrow() const { return m_s.iLast < LastReachable(m_s.iMaximum); }
bool CZavTowerMenuTop::ShowsDownArrow() const { return m_s.iFirst > 0; }

// ---- looks

void CZavTowerMenuTop::PlayRow(s32 iRow, const char* pszSet, s32 n, bool bLoop, bool bMatAnim)
{
    PlayTowerRowClip(m_Layout, iRow, pszSet, n, bLoop, bMatAnim);
}

// Picks the locked or unlocked clip for each window. With iFirst = 5 and iMaximum = 12, windows 0
// to 7 are unlocked and 8 and 9 locked. The choice is made only at this call, so it has to be
// repeated after iFirst or iMaximum changes.
void CZavTowerMenuTop::ShowWindows(s32 iUnlocked, s32 iLocked, bool bLoop)
{
    for (s32 k = 0; k < TOWER_WINDOW; ++k) {
        const bool bLocked = m_s.iFirst + k > m_s.iMaximum;
        PlayRow(TOWER_ROW_FIRST_WINDOW + k, kButtonSet, bLocked ? iLocked : iUnlocked, bLoop, true);
    }
}

void CZavTowerMenuTop::ShowFloorWindowsIn() { ShowWindows(0, 1, false); }
void CZavTowerMenuTop::ShowFloorWindowsIdle() { ShowWindows(2, 3, false); }
void CZavTowerMenuTop::ShowFloorWindowsOut() { ShowWindows(5, 6, false); }

// Puts the current numbers and colours of the list onto the models. It reads iFirst and iCurrent,
// so call it after both are final.
void CZavTowerMenuTop::SetTextures()
{
    if (m_pTex0 == nullptr) {
        return;
    }
    for (s32 k = 0; k < TOWER_WINDOW; ++k) {
        const s32 f = m_s.iFirst + k;
        if (CModelInst* pRow = m_Layout.GetCast().GetModelInst(TOWER_ROW_FIRST_WINDOW + k, -1)) {
            // Indexes 0 to 49 of this texture set are chosen by floor, and 50 to 54 by the ten the
            // floor belongs to. Floor index 23 uses 23 on one material and 52 on the other.
            pRow->SetMaterialTexture("KLD7_kai_win", 0, m_pTex0, f / 10 + 50);
            pRow->SetMaterialTexture("KLD7_kai", 0, m_pTex0, f);
        }
    }
    CModelInst* pInfo = m_Layout.GetCast().GetModelInst(TOWER_ROW_INFO, -1);
    if (pInfo == nullptr) {
        return;
    }
    const s32 c = m_s.iCurrent;
    pInfo->SetMaterialTexture("KLD7_kai_num", 0, m_pTex0, c);
    if (m_pTex1 != nullptr) {
        const char* const apszMaterial[6] = {"KLD7_info_title_00", "KLD7_info_title_01", "KLD7_info_title_02",
                                             "KLD7_win_00",        "KLD7_win_01",        "KLD7_win_02"};
        for (s32 m = 0; m < 6; ++m) {
            // Each of the six materials has five consecutive textures, one for each ten. Floor
            // index 23 on material 2 gives 2 + 10 = 12; the largest index is 4 + 25 = 29.
            pInfo->SetMaterialTexture(apszMaterial[m], 0, m_pTex1, c / 10 + 5 * m);
        }
    }
}

void CZavTowerMenuTop::OpenHelp(const char* pszUpper, s32 iOccurrence, const char* pszLower)
{
    CHelpWinUi& help = GetHelpWinUi();
    help.ClearState();
    help.Open(GetHelpText(pszUpper, iOccurrence), GetHelpText(pszLower, 0), kTowerMenuTopHelpWidth1, kTowerMenuTopHelpWidth2);
}

// The list coming in: title, windows, cursor, arrows and information.
void CZavTowerMenuTop::PlayListPlays(bool bMainMat)
{
    // bMainMat is passed on as the material animation switch of the main row only: false when the
    // intro runs out by itself, true when Skip() cuts it short.
    PlayRow(TOWER_ROW_MAIN, kMainSet, 4, false, bMainMat);
    PlayRow(TOWER_ROW_TITLE, kTitleSet, 0, false, true);
    ShowFloorWindowsIn();
    OpenMenuUi(&m_Cursor);
    OpenMenuUi(&m_Up);
    m_Down.PlayAppear();
    PlayRow(TOWER_ROW_INFO, kInfoSet, 0, false, true);
}

// Starts the closing clips only. The caller must also set TOWER_STEP_LEAVING, the fade and
// iEndingKind, since RunSteps() needs them to finish.
void CZavTowerMenuTop::PlayLeaving()
{
    PlayRow(TOWER_ROW_MAIN, kMainSet, 7, false, true);
    PlayRow(TOWER_ROW_TITLE, kTitleSet, 2, false, true);
    ShowFloorWindowsOut();
    PlayRow(TOWER_ROW_INFO, kInfoSet, 2, false, true);
}

// ---- open

void CZavTowerMenuTop::Open(s32 iFloor, bool bReport)
{
    // The panel is opened here for floor index 0, but bPanelOpen stays 0, so this menu neither
    // updates nor draws it until Decide() opens it again for the chosen floor.
    m_s.iChild = TOWER_CHILD_REPORT;
    m_s.bReportPending = bReport ? 1 : 0;
    m_s.bPanelOpen = 0;
    Panel().Open(CHARSEL_MODE_TOWER, 0);
    Panel().PlayAppear(1);

    ReadFloors();
    ReadBestFloors();

    // Converts floor 1..50 to an index and limits it twice, first to the table and then to the
    // unlocked floors. iFloor = 60 with iMaximum = 12 goes 59, 49, 12.
    s32 iCurrent = iFloor - 1;
    iCurrent = iCurrent < 0 ? 0 : iCurrent > TOWER_FLOORS - 1 ? TOWER_FLOORS - 1 : iCurrent;
    m_s.iCurrent = iCurrent < m_s.iMaximum ? iCurrent : m_s.iMaximum;
    // The window always spans ten floors with iLast = iFirst + 9. An index above 9 becomes the
    // window's top row: index 12 shows 3 to 12.
    if (m_s.iCurrent > 9) {
        m_s.iFirst = m_s.iCurrent - 9;
        m_s.iLast = m_s.iCurrent;
    } else {
        m_s.iFirst = 0;
        m_s.iLast = 9;
    }

    m_s.bRewardPending = GetTowerCleanMarker() ? 1 : 0;
    m_s.bResetAsked = 0;
    m_s.bTitleAsked = 0;

    CModelInst* pMain = m_Layout.GetCast().GetModelInst(TOWER_ROW_MAIN, -1);
    // Nodes are looked up once here and their matrices read each frame in RefreshJoints(). A
    // missing model or an unfound joint must leave a negative node.
    for (s32 i = 0; i < 12; ++i) {
        m_s.aiMainNode[i] = pMain != nullptr ? pMain->FindNode(kMainJoints[i]) : -1;
    }
    CModelInst* pButton = m_Layout.GetCast().GetModelInst(TOWER_ROW_FIRST_WINDOW, -1);
    m_s.iButtonCurNode = pButton != nullptr ? pButton->FindNode("j_cur_00") : -1;
    CModelInst* pInfo = m_Layout.GetCast().GetModelInst(TOWER_ROW_INFO, -1);
    for (s32 i = 0; i < 3; ++i) {
        m_s.aiInfoNode[i] = pInfo != nullptr ? pInfo->FindNode(kInfoJoints[i]) : -1;
    }
    m_pTex0 = AsTexture(GetTowerUiAsset().GetTexture(0, "TOWER_TEX0"));
    m_pTex1 = AsTexture(GetTowerUiAsset().GetTexture(0, "TOWER_TEX1"));
    // Needs the two texture pointers fetched just above as well as iFirst and iCurrent.
    SetTextures();

    // With a report requested the intro is passed over: the leaving step finds bReportPending set
    // and opens the report child. FinishChild() then brings the list in.
    m_s.iStep = bReport ? TOWER_STEP_LEAVING : TOWER_STEP_OPEN;
    OpenHelp("TOWER_TEXT_U0", 0, "TOWER_TEXT_D0");

    m_s.bActive = 1;
    StopBgm(60);
    const char* pszMusic = GetSoundCueText("SOUND_CUE_33", 0);
    if (pszMusic != nullptr) {
        PlayBgm(pszMusic, TakeBgmFade(), 30);
    }
    // The byte is set to 1 when the list is first shown, so this cue plays only while that has not
    // happened yet.
    if (GetTowerMenuByte() == 0) {
        SysVoice("n10sys010020");
    }
    m_s.iExitKind = TOWER_EXIT_NONE;
    m_s.bSaveStarted = 0;
    // Stays disabled for as long as the menu is in use; both ways out, to the title and to the
    // stage, enable it again.
    SetMouseDecideDisabled(true);
}

// ---- per frame

void CZavTowerMenuTop::Update()
{
    if (m_s.bActive == 0) {
        return;
    }
    CGameSaveFlow& save = GetGameSaveFlow();
    // A running save flow holds the whole menu: no input, steps, joints or fade until it is idle
    // again.
    if (!save.IsIdle()) {
        return;
    }
    // First frame after the save flow has ended. The help window is opened again with the floor
    // list's texts.
    if (m_s.bSaveStarted != 0) {
        m_s.bSaveStarted = 0;
        OpenHelp("TOWER_TEXT_U0", 0, "TOWER_TEXT_D0");
    }
    // An answer is handled on the first frame the box is found closed after bBoxWasOpen was set.
    // This must come before the three flags are cleared below, since bResetAsked and bTitleAsked
    // tell which question was answered.
    if (m_s.iStep == TOWER_STEP_FLOOR_LIST && MsgBoxIsClosed()) {
        if (m_s.bRewardPending != 0) {
            GiveTowerReward(m_s.szMessage);
        }
        if (m_s.bBoxWasOpen != 0 && MsgBoxGetAnswer() == 1) {
            if (m_s.bResetAsked != 0) {
                for (s32 c = 0; c < 10; ++c) {
                    ResetBestTowerFloor(c);
                }
                // The cleared records change iMaximum, and the window clips depend on it, so both
                // are refreshed in this order.
                ReadBestFloors();
                ShowFloorWindowsIdle();
                SetFlag("adv506_03", 0);
            } else if (m_s.bTitleAsked != 0) {
                PlayLeaving();
                m_s.iStep = TOWER_STEP_LEAVING;
                m_Fade.FadeOutBlack(4.0f, 1.0f);
                // Kept until End() turns it into the exit kind, once the closing clip and the fade
                // are over.
                m_s.iEndingKind = TOWER_EXIT_TITLE;
                GetHelpWinUi().ClearState();
                SeCancel();
                StartLoadingScreen(0);
                SetMouseDecideDisabled(false);
            }
        }
    }
    // An open message box stops everything below, so keys pressed to answer it cannot also move
    // the list.
    if (!MsgBoxIsClosed()) {
        m_s.bBoxWasOpen = 1;
        return;
    }
    m_s.bBoxWasOpen = 0;
    m_s.bResetAsked = 0;
    m_s.bTitleAsked = 0;

    if (m_s.bChildRunning == 0) {
        CTutorialLauncher& tutorial = GetTutorialLauncher();
        tutorial.Update();
        // An open tutorial blocks the list and the panel, but RunSteps() below still runs.
        if (tutorial.IsIdle()) {
            if (m_s.bPanelOpen == 0) {
                UpdateFloorList();
            } else {
                // The panel's result is read before its update, so a choice made in the update is
                // seen on the next frame. After a decision the step is TOWER_STEP_LEAVING and the
                // panel is no longer updated, which keeps the chosen party fixed for End().
                UpdateCharSel();
                if (m_s.iStep == TOWER_STEP_FLOOR_LIST) {
                    Panel().Update();
                }
            }
        }
        RunSteps();
    } else if (CMenuChildBase* pChild = Child()) {
        pChild->Update();
        // The two children signal their end differently: the setup menu by no longer being open,
        // the report through IsFinished().
        const bool bDone = m_s.iChild == TOWER_CHILD_SETUP ? !GetTowerSetupMenuTop().IsOpen()
                                                            : pChild->IsFinished() != 0;
        if (bDone) {
            FinishChild();
        }
    }

    RefreshJoints();
    m_Cursor.Calc();
    m_Up.Calc();
    m_Down.Calc();
    // Places the cursor on the current window. Orientation comes from the window's joint; the
    // position is that joint plus the offset of the cursor joint inside the button model. For
    // iFirst = 3 and iCurrent = 5, k is 2 and amMain[3] is used.
    const s32 k = m_s.iCurrent - m_s.iFirst;
    if (k >= 0 && k < TOWER_WINDOW) {
        Matrix44 mPlace = m_s.amMain[1 + k];
        Vector4 vOffset;
        Vector4 vBase;
        Mat44GetTranslation(&vOffset, m_s.mButtonCur);
        Mat44GetTranslation(&vBase, mPlace);
        Mat44SetTranslation(&mPlace, Vector4{vBase.x + vOffset.x, vBase.y + vOffset.y, vBase.z + vOffset.z, 1.0f});
        m_Cursor.SetWorldMatrix(mPlace);
    }
    m_Up.SetWorldMatrix(m_s.amMain[kUpJoint]);
    m_Down.SetWorldMatrix(m_s.amMain[kDownJoint]);
    m_Fade.Update(1.0f);
    m_Layout.Calc();
}

// Returns from either child by bringing the list in again from TOWER_STEP_LIST_IN. Clearing
// bReportPending matters: if it stayed set, the next leaving step would open the report instead of
// ending the menu, and MoveTo() could not start the report again.
void CZavTowerMenuTop::FinishChild()
{
    m_s.bChildRunning = 0;
    m_s.bReportPending = 0;
    PlayRow(TOWER_ROW_MAIN, kMainSet, 4, false, true);
    ShowFloorWindowsIn();
    PlayRow(TOWER_ROW_INFO, kInfoSet, 0, false, true);
    m_Down.PlayAppear();
    OpenMenuUi(&m_Up);
    OpenMenuUi(&m_Cursor);
    OpenHelp("TOWER_TEXT_U0", 0, "TOWER_TEXT_D0");
    m_s.iStep = TOWER_STEP_LIST_IN;
    SeWndPage();
}

// Copies the joint matrices that Update() and Draw() use for placement. Where a model, node or
// matrix is missing, the previous value is kept, which is identity after ClearState().
void CZavTowerMenuTop::RefreshJoints()
{
    CCast& cast = m_Layout.GetCast();
    if (CModelInst* pMain = cast.GetModelInst(TOWER_ROW_MAIN, -1)) {
        for (s32 i = 0; i < 12; ++i) {
            if (const Matrix44* p = m_s.aiMainNode[i] >= 0 ? pMain->GetWorldMatrix(m_s.aiMainNode[i]) : nullptr) {
                m_s.amMain[i] = *p;
            }
        }
    }
    if (CModelInst* pButton = cast.GetModelInst(TOWER_ROW_FIRST_WINDOW, -1)) {
        if (const Matrix44* p = m_s.iButtonCurNode >= 0 ? pButton->GetWorldMatrix(m_s.iButtonCurNode) : nullptr) {
            m_s.mButtonCur = *p;
        }
    }
    if (CModelInst* pInfo = cast.GetModelInst(TOWER_ROW_INFO, -1)) {
        for (s32 i = 0; i < 3; ++i) {
            if (const Matrix44* p = m_s.aiInfoNode[i] >= 0 ? pInfo->GetWorldMatrix(m_s.aiInfoNode[i]) : nullptr) {
                m_s.amInfo[i] = *p;
            }
        }
    }
}

void CZavTowerMenuTop::RunSteps()
{
    // The main row's clip is the clock for all steps: each case starts the next clip, and nothing
    // advances until that clip has ended.
    if (!IsTowerRowEnd(m_Layout, TOWER_ROW_MAIN)) {
        return;
    }
    switch (m_s.iStep) {
    case TOWER_STEP_OPEN:
        PlayRow(TOWER_ROW_MAIN, kMainSet, 0, false, true);
        m_s.iStep = TOWER_STEP_GREETING;
        break;
    case TOWER_STEP_GREETING:
        PlayRow(TOWER_ROW_MAIN, kMainSet, 1, false, false);
        m_s.iStep = TOWER_STEP_INTRO;
        break;
    case TOWER_STEP_INTRO:
        PlayRow(TOWER_ROW_MAIN, kMainSet, 2, false, true);
        m_s.iStep = TOWER_STEP_INTRO_MIDDLE;
        break;
    case TOWER_STEP_INTRO_MIDDLE:
        PlayRow(TOWER_ROW_MAIN, kMainSet, 3, false, true);
        m_s.iStep = TOWER_STEP_INTRO_END;
        break;
    case TOWER_STEP_INTRO_END:
        PlayListPlays(false);
        m_s.iStep = TOWER_STEP_LIST_IN;
        break;
    case TOWER_STEP_LIST_IN:
        PlayRow(TOWER_ROW_MAIN, kMainSet, 5, false, true);
        m_s.iStep = TOWER_STEP_LIST_SHOWN;
        break;
    case TOWER_STEP_LIST_SHOWN:
        PlayRow(TOWER_ROW_MAIN, kMainSet, 6, true, true);
        PlayRow(TOWER_ROW_TITLE, kTitleSet, 1, true, true);
        PlayRow(TOWER_ROW_INFO, kInfoSet, 1, true, true);
        ShowFloorWindowsIdle();
        // The voice is left out only if both the record mark and the byte are already set. Setting
        // both here also allows SkipIntro() on later openings and silences the cue in Open().
        if (!(IsTowerRecordShown() && GetTowerMenuByte() != 0)) {
            SysVoice((std::rand() & 1) != 0 ? "n11sys010010" : "n10sys010010");
            SetTowerRecordShown(true);
            SetTowerMenuByte(1);
        }
        m_s.iStep = TOWER_STEP_FLOOR_LIST;
        break;
    case TOWER_STEP_LEAVING:
        // Two conditions must hold before the menu is left: the main row's clip has ended (checked
        // above) and the fade reports its end.
        if (!m_Fade.IsFadeOutEnd()) {
            break;
        }
        if (m_s.bReportPending != 0) {
            m_s.iChild = TOWER_CHILD_REPORT;
            GetTowerClassSelect().Open();
            m_s.bChildRunning = 1;
        } else {
            End();
        }
        break;
    default:
        break;
    }
}

// Hands the result over to the game state: floor, quest and party. The floor is stored from 1
// while the quest is looked up from 0, so index 12 sets floor 13 and the quest of index 12. The
// party is read from the panel, which must still hold its choice.
void CZavTowerMenuTop::End()
{
    m_s.bActive = 0;
    StopBgm(60);
    m_s.iExitKind = m_s.iEndingKind == TOWER_EXIT_TITLE ? TOWER_EXIT_TITLE : TOWER_EXIT_STAGE;
    SetTowerFloor(m_s.iCurrent + 1);
    SetCurQuest(GetQuestIndexOf(m_s.iCurrent, QUEST_INDEX_FLOOR));
    CMenuCharSel& panel = Panel();
    const s32 iFirst = panel.GetFirstChara();
    SetPartyMember(0, iFirst, panel.GetCharaForm(iFirst));
    const s32 iSecond = panel.GetSecondChara();
    // -1 means no second character was picked, which makes a party of one.
    if (iSecond == -1) {
        SetPartyCount(1);
    } else {
        SetPartyMember(1, iSecond, panel.GetCharaForm(iSecond));
        SetPartyCount(2);
    }
}

// TOWER_STEP_INTRO..TOWER_STEP_INTRO_END: straight to the list coming in.
void CZavTowerMenuTop::Skip()
{
    // The list clips replace the intro clip that is still playing, so the remaining intro steps
    // are never entered.
    PlayListPlays(true);
    m_s.iStep = TOWER_STEP_LIST_IN;
    SeDecide();
}

// TOWER_STEP_GREETING, once greeted: straight to the list.
void CZavTowerMenuTop::SkipIntro()
{
    // Refused until the list has been shown once before, and during the first five frames of the
    // main clip.
    if (GetTowerMenuByte() == 0 || m_Layout.GetCast().GetMotionFrame(TOWER_ROW_MAIN) < 5.0f) {
        return;
    }
    PlayRow(TOWER_ROW_MAIN, kMainSet, 5, false, true);
    PlayRow(TOWER_ROW_TITLE, kTitleSet, 0, false, true);
    ShowFloorWindowsIdle();
    OpenMenuUi(&m_Cursor);
    OpenMenuUi(&m_Up);
    m_Down.PlayAppear();
    PlayRow(TOWER_ROW_INFO, kInfoSet, 0, false, true);
    // Goes directly to the list step, without passing through TOWER_STEP_LIST_IN and
    // TOWER_STEP_LIST_SHOWN.
    m_s.iStep = TOWER_STEP_FLOOR_LIST;
}

// Called for a click or the decide key at any step, so it tests the step itself. The greeting is
// checked before the lock, and a locked floor gives the cancel sound only when the list is taking
// input.
void CZavTowerMenuTop::Decide()
{
    if (m_s.iStep == TOWER_STEP_GREETING) {
        SkipIntro();
        return;
    }
    if (!IsUnlocked(m_s.iCurrent)) {
        if (m_s.iStep == TOWER_STEP_FLOOR_LIST) {
            SeCancel();
        }
        return;
    }
    if (m_s.iStep >= TOWER_STEP_INTRO && m_s.iStep <= TOWER_STEP_INTRO_END) {
        Skip();
    } else if (m_s.iStep == TOWER_STEP_FLOOR_LIST) {
        Panel().Open(CHARSEL_MODE_TOWER, m_s.iCurrent);
        Panel().TakeMouseDecide();
        Panel().PlayAppear(1);
        m_s.bPanelOpen = 1;
        SeDecide();
        PlayEventVoice(5);
        // The cheat switch selects the second text stored under the same key.
        OpenHelp("TOWER_CHAR_SEL_U0", GetCheatSwitch(0) != 0 ? 1 : 0, "TOWER_CHAR_SEL_D0");
    }
}

void CZavTowerMenuTop::MoveTo(s32 iFloor)
{
    // The ten tests below accept the same floors as LastReachable(). With iMaximum = 12, index 19
    // is accepted although it is locked, while 20 falls to the last branch and is brought back to
    // 19. Index 50 also ends there, and a negative index stays at 0 without a sound.
    s32 i = iFloor;
    if (i < 0) {
        i = 0;
    } else if (i < TOWER_FLOORS && !(i >= 10 && m_s.iMaximum < 10) && !(i >= 20 && m_s.iMaximum < 20) &&
               !(i >= 30 && m_s.iMaximum < 30) && !(i >= 40 && m_s.iMaximum < 40)) {
        SeCursor();
    } else {
        // Past the floors that can be reached: back to the last of them,
        // and the report opens the first time.
        i = LastReachable(m_s.iMaximum);
        m_s.iLast = i;
        m_s.iFirst = i - 9;
        // bReportPending keeps the report from being started twice; FinishChild() clears it, after
        // which another move past the end opens the report again.
        if (m_s.bReportPending == 0) {
            PlayRow(TOWER_ROW_MAIN, kMainSet, 7, false, true);
            ShowFloorWindowsOut();
            PlayRow(TOWER_ROW_INFO, kInfoSet, 2, false, true);
            m_s.iStep = TOWER_STEP_LEAVING;
            m_s.bReportPending = 1;
            SeWndPage();
        }
    }
    m_s.iCurrent = i;
    // Scrolls just far enough to show the floor: from window 0 to 9, index 10 gives 1 to 10. Both
    // edges change together to keep the span at ten.
    if (i > m_s.iLast) {
        m_s.iLast = i;
        m_s.iFirst = i - 9;
    } else if (i < m_s.iFirst) {
        m_s.iFirst = i;
        m_s.iLast = i + 9;
    }
    // The idle clips would overwrite the closing clips just started for the report.
    if (m_s.iStep != TOWER_STEP_LEAVING) {
        ShowFloorWindowsIdle();
    }
    SetTextures();
}

void CZavTowerMenuTop::UpdateFloorList()
{
    CMouseRectTable& rects = GetMouseRectTable();
    const s32 iHover = rects.HitHover(TOWER_RECT_SECTION, kWindowRects, TOWER_WINDOW, nullptr);
    const s32 iClick = rects.HitClick(TOWER_RECT_SECTION, kWindowRects, TOWER_WINDOW, nullptr);
    const s32 iArrow = rects.HitClick(TOWER_RECT_SECTION, kTowerMenuTopArrowRects, 2, nullptr);
    // While the mouse is on a window or clicks an arrow, pad input is ignored for this frame.
    if (iHover >= 0 || iClick >= 0 || iArrow >= 0) {
        // Moving only to a different floor keeps a resting mouse from replaying the cursor sound
        // and clips every frame. The move comes before the click, so Decide() works on the floor
        // under the mouse.
        if (iHover >= 0 && m_s.iStep == TOWER_STEP_FLOOR_LIST && m_s.iFirst + iHover != m_s.iCurrent) {
            MoveTo(m_s.iFirst + iHover);
        }
        if (iClick >= 0) {
            Decide();
        }
        if (iArrow == 0 && m_s.iStep == TOWER_STEP_FLOOR_LIST && ShowsUpArrow()) {
            MoveTo(m_s.iCurrent + 1);
        } else if (iArrow == 1 && m_s.iStep == TOWER_STEP_FLOOR_LIST && ShowsDownArrow()) {
            MoveTo(m_s.iCurrent - 1);
        }
        return;
    }

    const PadSnapshot& pad = *GetPadState();
    // Until the tutorial page has been seen, no pad key below is reached, and the page opens by
    // itself once the list step is active.
    if (!IsTutorialSeen(kTutorialPage) || (pad.uTrigger & kTowerMenuTopTutorialKey) != 0) {
        if (m_s.iStep == TOWER_STEP_FLOOR_LIST) {
            GetTutorialLauncher().Open(kTutorialPage);
        }
        return;
    }
    // The first matching key wins, so cancel goes before reset, decide and movement when several
    // are pressed together. Both questions start on "no", and the flag set with each tells
    // Update() what a "yes" means.
    if ((pad.uTrigger & PAD_CANCEL) != 0 && m_s.iStep == TOWER_STEP_FLOOR_LIST) {
        PlayEventVoice(3);
        MsgBoxSetText(GetHelpText("TITLE_BACK_CONFIRM", 0));
        MsgBoxSetDefaultAnswer(false);
        MsgBoxOpen(MSGBOX_YESNO);
        m_s.bTitleAsked = 1;
    } else if ((pad.uTrigger & kResetKey) != 0 && m_s.iStep == TOWER_STEP_FLOOR_LIST) {
        MsgBoxSetText(GetHelpText("TOWER_DATA_RESET_WIN", 0));
        MsgBoxSetDefaultAnswer(false);
        MsgBoxOpen(MSGBOX_YESNO);
        m_s.bResetAsked = 1;
    } else if ((pad.uTrigger & PAD_DECIDE) != 0) {
        Decide();
    } else if ((pad.uTrigger & kSetupKey) != 0 && m_s.iStep == TOWER_STEP_FLOOR_LIST) {
        // Child() chooses by iChild, so it is set together with bChildRunning. The step stays at
        // the list until FinishChild() changes it.
        m_s.iChild = TOWER_CHILD_SETUP;
        m_s.bChildRunning = 1;
        GetTowerSetupMenuTop().Open();
        SeWndPage();
    } else if ((pad.uRepeat & PAD_UP) != 0 && m_s.iStep == TOWER_STEP_FLOOR_LIST) {
        // Up means a higher floor, because higher floors stand above in the list.
        MoveTo(m_s.iCurrent + 1);
    } else if ((pad.uRepeat & PAD_DOWN) != 0 && m_s.iStep == TOWER_STEP_FLOOR_LIST) {
        MoveTo(m_s.iCurrent - 1);
    } else if ((pad.uRepeatFast & kSaveKey) != 0) {
        // Unlike the movement keys, this is not limited to the list step. bSaveStarted makes
        // Update() restore the help texts when the flow is idle again.
        GetGameSaveFlow().m_iState = 0;
        m_s.bSaveStarted = 1;
    }
}

void CZavTowerMenuTop::UpdateCharSel()
{
    const s32 iResult = Panel().GetResult();
    // The step test lets a decision start the leaving only once, even if the panel keeps reporting
    // it. bPanelOpen is left set, so the panel is still drawn during the fade.
    if (iResult == CHARSEL_RESULT_DECIDE && m_s.iStep != TOWER_STEP_LEAVING) {
        PlayLeaving();
        m_s.iStep = TOWER_STEP_LEAVING;
        m_Fade.FadeOutBlack(24.0f, 1.0f);
        m_s.iEndingKind = TOWER_EXIT_STAGE;
        GetHelpWinUi().ClearState();
        SysVoice("n11sys010020");
        SetMouseDecideDisabled(false);
    } else if (iResult == CHARSEL_RESULT_CANCEL) {
        m_s.bPanelOpen = 0;
        OpenHelp("TOWER_TEXT_U0", 0, "TOWER_TEXT_D0");
    }
}

// Only one side gets the time step: while a child runs, the list's own clips, cursor and arrows
// stand still.
void CZavTowerMenuTop::Animate(f32 fDt)
{
    if (m_s.bChildRunning != 0) {
        if (CMenuChildBase* pChild = Child()) {
            pChild->Animate(fDt);
        }
        return;
    }
    m_Cursor.Update(fDt);
    m_Up.Update(fDt);
    m_Down.Update(fDt);
    m_Layout.UpdateAll(fDt);
}

// ---- drawing

void CZavTowerMenuTop::Draw()
{
    if (m_s.bActive == 0) {
        return;
    }
    const s32 iStep = m_s.iStep;
    if (m_s.bChildRunning == 0) {
        m_Layout.DrawRow(TOWER_ROW_MAIN);
        // The comparison includes TOWER_STEP_LEAVING, so the closing clips are visible; the cursor
        // and arrows below are left out there.
        if (iStep >= TOWER_STEP_LIST_SHOWN) {
            GetHelpWinUi().Draw(m_Layout.GetViewMatrix(), m_Layout.GetProjMatrix());
            for (s32 k = 0; k < TOWER_WINDOW; ++k) {
                // Each window is drawn with the matrix of its joint on the main model, so the
                // windows follow the main row's animation.
                m_Layout.DrawModelRow(TOWER_ROW_FIRST_WINDOW + k, m_s.amMain[1 + k]);
            }
            m_Layout.DrawRow(TOWER_ROW_INFO);
        }
        if (iStep == TOWER_STEP_LIST_SHOWN || iStep == TOWER_STEP_FLOOR_LIST) {
            m_Cursor.Draw(m_Layout.GetViewMatrix(), m_Layout.GetProjMatrix());
            if (ShowsUpArrow()) {
                m_Up.Draw(m_Layout.GetViewMatrix(), m_Layout.GetProjMatrix());
            }
            if (ShowsDownArrow()) {
                m_Down.Draw(m_Layout.GetViewMatrix(), m_Layout.GetProjMatrix());
            }
        }
    }
    SetFont(0);
    // The text appears only while the list is idle. Each string is drawn at the screen position of
    // its information joint, projected from the 3D layout.
    if (iStep == TOWER_STEP_FLOOR_LIST) {
        const s32 c = m_s.iCurrent;
        char szNumber[16];
        std::snprintf(szNumber, sizeof(szNumber), "%d", static_cast<int>(m_s.aiShownNumber[c]));
        const char* const apszText[3] = {szNumber, m_s.aszDescription[c], m_s.aszNames[c]};
        for (s32 i = 0; i < 3; ++i) {
            Vector4 vPos;
            Vector4 vScreen;
            Mat44GetTranslation(&vPos, m_s.amInfo[i]);
            m_Layout.ProjectToScreen(vPos, &vScreen);
            GetTowerTextDrawer()(apszText[i], vScreen.x, vScreen.y, 1.0f, 1.0f, 1.0f, 1.0f, kTextScale, kTextScale,
                                 kTowerMenuTopTextFlags, 0.0f, -64.0f, -64.0f);
        }
    }
    if (m_s.bPanelOpen != 0) {
        Panel().Draw();
    }
    if (m_s.bChildRunning != 0) {
        if (CMenuChildBase* pChild = Child()) {
            pChild->Draw();
        }
    }
    // The title is drawn after the report child and so stays visible with it, but it is left out
    // while the setup menu is open.
    const bool bSetupOpen = m_s.bChildRunning != 0 && m_s.iChild == TOWER_CHILD_SETUP && GetTowerSetupMenuTop().IsOpen();
    if (iStep >= TOWER_STEP_LIST_SHOWN && !bSetupOpen) {
        m_Layout.DrawRow(TOWER_ROW_TITLE);
    }
    if (!GetTutorialLauncher().IsIdle()) {
        // A tutorial page (its picture and the message box drawn after
        // it) stands over the floor list, whose windows are nearer.
        ClearDepth();
    }
    GetTutorialLauncher().Draw();
    // Comes last so that the fade covers everything drawn before it, panel and tutorial included.
    m_Fade.Draw();
}

CZavTowerMenuTop& GetTowerMenuTop()
{
    // Built on the first call and shared by all callers; the class cannot be copied, so callers
    // have to keep a reference.
    static CZavTowerMenuTop s_menu;
    return s_menu;
}
