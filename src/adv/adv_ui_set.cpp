/*
 * Runs the widgets of a story scene as one set and routes each request to the right ones.
 * Lifecycle calls, Calc and the voice, read-mark and mode setters reach both message windows,
 * while a posted line, input, closing and the getters go only to the window picked by the
 * news-mode flag. A line travels from SetMessage into that window's pending slot, is taken up by
 * its next Calc and is done when HandleInput returns 0. The shown flag gates all three draw calls.
 */
#include "adv/adv_ui_set.h"

#include <algorithm>

#include "adv/adv_ui_sound.h"
#include "adv/cgamescript.h"
#include "data/config_data.h"
#include "data/fname_registry.h"
#include "data/game_data.h"
#include "data/game_text.h"
#include "data/loader.h"
#include "graphics/ccamera.h"
#include "graphics/ctexture.h"
#include "system/cgamemem.h"
#include "system/ctask.h"
#include "system/cwaitobject.h"
#include "ui/ccommonui.h"
#include "ui/common_widgets.h"

// Byte 0 holds auto, byte 1 skip and byte 2 read-skip; each getter and its setter must name the
// same byte.
u8 GetRememberedAuto() { return GetSceneByte0(); }
u8 GetRememberedSkip() { return GetSceneByte1(); }
u8 GetRememberedReadSkip() { return GetSceneByte2(); }
void SetRememberedAuto(u8 b) { SetSceneByte0(b); }
void SetRememberedSkip(u8 b) { SetSceneByte1(b); }
void SetRememberedReadSkip(u8 b) { SetSceneByte2(b); }

namespace {

// Message speed setting 0..3 as frames between glyphs: 7, 3, 1, 0 (and the
// window takes 0 as 1).
f32 TextInterval()
{
    // Speed 1 gives 7 - 4 = 3; speeds 2 and 3 come out at -1 and -5 and are raised to 0, so the
    // interval is never negative.
    return f32(std::max(7 - 4 * GetMessageSpeed(), 0));
}

}  // namespace

// ---- lifecycle

void CAdvUiSet::Reset()
{
    // Owner and news mode are dropped here, so SetOwner and SetNewsMode have to come after Reset.
    m_pOwner = nullptr;
    m_bShown = m_bNewsMode = m_bMessageHidden = m_bStillShown = 0;
    m_Asset.Init();
    m_Asset.MakeBuff(1);
    m_Talk.Reset();
    m_Auto.Reset();
    m_BgName.Reset();
    m_Chapter.Reset();
    m_Live.Reset();
    m_LiveBar.Reset();
    m_News.Reset();
    m_NewsBar.Reset();
    m_BackLog.Reset();
    m_Effect.Init();
    m_Mob.Reset();
    m_Bg.Reset();
    m_BgSta.Reset();
    GetMenuTitleUi().ClearState();
    GetHelpWinUi().ClearState();
}

bool CAdvUiSet::Load()
{
    const FnameEntry* pEntry = FindFilePath("UI", "ADV");
    if (pEntry == nullptr) {
        return false;
    }
    const bool bQueued = QueueCatLoad(pEntry, GetAdvUiPack(), GetGameMem()->GetPool(ADV_UI_POOL));
    // Requested even when the first queue refused, because the results are joined only afterwards;
    // after a false return one of the two loads may still be under way.
    const bool bEffect = m_Effect.RequestLoad();
    return bQueued && bEffect;
}

void CAdvUiSet::Build()
{
    CatAssetInfo* pPack = GetAdvUiPack();
    // The objects must exist before the widgets look up their parts in the pack by name.
    CatCreateObjects(pPack);
    m_Talk.Build(pPack, "TALK");
    m_Auto.Build(pPack, "AUTO");
    m_BgName.Build(pPack, "BG_WIN");
    m_Chapter.Build(pPack, "START");
    m_Live.Build(pPack, "LIVE");
    m_LiveBar.Build(pPack, "LIVE_BAR");
    m_News.Build(pPack, "NEWS");
    m_NewsBar.Build(pPack, "NEWS_BAR");
    m_BackLog.Build(pPack, "LOG");
    m_Mob.Build(pPack, "MOB");
    m_Bg.Build(pPack, "BG");
    m_BgSta.Build(pPack, "BG_STA");
    m_Effect.Build();
    m_BackLog.BuildCommonParts(GetCommonUiPack());
    // The message speed is read once, here; a setting changed later does not reach the windows by
    // itself.
    const f32 fInterval = TextInterval();
    m_Talk.SetTextSpeed(fInterval);
    m_News.SetTextSpeed(fInterval);
}

void CAdvUiSet::Release()
{
    m_Talk.Release();
    m_Auto.Release();
    m_BgName.Release();
    m_Chapter.Release();
    m_Live.Release();
    m_LiveBar.Release();
    m_News.Release();
    m_NewsBar.Release();
    m_BackLog.Release();
    m_Effect.Release();
    m_Mob.Release();
    m_Bg.Release();
    m_BgSta.Release();
    GetMenuTitleUi().ClearState();
    GetHelpWinUi().ClearState();
    m_Asset.Release();
    // Last, because Load placed the package in this pool and the widgets and the asset have to let
    // go of it first.
    GetGameMem()->FreePool(ADV_UI_POOL);
}

// ---- per frame

void CAdvUiSet::Animate(f32 fElapsed)
{
    // Runs in the plain update slot, beside the drawing thread's pass over
    // the same widgets: hold the draw mutex while the frames advance.
    CMutex& mutex = GetSharedDrawMutex();
    mutex.Lock();
    // The chapter banner is left out on purpose: Calc already steps it, and a second Update here
    // would make it run too fast.
    m_Talk.Update(fElapsed);
    m_Auto.Update(fElapsed);
    m_BgName.Update(fElapsed);
    m_Live.Update(fElapsed);
    m_LiveBar.Update(fElapsed);
    m_News.Update(fElapsed);
    m_NewsBar.Update(fElapsed);
    m_Mob.Update(fElapsed);
    m_Bg.Update(fElapsed);
    m_BgSta.Update(fElapsed);
    mutex.Unlock();
}

// Both message windows are stepped whatever the mode, so a line still pending in the other one is
// taken up too.
void CAdvUiSet::Calc(const AdvZoomLayer* pZoom)
{
    m_Talk.Calc();
    m_Auto.Calc();
    m_BgName.Calc();
    m_Chapter.Calc();
    // The chapter banner runs one frame per Calc whatever the frame step.
    m_Chapter.Update(1.0f);
    m_Live.Calc();
    m_LiveBar.Calc();
    m_News.Calc();
    m_NewsBar.Calc();
    m_Mob.Calc();
    m_Bg.Calc();
    m_Bg.FollowView(pZoom);
    m_BgSta.Calc();
    m_BgSta.FollowView(pZoom);
}

s32 CAdvUiSet::HandleInput(u32 uRepeat, u32 uTrigger, u32 uHold, void* pWork)
{
    const s32 r = m_bNewsMode != 0 ? m_News.HandleInput(uRepeat, uTrigger, uHold, pWork)
                                   : m_Talk.HandleInput(uRepeat, uTrigger, uHold, pWork);
    // Folds any negative answer into -1, so callers only need to tell 0 from -1.
    return r < 0 ? -1 : r;
}

void CAdvUiSet::GetCameraMatrices(Matrix44* pView, Matrix44* pProjection)
{
    const CCamera* pCamera = GetCommonUiCamera();
    pCamera->GetView(pView);
    pCamera->GetProjection(pProjection);
}

void CAdvUiSet::Draw()
{
    if (m_bShown == 0) {
        return;
    }
    Matrix44 view;
    Matrix44 projection;
    GetCameraMatrices(&view, &projection);
    // Array order is drawing order, from the mob first to the chapter banner last. The backgrounds
    // have their own calls so that the caller can draw between them and these; the backlog and
    // effect layer are not drawn here.
    CMenuBaseUi* const apOrder[] = {&m_Mob, &m_Live, &m_LiveBar, &m_News,  &m_NewsBar,
                                    &m_Talk, &m_Auto, &m_BgName, &m_Chapter};
    for (CMenuBaseUi* p : apOrder) {
        p->Draw(view, projection);
    }
}

void CAdvUiSet::DrawBg()
{
    if (m_bShown == 0) {
        return;
    }
    Matrix44 view;
    Matrix44 projection;
    GetCameraMatrices(&view, &projection);
    m_Bg.Draw(view, projection);
}

void CAdvUiSet::DrawBgStill()
{
    if (m_bShown == 0 || m_bStillShown == 0) {
        return;
    }
    Matrix44 view;
    Matrix44 projection;
    GetCameraMatrices(&view, &projection);
    m_BgSta.Draw(view, projection);
}

CCamera* CAdvUiSet::GetUiCamera() { return GetCommonUiCamera(); }

// ---- message window

void CAdvUiSet::SetMessage(const CGameScript& scene)
{
    // The scene supplies three channels; alpha is fixed at 1.
    const f32 afColour[4] = {scene.afMessageColour[0], scene.afMessageColour[1], scene.afMessageColour[2], 1.0f};
    // The leading :: is needed: inside the class the plain name finds the member IsLineRead, which
    // takes no arguments.
    const bool bRead = ::IsLineRead(scene.nReadTable, scene.nLineId);
    if (m_bNewsMode != 0) {
        m_News.SetPendingText(scene.szMessage);
        m_News.SetPendingColour(afColour);
        m_News.SetPendingSpeaker(scene.anVoiceLip[0], scene.szSpeaker);
        m_News.SetPendingVoiceCue(scene.szVoiceCue);
        m_News.SetPendingVoiceNumber(scene.nVoiceNo);
        m_News.SetLineRead(bRead);
    } else {
        // The text marks a line as waiting, so the colour, speaker and voice must follow before
        // the next Calc commits it. A negative speaker index leaves the talk window without a name
        // plate.
        m_Talk.SetPendingText(scene.szMessage);
        m_Talk.SetPendingColour(afColour);
        m_Talk.SetPendingSpeaker(scene.anVoiceLip[0], scene.szSpeaker);
        m_Talk.SetPendingVoiceCue(scene.szVoiceCue);
        m_Talk.SetPendingVoiceNumber(scene.nVoiceNo);
        m_Talk.SetLineRead(bRead);
    }
}

bool CAdvUiSet::IsMessageShown() const { return m_bNewsMode != 0 ? m_News.IsShown() : m_Talk.IsShown(); }

void CAdvUiSet::CloseMessage()
{
    if (!IsMessageShown()) {
        return;
    }
    if (m_bNewsMode != 0) {
        m_News.Close();
    } else {
        m_Talk.Close();
    }
}

void CAdvUiSet::HideMessageWindow()
{
    if (!IsMessageShown()) {
        return;
    }
    CloseMessage();
    // Set only when a window was really up, so ShowMessageWindow brings back what was hidden here
    // and not a window shut by CloseMessage. A second hide returns early and keeps the flag.
    m_bMessageHidden = 1;
}

void CAdvUiSet::ShowMessageWindow()
{
    if (!IsMessageShown() && m_bMessageHidden != 0) {
        if (m_bNewsMode != 0) {
            m_News.Reopen();
        } else {
            m_Talk.Reopen();
        }
    }
    // Cleared even when nothing was reopened, so an old hide cannot bring back a window that is
    // closed later.
    m_bMessageHidden = 0;
}

const char* CAdvUiSet::GetMessageText() const
{
    return m_bNewsMode != 0 ? m_News.GetShownText() : m_Talk.GetShownText();
}

const char* CAdvUiSet::GetSpeakerName() const
{
    return m_bNewsMode != 0 ? m_News.GetSpeakerName() : m_Talk.GetSpeakerName();
}

const char* CAdvUiSet::GetVoiceCueName() const
{
    return m_bNewsMode != 0 ? m_News.GetVoiceCueName() : m_Talk.GetVoiceCueName();
}

s32 CAdvUiSet::GetVoiceNumber() const
{
    return m_bNewsMode != 0 ? m_News.GetVoiceNumber() : m_Talk.GetVoiceNumber();
}

void CAdvUiSet::SetVoiceCallback(KORVEX::ISoundPlaybackCallback* pCallback)
{
    m_Talk.SetVoiceCallback(pCallback);
    m_News.SetVoiceCallback(pCallback);
}

void CAdvUiSet::SetVoiceHandle(s32 iHandle)
{
    m_Talk.SetVoiceHandle(iHandle);
    m_News.SetVoiceHandle(iHandle);
}

void CAdvUiSet::SetLineRead(bool b)
{
    m_Talk.SetLineRead(b);
    m_News.SetLineRead(b);
}

bool CAdvUiSet::IsLineRead() const { return m_bNewsMode != 0 ? m_News.IsLineRead() : m_Talk.IsLineRead(); }

void CAdvUiSet::SetRevealHold(bool b)
{
    m_Talk.SetRevealHold(b);
    m_News.SetRevealHold(b);
}

// The modes reach both windows: the scene re-applies the remembered ones
// right after Reset, before it selects news mode.
void CAdvUiSet::SetAuto(bool b)
{
    // Reset does not touch this byte, which is how the mode outlives the scene. Setting one mode
    // leaves the other two as they are; the caller switches those off.
    SetRememberedAuto(b ? 1 : 0);
    m_Talk.SetAuto(b);
    m_News.SetAuto(b);
}

void CAdvUiSet::SetSkip(bool b)
{
    SetRememberedSkip(b ? 1 : 0);
    m_Talk.SetSkip(b);
    m_News.SetSkip(b);
}

void CAdvUiSet::SetReadSkip(bool b)
{
    SetRememberedReadSkip(b ? 1 : 0);
    m_Talk.SetReadSkip(b);
    m_News.SetReadSkip(b);
}

// ---- mode mark, banners and layers

void CAdvUiSet::ShowModeMark(s32 n)
{
    // The picture is chosen before the mark opens. The effect sounds on each call, even if a mark
    // is already up.
    m_Auto.SetMark(n);
    m_Auto.Open();
    GetAdvUiSound().pfnPlaySe(GetSysSeBankName(), "sys_auto_skip");
}

void CAdvUiSet::HideModeMark()
{
    if (m_Auto.IsInOrLoop()) {
        m_Auto.Close();
    }
}

void CAdvUiSet::ShowBgName(const char* pszText, s32 iIcon)
{
    m_BgName.SetText(pszText);
    m_BgName.SetIcon(iIcon);
    m_BgName.Open();
}

void CAdvUiSet::HideBgName()
{
    if (m_BgName.IsInOrLoop()) {
        m_BgName.Close();
    }
}

void CAdvUiSet::ShowChapter(s32 n)
{
    m_Chapter.SetPictures(n);
    m_Chapter.Open();
}

void CAdvUiSet::HideChapter()
{
    if (m_Chapter.IsInOrLoop()) {
        m_Chapter.Close();
    }
}

void CAdvUiSet::ShowLive(s32 n)
{
    // A banner already up keeps its picture: a second call with another number changes nothing on
    // it.
    if (!m_Live.IsInOrLoop()) {
        m_Live.ShowPicture(n);
    }
    if (!m_LiveBar.IsInOrLoop()) {
        m_LiveBar.Open();
    }
    // The state set must be chosen before SwitchLoop, which moves an idle talk window to the loop
    // of the set selected at that moment.
    m_Talk.SetAltStates(true);
    m_Talk.SwitchLoop();
    m_Mob.SetLiveShift();
}

void CAdvUiSet::HideLive()
{
    if (m_Live.IsInOrLoop()) {
        m_Live.Close();
    }
    if (m_LiveBar.IsInOrLoop()) {
        m_LiveBar.Close();
    }
    // Done even when the banners are already down, so the talk window returns to its normal states
    // either way.
    m_Talk.SetAltStates(false);
    m_Talk.SwitchLoop();
    m_Mob.ClearLiveShift();
}

void CAdvUiSet::ShowNewsBar()
{
    if (!m_NewsBar.IsInOrLoop()) {
        m_NewsBar.Open();
    }
}

void CAdvUiSet::ShowBgStill(const CTexture* pSet)
{
    m_Bg.SetImage(pSet);
    m_Bg.Open();
    // The still needs texture 1, so a set of one closes it and a set of two opens it. Clearing the
    // flag stops DrawBgStill at once, without waiting for the widget to finish closing.
    if (pSet == nullptr || pSet->GetCount() < 2) {
        m_BgSta.Close();
        m_bStillShown = 0;
    } else {
        m_BgSta.SetImage(pSet);
        m_BgSta.Open();
        m_bStillShown = 1;
    }
}

void CAdvUiSet::SetBgVisible(bool b)
{
    // Switches only model visibility; the widgets' states and the still flag stay, so showing
    // again needs no new image.
    m_Bg.SetModelVisible(0, b);
    m_BgSta.SetModelVisible(0, b);
}

void CAdvUiSet::ShowMob(s32 n)
{
    if (!m_Mob.IsInOrLoop()) {
        m_Mob.Show(n);
    }
}

void CAdvUiSet::ShowMobWithTexture(s32 n, CTexture* pSet)
{
    // The image is replaced even when the mob is already up, though ShowMob then ignores n.
    m_Mob.SetImage(pSet);
    ShowMob(n);
}

void CAdvUiSet::ChangeMob(s32 n, s32 iFrames)
{
    // Works only on a mob that is up; otherwise the request is dropped, not kept for the next
    // ShowMob.
    if (m_Mob.IsInOrLoop()) {
        m_Mob.MoveTo(n, iFrames);
    }
}

void CAdvUiSet::HideMob()
{
    if (m_Mob.IsInOrLoop()) {
        m_Mob.Close();
    }
}
