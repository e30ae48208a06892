/*
 * Passes memory requests on to functions installed by the host and keeps no record of the blocks.
 * The callbacks are looked up in the global state on each call, while the allocation pair is held
 * in this file's own variables. A block must go back by the route, and with the kind, it was
 * allocated with.
 */
#include "bm3_allocator.h"

#include <new>

#include "effect/runtime/bm3_global.h"

namespace {

Bm3PairAllocFunc g_pfnPairAlloc = nullptr;
Bm3PairFreeFunc g_pfnPairFree = nullptr;
u32 g_uPairWord = 0;

void* Forward(Bm3AllocFunc pfn, u32 uSize, u32 uAlignment)
{
    if (pfn == nullptr) {
        return nullptr;
    }
    // The result starts as null, so a callback that sets nothing reads as a failed allocation.
    Bm3AllocRequest req{uSize, uAlignment, nullptr};
    pfn(&req);
    return req.pResult;
}

void ForwardFree(Bm3FreeFunc pfn, void* pAddress)
{
    if (pfn != nullptr) {
        Bm3FreeRequest req{pAddress};
        pfn(&req);
    }
}

}  // namespace

void* Bm3Allocator::Alloc(u32 uKind, u32 uSize, u32 uAlignment)
{
    const Bm3HostCallbacks& c = Bm3Global().callbacks;
    switch (uKind) {
    case 0: return Forward(c.pfnAlloc, uSize, uAlignment);
    case 1: return Forward(c.pfnAllocKind1, uSize, uAlignment);
    case 2: return Forward(c.pfnAllocKind2, uSize, uAlignment);
    default: return nullptr;
    }
}

void Bm3Allocator::Free(u32 uKind, void* pAddress)
{
    const Bm3HostCallbacks& c = Bm3Global().callbacks;
    switch (uKind) {
    case 0: ForwardFree(c.pfnFree, pAddress); break;
    case 1: ForwardFree(c.pfnFreeKind1, pAddress); break;
    case 2: ForwardFree(c.pfnFreeKind2, pAddress); break;
    default: break;
    }
}

Bm3Allocator* Bm3GetAllocator()
{
    // Built on first use and never destroyed, like the global state.
    alignas(Bm3Allocator) static unsigned char s_aStorage[sizeof(Bm3Allocator)];
    // Placement new into static storage registers no destructor, so code that runs during program
    // exit can still use the allocator.
    static Bm3Allocator* s_pAllocator = new (s_aStorage) Bm3Allocator;
    return s_pAllocator;
}

void Bm3SetAllocPair(Bm3PairAllocFunc pfnAlloc, Bm3PairFreeFunc pfnFree)
{
    // Blocks still live when the pair changes will go to the new free function, so install the
    // pair before allocating through it.
    g_pfnPairAlloc = pfnAlloc;
    g_pfnPairFree = pfnFree;
}

void Bm3SetAllocPairWord(u32 uWord)
{
    g_uPairWord = uWord;
}

void* Bm3PairAlloc(u32 uSize)
{
    return g_pfnPairAlloc != nullptr ? g_pfnPairAlloc(uSize) : nullptr;
}

void Bm3PairFree(void* pAddress)
{
    if (g_pfnPairFree != nullptr && pAddress != nullptr) {
        g_pfnPairFree(pAddress);
    }
}

void* Bm3HostAlloc(u32 uSize, u32 uAlignment)
{
    return Forward(Bm3Global().callbacks.pfnAlloc, uSize, uAlignment);
}

void Bm3HostFree(void* pAddress)
{
    if (pAddress != nullptr) {
        ForwardFree(Bm3Global().callbacks.pfnFree, pAddress);
    }
}
