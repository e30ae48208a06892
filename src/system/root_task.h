// The root of the task tree. Its first frame sets up the game-wide services
// and creates the four system tasks:
//
//   scene switcher     update SceneSwitcherProc, priority 32
//   now-loading task   the loader's task, priority 32 (SetLoaderTask)
//   system task        update / post-update / draw / overlay draw, priority
//                      INT_MAX: last in every pass
//   system window      post-update SystemWindowTaskProc, priority 0: first
//
// then requests the boot scene. When the exit flag is set the root kills
// itself: its kill callback releases the game-wide services and the kill
// takes the whole tree.
//
// The services belong to higher layers and are reached through CRootTaskLinks,
// registered by the composition root; each default does nothing (the
// operations the game leaves empty keep it). The capture draw mode and the capture-ready flag are kept
// here; the capture texture itself is the links' (CreateCaptureTexture).
//
// Threads: the root, the switcher and the system task's update run in the
// update slot on "MainThread"; the post-updates under the shared draw mutex;
// the draws on "DispThread".
#pragma once

#include "system/ctask.h"
#include "base/types.h"

constexpr s32 SYSTEM_TASK_PRIORITY = 0x7FFFFFFF;
constexpr s32 SYSTEM_WINDOW_TASK_PRIORITY = 0;
constexpr f32 SYSTEM_FRAME_STEP = 0.5f;
constexpr s32 CAPTURE_DRAW_NONE = 0;
constexpr s32 CAPTURE_DRAW_SYSTEM = 1;   // in the system task's draw pass
constexpr s32 CAPTURE_DRAW_OVERLAY = 2;  // in its overlay pass

class CRootTaskLinks {
public:
    virtual ~CRootTaskLinks() = default;

    // StartRootTask, before the root exists.
    virtual void ClearHitStop() {}
    virtual void InitResidentPackSet() {}
    virtual void InitCharaResourceKeys() {}
    virtual void InitLoadQueue() {}
    // The loader's task procedure (null: no now-loading task).
    virtual TaskFunc GetLoaderTaskProc() { return nullptr; }

    // ResetSystemResources, in this order.
    virtual void InitGameState() {}
    virtual void InitEffectBank() {}
    virtual void InitFnameRegistry() {}
    virtual void InitGameTexts() {}
    virtual void InitCommonUi() {}
    virtual void InitBootPackSet() {}
    virtual void InitSoundManager() {}
    virtual void InitFadeSystem() {}   // with the screen filter cleared
    virtual void SetupCharaResources() {}
    virtual void InitFlagStore() {}
    // "CrossFadeTex" at the back-buffer size; true when it exists.
    virtual bool CreateCaptureTexture() { return false; }

    // ReleaseRootTask, in this order.
    virtual void ReleaseCaptureTexture() {}
    virtual void ReleaseScenarioTables() {}
    virtual void ClearSaveState() {}
    virtual void ReleaseCharaResources() {}
    virtual void ReleaseEffectBank() {}
    virtual void ReleaseGameTexts() {}
    virtual void ReleaseCommonUi() {}
    virtual void ReleaseBootPackSet() {}
    virtual void ReleaseFadeSystem() {}  // with the screen filter cleared
    virtual void ReleaseSoundManager() {}
    virtual void TermFnameRegistry() {}
    virtual void ReleaseGameState() {}

    // The system task.
    virtual void UpdateCommonUi(f32 /*fStep*/) {}
    virtual void AdvancePlayTime() {}
    virtual void UpdateMouseRects() {}
    virtual void PostUpdateCommonUi() {}
    virtual void UpdateFade(f32 /*fStep*/) {}
    virtual void UpdateSystemMessageBox() {}
    virtual void StepSoundSystem() {}
    virtual void PostUpdateMouseRects() {}
    // The cross-fade is drawn here only while no story scene draws it itself.
    virtual bool IsCrossFadeSwitchOn() { return false; }
    virtual void DrawCrossFade() {}
    // Captures the off-screen picture into the capture texture and draws it
    // as one full-screen sprite.
    virtual void CaptureAndDrawScreen() {}
    virtual void DrawFade() {}
    virtual void StepLoadingScreen() {}
    virtual void DrawSaveWindow() {}
    virtual void DrawSystemMessageBox() {}
    virtual void DrawNoticeWindow() {}

    // The notice window for SystemWindowTaskProc.
    virtual bool IsNoticeWindowOpen() { return false; }
    virtual void RunNoticeWindow(f32 /*fStep*/) {}
    // 1 yes; anything else no answer or no.
    virtual s32 GetNoticeWindowAnswer() { return 0; }
};

// Null restores the default. The object must outlive its registration.
void SetRootTaskLinks(CRootTaskLinks* pLinks);
CRootTaskLinks& RootLinks();

// Creates the root task (after the runtime services have started).
void StartRootTask();
int RootTaskProc(CTask* pRoot);
void CreateSystemTasks(CTask* pRoot);
void ResetSystemResources();
int ReleaseRootTask(CTask* pRoot);

int SystemTaskUpdate(CTask* pTask);
int SystemTaskPostUpdate(CTask* pTask);
int SystemTaskDraw(CTask* pTask);
int SystemTaskOverlayDraw(CTask* pTask);
int SystemWindowTaskProc(CTask* pTask);

// Stores the mode when it is within 0..2; others are ignored.
void SetCaptureDrawMode(s32 iMode);
s32 GetCaptureDrawMode();
bool IsCaptureReady();
// Only when the capture texture exists.
void DrawScreenCapture();
