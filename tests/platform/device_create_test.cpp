/*
 * Checks display and device creation against the adapter described by a CheckedConfig: its modes,
 * its device types, its caps and the formats it supports. The tests set the config before they
 * create the display or device that is to reflect it. The fallback test also injects creation
 * failures and tries device types in order until one works. Other tests vary the creation flags
 * and present parameters, then query the device for its back buffer, depth surface and caps.
 */
#include "gfx_fixture.h"

using namespace plat;

namespace {

// One device type paired with the vertex processing flag to ask for; its index in the table is
// what FirstWorking returns.
struct Attempt {
    DeviceType eType;
    u32 uProcessing;
};

// The order a caller falls back through.
const Attempt kFallbacks[] = {
    {DEVICE_HARDWARE, CREATE_HARDWARE_VERTEX_PROCESSING},
    {DEVICE_HARDWARE, CREATE_SOFTWARE_VERTEX_PROCESSING},
    {DEVICE_REFERENCE, CREATE_SOFTWARE_VERTEX_PROCESSING},
};

// Index of the first attempt that succeeds, -1 when none; the device is released.
int FirstWorking(Display* pDisplay)
{
    for (int i = 0; i < 3; ++i) {
        // Built afresh for each attempt, because CreateDevice takes it through a non-const pointer
        // and nothing written by a refused call should reach the next one.
        PresentParams p;
        p.uBackBufferWidth = 64;
        p.uBackBufferHeight = 64;
        Device* pDevice = nullptr;
        const Result e = pDisplay->CreateDevice(0, kFallbacks[i].eType, nullptr,
                                                kFallbacks[i].uProcessing | CREATE_MULTITHREADED, &p, &pDevice);
        if (e == RESULT_OK) {
            CreationParameters cp;
            pDevice->GetCreationParameters(&cp);
            EXPECT_EQ(cp.eDeviceType, kFallbacks[i].eType);
            // Masked before comparing, since the creation flags also contained
            // CREATE_MULTITHREADED.
            EXPECT_EQ(cp.uBehaviorFlags & kFallbacks[i].uProcessing, kFallbacks[i].uProcessing);
            pDevice->Release();
            return i;
        }
        // A refused creation must leave no device behind; otherwise the loop would move on and
        // lose a reference.
        EXPECT_EQ(pDevice, nullptr);
    }
    return -1;
}

}  // namespace

TEST_F(GfxTest, SurveyListsModesOfOneFormatInOrderAndTheDesktopMode)
{
    CheckedConfig config;
    config.desktopMode = {2560, 1440, 60, FMT_X8R8G8B8};
    config.modes = {{1920, 1080, 60, FMT_X8R8G8B8}, {1920, 1080, 144, FMT_X8R8G8B8}, {800, 600, 60, FMT_R5G6B5},
                    {2560, 1440, 60, FMT_X8R8G8B8}};
    SetCheckedConfig(config);
    Display* pDisplay = nullptr;
    ASSERT_EQ(CreateDisplay(DISPLAY_VERSION, &pDisplay), RESULT_OK);
    DisplayMode mode;
    ASSERT_EQ(pDisplay->GetAdapterDisplayMode(0, &mode), RESULT_OK);
    EXPECT_EQ(mode.uWidth, 2560u);
    EXPECT_EQ(mode.eFormat, FMT_X8R8G8B8);
    // Three of the four configured modes are X8R8G8B8, so the valid indices are 0 to 2. Index 1 is
    // the 144 Hz entry, which shows that the configured order is kept, and index 3 is the first
    // one refused.
    ASSERT_EQ(pDisplay->GetAdapterModeCount(0, FMT_X8R8G8B8), 3u);
    EXPECT_EQ(pDisplay->GetAdapterModeCount(0, FMT_R5G6B5), 1u);
    ASSERT_EQ(pDisplay->EnumAdapterModes(0, FMT_X8R8G8B8, 1, &mode), RESULT_OK);
    EXPECT_EQ(mode.uRefreshRate, 144u);
    EXPECT_EQ(pDisplay->EnumAdapterModes(0, FMT_X8R8G8B8, 3, &mode), RESULT_INVALID_CALL);
    // The config describes a single adapter, so adapter 1 is out of range.
    EXPECT_EQ(pDisplay->GetAdapterDisplayMode(1, &mode), RESULT_INVALID_CALL);
    pDisplay->Release();
}

TEST_F(GfxTest, DisplayCreationChecksVersionAndCanBeMadeToFail)
{
    Display* pDisplay = nullptr;
    // A version other than DISPLAY_VERSION is refused even though a display is available, and the
    // output pointer stays null.
    EXPECT_EQ(CreateDisplay(31, &pDisplay), RESULT_INVALID_CALL);
    EXPECT_EQ(pDisplay, nullptr);
    CheckedConfig config;
    config.bDisplayAvailable = false;
    SetCheckedConfig(config);
    EXPECT_EQ(CreateDisplay(DISPLAY_VERSION, &pDisplay), RESULT_NOT_AVAILABLE);
    EXPECT_EQ(pDisplay, nullptr);
    EXPECT_STREQ(GetGraphicsBackendName(), "headless");
    // An unknown name must leave the current backend selected, so the name is read both before and
    // after.
    EXPECT_FALSE(SelectGraphicsBackend("no-such-backend"));
    EXPECT_STREQ(GetGraphicsBackendName(), "headless");
}

TEST_F(GfxTest, CreationFallsBackThroughHardwareSoftwareAndReference)
{
    struct Case {
        bool bHardware, bHardwareProcessing, bReference;
        u32 uFailNext;
        int iExpected;
    };
    // The last two rows leave every device type available, so only the injected failures decide.
    // One failure uses up attempt 0 and attempt 1 succeeds; three failures use up attempts 0, 1
    // and 2, giving -1.
    const Case cases[] = {
        {true, true, true, 0, 0},    // hardware processing works
        {true, false, true, 0, 1},   // no hardware vertex processing: software processing
        {false, false, true, 0, 2},  // no hardware device: reference
        {false, false, false, 0, -1},
        {true, true, true, 1, 1},    // the first creation is made to fail
        {true, true, true, 3, -1},   // all three are made to fail
    };
    for (const Case& c : cases) {
        CheckedConfig config;
        config.bHardwareDevice = c.bHardware;
        config.bHardwareVertexProcessing = c.bHardwareProcessing;
        config.bReferenceDevice = c.bReference;
        SetCheckedConfig(config);
        // Armed before the attempts begin; the count is spent by the CreateDevice calls inside
        // FirstWorking.
        FailNextDeviceCreates(c.uFailNext);
        Display* pDisplay = nullptr;
        ASSERT_EQ(CreateDisplay(DISPLAY_VERSION, &pDisplay), RESULT_OK);
        EXPECT_EQ(FirstWorking(pDisplay), c.iExpected)
            << "hardware " << c.bHardware << " hw processing " << c.bHardwareProcessing << " reference "
            << c.bReference << " failing " << c.uFailNext;
        pDisplay->Release();
    }
}

TEST_F(GfxTest, CreationRefusesBadFlagsAndPresentParameters)
{
    Display* pDisplay = nullptr;
    ASSERT_EQ(CreateDisplay(DISPLAY_VERSION, &pDisplay), RESULT_OK);
    // Takes the parameters by value, so whatever CreateDevice writes stays out of the caller's
    // copy. A device that does get made is released at once, and only the result code is left to
    // compare.
    auto create = [&](u32 uFlags, PresentParams p) {
        Device* pDevice = nullptr;
        const Result e = pDisplay->CreateDevice(0, DEVICE_HARDWARE, nullptr, uFlags, &p, &pDevice);
        SafeRelease(pDevice);
        return e;
    };
    const u32 kHw = CREATE_HARDWARE_VERTEX_PROCESSING;
    EXPECT_EQ(create(CREATE_MULTITHREADED, Windowed()), RESULT_INVALID_CALL) << "no vertex processing flag";
    EXPECT_EQ(create(kHw | CREATE_SOFTWARE_VERTEX_PROCESSING, Windowed()), RESULT_INVALID_CALL) << "two flags";

    // Each case below starts again from Windowed() and changes one thing, so a refusal can be
    // traced to that setting.
    PresentParams p = Windowed();
    p.uFullScreenRefreshRate = 60;
    EXPECT_EQ(create(kHw, p), RESULT_INVALID_CALL) << "refresh rate in a window";
    p = Windowed(0, 240);
    EXPECT_EQ(create(kHw, p), RESULT_INVALID_CALL) << "zero width";
    p = Windowed();
    p.uMultiSampleType = 4;
    EXPECT_EQ(create(kHw, p), RESULT_INVALID_CALL) << "multisampling";
    p = Windowed();
    p.uPresentationInterval = PRESENT_INTERVAL_TWO;
    EXPECT_EQ(create(kHw, p), RESULT_INVALID_CALL) << "interval two in a window";

    // Full screen needs a listed mode at its refresh rate.
    p = Windowed(1280, 720);
    // 1280x720 is accepted at 60 Hz but not at 75 Hz. The accepted call also uses interval two,
    // which was refused in a window just above.
    p.bWindowed = false;
    p.eBackBufferFormat = FMT_X8R8G8B8;
    p.uFullScreenRefreshRate = 75;
    EXPECT_EQ(create(kHw, p), RESULT_INVALID_CALL) << "unlisted refresh rate";
    p.uFullScreenRefreshRate = 60;
    p.uPresentationInterval = PRESENT_INTERVAL_TWO;
    EXPECT_EQ(create(kHw, p), RESULT_OK);
    pDisplay->Release();
}

TEST_F(GfxTest, DeviceTakesTheDesktopFormatAndReportsItsCaps)
{
    CheckedConfig config;
    config.uSimultaneousRenderTargets = 3;
    config.fMaxPointSize = 64.0f;
    config.bVertexTextureFetch = false;
    SetCheckedConfig(config);
    PresentParams p = Windowed();
    // A count of zero still yields a back buffer, as the GetBackBuffer call for index 0 shows
    // below.
    p.uBackBufferCount = 0;
    ASSERT_EQ(MakeDevice(p), RESULT_OK);
    DeviceCaps caps;
    ASSERT_EQ(m_pDevice->GetDeviceCaps(&caps), RESULT_OK);
    EXPECT_EQ(caps.uNumSimultaneousRenderTargets, 3u);
    EXPECT_EQ(caps.fMaxPointSize, 64.0f);
    EXPECT_FALSE(caps.bVertexTextureFetch);
    EXPECT_EQ(caps.uVertexShaderVersion, 0xFFFE0300u);
    EXPECT_EQ(caps.uPixelShaderVersion, 0xFFFF0300u);

    Surface* pBack = nullptr;
    ASSERT_EQ(m_pDevice->GetBackBuffer(0, 0, BACK_BUFFER_MONO, &pBack), RESULT_OK);
    SurfaceDesc desc;
    pBack->GetDesc(&desc);
    EXPECT_EQ(desc.eFormat, FMT_X8R8G8B8) << "windowed UNKNOWN takes the desktop format";
    EXPECT_EQ(desc.uWidth, 320u);
    EXPECT_EQ(desc.ePool, POOL_DEFAULT);
    pBack->Release();
    // With three simultaneous targets the valid slots are 0 to 2, so slot 3 is refused even for a
    // null surface.
    EXPECT_EQ(m_pDevice->SetRenderTarget(3, nullptr), RESULT_INVALID_CALL) << "only three targets";
}

TEST_F(GfxTest, VertexTextureFetchIsAskedPerFormat)
{
    Display* pDisplay = nullptr;
    ASSERT_EQ(CreateDisplay(DISPLAY_VERSION, &pDisplay), RESULT_OK);
    // Asks about a texture of the given format and usage on the hardware device, with X8R8G8B8 as
    // the adapter format.
    auto check = [&](Format e, u32 uUsage) {
        return pDisplay->CheckDeviceFormat(0, DEVICE_HARDWARE, FMT_X8R8G8B8, uUsage, RESOURCE_TEXTURE, e);
    };
    EXPECT_EQ(check(FMT_R32F, USAGE_QUERY_VERTEX_TEXTURE), RESULT_OK);
    // With two usage bits in one query, the format must support both for the answer to be OK.
    EXPECT_EQ(check(FMT_A16B16G16R16F, USAGE_QUERY_VERTEX_TEXTURE | USAGE_RENDER_TARGET), RESULT_OK);
    EXPECT_EQ(check(FMT_A8R8G8B8, USAGE_QUERY_VERTEX_TEXTURE), RESULT_NOT_AVAILABLE);
    EXPECT_EQ(check(FMT_DXT1, USAGE_RENDER_TARGET), RESULT_NOT_AVAILABLE);
    EXPECT_EQ(check(FMT_D24S8, USAGE_DEPTH_STENCIL), RESULT_OK);
    // The same depth format passes with the depth usage and fails without it, so the usage is part
    // of the question.
    EXPECT_EQ(check(FMT_D24S8, 0), RESULT_NOT_AVAILABLE);
    pDisplay->Release();
}

TEST_F(GfxTest, AutomaticDepthSurfaceIsMadeAndBound)
{
    PresentParams p = Windowed(128, 64);
    p.bEnableAutoDepthStencil = true;
    p.eAutoDepthStencilFormat = FMT_D24S8;
    ASSERT_EQ(MakeDevice(p), RESULT_OK);
    Surface* pDepth = nullptr;
    ASSERT_EQ(m_pDevice->GetDepthStencilSurface(&pDepth), RESULT_OK);
    SurfaceDesc desc;
    pDepth->GetDesc(&desc);
    EXPECT_EQ(desc.eFormat, FMT_D24S8);
    EXPECT_EQ(desc.uWidth, 128u);
    EXPECT_EQ(desc.uUsage, static_cast<u32>(USAGE_DEPTH_STENCIL));
    u32 v = 0;
    m_pDevice->GetRenderState(RS_DEPTH_ENABLE, &v);
    // The test never sets this state: a device made with an automatic depth surface starts with
    // depth testing on.
    EXPECT_EQ(v, static_cast<u32>(DEPTH_ON));
    ASSERT_EQ(m_pDevice->SetDepthStencilSurface(nullptr), RESULT_OK);
    // Seeded with a non-null pointer to show that a failed query overwrites it with null. It holds
    // no reference of its own; pDepth still owns the one released below.
    Surface* pNone = pDepth;
    EXPECT_EQ(m_pDevice->GetDepthStencilSurface(&pNone), RESULT_NOT_FOUND);
    EXPECT_EQ(pNone, nullptr);
    pDepth->Release();
    p.eAutoDepthStencilFormat = FMT_A8R8G8B8;
    EXPECT_EQ(m_pDevice->Reset(&p), RESULT_INVALID_CALL) << "not a depth format";
}
