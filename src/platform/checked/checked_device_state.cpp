// Checked device: targets, scenes, states, vertex input, shaders and constants.
#include <algorithm>
#include <cstring>
#include <typeinfo>

#include "platform/checked/checked_device.h"
#include "platform/checked/checked_objects.h"

namespace plat {

// Checks and records what callers set on the device: targets, transforms, fixed states, vertex
// input, shaders and float constants. Public methods first take the device's recursive mutex, then
// test their arguments, and only then write, so a refused set leaves the old setting in place.
// Object arguments pass through Own before Rebind puts them in a slot, and HandOut gives them back
// with a reference added. Values in m_states are followed by StatesChanged, while bound objects,
// stream settings and the extra transforms are kept outside it. Constants go straight into
// m_constants and, while recording, into a log of changes.
#define DEVICE_LOCK std::lock_guard<std::recursive_mutex> deviceLock(m_mutex)

namespace {

// Turns an interface pointer from a caller into the checked class T. The result is null for a null
// argument, for an object of another class and for an object of another device alike, so setters
// that accept null must test for it before they call this.
template <class T>
T* Own(RefCounted* p, CheckedDevice* pDevice)
{
    // This must come first: typeid on a dereferenced null pointer throws std::bad_typeid.
    if (p == nullptr) return nullptr;
    // The usual case, an object of exactly this class, skips the cast's
    // search through the class tree.
    T* pObject = typeid(*p) == typeid(T) ? static_cast<T*>(p) : dynamic_cast<T*>(p);
    // An object locks its own device's mutex when it counts references, so one from another device
    // would not be guarded by the lock held here.
    return (pObject != nullptr && pObject->Owner() == pDevice) ? pObject : nullptr;
}

// Whole registers, one at a time: most runs are a few registers long, where
// a block copy of a length known only at run time starts slowly.
void CopyRegisters(std::array<f32, 4>* pTo, const f32* pFrom, u32 uCount)
{
    for (u32 i = 0; i < uCount; ++i) {
        // pFrom is a flat run of floats, four to a register: register 2 starts at float 8, and its
        // 16 bytes are its four components.
        std::memcpy(pTo[i].data(), pFrom + 4 * i, 16);
    }
}

// Shared end of the getters. An empty slot is a success that writes null, so a getter that must
// report an empty slot as RESULT_NOT_FOUND tests the slot itself.
template <class I, class T>
Result HandOut(T* pObject, I** ppOut)
{
    if (ppOut == nullptr) return RESULT_INVALID_CALL;
    *ppOut = pObject;
    // The reference belongs to the caller, who has to release it.
    if (pObject != nullptr) pObject->AddRef();
    return RESULT_OK;
}

}  // namespace

// ---------------------------------------------------------------- targets --
Result CheckedDevice::SetRenderTarget(u32 uIndex, Surface* pSurface)
{
    DEVICE_LOCK;
    // Slot 0 cannot be emptied, which is why p can be used without a null test in the viewport
    // reset below. The other slots accept null to detach their target.
    if (uIndex >= m_caps.uNumSimultaneousRenderTargets || (uIndex == 0 && pSurface == nullptr)) {
        return RESULT_INVALID_CALL;
    }
    CheckedSurface* p = nullptr;
    if (pSurface != nullptr) {
        p = Own<CheckedSurface>(pSurface, this);
        if (p == nullptr || (p->Usage() & USAGE_RENDER_TARGET) == 0 || p->ObjectPool() != POOL_DEFAULT) {
            return RESULT_INVALID_CALL;
        }
    }
    Rebind(m_apTargets[uIndex], p);
    if (uIndex == 0) {
        // Setting target 0 discards the current viewport, even if the same surface is set again,
        // so a caller's own viewport must be set after the target. A 1280 by 720 surface gives {0,
        // 0, 1280, 720, 0, 1}.
        m_states.viewport = {0, 0, p->Pixels().uWidth, p->Pixels().uHeight, 0.0f, 1.0f};
        StatesChanged();
    }
    return RESULT_OK;
}

Result CheckedDevice::GetRenderTarget(u32 uIndex, Surface** ppSurface)
{
    DEVICE_LOCK;
    if (ppSurface == nullptr || uIndex >= MAX_RENDER_TARGETS) return RESULT_INVALID_CALL;
    // The result can be ignored because ppSurface was tested above. An empty slot still writes
    // null to the caller before RESULT_NOT_FOUND is returned.
    HandOut(m_apTargets[uIndex], ppSurface);
    return m_apTargets[uIndex] != nullptr ? RESULT_OK : RESULT_NOT_FOUND;
}

Result CheckedDevice::SetDepthStencilSurface(Surface* pSurface)
{
    DEVICE_LOCK;
    CheckedSurface* p = nullptr;
    // Null is a valid argument here and detaches the depth surface, so only a non-null pointer
    // goes through Own and the usage test.
    if (pSurface != nullptr) {
        p = Own<CheckedSurface>(pSurface, this);
        if (p == nullptr || (p->Usage() & USAGE_DEPTH_STENCIL) == 0) return RESULT_INVALID_CALL;
    }
    Rebind(m_pDepth, p);
    return RESULT_OK;
}

Result CheckedDevice::GetDepthStencilSurface(Surface** ppSurface)
{
    DEVICE_LOCK;
    if (ppSurface == nullptr) return RESULT_INVALID_CALL;
    HandOut(m_pDepth, ppSurface);
    return m_pDepth != nullptr ? RESULT_OK : RESULT_NOT_FOUND;
}

Result CheckedDevice::BeginScene()
{
    DEVICE_LOCK;
    // Scenes do not nest: a second begin fails until EndScene clears the flag, and a refused begin
    // is not counted in m_frame.
    if (m_bInScene) return RESULT_INVALID_CALL;
    m_bInScene = true;
    ++m_frame.uScenes;
    return RESULT_OK;
}

Result CheckedDevice::EndScene()
{
    DEVICE_LOCK;
    if (!m_bInScene) return RESULT_INVALID_CALL;
    m_bInScene = false;
    // The flag is already cleared at this point, so a scene can be closed without a renderer or
    // while the device status is not OK; only the renderer's call is left out.
    if (m_pRenderer && m_eStatus == DEVICE_STATUS_OK) m_pRenderer->EndScene();
    return RESULT_OK;
}

// ----------------------------------------------------------------- states --
Result CheckedDevice::SetTransform(u32 eState, const Matrix4* pMatrix)
{
    DEVICE_LOCK;
    if (pMatrix == nullptr) return RESULT_INVALID_CALL;
    if (eState == TRANSFORM_VIEW) {
        m_states.view = *pMatrix;
    } else if (eState == TRANSFORM_PROJECTION) {
        m_states.projection = *pMatrix;
    } else if (eState == TRANSFORM_WORLD) {
        m_states.world = *pMatrix;
    } else if (eState > TRANSFORM_WORLD && eState < TRANSFORM_WORLD + 256) {
        // World matrices 1 to 255 fill slots 0 to 254: TRANSFORM_WORLD + 1 goes to slot 0 and
        // TRANSFORM_WORLD + 255 to slot 254. World matrix 0 was taken by the branch above and
        // lives in m_states.
        m_extraTransforms[eState - TRANSFORM_WORLD - 1] = *pMatrix;
        // The early return skips StatesChanged, because this table is not part of m_states.
        return RESULT_OK;
    } else if (eState >= TRANSFORM_TEXTURE0 && eState < TRANSFORM_TEXTURE0 + 8) {
        // The eight texture matrices follow the world matrices, in slots 255 to 262. GetTransform
        // repeats the same arithmetic, so both must change together.
        m_extraTransforms[255 + eState - TRANSFORM_TEXTURE0] = *pMatrix;
        return RESULT_OK;
    } else {
        return RESULT_INVALID_CALL;
    }
    // Reached only for view, projection and world. There is no comparison with the old matrix, so
    // setting an equal one also counts as a change.
    StatesChanged();
    return RESULT_OK;
}

// Picks the storage with the same branches as SetTransform. The output is left untouched when the
// state is unknown.
Result CheckedDevice::GetTransform(u32 eState, Matrix4* pMatrix)
{
    DEVICE_LOCK;
    if (pMatrix == nullptr) return RESULT_INVALID_CALL;
    if (eState == TRANSFORM_VIEW) {
        *pMatrix = m_states.view;
    } else if (eState == TRANSFORM_PROJECTION) {
        *pMatrix = m_states.projection;
    } else if (eState == TRANSFORM_WORLD) {
        *pMatrix = m_states.world;
    } else if (eState > TRANSFORM_WORLD && eState < TRANSFORM_WORLD + 256) {
        *pMatrix = m_extraTransforms[eState - TRANSFORM_WORLD - 1];
    } else if (eState >= TRANSFORM_TEXTURE0 && eState < TRANSFORM_TEXTURE0 + 8) {
        *pMatrix = m_extraTransforms[255 + eState - TRANSFORM_TEXTURE0];
    } else {
        return RESULT_INVALID_CALL;
    }
    return RESULT_OK;
}

Result CheckedDevice::SetViewport(const Viewport* pViewport)
{
    DEVICE_LOCK;
    // The viewport is checked against the size of target 0, so there has to be one.
    if (pViewport == nullptr || m_apTargets[0] == nullptr) return RESULT_INVALID_CALL;
    const PixelLevel& target = m_apTargets[0]->Pixels();
    const Viewport& v = *pViewport;
    // The sums are made in 64 bits so they cannot wrap. With uX = 0xFFFFFFFF and a width of 2, a
    // 32-bit sum would be 1 and pass the test below; here it is 4294967297 and fails.
    const u64 uRight = static_cast<u64>(v.uX) + v.uWidth;
    const u64 uBottom = static_cast<u64>(v.uY) + v.uHeight;
    // The depth limits are tested as "not inside 0 to 1" because every comparison with NaN is
    // false, so a NaN is refused too. The two limits are not compared with each other.
    if (v.uWidth == 0 || v.uHeight == 0 || uRight > target.uWidth || uBottom > target.uHeight ||
        !(v.fMinZ >= 0.0f && v.fMinZ <= 1.0f) || !(v.fMaxZ >= 0.0f && v.fMaxZ <= 1.0f)) {
        return RESULT_INVALID_CALL;
    }
    m_states.viewport = v;
    StatesChanged();
    return RESULT_OK;
}

Result CheckedDevice::GetViewport(Viewport* pViewport)
{
    DEVICE_LOCK;
    if (pViewport == nullptr) return RESULT_INVALID_CALL;
    *pViewport = m_states.viewport;
    return RESULT_OK;
}

Result CheckedDevice::SetRenderState(RenderStateType eState, u32 uValue)
{
    DEVICE_LOCK;
    // This test has to come before the table access, since eState is used directly as an index.
    if (!IsRenderState(eState)) return RESULT_INVALID_CALL;
    // A set that changes nothing keeps the draws' shared snapshot.
    if (m_states.renderStates[eState] != uValue) {
        m_states.renderStates[eState] = uValue;
        StatesChanged();
    }
    return RESULT_OK;
}

Result CheckedDevice::GetRenderState(RenderStateType eState, u32* pValue)
{
    DEVICE_LOCK;
    if (pValue == nullptr || !IsRenderState(eState)) return RESULT_INVALID_CALL;
    *pValue = m_states.renderStates[eState];
    return RESULT_OK;
}

Result CheckedDevice::SetTexture(u32 uSampler, Texture* pTexture)
{
    DEVICE_LOCK;
    // SamplerSlot turns the caller's sampler number into an index shared by the texture and
    // sampler state tables. A negative result marks a number that is not accepted and must never
    // reach the tables.
    const s32 iSlot = SamplerSlot(uSampler);
    if (iSlot < 0) return RESULT_INVALID_CALL;
    CheckedTexture* p = nullptr;
    if (pTexture != nullptr) {
        p = Own<CheckedTexture>(pTexture, this);
        // System-memory and scratch textures cannot be sampled.
        if (p == nullptr || p->ObjectPool() == POOL_SYSTEM_MEM || p->ObjectPool() == POOL_SCRATCH) {
            return RESULT_INVALID_CALL;
        }
    }
    // Null is passed on to empty the slot. The binding is not part of m_states, so StatesChanged
    // is not called.
    Rebind(m_apTextures[iSlot], p);
    return RESULT_OK;
}

Result CheckedDevice::GetTexture(u32 uSampler, Texture** ppTexture)
{
    DEVICE_LOCK;
    const s32 iSlot = SamplerSlot(uSampler);
    if (iSlot < 0) return RESULT_INVALID_CALL;
    // An unbound sampler gives RESULT_OK and null, unlike the target getters, which return
    // RESULT_NOT_FOUND.
    return HandOut(m_apTextures[iSlot], ppTexture);
}

Result CheckedDevice::SetSamplerState(u32 uSampler, SamplerStateType eType, u32 uValue)
{
    DEVICE_LOCK;
    const s32 iSlot = SamplerSlot(uSampler);
    // The lower bound matters as well as the upper one: values below SAMP_ADDRESS_U are not
    // sampler states although they could index the row.
    if (iSlot < 0 || eType < SAMP_ADDRESS_U || eType >= SAMPLER_STATE_SLOTS) return RESULT_INVALID_CALL;
    // As with render states, an equal value leaves the shared snapshot alone.
    if (m_states.samplerStates[iSlot][eType] != uValue) {
        m_states.samplerStates[iSlot][eType] = uValue;
        StatesChanged();
    }
    return RESULT_OK;
}

Result CheckedDevice::GetSamplerState(u32 uSampler, SamplerStateType eType, u32* pValue)
{
    DEVICE_LOCK;
    const s32 iSlot = SamplerSlot(uSampler);
    if (pValue == nullptr || iSlot < 0 || eType < SAMP_ADDRESS_U || eType >= SAMPLER_STATE_SLOTS) {
        return RESULT_INVALID_CALL;
    }
    *pValue = m_states.samplerStates[iSlot][eType];
    return RESULT_OK;
}

namespace {

// The accepted types form three runs and one single value. Anything between the runs is refused,
// so a plain upper bound could not replace this test. The getter and the setter both rely on it
// before they index stageStates.
bool IsStageState(u32 eType)
{
    return (eType >= TSS_COLOR_OP && eType <= TSS_TEX_COORD_INDEX) ||
           (eType >= TSS_BUMP_ENV_LSCALE && eType <= TSS_TEXTURE_TRANSFORM_FLAGS) ||
           (eType >= TSS_COLOR_ARG0 && eType <= TSS_RESULT_ARG) || eType == TSS_CONSTANT;
}

}  // namespace

Result CheckedDevice::SetTextureStageState(u32 uStage, TextureStageStateType eType, u32 uValue)
{
    DEVICE_LOCK;
    if (uStage >= TEXTURE_STAGE_COUNT || !IsStageState(eType)) return RESULT_INVALID_CALL;
    if (m_states.stageStates[uStage][eType] != uValue) {
        m_states.stageStates[uStage][eType] = uValue;
        StatesChanged();
    }
    return RESULT_OK;
}

Result CheckedDevice::GetTextureStageState(u32 uStage, TextureStageStateType eType, u32* pValue)
{
    DEVICE_LOCK;
    if (pValue == nullptr || uStage >= TEXTURE_STAGE_COUNT || !IsStageState(eType)) return RESULT_INVALID_CALL;
    *pValue = m_states.stageStates[uStage][eType];
    return RESULT_OK;
}

Result CheckedDevice::SetScissorRect(const Rect* pRect)
{
    DEVICE_LOCK;
    // Only inverted rectangles are refused. A left and right of 10 and 10 is accepted as an empty
    // rectangle, while 11 and 10 fails. The target's size plays no part.
    if (pRect == nullptr || pRect->iLeft > pRect->iRight || pRect->iTop > pRect->iBottom) {
        return RESULT_INVALID_CALL;
    }
    m_states.scissor = *pRect;
    StatesChanged();
    return RESULT_OK;
}

Result CheckedDevice::GetScissorRect(Rect* pRect)
{
    DEVICE_LOCK;
    if (pRect == nullptr) return RESULT_INVALID_CALL;
    *pRect = m_states.scissor;
    return RESULT_OK;
}

// ----------------------------------------------------------- vertex input --
Result CheckedDevice::CreateVertexDeclaration(const VertexElement* pElements, VertexDeclaration** ppDecl)
{
    DEVICE_LOCK;
    if (pElements == nullptr || ppDecl == nullptr) return RESULT_INVALID_CALL;
    *ppDecl = nullptr;
    std::vector<VertexElement> elements;
    for (u32 i = 0;; ++i) {
        const VertexElement& e = pElements[i];
        // The terminator ends the list and is not stored; GetDeclaration adds it again. It is
        // tested before the limit below, so exactly MAX_VERTEX_ELEMENTS elements plus the
        // terminator are accepted. A list holding just the terminator gives an empty declaration.
        if (e.uStream == 0xFF) break;
        // The count limit also stops the walk through a list that has no terminator.
        if (i >= MAX_VERTEX_ELEMENTS || e.uStream >= MAX_STREAMS || DeclTypeSize(e.uType) == 0 ||
            e.uMethod > DECLMETHOD_LOOKUP_PRESAMPLED || e.uUsage > DECLUSAGE_SAMPLE || (e.uOffset % 4) != 0) {
            return RESULT_INVALID_CALL;
        }
        for (const VertexElement& other : elements) {
            if (other.uUsage == e.uUsage && other.uUsageIndex == e.uUsageIndex) {
                return RESULT_INVALID_CALL;  // one element per usage and index
            }
        }
        elements.push_back(e);
    }
    // The object keeps a shared pointer to the device, so the device outlives it. This needs a
    // device that is itself owned by a shared_ptr.
    auto* p = new CheckedVertexDeclaration(shared_from_this(), std::move(elements));
    Register(p);
    *ppDecl = p;
    return RESULT_OK;
}

Result CheckedDevice::SetVertexDeclaration(VertexDeclaration* pDecl)
{
    DEVICE_LOCK;
    CheckedVertexDeclaration* p = nullptr;
    // Own runs only for a non-null argument, so a null p after this test always means "unbind" and
    // not "refused". The stream, index and shader setters use the same form.
    if (pDecl != nullptr && (p = Own<CheckedVertexDeclaration>(pDecl, this)) == nullptr) {
        return RESULT_INVALID_CALL;
    }
    Rebind(m_pDecl, p);
    // A declaration and an FVF code are alternatives: setting either one clears the other. The
    // code is cleared even if pDecl is null.
    m_uFvf = 0;
    return RESULT_OK;
}

Result CheckedDevice::GetVertexDeclaration(VertexDeclaration** ppDecl)
{
    DEVICE_LOCK;
    return HandOut(m_pDecl, ppDecl);
}

Result CheckedDevice::SetFVF(u32 uFvf)
{
    DEVICE_LOCK;
    // Zero is accepted and leaves neither a declaration nor a code set. For other values a stride
    // of zero marks a code that describes no vertex.
    if (uFvf != 0 && VertexFormatStride(uFvf) == 0) return RESULT_INVALID_CALL;
    Rebind(m_pDecl, static_cast<CheckedVertexDeclaration*>(nullptr));
    m_uFvf = uFvf;
    return RESULT_OK;
}

Result CheckedDevice::GetFVF(u32* pFvf)
{
    DEVICE_LOCK;
    if (pFvf == nullptr) return RESULT_INVALID_CALL;
    *pFvf = m_uFvf;
    return RESULT_OK;
}

Result CheckedDevice::SetStreamSource(u32 uStream, VertexBuffer* pBuffer, u32 uOffset, u32 uStride)
{
    DEVICE_LOCK;
    // These limits apply to a null buffer too, because the offset and stride are stored in either
    // case and GetStreamSource reports them.
    if (uStream >= MAX_STREAMS || uStride > m_caps.uMaxStreamStride || (uOffset % 4) != 0) {
        return RESULT_INVALID_CALL;
    }
    CheckedVertexBuffer* p = nullptr;
    if (pBuffer != nullptr && (p = Own<CheckedVertexBuffer>(pBuffer, this)) == nullptr) {
        return RESULT_INVALID_CALL;
    }
    Rebind(m_aStreams[uStream].pBuffer, p);
    m_aStreams[uStream].uOffset = uOffset;
    m_aStreams[uStream].uStride = uStride;
    return RESULT_OK;
}

Result CheckedDevice::GetStreamSource(u32 uStream, VertexBuffer** ppBuffer, u32* pOffset, u32* pStride)
{
    DEVICE_LOCK;
    if (uStream >= MAX_STREAMS || pOffset == nullptr || pStride == nullptr) return RESULT_INVALID_CALL;
    *pOffset = m_aStreams[uStream].uOffset;
    *pStride = m_aStreams[uStream].uStride;
    return HandOut(m_aStreams[uStream].pBuffer, ppBuffer);
}

Result CheckedDevice::SetIndices(IndexBuffer* pBuffer)
{
    DEVICE_LOCK;
    CheckedIndexBuffer* p = nullptr;
    if (pBuffer != nullptr && (p = Own<CheckedIndexBuffer>(pBuffer, this)) == nullptr) {
        return RESULT_INVALID_CALL;
    }
    Rebind(m_pIndices, p);
    return RESULT_OK;
}

Result CheckedDevice::GetIndices(IndexBuffer** ppBuffer)
{
    DEVICE_LOCK;
    return HandOut(m_pIndices, ppBuffer);
}

// ---------------------------------------------------------------- shaders --
template <class TShader, class TInterface>
Result CheckedDevice::CreateShaderLocked(const void* pTokens, u32 uByteSize, u32 uKind, TInterface** ppShader)
{
    // The caller holds the device mutex, as it does for SetShaderLocked. The output is set to null
    // next, so each later failure leaves the caller with null.
    if (ppShader == nullptr) return RESULT_INVALID_CALL;
    *ppShader = nullptr;
    ShaderInfo info;
    // Validation fills info, and its token count, not uByteSize, sizes the copy below.
    if (ValidateShaderTokens(pTokens, uByteSize, static_cast<ShaderKind>(uKind), &info) != RESULT_OK) return RESULT_INVALID_CALL;
    std::vector<u32> tokens(info.uTokenCount);
    // The shader keeps its own tokens, so the caller may free the source afterwards. A token is
    // four bytes: 50 tokens copy 200 bytes.
    std::memcpy(tokens.data(), pTokens, tokens.size() * 4);
    if (m_pRenderer) {
        // The renderer is asked before the object exists, so a refusal needs no clean-up. Its own
        // error code is passed on.
        const Result eCheck = m_pRenderer->CheckShader(tokens.data(), info.uTokenCount, uKind == SHADER_PIXEL);
        if (eCheck != RESULT_OK) return eCheck;
    }
    auto* p = new TShader(shared_from_this(), std::move(tokens), info);
    Register(p);
    *ppShader = p;
    return RESULT_OK;
}

// The slot comes in as a reference to the pointer, so one body serves both shader kinds and its
// type selects the class Own looks for. Null unbinds.
template <class TShader, class TInterface>
Result CheckedDevice::SetShaderLocked(TShader*& pSlot, TInterface* pShader)
{
    TShader* p = nullptr;
    if (pShader != nullptr && (p = Own<TShader>(pShader, this)) == nullptr) {
        return RESULT_INVALID_CALL;
    }
    Rebind(pSlot, p);
    return RESULT_OK;
}

Result CheckedDevice::CreateVertexShader(const void* pTokens, u32 uByteSize, VertexShader** ppShader)
{
    DEVICE_LOCK;
    return CreateShaderLocked<CheckedVertexShader>(pTokens, uByteSize, SHADER_VERTEX, ppShader);
}

Result CheckedDevice::SetVertexShader(VertexShader* pShader)
{
    DEVICE_LOCK;
    return SetShaderLocked(m_pVertexShader, pShader);
}

Result CheckedDevice::GetVertexShader(VertexShader** ppShader)
{
    DEVICE_LOCK;
    return HandOut(m_pVertexShader, ppShader);
}

Result CheckedDevice::CreatePixelShader(const void* pTokens, u32 uByteSize, PixelShader** ppShader)
{
    DEVICE_LOCK;
    return CreateShaderLocked<CheckedPixelShader>(pTokens, uByteSize, SHADER_PIXEL, ppShader);
}

Result CheckedDevice::SetPixelShader(PixelShader* pShader)
{
    DEVICE_LOCK;
    return SetShaderLocked(m_pPixelShader, pShader);
}

Result CheckedDevice::GetPixelShader(PixelShader** ppShader)
{
    DEVICE_LOCK;
    return HandOut(m_pPixelShader, ppShader);
}

// -------------------------------------------------------------- constants --
namespace {

// Without recording a set copies its registers in one piece.
static_assert(sizeof(ShaderConstants::vsFloat) == 16 * VS_FLOAT_CONSTANTS &&
              sizeof(ShaderConstants::psFloat) == 16 * PS_FLOAT_CONSTANTS);

// Subtracts instead of adding so that a huge start or count cannot wrap. With a limit of 256,
// start 250 and count 6 pass, as 6 <= 256 - 250, and count 7 fails. A start equal to the limit
// passes with count 0. Null data fails even then.
bool InRange(u32 uStart, u32 uCount, u32 uLimit, const void* pData)
{
    return pData != nullptr && uStart <= uLimit && uCount <= uLimit - uStart;
}

}  // namespace

Result CheckedDevice::SetVertexShaderConstantF(u32 uStart, const f32* pData, u32 uCount)
{
    DEVICE_LOCK;
    if (!InRange(uStart, uCount, VS_FLOAT_CONSTANTS, pData)) return RESULT_INVALID_CALL;
    // The whole range is noted, whether or not the values differ from what the registers hold.
    NoteConstantsWritten(uStart, uCount);
    if (!m_bRecording) {
        // A count of 0 is allowed with uStart equal to the limit, where indexing the array would
        // go past its end.
        if (uCount > 0) CopyRegisters(&m_constants.vsFloat[uStart], pData, uCount);
        return RESULT_OK;
    }
    for (u32 i = 0; i < uCount; ++i) {
        // Most sets repeat what the register holds: only changes are logged.
        f32* pReg = m_constants.vsFloat[uStart + i].data();
        // The comparison is by bits, not by float value: 0.0 and -0.0 count as different, and a
        // NaN with the same bits counts as equal.
        if (std::memcmp(pReg, pData + 4 * i, 16) != 0) {
            std::memcpy(pReg, pData + 4 * i, 16);
            // The log must exist whenever m_bRecording is set. An entry names the bank, the
            // register and its four new values.
            m_pConstLog->Write(ConstantLog::VS_FLOAT, uStart + i, pData + 4 * i);
        }
    }
    return RESULT_OK;
}

Result CheckedDevice::GetVertexShaderConstantF(u32 uStart, f32* pData, u32 uCount)
{
    DEVICE_LOCK;
    if (!InRange(uStart, uCount, VS_FLOAT_CONSTANTS, pData)) return RESULT_INVALID_CALL;
    for (u32 i = 0; i < uCount; ++i) std::memcpy(pData + 4 * i, m_constants.vsFloat[uStart + i].data(), 16);
    return RESULT_OK;
}

Result CheckedDevice::SetPixelShaderConstantF(u32 uStart, const f32* pData, u32 uCount)
{
    DEVICE_LOCK;
    if (!InRange(uStart, uCount, PS_FLOAT_CONSTANTS, pData)) return RESULT_INVALID_CALL;
    // Vertex and pixel registers share one numbering here, with the pixel registers after the
    // vertex ones: pixel register 3 is noted as VS_FLOAT_CONSTANTS + 3. The log below uses the
    // plain number with its bank instead.
    NoteConstantsWritten(VS_FLOAT_CONSTANTS + uStart, uCount);
    if (!m_bRecording) {
        if (uCount > 0) CopyRegisters(&m_constants.psFloat[uStart], pData, uCount);
        return RESULT_OK;
    }
    for (u32 i = 0; i < uCount; ++i) {
        // Most sets repeat what the register holds: only changes are logged.
        f32* pReg = m_constants.psFloat[uStart + i].data();
        if (std::memcmp(pReg, pData + 4 * i, 16) != 0) {
            std::memcpy(pReg, pData + 4 * i, 16);
            m_pConstLog->Write(ConstantLog::PS_FLOAT, uStart + i, pData + 4 * i);
        }
    }
    return RESULT_OK;
}

Result CheckedDevice::GetPixelShaderConstantF(u32 uStart, f32* pData, u32 uCount)
{
    DEVICE_LOCK;
    if (!InRange(uStart, uCount, PS_FLOAT_CONSTANTS, pData)) return RESULT_INVALID_CALL;
    for (u32 i = 0; i < uCount; ++i) std::memcpy(pData + 4 * i, m_constants.psFloat[uStart + i].data(), 16);
    return RESULT_OK;
}

}  // namespace plat
