// The boot resource groups: two fixed archive sets, each with its own pool
// of the same name, that hold what the whole game needs.
//
//   "BOOTSTRAP"      loaded once by the boot scene from the registry entry
//                    "BOOTSTRAP"/"MAIN": the "GAMESTATUS" records, the item
//                    tables "EQUIP_PARAM" 0..3 and "CHARA_PARAM"; its second
//                    record "DLC_DEVELOP" takes downloadable-content additions.
//   "BOOTSTRAP_ACT"  loaded for each action stage from "BOOTSTRAP"/"ACT": the
//                    shadow texture "SHADOW", the common attack data
//                    "COMMON_ATK" and the start camera motion "START_CAM".
//
// In both sets the pack that holds the archive is claimed as "BOOTSTRAP".
// Order of use: Init, Prepare, Load (queued on the loader), Bind once the
// loader is idle, Release at the end. Used from task callbacks; no lock.
#pragma once

#include "base/types.h"
#include "system/cat_handles.h"

class CCatAsset;
struct CatAssetInfo;
struct GameMemPool;

constexpr s32 BOOT_DATA_AREA = 0x10000;
constexpr s32 BOOT_MODEL_AREA = 0x8000;
constexpr s32 ACT_AREA_SIZE = 0x10000;  // data, model and texture areas

// Where the common attack table of "BOOTSTRAP_ACT" is built: the attack
// data of the actors, an upward link (base/link.h). The default drops it.
// The equipment and character tables of "BOOTSTRAP" are loaded here.
class CBootGroupLinks {
public:
    virtual ~CBootGroupLinks() = default;
    // "COMMON_ATK"; only called when the file exists.
    virtual void BuildCommonAttackTable(void* /*pData*/, s32 /*iSize*/) {}
};
// Null restores the default. The object must outlive its registration.
void SetBootGroupLinks(CBootGroupLinks* pLinks);

// Group "BOOTSTRAP".
CCatAsset& GetBootGroupSet();
void BootGroupInit();
void BootGroupPrepare();
void BootGroupRelease();
// False when the registry has no "BOOTSTRAP"/"MAIN" or the queue is full.
bool BootGroupLoad();
void BootGroupBind();
// The "GAMESTATUS" file (null when absent); its size through the out.
void* GetGameStatusData(s32* piSize = nullptr);
// The record "DLC_DEVELOP" (claimed on first use) and, when ppPool is not
// null, the pool "BOOTSTRAP".
CatAssetInfo* GetDlcDevelopPack(GameMemPool** ppPool);

// Group "BOOTSTRAP_ACT".
CCatAsset& GetActGroupSet();
void ActGroupInit();
void ActGroupPrepare();
void ActGroupRelease();
// False when the registry has no "BOOTSTRAP"/"ACT" or the queue is full.
bool ActGroupLoad();
// Builds the objects and returns the shadow texture set (null when absent).
CCatTexture* ActGroupBind();
// Hands "COMMON_ATK" to the attack table; nothing when the file is absent.
void ActGroupBindAttack();
CCatTexture* GetShadowTexture();
void* GetCommonAttackData(s32* piSize = nullptr);
CatAssetInfo* GetActPack();
CCatCameraMotion* FindActCameraMotion(u32 uKey);
CCatCameraMotion* GetActStartCamera();
