#include "stage/cfieldctrl.h"

#include <cstdio>
#include <new>

#include "data/fname_registry.h"
#include "data/loader.h"

#include "stage/field_names.h"
#include "system/cgamemem.h"
#include "system/cmemory.h"

namespace {

constexpr const char* kGridPool = "FLD_IMG_MEM";
constexpr const char* kFieldPack = "FIELD";
constexpr const char* kCommonPack = "COMMON";
constexpr const char* kFieldPool = "FIELD_MEM";
// Released together at the end of a stage, in this order.
constexpr const char* kReleasePools[] = {"FIELD_MEM", "FIELD_COM_MEM", "FLD_MTX_MEM",
                                         "FLD_OBJ_MEM", "FLD_MDL_MEM", "FLD_IMG_MEM"};

// A raw file of the field pack, else of the common pack.
FieldFile FindPackFile(void* pContext, const char* pszName)
{
    CCatAsset* pAsset = static_cast<CCatAsset*>(pContext);
    for (const char* pszPack : {kFieldPack, kCommonPack}) {
        s32 iSize = 0;
        void* p = pAsset->FindData(pszPack, pszName, 0, &iSize);
        if (p != nullptr && iSize > 0) {
            return FieldFile{p, static_cast<u32>(iSize)};
        }
    }
    return FieldFile{};
}

}  // namespace

CFieldCtrl::CFieldCtrl()
{
    for (s32& id : m_aiMeshId) {
        id = -1;
    }
    m_firstPartWorld.InitIdentity();
}

void CFieldCtrl::Init()
{
    m_asset.Release();
    m_asset.Init();
    m_asset.MakeBuff(2);
    m_asset.GetAssetInfo(kFieldPack);
    m_asset.GetAssetInfo(kCommonPack);
    ClearState();
}

void CFieldCtrl::ClearState()
{
    for (s32& id : m_aiMeshId) {
        id = -1;
    }
    m_firstPartWorld.InitIdentity();
    m_pGrid = nullptr;
    m_bHasParts = false;
    m_pObjects = nullptr;
    m_pCastMeasure = nullptr;
}

void CFieldCtrl::Release()
{
    m_asset.ReleaseAll();
    ClearState();
    for (const char* pszPool : kReleasePools) {
        GetGameMem()->FreePool(pszPool);
    }
    m_asset.Release();
}

bool CFieldCtrl::Load(const char* pszTag, s32 iNumber)
{
    char szNumber[32];
    std::snprintf(szNumber, sizeof(szNumber), "%02d", iNumber);
    const FnameEntry* pEntry = FindFilePath(kFieldPack, pszTag, szNumber);
    CatAssetInfo* pPack = GetFieldPack();
    if (pEntry == nullptr || pPack == nullptr) {
        return false;
    }
    return QueueCatLoad(pEntry, pPack, GetGameMem()->GetPool(kFieldPool));
}

CatAssetInfo* CFieldCtrl::GetFieldPack()
{
    return m_asset.HasPack(kFieldPack) ? m_asset.GetAssetInfo(kFieldPack) : nullptr;
}

CatAssetInfo* CFieldCtrl::GetCommonPack()
{
    return m_asset.HasPack(kCommonPack) ? m_asset.GetAssetInfo(kCommonPack) : nullptr;
}

bool CFieldCtrl::BuildCollision()
{
    const CatAssetInfo* pPack = GetFieldPack();
    const s32 iModels = pPack != nullptr ? CatGetModelCount(pPack, nullptr) : 0;
    if (iModels <= 0) {
        return false;
    }
    GetTouchPolyMgr()->UnregisterAll();
    for (s32 i = 0; i < iModels; ++i) {
        const char* pszName = CatGetFileName(pPack, CAT_SECTION_MODEL, i);
        if (pszName == nullptr || CatFindModel(pPack, pszName, 0) == nullptr) {
            continue;
        }
        AttachPartCollision(pszName, &FindPackFile, &m_asset);
    }
    return true;
}

void CFieldCtrl::AttachCollision(const FieldCollisionFiles& files)
{
    if (m_pGrid == nullptr) {
        GetGameMem()->AllocDataArea(kGridPool, static_cast<s32>(sizeof(CHeightGrid)), 16);
        void* p = GetGameMem()->Alloc(kGridPool, static_cast<s32>(sizeof(CHeightGrid)), MEM_KIND_DATA, "FLD_IMG");
        if (p != nullptr) {
            m_pGrid = new (p) CHeightGrid;
        }
    }
    m_bHasParts = true;
    CTouchPolyMgr* pMgr = GetTouchPolyMgr();
    for (s32 k = 0; k < FIELD_MESH_KINDS; ++k) {
        const FieldFile& f = files.aMesh[k];
        if (f.pData == nullptr) {
            continue;
        }
        m_aiMeshId[k] = pMgr->Register(f.pData, f.uSize);
        // The stage's parts never move: the slot keeps the first part's
        // matrix from here on, so the query families under different
        // mutexes never write one slot's matrix at the same time.
        pMgr->SetMatrix(FirstPartWorld(), m_aiMeshId[k]);
    }
    if (files.grid.pData != nullptr && m_pGrid != nullptr) {
        m_pGrid->Read(files.grid.pData, files.grid.uSize);
    }
}

void CFieldCtrl::AttachPartCollision(const char* pszModelName, FileFinder pFind, void* pContext)
{
    static const char* const kLetters[FIELD_MESH_KINDS] = {"W", "R", "G"};
    char szBase[FIELD_NAME_CHARS + 1];
    if (pFind == nullptr || !FieldBaseName(pszModelName, szBase, sizeof(szBase))) {
        return;
    }
    FieldCollisionFiles files;
    char szName[FIELD_NAME_CHARS + 1];
    for (s32 k = 0; k < FIELD_MESH_KINDS; ++k) {
        if (FieldFileName(szBase, kLetters[k], szName, sizeof(szName))) {
            files.aMesh[k] = pFind(pContext, szName);
        }
    }
    if (FieldFileName(szBase, "I", szName, sizeof(szName))) {
        files.grid = pFind(pContext, szName);
    }
    AttachCollision(files);
}

s32 CFieldCtrl::GetCollisionId(s32 iKind) const
{
    return (iKind >= 0 && iKind < FIELD_MESH_KINDS) ? m_aiMeshId[iKind] : -1;
}
