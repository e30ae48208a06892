// Device creation and system start and stop (see csystem.h).
#include "system/csystem.h"

#include <cstring>

#include "platform/gfx_backend.h"
#include "platform/timer_period.h"
#include "system/cfileio.h"
#include "system/chardware.h"
#include "system/cmemory.h"
#include "system/ctask.h"
#include "system/cthread.h"
#include "system/cvsync.h"
#include "system/frame_present.h"
#include "system/main_window.h"
#include "system/micro_clock.h"
#include "system/mouse_input.h"
#include "system/pad_input.h"
#include "system/program_hooks.h"
#include "system/shared_state.h"

namespace {

// Creates the display, the device and the buffers and render targets that depend on it, then
// starts clock, threads, file table and input, and later tears all of it down. The graphics
// objects are kept in one static record that the creation steps fill and the accessors read,
// handing out plain pointers without adding a reference. The memory arena must exist first, since
// the vertex-buffer pointers live in a block of it. Full-screen mode and offscreen format are
// stored settings that take effect at the next creation, so they have to be set before InitSystem.
struct DeviceObjects {
    plat::Display* pDisplay;
    plat::Device* pDevice;
    plat::DeviceType eType;
    plat::DisplayMode desktop;
    plat::PresentParams present;
    void* hWindow;
    s32 iWidth;
    s32 iHeight;
    u8 bExclusive;
    s32 iOffscreenFormat;
    plat::IndexBuffer* pSequential;
    plat::IndexBuffer* pQuads;
    s32 iRing;
    u32 uWriteOffset;
    plat::Texture* pColorTexture;
    plat::Surface* pColorSurface;
    plat::Texture* pDepthTexture;
    plat::Surface* pDepthSurface;
};
DeviceObjects s_dev{};
// Holds the two dynamic vertex-buffer pointers.
MemAllocInfo s_vertexBufferBlock;

// Null while no block is held, so callers handle a refused allocation and already released buffers
// in the same way.
plat::VertexBuffer** VertexBufferSlots()
{
    return s_vertexBufferBlock.IsHeld() ? reinterpret_cast<plat::VertexBuffer**>(s_vertexBufferBlock.m_pData)
                                        : nullptr;
}

bool FillIndexBuffer(plat::IndexBuffer* pBuffer, bool bQuads)
{
    void* pData = nullptr;
    if (pBuffer->Lock(0, 0, &pData, 0) != plat::RESULT_OK || pData == nullptr) {
        return false;
    }
    u16* pIndices = static_cast<u16*>(pData);
    if (bQuads) {
        for (u32 q = 0; q < QUAD_INDEX_QUADS; ++q) {
            // Each quad takes four vertices and six indices; its two triangles share the edge v+1,
            // v+2 and wind the same way. For q = 1, v is 4 and entries 6 to 11 become 4, 5, 6, 6,
            // 5, 7.
            const u16 v = static_cast<u16>(q * 4);
            u16* p = pIndices + q * 6;
            p[0] = v;
            p[1] = static_cast<u16>(v + 1);
            p[2] = static_cast<u16>(v + 2);
            p[3] = static_cast<u16>(v + 2);
            p[4] = static_cast<u16>(v + 1);
            p[5] = static_cast<u16>(v + 3);
        }
    } else {
        for (u32 i = 0; i < SEQUENTIAL_INDEX_COUNT; ++i) {
            pIndices[i] = static_cast<u16>(i);
        }
    }
    pBuffer->Unlock();
    return true;
}

// A failed creation nulls the pointer. A failed fill leaves the new buffer in *ppBuffer, where
// ReleaseDeviceBuffers finds it.
bool MakeIndexBuffer(plat::Device* pDevice, plat::IndexBuffer** ppBuffer, bool bQuads)
{
    if (pDevice->CreateIndexBuffer(INDEX_BUFFER_BYTES, plat::USAGE_WRITE_ONLY, plat::FMT_INDEX16,
                                   plat::POOL_MANAGED, ppBuffer) != plat::RESULT_OK) {
        *ppBuffer = nullptr;
        return false;
    }
    return FillIndexBuffer(*ppBuffer, bQuads);
}

// Sets up drawing without shaders: identity transforms, no lighting, colour taken from the
// vertices. Blending weighs the source by its alpha and the target by the rest, so an alpha of
// 0.25 gives a quarter of the new colour and three quarters of the old. Runs each time
// CreateDeviceBuffers succeeds.
void SetFixedFunctionDefaults(plat::Device* pDevice)
{
    const plat::Matrix4 identity = plat::IdentityMatrix();
    pDevice->SetTransform(plat::TRANSFORM_WORLD, &identity);
    pDevice->SetTransform(plat::TRANSFORM_VIEW, &identity);
    pDevice->SetTransform(plat::TRANSFORM_PROJECTION, &identity);
    pDevice->SetRenderState(plat::RS_CULL_MODE, plat::CULL_NONE);
    pDevice->SetVertexShader(nullptr);
    pDevice->SetPixelShader(nullptr);
    pDevice->SetRenderState(plat::RS_DEPTH_ENABLE, plat::DEPTH_ON);
    pDevice->SetRenderState(plat::RS_LIGHTING, 0);
    pDevice->SetRenderState(plat::RS_FILL_MODE, plat::FILL_SOLID);
    pDevice->SetRenderState(plat::RS_ALPHA_BLEND_ENABLE, 1);
    pDevice->SetRenderState(plat::RS_SRC_BLEND, plat::BLEND_SRC_ALPHA);
    pDevice->SetRenderState(plat::RS_DEST_BLEND, plat::BLEND_INV_SRC_ALPHA);
    pDevice->SetRenderState(plat::RS_DIFFUSE_MATERIAL_SOURCE, plat::MATERIAL_SOURCE_COLOR1);
    pDevice->SetRenderState(plat::RS_COLOR_VERTEX, 1);
    pDevice->SetRenderState(plat::RS_SCISSOR_TEST_ENABLE, 0);
    pDevice->SetRenderState(plat::RS_POINT_SPRITE_ENABLE, 1);
}

}  // namespace

// ----------------------------------------------------------------- creation

bool CreateDirect3DDevice(s32 iWidth, s32 iHeight)
{
    // The desktop mode is read before anything else because the back buffer takes its format from
    // it.
    if (s_dev.pDisplay == nullptr || iWidth <= 0 || iHeight <= 0 ||
        s_dev.pDisplay->GetAdapterDisplayMode(0, &s_dev.desktop) != plat::RESULT_OK) {
        return false;
    }
    // The index-buffer pointers are dropped here, not released, so ReleaseDeviceBuffers has to run
    // before a device is created again.
    s_dev.uWriteOffset = 0;
    s_dev.pSequential = nullptr;
    s_dev.pQuads = nullptr;

    plat::PresentParams params;
    params.uBackBufferWidth = static_cast<u32>(iWidth);
    params.uBackBufferHeight = static_cast<u32>(iHeight);
    params.eBackBufferFormat = s_dev.desktop.eFormat;
    params.uBackBufferCount = 1;
    params.uMultiSampleType = 0;
    params.eSwapEffect = plat::SWAP_DISCARD;
    params.pDeviceWindow = s_dev.hWindow;
    params.bWindowed = !s_dev.bExclusive;
    // No automatic depth buffer is requested; CreateOffscreenTargets makes the depth surface
    // itself.
    params.bEnableAutoDepthStencil = false;
    params.eAutoDepthStencilFormat = plat::FMT_D24S8;
    params.uFlags = 0;
    // A refresh rate is given only for exclusive full screen; a windowed device gets 0.
    params.uFullScreenRefreshRate = s_dev.bExclusive ? static_cast<u32>(GetAdapterModeRefresh()) : 0;
    params.uPresentationInterval = plat::PRESENT_INTERVAL_DEFAULT;

    struct Attempt {
        plat::DeviceType eType;
        u32 uProcessing;
    };
    // Tried in order, the first success wins: hardware with hardware vertex processing, then
    // hardware with software vertex processing, then the reference device. GetCreatedDeviceType
    // tells which type was taken.
    constexpr Attempt kAttempts[] = {
        {plat::DEVICE_HARDWARE, plat::CREATE_HARDWARE_VERTEX_PROCESSING},
        {plat::DEVICE_HARDWARE, plat::CREATE_SOFTWARE_VERTEX_PROCESSING},
        {plat::DEVICE_REFERENCE, plat::CREATE_SOFTWARE_VERTEX_PROCESSING},
    };
    for (const Attempt& rAttempt : kAttempts) {
        // CreateDevice gets the parameters by address and may change them, so each attempt starts
        // from a fresh copy. The copy of the successful attempt is the one kept for
        // GetPresentParams.
        plat::PresentParams tried = params;
        plat::Device* pDevice = nullptr;
        if (s_dev.pDisplay->CreateDevice(0, rAttempt.eType, s_dev.hWindow,
                                         rAttempt.uProcessing | plat::CREATE_MULTITHREADED, &tried,
                                         &pDevice) == plat::RESULT_OK &&
            pDevice != nullptr) {
            s_dev.pDevice = pDevice;
            s_dev.eType = rAttempt.eType;
            s_dev.present = tried;
            return true;
        }
    }
    return false;
}

bool CreateDeviceBuffers(s32 iWidth, s32 iHeight)
{
    plat::Device* pDevice = s_dev.pDevice;
    if (pDevice == nullptr) {
        return false;
    }
    // Negative sizes become 0; cast directly to unsigned they would turn into huge ones.
    const plat::Viewport viewport{0, 0, static_cast<u32>(iWidth > 0 ? iWidth : 0),
                                  static_cast<u32>(iHeight > 0 ? iHeight : 0), 0.0f, 1.0f};
    pDevice->SetViewport(&viewport);
    // Both index buffers are required: a failure ends the function here, before the vertex buffers
    // and the default states.
    if (!MakeIndexBuffer(pDevice, &s_dev.pSequential, false) || !MakeIndexBuffer(pDevice, &s_dev.pQuads, true)) {
        return false;
    }
    // A block still held is used again, because allocating into a held handle would lose the old
    // block. If the arena refuses, the slots stay null, the loop below is skipped and the function
    // still succeeds, so GetDynamicVertexBuffer can return null.
    if (!s_vertexBufferBlock.IsHeld()) {
        CMemory::MemAlloc(&s_vertexBufferBlock, static_cast<s32>(sizeof(plat::VertexBuffer*)) * 2, MEM_KIND_DATA, 16,
                          "CreateDeviceBuffers");
    }
    if (plat::VertexBuffer** ppSlots = VertexBufferSlots()) {
        for (s32 i = 0; i < DYNAMIC_VERTEX_BUFFER_COUNT; ++i) {
            ppSlots[i] = nullptr;
            pDevice->CreateVertexBuffer(DYNAMIC_VERTEX_BUFFER_BYTES, plat::USAGE_DYNAMIC | plat::USAGE_WRITE_ONLY, 0,
                                        plat::POOL_DEFAULT, &ppSlots[i]);
        }
    }
    SetFixedFunctionDefaults(pDevice);
    return true;
}

// Must run while the arena still exists, since the slots are read from its memory.
void ReleaseDeviceBuffers()
{
    plat::SafeRelease(s_dev.pSequential);
    plat::SafeRelease(s_dev.pQuads);
    if (plat::VertexBuffer** ppSlots = VertexBufferSlots()) {
        for (s32 i = 0; i < DYNAMIC_VERTEX_BUFFER_COUNT; ++i) {
            plat::SafeRelease(ppSlots[i]);
        }
    }
    // Freed only after the loop above, which needs the pointers stored in this block.
    if (s_vertexBufferBlock.IsHeld()) {
        CMemory::MemFree(&s_vertexBufferBlock);
    }
}

// Both targets have the screen size and one mip level. Any failure releases what was made so far,
// so the caller gets either all four objects or none.
bool CreateOffscreenTargets()
{
    plat::Device* pDevice = s_dev.pDevice;
    if (pDevice == nullptr) {
        return false;
    }
    const u32 uWidth = static_cast<u32>(GetScreenWidth());
    const u32 uHeight = static_cast<u32>(GetScreenHeight());
    // Index 1 selects the format without alpha; 0, the initial value, selects the one with alpha.
    const plat::Format eColor = s_dev.iOffscreenFormat == 1 ? plat::FMT_R8G8B8 : plat::FMT_A8R8G8B8;
    if (pDevice->CreateTexture(uWidth, uHeight, 1, plat::USAGE_RENDER_TARGET, eColor, plat::POOL_DEFAULT,
                               &s_dev.pColorTexture) != plat::RESULT_OK ||
        s_dev.pColorTexture->GetSurfaceLevel(0, &s_dev.pColorSurface) != plat::RESULT_OK) {
        ReleaseOffscreenTargets();
        return false;
    }
    if (pDevice->CreateTexture(uWidth, uHeight, 1, plat::USAGE_DEPTH_STENCIL, plat::FMT_D24S8, plat::POOL_DEFAULT,
                               &s_dev.pDepthTexture) != plat::RESULT_OK ||
        s_dev.pDepthTexture->GetSurfaceLevel(0, &s_dev.pDepthSurface) != plat::RESULT_OK) {
        ReleaseOffscreenTargets();
        return false;
    }
    return true;
}

// Also called on failure paths where some of the pointers are still null. Each surface goes before
// the texture it came from.
void ReleaseOffscreenTargets()
{
    ReleaseFrameReferences();
    plat::SafeRelease(s_dev.pColorSurface);
    plat::SafeRelease(s_dev.pColorTexture);
    plat::SafeRelease(s_dev.pDepthSurface);
    plat::SafeRelease(s_dev.pDepthTexture);
}

// Gives 0 on success and -1 on failure. Objects made before a failure stay in the record, and
// InitSystem releases them.
s32 CreateDevice()
{
    s_dev.hWindow = GetMainWindow();
    s_dev.iWidth = GetScreenWidth();
    s_dev.iHeight = GetScreenHeight();
    SetDeviceBackBufferSize(s_dev.iWidth, s_dev.iHeight);
    if (plat::CreateDisplay(plat::DISPLAY_VERSION, &s_dev.pDisplay) != plat::RESULT_OK) {
        s_dev.pDisplay = nullptr;
        return -1;
    }
    // The order matters: the device needs the display, and buffers and targets need the device.
    // The first failure skips the remaining steps.
    if (!CreateDirect3DDevice(s_dev.iWidth, s_dev.iHeight) || !CreateDeviceBuffers(s_dev.iWidth, s_dev.iHeight) ||
        !CreateOffscreenTargets()) {
        return -1;
    }
    return 0;
}

// ------------------------------------------------------------ start and stop

s32 InitSystem()
{
    // The device comes first, so on failure no timer period, thread or input has been started and
    // only graphics objects need undoing, dependants before the device and the device before the
    // display.
    if (CreateDevice() != 0) {
        NoteStep("CreateDeviceFailed");
        ReleaseOffscreenTargets();
        ReleaseDeviceBuffers();
        plat::SafeRelease(s_dev.pDevice);
        plat::SafeRelease(s_dev.pDisplay);
        return -1;
    }
    NoteStep("CreateDevice");
    // TermSystem ends the period with the same argument; the two calls must stay matched.
    plat::BeginTimerPeriod(1);
    InitMicrosecondClock();
    ResetFrameState();
    ResetPacing();
    NoteStep("TimerAndClock");
    StartJobWorkers();
    NoteStep("StartJobWorkers");
    StartTaskThreads();
    NoteStep("StartTaskThreads");
    CFileIO::InitTable();
    NoteStep("InitFileTable");
    InitKeyboard();
    NoteStep("InitKeyboard");
    InitMouse();
    NoteStep("InitMouse");
    GetRenderHooks().InitRenderDefaults();
    GetRenderHooks().ClearRecoveryLists();
    return 0;
}

void TermSystem()
{
    plat::EndTimerPeriod(1);
    ClearOffscreenBinding();
    NoteStep("EndTimerPeriod");
    // Job workers and task threads stop before files, input and graphics objects go away, so that
    // nothing running on them can still use those.
    StopJobWorkers();
    NoteStep("StopJobWorkers");
    StopTaskThreads();
    NoteStep("StopTaskThreads");
    CFileIO::CloseAll();
    NoteStep("CloseAllFiles");
    ReleaseKeyboard();
    NoteStep("ReleaseKeyboard");
    TermMouse();
    NoteStep("TermMouse");
    // Shaders, targets and buffers belong to the device, so they are released before it, and the
    // display goes after the device.
    GetRenderHooks().ReleaseShaders();
    ReleaseOffscreenTargets();
    NoteStep("ReleaseOffscreenTargets");
    ReleaseDeviceBuffers();
    NoteStep("ReleaseDeviceBuffers");
    plat::SafeRelease(s_dev.pDevice);
    NoteStep("ReleaseDevice");
    plat::SafeRelease(s_dev.pDisplay);
    NoteStep("ReleaseGraphicsSystem");
    GetRenderHooks().ClearRecoveryLists();
}

// ---------------------------------------------------------------- settings

void SetExclusiveFullScreen(bool bExclusive)
{
    // Only stores the choice; an existing device keeps its mode.
    s_dev.bExclusive = bExclusive ? 1 : 0;
}

bool IsExclusiveFullScreen()
{
    return s_dev.bExclusive != 0;
}

void SetOffscreenFormat(s32 iIndex)
{
    // Any other index is ignored and the earlier choice stays.
    if (iIndex == 0 || iIndex == 1) {
        s_dev.iOffscreenFormat = iIndex;
    }
}

s32 GetOffscreenFormat()
{
    return s_dev.iOffscreenFormat;
}

// --------------------------------------------------------------- accessors

plat::Device* GetDevice()
{
    return s_dev.pDevice;
}

plat::Display* GetGraphicsSystem()
{
    return s_dev.pDisplay;
}

plat::DeviceType GetCreatedDeviceType()
{
    return s_dev.eType;
}

const plat::DisplayMode& GetDesktopDisplayMode()
{
    return s_dev.desktop;
}

const plat::PresentParams& GetPresentParams()
{
    return s_dev.present;
}

// Replaces the stored copy only; the device is not reset here.
void SetPresentParams(const plat::PresentParams& rParams)
{
    s_dev.present = rParams;
}

plat::IndexBuffer* GetSequentialIndexBuffer()
{
    return s_dev.pSequential;
}

plat::IndexBuffer* GetQuadIndexBuffer()
{
    return s_dev.pQuads;
}

// The buffer at the current ring position, or null when the slot block is not held.
plat::VertexBuffer* GetDynamicVertexBuffer()
{
    plat::VertexBuffer** ppSlots = VertexBufferSlots();
    return ppSlots ? ppSlots[s_dev.iRing] : nullptr;
}

s32 GetDynamicVertexBufferIndex()
{
    return s_dev.iRing;
}

u32 GetDynamicWriteOffset()
{
    return s_dev.uWriteOffset;
}

// Stored as given, without a range check; keeping it inside the current buffer is up to the
// caller.
void SetDynamicWriteOffset(u32 uOffset)
{
    s_dev.uWriteOffset = uOffset;
}

void AdvanceDynamicVertexBuffer()
{
    // With two buffers the index runs 0, 1, 0. The write offset belongs to the current buffer, so
    // it restarts at 0 with each step.
    s_dev.iRing = (s_dev.iRing + 1) % DYNAMIC_VERTEX_BUFFER_COUNT;
    s_dev.uWriteOffset = 0;
}

plat::Texture* GetOffscreenColorTexture()
{
    return s_dev.pColorTexture;
}

plat::Surface* GetOffscreenColorSurface()
{
    return s_dev.pColorSurface;
}

plat::Texture* GetOffscreenDepthTexture()
{
    return s_dev.pDepthTexture;
}

plat::Surface* GetOffscreenDepthSurface()
{
    return s_dev.pDepthSurface;
}
