// The medal reward screen (see setup_medal_rewards.h).
#include "menu/setup_medal_rewards.h"

#include <cstdio>
#include <cstring>

#include "data/config_data.h"
#include "data/game_text.h"
#include "data/item_tables.h"
#include "data/medal_book.h"
#include "data/sys_autosave.h"
#include "data/ui_assets.h"
#include "graphics/font.h"
#include "graphics/kmd/ckmd_toon.h"
#include "graphics/kmd/ckmo.h"
#include "graphics/kmd/cmatanim.h"
#include "graphics/kmd/cmodelinst.h"
#include "menu/setup_menu_top.h"
#include "menu/tower_class_select.h"
#include "sound/bgm.h"
#include "system/achievement.h"
#include "system/ccatasset.h"
#include "system/mouse_input.h"
#include "system/pad_input.h"
#include "system/startup_keys.h"
#include "ui/ccommonui.h"
#include "ui/cmenubaseui.h"
#include "ui/mouse_rect.h"
#include "ui/msgbox.h"

namespace {

// Masks tested against the pad's repeat bits, so holding the button keeps paging through the
// medals.
constexpr u32 kSetupMedalRewardsPagePrev = 0x40;
constexpr u32 kSetupMedalRewardsPageNext = 0x80;
constexpr f32 kSetupMedalRewardsHelpWidth1 = 760.0f;
constexpr f32 kSetupMedalRewardsHelpWidth2 = 940.0f;
constexpr s32 kSetupMedalRewardsNameWindow = 21;  // "SETUP_MEDAL_MW"
constexpr s32 kNamePlate = 22;   // "SETUP_MEDAL_ST"
constexpr s32 kNameMark = 23;    // "SETUP_MEDAL_ST2"
// Level i uses layout rows kRowPlate + i and kRowMark + i, with row 0 as the window. Level 2, for
// example, has its plate on row 3 and its mark on row 8. Bind, LevelLooks, Update and Draw all
// rely on this split.
constexpr s32 kRowPlate = 1;     // 1..5
constexpr s32 kRowMark = 6;      // 6..10
constexpr s32 kSetupMedalRewardsRectSection = 5;
constexpr const char* kRects[MEDAL_LEVELS] = {"reward_01", "reward_02", "reward_03", "reward_04", "reward_05"};
constexpr const char* kNodes0[7] = {"j_scroll",   "j_medal_00", "j_medal_01", "j_medal_02",
                                    "j_medal_03", "j_medal_04", "font_00"};
constexpr const char* kNodes1[3] = {"font_00", "font_01", "j_yubi"};
// Positions in kNodes0 and so in am0. The medal nodes must stay consecutive, because Draw finds
// level i at kNodeLevel0 + i.
constexpr s32 kNodeScroll = 0;
constexpr s32 kNodeLevel0 = 1;
constexpr s32 kNodeFont = 6;
constexpr f32 kDescWidth = 226.0f;
constexpr f32 kMarkShift = 120.0f;
constexpr s32 kCountFlags = static_cast<s32>(0x8000000a);
constexpr s32 kDescFlags = static_cast<s32>(0x80000008);
constexpr f32 kSetupMedalRewardsTextDepth = 0.0f;
constexpr f32 kSetupMedalRewardsTextSpacing = -64.0f;
constexpr s32 kWeaponUnlocks = WEAPON_DEF_COUNT;  // the skill unlocks 0..43
constexpr s32 kItemUnlocks = ITEM_DEF_COUNT;      // the accessories 0..134

// Builds the key from stem and medal number, so "MEDAL_INFO_E" with medal 7 looks up
// "MEDAL_INFO_E7". The occurrence then picks the level among entries sharing that key. LoadMedal
// allows for a null result.
const char* MedalText(const char* pszStem, s32 iMedal, s32 iOccurrence)
{
    // The longest stem passed in has 15 characters, which leaves room for any 32-bit number and
    // the terminator.
    char szKey[32];
    std::snprintf(szKey, sizeof(szKey), "%s%d", pszStem, static_cast<int>(iMedal));
    return GetTableText(TEXT_KIND_MEDAL, szKey, iOccurrence);
}

void OpenNotice(const char* pszText)
{
    MsgBoxSetText(pszText);
    MsgBoxOpen(MSGBOX_NOTICE);
}

}  // namespace

// Completeness is judged by owned weapons and accessories, not by medal counts or claim flags. The
// first one not owned ends the search.
bool IsMedalCollectionComplete()
{
    for (s32 i = 0; i < kWeaponUnlocks; ++i) {
        if (!IsWeaponOwned(i)) {
            return false;
        }
    }
    for (s32 i = 0; i < kItemUnlocks; ++i) {
        if (!IsItemOwned(i)) {
            return false;
        }
    }
    return true;
}

// Picks the colour of a level's needed count. With a count of 3, a need of 5 is red and a need of
// 3 is green. A count of 0 is tested first, so it gives white whatever the need.
Vector4 MedalNeedColour(s32 iCount, s32 iNeed)
{
    if (iCount == 0) {
        return Vector4{1.0f, 1.0f, 1.0f, 1.0f};
    }
    if (iCount < iNeed) {
        return Vector4{1.0f, 0.12f, 0.12f, 1.0f};
    }
    return Vector4{0.31f, 1.0f, 0.29f, 1.0f};
}

void CSetupMenuMedalCollection_Grandchild::ClearBlock()
{
    // This also drops the chosen medal, the stage flag and the screen state, so SetMedal and
    // SetStageParty have to be called again after Init or Release.
    m_s = State{};
    for (s32 i = 0; i < 7; ++i) {
        // An index of -1 makes CopyJoints skip the node, which then keeps the identity matrix set
        // here.
        m_s.aiNode0[i] = -1;
        Mat44Identity(&m_s.am0[i]);
    }
    for (s32 i = 0; i < 3; ++i) {
        m_s.aiNode1[i] = -1;
        Mat44Identity(&m_s.am1[i]);
        m_s.afScale[i][0] = 1.0f;
        m_s.afScale[i][1] = 1.0f;
    }
}

void CSetupMenuMedalCollection_Grandchild::Init()
{
    ClearBlock();
    m_iResult = 0;
    m_Layout.Reset();
    m_Yubi.Reset();
}

void CSetupMenuMedalCollection_Grandchild::Release()
{
    m_Layout.Release();
    m_Yubi.Release();
    ClearBlock();
}

void CSetupMenuMedalCollection_Grandchild::Bind()
{
    m_Layout.CreateModelRows(MEDAL_REWARD_ROWS);
    for (s32 r = 0; r < MEDAL_REWARD_ROWS; ++r) {
        // Row 0 takes the window, rows 1 to 5 the plate and later rows the mark. The same name
        // selects both model and texture.
        const char* pszName = GetSetupLayoutName(r == 0 ? kSetupMedalRewardsNameWindow : r < kRowMark ? kNamePlate : kNameMark);
        m_Layout.SetModel(AsModel(GetSetupUiAsset().GetModel(0, pszName)),
                          AsTexture(GetSetupUiAsset().GetTexture(0, pszName)), r);
    }
    if (const CatAssetInfo* pCommon = GetLoadedCommonUiPack()) {
        m_Yubi.Build(pCommon, "YUBI");
    }
}

// The stage flag matters to HandleInput: while it is set, deciding on a level shows a notice and
// claims nothing.
void CSetupMenuMedalCollection_Grandchild::SetStageParty(u32 uKey1P, u32 uKey2P, u8 bInStage)
{
    m_s.uKey1P = uKey1P;
    m_s.uKey2P = uKey2P;
    m_s.bInStage = bInStage;
}

// An index out of range falls back to medal 0. Only the number changes here; needs, texts and
// cursor follow when Open runs LoadMedal.
void CSetupMenuMedalCollection_Grandchild::SetMedal(s32 iMedal)
{
    m_s.iMedal = iMedal >= 0 && iMedal < MEDAL_COUNT ? iMedal : 0;
}

void CSetupMenuMedalCollection_Grandchild::PlayClip(s32 iRow, s32 iClip, s32 iNameIndex, bool bLoop)
{
    PlaySetupRowClip(m_Layout, iClip, iNameIndex, iClip, iNameIndex, iRow, bLoop, true);
}

// The claim state is not kept in m_s but in the popup-shown record that HandleInput sets, so it
// survives paging to another medal and ClearBlock.
bool CSetupMenuMedalCollection_Grandchild::IsClaimed(s32 iLevel) const
{
    return IsMedalPopupShown(m_s.iMedal, iLevel);
}

// 0 opening, 1 idle, 2 closing: the looks of the level rows by claim state.
void CSetupMenuMedalCollection_Grandchild::LevelLooks(s32 iMoment)
{
    for (s32 i = 0; i < MEDAL_LEVELS; ++i) {
        const s32 iClaimed = IsClaimed(i) ? 1 : 0;
        // Clips come in pairs, the odd one for a claimed level: 0 and 1 opening, 2 and 3 idle, 4
        // and 5 closing. A claimed level at idle gives 2 + 1 = 3. Only the idle pair loops.
        const s32 iClip = (iMoment == 0 ? 0 : iMoment == 1 ? 2 : 4) + iClaimed;
        PlayClip(kRowPlate + i, iClip, kNamePlate, iMoment == 1);
        PlayClip(kRowMark + i, iClip, kNameMark, iMoment == 1);
    }
}

// The help text depends on both medal and cursor, so it has to be refreshed after either changes.
// MoveCursor, LoadMedal and Open each do so.
void CSetupMenuMedalCollection_Grandchild::SetHelp()
{
    CHelpWinUi& help = GetHelpWinUi();
    help.Open(GetHelpText("MEDAL_TEXT_U1", 0), MedalText("MEDAL_SYOUSAI_E", m_s.iMedal, m_s.iCursor), kSetupMedalRewardsHelpWidth1,
              kSetupMedalRewardsHelpWidth2);
}

// Fills the level data for m_s.iMedal and puts the cursor back on level 0. Open passes true
// because it starts the row clips and the help itself; when paging, this method restarts the marks
// and the help.
void CSetupMenuMedalCollection_Grandchild::LoadMedal(bool bFromOpen)
{
    s32 iLevels = GetMedalGradeCount(m_s.iMedal);
    // The level count indexes arrays of MEDAL_LEVELS entries, so it is held between 0 and that
    // size.
    m_s.iLevels = iLevels < 0 ? 0 : iLevels > MEDAL_LEVELS ? MEDAL_LEVELS : iLevels;
    m_s.iCount = GetMedalCount(m_s.iMedal);
    // Every level is cleared first: rows past the level count must not keep
    // the previous medal's needs and texts.
    for (s32 i = 0; i < MEDAL_LEVELS; ++i) {
        m_s.aiNeed[i] = 0;
        m_s.aszLevel[i][0] = '\0';
        m_s.abHasText[i] = 0;
        if (i < m_s.iLevels) {
            m_s.aiNeed[i] = GetMedalThreshold(m_s.iMedal, i);
            const char* pszText = MedalText("MEDAL_INFO_E", m_s.iMedal, i);
            // With no text the flag stays 0, and Draw leaves out the description but still shows
            // the needed count.
            if (pszText != nullptr) {
                std::snprintf(m_s.aszLevel[i], MEDAL_LEVEL_TEXT_BYTES, "%s", pszText);
                m_s.abHasText[i] = 1;
            }
        }
    }
    m_s.iCursor = 0;
    m_s.iFirst = 0;
    // The window covers every level from the start. With 3 levels iLast is 3, one past the last
    // index, so loops over the window must also stop at the level count, as Draw does.
    m_s.iLast = m_s.iLevels < MEDAL_LEVELS ? m_s.iLevels : MEDAL_LEVELS - 1;
    CModelInst* pInst = m_Layout.GetCast().GetModelInst(0, -1);
    CTexture* pSet = AsTexture(GetSetupUiAsset().GetTexture(0, "SETUP_UI_TEX_4"));
    if (pInst != nullptr && pSet != nullptr) {
        // The medal number is passed along with the texture set, so the big medal on the window
        // changes with each page.
        pInst->SetMaterialTexture("KLD7_big_medal", 0, pSet, m_s.iMedal);
    }
    if (!bFromOpen) {
        for (s32 i = 0; i < MEDAL_LEVELS; ++i) {
            PlayClip(kRowMark + i, IsClaimed(i) ? 1 : 0, kNameMark, false);
        }
        SetHelp();
    }
}

// Raises the cheat flag and its notice once: after the flag is set, later calls return at the top.
// It may open the message box, so callers have to check the box again before taking input.
void CSetupMenuMedalCollection_Grandchild::CheckCheat()
{
    if (!IsMedalCollectionComplete() || GetCheatFlag(MEDAL_CHEAT_FLAG)) {
        return;
    }
    CSysAutoSave& save = GetSysAutoSave();
    // The snapshot is taken before the flag changes and SaveIfChanged runs after it. Keep the flag
    // change between the two.
    save.Snapshot(SYS_SAVE_KIND_CHEATS);
    SetCheatFlag(MEDAL_CHEAT_FLAG, 1);
    const char* pszText = GetTutorialText("Op_CheatSkill", 0);
    // The text is copied into the object, so the string handed to the message box outlives this
    // call. A missing text becomes an empty string.
    std::snprintf(m_s.szCheat, sizeof(m_s.szCheat), "%s", pszText != nullptr ? pszText : "");
    OpenNotice(m_s.szCheat);
    save.SaveIfChanged();
}

// Needs the models from Bind, since the nodes are looked up in them. LoadMedal comes before
// SetHelp because it resets the cursor that the help text depends on. The screen takes no input
// until Update moves it on to browsing.
s32 CSetupMenuMedalCollection_Grandchild::Open()
{
    CCast& cast = m_Layout.GetCast();
    for (s32 i = 0; i < 7; ++i) {
        m_s.aiNode0[i] = cast.FindNodeIndex(0, kNodes0[i]);
    }
    for (s32 i = 0; i < 3; ++i) {
        m_s.aiNode1[i] = cast.FindNodeIndex(1, kNodes1[i]);
    }
    LoadMedal(true);
    PlayClip(0, 0, kSetupMedalRewardsNameWindow, false);
    LevelLooks(0);
    // The finger starts its opening state only if it is not already in state 0 or 2. Cancel uses
    // the opposite test before playing state 4.
    if (!m_Yubi.IsState(0) && !m_Yubi.IsState(2)) {
        m_Yubi.PlayState(0, 0, 1.0f, UI_PLAY_BOTH);
    }
    m_s.bClaimPending = 0;
    m_s.iClaimed = 0;
    m_s.iState = MEDAL_REWARD_OPENING;
    GetHelpWinUi().ClearState();
    SetHelp();
    // This catches a collection completed elsewhere, before this screen was opened.
    if (IsMedalCollectionComplete()) {
        if (!IsAchievementUnlocked(MEDAL_ACHIEVEMENT)) {
            UnlockAchievement(MEDAL_ACHIEVEMENT);
        }
        CheckCheat();
    }
    m_iResult = 0;
    return 0;
}

// Moves the cursor with wrap-around. With 4 levels, -1 goes to 3 and 4 goes to 0.
void CSetupMenuMedalCollection_Grandchild::MoveCursor(s32 iCursor)
{
    const s32 iMax = m_s.iLevels - 1;
    if (iMax < 0) {
        m_s.iCursor = 0;  // no levels: the cursor stays at level 0
    } else if (iCursor < 0) {
        m_s.iCursor = iMax;
    } else if (iCursor > iMax) {
        m_s.iCursor = 0;
    } else {
        m_s.iCursor = iCursor;
    }
    // The window is w + 1 entries long, matching LoadMedal, and shifts only as far as needed to
    // contain the cursor.
    const s32 w = m_s.iLevels < MEDAL_LEVELS ? m_s.iLevels : MEDAL_LEVELS - 1;
    if (m_s.iCursor < m_s.iFirst) {
        m_s.iFirst = m_s.iCursor;
        m_s.iLast = m_s.iCursor + w;
    } else if (m_s.iCursor > m_s.iLast) {
        m_s.iFirst = m_s.iCursor - w;
        m_s.iLast = m_s.iCursor;
    }
    SetHelp();
}

// Handles one action per call, in the order decide, cancel, mouse hover, up or down, then paging.
// Update calls it only while browsing, with the message box closed and the autosave idle.
void CSetupMenuMedalCollection_Grandchild::HandleInput()
{
    const u32 uTrigger = GetPadTrigger();
    const u32 uRepeat = GetPadRepeat();
    CMouseRectTable& rects = GetMouseRectTable();
    // Hover counts only when the pointer has moved; otherwise a resting mouse would keep pulling
    // the cursor back from pad moves.
    const bool bMoved = rects.GetX() != rects.GetPrevX() || rects.GetY() != rects.GetPrevY();
    const s32 iHover = rects.HitHover(kSetupMedalRewardsRectSection, kRects, MEDAL_LEVELS, nullptr);
    const s32 iClick = rects.HitClick(kSetupMedalRewardsRectSection, kRects, MEDAL_LEVELS, nullptr);
    // Clicks on rectangles past the medal's own level count are ignored.
    const bool bDecide = (uTrigger & PAD_DECIDE) != 0 || (iClick >= 0 && iClick < m_s.iLevels);
    if (bDecide) {
        if (m_s.iState != MEDAL_REWARD_BROWSING) {
            return;
        }
        if (m_s.bInStage != 0) {
            const char* pszText = GetHelpText("MEDAL_GET_BLOCK", 0);
            std::snprintf(m_s.szStage, sizeof(m_s.szStage), "%s", pszText != nullptr ? pszText : "");
            OpenNotice(m_s.szStage);
            return;
        }
        // A click only says "decide"; the level claimed is the one under the cursor, which
        // hovering moves.
        const s32 iLevel = m_s.iCursor;
        const s32 iNeed = iLevel < m_s.iLevels ? m_s.aiNeed[iLevel] : 0;
        // Refuses a level that is not reached, has no need or is already claimed. A count of 12
        // against a need of 10 passes if unclaimed. A medal without levels gives a need of 0 and
        // is refused too.
        if (m_s.iCount < iNeed || iNeed < 1 || IsClaimed(iLevel)) {
            PlaySeCancel(nullptr, 0);
            return;
        }
        // This record is the claim itself: IsClaimed reads it, and it stops the same level from
        // being claimed twice.
        SetMedalPopupShown(m_s.iMedal, iLevel);
        const s32 iPop = GetMedalGradeText(m_s.iMedal, iLevel);
        const char* pszPop = iPop >= 0 ? GetTextByIndex(TEXT_KIND_MEDALPOP, iPop) : nullptr;
        std::snprintf(m_s.szNotice, sizeof(m_s.szNotice), "%s", pszPop != nullptr ? pszPop : "");
        OpenNotice(m_s.szNotice);
        // The grant calls take levels counted from 1, so level index 0 is passed as 1.
        GrantMedalWeapons(m_s.iMedal, iLevel + 1);
        GrantMedalAccessories(m_s.iMedal, iLevel + 1);
        // Only the achievement is handled here, as the claim notice already occupies the message
        // box. Update runs CheckCheat once that box is closed.
        if (IsMedalCollectionComplete() && !IsAchievementUnlocked(MEDAL_ACHIEVEMENT)) {
            UnlockAchievement(MEDAL_ACHIEVEMENT);
        }
        // The claim clips wait for Update to see the notice closed; iClaimed remembers which level
        // they belong to.
        m_s.bClaimPending = 1;
        m_s.iClaimed = iLevel;
    } else if ((uTrigger & PAD_CANCEL) != 0) {
        PlayClip(0, 2, kSetupMedalRewardsNameWindow, false);
        LevelLooks(2);
        if (m_Yubi.IsState(0) || m_Yubi.IsState(2)) {
            m_Yubi.PlayState(0, 4, 1.0f, UI_PLAY_BOTH);
        }
        m_s.iState = MEDAL_REWARD_CLOSING;
        PlaySeCancel(nullptr, 0);
    } else if (bMoved && iHover >= 0) {
        const s32 iMax = m_s.iLevels > 0 ? m_s.iLevels - 1 : 0;
        // Hovering over an unused rectangle selects the last level: with 3 levels, rectangle index
        // 4 gives cursor 2.
        const s32 iCursor = iHover < iMax ? iHover : iMax;
        if (iCursor != m_s.iCursor) {
            PlaySeCursor(nullptr, 0);
            MoveCursor(iCursor);
        }
    } else if ((uRepeat & PAD_UP) != 0) {
        PlaySeCursor(nullptr, 0);
        MoveCursor(m_s.iCursor - 1);
    } else if ((uRepeat & PAD_DOWN) != 0) {
        PlaySeCursor(nullptr, 0);
        MoveCursor(m_s.iCursor + 1);
    } else if ((uRepeat & kSetupMedalRewardsPagePrev) != 0) {
        SelectPrevMedal();
    } else if ((uRepeat & kSetupMedalRewardsPageNext) != 0) {
        SelectNextMedal();
    }
}

void CSetupMenuMedalCollection_Grandchild::SelectPrevMedal()
{
    PlaySeWndPage(nullptr, 0);
    for (s32 i = 1; i <= MEDAL_COUNT; ++i) {
        // Adding twice MEDAL_COUNT keeps the left side positive, since i can reach MEDAL_COUNT.
        // From medal 0 the first step gives MEDAL_COUNT - 1.
        const s32 iMedal = (m_s.iMedal - i + MEDAL_COUNT * 2) % MEDAL_COUNT;
        if (GetMedalCount(iMedal) > 0) {
            m_s.iMedal = iMedal;
            break;
        }
    }
    LoadMedal(false);
}

void CSetupMenuMedalCollection_Grandchild::SelectNextMedal()
{
    PlaySeWndPage(nullptr, 0);
    // Medals with a count of 0 are skipped. The last step comes back to the current medal, so if
    // no other qualifies the medal stays, though LoadMedal still returns the cursor to level 0.
    for (s32 i = 1; i <= MEDAL_COUNT; ++i) {
        const s32 iMedal = (m_s.iMedal + i) % MEDAL_COUNT;
        if (GetMedalCount(iMedal) > 0) {
            m_s.iMedal = iMedal;
            break;
        }
    }
    LoadMedal(false);
}

// Keeps copies of the joint matrices for Draw. A missing instance, node or matrix leaves the
// previous copy in place.
void CSetupMenuMedalCollection_Grandchild::CopyJoints()
{
    CCast& cast = m_Layout.GetCast();
    if (CModelInst* pInst = cast.GetModelInst(0, -1)) {
        for (s32 i = 0; i < 7; ++i) {
            if (m_s.aiNode0[i] >= 0) {
                if (const Matrix44* p = pInst->GetWorldMatrix(m_s.aiNode0[i])) {
                    m_s.am0[i] = *p;
                }
            }
        }
    }
    if (CModelInst* pInst = cast.GetModelInst(1, -1)) {
        for (s32 i = 0; i < 3; ++i) {
            if (m_s.aiNode1[i] >= 0) {
                if (const Matrix44* p = pInst->GetWorldMatrix(m_s.aiNode1[i])) {
                    m_s.am1[i] = *p;
                }
            }
        }
    }
    // Draw relies on this order of scales: 0 for the medal's count, 1 for a level's description, 2
    // for its needed count.
    const Matrix44* apFont[3] = {&m_s.am0[kNodeFont], &m_s.am1[0], &m_s.am1[1]};
    for (s32 i = 0; i < 3; ++i) {
        Vector4 scale;
        Mat44GetScale(&scale, *apFont[i]);
        m_s.afScale[i][0] = scale.x;
        m_s.afScale[i][1] = scale.y;
    }
}

void CSetupMenuMedalCollection_Grandchild::Update()
{
    CSysAutoSave& save = GetSysAutoSave();
    if (MsgBoxIsClosed() && save.IsIdle() && m_s.iState == MEDAL_REWARD_BROWSING) {
        CheckCheat();
        // Checked again because CheckCheat may just have opened its notice, and input must not act
        // behind it.
        if (MsgBoxIsClosed()) {
            HandleInput();
        }
    }
    if (m_s.iState == MEDAL_REWARD_OPENING || m_s.iState == MEDAL_REWARD_BROWSING) {
        if (m_Layout.IsRowDone(0, false)) {
            PlayClip(0, 1, kSetupMedalRewardsNameWindow, false);
            m_s.iState = MEDAL_REWARD_BROWSING;
        }
        // A finished row moves to the idle clip for its current claim state, so opening and claim
        // clips both lead into the loop without further bookkeeping.
        for (s32 i = 0; i < MEDAL_LEVELS; ++i) {
            const bool bClaimed = IsClaimed(i);
            for (s32 r : {kRowPlate + i, kRowMark + i}) {
                if (m_Layout.GetCast().GetModelInst(r, -1) != nullptr && m_Layout.IsRowDone(r, true)) {
                    PlayClip(r, bClaimed ? 3 : 2, r < kRowMark ? kNamePlate : kNameMark, true);
                }
            }
        }
        // The claimed level plays clip 4 on plate and mark once the notice is gone. When those
        // end, the loop above puts both rows on clip 3.
        if (m_s.bClaimPending != 0 && MsgBoxIsClosed() && save.IsIdle()) {
            PlayClip(kRowPlate + m_s.iClaimed, 4, kNamePlate, false);
            PlayClip(kRowMark + m_s.iClaimed, 4, kNameMark, false);
            m_s.bClaimPending = 0;
        }
    } else if (m_s.iState == MEDAL_REWARD_CLOSING && m_Layout.IsRowDone(0, true) && m_iResult == 0) {
        // The result tells that closing has finished. The test for 0 lets this run once, as the
        // state itself stays at closing.
        m_iResult = 1;
        GetHelpWinUi().ClearState();
    }
    // The joints are copied before Calc, so Draw works from the matrices as they stood before this
    // call's Calc.
    CopyJoints();
    m_Layout.Calc();
    m_Yubi.Calc();
}

void CSetupMenuMedalCollection_Grandchild::Animate(f32 fDt)
{
    m_Layout.UpdateAll(fDt);
    m_Yubi.Update(1.0f);
}

// Outside browsing only the window and the help are drawn. While browsing, the order is window,
// plates, finger, texts, marks and help.
void CSetupMenuMedalCollection_Grandchild::Draw()
{
    const Matrix44& view = m_Layout.GetViewMatrix();
    const Matrix44& projection = m_Layout.GetProjMatrix();
    const s32 n = m_s.iLevels < MEDAL_LEVELS ? m_s.iLevels : MEDAL_LEVELS;
    m_Layout.DrawRow(0);
    if (m_s.iState == MEDAL_REWARD_BROWSING) {
        for (s32 i = 0; i < n; ++i) {
            // Each plate is placed by the matching medal node of the window model, so plates
            // follow the window's animation.
            m_Layout.DrawModelRow(kRowPlate + i, m_s.am0[kNodeLevel0 + i]);
        }
        const s32 iCursorRow = m_s.iCursor >= 0 && m_s.iCursor < MEDAL_LEVELS ? m_s.iCursor : 0;
        // The finger keeps its own node's rotation and scale; only the positions are added. A node
        // at x -10 and a level at x 100 put it at x 90.
        Matrix44 finger = m_s.am1[2];
        Vector4 at;
        Vector4 add;
        Mat44GetTranslation(&at, finger);
        Mat44GetTranslation(&add, m_s.am0[kNodeLevel0 + iCursorRow]);
        at.x += add.x;
        at.y += add.y;
        at.z += add.z;
        Mat44SetTranslation(&finger, at);
        m_Yubi.SetWorldMatrix(finger);
        m_Yubi.Draw(view, projection);

        // The texts after the finger: in the font's own drawing state.
        SetFont(0);
        TowerTextDrawer pfnDraw = GetTowerTextDrawer();
        char szText[MEDAL_LEVEL_TEXT_BYTES];
        const char* pszX = GetHelpText("MEDAL_TEXT_X", 0);
        auto screenOf = [&](const Matrix44& m) {
            Vector4 point;
            Mat44GetTranslation(&point, m);
            // Starts as the unprojected point, so the result is defined even if the projection
            // writes nothing.
            Vector4 out = point;
            m_Layout.ProjectToScreen(point, &out);
            return out;
        };
        // Without the prefix text neither the medal's count nor the needed counts are drawn;
        // descriptions still are.
        if (pszX != nullptr) {
            std::snprintf(szText, sizeof(szText), "%s%d", pszX, static_cast<int>(m_s.iCount));
            const Vector4 p = screenOf(m_s.am0[kNodeFont]);
            pfnDraw(szText, p.x, p.y, 1.0f, 1.0f, 1.0f, 1.0f, m_s.afScale[0][0], m_s.afScale[0][1], kCountFlags,
                    kSetupMedalRewardsTextDepth, kSetupMedalRewardsTextSpacing, kSetupMedalRewardsTextSpacing);
        }
        // Texts only for the medal's own levels; a missing text draws nothing.
        for (s32 i = m_s.iFirst; i <= m_s.iLast && i < n; ++i) {
            if (i < 0) {
                continue;
            }
            const Matrix44& level = m_s.am0[kNodeLevel0 + i];
            if (m_s.abHasText[i] != 0) {
                Matrix44 m;
                // The font nodes are read from the first plate only. Multiplying by each level's
                // matrix places that one layout on every plate.
                Mat44Multiply(&m, m_s.am1[0], level);
                const Vector4 p = screenOf(m);
                f32 fScaleX = m_s.afScale[1][0];
                const f32 fWidth = MeasureStringWidth(m_s.aszLevel[i], fScaleX);
                // Text that is too wide is squeezed horizontally only: a width of 452 halves the X
                // scale to fit 226, and the height stays the same.
                if (fWidth > kDescWidth) {
                    fScaleX *= kDescWidth / fWidth;
                }
                pfnDraw(m_s.aszLevel[i], p.x, p.y, 1.0f, 1.0f, 1.0f, 1.0f, fScaleX, m_s.afScale[1][1], kDescFlags,
                        kSetupMedalRewardsTextDepth, kSetupMedalRewardsTextSpacing, kSetupMedalRewardsTextSpacing);
            }
            if (pszX != nullptr) {
                Matrix44 m;
                Mat44Multiply(&m, m_s.am1[1], level);
                const Vector4 p = screenOf(m);
                const Vector4 c = MedalNeedColour(m_s.iCount, m_s.aiNeed[i]);
                std::snprintf(szText, sizeof(szText), "%s%d", pszX, static_cast<int>(m_s.aiNeed[i]));
                pfnDraw(szText, p.x, p.y, c.x, c.y, c.z, 1.0f, m_s.afScale[2][0], m_s.afScale[2][1], kCountFlags,
                        kSetupMedalRewardsTextDepth, kSetupMedalRewardsTextSpacing, kSetupMedalRewardsTextSpacing);
            }
        }
        static const u8 kSelectors[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
        static const u8 kGroup0[16] = {1};
        static const u8 kGroup1[16] = {0, 1};
        // Each mark row is drawn twice with different group tables, first at the level's node and
        // then kMarkShift further along x.
        for (s32 i = 0; i < n; ++i) {
            const Matrix44& level = m_s.am0[kNodeLevel0 + i];
            m_Layout.DrawRowWithTables(kRowMark + i, level, kSelectors, kGroup0);
            Vector4 at2;
            Mat44GetTranslation(&at2, level);
            at2.x += kMarkShift;
            Matrix44 moved;
            // The second pass starts from identity and takes only the level's position, so the
            // node's rotation and scale do not apply to it.
            Mat44Identity(&moved);
            Mat44SetTranslation(&moved, at2);
            m_Layout.DrawRowWithTables(kRowMark + i, moved, kSelectors, kGroup1);
        }
    }
    GetHelpWinUi().Draw(view, projection);
}

// The one shared instance, created on the first call. Init still has to run before use to set the
// node indices to -1 and the matrices to identity.
CSetupMenuMedalCollection_Grandchild& GetSetupMedalRewards()
{
    static CSetupMenuMedalCollection_Grandchild s_rewards;
    return s_rewards;
}
