/*
 * Stores named values in hash chains without allocating: one block supplied by the caller holds
 * the bucket heads and, behind them, a fixed pool of entries. An entry's pNext links it into
 * either the free list or one bucket chain, so filing and removal only move it between the two.
 * Init has to run before the other calls on a registry, and the block stays the caller's to free.
 */
#include "effect_registry.h"

#include <cstring>

#include "system/name_hash.h"

namespace {

bool NameFits(const char* pszName)
{
    return pszName != nullptr && std::strlen(pszName) < EFFECT_NAME_CHARS;
}

}  // namespace

u32 EffectNameKey(const char* pszName)
{
    return CalcNameHash(pszName);
}

u32 EffectRegistryBytes(u32 uSize)
{
    // Rounded up so the entries behind the buckets start on a 16-byte boundary; Init repeats the
    // sum and must stay in step. With 8-byte pointers, 3 buckets take 24 bytes, which become 32.
    const u32 uBuckets = (uSize * static_cast<u32>(sizeof(EffectRegistryEntry*)) + 15u) / 16u * 16u;
    return uBuckets + uSize * static_cast<u32>(sizeof(EffectRegistryEntry));
}

void EffectRegistryInit(EffectRegistry* pReg, void* pMemory, u32 uSize)
{
    const u32 uBuckets = (uSize * static_cast<u32>(sizeof(EffectRegistryEntry*)) + 15u) / 16u * 16u;
    pReg->ppBuckets = static_cast<EffectRegistryEntry**>(pMemory);
    pReg->pEntries = reinterpret_cast<EffectRegistryEntry*>(static_cast<u8*>(pMemory) + uBuckets);
    pReg->uSize = uSize;
    EffectRegistryClear(pReg);
}

void EffectRegistryClear(EffectRegistry* pReg)
{
    pReg->pFreeList = nullptr;
    // Counts down so that entry 0 is pushed last and handed out first.
    for (u32 i = pReg->uSize; i-- > 0;) {
        pReg->ppBuckets[i] = nullptr;
        EffectRegistryEntry* p = &pReg->pEntries[i];
        std::memset(p, 0, sizeof(*p));
        p->pNext = pReg->pFreeList;
        pReg->pFreeList = p;
    }
    pReg->uCount = 0;
}

EffectRegistryEntry* EffectRegistryFind(const EffectRegistry* pReg, u32 uKey, const char* pszName)
{
    // A size of 0 would make the modulo below divide by zero.
    if (pReg->uSize == 0 || !NameFits(pszName)) {
        return nullptr;
    }
    for (EffectRegistryEntry* p = pReg->ppBuckets[uKey % pReg->uSize]; p != nullptr; p = p->pNext) {
        if (p->uKey == uKey && std::strcmp(p->szName, pszName) == 0) {
            return p;
        }
    }
    return nullptr;
}

bool EffectRegistryInsert(EffectRegistry* pReg, u32 uKey, const char* pszName, void* pValue, u32 uValue2)
{
    if (EffectRegistryFind(pReg, uKey, pszName) != nullptr) {
        return false;
    }
    return EffectRegistryPush(pReg, uKey, pszName, pValue, uValue2);
}

bool EffectRegistryPush(EffectRegistry* pReg, u32 uKey, const char* pszName, void* pValue, u32 uValue2)
{
    // After Clear, a registry of size 0 has no free entry, so this also protects the modulo.
    if (!NameFits(pszName) || pReg->pFreeList == nullptr || pReg->uCount >= pReg->uSize) {
        return false;
    }
    EffectRegistryEntry* p = pReg->pFreeList;
    pReg->pFreeList = p->pNext;
    EffectRegistryEntry** ppBucket = &pReg->ppBuckets[uKey % pReg->uSize];
    p->uKey = uKey;
    // A reused entry still holds its old name, and the copy below brings no terminator.
    std::memset(p->szName, 0, sizeof(p->szName));
    std::memcpy(p->szName, pszName, std::strlen(pszName));
    p->pValue = pValue;
    p->uValue2 = uValue2;
    p->pNext = *ppBucket;
    *ppBucket = p;
    ++pReg->uCount;
    return true;
}

bool EffectRegistryRemove(EffectRegistry* pReg, u32 uKey, const char* pszName)
{
    if (pReg->uSize == 0 || !NameFits(pszName)) {
        return false;
    }
    // pp is the link that leads to the entry, either the bucket head or a pNext, so the first
    // entry needs no case of its own.
    for (EffectRegistryEntry** pp = &pReg->ppBuckets[uKey % pReg->uSize]; *pp != nullptr; pp = &(*pp)->pNext) {
        EffectRegistryEntry* p = *pp;
        if (p->uKey == uKey && std::strcmp(p->szName, pszName) == 0) {
            *pp = p->pNext;
            p->pNext = pReg->pFreeList;
            pReg->pFreeList = p;
            --pReg->uCount;
            return true;
        }
    }
    return false;
}
