// A device that forwards every call to another device and keeps a list of
// the state, texture, declaration, shader and constant calls it passed on,
// so that tests can see what reached the device and in which order.
#pragma once

#include <vector>

#include "platform/device.h"

namespace gfxtest {

using namespace plat;

// One kind for each setter that is recorded. The kind also tells how to read uA, uB and uC, since
// the same field holds a state, a sampler or a register depending on it.
enum class DeviceCall { RENDER_STATE, SAMPLER_STATE, TEXTURE, DECLARATION, VERTEX_SHADER, PIXEL_SHADER,
                        VS_CONSTANT, PS_CONSTANT, VIEWPORT };

// Fields that a kind does not use keep their zero, null or empty defaults. pObject serves for
// comparing addresses: no reference is taken, so the object may be gone when a test reads the
// record. data owns its floats.
struct DeviceCallRecord {
    DeviceCall eCall;
    u32 uA = 0;  // state / sampler / first register
    u32 uB = 0;  // value / sampler state / register count
    u32 uC = 0;  // sampler state value
    const void* pObject = nullptr;  // texture, declaration or shader
    std::vector<f32> data;          // constants; viewport x, y, width, height
};

// A recorded setter first appends to calls and then forwards, so a call that the inner device
// refuses is in the list too. The result returned is the inner device's.
class RecordingDevice final : public plat::Device {
public:
    // Takes no reference on pInner, which must not be null and has to outlive the use of this
    // object.
    explicit RecordingDevice(plat::Device* pInner) : m_pInner(pInner) {}

    // Grows with each recorded call until Clear(); clearing it after set-up leaves just the calls
    // of the step under test.
    std::vector<DeviceCallRecord> calls;

    // Empties the log only; the device keeps its states. The overload with six parameters below is
    // the device's own clear and leaves the log alone.
    void Clear() { calls.clear(); }
    void Log(DeviceCall eCall, u32 uA, u32 uB = 0, u32 uC = 0, const void* pObject = nullptr,
             std::vector<f32> data = {})
    {
        // The braces fill the record by position, so the order here has to match the field order
        // of DeviceCallRecord. data was taken by value, and the move saves a second copy of the
        // constants.
        calls.push_back(DeviceCallRecord{eCall, uA, uB, uC, pObject, std::move(data)});
    }
    // Render-state calls for one state, in order.
    std::vector<u32> RenderStateValues(plat::RenderStateType eState) const
    {
        // Repeats are kept: a state set to 1, 0 and 1 gives {1, 0, 1}, so redundant sets and a
        // restore at the end can be checked.
        std::vector<u32> values;
        for (const DeviceCallRecord& c : calls) {
            // The kind has to be tested along with uA, because a texture on sampler 7 or constants
            // from register 7 also carry uA = 7.
            if (c.eCall == DeviceCall::RENDER_STATE && c.uA == eState) values.push_back(c.uB);
        }
        return values;
    }
    size_t Count(DeviceCall eCall) const
    {
        size_t n = 0;
        for (const DeviceCallRecord& c : calls) n += c.eCall == eCall;
        return n;
    }

    // The reference count is the inner device's. The wrapper has none of its own, so Release()
    // never deletes it; its owner does.
    u32 AddRef() override { return m_pInner->AddRef(); }
    u32 Release() override { return m_pInner->Release(); }
    // Code that compares serials sees the wrapper and the wrapped device as the same device.
    u32 GetSerial() const override { return m_pInner->GetSerial(); }

    plat::Result SetRenderState(plat::RenderStateType eState, u32 uValue) override
    {
        Log(DeviceCall::RENDER_STATE, eState, uValue);
        return m_pInner->SetRenderState(eState, uValue);
    }
    plat::Result SetSamplerState(u32 uSampler, plat::SamplerStateType eType, u32 uValue) override
    {
        // Uses all three numbers, with the value in uC; a render state has its value in uB.
        Log(DeviceCall::SAMPLER_STATE, uSampler, eType, uValue);
        return m_pInner->SetSamplerState(uSampler, eType, uValue);
    }
    plat::Result SetTexture(u32 uSampler, plat::Texture* pTexture) override
    {
        // Unbinding shows as well: a null pTexture makes a record whose pObject is null.
        Log(DeviceCall::TEXTURE, uSampler, 0, 0, pTexture);
        return m_pInner->SetTexture(uSampler, pTexture);
    }
    plat::Result SetVertexDeclaration(plat::VertexDeclaration* pDecl) override
    {
        // The call has no index, so the numbers stay 0 and pObject alone tells which declaration
        // was set. The two shader setters work the same way.
        Log(DeviceCall::DECLARATION, 0, 0, 0, pDecl);
        return m_pInner->SetVertexDeclaration(pDecl);
    }
    plat::Result SetVertexShader(plat::VertexShader* pShader) override
    {
        Log(DeviceCall::VERTEX_SHADER, 0, 0, 0, pShader);
        return m_pInner->SetVertexShader(pShader);
    }
    plat::Result SetPixelShader(plat::PixelShader* pShader) override
    {
        Log(DeviceCall::PIXEL_SHADER, 0, 0, 0, pShader);
        return m_pInner->SetPixelShader(pShader);
    }
    plat::Result SetVertexShaderConstantF(u32 uStart, const f32* pData, u32 uCount) override
    {
        // A register is four floats, so uStart 10 and uCount 3 store 12 floats, and register 12
        // begins at data[8]. pData has to hold that many; the copy lets the caller reuse its array
        // after the call.
        Log(DeviceCall::VS_CONSTANT, uStart, uCount, 0, nullptr, {pData, pData + 4 * uCount});
        return m_pInner->SetVertexShaderConstantF(uStart, pData, uCount);
    }
    plat::Result SetPixelShaderConstantF(u32 uStart, const f32* pData, u32 uCount) override
    {
        // Vertex and pixel constants number their registers separately, so equal uA values mean
        // different registers; the kind keeps them apart.
        Log(DeviceCall::PS_CONSTANT, uStart, uCount, 0, nullptr, {pData, pData + 4 * uCount});
        return m_pInner->SetPixelShaderConstantF(uStart, pData, uCount);
    }
    plat::Result SetViewport(const plat::Viewport* pViewport) override
    {
        // Reads pViewport before forwarding, so it must not be null. Position and size become f32,
        // which is exact for whole numbers up to 16777216.
        calls.push_back({DeviceCall::VIEWPORT, 0, 0, 0, nullptr,
                         {f32(pViewport->uX), f32(pViewport->uY), f32(pViewport->uWidth), f32(pViewport->uHeight)}});
        return m_pInner->SetViewport(pViewport);
    }

    // Everything else is passed on unchanged.
    Result TestCooperativeLevel() override { return m_pInner->TestCooperativeLevel(); }
    // The log runs on across a Reset: records from before it stay until Clear().
    Result Reset(PresentParams* pParams) override { return m_pInner->Reset(pParams); }
    Result Present(const Rect* pSource, const Rect* pDest, void* pWindow, const void* pDirty) override { return m_pInner->Present(pSource, pDest, pWindow, pDirty); }
    Result GetDeviceCaps(DeviceCaps* pCaps) override { return m_pInner->GetDeviceCaps(pCaps); }
    Result GetCreationParameters(CreationParameters* pParams) override { return m_pInner->GetCreationParameters(pParams); }
    Result GetBackBuffer(u32 uSwapChain, u32 uIndex, BackBufferType eType, Surface** ppSurface) override { return m_pInner->GetBackBuffer(uSwapChain, uIndex, eType, ppSurface); }
    Result CreateTexture(u32 uWidth, u32 uHeight, u32 uLevels, u32 uUsage, Format eFormat, Pool ePool, Texture** ppTexture) override { return m_pInner->CreateTexture(uWidth, uHeight, uLevels, uUsage, eFormat, ePool, ppTexture); }
    Result CreateVertexBuffer(u32 uLength, u32 uUsage, u32 uFvf, Pool ePool, VertexBuffer** ppBuffer) override { return m_pInner->CreateVertexBuffer(uLength, uUsage, uFvf, ePool, ppBuffer); }
    Result CreateIndexBuffer(u32 uLength, u32 uUsage, Format eFormat, Pool ePool, IndexBuffer** ppBuffer) override { return m_pInner->CreateIndexBuffer(uLength, uUsage, eFormat, ePool, ppBuffer); }
    Result CreateOffscreenPlainSurface(u32 uWidth, u32 uHeight, Format eFormat, Pool ePool, Surface** ppSurface) override { return m_pInner->CreateOffscreenPlainSurface(uWidth, uHeight, eFormat, ePool, ppSurface); }
    Result StretchRect(Surface* pSource, const Rect* pSourceRect, Surface* pDest, const Rect* pDestRect, u32 eFilter) override { return m_pInner->StretchRect(pSource, pSourceRect, pDest, pDestRect, eFilter); }
    Result GetRenderTargetData(Surface* pRenderTarget, Surface* pDest) override { return m_pInner->GetRenderTargetData(pRenderTarget, pDest); }
    Result UpdateTexture(Texture* pSource, Texture* pDest) override { return m_pInner->UpdateTexture(pSource, pDest); }
    Result SetRenderTarget(u32 uIndex, Surface* pSurface) override { return m_pInner->SetRenderTarget(uIndex, pSurface); }
    Result GetRenderTarget(u32 uIndex, Surface** ppSurface) override { return m_pInner->GetRenderTarget(uIndex, ppSurface); }
    Result SetDepthStencilSurface(Surface* pSurface) override { return m_pInner->SetDepthStencilSurface(pSurface); }
    Result GetDepthStencilSurface(Surface** ppSurface) override { return m_pInner->GetDepthStencilSurface(ppSurface); }
    Result BeginScene() override { return m_pInner->BeginScene(); }
    Result EndScene() override { return m_pInner->EndScene(); }
    Result Clear(u32 uRectCount, const Rect* pRects, u32 uFlags, u32 uColor, f32 fZ, u32 uStencil) override { return m_pInner->Clear(uRectCount, pRects, uFlags, uColor, fZ, uStencil); }
    Result SetTransform(u32 eState, const Matrix4* pMatrix) override { return m_pInner->SetTransform(eState, pMatrix); }
    Result GetTransform(u32 eState, Matrix4* pMatrix) override { return m_pInner->GetTransform(eState, pMatrix); }
    Result GetViewport(Viewport* pViewport) override { return m_pInner->GetViewport(pViewport); }
    // Answers from the inner device, not from the log, so the two can differ when the inner device
    // refuses a value.
    Result GetRenderState(RenderStateType eState, u32* pValue) override { return m_pInner->GetRenderState(eState, pValue); }
    Result GetTexture(u32 uSampler, Texture** ppTexture) override { return m_pInner->GetTexture(uSampler, ppTexture); }
    Result GetSamplerState(u32 uSampler, SamplerStateType eType, u32* pValue) override { return m_pInner->GetSamplerState(uSampler, eType, pValue); }
    // Passed on without a record, as are transforms, FVF, stream sources, indices and render
    // targets; calls says nothing about them.
    Result SetTextureStageState(u32 uStage, TextureStageStateType eType, u32 uValue) override { return m_pInner->SetTextureStageState(uStage, eType, uValue); }
    Result GetTextureStageState(u32 uStage, TextureStageStateType eType, u32* pValue) override { return m_pInner->GetTextureStageState(uStage, eType, pValue); }
    Result SetScissorRect(const Rect* pRect) override { return m_pInner->SetScissorRect(pRect); }
    Result GetScissorRect(Rect* pRect) override { return m_pInner->GetScissorRect(pRect); }
    Result CreateVertexDeclaration(const VertexElement* pElements, VertexDeclaration** ppDecl) override { return m_pInner->CreateVertexDeclaration(pElements, ppDecl); }
    Result GetVertexDeclaration(VertexDeclaration** ppDecl) override { return m_pInner->GetVertexDeclaration(ppDecl); }
    Result SetFVF(u32 uFvf) override { return m_pInner->SetFVF(uFvf); }
    Result GetFVF(u32* pFvf) override { return m_pInner->GetFVF(pFvf); }
    Result SetStreamSource(u32 uStream, VertexBuffer* pBuffer, u32 uOffset, u32 uStride) override { return m_pInner->SetStreamSource(uStream, pBuffer, uOffset, uStride); }
    Result GetStreamSource(u32 uStream, VertexBuffer** ppBuffer, u32* pOffset, u32* pStride) override { return m_pInner->GetStreamSource(uStream, ppBuffer, pOffset, pStride); }
    Result SetIndices(IndexBuffer* pBuffer) override { return m_pInner->SetIndices(pBuffer); }
    Result GetIndices(IndexBuffer** ppBuffer) override { return m_pInner->GetIndices(ppBuffer); }
    // The inner device fills ppShader directly, so the pointer the caller gets is the one pObject
    // shows once that shader is set.
    Result CreateVertexShader(const void* pTokens, u32 uByteSize, VertexShader** ppShader) override { return m_pInner->CreateVertexShader(pTokens, uByteSize, ppShader); }
    Result GetVertexShader(VertexShader** ppShader) override { return m_pInner->GetVertexShader(ppShader); }
    Result CreatePixelShader(const void* pTokens, u32 uByteSize, PixelShader** ppShader) override { return m_pInner->CreatePixelShader(pTokens, uByteSize, ppShader); }
    Result GetPixelShader(PixelShader** ppShader) override { return m_pInner->GetPixelShader(ppShader); }
    Result GetVertexShaderConstantF(u32 uStart, f32* pData, u32 uCount) override { return m_pInner->GetVertexShaderConstantF(uStart, pData, uCount); }
    Result GetPixelShaderConstantF(u32 uStart, f32* pData, u32 uCount) override { return m_pInner->GetPixelShaderConstantF(uStart, pData, uCount); }
    // Draws are not recorded, so calls cannot show which draw a state was set for. To tell two
    // draws apart, read and clear the log between them.
    Result DrawPrimitive(PrimitiveType eType, u32 uStartVertex, u32 uPrimitiveCount) override { return m_pInner->DrawPrimitive(eType, uStartVertex, uPrimitiveCount); }
    Result DrawIndexedPrimitive(PrimitiveType eType, s32 iBaseVertex, u32 uMinIndex, u32 uNumVertices, u32 uStartIndex, u32 uPrimitiveCount) override { return m_pInner->DrawIndexedPrimitive(eType, iBaseVertex, uMinIndex, uNumVertices, uStartIndex, uPrimitiveCount); }
    Result DrawPrimitiveUP(PrimitiveType eType, u32 uPrimitiveCount, const void* pVertices, u32 uStride) override { return m_pInner->DrawPrimitiveUP(eType, uPrimitiveCount, pVertices, uStride); }
    Result DrawIndexedPrimitiveUP(PrimitiveType eType, u32 uMinIndex, u32 uNumVertices, u32 uPrimitiveCount, const void* pIndices, Format eIndexFormat, const void* pVertices, u32 uStride) override { return m_pInner->DrawIndexedPrimitiveUP(eType, uMinIndex, uNumVertices, uPrimitiveCount, pIndices, eIndexFormat, pVertices, uStride); }

private:
    // Borrowed: set in the constructor, and not released when the wrapper is destroyed.
    plat::Device* m_pInner;
};

}  // namespace gfxtest

using gfxtest::DeviceCall;
using gfxtest::DeviceCallRecord;
using gfxtest::RecordingDevice;
