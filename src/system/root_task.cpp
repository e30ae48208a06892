// The root task and the system tasks (see root_task.h).
#include "system/root_task.h"

#include <atomic>

#include "base/link.h"

#include "system/app_state.h"
#include "system/cgamemem.h"
#include "system/cvsync.h"
#include "system/pad_input.h"
#include "system/random_gen.h"
#include "system/scene_switcher.h"

namespace {

CLink<CRootTaskLinks> s_links("RootTask");

// Set from update code, read by the draw pass.
std::atomic<s32> s_iCaptureDrawMode{CAPTURE_DRAW_NONE};
std::atomic<bool> s_bCaptureReady{false};

// Fills the update slot of the window task, whose work is done in the post-update slot.
int DoNothing(CTask*)
{
    return 0;
}

}  // namespace

void SetRootTaskLinks(CRootTaskLinks* pLinks)
{
    s_links.Set(pLinks);
}

CRootTaskLinks& RootLinks()
{
    return s_links.Get();
}

void StartRootTask()
{
    // All of this runs before the root task exists. The system resources and the first scene
    // request wait for the task's own first run.
    CRootTaskLinks& rLinks = RootLinks();
    rLinks.ClearHitStop();
    SeedRand();
    rLinks.InitResidentPackSet();
    rLinks.InitCharaResourceKeys();
    rLinks.InitLoadQueue();
    ClearPadState();
    CreateRootTask(&RootTaskProc);
}

int RootTaskProc(CTask* pRoot)
{
    // Step 0 is the first run only; moving to step 1 keeps the system tasks and the boot scene
    // from being set up again.
    if (pRoot->GetStep() == 0) {
        CreateSystemTasks(pRoot);
        RequestScene(SCENE_BOOT);
        pRoot->SetStep(1);
    }
    // Also tested on the first run. The clean-up itself is in ReleaseRootTask, registered as the
    // kill function by CreateSystemTasks.
    if (IsExitRequested()) {
        pRoot->Kill();
    }
    return 0;
}

void CreateSystemTasks(CTask* pRoot)
{
    // Resources come first, so that they are set up before any task that uses them is created.
    ResetSystemResources();
    pRoot->SetKillFunc(&ReleaseRootTask);

    // Each creation is tested on its own: a task that could not be created is left out and the
    // others are still made.
    if (CTask* pSwitcher = CreateTask(pRoot, nullptr, &SceneSwitcherProc, 0, 0, 0, 0)) {
        pSwitcher->SetPriority(TASK_DEFAULT_PRIORITY);
    }
    // The loader is optional: without a procedure no task is made and SetLoaderTask is not called.
    if (const TaskFunc pfnLoader = RootLinks().GetLoaderTaskProc()) {
        if (CTask* pLoader = CreateTask(pRoot, nullptr, pfnLoader, 0, 0, 0, 0)) {
            pLoader->SetPriority(TASK_DEFAULT_PRIORITY);
            SetLoaderTask(pLoader);
        }
    }
    // The post-update function is passed before the update function, so swapping the two would
    // compile but reverse their roles.
    if (CTask* pSystem = CreateTask(pRoot, &SystemTaskPostUpdate, &SystemTaskUpdate, 0, 0, 0, 0)) {
        pSystem->SetDrawFunc(&SystemTaskDraw)->SetOverlayDrawFunc(&SystemTaskOverlayDraw);
        pSystem->SetPriority(SYSTEM_TASK_PRIORITY);
    }
    if (CTask* pWindow = CreateTask(pRoot, &SystemWindowTaskProc, &DoNothing, 0, 0, 0, 0)) {
        pWindow->SetPriority(SYSTEM_WINDOW_TASK_PRIORITY);
    }
}

void ResetSystemResources()
{
    CRootTaskLinks& rLinks = RootLinks();
    GetGameMem()->Init();
    rLinks.InitGameState();
    rLinks.InitEffectBank();
    rLinks.InitFnameRegistry();
    rLinks.InitGameTexts();
    rLinks.InitCommonUi();
    rLinks.InitBootPackSet();
    rLinks.InitSoundManager();
    rLinks.InitFadeSystem();
    rLinks.SetupCharaResources();
    rLinks.InitFlagStore();
    // If the texture cannot be created the flag stays false and DrawScreenCapture does nothing,
    // whatever the draw mode.
    s_bCaptureReady = rLinks.CreateCaptureTexture();
    s_iCaptureDrawMode = CAPTURE_DRAW_NONE;
    SetFrameRateMode(0);
}

int ReleaseRootTask(CTask* pRoot)
{
    CRootTaskLinks& rLinks = RootLinks();
    {
        // A draw pass in flight may be drawing the capture: it ends first,
        // and later ones see it gone.
        CSharedDrawLock lock;
        s_bCaptureReady = false;
        rLinks.ReleaseCaptureTexture();
    }
    // The draw lock covers only the capture; everything from here on is released after it has been
    // given up.
    rLinks.ReleaseScenarioTables();
    rLinks.ClearSaveState();
    rLinks.ReleaseCharaResources();
    rLinks.ReleaseEffectBank();
    rLinks.ReleaseGameTexts();
    rLinks.ReleaseCommonUi();
    rLinks.ReleaseBootPackSet();
    rLinks.ReleaseFadeSystem();
    rLinks.ReleaseSoundManager();
    rLinks.TermFnameRegistry();
    rLinks.ReleaseGameState();
    SetLoaderTask(nullptr);  // the kill takes it with the rest of the tree
    pRoot->ClearResult();
    return 0;
}

int SystemTaskUpdate(CTask*)
{
    CRootTaskLinks& rLinks = RootLinks();
    // The common UI advances by a fixed step per update, unlike the fade in SystemTaskPostUpdate,
    // which follows the elapsed frames.
    rLinks.UpdateCommonUi(SYSTEM_FRAME_STEP);
    rLinks.AdvancePlayTime();
    rLinks.UpdateMouseRects();
    return 0;
}

int SystemTaskPostUpdate(CTask*)
{
    CRootTaskLinks& rLinks = RootLinks();
    rLinks.PostUpdateCommonUi();
    TakePadSnapshot();
    rLinks.UpdateFade(GetElapsedFrames());
    rLinks.UpdateSystemMessageBox();
    rLinks.StepSoundSystem();
    rLinks.PostUpdateMouseRects();
    return 0;
}

int SystemTaskDraw(CTask*)
{
    CRootTaskLinks& rLinks = RootLinks();
    if (rLinks.IsCrossFadeSwitchOn()) {
        rLinks.DrawCrossFade();
    }
    // The mode picks the pass that draws the capture: here after the cross-fade, or in the overlay
    // pass ahead of the fade and the windows.
    if (s_iCaptureDrawMode == CAPTURE_DRAW_SYSTEM) {
        DrawScreenCapture();
    }
    return 0;
}

int SystemTaskOverlayDraw(CTask*)
{
    CRootTaskLinks& rLinks = RootLinks();
    // Comes first so that the fade, the loading screen and the windows are drawn after the
    // capture.
    if (s_iCaptureDrawMode == CAPTURE_DRAW_OVERLAY) {
        DrawScreenCapture();
    }
    rLinks.DrawFade();
    rLinks.StepLoadingScreen();
    rLinks.DrawSaveWindow();
    rLinks.DrawSystemMessageBox();
    rLinks.DrawNoticeWindow();
    return 0;
}

int SystemWindowTaskProc(CTask*)
{
    CRootTaskLinks& rLinks = RootLinks();
    // The previous run switched the input off for everyone else; it is switched on again so that
    // the window itself can read it.
    if (rLinks.IsNoticeWindowOpen()) {
        SetInputOff(false);
    }
    rLinks.RunNoticeWindow(SYSTEM_FRAME_STEP);
    // Asked again because the window may have closed during its step. In that case the input
    // simply stays on.
    if (rLinks.IsNoticeWindowOpen()) {
        // Nobody after this task sees the input while the window is shown.
        SetInputOff(true);
        ClearPadState();
    } else if (rLinks.GetNoticeWindowAnswer() == 1) {
        // The answer is looked at on every run that ends with the window closed, not just on the
        // one that closes it.
        SetQuitRequest();
    }
    return 0;
}

void SetCaptureDrawMode(s32 iMode)
{
    // The new mode is checked: a stored mode that is in range must not let
    // an out-of-range one through.
    if (iMode >= CAPTURE_DRAW_NONE && iMode <= CAPTURE_DRAW_OVERLAY) {
        s_iCaptureDrawMode = iMode;
    }
}

s32 GetCaptureDrawMode()
{
    return s_iCaptureDrawMode;
}

bool IsCaptureReady()
{
    return s_bCaptureReady;
}

void DrawScreenCapture()
{
    // False before the resources are set up, after a failed creation and once ReleaseRootTask has
    // begun to drop the texture.
    if (s_bCaptureReady) {
        RootLinks().CaptureAndDrawScreen();
    }
}
