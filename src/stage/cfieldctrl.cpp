/*
 * Turns the loaded field pack into drawable scenery parts plus the collision data the field's
 * queries rest on, then drives those parts through each frame. Memory comes from named pools and
 * parts are constructed in place, so Release has to destroy them before the pools go back. Build
 * fills the part array and, model by model, hands collision files to the mesh registry and the one
 * height grid. Two counts run through the code: parts constructed, which cleanup and the camera
 * use, and parts placed, which drawing and tints use. CalcAll also steps a small backdrop state
 * machine.
 */
#include "stage/cfieldctrl.h"

#include <cstdio>
#include <new>

#include "chara/ccharacter.h"
#include "chara/chara_effect_bank.h"
#include "data/fname_registry.h"
#include "data/loader.h"
#include "graphics/cblur.h"
#include "stage/field_names.h"
#include "system/cgamemem.h"
#include "system/cmemory.h"
#include "system/name_hash.h"

namespace {

constexpr const char* kGridPool = "FLD_IMG_MEM";
constexpr const char* kWorkPool = "FLD_MTX_MEM";
constexpr const char* kPartPool = "FLD_OBJ_MEM";
constexpr const char* kRowPool = "FLD_MDL_MEM";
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

const Vector4 kCfieldctrlWhite(1.0f, 1.0f, 1.0f, 1.0f);

constexpr s32 Pad16(s32 n) { return (n + 15) & ~15; }

// A block of the pool's general-data area, sized for it first; null when
// the size overflows or the pool cannot give it.
void* CarveData(const char* pszPool, s64 iBytes, const char* pszLabel)
{
    // Sizes arrive as 64-bit products, so a large model count is caught here before the narrowing
    // cast could wrap it.
    if (iBytes <= 0 || iBytes > 0x7FFFFFF0) {
        return nullptr;
    }
    const s32 iSize = static_cast<s32>(iBytes);
    GetGameMem()->AllocDataArea(pszPool, iSize, 16);
    return GetGameMem()->Alloc(pszPool, iSize, MEM_KIND_DATA, pszLabel);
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
    ClearParts();
    ClearState();
    for (CMutex& m : m_aMutex) {
        m.Create();
    }
}

// Forgets the blocks and frees nothing. Release has to run its destructor loop first, since
// afterwards neither the array nor its count is left to walk.
void CFieldCtrl::ClearParts()
{
    m_pParts = nullptr;
    m_iPartsMade = 0;
    m_iPartsPlaced = 0;
    m_pWork = nullptr;
    m_pRows = nullptr;
    m_hBackdropEffect = -1;
    m_iBackdropState = FIELD_BACKDROP_IDLE;
    m_pBackdropChara = nullptr;
    m_bHideParts = 0;
    m_pSetting = nullptr;
    m_pRecord = nullptr;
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
}

void CFieldCtrl::Release()
{
    // Walks the parts made, not the parts placed: Build constructs one per model, and those whose
    // model was skipped need destroying as well.
    for (s32 i = 0; i < m_iPartsMade; ++i) {
        m_pParts[i].Release();
        m_pParts[i].~CField();
    }
    m_iPartsMade = 0;
    m_asset.ReleaseAll();
    CCasts::Release();
    ClearParts();
    ClearState();
    for (CMutex& m : m_aMutex) {
        m.Delete();
    }
    for (const char* pszPool : kReleasePools) {
        GetGameMem()->FreePool(pszPool);
    }
    m_asset.Release();
}

bool CFieldCtrl::Load(const char* pszTag, s32 iNumber)
{
    return pszTag != nullptr && LoadByKey(CalcNameHash(pszTag), iNumber);
}

bool CFieldCtrl::LoadByKey(u32 uTagKey, s32 iNumber)
{
    char szNumber[32];
    // The registry is searched by the hash of the padded text, so number 3 must be hashed as "03";
    // hashing "3" would look up another key.
    std::snprintf(szNumber, sizeof(szNumber), "%02d", iNumber);
    const FnameEntry* pEntry = FindFilePathByKey(CalcNameHash(kFieldPack), uTagKey, CalcNameHash(szNumber), 0, 0);
    CatAssetInfo* pPack = GetFieldPack();
    if (pEntry == nullptr || pPack == nullptr) {
        return false;
    }
    return QueueCatLoad(pEntry, pPack, GetGameMem()->GetPool(kFieldPool));
}

FieldFile CFieldCtrl::FindFieldFile(const char* pszName)
{
    return pszName != nullptr ? FindPackFile(&m_asset, pszName) : FieldFile{};
}

CatAssetInfo* CFieldCtrl::GetFieldPack()
{
    return m_asset.HasPack(kFieldPack) ? m_asset.GetAssetInfo(kFieldPack) : nullptr;
}

CatAssetInfo* CFieldCtrl::GetCommonPack()
{
    return m_asset.HasPack(kCommonPack) ? m_asset.GetAssetInfo(kCommonPack) : nullptr;
}

bool CFieldCtrl::Build(const void* pSetting, const void* pRecord)
{
    CatAssetInfo* pPack = GetFieldPack();
    if (pPack != nullptr && pPack->bBuilt == 0) {
        CatCreateObjects(pPack);
    }
    m_pSetting = pSetting;
    m_pRecord = pRecord;
    const s32 n = pPack != nullptr ? CatGetModelCount(pPack, nullptr) : 0;
    if (n <= 0 || m_iPartsMade > 0) {
        return false;
    }
    CCasts::Init(n);
    m_pWork = static_cast<u8*>(CarveData(kWorkPool, s64(n) * FIELD_PART_WORK, "FLD_MTX"));
    void* pPartBlock = CarveData(kPartPool, s64(n) * s64(sizeof(CField)), "FLD_OBJ");
    // Has to come before the loop below, where each placed part may register meshes; clearing
    // later would drop ids just handed out.
    GetTouchPolyMgr()->UnregisterAll();
    if (m_pWork == nullptr || pPartBlock == nullptr || m_ppItems == nullptr) {
        return false;
    }
    m_pParts = static_cast<CField*>(pPartBlock);
    for (s32 i = 0; i < n; ++i) {
        new (&m_pParts[i]) CField;
        m_pParts[i].Reset();
    }
    // Set once the whole array is constructed and before the later failure exits, so Release
    // destroys exactly the parts that exist even if the row block is refused.
    m_iPartsMade = n;
    // Measured on part 0 and used for the whole array, since each part gets one row. Padding keeps
    // row offsets at multiples of 16: a size of 200 becomes 208, so part 2 starts at 416.
    const s32 iRowSize = Pad16(m_pParts[0].CalcModelRowSize(1, nullptr));
    m_pRows = static_cast<u8*>(CarveData(kRowPool, s64(n) * iRowSize, "FLD_MDL"));
    MakeGridHolder();
    if (m_pRows == nullptr || iRowSize <= 0) {
        return false;
    }

    // k counts models and i counts filled parts. If model 1 of three cannot be set up, model 2
    // goes into part 1, leaving 3 parts made and 2 placed, with no gap in positions 0 to 1.
    s32 i = 0;
    char szName[FIELD_NAME_CHARS + 1];
    for (s32 k = 0; k < n; ++k) {
        CField& part = m_pParts[i];
        part.CreateModelRows(1, m_pRows + size_t(i) * size_t(iRowSize), 0, nullptr);
        FieldPlacement placement;
        placement.position = Vector4(0.0f, 0.0f, 0.0f, 0.0f);
        placement.rotation = Vector4(0.0f, 0.0f, 0.0f, 0.0f);
        placement.scale = Vector4(1.0f, 1.0f, 1.0f, 0.0f);
        placement.pWork = m_pWork + size_t(i) * FIELD_PART_WORK;
        placement.iWorkSize = FIELD_PART_WORK;
        if (part.SetupPart(pPack, placement, k, szName, sizeof(szName)) == nullptr) {
            continue;  // the next model takes this part index
        }
        SetAt(&part, i);
        // The flag lets the matrix be worked out from the transform just placed; clearing it right
        // after keeps later calls from recomputing it.
        part.SetFlag(CAST_FLAG_TRS_MATRIX);
        part.CalcWorldMatrix();
        part.ClearFlag(CAST_FLAG_TRS_MATRIX);
        // Must be stored before AttachPartCollision runs, because AttachCollision gives this
        // matrix to the registry for the meshes it registers.
        if (i == 0) {
            m_firstPartWorld = part.GetWorldMatrixRef();
        }
        m_iPartsPlaced = i + 1;
        AttachPartCollision(szName, &FindPackFile, &m_asset);
        ++i;
    }
    CatAssetInfo* pCommon = GetCommonPack();
    return pCommon != nullptr && CatCreateObjects(pCommon);
}

void CFieldCtrl::MakeGridHolder()
{
    if (m_pGrid != nullptr) {
        return;
    }
    if (void* p = CarveData(kGridPool, static_cast<s64>(sizeof(CHeightGrid)), "FLD_IMG")) {
        m_pGrid = new (p) CHeightGrid;
    }
}

void CFieldCtrl::AttachCollision(const FieldCollisionFiles& files)
{
    MakeGridHolder();
    m_bHasParts = true;
    CTouchPolyMgr* pMgr = GetTouchPolyMgr();
    for (s32 k = 0; k < FIELD_MESH_KINDS; ++k) {
        const FieldFile& f = files.aMesh[k];
        if (f.pData == nullptr) {
            continue;
        }
        // There is one id per kind for the whole field. If part 0 brings a wall and a ground and
        // part 2 brings another wall, the wall id ends as part 2's while the ground id stays part
        // 0's.
        m_aiMeshId[k] = pMgr->Register(f.pData, f.uSize);
        if (m_iPartsMade > 0) {
            m_pParts[0].SetCollisionId(k, m_aiMeshId[k]);
        }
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
    // The order has to match FieldMeshKind, as the index doubles as the mesh kind in
    // AttachCollision.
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

// ---- Frame, drawing, tints and the backdrop --------------------------------

void CFieldCtrl::CalcAll()
{
    CCasts::CalcAll();
    StepBackdrop();
}

void CFieldCtrl::SetCamera(const CCamera* pCamera)
{
    CCasts::SetCamera(pCamera);
    // The model instances take the camera for their view tests only.
    CCamera* pUsed = const_cast<CCamera*>(pCamera);
    for (s32 i = 0; i < m_iPartsMade; ++i) {
        m_pParts[i].SetCamera(pUsed);
    }
}

void CFieldCtrl::DrawPass1(const Matrix44& view, const Matrix44& projection)
{
    if (m_bHideParts != 0) {
        return;
    }
    // Two loops keep the layers apart across parts: with part 0 normal and part 1 back, a single
    // loop would draw part 0 before the back layer was complete.
    for (s32 i = 0; i < m_iPartsPlaced; ++i) {
        m_pParts[i].DrawBackLayer(view, projection);
    }
    for (s32 i = 0; i < m_iPartsPlaced; ++i) {
        m_pParts[i].Draw(view, projection);
    }
}

void CFieldCtrl::DrawPass2(const Matrix44& view, const Matrix44& projection)
{
    if (m_bHideParts != 0) {
        return;
    }
    for (s32 i = 0; i < m_iPartsPlaced; ++i) {
        m_pParts[i].DrawPassB(view, projection);
    }
}

void CFieldCtrl::StartTint(const Vector4& colour, f32 fFrames)
{
    for (s32 i = 0; i < m_iPartsPlaced; ++i) {
        m_pParts[i].StartColorFadeFromWhite(colour, fFrames);
    }
}

void CFieldCtrl::FadeToColor(const Vector4& colour, f32 fFrames)
{
    for (s32 i = 0; i < m_iPartsPlaced; ++i) {
        m_pParts[i].StartColorFade(colour, fFrames);
    }
}

void CFieldCtrl::FadeToWhite(f32 fFrames) { FadeToColor(kCfieldctrlWhite, fFrames); }

void CFieldCtrl::EndTint(const Vector4& colour, f32 fFrames, f32 fBackFrames)
{
    // The tint calls here treat placed parts alike, so part 0 stands for the rest. If another fade
    // has since replaced the named one, the test fails and the newer fade goes on undisturbed.
    if (m_iPartsPlaced > 0 && m_pParts[0].IsColorFadeTo(colour, fFrames)) {
        FadeToWhite(fBackFrames);
    }
}

void CFieldCtrl::ResetColor()
{
    for (s32 i = 0; i < m_iPartsPlaced; ++i) {
        m_pParts[i].ResetColor();
    }
}

void CFieldCtrl::StartBackdrop(CCharacter* pChara)
{
    m_iBackdropState = FIELD_BACKDROP_BLUR;
    m_pBackdropChara = pChara;
    GetBlur().Start(15.0f, 0.2f, 0.45f, 1.0f, 3, 0);
    const f32 afWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    GetBlur().SetColor(afWhite);
}

void CFieldCtrl::StepBackdrop()
{
    // One state per call. After StartBackdrop the first call hides the parts, the second only
    // waits, and the third plays the effect; later calls change nothing.
    switch (m_iBackdropState) {
    case FIELD_BACKDROP_BLUR:
        m_iBackdropState = FIELD_BACKDROP_HIDDEN;
        m_bHideParts = 1;
        break;
    case FIELD_BACKDROP_HIDDEN:
        m_iBackdropState = FIELD_BACKDROP_WAIT;
        break;
    case FIELD_BACKDROP_WAIT:
        // Without a character the handle is -1 and the state still advances, so the scenery stays
        // hidden just the same.
        m_hBackdropEffect = m_pBackdropChara != nullptr
                                ? m_pBackdropChara->PlayCastEffect(FIELD_BACKDROP_EFFECT_ID,
                                                                   m_pBackdropChara->GetBodyRow(), 0)
                                : -1;
        m_iBackdropState = FIELD_BACKDROP_EFFECT;
        break;
    default:
        break;
    }
}

void CFieldCtrl::EndBackdrop()
{
    m_iBackdropState = FIELD_BACKDROP_IDLE;
    m_bHideParts = 0;
    // A negative handle means there is no effect to kill, as when the backdrop ends before the
    // third step.
    if (m_hBackdropEffect >= 0) {
        EffectBankKill(m_hBackdropEffect, false);
    }
    m_hBackdropEffect = -1;
}

void CFieldCtrl::ClearBackdrop()
{
    m_bHideParts = 0;
    m_iBackdropState = FIELD_BACKDROP_IDLE;
    ResetColor();
    if (m_hBackdropEffect >= 0) {
        EffectBankKill(m_hBackdropEffect, false);
        m_hBackdropEffect = -1;
    }
}
