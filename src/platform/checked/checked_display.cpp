// The checked graphics system and its set-up.
#include <atomic>
#include <cstring>
#include <mutex>

#include "platform/checked/checked_device.h"
#include "platform/gfx_backend.h"
#include "platform/checked/checked_config.h"
#include "platform/checked/format_support.h"

namespace plat {

// Presents one graphics adapter whose modes and devices are described by a configuration shared by
// the whole process. Display methods that need it work on a copy taken under its mutex, so a
// change made meanwhile does not affect a call in progress. The set-up functions replace or edit
// the shared configuration itself, and TakeDeviceCreateFault uses up the create failures it has
// been told to produce. The presentation hook is separate and is kept in an atomic pointer.
u32 NextObjectSerial();

namespace {

// Guards both the pointer and the configuration behind it. It is not recursive, so code that holds
// it must use ConfigLocked; GetCheckedConfig would lock it a second time.
std::mutex g_configMutex;
CheckedConfig* g_pConfig = nullptr;  // made on first use, never destroyed

// The caller must hold g_configMutex for as long as it uses the returned reference.
CheckedConfig& ConfigLocked()
{
    if (g_pConfig == nullptr) g_pConfig = new CheckedConfig();
    return *g_pConfig;
}

// A new display starts with one reference, which belongs to whoever created it. The private
// destructor leaves Release as the way to destroy it.
class CheckedDisplay final : public Display {
public:
    CheckedDisplay() : m_uSerial(NextObjectSerial()) {}

    u32 AddRef() override { return ++m_uRefs; }
    u32 Release() override
    {
        // The test uses the value this decrement returned. Reading m_uRefs again could let two
        // threads both see zero.
        const u32 uRefs = --m_uRefs;
        if (uRefs == 0) delete this;
        return uRefs;
    }
    u32 GetSerial() const override { return m_uSerial; }

    u32 GetAdapterCount() override { return 1; }

    u32 GetAdapterModeCount(u32 uAdapter, Format eFormat) override
    {
        if (uAdapter != 0) return 0;
        const CheckedConfig config = GetCheckedConfig();
        u32 uCount = 0;
        for (const DisplayMode& mode : config.modes) {
            // EnumAdapterModes filters in the same way, so indexes from 0 to this count minus 1
            // are valid there.
            if (mode.eFormat == eFormat) ++uCount;
        }
        return uCount;
    }

    Result EnumAdapterModes(u32 uAdapter, Format eFormat, u32 uIndex, DisplayMode* pMode) override
    {
        if (uAdapter != 0 || pMode == nullptr) return RESULT_INVALID_CALL;
        const CheckedConfig config = GetCheckedConfig();
        for (const DisplayMode& mode : config.modes) {
            // The index drops only on a matching format, since && skips the decrement otherwise.
            // For formats A, B, A and index 1 of A, the first A lowers it to 0, B is passed over
            // and the last A is returned.
            if (mode.eFormat == eFormat && uIndex-- == 0) {
                *pMode = mode;
                return RESULT_OK;
            }
        }
        return RESULT_INVALID_CALL;
    }

    Result GetAdapterDisplayMode(u32 uAdapter, DisplayMode* pMode) override
    {
        if (uAdapter != 0 || pMode == nullptr) return RESULT_INVALID_CALL;
        *pMode = GetCheckedConfig().desktopMode;
        return RESULT_OK;
    }

    Result GetDeviceCaps(u32 uAdapter, DeviceType eType, DeviceCaps* pCaps) override
    {
        if (uAdapter != 0 || pCaps == nullptr) return RESULT_INVALID_CALL;
        const CheckedConfig config = GetCheckedConfig();
        if ((eType == DEVICE_HARDWARE && !config.bHardwareDevice) ||
            (eType == DEVICE_REFERENCE && !config.bReferenceDevice) ||
            (eType != DEVICE_HARDWARE && eType != DEVICE_REFERENCE)) {
            return RESULT_NOT_AVAILABLE;
        }
        // A temporary device answers, so the caps come from the device's own code. It lives on the
        // stack and has no shared_ptr owner, so it cannot be used to create objects, which need
        // shared_from_this.
        CheckedDevice probe(config, CreationParameters{uAdapter, eType, nullptr, 0});
        return probe.GetDeviceCaps(pCaps);
    }

    Result CheckDeviceFormat(u32 uAdapter, DeviceType eType, Format eAdapterFormat, u32 uUsage,
                             ResourceType eResourceType, Format eCheckFormat) override
    {
        if (uAdapter != 0 || (eType != DEVICE_HARDWARE && eType != DEVICE_REFERENCE)) return RESULT_INVALID_CALL;
        if (!IsDisplayFormat(eAdapterFormat)) return RESULT_NOT_AVAILABLE;
        const CheckedConfig config = GetCheckedConfig();
        return CheckedSupportsFormat(eCheckFormat, uUsage, eResourceType, config.bVertexTextureFetch)
                   ? RESULT_OK
                   : RESULT_NOT_AVAILABLE;
    }

    Result CreateDevice(u32 uAdapter, DeviceType eType, void* pFocusWindow, u32 uBehaviorFlags,
                        PresentParams* pParams, Device** ppDevice) override
    {
        return CheckedDevice::Create(GetCheckedConfig(), uAdapter, eType, pFocusWindow, uBehaviorFlags, pParams,
                                      ppDevice);
    }

private:
    ~CheckedDisplay() override = default;

    std::atomic<u32> m_uRefs{1};
    u32 m_uSerial;
};

}  // namespace

Result CreateCheckedDisplay(Display** ppDisplay)
{
    const CheckedConfig config = GetCheckedConfig();
    // On this failure *ppDisplay is left as it was.
    if (!config.bDisplayAvailable) return config.eDisplayFailure;
    *ppDisplay = new CheckedDisplay();
    return RESULT_OK;
}

namespace {
std::atomic<PresentationHook> g_pfnPresentation{nullptr};
}

void SetPresentationHook(PresentationHook pfnHook) { g_pfnPresentation = pfnHook; }

void CallPresentationHook(void* pWindow, const PresentParams& rParams)
{
    // The pointer is loaded once, so the null test and the call see the same hook even if another
    // thread replaces it in between. A call already under way may still finish in the old hook.
    if (PresentationHook pfn = g_pfnPresentation.load()) pfn(pWindow, rParams);
}

CheckedConfig GetCheckedConfig()
{
    std::lock_guard<std::mutex> lock(g_configMutex);
    // The returned copy is made before the lock is released.
    return ConfigLocked();
}

void SetCheckedConfig(const CheckedConfig& config)
{
    std::lock_guard<std::mutex> lock(g_configMutex);
    ConfigLocked() = config;
}

void ResetCheckedConfig() { SetCheckedConfig(CheckedConfig()); }

void FailNextDeviceCreates(u32 uCount, Result eResult)
{
    std::lock_guard<std::mutex> lock(g_configMutex);
    // Count and result change under one lock, so a create on another thread cannot pair the new
    // count with the old result.
    ConfigLocked().uFailDeviceCreates = uCount;
    ConfigLocked().eCreateFailure = eResult;
}

// Uses up one planned failure from the shared configuration, not from a copy. After a count of 2,
// two calls return eCreateFailure and the third returns RESULT_OK.
Result TakeDeviceCreateFault()
{
    std::lock_guard<std::mutex> lock(g_configMutex);
    CheckedConfig& config = ConfigLocked();
    if (config.uFailDeviceCreates == 0) return RESULT_OK;
    --config.uFailDeviceCreates;
    return config.eCreateFailure;
}

}  // namespace plat
