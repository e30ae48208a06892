// The runtime's interface: global state, callbacks, init and shutdown,
// instances by effect-file name, scene parameters, frame brackets.
#include "bm3_runtime.h"

#include <cstring>
#include <new>

#include "effect/emitter/bm3_point_sprite_kind.h"
#include "effect/runtime/bm3_allocator.h"
#include "effect/runtime/bm3_binding.h"
#include "effect/runtime/bm3_global.h"
#include "effect/runtime/bm3_gpu_emitter.h"
#include "effect/runtime/bm3_model.h"
#include "effect/runtime/bm3_name_key.h"
#include "effect/runtime/bm3_renderer.h"
#include "effect/runtime/bm3_root.h"

namespace {

// The cast treats the link's address as the node's own address, so link must stay the first member
// of Bm3RegistryNode.
u32 RegistryKey(const Bm3ListNode* p)
{
    return reinterpret_cast<const Bm3RegistryNode*>(p)->uKey;
}

// Gives the host allocator the one-argument shape Bm3SetAllocPair takes, with the alignment fixed
// at BM3_ALLOC_ALIGN.
void* PairAlloc(u32 uSize)
{
    return Bm3HostAlloc(uSize, BM3_ALLOC_ALIGN);
}

void PairFree(void* pAddress)
{
    Bm3HostFree(pAddress);
}

// Rounds up by masking off the low bits, which is right only while BM3_ALLOC_ALIGN is a power of
// two. With an alignment of 16, for example, 20 becomes 35 and is masked down to 32, while 32
// stays 32.
u32 Bm3RuntimeRoundUp(u32 u)
{
    return (u + BM3_ALLOC_ALIGN - 1) & ~(BM3_ALLOC_ALIGN - 1);
}

// Without a release callback the image is simply not handed back, and the caller is not told.
void ReleaseImage(Bm3FileReleaseFunc pfnRelease, const char* pszName, const void* pImage, u32 uUserValue)
{
    if (pfnRelease != nullptr) {
        Bm3FileReleaseRequest req{pszName, pImage, uUserValue};
        pfnRelease(&req);
    }
}

// The file object sits inside the node's own block, so only its destructor runs here; the one free
// then covers node, file object and name. The node must already be unlinked.
void DestroyNode(Bm3RegistryNode* pNode)
{
    if (pNode->pFile != nullptr) {
        pNode->pFile->~CBm3File();
    }
    Bm3HostFree(pNode);
}

}  // namespace

Bm3GlobalState& Bm3Global()
{
    // The state is built in static storage on the first call and its destructor never runs, so
    // references to it stay valid until the process ends.
    alignas(Bm3GlobalState) static unsigned char s_aStorage[sizeof(Bm3GlobalState)];
    static bool s_bBuilt = false;
    auto* p = reinterpret_cast<Bm3GlobalState*>(s_aStorage);
    if (!s_bBuilt) {
        s_bBuilt = true;
        new (p) Bm3GlobalState{};
        // List heads need this before any walk: the sweep stops when it comes back to the head, so
        // an empty list has to point at itself.
        Bm3ListInit(&p->instances);
        Bm3ListInit(&p->effects.head);
        Bm3ListInit(&p->models.head);
    }
    return *p;
}

// Takes no reference; a caller that keeps the node raises uRefCount itself, as Bm3CreateInstance
// does.
Bm3RegistryNode* Bm3RegistryFind(Bm3FileRegistry* pRegistry, u32 uKey)
{
    return Bm3ListOwner<Bm3RegistryNode>(Bm3ListFindKey(&pRegistry->head, RegistryKey, uKey));
}

// Asks the host for the file and records it in one block laid out as node, file object (effects
// only) and name. The new node starts with one reference, which belongs to the caller. Once the
// host has answered an image, each failure path hands it back before returning null.
Bm3RegistryNode* Bm3RegistryLoad(Bm3FileRegistry* pRegistry, Bm3FileFunc pfnLoad, const char* pszName, u32 uKey,
                                 bool bEffect)
{
    if (pfnLoad == nullptr || pszName == nullptr) {
        return nullptr;
    }
    // pImage starts null, so a callback that leaves the request untouched counts as a file not
    // found.
    Bm3FileRequest req{pszName, nullptr, 0, 0};
    pfnLoad(&req);
    if (req.pImage == nullptr) {
        return nullptr;
    }
    const Bm3HostCallbacks& c = Bm3Global().callbacks;
    Bm3FileReleaseFunc pfnRelease = bEffect ? c.pfnEffectFileRelease : c.pfnModelFileRelease;
    // Model data the runtime cannot read safely is handed straight back.
    if (!bEffect && !Bm3ModelIsValid(req.pImage, req.uSize)) {
        ReleaseImage(pfnRelease, pszName, req.pImage, req.uUserValue);
        return nullptr;
    }
    const size_t uNameBytes = std::strlen(pszName) + 1;
    // Both parts are rounded up so the file object starts on an aligned offset; the name comes
    // last because characters need no alignment.
    const u32 uHead = Bm3RuntimeRoundUp(sizeof(Bm3RegistryNode)) + (bEffect ? Bm3RuntimeRoundUp(sizeof(CBm3File)) : 0);
    // Keeps the cast to u32 below exact and the block size small. A name of 65534 characters plus
    // its terminator still passes.
    if (uNameBytes > 0xFFFFu) {
        ReleaseImage(pfnRelease, pszName, req.pImage, req.uUserValue);
        return nullptr;
    }
    auto* pBlock = static_cast<u8*>(Bm3HostAlloc(uHead + static_cast<u32>(uNameBytes), BM3_ALLOC_ALIGN));
    if (pBlock == nullptr) {
        ReleaseImage(pfnRelease, pszName, req.pImage, req.uUserValue);
        return nullptr;
    }
    auto* pNode = reinterpret_cast<Bm3RegistryNode*>(pBlock);
    *pNode = Bm3RegistryNode{};
    char* pszCopy = reinterpret_cast<char*>(pBlock + uHead);
    std::memcpy(pszCopy, pszName, uNameBytes);
    pNode->uKey = uKey;
    pNode->uRefCount = 1;
    pNode->pszName = pszCopy;
    // The image is kept by address, not copied, so the host has to keep it in place until the
    // release callback gets this same address.
    pNode->pImage = req.pImage;
    pNode->uSize = req.uSize;
    pNode->uUserValue = req.uUserValue;
    if (bEffect) {
        pNode->pFile = new (pBlock + Bm3RuntimeRoundUp(sizeof(Bm3RegistryNode))) CBm3File(req.pImage, req.uSize);
    }
    Bm3ListAppend(&pRegistry->head, &pNode->link);
    return pNode;
}

// Only lowers the count; the node stays listed, and can be found again, until a sweep. The test
// for zero keeps the unsigned count from wrapping.
void Bm3RegistryDrop(Bm3RegistryNode* pNode)
{
    if (pNode != nullptr && pNode->uRefCount > 0) {
        --pNode->uRefCount;
    }
}

void Bm3RegistrySweep(Bm3FileRegistry* pRegistry, Bm3FileReleaseFunc pfnRelease)
{
    Bm3ListNode* p = pRegistry->head.pNext;
    while (p != &pRegistry->head) {
        // The next link is read first because the node may be freed before the loop moves on.
        Bm3ListNode* pNext = p->pNext;
        auto* pNode = Bm3ListOwner<Bm3RegistryNode>(p);
        if (pNode->uRefCount == 0) {
            Bm3ListUnlink(&pNode->link);
            // Comes before DestroyNode because the name passed to the host lives in the node's
            // block.
            ReleaseImage(pfnRelease, pNode->pszName, pNode->pImage, pNode->uUserValue);
            DestroyNode(pNode);
        }
        p = pNext;
    }
}

// ---- Callbacks -------------------------------------------------------------

void Bm3SetHostCallbacks(const Bm3HostCallbacks& callbacks)
{
    // Replaces the whole table by copy, so null entries also overwrite what the single setters
    // stored earlier.
    Bm3Global().callbacks = callbacks;
}

// These setters write into the same table as Bm3SetHostCallbacks, so for each entry the latest
// call wins.
bool Bm3SetAllocFunc(Bm3AllocFunc p) { Bm3Global().callbacks.pfnAlloc = p; return true; }
bool Bm3SetFreeFunc(Bm3FreeFunc p) { Bm3Global().callbacks.pfnFree = p; return true; }
bool Bm3SetAllocFuncKind1(Bm3AllocFunc p) { Bm3Global().callbacks.pfnAllocKind1 = p; return true; }
bool Bm3SetFreeFuncKind1(Bm3FreeFunc p) { Bm3Global().callbacks.pfnFreeKind1 = p; return true; }
bool Bm3SetAllocFuncKind2(Bm3AllocFunc p) { Bm3Global().callbacks.pfnAllocKind2 = p; return true; }
bool Bm3SetFreeFuncKind2(Bm3FreeFunc p) { Bm3Global().callbacks.pfnFreeKind2 = p; return true; }
bool Bm3SetTextureFunc(Bm3TextureFunc p) { Bm3Global().callbacks.pfnTexture = p; return true; }
bool Bm3SetTextureReleaseFunc(Bm3TextureReleaseFunc p) { Bm3Global().callbacks.pfnTextureRelease = p; return true; }
bool Bm3SetEffectFileFunc(Bm3FileFunc p) { Bm3Global().callbacks.pfnEffectFile = p; return true; }
bool Bm3SetEffectFileReleaseFunc(Bm3FileReleaseFunc p) { Bm3Global().callbacks.pfnEffectFileRelease = p; return true; }
bool Bm3SetModelFileFunc(Bm3FileFunc p) { Bm3Global().callbacks.pfnModelFile = p; return true; }
bool Bm3SetModelFileReleaseFunc(Bm3FileReleaseFunc p) { Bm3Global().callbacks.pfnModelFileRelease = p; return true; }
bool Bm3SetInitFunc(Bm3InitFunc p) { Bm3Global().callbacks.pfnInit = p; return true; }
bool Bm3SetShutdownFunc(Bm3ShutdownFunc p) { Bm3Global().callbacks.pfnShutdown = p; return true; }
bool Bm3SetRenderTargetFunc(Bm3RenderTargetFunc p) { Bm3Global().callbacks.pfnRenderTarget = p; return true; }
bool Bm3SetUserValue(u32 uValue) { Bm3Global().callbacks.uUserValue = uValue; return true; }

// ---- Init and shutdown -----------------------------------------------------

bool Bm3Init(const Bm3InitParams& params)
{
    Bm3GlobalState& g = Bm3Global();
    // A small trial allocation shows whether the host's allocate callback works before any state
    // changes; a failure here leaves the earlier state as it was.
    void* pProbe = Bm3HostAlloc(8, 4);
    if (pProbe == nullptr) {
        return false;
    }
    Bm3HostFree(pProbe);
    // Must come before the renderer is created, which is handed Bm3GetAllocator().
    Bm3SetAllocPair(PairAlloc, PairFree);
    g.bBuffered = params.bBuffered;
    g.uBufferedIndex = 0;
    // A second start without a shutdown between them drops the old renderer first.
    if (g.pRenderer != nullptr) {
        Bm3RendererDestroy(g.pRenderer);
        g.pRenderer = nullptr;
    }
    g.pRenderer = Bm3RendererCreate(Bm3GetAllocator());
    // A failed start leaves nothing behind: the renderer goes with it, so a
    // later start never meets one made from an allocator that is gone.
    const auto fail = [&g]() {
        // Also reached when creation itself gave null, so Bm3RendererDestroy has to accept a null
        // renderer.
        Bm3RendererDestroy(g.pRenderer);
        g.pRenderer = nullptr;
        return false;
    };
    if (g.pRenderer == nullptr || !Bm3RendererInit(g.pRenderer, params.pGraphics, params.pDevice)) {
        return fail();
    }
    g.initBlock = Bm3InitBlock{nullptr, 0, 0};
    g.bank = Bm3ShaderBank{};
    if (g.callbacks.pfnInit == nullptr) {
        return fail();
    }
    // The answer stays in a local until the bank has parsed, so g.initBlock never holds a refused
    // block. The parsed bank points into this memory, so the host must keep it alive while shaders
    // are being looked up.
    Bm3InitBlock block{nullptr, 0, 0};
    g.callbacks.pfnInit(&block);
    if (block.pAddress == nullptr || !Bm3ShaderBankParse(block.pAddress, block.uSize, &g.bank)) {
        return fail();
    }
    g.initBlock = block;
    Bm3ListInit(&g.effects.head);
    Bm3ListInit(&g.models.head);
    g.stats = Bm3Statistics{};
    Bm3RegisterDrawnEmitterKinds();
    return true;
}

void Bm3Shutdown()
{
    Bm3GlobalState& g = Bm3Global();
    // Done while the renderer still exists, since it is destroyed at the end of this function.
    Bm3ReleaseAllGpuEmitters();
    if (g.callbacks.pfnShutdown != nullptr) {
        // Returns the address and third value that Bm3Init kept, so the host can recognise its own
        // block.
        Bm3ShutdownRequest req{g.initBlock.pAddress, g.initBlock.uThird};
        g.callbacks.pfnShutdown(&req);
    }
    Bm3RendererDestroy(g.pRenderer);
    g.pRenderer = nullptr;
}

// ---- Instances -------------------------------------------------------------

Bm3Instance* Bm3CreateInstance(const Bm3InstanceDesc& desc)
{
    Bm3GlobalState& g = Bm3Global();
    // strnlen stops at the limit, so an unterminated name is not read past it. The terminator must
    // fit too: with the limit of 128, 127 characters pass and 128 are refused.
    if (desc.pszName == nullptr || ::strnlen(desc.pszName, BM3_INSTANCE_NAME_CHARS) >= BM3_INSTANCE_NAME_CHARS) {
        return nullptr;
    }
    const u32 uKey = Bm3NameKey(desc.pszName);
    // At most one of these two is set: pTaken for a file shared through the registry, pOwn for a
    // file object made over the caller's image. The cleanup below relies on that split.
    Bm3RegistryNode* pTaken = nullptr;
    CBm3File* pOwn = nullptr;
    CBm3File* pFile = nullptr;
    if (desc.pImage == nullptr) {
        pTaken = Bm3RegistryFind(&g.effects, uKey);
        if (pTaken != nullptr) {
            // Only a found node needs this; a freshly loaded one already carries the caller's
            // reference.
            ++pTaken->uRefCount;
        } else {
            pTaken = Bm3RegistryLoad(&g.effects, g.callbacks.pfnEffectFile, desc.pszName, uKey, true);
        }
        // A failed load leaves pFile null, and that null is passed on to Bm3InstanceCreate.
        pFile = pTaken != nullptr ? pTaken->pFile : nullptr;
    } else if (void* pBlock = Bm3HostAlloc(sizeof(CBm3File), BM3_ALLOC_ALIGN)) {
        pOwn = new (pBlock) CBm3File(desc.pImage, desc.uSize);
        pFile = pOwn;
    }
    Bm3Instance* pInstance = Bm3InstanceCreate(desc.pszName, pFile);
    if (pInstance != nullptr) {
        // Recorded so Bm3DestroyInstance can destroy the file object later; it is null when the
        // file came from the registry.
        Bm3GetInstanceInternal(pInstance)->pOwnFile = pOwn;
        return pInstance;
    }
    if (pTaken != nullptr) {
        // Gives back the reference taken above. The sweep then frees the node at once if this was
        // its last user, while nodes with other references stay.
        Bm3RegistryDrop(pTaken);
        Bm3RegistrySweep(&g.effects, g.callbacks.pfnEffectFileRelease);
    }
    if (pOwn != nullptr) {
        pOwn->~CBm3File();
        Bm3HostFree(pOwn);
    }
    return nullptr;
}

void Bm3DestroyInstance(Bm3Instance* pInstance)
{
    if (pInstance == nullptr) {
        return;
    }
    Bm3InstanceInternal* pInternal = Bm3GetInstanceInternal(pInstance);
    // Read before Bm3InstanceDestroy, after which the internal part may no longer be read. The
    // file object itself goes afterwards, so it outlives the instance built on it.
    CBm3File* pOwn = pInternal != nullptr ? pInternal->pOwnFile : nullptr;
    Bm3InstanceDestroy(pInstance);
    if (pOwn != nullptr) {
        pOwn->~CBm3File();
        Bm3HostFree(pOwn);
    }
    Bm3HostFree(pInstance);
}

// ---- Scene and frames ------------------------------------------------------

Bm3SceneParams* Bm3GetSceneParams()
{
    // This is the live block, not a copy: what the host writes through it takes effect directly.
    return &Bm3Global().scene;
}

void Bm3BeginFrame()
{
    Bm3GlobalState& g = Bm3Global();
    if (g.pRenderer != nullptr) {
        Bm3RendererBeginScene(g.pRenderer);
    }
}

void Bm3EndFrame()
{
    Bm3GlobalState& g = Bm3Global();
    if (g.pRenderer != nullptr) {
        Bm3RendererEndScene(g.pRenderer);
        Bm3ResetDrawState(g.pRenderer);
    }
}

void Bm3FlipSceneParams()
{
    Bm3GlobalState& g = Bm3Global();
    if (g.bBuffered != 0) {
        // Starting from index 0, the first flip fills slot 0 and sets the index to 1, the next
        // fills slot 1 and sets it back to 0. The newest copy is therefore in the slot the index
        // does not name. The scene itself is left unchanged.
        g.aBuffered[g.uBufferedIndex & 1] = g.scene;
        g.uBufferedIndex ^= 1;
    }
}

void Bm3ReleaseDeviceResources(Bm3Instance* pInstance)
{
    if (pInstance != nullptr) {
        Bm3ReleaseInstanceResources(pInstance);
    }
}

void Bm3RestoreDeviceResources(Bm3Instance* pInstance)
{
    if (pInstance != nullptr) {
        Bm3RestoreInstanceResources(pInstance);
    }
}

const Bm3Statistics* Bm3GetStatistics()
{
    Bm3GlobalState& g = Bm3Global();
    // Without a renderer the totals keep their last values. The returned block is the live one, so
    // later counts show through the same pointer.
    if (g.pRenderer != nullptr) {
        g.stats.uVertexBufferBytes = Bm3RendererVertexBytes(g.pRenderer);
        g.stats.uIndexBufferBytes = Bm3RendererIndexBytes(g.pRenderer);
    }
    return &g.stats;
}

void Bm3ResetFrameStatistics()
{
    // The buffer byte totals are left alone, since Bm3GetStatistics rewrites them from the
    // renderer.
    Bm3Statistics& s = Bm3Global().stats;
    s.uDrawCalls = 0;
    s.uDrawElements = 0;
    s.uTextureBinds = 0;
    s.uProgramBinds = 0;
    s.uGpuParticles = 0;
}
