// What the program's start-up, frame loop, window and device code need of
// subsystems built above the runtime core: the save machine and settings,
// the renderer, the scenes and their windows, and the users of device
// objects (effects, face portraits). Each group is a small interface whose
// defaults do nothing (and answer "nothing there"); the owners register
// their implementation before the entry point runs. Set them between runs of
// the program, never while it runs. Everything is called on the main thread
// except CRenderHooks::BeginShaderBank / EndShaderBank ("DispThread").
#pragma once

#include "base/types.h"

namespace plat {
class Texture;
}

// The save machine and the settings block, read before the window exists.
class CSystemSaveHost {
public:
    virtual ~CSystemSaveHost() = default;
    virtual void StartSystemLoad() {}
    // One step: 0 running, 1 loaded, 2 no file, 3 a file that could not be
    // used (moved aside by the save machine).
    virtual s32 SystemSaveLoadProc() { return 2; }
    virtual void EndSystemSaveLoad() {}
    // Saved screen-size index and window mode as stored (not range-checked).
    virtual s32 GetScreenSizeIndex() { return 0; }
    virtual s32 GetWindowMode() { return 0; }
    // The per-frame game-pad presence step of the settings.
    virtual void UpdateDeviceFollow() {}
};

// One corner of the composed picture: position and texture coordinates in
// 0..1 screen fractions (origin top left), white.
struct ComposeVertex {
    f32 fX, fY, fZ;
    f32 fU, fV;
    f32 fR, fG, fB, fA;
};

// The renderer: start-up defaults, its device objects around a reset, the
// draw pass and the composition of the off-screen picture.
class CRenderHooks {
public:
    virtual ~CRenderHooks() = default;
    virtual void InitGameShaderDefaults() {}
    virtual void InitRenderDefaults() {}
    virtual void ClearRecoveryLists() {}
    virtual void SetDefaultShaderConstant(f32 /*fValue*/) {}
    virtual void InitSpriteState() {}
    virtual void ReleaseSpriteResources() {}
    virtual void ResetAppRecovery() {}
    virtual void ReleaseShaders() {}
    // Around a device reset: release, then re-create with the after-reset notices.
    virtual void ReleaseRecoverableResources() {}
    virtual void RecreateRecoverableResources() {}
    virtual void ResetRenderStates() {}
    // A new render target was bound: cached states no longer hold.
    virtual void ForgetRenderStateCache() {}
    virtual void BeginShaderBank() {}
    virtual void EndShaderBank() {}
    // The start-up shader pack (the block stays valid until it is released).
    virtual void SetShaderSource(const void* /*pData*/, s32 /*iSize*/) {}
    // Composition onto the back buffer: binds the picture to stage 0 unless
    // already bound there, then draws the quad (a strip of four corners)
    // with 2-D state 0 and render mode 4, the alternate blend set off and
    // restored afterwards, render mode 0 at the end. False: not handled
    // here, and the frame code draws the quad on the device itself.
    virtual bool DrawComposeQuad(plat::Texture* /*pPicture*/, const ComposeVertex* /*pQuad*/) { return false; }
};

// Scenes and their windows: the root task, the notice window and the
// mouse rectangles, the help texts, the action stage's pause menu.
class CSceneHooks {
public:
    virtual ~CSceneHooks() = default;
    virtual void ResetSceneState() {}
    virtual void StartRootTask() {}
    virtual void ResetMouseRects() {}
    // The in-game notice window: its layout is loaded / it is open / open it
    // with a question (true when it opened).
    virtual bool IsNoticeWindowAvailable() { return false; }
    virtual bool IsNoticeWindowOpen() { return false; }
    virtual bool OpenNoticeWindow(const char* /*pszText*/) { return false; }
    // The help text of a key, or null when the table has none.
    virtual const char* GetHelpText(const char* /*pszKey*/) { return nullptr; }
    // 1 when a running action stage opens its own pause menu for a focus loss.
    virtual s32 RequestStagePauseMenu() { return 0; }
};

// Users of device objects outside the renderer.
class CDeviceClientHooks {
public:
    virtual ~CDeviceClientHooks() = default;
    virtual void InitPortraitRuntime() {}
    virtual void StartPortraitClock() {}
    virtual void ReleasePortraitDeviceObjects() {}
    virtual void RecreatePortraitDeviceObjects() {}
    virtual void OnEffectDeviceLost() {}
    virtual void OnEffectDeviceReset() {}
};

// Null restores the defaults. The caller keeps the object alive.
void SetSystemSaveHost(CSystemSaveHost* pHost);
CSystemSaveHost& GetSystemSaveHost();
void SetRenderHooks(CRenderHooks* pHooks);
CRenderHooks& GetRenderHooks();
void SetSceneHooks(CSceneHooks* pHooks);
CSceneHooks& GetSceneHooks();
void SetDeviceClientHooks(CDeviceClientHooks* pHooks);
CDeviceClientHooks& GetDeviceClientHooks();

// Start-up and shutdown report each step by name to an observer (for
// diagnostics and tests); null removes it.
typedef void (*StepObserver)(const char* pszStep);
void SetStepObserver(StepObserver pfnObserver);
void NoteStep(const char* pszStep);
