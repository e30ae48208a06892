// Pause requests, the delayed pause and the pause callbacks (see pause_state.h).
#include "system/pause_state.h"

#include <cstring>

#include "system/mouse_input.h"
#include "system/program_hooks.h"

void RequestPause(s32 iPause)
{
    AppState& rState = GetAppState();
    if (iPause == 1) {
        // The stage is asked only when the game is not yet paused. If it accepts, the pause itself
        // is left to StepDelayedPause.
        if (!rState.bPaused && GetSceneHooks().RequestStagePauseMenu() != 0) {
            rState.iDelayedPauseStep = 1;
            return;
        }
        if (rState.iDelayedPauseStep != 0) {
            return;
        }
        SetPauseState(1);
        return;
    }
    // Tested before SetPauseState overwrites bPaused, so a resume without a pause does not
    // suppress the mouse.
    if (rState.bPaused) {
        SuppressMouseInput(60);
    }
    SetPauseState(0);
}

void SetPauseState(u8 bPaused)
{
    AppState& rState = GetAppState();
    // Saved before bPaused changes, because callback 2 runs only when the two differ: pausing a
    // running game twice calls callback 1 twice and callback 2 once.
    rState.bPrevPaused = rState.bPaused;
    rState.bPaused = bPaused;
    if (rState.pfnPause1) {
        rState.pfnPause1(bPaused, rState.abPauseContext);
    }
    if (rState.pfnPause2 && rState.bPrevPaused != bPaused) {
        rState.pfnPause2(bPaused, rState.abPauseContext);
    }
}

bool IsPaused()
{
    return GetAppState().bPaused != 0;
}

bool StepDelayedPause()
{
    AppState& rState = GetAppState();
    switch (rState.iDelayedPauseStep) {
    case 1:
        rState.iDelayedPauseStep = 2;
        return false;
    case 2:
        rState.iDelayedPauseStep = 0;
        SetPauseState(1);
        return true;
    default:
        return false;
    }
}

void SetPauseCallbacks(PauseCallback pfnCallback1, PauseCallback pfnCallback2, const void* pContext)
{
    AppState& rState = GetAppState();
    rState.pfnPause1 = pfnCallback1;
    rState.pfnPause2 = pfnCallback2;
    // The copy is APP_CONTEXT_SIZE bytes long, so pContext must point to at least that many. The
    // callbacks get this copy, not the caller's buffer.
    if (pContext) {
        std::memcpy(rState.abPauseContext, pContext, APP_CONTEXT_SIZE);
    } else {
        std::memset(rState.abPauseContext, 0, APP_CONTEXT_SIZE);
    }
}
