// The instance layer's name registries: chained hash tables with a fixed
// number of entries. Insertion goes to the head of a bucket and lookup takes
// the first match, so entries filed under one pair come back
// last-filed-first. Names are at most 31 bytes; longer ones are refused.
#pragma once

#include "base/types.h"

constexpr u32 EFFECT_NAME_CHARS = 32;  // terminator included

struct EffectRegistryEntry {
    u32 uKey;
    char szName[EFFECT_NAME_CHARS];
    u32 uValue2;
    void* pValue;
    EffectRegistryEntry* pNext;
};

struct EffectRegistry {
    EffectRegistryEntry** ppBuckets;
    EffectRegistryEntry* pEntries;
    EffectRegistryEntry* pFreeList;
    u32 uSize;
    u32 uCount;
};

// The key of a name in the layer's registries (the game's name key).
u32 EffectNameKey(const char* pszName);

// Bytes of the one allocation a registry of `uSize` entries needs.
u32 EffectRegistryBytes(u32 uSize);
// Lays the registry out over `pMemory` (EffectRegistryBytes, 16-aligned), empty.
void EffectRegistryInit(EffectRegistry* pReg, void* pMemory, u32 uSize);
void EffectRegistryClear(EffectRegistry* pReg);
// False when the name is too long, the pair is filed or no entry is free.
bool EffectRegistryInsert(EffectRegistry* pReg, u32 uKey, const char* pszName, void* pValue, u32 uValue2 = 0);
// Files the pair even when it is filed already (the free pool's entries).
bool EffectRegistryPush(EffectRegistry* pReg, u32 uKey, const char* pszName, void* pValue, u32 uValue2 = 0);
EffectRegistryEntry* EffectRegistryFind(const EffectRegistry* pReg, u32 uKey, const char* pszName);
// False when the pair is not filed.
bool EffectRegistryRemove(EffectRegistry* pReg, u32 uKey, const char* pszName);
