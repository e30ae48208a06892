// The title scene (see title_task.h).
#include "front/title_task.h"

#include "adv/adv_scene.h"
#include "data/chara_status.h"
#include "data/dlc_contents.h"
#include "data/flag_store.h"
#include "data/flow_common.h"
#include "data/fname_registry.h"
#include "data/game_state.h"
#include "data/loader.h"
#include "data/scenario_events.h"
#include "ui/save_flows.h"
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

CTitleScreen s_title;
CGameSoundCallback s_music;

// The title's state outside the task record: TitleTaskInit resets it, TitleTask and PressStartStep
// work on it, and TitleTaskKill and GetTitleTaskState read it. fIdle counts frames, not seconds.
struct TitleStatics {
    f32 fIdle = 0.0f;
    u8 bVoice = 0;
    u8 bAttract = 0;
    s32 iResult = 0;
    s32 iStep = TITLE_STEP_START;
};
TitleStatics s_state;

int ReturnNull(CTask*) { return 0; }

// fIdle adds up elapsed frames, so limits given in seconds go through here first: at 60 frames a
// second, 4 s become 240.
f32 Seconds(f32 fSeconds) { return fSeconds * static_cast<f32>(GetFrameRate()); }

// The menu stick switch is the input's stick-as-cursor-keys switch: on
// while a menu is up, off when it goes (as every menu host does).
void SetMenuStickLock(bool bOn) { SetStickAsCursorKeys(bOn); }

// TITLE_STEP_PRESS_START: voice, music, the press and the attract timer. The next step.
s32 PressStartStep()
{
    // Voice and music are checked before the fade-in test below, so they can start while the
    // screen is still fading in. bVoice keeps the line to one playing until TITLE_STEP_OPEN_LOGO
    // clears it.
    if (s_state.bVoice == 0 && s_state.fIdle >= Seconds(TITLE_VOICE_SECONDS)) {
        PlayTitleVoice(0);
        s_state.bVoice = 1;
    }
    if (!IsBgmSet() && s_state.fIdle >= Seconds(TITLE_MUSIC_SECONDS)) {
        PlayBgm(TITLE_MUSIC, &s_music, 0);
    }
    s_state.fIdle += GetElapsedFrames();
    if (!IsFadeInEnd()) {
        return TITLE_STEP_PRESS_START;
    }
    // 0 means the logo has taken a press; it holds -1 until then. The logo keeps the answer, so a
    // press it took during the fade-in is acted on here once the fade is over. Such an early press
    // may come before the 4 s mark, hence the music start inside.
    if (s_title.GetPressResult() == 0) {
        s_title.AcceptPress();
        if (!IsBgmSet()) {
            PlayBgm(TITLE_MUSIC, &s_music, 0);
        }
        return TITLE_STEP_PRESSED;
    }
    if (!GetFlag("OpeningMovie")) {
        return TITLE_STEP_PRESS_START;
    }
    // At 60 frames a second this is passed once fIdle is above 3840. bAttract then makes the
    // fade-out step skip the costume and equipment work and makes the kill callback stop all
    // sound.
    if (s_state.fIdle > Seconds(TITLE_ATTRACT_SECONDS)) {
        s_state.bAttract = 1;
        s_state.iResult = SCENE_OPENING_MOVIE;
        return TITLE_STEP_FADE_OUT;
    }
    // Input counts only after the first seconds, so the press that opened
    // the screen does not hold the attract timer back.
    if (s_state.fIdle >= Seconds(TITLE_MUSIC_SECONDS) && (GetPadHold() != 0 || GetLeftButtonState() != 0)) {
        s_state.fIdle = 0.0f;
    }
    return TITLE_STEP_PRESS_START;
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

// Only queues the package into the title's own pool. Nothing may be bound until IsLoadFinished
// says so, which TITLE_STEP_BIND waits for.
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
    // A null pack is passed on as it is: BuildTable turns it down and the widgets' Build methods
    // stop there.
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

// Goes in the reverse order of the set-up: the widgets built from the pack first, then the pack,
// and last the pool it was loaded into.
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
    // A fresh value for the whole struct, so a second visit to the title does not start with the
    // attract flag or the result of the one before.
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

// Undoes TitleTaskInit: the stick switch and play mode flag 2 set there are put back here, so a
// new setting of that kind needs its counterpart in this callback.
int TitleTaskKill(CTask*)
{
    s_title.Release();
    GetConfigUiRoot()->Release();
    GetUnlockNotice().Reset();
    SetMenuStickLock(false);
    // After a menu choice the music has only been asked to stop over the length of the fade; the
    // attract path cuts off all sound.
    if (s_state.bAttract != 0) {
        StopAllSound();
    }
    s_music.OnStop();
    ClearFade();
    SetPlayModeFlag(2, false);
    s_state.iStep = TITLE_STEP_START;  // no title task runs
    return 0;
}

int TitleTaskUpdate(CTask* pTask)
{
    // The counterpart of the test at the end of TitleTask: in this step the widgets are neither
    // advanced nor calculated, so the screen stands still behind the notices.
    if (pTask->GetStep() != TITLE_STEP_UNLOCK_NOTICES) {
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
    // The cases change this local copy, which is written back after the switch, so a new step
    // normally runs on the next pass. TITLE_STEP_END returns early, and the content check falls
    // through into its waiting step.
    s32 iStep = pTask->GetStep();
    switch (iStep) {
    case TITLE_STEP_START:
        TitleTaskInit();
        pTask->SetKillFunc(&TitleTaskKill);
        iStep = TITLE_STEP_START_LOAD;
        break;
    case TITLE_STEP_START_LOAD:
    case TITLE_STEP_LOAD:
        HideNowLoading();
        FastLoadOn();
        // A title package that is not registered leaves the pack empty; the
        // widgets then build nothing.
        s_title.Load();
        GetConfigUiRoot()->Load();
        iStep = TITLE_STEP_BIND;
        break;
    case TITLE_STEP_BIND:
        HideNowLoading();
        // Covers both loads queued in the step before, the title package and the configuration
        // root. Until they are in, the step stays as it is and fast loading stays on.
        if (!IsLoadFinished()) {
            break;
        }
        FastLoadOff();
        // Taken before AnnounceModeUnlocks, so that SaveIfChanged in the next step compares with
        // the flags as they were before it. The other way round, a new unlock would already be in
        // the snapshot.
        GetSysAutoSave().Snapshot(SYS_SAVE_KIND_FLAGS);
        AnnounceModeUnlocks();
        s_title.Bind();
        GetConfigUiRoot()->Bind();
        // The update and draw callbacks are set only after Bind, so they do not run on widgets
        // that are not built yet.
        pTask->SetUpdateFunc(&TitleTaskUpdate);
        pTask->SetOverlayDrawFunc(&TitleTaskDraw);
        pTask->SetPreDrawFunc(&ReturnNull);
        pTask->SetDrawFunc(&ReturnNull);
        FadeInBlack(fFadeFrames, 1.0f);
        iStep = TITLE_STEP_SAVE_UNLOCKS;
        break;
    case TITLE_STEP_SAVE_UNLOCKS:
        GetSysAutoSave().SaveIfChanged();
        iStep = TITLE_STEP_SAVING_UNLOCKS;
        break;
    case TITLE_STEP_SAVING_UNLOCKS:
        if (GetSysAutoSave().IsIdle()) {
            iStep = TITLE_STEP_START_CONTENT_CHECK;
        }
        break;
    case TITLE_STEP_START_CONTENT_CHECK:
        // Has to come before the check child runs, for the SaveIfChanged that follows the last
        // notice. When no task could be created, the snapshot is simply taken again on the next
        // pass.
        GetSysAutoSave().Snapshot(SYS_SAVE_KIND_CONTENTS);
        if (CreateTask(pTask, &DlcCheckTask, nullptr, 0, 0, 0, 0) == nullptr) {
            break;  // every record taken: again next pass
        }
        iStep = TITLE_STEP_CONTENT_CHECK;
        [[fallthrough]];
    case TITLE_STEP_CONTENT_CHECK:
        if (TakeChildResult(pTask, nullptr)) {
            iStep = TITLE_STEP_NEXT_NOTICE;
        }
        break;
    case TITLE_STEP_NEXT_NOTICE:
        // This step and TITLE_STEP_NOTICE take turns, one box per text, until no text is left.
        // With two new contents the steps run 12, 13, 12, 13, 12, 14.
        if (const char* pszText = NextContentNotice()) {
            MsgBoxSetText(pszText);
            MsgBoxOpen(kMsgBoxNotice);
            PlayNoticeVoice();
            iStep = TITLE_STEP_NOTICE;
        } else {
            GetSysAutoSave().SaveIfChanged();
            iStep = TITLE_STEP_SAVING_CONTENTS;
        }
        break;
    case TITLE_STEP_NOTICE:
        if (MsgBoxIsClosed()) {
            iStep = TITLE_STEP_NEXT_NOTICE;
        }
        break;
    case TITLE_STEP_SAVING_CONTENTS:
        if (GetSysAutoSave().IsIdle()) {
            iStep = TITLE_STEP_START_UNLOCK_NOTICES;
        }
        break;
    case TITLE_STEP_START_UNLOCK_NOTICES:
        GetUnlockNotice().m_iState = 0;
        iStep = TITLE_STEP_UNLOCK_NOTICES;
        break;
    case TITLE_STEP_UNLOCK_NOTICES:
        if (GetUnlockNotice().IsIdle()) {
            iStep = TITLE_STEP_OPEN_LOGO;
        }
        break;
    case TITLE_STEP_OPEN_LOGO:
        s_state.fIdle = 0.0f;
        s_title.OpenLogo();
        s_state.bVoice = 0;
        iStep = TITLE_STEP_PRESS_START;
        break;
    case TITLE_STEP_PRESS_START:
        iStep = PressStartStep();
        break;
    case TITLE_STEP_PRESSED:
    case TITLE_STEP_LOGO_ACCEPT:
        iStep = TITLE_STEP_LOGO_ACCEPT;
        // AcceptPress started a logo state with no follower, so its end shows that the accept
        // animation has played out. Only then does the logo move aside for the menu.
        if (s_title.GetLogo().IsStateEnd()) {
            s_title.MoveLogoAside();
            s_title.OpenMenu();
            s_title.ResetMenuResult();
            iStep = TITLE_STEP_MENU;
        }
        break;
    case TITLE_STEP_MENU:
        if (s_title.GetMenuResult() == 0) {
            // The configuration and contents entries lead back to the list without giving a
            // result, and quitting gives none either. So the default case stands for the story
            // entry.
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
            iStep = TITLE_STEP_FADE_OUT;
        }
        break;
    case TITLE_STEP_FADE_OUT:
        FadeOutBlack(fFadeFrames, 1.0f);
        StopBgmByName(TITLE_MUSIC, static_cast<s32>(fFadeFrames));
        // Idling into the opening movie starts no game, so costumes and equipment are left alone
        // then.
        if (s_state.bAttract == 0) {
            ApplyContentCostumes();
            ValidateEquipment();
        }
        iStep = TITLE_STEP_CLOSE_LOGO;
        break;
    case TITLE_STEP_CLOSE_LOGO:
        // The logo is closed behind a black screen, and the next step waits for the end of its
        // closing animation before going on.
        if (IsFadeOutEnd()) {
            s_title.CloseLogo();
            iStep = TITLE_STEP_LOGO_CLOSING;
        }
        break;
    case TITLE_STEP_LOGO_CLOSING:
        if (s_title.GetLogo().IsStateEnd()) {
            iStep = s_state.iResult == SCENE_TOWER ? TITLE_STEP_TOWER_INTRO : TITLE_STEP_END;
        }
        break;
    // Returns before the common tail, so neither SetStep nor Calc runs after the kill. The result
    // is posted first because the parent takes it as the next scene.
    case TITLE_STEP_END:
        pTask->SetParentResult(s_state.iResult);
        pTask->Kill();
        return 0;
    case TITLE_STEP_TOWER_INTRO:
        if (GetFlag(TITLE_TOWER_INTRO)) {
            iStep = TITLE_STEP_END;
        } else {
            // A retry keeps the step, so the same call is made again on the next pass. A missing
            // story scene is reported and passed over, so that it cannot keep the player out of
            // the tower.
            switch (PlayFlowEvent(pTask, FindEvent(TITLE_TOWER_INTRO), &AdvSceneTask)) {
            case FLOW_CHILD_STARTED:
                iStep = TITLE_STEP_TOWER_INTRO_PLAYING;
                break;
            case FLOW_CHILD_RETRY:
                break;
            case FLOW_CHILD_MISSING:
                ReportChildMissing("title", "story scene");
                iStep = TITLE_STEP_END;
                break;
            default:
                iStep = TITLE_STEP_END;
                break;
            }
        }
        break;
    case TITLE_STEP_TOWER_INTRO_PLAYING:
        if (TakeChildResult(pTask, nullptr)) {
            iStep = TITLE_STEP_END;
        }
        break;
    default:
        break;
    }
    pTask->SetStep(iStep);
    s_state.iStep = iStep;
    // Tests the new step, so the pass that enters the unlock notices already leaves the widgets
    // alone, and the pass that leaves them calculates again.
    if (iStep != TITLE_STEP_UNLOCK_NOTICES) {
        s_title.Calc();
    }
    return 0;
}
