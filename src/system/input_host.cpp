/*
 * Gives input code its window, display and frame-clock values through one replaceable object.
 * GetInputHost returns the override last given to SetInputHost, or the static program host when
 * that is null. The program host stores nothing and asks the free functions on each call.
 */
#include "system/input_host.h"

#include "system/chardware.h"
#include "system/csystem.h"
#include "system/cvsync.h"
#include "system/main_window.h"
#include "system/shared_state.h"

namespace {

// The program's own answers: the frame clock, the window, the display survey
// and the device's back buffer.
class CProgramInputHost final : public CInputHost {
public:
    // The leading :: picks the free function; without it the name would find this member and
    // recurse.
    f32 GetElapsedFrames() override { return ::GetElapsedFrames(); }
    s32 GetDesktopWidth() override { return ::GetDesktopWidth(); }
    s32 GetDesktopHeight() override { return ::GetDesktopHeight(); }
    s32 GetModeWidth() override { return GetAdapterModeWidth(); }
    s32 GetModeHeight() override { return GetAdapterModeHeight(); }
    s32 GetScreenWidth() override { return ::GetScreenWidth(); }
    s32 GetScreenHeight() override { return ::GetScreenHeight(); }
    bool IsExclusiveFullScreen() override { return ::IsExclusiveFullScreen(); }
    bool IsLetterboxed() override { return ::IsLetterboxed(); }
};

CProgramInputHost g_programHost;
CInputHost* g_pOverride = nullptr;

}  // namespace

void SetInputHost(CInputHost* pHost)
{
    g_pOverride = pHost;
}

CInputHost* GetInputHost()
{
    return g_pOverride ? g_pOverride : &g_programHost;
}
