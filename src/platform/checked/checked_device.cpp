// Checked device: creation, counting, reset, present, faults and inspection.
#include "platform/checked/checked_device.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/checked/checked_objects.h"
#include "platform/pixel_ops.h"
#include "platform/window.h"

namespace plat {

// Implements a graphics device that checks its calls, can run without a renderer, and lets tests
// inject faults and inspect frames. Create validates the request, makes the device its own owner,
// builds the swap chain and then sets the default states, an order that Reset repeats for the last
// two. Status goes from OK to lost to not reset, and only a successful Reset brings it back to OK.
// Objects live by two counts, the caller's references and the device's binds. Present closes each
// frame's record, and one recursive mutex per device guards this state, so public methods can call
// one another.
u32 NextObjectSerial();

namespace {

// Finished frames kept for GetFrame, besides the one in progress.
constexpr size_t FRAME_HISTORY = 4;
constexpr u32 MAX_BACK_BUFFER_SIZE = 16384;

// Guards g_lastDevice, which is weak so that remembering the last device does not keep it alive.
std::mutex g_lastMutex;
std::weak_ptr<CheckedDevice> g_lastDevice;

bool IsBackBufferFormat(Format eFormat)
{
    switch (eFormat) {
    case FMT_X8R8G8B8:
    case FMT_A8R8G8B8:
    case FMT_R5G6B5:
    case FMT_X1R5G5B5:
    case FMT_A1R5G5B5:
    case FMT_A2R10G10B10:
        return true;
    default:
        return false;
    }
}

// The display format a back-buffer format is shown in.
Format DisplayFormatOf(Format eFormat)
{
    // Lets a back buffer with alpha match a listed mode without it. Other formats must match a
    // mode exactly.
    switch (eFormat) {
    case FMT_A8R8G8B8: return FMT_X8R8G8B8;
    case FMT_A1R5G5B5: return FMT_X1R5G5B5;
    default: return eFormat;
    }
}

// Render states are stored as u32, so float states go in as their bit pattern: 1.0f becomes
// 0x3F800000, not 1.
u32 FloatBits(f32 f)
{
    u32 u;
    std::memcpy(&u, &f, 4);
    return u;
}

}  // namespace

Matrix4 IdentityMatrix()
{
    Matrix4 m{};
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
    return m;
}

// Null for a null pointer or for a device of another class.
CheckedDevice* AsChecked(Device* pDevice) { return dynamic_cast<CheckedDevice*>(pDevice); }

CheckedDevice* GetLastCheckedDevice()
{
    std::lock_guard<std::mutex> lock(g_lastMutex);
    return g_lastDevice.lock().get();
}

namespace {
// Copied by the constructor, so a change affects devices created later; SetFrameRecording switches
// a living one.
std::atomic<bool> g_bRecordFramesDefault{false};
}  // namespace

void SetFrameRecordingDefault(bool bOn) { g_bRecordFramesDefault.store(bOn); }

bool GetFrameRecordingDefault() { return g_bRecordFramesDefault.load(); }

// ---------------------------------------------------------------- creation --
CheckedDevice::CheckedDevice(const CheckedConfig& config, const CreationParameters& creation)
    : m_uSerial(NextObjectSerial()),
      m_config(config),
      m_creation(creation),
      m_uVideoBudget(config.uVideoMemoryBytes),
      m_bRecording(GetFrameRecordingDefault())
{
    m_caps.eDeviceType = creation.eDeviceType;
    m_caps.uAdapter = creation.uAdapter;
    m_caps.uMaxTextureWidth = config.uMaxTextureSize;
    m_caps.uMaxTextureHeight = config.uMaxTextureSize;
    m_caps.uMaxSimultaneousTextures = config.uSimultaneousTextures;
    // Held to MAX_RENDER_TARGETS, whatever the set-up asks for.
    m_caps.uNumSimultaneousRenderTargets = std::min<u32>(config.uSimultaneousRenderTargets, MAX_RENDER_TARGETS);
    m_caps.fMaxPointSize = config.fMaxPointSize;
    m_caps.uMaxPrimitiveCount = 0xFFFFF;
    m_caps.uMaxVertexIndex = 0xFFFFFF;
    m_caps.uMaxStreams = MAX_STREAMS;
    m_caps.uMaxStreamStride = 508;
    m_caps.uVertexShaderVersion = 0xFFFE0300u;
    m_caps.uPixelShaderVersion = 0xFFFF0300u;
    m_caps.uMaxVertexShaderConst = VS_FLOAT_CONSTANTS;
    m_caps.uMaxPixelShaderConst = PS_FLOAT_CONSTANTS;
    m_caps.bVertexTextureFetch = config.bVertexTextureFetch;
    m_caps.uPresentationIntervals = PRESENT_INTERVAL_ONE | PRESENT_INTERVAL_TWO | PRESENT_INTERVAL_THREE |
                                    PRESENT_INTERVAL_FOUR | PRESENT_INTERVAL_IMMEDIATE;
    // Sized here once; ResetStates refills it in place.
    m_extraTransforms.assign(255 + 8, IdentityMatrix());
}

CheckedDevice::~CheckedDevice()
{
    m_pRenderer.reset();  // while the device's members are still whole
}

// Replaces and destroys any earlier renderer. With none attached the device still works: Present
// then succeeds without showing anything.
void CheckedDevice::AttachRenderer(std::unique_ptr<DeviceRenderer> pRenderer)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_pRenderer = std::move(pRenderer);
}

// Brings a surface's memory up to date before it is read. MemoryWritten is the counterpart, called
// once memory has been changed.
void CheckedDevice::SyncForMemory(CheckedSurface* pSurface)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (pSurface == nullptr) return;
    PixelLevel& px = pSurface->Pixels();
    if (px.bRendererNewer) {
        if (m_pRenderer) m_pRenderer->Download(pSurface);
        px.bRendererNewer = false;
    }
    // Comes after the download, so that the downloaded pixels cannot overwrite the fill.
    px.ApplyPendingFill();
}

void CheckedDevice::MemoryWritten(CheckedSurface* pSurface)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (pSurface == nullptr) return;
    PixelLevel& px = pSurface->Pixels();
    px.bRendererNewer = false;
    // Memory now holds the newest pixels; the raised version shows that copies taken earlier are
    // out of date.
    ++px.uVersion;
}

Result CheckedDevice::Create(const CheckedConfig& config, u32 uAdapter, DeviceType eType, void* pFocusWindow,
                              u32 uBehaviorFlags, PresentParams* pParams, Device** ppDevice)
{
    // A refusal here leaves *ppDevice as it was; later failures leave it null.
    if (ppDevice == nullptr || pParams == nullptr || uAdapter != 0) {
        return RESULT_INVALID_CALL;
    }
    *ppDevice = nullptr;
    const u32 uProcessing = uBehaviorFlags & (CREATE_SOFTWARE_VERTEX_PROCESSING | CREATE_HARDWARE_VERTEX_PROCESSING |
                                              CREATE_MIXED_VERTEX_PROCESSING);
    // Exactly one processing mode must be set: software and hardware together equal none of the
    // three and are refused.
    if (uProcessing != CREATE_SOFTWARE_VERTEX_PROCESSING && uProcessing != CREATE_HARDWARE_VERTEX_PROCESSING &&
        uProcessing != CREATE_MIXED_VERTEX_PROCESSING) {
        return RESULT_INVALID_CALL;
    }
    // Taken after the argument checks, so a malformed call does not use up an injected failure,
    // but before the device type check, so an unsupported type does.
    const Result eFault = TakeDeviceCreateFault();
    if (eFault != RESULT_OK) {
        return eFault;
    }
    switch (eType) {
    case DEVICE_HARDWARE:
        if (!config.bHardwareDevice ||
            (uProcessing != CREATE_SOFTWARE_VERTEX_PROCESSING && !config.bHardwareVertexProcessing)) {
            return RESULT_NOT_AVAILABLE;
        }
        break;
    case DEVICE_REFERENCE:
        if (!config.bReferenceDevice) return RESULT_NOT_AVAILABLE;
        break;
    default:
        return RESULT_NOT_AVAILABLE;
    }
    // Must be owned by a shared_ptr before MakeSwapChain runs, because that calls
    // shared_from_this.
    auto pDevice = std::make_shared<CheckedDevice>(config, CreationParameters{uAdapter, eType, pFocusWindow,
                                                                               uBehaviorFlags});
    // Declared after pDevice and so released before it: on an early return the mutex is unlocked
    // before the device that contains it is destroyed.
    std::lock_guard<std::recursive_mutex> lock(pDevice->m_mutex);
    // Also fills in defaults in the caller's parameters, which is why m_present is copied only
    // afterwards.
    const Result eCheck = pDevice->CheckPresentParams(pParams);
    if (eCheck != RESULT_OK) {
        return eCheck;
    }
    pDevice->m_present = *pParams;
    // The device holds itself, so it outlives this function while the caller has only a raw
    // pointer. Release lets go of this reference when the count reaches 0.
    pDevice->m_pSelf = pDevice;
    const Result eChain = pDevice->MakeSwapChain();
    if (eChain != RESULT_OK) {
        pDevice->m_pSelf.reset();
        return eChain;
    }
    pDevice->ResetStates();
    {
        std::lock_guard<std::mutex> lastLock(g_lastMutex);
        g_lastDevice = pDevice;
    }
    *ppDevice = pDevice.get();
    // The hook runs with the device's lock held, here and in Reset.
    CallPresentationHook(pParams->pDeviceWindow ? pParams->pDeviceWindow : pFocusWindow, *pParams);
    return RESULT_OK;
}

// Validates the parameters against the set-up and the caps, and fills in the format and buffer
// count. It writes to them only once all checks have passed, so a refusal leaves them unchanged.
Result CheckedDevice::CheckPresentParams(PresentParams* p)
{
    if (p->uBackBufferWidth == 0 || p->uBackBufferHeight == 0 || p->uBackBufferWidth > MAX_BACK_BUFFER_SIZE ||
        p->uBackBufferHeight > MAX_BACK_BUFFER_SIZE) {
        return RESULT_INVALID_CALL;
    }
    if (p->uBackBufferCount > 3 || p->uMultiSampleType != 0 || p->eSwapEffect < SWAP_DISCARD ||
        p->eSwapEffect > SWAP_COPY) {
        return RESULT_INVALID_CALL;
    }
    if (p->bEnableAutoDepthStencil && !IsDepthFormat(p->eAutoDepthStencilFormat)) {
        return RESULT_INVALID_CALL;
    }
    Format eFormat = p->eBackBufferFormat;
    const u32 uInterval = p->uPresentationInterval;
    if (p->bWindowed) {
        // Only a windowed device may leave the format open; in full screen FMT_UNKNOWN is refused
        // below.
        if (eFormat == FMT_UNKNOWN) eFormat = m_config.desktopMode.eFormat;
        if (p->uFullScreenRefreshRate != 0) return RESULT_INVALID_CALL;
        if (uInterval != PRESENT_INTERVAL_DEFAULT && uInterval != PRESENT_INTERVAL_ONE &&
            uInterval != PRESENT_INTERVAL_IMMEDIATE) {
            return RESULT_INVALID_CALL;
        }
    } else {
        // Size, display format and refresh rate must all match one listed mode, where a rate of 0
        // accepts any. With the default list, 1280 x 720 in FMT_A8R8G8B8 at 0 or 60 is accepted,
        // at 75 refused.
        bool bListed = false;
        for (const DisplayMode& mode : m_config.modes) {
            if (mode.eFormat == DisplayFormatOf(eFormat) && mode.uWidth == p->uBackBufferWidth &&
                mode.uHeight == p->uBackBufferHeight &&
                (p->uFullScreenRefreshRate == 0 || mode.uRefreshRate == p->uFullScreenRefreshRate)) {
                bListed = true;
            }
        }
        if (!bListed) return RESULT_INVALID_CALL;
        if (uInterval != PRESENT_INTERVAL_DEFAULT && uInterval != PRESENT_INTERVAL_IMMEDIATE &&
            (uInterval & ~m_caps.uPresentationIntervals) != 0) {
            return RESULT_INVALID_CALL;
        }
        // A value with more than one bit set keeps a bit here: ONE and TWO together are refused.
        if (uInterval != PRESENT_INTERVAL_DEFAULT && uInterval != PRESENT_INTERVAL_IMMEDIATE &&
            (uInterval & (uInterval - 1)) != 0) {
            return RESULT_INVALID_CALL;  // one interval only
        }
    }
    if (!IsBackBufferFormat(eFormat)) {
        return RESULT_INVALID_CALL;
    }
    p->eBackBufferFormat = eFormat;
    // A count of 0 means one back buffer, so m_present never holds 0 and index 0 is valid in
    // GetBackBuffer.
    if (p->uBackBufferCount == 0) p->uBackBufferCount = 1;
    return RESULT_OK;
}

// Builds the back buffer and, if asked for, the depth surface from m_present, which must be set
// before. A single surface is made whatever uBackBufferCount says. ResetStates binds both
// afterwards.
Result CheckedDevice::MakeSwapChain()
{
    auto pSelf = shared_from_this();
    m_pBackBuffer = new CheckedSurface(pSelf, m_present.eBackBufferFormat, m_present.uBackBufferWidth,
                                        m_present.uBackBufferHeight, USAGE_RENDER_TARGET, POOL_DEFAULT,
                                        (m_present.uFlags & 1u) != 0, 0);
    // No caller holds the surface yet; the device's own bind below keeps it alive. With 0
    // references it does not count as held, so it does not block Reset by itself.
    m_pBackBuffer->SetRefs(0);
    Register(m_pBackBuffer);
    BindObject(m_pBackBuffer);
    if (m_present.bEnableAutoDepthStencil) {
        m_pAutoDepth = new CheckedSurface(pSelf, m_present.eAutoDepthStencilFormat, m_present.uBackBufferWidth,
                                           m_present.uBackBufferHeight, USAGE_DEPTH_STENCIL, POOL_DEFAULT, false, 0);
        m_pAutoDepth->SetRefs(0);
        Register(m_pAutoDepth);
        BindObject(m_pAutoDepth);
    }
    return RESULT_OK;
}

// Gives up the device's own binds on the chain's surfaces. Release and Reset call ClearBindings
// first, because the target and depth slots may hold further binds on them.
void CheckedDevice::DropSwapChain()
{
    CheckedSurface* pBack = m_pBackBuffer;
    CheckedSurface* pDepth = m_pAutoDepth;
    // Cleared before the unbinding, which may destroy the surfaces, so that the members never
    // point at a deleted one.
    m_pBackBuffer = nullptr;
    m_pAutoDepth = nullptr;
    if (pBack) UnbindObject(pBack);
    if (pDepth) UnbindObject(pDepth);
}

// Puts states, constants and bindings back to their defaults. Needs m_present and the swap chain
// in place, since the depth state, viewport, scissor and the first bindings come from them.
void CheckedDevice::ResetStates()
{
    ClearBindings();
    auto& rs = m_states.renderStates;
    rs.fill(0);
    // Depth testing starts on only when the device has a depth surface of its own.
    rs[RS_DEPTH_ENABLE] = m_present.bEnableAutoDepthStencil ? DEPTH_ON : DEPTH_OFF;
    rs[RS_FILL_MODE] = FILL_SOLID;
    rs[RS_SHADE_MODE] = SHADE_GOURAUD;
    rs[RS_DEPTH_WRITE_ENABLE] = 1;
    rs[RS_LAST_PIXEL] = 1;
    rs[RS_SRC_BLEND] = BLEND_ONE;
    rs[RS_DEST_BLEND] = BLEND_ZERO;
    rs[RS_CULL_MODE] = CULL_CCW;
    rs[RS_DEPTH_FUNC] = CMP_LESS_EQUAL;
    rs[RS_ALPHA_FUNC] = CMP_ALWAYS;
    rs[RS_FOG_END] = FloatBits(1.0f);
    rs[RS_FOG_DENSITY] = FloatBits(1.0f);
    rs[RS_STENCIL_FAIL] = STENCILOP_KEEP;
    rs[RS_STENCIL_DEPTH_FAIL] = STENCILOP_KEEP;
    rs[RS_STENCIL_PASS] = STENCILOP_KEEP;
    rs[RS_STENCIL_FUNC] = CMP_ALWAYS;
    rs[RS_STENCIL_MASK] = 0xFFFFFFFFu;
    rs[RS_STENCIL_WRITE_MASK] = 0xFFFFFFFFu;
    rs[RS_TEXTURE_FACTOR] = 0xFFFFFFFFu;
    rs[RS_CLIPPING] = 1;
    rs[RS_LIGHTING] = 1;
    rs[RS_COLOR_VERTEX] = 1;
    rs[RS_LOCAL_VIEWER] = 1;
    rs[RS_DIFFUSE_MATERIAL_SOURCE] = MATERIAL_SOURCE_COLOR1;
    rs[RS_SPECULAR_MATERIAL_SOURCE] = MATERIAL_SOURCE_COLOR2;
    rs[RS_POINT_SIZE] = FloatBits(1.0f);
    rs[RS_POINT_SIZE_MIN] = FloatBits(1.0f);
    rs[RS_POINT_SCALE_A] = FloatBits(1.0f);
    rs[RS_MULTISAMPLE_ANTIALIAS] = 1;
    rs[RS_MULTISAMPLE_MASK] = 0xFFFFFFFFu;
    rs[RS_POINT_SIZE_MAX] = FloatBits(m_caps.fMaxPointSize);
    rs[RS_COLOR_WRITE_ENABLE] = 0xF;
    rs[RS_BLEND_OP] = BLENDOP_ADD;
    rs[RS_POSITION_DEGREE] = 3;
    rs[RS_NORMAL_DEGREE] = 1;
    rs[RS_MIN_TESSELLATION_LEVEL] = FloatBits(1.0f);
    rs[RS_MAX_TESSELLATION_LEVEL] = FloatBits(1.0f);
    rs[RS_ADAPTIVE_TESS_Z] = FloatBits(1.0f);
    rs[RS_CCW_STENCIL_FAIL] = STENCILOP_KEEP;
    rs[RS_CCW_STENCIL_DEPTH_FAIL] = STENCILOP_KEEP;
    rs[RS_CCW_STENCIL_PASS] = STENCILOP_KEEP;
    rs[RS_CCW_STENCIL_FUNC] = CMP_ALWAYS;
    rs[RS_COLOR_WRITE_ENABLE1] = 0xF;
    rs[RS_COLOR_WRITE_ENABLE2] = 0xF;
    rs[RS_COLOR_WRITE_ENABLE3] = 0xF;
    rs[RS_BLEND_FACTOR] = 0xFFFFFFFFu;
    rs[RS_SRC_BLEND_ALPHA] = BLEND_ONE;
    rs[RS_DEST_BLEND_ALPHA] = BLEND_ZERO;
    rs[RS_BLEND_OP_ALPHA] = BLENDOP_ADD;

    for (auto& sampler : m_states.samplerStates) {
        sampler.fill(0);
        sampler[SAMP_ADDRESS_U] = ADDRESS_WRAP;
        sampler[SAMP_ADDRESS_V] = ADDRESS_WRAP;
        sampler[SAMP_ADDRESS_W] = ADDRESS_WRAP;
        sampler[SAMP_MAG_FILTER] = FILTER_POINT;
        sampler[SAMP_MIN_FILTER] = FILTER_POINT;
        sampler[SAMP_MIP_FILTER] = FILTER_NONE;
        sampler[SAMP_MAX_ANISOTROPY] = 1;
    }
    for (u32 i = 0; i < TEXTURE_STAGE_COUNT; ++i) {
        auto& stage = m_states.stageStates[i];
        stage.fill(0);
        // Only stage 0 starts active; the others are disabled until the game sets them.
        stage[TSS_COLOR_OP] = i == 0 ? TOP_MODULATE : TOP_DISABLE;
        stage[TSS_COLOR_ARG1] = TA_TEXTURE;
        stage[TSS_COLOR_ARG2] = TA_CURRENT;
        stage[TSS_ALPHA_OP] = i == 0 ? TOP_SELECT_ARG1 : TOP_DISABLE;
        stage[TSS_ALPHA_ARG1] = TA_TEXTURE;
        stage[TSS_ALPHA_ARG2] = TA_CURRENT;
        // Each stage starts with the coordinate set of its own number.
        stage[TSS_TEX_COORD_INDEX] = i;
        stage[TSS_COLOR_ARG0] = TA_CURRENT;
        stage[TSS_ALPHA_ARG0] = TA_CURRENT;
        stage[TSS_RESULT_ARG] = TA_CURRENT;
    }
    m_states.viewport = {0, 0, m_present.uBackBufferWidth, m_present.uBackBufferHeight, 0.0f, 1.0f};
    m_states.scissor = {0, 0, static_cast<s32>(m_present.uBackBufferWidth),
                        static_cast<s32>(m_present.uBackBufferHeight)};
    m_states.world = m_states.view = m_states.projection = IdentityMatrix();
    std::fill(m_extraTransforms.begin(), m_extraTransforms.end(), IdentityMatrix());
    m_constants = ShaderConstants();
    // One range spans the vertex and pixel registers together, so all of them count as written.
    NoteConstantsWritten(0, VS_FLOAT_CONSTANTS + PS_FLOAT_CONSTANTS);
    // The frame's log (kept only while recording) notes that every register
    // went back to zero; made here for a device that records from the start.
    if (m_bRecording) {
        // SetFrameRecording may have made a log already, and a Reset in mid-frame keeps that
        // frame's log, so an existing log gets a note rather than being replaced.
        if (m_pConstLog) {
            m_pConstLog->ResetAll();
        } else {
            m_pConstLog = std::make_shared<ConstantLog>(m_constants);
        }
    }
    m_uFvf = 0;
    Rebind(m_apTargets[0], m_pBackBuffer);
    // Without an automatic depth surface m_pAutoDepth is null and the slot stays empty.
    Rebind(m_pDepth, m_pAutoDepth);
    StatesChanged();
}

// ------------------------------------------------------------- counting --
u32 CheckedDevice::AddRef()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return ++m_uRefs;
}

u32 CheckedDevice::Release()
{
    // Declared before the lock and so destroyed after it: if this is the last owner, the device
    // and its mutex go only once the mutex is unlocked.
    std::shared_ptr<CheckedDevice> pSelf;  // dropped after the lock
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // A release too many returns 0 instead of wrapping the count round.
    if (m_uRefs == 0) {
        return 0;
    }
    if (--m_uRefs > 0) {
        return m_uRefs;
    }
    m_bInScene = false;
    ClearBindings();
    DropSwapChain();
    // Moved out last, after the bindings and the chain are gone. Any other shared_ptr to the
    // device still keeps it alive beyond this call.
    pSelf = std::move(m_pSelf);
    return 0;
}

// The list does not own its objects. It serves CountHeldObjects and the return of video memory, so
// an object must leave it through ForgetObject before its memory goes.
void CheckedDevice::Register(CheckedObject* pObject) { m_objects.push_back(pObject); }

void CheckedDevice::ForgetObject(CheckedObject* pObject)
{
    // The renderer keys its copies by the object's address, which the next
    // object made may take: it drops them whichever way the object ends.
    if (m_pRenderer) m_pRenderer->Forget(pObject);
    auto it = std::find(m_objects.begin(), m_objects.end(), pObject);
    // Memory is given back only for a listed object, so a second call for the same one subtracts
    // nothing. The minimum keeps the unsigned total from wrapping below 0.
    if (it != m_objects.end()) {
        m_objects.erase(it);
        m_uVideoUsed -= std::min(m_uVideoUsed, pObject->VideoBytes());
    }
}

void CheckedDevice::DestroyObject(CheckedObject* pObject)
{
    // Must come before the delete, since it still asks the object for its size.
    ForgetObject(pObject);
    delete pObject;
}

// The bind is counted on the object CountedObject() returns, which need not be pObject itself.
// UnbindObject asks the same way, so both reach the same counter.
void CheckedDevice::BindObject(CheckedObject* pObject) { pObject->CountedObject()->AddBind(); }

void CheckedDevice::UnbindObject(CheckedObject* pObject)
{
    CheckedObject* pCounted = pObject->CountedObject();
    // True when the last hold is gone, and then the counted object, not the one passed in, is
    // destroyed.
    if (pCounted->DropBind()) {
        DestroyObject(pCounted);
    }
}

// Empties every slot through Rebind, so an object that only a slot kept alive ends here.
void CheckedDevice::ClearBindings()
{
    for (auto*& p : m_apTargets) Rebind(p, static_cast<CheckedSurface*>(nullptr));
    Rebind(m_pDepth, static_cast<CheckedSurface*>(nullptr));
    for (auto*& p : m_apTextures) Rebind(p, static_cast<CheckedTexture*>(nullptr));
    for (Stream& s : m_aStreams) {
        Rebind(s.pBuffer, static_cast<CheckedVertexBuffer*>(nullptr));
        s.uOffset = s.uStride = 0;
    }
    Rebind(m_pIndices, static_cast<CheckedIndexBuffer*>(nullptr));
    Rebind(m_pDecl, static_cast<CheckedVertexDeclaration*>(nullptr));
    Rebind(m_pVertexShader, static_cast<CheckedVertexShader*>(nullptr));
    Rebind(m_pPixelShader, static_cast<CheckedPixelShader*>(nullptr));
}

// --------------------------------------------------------- video memory --
Result CheckedDevice::TakeAllocationFault()
{
    // Each allocation uses up one pending fault, and normal results return when the count reaches
    // 0.
    if (m_uAllocationFaults > 0) {
        --m_uAllocationFaults;
        return RESULT_OUT_OF_VIDEO_MEMORY;
    }
    return RESULT_OK;
}

Result CheckedDevice::ReserveVideoMemory(u64 uBytes)
{
    // Asked first, so an injected fault is used up even by a request too large for the budget.
    const Result eFault = TakeAllocationFault();
    if (eFault != RESULT_OK) return eFault;
    // Compared by subtraction because adding could overflow; the first test keeps the subtraction
    // from wrapping. With a budget of 100 and 70 used, 40 more fails because 70 > 60.
    if (uBytes > m_uVideoBudget || m_uVideoUsed > m_uVideoBudget - uBytes) {
        return RESULT_OUT_OF_VIDEO_MEMORY;
    }
    m_uVideoUsed += uBytes;
    return RESULT_OK;
}

// ----------------------------------------------------- lost and reset --
bool CheckedDevice::IsFullScreenGivenUp() const
{
    if (m_present.bWindowed) return false;
    void* pWindow = m_present.pDeviceWindow ? m_present.pDeviceWindow : m_creation.pFocusWindow;
    WindowSystem* pWindows = GetWindowSystemInUse();
    // With no window or no window system, full screen never counts as given up.
    return pWindow != nullptr && pWindows != nullptr && pWindows->IsMinimized(static_cast<WindowHandle>(pWindow));
}

// Polled by the game to learn when it may reset. After LoseDevice(2) the first two polls answer
// lost and the third answers not reset and moves the status on.
Result CheckedDevice::TestCooperativeLevel()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    switch (m_eStatus) {
    case DEVICE_STATUS_OK:
        return RESULT_OK;
    case DEVICE_STATUS_LOST:
        // While the window is minimised, polls answer lost without counting down m_uLostPolls.
        if (IsFullScreenGivenUp()) {
            return RESULT_DEVICE_LOST;
        }
        if (m_uLostPolls > 0) {
            --m_uLostPolls;
            return RESULT_DEVICE_LOST;
        }
        m_eStatus = DEVICE_STATUS_NOT_RESET;
        return RESULT_DEVICE_NOT_RESET;
    case DEVICE_STATUS_NOT_RESET:
        return RESULT_DEVICE_NOT_RESET;
    }
    return RESULT_OK;
}

// Rebuilds the swap chain and default states with new parameters. Past the first check any failure
// leaves the device without bindings and in the not-reset state, even if it was OK before, so the
// caller has to reset again.
Result CheckedDevice::Reset(PresentParams* pParams)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_eStatus == DEVICE_STATUS_LOST && (m_uLostPolls > 0 || IsFullScreenGivenUp())) {
        return RESULT_DEVICE_LOST;  // not yet given back
    }
    m_bInScene = false;
    ClearBindings();  // objects only the device still held go now
    m_eStatus = DEVICE_STATUS_NOT_RESET;
    if (pParams == nullptr) {
        return RESULT_INVALID_CALL;
    }
    // Checked on a copy, so the caller's parameters change only when the reset succeeds.
    PresentParams params = *pParams;
    if (CheckPresentParams(&params) != RESULT_OK) {
        return RESULT_INVALID_CALL;
    }
    // A back buffer obtained from GetBackBuffer and not yet released counts too. Objects that only
    // bindings held are already gone.
    if (CountHeldObjects(POOL_DEFAULT) > 0) {
        return RESULT_INVALID_CALL;  // every default-pool object must be released first
    }
    // Comes after the other checks, so the fault stays pending until a reset that would otherwise
    // succeed.
    if (m_eResetFault != RESULT_OK) {
        const Result eResult = m_eResetFault;
        m_eResetFault = RESULT_OK;
        return eResult;
    }
    // The old chain goes before m_present changes; the new chain and then the states are built
    // from the new values.
    DropSwapChain();
    m_present = params;
    *pParams = params;
    MakeSwapChain();
    ResetStates();
    m_eStatus = DEVICE_STATUS_OK;
    if (m_pRenderer) m_pRenderer->Reset(params);
    CallPresentationHook(params.pDeviceWindow ? params.pDeviceWindow : m_creation.pFocusWindow, params);
    return RESULT_OK;
}

Result CheckedDevice::Present(const Rect* pSource, const Rect* pDest, void*, const void*)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Refused without ending the frame: the record and the present count stay as they were.
    if (m_bInScene) {
        return RESULT_INVALID_CALL;
    }
    Result eResult = RESULT_OK;
    if (m_eStatus == DEVICE_STATUS_OK && IsFullScreenGivenUp()) {
        // Exclusive full screen is given up when its window is minimised (as
        // it is when another window takes the focus).
        m_eStatus = DEVICE_STATUS_LOST;
        // No polls to wait out: once the window is restored, the next TestCooperativeLevel answers
        // not reset.
        m_uLostPolls = 0;
    }
    // A lost device answers before an injected fault is looked at, so that fault stays pending.
    if (m_eStatus != DEVICE_STATUS_OK) {
        eResult = RESULT_DEVICE_LOST;
    } else if (m_ePresentFault != RESULT_OK) {
        eResult = m_ePresentFault;
        m_ePresentFault = RESULT_OK;
    } else if (m_pRenderer) {
        eResult = m_pRenderer->Present(pSource, pDest);
    }
    // Failed presents end the frame as well, and the record keeps their result.
    EndFrameRecord(eResult);
    return eResult;
}

bool CheckedDevice::ShowVideoPicture(const MediaVideoFrame& rFrame, const MediaWindowState& rWindow)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Needs a renderer, a device that is neither lost nor waiting for a reset, and no open scene.
    if (!m_pRenderer || m_eStatus != DEVICE_STATUS_OK || m_bInScene) {
        return false;
    }
    return m_pRenderer->ShowVideoPicture(rFrame, rWindow);
}

// Counts the present and starts the next frame. While recording, the finished record moves to the
// front of the history and a new constant log begins.
void CheckedDevice::EndFrameRecord(Result ePresentResult)
{
    ++m_uPresents;
    if (!m_bRecording) {
        // Only the frame's number and scenes go on.
        ++m_frame.uFrame;
        m_frame.uScenes = 0;
        return;
    }
    m_frame.ePresentResult = ePresentResult;
    m_frame.uPresentInterval = m_present.uPresentationInterval;
    const u64 uNext = m_frame.uFrame + 1;
    // Newest first, so GetFrame finds the frame presented last at index 0.
    m_history.push_front(std::move(m_frame));
    // The next frame's draws go into the oldest frame's storage.
    std::vector<DrawRecord> draws;
    if (m_history.size() > FRAME_HISTORY) {
        draws = std::move(m_history.back().draws);
        // Clearing keeps the vector's capacity, so later frames can record draws without
        // allocating again.
        draws.clear();
        m_history.pop_back();
    }
    m_frame = FrameRecord();
    m_frame.uFrame = uNext;
    m_frame.draws = std::move(draws);
    // The next frame's log starts from the constants as they stand, sized
    // for as many writes as this one had.
    const u32 uWrites = m_pConstLog->Size();
    m_pConstLog = std::make_shared<ConstantLog>(m_constants);
    m_pConstLog->Reserve(uWrites);
}

void CheckedDevice::SetFrameRecording(bool bOn)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Asking for the current setting must not throw away the frame or the history.
    if (bOn == m_bRecording) return;
    m_bRecording = bOn;
    // Either way the frame's record starts again: from the constants as they
    // stand when recording begins, empty (and no history) when it ends.
    FrameRecord fresh;
    // The frame number and scene count carry on, since they are kept up with recording off too.
    fresh.uFrame = m_frame.uFrame;
    fresh.uScenes = m_frame.uScenes;
    m_frame = std::move(fresh);
    m_history.clear();
    if (bOn) {
        m_pConstLog = std::make_shared<ConstantLog>(m_constants);
    } else {
        m_pConstLog.reset();
    }
}

bool CheckedDevice::IsFrameRecording()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_bRecording;
}

// ------------------------------------------------------------- queries --
Result CheckedDevice::GetDeviceCaps(DeviceCaps* pCaps)
{
    if (pCaps == nullptr) return RESULT_INVALID_CALL;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    *pCaps = m_caps;
    return RESULT_OK;
}

Result CheckedDevice::GetCreationParameters(CreationParameters* pParams)
{
    if (pParams == nullptr) return RESULT_INVALID_CALL;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    *pParams = m_creation;
    return RESULT_OK;
}

// Adds a reference that the caller must release, or a later Reset is refused. Every valid index
// returns the same surface, and a refusal sets *ppSurface to null.
Result CheckedDevice::GetBackBuffer(u32 uSwapChain, u32 uIndex, BackBufferType eType, Surface** ppSurface)
{
    if (ppSurface == nullptr) return RESULT_INVALID_CALL;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    *ppSurface = nullptr;
    if (uSwapChain != 0 || uIndex >= m_present.uBackBufferCount || eType != BACK_BUFFER_MONO ||
        m_pBackBuffer == nullptr) {
        return RESULT_INVALID_CALL;
    }
    m_pBackBuffer->AddRef();
    *ppSurface = m_pBackBuffer;
    return RESULT_OK;
}

// ------------------------------------------------------ fault injection --
void CheckedDevice::LoseDevice(u32 uLostPolls)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_eStatus = DEVICE_STATUS_LOST;
    // With 0 the first poll already answers not reset, unless a full-screen window is minimised.
    m_uLostPolls = uLostPolls;
}

// Holds one pending result; a later call replaces it and RESULT_OK takes it back.
void CheckedDevice::FailNextReset(Result eResult)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_eResetFault = eResult;
}

// Works as FailNextReset does, for the next Present that finds the device OK and no scene open.
void CheckedDevice::FailNextPresent(Result eResult)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_ePresentFault = eResult;
}

void CheckedDevice::FailNextDraws(u32 uCount, Result eResult)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Replaces the faults still pending rather than adding to them.
    m_uDrawFaults = uCount;
    m_eDrawFault = eResult;
}

void CheckedDevice::FailNextAllocations(u32 uCount)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_uAllocationFaults = uCount;
}

// Takes effect at the next reservation. Memory already in use stays, and a budget below it makes
// every new reservation fail.
void CheckedDevice::SetVideoMemoryBudget(u64 uBytes)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_uVideoBudget = uBytes;
}

u64 CheckedDevice::GetVideoMemoryUsed()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_uVideoUsed;
}

// ----------------------------------------------------------- inspection --
DeviceStatus CheckedDevice::GetStatus()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_eStatus;
}

bool CheckedDevice::IsInScene()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_bInScene;
}

// Counts objects of a pool that callers still hold references to; those kept alive only by a
// binding are left out.
u32 CheckedDevice::CountHeldObjects(Pool ePool)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    u32 uCount = 0;
    for (CheckedObject* p : m_objects) {
        if (p->Refs() > 0 && p->ObjectPool() == ePool) ++uCount;
    }
    return uCount;
}

// Returns a copy of the unfinished frame whose draws share one snapshot of the constant log.
FrameRecord CheckedDevice::GetCurrentFrame()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // The frame's constant log still grows: the copy's draws get a copy of
    // it, so that the caller reads it while the device writes on.
    if (!m_frame.draws.empty() &&
        (m_frame.heldLogs.empty() || m_frame.heldLogs.back()->Size() != m_pConstLog->Size())) {
        // Made only when the log's size differs from the last snapshot's, so repeated calls
        // without new constant writes share one.
        m_frame.heldLogs.push_back(std::make_shared<const ConstantLog>(*m_pConstLog));
    }
    FrameRecord copy = m_frame;
    for (DrawRecord& r : copy.draws) {
        // The step above leaves at least one held log whenever there are draws, so back() is valid
        // here.
        r.pConstants = copy.heldLogs.back();
    }
    return copy;
}

// 0 is the frame in progress, 1 the one presented last, up to FRAME_HISTORY. The history is empty
// while recording is off, and *pOut stays unchanged on false.
bool CheckedDevice::GetFrame(u32 uFramesBack, FrameRecord* pOut)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (uFramesBack == 0) {
        *pOut = GetCurrentFrame();
        return true;
    }
    if (uFramesBack > m_history.size()) return false;
    *pOut = m_history[uFramesBack - 1];
    return true;
}

u64 CheckedDevice::GetPresentCount()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_uPresents;
}

bool CheckedDevice::ReadPixel(Surface* pSurface, u32 uX, u32 uY, ColorF* pOut)
{
    auto* p = dynamic_cast<CheckedSurface*>(pSurface);
    // Another device's surface is refused, as its pixels are guarded by that device's mutex.
    if (p == nullptr || p->Owner() != this) return false;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Must come before the read, or pixels the renderer has drawn since would be missed.
    SyncForMemory(p);
    const PixelLevel& px = p->Pixels();
    if (uX >= px.uWidth || uY >= px.uHeight) return false;
    return DecodeOnePixel(px.eFormat, px.bytes.data(), px.uPitch, uX, uY, pOut);
}

// Returns 0 on failure, which a fully transparent black pixel gives as well; use ReadPixel to tell
// them apart.
u32 CheckedDevice::ReadPixelArgb(Surface* pSurface, u32 uX, u32 uY)
{
    ColorF c;
    return ReadPixel(pSurface, uX, uY, &c) ? ArgbFromColor(c) : 0;
}

// Reads like ReadPixel, but only from a depth format.
bool CheckedDevice::ReadDepth(Surface* pSurface, u32 uX, u32 uY, f32* pDepth, u32* pStencil)
{
    auto* p = dynamic_cast<CheckedSurface*>(pSurface);
    if (p == nullptr || p->Owner() != this) return false;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    SyncForMemory(p);
    const PixelLevel& px = p->Pixels();
    const FormatInfo* pInfo = GetFormatInfo(px.eFormat);
    if (uX >= px.uWidth || uY >= px.uHeight || pInfo == nullptr || !pInfo->bDepth) return false;
    // Bits are multiplied before dividing to get the byte offset: at 32 bits per pixel, column 3
    // starts 12 bytes into the row.
    return ReadDepthStencil(px.eFormat, px.Row(uY) + static_cast<size_t>(uX) * pInfo->uBitsPerPixel / 8, pDepth,
                            pStencil);
}

}  // namespace plat
