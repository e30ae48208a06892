/*
 * Keeps a set of pack records, each holding one archive as section blocks, per-file tables and
 * arrays of built objects. SetCatHeadData checks the head, carves the tables and constructs empty
 * objects; CatSetSection then points the table entries into each section block as it arrives, and
 * CatCreateObjects fills the objects from those entries. Files of sections 0 to 9 share one
 * running number, so a lookup adds a section's first number to an index inside it. Several records
 * may share one archive through the resident registry, and CatReleasePack takes it apart only when
 * the last reference goes.
 */
#include "system/ccatasset.h"

#include <cstring>

#include "system/cat_resident.h"
#include "system/cgamemem.h"
#include "system/cmemory.h"
#include "system/name_hash.h"

namespace {

constexpr const char* kLabelTables = "CCatAsset::SetCatHeadData pAssetInfo->ppFilePtr pAssetInfo->piFileSize";
constexpr const char* kLabelNames = "CCatAsset::SetCatHeadData pAssetInfo->ppFileName";
// Indexed by object kind, so the order must follow the kind numbers (model, texture, motion,
// camera) and not kObjectOrder below.
constexpr const char* kLabelObjects[CAT_OBJECT_KINDS] = {
    "CCatAsset::SetCatHeadData pAssetInfo->pKmdArray",
    "CCatAsset::SetCatHeadData pAssetInfo->pTextureArray",
    "CCatAsset::SetCatHeadData pAssetInfo->pKmoArray",
    "CCatAsset::SetCatHeadData pAssetInfo->pKcmArray",
};
// Objects are made and given back models first, then motions, textures and
// camera motions.
constexpr CatObjectKind kObjectOrder[CAT_OBJECT_KINDS] = {CAT_OBJECT_MODEL, CAT_OBJECT_MOTION, CAT_OBJECT_TEXTURE,
                                                           CAT_OBJECT_CAMERA};

// This is 2147483632, the largest multiple of 16 an s32 can hold. A size within it can be rounded
// up to 16 and still be cast to s32.
constexpr size_t kMaxCarve = size_t(INT32_MAX) - 15;

// Rounds up to the next multiple of 16: 1 gives 16, 16 stays 16, 17 gives 32.
size_t Round16(size_t u) { return (u + 15) & ~size_t(15); }

bool IsFileSection(s32 iSection) { return iSection >= 0 && iSection < CAT_FILE_SECTIONS; }

// The kind chosen here is used both to size the pool's areas and to free the section block, so the
// two must go on agreeing. The name table falls under the data kind.
s32 PoolKindOfSection(s32 iId)
{
    return iId == CAT_SECTION_MODEL ? MEM_KIND_MODEL : iId == CAT_SECTION_TEXTURE ? MEM_KIND_TEXTURE : MEM_KIND_DATA;
}

// Tables and objects come from the set's allocator, or from the system heap
// for a record made elsewhere.
void* Carve(CatAssetInfo* pPack, size_t uSize, const char* pszLabel)
{
    // A size of 0 yields null, which callers treat as a failure, so they skip empty tables and
    // arrays before coming here.
    if (uSize == 0 || uSize > kMaxCarve) {
        return nullptr;
    }
    void* p = pPack->pAllocator ? pPack->pAllocator->Alloc(s32(uSize), pszLabel) : AlignedAlloc(s32(uSize), 16, pszLabel);
    if (p) {
        // The zero fill is relied on: a table entry that no section has written yet reads as a
        // null pointer, size 0 or key 0.
        std::memset(p, 0, uSize);
    }
    return p;
}

// Must take the same branch as Carve did for the block, which is why ClearTables leaves pAllocator
// in the record.
void GiveBack(CatAssetInfo* pPack, void* p)
{
    if (p == nullptr) {
        return;
    }
    if (pPack->pAllocator) {
        pPack->pAllocator->Free(p);
    } else {
        AlignedFree(p);
    }
}

void* GetArray(const CatAssetInfo* pPack, s32 eKind)
{
    switch (eKind) {
    case CAT_OBJECT_MODEL: return pPack->pKmdArray;
    case CAT_OBJECT_TEXTURE: return pPack->pTextureArray;
    case CAT_OBJECT_MOTION: return pPack->pKmoArray;
    case CAT_OBJECT_CAMERA: return pPack->pKcmArray;
    default: return nullptr;
    }
}

void SetArray(CatAssetInfo* pPack, s32 eKind, void* pArray)
{
    switch (eKind) {
    case CAT_OBJECT_MODEL: pPack->pKmdArray = static_cast<CCatModel*>(pArray); break;
    case CAT_OBJECT_TEXTURE: pPack->pTextureArray = static_cast<CCatTexture*>(pArray); break;
    case CAT_OBJECT_MOTION: pPack->pKmoArray = static_cast<CCatMotion*>(pArray); break;
    case CAT_OBJECT_CAMERA: pPack->pKcmArray = static_cast<CCatCameraMotion*>(pArray); break;
    default: break;
    }
}

// Object kinds share the numbers of their sections (0..3).
void* ObjectAt(const CatAssetInfo* pPack, s32 eKind, s32 i)
{
    // Null needs no separate handling by callers: a null pack, a bad kind, an index outside the
    // count or a kind without objects all end in null. The builder's object size is the array's
    // stride, so the array and its builder must be set together.
    if (pPack == nullptr || eKind < 0 || eKind >= CAT_OBJECT_KINDS) {
        return nullptr;
    }
    u8* pArray = static_cast<u8*>(GetArray(pPack, eKind));
    const CCatObjectBuilder* pBuilder = pPack->apBuilder[eKind];
    if (pArray == nullptr || pBuilder == nullptr || i < 0 || i >= pPack->aiFileCount[eKind]) {
        return nullptr;
    }
    return pArray + size_t(i) * pBuilder->GetObjectSize();
}

// Everything but the claim, the recovery byte and the allocator.
void ClearTables(CatAssetInfo* pPack)
{
    // These three outlive the archive: the claim keeps the record under its pack name, and the
    // allocator is needed to carve for the next load.
    const u32 uPackKey = pPack->uPackKey;
    const u8 bRecover = pPack->bRecover;
    BlockAllocatorBase* pAllocator = pPack->pAllocator;
    *pPack = CatAssetInfo{};
    pPack->uPackKey = uPackKey;
    pPack->bRecover = bRecover;
    pPack->pAllocator = pAllocator;
    // A first number of 0 is valid, so -1 marks a section that has no files in the running
    // numbering.
    for (s32& iFirst : pPack->aiFirstFile) {
        iFirst = -1;
    }
}

// Handles a pack whose objects were only partly made, because a kind without an array or builder
// is skipped. It reads aiFileCount, so it has to run before ClearTables.
void DestroyObjects(CatAssetInfo* pPack)
{
    for (CatObjectKind eKind : kObjectOrder) {
        const size_t uKind = static_cast<size_t>(eKind);
        if (uKind >= CAT_OBJECT_KINDS) {
            continue;
        }
        void* pArray = GetArray(pPack, eKind);
        CCatObjectBuilder* pBuilder = pPack->apBuilder[uKind];
        if (pArray == nullptr || pBuilder == nullptr) {
            continue;
        }
        for (s32 i = 0; i < pPack->aiFileCount[eKind]; ++i) {
            void* pObject = ObjectAt(pPack, eKind, i);
            // Each object is unloaded before it is destroyed, and the array goes back only after
            // its last object.
            pBuilder->Unload(pObject, pPack->bRecover != 0);
            pBuilder->Destroy(pObject);
        }
        GiveBack(pPack, pArray);
        SetArray(pPack, eKind, nullptr);
        // Cleared last, since ObjectAt needs the builder for the stride while the loop above runs.
        pPack->apBuilder[uKind] = nullptr;
    }
}

void FreeTables(CatAssetInfo* pPack)
{
    // Only the two carved pointers are reset here. The other table pointers lead into the same
    // block and stay stale until ClearTables, so callers must follow with that or drop the pack.
    GiveBack(pPack, pPack->ppFilePtr);  // one carving holds all six arrays
    GiveBack(pPack, pPack->ppFileName);
    pPack->ppFilePtr = nullptr;
    pPack->ppFileName = nullptr;
}

// Lays out the file tables in one block, pointer arrays first so that they stay aligned, then the
// 4-byte arrays. With 8-byte pointers, a name table and 10 files, the block is 360 bytes: pointer
// arrays at 0, 80 and 160, then sizes at 240, keys at 280 and occurrences at 320.
bool CarveTables(CatAssetInfo* pPack, s32 iFiles, bool bNameTable)
{
    const size_t n = size_t(iFiles);
    const size_t uArrays = bNameTable ? 3 : 1;
    // Dividing the limit keeps the product below from overflowing.
    if (n > kMaxCarve / (uArrays * (sizeof(void*) + 4))) {
        return false;
    }
    u8* pBlock = static_cast<u8*>(Carve(pPack, n * uArrays * (sizeof(void*) + 4), kLabelTables));
    if (pBlock == nullptr) {
        return false;
    }
    pPack->ppFilePtr = reinterpret_cast<u8**>(pBlock);
    u8* pInts = pBlock + n * uArrays * sizeof(void*);
    pPack->piFileSize = reinterpret_cast<s32*>(pInts);
    if (bNameTable) {
        pPack->ppTableName = reinterpret_cast<const char**>(pBlock + n * sizeof(void*));
        pPack->ppFileExtra = reinterpret_cast<u8**>(pBlock + 2 * n * sizeof(void*));
        pPack->puFileKey = reinterpret_cast<u32*>(pInts + 4 * n);
        pPack->piFileOccur = reinterpret_cast<s32*>(pInts + 8 * n);
    }
    // These are the names carried by the sections themselves. Names from the name table go to
    // ppTableName, and the two are read by different lookups.
    pPack->ppFileName = static_cast<const char**>(Carve(pPack, n * sizeof(void*), kLabelNames));
    if (pPack->ppFileName == nullptr) {
        FreeTables(pPack);
        return false;
    }
    // Set only once both carvings succeeded, because a count above 0 is what marks the pack as
    // loaded and its tables as present.
    pPack->iTotalFiles = iFiles;
    return true;
}

// Constructs one empty object per file in the kinds that have a builder. On false the kinds
// already made stay in the pack, and the caller clears them with DestroyObjects.
bool MakeObjects(CatAssetInfo* pPack)
{
    for (CatObjectKind eKind : kObjectOrder) {
        CCatObjectBuilder* pBuilder = GetCatObjectBuilder(eKind);
        const s32 iCount = pPack->aiFileCount[eKind];
        const size_t uSize = pBuilder ? pBuilder->GetObjectSize() : 0;
        if (iCount <= 0 || uSize == 0) {
            continue;
        }
        if (size_t(iCount) > kMaxCarve / uSize) {
            return false;
        }
        void* pArray = Carve(pPack, size_t(iCount) * uSize, kLabelObjects[eKind]);
        if (pArray == nullptr) {
            return false;
        }
        // The array and builder are stored before the first Construct because ObjectAt finds the
        // object through them.
        SetArray(pPack, eKind, pArray);
        pPack->apBuilder[eKind] = pBuilder;
        for (s32 i = 0; i < iCount; ++i) {
            pBuilder->Construct(ObjectAt(pPack, eKind, i), pPack->bRecover != 0);
        }
    }
    return true;
}

// What the head says, checked before any of it reaches the pack.
struct HeadTables {
    // Number of the section's first file in the running numbering, -1 when the section is absent
    // or is not one of 0 to 9.
    s32 aiFirstFile[CAT_SECTION_COUNT];
    s32 aiFileCount[CAT_SECTION_COUNT];
    u32 auOffset[CAT_SECTION_COUNT];
    u32 auSize[CAT_SECTION_COUNT];
    // Files of sections 0 to 9 together; the name table's own file is not counted.
    s32 iTotal;
    size_t auAreaSum[3];  // kinds 2, 1, 5: section sizes rounded to the 16 bytes the pool carves
};

// The order must match the slots AreaSlot returns, as auAreaSum is indexed by both.
constexpr s32 kAreaKinds[3] = {MEM_KIND_MODEL, MEM_KIND_DATA, MEM_KIND_TEXTURE};

size_t AreaSlot(s32 iId)
{
    const s32 iKind = PoolKindOfSection(iId);
    return iKind == MEM_KIND_MODEL ? 0 : iKind == MEM_KIND_DATA ? 1 : 2;
}

// Fills a separate structure, so a refused head leaves the pack's own fields unwritten. The view
// needs to hold only the head; sections are judged against uArchiveSize.
bool ReadHead(ByteView head, size_t uArchiveSize, HeadTables* pOut)
{
    *pOut = HeadTables{};
    for (s32& iFirst : pOut->aiFirstFile) {
        iFirst = -1;
    }
    u32 uCount = 0;
    if (!CatReadHeadCount(head, &uCount)) {
        return false;
    }
    bool abSeen[CAT_SECTION_COUNT] = {};
    size_t uRunning = 0;
    for (u32 k = 0; k < uCount; ++k) {
        CatHeadEntry e;
        if (!CatReadHeadEntry(head, k, &e)) {
            return false;
        }
        if (e.uId >= u32(CAT_SECTION_COUNT)) {
            continue;  // not a section of ours
        }
        const s32 iId = s32(e.uId);
        if (iId == CAT_SECTION_UNUSED) {
            // Only the count is kept, capped to fit s32. With no size recorded, CatSetSection will
            // turn this section away.
            pOut->aiFileCount[iId] = e.uFiles > u32(INT32_MAX) ? INT32_MAX : s32(e.uFiles);
            continue;
        }
        // A second entry for an id would number its files twice.
        if (abSeen[iId]) {
            return false;
        }
        abSeen[iId] = true;
        // Testing the size first keeps the subtraction from wrapping, and comparing the offset
        // with what is left avoids an overflowing sum.
        if (e.uSize > uArchiveSize || e.uOffset > uArchiveSize - e.uSize) {
            return false;
        }
        // The section must have room for the offset and size of every file.
        if (e.uFiles > 0 && (e.uSize < sizeof(CatSectionHead) || e.uFiles > (e.uSize - sizeof(CatSectionHead)) / 8)) {
            return false;
        }
        pOut->aiFileCount[iId] = s32(e.uFiles);
        pOut->auOffset[iId] = e.uOffset;
        pOut->auSize[iId] = e.uSize;
        size_t& uSum = pOut->auAreaSum[AreaSlot(iId)];
        // Sections of one pool kind add up in one area, each rounded as it will be carved. The
        // limit below lets SetCatHeadData cast the sum to s32.
        uSum += Round16(e.uSize);
        if (uSum > kMaxCarve) {
            return false;
        }
        if (iId < CAT_FILE_SECTIONS) {
            // Numbers follow the order of the head's entries, not the ids. If section 1 with 3
            // files is listed before section 0 with 2, section 1 starts at 0 and section 0 at 3.
            pOut->aiFirstFile[iId] = s32(uRunning);
            uRunning += e.uFiles;
            if (uRunning > size_t(INT32_MAX)) {
                return false;
            }
        }
    }
    pOut->iTotal = s32(uRunning);
    return true;
}

// The name table (file 0 of section 11): names, keys and extras of the
// first N numbered files, then the occurrences of every file.
bool SetNameTable(CatAssetInfo* pPack, ByteView section)
{
    ByteView table;
    CatNameTableHead head;
    if (!CatReadSectionItem(section, 0, &table) || !table.Read(0, &head)) {
        return false;
    }
    // The table may name fewer files than the pack has but never more, since its entries are
    // written straight into arrays of iTotalFiles. Files past its end keep a null name and key 0.
    if (head.uCount > u32(pPack->iTotalFiles) || (head.uCount > 0 && head.uNameStride == 0)) {
        return false;
    }
    if (!table.HasArray(sizeof(head), head.uCount, head.uNameStride)) {
        return false;
    }
    // Extras start right after the last name slot. With 2 names, a name stride of 32 and an extra
    // stride of 8, names lie at 16 and 48 and extras at 80 and 88.
    const size_t uExtraAt = sizeof(head) + size_t(head.uCount) * head.uNameStride;
    if (head.uExtraStride > 0 && !table.HasArray(uExtraAt, head.uCount, head.uExtraStride)) {
        return false;
    }
    // All names are checked in a pass of their own, so nothing is written from a table that is
    // refused.
    for (u32 i = 0; i < head.uCount; ++i) {
        if (table.Sub(sizeof(head) + size_t(i) * head.uNameStride, head.uNameStride).CString(0) == nullptr) {
            return false;  // the name must end inside its slot
        }
    }
    if (head.uCount > 0 && pPack->ppTableName == nullptr) {
        return false;
    }
    // The bytes belong to the section block, which CatSetSection receives as writable memory.
    // Names and extras are not copied, so they are valid only as long as the pack holds that
    // block.
    u8* pTable = const_cast<u8*>(table.Data());
    for (u32 i = 0; i < head.uCount; ++i) {
        const char* pszName = reinterpret_cast<const char*>(pTable + sizeof(head) + size_t(i) * head.uNameStride);
        pPack->ppTableName[i] = pszName;
        pPack->puFileKey[i] = CalcNameHash(pszName);
        if (head.uExtraStride > 0) {
            pPack->ppFileExtra[i] = pTable + uExtraAt + size_t(i) * head.uExtraStride;
        }
    }
    // Without numbered files there are no key arrays, and an empty name table is still accepted.
    if (pPack->puFileKey == nullptr) {
        return true;
    }
    for (s32 iSection = 0; iSection < CAT_FILE_SECTIONS; ++iSection) {
        const s32 iFirst = pPack->aiFirstFile[iSection];
        for (s32 j = 0; iFirst >= 0 && j < pPack->aiFileCount[iSection]; ++j) {
            // Counts the earlier files of the same section with the same key: keys A, B, A give 0,
            // 0, 1. It uses only the head's counts and the keys, so the name section may arrive
            // before the sections it names.
            s32 iOccur = 0;
            for (s32 k = 0; k < j; ++k) {
                iOccur += pPack->puFileKey[iFirst + k] == pPack->puFileKey[iFirst + j];
            }
            pPack->piFileOccur[iFirst + j] = iOccur;
        }
    }
    return true;
}

// Writes only the section's own range of the tables, so sections can arrive in any order.
void SetFiles(CatAssetInfo* pPack, s32 iId, ByteView section, u8* pSection)
{
    const s32 iFirst = pPack->aiFirstFile[iId];
    for (s32 j = 0; j < pPack->aiFileCount[iId]; ++j) {
        ByteView item;
        const char* pszName = nullptr;
        CatReadSectionItem(section, u32(j), &item);  // checked with the whole section
        CatReadSectionItemName(section, u32(j), &pszName);
        // The view is read-only, so the file's distance from the section start is applied to the
        // writable pointer. A file with offset 0 becomes null with size 0.
        pPack->ppFilePtr[iFirst + j] = item.Data() ? pSection + (item.Data() - section.Data()) : nullptr;
        pPack->piFileSize[iFirst + j] = item.Data() ? s32(item.Size()) : 0;
        pPack->ppFileName[iFirst + j] = pszName;
    }
}

// A damaged section: the whole pack goes, this section with it.
bool RefuseSection(CatAssetInfo* pPack, s32 iId, u8* pSection)
{
    // Recorded first so that the release finds this block in apSection along with the sections
    // that arrived earlier.
    pPack->apSection[iId] = pSection;
    CatReleasePack(pPack, 0);
    return false;
}

}  // namespace

// ---- Set ----

CCatAsset::CCatAsset() = default;

CCatAsset::~CCatAsset() = default;

bool CCatAsset::Init()
{
    // MakeBuff copies this setting into each record it makes, so Init has to come first and a
    // later change does not reach existing records.
    m_uRecover = 1;
    return true;
}

bool CCatAsset::Release()
{
    // The packs go first, because their tables and objects, and the list nodes holding the
    // records, live in the buffer freed below. A null m_pBuffer then lets MakeBuff run again.
    ReleaseAll();
    m_Packs.Init();
    AlignedFree(m_pBuffer);
    m_pBuffer = nullptr;
    m_Allocator.Clear();
    return true;
}

// Frees nothing; it only resets the members. A set that already owns a buffer must go through
// Release instead.
void CCatAsset::ZeroInit()
{
    m_Packs.Init();
    m_Allocator.Clear();
    m_pBuffer = nullptr;
}

// Allocates one buffer for the list nodes and, with OBJECT_REGION bytes added, for the packs'
// tables and objects. A second call without a Release in between fails.
bool CCatAsset::MakeBuff(s32 iPacks)
{
    if (iPacks < 0 || m_pBuffer != nullptr) {
        return false;
    }
    const size_t uNodes = Round16(size_t(iPacks) * size_t(PackList::NODE_SIZE));
    if (uNodes > kMaxCarve - OBJECT_REGION) {
        return false;
    }
    const s32 iSize = s32(uNodes) + OBJECT_REGION;
    m_pBuffer = AlignedAlloc(iSize, 16);
    if (m_pBuffer == nullptr) {
        return false;
    }
    m_Allocator.Clear();
    m_Allocator.Init(m_pBuffer, iSize, 1);
    m_Packs.Init();
    if (uNodes > 0) {
        m_Packs.SetNodePool(m_Allocator.Alloc(s32(uNodes)), s32(uNodes));
    }
    for (s32 i = 0; i < iPacks; ++i) {
        CatAssetInfo record{};
        record.pAllocator = &m_Allocator;
        record.bRecover = m_uRecover != 0;
        m_Packs.Append(record);
    }
    for (CatAssetInfo& record : m_Packs) {
        // Keeping mode frees nothing here; the call puts the new records into the cleared state,
        // with every first file number at -1.
        CatReleasePack(&record, 1);
    }
    return true;
}

// Finds the record claimed under the name or claims the first free one for it, so a lookup of an
// unknown name also changes the set. Null means a name key of 0 or no free record. HasPack and
// IsLoaded search without claiming.
CatAssetInfo* CCatAsset::GetAssetInfo(const char* pszName)
{
    const u32 uKey = CalcNameHash(pszName);
    if (uKey == 0) {
        return nullptr;
    }
    CatAssetInfo* pFree = nullptr;
    for (CatAssetInfo& record : m_Packs) {
        if (record.uPackKey == uKey) {
            return &record;
        }
        if (pFree == nullptr && record.uPackKey == 0 && record.iTotalFiles <= 0) {
            pFree = &record;
        }
    }
    if (pFree) {
        pFree->uPackKey = uKey;
    }
    return pFree;
}

bool CCatAsset::HasPack(const char* pszName)
{
    const u32 uKey = CalcNameHash(pszName);
    for (CatAssetInfo& record : m_Packs) {
        if (uKey != 0 && record.uPackKey == uKey) {
            return true;
        }
    }
    return false;
}

// True as soon as the head is accepted with at least one file, even if no section has arrived yet.
bool CCatAsset::IsLoaded(const char* pszName)
{
    const u32 uKey = CalcNameHash(pszName);
    for (CatAssetInfo& record : m_Packs) {
        if (uKey != 0 && record.uPackKey == uKey) {
            return record.iTotalFiles > 0;
        }
    }
    return false;
}

bool CCatAsset::AnyLoaded()
{
    for (CatAssetInfo& record : m_Packs) {
        if (record.iTotalFiles > 0) {
            return true;
        }
    }
    return false;
}

// Matches the key of the archive's path, not the pack name, and claims no record.
CatAssetInfo* CCatAsset::FindPackByArchiveKey(u32 uKey)
{
    for (CatAssetInfo& record : m_Packs) {
        if (uKey != 0 && record.iTotalFiles > 0 && record.uArchiveKey == uKey) {
            return &record;
        }
    }
    return nullptr;
}

bool CCatAsset::CreateObjects(const char* pszName) { return CatCreateObjects(GetAssetInfo(pszName)); }

bool CCatAsset::CreateAllObjects()
{
    bool bAny = false;
    for (CatAssetInfo& record : m_Packs) {
        // The compound assignment makes the call for every pack, even after one has returned true.
        bAny |= CatCreateObjects(&record);
    }
    return bAny;
}

bool CCatAsset::ReleasePack(const char* pszName, s32 iKeep) { return CatReleasePack(GetAssetInfo(pszName), iKeep); }

void CCatAsset::ReleaseAll()
{
    for (CatAssetInfo& record : m_Packs) {
        CatReleasePack(&record, 0);
    }
}

CatAssetInfo* CCatAsset::GetPackAt(s32 iIndex)
{
    return iIndex >= 0 && iIndex < m_Packs.GetCount() ? m_Packs.ListGetAt(iIndex) : nullptr;
}

// Prepares a pack for its sections from the head alone. On false after the release below, the pack
// is empty but keeps its claim.
bool CCatAsset::SetCatHeadData(const char* pszPath, CatAssetInfo* pPack, GameMemPool* pPool, ByteView head,
                               size_t uArchiveSize)
{
    if (pPack == nullptr || head.Empty()) {
        return false;
    }
    // Loading over a pack that still holds an archive gives that one back first.
    CatReleasePack(pPack, 0);
    HeadTables t;
    if (!ReadHead(head, uArchiveSize, &t)) {
        return false;
    }
    // The counts must be in the pack before MakeObjects, which sizes the object arrays by them.
    std::memcpy(pPack->aiFirstFile, t.aiFirstFile, sizeof(t.aiFirstFile));
    std::memcpy(pPack->aiFileCount, t.aiFileCount, sizeof(t.aiFileCount));
    std::memcpy(pPack->auSectionOffset, t.auOffset, sizeof(t.auOffset));
    std::memcpy(pPack->auSectionSize, t.auSize, sizeof(t.auSize));

    const bool bNameTable = t.auSize[CAT_SECTION_NAMES] > 0;
    if ((t.iTotal > 0 && !CarveTables(pPack, t.iTotal, bNameTable)) || !MakeObjects(pPack)) {
        // Either step may have stopped halfway. DestroyObjects needs the counts, so ClearTables
        // comes last.
        FreeTables(pPack);
        DestroyObjects(pPack);
        ClearTables(pPack);
        return false;
    }
    pPack->pPool = pPool;
    if (pPool) {
        for (s32 a = 0; a < 3; ++a) {
            // An area is set only when the pool reports nothing remaining for that kind, and it is
            // sized for all sections of the kind together.
            if (t.auAreaSum[a] > 0 && GameMemGetRemaining(pPool, kAreaKinds[a]) < 1) {
                GameMemSetArea(pPool, kAreaKinds[a], s32(t.auAreaSum[a]), 16);
            }
        }
    }
    // Set last, so a load that failed leaves key 0, which the resident registry ignores.
    pPack->uArchiveKey = CalcNameHash(pszPath);
    return true;
}

CCatTexture* CCatAsset::FindTexture(const char* pszPack, const char* pszName, s32 n)
{
    return CatFindTextureHandle(GetAssetInfo(pszPack), pszName, n);
}

void* CCatAsset::FindData(const char* pszPack, const char* pszName, s32 n, s32* piSize)
{
    return CatFindData(GetAssetInfo(pszPack), pszName, n, piSize);
}

void* CCatAsset::GetData(const char* pszPack, s32 i, s32* piSize) { return CatGetData(GetAssetInfo(pszPack), i, piSize); }

s32 CCatAsset::GetFileCount(const char* pszPack, s32 iSection, const char* pszName)
{
    return CatGetFileCount(GetAssetInfo(pszPack), iSection, pszName);
}

// Counts in the model section only, although the name sounds general.
s32 CCatAsset::CountFilesNamed(const char* pszPack, const char* pszName)
{
    return CatGetFileCount(GetAssetInfo(pszPack), CAT_SECTION_MODEL, pszName);
}

s32 CCatAsset::CountNamedData(const char* pszPack, const char* pszName)
{
    return CatCountData(GetAssetInfo(pszPack), pszName);
}

// Returns the file's name from the name table, not a pointer to its data.
const char* CCatAsset::GetFilePtr2(const char* pszPack, s32 iSection, s32 i)
{
    return CatGetFileName(GetAssetInfo(pszPack), iSection, i);
}

// Returns the file's extra record from the name table; GetFilePtr3Size gives that record's size.
u8* CCatAsset::GetFilePtr3(const char* pszPack, s32 iSection, s32 i)
{
    return CatGetFileExtra(GetAssetInfo(pszPack), iSection, i);
}

u32 CCatAsset::GetFilePtr3Size(const char* pszPack, s32 iSection, s32 i)
{
    return CatGetFileExtraSize(GetAssetInfo(pszPack), iSection, i);
}

// ---- Pack ----

bool CatSetSection(CatAssetInfo* pPack, s32 iId, void* pSection, u32 uSize)
{
    // False has several outcomes. A section the pack does not expect is turned away and its block
    // is not kept, an empty one is kept although the result is false, and a damaged one releases
    // the whole pack.
    if (pPack == nullptr || pSection == nullptr || iId < 0 || iId >= CAT_SECTION_COUNT || iId == CAT_SECTION_UNUSED) {
        return false;
    }
    // The head must have announced exactly this size, and each section is accepted once, so a
    // block already held is never overwritten.
    if (pPack->apSection[iId] != nullptr || pPack->auSectionSize[iId] == 0 || uSize != pPack->auSectionSize[iId]) {
        return false;
    }
    u8* pBytes = static_cast<u8*>(pSection);
    const ByteView section(pBytes, uSize);
    u32 uCount = 0;
    if (!CatReadSectionCount(section, &uCount)) {
        return RefuseSection(pPack, iId, pBytes);
    }
    if (uCount == 0 && pPack->aiFileCount[iId] == 0) {
        // Nothing to point at; the block is still kept so that the release
        // gives it back to the pool.
        pPack->apSection[iId] = pBytes;
        return false;
    }
    // The count must equal the head's, because the tables were carved from the head. The full
    // check is what lets SetFiles ignore the results of its reads.
    if (uCount != u32(pPack->aiFileCount[iId]) || !CatCheckSection(section)) {
        return RefuseSection(pPack, iId, pBytes);
    }
    if (iId == CAT_SECTION_NAMES) {
        if (!SetNameTable(pPack, section)) {
            return RefuseSection(pPack, iId, pBytes);
        }
    } else {
        SetFiles(pPack, iId, section, pBytes);
    }
    pPack->apSection[iId] = pBytes;
    return true;
}

namespace {

// Files of record sections that their format's check refuses leave the pack.
void DropRefusedItems(CatAssetInfo* pPack)
{
    for (s32 iSection = 0; iSection < CAT_FILE_SECTIONS; ++iSection) {
        const CatItemCheck pfnCheck = GetCatItemCheck(iSection);
        const s32 iFirst = pPack->aiFirstFile[iSection];
        for (s32 i = 0; pfnCheck != nullptr && iFirst >= 0 && i < pPack->aiFileCount[iSection]; ++i) {
            const s32 iFile = iFirst + i;
            if (iFile >= pPack->iTotalFiles || pPack->ppFilePtr[iFile] == nullptr) {
                continue;
            }
            const s32 iSize = pPack->piFileSize[iFile];
            // A refused file looks like a missing one from here on. Counts and numbers stay as
            // they were, so the files after it keep their indices.
            if (iSize < 0 || !pfnCheck(pPack->ppFilePtr[iFile], size_t(iSize))) {
                pPack->ppFilePtr[iFile] = nullptr;
                pPack->piFileSize[iFile] = 0;
            }
        }
    }
}

}  // namespace

// Fills the constructed objects from the section data, once per loaded archive. It should run
// after the sections are set, since a file not there yet leaves its object empty and a second call
// on a built pack returns false.
bool CatCreateObjects(CatAssetInfo* pPack)
{
    if (pPack == nullptr || pPack->bBuilt || pPack->iTotalFiles < 1) {
        return false;
    }
    // Comes first so that no builder is handed a refused file.
    DropRefusedItems(pPack);
    if (ResidentIsBuilt(pPack)) {
        return true;  // a shared copy made them
    }
    pPack->bBuilt = 1;
    for (CatObjectKind eKind : kObjectOrder) {
        CCatObjectBuilder* pBuilder = pPack->apBuilder[eKind];
        const s32 iFirst = pPack->aiFirstFile[eKind];
        for (s32 i = 0; pBuilder != nullptr && iFirst >= 0 && i < pPack->aiFileCount[eKind]; ++i) {
            // A file that is missing (or whose section never arrived) leaves its object empty.
            if (u8* pData = pPack->ppFilePtr[iFirst + i]) {
                pBuilder->Make(ObjectAt(pPack, eKind, i), pData, pPack->piFileSize[iFirst + i]);
            }
        }
    }
    // Tells the other records that share the archive not to build the same objects again; it has
    // no effect when the archive is not registered.
    ResidentMarkBuilt(pPack);
    return true;
}

// Empties the record. With iKeep 0 it also gives up one reference and frees the archive if that
// was the last; any other iKeep leaves both the registry and the memory alone. The pack name's
// claim survives either way.
bool CatReleasePack(CatAssetInfo* pPack, s32 iKeep)
{
    if (pPack == nullptr) {
        return false;
    }
    // Needs the archive key, so it runs before ClearTables. With two records sharing, the first
    // release only clears its own copy of the pointers and the second frees the memory.
    if (iKeep == 0 && !ResidentRelease(pPack)) {
        iKeep = 1;  // another record still shares the archive
    }
    if (iKeep == 0) {
        FreeTables(pPack);
        // Objects go before the section blocks, which hold the data they were made from.
        DestroyObjects(pPack);
        for (s32 iId = 0; iId < CAT_SECTION_COUNT; ++iId) {
            if (pPack->apSection[iId] != nullptr) {
                GameMemFree(pPack->pPool, pPack->apSection[iId], PoolKindOfSection(iId));
            }
        }
    }
    ClearTables(pPack);
    return true;
}

bool CatIsLoaded(const CatAssetInfo* pPack) { return pPack != nullptr && pPack->iTotalFiles > 0; }

bool CatIsArchive(const CatAssetInfo* pPack, const char* pszPath)
{
    return CatIsLoaded(pPack) && pPack->uArchiveKey == CalcNameHash(pszPath);
}

// Without a name this is the head's count for any section. With a name it counts equal keys, which
// needs a name table and a section from 0 to 9; otherwise the result is 0.
s32 CatGetFileCount(const CatAssetInfo* pPack, s32 iSection, const char* pszName)
{
    if (pPack == nullptr || iSection < 0 || iSection >= CAT_SECTION_COUNT) {
        return 0;
    }
    if (pszName == nullptr) {
        return pPack->aiFileCount[iSection];
    }
    const s32 iFirst = IsFileSection(iSection) ? pPack->aiFirstFile[iSection] : -1;
    if (iFirst < 0 || pPack->puFileKey == nullptr) {
        return 0;
    }
    const u32 uKey = CalcNameHash(pszName);
    s32 iCount = 0;
    for (s32 j = 0; j < pPack->aiFileCount[iSection]; ++j) {
        iCount += pPack->puFileKey[iFirst + j] == uKey;
    }
    return iCount;
}

// The outputs are reset before any check, so a failed lookup leaves size 0 and a null name. The
// name is the one stored in the file's own section, while CatGetFileName reads the name table.
void* CatGetFile(const CatAssetInfo* pPack, s32 i, s32 iSection, s32* piSize, const char** ppszName)
{
    if (piSize) {
        *piSize = 0;
    }
    if (ppszName) {
        *ppszName = nullptr;
    }
    if (pPack == nullptr || !IsFileSection(iSection) || pPack->ppFilePtr == nullptr) {
        return nullptr;
    }
    const s32 iFirst = pPack->aiFirstFile[iSection];
    if (iFirst < 0 || i < 0 || i >= pPack->aiFileCount[iSection]) {
        return nullptr;
    }
    if (piSize) {
        *piSize = pPack->piFileSize[iFirst + i];
    }
    if (ppszName) {
        *ppszName = pPack->ppFileName[iFirst + i];
    }
    return pPack->ppFilePtr[iFirst + i];
}

// Turns a key and an occurrence into an index inside the section, or -1. Lookups pass that -1
// straight on, as the getters reject negative indices.
s32 CatFindFileIndex(const CatAssetInfo* pPack, u32 uKey, s32 n, s32 iSection)
{
    if (pPack == nullptr || !IsFileSection(iSection) || pPack->aiFirstFile[iSection] < 0 || n < 0) {
        return -1;
    }
    const s32 iCount = pPack->aiFileCount[iSection];
    // Key 0 means no name was asked for, so n itself is the index and no name table is needed.
    if (uKey == 0) {
        return n < iCount ? n : -1;
    }
    if (pPack->puFileKey == nullptr) {
        return -1;
    }
    const s32 iFirst = pPack->aiFirstFile[iSection];
    for (s32 j = 0; j < iCount; ++j) {
        // n goes down only on a match. For keys A, B, A and n = 1, the first A lowers n to 0, B is
        // passed over, and the last A returns index 2.
        if (pPack->puFileKey[iFirst + j] == uKey && n-- == 0) {
            return j;
        }
    }
    return -1;
}

void* CatFindFile(const CatAssetInfo* pPack, const char* pszName, s32 n, s32 iSection, s32* piSize,
                  const char** ppszName)
{
    return CatGetFile(pPack, CatFindFileIndex(pPack, CalcNameHash(pszName), n, iSection), iSection, piSize,
                      ppszName);
}

s32 CatGetModelCount(const CatAssetInfo* pPack, const char* pszName)
{
    return CatGetFileCount(pPack, CAT_SECTION_MODEL, pszName);
}
s32 CatGetTextureCount(const CatAssetInfo* pPack, const char* pszName)
{
    return CatGetFileCount(pPack, CAT_SECTION_TEXTURE, pszName);
}
s32 CatGetMotionCount(const CatAssetInfo* pPack, const char* pszName)
{
    return CatGetFileCount(pPack, CAT_SECTION_MOTION, pszName);
}
s32 CatGetCameraMotionCount(const CatAssetInfo* pPack, const char* pszName)
{
    return CatGetFileCount(pPack, CAT_SECTION_CAMERA, pszName);
}
s32 CatCountData(const CatAssetInfo* pPack, const char* pszName)
{
    return CatGetFileCount(pPack, CAT_SECTION_DATA, pszName);
}

CCatModel* CatGetModelHandle(const CatAssetInfo* pPack, s32 i)
{
    return static_cast<CCatModel*>(ObjectAt(pPack, CAT_OBJECT_MODEL, i));
}
CCatTexture* CatGetTextureHandle(const CatAssetInfo* pPack, s32 i)
{
    return static_cast<CCatTexture*>(ObjectAt(pPack, CAT_OBJECT_TEXTURE, i));
}
CCatMotion* CatGetMotionHandle(const CatAssetInfo* pPack, s32 i)
{
    return static_cast<CCatMotion*>(ObjectAt(pPack, CAT_OBJECT_MOTION, i));
}
CCatCameraMotion* CatGetCameraMotionHandle(const CatAssetInfo* pPack, s32 i)
{
    return static_cast<CCatCameraMotion*>(ObjectAt(pPack, CAT_OBJECT_CAMERA, i));
}

CCatModel* CatFindModelHandle(const CatAssetInfo* pPack, const char* pszName, s32 n)
{
    return CatGetModelHandle(pPack, CatFindFileIndex(pPack, CalcNameHash(pszName), n, CAT_SECTION_MODEL));
}
CCatTexture* CatFindTextureHandle(const CatAssetInfo* pPack, const char* pszName, s32 n)
{
    return CatGetTextureHandle(pPack, CatFindFileIndex(pPack, CalcNameHash(pszName), n, CAT_SECTION_TEXTURE));
}
CCatMotion* CatFindMotionHandle(const CatAssetInfo* pPack, const char* pszName, s32 n)
{
    return CatGetMotionHandle(pPack, CatFindFileIndex(pPack, CalcNameHash(pszName), n, CAT_SECTION_MOTION));
}
// Takes the key itself; key 0 picks the n-th camera motion by position.
CCatCameraMotion* CatFindCameraMotionHandle(const CatAssetInfo* pPack, u32 uKey, s32 n)
{
    return CatGetCameraMotionHandle(pPack, CatFindFileIndex(pPack, uKey, n, CAT_SECTION_CAMERA));
}

void* CatFindMatAnim(const CatAssetInfo* pPack, const char* pszName, s32 n, s32* piSize)
{
    return CatFindFile(pPack, pszName, n, CAT_SECTION_MATANIM, piSize, nullptr);
}
void* CatFindData(const CatAssetInfo* pPack, const char* pszName, s32 n, s32* piSize)
{
    return CatFindFile(pPack, pszName, n, CAT_SECTION_DATA, piSize, nullptr);
}
void* CatGetData(const CatAssetInfo* pPack, s32 i, s32* piSize)
{
    return CatGetFile(pPack, i, CAT_SECTION_DATA, piSize, nullptr);
}

namespace {

// Global number of file i of a section, or -1.
s32 GlobalFile(const CatAssetInfo* pPack, s32 iSection, s32 i)
{
    if (pPack == nullptr || !IsFileSection(iSection) || pPack->aiFirstFile[iSection] < 0 || i < 0 ||
        i >= pPack->aiFileCount[iSection]) {
        return -1;
    }
    // A section whose first file is number 12 has its file 3 at number 15.
    const s32 iFile = pPack->aiFirstFile[iSection] + i;
    return iFile < pPack->iTotalFiles ? iFile : -1;
}

}  // namespace

const char* CatGetFileName(const CatAssetInfo* pPack, s32 iSection, s32 i)
{
    const s32 iFile = GlobalFile(pPack, iSection, i);
    return iFile >= 0 && pPack->ppTableName ? pPack->ppTableName[iFile] : nullptr;
}

// Null when the table has no extra records or the file lies past the names it lists.
u8* CatGetFileExtra(const CatAssetInfo* pPack, s32 iSection, s32 i)
{
    const s32 iFile = GlobalFile(pPack, iSection, i);
    return iFile >= 0 && pPack->ppFileExtra ? pPack->ppFileExtra[iFile] : nullptr;
}

u32 CatGetFileExtraSize(const CatAssetInfo* pPack, s32 iSection, s32 i)
{
    // The extra is looked up first, so a file without one reports 0 and not the stride.
    if (CatGetFileExtra(pPack, iSection, i) == nullptr || pPack->apSection[CAT_SECTION_NAMES] == nullptr) {
        return 0;
    }
    // The stride is not kept with the pack: read it again from the table's
    // head, which the section check accepted when the extras were set.
    const ByteView section(pPack->apSection[CAT_SECTION_NAMES], pPack->auSectionSize[CAT_SECTION_NAMES]);
    ByteView table;
    CatNameTableHead head;
    if (!CatReadSectionItem(section, 0, &table) || !table.Read(0, &head)) {
        return 0;
    }
    return head.uExtraStride;
}

// A name that is not found gives index -1, which CatGetFileExtra turns into null.
u8* CatFindFileExtra(const CatAssetInfo* pPack, const char* pszName, s32 iSection, s32 n)
{
    return CatGetFileExtra(pPack, iSection, CatFindFileIndex(pPack, CalcNameHash(pszName), n, iSection));
}
