// A user-interface asset bundle: one archive of the registry group "UI"
// loaded into a one-record pack set over a pool of its own, requested when
// a menu opens and released when it closes.
//
//   bundle.Request(pMenuTask);     // pool, set, queued load; once until released
//   ...wait until IsLoadFinished()...
//   bundle.Bind();                 // builds the pack's models, textures, motions
//   bundle.GetModel(0, "NAME");    // items by occurrence and name
//   bundle.Release();
//
// CUiAssetBundle loads at most once until released (its load flag). The
// quest bundle, CQuestUiAsset, has no flag: every request loads again, and
// binding caches a fixed number of items named "QUEST_UI".
//
// A request that cannot be queued (no registry entry, no parent task, a
// full queue) gives the pool and the set back at once and leaves the flag
// 0; binding and release then do nothing and every getter answers null.
// Release only after the loader has finished the bundle's load. Used from
// task callbacks; no lock.
#pragma once

#include "system/ccatasset.h"
#include "base/types.h"

class CTask;
struct CatAssetInfo;
struct FnameEntry;

constexpr const char* UI_GROUP_NAME = "UI";

class CUiAssetBundle {
public:
    // Blank: keeps the names (texts that live for the whole run), acquires
    // nothing. iDataArea: bytes of the pool's data area; 0 for none.
    CUiAssetBundle(const char* pszTag, const char* pszPack, const char* pszPool, s32 iDataArea);
    virtual ~CUiAssetBundle() = default;
    CUiAssetBundle(const CUiAssetBundle&) = delete;
    CUiAssetBundle& operator=(const CUiAssetBundle&) = delete;

    // Nothing while the flag is set. Otherwise creates the pool with its data
    // area, prepares the set's one record and queues "UI"/tag into the pack
    // (under pParent: queued when it is the loader task, else a loader
    // child). Returns the flag.
    virtual bool Request(CTask* pParent);
    // Builds the pack's objects when the flag is set.
    virtual void Bind();
    // When the flag is set: releases the set, frees the pool, flag 0.
    virtual void Release();

    bool IsRequested() const { return m_uLoaded != 0; }
    // The pack while the bundle is requested, else null.
    CatAssetInfo* GetPack() const { return m_pPack; }
    CCatAsset& GetSet() { return m_Set; }

    // The i-th file (from 0) of that name in sections 0, 1, 2 and 6; null
    // when there is none or the bundle is not requested.
    CCatModel* GetModel(s32 i, const char* pszName) const;
    CCatTexture* GetTexture(s32 i, const char* pszName) const;
    CCatMotion* GetMotion(s32 i, const char* pszName) const;
    void* GetData(s32 i, const char* pszName) const;

protected:
    // Pool, data area, set and its record, then the queued load; the pack
    // when queued, else null.
    CatAssetInfo* Open(CTask* pParent);
    // The set's packs and buffer back, then the pool's areas.
    void Close();

    const char* m_pszTag;
    const char* m_pszPackName;
    const char* m_pszPoolName;
    s32 m_iDataArea;
    CCatAsset m_Set;
    CatAssetInfo* m_pPack = nullptr;
    u8 m_uLoaded = 0;
};

constexpr s32 QUEST_UI_MODELS = 5;
constexpr s32 QUEST_UI_TEXTURES = 8;
constexpr s32 QUEST_UI_MOTIONS = 28;
constexpr s32 QUEST_UI_DATA = 20;
constexpr const char* QUEST_UI_ITEM_NAME = "QUEST_UI";

class CQuestUiAsset : public CUiAssetBundle {
public:
    CQuestUiAsset();  // blank

    // Every call: empties the caches, creates the pool "QUEST_UI_MEM" (its
    // areas are sized by the archive's head), prepares the set and queues
    // "UI"/"QUEST". True when queued.
    bool Request(CTask* pParent) override;
    // Builds the pack's objects and caches item i named "QUEST_UI" of each
    // section (null where there is none).
    void Bind() override;
    // Releases the set, frees the pool and empties the caches.
    void Release() override;

    // Cached items; null for an index outside the cache.
    CCatModel* GetCachedModel(s32 i) const;
    CCatTexture* GetCachedTexture(s32 i) const;
    CCatMotion* GetCachedMotion(s32 i) const;
    void* GetCachedData(s32 i) const;

private:
    void ClearCaches();

    CCatModel* m_apModel[QUEST_UI_MODELS] = {};
    CCatTexture* m_apTexture[QUEST_UI_TEXTURES] = {};
    CCatMotion* m_apMotion[QUEST_UI_MOTIONS] = {};
    void* m_apData[QUEST_UI_DATA] = {};
};
