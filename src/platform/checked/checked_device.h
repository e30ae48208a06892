// The checked graphics device, the core under both backends: a complete
// device without a screen of its own (the window backend attaches its
// OpenGL renderer, device_renderer.h).
//
// It owns its objects with their sizes, formats, pools and pixels; enforces
// the lock and usage rules; keeps every state; validates each draw against
// the bound declaration, streams and indices; and, when asked to, records per
// frame what was cleared, copied and drawn (draw_record.h). Tests reach it
// through AsChecked to read the records and pixels and to inject faults.
//
// The draw path ends in one place (ExecuteDraw) with every input validated,
// so that rasterisation and shader execution can be added there later.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/device.h"
#include "platform/draw_record.h"
#include "platform/checked/device_renderer.h"
#include "platform/checked/checked_config.h"

namespace plat {

class CheckedObject;
class CheckedSurface;
class CheckedTexture;
class CheckedVertexBuffer;
class CheckedIndexBuffer;
class CheckedVertexDeclaration;
class CheckedVertexShader;
class CheckedPixelShader;

// Everything a draw reads besides the bound state, found by validation.
struct DrawView {
    DrawCall eCall;
    PrimitiveType eType;
    u32 uPrimitiveCount;
    u32 uStartVertex = 0;
    s32 iBaseVertex = 0;
    u32 uMinIndex = 0;
    u32 uNumVertices = 0;
    u32 uStartIndex = 0;
    u32 uIndexCount = 0;
    // Caller's memory (DrawPrimitiveUP, DrawIndexedPrimitiveUP).
    const u8* pUserVertices = nullptr;
    u32 uUserStride = 0;
    const u8* pUserIndices = nullptr;
    Format eUserIndexFormat = FMT_UNKNOWN;
    // Vertices read, found by validation: first and count.
    s64 iFirstVertex = 0;
    u32 uVertexCount = 0;
    u32 uStreamMask = 0;  // streams the vertex input reads
};

enum DeviceStatus : u32 {
    DEVICE_STATUS_OK = 0,
    DEVICE_STATUS_LOST = 1,       // TestCooperativeLevel: RESULT_DEVICE_LOST
    DEVICE_STATUS_NOT_RESET = 2,  // TestCooperativeLevel: RESULT_DEVICE_NOT_RESET
};

class CheckedDevice final : public Device, public std::enable_shared_from_this<CheckedDevice> {
public:
    // Made by the checked Display; use Display::CreateDevice.
    static Result Create(const CheckedConfig& config, u32 uAdapter, DeviceType eType, void* pFocusWindow,
                         u32 uBehaviorFlags, PresentParams* pParams, Device** ppDevice);
    CheckedDevice(const CheckedConfig& config, const CreationParameters& creation);
    ~CheckedDevice() override;

    // ---- fault injection
    // The device is lost: Present reports RESULT_DEVICE_LOST; TestCooperativeLevel
    // reports RESULT_DEVICE_LOST for uLostPolls calls, then RESULT_DEVICE_NOT_RESET.
    // (Without any fault a full-screen device is lost the same way when its
    // window is minimised, and stays lost until the window is restored.)
    void LoseDevice(u32 uLostPolls = 0);
    void FailNextReset(Result eResult = RESULT_DRIVER_INTERNAL_ERROR);
    // The next Present returns eResult (for example RESULT_OUT_OF_VIDEO_MEMORY) once.
    void FailNextPresent(Result eResult);
    // The next uCount draws fail with eResult (recorded as failed).
    void FailNextDraws(u32 uCount, Result eResult);
    // The next uCount default-pool creations fail with RESULT_OUT_OF_VIDEO_MEMORY.
    void FailNextAllocations(u32 uCount);
    void SetVideoMemoryBudget(u64 uBytes);
    u64 GetVideoMemoryUsed();

    // ---- frame records
    // Whether the device keeps its per-frame records of clears, copies and
    // draws, with the frame's constant log: only those who read them (tests,
    // the road's shots) turn them on; the game runs without. Every draw is
    // validated and drawn either way. A device starts with the process-wide
    // default (SetFrameRecordingDefault); turned on, it records the frame
    // being drawn from then on (what that frame drew before is not known).
    void SetFrameRecording(bool bOn);
    bool IsFrameRecording();

    // ---- inspection
    DeviceStatus GetStatus();
    bool IsInScene();
    // Objects the caller still holds (references above zero), in one pool.
    u32 CountHeldObjects(Pool ePool);
    // Copy of the frame being recorded, and of earlier frames (1 = the last
    // presented); without recording the frames hold no clears, copies or draws
    // and no earlier frames are kept.
    FrameRecord GetCurrentFrame();
    bool GetFrame(u32 uFramesBack, FrameRecord* pOut);
    u64 GetPresentCount();
    // Pixels of any surface (render targets and depth surfaces included), without locking.
    bool ReadPixel(Surface* pSurface, u32 uX, u32 uY, ColorF* pOut);
    u32 ReadPixelArgb(Surface* pSurface, u32 uX, u32 uY);  // 0 when unreadable
    bool ReadDepth(Surface* pSurface, u32 uX, u32 uY, f32* pDepth, u32* pStencil);

    // ---- drawing backend (device_renderer.h)
    // Attaches a renderer; the device owns it from then on.
    void AttachRenderer(std::unique_ptr<DeviceRenderer> pRenderer);
    DeviceRenderer* GetRenderer() { return m_pRenderer.get(); }
    // A movie picture shown by the renderer, under the device lock; false
    // without a renderer or while the device is lost.
    bool ShowVideoPicture(const MediaVideoFrame& rFrame, const MediaWindowState& rWindow);

    // ---- RefCounted
    u32 AddRef() override;
    u32 Release() override;
    u32 GetSerial() const override { return m_uSerial; }

    // ---- Device
    Result TestCooperativeLevel() override;
    Result Reset(PresentParams* pParams) override;
    Result Present(const Rect* pSource, const Rect* pDest, void* pWindow, const void* pDirty) override;
    Result GetDeviceCaps(DeviceCaps* pCaps) override;
    Result GetCreationParameters(CreationParameters* pParams) override;
    Result GetBackBuffer(u32 uSwapChain, u32 uIndex, BackBufferType eType, Surface** ppSurface) override;

    Result CreateTexture(u32 uWidth, u32 uHeight, u32 uLevels, u32 uUsage, Format eFormat, Pool ePool,
                         Texture** ppTexture) override;
    Result CreateVertexBuffer(u32 uLength, u32 uUsage, u32 uFvf, Pool ePool, VertexBuffer** ppBuffer) override;
    Result CreateIndexBuffer(u32 uLength, u32 uUsage, Format eFormat, Pool ePool, IndexBuffer** ppBuffer) override;
    Result CreateOffscreenPlainSurface(u32 uWidth, u32 uHeight, Format eFormat, Pool ePool,
                                       Surface** ppSurface) override;
    Result StretchRect(Surface* pSource, const Rect* pSourceRect, Surface* pDest, const Rect* pDestRect,
                       u32 eFilter) override;
    Result GetRenderTargetData(Surface* pRenderTarget, Surface* pDest) override;
    Result UpdateTexture(Texture* pSource, Texture* pDest) override;

    Result SetRenderTarget(u32 uIndex, Surface* pSurface) override;
    Result GetRenderTarget(u32 uIndex, Surface** ppSurface) override;
    Result SetDepthStencilSurface(Surface* pSurface) override;
    Result GetDepthStencilSurface(Surface** ppSurface) override;
    Result BeginScene() override;
    Result EndScene() override;
    Result Clear(u32 uRectCount, const Rect* pRects, u32 uFlags, u32 uColor, f32 fZ, u32 uStencil) override;

    Result SetTransform(u32 eState, const Matrix4* pMatrix) override;
    Result GetTransform(u32 eState, Matrix4* pMatrix) override;
    Result SetViewport(const Viewport* pViewport) override;
    Result GetViewport(Viewport* pViewport) override;
    Result SetRenderState(RenderStateType eState, u32 uValue) override;
    Result GetRenderState(RenderStateType eState, u32* pValue) override;
    Result SetTexture(u32 uSampler, Texture* pTexture) override;
    Result GetTexture(u32 uSampler, Texture** ppTexture) override;
    Result SetSamplerState(u32 uSampler, SamplerStateType eType, u32 uValue) override;
    Result GetSamplerState(u32 uSampler, SamplerStateType eType, u32* pValue) override;
    Result SetTextureStageState(u32 uStage, TextureStageStateType eType, u32 uValue) override;
    Result GetTextureStageState(u32 uStage, TextureStageStateType eType, u32* pValue) override;
    Result SetScissorRect(const Rect* pRect) override;
    Result GetScissorRect(Rect* pRect) override;

    Result CreateVertexDeclaration(const VertexElement* pElements, VertexDeclaration** ppDecl) override;
    Result SetVertexDeclaration(VertexDeclaration* pDecl) override;
    Result GetVertexDeclaration(VertexDeclaration** ppDecl) override;
    Result SetFVF(u32 uFvf) override;
    Result GetFVF(u32* pFvf) override;
    Result SetStreamSource(u32 uStream, VertexBuffer* pBuffer, u32 uOffset, u32 uStride) override;
    Result GetStreamSource(u32 uStream, VertexBuffer** ppBuffer, u32* pOffset, u32* pStride) override;
    Result SetIndices(IndexBuffer* pBuffer) override;
    Result GetIndices(IndexBuffer** ppBuffer) override;

    Result CreateVertexShader(const void* pTokens, u32 uByteSize, VertexShader** ppShader) override;
    Result SetVertexShader(VertexShader* pShader) override;
    Result GetVertexShader(VertexShader** ppShader) override;
    Result CreatePixelShader(const void* pTokens, u32 uByteSize, PixelShader** ppShader) override;
    Result SetPixelShader(PixelShader* pShader) override;
    Result GetPixelShader(PixelShader** ppShader) override;
    Result SetVertexShaderConstantF(u32 uStart, const f32* pData, u32 uCount) override;
    Result GetVertexShaderConstantF(u32 uStart, f32* pData, u32 uCount) override;
    Result SetPixelShaderConstantF(u32 uStart, const f32* pData, u32 uCount) override;
    Result GetPixelShaderConstantF(u32 uStart, f32* pData, u32 uCount) override;

    Result DrawPrimitive(PrimitiveType eType, u32 uStartVertex, u32 uPrimitiveCount) override;
    Result DrawIndexedPrimitive(PrimitiveType eType, s32 iBaseVertex, u32 uMinIndex, u32 uNumVertices,
                                u32 uStartIndex, u32 uPrimitiveCount) override;
    Result DrawPrimitiveUP(PrimitiveType eType, u32 uPrimitiveCount, const void* pVertices, u32 uStride) override;
    Result DrawIndexedPrimitiveUP(PrimitiveType eType, u32 uMinIndex, u32 uNumVertices, u32 uPrimitiveCount,
                                  const void* pIndices, Format eIndexFormat, const void* pVertices,
                                  u32 uStride) override;

    // ---- used by the device's own objects (under the lock)
    std::recursive_mutex& Mutex() { return m_mutex; }
    // An object about to be deleted: out of the device's list and the renderer's copies.
    void ForgetObject(CheckedObject* pObject);
    // Takes room for a new default-pool object; RESULT_OUT_OF_VIDEO_MEMORY when there is none.
    Result ReserveVideoMemory(u64 uBytes);
    // The memory copy of a surface's pixels is about to be used / was written.
    void SyncForMemory(CheckedSurface* pSurface);
    void MemoryWritten(CheckedSurface* pSurface);

private:
    struct Stream {
        CheckedVertexBuffer* pBuffer = nullptr;
        u32 uOffset = 0;
        u32 uStride = 0;
    };
    // Everything a draw reads, gathered before it is checked.
    using DrawInput = DrawView;
    friend class GlRenderer;

    Result CheckPresentParams(PresentParams* pParams);
    // Exclusive full screen whose window is minimised: the screen has been
    // given up and the device stays lost until the window is back.
    bool IsFullScreenGivenUp() const;
    Result MakeSwapChain();
    void DropSwapChain();
    void ResetStates();
    void ClearBindings();
    void Register(CheckedObject* pObject);
    void DestroyObject(CheckedObject* pObject);
    void BindObject(CheckedObject* pObject);
    void UnbindObject(CheckedObject* pObject);
    template <class T>
    void Rebind(T*& pSlot, T* pNew);
    // Checks a token stream of the given kind and keeps a whole copy in a new shader object.
    template <class TShader, class TInterface>
    Result CreateShaderLocked(const void* pTokens, u32 uByteSize, u32 uKind, TInterface** ppShader);
    template <class TShader, class TInterface>
    Result SetShaderLocked(TShader*& pSlot, TInterface* pShader);
    void StatesChanged() { m_pStateSnap.reset(); }
    Result TakeAllocationFault();
    Result CreateTextureLocked(u32 uWidth, u32 uHeight, u32 uLevels, u32 uUsage, Format eFormat, Pool ePool,
                               Texture** ppTexture);

    Result Draw(DrawInput& input);
    void UnbindAfterUserDraw();
    Result ValidateDraw(DrawInput& input, const char** ppszError);
    void ExecuteDraw(const DrawInput& input);
    void RecordDraw(const DrawInput& input, Result eResult, const char* pszError);
    void FillTargets(u32* pTargets, u32* pDepth);
    void EndFrameRecord(Result ePresentResult);

    std::recursive_mutex m_mutex;
    std::shared_ptr<CheckedDevice> m_pSelf;  // held while the caller holds references
    u32 m_uRefs = 1;
    u32 m_uSerial;

    CheckedConfig m_config;
    CreationParameters m_creation;
    PresentParams m_present{};
    DeviceCaps m_caps{};

    DeviceStatus m_eStatus = DEVICE_STATUS_OK;
    u32 m_uLostPolls = 0;
    Result m_eResetFault = RESULT_OK;
    Result m_ePresentFault = RESULT_OK;
    u32 m_uDrawFaults = 0;
    Result m_eDrawFault = RESULT_OK;
    u32 m_uAllocationFaults = 0;
    u64 m_uVideoBudget;
    u64 m_uVideoUsed = 0;

    std::vector<CheckedObject*> m_objects;  // every counted object alive
    CheckedSurface* m_pBackBuffer = nullptr;
    CheckedSurface* m_pAutoDepth = nullptr;

    CheckedSurface* m_apTargets[MAX_RENDER_TARGETS] = {};
    CheckedSurface* m_pDepth = nullptr;
    CheckedTexture* m_apTextures[SAMPLER_SLOTS] = {};
    Stream m_aStreams[MAX_STREAMS];
    CheckedIndexBuffer* m_pIndices = nullptr;
    CheckedVertexDeclaration* m_pDecl = nullptr;
    u32 m_uFvf = 0;
    CheckedVertexShader* m_pVertexShader = nullptr;
    CheckedPixelShader* m_pPixelShader = nullptr;
    bool m_bInScene = false;

    StateBlock m_states;
    std::vector<Matrix4> m_extraTransforms;  // world 1..255, then texture 0..7
    ShaderConstants m_constants;
    // The registers written since the window renderer last took them, a bit
    // each: the vertex shader's from bit 0, the pixel shader's after them.
    static constexpr u32 CONSTANT_WORDS = (VS_FLOAT_CONSTANTS + PS_FLOAT_CONSTANTS + 63) / 64;
    u64 m_auConstantsWritten[CONSTANT_WORDS] = {};
    void NoteConstantsWritten(u32 uFirst, u32 uCount)
    {
        // A word's share of the range at a time.
        const u32 uEnd = uFirst + uCount;
        for (u32 u = uFirst; u < uEnd;) {
            const u32 uBit = u % 64;
            const u32 uTake = uEnd - u < 64 - uBit ? uEnd - u : 64 - uBit;
            m_auConstantsWritten[u / 64] |= (uTake == 64 ? ~u64(0) : (u64(1) << uTake) - 1) << uBit;
            u += uTake;
        }
    }
    std::shared_ptr<const StateBlock> m_pStateSnap;
    std::shared_ptr<ConstantLog> m_pConstLog;  // this frame's, shared by its draws' records; null unless recording

    bool m_bRecording;  // frame records kept (see SetFrameRecording)
    FrameRecord m_frame;
    std::deque<FrameRecord> m_history;  // newest first
    u64 m_uPresents = 0;

    std::unique_ptr<DeviceRenderer> m_pRenderer;
};

// The checked device behind a Device, or null for another backend.
CheckedDevice* AsChecked(Device* pDevice);
// The checked device created last that is still alive, or null. For tests
// that reach the device only through game code.
CheckedDevice* GetLastCheckedDevice();
// Whether devices made from now on keep frame records (off until set).
void SetFrameRecordingDefault(bool bOn);
bool GetFrameRecordingDefault();

}  // namespace plat
