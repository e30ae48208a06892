#include "data/ui_assets.h"

#include "system/ccatasset.h"

namespace {

// In this order: quest, game news, sound, set-up, character select, tower.
CQuestUiAsset s_quest;
CUiAssetBundle s_gameNews("GAMENEWS", "GAMENEWS_UI_ASSET", "GAMENEWS_UI_MEM", GAMENEWS_UI_DATA_AREA);
CUiAssetBundle s_sound("SOUND", "SOUND_UI_ASSET", "SOUND_UI_MEM", SOUND_UI_DATA_AREA);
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
CKmd_Toon* GetQuestUiModel(s32 i) { return s_quest.GetCachedModel(i); }
CTexture* GetQuestUiTexture(s32 i) { return s_quest.GetCachedTexture(i); }
CKmo* GetQuestUiMotion(s32 i) { return s_quest.GetCachedMotion(i); }
void* GetQuestUiData(s32 i) { return s_quest.GetCachedData(i); }
CCatAsset* GetQuestUiAssetSet() { return &s_quest.GetSet(); }

void RequestGameNewsUiAsset(CTask* pParent) { s_gameNews.Request(pParent); }
void BindGameNewsUiAsset() { s_gameNews.Bind(); }
void ReleaseGameNewsUiAsset() { s_gameNews.Release(); }
CKmd_Toon* GetGameNewsUiModel(s32 i, const char* pszName) { return s_gameNews.GetModel(i, pszName); }
CTexture* GetGameNewsUiTexture(s32 i, const char* pszName) { return s_gameNews.GetTexture(i, pszName); }
CKmo* GetGameNewsUiMotion(s32 i, const char* pszName) { return s_gameNews.GetMotion(i, pszName); }
void* GetGameNewsUiData(s32 i, const char* pszName) { return s_gameNews.GetData(i, pszName); }

void RequestSoundUiAsset(CTask* pParent) { s_sound.Request(pParent); }
void BindSoundUiAsset() { s_sound.Bind(); }
void ReleaseSoundUiAsset() { s_sound.Release(); }
CKmd_Toon* GetSoundUiModel(s32 i, const char* pszName) { return s_sound.GetModel(i, pszName); }
CTexture* GetSoundUiTexture(s32 i, const char* pszName) { return s_sound.GetTexture(i, pszName); }
CKmo* GetSoundUiMotion(s32 i, const char* pszName) { return s_sound.GetMotion(i, pszName); }
void* GetSoundUiData(s32 i, const char* pszName) { return s_sound.GetData(i, pszName); }

void RequestSetupUiAsset(CTask* pParent) { s_setup.Request(pParent); }
void BindSetupUiAsset() { s_setup.Bind(); }
void ReleaseSetupUiAsset() { s_setup.Release(); }
CKmd_Toon* GetSetupUiModel(s32 i, const char* pszName) { return s_setup.GetModel(i, pszName); }
CTexture* GetSetupUiTexture(s32 i, const char* pszName) { return s_setup.GetTexture(i, pszName); }
CKmo* GetSetupUiMotion(s32 i, const char* pszName) { return s_setup.GetMotion(i, pszName); }
void* GetSetupUiData(s32 i, const char* pszName) { return s_setup.GetData(i, pszName); }

void RequestCharSelUiAsset(CTask* pParent) { s_charSel.Request(pParent); }
bool IsCharSelUiAssetRequested() { return s_charSel.IsRequested(); }
void BindCharSelUiAsset() { s_charSel.Bind(); }
void ReleaseCharSelUiAsset() { s_charSel.Release(); }
CKmd_Toon* GetCharSelUiModel(s32 i, const char* pszName) { return s_charSel.GetModel(i, pszName); }
CTexture* GetCharSelUiTexture(s32 i, const char* pszName) { return s_charSel.GetTexture(i, pszName); }
CKmo* GetCharSelUiMotion(s32 i, const char* pszName) { return s_charSel.GetMotion(i, pszName); }
void* GetCharSelUiData(s32 i, const char* pszName) { return s_charSel.GetData(i, pszName); }

bool RequestTowerUiAsset(CTask* pParent) { return s_tower.Request(pParent); }
void BindTowerUiAsset() { s_tower.Bind(); }
void ReleaseTowerUiAsset() { s_tower.Release(); }
CKmd_Toon* GetTowerUiModel(s32 i, const char* pszName) { return s_tower.GetModel(i, pszName); }
CTexture* GetTowerUiTexture(s32 i, const char* pszName) { return s_tower.GetTexture(i, pszName); }
CKmo* GetTowerUiMotion(s32 i, const char* pszName) { return s_tower.GetMotion(i, pszName); }
void* GetTowerUiData(s32 i, const char* pszName) { return s_tower.GetData(i, pszName); }
