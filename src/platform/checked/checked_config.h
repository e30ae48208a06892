// Set-up of the checked graphics system under both backends: the adapter it pretends to have,
// the device types it offers, its capabilities and the faults it injects into
// creation. Process-wide; tests change it before the game creates its display
// or device. Faults of a living device are injected through CheckedDevice.
#pragma once

#include <vector>

#include "platform/device.h"

namespace plat {

struct CheckedConfig {
    // CreateDisplay fails with eDisplayFailure when false.
    bool bDisplayAvailable = true;
    Result eDisplayFailure = RESULT_NOT_AVAILABLE;

    // Adapter 0: the desktop mode and the mode list (in listed order, any formats).
    DisplayMode desktopMode = {1920, 1080, 60, FMT_X8R8G8B8};
    std::vector<DisplayMode> modes = {
        {640, 480, 60, FMT_X8R8G8B8},   {1280, 720, 60, FMT_X8R8G8B8},
        {1920, 1080, 60, FMT_X8R8G8B8}, {1920, 1080, 120, FMT_X8R8G8B8},
        {1280, 720, 60, FMT_R5G6B5},
    };

    // Device types offered. Hardware without hardware vertex processing refuses
    // CREATE_HARDWARE_VERTEX_PROCESSING (and mixed) but accepts software processing.
    bool bHardwareDevice = true;
    bool bHardwareVertexProcessing = true;
    bool bReferenceDevice = true;

    // The next uFailDeviceCreates device creations fail with eCreateFailure.
    u32 uFailDeviceCreates = 0;
    Result eCreateFailure = RESULT_NOT_AVAILABLE;

    // Capabilities of every device type.
    u32 uMaxTextureSize = 8192;
    u32 uSimultaneousTextures = 8;
    u32 uSimultaneousRenderTargets = 4;
    f32 fMaxPointSize = 256.0f;
    bool bVertexTextureFetch = true;

    // Video memory for default-pool objects of each new device.
    u64 uVideoMemoryBytes = 512ull * 1024 * 1024;
};

// Copy of the current set-up.
CheckedConfig GetCheckedConfig();
void SetCheckedConfig(const CheckedConfig& config);
// Back to the defaults above.
void ResetCheckedConfig();
// The next uCount device creations fail with eResult.
void FailNextDeviceCreates(u32 uCount, Result eResult = RESULT_NOT_AVAILABLE);

// Called after a device is created or reset, with its window and the
// presentation it took (the window backend puts its window into exclusive
// full screen or back here). Null: none.
using PresentationHook = void (*)(void* pWindow, const PresentParams& rParams);
void SetPresentationHook(PresentationHook pfnHook);
void CallPresentationHook(void* pWindow, const PresentParams& rParams);

// Takes one pending creation failure; RESULT_OK when none is pending (used by the backend).
Result TakeDeviceCreateFault();

}  // namespace plat
