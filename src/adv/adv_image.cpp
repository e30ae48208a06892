/*
 * Turns one numbered picture file into textures in two stages, using a memory block that the image
 * owns. Request formats the number, looks up the path, takes the block and queues the load; Build
 * has to wait until the loader has filled in the data pointer and size. Release undoes both stages
 * and may be called repeatedly.
 */
#include "adv/adv_image.h"

#include <cstdio>

#include "data/fname_registry.h"
#include "data/loader.h"

// Release leaves the picture number as it is; Clear also sets it back to ADV_PICTURE_NONE.
void AdvImage::Clear()
{
    Release();
    m_nPictureNo = ADV_PICTURE_NONE;
    m_pData = nullptr;
    m_nDataSize = 0;
    m_Texture.Init();
    m_Block.Reset();
    m_Allocator.Clear();
}

bool AdvImage::Request(s32 n, const char* pszFormat, const char* pszTag, s32 iBlockSize, const char* pszLabel)
{
    char szNumber[32];
    std::snprintf(szNumber, sizeof(szNumber), pszFormat, n);
    const FnameEntry* pEntry = FindFilePath("UI", pszTag, szNumber);
    if (pEntry == nullptr) {
        return false;
    }
    // A second request lets go of the first block rather than losing it.
    if (m_Block.IsHeld()) {
        Release();
    }
    if (!CMemory::MemAlloc(&m_Block, iBlockSize, MEM_KIND_TEXTURE, 16, pszLabel) || !m_Block.IsHeld()) {
        return false;
    }
    m_Allocator.Clear();
    m_Allocator.Init(m_Block.m_pData, iBlockSize, 1);
    // Emptied before queueing, because the loader writes its results through these two addresses
    // and Build takes null to mean not loaded.
    m_pData = nullptr;
    m_nDataSize = 0;
    if (!QueuePoolLoad(pEntry->szPath, &m_Allocator, &m_pData, &m_nDataSize)) {
        // The allocator carves from the block, so it is cleared before the block is freed.
        m_Allocator.Clear();
        CMemory::MemFree(&m_Block);
        return false;
    }
    m_nPictureNo = n;
    return true;
}

bool AdvImage::RequestBg(s32 n)
{
    return Request(n, "%04d", "ADVBG", ADV_BG_BLOCK_SIZE, "Use AdvBg");
}

bool AdvImage::RequestMob(s32 n)
{
    return Request(n, "%03d", "ADVMOB", ADV_MOB_BLOCK_SIZE, "Use AdvMob");
}

bool AdvImage::Build()
{
    if (m_pData == nullptr || m_nDataSize <= 0) {
        return false;  // never loaded, or refused by the loader
    }
    return m_Texture.LoadInMemory(m_pData, size_t(m_nDataSize), nullptr) > 0;
}

void AdvImage::Release()
{
    m_Texture.Release();
    m_Allocator.Clear();
    if (m_Block.IsHeld()) {
        CMemory::MemFree(&m_Block);
    }
    m_pData = nullptr;
    m_nDataSize = 0;
}
