/*
 * Loads one user-interface archive into a memory pool of its own and hands out the objects built
 * from it. Open creates the pool, prepares the pack set and queues the load; Bind turns the loaded
 * pack into objects, which the getters find by name and occurrence. The base class guards these
 * steps with a load flag, while the quest bundle runs them unguarded and answers its cached
 * getters from arrays filled in Bind.
 */
#include "data/cuiassetbundle.h"

#include "data/fname_registry.h"
#include "data/loader.h"
#include "system/cgamemem.h"

namespace {

constexpr s32 kAreaAlignment = 16;

// N is deduced from the array, so the bound follows each cache's declared size: with 5 models,
// index 4 is the last one read, and 5 or -1 gives null.
template <class T, s32 N>
T* CacheAt(T* const (&apItems)[N], s32 i)
{
    return i >= 0 && i < N ? apItems[i] : nullptr;
}

}  // namespace

CUiAssetBundle::CUiAssetBundle(const char* pszTag, const char* pszPack, const char* pszPool, s32 iDataArea)
    : m_pszTag(pszTag), m_pszPackName(pszPack), m_pszPoolName(pszPool), m_iDataArea(iDataArea)
{
}

CatAssetInfo* CUiAssetBundle::Open(CTask* pParent)
{
    CGameMem* pMem = GetGameMem();
    pMem->CreatePool(m_pszPoolName);
    if (m_iDataArea > 0) {
        pMem->AllocDataArea(m_pszPoolName, m_iDataArea, kAreaAlignment);
    }
    m_Set.Init();
    m_Set.MakeBuff(1);
    // Without a registry entry the pack stays null, which ends the test below before
    // RequestCatLoad could be handed a null entry.
    const FnameEntry* pEntry = FindFilePath(UI_GROUP_NAME, m_pszTag);
    CatAssetInfo* pPack = pEntry != nullptr ? m_Set.GetAssetInfo(m_pszPackName) : nullptr;
    if (pPack == nullptr || !RequestCatLoad(pParent, pEntry, pPack, pMem->GetPool(m_pszPoolName))) {
        return nullptr;
    }
    return pPack;
}

void CUiAssetBundle::Close()
{
    // The packs give their sections back before the pool goes.
    m_Set.Release();
    GetGameMem()->FreePool(m_pszPoolName);
}

bool CUiAssetBundle::Request(CTask* pParent)
{
    // A repeated request answers true even while the first load is still running, so true does not
    // mean that the items are there.
    if (m_uLoaded != 0) {
        return true;
    }
    m_pPack = Open(pParent);
    if (m_pPack == nullptr) {
        Close();  // nothing queued: nothing stays held
        return false;
    }
    m_uLoaded = 1;
    return true;
}

void CUiAssetBundle::Bind()
{
    // The flag is set when the load is queued, not when it ends, so it cannot replace the caller's
    // wait.
    if (m_uLoaded != 0) {
        CatCreateObjects(m_pPack);
    }
}

void CUiAssetBundle::Release()
{
    // A second Release finds the flag 0 and does not free the pool again.
    if (m_uLoaded != 0) {
        Close();
        m_pPack = nullptr;
        m_uLoaded = 0;
    }
}

CCatModel* CUiAssetBundle::GetModel(s32 i, const char* pszName) const
{
    return CatFindModelHandle(m_pPack, pszName, i);
}

CCatTexture* CUiAssetBundle::GetTexture(s32 i, const char* pszName) const
{
    return CatFindTextureHandle(m_pPack, pszName, i);
}

CCatMotion* CUiAssetBundle::GetMotion(s32 i, const char* pszName) const
{
    return CatFindMotionHandle(m_pPack, pszName, i);
}

void* CUiAssetBundle::GetData(s32 i, const char* pszName) const
{
    return CatFindMatAnim(m_pPack, pszName, i, nullptr);
}

CQuestUiAsset::CQuestUiAsset() : CUiAssetBundle("QUEST", "QUEST_UI_ASSET", "QUEST_UI_MEM", 0) {}

void CQuestUiAsset::ClearCaches()
{
    for (CCatModel*& p : m_apModel) {
        p = nullptr;
    }
    for (CCatTexture*& p : m_apTexture) {
        p = nullptr;
    }
    for (CCatMotion*& p : m_apMotion) {
        p = nullptr;
    }
    for (void*& p : m_apData) {
        p = nullptr;
    }
}

bool CQuestUiAsset::Request(CTask* pParent)
{
    // A new load gives the loaded archive back when its head arrives, so the
    // items cached from it must not be handed out any more.
    ClearCaches();
    CatAssetInfo* pPack = Open(pParent);
    if (pPack != nullptr) {
        m_pPack = pPack;
    }
    return pPack != nullptr;
}

void CQuestUiAsset::Bind()
{
    CatCreateObjects(m_pPack);
    // The items share one name, so i picks the occurrence within the section.
    for (s32 i = 0; i < QUEST_UI_MODELS; ++i) {
        m_apModel[i] = CatFindModelHandle(m_pPack, QUEST_UI_ITEM_NAME, i);
    }
    for (s32 i = 0; i < QUEST_UI_TEXTURES; ++i) {
        m_apTexture[i] = CatFindTextureHandle(m_pPack, QUEST_UI_ITEM_NAME, i);
    }
    for (s32 i = 0; i < QUEST_UI_MOTIONS; ++i) {
        m_apMotion[i] = CatFindMotionHandle(m_pPack, QUEST_UI_ITEM_NAME, i);
    }
    for (s32 i = 0; i < QUEST_UI_DATA; ++i) {
        m_apData[i] = CatFindMatAnim(m_pPack, QUEST_UI_ITEM_NAME, i, nullptr);
    }
}

void CQuestUiAsset::Release()
{
    Close();
    m_pPack = nullptr;
    // The cached pointers belong to the pack that Close has just given back.
    ClearCaches();
}

CCatModel* CQuestUiAsset::GetCachedModel(s32 i) const
{
    return CacheAt(m_apModel, i);
}

CCatTexture* CQuestUiAsset::GetCachedTexture(s32 i) const
{
    return CacheAt(m_apTexture, i);
}

CCatMotion* CQuestUiAsset::GetCachedMotion(s32 i) const
{
    return CacheAt(m_apMotion, i);
}

void* CQuestUiAsset::GetCachedData(s32 i) const
{
    return CacheAt(m_apData, i);
}
