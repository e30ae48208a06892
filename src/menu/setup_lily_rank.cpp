// The lily-rank list (see setup_lily_rank.h).
#include "menu/setup_lily_rank.h"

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
#include "menu/char_sel.h"
#include "menu/setup_menu_top.h"
#include "sound/bgm.h"
#include "sound/sys_voice.h"
#include "system/achievement.h"
#include "system/ccatasset.h"
#include "system/mouse_input.h"
#include "system/name_hash.h"
#include "system/pad_input.h"
#include "ui/ccommonui.h"
#include "ui/mouse_rect.h"
#include "ui/msgbox.h"
#include "ui/tutorial.h"

namespace {

// Lists one character's partners by pair rank and lets the player scroll, page to another
// character, hear pair talks and read the rank's bonus text. Open picks the character and builds
// the rank tables; the pictures, help text and talks are then looked up in them from the cursor
// and the first visible row. Update reads input, moves the state from opening to browsing to
// closing as row clips end, and copies the joint matrices by which Draw places the models. Bind
// comes before Open so that clips and joint lookups have models to work on, and SetStageParty
// comes before Open so that the party's keys are resolved.
constexpr u32 kPagePrev = 0x40;
constexpr u32 kPageNext = 0x80;
constexpr u32 kTutorialKey = 0x1;
constexpr u32 kTalkKey = 0x100;
constexpr u32 kBonusKey = 0x800;
constexpr f32 kHelpWidth1 = 760.0f;
constexpr f32 kHelpWidth2 = 940.0f;

// Layout name indexes (GetSetupLayoutName).
constexpr s32 kNameSetR = 4;
constexpr s32 kNameSetL = 5;
constexpr s32 kNameCharGrap = 11;
constexpr s32 kNameJoin = 12;
constexpr s32 kNameName = 13;
constexpr s32 kNameWin = 14;
constexpr s32 kNameLank = 15;
constexpr s32 kNameStui = 16;

// Rows of the layout.
constexpr s32 kRowMainPic = 0;
constexpr s32 kRowPartnerPic = 1;
constexpr s32 kRowJoin = 2;
constexpr s32 kRowMainName = 3;
constexpr s32 kRowPartnerName = 4;
constexpr s32 kRowWin = 5;    // 5..7
constexpr s32 kRowBadge = 8;  // 8..10
constexpr s32 kRowStui = 11;
constexpr s32 kRowLeft = 12;
constexpr s32 kRowRight = 13;

// The layout name of each row.
constexpr s32 kRowNames[LILY_ROWS] = {kNameCharGrap, kNameCharGrap, kNameJoin, kNameName, kNameName,
                                      kNameWin,      kNameWin,      kNameWin,  kNameLank, kNameLank,
                                      kNameLank,     kNameStui,     kNameSetL, kNameSetR};

// Indexes into aiNode and amJoint, in the order of kJointNames. The three window joints have to
// stay next to each other, since Draw reaches them as J_WIN0 + i.
enum Joint : s32 {
    J_WIN0,
    J_WIN1,
    J_WIN2,
    J_CUR_UP,
    J_CUR_DOWN,
    J_SOUND,
    J_CHA0,
    J_CHA1,
    J_NAME0,
    J_NAME1,
    J_NO,
    J_R,
    J_L,
};
// A name left out at the end would still build and leave a null pointer, so a new joint needs the
// enum, this list and LILY_JOINTS changed together.
constexpr const char* kJointNames[LILY_JOINTS] = {
    "j_lily_win_00", "j_lily_win_01", "j_lily_win_02",     "j_lily_cur_up",     "j_lily_cur_down",
    "j_lily_sound",  "j_lily_cha_00", "j_lily_cha_01",     "j_lily_name_win_00", "j_lily_name_win_01",
    "j_lily_no",     "j_r",           "j_l"};

constexpr s32 kRectSection = 4;
constexpr const char* kRowRects[LILY_VISIBLE] = {"Lily_Box01", "Lily_Box02", "Lily_Box03"};
constexpr const char* kSetupLilyRankKeyRects[4] = {"Lily_UpButton", "Lily_DwButton", "Lily_ChCursor_L", "Lily_ChCursor_R"};
// Paired by index with kSetupLilyRankKeyRects: a click on entry 2 becomes kPagePrev, so both lists
// need the same order.
constexpr u32 kKeyRectBits[4] = {PAD_UP, PAD_DOWN, kPagePrev, kPageNext};

// The pair talks are the system voices' dialogues: (smaller id, larger id,
// talk number) in the dialogue list.
class CSysVoiceLilyTalk : public CLilyTalkPlayer {
public:
    void Reset() override { CancelDialog(); }
    void Update() override { UpdateDialog(); }
    bool IsActive() override { return IsDialogRunning(); }
    void Stop() override { StopDialog(); }
    void Start(s32 iA, s32 iB, s32 iTalk) override { StartDialog(iA, iB, iTalk); }
};

// Despite its name this player does run the dialogues. It is also the fallback that keeps s_pTalk
// from being null.
CSysVoiceLilyTalk s_NoTalk;
// A borrowed pointer: an attached player has to live until another one, or null, is set.
CLilyTalkPlayer* s_pTalk = &s_NoTalk;

bool ValidId(s32 iId) { return iId >= 0 && iId < SETUP_CHARAS; }

// Pads the id to two digits, so id 3 gives "n03". FindIdOfKey hashes this form and OpenHelp looks
// up the name text with it.
void CharaKey(char* pszOut, size_t nBytes, s32 iId)
{
    std::snprintf(pszOut, nBytes, "n%02d", static_cast<int>(iId));
}

// The id whose name key "n00".."n09" hashes to the key; -1 for none.
s32 FindIdOfKey(u32 uKey)
{
    // A hash cannot be turned back into an id, so each candidate name is hashed and compared.
    for (s32 i = 0; i < SETUP_CHARAS; ++i) {
        char szKey[16];
        CharaKey(szKey, sizeof(szKey), i);
        if (CalcNameHash(szKey) == uKey) {
            return i;
        }
    }
    return -1;
}

}  // namespace

// ---- the talk player link and the pure table operations

void SetLilyTalkPlayer(CLilyTalkPlayer* pPlayer) { s_pTalk = pPlayer != nullptr ? pPlayer : &s_NoTalk; }
CLilyTalkPlayer& GetLilyTalkPlayer() { return *s_pTalk; }

s32 GetLilyTalkLimit(s32 iRank)
{
    // Without this cut, rank 0 would reach the formula and give (0 - 2) / 2 = -1, which is no talk
    // number.
    if (iRank <= 3) {
        return 0;
    }
    // Holds the limit at 4 above the top rank too; the formula would give 5 for rank 12.
    if (iRank >= LILY_RANK_MAX) {
        return 4;
    }
    return (iRank - 2) / 2;  // 4-5 -> 1, 6-7 -> 2, 8-9 -> 3
}

// Reads the ranks of all pairs first, because a partner's position depends on every other rank in
// the character's row. The tables are 10 by 10, so SETUP_CHARAS must not exceed 10.
void BuildLilyTables(LilyTables* pOut)
{
    LilyTables& t = *pOut;
    t.iTopPairs = 0;
    for (s32 c = 0; c < SETUP_CHARAS; ++c) {
        for (s32 p = 0; p < SETUP_CHARAS; ++p) {
            t.aaRank[c][p] = GetPairRankOf(c, p);
            // Each direction of a pair counts by itself, so ten characters give at most 10 * 9 =
            // 90, the value of LILY_PAIRS.
            if (c != p && t.aaRank[c][p] > 9) {
                ++t.iTopPairs;
            }
        }
    }
    for (s32 c = 0; c < SETUP_CHARAS; ++c) {
        for (s32 p = 0; p < SETUP_CHARAS; ++p) {
            // The position is the number of partners strictly above p, so ties share it and the
            // next one skips: ranks 8, 8, 5 give positions 0, 0, 2.
            s32 n = -1;
            if (p != c) {
                n = 0;
                for (s32 q = 0; q < SETUP_CHARAS; ++q) {
                    if (q != c && t.aaRank[c][q] > t.aaRank[c][p]) {
                        ++n;
                    }
                }
            }
            t.aaPosition[c][p] = n;
            t.aaRow[c][p] = -1;
        }
        // Rows have no ties or gaps. Walking positions upward, and ids upward within each, turns
        // positions 0, 0, 2 into rows 0, 1, 2. The character's own -1 matches no iPos, so it gets
        // no row.
        s32 iRow = 0;
        for (s32 iPos = 0; iPos < SETUP_CHARAS; ++iPos) {
            for (s32 p = 0; p < SETUP_CHARAS; ++p) {
                if (t.aaPosition[c][p] == iPos) {
                    t.aaRow[c][p] = iRow++;
                }
            }
        }
    }
}

// Searches aaRow backwards, from row to partner. The 0 returned when nothing matches is also a
// real id, so the result alone does not show a failed lookup.
s32 LilyPartnerOnRow(const LilyTables& t, s32 iMain, s32 iRow)
{
    if (!ValidId(iMain)) {
        return 0;
    }
    for (s32 p = 0; p < SETUP_CHARAS; ++p) {
        if (t.aaRow[iMain][p] == iRow) {
            return p;
        }
    }
    return 0;
}

// Starts with one line and appends another for each threshold the rank is above. Rank 7 is above 4
// and 6 but not 9, so it gets LILY_WIN_FONT_0, 1 and 2; rank 2 gets the NONE line alone.
void FormatLilyBonus(char* pszOut, s32 iBytes, s32 iRank)
{
    // A negative size would turn into a huge size_t in the calls below.
    if (pszOut == nullptr || iBytes <= 0) {
        return;
    }
    const char* pszFirst = GetHelpText(iRank < 3 ? "LILY_WIN_FONT_NONE" : "LILY_WIN_FONT_0", 0);
    std::snprintf(pszOut, size_t(iBytes), "%s", pszFirst != nullptr ? pszFirst : "");
    const struct {
        s32 iAbove;
        const char* pszKey;
    } kMore[] = {{4, "LILY_WIN_FONT_1"}, {6, "LILY_WIN_FONT_2"}, {9, "LILY_WIN_FONT_3"}};
    for (const auto& more : kMore) {
        if (iRank > more.iAbove) {
            const char* pszLine = GetHelpText(more.pszKey, 0);
            // The text so far is copied out first, because snprintf must not read from the buffer
            // it is writing.
            char szPrev[LILY_TEXT_BYTES];
            std::snprintf(szPrev, sizeof(szPrev), "%s", pszOut);
            std::snprintf(pszOut, size_t(iBytes), "%s\n%s", szPrev, pszLine != nullptr ? pszLine : "");
        }
    }
}

// ---- the screen

void CSetupMenuLilyRank::ClearBlock()
{
    // This drops the stage party as well, so SetStageParty has to come after Init.
    m_s = State{};
    for (s32 i = 0; i < LILY_JOINTS; ++i) {
        // -1 marks a joint without a node; a 0 would pass the check in Update as a real index.
        m_s.aiNode[i] = -1;
        Mat44Identity(&m_s.amJoint[i]);
    }
}

void CSetupMenuLilyRank::Init()
{
    ClearBlock();
    m_iResult = 0;
    m_Layout.Reset();
    m_Sound.Reset();
    m_Up.Reset();
    m_Down.Reset();
}

void CSetupMenuLilyRank::Release()
{
    m_Layout.Release();
    m_Sound.Release();
    m_Up.Release();
    m_Down.Release();
    ClearBlock();
}

void CSetupMenuLilyRank::Bind()
{
    m_Layout.CreateModelRows(LILY_ROWS);
    for (s32 r = 0; r < LILY_ROWS; ++r) {
        // The arrows' own models: row 12 the left, row 13 the right.
        const char* pszName = GetSetupLayoutName(kRowNames[r]);
        m_Layout.SetModel(AsModel(GetSetupUiAsset().GetModel(0, pszName)),
                          AsTexture(GetSetupUiAsset().GetTexture(0, pszName)), r);
    }
    // Without the common pack the sound icon and both arrows stay unbuilt, while the layout rows
    // still get their models.
    if (const CatAssetInfo* pCommon = GetLoadedCommonUiPack()) {
        m_Sound.Build(pCommon, "SOUND_ICON");
        m_Up.Build(pCommon, "CUR_LENGTH");
        m_Down.Build(pCommon, "CUR_LENGTH");
    }
}

void CSetupMenuLilyRank::SetStageParty(u32 uKey1P, u32 uKey2P, u8 bInStage)
{
    // The keys are just stored until Open turns them into ids, but bInStage is read directly by
    // HandleInput and Draw.
    m_s.uKey1P = uKey1P;
    m_s.uKey2P = uKey2P;
    m_s.bInStage = bInStage;
}

void CSetupMenuLilyRank::PlayClip(s32 iClip, s32 iNameIndex, s32 iMatClip, s32 iMatNameIndex, s32 iRow, bool bLoop)
{
    PlaySetupRowClip(m_Layout, iClip, iNameIndex, iMatClip, iMatNameIndex, iRow, bLoop, true);
}

// The second id must have resolved too, since paging in a stage makes it the main character and so
// a table index.
bool CSetupMenuLilyRank::HasTwoMembers() const { return GetPartyCount() >= 2 && ValidId(m_s.iId2P); }

void CSetupMenuLilyRank::SetPictures()
{
    CCast& cast = m_Layout.GetCast();
    CTexture* pSet1 = AsTexture(GetSetupUiAsset().GetTexture(0, "SETUP_UI_TEX_1"));
    CTexture* pSet2 = AsTexture(GetSetupUiAsset().GetTexture(0, "SETUP_UI_TEX_2"));
    const s32 iMain = m_s.iMain;
    const s32 iPartner = GetPartner();
    // Skips a row without a model or a sheet that is not there, so the list can run without its
    // assets.
    auto set = [&](s32 iRow, const char* pszMaterial, CTexture* pSet, s32 iEntry) {
        CModelInst* pInst = cast.GetModelInst(iRow, -1);
        if (pInst != nullptr && pSet != nullptr) {
            pInst->SetMaterialTexture(pszMaterial, 0, pSet, iEntry);
        }
    };
    set(kRowMainPic, "KLD7_st_cha", pSet1, iMain * 2 + 40);
    set(kRowPartnerPic, "KLD7_st_cha", pSet1, iPartner * 2 + 40);
    set(kRowMainName, "KLD7_lily_cha_name", pSet2, iMain);
    set(kRowPartnerName, "KLD7_lily_cha_name", pSet2, iPartner);
    for (s32 i = 0; i < LILY_VISIBLE; ++i) {
        // The entries are offsets into one sheet: character 3 uses 34 + 3 = 37, rank 7 uses 27 and
        // position 1 uses 32.
        const s32 p = LilyPartnerOnRow(m_s.t, iMain, m_s.iFirst + i);
        set(kRowWin + i, "KLD7_lily_cha_00", pSet2, iMain + 34);
        set(kRowWin + i, "KLD7_lily_cha_01", pSet2, p + 34);
        set(kRowWin + i, "KLD7_lily_num", pSet2, m_s.t.aaRank[iMain][p] + 20);
        set(kRowBadge + i, "KLD7_riri_no", pSet2, m_s.t.aaPosition[iMain][p] + 31);
    }
}

void CSetupMenuLilyRank::OpenHelp()
{
    char szMain[16];
    char szPartner[16];
    CharaKey(szMain, sizeof(szMain), m_s.iMain);
    CharaKey(szPartner, sizeof(szPartner), GetPartner());
    // A null passed to %s is undefined, so a missing text becomes an empty one.
    auto text = [](const char* psz) { return psz != nullptr ? psz : ""; };
    std::snprintf(m_s.szHelp, sizeof(m_s.szHelp), "%s%s%s%s", text(GetNameText(szMain, 0)),
                  text(GetHelpText("HELP_TEXT_LILY_D0", 0)), text(GetNameText(szPartner, 0)),
                  text(GetHelpText("HELP_TEXT_LILY_D1", 0)));
    CHelpWinUi& help = GetHelpWinUi();
    help.ClearState();
    help.Open(GetHelpText("HELP_TEXT_LILY_U0", 0), m_s.szHelp, kHelpWidth1, kHelpWidth2);
}

s32 CSetupMenuLilyRank::Open()
{
    m_iTalk = 0;
    GetLilyTalkPlayer().Reset();
    m_s.iCursor = 0;
    m_s.iFirst = 0;
    m_s.iLast = LILY_VISIBLE - 1;
    // Has to run before SetPictures and OpenHelp, which find the partner through these tables.
    // This class does not rebuild them until the next Open.
    BuildLilyTables(&m_s.t);
    if (m_s.t.iTopPairs >= LILY_PAIRS && !IsAchievementUnlocked(LILY_ACHIEVEMENT)) {
        UnlockAchievement(LILY_ACHIEVEMENT);
    }
    if (m_s.bInStage != 0) {
        m_s.iId1P = FindIdOfKey(m_s.uKey1P);
        m_s.iId2P = FindIdOfKey(m_s.uKey2P);
        m_s.iMain = m_s.iId1P;
    } else {
        m_s.iMain = SetupSlotToChara(GetMenuCharSel().GetCursorSlot());
    }
    if (!ValidId(m_s.iMain)) {
        m_s.iMain = 0;  // an empty slot or an unknown key shows the first character
    }
    for (s32 r = 0; r < LILY_ROWS; ++r) {
        // The arrow rows take the clips of the other arrow's name.
        const s32 iName = r == kRowLeft ? kNameSetR : r == kRowRight ? kNameSetL : kRowNames[r];
        PlayClip(0, iName, 0, iName, r, false);
    }
    OpenMenuUi(&m_Up);
    m_Down.PlayAppear();
    m_Sound.Open();
    m_s.iState = LILY_OPENING;
    CCast& cast = m_Layout.GetCast();
    for (s32 i = 0; i < LILY_JOINTS; ++i) {
        // The badge joint belongs to the first list window's model, the others to the join row's.
        // Update has to read the matrices from the same rows.
        m_s.aiNode[i] = cast.FindNodeIndex(i == J_NO ? kRowWin : kRowJoin, kJointNames[i]);
    }
    SetPictures();
    OpenHelp();
    // Kept so that the cancel branch of HandleInput can put the old setting back.
    m_s.bSavedMouseDecide = IsMouseDecideDisabled() ? 1 : 0;
    SetMouseDecideDisabled(true);
    m_s.bTutorialTried = 0;
    m_iResult = 0;
    return 0;
}

// The arrow on the side paged to gets clip 2 and the other one clip 4; Update later returns both
// to clip 1.
void CSetupMenuLilyRank::PlayArrowClips(bool bNext)
{
    if (bNext) {
        PlayClip(2, kNameSetR, 2, kNameSetR, kRowRight, false);
        PlayClip(4, kNameSetL, 4, kNameSetL, kRowLeft, false);
    } else {
        PlayClip(2, kNameSetL, 2, kNameSetL, kRowLeft, false);
        PlayClip(4, kNameSetR, 4, kNameSetR, kRowRight, false);
    }
}

// Accepts a row one past either end and wraps it: -1 lands on row 8 with rows 6 to 8 shown, 9
// returns to row 0. Inside the list the window shifts just enough to hold the cursor, so row 3
// with iFirst 0 makes iFirst 1.
void CSetupMenuLilyRank::MoveCursor(s32 iCursor)
{
    if (iCursor < 0) {
        m_s.iCursor = LILY_LIST - 1;
        m_s.iFirst = LILY_LIST - LILY_VISIBLE;
    } else if (iCursor > LILY_LIST - 1) {
        m_s.iCursor = 0;
        m_s.iFirst = 0;
    } else {
        m_s.iCursor = iCursor;
        if (iCursor < m_s.iFirst) {
            m_s.iFirst = iCursor;
        } else if (iCursor > m_s.iFirst + LILY_VISIBLE - 1) {
            m_s.iFirst = iCursor - (LILY_VISIBLE - 1);
        }
    }
    m_s.iLast = m_s.iFirst + LILY_VISIBLE - 1;
}

// Takes at most one action per call, in branch order: talk, bonus text, cancel, tutorial, hover,
// up or down, paging. Nothing is read while the list opens or closes, or while a message box is
// up.
void CSetupMenuLilyRank::HandleInput()
{
    if (m_s.iState != LILY_BROWSING || !MsgBoxIsClosed()) {
        return;
    }
    const u32 uTrigger = GetPadTrigger();
    u32 uRepeat = GetPadRepeat();
    CMouseRectTable& rects = GetMouseRectTable();
    const s32 iHover = rects.HitHover(kRectSection, kRowRects, LILY_VISIBLE, nullptr);
    bool bDecide = (uTrigger & PAD_DECIDE) != 0;
    if (rects.HitClick(kRectSection, kRowRects, LILY_VISIBLE, nullptr) >= 0) {
        bDecide = true;
    } else {
        const s32 iKey = rects.HitClick(kRectSection, kSetupLilyRankKeyRects, 4, nullptr);
        if (iKey >= 0) {
            // Screen buttons are merged into the repeat bits, so mouse and pad share the branches
            // below.
            uRepeat |= kKeyRectBits[iKey];
        }
    }
    CLilyTalkPlayer& talk = GetLilyTalkPlayer();
    bool bMoved = false;
    bool bChanged = false;
    if (bDecide || (uTrigger & kTalkKey) != 0) {
        if (talk.IsActive()) {
            talk.Stop();
        } else {
            const s32 iPartner = GetPartner();
            const s32 iRank = m_s.t.aaRank[m_s.iMain][iPartner];
            talk.Stop();
            if (bDecide) {
                // Decide plays the newest unlocked talk and leaves m_iTalk alone.
                talk.Start(m_s.iMain, iPartner, GetLilyTalkLimit(iRank));
            } else {
                // The talk key steps through the unlocked talks: at rank 6 the limit is 2, so
                // successive starts play 0, 1, 2 and then 0 again.
                talk.Start(m_s.iMain, iPartner, m_iTalk);
                if (++m_iTalk > GetLilyTalkLimit(iRank)) {
                    m_iTalk = 0;
                }
            }
        }
    } else if ((uTrigger & kBonusKey) != 0) {
        FormatLilyBonus(m_s.szText, LILY_TEXT_BYTES, m_s.t.aaRank[m_s.iMain][GetPartner()]);
        MsgBoxSetText(m_s.szText);
        MsgBoxOpen(MSGBOX_NOTICE);
    } else if ((uTrigger & PAD_CANCEL) != 0) {
        // The badges close with clip 4, the arrows with 3 and the other rows with 2. The arrow
        // rows swap names as they do in Open.
        for (s32 r = 0; r < LILY_ROWS; ++r) {
            s32 iClip = 2;
            s32 iName = kRowNames[r];
            if (r >= kRowBadge && r < kRowBadge + LILY_VISIBLE) {
                iClip = 4;
            } else if (r == kRowLeft || r == kRowRight) {
                iClip = 3;
                iName = r == kRowLeft ? kNameSetR : kNameSetL;
            }
            PlayClip(iClip, iName, iClip, iName, r, false);
        }
        CloseMenuUi(&m_Up);
        m_Down.PlayVanish();
        m_Sound.Close();
        PlaySeCancel(nullptr, 0);
        SetMouseDecideDisabled(m_s.bSavedMouseDecide != 0);
        m_s.iState = LILY_CLOSING;
        return;
    } else {
        // By itself only once per opening: a page that cannot be loaded is
        // never marked seen and would otherwise come back each frame.
        const bool bFirstTime =
            m_s.bInStage == 0 && !IsTutorialSeen(LILY_TUTORIAL_PAGE) && m_s.bTutorialTried == 0;
        if ((uTrigger & kTutorialKey) != 0 || bFirstTime) {
            m_s.bTutorialTried = bFirstTime ? 1 : m_s.bTutorialTried;
            GetTutorialLauncher().Open(LILY_TUTORIAL_PAGE);
        } else if (iHover >= 0) {
            if (m_s.iFirst + iHover != m_s.iCursor) {
                m_s.iCursor = m_s.iFirst + iHover;
                PlaySeCursor(nullptr, 0);
                bMoved = true;
            }
        } else if ((uRepeat & PAD_UP) != 0) {
            MoveCursor(m_s.iCursor - 1);
            PlaySeCursor(nullptr, 0);
            bMoved = true;
        } else if ((uRepeat & PAD_DOWN) != 0) {
            MoveCursor(m_s.iCursor + 1);
            PlaySeCursor(nullptr, 0);
            bMoved = true;
        } else if ((uRepeat & (kPagePrev | kPageNext)) != 0) {
            const bool bNext = (uRepeat & kPagePrev) == 0;
            PlayArrowClips(bNext);
            bChanged = true;
            if (m_s.bInStage == 0) {
                // Adding SETUP_CHARAS - 1 steps back without a negative remainder: with ten
                // characters, 0 becomes 9 % 10 = 9.
                m_s.iMain = (m_s.iMain + (bNext ? 1 : SETUP_CHARAS - 1)) % SETUP_CHARAS;
                PlaySeWndPage(nullptr, 0);
            } else if (HasTwoMembers()) {
                m_s.iMain = m_s.iMain == m_s.iId1P ? m_s.iId2P : m_s.iId1P;
                PlaySeWndPage(nullptr, 0);
            } else {
                bChanged = false;  // one member: only the arrows move
            }
        }
    }
    // The pair has changed, so the talk counter, which was bounded by the old pair's rank, starts
    // over. Paging keeps the cursor row, but the order behind it is now the new character's.
    if (bMoved || bChanged) {
        m_iTalk = 0;
        SetPictures();
        OpenHelp();
    }
}

void CSetupMenuLilyRank::Update()
{
    GetLilyTalkPlayer().Update();
    HandleInput();
    if (m_s.iState == LILY_OPENING || m_s.iState == LILY_BROWSING) {
        bool bListIdle = false;
        // Stops before the arrow rows, which use each other's names and do not loop clip 1.
        for (s32 r = 0; r < kRowLeft; ++r) {
            if (!m_Layout.IsRowDone(r, true) || m_Layout.GetCast().GetModelInst(r, -1) == nullptr) {
                continue;
            }
            PlayClip(1, kRowNames[r], 1, kRowNames[r], r, true);
            bListIdle = bListIdle || (r >= kRowWin && r < kRowWin + LILY_VISIBLE);
        }
        // When either arrow's clip ends both are restarted, so they begin again together.
        if (m_Layout.IsRowDone(kRowLeft, false) || m_Layout.IsRowDone(kRowRight, false)) {
            PlayClip(1, kNameSetL, 1, kNameSetL, kRowRight, false);
            PlayClip(1, kNameSetR, 1, kNameSetR, kRowLeft, false);
        }
        // Without models nothing ever plays: the list counts as idle at once.
        if (bListIdle || m_Layout.GetCast().GetModelInst(kRowWin, -1) == nullptr) {
            m_s.iState = LILY_BROWSING;
        }
    } else if (m_s.iState == LILY_CLOSING && m_Layout.IsRowDone(kRowJoin, true)) {
        m_s.iState = LILY_IDLE;
        // Set to 0 by Open, this turns 1 once the closing clip of the join row has played out.
        m_iResult = 1;
        GetHelpWinUi().ClearState();
    }
    CCast& cast = m_Layout.GetCast();
    for (s32 i = 0; i < LILY_JOINTS; ++i) {
        CModelInst* pInst = cast.GetModelInst(i == J_NO ? kRowWin : kRowJoin, -1);
        // A joint without a node or matrix keeps its last value, at first the identity from
        // ClearBlock.
        if (pInst != nullptr && m_s.aiNode[i] >= 0) {
            if (const Matrix44* pNode = pInst->GetWorldMatrix(m_s.aiNode[i])) {
                m_s.amJoint[i] = *pNode;
            }
        }
    }
    m_Layout.Calc();
    m_Sound.Calc();
    m_Up.Calc();
    m_Down.Calc();
}

void CSetupMenuLilyRank::Animate(f32 fDt)
{
    m_Layout.UpdateAll(fDt);
    m_Sound.Update(fDt);
    // The arrows take a fixed step per call, while the rows and the sound icon follow fDt.
    m_Up.Update(1.0f);
    m_Down.Update(1.0f);
}

void CSetupMenuLilyRank::Draw()
{
    const Matrix44& view = m_Layout.GetViewMatrix();
    const Matrix44& projection = m_Layout.GetProjMatrix();
    m_Layout.DrawModelRow(kRowPartnerPic, m_s.amJoint[J_CHA1]);
    m_Layout.DrawModelRow(kRowMainPic, m_s.amJoint[J_CHA0]);
    m_Up.SetWorldMatrix(m_s.amJoint[J_CUR_UP]);
    m_Up.Draw(view, projection);
    m_Down.SetWorldMatrix(m_s.amJoint[J_CUR_DOWN]);
    m_Down.Draw(view, projection);
    m_Layout.DrawRow(kRowJoin);
    m_Layout.DrawModelRow(kRowMainName, m_s.amJoint[J_NAME0]);
    m_Layout.DrawModelRow(kRowPartnerName, m_s.amJoint[J_NAME1]);
    for (s32 i = 0; i < LILY_VISIBLE; ++i) {
        m_Layout.DrawModelRow(kRowWin + i, m_s.amJoint[J_WIN0 + i]);
    }
    // iCursor counts list rows, the joints count windows on screen: row 4 with iFirst 3 is window
    // 1.
    const s32 iCursorWin = m_s.iCursor - m_s.iFirst;
    if (iCursorWin >= 0 && iCursorWin < LILY_VISIBLE) {
        m_Layout.DrawModelRow(kRowStui, m_s.amJoint[J_WIN0 + iCursorWin]);
    }
    // Badges on the top three list rows only, unless every pair is at the
    // top rank.
    const bool bAll = m_s.t.iTopPairs >= LILY_PAIRS;
    for (s32 i = 0; i < LILY_VISIBLE; ++i) {
        // Means iFirst + i < 3: with iFirst 1, windows 0 and 1 get badges and window 2 does not.
        // Positions there are at most 2, so the badges shown use entries 31 to 33 and stay below
        // the character entries from 34 up.
        if (bAll || m_s.iFirst < LILY_VISIBLE - i) {
            Matrix44 world;
            Mat44Multiply(&world, m_s.amJoint[J_WIN0 + i], m_s.amJoint[J_NO]);
            m_Layout.DrawModelRow(kRowBadge + i, world);
        }
    }
    // With a single party member there is nobody to page to, so the arrows are hidden.
    if (m_s.bInStage == 0 || HasTwoMembers()) {
        m_Layout.DrawModelRow(kRowRight, m_s.amJoint[J_R]);
        m_Layout.DrawModelRow(kRowLeft, m_s.amJoint[J_L]);
    }
    if (GetLilyTalkPlayer().IsActive()) {
        // The icon gets its place through the view matrix. It takes just the joint's translation,
        // so the joint's rotation and scale do not affect it.
        Matrix44 soundView = view;
        Vector4 at;
        Mat44GetTranslation(&at, m_s.amJoint[J_SOUND]);
        Matrix44 move;
        Mat44Identity(&move);
        Mat44SetTranslation(&move, at);
        Mat44Multiply(&soundView, move, view);
        m_Sound.Draw(soundView, projection);
    }
    GetHelpWinUi().Draw(view, projection);
}

CSetupMenuLilyRank& GetSetupMenuLilyRank()
{
    static CSetupMenuLilyRank s_lily;
    return s_lily;
}
