/*
 * Draws through a platform device from a block of requested state, and owns the vertex buffers,
 * index buffers, texture references and shader programs used for it. The setters only write
 * r->state; a draw call then runs ApplyState, which compares it with r->shadow, the values last
 * sent, and passes the differences to the device. Resources come from the renderer's allocator,
 * start with one reference and sit in one list per kind until their last reference goes. The order
 * is Bm3RendererCreate, Bm3RendererInit with a device, then resources, setters and draws between
 * begin and end of a scene. Bm3RendererBeginScene and Bm3ResetDrawState void the shadow, so that
 * the next draw sends its state in full.
 */
#include "bm3_renderer.h"

#include <cstring>
#include <new>

#include "effect/runtime/bm3_allocator.h"

namespace {

constexpr u32 ALIGN = BM3_ALLOC_ALIGN;

// Makes a zeroed object with one reference, owned by the renderer but not yet in a list. The
// create functions append it only after its device objects exist, so a half-built object is never
// found by key or walked by ReleaseList.
template <class T>
T* NewResource(Bm3Renderer* pRenderer)
{
    void* p = pRenderer->pAllocator->Alloc(0, sizeof(T), ALIGN);
    if (p == nullptr) {
        return nullptr;
    }
    // Zeroed device pointers stand for "not created", which lets the failure paths hand each of
    // them to SafeRelease without tracking how far creation came.
    std::memset(p, 0, sizeof(T));
    T* pObject = static_cast<T*>(p);
    pObject->pOwner = pRenderer;
    pObject->uRefCount = 1;
    return pObject;
}

template <class T>
void FreeResource(T* pObject)
{
    // The allocator has to be read first, because the next step wipes pOwner along with the rest
    // of the object.
    Bm3Allocator* pAllocator = pObject->pOwner->pAllocator;
    std::memset(static_cast<void*>(pObject), 0, sizeof(T));
    pAllocator->Free(0, pObject);
}

void DestroyVertexBuffer(Bm3VertexBuffer* p)
{
    // Unlinking comes first: the link lies inside the object, and FreeResource clears and frees
    // it. A static buffer has filled only entry 0, so entry 1 is still null here.
    Bm3ListUnlink(&p->link);
    plat::SafeRelease(p->apBuffers[0]);
    plat::SafeRelease(p->apBuffers[1]);
    FreeResource(p);
}

void DestroyIndexBuffer(Bm3IndexBuffer* p)
{
    Bm3ListUnlink(&p->link);
    plat::SafeRelease(p->pBuffer);
    FreeResource(p);
}

void DestroyTextureRef(Bm3TextureRef* p)
{
    // The device texture is the game's: it is neither referenced nor released here.
    Bm3ListUnlink(&p->link);
    FreeResource(p);
}

void DestroyProgram(Bm3ShaderProgram* p)
{
    // Either shader can be null here, since a program may be created without vertex or pixel
    // tokens.
    Bm3ListUnlink(&p->link);
    plat::SafeRelease(p->pVertexShader);
    plat::SafeRelease(p->pPixelShader);
    plat::SafeRelease(p->pDeclaration);
    FreeResource(p);
}

// One reference less; true when the object must go.
bool DropReference(Bm3ResourceHead* p)
{
    // Keeps the count from going below zero. A count that is already zero still answers true.
    if (p->uRefCount > 0) {
        --p->uRefCount;
    }
    return p->uRefCount == 0;
}

// Takes one reference from each object in the list and destroys those that reach zero. The list is
// a ring closed by its head, so an empty one ends the loop at once.
template <class T>
void ReleaseList(Bm3ListNode* pHead, void (*pfnDestroy)(T*))
{
    Bm3ListNode* p = pHead->pNext;
    while (p != pHead) {
        // The successor is saved before the destroy call, which unlinks and frees the node p
        // points to.
        Bm3ListNode* pNext = p->pNext;
        T* pObject = Bm3ListOwner<T>(p);
        if (DropReference(pObject)) {
            pfnDestroy(pObject);
        }
        p = pNext;
    }
}

// Key reader handed to Bm3ListFindKey. The cast holds only while the link is the first member of
// Bm3ResourceHead, so that node and object share one address.
u32 ResourceKey(const Bm3ListNode* p)
{
    return reinterpret_cast<const Bm3ResourceHead*>(p)->uKey;
}

// Compares addresses and never reads through pObject, so the question may be asked about a pointer
// whose object is already gone. It too relies on the link being at the start of the object.
bool Contains(const Bm3ListNode* pHead, const void* pObject)
{
    for (const Bm3ListNode* p = pHead->pNext; p != pHead; p = p->pNext) {
        if (static_cast<const void*>(p) == pObject) {
            return true;
        }
    }
    return false;
}

plat::Compare Bm3RendererCompareOf(u32 uCode)
{
    // Depth and alpha codes: 1 less, 2 less-equal, 3 greater, 4 greater-equal,
    // 5 equal, 6 not-equal, 7 never, 8 always.
    static const plat::Compare s_aCompare[9] = {plat::CMP_ALWAYS,        plat::CMP_LESS,  plat::CMP_LESS_EQUAL,
                                                plat::CMP_GREATER,       plat::CMP_GREATER_EQUAL,
                                                plat::CMP_EQUAL,         plat::CMP_NOT_EQUAL,
                                                plat::CMP_NEVER,         plat::CMP_ALWAYS};
    // Code 0 and codes above 8 fall back to "always", so an odd value cannot index past the table.
    return uCode < 9 ? s_aCompare[uCode] : plat::CMP_ALWAYS;
}

// 0 clamps, 1 wraps, and every other mode mirrors.
u32 AddressOf(u32 uMode)
{
    return uMode == 0 ? plat::ADDRESS_CLAMP : (uMode == 1 ? plat::ADDRESS_WRAP : plat::ADDRESS_MIRROR);
}

// Render states travel as u32, so float settings are passed as their bit pattern: 1.0f becomes
// 0x3F800000. Copying the bytes avoids the undefined behaviour of reading a float through an
// integer pointer.
u32 FloatBits(f32 f)
{
    u32 u;
    std::memcpy(&u, &f, sizeof(u));
    return u;
}

// Tally of one draw. Only binds of a real texture or program that reach the device are counted; a
// value skipped through the shadow or a stage being emptied is not.
struct ApplyCounts {
    u32 uTextureBinds = 0;
    u32 uProgramBinds = 0;
};

// Sends the requested state through the shadow; false when no draw may follow.
bool ApplyState(Bm3Renderer* r, ApplyCounts* pCounts)
{
    plat::Device* d = r->pDevice;
    Bm3DrawState& s = r->state;
    Bm3DrawState& h = r->shadow;
    // With a void shadow every comparison below is forced true, because the stored values say
    // nothing about the device.
    const bool bAll = r->bShadowValid == 0;

    // The vertex count is compared although SetStreamSource does not take it. A zero count updates
    // the shadow and leaves before the stream is set; the next non-zero count then differs from
    // the shadow and sends the stream after all.
    if (bAll || s.pVertexBuffer != h.pVertexBuffer || s.uStreamOffset != h.uStreamOffset || s.uStride != h.uStride ||
        s.uBufferSlot != h.uBufferSlot || s.uVertexCount != h.uVertexCount) {
        h.pVertexBuffer = s.pVertexBuffer;
        h.uStreamOffset = s.uStreamOffset;
        h.uStride = s.uStride;
        h.uBufferSlot = s.uBufferSlot;
        h.uVertexCount = s.uVertexCount;
        if (s.uVertexCount == 0) {
            return false;
        }
        if (s.pVertexBuffer != nullptr) {
            d->SetStreamSource(0, s.pVertexBuffer->apBuffers[s.uBufferSlot & 1], s.uStreamOffset, s.uStride);
        }
    }
    // Tested outside the comparison, so that a missing buffer stops a draw even when nothing has
    // changed since the last one.
    if (s.pVertexBuffer == nullptr) {
        return false;
    }
    // A missing index buffer does not stop the draw, since this path also serves Bm3RendererDraw,
    // which uses no indices.
    if (bAll || s.pIndexBuffer != h.pIndexBuffer) {
        h.pIndexBuffer = s.pIndexBuffer;
        if (s.pIndexBuffer != nullptr) {
            d->SetIndices(s.pIndexBuffer->pBuffer);
        }
    }
    if (bAll || s.pProgram != h.pProgram) {
        h.pProgram = s.pProgram;
        if (s.pProgram != nullptr) {
            d->SetVertexShader(s.pProgram->pVertexShader);
            d->SetPixelShader(s.pProgram->pPixelShader);
            d->SetVertexDeclaration(s.pProgram->pDeclaration);
            ++pCounts->uProgramBinds;
        }
    }
    if (s.pProgram == nullptr) {
        return false;
    }
    // Constants go out on every draw without a comparison: the state holds just a pointer, and the
    // floats behind it may have changed while the pointer stayed the same. Sizes are in bytes and
    // a register is four floats, so 64 bytes set 4 registers and a remainder below 16 is dropped.
    if (s.pVertexConstants != nullptr) {
        d->SetVertexShaderConstantF(0, s.pVertexConstants, s.uVertexConstantsSize / 16);
    }
    if (s.pPixelConstants != nullptr) {
        // Pixel register 0 is reserved for the alpha test values, so the caller's own pixel
        // constants start at register 1.
        f32 afAlpha[4];
        Bm3AlphaTestRegister(s.uAlphaTest, s.fAlphaRef, afAlpha);
        d->SetPixelShaderConstantF(0, afAlpha, 1);
        d->SetPixelShaderConstantF(1, s.pPixelConstants, s.uPixelConstantsSize / 16);
    }
    // The bound of 3 matches the stage check in the stage setters and the size of the tally loop's
    // arrays; changing one means changing the others.
    for (u32 i = 0; i < 3; ++i) {
        if (bAll || s.apTexture[i] != h.apTexture[i]) {
            h.apTexture[i] = s.apTexture[i];
            // A stage without a texture is emptied, so it never keeps another draw's texture.
            d->SetTexture(i, s.apTexture[i]);
            if (s.apTexture[i] != nullptr) {
                ++pCounts->uTextureBinds;
            }
        }
        if (bAll || s.auAddress[i] != h.auAddress[i]) {
            h.auAddress[i] = s.auAddress[i];
            d->SetSamplerState(i, plat::SAMP_ADDRESS_U, AddressOf(s.auAddress[i]));
            d->SetSamplerState(i, plat::SAMP_ADDRESS_V, AddressOf(s.auAddress[i]));
        }
        // Any non-zero filter means linear for minification, magnification and mip levels. Zero
        // means point sampling with mip selection switched off.
        if (bAll || s.auFilter[i] != h.auFilter[i]) {
            h.auFilter[i] = s.auFilter[i];
            const bool bLinear = s.auFilter[i] != 0;
            d->SetSamplerState(i, plat::SAMP_MIN_FILTER, bLinear ? plat::FILTER_LINEAR : plat::FILTER_POINT);
            d->SetSamplerState(i, plat::SAMP_MAG_FILTER, bLinear ? plat::FILTER_LINEAR : plat::FILTER_POINT);
            d->SetSamplerState(i, plat::SAMP_MIP_FILTER, bLinear ? plat::FILTER_LINEAR : plat::FILTER_NONE);
        }
    }
    // 0 culls nothing, 1 culls clockwise triangles, and other values cull counter-clockwise ones.
    if (bAll || s.uCull != h.uCull) {
        h.uCull = s.uCull;
        d->SetRenderState(plat::RS_CULL_MODE,
                          s.uCull == 0 ? plat::CULL_NONE : (s.uCull == 1 ? plat::CULL_CW : plat::CULL_CCW));
    }
    if (bAll || s.uFill != h.uFill) {
        h.uFill = s.uFill;
        d->SetRenderState(plat::RS_FILL_MODE, s.uFill == 0 ? plat::FILL_SOLID : plat::FILL_WIREFRAME);
    }
    if (bAll || s.uBlendMode != h.uBlendMode) {
        h.uBlendMode = s.uBlendMode;
        Bm3ApplyBlendMode(d, s.uBlendMode);
    }
    if (bAll || s.uDepthTest != h.uDepthTest) {
        h.uDepthTest = s.uDepthTest;
        // Codes outside 1 to 8 switch depth off and leave the comparison function as it was. That
        // is harmless to a later valid code, which differs from the shadow and so sends both
        // states.
        if (s.uDepthTest == 0 || s.uDepthTest > 8) {
            d->SetRenderState(plat::RS_DEPTH_ENABLE, plat::DEPTH_OFF);
        } else {
            d->SetRenderState(plat::RS_DEPTH_ENABLE, plat::DEPTH_ON);
            d->SetRenderState(plat::RS_DEPTH_FUNC, Bm3RendererCompareOf(s.uDepthTest));
        }
    }
    if (bAll || s.bDepthWrite != h.bDepthWrite) {
        h.bDepthWrite = s.bDepthWrite;
        d->SetRenderState(plat::RS_DEPTH_WRITE_ENABLE, s.bDepthWrite != 0 ? 1 : 0);
    }
    // The reference is compared too: a new reference with the same test must reach the device.
    if (bAll || s.uAlphaTest != h.uAlphaTest || FloatBits(s.fAlphaRef) != FloatBits(h.fAlphaRef)) {
        h.uAlphaTest = s.uAlphaTest;
        h.fAlphaRef = s.fAlphaRef;
        // Unlike depth, the alpha test accepts only codes 1 to 6; 7, 8 and anything higher turn it
        // off.
        if (s.uAlphaTest == 0 || s.uAlphaTest > 6) {
            d->SetRenderState(plat::RS_ALPHA_TEST_ENABLE, 0);
        } else {
            d->SetRenderState(plat::RS_ALPHA_TEST_ENABLE, 1);
            // Scales the reference to the device's 0 to 255 range and cuts the fraction: 0.5 gives
            // 127.5 and so 127, and 1.0 gives 255. The detour through a signed integer keeps the
            // conversion of a small negative reference defined; the mask then keeps its low byte.
            const s64 iRef = static_cast<s64>(s.fAlphaRef * 255.0f);
            d->SetRenderState(plat::RS_ALPHA_REF, static_cast<u32>(iRef) & 0xFFu);
            d->SetRenderState(plat::RS_ALPHA_FUNC, Bm3RendererCompareOf(s.uAlphaTest));
        }
    }
    // Set only once everything has been sent. An early exit after Bm3RendererBeginScene leaves the
    // shadow void, so the next draw starts again with the full state.
    r->bShadowValid = 1;
    return true;
}

// Triangles of a list or strip of n vertices (or indices); a strip of fewer than 3 has none.
u32 TriangleCount(u32 uPrimitive, u32 n)
{
    // 7 vertices make 2 triangles as a list and the rest is ignored, while 5 vertices make 3 as a
    // strip. The test below keeps n - 2 from wrapping round for n of 0 or 1.
    if (uPrimitive == 1) {
        return n / 3;
    }
    return n >= 3 ? n - 2 : 0;
}

}  // namespace

// Sets the blend factors of a mode; 0 and modes above 6 turn blending off. It writes to the device
// without touching a renderer's shadow, so after a call from anywhere but ApplyState the shadow
// may no longer match the device until it is voided.
void Bm3ApplyBlendMode(plat::Device* d, u32 uMode)
{
    // Source and destination factor by mode. Mode 1 is the usual transparency: a source alpha of
    // 0.25 takes a quarter of the new colour and three quarters of the old. Row 0 is never sent
    // and only keeps the mode usable as the index.
    static const u32 s_aBlend[7][2] = {
        {0, 0},
        {plat::BLEND_SRC_ALPHA, plat::BLEND_INV_SRC_ALPHA},
        {plat::BLEND_SRC_ALPHA, plat::BLEND_ONE},
        {plat::BLEND_ZERO, plat::BLEND_INV_SRC_ALPHA},
        {plat::BLEND_ONE, plat::BLEND_ONE},
        {plat::BLEND_ZERO, plat::BLEND_INV_SRC_COLOR},
        {plat::BLEND_INV_DEST_COLOR, plat::BLEND_INV_SRC_COLOR},
    };
    d->SetRenderState(plat::RS_ALPHA_BLEND_ENABLE, 1);
    if (uMode == 0 || uMode > 6) {
        d->SetRenderState(plat::RS_ALPHA_BLEND_ENABLE, 0);
    } else {
        d->SetRenderState(plat::RS_SRC_BLEND, s_aBlend[uMode][0]);
        d->SetRenderState(plat::RS_DEST_BLEND, s_aBlend[uMode][1]);
    }
}

// Packs the alpha test into one shader register: the adjusted reference first and a selector for
// the kind of comparison third. Codes 1 and 2 share selector 1 and differ by one step of 1/256 in
// the reference, so 0.5 becomes 0.4921875 for code 1 and 0.49609375 for code 2. Codes 3 and 4
// share selector 2 in the same way. Codes outside 1 to 6 leave the selector at 0.
void Bm3AlphaTestRegister(u32 uAlphaTest, f32 r, f32 afOut[4])
{
    afOut[0] = r;
    afOut[1] = 0.0f;
    afOut[2] = 0.0f;
    afOut[3] = 0.0f;
    switch (uAlphaTest) {
    case 1: afOut[0] = r - 2.0f / 256.0f; afOut[2] = 1.0f; break;
    case 2: afOut[0] = r - 1.0f / 256.0f; afOut[2] = 1.0f; break;
    case 3: afOut[2] = 2.0f; break;
    case 4: afOut[0] = r - 1.0f / 256.0f; afOut[2] = 2.0f; break;
    case 5: afOut[1] = 1.0f; afOut[2] = 3.0f; break;
    case 6: afOut[2] = 4.0f; break;
    default: break;
    }
}

// Returns null without an allocator or when the allocation fails. The renderer has no device yet,
// so until Bm3RendererInit supplies one the draws do nothing and the buffer and program creators
// return null.
Bm3Renderer* Bm3RendererCreate(Bm3Allocator* pAllocator)
{
    if (pAllocator == nullptr) {
        return nullptr;
    }
    void* p = pAllocator->Alloc(0, sizeof(Bm3Renderer), ALIGN);
    if (p == nullptr) {
        return nullptr;
    }
    std::memset(p, 0, sizeof(Bm3Renderer));
    Bm3Renderer* r = static_cast<Bm3Renderer*>(p);
    r->pAllocator = pAllocator;
    // Zeroed nodes are not empty lists: the walks stop when they come back to the head, so the
    // heads must be set up before anything is appended or searched.
    Bm3ListInit(&r->vertexBuffers);
    Bm3ListInit(&r->indexBuffers);
    Bm3ListInit(&r->textures);
    Bm3ListInit(&r->programs);
    return r;
}

// Stores both pointers and clears the draw state even when it answers false, which it does if
// either pointer is null. The resource lists are left alone.
bool Bm3RendererInit(Bm3Renderer* r, void* pInitValue, plat::Device* pDevice)
{
    if (r == nullptr) {
        return false;
    }
    std::memset(&r->state, 0, sizeof(r->state));
    std::memset(&r->shadow, 0, sizeof(r->shadow));
    r->bShadowValid = 0;
    r->pInitValue = pInitValue;
    r->pDevice = pDevice;
    return pInitValue != nullptr && pDevice != nullptr;
}

void Bm3RendererDestroy(Bm3Renderer* r)
{
    if (r == nullptr) {
        return;
    }
    // The lists go before the renderer itself, because freeing a resource reaches the allocator
    // through its owner.
    ReleaseList<Bm3VertexBuffer>(&r->vertexBuffers, DestroyVertexBuffer);
    ReleaseList<Bm3IndexBuffer>(&r->indexBuffers, DestroyIndexBuffer);
    ReleaseList<Bm3ShaderProgram>(&r->programs, DestroyProgram);
    ReleaseList<Bm3TextureRef>(&r->textures, DestroyTextureRef);
    Bm3Allocator* pAllocator = r->pAllocator;
    pAllocator->Free(0, r);
}

void Bm3RendererBeginScene(Bm3Renderer* r)
{
    if (r == nullptr) {
        return;
    }
    // Other code may have changed the device since the last scene, so the first draw must not skip
    // anything on the strength of old shadow values.
    r->bShadowValid = 0;
    if (r->pDevice != nullptr) {
        r->pDevice->BeginScene();
    }
}

void Bm3RendererEndScene(Bm3Renderer* r)
{
    if (r != nullptr && r->pDevice != nullptr) {
        r->pDevice->EndScene();
    }
}

// Draws the current vertices without indices. The statistics are written even when nothing is
// drawn, and are then all zero, as the early exits of ApplyState lie before its first counted
// bind.
void Bm3RendererDraw(Bm3Renderer* r, Bm3DrawStats* pStats)
{
    ApplyCounts counts;
    u32 uElements = 0;
    if (r != nullptr && r->pDevice != nullptr && ApplyState(r, &counts)) {
        const Bm3DrawState& s = r->state;
        plat::Device* d = r->pDevice;
        uElements = s.uVertexCount;
        // Primitive 0 draws point sprites, one per vertex. These point states are not part of the
        // shadow, so they are set on every such draw, and sprite and scale mode are switched off
        // again to keep them from later draws.
        if (s.uPrimitive == 0) {
            plat::DeviceCaps caps{};
            // If the device does not report its limits, 64 serves as the largest point size.
            const f32 fMax = d->GetDeviceCaps(&caps) == plat::RESULT_OK ? caps.fMaxPointSize : 64.0f;
            d->SetRenderState(plat::RS_POINT_SPRITE_ENABLE, 1);
            d->SetRenderState(plat::RS_POINT_SCALE_ENABLE, 1);
            d->SetRenderState(plat::RS_POINT_SIZE_MIN, FloatBits(0.0f));
            d->SetRenderState(plat::RS_POINT_SIZE_MAX, FloatBits(fMax));
            // With A and B at 0 and C at 1, the point scale formula reduces to size divided by
            // distance: a sprite twice as far away appears half as large.
            d->SetRenderState(plat::RS_POINT_SCALE_A, FloatBits(0.0f));
            d->SetRenderState(plat::RS_POINT_SCALE_B, FloatBits(0.0f));
            d->SetRenderState(plat::RS_POINT_SCALE_C, FloatBits(1.0f));
            d->DrawPrimitive(plat::PRIM_POINT_LIST, 0, s.uVertexCount);
            d->SetRenderState(plat::RS_POINT_SPRITE_ENABLE, 0);
            d->SetRenderState(plat::RS_POINT_SCALE_ENABLE, 0);
        } else {
            const u32 uTriangles = TriangleCount(s.uPrimitive, s.uVertexCount);
            // Too few vertices for a triangle skip the device call, yet uElements still reports
            // the vertex count.
            if (uTriangles > 0) {
                d->DrawPrimitive(s.uPrimitive == 1 ? plat::PRIM_TRIANGLE_LIST : plat::PRIM_TRIANGLE_STRIP, 0,
                                 uTriangles);
            }
        }
    }
    if (pStats != nullptr) {
        *pStats = Bm3DrawStats{uElements, counts.uTextureBinds, counts.uProgramBinds};
    }
}

// Indexed counterpart of Bm3RendererDraw; here the element count is the number of indices.
// ApplyState still checks the vertex count, so that must be set as well.
void Bm3RendererDrawIndexed(Bm3Renderer* r, Bm3DrawStats* pStats)
{
    ApplyCounts counts;
    u32 uElements = 0;
    if (r != nullptr && r->pDevice != nullptr && ApplyState(r, &counts)) {
        const Bm3DrawState& s = r->state;
        uElements = s.uIndexCount;
        // Only lists and strips can be drawn with indices. For other primitive values the state is
        // sent and the elements are counted, but no draw is issued.
        if (s.uPrimitive == 1 || s.uPrimitive == 2) {
            const u32 uTriangles = TriangleCount(s.uPrimitive, s.uIndexCount);
            if (uTriangles > 0) {
                // The vertex count gives the range of vertices the indices may reach, starting at
                // 0 relative to the base vertex. The base vertex is passed here on each call,
                // which is why ApplyState does not compare it.
                r->pDevice->DrawIndexedPrimitive(s.uPrimitive == 1 ? plat::PRIM_TRIANGLE_LIST
                                                                   : plat::PRIM_TRIANGLE_STRIP,
                                                 static_cast<s32>(s.uBaseVertex), 0, s.uVertexCount, 0, uTriangles);
            }
        }
    }
    if (pStats != nullptr) {
        *pStats = Bm3DrawStats{uElements, counts.uTextureBinds, counts.uProgramBinds};
    }
}

// Copies uSize bytes of pData into a single device buffer in slot 0, so the caller may free its
// data afterwards. Returns null on bad arguments or on any failed step.
Bm3VertexBuffer* Bm3CreateStaticVertexBuffer(Bm3Renderer* r, u32 uKey, u32 uSize, const void* pData)
{
    if (r == nullptr || r->pDevice == nullptr || pData == nullptr || uSize == 0) {
        return nullptr;
    }
    Bm3VertexBuffer* p = NewResource<Bm3VertexBuffer>(r);
    if (p == nullptr) {
        return nullptr;
    }
    void* pBits = nullptr;
    // The lock is tried only if creation succeeded. On failure the object is freed directly and
    // not through DestroyVertexBuffer, which would unlink a node that was never in the list.
    if (r->pDevice->CreateVertexBuffer(uSize, plat::USAGE_WRITE_ONLY, 0, plat::POOL_DEFAULT, &p->apBuffers[0]) !=
            plat::RESULT_OK ||
        p->apBuffers[0]->Lock(0, 0, &pBits, 0) != plat::RESULT_OK) {
        plat::SafeRelease(p->apBuffers[0]);
        FreeResource(p);
        return nullptr;
    }
    std::memcpy(pBits, pData, uSize);
    p->apBuffers[0]->Unlock();
    p->uKey = uKey;
    p->uSize = uSize;
    p->bStatic = 1;
    Bm3ListAppend(&r->vertexBuffers, &p->link);
    return p;
}

// Creates two device buffers of uSize bytes each, picked by the slot given to Bm3LockVertexBuffer
// and Bm3SetVertexBuffer. Their contents are undefined until the caller writes them.
Bm3VertexBuffer* Bm3CreateDynamicVertexBuffer(Bm3Renderer* r, u32 uKey, u32 uSize)
{
    if (r == nullptr || r->pDevice == nullptr || uSize == 0) {
        return nullptr;
    }
    Bm3VertexBuffer* p = NewResource<Bm3VertexBuffer>(r);
    if (p == nullptr) {
        return nullptr;
    }
    p->uKey = uKey;
    p->uSize = uSize;
    p->bStatic = 0;
    for (plat::VertexBuffer*& pBuffer : p->apBuffers) {
        if (r->pDevice->CreateVertexBuffer(uSize, plat::USAGE_DYNAMIC | plat::USAGE_WRITE_ONLY, 0,
                                           plat::POOL_DEFAULT, &pBuffer) != plat::RESULT_OK) {
            // Forces a null after a failed call, so that the test below need not rely on what the
            // device left in the pointer.
            pBuffer = nullptr;
        }
    }
    // Both buffers or none: if one is missing, the other is released too.
    if (p->apBuffers[0] == nullptr || p->apBuffers[1] == nullptr) {
        plat::SafeRelease(p->apBuffers[0]);
        plat::SafeRelease(p->apBuffers[1]);
        FreeResource(p);
        return nullptr;
    }
    Bm3ListAppend(&r->vertexBuffers, &p->link);
    return p;
}

Bm3IndexBuffer* Bm3CreateIndexBuffer(Bm3Renderer* r, u32 uKey, u32 uCount, u32 uElementSize, const void* pData)
{
    if (r == nullptr || r->pDevice == nullptr || pData == nullptr) {
        return nullptr;
    }
    // An element size of 2 selects 16-bit indices; any other value is treated as 4 bytes.
    const u32 uUnit = uElementSize == 2 ? 2 : 4;
    // Computed in 64 bits because the product can exceed 32: 0x40000001 indices of 4 bytes would
    // wrap to 4, and a tiny buffer would pass for a huge one.
    const u64 uBytes = u64{uCount} * uUnit;
    if (uBytes == 0 || uBytes > 0xFFFFFFFFu) {
        return nullptr;
    }
    Bm3IndexBuffer* p = NewResource<Bm3IndexBuffer>(r);
    if (p == nullptr) {
        return nullptr;
    }
    void* pBits = nullptr;
    if (r->pDevice->CreateIndexBuffer(static_cast<u32>(uBytes), plat::USAGE_WRITE_ONLY,
                                      uUnit == 2 ? plat::FMT_INDEX16 : plat::FMT_INDEX32, plat::POOL_DEFAULT,
                                      &p->pBuffer) != plat::RESULT_OK ||
        p->pBuffer->Lock(0, 0, &pBits, 0) != plat::RESULT_OK) {
        plat::SafeRelease(p->pBuffer);
        FreeResource(p);
        return nullptr;
    }
    std::memcpy(pBits, pData, static_cast<size_t>(uBytes));
    p->pBuffer->Unlock();
    p->uSize = static_cast<u32>(uBytes);
    p->uKey = uKey;
    Bm3ListAppend(&r->indexBuffers, &p->link);
    return p;
}

// Needs no device, so it also works before Bm3RendererInit. The caller has to keep the texture
// alive while the reference is in use. A key already in the list is not rejected.
Bm3TextureRef* Bm3CreateTextureRef(Bm3Renderer* r, u32 uKey, plat::Texture* pTexture)
{
    if (r == nullptr || pTexture == nullptr) {
        return nullptr;
    }
    Bm3TextureRef* p = NewResource<Bm3TextureRef>(r);
    if (p == nullptr) {
        return nullptr;
    }
    p->pTexture = pTexture;
    p->uKey = uKey;
    Bm3ListAppend(&r->textures, &p->link);
    return p;
}

Bm3ShaderProgram* Bm3CreateShaderProgram(Bm3Renderer* r, const Bm3ProgramDesc& desc)
{
    // The element limit leaves one free place in aElements for the end marker.
    if (r == nullptr || r->pDevice == nullptr || desc.uElementCount > BM3_MAX_VERTEX_ELEMENTS) {
        return nullptr;
    }
    Bm3ShaderProgram* p = NewResource<Bm3ShaderProgram>(r);
    if (p == nullptr) {
        return nullptr;
    }
    plat::Device* d = r->pDevice;
    bool bOk = true;
    // Missing tokens are no error; that shader simply stays null. Each later step runs only if the
    // ones before it succeeded.
    if (desc.pVertexTokens != nullptr) {
        bOk = d->CreateVertexShader(desc.pVertexTokens, desc.uVertexSize, &p->pVertexShader) == plat::RESULT_OK;
    }
    if (bOk && desc.pPixelTokens != nullptr) {
        bOk = d->CreatePixelShader(desc.pPixelTokens, desc.uPixelSize, &p->pPixelShader) == plat::RESULT_OK;
    }
    if (bOk) {
        static const u8 s_aType[5] = {plat::DECLTYPE_FLOAT1, plat::DECLTYPE_FLOAT2, plat::DECLTYPE_FLOAT3,
                                      plat::DECLTYPE_FLOAT4, plat::DECLTYPE_UBYTE4N};
        // Byte sizes matching s_aType. Elements are packed without gaps in the order given: types
        // 2, 4 and 1 (12, 4 and 8 bytes) land at offsets 0, 12 and 16.
        static const u8 s_aSize[5] = {4, 8, 12, 16, 4};
        static const u8 s_aUsage[7] = {plat::DECLUSAGE_POSITION, plat::DECLUSAGE_NORMAL,  plat::DECLUSAGE_PSIZE,
                                       plat::DECLUSAGE_COLOR,    plat::DECLUSAGE_TEXCOORD, plat::DECLUSAGE_TANGENT,
                                       plat::DECLUSAGE_BINORMAL};
        plat::VertexElement aElements[BM3_MAX_VERTEX_ELEMENTS + 1];
        u32 uOffset = 0;
        for (u32 i = 0; i < desc.uElementCount && bOk; ++i) {
            const Bm3VertexElement& e = desc.pElements[i];
            // Type and usage are checked before they index the tables. A bad element ends the
            // loop, and bOk then keeps the partly filled array from reaching the device.
            bOk = e.uType < 5 && e.uUsage < 7;
            if (bOk) {
                aElements[i] = plat::VertexElement{0, static_cast<u16>(uOffset), s_aType[e.uType],
                                                   plat::DECLMETHOD_DEFAULT, s_aUsage[e.uUsage], e.uIndex};
                uOffset += s_aSize[e.uType];
            }
        }
        aElements[desc.uElementCount] = plat::VERTEX_ELEMENT_END;
        bOk = bOk && d->CreateVertexDeclaration(aElements, &p->pDeclaration) == plat::RESULT_OK;
    }
    if (!bOk) {
        plat::SafeRelease(p->pVertexShader);
        plat::SafeRelease(p->pPixelShader);
        plat::SafeRelease(p->pDeclaration);
        FreeResource(p);
        return nullptr;
    }
    p->uKey = desc.uKey;
    Bm3ListAppend(&r->programs, &p->link);
    return p;
}

// Gives back one reference; the last one unlinks and frees the object, after which the pointer
// must not be used. Null is ignored. The other release functions follow the same pattern.
void Bm3ReleaseVertexBuffer(Bm3VertexBuffer* p)
{
    if (p != nullptr && DropReference(p)) DestroyVertexBuffer(p);
}

void Bm3ReleaseIndexBuffer(Bm3IndexBuffer* p)
{
    if (p != nullptr && DropReference(p)) DestroyIndexBuffer(p);
}

void Bm3ReleaseTextureRef(Bm3TextureRef* p)
{
    if (p != nullptr && DropReference(p)) DestroyTextureRef(p);
}

void Bm3ReleaseShaderProgram(Bm3ShaderProgram* p)
{
    if (p != nullptr && DropReference(p)) DestroyProgram(p);
}

// Searches the renderer's own list by key. No reference is added for the result, so a caller must
// not release it on the strength of this call.
Bm3TextureRef* Bm3FindTextureRef(Bm3Renderer* r, u32 uKey)
{
    return r == nullptr ? nullptr : Bm3ListOwner<Bm3TextureRef>(Bm3ListFindKey(&r->textures, ResourceKey, uKey));
}

Bm3ShaderProgram* Bm3FindShaderProgram(Bm3Renderer* r, u32 uKey)
{
    return r == nullptr ? nullptr : Bm3ListOwner<Bm3ShaderProgram>(Bm3ListFindKey(&r->programs, ResourceKey, uKey));
}

// Tells by address whether the reference is still in this renderer's list, without reading from
// pRef.
bool Bm3RendererHasTextureRef(Bm3Renderer* r, const Bm3TextureRef* pRef)
{
    return r != nullptr && pRef != nullptr && Contains(&r->textures, pRef);
}

bool Bm3RendererHasProgram(Bm3Renderer* r, const Bm3ShaderProgram* pProgram)
{
    return r != nullptr && pProgram != nullptr && Contains(&r->programs, pProgram);
}

// Maps the whole buffer of one slot for writing, or returns null for a bad slot, a missing buffer
// or a failed lock. Slot 1 of a static buffer is missing, so it gives null. A successful lock must
// be paired with Bm3UnlockVertexBuffer for the same slot before drawing.
void* Bm3LockVertexBuffer(Bm3VertexBuffer* p, u32 uSlot)
{
    if (p == nullptr || uSlot > 1 || p->apBuffers[uSlot] == nullptr) {
        return nullptr;
    }
    void* pBits = nullptr;
    // Discarding drops the old contents of a dynamic buffer, so the caller has to rewrite
    // everything it will draw. A static buffer is locked without it and keeps its data.
    const u32 uFlags = p->bStatic != 0 ? 0u : static_cast<u32>(plat::LOCK_DISCARD);
    return p->apBuffers[uSlot]->Lock(0, 0, &pBits, uFlags) == plat::RESULT_OK ? pBits : nullptr;
}

void Bm3UnlockVertexBuffer(Bm3VertexBuffer* p, u32 uSlot)
{
    if (p != nullptr && uSlot <= 1 && p->apBuffers[uSlot] != nullptr) {
        p->apBuffers[uSlot]->Unlock();
    }
}

u32 Bm3RendererVertexBytes(const Bm3Renderer* r)
{
    u32 uBytes = 0;
    for (const Bm3ListNode* p = r->vertexBuffers.pNext; p != &r->vertexBuffers; p = p->pNext) {
        const auto* pBuffer = reinterpret_cast<const Bm3VertexBuffer*>(p);
        // A dynamic buffer counts twice for its two device buffers: a size of 1000 adds 2000
        // bytes.
        uBytes += pBuffer->uSize * (pBuffer->bStatic != 0 ? 1 : 2);
    }
    return uBytes;
}

u32 Bm3RendererIndexBytes(const Bm3Renderer* r)
{
    u32 uBytes = 0;
    for (const Bm3ListNode* p = r->indexBuffers.pNext; p != &r->indexBuffers; p = p->pNext) {
        uBytes += reinterpret_cast<const Bm3IndexBuffer*>(p)->uSize;
    }
    return uBytes;
}

// Like the other setters, this records the request and leaves the device alone until the next
// draw; r must not be null. No reference is taken, so the buffer has to outlive the draws that use
// it. Only the lowest bit of uSlot counts, so 3 selects slot 1.
void Bm3SetVertexBuffer(Bm3Renderer* r, Bm3VertexBuffer* pBuffer, u32 uOffset, u32 uSlot)
{
    r->state.pVertexBuffer = pBuffer;
    r->state.uStreamOffset = uOffset;
    r->state.uBufferSlot = uSlot & 1;
}
void Bm3SetVertexStride(Bm3Renderer* r, u32 uBytes) { r->state.uStride = uBytes; }
void Bm3SetVertexCount(Bm3Renderer* r, u32 uCount) { r->state.uVertexCount = uCount; }
void Bm3SetIndexBuffer(Bm3Renderer* r, Bm3IndexBuffer* pBuffer, u32 uBaseVertex)
{
    r->state.pIndexBuffer = pBuffer;
    r->state.uBaseVertex = uBaseVertex;
}
void Bm3SetIndexKind(Bm3Renderer* r, u32 uKind) { r->state.uIndexKind = uKind; }
void Bm3SetIndexCount(Bm3Renderer* r, u32 uCount) { r->state.uIndexCount = uCount; }
// 0 draws points, 1 a triangle list and 2 a strip. Bm3RendererDraw treats higher values as a strip
// as well, while Bm3RendererDrawIndexed draws nothing for them.
void Bm3SetPrimitive(Bm3Renderer* r, u32 uType) { r->state.uPrimitive = uType; }
void Bm3SetShaderProgram(Bm3Renderer* r, Bm3ShaderProgram* pProgram) { r->state.pProgram = pProgram; }
// Keeps the pointer and does not copy the floats, so they must stay valid until the draw has been
// made.
void Bm3SetVertexConstants(Bm3Renderer* r, const f32* pData, u32 uBytes)
{
    r->state.pVertexConstants = pData;
    r->state.uVertexConstantsSize = uBytes;
}
void Bm3SetSecondConstants(Bm3Renderer* r, const f32* pData, u32 uBytes)
{
    r->state.pSecondConstants = pData;
    r->state.uSecondConstantsSize = uBytes;
}
void Bm3SetPixelConstants(Bm3Renderer* r, const f32* pData, u32 uBytes)
{
    r->state.pPixelConstants = pData;
    r->state.uPixelConstantsSize = uBytes;
}
// Stages above 2 are ignored. A null texture is a valid request and empties the stage at the next
// draw.
void Bm3SetStageTexture(Bm3Renderer* r, plat::Texture* pTexture, u32 uStage)
{
    if (uStage < 3) r->state.apTexture[uStage] = pTexture;
}
void Bm3SetStageAddress(Bm3Renderer* r, u32 uMode, u32 uStage)
{
    if (uStage < 3) r->state.auAddress[uStage] = uMode;
}
void Bm3SetStageFilter(Bm3Renderer* r, u32 uFilter, u32 uStage)
{
    if (uStage < 3) r->state.auFilter[uStage] = uFilter;
}
void Bm3SetFillMode(Bm3Renderer* r, u32 uMode) { r->state.uFill = uMode; }
void Bm3SetCullMode(Bm3Renderer* r, u32 uMode) { r->state.uCull = uMode; }
void Bm3SetBlendMode(Bm3Renderer* r, u32 uMode) { r->state.uBlendMode = uMode; }
void Bm3SetDepthTest(Bm3Renderer* r, u32 uFunction) { r->state.uDepthTest = uFunction; }
void Bm3SetDepthWrite(Bm3Renderer* r, u8 bOn) { r->state.bDepthWrite = bOn; }
void Bm3SetAlphaTest(Bm3Renderer* r, u32 uFunction, f32 fReference)
{
    r->state.uAlphaTest = uFunction;
    r->state.fAlphaRef = fReference;
}

// Puts the requested state back to zero without a call to the device. Until the setters supply a
// vertex count, a vertex buffer and a program again, ApplyState refuses and nothing is drawn.
void Bm3ResetDrawState(Bm3Renderer* r)
{
    if (r == nullptr) return;
    std::memset(&r->state, 0, sizeof(r->state));
    std::memset(&r->shadow, 0, sizeof(r->shadow));
    r->bShadowValid = 0;
}
