/*
 * Keeps lists of texture entries and objects and walks them around a device reset: release,
 * re-create, then notify. It owns none of the things listed. What an entry becomes again is
 * decided by its kind, and the meaning of its two creation words depends on that kind too. All
 * list work takes the manager's lock.
 */
#include "graphics/crecoverresourcemanager.h"

#include "graphics/render_host.h"
#include "platform/image_loader.h"
#include "system/shared_state.h"

using namespace plat;

namespace {

CAppRecoverResourceManager g_AppRecoverResourceManager;

// A render target at the current screen size in the entry's stored format.
void RecreateTarget(TextureEntry* pEntry)
{
    Device* pDevice = GetRenderDevice();
    const s32 iHeight = GetScreenHeight();
    // An entry that still has a texture is skipped, since creating over it would lose the old
    // pointer without a release.
    if (pDevice == nullptr || pEntry->pTexture != nullptr ||
        CreateFittedTexture(pDevice, u32(GetScreenWidth()), u32(iHeight), 1, USAGE_RENDER_TARGET,
                            Format(pEntry->iFormat), POOL_DEFAULT, &pEntry->pTexture) != RESULT_OK) {
        return;
    }
    if (pEntry->pTexture->GetSurfaceLevel(0, &pEntry->pSurface) == RESULT_OK) {
        pEntry->uKind = TEX_KIND_TARGET;
        // For a target this word holds the height, renewed here because the screen size may have
        // changed.
        pEntry->uCreateA = uintptr_t(iHeight);
    }
}

void RecreateDepth(TextureEntry* pEntry)
{
    Device* pDevice = GetRenderDevice();
    pEntry->iFormat = TEX_FORMAT_D24S8;
    // For a depth entry the creation words are width and height.
    if (pDevice == nullptr || pEntry->pTexture != nullptr ||
        CreateFittedTexture(pDevice, u32(pEntry->uCreateA), pEntry->uCreateB, 1, USAGE_DEPTH_STENCIL, FMT_D24S8,
                            POOL_DEFAULT, &pEntry->pTexture) != RESULT_OK) {
        return;
    }
    pEntry->pTexture->GetSurfaceLevel(0, &pEntry->pSurface);
}

}  // namespace

void CRecoverResourceManager::ClearLists()
{
    CMutexGuard lock(m_Lock);
    // Only the pointers are dropped. Anything still alive has to be registered again to take part
    // in the next reset.
    m_Entries.clear();
    m_Unused.clear();
    m_Objects.clear();
    m_uReserved = 0;
}

void CRecoverResourceManager::RegisterEntry(TextureEntry* pEntry)
{
    CMutexGuard lock(m_Lock);
    if (pEntry != nullptr) {
        // Duplicates are not filtered: an entry registered twice is visited twice.
        m_Entries.push_back(pEntry);
    }
}

void CRecoverResourceManager::UnregisterEntry(TextureEntry* pEntry)
{
    CMutexGuard lock(m_Lock);
    // The pointer is only compared, so null or an entry not in the list changes nothing.
    m_Entries.remove(pEntry);
}

void CRecoverResourceManager::RegisterObject(CRecoverableObject* pObject)
{
    CMutexGuard lock(m_Lock);
    if (pObject != nullptr) {
        m_Objects.push_back(pObject);
    }
}

void CRecoverResourceManager::UnregisterObject(CRecoverableObject* pObject)
{
    CMutexGuard lock(m_Lock);
    m_Objects.remove(pObject);
}

void CRecoverResourceManager::ReleaseResources()
{
    CMutexGuard lock(m_Lock);
    for (TextureEntry* pEntry : m_Entries) {
        if (pEntry->uKind == TEX_KIND_IMAGE || pEntry->uKind == TEX_KIND_TARGET || pEntry->uKind == TEX_KIND_DEPTH) {
            pEntry->ReleaseTexture();
        }
    }
    for (CRecoverableObject* pObject : m_Objects) {
        pObject->ReleaseDeviceObjects();
    }
}

void CRecoverResourceManager::RecreateResources()
{
    CMutexGuard lock(m_Lock);
    // Appending to a std::list during this walk is allowed, and the loop then reaches the new node
    // too. Removing the current node from inside a call would break the walk.
    for (TextureEntry* pEntry : m_Entries) {
        switch (pEntry->uKind) {
        case TEX_KIND_IMAGE:
            // For an image the creation words are the address and size of its file.
            pEntry->LoadFromMemory(reinterpret_cast<const void*>(pEntry->uCreateA), pEntry->uCreateB);
            break;
        case TEX_KIND_TARGET:
            RecreateTarget(pEntry);
            break;
        case TEX_KIND_DEPTH:
            RecreateDepth(pEntry);
            break;
        default:
            break;
        }
    }
    // Results are ignored, so one object's failure does not keep the others from being made.
    for (CRecoverableObject* pObject : m_Objects) {
        pObject->CreateDeviceObjects();
    }
}

void CRecoverResourceManager::NotifyObjectsReset()
{
    CMutexGuard lock(m_Lock);
    for (CRecoverableObject* pObject : m_Objects) {
        pObject->OnDeviceReset();
    }
}

// Made on first use and never destroyed: textures and models with static
// storage in other units unregister from it while the process exits, in an
// order the language does not fix.
CRecoverResourceManager& GetRecoverResourceManager()
{
    // The language makes this first initialisation thread-safe.
    static CRecoverResourceManager* const s_pManager = new CRecoverResourceManager();
    return *s_pManager;
}

s32 ReleaseRecoverableResources()
{
    GetRecoverResourceManager().ReleaseResources();
    return 0;
}

s32 RecreateRecoverableResources()
{
    GetRecoverResourceManager().RecreateResources();
    return 0;
}

CAppRecoverResourceManager& GetAppRecoverResourceManager() { return g_AppRecoverResourceManager; }
