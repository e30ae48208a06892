// Packs: `cat` archives loaded into pack records (CatAssetInfo) of a set
// (CCatAsset), with their files found by section, name key and occurrence.
//
// Loading a pack (done by the loader, or by hand from bytes in memory):
//   CatAssetInfo* pPack = set.GetAssetInfo("MAIN");       // claim a record
//   CCatAsset::SetCatHeadData(path, pPack, pPool, head, archiveSize);
//   for each id 0..11 with pPack->auSectionSize[id] > 0:
//       block = GameMemAllocForSection(pPool, id, size); read the section;
//       CatSetSection(pPack, id, block, size);
//   CatCreateObjects(pPack);                               // models, textures, ...
//   ... lookups ...
//   CatReleasePack(pPack, 0);                              // sections back to the pool
//
// Files of sections 0..9 are numbered across the pack in the order of the
// head's entries, and within a section in file order. Section 10 is never
// loaded; section 11 is the name table, which gives every numbered file a
// name key, an occurrence (how many earlier files of its section share the
// key) and optionally an extra record.
//
// Bad archives: SetCatHeadData and CatSetSection check every count, offset
// and size against the bytes they are given and against the pack's tables.
// A damaged head is refused (false) with the pack left empty; a damaged
// section is refused (false) and the whole pack is released, its loaded
// sections going back to the pool. Lookups never read outside a table:
// a missing pack, section, name or index yields null, 0 or -1.
//
// No lock: sets and packs are used from task callbacks and the loader's
// steps, one at a time.
#pragma once

#include "system/block_allocator.h"
#include "base/byte_view.h"
#include "system/cat_format.h"
#include "system/cat_handles.h"
#include "system/ccatobjectbuilder.h"
#include "system/cnodelist.h"

struct GameMemPool;

// One pack record.
struct CatAssetInfo {
    u32 uArchiveKey;            // CalcNameHash of the archive's path; 0 while nothing is loaded
    u8** ppFilePtr;             // [total files] file data
    const char** ppTableName;   // [total files] name-table names (only with a name table)
    u8** ppFileExtra;           // [total files] name-table extra records (likewise)
    s32* piFileSize;            // [total files]
    u32* puFileKey;             // [total files] keys of the name-table names (likewise)
    s32* piFileOccur;           // [total files] earlier files of the section with the same key (likewise)
    const char** ppFileName;    // [total files] names carried by the sections (null where none)
    u8* apSection[CAT_SECTION_COUNT];       // loaded sections (null: not loaded)
    s32 aiFirstFile[CAT_SECTION_COUNT];     // global number of each section's first file, -1: absent
    s32 aiFileCount[CAT_SECTION_COUNT];
    u32 auSectionOffset[CAT_SECTION_COUNT]; // from the head; 0 for an absent section
    u32 auSectionSize[CAT_SECTION_COUNT];
    s32 iTotalFiles;            // files of sections 0..9; 0 while no head is set
    u32 uPackKey;               // key of the name the record is claimed under; 0: free
    // Object arrays (elements of the builder's object size apart: reach them
    // through the lookups, never by indexing the handle pointer).
    CCatModel* pKmdArray;        // [section 0 files]
    CCatMotion* pKmoArray;       // [section 2 files]
    CCatTexture* pTextureArray;  // [section 1 files]
    CCatCameraMotion* pKcmArray; // [section 3 files]
    u8 bBuilt;                  // the objects have been made
    u8 bRecover;                // copied from the set when the record is made
    GameMemPool* pPool;         // holds the sections
    BlockAllocatorBase* pAllocator;  // the set's; null: arrays come from the system heap
    CCatObjectBuilder* apBuilder[CAT_OBJECT_KINDS];  // builders the object arrays were made with
};

class CCatAsset {
public:
    // Bytes of the object region behind the pack-list nodes.
    static constexpr s32 OBJECT_REGION = 0x40000;
    using PackList = CNodeList<CatAssetInfo>;

    CCatAsset();  // blank: acquires nothing
    virtual ~CCatAsset();  // destroys the pack list only; owners call Release first
    CCatAsset(const CCatAsset&) = delete;
    CCatAsset& operator=(const CCatAsset&) = delete;

    // Recovery flag 1: packs made afterwards are recoverable. True.
    virtual bool Init();
    // 0: packs made afterwards stay out of the recovery manager.
    void SetRecoveryFlag(u8 bRecover) { m_uRecover = bRecover; }
    // Releases every pack (keep 0), empties the list and returns the buffer. True.
    virtual bool Release();
    // Back to the blank state without freeing anything.
    void ZeroInit();

    // Prepares n empty pack records over one system-heap buffer. False for
    // n < 0, when the buffer cannot be had, or when a buffer is already held
    // (call Release first).
    bool MakeBuff(s32 iPacks);

    // The record claimed for the name, or a free record claimed now; null
    // when all are claimed by other names (or the name has key 0).
    CatAssetInfo* GetAssetInfo(const char* pszName);
    bool HasPack(const char* pszName);
    bool IsLoaded(const char* pszName);
    bool AnyLoaded();
    CatAssetInfo* FindPackByArchiveKey(u32 uKey);
    bool CreateObjects(const char* pszName);
    bool CreateAllObjects();  // true when any pack built
    bool ReleasePack(const char* pszName, s32 iKeep);
    void ReleaseAll();
    s32 GetPackCount() const { return m_Packs.GetCount(); }
    CatAssetInfo* GetPackAt(s32 iIndex);  // null outside 0..count - 1

    // Sets the pack's tables from the archive's head (`head`: the head bytes
    // as loaded; uArchiveSize: the archive's length), gives the pool the
    // areas the sections need, and makes the empty objects. False for a null
    // pack, an empty head or a damaged one (the pack is left empty), or when
    // the tables or objects cannot be carved.
    static bool SetCatHeadData(const char* pszPath, CatAssetInfo* pPack, GameMemPool* pPool, ByteView head,
                               size_t uArchiveSize);

    // Lookups on the pack of a name (claimed through GetAssetInfo).
    CCatTexture* FindTexture(const char* pszPack, const char* pszName, s32 n);
    void* FindData(const char* pszPack, const char* pszName, s32 n, s32* piSize);
    void* GetData(const char* pszPack, s32 i, s32* piSize);
    s32 GetFileCount(const char* pszPack, s32 iSection, const char* pszName);
    s32 CountFilesNamed(const char* pszPack, const char* pszName);
    // Named-data files (section of FindData) of that name in the pack.
    s32 CountNamedData(const char* pszPack, const char* pszName);
    const char* GetFilePtr2(const char* pszPack, s32 iSection, s32 i);
    u8* GetFilePtr3(const char* pszPack, s32 iSection, s32 i);
    // Bytes of the record GetFilePtr3 gives (0 where it gives null).
    u32 GetFilePtr3Size(const char* pszPack, s32 iSection, s32 i);

private:
    PackList m_Packs;                   // nodes carved from m_Allocator
    BlockAllocator<512> m_Allocator;    // over m_pBuffer
    void* m_pBuffer = nullptr;
    u32 m_uRecover = 0;
};

// ---- Pack level ----

// Records section `iId` (iSize bytes at pSection, as read for the head's
// entry) and points the pack's tables into it. False, nothing recorded: null
// pack or section, id outside 0..9 and 11, a section the head does not list
// or that is already set, or a size other than the head's. False for n = 0
// (no files; the block is kept only to be given back on release). False with
// the whole pack released: a damaged section (its n differs from the head's
// count, a table, file or name runs past its end, or a name table that
// lists more files than the pack holds or leaves a name unterminated).
bool CatSetSection(CatAssetInfo* pPack, s32 iId, void* pSection, u32 uSize);
// Makes the models, texture sets, motions and camera motions of sections
// 0..3. False for a null pack, a pack already built or one without files;
// true without work when a shared copy of the archive was already built.
bool CatCreateObjects(CatAssetInfo* pPack);
// Keep 1 forgets the loaded archive; keep 0 destroys its objects and frees
// its tables and sections (only forgetting while other shared copies
// remain). The record stays claimed. False for a null pack.
bool CatReleasePack(CatAssetInfo* pPack, s32 iKeep);

bool CatIsLoaded(const CatAssetInfo* pPack);
bool CatIsArchive(const CatAssetInfo* pPack, const char* pszPath);

// Files of a section; with a name, those whose key is the name's.
s32 CatGetFileCount(const CatAssetInfo* pPack, s32 iSection, const char* pszName);
// File i of section 0..9 (its size and section name through the outs, which
// may be null); null, size 0, name null when there is no such file.
void* CatGetFile(const CatAssetInfo* pPack, s32 i, s32 iSection, s32* piSize, const char** ppszName);
// Index within the section of the n-th file whose key is uKey; with key 0,
// n itself when 0 <= n < count. -1 when none.
s32 CatFindFileIndex(const CatAssetInfo* pPack, u32 uKey, s32 n, s32 iSection);
void* CatFindFile(const CatAssetInfo* pPack, const char* pszName, s32 n, s32 iSection, s32* piSize,
                  const char** ppszName);

s32 CatGetModelCount(const CatAssetInfo* pPack, const char* pszName);
s32 CatGetTextureCount(const CatAssetInfo* pPack, const char* pszName);
s32 CatGetMotionCount(const CatAssetInfo* pPack, const char* pszName);
s32 CatGetCameraMotionCount(const CatAssetInfo* pPack, const char* pszName);
s32 CatCountData(const CatAssetInfo* pPack, const char* pszName);

// The object lookups (CatGetModelHandle and the rest) are in
// system/cat_handles.h.

void* CatFindMatAnim(const CatAssetInfo* pPack, const char* pszName, s32 n, s32* piSize);
void* CatFindData(const CatAssetInfo* pPack, const char* pszName, s32 n, s32* piSize);
void* CatGetData(const CatAssetInfo* pPack, s32 i, s32* piSize);

// Name-table name and extra record of file i of a section (null without a
// name table, without extras, or outside the section's files).
const char* CatGetFileName(const CatAssetInfo* pPack, s32 iSection, s32 i);
u8* CatGetFileExtra(const CatAssetInfo* pPack, s32 iSection, s32 i);
// Bytes of that extra record: the name table's extra stride (every record
// has it); 0 where CatGetFileExtra gives null. A reader of the record stays
// within these bytes: the last record ends the section.
u32 CatGetFileExtraSize(const CatAssetInfo* pPack, s32 iSection, s32 i);
u8* CatFindFileExtra(const CatAssetInfo* pPack, const char* pszName, s32 iSection, s32 n);

