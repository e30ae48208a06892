#include "system/cat_resident.h"

#include "system/ccatasset.h"

namespace {

// Zero at start: no constructor runs for it.
CatResidentEntry s_aResident[CAT_RESIDENT_MAX];

u32 KeyOf(const CatAssetInfo* pPack) { return pPack ? pPack->uArchiveKey : 0; }

CatResidentEntry* CatResidentFindEntry(u32 uKey)
{
    if (uKey == 0) {
        return nullptr;
    }
    for (CatResidentEntry& e : s_aResident) {
        if (e.uArchiveKey == uKey) {
            return &e;
        }
    }
    return nullptr;
}

}  // namespace

void ClearResidentRegistry()
{
    for (CatResidentEntry& e : s_aResident) {
        e = CatResidentEntry{};
    }
}

bool ResidentAddRef(const CatAssetInfo* pPack)
{
    const u32 uKey = KeyOf(pPack);
    if (uKey == 0) {
        return false;
    }
    if (CatResidentEntry* pEntry = CatResidentFindEntry(uKey)) {
        ++pEntry->iRefs;
        return true;
    }
    for (CatResidentEntry& e : s_aResident) {
        if (e.uArchiveKey == 0) {
            e = CatResidentEntry{uKey, 1, 0};
            return true;
        }
    }
    return false;
}

bool ResidentRelease(const CatAssetInfo* pPack)
{
    CatResidentEntry* pEntry = CatResidentFindEntry(KeyOf(pPack));
    if (pEntry == nullptr) {
        return true;
    }
    if (--pEntry->iRefs > 0) {
        return false;
    }
    *pEntry = CatResidentEntry{};
    return true;
}

bool IsResident(const CatAssetInfo* pPack) { return CatResidentFindEntry(KeyOf(pPack)) != nullptr; }

bool ResidentIsBuilt(const CatAssetInfo* pPack)
{
    const CatResidentEntry* pEntry = CatResidentFindEntry(KeyOf(pPack));
    return pEntry != nullptr && pEntry->bBuilt != 0;
}

void ResidentMarkBuilt(const CatAssetInfo* pPack)
{
    if (CatResidentEntry* pEntry = CatResidentFindEntry(KeyOf(pPack))) {
        pEntry->bBuilt = 1;
    }
}

bool CatShareResident(CatAssetInfo* pSource, CatAssetInfo* pTarget)
{
    if (pSource == nullptr || pTarget == nullptr || pSource->uArchiveKey == 0) {
        return false;
    }
    if (pSource == pTarget) {
        return true;
    }
    // Whatever the target held goes first, before the source's entry is
    // made, so that releasing it cannot take a reference of the new share.
    if (pTarget->iTotalFiles > 0 || pTarget->uArchiveKey != 0) {
        CatReleasePack(pTarget, 0);
    }
    // A full table: sharing without counting would let every copy destroy
    // the one loaded archive, so the share is refused instead.
    if (!IsResident(pSource) && !ResidentAddRef(pSource)) {
        return false;
    }
    const u32 uPackKey = pTarget->uPackKey;
    *pTarget = *pSource;
    pTarget->uPackKey = uPackKey;
    ResidentAddRef(pTarget);
    return true;
}
