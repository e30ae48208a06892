// The six user-interface asset bundles of the menus, each one archive of the
// registry group "UI" in a pack set and pool of its own (cuiassetbundle.h):
//
//   bundle            entry          pack                 pool               data area
//   quest             "UI"/QUEST     "QUEST_UI_ASSET"     "QUEST_UI_MEM"     (sized by the archive)
//   game news         "UI"/GAMENEWS  "GAMENEWS_UI_ASSET"  "GAMENEWS_UI_MEM"  1 MiB
//   sound             "UI"/SOUND     "SOUND_UI_ASSET"     "SOUND_UI_MEM"     128 KiB
//   set-up            "UI"/SETUP     "SETUP_UI_ASSET"     "SETUP_UI_MEM"     512 KiB
//   character select  "UI"/CHARSEL   "CHARSEL_UI_ASSET"   "CHARSEL_UI_MEM"   512 KiB
//   tower             "UI"/TOWER     "TOWER_UI_ASSET"     "TOWER_UI_MEM"     512 KiB
//
// A menu requests its bundle under its own task when it opens, binds it once
// the loader is idle, looks items up by occurrence and name, and releases it
// when it closes. Item getters take (occurrence, name) and answer null for a
// missing item or a bundle that is not loaded.
#pragma once

#include "data/cuiassetbundle.h"

constexpr s32 GAMENEWS_UI_DATA_AREA = 0x100000;
constexpr s32 SOUND_UI_DATA_AREA = 0x20000;
constexpr s32 SETUP_UI_DATA_AREA = 0x80000;
constexpr s32 CHARSEL_UI_DATA_AREA = 0x80000;
constexpr s32 TOWER_UI_DATA_AREA = 0x80000;

// Section-6 files of a pack; all of them for a null name.
s32 CatGetClipLabelCount(const CatAssetInfo* pPack, const char* pszName);

// Quest bundle.
void RequestQuestUiAsset(CTask* pParent);
void BindQuestUiAsset();
void ReleaseQuestUiAsset();
CCatModel* GetQuestUiModel(s32 i);     // 0..4
CCatTexture* GetQuestUiTexture(s32 i);    // 0..7
CCatMotion* GetQuestUiMotion(s32 i);         // 0..27
void* GetQuestUiData(s32 i);           // 0..19
CCatAsset* GetQuestUiAssetSet();

// The patterned bundles (CUiAssetBundle): request, bind, release and the
// item getters are the bundle's own; the tower menu reads the load flag
// that its request returns.
CUiAssetBundle& GetGameNewsUiAsset();
CUiAssetBundle& GetSoundUiAsset();     // the sound test
CUiAssetBundle& GetSetupUiAsset();     // the party set-up
CUiAssetBundle& GetCharSelUiAsset();   // the character select
CUiAssetBundle& GetTowerUiAsset();
