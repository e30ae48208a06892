// The headless graphics system, its set-up, and the backend table.
#include <atomic>
#include <cstring>
#include <mutex>

#include "platform/headless/device_headless.h"
#include "platform/gfx_backend.h"
#include "platform/headless/headless_config.h"
#include "platform/headless/headless_support.h"

namespace plat {

u32 NextObjectSerial();

namespace {

// Guards the pointer below and the settings it points at, including the count of device failures
// still to come.
std::mutex g_configMutex;
HeadlessConfig* g_pConfig = nullptr;  // made on first use, never destroyed

// The caller must hold g_configMutex, and must not use the reference after letting it go. The
// mutex is not recursive, so this function cannot take it itself.
HeadlessConfig& ConfigLocked()
{
    if (g_pConfig == nullptr) g_pConfig = new HeadlessConfig();
    return *g_pConfig;
}

// Keeps no settings of its own: queries take a fresh copy of the configuration, so a change made
// by SetHeadlessConfig also shows on displays that already exist. The reference count starts at
// one, which belongs to whoever created the display.
class HeadlessDisplay final : public Display {
public:
    HeadlessDisplay() : m_uSerial(NextObjectSerial()) {}

    u32 AddRef() override { return ++m_uRefs; }
    u32 Release() override
    {
        // The new count is kept in a local because m_uRefs is gone once the object has deleted
        // itself.
        const u32 uRefs = --m_uRefs;
        if (uRefs == 0) delete this;
        return uRefs;
    }
    u32 GetSerial() const override { return m_uSerial; }

    u32 GetAdapterCount() override { return 1; }

    u32 GetAdapterModeCount(u32 uAdapter, Format eFormat) override
    {
        if (uAdapter != 0) return 0;
        const HeadlessConfig config = GetHeadlessConfig();
        u32 uCount = 0;
        for (const DisplayMode& mode : config.modes) {
            if (mode.eFormat == eFormat) ++uCount;
        }
        return uCount;
    }

    Result EnumAdapterModes(u32 uAdapter, Format eFormat, u32 uIndex, DisplayMode* pMode) override
    {
        if (uAdapter != 0 || pMode == nullptr) return RESULT_INVALID_CALL;
        const HeadlessConfig config = GetHeadlessConfig();
        for (const DisplayMode& mode : config.modes) {
            // The index counts only modes of the asked format, since the decrement is reached only
            // on a match. With formats A, B, A and index 1 for A, the first entry lowers it to 0,
            // B is passed over and the third entry is returned.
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
        *pMode = GetHeadlessConfig().desktopMode;
        return RESULT_OK;
    }

    Result GetDeviceCaps(u32 uAdapter, DeviceType eType, DeviceCaps* pCaps) override
    {
        if (uAdapter != 0 || pCaps == nullptr) return RESULT_INVALID_CALL;
        const HeadlessConfig config = GetHeadlessConfig();
        // A device type other than these two is reported as not available, just like one that the
        // configuration switches off.
        if ((eType == DEVICE_HARDWARE && !config.bHardwareDevice) ||
            (eType == DEVICE_REFERENCE && !config.bReferenceDevice) ||
            (eType != DEVICE_HARDWARE && eType != DEVICE_REFERENCE)) {
            return RESULT_NOT_AVAILABLE;
        }
        // A temporary device answers, so the caps come from the device's own code. It is built
        // directly and not through HeadlessDevice::Create, with no window and no behaviour flags.
        HeadlessDevice probe(config, CreationParameters{uAdapter, eType, nullptr, 0});
        return probe.GetDeviceCaps(pCaps);
    }

    Result CheckDeviceFormat(u32 uAdapter, DeviceType eType, Format eAdapterFormat, u32 uUsage,
                             ResourceType eResourceType, Format eCheckFormat) override
    {
        if (uAdapter != 0 || (eType != DEVICE_HARDWARE && eType != DEVICE_REFERENCE)) return RESULT_INVALID_CALL;
        if (!IsDisplayFormat(eAdapterFormat)) return RESULT_NOT_AVAILABLE;
        const HeadlessConfig config = GetHeadlessConfig();
        return HeadlessSupportsFormat(eCheckFormat, uUsage, eResourceType, config.bVertexTextureFetch)
                   ? RESULT_OK
                   : RESULT_NOT_AVAILABLE;
    }

    Result CreateDevice(u32 uAdapter, DeviceType eType, void* pFocusWindow, u32 uBehaviorFlags,
                        PresentParams* pParams, Device** ppDevice) override
    {
        return HeadlessDevice::Create(GetHeadlessConfig(), uAdapter, eType, pFocusWindow, uBehaviorFlags, pParams,
                                      ppDevice);
    }

private:
    ~HeadlessDisplay() override = default;

    std::atomic<u32> m_uRefs{1};
    u32 m_uSerial;
};

// Writes *ppDisplay only on success and does not check it; CreateDisplay has already refused null
// and cleared the result.
Result CreateHeadlessDisplay(Display** ppDisplay)
{
    const HeadlessConfig config = GetHeadlessConfig();
    if (!config.bDisplayAvailable) return config.eDisplayFailure;
    *ppDisplay = new HeadlessDisplay();
    return RESULT_OK;
}

// ---------------------------------------------------------- backend table --
constexpr u32 MAX_BACKENDS = 8;
// Guards the table, its count and the selected index together.
std::mutex g_backendMutex;
// Entries are replaced or added but never removed, so an index once selected stays valid. Index 0
// is the selection at start.
GraphicsBackend g_backends[MAX_BACKENDS] = {{"headless", &CreateHeadlessDisplay}};
u32 g_uBackendCount = 1;
u32 g_uSelected = 0;

}  // namespace

// The copy is made while the lock is held, so the caller gets a consistent set of values and can
// read it without locking.
HeadlessConfig GetHeadlessConfig()
{
    std::lock_guard<std::mutex> lock(g_configMutex);
    return ConfigLocked();
}

void SetHeadlessConfig(const HeadlessConfig& config)
{
    std::lock_guard<std::mutex> lock(g_configMutex);
    ConfigLocked() = config;
}

void ResetHeadlessConfig() { SetHeadlessConfig(HeadlessConfig()); }

void FailNextDeviceCreates(u32 uCount, Result eResult)
{
    std::lock_guard<std::mutex> lock(g_configMutex);
    // The count and the result are set under one lock, so TakeDeviceCreateFault cannot pair a new
    // count with an old result.
    ConfigLocked().uFailDeviceCreates = uCount;
    ConfigLocked().eCreateFailure = eResult;
}

// Uses up one planned failure per call; RESULT_OK means none is left. After
// FailNextDeviceCreates(2, e) two calls return e and the third returns RESULT_OK.
Result TakeDeviceCreateFault()
{
    std::lock_guard<std::mutex> lock(g_configMutex);
    HeadlessConfig& config = ConfigLocked();
    if (config.uFailDeviceCreates == 0) return RESULT_OK;
    --config.uFailDeviceCreates;
    return config.eCreateFailure;
}

Result CreateDisplay(u32 uVersion, Display** ppDisplay)
{
    if (ppDisplay == nullptr) return RESULT_INVALID_CALL;
    *ppDisplay = nullptr;
    if (uVersion != DISPLAY_VERSION) return RESULT_INVALID_CALL;
    Result (*pfnCreate)(Display**) = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_backendMutex);
        // Only the pointer is fetched under the lock. The creating function runs after it is
        // released, so it may use the backend table itself without a deadlock.
        pfnCreate = g_backends[g_uSelected].pfnCreateDisplay;
    }
    return pfnCreate(ppDisplay);
}

bool RegisterGraphicsBackend(const GraphicsBackend& backend)
{
    if (backend.pszName == nullptr || backend.pfnCreateDisplay == nullptr) return false;
    std::lock_guard<std::mutex> lock(g_backendMutex);
    for (u32 i = 0; i < g_uBackendCount; ++i) {
        if (std::strcmp(g_backends[i].pszName, backend.pszName) == 0) {
            // Replacing in place keeps the index, so a selected backend stays selected and the
            // next CreateDisplay uses the new entry. This works even when the table is full.
            g_backends[i] = backend;
            return true;
        }
    }
    if (g_uBackendCount == MAX_BACKENDS) return false;
    g_backends[g_uBackendCount++] = backend;
    return true;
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
    // An unknown name leaves the earlier selection in force.
    return false;
}

const char* GetGraphicsBackendName()
{
    std::lock_guard<std::mutex> lock(g_backendMutex);
    // Returns the pointer that was registered, not a copy, so a backend's name must outlive its
    // entry.
    return g_backends[g_uSelected].pszName;
}

}  // namespace plat
