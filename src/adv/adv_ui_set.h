// CAdvUiSet: every on-screen widget of a story scene, laid out from the
// package "UI"/"ADV" (pack "ADV_UI", pool "adv_ui") and drawn with the
// common UI camera on the 960 x 544 screen: the talk window and its news
// twin, the mode mark, the place name, the chapter, live and news banners,
// the backlog, the mob, background and still widgets, and the effect layer.
//
// One set lives in the scene object. Per scene:
//
//   set.Reset();  set.SetNewsMode(...);  set.Load();  ... loaded ...
//   set.Build();  set.SetShown(true);
//   each frame: Animate(dt) (plain update slot), Calc and HandleInput and
//   the request operations (update under the draw mutex), DrawBg,
//   DrawBgStill and Draw (drawing thread)
//   set.Release();
//
// The message operations act on the news window in news mode and on the
// talk window otherwise. Nothing is drawn before SetShown(true).
//
// Threads: Animate advances the same widgets the drawing thread draws, so
// it takes the shared draw mutex; everything else already runs under it.
#pragma once

#include "adv/adv_backlog_ui.h"
#include "adv/adv_banner_ui.h"
#include "adv/adv_effect_layer.h"
#include "adv/adv_layer_widgets.h"
#include "adv/adv_talk_ui.h"
#include "system/ccatasset.h"

class AdvZoomLayer;
class CAdvScript;
class CCamera;
class CGameScript;
class CTexture;

constexpr const char* ADV_UI_PACK = "ADV_UI";
constexpr const char* ADV_UI_POOL = "adv_ui";

// The remembered story modes, carried from one scene to the next in the
// three story-scene bytes of the game's work data.
u8 GetRememberedAuto();
u8 GetRememberedSkip();
u8 GetRememberedReadSkip();
void SetRememberedAuto(u8 b);
void SetRememberedSkip(u8 b);
void SetRememberedReadSkip(u8 b);

class CAdvUiSet {
public:
    // ---- lifecycle
    void Reset();
    // Queues the package and the effect layer's; false without a "UI"/"ADV"
    // registry entry (nothing queued) or when a queue refuses.
    bool Load();
    void Build();
    void Release();
    CatAssetInfo* GetAdvUiPack() { return m_Asset.GetAssetInfo(ADV_UI_PACK); }
    void SetOwner(CAdvScript* pOwner) { m_pOwner = pOwner; }
    CAdvScript* GetOwner() const { return m_pOwner; }

    // ---- per frame
    void Animate(f32 fElapsed);
    void Calc(const AdvZoomLayer* pZoom);
    // 0: the shown line is finished; -1: not yet.
    s32 HandleInput(u32 uRepeat, u32 uTrigger, u32 uHold, void* pWork);
    void Draw();
    void DrawBg();
    void DrawBgStill();
    CCamera* GetUiCamera();

    // ---- message window
    // The scene's posted line: text, colour, name picture and speaker, voice
    // cue and number, and whether it was read before.
    void SetMessage(const CGameScript& scene);
    void CloseMessage();
    void HideMessageWindow();
    void ShowMessageWindow();
    bool IsMessageShown() const;
    const char* GetMessageText() const;
    const char* GetSpeakerName() const;
    const char* GetVoiceCueName() const;
    s32 GetVoiceNumber() const;
    void SetVoiceCallback(KORVEX::ISoundPlaybackCallback* pCallback);
    void SetVoiceHandle(s32 iHandle);
    void SetLineRead(bool b);
    bool IsLineRead() const;
    void SetRevealHold(bool b);
    void SetNameVisible(bool b) { m_Talk.SetNameVisible(b); }
    void SetNewsMode(bool b) { m_bNewsMode = b ? 1 : 0; }
    bool IsNewsMode() const { return m_bNewsMode != 0; }
    void SetNewsTitle(const char* pszTitle) { m_News.SetTitle(pszTitle); }
    void SetAuto(bool b);
    void SetSkip(bool b);
    void SetReadSkip(bool b);

    // ---- mode mark, banners and layers
    void ShowAutoMark() { ShowModeMark(0); }
    void ShowSkipMark() { ShowModeMark(1); }
    void ShowReadSkipMark() { ShowModeMark(2); }
    void HideModeMark();
    bool IsModeMarkShown() const { return m_Auto.IsInOrLoop(); }
    void ShowBgName(const char* pszText, s32 iIcon);
    void HideBgName();
    void ShowChapter(s32 n);
    void HideChapter();
    bool IsChapterEnd() { return m_Chapter.IsStateEnd(); }
    void ShowLive(s32 n);
    void HideLive();
    void ShowNewsBar();
    // Texture 0 of the set on the background; texture 1 on the still, which
    // closes when the set has fewer than two.
    void ShowBgStill(const CTexture* pSet);
    void SetBgVisible(bool b);
    void ShowMob(s32 n);
    void ShowMobWithTexture(s32 n, CTexture* pSet);
    void ChangeMob(s32 n, s32 iFrames);
    void HideMob();
    CAdvEffectUi* GetEffectUi(s32 n) { return m_Effect.GetFree(n); }
    CAdvBackLogUi* GetBackLogUi() { return &m_BackLog; }
    void SetShown(bool b) { m_bShown = b ? 1 : 0; }
    bool IsShown() const { return m_bShown != 0; }
    bool IsStillShown() const { return m_bStillShown != 0; }
    bool IsMessageHidden() const { return m_bMessageHidden != 0; }

    // ---- the widgets
    CAdvTalkUi& GetTalkUi() { return m_Talk; }
    CAdvNewsUi& GetNewsUi() { return m_News; }
    CAdvAutoUi& GetAutoUi() { return m_Auto; }
    CAdvBgNameUi& GetBgNameUi() { return m_BgName; }
    CAdvChapterUi& GetChapterUi() { return m_Chapter; }
    CAdvLiveUi& GetLiveUi() { return m_Live; }
    CAdvLiveBarUi& GetLiveBarUi() { return m_LiveBar; }
    CAdvNewsBarUi& GetNewsBarUi() { return m_NewsBar; }
    AdvEffectLayer& GetEffectLayer() { return m_Effect; }
    CAdvChr2dUi& GetMobUi() { return m_Mob; }
    CAdvBgUi& GetBgUi() { return m_Bg; }
    CAdvBgStaUi& GetBgStaUi() { return m_BgSta; }

private:
    void ShowModeMark(s32 n);
    static void GetCameraMatrices(Matrix44* pView, Matrix44* pProjection);

    CAdvScript* m_pOwner = nullptr;
    CAdvTalkUi m_Talk;
    CAdvAutoUi m_Auto;
    CAdvBgNameUi m_BgName;
    CAdvChapterUi m_Chapter;
    CAdvLiveUi m_Live;
    CAdvLiveBarUi m_LiveBar;
    CAdvNewsUi m_News;
    CAdvNewsBarUi m_NewsBar;
    CAdvBackLogUi m_BackLog;
    AdvEffectLayer m_Effect;
    CAdvChr2dUi m_Mob;
    CAdvBgUi m_Bg;
    CAdvBgStaUi m_BgSta;
    CCatAsset m_Asset;
    u8 m_bShown = 0;
    u8 m_bNewsMode = 0;
    u8 m_bMessageHidden = 0;
    u8 m_bStillShown = 0;
};
