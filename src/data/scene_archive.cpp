/*
 * Loads one stage archive into a single pack and hands out pointers into its raw files. A request
 * looks up the registry entry and queues the load with the pack record and the pool. Once the load
 * has ended, ReadStageHeader builds the pack's objects, parses the header and passes its values to
 * the game-wide setters. The pointers kept here own nothing and are good only until Release.
 */
#include "data/scene_archive.h"

#include "data/game_state.h"

#include "data/fname_registry.h"
#include "data/loader.h"
#include "system/cgamemem.h"

namespace {

constexpr const char* kFieldName = "FIELD";
constexpr const char* kObjectName = "OBJECT";
constexpr const char* kEnemyName = "ENEMY";
constexpr const char* kEventName = "EVENT";


}  // namespace


SceneArchive::SceneArchive() = default;

SceneArchive::~SceneArchive()
{
    ClearFields();
}

void SceneArchive::ClearFields()
{
    m_pReadPos = nullptr;
    m_pObject = nullptr;
    m_pEnemy = nullptr;
    m_pEvent = nullptr;
    m_iReadSize = 0;
    m_iObjectSize = 0;
    m_iEnemySize = 0;
    m_iEventSize = 0;
}

void SceneArchive::Init()
{
    ClearFields();
    m_Set.Init();
    m_Set.MakeBuff(1);
}

void SceneArchive::Release()
{
    // The packs give their sections back before the pool goes.
    m_Set.Release();
    GetGameMem()->FreePool(SCENE_POOL_NAME);
    ClearFields();
}

CatAssetInfo* SceneArchive::GetScenePack()
{
    return m_Set.GetAssetInfo(SCENE_PACK_NAME);
}

bool SceneArchive::Queue(const FnameEntry* pEntry)
{
    // A failed lookup skips GetScenePack, so it does not claim the record.
    CatAssetInfo* pPack = pEntry != nullptr ? GetScenePack() : nullptr;
    if (pPack == nullptr) {
        return false;
    }
    return QueueCatLoad(pEntry, pPack, GetGameMem()->GetPool(SCENE_POOL_NAME));
}

bool SceneArchive::RequestStageArchive(s32 n)
{
    return Queue(FindFilePath(STAGE_GROUP_NAME, nullptr, nullptr, nullptr, n));
}

bool SceneArchive::RequestVsStageArchive()
{
    return Queue(FindFilePath(STAGE_GROUP_NAME, STAGE_VS_TAG, nullptr, nullptr, 0));
}

void SceneArchive::BindRaw(const char* pszName, const u8** ppData, s32* piSize)
{
    s32 iSize = 0;
    // The size goes to a local first, so a missing file changes neither output and pointer and
    // size stay a pair.
    if (void* pData = CatFindData(GetScenePack(), pszName, 0, &iSize)) {
        *ppData = static_cast<const u8*>(pData);
        *piSize = iSize;
    }
}

bool SceneArchive::ReadStageHeader()
{
    CatAssetInfo* pPack = GetScenePack();
    CatCreateObjects(pPack);

    bool bRead = false;
    s32 iSize = 0;
    const void* pField = CatFindData(pPack, kFieldName, 0, &iSize);
    StageHeader header;
    // The size must be positive before the cast, because a negative one would become a huge view
    // length.
    if (pField != nullptr && iSize > 0 && ParseStageHeader(ByteView(pField, static_cast<size_t>(iSize)), &header)) {
        // The parser succeeds only after reading up to this offset, so the rest is never negative.
        // With "Ver." of a kind other than 3 and a 5-letter field name the offset is 5 + 8 + 6 + 8
        // = 27; a 1000-byte file then leaves 973.
        m_pReadPos = static_cast<const u8*>(pField) + header.uPlacementOffset;
        m_iReadSize = iSize - static_cast<s32>(header.uPlacementOffset);
        SetStageDataVersion(header.uVersion);
        SetStageDataName(header.szName);
        SetStageFieldKey(header.uFieldKey);
        SetStageFieldVariant(header.uFieldVariant);
        SetStageDataPos(m_pReadPos);
        bRead = true;
    }

    // These run even when the header was refused, so a false result says nothing about the other
    // three files.
    BindRaw(kObjectName, &m_pObject, &m_iObjectSize);
    BindRaw(kEnemyName, &m_pEnemy, &m_iEnemySize);
    BindRaw(kEventName, &m_pEvent, &m_iEventSize);
    return bRead;
}
