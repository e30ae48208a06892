// The scene archive of an action stage: one archive of the registry group
// "STAGE" loaded into the pack "SCENE" over the pool "SCENE_MEM". It holds
// the raw files "FIELD" (the header of stage_header.h, then the object
// placements), "OBJECT", "ENEMY" and "EVENT".
//
// Order of use, by the stage loader (one SceneArchive per stage loader):
//   archive.Init();
//   archive.RequestStageArchive(stageNumber);    // or RequestVsStageArchive()
//   ...wait until IsLoadFinished()...
//   archive.ReadStageHeader();                   // publishes the header values
//   ...read placements from GetReadPos(), the other files from their getters...
//   archive.Release();                           // frees "SCENE_MEM"
//
// The header values (data version, field key and variant, the version
// record's name, the read position) go to the game-wide state through
// CStageDataLinks; the stage then loads the field as the "FIELD" registry
// entry tagged with the field key and the variant written "%02d".
//
// Raw files are those of section 9, first occurrence of each name. A header
// that is missing or damaged (see stage_header.h) publishes nothing and
// leaves the read position as it was. Used from task callbacks; no lock.
#pragma once

#include "data/stage_header.h"
#include "system/ccatasset.h"
#include "base/types.h"

struct FnameEntry;

constexpr const char* SCENE_PACK_NAME = "SCENE";
constexpr const char* SCENE_POOL_NAME = "SCENE_MEM";
constexpr const char* STAGE_GROUP_NAME = "STAGE";
constexpr const char* STAGE_VS_TAG = "COLOSSEUM";


class SceneArchive {
public:
    SceneArchive();   // blank: clears the fields, acquires nothing
    ~SceneArchive();  // clears the fields; call Release first
    SceneArchive(const SceneArchive&) = delete;
    SceneArchive& operator=(const SceneArchive&) = delete;

    // Clears the fields and gives the set its one pack record.
    void Init();
    // Releases the set's packs and buffer, frees "SCENE_MEM", clears the fields.
    void Release();

    // The record "SCENE" (claimed on first use); null before Init.
    CatAssetInfo* GetScenePack();

    // Queues the n-th "STAGE" entry (by position) into the pack. False when
    // there is no such entry, before Init, or when the queue is full;
    // nothing is queued then.
    bool RequestStageArchive(s32 n);
    // The same for "STAGE"/"COLOSSEUM", the stage of the VS mode.
    bool RequestVsStageArchive();

    // After the load: builds the pack's objects, reads the "FIELD" header,
    // stores the read position and binds "OBJECT", "ENEMY" and "EVENT" (an
    // absent file leaves its field as it was). True when a header was read;
    // false when "FIELD" is absent or its header is damaged (nothing of the
    // header is stored then).
    bool ReadStageHeader();

    // The object placements: just after the header inside "FIELD", with the
    // bytes left to the file's end.
    const u8* GetReadPos() const { return m_pReadPos; }
    s32 GetReadSize() const { return m_iReadSize; }
    const u8* GetObjectData() const { return m_pObject; }
    s32 GetObjectSize() const { return m_iObjectSize; }
    const u8* GetEnemyData() const { return m_pEnemy; }
    s32 GetEnemySize() const { return m_iEnemySize; }
    const u8* GetEventData() const { return m_pEvent; }
    s32 GetEventSize() const { return m_iEventSize; }

    CCatAsset& GetSet() { return m_Set; }

private:
    void ClearFields();
    bool Queue(const FnameEntry* pEntry);
    void BindRaw(const char* pszName, const u8** ppData, s32* piSize);

    const u8* m_pReadPos = nullptr;
    const u8* m_pObject = nullptr;
    const u8* m_pEnemy = nullptr;
    const u8* m_pEvent = nullptr;
    s32 m_iReadSize = 0;
    s32 m_iObjectSize = 0;
    s32 m_iEnemySize = 0;
    s32 m_iEventSize = 0;
    CCatAsset m_Set;  // one record, "SCENE"
};
