/*
 * Builds a stage's placed objects from the placement records and answers the field's probes from
 * their height grids and collision meshes. Load takes its memory from pools, sets up one object
 * per usable record and registers each object name once, so objects of one name share meshes and a
 * grid. UpdateAll, CheckAppear, CheckEnd and ResetAll drive the objects; GetGridHeight, TestMesh
 * and CollectGround filter them through ProbeSkips first. Release destroys objects and grids
 * before it frees the pools they live in.
 */
#include "stage/fieldobjctrl.h"

#include <cfloat>
#include <cstdio>
#include <cstring>
#include <new>

#include "stage/cfieldctrl.h"
#include "stage/cheightgrid.h"
#include "stage/cobjectbase.h"
#include "stage/ctouchpolymgr.h"
#include "system/ccatasset.h"
#include "system/cgamemem.h"

namespace {

constexpr const char* kMtxPool = "FLDOBJ_MTX_MEM";
constexpr const char* kObjPool = "FLDOBJ_OBJ_MEM";
constexpr const char* kMdlPool = "FLDOBJ_MDL_MEM";
constexpr const char* kDmgPool = "FLDOBJ_DMG_MEM";
constexpr const char* kImgPool = "FLDOBJ_IMG_MEM";
constexpr const char* kMeshLetter[3] = {"w", "r", "g"};

// Rounds up to a multiple of 16: 16 stays 16, 17 becomes 32.
s32 FieldobjctrlPad16(s32 n) { return (n + 15) & ~15; }

// A block of a pool given its area first (the pools are released whole).
void* PoolBlock(const char* pszPool, s32 iSize)
{
    if (iSize <= 0) {
        return nullptr;
    }
    GetGameMem()->AllocDataArea(pszPool, iSize, 16);
    return GetGameMem()->Alloc(pszPool, iSize, MEM_KIND_DATA);
}

// A raw file of a pack, or an empty file.
FieldFile FindRaw(CatAssetInfo* pPack, const char* pszName)
{
    if (pPack == nullptr) {
        return FieldFile{};
    }
    s32 iSize = 0;
    const void* p = CatFindData(pPack, pszName, 0, &iSize);
    // A missing file and an empty one look the same to callers, who need to test pData only.
    if (p == nullptr || iSize <= 0) {
        return FieldFile{};
    }
    return FieldFile{p, static_cast<u32>(iSize)};
}

// The square is enough for comparing distances and saves the root; w is left out.
f32 FieldobjctrlDistSq(const Vector4& a, const Vector4& b)
{
    const f32 x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return x * x + y * y + z * z;
}

}  // namespace

CFieldObjectCtrl::CFieldObjectCtrl() { ClearFields(); }

CFieldObjectCtrl::~CFieldObjectCtrl() { Release(); }

// Forgets the pointers without freeing or destroying anything, so whatever they own must be dealt
// with beforehand, as Release does.
void CFieldObjectCtrl::ClearFields()
{
    m_pObjects = nullptr;
    m_nObjects = 0;
    m_nAllocated = 0;
    m_links = FieldObjectLinks{};
    m_pWork = m_pRows = m_pDamage = nullptr;
    std::memset(m_anBroken, 0, sizeof(m_anBroken));
    m_pGrids = nullptr;
    std::memset(m_aNames, 0, sizeof(m_aNames));
    m_nNames = 0;
}

void CFieldObjectCtrl::Init(s32, CCast**, s32)
{
    if (m_pObjects != nullptr || m_pGrids != nullptr) {
        Release();
    }
    ClearFields();
}

void CFieldObjectCtrl::Release()
{
    // Runs over m_nAllocated, not m_nObjects: Load constructs an object for each expected record,
    // but may keep fewer.
    for (s32 i = 0; i < m_nAllocated; ++i) {
        m_pObjects[i].Release();
        m_pObjects[i].~CObjectBase();
    }
    for (s32 i = 0; m_pGrids != nullptr && i < m_nNames; ++i) {
        m_pGrids[i].~CHeightGrid();
    }
    // Has to be taken before ClearFields, which nulls the pointers it looks at.
    const bool bHad = m_pObjects != nullptr || m_pGrids != nullptr;
    ClearFields();
    CCasts::Release();
    if (bHad) {
        CGameMem* pMem = GetGameMem();
        pMem->FreePool(kMtxPool);
        pMem->FreePool(kObjPool);
        pMem->FreePool(kMdlPool);
        pMem->FreePool(kDmgPool);
        pMem->FreePool(kImgPool);
    }
}

CObjectBase* CFieldObjectCtrl::GetObject(s32 i) const
{
    // Bounded by the objects kept, so slots that were constructed but never filled are not handed
    // out.
    return (m_pObjects != nullptr && i >= 0 && i < m_nObjects) ? &m_pObjects[i] : nullptr;
}

const CHeightGrid* CFieldObjectCtrl::GetGrid(s32 i) const
{
    // Any index outside the name table, negative ones included, gives null, which ProbeSkips takes
    // as no grid.
    return (m_pGrids != nullptr && i >= 0 && i < m_nNames) ? &m_pGrids[i] : nullptr;
}

s32 CFieldObjectCtrl::GetBrokenCount(s32 iKind) const
{
    return iKind >= 0 && iKind < FIELD_OBJECT_KINDS ? m_anBroken[iKind] : 0;
}

void CFieldObjectCtrl::Load(const FieldObjectLinks& links)
{
    u32 uCount = 0;
    if (links.placement.Empty() || !links.placement.Read(0, &uCount) || uCount == 0) {
        return;
    }
    // No more records than the bytes can hold: a damaged count cannot make
    // the pools larger than the data.
    const size_t uFit = (links.placement.Size() - sizeof(u32)) / FIELD_OBJECT_MIN_RECORD;
    if (uCount > uFit) {
        // With fewer bytes than one minimum record this leaves 0, hence the second test for zero
        // below.
        uCount = static_cast<u32>(uFit);
    }
    if (uCount == 0) {
        return;
    }
    const s32 n = static_cast<s32>(uCount);

    CCasts::Init(n);
    m_pWork = static_cast<u8*>(PoolBlock(kMtxPool, n * FIELD_OBJECT_WORK_SIZE));
    void* pObjects = PoolBlock(kObjPool, n * static_cast<s32>(sizeof(CObjectBase)));
    if (m_pWork == nullptr || pObjects == nullptr) {
        return;
    }
    m_pObjects = static_cast<CObjectBase*>(pObjects);
    for (s32 i = 0; i < n; ++i) {
        // Constructed in place in pool memory, so nothing destroys these objects but the explicit
        // destructor call in Release.
        new (&m_pObjects[i]) CObjectBase();
        m_pObjects[i].Reset();
    }
    // Set once all n objects exist, since Release destroys exactly this many.
    m_nAllocated = n;

    // The first object's answer serves for all of them. The padding keeps each object's block on a
    // 16-byte boundary: 100 bytes take 112.
    const s32 nRowSize = FieldobjctrlPad16(m_pObjects[0].CalcModelRowSize(1, nullptr));
    m_pRows = static_cast<u8*>(PoolBlock(kMdlPool, n * nRowSize));
    const s32 nDamageSize = FieldobjctrlPad16(CalcArraySize(OBJECT_HIT_MEMORY));
    m_pDamage = static_cast<u8*>(PoolBlock(kDmgPool, n * nDamageSize));
    if (m_pRows == nullptr || m_pDamage == nullptr) {
        return;
    }

    size_t uAt = sizeof(u32);
    // r counts records read and k positions filled. If the second of three records has no model,
    // the third takes position 1 and m_nObjects ends as 2.
    s32 k = 0;
    for (s32 r = 0; r < n; ++r) {
        CObjectBase& object = m_pObjects[k];
        object.CreateModelRows(1, m_pRows + size_t(k) * size_t(nRowSize), 0, nullptr);
        object.InitHitMemory(reinterpret_cast<CCast**>(m_pDamage + size_t(k) * size_t(nDamageSize)));

        ObjectSetupRecord setup;
        ObjectShapeRecord shape;
        char szName[OBJECT_NAME_CHARS + 1];
        if (!ReadObjectRecord(links.placement, &uAt, &setup, &shape, szName, sizeof(szName))) {
            break;  // the rest of the data is cut short
        }
        // These fields are filled after the read because ReadObjectRecord clears the whole setup
        // record first.
        setup.pWork = m_pWork + size_t(k) * FIELD_OBJECT_WORK_SIZE;
        setup.nWorkSize = FIELD_OBJECT_WORK_SIZE;
        setup.pCameraMgr = links.pCameraMgr;
        setup.pItemCtrl = links.pItemCtrl;
        setup.pField = links.pField;
        CatAssetInfo* pPack = object.Setup(setup, shape, szName);
        if (pPack == nullptr) {
            continue;  // no model: the next record takes this position
        }
        SetAt(&object, k);
        // UpdateAll counts a break when hit points go from nonzero to 0, so they must start at the
        // maximum.
        object.SetHitPoints(object.GetMaxHitPoints());

        const s32 iName = FindOrRegisterName(szName, setup, pPack);
        // With no entry to be had, the object is kept but SetCollision is not called for it.
        if (iName >= 0) {
            const NameEntry& e = m_aNames[iName];
            object.SetCollision(iName, e.bGridCamera, e.aiMesh, e.abMeshCamera);
        }
        ++k;
    }
    m_nObjects = k;

    // Must come before ReadGrids, which looks up the field's packs through m_links.
    m_links = links;
    ReadGrids();
}

// Returns the index of the name's entry, adding one if needed. The first object of a name decides
// for all: its pack supplies the meshes and its bCameraOut the camera flags, and later objects of
// that name just get the index back.
s32 CFieldObjectCtrl::FindOrRegisterName(const char* pszName, const ObjectSetupRecord& setup, CatAssetInfo* pPack)
{
    for (s32 i = 0; i < m_nNames; ++i) {
        if (std::strcmp(m_aNames[i].szName, pszName) == 0) {
            return i;
        }
    }
    if (m_nNames >= FIELD_OBJECT_NAMES_MAX) {
        return -1;  // table full: no meshes or grid for this name
    }
    NameEntry& e = m_aNames[m_nNames];
    std::snprintf(e.szName, sizeof(e.szName), "%s", pszName);
    char szFile[OBJECT_FILE_NAME_SIZE];
    const bool bCamera = setup.bCameraOut == 0;
    std::snprintf(szFile, sizeof(szFile), "%s_i", pszName);
    // The "_ic" name is tried only when "_i" is absent. Where "_i" exists, bGridCamera keeps the 0
    // from ClearFields, and probes with uSwitch 1 pass the grid over.
    if (FindRaw(pPack, szFile).pData == nullptr) {
        std::snprintf(szFile, sizeof(szFile), "%s_ic", pszName);
        e.bGridCamera = (FindRaw(pPack, szFile).pData != nullptr && bCamera) ? 1 : 0;
    }
    for (s32 kind = 0; kind < 3; ++kind) {
        std::snprintf(szFile, sizeof(szFile), "%s_%s", pszName, kMeshLetter[kind]);
        FieldFile file = FindRaw(pPack, szFile);
        // Same fallback per mesh: for "crate" the wall is sought as "crate_w", then "crate_wc",
        // and only the second can set the camera flag.
        if (file.pData == nullptr) {
            std::snprintf(szFile, sizeof(szFile), "%s_%sc", pszName, kMeshLetter[kind]);
            file = FindRaw(pPack, szFile);
            e.abMeshCamera[kind] = (file.pData != nullptr && bCamera) ? 1 : 0;
        }
        // The -1 makes ProbeSkips pass over the object for this kind.
        e.aiMesh[kind] = file.pData != nullptr ? GetTouchPolyMgr()->Register(file.pData, file.uSize) : -1;
    }
    return m_nNames++;
}

void CFieldObjectCtrl::ReadGrids()
{
    if (m_nNames == 0) {
        return;
    }
    const s32 nHolder = FieldobjctrlPad16(static_cast<s32>(sizeof(CHeightGrid)));
    // The padding only adds spare room at the end: m_pGrids is indexed by the plain size of
    // CHeightGrid.
    u8* pBlock = static_cast<u8*>(PoolBlock(kImgPool, m_nNames * nHolder));
    if (pBlock == nullptr) {
        return;
    }
    m_pGrids = reinterpret_cast<CHeightGrid*>(pBlock);
    static_assert(sizeof(CHeightGrid) % alignof(CHeightGrid) == 0);
    // Every holder is constructed before any file is read, because Release destroys one per name
    // whether or not it got a grid.
    for (s32 i = 0; i < m_nNames; ++i) {
        new (&m_pGrids[i]) CHeightGrid();
    }
    CFieldCtrl* pField = m_links.pField;
    for (s32 i = 0; i < m_nNames; ++i) {
        char szFile[OBJECT_FILE_NAME_SIZE];
        std::snprintf(szFile, sizeof(szFile), "%s_i", m_aNames[i].szName);
        FieldFile file;
        if (pField != nullptr) {
            file = FindRaw(pField->GetFieldPack(), szFile);
            // The field's own pack goes first, so its grid wins over one of the same name in the
            // common pack.
            if (file.pData == nullptr) {
                file = FindRaw(pField->GetCommonPack(), szFile);
            }
        }
        if (file.pData != nullptr) {
            m_pGrids[i].Read(file.pData, file.uSize);
        }
    }
}

void CFieldObjectCtrl::UpdateAll(f32)
{
    for (s32 i = 0; i < m_nObjects; ++i) {
        CObjectBase* pObject = static_cast<CObjectBase*>(Get(i));
        if (pObject == nullptr) {
            continue;
        }
        // Remembered before Step so that the change to 0 can be seen. An object going from 5 to 0
        // adds one to its kind; on the next call it starts at 0 and is not counted again.
        const bool bWhole = pObject->GetHitPoints() != 0.0f;
        // Objects advance by a fixed 1.0 per call, whatever time the caller passes.
        pObject->Step(1.0f);
        const s32 nKind = pObject->GetKindNumber();
        if (bWhole && pObject->GetHitPoints() == 0.0f && nKind >= 0 && nKind < FIELD_OBJECT_KINDS) {
            ++m_anBroken[nKind];
        }
    }
}

void CFieldObjectCtrl::CheckAppear(const Vector4& point, CEventCtrl* pEvents)
{
    for (s32 i = 0; i < m_nObjects; ++i) {
        CObjectBase* pObject = static_cast<CObjectBase*>(Get(i));
        // The tests run left to right, so an object that has already appeared is not asked for its
        // clause again.
        if (pObject != nullptr && !pObject->IsAppeared() && pObject->TestAppear(pEvents, point)) {
            pObject->Appear();
        }
    }
}

void CFieldObjectCtrl::CheckEnd(const Vector4& point, CEventCtrl* pEvents)
{
    for (s32 i = 0; i < m_nObjects; ++i) {
        CObjectBase* pObject = static_cast<CObjectBase*>(Get(i));
        if (pObject != nullptr && pObject->TestEnd(pEvents, point)) {
            pObject->EndByEvent();
        }
    }
}

void CFieldObjectCtrl::ResetAll()
{
    for (s32 i = 0; i < m_nObjects; ++i) {
        if (CObjectBase* pObject = static_cast<CObjectBase*>(Get(i))) {
            pObject->Restore();
        }
    }
}

// Decides whether a probe can leave an object out. A negative iKind asks about the grid, 0 to 2
// about the mesh of that kind; either must exist, and with uSwitch 1 must also carry its camera
// flag.
bool CFieldObjectCtrl::ProbeSkips(const CObjectBase* pObject, s32 iKind, u8 uSwitch, const Vector4& filter) const
{
    if (pObject == nullptr || !pObject->IsActive()) {
        return true;
    }
    if (iKind < 0) {
        const CHeightGrid* pGrid = GetGrid(pObject->GetGridIndex());
        if (pGrid == nullptr || !pGrid->IsBound() || (uSwitch == 1 && pObject->GetGridCameraFlag() == 0)) {
            return true;
        }
    } else if (pObject->GetMeshId(iKind) < 0 || (uSwitch == 1 && pObject->GetMeshCameraFlag(iKind) == 0)) {
        return true;
    }
    CObjectBase* p = const_cast<CObjectBase*>(pObject);
    // The two sweep corners are taken as the low and high ends of the object's box; the cast is
    // there just to call the getter, and nothing is changed.
    const Vector4& lo = *p->GetSweepCorner(0);
    const Vector4& hi = *p->GetSweepCorner(1);
    // The box is half open and height is ignored: from 10 to 20, a point at 10 is inside and one
    // at 20 is not, so boxes that touch do not both claim their shared edge.
    return !(lo.x <= filter.x && filter.x < hi.x && lo.z <= filter.z && filter.z < hi.z);
}

f32 CFieldObjectCtrl::GetGridHeight(const Vector4& point, u32* pAttribute, u8 uSwitch)
{
    f32 fBest = -FLT_MAX;
    for (s32 i = 0; i < m_nObjects; ++i) {
        const CObjectBase* pObject = static_cast<const CObjectBase*>(Get(i));
        if (ProbeSkips(pObject, -1, uSwitch, point)) {
            continue;
        }
        // ProbeSkips has already ruled out a missing or unbound grid, so the pointer can be used
        // without a test.
        const f32 h = GetGrid(pObject->GetGridIndex())->GetHeight(point, pAttribute, &pObject->GetWorldMatrixRef());
        // Heights below FIELD_NO_GROUND are dropped, so fBest stays at -FLT_MAX when no object has
        // ground here.
        if (h >= FIELD_NO_GROUND && h > fBest) {
            fBest = h;
        }
    }
    return fBest;
}

void CFieldObjectCtrl::TestMesh(CHitInfo* pOut, const Vector4& p, const Vector4& q, const Vector4& filter, s32 iKind,
                                const CTouchQuery* pQuery, u32 uWallMask, u8 uSwitch)
{
    // A call without a query gets radius 50 and no single-ray test; both values matter to the wall
    // test alone.
    const f32 fRadius = pQuery != nullptr ? pQuery->fRadius : 50.0f;
    const bool bSingleRay = pQuery != nullptr && pQuery->bSingleRay != 0;
    pOut->bHit = 0;
    CTouchPolyMgr* pMgr = GetTouchPolyMgr();
    for (s32 i = 0; i < m_nObjects; ++i) {
        const CObjectBase* pObject = static_cast<const CObjectBase*>(Get(i));
        // The range test must come first: ProbeSkips would read a negative kind as a question
        // about the grid.
        if (iKind < 0 || iKind > 2 || ProbeSkips(pObject, iKind, uSwitch, filter)) {
            continue;
        }
        const s32 iId = pObject->GetMeshId(iKind);
        // Objects of one name share a mesh id, so the matrix has to be set anew for each object
        // right before its test.
        pMgr->SetMatrix(pObject->GetWorldMatrixRef(), iId);
        CHitInfo hit;
        hit.Clear();
        switch (iKind) {
        case 0:
            pMgr->TestWall(&hit, p, q, fRadius, iId, uWallMask, bSingleRay);
            break;
        case 1:
            pMgr->TestCeiling(&hit, p, q, iId);
            break;
        default:
            pMgr->TestGround(&hit, p, q, iId);
            break;
        }
        // Strictly nearer is required, so at equal distance the earlier object's hit stays.
        // Squared distances 9, then 4, then 4 keep the second.
        if (hit.bHit != 0 && (pOut->bHit == 0 || FieldobjctrlDistSq(pOut->vWorld, filter) > FieldobjctrlDistSq(hit.vWorld, filter))) {
            *pOut = hit;
        }
    }
}

s32 CFieldObjectCtrl::CollectGround(CHitInfo* pList, s32 iCapacity, const Vector4& point, s32 iMode, u8 uSwitch)
{
    if (pList == nullptr || iCapacity <= 0) {
        return 0;
    }
    // Marks the list as empty up front, for callers that look at the first entry instead of the
    // count.
    pList[0].bHit = 0;
    CTouchPolyMgr* pMgr = GetTouchPolyMgr();
    for (s32 i = 0; i < m_nObjects; ++i) {
        const CObjectBase* pObject = static_cast<const CObjectBase*>(Get(i));
        if (ProbeSkips(pObject, 2, uSwitch, point)) {
            continue;
        }
        const s32 iId = pObject->GetMeshId(2);
        pMgr->SetMatrix(pObject->GetWorldMatrixRef(), iId);
        const s32 nCount = iMode == 0 ? pMgr->CollectGroundDown(pList, iCapacity, point, iId)
                                      : pMgr->CollectGroundBoth(pList, iCapacity, point, iId);
        CTouchPolyMgr::SortHits(pList, nCount);
        // The first object with ground under the point settles the answer. Lists of several
        // objects are not merged, so object order matters where boxes overlap.
        if (nCount > 0 && pList[0].bHit != 0) {
            return nCount;
        }
    }
    return 0;
}
