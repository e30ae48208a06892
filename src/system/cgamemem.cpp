/*
 * Keeps named pool records in a list and finds them by the hash of their name. Each record holds
 * four areas, and each area pairs one block, from the arena or the system heap, with an allocator
 * that carves it. The class methods turn a name into a record, and the free functions do the work
 * on that record. An area must be given its block before pieces can be taken from it. Freeing an
 * area returns the block and clears the allocator, while the record stays in the list until
 * Release.
 */
#include "system/cgamemem.h"

#include "system/name_hash.h"

namespace {

// A kind's position here is its index in aAreas, so both orders must match: kind 5 stands third
// and selects aAreas[2].
constexpr s32 AREA_KINDS[POOL_AREA_COUNT] = {MEM_KIND_DATA, MEM_KIND_MODEL, MEM_KIND_TEXTURE, POOL_KIND_ALIGNED};

CGameMem g_GameMem;

void ReleaseArea(GameMemArea* pArea, s32 iKind)
{
    // Kind 6 blocks come from AlignedAlloc and carry no block number. MemFree would refuse such a
    // handle and leave its pointer set, so this branch frees and resets it by hand.
    if (iKind == POOL_KIND_ALIGNED) {
        AlignedFree(pArea->Handle.m_pData);
        pArea->Handle.Reset();
    } else {
        CMemory::MemFree(&pArea->Handle);
    }
    // Size 0 marks the area as having no block, which lets GameMemSetArea fill it again.
    pArea->iSize = 0;
    pArea->Allocator.Clear();
}

}  // namespace

CGameMem* GetGameMem() { return &g_GameMem; }

GameMemArea* GameMemGetArea(GameMemPool* pPool, s32 iKind)
{
    if (pPool == nullptr) {
        return nullptr;
    }
    for (s32 i = 0; i < POOL_AREA_COUNT; ++i) {
        if (AREA_KINDS[i] == iKind) {
            return &pPool->aAreas[i];
        }
    }
    return nullptr;
}

void CGameMem::Init() { m_PoolList.Init(); }

void CGameMem::Release()
{
    for (GameMemPool& pool : m_PoolList) {
        for (s32 iKind : AREA_KINDS) {
            FreeArea(&pool, iKind);
        }
    }
    // A failed pool creation lets AllocArea land on the spare record; its
    // block goes back too.
    for (s32 iKind : AREA_KINDS) {
        FreeArea(m_PoolList.ListGetAt(-1), iKind);
    }
    // Cleared only after the areas are freed: a handle's destructor goes through MemFree, which
    // cannot return a kind 6 block.
    m_PoolList.Clear();
}

s32 CGameMem::FindPool(u32 uKey)
{
    s32 iIndex = 0;
    for (const GameMemPool& pool : m_PoolList) {
        if (pool.uNameKey == uKey) {
            return iIndex;
        }
        ++iIndex;
    }
    return -1;
}

s32 CGameMem::FindPoolByName(const char* pszName) { return FindPool(CalcNameHash(pszName)); }

s32 CGameMem::CreatePool(const char* pszName)
{
    if (pszName == nullptr) {
        return -1;
    }
    const u32 uKey = CalcNameHash(pszName);
    s32 iIndex = FindPool(uKey);
    if (iIndex < 0) {
        // A record with key 0 is taken over, with whatever areas it has, before the list grows.
        iIndex = FindPool(0);
    }
    if (iIndex >= 0) {
        m_PoolList.ListGetAt(iIndex)->uNameKey = uKey;
        return iIndex;
    }
    GameMemPool fresh;
    fresh.uNameKey = uKey;
    if (!m_PoolList.Append(std::move(fresh))) {
        return -1;
    }
    // No record had this key before the append, so the search can only find the new one.
    return FindPool(uKey);
}

GameMemPool* CGameMem::GetPool(const char* pszName)
{
    s32 iIndex = FindPoolByName(pszName);
    if (iIndex < 0) {
        iIndex = CreatePool(pszName);
    }
    return iIndex < 0 ? nullptr : m_PoolList.ListGetAt(iIndex);
}

void CGameMem::AllocArea(const char* pszName, s32 iKind, s32 iSize, s32 iAlignment)
{
    if (pszName == nullptr) {
        return;
    }
    s32 iIndex = FindPoolByName(pszName);
    if (iIndex < 0) {
        iIndex = CreatePool(pszName);
    }
    GameMemSetArea(m_PoolList.ListGetAt(iIndex), iKind, iSize, iAlignment);
}

void CGameMem::FreeArea(GameMemPool* pPool, s32 iKind)
{
    // A null pool yields a null area, so FreePool may pass on a failed GetPool.
    if (GameMemArea* pArea = GameMemGetArea(pPool, iKind)) {
        ReleaseArea(pArea, iKind);
    }
}

// Pieces handed out from the pool become invalid with its blocks.
void CGameMem::FreePool(const char* pszName)
{
    GameMemPool* pPool = GetPool(pszName);
    for (s32 iKind : AREA_KINDS) {
        FreeArea(pPool, iKind);
    }
}

void* CGameMem::Alloc(const char* pszName, s32 iSize, s32 iKind, const char* pszLabel)
{
    const s32 iIndex = FindPoolByName(pszName);
    if (iIndex < 0) {
        return nullptr;
    }
    return GameMemAlloc(m_PoolList.ListGetAt(iIndex), iSize, iKind, pszLabel);
}

void GameMemSetArea(GameMemPool* pPool, s32 iKind, s32 iSize, s32 iAlignment)
{
    GameMemArea* pArea = GameMemGetArea(pPool, iKind);
    if (pArea == nullptr || pArea->iSize > 0 || iSize <= 0) {
        return;
    }
    ReleaseArea(pArea, iKind);

    // Rounded in 64 bits so the addition cannot overflow: size 100 with alignment 16 gives 115 /
    // 16 * 16 = 112, and 0x7FFFFFFF gives 0x80000000, which the check below turns away.
    s64 iRounded = iSize;
    if (iAlignment > 1) {
        iRounded = (iRounded + iAlignment - 1) / iAlignment * iAlignment;
    }
    if (iRounded > 0x7FFFFFFF) {
        return;
    }
    const s32 iAreaSize = s32(iRounded);
    u8* pBlock = nullptr;
    // For kind 6 the requested alignment only rounds the size; the address is aligned to 16
    // regardless. For the other kinds MemAlloc also needs a power of two, or the area stays empty.
    if (iKind == POOL_KIND_ALIGNED) {
        pBlock = static_cast<u8*>(AlignedAlloc(iAreaSize, 16));
        pArea->Handle.m_pData = pBlock;
    } else if (CMemory::MemAlloc(&pArea->Handle, iAreaSize, iKind, iAlignment > 0 ? iAlignment : 1)) {
        pBlock = pArea->Handle.m_pData;
    }
    if (pBlock == nullptr) {
        return;  // no block: the area stays empty
    }
    // Set only once the block is at hand, so after a failure a later call can try again.
    pArea->iSize = iAreaSize;
    pArea->Allocator.Init(pBlock, iAreaSize, 1);
}

void* GameMemAlloc(GameMemPool* pPool, s32 iSize, s32 iKind, const char* pszLabel)
{
    GameMemArea* pArea = GameMemGetArea(pPool, iKind);
    return pArea != nullptr ? pArea->Allocator.Alloc(iSize, pszLabel) : nullptr;
}

void GameMemFree(GameMemPool* pPool, void* pBlock, s32 iKind)
{
    GameMemArea* pArea = GameMemGetArea(pPool, iKind);
    // While the area has no block, a late free of an old piece is ignored.
    if (pArea != nullptr && pArea->iSize != 0) {
        pArea->Allocator.Free(pBlock);
    }
}

s32 GameMemGetRemaining(GameMemPool* pPool, s32 iKind)
{
    GameMemArea* pArea = GameMemGetArea(pPool, iKind);
    return pArea != nullptr ? pArea->Allocator.GetRemaining() : 0;
}

void* GameMemAllocForSection(GameMemPool* pPool, s32 iSection, s32 iSize, const char* pszLabel)
{
    const s32 iKind = iSection == 0 ? MEM_KIND_MODEL : iSection == 1 ? MEM_KIND_TEXTURE : MEM_KIND_DATA;
    return GameMemAlloc(pPool, iSize, iKind, pszLabel);
}
