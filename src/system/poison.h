// Marks memory that a sub-allocator holds but has not handed out, so that the
// address sanitizer reports a read or write into it (past the end of a block,
// into a freed block or into the unused part of an area). Does nothing in
// builds without the sanitizer.
#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define ORV_POISON_ENABLED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORV_POISON_ENABLED 1
#endif
#endif

#if defined(ORV_POISON_ENABLED)
#include <sanitizer/asan_interface.h>
#endif

inline void PoisonMemory(const void* p, size_t uSize)
{
#if defined(ORV_POISON_ENABLED)
    if (p != nullptr && uSize != 0) {
        ASAN_POISON_MEMORY_REGION(p, uSize);
    }
#else
    (void)p;
    (void)uSize;
#endif
}

inline void UnpoisonMemory(const void* p, size_t uSize)
{
#if defined(ORV_POISON_ENABLED)
    if (p != nullptr && uSize != 0) {
        ASAN_UNPOISON_MEMORY_REGION(p, uSize);
    }
#else
    (void)p;
    (void)uSize;
#endif
}
