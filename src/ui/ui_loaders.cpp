// The raw-file and pack loaders of the interface (see ui_loaders.h).
#include "ui/ui_loaders.h"

#include <cstring>

#include "data/fname_registry.h"
#include "data/loader.h"
#include "system/cgamemem.h"

namespace {

constexpr s32 kBufferAlignment = 16;

}  // namespace

void CopyUiLoaderName(char* pszOut, const char* pszText)
{
    if (pszText == nullptr) {
        pszOut[0] = '\0';
        return;
    }
    // strncpy writes no terminator when the text fills the count, hence the next line. A
    // 20-character name keeps its first 15.
    std::strncpy(pszOut, pszText, UI_LOADER_NAME_BYTES - 1);
    pszOut[UI_LOADER_NAME_BYTES - 1] = '\0';
}

// ---- CUiTexLoader

void CUiTexLoader::Init()
{
    // Clears the records without freeing, so a held buffer must go through Release, which frees it
    // and then comes here.
    m_Heap.Clear();
    m_Buffer.Reset();
    m_pData = nullptr;
    m_iBufferSize = UI_TEX_LOADER_DEFAULT_SIZE;
    m_iSize = 0;
    m_szName[0] = '\0';
}

bool CUiTexLoader::Load(const char* pszGroup, const char* pszTag1, const char* pszTag2, const char* pszTag3)
{
    const FnameEntry* pEntry = FindFilePath(pszGroup, pszTag1, pszTag2, pszTag3, 0);
    if (pEntry == nullptr || m_Buffer.IsHeld() || m_iBufferSize <= 0) {
        return false;
    }
    if (!CMemory::MemAlloc(&m_Buffer, m_iBufferSize, MEM_KIND_TEXTURE, kBufferAlignment, "CUiTexLoader")) {
        return false;
    }
    m_Heap.Clear();
    m_Heap.Init(m_Buffer.m_pData, m_Buffer.m_iSize);
    m_pData = nullptr;
    m_iSize = 0;
    // The queue receives the addresses of the heap and of both result members, so this object must
    // stay in place until the load has finished.
    if (!QueuePoolLoad(pEntry->szPath, &m_Heap, &m_pData, &m_iSize)) {
        // This also resets the buffer size and the name, so both must be set again before another
        // try.
        Release();
        return false;
    }
    return true;
}

const void* CUiTexLoader::GetData() const
{
    return IsLoadFinished() && m_iSize > 0 ? m_pData : nullptr;
}

s32 CUiTexLoader::GetSize() const
{
    return IsLoadFinished() && m_pData != nullptr ? m_iSize : 0;
}

void CUiTexLoader::Release()
{
    m_Heap.Clear();
    if (m_Buffer.IsHeld()) {
        CMemory::MemFree(&m_Buffer);
    }
    Init();
}

// ---- CUiPackLoader

CUiPackLoader::CUiPackLoader()
{
    CopyUiLoaderName(m_szName, UI_PACK_LOADER_DEFAULT_NAME);
}

CUiPackLoader::~CUiPackLoader()
{
    // The pool may be gone by now: the pack is forgotten, not freed into it.
    if (m_pPack != nullptr) {
        CatReleasePack(m_pPack, 1);
    }
    m_Set.Release();
}

void CUiPackLoader::Init()
{
    m_Set.Release();
    m_Set.Init();
    m_Set.MakeBuff(1);
    m_pPack = nullptr;
}

void CUiPackLoader::SetName(const char* pszText)
{
    // The name is also the key by which Release frees the pool, so it must not change while a pack
    // is set.
    if (m_pPack == nullptr) {
        CopyUiLoaderName(m_szName, pszText);
    }
}

bool CUiPackLoader::Load(const char* pszGroup, const char* pszTag1, const char* pszTag2, const char* pszTag3)
{
    if (m_pPack != nullptr) {
        return false;
    }
    const FnameEntry* pEntry = FindFilePath(pszGroup, pszTag1, pszTag2, pszTag3, 0);
    if (pEntry == nullptr) {
        return false;
    }
    CGameMem* pMem = GetGameMem();
    if (pMem->CreatePool(m_szName) < 0) {
        return false;
    }
    pMem->AllocDataArea(m_szName, m_iPoolSize, kBufferAlignment);
    // The record is claimed under the pool's name from the set, which Init must have prepared.
    CatAssetInfo* pPack = m_Set.GetAssetInfo(m_szName);
    if (pPack == nullptr || !QueueCatLoad(pEntry, pPack, pMem->GetPool(m_szName))) {
        return false;
    }
    m_pPack = pPack;
    return true;
}

CatAssetInfo* CUiPackLoader::GetPack()
{
    // Until the archive has loaded, the pack is returned without its objects, so a non-null result
    // alone does not mean ready. bBuilt keeps later calls from making them twice.
    if (m_pPack != nullptr && CatIsLoaded(m_pPack) && m_pPack->bBuilt == 0) {
        CatCreateObjects(m_pPack);
    }
    return m_pPack;
}

void CUiPackLoader::Release()
{
    // The pack's data lies in the pool, so the set is released before the pool is freed. Init then
    // prepares the set for another Load; unlike in CUiTexLoader, the name and the size stay.
    m_Set.Release();
    GetGameMem()->FreePool(m_szName);
    Init();
}
