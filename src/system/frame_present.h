// The frame around the task frame: the scene is drawn into the off-screen
// colour target, composed onto the back buffer as one quad (with bars where
// the screen is not 16:9), presented, and the pass is paced.
//
// Pass order on the main thread: BeginFrame, (task frame), ComposeFrame,
// EndFrame, PresentAndPace. "DispThread" binds the off-screen targets and
// clears them at the start of its pass (through the task draw host below),
// and marks them unbound at its end.
#pragma once

#include "system/pointer_map.h"
#include "base/types.h"

class CTaskDrawHost;
namespace plat {
class Surface;
}

// BeginScene, a reference to the back buffer, off-screen colour as target 0
// and off-screen depth as depth.
void BeginFrame();
// Drops the back-buffer reference, EndScene.
void EndFrame();
// BeginScene and the off-screen colour and depth bound again (for the
// effect runtime after it ended the scene for its own passes).
void ResumeOffscreenScene();
// Only while the targets are not bound: remembers the depth choice, binds
// the off-screen colour surface and the depth surface (or none), forgets the
// render-state cache, marks them bound and returns 0; else -1.
s32 BindOffscreenTarget(bool bWithDepth);
bool IsOffscreenBound();
bool IsOffscreenBoundWithDepth();
void MarkOffscreenUnbound();

// The back buffer becomes target 0 and the off-screen picture is drawn onto
// it: the whole screen, or (while the window has the letterbox flag) the
// picture rectangle of the primary screen's shape. The back buffer is never
// cleared.
void ComposeFrame();
// The rectangle of the last composition, in 0..1 screen fractions.
PictureRect GetLastComposeRect();

// Present (when enabled), then input sampling, the frame's depth reference,
// the next dynamic vertex buffer and the pacing. -1 when the device is lost
// (nothing after Present is done), else 0. An out-of-video-memory or
// driver-internal error from Present sets device error bit 0.
s32 PresentAndPace();

// Device error bits (bit 0: a present failed for want of video memory or
// in the driver). Cleared at the start of every draw pass.
u64 GetDeviceErrorBits();
void ClearDeviceErrorBits();

void SetPresentEnabled(bool bOn);
bool IsPresentEnabled();

// The device's depth surface as re-read after each Present (a held
// reference; null before the first Present and after a release).
plat::Surface* GetFrameDepthSurface();

// Set-up by InitSystem (no binding, present on, no references), the
// binding flag cleared by TermSystem, and every held reference dropped
// before the device objects are released.
void ResetFrameState();
void ClearOffscreenBinding();
void ReleaseFrameReferences();

// The draw host of the task frame: clears the error bits, binds and clears
// the off-screen targets, brackets the draw callbacks with the shader bank.
CTaskDrawHost& GetFrameDrawHost();
