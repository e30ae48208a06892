// The backend table and the start-up choice (see gfx_backend.h).
#include <cstring>
#include <mutex>

#include "platform/file_system.h"
#include "platform/gfx_backend.h"
#include "platform/headless/headless_support.h"
#include "platform/headless/headless_window.h"
#include "platform/sdl/sdl_backend.h"

namespace plat {

namespace {

// Headless first: the default, and the one taken when no other can run.
const GraphicsBackend g_backends[] = {
    {"headless", &CreateHeadlessDisplay},
    {WINDOW_BACKEND_NAME, &CreateWindowDisplay, &IsWindowBackendAvailable, &StartWindowBackend,
     &StopWindowBackend, &IsWindowBackendAsked, &ReportWindowBackendFailure},
};
constexpr u32 g_uBackendCount = sizeof(g_backends) / sizeof(g_backends[0]);
std::mutex g_backendMutex;  // guards the choice
u32 g_uSelected = 0;
void (*g_pfnStarted)() = nullptr;  // pfnStop of the backend ChooseBackend started

}  // namespace

Result CreateDisplay(u32 uVersion, Display** ppDisplay)
{
    if (ppDisplay == nullptr) return RESULT_INVALID_CALL;
    *ppDisplay = nullptr;
    if (uVersion != DISPLAY_VERSION) return RESULT_INVALID_CALL;
    Result (*pfnCreate)(Display**) = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_backendMutex);
        pfnCreate = g_backends[g_uSelected].pfnCreateDisplay;
    }
    return pfnCreate(ppDisplay);
}

bool SelectGraphicsBackend(const char* pszName)
{
    if (pszName == nullptr) return false;
    std::lock_guard<std::mutex> lock(g_backendMutex);
    for (u32 i = 0; i < g_uBackendCount; ++i) {
        if (std::strcmp(g_backends[i].pszName, pszName) == 0) {
            g_uSelected = i;
            return true;
        }
    }
    return false;
}

const char* GetGraphicsBackendName()
{
    std::lock_guard<std::mutex> lock(g_backendMutex);
    return g_backends[g_uSelected].pszName;
}

const char* ChooseBackend()
{
    StopBackend();
    // A headless script in the working directory asks for the headless backend.
    if (!Exists(HEADLESS_SCRIPT_FILE)) {
        // The first backend after headless that can run here and starts.
        for (u32 i = 1; i < g_uBackendCount; ++i) {
            const GraphicsBackend& rEntry = g_backends[i];
            const bool bStarted =
                (!rEntry.pfnAvailable || rEntry.pfnAvailable()) && (!rEntry.pfnStart || rEntry.pfnStart());
            if (bStarted) {
                g_pfnStarted = rEntry.pfnStop;
                SelectGraphicsBackend(rEntry.pszName);
                return rEntry.pszName;
            }
            // Asked for and not there: running unseen would leave a person
            // waiting in front of nothing.
            if (rEntry.pfnAsked && rEntry.pfnAsked()) {
                if (rEntry.pfnReportFailure) rEntry.pfnReportFailure();
                SelectGraphicsBackend("headless");
                return nullptr;
            }
        }
    }
    SelectGraphicsBackend("headless");
    // Nothing reads the sound library's quit event here: the headless pump
    // takes the stop signals itself (installed first, the library leaves
    // them alone).
    CatchStopSignals();
    return "headless";
}

void StopBackend()
{
    if (g_pfnStarted) {
        void (*pfnStop)() = g_pfnStarted;
        g_pfnStarted = nullptr;
        pfnStop();
    }
    SelectGraphicsBackend("headless");
}

}  // namespace plat
