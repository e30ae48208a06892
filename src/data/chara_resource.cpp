/*
 * Keeps a fixed array of character slots, each with a set of packs for model, motion, costume and
 * weapon archives. A request finds or claims a slot, looks its archives up in the file registry,
 * and then either shares a copy that a slot already holds or queues a load into the common pool.
 * InitCharaResources has to come first, since searches cover just the count it stored; while that
 * is 0 nothing can be found or claimed. On release the packs of every slot are dropped before the
 * buffers and the pool go.
 */
#include "data/chara_resource.h"

#include "data/chara_keys.h"
#include "data/chara_status.h"
#include "data/equip_param.h"
#include "data/fname_registry.h"
#include "data/loader.h"
#include "system/cat_resident.h"
#include "system/cgamemem.h"
#include "system/name_hash.h"
#include "system/startup_keys.h"

namespace {

CharaResource s_aSlots[CHARA_RESOURCE_SLOTS];
s32 s_iCount = 0;
CharaResourceMgr s_Mgr;

struct LookupKeys {
    u32 uChara;
    u32 uCharaCos;
    u32 uModel;
    u32 uMotion;
    u32 uCommon;  // "cmn": the motions shared by every mode
    u32 uAction;  // "act"
};
LookupKeys s_Keys;
bool s_bKeysReady = false;

// Fills the keys on first use, so a request works even when InitCharaResourceKeys was not called
// beforehand.
const LookupKeys& Keys()
{
    if (!s_bKeysReady) {
        InitCharaResourceKeys();
    }
    return s_Keys;
}

// A zero costume or weapon key in the request matches whatever the slot has, while character and
// kind must be equal. The body key is not compared, so a request that differs only in its body
// lands in the same slot and may replace the model there.
bool Matches(const CharaResource& slot, const CharaRequest& r)
{
    return slot.uCharaKey == r.uCharaKey && (r.uCostumeKey == 0 || slot.uCostumeKey == r.uCostumeKey) &&
           (r.uWeaponKey == 0 || slot.uWeaponKey == r.uWeaponKey) && slot.iKind == r.iKind;
}

// Releases a record's files (or its reference to a shared copy) and hands it
// back to its own set.
void ReleaseSlotPack(CharaResource& slot, CatAssetInfo* pPack)
{
    CatReleasePack(pPack, 0);
    // A null allocator means that the set's own values were never noted, so there is nothing to
    // put back.
    if (slot.pOwnAllocator != nullptr) {
        pPack->pAllocator = slot.pOwnAllocator;
        pPack->bRecover = slot.bOwnRecover;
    }
}

void UnloadSlot(CharaResource& slot)
{
    for (s32 i = 0; i < slot.Asset.GetPackCount(); ++i) {
        ReleaseSlotPack(slot, slot.Asset.GetPackAt(i));
    }
    // A zero character key marks the slot as free for FindOrClaimCharaSlot; the pool pointer and
    // the pack records stay for the next claim.
    slot.uCharaKey = 0;
    slot.uCostumeKey = 0;
    slot.uWeaponKey = 0;
    slot.iKind = 0;
}

// A pack that holds the whole archive: its head is set and every section
// the head lists has arrived. A pack still being loaded is not shared, since
// a copy taken then would miss the sections that arrive later.
bool HoldsWholeArchive(const CatAssetInfo* pPack, u32 uArchiveKey)
{
    if (!CatIsLoaded(pPack) || pPack->uArchiveKey != uArchiveKey) {
        return false;
    }
    for (s32 iId = 0; iId < CAT_SECTION_COUNT; ++iId) {
        // A section with a size but no pointer has not arrived yet; one of size 0 is not waited
        // for.
        if (iId != CAT_SECTION_UNUSED && pPack->auSectionSize[iId] > 0 && pPack->apSection[iId] == nullptr) {
            return false;
        }
    }
    return true;
}

// Searches the packs of every slot in use, whatever their role, and passes over the target so that
// a pack is not shared with itself.
CatAssetInfo* FindLoadedCopy(const CatAssetInfo* pTarget, u32 uArchiveKey)
{
    for (s32 s = 0; s < s_iCount; ++s) {
        CCatAsset& set = s_aSlots[s].Asset;
        for (s32 i = 0; i < set.GetPackCount(); ++i) {
            CatAssetInfo* pPack = set.GetPackAt(i);
            if (pPack != pTarget && HoldsWholeArchive(pPack, uArchiveKey)) {
                return pPack;
            }
        }
    }
    return nullptr;
}

// Shares a copy that another pack has loaded, or queues the archive into the
// pack. A share the resident registry cannot count (all entries in use)
// falls back to a load of its own.
bool LoadOrShareCharaPack(CharaResource& slot, CatAssetInfo* pPack, const FnameEntry* pEntry)
{
    if (CatAssetInfo* pSource = FindLoadedCopy(pPack, CalcNameHash(pEntry->szPath))) {
        if (CatShareResident(pSource, pPack)) {
            return true;
        }
    }
    return CatIsArchive(pPack, pEntry->szPath) || QueueCatLoad(pEntry, pPack, slot.pPool);
}

void LoadIntoPack(CharaResource& slot, const char* pszPack, const FnameEntry* pEntry)
{
    CatAssetInfo* pPack = slot.Asset.GetAssetInfo(pszPack);
    // A pack that already has this archive is left alone, so a repeated request does not load it
    // again; without a registry entry the pack keeps what it holds.
    if (pEntry == nullptr || pPack == nullptr || CatIsArchive(pPack, pEntry->szPath)) {
        return;
    }
    ReleaseSlotPack(slot, pPack);
    LoadOrShareCharaPack(slot, pPack, pEntry);
}

}  // namespace

void InitCharaResourceKeys()
{
    s_Keys.uChara = CalcNameHash("CHARA");
    s_Keys.uCharaCos = CalcNameHash("CHARACOS");
    s_Keys.uModel = CalcNameHash("MODEL");
    s_Keys.uMotion = CalcNameHash("MOTION");
    s_Keys.uCommon = CalcNameHash("cmn");
    s_Keys.uAction = CalcNameHash("act");
    s_bKeysReady = true;
}

void SetupCharaResources()
{
    ResetCharaResources();
    InitCharaResources(CHARA_RESOURCE_SLOTS);
}

void ResetCharaResources()
{
    for (CharaResource& slot : s_aSlots) {
        slot.Asset.Init();
        slot.pPool = nullptr;
        slot.uCharaKey = 0;
        slot.uCostumeKey = 0;
        slot.uWeaponKey = 0;
        slot.iKind = 0;
    }
    s_iCount = 0;
}

// Sets up the pool and its three areas, then gives each slot its packs. The count is clamped: -1
// becomes 0, and anything above CHARA_RESOURCE_SLOTS becomes that limit.
void InitCharaResources(s32 iSlots)
{
    iSlots = iSlots < 0 ? 0 : iSlots > CHARA_RESOURCE_SLOTS ? CHARA_RESOURCE_SLOTS : iSlots;
    CGameMem* pMem = GetGameMem();
    pMem->CreatePool(CHARA_RESOURCE_POOL);
    pMem->AllocDataArea(CHARA_RESOURCE_POOL, CHARA_POOL_DATA_AREA, CHARA_POOL_ALIGNMENT);
    pMem->AllocModelArea(CHARA_RESOURCE_POOL, CHARA_POOL_MODEL_AREA, CHARA_POOL_ALIGNMENT);
    pMem->AllocTextureArea(CHARA_RESOURCE_POOL, CHARA_POOL_TEXTURE_AREA, CHARA_POOL_ALIGNMENT);
    GameMemPool* pPool = pMem->GetPool(CHARA_RESOURCE_POOL);
    for (s32 i = 0; i < iSlots; ++i) {
        CharaResource& slot = s_aSlots[i];
        // A set that already has its records keeps them (and what it knew of them).
        const CatAssetInfo* pFirst = slot.Asset.MakeBuff(CHARA_RESOURCE_PACKS) ? slot.Asset.GetPackAt(0) : nullptr;
        if (pFirst != nullptr) {
            // The first pack stands for the whole set: ReleaseSlotPack writes these values back to
            // any pack of the slot.
            slot.pOwnAllocator = pFirst->pAllocator;
            slot.bOwnRecover = pFirst->bRecover;
        }
        slot.pPool = pPool;
    }
    s_iCount = iSlots;
}

void ReleaseCharaResources()
{
    // Every slot first: a shared copy lives in the buffer of the set that
    // loaded it, and its last reference may be held by a later slot.
    for (CharaResource& slot : s_aSlots) {
        UnloadSlot(slot);
    }
    for (CharaResource& slot : s_aSlots) {
        slot.Asset.Release();
        slot.pPool = nullptr;
        slot.pOwnAllocator = nullptr;
    }
    s_iCount = 0;
    // The pool goes last because the slots' archives were queued to load into it.
    GetGameMem()->FreePool(CHARA_RESOURCE_POOL);
}

s32 RequestCharaResource(const CharaRequest* pRequest)
{
    const s32 iSlot = FindOrClaimCharaSlot(pRequest, true);
    if (iSlot < 0) {
        return -1;
    }
    const CharaRequest& r = *pRequest;
    CharaResource& slot = s_aSlots[iSlot];
    slot.iKind = r.iKind;
    slot.uCharaKey = r.uCharaKey;

    // The body model; a character without one (or not one of the twenty)
    // takes its plain model and no costume.
    const LookupKeys& k = Keys();
    const FnameEntry* pModel = nullptr;
    if (IsCharaKey(r.uCharaKey)) {
        pModel = FindFilePathByKey(k.uChara, r.uCharaKey, r.uBodyKey, 0, 0);
        if (pModel == nullptr) {
            pModel = FindFilePathByKey(k.uChara, r.uCharaKey, GetFixedNameKey(FIXED_NAME_H0), 0, 0);
        }
    }
    // Noted before the plain model is tried, since only a body model is followed by a costume
    // archive.
    const bool bBody = pModel != nullptr;
    if (pModel == nullptr) {
        pModel = FindFilePathByKey(k.uChara, r.uCharaKey, k.uModel, 0, 0);
    }
    if (pModel == nullptr) {
        // The slot stays claimed although no model was found, so the caller gets a valid index
        // with nothing newly loaded.
        return iSlot;
    }
    LoadIntoPack(slot, CHARA_PACK_MODEL, pModel);

    const FnameEntry* pMotion = FindFilePathByKey(k.uChara, r.uCharaKey, k.uMotion, k.uCommon, 0);
    // The "act" motions stand in when the character has no "cmn" entry.
    if (pMotion == nullptr) {
        pMotion = FindFilePathByKey(k.uChara, r.uCharaKey, k.uMotion, k.uAction, 0);
    }
    LoadIntoPack(slot, CHARA_PACK_MOTION, pMotion);

    if (bBody) {
        const FnameEntry* pCostume = nullptr;
        if (r.uCostumeKey != 0) {
            pCostume = FindFilePathByKey(k.uCharaCos, r.uCharaKey, r.uCostumeKey, 0, 0);
        }
        // Reached both for a costume key of 0 and for one that has no file.
        if (pCostume == nullptr) {
            pCostume = FindFilePathByKey(k.uCharaCos, r.uCharaKey, GetFixedNameKey(FIXED_NAME_C0), 0, 0);
        }
        LoadIntoPack(slot, CHARA_PACK_COSTUME, pCostume);
    }

    if (r.uWeaponKey != 0) {
        LoadIntoPack(slot, CHARA_PACK_WEAPON,
                     FindFilePathByKey(GetFixedNameKey(FIXED_NAME_WEAPON), r.uCharaKey, r.uWeaponKey, 0, 0));
    }
    return iSlot;
}

// Turns a form's item keys into the keys used for the archive lookup, by way of the costume,
// weapon and body tables. The request's character key and kind are left as they are; with a null
// argument nothing is written.
void FillCharaRequest(const FormRecord* pForm, CharaRequest* pRequest)
{
    if (pForm == nullptr || pRequest == nullptr) {
        return;
    }
    pRequest->uCostumeKey = FindCostumeParam(pForm->uCostumeKey).uPartsKey;
    pRequest->uWeaponKey = FindWeaponParam(pForm->uWeaponKey).uModelKey;
    pRequest->uBodyKey = FindBodyParam(pForm->uBodyKey).uModelKey;
}

// Looks through all slots in use for a match before claiming, so that an equal request does not
// take a second slot. Gives -1 for a null request, a zero character key, or when no slot is free.
s32 FindOrClaimCharaSlot(const CharaRequest* pRequest, bool bClaim)
{
    if (pRequest == nullptr || pRequest->uCharaKey == 0) {
        return -1;
    }
    for (s32 i = 0; i < s_iCount; ++i) {
        if (Matches(s_aSlots[i], *pRequest)) {
            return i;
        }
    }
    if (!bClaim) {
        return -1;
    }
    for (s32 i = 0; i < s_iCount; ++i) {
        CharaResource& slot = s_aSlots[i];
        if (slot.uCharaKey == 0) {
            slot.uCharaKey = pRequest->uCharaKey;
            slot.uCostumeKey = pRequest->uCostumeKey;
            slot.uWeaponKey = pRequest->uWeaponKey;
            slot.iKind = pRequest->iKind;
            return i;
        }
    }
    return -1;
}

CharaResource* FindCharaSlot(const CharaRequest* pRequest)
{
    const s32 iSlot = FindOrClaimCharaSlot(pRequest, false);
    return iSlot >= 0 ? &s_aSlots[iSlot] : nullptr;
}

bool IsCharaResourceReady(const CharaRequest* pRequest)
{
    CharaResource* pSlot = FindCharaSlot(pRequest);
    return pSlot != nullptr && pSlot->Asset.AnyLoaded();
}

CharaResource* FindCharaResource(u32 uCharaKey)
{
    for (s32 i = 0; uCharaKey != 0 && i < s_iCount; ++i) {
        // Only kind 0 is answered here, whereas UnloadCharaResource empties the character's slots
        // of every kind.
        if (s_aSlots[i].uCharaKey == uCharaKey && s_aSlots[i].iKind == 0) {
            return &s_aSlots[i];
        }
    }
    return nullptr;
}

void UnloadCharaResource(u32 uCharaKey)
{
    for (s32 i = 0; uCharaKey != 0 && i < s_iCount; ++i) {
        if (s_aSlots[i].uCharaKey == uCharaKey) {
            UnloadSlot(s_aSlots[i]);
        }
    }
}

void ClearCharaResources()
{
    // Empties the slots but keeps the pool, the pack records and the slot count, so new requests
    // can follow without another InitCharaResources.
    for (s32 i = 0; i < s_iCount; ++i) {
        UnloadSlot(s_aSlots[i]);
    }
}

void CreateCharaResourceObjects()
{
    for (s32 i = 0; i < s_iCount; ++i) {
        s_aSlots[i].Asset.CreateAllObjects();
    }
}

s32 GetCharaResourceCount()
{
    return s_iCount;
}

CharaResource* GetCharaResource(s32 iSlot)
{
    return iSlot >= 0 && iSlot < s_iCount ? &s_aSlots[iSlot] : nullptr;
}

CharaResourceMgr* GetCharaResourceMgr()
{
    return &s_Mgr;
}

void RequestCharaPack(u32 uFormKey, const FormRecord& form, s32 iKind)
{
    // The zeros are filled in by FillCharaRequest, which sets the costume, weapon and body keys
    // from the form.
    CharaRequest request{uFormKey, 0, 0, 0, iKind};
    FillCharaRequest(&form, &request);
    GetCharaResourceMgr()->Request(&request);
}
