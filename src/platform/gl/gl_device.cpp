// The window backend's graphics system (see gl_device.h).
#include "platform/gl/gl_device.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "platform/gl/gl_renderer.h"
#include "platform/checked/checked_device.h"
#include "platform/checked/format_support.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_window.h"

namespace plat {

// Wraps the headless display so that the devices it creates can draw in a window. Queries pass
// straight to the inner display; CreateDevice lets it make the device first, then looks up the
// window and attaches a GlRenderer to the device. When that fails the device is still returned
// with RESULT_OK, and the reason goes to stderr and to the last-error string. That string is
// shared between threads, so it is read and written only under g_errorMutex.
u32 NextObjectSerial();

namespace {

std::mutex g_errorMutex;
std::string g_sLastError;

void SetLastError(const std::string& s)
{
    std::lock_guard<std::mutex> lock(g_errorMutex);
    g_sLastError = s;
}

// Every call goes to the headless display; created devices get a renderer.
class GlDisplay final : public Display {
public:
    explicit GlDisplay(Display* pInner) : m_pInner(pInner), m_uSerial(NextObjectSerial()) {}

    u32 AddRef() override { return ++m_uRefs; }
    // The count starts at 1 for the creator. The result is kept in uRefs because m_uRefs is gone
    // once the object has deleted itself.
    u32 Release() override
    {
        const u32 uRefs = --m_uRefs;
        if (uRefs == 0) delete this;
        return uRefs;
    }
    u32 GetSerial() const override { return m_uSerial; }
    u32 GetAdapterCount() override { return m_pInner->GetAdapterCount(); }
    u32 GetAdapterModeCount(u32 uAdapter, Format eFormat) override
    {
        return m_pInner->GetAdapterModeCount(uAdapter, eFormat);
    }
    Result EnumAdapterModes(u32 uAdapter, Format eFormat, u32 uIndex, DisplayMode* pMode) override
    {
        return m_pInner->EnumAdapterModes(uAdapter, eFormat, uIndex, pMode);
    }
    Result GetAdapterDisplayMode(u32 uAdapter, DisplayMode* pMode) override
    {
        return m_pInner->GetAdapterDisplayMode(uAdapter, pMode);
    }
    Result GetDeviceCaps(u32 uAdapter, DeviceType eType, DeviceCaps* pCaps) override
    {
        return m_pInner->GetDeviceCaps(uAdapter, eType, pCaps);
    }
    Result CheckDeviceFormat(u32 uAdapter, DeviceType eType, Format eAdapterFormat, u32 uUsage,
                             ResourceType eResourceType, Format eCheckFormat) override
    {
        return m_pInner->CheckDeviceFormat(uAdapter, eType, eAdapterFormat, uUsage, eResourceType, eCheckFormat);
    }
    Result CreateDevice(u32 uAdapter, DeviceType eType, void* pFocusWindow, u32 uBehaviorFlags,
                        PresentParams* pParams, Device** ppDevice) override
    {
        const Result eResult = m_pInner->CreateDevice(uAdapter, eType, pFocusWindow, uBehaviorFlags, pParams, ppDevice);
        if (eResult != RESULT_OK) return eResult;
        CheckedDevice* pDevice = AsChecked(*ppDevice);
        // The device window wins over the focus window. pParams is read only after the inner
        // display has accepted the call.
        void* pWindow = pParams->pDeviceWindow != nullptr ? pParams->pDeviceWindow : pFocusWindow;
        SdlWindowSystem* pWindows = GetSdlWindowSystem();
        SDL_Window* pSdlWindow =
            pWindows != nullptr ? pWindows->GetSdlWindow(static_cast<WindowHandle>(pWindow)) : nullptr;
        std::string sError;
        std::unique_ptr<GlRenderer> pRenderer =
            pSdlWindow != nullptr ? GlRenderer::Create(pDevice, pSdlWindow, *pParams, &sError) : nullptr;
        if (pSdlWindow == nullptr) sError = "the device window is not a window of the window backend";
        if (pRenderer) {
            pDevice->AttachRenderer(std::move(pRenderer));
            // Clears the text an earlier device may have left, so that it is not taken for this
            // one's.
            SetLastError("");
        } else {
            std::fprintf(stderr, "[gl] the device draws nothing: %s\n", sError.c_str());
            SetLastError(sError);
        }
        return RESULT_OK;
    }

private:
    // Gives back the reference taken over in CreateGlDisplay. The destructor is private, so the
    // object ends through Release alone.
    ~GlDisplay() override { m_pInner->Release(); }

    Display* m_pInner;
    std::atomic<u32> m_uRefs{1};
    u32 m_uSerial;
};

}  // namespace

// On failure *ppDisplay is left as it was and the inner display's result is passed on.
Result CreateGlDisplay(Display** ppDisplay)
{
    Display* pInner = nullptr;
    const Result eResult = CreateCheckedDisplay(&pInner);
    if (eResult != RESULT_OK) return eResult;
    *ppDisplay = new GlDisplay(pInner);
    return RESULT_OK;
}

GlRenderer* GetGlRenderer(Device* pDevice)
{
    CheckedDevice* p = AsChecked(pDevice);
    // The cast gives null both when no renderer is attached and when it is of another class.
    return p != nullptr ? dynamic_cast<GlRenderer*>(p->GetRenderer()) : nullptr;
}

std::string GetLastGlError()
{
    // The returned copy is made before the lock is let go.
    std::lock_guard<std::mutex> lock(g_errorMutex);
    return g_sLastError;
}

}  // namespace plat
