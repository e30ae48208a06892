// Registered hooks of the program (see program_hooks.h).
#include "system/program_hooks.h"

namespace {

CSystemSaveHost s_defaultSaveHost;
CRenderHooks s_defaultRenderHooks;
CSceneHooks s_defaultSceneHooks;
CDeviceClientHooks s_defaultDeviceClientHooks;

CSystemSaveHost* s_pSaveHost = nullptr;
CRenderHooks* s_pRenderHooks = nullptr;
CSceneHooks* s_pSceneHooks = nullptr;
CDeviceClientHooks* s_pDeviceClientHooks = nullptr;
StepObserver s_pfnObserver = nullptr;

}  // namespace

void SetSystemSaveHost(CSystemSaveHost* pHost)
{
    s_pSaveHost = pHost;
}

CSystemSaveHost& GetSystemSaveHost()
{
    return s_pSaveHost ? *s_pSaveHost : s_defaultSaveHost;
}

void SetRenderHooks(CRenderHooks* pHooks)
{
    s_pRenderHooks = pHooks;
}

CRenderHooks& GetRenderHooks()
{
    return s_pRenderHooks ? *s_pRenderHooks : s_defaultRenderHooks;
}

void SetSceneHooks(CSceneHooks* pHooks)
{
    s_pSceneHooks = pHooks;
}

CSceneHooks& GetSceneHooks()
{
    return s_pSceneHooks ? *s_pSceneHooks : s_defaultSceneHooks;
}

void SetDeviceClientHooks(CDeviceClientHooks* pHooks)
{
    s_pDeviceClientHooks = pHooks;
}

CDeviceClientHooks& GetDeviceClientHooks()
{
    return s_pDeviceClientHooks ? *s_pDeviceClientHooks : s_defaultDeviceClientHooks;
}

void SetStepObserver(StepObserver pfnObserver)
{
    s_pfnObserver = pfnObserver;
}

void NoteStep(const char* pszStep)
{
    if (s_pfnObserver) {
        s_pfnObserver(pszStep);
    }
}
