/*
 * Holds the six menu bundles as file-wide objects and gives the menus access to them. The quest
 * bundle is reached through wrapper functions, while the other five are handed out by reference
 * and driven through their own methods.
 */
#include "data/ui_assets.h"

#include "system/ccatasset.h"

namespace {

// In this order: quest, game news, sound, set-up, character select, tower.
CQuestUiAsset s_quest;
// Pack and pool names differ for each bundle, so releasing one leaves the others' memory alone.
CUiAssetBundle s_gameNews("GAMENEWS", "GAMENEWS_UI_ASSET", "GAMENEWS_UI_MEM", GAMENEWS_UI_DATA_AREA);
CUiAssetBundle s_uiAssetsSound("SOUND", "SOUND_UI_ASSET", "SOUND_UI_MEM", SOUND_UI_DATA_AREA);
CUiAssetBundle s_setup("SETUP", "SETUP_UI_ASSET", "SETUP_UI_MEM", SETUP_UI_DATA_AREA);
CUiAssetBundle s_charSel("CHARSEL", "CHARSEL_UI_ASSET", "CHARSEL_UI_MEM", CHARSEL_UI_DATA_AREA);
CUiAssetBundle s_tower("TOWER", "TOWER_UI_ASSET", "TOWER_UI_MEM", TOWER_UI_DATA_AREA);

}  // namespace

s32 CatGetClipLabelCount(const CatAssetInfo* pPack, const char* pszName)
{
    return CatGetFileCount(pPack, CAT_SECTION_MATANIM, pszName);
}

void RequestQuestUiAsset(CTask* pParent) { s_quest.Request(pParent); }
void BindQuestUiAsset() { s_quest.Bind(); }
void ReleaseQuestUiAsset() { s_quest.Release(); }
// The index is a position in the quest bundle's cache, unlike the occurrence and name taken by the
// other bundles.
CCatModel* GetQuestUiModel(s32 i) { return s_quest.GetCachedModel(i); }
CCatTexture* GetQuestUiTexture(s32 i) { return s_quest.GetCachedTexture(i); }
CCatMotion* GetQuestUiMotion(s32 i) { return s_quest.GetCachedMotion(i); }
void* GetQuestUiData(s32 i) { return s_quest.GetCachedData(i); }
CCatAsset* GetQuestUiAssetSet() { return &s_quest.GetSet(); }

// The reference is valid whether or not the bundle is loaded, so holding one says nothing about
// its items.
CUiAssetBundle& GetGameNewsUiAsset() { return s_gameNews; }
CUiAssetBundle& GetSoundUiAsset() { return s_uiAssetsSound; }
CUiAssetBundle& GetSetupUiAsset() { return s_setup; }
CUiAssetBundle& GetCharSelUiAsset() { return s_charSel; }
CUiAssetBundle& GetTowerUiAsset() { return s_tower; }
