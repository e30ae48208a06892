/*
 * Connects the text and subtitle tables to the loader, the pack set and the memory pools. The text
 * pack goes through PrepareTextPack, RequestTextArchive, BuildTextPack once the data is in,
 * FindTextFile and finally ReleaseTextPack. The subtitle file takes a separate path: it is read
 * into one pool buffer, and CCatSubtitleLinks then reads items out of that image.
 */
#include "data/text_links.h"

#include "data/fname_registry.h"
#include "data/loader.h"
#include "system/cat_format.h"
#include "system/cgamemem.h"

namespace {

constexpr const char* kTextPack = "TEXT";
constexpr const char* kTextPool = "GAME_TEXT";
constexpr const char* kSubtitlePool = "JIMAKU_TEXT";

CTextPackLinks s_textLinks;
CCatSubtitleLinks s_subtitleLinks;

}  // namespace

void CTextPackLinks::PrepareTextPack()
{
    // Releasing first lets a repeated call start from an empty set.
    m_TextSet.Release();
    m_TextSet.MakeBuff(1);
}

bool CTextPackLinks::RequestTextArchive(CTask* pParent)
{
    const FnameEntry* pEntry = FindFilePath("TEXT", "GAME");
    CatAssetInfo* pPack = m_TextSet.GetAssetInfo(kTextPack);
    CGameMem* pMem = GetGameMem();
    pMem->CreatePool(kTextPool);
    pMem->AllocDataArea(kTextPool, GAME_TEXT_POOL_SIZE, 16);
    // A missing entry is reported only after the record is claimed and the pool created, so
    // ReleaseTextPack is still due after false.
    return pEntry != nullptr && RequestCatLoad(pParent, pEntry, pPack, pMem->GetPool(kTextPool));
}

void* CTextPackLinks::RequestSubtitleFile(CTask* pParent, s32 iCapacity, s32* piSize)
{
    CGameMem* pMem = GetGameMem();
    pMem->CreatePool(kSubtitlePool);
    pMem->AllocDataArea(kSubtitlePool, SUBTITLE_BUFFER_SIZE, 16);
    void* pBuffer = pMem->Alloc(kSubtitlePool, iCapacity, MEM_KIND_DATA, "JIMAKU_TEXT");
    const FnameEntry* pEntry = FindFilePath("TEXT", "JIMAKU");
    if (pBuffer != nullptr && pEntry != nullptr) {
        RequestFileLoad(pParent, pEntry->szPath, pBuffer, iCapacity, piSize);
    }
    // A non-null buffer proves only the allocation. Without a registry entry no load is requested
    // and *piSize is not written here.
    return pBuffer;
}

void CTextPackLinks::BuildTextPack()
{
    m_TextSet.CreateObjects(kTextPack);
}

ByteView CTextPackLinks::FindTextFile(const char* pszName)
{
    s32 iSize = 0;
    void* pData = m_TextSet.FindData(kTextPack, pszName, 0, &iSize);
    return pData != nullptr && iSize > 0 ? ByteView(pData, static_cast<size_t>(iSize)) : ByteView();
}

void* CTextPackLinks::AllocTextCopy(size_t uSize)
{
    // The limit is tested before the narrowing to s32, so a huge size cannot wrap to a small or
    // negative one. The copy lives in the text pool and goes with it in ReleaseTextPack.
    if (uSize == 0 || uSize > static_cast<size_t>(GAME_TEXT_POOL_SIZE)) {
        return nullptr;
    }
    return GetGameMem()->Alloc(kTextPool, static_cast<s32>(uSize), MEM_KIND_DATA, "GAME_TEXT");
}

void CTextPackLinks::ReleaseTextPack()
{
    m_TextSet.Release();  // the pack's sections go back to the pool first
    GetGameMem()->FreePool(kTextPool);
}

s32 CCatSubtitleLinks::GetItemCount(const ByteView& pack)
{
    return GetCatItemCount(pack);
}

ByteView CCatSubtitleLinks::GetItem(const ByteView& pack, s32 iIndex)
{
    ByteView item;
    // The sign is tested before the cast, since -1 would become index 4294967295.
    if (iIndex < 0 || !CatReadSectionItem(CatHeadSectionView(pack, CAT_SECTION_MODEL), static_cast<u32>(iIndex), &item)) {
        return {};
    }
    return item;
}

CTextPackLinks& GetTextPackLinks()
{
    return s_textLinks;
}

CCatSubtitleLinks& GetCatSubtitleLinks()
{
    return s_subtitleLinks;
}
