/*
 * Loads two groups of resource packs, one for boot and one for the action part, each with a static
 * asset set and a memory pool of its own. Both groups take the same path: init, prepare the
 * buffers and pool, queue the load, bind once it has finished, and release. Binding the boot group
 * passes its blocks to the parameter tables. Binding the action group keeps the shadow texture,
 * and a separate call hands the common attack data to a linked builder.
 */
#include "data/boot_groups.h"

#include "base/link.h"
#include "data/equip_param.h"
#include "data/fname_registry.h"
#include "data/game_data.h"
#include "data/loader.h"
#include "system/ccatasset.h"
#include "system/cgamemem.h"
#include "system/name_hash.h"

namespace {

constexpr const char* kBootName = "BOOTSTRAP";
constexpr const char* kActName = "BOOTSTRAP_ACT";
constexpr const char* kPackName = "BOOTSTRAP";  // the archive's record in both sets
constexpr const char* kDlcPackName = "DLC_DEVELOP";
constexpr s32 kGroupPacks = 2;
constexpr s32 kEquipParts = 4;

CCatAsset s_bootSet;
CCatAsset s_actSet;
CCatTexture* s_pShadowTexture = nullptr;

CLink<CBootGroupLinks> s_links("BootGroupAttack");

// Equipment part i of "EQUIP_PARAM": 0 costumes, 1 weapons, 2 bodies, 3
// accessories. A missing or damaged file keeps the table as it was.
void LoadEquipTable(s32 iPart, const void* pData, s32 iSize)
{
    // A negative size cast straight to size_t would become a huge one, so anything below 1 is
    // passed as 0.
    const size_t uSize = iSize > 0 ? static_cast<size_t>(iSize) : 0;
    switch (iPart) {
    case 0: LoadCostumeTable(pData, uSize); break;
    case 1: LoadWeaponTable(pData, uSize); break;
    case 2: LoadBodyTable(pData, uSize); break;
    case 3: LoadAccessoryTable(pData, uSize); break;
    default: break;
    }
}

// Both groups are listed under kBootName and differ by tag. It only queues the load; false means
// that the path was not found or the queue refused it. The set's buffers and the pool must have
// been prepared first.
bool QueueGroup(const char* pszTag, CCatAsset& set, const char* pszPool)
{
    const FnameEntry* pEntry = FindFilePath(kBootName, pszTag);
    return pEntry != nullptr && QueueCatLoad(pEntry, set.GetAssetInfo(kPackName), GetGameMem()->GetPool(pszPool));
}

}  // namespace

void SetBootGroupLinks(CBootGroupLinks* pLinks)
{
    s_links.Set(pLinks);
}

CCatAsset& GetBootGroupSet()
{
    return s_bootSet;
}

void BootGroupInit()
{
    s_bootSet.Init();
}

void BootGroupPrepare()
{
    // Room for two packs: the group's own archive and the one GetDlcDevelopPack hands out.
    s_bootSet.MakeBuff(kGroupPacks);
    CGameMem* pMem = GetGameMem();
    pMem->CreatePool(kBootName);
    pMem->AllocDataArea(kBootName, BOOT_DATA_AREA, 16);
    pMem->AllocModelArea(kBootName, BOOT_MODEL_AREA, 16);
}

void BootGroupRelease()
{
    // The set goes before the pool that its packs were loaded into.
    s_bootSet.Release();
    GetGameMem()->FreePool(kBootName);
}

bool BootGroupLoad()
{
    return QueueGroup("MAIN", s_bootSet, kBootName);
}

void BootGroupBind()
{
    // Must follow the finished load, and comes before the lookups below, which search the set for
    // the tables' data.
    s_bootSet.CreateAllObjects();
    for (s32 i = 0; i < kEquipParts; ++i) {
        s32 iSize = 0;
        void* pData = s_bootSet.FindData(kPackName, "EQUIP_PARAM", i, &iSize);
        LoadEquipTable(i, pData, iSize);
    }
    s32 iSize = 0;
    void* pData = s_bootSet.FindData(kPackName, "CHARA_PARAM", 0, &iSize);
    LoadCharaParamTable(pData, iSize > 0 ? static_cast<size_t>(iSize) : 0);
    // The game-status rows (the buff definitions) live in the work area.
    s32 iStatusSize = 0;
    void* pStatus = GetGameStatusData(&iStatusSize);
    LoadGameStatusRows(pStatus, iStatusSize > 0 ? static_cast<size_t>(iStatusSize) : 0);
}

void* GetGameStatusData(s32* piSize)
{
    return s_bootSet.FindData(kPackName, "GAMESTATUS", 0, piSize);
}

CatAssetInfo* GetDlcDevelopPack(GameMemPool** ppPool)
{
    // The pool is optional; a caller that needs only the pack passes null.
    if (ppPool != nullptr) {
        *ppPool = GetGameMem()->GetPool(kBootName);
    }
    return s_bootSet.GetAssetInfo(kDlcPackName);
}

CCatAsset& GetActGroupSet()
{
    return s_actSet;
}

void ActGroupInit()
{
    s_actSet.Init();
    s_pShadowTexture = nullptr;
}

void ActGroupPrepare()
{
    s_pShadowTexture = nullptr;
    s_actSet.MakeBuff(kGroupPacks);
    CGameMem* pMem = GetGameMem();
    pMem->CreatePool(kActName);
    pMem->AllocDataArea(kActName, ACT_AREA_SIZE, 16);
    pMem->AllocModelArea(kActName, ACT_AREA_SIZE, 16);
    pMem->AllocTextureArea(kActName, ACT_AREA_SIZE, 16);
}

void ActGroupRelease()
{
    // Cleared along with the set, so GetShadowTexture does not return a texture of a released
    // group.
    s_pShadowTexture = nullptr;
    s_actSet.Release();
    GetGameMem()->FreePool(kActName);
}

bool ActGroupLoad()
{
    return QueueGroup("ACT", s_actSet, kActName);
}

CCatTexture* ActGroupBind()
{
    s_actSet.CreateAllObjects();
    s_pShadowTexture = s_actSet.FindTexture(kPackName, "SHADOW", 0);
    return s_pShadowTexture;
}

void ActGroupBindAttack()
{
    s32 iSize = 0;
    // Without a common attack block the builder is not called, and whatever table it built before
    // is left alone.
    if (void* pData = GetCommonAttackData(&iSize)) {
        s_links.Get().BuildCommonAttackTable(pData, iSize);
    }
}

CCatTexture* GetShadowTexture()
{
    return s_pShadowTexture;
}

void* GetCommonAttackData(s32* piSize)
{
    return s_actSet.FindData(kPackName, "COMMON_ATK", 0, piSize);
}

CatAssetInfo* GetActPack()
{
    return s_actSet.GetAssetInfo(kPackName);
}

CCatCameraMotion* FindActCameraMotion(u32 uKey)
{
    return CatFindCameraMotionHandle(GetActPack(), uKey, 0);
}

CCatCameraMotion* GetActStartCamera()
{
    // The hash is computed at the first call and kept for later ones.
    static const u32 s_uStartCamKey = CalcNameHash("START_CAM");
    return FindActCameraMotion(s_uStartCamKey);
}
