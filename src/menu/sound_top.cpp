// The sound test window (see sound_top.h).
#include "menu/sound_top.h"

#include <algorithm>
#include <cstdio>

#include "data/collectibles.h"
#include "data/game_text.h"
#include "data/ui_assets.h"
#include "graphics/font.h"
#include "graphics/kmd/ckmd_toon.h"
#include "graphics/kmd/ckmo.h"
#include "graphics/kmd/cmatanim.h"
#include "graphics/kmd/cmodelinst.h"
#include "graphics/text_draw.h"
#include "sound/bgm.h"
#include "sound/sys_voice.h"
#include "system/achievement.h"
#include "system/ctask.h"
#include "system/mouse_input.h"
#include "system/pad_input.h"
#include "ui/ccommonui.h"
#include "ui/mouse_rect.h"
#include "ui/ui_sets.h"

namespace {

// Callers of MakeCueKey must pass a buffer of at least this size, because the function takes no
// length. The longest prefix here has 12 characters, so a two-digit cue needs 15 bytes with the
// terminator.
constexpr s32 kTextKeyBytes = 32;
constexpr const char* kCueKey = "SOUND_CUE_";
constexpr const char* kTitleKey = "SOUND_TITLE_";
constexpr const char* kInfoKey = "SOUND_INFO_";
constexpr const char* kLockedText = "???";
// Order matters: entry r anchors the title of visible row r, and the last entry (kInfoNode)
// anchors the info text of the selected cue.
constexpr const char* kSoundTopFontNodes[SOUND_TEST_FONT_NODES] = {"font_00", "font_01", "font_02", "font_03",
                                                           "font_04", "font_05", "font_06", "font_07"};
constexpr const char* kIconNodes[SOUND_TEST_ROWS] = {"j_sound_00", "j_sound_01", "j_sound_02", "j_sound_03",
                                                     "j_sound_04", "j_sound_05", "j_sound_06"};
constexpr const char* kScrollNode = "j_scroll";
constexpr const char* kSoundTopRowRects[SOUND_TEST_ROWS] = {"list_01", "list_02", "list_03", "list_04",
                                                    "list_05", "list_06", "list_07"};
constexpr const char* kSoundTopBarRect[1] = {"list_bar"};
constexpr s32 kInfoNode = SOUND_TEST_FONT_NODES - 1;
constexpr s32 kSoundTopMusicFade = 60;
constexpr s32 kMusicFadeIn = 30;
constexpr s32 kOpenVoiceEvent = 5;
constexpr f32 kBarLength = 184.0f;
constexpr f32 kHelpUpperWidth = 760.0f;
constexpr f32 kHelpLowerWidth = 940.0f;
constexpr f32 kFadeStep = 0.2f;
constexpr f32 kInfoScaleX = 0.75f;
constexpr f32 kSoundTopTextDepth = 0.0f;
constexpr f32 kSoundTopTextSpacing = -64.0f;
// Top rows the bar reaches: 0..43.
constexpr s32 kBarLastTop = SOUND_TEST_BAR_ROWS - SOUND_TEST_ROWS;
// Share of the bar over which the top row runs from 0 to its last value.
constexpr f32 kBarSpan = f32(SOUND_TEST_BAR_ROWS - SOUND_TEST_ROWS) / f32(SOUND_TEST_BAR_ROWS);

// "<prefix><cue with two digits>" into a buffer of kTextKeyBytes; the key
// is cut, never overrun, for any cue number.
void MakeCueKey(char* pszOut, const char* pszPrefix, s32 iCue)
{
    // Single digits are padded to match the table keys: cue 3 with kCueKey gives SOUND_CUE_03.
    std::snprintf(pszOut, kTextKeyBytes, "%s%02d", pszPrefix, static_cast<int>(iCue));
}

// Never null, so DrawTexts calls it unchecked; SetSoundTopTextDrawer turns null back into
// DrawString.
SoundTopTextDrawer s_soundTopPfnDrawText = &DrawString;

// Keeps only the translation row of a node's matrix. The icon and the scroll bar are placed at
// their node this way without taking over its rotation or scale.
Matrix44 TranslationOf(const Matrix44& m)
{
    Matrix44 out;
    Mat44Identity(&out);
    out.SetRow(3, m.GetRow(3));
    return out;
}

}  // namespace

void SetSoundTopTextDrawer(SoundTopTextDrawer pfnDraw)
{
    s_soundTopPfnDrawText = pfnDraw != nullptr ? pfnDraw : &DrawString;
}

const char* GetSoundInfoText(const char* pszKey, s32 iOccurrence)
{
    return GetTableText(TEXT_KIND_SOUNDINFO, pszKey, iOccurrence);
}

// The returned name is also the key for IsBgmHeard and PlayBgm, so the lock test and the music
// played always refer to the same track.
const char* CSoundTop::GetCueName(s32 iCue)
{
    char szKey[kTextKeyBytes];
    MakeCueKey(szKey, kCueKey, iCue);
    return GetSoundCueText(szKey, 0);
}

bool CSoundTop::IsCueUnlocked(s32 iCue)
{
    return IsBgmHeard(GetCueName(iCue));
}

// Resets the plain state only and leaves the widgets alone, so Release can call it after releasing
// them. With every bFound false, nothing that hangs on an anchor is drawn until RefreshAnchors has
// found its node.
void CSoundTop::ClearFields()
{
    m_bOpen = 0;
    m_iState = SOUND_TOP_CLOSED;
    m_iIconState = SOUND_ICON_NONE;
    m_iLastCue = SOUND_TEST_LAST_CUE;
    m_iCursor = 0;
    m_iTop = 0;
    // The seven rows always span top..bottom.
    m_iBottom = SOUND_TEST_ROWS - 1;
    for (TextAnchor& a : m_aText) {
        a = TextAnchor();
    }
    for (NodeAnchor& a : m_aIcon) {
        a.bFound = false;
        Mat44Identity(&a.mWorld);
    }
    m_Scroll.bFound = false;
    Mat44Identity(&m_Scroll.mWorld);
    // -1 marks a node that has not been looked up or found; RefreshAnchors skips negative indices.
    std::fill(std::begin(m_aiFontNode), std::end(m_aiFontNode), -1);
    m_fFade = 0.0f;
    m_bPlaying = 0;
    m_iPlayingCue = 0;
    m_bSavedMouseDecideOff = 0;
}

void CSoundTop::Reset()
{
    ClearFields();
    m_Layout.Reset();
    m_Icon.Reset();
    m_ScrollBar.Reset();
}

// Only requests the package on the loader task. Build binds the result, so it has to come after
// the load has finished.
void CSoundTop::Load()
{
    GetSoundUiAsset().Request(GetLoaderTask());
}

void CSoundTop::Build()
{
    GetSoundUiAsset().Bind();
    m_Layout.CreateModelRows(1);
    m_Layout.SetModel(AsModel(GetSoundUiAsset().GetModel(0, nullptr)),
                      AsTexture(GetSoundUiAsset().GetTexture(0, nullptr)), 0);
    // Without the common package the icon and the bar stay unbuilt.
    const CatAssetInfo* pCommon = GetCommonUiPack();
    if (pCommon != nullptr && CatIsLoaded(pCommon)) {
        m_Icon.Build(pCommon, "SOUND_ICON");
        m_ScrollBar.Build(pCommon, "SCROLL");
    }
}

void CSoundTop::Release()
{
    // The widgets let go of the pack's models before its pool is freed.
    m_Layout.Release();
    m_Icon.Release();
    m_ScrollBar.Release();
    GetSoundUiAsset().Release();
    // Done whether or not a cue was started here. Closing the window with cancel leaves the music
    // running, so this is where a test track finally fades out.
    StopBgm(kSoundTopMusicFade);
    ClearFields();
}

// Starts the motion and the material animation stored under the same clip index. A clip may lack
// either one; the missing half is then cleared, because a leftover from the previous clip would
// keep showing and could hold up IsClipEnd.
void CSoundTop::PlayClip(s32 iClip, bool bLoop)
{
    CKmo* pMotion = AsMotion(GetSoundUiAsset().GetMotion(iClip, SOUND_TEST_LAYOUT_NAME));
    if (pMotion != nullptr) {
        m_Layout.SetMotion(0, pMotion, bLoop, 0.0f, -1.0f, 1.0f);
    } else {
        m_Layout.ClearRowMotions(0);
    }
    const auto* pAnim = static_cast<const MatAnimRecord*>(GetSoundUiAsset().GetData(iClip, SOUND_TEST_LAYOUT_NAME));
    if (pAnim != nullptr) {
        m_Layout.SetMatAnim(0, pAnim, 0.0f, -1.0f, 1.0f);
    } else {
        m_Layout.GetCast().StopMatAnim(0);
    }
}

bool CSoundTop::IsClipEnd()
{
    CCast& cast = m_Layout.GetCast();
    // A layout without its model has no clip to wait for.
    if (cast.GetModelInst(0, -1) == nullptr) {
        return true;
    }
    // Both halves must have finished, as one can be longer than the other.
    return cast.IsMotionEnd(0) && cast.IsMatAnimEnd(0);
}

// Needs Build first, since the font nodes are looked up in the model on row 0. Cursor and top row
// are not reset, so reopening without a Release or Reset in between returns to the same place in
// the list.
void CSoundTop::Open()
{
    m_bOpen = 1;
    m_fFade = 0.0f;
    m_iIconState = SOUND_ICON_NONE;
    m_bPlaying = 0;
    m_iLastCue = SOUND_TEST_LAST_CUE;
    m_ScrollBar.SetRange(SOUND_TEST_BAR_ROWS, SOUND_TEST_ROWS);
    m_ScrollBar.SetLength(kBarLength);
    // The indices are looked up once per opening, which leaves RefreshAnchors only the matrices to
    // read each frame.
    for (s32 i = 0; i < SOUND_TEST_FONT_NODES; ++i) {
        m_aiFontNode[i] = m_Layout.GetCast().FindNodeIndex(0, kSoundTopFontNodes[i]);
    }
    PlayClip(SOUND_CLIP_OPEN, false);
    m_ScrollBar.Open();
    PlayEventVoice(kOpenVoiceEvent);
    m_iState = SOUND_TOP_OPENING;
    GetHelpWinUi().Open(GetHelpText("SOUND_TEXT_U0", 0), GetHelpText("SOUND_TEXT_D0", 0), kHelpUpperWidth,
                        kHelpLowerWidth);
    // The old setting must be read before the next line overwrites it. The cancel branch of
    // HandleInput puts it back.
    m_bSavedMouseDecideOff = IsMouseDecideDisabled() ? 1 : 0;
    SetMouseDecideDisabled(true);
}

void CSoundTop::ShowIcon()
{
    m_Icon.Open();
    m_iIconState = SOUND_ICON_SHOWN;
}

void CSoundTop::HideIcon()
{
    m_Icon.Close();
    // Hidden is kept apart from SOUND_ICON_NONE so that Draw goes on drawing the icon while its
    // closing animation runs.
    m_iIconState = SOUND_ICON_HIDDEN;
}

// Has three outcomes for the cue under the cursor: a locked one gives the error sound and leaves
// the current music alone, the one already playing is stopped, and another one replaces whatever
// plays.
void CSoundTop::Decide()
{
    const char* pszName = GetCueName(m_iCursor);
    if (!IsBgmHeard(pszName)) {
        PlaySeError(nullptr, 0);
        return;
    }
    if (m_bPlaying != 0 && m_iPlayingCue == m_iCursor) {
        StopBgm(kSoundTopMusicFade);
        m_bPlaying = 0;
        HideIcon();
        return;
    }
    StopBgm(kSoundTopMusicFade);
    PlayBgm(pszName, TakeBgmFade(), kMusicFadeIn);
    m_bPlaying = 1;
    m_iPlayingCue = m_iCursor;
    ShowIcon();
    // The first cue started earns the achievement; the test avoids asking for it again on later
    // plays.
    if (!IsAchievementUnlocked(SOUND_TEST_ACHIEVEMENT)) {
        UnlockAchievement(SOUND_TEST_ACHIEVEMENT);
    }
}

// Runs only in the active state. The mouse is looked at before the pad: a row click goes on to the
// button tests below, while a bar press or a hover ends the input for this frame. The cursor may
// leave the list by one step here, and Update wraps it afterwards. Setting *pbMoved makes Update
// start the clip of the selected row.
void CSoundTop::HandleInput(bool* pbMoved)
{
    PadSnapshot* pPad = GetPadState();
    CMouseRectTable& rects = GetMouseRectTable();
    MouseRectHit bar = {};
    if (const s32 k = rects.HitClick(SOUND_TEST_RECT_GROUP, kSoundTopRowRects, SOUND_TEST_ROWS, nullptr); k >= 0) {
        // The click picks its row and decides on it this frame.
        const s32 iBefore = m_iCursor;
        // Rects are numbered by visible row, so the top row is added: with m_iTop 10, a click on
        // list_03 (k = 2) selects cue 12.
        m_iCursor = m_iTop + k;
        *pbMoved = m_iCursor != iBefore;
        // The click is fed in as a decide press, so the shared branch below runs Decide on the row
        // just picked.
        pPad->uTrigger |= PAD_DECIDE;
    } else if (rects.HitPress(SOUND_TEST_RECT_GROUP, kSoundTopBarRect, 1, &bar) >= 0) {
        // The press position is a share of the bar, and the top row reaches its last value at
        // kBarSpan, here 43 / 50 = 0.86. A press at 0.43 gives t = 0.5 and top row 21 (21.5 cut);
        // anything below 0.86 on the bar is held at 43.
        const f32 t = std::min(bar.fTop / kBarSpan, 1.0f);
        m_iTop = std::max(s32(f32(kBarLastTop) * t), 0);
        m_iCursor = m_iTop;
        // Top and bottom must move together, as the scrolling in Update relies on them being
        // SOUND_TEST_ROWS - 1 apart.
        m_iBottom = m_iTop + SOUND_TEST_ROWS - 1;
        *pbMoved = true;
        return;
    } else if (const s32 h = rects.HitHover(SOUND_TEST_RECT_GROUP, kSoundTopRowRects, SOUND_TEST_ROWS, nullptr); h >= 0) {
        m_iCursor = m_iTop + h;
        *pbMoved = true;
        return;
    }
    if ((pPad->uTrigger & PAD_CANCEL) != 0) {
        // Cancel only starts the closing clip. The window stays open, and keeps being updated and
        // drawn, until Update sees that clip end.
        PlayClip(SOUND_CLIP_CLOSE, false);
        m_ScrollBar.Close();
        m_iState = SOUND_TOP_CLOSING;
        PlaySeCancel(nullptr, 0);
        // An icon that was never shown since Open has nothing to close.
        if (m_iIconState != SOUND_ICON_NONE) {
            HideIcon();
        }
        SetMouseDecideDisabled(m_bSavedMouseDecideOff != 0);
    } else if ((pPad->uTrigger & PAD_DECIDE) != 0) {
        Decide();
    } else if ((pPad->uRepeatFast & PAD_UP) != 0) {
        // From cue 0 this gives -1, which Update turns into the last cue.
        --m_iCursor;
        *pbMoved = true;
        PlaySeCursor(nullptr, 0);
    } else if ((pPad->uRepeatFast & PAD_DOWN) != 0) {
        ++m_iCursor;
        *pbMoved = true;
        PlaySeCursor(nullptr, 0);
    }
}

// Copies the current node positions out of the layout model, so that texts, icon and bar follow
// its animation. Without a model, or for a node it lacks, bFound goes false and the drawing code
// skips that item; mWorld then keeps its old value, so bFound has to be tested first.
void CSoundTop::RefreshAnchors()
{
    CModelInst* pInst = m_Layout.GetCast().GetModelInst(0, -1);
    for (s32 i = 0; i < SOUND_TEST_FONT_NODES; ++i) {
        const Matrix44* pNode =
            pInst != nullptr && m_aiFontNode[i] >= 0 ? pInst->GetWorldMatrix(m_aiFontNode[i]) : nullptr;
        m_aText[i].bFound = pNode != nullptr;
        if (pNode != nullptr) {
            Mat44GetTranslation(&m_aText[i].vPos, *pNode);
            Mat44GetScale(&m_aText[i].vScale, *pNode);
        }
    }
    auto refresh = [&](NodeAnchor* pAnchor, const char* pszNode) {
        const s32 iNode = pInst != nullptr ? pInst->FindNode(pszNode) : -1;
        const Matrix44* pNode = iNode >= 0 ? pInst->GetWorldMatrix(iNode) : nullptr;
        pAnchor->bFound = pNode != nullptr;
        if (pNode != nullptr) {
            pAnchor->mWorld = *pNode;
        }
    };
    for (s32 r = 0; r < SOUND_TEST_ROWS; ++r) {
        refresh(&m_aIcon[r], kIconNodes[r]);
    }
    refresh(&m_Scroll, kScrollNode);
    m_ScrollBar.SetPos(m_iTop);
}

// The order counts: input moves the cursor, the cursor is wrapped, the visible rows are shifted to
// contain it, and only then is the row clip chosen from cursor minus top. Choosing it earlier
// could give an index outside the seven row clips.
void CSoundTop::Update()
{
    if (m_bOpen == 0) {
        return;
    }
    bool bMoved = false;
    if (m_iState == SOUND_TOP_ACTIVE) {
        HandleInput(&bMoved);
    }
    // Wrapping moves the visible rows as well: going up from the first cue shows the last seven,
    // going down from the last shows the first seven.
    if (m_iCursor < 0) {
        m_iCursor = m_iLastCue;
        m_iTop = m_iLastCue - (SOUND_TEST_ROWS - 1);
        m_iBottom = m_iLastCue;
    } else if (m_iCursor > m_iLastCue) {
        m_iCursor = 0;
        m_iTop = 0;
        m_iBottom = SOUND_TEST_ROWS - 1;
    }
    // Scrolls just far enough to bring the cursor back in view. With rows 5..11 shown, cursor 12
    // gives 6..12, and cursor 4 gives 4..10.
    if (m_iCursor < m_iTop) {
        m_iTop = m_iCursor;
        m_iBottom = m_iCursor + (SOUND_TEST_ROWS - 1);
    } else if (m_iCursor > m_iBottom) {
        m_iTop = m_iCursor - (SOUND_TEST_ROWS - 1);
        m_iBottom = m_iCursor;
    }
    if ((m_iState == SOUND_TOP_OPENING && IsClipEnd()) || bMoved) {
        // The highlight clip belongs to the row on screen, not to the cue: cue 12 with top row 6
        // plays SOUND_CLIP_ROW0 + 6.
        PlayClip(SOUND_CLIP_ROW0 + (m_iCursor - m_iTop), true);
        m_iState = SOUND_TOP_ACTIVE;
    }
    if (m_iState == SOUND_TOP_CLOSING && IsClipEnd()) {
        m_bOpen = 0;
        m_iState = SOUND_TOP_CLOSED;
    }
    RefreshAnchors();
    m_Layout.Calc();
    m_Icon.Calc();
    m_ScrollBar.Calc();
}

// Advances the clips whose end Update waits for before it leaves the opening and closing states.
void CSoundTop::Animate(f32 fDt)
{
    if (m_bOpen == 0) {
        return;
    }
    m_Layout.UpdateAll(fDt);
    m_Icon.Update(fDt);
    m_ScrollBar.Update(fDt);
}

// Draws the seven row titles and the info text at their anchors, with m_fFade as alpha. A cue that
// has not been heard shows the locked text in both places, and a missing text or anchor is
// skipped.
void CSoundTop::DrawTexts()
{
    const Vector4 white(1.0f, 1.0f, 1.0f, m_fFade);
    char szKey[kTextKeyBytes];
    Vector4 vScreen;
    for (s32 r = 0; r < SOUND_TEST_ROWS; ++r) {
        const TextAnchor& a = m_aText[r];
        if (!a.bFound) {
            continue;
        }
        const s32 iCue = m_iTop + r;
        MakeCueKey(szKey, kTitleKey, iCue);
        const char* pszText = IsCueUnlocked(iCue) ? GetSoundText(szKey, 0) : kLockedText;
        if (pszText == nullptr) {
            continue;
        }
        // The anchor is a point in the layout's 3D space, while the text drawer takes screen
        // coordinates.
        m_Layout.ProjectToScreen(Vector4(a.vPos.x, a.vPos.y, a.vPos.z, 1.0f), &vScreen);
        s_soundTopPfnDrawText(pszText, vScreen.x, vScreen.y, white.x, white.y, white.z, white.w, a.vScale.x, a.vScale.y,
                   s32(SOUND_TEST_ROW_TEXT_FLAGS), kSoundTopTextDepth, kSoundTopTextSpacing, kSoundTopTextSpacing);
    }
    const TextAnchor& info = m_aText[kInfoNode];
    if (!info.bFound) {
        return;
    }
    // The info text follows the cursor, not the cue that is playing.
    MakeCueKey(szKey, kInfoKey, m_iCursor);
    const char* pszInfo = IsCueUnlocked(m_iCursor) ? GetSoundInfoText(szKey, 0) : kLockedText;
    if (pszInfo == nullptr) {
        return;
    }
    m_Layout.ProjectToScreen(Vector4(info.vPos.x, info.vPos.y, info.vPos.z, 1.0f), &vScreen);
    s_soundTopPfnDrawText(pszInfo, vScreen.x, vScreen.y, white.x, white.y, white.z, white.w, info.vScale.x * kInfoScaleX,
               info.vScale.y, s32(SOUND_TEST_INFO_TEXT_FLAGS), kSoundTopTextDepth, kSoundTopTextSpacing, kSoundTopTextSpacing);
}

void CSoundTop::Draw()
{
    if (m_bOpen == 0) {
        return;
    }
    m_Layout.DrawRow(0);
    if (m_iState == SOUND_TOP_ACTIVE && m_Scroll.bFound) {
        m_ScrollBar.SetWorldMatrix(TranslationOf(m_Scroll.mWorld));
        m_ScrollBar.DrawScreen();
    }
    // The icon marks the playing cue, which may be scrolled out of view: cue 9 with top row 5 is
    // on row 4, but with top row 10 it gives -1 and is not drawn. m_iPlayingCue survives a stop,
    // so a closing icon stays on its row.
    const s32 iIconRow = m_iPlayingCue - m_iTop;
    if (m_iIconState != SOUND_ICON_NONE && iIconRow >= 0 && iIconRow < SOUND_TEST_ROWS && m_aIcon[iIconRow].bFound) {
        m_Icon.SetWorldMatrix(TranslationOf(m_aIcon[iIconRow].mWorld));
        m_Icon.DrawScreen();
    }
    SetFont(0);
    if (m_iState == SOUND_TOP_ACTIVE) {
        // The step is per Draw call, not per unit of time, so the texts take about five frames to
        // fade in. During the opening clip they are drawn with alpha 0.
        m_fFade = std::min(m_fFade + kFadeStep, 1.0f);
    }
    // Texts vanish as soon as closing starts, while the layout still plays its closing clip.
    if (m_iState != SOUND_TOP_CLOSING) {
        DrawTexts();
    }
}

CSoundTop& GetSoundTop()
{
    // Built on the first call and shared by all callers afterwards.
    static CSoundTop s_soundTop;
    return s_soundTop;
}
