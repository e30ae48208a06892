// The backend table and the start-up choice (see gfx_backend.h).
#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/file_system.h"
#include "platform/gfx_backend.h"
#include "platform/checked/format_support.h"
#include "platform/headless/headless_window.h"

namespace plat {

namespace {

// Headless first: the default, and the one taken when no other can run.
// The window backend's entry is there once InstallWindowBackend put it in.
constexpr u32 g_uMaxBackends = 2;
GraphicsBackend g_backends[g_uMaxBackends] = {
    {"headless", &CreateCheckedDisplay},
};
u32 g_uBackendCount = 1;
std::mutex g_backendMutex;  // guards the table and the choice
u32 g_uSelected = 0;
void (*g_pfnStarted)() = nullptr;  // pfnStop of the backend ChooseBackend started

}  // namespace

bool AddGraphicsBackend(const GraphicsBackend& rEntry)
{
    if (rEntry.pszName == nullptr || rEntry.pfnCreateDisplay == nullptr) return false;
    std::lock_guard<std::mutex> lock(g_backendMutex);
    for (u32 i = 0; i < g_uBackendCount; ++i) {
        if (std::strcmp(g_backends[i].pszName, rEntry.pszName) == 0) {
            // The headless entry stays; another is replaced.
            if (i == 0) return false;
            g_backends[i] = rEntry;
            return true;
        }
    }
    if (g_uBackendCount == g_uMaxBackends) return false;
    g_backends[g_uBackendCount++] = rEntry;
    return true;
}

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
        GraphicsBackend entries[g_uMaxBackends];
        u32 uCount = 0;
        {
            std::lock_guard<std::mutex> lock(g_backendMutex);
            uCount = g_uBackendCount;
            std::copy(g_backends, g_backends + uCount, entries);
        }
        // The first backend after headless that can run here and starts.
        for (u32 i = 1; i < uCount; ++i) {
            const GraphicsBackend& rEntry = entries[i];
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
