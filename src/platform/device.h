// The graphics device of the platform layer.
//
// Roles:
//   Display            the graphics system: adapters, display modes, capabilities, device creation
//   Device             one device: resources, states, draws, scenes, present, reset
//   VertexBuffer, IndexBuffer, Texture, Surface   resources with a pool and usage
//   VertexDeclaration, VertexShader, PixelShader  vertex input and shader-model-3 programs
//
// Reference counting: every object starts with one reference held by its
// creator; AddRef adds one, Release drops one and destroys the object at zero.
// A surface taken from a texture (Texture::GetSurfaceLevel) shares the
// texture's count: holding the surface keeps the texture alive. Getters that
// hand out an object (GetTexture, GetRenderTarget, GetBackBuffer, ...) add a
// reference the caller must release. Binding an object to the device (a
// texture to a sampler, a buffer to a stream) keeps it alive while bound
// without counting as the caller's reference.
//
// Pools: POOL_DEFAULT objects live in video memory. Reset is refused
// (RESULT_INVALID_CALL) while the caller still holds any of them, including
// the back buffer and depth surfaces obtained from the device; managed and
// system-memory objects survive a reset with their contents.
//
// Threads: a device created with CREATE_MULTITHREADED may be used from several
// threads at once (every call is serialised); the pointer a Lock returns may
// be written from the locking thread until the matching Unlock.
//
// Results: calls return RESULT_OK or a failure (gfx_enums.h). A draw that
// reads outside its buffers, or a call with bad arguments, fails with
// RESULT_INVALID_CALL and changes nothing; it never reads or writes out of range.
#pragma once

#include "platform/gfx_enums.h"
#include "platform/gfx_format.h"

namespace plat {

class Device;

// ----------------------------------------------------------------- records --
struct Rect {
    s32 iLeft, iTop, iRight, iBottom;  // right and bottom excluded
};

struct Viewport {
    u32 uX, uY, uWidth, uHeight;
    f32 fMinZ, fMaxZ;
};

// 4 x 4 matrix, row by row (row vectors: p' = p * M).
struct Matrix4 {
    f32 m[4][4];
};
Matrix4 IdentityMatrix();

struct DisplayMode {
    u32 uWidth, uHeight;
    u32 uRefreshRate;  // Hz; 0 = any
    Format eFormat;
};

// Creation and reset parameters of a device.
struct PresentParams {
    u32 uBackBufferWidth = 0;
    u32 uBackBufferHeight = 0;
    Format eBackBufferFormat = FMT_UNKNOWN;  // windowed: UNKNOWN means the desktop format
    u32 uBackBufferCount = 1;                // 0 is taken as 1; at most 3
    u32 uMultiSampleType = 0;                // only 0 (none)
    u32 uMultiSampleQuality = 0;
    SwapEffect eSwapEffect = SWAP_DISCARD;
    void* pDeviceWindow = nullptr;
    bool bWindowed = true;
    bool bEnableAutoDepthStencil = false;
    Format eAutoDepthStencilFormat = FMT_UNKNOWN;
    u32 uFlags = 0;
    u32 uFullScreenRefreshRate = 0;  // windowed: must be 0; full screen: a listed mode's rate
    u32 uPresentationInterval = PRESENT_INTERVAL_DEFAULT;
};

struct DeviceCaps {
    DeviceType eDeviceType;
    u32 uAdapter;
    u32 uMaxTextureWidth, uMaxTextureHeight;
    u32 uMaxSimultaneousTextures;        // fixed-function texture stages
    u32 uNumSimultaneousRenderTargets;   // render targets 0..n-1
    f32 fMaxPointSize;
    u32 uMaxPrimitiveCount;
    u32 uMaxVertexIndex;
    u32 uMaxStreams;
    u32 uMaxStreamStride;
    u32 uVertexShaderVersion;            // 0xFFFE0300 for model 3
    u32 uPixelShaderVersion;             // 0xFFFF0300 for model 3
    u32 uMaxVertexShaderConst;           // float registers
    u32 uMaxPixelShaderConst;
    bool bVertexTextureFetch;            // vertex samplers can read float textures
    u32 uPresentationIntervals;          // PresentInterval bits supported
};

struct CreationParameters {
    u32 uAdapter;
    DeviceType eDeviceType;
    void* pFocusWindow;
    u32 uBehaviorFlags;  // CreateFlags
};

struct LockedRect {
    s32 iPitch;   // bytes from one row (of blocks, for block formats) to the next
    void* pBits;
};

struct SurfaceDesc {
    Format eFormat;
    ResourceType eType;
    u32 uUsage;
    Pool ePool;
    u32 uMultiSampleType;
    u32 uMultiSampleQuality;
    u32 uWidth, uHeight;
};

struct VertexBufferDesc {
    Format eFormat;  // FMT_VERTEX_DATA
    ResourceType eType;
    u32 uUsage;
    Pool ePool;
    u32 uSize;
    u32 uFvf;
};

struct IndexBufferDesc {
    Format eFormat;  // FMT_INDEX16 or FMT_INDEX32
    ResourceType eType;
    u32 uUsage;
    Pool ePool;
    u32 uSize;
};

// One element of a vertex declaration; a list ends with VERTEX_ELEMENT_END.
struct VertexElement {
    u16 uStream;
    u16 uOffset;
    u8 uType;        // DeclType
    u8 uMethod;      // DeclMethod
    u8 uUsage;       // DeclUsage
    u8 uUsageIndex;
};
static_assert(sizeof(VertexElement) == 8);
constexpr VertexElement VERTEX_ELEMENT_END = {0xFF, 0, DECLTYPE_UNUSED, 0, 0, 0};
constexpr u32 MAX_VERTEX_ELEMENTS = 64;  // elements before the end marker

// Register counts of shader constants (four floats a register).
constexpr u32 VS_FLOAT_CONSTANTS = 256;
constexpr u32 PS_FLOAT_CONSTANTS = 224;
constexpr u32 MAX_STREAMS = 16;
constexpr u32 MAX_RENDER_TARGETS = 4;

// --------------------------------------------------------------- interfaces --
class RefCounted {
public:
    virtual u32 AddRef() = 0;
    virtual u32 Release() = 0;
    // A number no other object of this process has had; draw records name objects by it.
    virtual u32 GetSerial() const = 0;

protected:
    virtual ~RefCounted() = default;
};

class Resource : public RefCounted {
public:
    virtual ResourceType GetType() const = 0;
    virtual Pool GetPool() const = 0;
    // The owning device, with a reference added.
    virtual Result GetDevice(Device** ppDevice) = 0;
};

class VertexBuffer : public Resource {
public:
    // Locks uSize bytes from uOffset (uSize 0: to the end). LOCK_DISCARD and
    // LOCK_NO_OVERWRITE need USAGE_DYNAMIC; LOCK_READ_ONLY is refused on a
    // write-only buffer; a no-overwrite lock of bytes that a draw since the last
    // discard reads is refused. Locks nest; each needs an Unlock.
    virtual Result Lock(u32 uOffset, u32 uSize, void** ppData, u32 uFlags) = 0;
    virtual Result Unlock() = 0;
    virtual Result GetDesc(VertexBufferDesc* pDesc) = 0;
};

class IndexBuffer : public Resource {
public:
    virtual Result Lock(u32 uOffset, u32 uSize, void** ppData, u32 uFlags) = 0;  // as VertexBuffer::Lock
    virtual Result Unlock() = 0;
    virtual Result GetDesc(IndexBufferDesc* pDesc) = 0;
};

class Surface : public Resource {
public:
    virtual Result GetDesc(SurfaceDesc* pDesc) = 0;
    // Locks a rectangle (null: the whole surface). Render targets and depth
    // surfaces lock only when created lockable; block formats lock whole blocks.
    virtual Result LockRect(LockedRect* pLocked, const Rect* pRect, u32 uFlags) = 0;
    virtual Result UnlockRect() = 0;
};

class Texture : public Resource {
public:
    virtual u32 GetLevelCount() = 0;
    virtual Result GetLevelDesc(u32 uLevel, SurfaceDesc* pDesc) = 0;
    // Level uLevel as a surface, with a reference added (shared with the texture).
    virtual Result GetSurfaceLevel(u32 uLevel, Surface** ppSurface) = 0;
    // Locks a level. Default-pool textures lock only with USAGE_DYNAMIC; a level locks once at a time.
    virtual Result LockRect(u32 uLevel, LockedRect* pLocked, const Rect* pRect, u32 uFlags) = 0;
    virtual Result UnlockRect(u32 uLevel) = 0;
};

class VertexDeclaration : public RefCounted {
public:
    // Copies the elements and the end marker into pElements (may be null) and
    // their number, end marker included, into *pCount.
    virtual Result GetDeclaration(VertexElement* pElements, u32* pCount) = 0;
};

class VertexShader : public RefCounted {
public:
    // Copies the token stream (pData may be null) and its size in bytes.
    virtual Result GetFunction(void* pData, u32* pSize) = 0;
};

class PixelShader : public RefCounted {
public:
    virtual Result GetFunction(void* pData, u32* pSize) = 0;
};

class Display;

class Device : public RefCounted {
public:
    // ---- device and presentation
    // RESULT_OK, RESULT_DEVICE_LOST (wait), or RESULT_DEVICE_NOT_RESET (Reset may now succeed).
    virtual Result TestCooperativeLevel() = 0;
    // Re-creates the back buffer (and automatic depth surface) from *pParams and
    // puts every state back to its default. Refused while a default-pool object
    // is still held, while the device is lost, or with bad parameters; after a
    // refusal the device reports RESULT_DEVICE_NOT_RESET until a Reset succeeds.
    virtual Result Reset(PresentParams* pParams) = 0;
    // Ends the frame. RESULT_DEVICE_LOST when the device is lost. Arguments may all be null.
    virtual Result Present(const Rect* pSource, const Rect* pDest, void* pWindow, const void* pDirty) = 0;
    virtual Result GetDeviceCaps(DeviceCaps* pCaps) = 0;
    virtual Result GetCreationParameters(CreationParameters* pParams) = 0;
    virtual Result GetBackBuffer(u32 uSwapChain, u32 uIndex, BackBufferType eType, Surface** ppSurface) = 0;

    // ---- resources
    // uLevels 0 makes the whole chain down to 1 x 1.
    virtual Result CreateTexture(u32 uWidth, u32 uHeight, u32 uLevels, u32 uUsage, Format eFormat, Pool ePool,
                                 Texture** ppTexture) = 0;
    virtual Result CreateVertexBuffer(u32 uLength, u32 uUsage, u32 uFvf, Pool ePool, VertexBuffer** ppBuffer) = 0;
    virtual Result CreateIndexBuffer(u32 uLength, u32 uUsage, Format eFormat, Pool ePool, IndexBuffer** ppBuffer) = 0;
    virtual Result CreateOffscreenPlainSurface(u32 uWidth, u32 uHeight, Format eFormat, Pool ePool,
                                               Surface** ppSurface) = 0;
    // Copies (and scales) a rectangle between default-pool surfaces. eFilter is a TextureFilter.
    virtual Result StretchRect(Surface* pSource, const Rect* pSourceRect, Surface* pDest, const Rect* pDestRect,
                               u32 eFilter) = 0;
    // Copies a render target into a system-memory surface of the same size and format.
    virtual Result GetRenderTargetData(Surface* pRenderTarget, Surface* pDest) = 0;
    // Copies the levels of a system-memory texture into a default-pool texture
    // of the same format and top-level size (as many levels as both have).
    virtual Result UpdateTexture(Texture* pSource, Texture* pDest) = 0;

    // ---- targets and scenes
    // Target 0 may not be null. Setting target 0 resets the viewport to the whole target.
    virtual Result SetRenderTarget(u32 uIndex, Surface* pSurface) = 0;
    virtual Result GetRenderTarget(u32 uIndex, Surface** ppSurface) = 0;  // RESULT_NOT_FOUND when empty
    virtual Result SetDepthStencilSurface(Surface* pSurface) = 0;         // null: none
    virtual Result GetDepthStencilSurface(Surface** ppSurface) = 0;       // RESULT_NOT_FOUND when none
    virtual Result BeginScene() = 0;
    virtual Result EndScene() = 0;
    // Clears the viewport (cut by the rectangles when given, and by the scissor
    // rectangle when its test is on) of every render target, the depth and/or the stencil.
    virtual Result Clear(u32 uRectCount, const Rect* pRects, u32 uFlags, u32 uColor, f32 fZ, u32 uStencil) = 0;

    // ---- states
    virtual Result SetTransform(u32 eState, const Matrix4* pMatrix) = 0;
    virtual Result GetTransform(u32 eState, Matrix4* pMatrix) = 0;
    virtual Result SetViewport(const Viewport* pViewport) = 0;  // must lie inside render target 0
    virtual Result GetViewport(Viewport* pViewport) = 0;
    virtual Result SetRenderState(RenderStateType eState, u32 uValue) = 0;
    virtual Result GetRenderState(RenderStateType eState, u32* pValue) = 0;
    // Samplers: 0..15 (pixel), DISPLACEMENT_SAMPLER, VERTEX_SAMPLER0..VERTEX_SAMPLER0+3.
    virtual Result SetTexture(u32 uSampler, Texture* pTexture) = 0;
    virtual Result GetTexture(u32 uSampler, Texture** ppTexture) = 0;  // null when none
    virtual Result SetSamplerState(u32 uSampler, SamplerStateType eType, u32 uValue) = 0;
    virtual Result GetSamplerState(u32 uSampler, SamplerStateType eType, u32* pValue) = 0;
    virtual Result SetTextureStageState(u32 uStage, TextureStageStateType eType, u32 uValue) = 0;
    virtual Result GetTextureStageState(u32 uStage, TextureStageStateType eType, u32* pValue) = 0;
    virtual Result SetScissorRect(const Rect* pRect) = 0;
    virtual Result GetScissorRect(Rect* pRect) = 0;

    // ---- vertex input
    virtual Result CreateVertexDeclaration(const VertexElement* pElements, VertexDeclaration** ppDecl) = 0;
    // A declaration and a fixed-function format replace each other.
    virtual Result SetVertexDeclaration(VertexDeclaration* pDecl) = 0;
    virtual Result GetVertexDeclaration(VertexDeclaration** ppDecl) = 0;
    virtual Result SetFVF(u32 uFvf) = 0;
    virtual Result GetFVF(u32* pFvf) = 0;  // 0 while a declaration is set
    virtual Result SetStreamSource(u32 uStream, VertexBuffer* pBuffer, u32 uOffset, u32 uStride) = 0;
    virtual Result GetStreamSource(u32 uStream, VertexBuffer** ppBuffer, u32* pOffset, u32* pStride) = 0;
    virtual Result SetIndices(IndexBuffer* pBuffer) = 0;
    virtual Result GetIndices(IndexBuffer** ppBuffer) = 0;

    // ---- shaders (token streams of shader model 2 or 3, kept whole)
    virtual Result CreateVertexShader(const void* pTokens, u32 uByteSize, VertexShader** ppShader) = 0;
    virtual Result SetVertexShader(VertexShader* pShader) = 0;
    virtual Result GetVertexShader(VertexShader** ppShader) = 0;
    virtual Result CreatePixelShader(const void* pTokens, u32 uByteSize, PixelShader** ppShader) = 0;
    virtual Result SetPixelShader(PixelShader* pShader) = 0;
    virtual Result GetPixelShader(PixelShader** ppShader) = 0;
    // Float constants: uCount registers of four from uStart. A range past the
    // last register fails and changes nothing. A shader's integer and boolean
    // registers always read zero.
    virtual Result SetVertexShaderConstantF(u32 uStart, const f32* pData, u32 uCount) = 0;
    virtual Result GetVertexShaderConstantF(u32 uStart, f32* pData, u32 uCount) = 0;
    virtual Result SetPixelShaderConstantF(u32 uStart, const f32* pData, u32 uCount) = 0;
    virtual Result GetPixelShaderConstantF(u32 uStart, f32* pData, u32 uCount) = 0;

    // ---- draws (between BeginScene and EndScene)
    // A draw is refused (RESULT_INVALID_CALL, nothing read) when it would read
    // past a bound buffer, when a stream the vertex input reads is unbound or
    // still locked, when the stride is shorter than the input, or when a
    // model-3 shader is bound without one of the other kind. A draw of zero
    // primitives is accepted. While the device is lost draws are accepted and dropped.
    virtual Result DrawPrimitive(PrimitiveType eType, u32 uStartVertex, u32 uPrimitiveCount) = 0;
    // Indices are read from uStartIndex; each index plus iBaseVertex names a
    // vertex, and every index must lie in uMinIndex .. uMinIndex + uNumVertices - 1.
    virtual Result DrawIndexedPrimitive(PrimitiveType eType, s32 iBaseVertex, u32 uMinIndex, u32 uNumVertices,
                                        u32 uStartIndex, u32 uPrimitiveCount) = 0;
    // Draws from the caller's memory; stream 0 and the index buffer are unbound afterwards.
    virtual Result DrawPrimitiveUP(PrimitiveType eType, u32 uPrimitiveCount, const void* pVertices,
                                   u32 uStride) = 0;
    virtual Result DrawIndexedPrimitiveUP(PrimitiveType eType, u32 uMinIndex, u32 uNumVertices,
                                          u32 uPrimitiveCount, const void* pIndices, Format eIndexFormat,
                                          const void* pVertices, u32 uStride) = 0;
};

// The graphics system of one backend (see gfx_backend.h for creating it).
class Display : public RefCounted {
public:
    virtual u32 GetAdapterCount() = 0;
    // Modes of an adapter in one display format, in the adapter's order.
    virtual u32 GetAdapterModeCount(u32 uAdapter, Format eFormat) = 0;
    virtual Result EnumAdapterModes(u32 uAdapter, Format eFormat, u32 uIndex, DisplayMode* pMode) = 0;
    // The adapter's current (desktop) mode.
    virtual Result GetAdapterDisplayMode(u32 uAdapter, DisplayMode* pMode) = 0;
    virtual Result GetDeviceCaps(u32 uAdapter, DeviceType eType, DeviceCaps* pCaps) = 0;
    // RESULT_OK when a resource of eResourceType in eCheckFormat with uUsage
    // (including the USAGE_QUERY_ bits) can be made; RESULT_NOT_AVAILABLE otherwise.
    virtual Result CheckDeviceFormat(u32 uAdapter, DeviceType eType, Format eAdapterFormat, u32 uUsage,
                                     ResourceType eResourceType, Format eCheckFormat) = 0;
    // Creates a device. uBehaviorFlags needs exactly one of the vertex-processing flags.
    // On success *pParams holds the values actually used (back-buffer format and count).
    virtual Result CreateDevice(u32 uAdapter, DeviceType eType, void* pFocusWindow, u32 uBehaviorFlags,
                                PresentParams* pParams, Device** ppDevice) = 0;
};

// Releases *pp when set and nulls it.
template <class T>
inline void SafeRelease(T*& p)
{
    if (p != nullptr) {
        p->Release();
        p = nullptr;
    }
}

}  // namespace plat
