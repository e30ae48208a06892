// What input needs of the window, the display and the frame clock, which are
// owned elsewhere in this layer. GetInputHost answers with the program's own
// values; a test may put a host of its own in (SetInputHost) to drive the
// pointer mapping and the pad's step. The base class's answers are a plain
// 960 x 544 desktop, display mode and back buffer, no exclusive full screen,
// no letterbox bars and one frame per update.
#pragma once

#include "base/types.h"

class CInputHost {
public:
    virtual ~CInputHost() {}
    // The step multiplier of the frame (frames per update, normally 1..3).
    virtual f32 GetElapsedFrames() { return 1.0f; }
    // The primary screen's size, read when the window was created.
    virtual s32 GetDesktopWidth() { return 960; }
    virtual s32 GetDesktopHeight() { return 544; }
    // The adapter's display mode (used in exclusive full screen).
    virtual s32 GetModeWidth() { return 960; }
    virtual s32 GetModeHeight() { return 544; }
    // The back buffer's size.
    virtual s32 GetScreenWidth() { return 960; }
    virtual s32 GetScreenHeight() { return 544; }
    virtual bool IsExclusiveFullScreen() { return false; }
    // Set while the picture is shown with bars on a screen that is not 16:9.
    virtual bool IsLetterboxed() { return false; }
};

// A test's own host (null goes back to the program's). The caller keeps it alive.
void SetInputHost(CInputHost* pHost);
CInputHost* GetInputHost();
