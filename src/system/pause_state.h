// Pausing: a focus loss, a minimised window or a display change pauses the
// game (the task frame stops; the last picture is still composed and
// presented); activating the window resumes it. During action play a focus
// loss lets the stage open its own pause menu first and pauses two passes
// later (the delayed pause). Main thread, or task code while the main
// thread waits for the task frame.
#pragma once

#include "system/app_state.h"
#include "base/types.h"

// 1: pause (or start the delayed pause when the stage asks for it; nothing
// while a delayed pause is pending). 0: resume (mouse input is suppressed
// for 60 frames when the game was paused); a pending delayed pause is kept.
void RequestPause(s32 iPause);
// Records the state and calls callback 1 every time, callback 2 only when
// the value changed, each with (paused, context).
void SetPauseState(u8 bPaused);
bool IsPaused();
// Once a pass, after the display-change step: 1 -> 2; 2 -> 0 and the pause
// takes effect (true in that pass).
bool StepDelayedPause();
// The 16-byte context is copied by value (null: zeros).
void SetPauseCallbacks(PauseCallback pfnCallback1, PauseCallback pfnCallback2, const void* pContext);
