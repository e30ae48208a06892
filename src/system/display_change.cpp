// The display-change machine (see display_change.h).
#include "system/display_change.h"

#include <cstring>

#include "platform/state_label.h"
#include "platform/window.h"
#include "system/chardware.h"
#include "system/csystem.h"
#include "system/csystemerrormessagebox.h"
#include "system/ctask.h"
#include "system/frame_present.h"
#include "system/main_window.h"
#include "system/pause_state.h"
#include "system/program_hooks.h"
#include "system/shared_state.h"

// Takes one change at a time: a request is refused while another is pending or being stepped, so
// pendingMode stays fixed until StepDisplayChange is back at 0.
bool RequestDisplayChange(const DisplayMode& rRequest)
{
    AppState& rState = GetAppState();
    if (rState.iDisplayChangeStep != 0 || rState.bDisplayChangePending) {
        return false;
    }
    DisplayMode mode = rRequest;
    // Modes 1 and 2 overwrite the caller's size and refresh rate; any other mode keeps them, so a
    // 640 by 360 request in mode 0 goes through as given.
    if (mode.iWindowMode == 1) {
        mode.iWidth = GetAdapterModeWidth();
        mode.iHeight = GetAdapterModeHeight();
        mode.iRefreshRate = GetAdapterModeRefresh();
    } else if (mode.iWindowMode == 2) {
        plat::WindowSystem* pWindows = plat::GetWindowSystem();
        mode.iWidth = pWindows->GetScreenWidth();
        mode.iHeight = pWindows->GetScreenHeight();
        mode.iRefreshRate = 0;
    }
    rState.pendingMode = mode;
    rState.bDisplayChangePending = 1;
    SetCurrentDisplayMode(mode.iWindowMode);
    return true;
}

bool IsDisplayChanging()
{
    return GetAppState().iDisplayChangeStep != 0;
}

s32 GetDisplayChangeStep()
{
    return GetAppState().iDisplayChangeStep;
}

// The causes are tested in order and at most one request is made per call; a present result of -1
// hides the other two.
void QueueDisplayChange(s32 iPresentResult)
{
    if (IsDisplayChanging()) {
        return;
    }
    DisplayMode request{};
    if (iPresentResult == -1) {
        plat::LogStateEvent("device lost: drawing stops until it can be reset");
        request.InitFromCurrent();
        request.iWindowMode = GetCurrentDisplayMode();
        request.SetWaitForReset(true);
        RequestDisplayChange(request);
    } else if (GetDeviceErrorBits() & 1u) {
        request.InitFromCurrent();
        request.iWindowMode = GetCurrentDisplayMode();
        RequestDisplayChange(request);
        GetSystemErrorMessageBox().Arm(0);
    } else if (GetSystemErrorMessageBox().IsWaitingForWindow()) {
        request.InitFromCurrent();
        request.SetSize(640, 360);
        request.iWindowMode = 0;
        RequestDisplayChange(request);
    }
}

// Each call runs one step, so a change that needn't wait takes four calls: 0 to 1, 1 to 2, 2 to 3,
// 3 to 0.
void StepDisplayChange()
{
    AppState& rState = GetAppState();
    switch (rState.iDisplayChangeStep) {
    case 0:
        if (rState.bDisplayChangePending) {
            rState.bDisplayChangePending = 0;
            SetTaskDrawEnabled(0);
            rState.iDisplayChangeStep = 1;
        }
        break;
    case 1:
        // With bWaitForReset the machine stays here call after call, drawing already off but no
        // pause requested yet, until the device is ready.
        if (rState.pendingMode.bWaitForReset && !IsDeviceReadyForReset()) {
            break;
        }
        RequestPause(1);
        rState.iDisplayChangeStep = 2;
        break;
    case 2: {
        const DisplayMode& rMode = rState.pendingMode;
        CDeviceClientHooks& rClients = GetDeviceClientHooks();
        // Clients let go of their device objects before the reset and rebuild them after it; the
        // callback comes last, so it runs with both done.
        rClients.OnEffectDeviceLost();
        rClients.ReleasePortraitDeviceObjects();
        RestyleMainWindow(rMode.iWidth, rMode.iHeight, rMode.iWindowMode);
        ResetDevice(rMode);
        rClients.OnEffectDeviceReset();
        rClients.RecreatePortraitDeviceObjects();
        if (rState.pfnDisplayChange) {
            rState.pfnDisplayChange(rState.abDisplayChangeContext);
        }
        rState.iDisplayChangeStep = 3;
        break;
    }
    case 3:
        SetTaskDrawEnabled(1);
        RequestPause(0);
        rState.iDisplayChangeStep = 0;
        break;
    default:
        rState.iDisplayChangeStep = 0;
        break;
    }
}

void SetDisplayChangeCallback(DisplayChangeCallback pfnCallback, const void* pContext)
{
    AppState& rState = GetAppState();
    rState.pfnDisplayChange = pfnCallback;
    // Copies exactly APP_CONTEXT_SIZE bytes, so pContext must point to at least that many; the
    // caller's buffer isn't needed afterwards.
    if (pContext) {
        std::memcpy(rState.abDisplayChangeContext, pContext, APP_CONTEXT_SIZE);
    } else {
        std::memset(rState.abDisplayChangeContext, 0, APP_CONTEXT_SIZE);
    }
}

// Only records the wish until ApplyPresentSwitch runs; of several requests before that, the last
// wins, so on then off gives off.
void RequestPresentSwitch(bool bOn)
{
    AppState& rState = GetAppState();
    rState.bPresentSwitchRequested = 1;
    rState.bPresentSwitchValue = bOn ? 1 : 0;
}

void ApplyPresentSwitch()
{
    AppState& rState = GetAppState();
    if (rState.bPresentSwitchRequested) {
        SetPresentEnabled(rState.bPresentSwitchValue != 0);
        rState.bPresentSwitchRequested = 0;
    }
}
