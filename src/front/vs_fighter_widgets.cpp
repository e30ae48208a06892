// The VS menu's fighter widgets (see vs_fighter_widgets.h).
#include "front/vs_fighter_widgets.h"

#include <cstdio>

#include "data/game_text.h"
#include "graphics/ctexture.h"
#include "ui/save_flows.h"
#include "graphics/kmd/cmodelinst.h"
#include "sound/bgm.h"
#include "sound/game_sound.h"
#include "sound/sys_voice.h"
#include "system/ccatasset.h"
#include "system/cvsync.h"
#include "system/matrix.h"
#include "system/pad_input.h"
#include "system/random_gen.h"
#include "ui/mouse_rect.h"
#include "ui/tutorial.h"

namespace {

constexpr u32 kVsFighterWidgetsDecide = 0x400;
constexpr u32 kVsFighterWidgetsCancel = 0x200;
// The direction bits are tested one at a time, against the repeat bits in Calc and again in
// VsGridMove, while decide and cancel are read from the trigger bits.
constexpr u32 kVsFighterWidgetsUp = 0x4;
constexpr u32 kVsFighterWidgetsRight = 0x8;
constexpr u32 kVsFighterWidgetsDown = 0x10;
constexpr u32 kVsFighterWidgetsLeft = 0x20;
constexpr s32 kVoiceFade = 0;
constexpr s32 kMusicFade = 30;
// Seconds are turned into frames by multiplying with GetFrameRate() when the timer is set. At 60
// frames per second the 8 seconds here become 480 frames.
constexpr f32 kResultSeconds = 8.0f;
constexpr f32 kChampSeconds = 10.0f;
// Splits the fighters in two places: numbers 0 to 9 use the "j_n" nodes and the adventure voice
// bank, numbers from 10 up use other nodes and the system voice bank.
constexpr s32 kFirstSecondForm = 10;

// No icon state has a follow-up. States 0 and 1 are openings that Calc ends by playing the stored
// state, 2 and 3 are the loops with and without the cursor, and 6 is the one-shot the grid waits
// for after a pick.
constexpr TitleStateRow kIconStates[] = {{false, -1}, {false, -1}, {true, -1}, {true, -1}, {true, -1},
                                         {true, -1},  {false, -1}, {false, -1}, {false, -1}};
// The two openings, 0 from Open and 1 from OpenForEntrants, both run into loop 2, the one state in
// which the grid takes input. State 3 is the closing.
constexpr TitleStateRow kGridStates[] = {{false, 2}, {false, 2}, {true, -1}, {false, -1}};
// State 2 runs into the closing 3 by itself, so a confirmed card or prompt needs no Close. Close
// enters 3 directly and skips 2.
constexpr TitleStateRow kCardStates[] = {{false, 1}, {true, -1}, {false, 3}, {false, -1}};
constexpr TitleStateRow kVsFighterWidgetsThreeStates[] = {{false, 1}, {true, -1}, {false, -1}};
// State 0 has no follow-up because Calc chooses the branch when it ends: 1, loop 2 and closing 3,
// or 4, loop 5 and closing 6 when m_iWinner is 1.
constexpr TitleStateRow kResultStates[] = {{false, -1}, {false, 2}, {true, -1}, {false, -1},
                                           {false, 5},  {true, -1}, {false, -1}};

// Ordered by grid position, not by fighter number, because a hit index is compared with the cursor
// and passed to MoveCursor. Entry 9 is therefore fighter 10, and entry 17 is fighter 9.
constexpr const char* kGridRects[VS_FIGHTERS] = {
    "esel_sorel",   "esel_calva",   "esel_tisk",     "esel_ombr",   "esel_marigo",   "esel_pelo",   "esel_feyo",
    "esel_joto",    "esel_brasoku", "esel_sorel02",  "esel_calva02", "esel_tisk02",  "esel_ombr02", "esel_marigo02",
    "esel_pelo02",  "esel_feyo02",  "esel_joto02",   "esel_lorimu", "esel_blobo"};

// Takes the row count from the array's type, so a table and the count given to BuildTable cannot
// drift apart when rows are added.
template <size_t N>
constexpr s32 VsFighterWidgetsRows(const TitleStateRow (&)[N])
{
    return s32(N);
}

// Both ends count as inside the range.
bool InRange(const CMenuBaseUi& ui, s32 iFirst, s32 iLast)
{
    return ui.GetCurState() >= iFirst && ui.GetCurState() <= iLast;
}
// True for the intro and for either branch's opening and loop. The closings 3 and 6 are left out,
// so a closing screen can be opened again and Close does not restart a closing under way.
bool IsResultShown(const CMenuBaseUi& ui)
{
    return InRange(ui, 0, 2) || ui.IsState(4) || ui.IsState(5);
}

// Shows entry n of the texture on the named material. Without a model instance or texture, or with
// a negative n, the material keeps what it has, so callers need not check whether Build succeeded.
void ShowPattern(CMenuBaseUi* pUi, const char* pszMaterial, const CTexture* pTexture, s32 n)
{
    CModelInst* pInst = pUi->GetModelInst(0, -1);
    if (pInst != nullptr && pTexture != nullptr && n >= 0) {
        pInst->SetMaterialTexture(pszMaterial, 0, pTexture, n);
    }
}

// The format must hold exactly one integer conversion, which receives the side. Side 1 with
// "KLD7_cha_%02d" gives "KLD7_cha_01".
void ShowSidePattern(CMenuBaseUi* pUi, const char* pszFormat, s32 iSide, const CTexture* pTexture, s32 n)
{
    char szMaterial[32];
    std::snprintf(szMaterial, sizeof(szMaterial), pszFormat, iSide);
    ShowPattern(pUi, szMaterial, pTexture, n);
}

// Names the grid node of a fighter, not of a position. Fighter 3 gives "j_n03", fighter 12 gives
// "j_g02" because the second group counts from 0 again, and 18 and above give "j_etc".
void FindIconNode(char* pszOut, size_t uSize, s32 iFighter)
{
    if (iFighter < kFirstSecondForm) {
        std::snprintf(pszOut, uSize, "j_n%02d", iFighter);
    } else if (iFighter < 18) {
        std::snprintf(pszOut, uSize, "j_g%02d", iFighter - kFirstSecondForm);
    } else {
        std::snprintf(pszOut, uSize, "j_etc");
    }
}

// The system voice bank of the current language as the bank of system lines.
void UseSysVoiceBank() { SetSysVoiceBank(FindSoundBank(GetSysVoiceBankName())); }

}  // namespace

// Maps a grid position to a fighter, -1 outside the grid. With rows of 9, positions 0 to 8 are the
// fighters of the same number, 9 to 16 are fighters 10 to 17, 17 is fighter 9 and 18 is itself.
// SetCursorToFighter searches this mapping for the inverse, so each fighter must appear once.
s32 VsGridFighter(s32 iPosition)
{
    if (iPosition < 0 || iPosition >= VS_FIGHTERS) {
        return -1;
    }
    if (iPosition < VS_GRID_ROW || iPosition == 18) {
        return iPosition;
    }
    return iPosition == 17 ? 9 : iPosition + 1;
}

// Returns the position reached from p among n items for one key. If several bits are set, up wins
// over down, down over left and left over right. With none of them set, p comes back unchanged.
s32 VsGridMove(s32 p, s32 n, u32 uKey)
{
    if ((uKey & kVsFighterWidgetsUp) != 0) {
        if (p >= VS_GRID_ROW) {
            return p - VS_GRID_ROW;
        }
        // Wraps from the top row to the lowest row that has an item in this column. With rows of 9
        // and 19 items, position 0 goes to 18, but position 1 goes to 10 because 19 does not
        // exist.
        return p + 2 * VS_GRID_ROW < n ? p + 2 * VS_GRID_ROW : p + VS_GRID_ROW;
    }
    if ((uKey & kVsFighterWidgetsDown) != 0) {
        if (p + VS_GRID_ROW < n) {
            return p + VS_GRID_ROW;
        }
        // The reverse wrap to the top row: with rows of 9 and 19 items, 18 goes back to 0 and 10
        // goes to 1, since 10 - 18 would be negative.
        return p - 2 * VS_GRID_ROW >= 0 ? p - 2 * VS_GRID_ROW : p - VS_GRID_ROW;
    }
    s32 q = p;
    if ((uKey & kVsFighterWidgetsLeft) != 0) {
        // Left and right wrap inside their own row: with rows of 9, left from 9 gives 17 and right
        // from 17 gives 9.
        q = p % VS_GRID_ROW == 0 ? (p / VS_GRID_ROW) * VS_GRID_ROW + VS_GRID_ROW - 1 : p - 1;
    } else if ((uKey & kVsFighterWidgetsRight) != 0) {
        q = p % VS_GRID_ROW == VS_GRID_ROW - 1 ? (p / VS_GRID_ROW) * VS_GRID_ROW : p + 1;
    } else {
        return p;
    }
    // The clamp handles a short last row. With rows of 9 and 19 items, left from 18 computes 26
    // and right computes 19; both become 18, so the cursor stays and MoveCursor makes no sound.
    return q < n - 1 ? q : n - 1;
}

// ---- icon

void CVsMenuCharaIcon::Reset()
{
    CMenuBaseUi::Reset();
    m_iStoredState = 0;
    m_bPlayer = 0;
    m_iPlayerNode = -1;
    m_pTexture = nullptr;
}

// The picture texture is found by the element name plus "_DATA", so "ICON" looks up "ICON_DATA".
// If the table cannot be built, the texture and the marker node keep their reset values and
// SetPicture and AdjustPose do nothing.
void CVsMenuCharaIcon::Build(const CatAssetInfo* pPack, const char* pszName)
{
    if (!BuildTable(pPack, pszName, kIconStates, VsFighterWidgetsRows(kIconStates))) {
        return;
    }
    char szTexture[32];
    std::snprintf(szTexture, sizeof(szTexture), "%s_DATA", pszName);
    m_pTexture = CatFindTexture(pPack, szTexture, 0);
    m_iPlayerNode = FindNodeIndex(0, "j_player");
}

void CVsMenuCharaIcon::SetPicture(s32 n) { ShowPattern(this, "KLD7_cha_icon", m_pTexture, n); }

// Acts only on an icon with m_bPlayer set; on the others the motion alone decides how the marker
// looks.
void CVsMenuCharaIcon::AdjustPose(s32 iValue)
{
    (void)iValue;
    CModelInst* pInst = GetModelInst(0, -1);
    if (m_bPlayer == 0 || pInst == nullptr || m_iPlayerNode < 0) {
        return;
    }
    // The player marker shows at its full size whatever the motion does.
    Matrix44 m;
    Mat44ScalingUniform(&m, 1.0f);
    pInst->SetLocalMatrix(m_iPlayerNode, m);
}

void CVsMenuCharaIcon::Calc()
{
    // The openings have no follow-up in the table, so without this step an icon would stay on the
    // last frame of its opening.
    if ((IsState(0) || IsState(1)) && IsStateEnd()) {
        PlayStoredState();
    }
    CMenuBaseUi::Calc();
}

bool CVsMenuCharaIcon::Open()
{
    // An icon already up goes straight to its stored state without a second opening. Otherwise
    // opening 1 leads to stored state 3 and opening 0 to the others.
    if (InRange(*this, 0, 5)) {
        return PlayStoredState();
    }
    return PlayState(0, m_iStoredState == 3 ? 1 : 0, 1.0f, UI_PLAY_BOTH);
}

bool CVsMenuCharaIcon::Close()
{
    // An icon in its decide animation or already closing is left alone.
    if (!InRange(*this, 0, 5)) {
        return false;
    }
    return PlayState(0, m_iStoredState == 3 ? 8 : 7, 1.0f, UI_PLAY_BOTH);
}

// ---- fighter grid

void CVsMenuCharaSel::Reset()
{
    CMenuBaseUi::Reset();
    m_iResult = VS_RESULT_NONE;
    m_iCursor = 0;
    m_iMode = 0;
    m_nItems = VS_FIGHTERS;
    for (s32 n = 0; n < VS_FIGHTERS; ++n) {
        m_aIcon[n].Reset();
        m_aiNode[n] = -1;
    }
}

void CVsMenuCharaSel::Release()
{
    CMenuBaseUi::Release();
    for (CVsMenuCharaIcon& icon : m_aIcon) {
        icon.Release();
    }
}

// The player's own pick has no position 18: its node (and the icon that
// takes its matrix) shrinks to nothing.
void CVsMenuCharaSel::HideLonePosition()
{
    CModelInst* pInst = GetModelInst(0, -1);
    if (m_iMode != 0 || pInst == nullptr || m_aiNode[18] < 0) {
        return;
    }
    if (Matrix44* pNode = pInst->GetWorldMatrix(m_aiNode[18])) {
        Mat44ScalingUniform(pNode, 0.0f);
    }
}

void CVsMenuCharaSel::AdjustPose(s32 iValue)
{
    (void)iValue;
    // This sets the local matrix, which the posing carries on to whatever hangs below the node.
    // HideLonePosition overwrites only the finished world matrix that the icon copies.
    CModelInst* pInst = GetModelInst(0, -1);
    if (m_iMode != 0 || pInst == nullptr || m_aiNode[18] < 0) {
        return;
    }
    // Whatever the motion does, position 18 stays hidden through the posing
    // and the drawing, together with what the grid hangs on its node.
    Matrix44 m;
    Mat44ScalingUniform(&m, 0.0f);
    pInst->SetLocalMatrix(m_aiNode[18], m);
}

void CVsMenuCharaSel::Update(f32 fStep)
{
    CMenuBaseUi::Update(fStep);
    for (CVsMenuCharaIcon& icon : m_aIcon) {
        icon.Update(fStep);
    }
}

bool CVsMenuCharaSel::Draw(const Matrix44& view, const Matrix44& projection)
{
    // Before its first opening and once its closing has played out the grid
    // is gone, icons and all: the start menu and the board take its place.
    if (!InRange(*this, 0, 3) || (IsState(3) && IsStateEnd())) {
        return false;
    }
    const bool bDrawn = CMenuBaseUi::Draw(view, projection);
    // Icons are drawn from the last fighter to the first. The return value reports the grid's own
    // drawing alone.
    for (s32 n = VS_FIGHTERS - 1; n >= 0; --n) {
        m_aIcon[n].Draw(view, projection);
    }
    return bDrawn;
}

void CVsMenuCharaSel::Build(const CatAssetInfo* pPack, const char* pszName)
{
    if (!BuildTable(pPack, pszName, kGridStates, VsFighterWidgetsRows(kGridStates))) {
        return;
    }
    char szNode[24];
    // Here n is a fighter number: nodes, icons and pictures are all indexed by fighter, while
    // m_iCursor is a position. GetFighter must be used to get from the cursor to an icon.
    for (s32 n = 0; n < VS_FIGHTERS; ++n) {
        FindIconNode(szNode, sizeof(szNode), n);
        m_aiNode[n] = FindNodeIndex(0, szNode);
        m_aIcon[n].Build(pPack, "ICON");
        m_aIcon[n].SetPicture(n);
    }
}

// Gives the cursor's fighter state 2 and the rest state 3. The cursor must be valid before this
// runs, which is why Open corrects it first.
void CVsMenuCharaSel::OpenIcons()
{
    const s32 iCursorFighter = GetFighter();
    for (s32 n = 0; n < VS_FIGHTERS; ++n) {
        m_aIcon[n].SetStoredState(n == iCursorFighter ? 2 : 3);
        m_aIcon[n].Open();
    }
}

// Opens the grid for the player's own pick, with position 18 out of reach; a cursor left there
// returns to 0. The icons are refreshed even if the grid is already up, in which case the result
// is false. An old m_iResult is not cleared here, and Calc takes no input while one stands.
bool CVsMenuCharaSel::Open()
{
    m_iMode = 0;
    m_nItems = VS_FIGHTERS - 1;
    if (m_iCursor >= m_nItems) {
        m_iCursor = 0;
    }
    OpenIcons();
    return InRange(*this, 0, 2) ? false : PlayState(0, 0, 1.0f, UI_PLAY_BOTH);
}

// Opens the grid with position 18 included, for placing entrants. The cursor stays where it was,
// and an already open grid changes mode without replaying its opening.
void CVsMenuCharaSel::OpenForEntrants()
{
    m_iMode = 1;
    m_nItems = VS_FIGHTERS;
    OpenIcons();
    if (!InRange(*this, 0, 2)) {
        PlayState(0, 1, 1.0f, UI_PLAY_BOTH);
    }
}

bool CVsMenuCharaSel::Close() { return InRange(*this, 0, 2) ? PlayState(0, 3, 1.0f, UI_PLAY_BOTH) : false; }

// Fighter 9, for example, puts the cursor on position 17; an unknown fighter leaves it alone. No
// icon changes state here, so the highlight follows only when OpenIcons runs afterwards.
void CVsMenuCharaSel::SetCursorToFighter(s32 iFighter)
{
    for (s32 p = 0; p < VS_FIGHTERS; ++p) {
        if (VsGridFighter(p) == iFighter) {
            m_iCursor = p;
            return;
        }
    }
}

void CVsMenuCharaSel::MoveCursor(s32 iPosition)
{
    if (iPosition == m_iCursor || iPosition < 0 || iPosition >= m_nItems) {
        return;
    }
    // The old icon must lose its highlight before m_iCursor changes, because GetFighter depends on
    // the cursor.
    m_aIcon[GetFighter()].PlayState(0, 3, 1.0f, UI_PLAY_BOTH);
    m_iCursor = iPosition;
    m_aIcon[GetFighter()].PlayState(0, 2, 1.0f, UI_PLAY_BOTH);
    PlaySeCursor(nullptr, 0);
}

// Starts the decide animation of the cursor's fighter but sets no result; Calc does that once the
// icon's state 6 has ended.
void CVsMenuCharaSel::Decide()
{
    const s32 iFighter = GetFighter();
    if (m_iMode == 0) {
        PlaySeDecide(nullptr, 0);
        m_aIcon[iFighter].PlayDecide();
        if (GetVsState().iMethod == 0) {
            // The running sequence is stopped before its voice bank is exchanged, and the new one
            // starts only after the bank of the picked fighter is set.
            StopVoiceSequence(kVoiceFade);
            const char* pszBank = iFighter < kFirstSecondForm ? GetAdvVoiceBankName() : GetSysVoiceBankName();
            SetSysVoiceBank(FindSoundBank(pszBank));
            StartVoiceSequence(iFighter + VS_VOICE_SEQ_PICK, true);
        }
        return;
    }
    // A refused fighter 18 gets the error sound and no decide animation, so Calc goes on taking
    // input.
    if (iFighter == 18 && !MayPickFighter18()) {
        PlaySeError(nullptr, 0);
        return;
    }
    PlaySeDecide(nullptr, 0);
    // Stored before the animation starts, so the placed fighter is already known when the decided
    // result appears.
    GetVsState().iPlacingFighter = iFighter;
    m_aIcon[iFighter].PlayDecide();
}

void CVsMenuCharaSel::Calc()
{
    // Input waits while a tutorial is running and stops for good once a result is set. The
    // animations below go on in both cases.
    if (GetTutorialLauncher().IsIdle() && m_iResult == VS_RESULT_NONE) {
        CVsMenuCharaIcon& picked = m_aIcon[GetFighter()];
        // While the picked icon plays its decide animation no input is read, so the cursor cannot
        // move away from the pick before the result is set.
        if (picked.IsState(6)) {
            if (picked.IsStateEnd()) {
                m_iResult = VS_RESULT_DECIDED;
            }
        } else if (IsState(2)) {
            MouseRectHit hits[VS_FIGHTERS] = {};
            CMouseRectTable& rects = GetMouseRectTable();
            const s32 iHover = rects.HitHover(VS_MOUSE_SECTION, kGridRects, VS_FIGHTERS, hits);
            const s32 iClick = rects.HitClick(VS_MOUSE_SECTION, kGridRects, VS_FIGHTERS, hits);
            // Hover is handled before the click because Decide acts on the cursor, not on the
            // clicked index. Position 18 answers to hover only in mode 1.
            if (iHover >= 0 && iHover < VS_FIGHTERS && iHover != m_iCursor && (iHover < 18 || m_iMode == 1)) {
                MoveCursor(iHover);
            }
            const u32 uTrigger = GetPadTrigger();
            const u32 uRepeat = GetPadRepeat();
            if ((uTrigger & kVsFighterWidgetsDecide) != 0 || (iClick >= 0 && iClick < VS_FIGHTERS)) {
                Decide();
            } else if ((uTrigger & kVsFighterWidgetsCancel) != 0) {
                m_iResult = VS_RESULT_CANCELLED;
                PlaySeCancel(nullptr, 0);
            } else if ((uTrigger & VS_SETUP_BUTTON) != 0) {
                m_iResult = VS_RESULT_SETUP;
                PlaySeCursor(nullptr, 0);
            } else {
                // One step per pass at most: with up and left held together, only up moves the
                // cursor.
                for (u32 uKey : {kVsFighterWidgetsUp, kVsFighterWidgetsDown, kVsFighterWidgetsLeft, kVsFighterWidgetsRight}) {
                    if ((uRepeat & uKey) != 0) {
                        MoveCursor(VsGridMove(m_iCursor, m_nItems, uKey));
                        break;
                    }
                }
            }
        }
    }
    CMenuBaseUi::Calc();
    // Must come before the loop, which copies the node matrices to the icons; otherwise icon 18
    // would take the unshrunk matrix and show.
    HideLonePosition();
    const CModelInst* pInst = GetModelInst(0, -1);
    for (s32 n = 0; n < VS_FIGHTERS; ++n) {
        m_aIcon[n].Calc();
        // The icons are separate widgets that follow the grid's nodes. One whose node was not
        // found keeps its own matrix.
        const Matrix44* pNode = pInst != nullptr && m_aiNode[n] >= 0 ? pInst->GetWorldMatrix(m_aiNode[n]) : nullptr;
        if (pNode != nullptr) {
            m_aIcon[n].SetWorldMatrix(*pNode);
        }
    }
}

// ---- VS card and start prompt

void CVsMenuVSStart::Reset()
{
    CMenuBaseUi::Reset();
    m_iResult = VS_RESULT_NONE;
}

void CVsMenuVSStart::Build(const CatAssetInfo* pPack, const char* pszName)
{
    BuildTable(pPack, pszName, kCardStates, VsFighterWidgetsRows(kCardStates));
}

bool CVsMenuVSStart::Open() { return IsInOrLoop() ? false : PlayState(0, 0, 1.0f, UI_PLAY_BOTH); }
bool CVsMenuVSStart::Close() { return IsInOrLoop() ? PlayState(0, 3, 1.0f, UI_PLAY_BOTH) : false; }

void CVsMenuVSStart::Calc()
{
    if (m_iResult == VS_RESULT_NONE) {
        if (IsLooping() && (GetPadTrigger() & kVsFighterWidgetsDecide) != 0) {
            // The music is stopped and the jingle started at the press, but the result waits until
            // state 2 and its follow-up 3 have played out.
            StopBgm(kMusicFade);
            PlayBgmOnce("055_jingle005_LvUp_new", nullptr, 0);
            PlayState(0, 2, 1.0f, UI_PLAY_BOTH);
        } else if (IsState(3) && IsStateEnd()) {
            // State 3 is reached from the press and also from Close; either way its end sets the
            // result if there is none yet.
            m_iResult = VS_RESULT_DECIDED;
        }
    }
    CMenuBaseUi::Calc();
}

void CVsMenuCharaVS::Reset()
{
    CMenuBaseUi::Reset();
    m_iResult = VS_RESULT_NONE;
    m_iSubStep = 0;
    m_pPicture = nullptr;
    m_pName = nullptr;
    m_start.Reset();
}

void CVsMenuCharaVS::Release()
{
    CMenuBaseUi::Release();
    m_start.Release();
}

void CVsMenuCharaVS::Update(f32 fStep)
{
    CMenuBaseUi::Update(fStep);
    m_start.Update(fStep);
}

bool CVsMenuCharaVS::Draw(const Matrix44& view, const Matrix44& projection)
{
    const bool bDrawn = CMenuBaseUi::Draw(view, projection);
    m_start.Draw(view, projection);
    return bDrawn;
}

// The textures take the element's name as prefix: "CHA_VS" would look up "CHA_VS_ST" and
// "CHA_VS_NAME". The start prompt is built only if the card itself could be.
void CVsMenuCharaVS::Build(const CatAssetInfo* pPack, const char* pszName)
{
    if (!BuildTable(pPack, pszName, kCardStates, VsFighterWidgetsRows(kCardStates))) {
        return;
    }
    char szTexture[32];
    std::snprintf(szTexture, sizeof(szTexture), "%s_ST", pszName);
    m_pPicture = CatFindTexture(pPack, szTexture, 0);
    std::snprintf(szTexture, sizeof(szTexture), "%s_NAME", pszName);
    m_pName = CatFindTexture(pPack, szTexture, 0);
    m_start.Build(pPack, "VS_START");
}

void CVsMenuCharaVS::SetFighterPicture(s32 iSide, s32 iFighter)
{
    ShowSidePattern(this, "KLD7_cha_%02d", iSide, m_pPicture, iFighter);
}

void CVsMenuCharaVS::SetFighterName(s32 iSide, s32 iFighter)
{
    ShowSidePattern(this, "KLD7_cha_%02d_name", iSide, m_pName, iFighter);
}

bool CVsMenuCharaVS::Open()
{
    m_iSubStep = 0;
    // A decided result left in the prompt from an earlier opening would otherwise end this card as
    // soon as it looped.
    m_start.ResetResult();
    StopVoiceSequence(kVoiceFade);
    // The bank and the speaking fighter must be set before the line is played below.
    UseSysVoiceBank();
    // The player's fighter says its line for facing the opponent.
    SetMenuVoiceChara(GetVsState().iPlayerFighter);
    PlayMenuKeyVoice(GetVsState().iOpponentFighter);
    return IsInOrLoop() ? false : PlayState(0, 0, 1.0f, UI_PLAY_BOTH);
}

bool CVsMenuCharaVS::Close() { return IsInOrLoop() ? PlayState(0, 3, 1.0f, UI_PLAY_BOTH) : false; }

// Runs in three steps: 0 waits for the card's loop and opens the prompt, 1 waits for the prompt's
// decision and starts state 2, and 2 waits for the end of state 3. The prompt's Calc runs last, so
// its decision is seen here in the following pass.
void CVsMenuCharaVS::Calc()
{
    if (m_iResult == VS_RESULT_NONE) {
        if (m_iSubStep == 0) {
            if (IsLooping()) {
                m_start.Open();
                m_iSubStep = 1;
            }
        } else if (m_iSubStep == 1) {
            if (m_start.GetResult() == VS_RESULT_DECIDED) {
                PlayState(0, 2, 1.0f, UI_PLAY_BOTH);
                m_iSubStep = 2;
            }
        } else if (IsState(3) && IsStateEnd()) {
            m_iResult = VS_RESULT_DECIDED;
        }
    }
    CMenuBaseUi::Calc();
    m_start.Calc();
}

// ---- announcer

void CVsMenuVSTalk::Reset()
{
    CMenuBaseUi::Reset();
    m_iResult = VS_RESULT_NONE;
    m_iKind = 0;
}

void CVsMenuVSTalk::Build(const CatAssetInfo* pPack, const char* pszName)
{
    BuildTable(pPack, pszName, kVsFighterWidgetsThreeStates, VsFighterWidgetsRows(kVsFighterWidgetsThreeStates));
}

bool CVsMenuVSTalk::Open() { return IsInOrLoop() ? false : PlayState(0, 0, 1.0f, UI_PLAY_BOTH); }
bool CVsMenuVSTalk::Close() { return IsInOrLoop() ? PlayState(0, 2, 1.0f, UI_PLAY_BOTH) : false; }

void CVsMenuVSTalk::SelectSysVoiceBank()
{
    StopVoiceSequence(kVoiceFade);
    UseSysVoiceBank();
}

// The voice sequence starts last because SelectSysVoiceBank stops whatever is playing. Fighter 18
// has its own group of lines, starting at number 4.
void CVsMenuVSTalk::OpenPreFight(bool bFighter18)
{
    m_iResult = VS_RESULT_NONE;
    m_iKind = 0;
    Open();
    SelectSysVoiceBank();
    StartVoiceSequence(bFighter18 ? RandInt(2) + 4 : RandInt(4), true);
}

// Kind 1 makes Calc add the unlock notice and the automatic save after the speech. The lines are
// counted from 33 if bGranted is set and from 36 if not.
void CVsMenuVSTalk::OpenChampion(bool bGranted)
{
    m_iResult = VS_RESULT_NONE;
    m_iKind = 1;
    Open();
    SelectSysVoiceBank();
    StartVoiceSequence(RandInt(3) + (bGranted ? 33 : 36), true);
}

void CVsMenuVSTalk::Calc()
{
    if (IsLooping() && m_iResult == VS_RESULT_NONE) {
        if (m_iKind == 0 || m_iKind == 1) {
            // The speech is over when the sequence has ended or decide cuts it short. Before a
            // fight that gives the result at once; for the champion it leads to the save step.
            bool bOver = !IsVoiceSequencePlaying();
            if (!bOver && (GetPadTrigger() & kVsFighterWidgetsDecide) != 0) {
                StopVoiceSequence(kVoiceFade);
                PlaySeDecide(nullptr, 0);
                bOver = true;
            }
            if (bOver && m_iKind == 0) {
                m_iResult = VS_RESULT_DECIDED;
            } else if (bOver) {
                // Kind 2 is entered after the notice and the save have been started, and from the
                // next pass Calc waits until both are idle before it reports decided.
                GetUnlockNotice().m_iState = 0;
                GetSysAutoSave().SaveIfChanged();
                m_iKind = 2;
            }
        } else if (GetUnlockNotice().IsIdle() && GetSysAutoSave().IsIdle()) {
            m_iResult = VS_RESULT_DECIDED;
        }
    }
    CMenuBaseUi::Calc();
}

// ---- result screen

void CVsMenuResult::Reset()
{
    CMenuBaseUi::Reset();
    m_iResult = VS_RESULT_NONE;
    m_iWinner = 0;
    m_fTimer = 0.0f;
    m_pPicture = nullptr;
    m_pName = nullptr;
}

void CVsMenuResult::Build(const CatAssetInfo* pPack, const char* pszName)
{
    if (!BuildTable(pPack, pszName, kResultStates, VsFighterWidgetsRows(kResultStates))) {
        return;
    }
    // These names are fixed, whatever element the widget is built from.
    m_pPicture = CatFindTexture(pPack, "CHA_VS_ST", 0);
    m_pName = CatFindTexture(pPack, "CHA_VS_NAME", 0);
}

void CVsMenuResult::SetFighterPicture(s32 iSide, s32 iFighter)
{
    ShowSidePattern(this, "KLD7_cha_%02d", iSide, m_pPicture, iFighter);
}

void CVsMenuResult::SetFighterName(s32 iSide, s32 iFighter)
{
    ShowSidePattern(this, "KLD7_cha_%02d_name", iSide, m_pName, iFighter);
}

bool CVsMenuResult::Open() { return IsResultShown(*this) ? false : PlayState(0, 0, 1.0f, UI_PLAY_BOTH); }

bool CVsMenuResult::Close()
{
    // m_iWinner selects the closing here and the branch in Calc, so it must be set before state 0
    // ends and stay unchanged until the screen is closed.
    return IsResultShown(*this) ? PlayState(0, m_iWinner == 1 ? 6 : 3, 1.0f, UI_PLAY_BOTH) : false;
}

void CVsMenuResult::Calc()
{
    if (m_iResult == VS_RESULT_NONE) {
        if (IsState(0)) {
            if (IsStateEnd()) {
                if (GetVsState().bPlayerLost == 0) {
                    PlayBgmOnce("057_jingle099", nullptr, 0);
                }
                PlayState(0, m_iWinner == 1 ? 4 : 1, 1.0f, UI_PLAY_BOTH);
                // The timer is set when the branch starts but counts down only in loops 2 and 5,
                // so the opening animation does not use up the 8 seconds.
                m_fTimer = kResultSeconds * f32(GetFrameRate());
            }
        } else if (IsState(2) || IsState(5)) {
            // Subtracting elapsed frames rather than 1 keeps the duration when a pass covers
            // several frames. Running out decides without a sound.
            m_fTimer -= GetElapsedFrames();
            if (m_fTimer <= 0.0f) {
                m_iResult = VS_RESULT_DECIDED;
            } else if ((GetPadTrigger() & kVsFighterWidgetsDecide) != 0) {
                PlaySeDecide(nullptr, 0);
                m_iResult = VS_RESULT_DECIDED;
            }
        }
    }
    CMenuBaseUi::Calc();
}

// ---- champion screen

void CVsMenuChamp::Reset()
{
    CMenuBaseUi::Reset();
    m_iResult = VS_RESULT_NONE;
    m_fTimer = 0.0f;
    m_pPicture = nullptr;
}

void CVsMenuChamp::Build(const CatAssetInfo* pPack, const char* pszName)
{
    if (!BuildTable(pPack, pszName, kVsFighterWidgetsThreeStates, VsFighterWidgetsRows(kVsFighterWidgetsThreeStates))) {
        return;
    }
    m_pPicture = CatFindTexture(pPack, "CHA_VS_ST", 0);
}

void CVsMenuChamp::SetFighterPicture(s32 iFighter) { ShowPattern(this, "KLD7_st_cha", m_pPicture, iFighter); }

bool CVsMenuChamp::Open()
{
    StopVoiceSequence(kVoiceFade);
    UseSysVoiceBank();
    SetMenuVoiceChara(GetVsState().iPlayerFighter);
    PlayMenuCharaLine28();  // the champion's line
    PlayBgmOnce("056_jingle098", nullptr, 0);
    // 10 seconds at 60 frames per second give 600 frames, counted down only in the loop. The
    // voice, the jingle and this timer start again even if the screen is already open and the call
    // returns false.
    m_fTimer = kChampSeconds * f32(GetFrameRate());
    return IsInOrLoop() ? false : PlayState(0, 0, 1.0f, UI_PLAY_BOTH);
}

bool CVsMenuChamp::Close() { return IsInOrLoop() ? PlayState(0, 2, 1.0f, UI_PLAY_BOTH) : false; }

void CVsMenuChamp::Calc()
{
    if (m_iResult == VS_RESULT_NONE && IsLooping()) {
        m_fTimer -= GetElapsedFrames();
        if (m_fTimer <= 0.0f) {
            m_iResult = VS_RESULT_DECIDED;
        } else if ((GetPadTrigger() & kVsFighterWidgetsDecide) != 0) {
            PlaySeDecide(nullptr, 0);
            m_iResult = VS_RESULT_DECIDED;
        }
    }
    CMenuBaseUi::Calc();
}
