// The runtime's name key: 32-bit FNV-1a (basis 0x811C9DC5, prime
// 0x01000193) over a name's bytes. Every lookup inside the effect runtime
// (textures, model data, sub-effect files) keys names with it; it is
// unrelated to the game's CalcNameHash.
#pragma once

#include <cstddef>

#include "base/types.h"

constexpr u32 BM3_FNV_BASIS = 0x811C9DC5;
constexpr u32 BM3_FNV_PRIME = 0x01000193;

inline u32 Bm3NameKeyBytes(const void* pBytes, size_t uLength)
{
    u32 uKey = BM3_FNV_BASIS;
    for (size_t i = 0; i < uLength; ++i) {
        uKey ^= static_cast<const u8*>(pBytes)[i];
        uKey *= BM3_FNV_PRIME;
    }
    return uKey;
}

// The bytes up to the terminating zero; a null name keys as the empty one.
u32 Bm3NameKey(const char* pszName);
