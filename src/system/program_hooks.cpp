// Registered hooks of the program (see program_hooks.h).
#include "system/program_hooks.h"

#include "base/link.h"

namespace {

// Each interface has its own slot, and the getters hand out references, so callers invoke a hook
// without testing for null.
CLink<CSystemSaveHost> s_saveHost("SystemSaveHost");
CLink<CRenderHooks> s_renderHooks("RenderHooks");
CLink<CSceneHooks> s_sceneHooks("SceneHooks");
CLink<CDeviceClientHooks> s_deviceClientHooks("DeviceClientHooks");
// A bare pointer rather than a link: null means nobody listens, and NoteStep tests for it.
StepObserver s_pfnObserver = nullptr;

}  // namespace

void SetSystemSaveHost(CSystemSaveHost* pHost)
{
    s_saveHost.Set(pHost);
}

CSystemSaveHost& GetSystemSaveHost()
{
    return s_saveHost.Get();
}

void SetRenderHooks(CRenderHooks* pHooks)
{
    s_renderHooks.Set(pHooks);
}

CRenderHooks& GetRenderHooks()
{
    return s_renderHooks.Get();
}

void SetSceneHooks(CSceneHooks* pHooks)
{
    s_sceneHooks.Set(pHooks);
}

CSceneHooks& GetSceneHooks()
{
    return s_sceneHooks.Get();
}

void SetDeviceClientHooks(CDeviceClientHooks* pHooks)
{
    s_deviceClientHooks.Set(pHooks);
}

CDeviceClientHooks& GetDeviceClientHooks()
{
    return s_deviceClientHooks.Get();
}

void SetStepObserver(StepObserver pfnObserver)
{
    s_pfnObserver = pfnObserver;
}

void NoteStep(const char* pszStep)
{
    // The observer runs inside this call, on the caller's thread, before the reporting code goes
    // on. Without one the name is dropped.
    if (s_pfnObserver) {
        s_pfnObserver(pszStep);
    }
}
