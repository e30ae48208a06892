// Named memory pools. A scene, stage or menu names a pool ("SCENE_MEM",
// "FIELD_MEM", ...), gives it one block per kind of contents, carves those
// blocks and releases the whole pool when it is done. Pools are created on
// first use by name and never removed: releasing a pool frees its blocks and
// keeps its record, index and name for the next use.
//
// Area kinds: 1 general data, 2 model data, 5 texture data (blocks of the
// memory arena, zero-filled) and 6 (a 16-byte-aligned system-heap block,
// not cleared). Any other kind selects no area: operations with it do
// nothing and give null or 0.
//
// No lock: pools are used from the main thread and task callbacks.
#pragma once

#include "system/block_allocator.h"
#include "system/cmemory.h"
#include "system/cnodelist.h"
#include "base/types.h"

constexpr s32 POOL_KIND_ALIGNED = 6;
constexpr s32 POOL_AREA_COUNT = 4;

// One block of a pool.
struct GameMemArea {
    MemAllocInfo Handle;  // the arena block; kind 6 uses only its data pointer
    s32 iSize = 0;        // bytes after rounding; 0: no block
    BlockAllocator<128> Allocator;
};

// One named pool: areas of kinds 1, 2, 5 and 6 in this order.
struct GameMemPool {
    GameMemArea aAreas[POOL_AREA_COUNT];
    u32 uNameKey = 0;  // CalcNameHash of the name; 0: no name uses the record
};

// The area of `iKind` in a pool, or null (null pool or a kind without area).
GameMemArea* GameMemGetArea(GameMemPool* pPool, s32 iKind);

class CGameMem {
public:
    CGameMem() = default;  // blank: the list starts empty, nothing is acquired
    virtual ~CGameMem() = default;
    CGameMem(const CGameMem&) = delete;
    CGameMem& operator=(const CGameMem&) = delete;

    // Empties the pool list (the root task's one-time set-up).
    virtual void Init();
    // Frees every area of every pool, then empties the list.
    virtual void Release();

    // Index of the first pool with this key, or -1.
    s32 FindPool(u32 uKey);
    s32 FindPoolByName(const char* pszName);
    // Index of the pool of that name: an existing pool (areas kept), else a
    // record that no name uses, else a new record. -1 for a null name or
    // when no record can be had.
    s32 CreatePool(const char* pszName);
    // The pool of that name, created when missing; null when it cannot be.
    GameMemPool* GetPool(const char* pszName);

    // Gives the named pool (created when missing) a block of one kind; an
    // area that already has a block keeps it.
    void AllocArea(const char* pszName, s32 iKind, s32 iSize, s32 iAlignment);
    void AllocDataArea(const char* pszName, s32 iSize, s32 iAlignment) { AllocArea(pszName, MEM_KIND_DATA, iSize, iAlignment); }
    void AllocModelArea(const char* pszName, s32 iSize, s32 iAlignment) { AllocArea(pszName, MEM_KIND_MODEL, iSize, iAlignment); }
    void AllocTextureArea(const char* pszName, s32 iSize, s32 iAlignment) { AllocArea(pszName, MEM_KIND_TEXTURE, iSize, iAlignment); }

    // Releases one area of a pool record.
    void FreeArea(GameMemPool* pPool, s32 iKind);
    // Releases the four areas of the named pool (created empty when missing).
    void FreePool(const char* pszName);

    // A piece of the named pool's area; null when the pool does not exist
    // (it is not created), the kind has no area, or the area is full.
    void* Alloc(const char* pszName, s32 iSize, s32 iKind, const char* pszLabel = nullptr);

    s32 GetPoolCount() const { return m_PoolList.GetCount(); }
    GameMemPool* GetPoolAt(s32 iIndex) { return m_PoolList.ListGetAt(iIndex); }

private:
    CNodeList<GameMemPool> m_PoolList;  // nodes from the system heap
};

// The global pools.
CGameMem* GetGameMem();

// Gives an empty area of a pool record a block of `iSize` rounded up to
// `iAlignment`. Nothing when the area already has a block or the size is 0
// or less; the area stays empty when the block cannot be had.
void GameMemSetArea(GameMemPool* pPool, s32 iKind, s32 iSize, s32 iAlignment);
// A piece of a pool's area (rounded to 16), or null.
void* GameMemAlloc(GameMemPool* pPool, s32 iSize, s32 iKind, const char* pszLabel = nullptr);
// Gives a piece back to its area.
void GameMemFree(GameMemPool* pPool, void* pBlock, s32 iKind);
// Bytes of the area not in use; 0 for a null pool or a kind without area.
s32 GameMemGetRemaining(GameMemPool* pPool, s32 iKind);
// GameMemAlloc with the kind of a pack section: section 0 models (kind 2),
// section 1 textures (kind 5), every other section data (kind 1).
void* GameMemAllocForSection(GameMemPool* pPool, s32 iSection, s32 iSize, const char* pszLabel = nullptr);
