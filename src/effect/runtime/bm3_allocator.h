// Memory of the effect runtime: everything comes from the host's callbacks.
//
// Bm3Allocator is the interface handed to the renderer: a request carries a
// memory kind (0: the allocate callback, 1 and 2: the kind-1 and kind-2
// callbacks; any other kind answers null), a size and an alignment. An
// unset callback answers null or does nothing. The allocation pair
// (Bm3SetAllocPair) is what the binding layer allocates with; Bm3Init
// installs functions that forward to the allocate callback (alignment
// BM3_ALLOC_ALIGN) and to the free callback.
#pragma once

#include "base/types.h"

// Alignment of the runtime's own records. The 32-bit layout asked for 4;
// records holding 64-bit addresses need more.
constexpr u32 BM3_ALLOC_ALIGN = 16;

class Bm3Allocator {
public:
    virtual ~Bm3Allocator() = default;
    virtual void* Alloc(u32 uKind, u32 uSize, u32 uAlignment);
    virtual void Free(u32 uKind, void* pAddress);
};

// The one allocator object, built on first use.
Bm3Allocator* Bm3GetAllocator();

using Bm3PairAllocFunc = void* (*)(u32 uSize);
using Bm3PairFreeFunc = void (*)(void* pAddress);

void Bm3SetAllocPair(Bm3PairAllocFunc pfnAlloc, Bm3PairFreeFunc pfnFree);
void Bm3SetAllocPairWord(u32 uWord);
// Through the installed pair; null / nothing while none is installed.
void* Bm3PairAlloc(u32 uSize);
void Bm3PairFree(void* pAddress);

// Straight through the host's allocate and free callbacks (kind 0).
void* Bm3HostAlloc(u32 uSize, u32 uAlignment);
void Bm3HostFree(void* pAddress);
