// Display survey and device reset (see chardware.h).
#include "system/chardware.h"

#include <cstdio>

#include "platform/device.h"
#include "platform/gfx_backend.h"
#include "platform/checked/checked_device.h"
#include "platform/state_label.h"
#include "platform/window.h"
#include "system/csystem.h"
#include "system/main_window.h"
#include "system/program_hooks.h"
#include "system/shared_state.h"

namespace {

struct SurveyedMode {
    s32 iWidth;
    s32 iHeight;
    s32 iRefresh;
};
// The getters read this at any time, so it holds usable values even before a survey or after a
// failed one.
SurveyedMode s_survey{640, 480, 60};

}  // namespace

s32 SurveyAdapterModes()
{
    // Back to the defaults first, so a failed survey does not leave an earlier result behind.
    s_survey = {640, 480, 60};
    plat::Display* pDisplay = nullptr;
    if (plat::CreateDisplay(plat::DISPLAY_VERSION, &pDisplay) != plat::RESULT_OK || pDisplay == nullptr) {
        return -1;
    }
    plat::DisplayMode desktop{};
    if (pDisplay->GetAdapterDisplayMode(0, &desktop) != plat::RESULT_OK) {
        pDisplay->Release();
        return -1;
    }
    const u32 uCount = pDisplay->GetAdapterModeCount(0, desktop.eFormat);
    u32 uBestWidth = 0;
    u32 uBestRefresh = 0;
    // 64 bits hold every u32 index as well as -1 for no mode found.
    s64 iBest = -1;
    for (u32 i = 0; i < uCount; ++i) {
        plat::DisplayMode mode{};
        if (pDisplay->EnumAdapterModes(0, desktop.eFormat, i, &mode) != plat::RESULT_OK) {
            continue;
        }
        // Both comparisons are strict, so the first of equal modes stays. From 1920 at 60, 1920 at
        // 144 and 1280 at 240 the second is kept. Height is not compared.
        if (mode.uWidth > uBestWidth || (mode.uWidth == uBestWidth && mode.uRefreshRate > uBestRefresh)) {
            uBestWidth = mode.uWidth;
            uBestRefresh = mode.uRefreshRate;
            iBest = i;
        }
    }
    plat::DisplayMode kept{};
    // The loop kept only width, refresh rate and index, so the whole mode is read again here. The
    // upper limits keep the casts to s32 in range. If this fails the defaults stay, and the survey
    // still returns 0.
    if (iBest >= 0 &&
        pDisplay->EnumAdapterModes(0, desktop.eFormat, static_cast<u32>(iBest), &kept) == plat::RESULT_OK &&
        kept.uWidth > 0 && kept.uHeight > 0 && kept.uWidth <= 0x7FFFFFFFu && kept.uHeight <= 0x7FFFFFFFu &&
        kept.uRefreshRate <= 0x7FFFFFFFu) {
        s_survey = {static_cast<s32>(kept.uWidth), static_cast<s32>(kept.uHeight),
                    static_cast<s32>(kept.uRefreshRate)};
    }
    pDisplay->Release();
    return 0;
}

s32 GetAdapterModeWidth()
{
    return s_survey.iWidth;
}

s32 GetAdapterModeHeight()
{
    return s_survey.iHeight;
}

s32 GetAdapterModeRefresh()
{
    return s_survey.iRefresh;
}

bool IsDeviceReadyForReset()
{
    plat::Device* pDevice = GetDevice();
    // A device that works normally, or is lost but cannot be reset yet, gives false too.
    return pDevice != nullptr && pDevice->TestCooperativeLevel() == plat::RESULT_DEVICE_NOT_RESET;
}

void LoseDeviceForRoad(int iLostPolls)
{
    if (plat::CheckedDevice* pDevice = plat::AsChecked(GetDevice())) {
        plat::LogStateEvent("device lost by the road");
        // Negative counts become 0 before the cast; -1 would otherwise turn into 4294967295 polls.
        pDevice->LoseDevice(iLostPolls > 0 ? static_cast<u32>(iLostPolls) : 0u);
    }
}

void FillDeviceForRoad()
{
    if (plat::CheckedDevice* pDevice = plat::AsChecked(GetDevice())) {
        plat::LogStateEvent("device out of video memory by the road");
        pDevice->FailNextPresent(plat::RESULT_OUT_OF_VIDEO_MEMORY);
    }
}

s32 ResetDevice(const DisplayMode& rRequest)
{
    NoteStep("ResetDevice");
    // Set before the present parameters are built, because IsExclusiveFullScreen is read back for
    // them below.
    SetExclusiveFullScreen(rRequest.iWindowMode == 1);
    SetBackBufferSize(rRequest.iWidth, rRequest.iHeight);
    CRenderHooks& rRender = GetRenderHooks();
    // Everything is released before Reset and made again after it in the opposite order: device
    // buffers, off-screen targets, then the renderer's objects.
    rRender.ReleaseRecoverableResources();
    ReleaseOffscreenTargets();
    ReleaseDeviceBuffers();
    NoteStep("ReleaseDeviceObjects");
    plat::Device* pDevice = GetDevice();
    // Works on a copy that is stored only after a successful reset, so a failure leaves the stored
    // parameters as they were.
    plat::PresentParams params = GetPresentParams();
    params.uBackBufferWidth = rRequest.iWidth > 0 ? static_cast<u32>(rRequest.iWidth) : 0;
    params.uBackBufferHeight = rRequest.iHeight > 0 ? static_cast<u32>(rRequest.iHeight) : 0;
    params.bWindowed = !IsExclusiveFullScreen();
    // A refresh rate is passed only in exclusive full screen; a windowed request for 144 Hz passes
    // 0.
    params.uFullScreenRefreshRate =
        IsExclusiveFullScreen() && rRequest.iRefreshRate > 0 ? static_cast<u32>(rRequest.iRefreshRate) : 0;
    // A missing device counts as a failed reset. The objects released above are not made again on
    // this path, so the program is told to quit.
    if (pDevice == nullptr || pDevice->Reset(&params) != plat::RESULT_OK) {
        NoteStep("ResetFailed");
        plat::GetWindowSystem()->PostQuitMessage(0);
        return -1;
    }
    SetPresentParams(params);
    NoteStep("DeviceReset");
    // The longest line, with two ten-digit sizes, takes 47 characters and the terminator, so 80 is
    // enough.
    char szLine[80];
    std::snprintf(szLine, sizeof szLine, "device reset: %ux%u %s", params.uBackBufferWidth,
                  params.uBackBufferHeight, params.bWindowed ? "in a window" : "full screen");
    plat::LogStateEvent(szLine);
    CreateDeviceBuffers(rRequest.iWidth, rRequest.iHeight);
    CreateOffscreenTargets();
    NoteStep("CreateDeviceObjects");
    rRender.RecreateRecoverableResources();
    // Comes last, when the device and its objects exist again.
    rRender.ResetRenderStates();
    return 0;
}
