// The resident registry: how many pack records share one loaded copy of an
// archive, and whether that copy's objects have been built. A pack that
// several sets need is loaded once and copied into the others with
// CatShareResident; each copy holds a reference, and only the release of
// the last one destroys the objects and returns the sections to the pool.
//
// Entries are keyed by the packs' archive key. A null record or a key of 0
// is ignored by every call. No lock: used from task callbacks and the
// loader's steps on the update thread.
#pragma once

#include "base/types.h"

struct CatAssetInfo;

constexpr s32 CAT_RESIDENT_MAX = 256;

struct CatResidentEntry {
    u32 uArchiveKey;  // 0: a free entry
    s32 iRefs;
    u8 bBuilt;        // the archive's objects have been made
};

// Zeroes every entry (system initialisation).
void ClearResidentRegistry();

// Makes pTarget a copy of pSource that shares its loaded archive (whatever
// pTarget held is released first; it keeps the name it is claimed under).
// False for a null record, a source without an archive key, or when the
// archive cannot be registered because every entry is in use: then nothing
// is copied, so no copy exists that the registry does not count.
bool CatShareResident(CatAssetInfo* pSource, CatAssetInfo* pTarget);

// One more reference (a new entry with 1 when the key is not registered).
// False when the key is not registered and no entry is free.
bool ResidentAddRef(const CatAssetInfo* pPack);
// One reference less. True when the caller may free the archive: a null
// record, no key, a key not registered, or the last reference (the entry is
// cleared).
bool ResidentRelease(const CatAssetInfo* pPack);
bool IsResident(const CatAssetInfo* pPack);
bool ResidentIsBuilt(const CatAssetInfo* pPack);
// Nothing when the key is not registered.
void ResidentMarkBuilt(const CatAssetInfo* pPack);
