// The title scene (see title_task.h).
#include "front/title_task.h"

#include "data/chara_status.h"
#include "data/dlc_contents.h"
#include "data/flag_store.h"
#include "data/flow_common.h"
#include "data/fname_registry.h"
#include "data/game_state.h"
#include "data/loader.h"
#include "data/save_flows.h"
#include "data/unlock_rules.h"
#include "front/config_ui_root.h"
#include "graphics/screen_fade.h"
#include "sound/bgm.h"
#include "sound/game_sound.h"
#include "sound/sound_callback.h"
#include "sound/sys_voice.h"
#include "system/app_state.h"
#include "system/cgamemem.h"
#include "system/cvsync.h"
#include "system/mouse_input.h"
#include "system/pad_input.h"
#include "system/scene_switcher.h"
#include "ui/ccommonui.h"
#include "ui/msgbox.h"

namespace {

constexpr s32 kMsgBoxNotice = 3;
constexpr s32 kNoStep = 16;  // the step at which the screen is left alone

CTitleScreen s_title;
CGameSoundCallback s_music;

struct TitleStatics {
    f32 fIdle = 0.0f;
    u8 bVoice = 0;
    u8 bAttract = 0;
    s32 iResult = 0;
    s32 iStep = 0;
};
TitleStatics s_state;

int ReturnNull(CTask*) { return 0; }

f32 Seconds(f32 fSeconds) { return fSeconds * static_cast<f32>(GetFrameRate()); }

// The menu stick switch is the input's stick-as-cursor-keys switch: on
// while a menu is up, off when it goes (as every menu host does).
void SetMenuStickLock(bool bOn) { SetStickAsCursorKeys(bOn); }

// Step 18: voice, music, the press and the attract timer. The next step.
s32 PressStartStep()
{
    if (s_state.bVoice == 0 && s_state.fIdle >= Seconds(TITLE_VOICE_SECONDS)) {
        PlayTitleVoice(0);
        s_state.bVoice = 1;
    }
    if (!IsBgmSet() && s_state.fIdle >= Seconds(TITLE_MUSIC_SECONDS)) {
        PlayBgm(TITLE_MUSIC, &s_music, 0);
    }
    s_state.fIdle += GetElapsedFrames();
    if (!IsFadeInEnd()) {
        return 18;
    }
    if (s_title.GetPressResult() == 0) {
        s_title.AcceptPress();
        if (!IsBgmSet()) {
            PlayBgm(TITLE_MUSIC, &s_music, 0);
        }
        return 19;
    }
    if (!GetFlag("OpeningMovie")) {
        return 18;
    }
    if (s_state.fIdle > Seconds(TITLE_ATTRACT_SECONDS)) {
        s_state.bAttract = 1;
        s_state.iResult = SCENE_OPENING_MOVIE;
        return 23;
    }
    // Input counts only after the first seconds, so the press that opened
    // the screen does not hold the attract timer back.
    if (s_state.fIdle >= Seconds(TITLE_MUSIC_SECONDS) && (GetPadHold() != 0 || GetLeftButtonState() != 0)) {
        s_state.fIdle = 0.0f;
    }
    return 18;
}

}  // namespace

// ---- the title screen object

CTitleScreen& GetTitleScreen() { return s_title; }

void CTitleScreen::Init()
{
    m_pack.Init();
    m_pack.MakeBuff(1);
    m_logo.Reset();
    m_menu.Reset();
}

bool CTitleScreen::Load()
{
    const FnameEntry* pEntry = FindFilePath("UI", "TITLE");
    CatAssetInfo* pPack = GetPack();
    if (pEntry == nullptr || pPack == nullptr) {
        return false;
    }
    return QueueCatLoad(pEntry, pPack, GetGameMem()->GetPool(TITLE_POOL_NAME));
}

void CTitleScreen::Bind()
{
    CatAssetInfo* pPack = GetPack();
    if (pPack != nullptr) {
        CatCreateObjects(pPack);
    }
    m_logo.Build(pPack, "TITLE");
    m_menu.Build(pPack, "HELP");
    m_logo.SetModelVisible(0, true);
    m_menu.SetModelVisible(0, true);
    m_menu.BuildCursors(GetCommonUiPack());
}

void CTitleScreen::Update(f32 fStep)
{
    m_logo.Update(fStep);
    m_menu.Update(fStep);
}

void CTitleScreen::Calc()
{
    m_logo.Calc();
    m_menu.Calc();
}

void CTitleScreen::Draw()
{
    Matrix44 view;
    Matrix44 projection;
    GetCommonUi().GetViewMatrix(&view);
    GetCommonUi().GetProjMatrix(&projection);
    m_logo.Draw(view, projection);
    m_menu.Draw(view, projection);
}

void CTitleScreen::Release()
{
    m_logo.Release();
    m_menu.Release();
    m_pack.Release();
    GetGameMem()->FreePool(TITLE_POOL_NAME);
}

// ---- the task

TitleTaskState GetTitleTaskState() { return {s_state.fIdle, s_state.bVoice, s_state.bAttract, s_state.iResult, s_state.iStep}; }

void TitleTaskInit()
{
    s_state = TitleStatics();
    s_music.OnStop();
    s_title.Init();
    GetConfigUiRoot()->Init();
    GetUnlockNotice().Reset();
    SetMenuStickLock(true);
    StopAllSound();
    CloseLoadingScreen();
    SetPlayModeFlag(2, true);
}

int TitleTaskKill(CTask*)
{
    s_title.Release();
    GetConfigUiRoot()->Release();
    GetUnlockNotice().Reset();
    SetMenuStickLock(false);
    if (s_state.bAttract != 0) {
        StopAllSound();
    }
    s_music.OnStop();
    ClearFade();
    SetPlayModeFlag(2, false);
    s_state.iStep = 0;  // no title task runs
    return 0;
}

int TitleTaskUpdate(CTask* pTask)
{
    if (pTask->GetStep() != kNoStep) {
        s_title.Update(GetElapsedFrames());
    }
    return 0;
}

int TitleTaskDraw(CTask*)
{
    s_title.Draw();
    return 0;
}

int TitleTask(CTask* pTask)
{
    const f32 fFadeFrames = static_cast<f32>(TITLE_FADE_SECONDS * GetFrameRate());
    s32 iStep = pTask->GetStep();
    switch (iStep) {
    case 0:
        TitleTaskInit();
        pTask->SetKillFunc(&TitleTaskKill);
        iStep = 5;
        break;
    case 5:
    case 6:
        HideNowLoading();
        FastLoadOn();
        // A title package that is not registered leaves the pack empty; the
        // widgets then build nothing.
        s_title.Load();
        GetConfigUiRoot()->Load();
        iStep = 7;
        break;
    case 7:
        HideNowLoading();
        if (!IsLoadFinished()) {
            break;
        }
        FastLoadOff();
        GetSysAutoSave().Snapshot(SYS_SAVE_KIND_FLAGS);
        AnnounceModeUnlocks();
        s_title.Bind();
        GetConfigUiRoot()->Bind();
        pTask->SetUpdateFunc(&TitleTaskUpdate);
        pTask->SetOverlayDrawFunc(&TitleTaskDraw);
        pTask->SetPreDrawFunc(&ReturnNull);
        pTask->SetDrawFunc(&ReturnNull);
        FadeInBlack(fFadeFrames, 1.0f);
        iStep = 8;
        break;
    case 8:
        GetSysAutoSave().SaveIfChanged();
        iStep = 9;
        break;
    case 9:
        if (GetSysAutoSave().IsIdle()) {
            iStep = 10;
        }
        break;
    case 10:
        GetSysAutoSave().Snapshot(SYS_SAVE_KIND_CONTENTS);
        if (CreateTask(pTask, &DlcCheckTask, nullptr, 0, 0, 0, 0) == nullptr) {
            break;  // every record taken: again next pass
        }
        iStep = 11;
        [[fallthrough]];
    case 11:
        if (TakeChildResult(pTask, nullptr)) {
            iStep = 12;
        }
        break;
    case 12:
        if (const char* pszText = NextContentNotice()) {
            MsgBoxSetText(pszText);
            MsgBoxOpen(kMsgBoxNotice);
            PlayNoticeVoice();
            iStep = 13;
        } else {
            GetSysAutoSave().SaveIfChanged();
            iStep = 14;
        }
        break;
    case 13:
        if (MsgBoxIsClosed()) {
            iStep = 12;
        }
        break;
    case 14:
        if (GetSysAutoSave().IsIdle()) {
            iStep = 15;
        }
        break;
    case 15:
        GetUnlockNotice().m_iState = 0;
        iStep = 16;
        break;
    case 16:
        if (GetUnlockNotice().IsIdle()) {
            iStep = 17;
        }
        break;
    case 17:
        s_state.fIdle = 0.0f;
        s_title.OpenLogo();
        s_state.bVoice = 0;
        iStep = 18;
        break;
    case 18:
        iStep = PressStartStep();
        break;
    case 19:
    case 20:
        iStep = 20;
        if (s_title.GetLogo().IsStateEnd()) {
            s_title.MoveLogoAside();
            s_title.OpenMenu();
            s_title.ResetMenuResult();
            iStep = 21;
        }
        break;
    case 21:
        if (s_title.GetMenuResult() == 0) {
            switch (s_title.GetMenuCursor()) {
            case TITLE_ENTRY_VS:
                s_state.iResult = SCENE_VS;
                SetGameMode(1);
                break;
            case TITLE_ENTRY_TOWER:
                s_state.iResult = SCENE_TOWER;
                SetGameMode(2);
                break;
            default:
                s_state.iResult = SCENE_STORY;
                SetGameMode(0);
                break;
            }
            s_state.bAttract = 0;
            iStep = 23;
        }
        break;
    case 23:
        FadeOutBlack(fFadeFrames, 1.0f);
        StopBgmByName(TITLE_MUSIC, static_cast<s32>(fFadeFrames));
        if (s_state.bAttract == 0) {
            ApplyContentCostumes();
            ValidateEquipment();
        }
        iStep = 24;
        break;
    case 24:
        if (IsFadeOutEnd()) {
            s_title.CloseLogo();
            iStep = 25;
        }
        break;
    case 25:
        if (s_title.GetLogo().IsStateEnd()) {
            iStep = s_state.iResult == SCENE_TOWER ? 27 : 26;
        }
        break;
    case 26:
        pTask->SetParentResult(s_state.iResult);
        pTask->Kill();
        return 0;
    case 27:
        if (GetFlag(TITLE_TOWER_INTRO)) {
            iStep = 26;
        } else {
            switch (PlayEventNamed(pTask, TITLE_TOWER_INTRO)) {
            case FLOW_CHILD_STARTED:
                iStep = 28;
                break;
            case FLOW_CHILD_RETRY:
                break;
            case FLOW_CHILD_MISSING:
                ReportChildMissing("title", "story scene");
                iStep = 26;
                break;
            default:
                iStep = 26;
                break;
            }
        }
        break;
    case 28:
        if (TakeChildResult(pTask, nullptr)) {
            iStep = 26;
        }
        break;
    default:
        break;
    }
    pTask->SetStep(iStep);
    s_state.iStep = iStep;
    if (iStep != kNoStep) {
        s_title.Calc();
    }
    return 0;
}
