// The two small loaders of the interface.
//
// CUiTexLoader reads one raw file (a texture bundle) into a buffer of its
// own, taken from the memory arena (kind 5, 16-byte aligned) and handed to
// the loader through a block heap:
//   loader.Init(); loader.SetBufferSize(0x220000); loader.SetName("back03");
//   loader.Load("UI", "COMMON", "back03");
//   ...once IsLoadFinished()... tex.LoadInMemory(loader.GetData(), loader.GetSize(), ...);
//   loader.Release();
// A file larger than the buffer is refused by the loader: data stays null
// and size 0. A second Load while a buffer is held is refused (the first
// load's buffer is not lost).
//
// CUiPackLoader reads one cat archive into a named pool of a set size
// (default "AssetLoader", 0x20000 bytes); the pack record has the pool's name.
//   loader.Init(); loader.SetName("TutorialData"); loader.SetPoolSize(0x4000);
//   loader.Load("UI", "TUTORIAL", "base");  ...once IsLoadFinished()...
//   CatAssetInfo* pPack = loader.GetPack();   // objects made on first call
//   loader.Release();                         // pack and pool gone
// Load is ignored while a pack is set, until Release.
//
// Names are copied into 16-byte fields: at most 15 characters and a
// terminator, since they are later hashed as C strings.
//
// Both run in the callers' update passes; no lock.
#pragma once

#include "base/types.h"
#include "system/block_allocator.h"
#include "system/ccatasset.h"
#include "system/cmemory.h"

constexpr s32 UI_LOADER_NAME_BYTES = 16;
constexpr s32 UI_TEX_LOADER_DEFAULT_SIZE = 0x20000;
constexpr s32 UI_PACK_LOADER_DEFAULT_SIZE = 0x20000;
constexpr const char* UI_PACK_LOADER_DEFAULT_NAME = "AssetLoader";

// Copies at most 15 characters and always terminates (null: empty).
void CopyUiLoaderName(char* pszOut, const char* pszText);

class CUiTexLoader {
public:
    CUiTexLoader() { Init(); }
    ~CUiTexLoader() { Release(); }
    CUiTexLoader(const CUiTexLoader&) = delete;
    CUiTexLoader& operator=(const CUiTexLoader&) = delete;

    // Forgets the heap and buffer record (without freeing), data null,
    // buffer size 0x20000, loaded size 0, label empty.
    void Init();
    void SetBufferSize(s32 iBytes) { m_iBufferSize = iBytes; }
    void SetName(const char* pszText) { CopyUiLoaderName(m_szName, pszText); }
    // Finds the file (occurrence 0), takes the buffer and queues the load.
    // False: no registry entry, a buffer already held, no buffer to be had,
    // or a full queue (the buffer is given back).
    bool Load(const char* pszGroup, const char* pszTag1, const char* pszTag2, const char* pszTag3);
    // The loaded file; null and 0 until the load has finished (or when it failed).
    const void* GetData() const;
    s32 GetSize() const;
    // Unbinds the heap, frees the buffer, Init.
    void Release();

    const char* GetName() const { return m_szName; }
    s32 GetBufferSize() const { return m_iBufferSize; }
    bool IsHeld() const { return m_Buffer.IsHeld(); }

private:
    BlockHeap m_Heap;
    MemAllocInfo m_Buffer;
    void* m_pData = nullptr;
    s32 m_iBufferSize = UI_TEX_LOADER_DEFAULT_SIZE;
    s32 m_iSize = 0;
    char m_szName[UI_LOADER_NAME_BYTES] = {};
};

class CUiPackLoader {
public:
    CUiPackLoader();
    ~CUiPackLoader();
    CUiPackLoader(const CUiPackLoader&) = delete;
    CUiPackLoader& operator=(const CUiPackLoader&) = delete;

    // Resets the pack set with one pack record; no pack.
    void Init();
    // Only while no pack is set.
    void SetName(const char* pszText);
    void SetPoolSize(s32 iBytes) { m_iPoolSize = iBytes; }
    // Ignored (false) while a pack is set. Otherwise finds the archive,
    // creates the pool with a data area of the pool size, claims the pack
    // record of the pool's name and queues the archive into it. False when
    // the registry has no entry, the record cannot be had or the queue is full.
    bool Load(const char* pszGroup, const char* pszTag1, const char* pszTag2, const char* pszTag3);
    // The pack with its objects made (once); null when none is set.
    CatAssetInfo* GetPack();
    // Releases the pack set and the pool as a whole; no pack.
    void Release();

    bool HasPack() const { return m_pPack != nullptr; }
    const char* GetName() const { return m_szName; }
    s32 GetPoolSize() const { return m_iPoolSize; }

private:
    CCatAsset m_Set;
    CatAssetInfo* m_pPack = nullptr;
    s32 m_iPoolSize = UI_PACK_LOADER_DEFAULT_SIZE;
    char m_szName[UI_LOADER_NAME_BYTES] = {};
};
