// The loading screen (see loading_screen.h).
#include "ui/loading_screen.h"

#include <algorithm>
#include <cstdio>

#include "data/game_state.h"
#include "data/game_text.h"
#include "graphics/font.h"
#include "graphics/screen_fade.h"
#include "graphics/text_draw.h"
#include "sound/bgm.h"
#include "sound/sys_voice.h"
#include "system/ctask.h"
#include "system/cwaitobject.h"
#include "system/mouse_input.h"
#include "system/pad_input.h"
#include "system/random_gen.h"
#include "ui/ccommonui.h"
#include "ui/mouse_rect.h"

namespace {

// Clips of "LOADING".
enum : s32 {
    // Runs the loading screen: a panel with a caption, an indicator and four arrows that switch
    // between pictures of the party members. Start picks one of three modes, Update loads pending
    // pictures, handles input and advances the clips, and Draw shows the result once the screen is
    // bound and ready. Close only begins the ending; the caller then has to poll IsClosed until it
    // answers true, because that call also counts down, hides the parts and cleans up. The calls
    // that start, end or rebind the screen take the shared draw lock, while Update and Draw take
    // none themselves.
    CLIP_PANEL_IN = 0,
    CLIP_PANEL_IDLE = 1,
    CLIP_PANEL_OUT = 2,
    CLIP_IND_IN = 3,
    CLIP_IND_LOOP = 4,
    CLIP_IND_DONE = 5,
    CLIP_IND_AFTER = 6,
    CLIP_IND_WAIT = 7,
    CLIP_IND_LEAVE = 9,
};
// Clips of an arrow.
enum : s32 { ARROW_IN = 0, ARROW_IDLE = 1, ARROW_OUT = 2, ARROW_PRESSED = 4 };
// These values index m_aArrow and also give the number in the panel node each arrow hangs on, so
// their order is tied to the layout.
enum : s32 { ARROW_LEFT = 0, ARROW_RIGHT = 1, ARROW_UP = 2, ARROW_DOWN = 3 };
constexpr s32 kPanel = 0;
constexpr s32 kIndicator = 1;
// Counted in IsClosed polls after the indicator's last clip has ended.
constexpr s32 kCloseFrames = 15;
constexpr s32 kStartCountdown = 5;
// Added to the caption's alpha once per update: 0.02 fades in over 50 updates, -0.2 fades out over
// 5 and 0.05 fades in over 20.
constexpr f32 kAlphaIn = 0.02f;
constexpr f32 kAlphaOut = -0.2f;
constexpr f32 kAlphaSwitchIn = 0.05f;
constexpr s32 kCaptionFlags = static_cast<s32>(0x80000008u);
constexpr f32 kCaptionSpacing = -64.0f;
constexpr f32 kCaptionSqueeze = 0.95f;
constexpr f32 kFadeInFrames = 90.0f;
constexpr s32 kHighestOutfitChara = 7;  // characters 8 and 9 have one outfit
constexpr const char* kPictureTag = "COMMON";

// The order has to match the HIT_ values below, since the hit test answers with an index into this
// table.
const char* const kRectNames[] = {"btn_advance", "arrow_up", "arrow_down", "arrow_left", "arrow_right"};
enum : s32 { HIT_ADVANCE = 0, HIT_UP = 1, HIT_DOWN = 2, HIT_LEFT = 3, HIT_RIGHT = 4 };

// Keeps the picture name at one digit, so "back07" and its terminator fit the 8 characters in
// StartParty, and keeps the caption numbers of the two outfits apart.
bool HasOneDigitId(s32 iChara)
{
    return iChara >= 0 && iChara <= 9;
}

}  // namespace

CLoadingScreen::CLoadingScreen() = default;

// Releases the pictures only. The players do not unbind in their destructors, so Unbind has to run
// before the package goes.
CLoadingScreen::~CLoadingScreen()
{
    for (CTexture& set : m_aPicture) {
        set.Release();
    }
}

// Leaves the layout players bound but clears the flag, so Update and Draw do nothing until Bind is
// called again.
void CLoadingScreen::Reset()
{
    CSharedDrawLock lock;
    FreePictures();
    m_bBusy = 0;
    m_bBound = 0;
    m_bReady = 0;
    m_bClosing = 0;
    m_bPicturesPending = 0;
    m_iMode = LOADING_MODE_PLAIN;
    m_iCountdown = -1;
}

void CLoadingScreen::Unbind()
{
    CSharedDrawLock lock;
    FreePictures();
    m_Layout.Unbind();
    for (GeneralUI<1, 5>& arrow : m_aArrow) {
        arrow.Unbind();
    }
    m_bBound = 0;
    m_bReady = 0;
    m_bPicturesPending = 0;
}

void CLoadingScreen::Bind(const CatAssetInfo* pCommon)
{
    CSharedDrawLock lock;
    // Set at every Bind because unbinding a player wipes its follow-ups. The one for CLIP_IND_DONE
    // depends on the mode and is set in Start.
    m_Layout.SetNextClip(CLIP_PANEL_IN, CLIP_PANEL_IDLE, true);
    m_Layout.SetNextClip(CLIP_IND_IN, CLIP_IND_LOOP, true);
    m_Layout.SetNextClip(CLIP_IND_AFTER, CLIP_IND_WAIT, true);
    m_Layout.Bind(pCommon, "LOADING", true);
    // Opposite arrows share one element name: right and up use clips 0 to 4, left and down 5 to 9,
    // so ARROW_OUT of the left arrow is occurrence 7. This has to come before the arrows are
    // bound, as sources are ignored afterwards.
    for (s32 k = 0; k < 5; ++k) {
        m_aArrow[ARROW_RIGHT].SetClipSource(k, k);
        m_aArrow[ARROW_UP].SetClipSource(k, k);
        m_aArrow[ARROW_LEFT].SetClipSource(k, k + 5);
        m_aArrow[ARROW_DOWN].SetClipSource(k, k + 5);
    }
    // Bound hidden; StartParty is what shows them.
    m_aArrow[ARROW_LEFT].Bind(pCommon, "CUR_WIDTH", false);
    m_aArrow[ARROW_RIGHT].Bind(pCommon, "CUR_WIDTH", false);
    m_aArrow[ARROW_UP].Bind(pCommon, "CUR_LENGTH", false);
    m_aArrow[ARROW_DOWN].Bind(pCommon, "CUR_LENGTH", false);
    for (s32 k = 0; k < LOADING_ARROWS; ++k) {
        char szNode[24];
        std::snprintf(szNode, sizeof(szNode), "j_cur_%02d", k);
        // Needs the layout already bound, since the node's matrix is taken from it, and the arrow
        // already bound, since binding clears attachments.
        m_aArrow[k].AttachToNodeOf(&m_Layout, kPanel, szNode, 0);
        m_aArrow[k].SetNextClip(ARROW_IN, ARROW_IDLE, true);
        m_aArrow[k].SetNextClip(ARROW_PRESSED, ARROW_IDLE, true);
    }
    m_bBound = 1;
}

void CLoadingScreen::Start(s32 iMode)
{
    CSharedDrawLock lock;
    m_bClosing = 0;
    m_Layout.Play(kPanel, CLIP_PANEL_IN, false, true);
    m_Layout.Play(kIndicator, CLIP_IND_IN, false, true);
    m_Layout.SetVisible(kIndicator, true);
    m_fCaptionAlpha = 0.0f;
    m_fAlphaStep = 0.0f;
    // Outside party mode the indicator stays on its ended clip, which lets IsClosed go on.
    // StartParty replaces this, so it has to be called later.
    m_Layout.SetNextClip(CLIP_IND_DONE, s32(UI_NO_FOLLOW), false);
    m_bPicturesPending = 0;

    if (iMode == LOADING_MODE_PLAIN) {
        m_bReady = 1;
    } else if (iMode == LOADING_MODE_PARTY) {
        StartParty();
    } else {
        // The remainder keeps the tip number between 0 and LOADING_TIP_COUNT - 1.
        const s32 iTip = GetRandomGen().GetPositiveInt() % LOADING_TIP_COUNT;
        m_pszCaption = GetHelpText("LOADING_GENERAL", iTip);
        m_pszAnchor = "font_03";
        m_bReady = 1;
    }
    // The plain screen keeps an alpha step of 0, so its caption never fades in.
    if (iMode != LOADING_MODE_PLAIN) {
        m_Layout.SetVisible(kPanel, true);
        m_fAlphaStep = kAlphaIn;
    }

    m_bBusy = 1;
    // The loading voice follows the new screen: none for the plain screen,
    // a random character over the tips, the party's first member over the
    // party pictures.
    PlayVoiceByCallbackIndex(iMode);
    // The earlier setting is put back when IsClosed finishes, so each Start should be followed by
    // a completed close before the next one.
    m_bSavedMouse = IsMouseDecideDisabled() ? 1 : 0;
    SetMouseDecideDisabled(true);
    m_iMode = iMode;
    m_iCountdown = kStartCountdown;
}

void CLoadingScreen::StartParty()
{
    // In party mode the finished indicator goes on to its waiting loop. IsClosed is held up until
    // the player leaves, when Leave plays a clip that has no follow-up.
    m_Layout.SetNextClip(CLIP_IND_DONE, CLIP_IND_AFTER, false);
    for (GeneralUI<1, 5>& arrow : m_aArrow) {
        arrow.SetVisible(0, true);
        arrow.Play(0, ARROW_IN, false, false);
    }
    const s32 iPartyCount = GetPartyCount();
    for (s32 j = 0; j < LOADING_PARTY_SLOTS; ++j) {
        // Slots beyond the party and ids outside 0 to 9 become -1, which means no picture for that
        // slot.
        const s32 iChara = j < iPartyCount ? GetPartyCharaId(j) : -1;
        m_aiChara[j] = HasOneDigitId(iChara) ? iChara : -1;
        if (m_aiChara[j] < 0) {
            // With one slot empty there is nobody to switch to, so the left and right arrows go;
            // up and down can still change the outfit.
            m_aArrow[ARROW_LEFT].SetVisible(0, false);
            m_aArrow[ARROW_RIGHT].SetVisible(0, false);
            continue;
        }
        char szName[8];
        std::snprintf(szName, sizeof(szName), "back0%d", m_aiChara[j]);
        m_aLoader[j].SetName(szName);
        m_aLoader[j].SetBufferSize(LOADING_PICTURE_BUFFER);
        m_aLoader[j].Load("UI", kPictureTag, m_aLoader[j].GetName(), nullptr);
    }
    m_iShownSlot = 0;
    // Any outfit other than 0 counts as 1, because the value picks entry 0 or 1 of the picture
    // set.
    m_iOutfit = GetPartyOutfit(0) != 0 ? 1 : 0;
    if (m_aiChara[0] > kHighestOutfitChara) {
        ShowOutfitArrows(false);
        m_iOutfit = 0;
    }
    m_iInputState = INPUT_WAIT;
    m_iSwitchKind = SWITCH_CHARA;
    // Holds back Update and Draw until the pictures have arrived; Update raises it again.
    m_bReady = 0;
    SetCharaCaption();
    m_pszAnchor = "font_02";
    m_bPicturesPending = 1;
}

void CLoadingScreen::SetCharaCaption()
{
    const s32 iChara = m_aiChara[m_iShownSlot];
    // The tens digit is the outfit and the units digit the character: outfit 1 of character 3
    // reads text 13.
    m_pszCaption = iChara >= 0 ? GetHelpText("LOADING_CHARA", m_iOutfit * 10 + iChara) : nullptr;
}

void CLoadingScreen::ShowOutfitArrows(bool bShow)
{
    m_aArrow[ARROW_UP].SetVisible(0, bShow);
    m_aArrow[ARROW_DOWN].SetVisible(0, bShow);
}

bool CLoadingScreen::CanSwitchChara() const
{
    // A second member with a picture (a party of two in every normal case).
    return GetPartyCount() >= 2 && m_aiChara[1 - m_iShownSlot] >= 0;
}

// Follows the same limit that hides the up and down arrows, so a pad press cannot change an outfit
// whose arrows are gone.
bool CLoadingScreen::CanSwitchOutfit() const
{
    const s32 iChara = m_aiChara[m_iShownSlot];
    return iChara >= 0 && iChara <= kHighestOutfitChara;
}

void CLoadingScreen::Close()
{
    CSharedDrawLock lock;
    // The party panel stays up after loading, and m_bClosing merely allows the player to leave.
    // The other modes take the panel and caption away at once.
    if (m_iMode == LOADING_MODE_PARTY) {
        m_Layout.Play(kIndicator, CLIP_IND_DONE, false, false);
    } else {
        m_Layout.Play(kPanel, CLIP_PANEL_OUT, false, false);
        m_Layout.Play(kIndicator, CLIP_IND_DONE, false, false);
        m_fAlphaStep = kAlphaOut;
    }
    m_bClosing = 1;
}

bool CLoadingScreen::IsClosed()
{
    CSharedDrawLock lock;
    if (m_bClosing == 0) {
        return false;
    }
    if (!m_Layout.IsClipEnd(kIndicator)) {
        // Reloaded at every poll while the clip runs, so the count starts from its end. If the
        // clip has already ended at the first poll, the shorter count from Start is used.
        m_iCountdown = kCloseFrames;
        return false;
    }
    m_Layout.SetVisible(kPanel, false);
    m_Layout.SetVisible(kIndicator, false);
    for (GeneralUI<1, 5>& arrow : m_aArrow) {
        arrow.SetVisible(0, false);
    }
    // The panel's own texture entry goes back before FreePictures releases the set that replaced
    // it.
    if (m_iMode == LOADING_MODE_PARTY && m_pSavedEntry != nullptr) {
        m_Layout.ReplaceTextureEntry(kPanel, 0, m_pSavedEntry);
    }
    m_bBusy = 0;
    // Also keeps Draw from running, which would otherwise make the panel visible again according
    // to the mode.
    m_bReady = 0;
    // A count of 15 gives 15 more false answers, and the 16th poll after the end goes through.
    if (--m_iCountdown >= 0) {
        return false;
    }
    if (m_iMode == LOADING_MODE_PARTY) {
        FreePictures();
        FadeInBlack(kFadeInFrames, 1.0f);
        // Once the mode is plain, another poll does not free the pictures or start the fade a
        // second time.
        m_iMode = LOADING_MODE_PLAIN;
    }
    SetMouseDecideDisabled(m_bSavedMouse != 0);
    return true;
}

// Called with the draw lock held. The slots are set to -1 as well, so that no switch can pick a
// released picture.
void CLoadingScreen::FreePictures()
{
    for (s32 j = 0; j < LOADING_PARTY_SLOTS; ++j) {
        m_aPicture[j].Release();
        m_aLoader[j].Release();
        m_aiChara[j] = -1;
    }
    m_pSavedEntry = nullptr;
}

void CLoadingScreen::SetBusy(bool bBusy)
{
    CSharedDrawLock lock;
    m_bBusy = bBusy ? 1 : 0;
}

void CLoadingScreen::LoadPictures()
{
    for (s32 j = 0; j < LOADING_PARTY_SLOTS && m_aiChara[j] >= 0; ++j) {
        const void* pData = m_aLoader[j].GetData();
        // Done even without data, so that the later GetEntry calls work on an initialised set and
        // not on an earlier picture.
        m_aPicture[j].Release();
        m_aPicture[j].Init();
        if (pData != nullptr) {
            m_aPicture[j].LoadInMemory(pData, size_t(m_aLoader[j].GetSize()), m_aLoader[j].GetName());
        }
    }
    // A picture that failed to load leaves the panel's own entry in place.
    if (m_aPicture[0].GetEntry(m_iOutfit) != nullptr) {
        // Keeps the entry the panel came with. If no picture was put in, this stays null and
        // IsClosed has nothing to restore.
        m_pSavedEntry = m_Layout.CopyTextureEntry(kPanel, 0, &m_aPicture[0], m_iOutfit);
    }
}

// Only starts the panel's way out. The new state keeps HandleInput from running, and FinishSwitch
// changes the picture once the panel's clip has ended.
void CLoadingScreen::BeginSwitch(s32 iKind, s32 iArrow)
{
    m_iSwitchKind = iKind;
    m_iInputState = INPUT_SWITCH;
    m_Layout.Play(kPanel, CLIP_PANEL_OUT, false, false);
    m_aArrow[iArrow].Play(0, ARROW_PRESSED, false, false);
    m_fAlphaStep = kAlphaOut;
}

void CLoadingScreen::Leave()
{
    PlaySeDecide(nullptr, 0);
    m_Layout.Play(kPanel, CLIP_PANEL_OUT, false, false);
    m_Layout.Play(kIndicator, CLIP_IND_LEAVE, false, false);
    for (GeneralUI<1, 5>& arrow : m_aArrow) {
        arrow.Play(0, ARROW_OUT, false, false);
    }
    // Update has no branch for this state, so no further input is taken while the closing clips
    // play.
    m_iInputState = INPUT_LEAVE;
    m_fAlphaStep = kAlphaOut;
}

void CLoadingScreen::HandleInput()
{
    const u32 uTrigger = GetPadTrigger();
    MouseRectHit aHits[5] = {};
    // The mouse goes first, and a hit on any rectangle ends the call, so pad input of the same
    // frame is dropped.
    const s32 iHit = GetMouseRectTable().HitClick(LOADING_RECT_GROUP, kRectNames, 5, aHits);
    switch (iHit) {
    case HIT_ADVANCE:
        // Leaving is allowed only after Close has been called, that is, when the loading itself is
        // done.
        if (m_bClosing != 0) {
            Leave();
        }
        return;
    case HIT_UP:
    case HIT_DOWN:
        if (CanSwitchOutfit()) {
            BeginSwitch(SWITCH_OUTFIT, iHit == HIT_UP ? ARROW_UP : ARROW_DOWN);
        }
        return;
    case HIT_LEFT:
    case HIT_RIGHT:
        if (CanSwitchChara()) {
            BeginSwitch(SWITCH_CHARA, iHit == HIT_LEFT ? ARROW_LEFT : ARROW_RIGHT);
        }
        return;
    default:
        break;
    }
    // Sideways presses win over up and down, and right wins when both sides are pressed.
    if ((uTrigger & (PAD_LEFT | PAD_RIGHT)) != 0) {
        if (CanSwitchChara()) {
            BeginSwitch(SWITCH_CHARA, (uTrigger & PAD_RIGHT) != 0 ? ARROW_RIGHT : ARROW_LEFT);
        }
    } else if ((uTrigger & (PAD_UP | PAD_DOWN)) != 0) {
        if (CanSwitchOutfit()) {
            BeginSwitch(SWITCH_OUTFIT, (uTrigger & PAD_UP) != 0 ? ARROW_UP : ARROW_DOWN);
        }
    }
    // The state is tested again because a switch may have begun just above; without this, a decide
    // press in the same frame would start leaving in the middle of it.
    if (m_iInputState == INPUT_WAIT && m_bClosing != 0 && (uTrigger & PAD_DECIDE) != 0) {
        Leave();
    }
}

void CLoadingScreen::FinishSwitch()
{
    if (m_iSwitchKind == SWITCH_CHARA) {
        // There are two slots, so 1 minus the index flips between 0 and 1.
        m_iShownSlot = 1 - m_iShownSlot;
        if (m_aiChara[m_iShownSlot] > kHighestOutfitChara) {
            // A character with a single outfit resets the choice to 0; otherwise the chosen outfit
            // carries over to the other member.
            m_iOutfit = 0;
            ShowOutfitArrows(false);
        } else {
            ShowOutfitArrows(true);
        }
    } else {
        m_iOutfit = 1 - m_iOutfit;
    }
    m_Layout.Play(kPanel, CLIP_PANEL_IN, false, false);
    if (m_aPicture[m_iShownSlot].GetEntry(m_iOutfit) != nullptr) {
        // The returned entry is dropped on purpose: it is the previous picture, and m_pSavedEntry
        // must go on holding the panel's own entry.
        m_Layout.CopyTextureEntry(kPanel, 0, &m_aPicture[m_iShownSlot], m_iOutfit);
    }
    SetCharaCaption();
    m_fAlphaStep = kAlphaSwitchIn;
    m_iInputState = INPUT_WAIT;
}

void CLoadingScreen::Update()
{
    if (m_bPicturesPending != 0) {
        // Nothing moves until the loads are finished, so the opening clips set in Start begin
        // together with the pictures.
        if (!IsLoadFinished()) {
            return;
        }
        LoadPictures();
        m_bReady = 1;
        m_bPicturesPending = 0;
    }
    if (m_bBound == 0 || m_bReady == 0) {
        return;
    }
    // Input comes before the players are stepped, so a clip started here already advances in this
    // update.
    if (m_iMode == LOADING_MODE_PARTY) {
        if (m_iInputState == INPUT_WAIT) {
            HandleInput();
        } else if (m_iInputState == INPUT_SWITCH && m_Layout.IsClipEnd(kPanel)) {
            FinishSwitch();
        }
    }
    m_Layout.Update(1.0f);
    for (GeneralUI<1, 5>& arrow : m_aArrow) {
        arrow.Update(1.0f);
    }
    // The step keeps being added every update, and the clamp is what makes the caption rest at 0
    // or 1.
    m_fCaptionAlpha = std::clamp(m_fCaptionAlpha + m_fAlphaStep, 0.0f, 1.0f);
}

void CLoadingScreen::Draw()
{
    if (m_bBound == 0 || m_bReady == 0) {
        return;
    }
    // Set from the mode at every draw, so it overrides what was set elsewhere.
    m_Layout.SetVisible(kPanel, m_iMode != LOADING_MODE_PLAIN);
    m_Layout.Draw();
    for (GeneralUI<1, 5>& arrow : m_aArrow) {
        arrow.Draw();
    }
    if (m_iMode == LOADING_MODE_PLAIN || m_pszAnchor == nullptr) {
        return;
    }
    // The caption follows an anchor node of the panel, so it moves and scales along with the
    // panel's clips.
    const Vector4 pos = m_Layout.GetNodePosition(kPanel, m_pszAnchor, true);
    Vector4 screen;
    ProjectToUiScreen(&screen, pos);
    const Vector4 scale = m_Layout.GetNodeScale(kPanel, m_pszAnchor);
    SetFont(0);
    // The width is squeezed to 95 percent of the node's scale, the height is not: a scale of 1
    // draws at 0.95 by 1.
    DrawString(m_pszCaption, screen.x, screen.y, 1.0f, 1.0f, 1.0f, m_fCaptionAlpha, scale.x * kCaptionSqueeze, scale.y,
               kCaptionFlags, 0.0f, kCaptionSpacing, kCaptionSpacing);
}

// Built at the first call and shared by all callers, so the links below act on the same screen.
CLoadingScreen& GetLoadingScreen()
{
    static CLoadingScreen s_screen;
    return s_screen;
}

// ---- the loader's links

void CUiLoadingScreenLinks::InitLoadingScreen() { GetLoadingScreen().Reset(); }

// Updates and draws in one call, so each step shows the state just computed.
void CUiLoadingScreenLinks::StepLoadingScreen()
{
    CLoadingScreen& screen = GetLoadingScreen();
    screen.Update();
    screen.Draw();
}

void CUiLoadingScreenLinks::StartLoadingScreen(s32 iMode) { GetLoadingScreen().Start(iMode); }
void CUiLoadingScreenLinks::CloseLoadingScreen() { GetLoadingScreen().Close(); }
bool CUiLoadingScreenLinks::IsLoadingScreenClosed() { return GetLoadingScreen().IsClosed(); }

CUiLoadingScreenLinks& GetUiLoadingScreenLinks()
{
    static CUiLoadingScreenLinks s_links;
    return s_links;
}
