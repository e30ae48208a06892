// The root task's and the boot scene's links (see boot_links.h).
#include "app/boot_links.h"

#include <cstring>

#include "actor/hitstop.h"
#include "effect/cbm3ctrl.h"
#include "ui/ccommonui.h"
#include "ui/common_windows.h"
#include "ui/mouse_rect.h"
#include "ui/msgbox.h"
#include "ui/saveloadwin.h"
#include "ui/tutorial.h"
#include "app/cmain.h"
#include "data/boot_groups.h"
#include "data/chara_resource.h"
#include "data/fname_registry.h"
#include "data/game_data.h"
#include "data/game_text.h"
#include "data/loader.h"
#include "data/sys_autosave.h"
#include "data/save_machine.h"
#include "data/scenario_tables.h"
#include "data/subtitle_table.h"
#include "front/save_check_task.h"
#include "graphics/ctexture.h"
#include "graphics/font.h"
#include "graphics/render_state.h"
#include "graphics/screen_fade.h"
#include "graphics/screen_stage_hooks.h"
#include "graphics/sprite_draw.h"
#include "movie/movie_task.h"
#include "sound/game_sound.h"
#include "sound/sound_engine.h"
#include "system/name_hash.h"
#include "sound/voice_data.h"
#include "system/ccatasset.h"
#include "system/cgamemem.h"
#include "system/shared_state.h"

namespace {

// One texture set serves the whole program: CreateCaptureTexture makes its render target,
// CaptureAndDrawScreen fills and draws it, and ReleaseCaptureTexture frees it.
CTexture s_captureTexture;

constexpr s32 kCaptureFormatIndex = 1;
constexpr s32 kCaptureAddressClamp = 2;
constexpr s32 kCaptureFilterPoint = 0;
constexpr s32 kCaptureBlend2D = 12;
constexpr s32 kZFuncAlways = 7;
constexpr s32 kZFuncLessEqual = 3;
constexpr const char* kBootFontPool = "mainfont";

}  // namespace

// The reference itself can be taken at any time, but the set holds a usable target just between a
// successful CreateCaptureTexture and ReleaseCaptureTexture.
CTexture& GetCaptureTexture()
{
    return s_captureTexture;
}

// ---- root task

void CGameRootTaskLinks::ClearHitStop()
{
    // Slow motion is reset along with the hit stop, so a caller of this one link gets both effects
    // cleared.
    ResetSlowMotion();
    ::ClearHitStop();
}
// The boot groups are handled in three separate links: BootGroupInit here, BootGroupPrepare in
// InitGameState and BootGroupRelease in ReleaseGameState.
void CGameRootTaskLinks::InitResidentPackSet() { BootGroupInit(); }
// The leading :: is needed wherever a link has the name of the free function it calls: inside the
// class the method hides that function, so the plain name would find the method itself and, with
// matching arguments, recurse without end.
void CGameRootTaskLinks::InitCharaResourceKeys() { ::InitCharaResourceKeys(); }
void CGameRootTaskLinks::InitLoadQueue() { ::InitLoadQueue(); }
// Hands out the address of the task procedure without running it; starting the task is left to the
// caller.
TaskFunc CGameRootTaskLinks::GetLoaderTaskProc() { return &LoaderTaskProc; }

void CGameRootTaskLinks::InitGameState()
{
    InitSystemData();
    BootGroupPrepare();
}

void CGameRootTaskLinks::InitFnameRegistry() { ::InitFnameRegistry(); }
void CGameRootTaskLinks::InitGameTexts() { ::InitGameTexts(); }
void CGameRootTaskLinks::InitBootPackSet() { GetBootPackSet().Init(); }
void CGameRootTaskLinks::InitSoundManager() { SoundSysSetup(); }

void CGameRootTaskLinks::InitFadeSystem()
{
    ::InitFadeSystem();
    // The filter is cleared here and again in ReleaseFadeSystem, so one set during a run does not
    // carry over into the next.
    ClearScreenFilter();
}

void CGameRootTaskLinks::SetupCharaResources() { ::SetupCharaResources(); }

bool CGameRootTaskLinks::CreateCaptureTexture()
{
    // Releasing first lets this be called again without keeping the earlier target; Init then
    // prepares the emptied set for the new one.
    s_captureTexture.Release();
    s_captureTexture.Init();
    // The target takes the screen size of this moment, so a later size change is not followed
    // until this runs again. Any result other than 1 counts as failure and leaves before the
    // address modes and filters are set.
    if (s_captureTexture.CreateRenderTarget(GetScreenWidth(), GetScreenHeight(), "CrossFadeTex", 0,
                                            kCaptureFormatIndex, 1) != 1) {
        return false;
    }
    s_captureTexture.SetAddressU(0, kCaptureAddressClamp);
    s_captureTexture.SetAddressV(0, kCaptureAddressClamp);
    s_captureTexture.SetMinFilter(0, kCaptureFilterPoint);
    s_captureTexture.SetMagFilter(0, kCaptureFilterPoint);
    // A successful create is not enough on its own: the caller gets true just when entry 0, the
    // one configured above and captured into later, exists.
    return s_captureTexture.GetEntry(0) != nullptr;
}

void CGameRootTaskLinks::ReleaseCaptureTexture() { s_captureTexture.Release(); }
void CGameRootTaskLinks::ReleaseScenarioTables() { ::ReleaseScenarioTables(); }
void CGameRootTaskLinks::ClearSaveState() { ::ClearSaveState(); }
void CGameRootTaskLinks::ReleaseCharaResources() { GetCharaResourceMgr()->Release(); }
void CGameRootTaskLinks::ReleaseGameTexts() { ::ReleaseGameTexts(); }

void CGameRootTaskLinks::ReleaseBootPackSet()
{
    GetBootPackSet().Release();
    // The font pool is freed by its name through the game memory, as a step of its own after the
    // pack set is released.
    GetGameMem()->FreePool(kBootFontPool);
}

void CGameRootTaskLinks::ReleaseFadeSystem()
{
    ::ReleaseFadeSystem();
    ClearScreenFilter();
}

void CGameRootTaskLinks::ReleaseSoundManager() { SoundSysShutdown(); }
void CGameRootTaskLinks::TermFnameRegistry() { ::TermFnameRegistry(); }
void CGameRootTaskLinks::ReleaseGameState() { BootGroupRelease(); }

// The common user interface steps the three save flows in its Calc.
void CGameRootTaskLinks::UpdateCommonUi(f32 fStep) { GetCommonUi().Update(fStep); }
void CGameRootTaskLinks::PostUpdateCommonUi() { GetCommonUi().Calc(); }
void CGameRootTaskLinks::UpdateMouseRects() { GetMouseRectTable().Sample(); }
void CGameRootTaskLinks::UpdateSystemMessageBox() { MsgBoxUpdate(); }
void CGameRootTaskLinks::InitEffectBank() { GetBm3Ctrl()->Init(); }
// The resident "common" bank is marked and released with the instances,
// then the bank's memory, then the runtime.
void CGameRootTaskLinks::ReleaseEffectBank()
{
    CBm3Ctrl* pBank = GetBm3Ctrl();
    const u32 uCommon = CalcNameHash("common");
    pBank->MarkUnload(uCommon, uCommon);
    pBank->ReleaseAll();
    pBank->FreeBank();
    // Term pairs with the Init in InitEffectBank, so it follows the calls that still work on the
    // bank.
    pBank->Term();
}
void CGameRootTaskLinks::InitCommonUi() { GetCommonUi().Init(); }
void CGameRootTaskLinks::ReleaseCommonUi()
{
    // The tutorials go before the common user interface, and the mouse rectangles are reset last.
    ReleaseTutorials();
    GetCommonUi().Release();
    GetMouseRectTable().Reset();
}
void CGameRootTaskLinks::DrawSaveWindow() { GetSaveLoadWin().Draw(); }
void CGameRootTaskLinks::DrawSystemMessageBox() { MsgBoxDraw(); }
void CGameRootTaskLinks::DrawNoticeWindow() { GetCommonWinC().DrawScreen(); }
bool CGameRootTaskLinks::IsNoticeWindowOpen() { return GetCommonWinC().IsOpen(); }
void CGameRootTaskLinks::RunNoticeWindow(f32 fStep)
{
    // Both steps of the notice window run in one call, Calc ahead of Update, and the common user
    // interface is not stepped here.
    GetCommonWinC().Calc();
    GetCommonWinC().Update(fStep);
}
s32 CGameRootTaskLinks::GetNoticeWindowAnswer() { return GetCommonWinC().GetAnswer(); }

// The task is left unnamed because Load takes no argument, unlike the menu rectangles below, which
// pass theirs on.
bool CGameBootTaskLinks::RequestCommonUiLoad(CTask*) { return GetCommonUi().Load(); }
void CGameBootTaskLinks::BindCommonUi() { GetCommonUi().Build(); }
bool CGameBootTaskLinks::RequestMenuRectLoad(CTask* pTask) { return GetMouseRectTable().Load(pTask); }
void CGameBootTaskLinks::BindMenuRects() { GetMouseRectTable().Bind(); }

void CGameRootTaskLinks::AdvancePlayTime() { AddPlayTime(); }
void CGameRootTaskLinks::UpdateFade(f32 fStep) { ::UpdateFade(fStep); }
void CGameRootTaskLinks::StepSoundSystem() { SoundUpdate(); }
// The switch has no state of its own: it is on exactly while IsAdvSceneIdle returns true.
bool CGameRootTaskLinks::IsCrossFadeSwitchOn() { return IsAdvSceneIdle(); }
void CGameRootTaskLinks::DrawCrossFade() { ::DrawCrossFade(); }

void CGameRootTaskLinks::CaptureAndDrawScreen()
{
    // A failed capture returns before any render state is touched, so nothing is drawn and there
    // is nothing to put back.
    if (s_captureTexture.CaptureScreen(0) != 1) {
        return;
    }
    SetRenderMode(RENDER_MODE_ALPHA);
    // With the depth test set to always and depth writes off, the quad is drawn whatever depth is
    // already stored and leaves the depth buffer as it was.
    SetZFunc(kZFuncAlways);
    SetZWrite(0);
    Set2DRenderState(kCaptureBlend2D);
    SetTextureOfSet(s_captureTexture.GetEntries(), s_captureTexture.GetCount(), 0, 0);
    const SpriteQuad quad = {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    DrawSprite(&quad, 0.0f);
    // Depth state goes to fixed values, less-equal with writes on, and not to whatever was set on
    // entry. The render mode, 2D state and texture chosen above stay in force, so later drawing
    // must set its own.
    SetZFunc(kZFuncLessEqual);
    SetZWrite(1);
}

void CGameRootTaskLinks::DrawFade() { ::DrawFade(); }
void CGameRootTaskLinks::StepLoadingScreen() { ::StepLoadingScreen(); }

// ---- boot scene

bool CGameBootTaskLinks::LoadStartupShaderPack() { return ::LoadStartupShaderPack(); }

void CGameBootTaskLinks::LoadFontPages(const void* pData, size_t uSize, s32 iFont)
{
    ::LoadFontPages(pData, uSize, iFont);
}

void CGameBootTaskLinks::LoadTextIcons(const void* pData, size_t uSize) { ::LoadTextIcons(pData, uSize); }

void CGameBootTaskLinks::BuildFontGlyphs(const void* pChars, size_t uLength, const void* pWidths, size_t uWidthSize,
                                         s32 iFont, s32 iBlendType)
{
    ::BuildFontGlyphs(pChars, uLength, pWidths, uWidthSize, iFont, iBlendType);
}

TaskFunc CGameBootTaskLinks::GetSystemSaveCheckTask() { return &SaveCheckTask; }

bool CGameBootTaskLinks::RequestSoundGlobalsLoad(CTask* pTask)
{
    return RequestSoundSettings(pTask);
}

void CGameBootTaskLinks::CreateSoundEngine()
{
    // Sound comes up in two stages: the root task's InitSoundManager does the set-up, this starts
    // it, and ReleaseSoundManager shuts it down.
    SoundSysStart();
}

s32 CGameBootTaskLinks::RequestSoundBank(CTask* pTask, const char* pszName, const char* pszAlias)
{
    const s32 iSlot = ::RequestSoundBank(pTask, pszName, pszAlias);
    // The voice tables of the system voices load with their bank.
    if (std::strcmp(pszName, "SYS_VOICEen") == 0) {
        // The tables are requested for the same task whatever slot came back, since iSlot is
        // returned unchecked. The name must match exactly, including case, and must not be null.
        RequestVoiceTables(pTask);
    }
    return iSlot;
}

s32 CGameBootTaskLinks::CreateSoundBank(const char* pszName)
{
    return ::CreateSoundBank(pszName);
}

void CGameBootTaskLinks::SelectSysVoiceBank()
{
    // Second half of the work begun in RequestSoundBank: the voice tables are built first, then
    // the voice bank is bound.
    BuildVoiceTables();
    SoundSysBindVoiceBank();
}

void CGameBootTaskLinks::InitMoviePlayback()
{
    InitMovieSystem();
}

void CGameBootTaskLinks::ClearVoiceSubtitles()
{
    ClearSubtitles();
}
