#include "stage/cfieldctrl.h"

#include <new>

#include "stage/field_names.h"
#include "system/cgamemem.h"
#include "system/cmemory.h"

namespace {

constexpr const char* kGridPool = "FLD_IMG_MEM";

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
    const bool bHadGrid = m_pGrid != nullptr;
    Init();
    if (bHadGrid) {
        GetGameMem()->FreePool(kGridPool);
    }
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
