// Fuzz targets: one small function per reader of outside bytes. Each calls
// its reader the way the game does, then uses what the reader accepted, and
// must never crash, read outside its input or hang, whatever the bytes.
//
// The same targets build two ways: as libFuzzer programs (fuzz/, clang only,
// ORV_FUZZ=ON; scripts/fuzz runs them) and as the replay test of this folder,
// which feeds each target its seeds (made by the writers in tools/, so every
// seed is a valid file) and its saved inputs in regress/<target>/ in every
// test run.
#pragma once

#include <cstddef>
#include <vector>

#include "base/types.h"

using FuzzBytes = std::vector<u8>;

struct FuzzTarget {
    const char* pszName;                        // also the folder of its saved inputs
    // True when the reader accepted the input (every seed must be accepted).
    bool (*pfnRun)(const u8* pData, size_t uSize);
    std::vector<FuzzBytes> (*pfnSeeds)();
    // Null, or the end of a bed the target keeps from its first input on:
    // called when one process has run its inputs and turns to another
    // target (a libFuzzer program runs one target and never calls it).
    void (*pfnEndBed)() = nullptr;
};

// Every target linked into the program, in link order.
std::vector<const FuzzTarget*>& FuzzTargets();

struct CFuzzRegistrar {
    explicit CFuzzRegistrar(const FuzzTarget* pTarget) { FuzzTargets().push_back(pTarget); }
};

#define ORV_FUZZ_TARGET(name, run, seeds)                                  \
    static const FuzzTarget s_fuzzTarget_##name{#name, run, seeds};       \
    static const CFuzzRegistrar s_fuzzRegistrar_##name(&s_fuzzTarget_##name)

// A target whose bed is built once per process (on its first input) and
// taken down by endBed.
#define ORV_FUZZ_TARGET_WITH_BED(name, run, seeds, endBed)                  \
    static const FuzzTarget s_fuzzTarget_##name{#name, run, seeds, endBed}; \
    static const CFuzzRegistrar s_fuzzRegistrar_##name(&s_fuzzTarget_##name)

// Ends the bed a target keeps, if any.
inline void FuzzEndBed(const FuzzTarget* pTarget)
{
    if (pTarget->pfnEndBed != nullptr) {
        pTarget->pfnEndBed();
    }
}

// Touches every byte of a view, so an item that runs past the input is seen.
inline u32 Sum(const void* pData, size_t uSize)
{
    u32 uSum = 0;
    const u8* p = static_cast<const u8*>(pData);
    for (size_t i = 0; p != nullptr && i < uSize; ++i) {
        uSum += p[i];
    }
    return uSum;
}

// The bytes of an input in a heap block of exactly their size, so that an
// over-read of the input is caught by the address sanitizer.
FuzzBytes FuzzCopy(const u8* pData, size_t uSize);
