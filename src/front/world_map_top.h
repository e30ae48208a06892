// CWorldMapTop (GetWorldMapTop): the world map's screen, one global object
// that owns the map and the eight other widgets of the screen, the "WORLD_UI"
// pack ("UI"/"WORLD", pool "WORLD_UI_MEM") and the transitions between the
// screen's menus. The world-map task drives it with plain calls:
//
//   Init, Load, (loading), Bind        once per world-map task
//   OpenWorld                          the map, left panel, menu, quest rate
//   Update(dt), Calc, Draw             every frame
//   CloseAll / CloseForQuest           leaving
//   Release                            from the task's kill function
//
// Draw order: map (not in forced mode), city window (unless the news viewer
// is open, step 24), dungeon picture, dungeon name, left panel, main menu
// (in forced mode its frame only), dungeon list (not in forced mode), quest
// rate, city menu, city window over the city menu (step 24), then the help
// bar and the heading.
//
// Update, Calc and the transitions run in the update-under-lock slot, Draw
// on the draw thread; they never overlap.
#pragma once

#include "front/world_map_task.h"
#include "front/world_menus.h"
#include "front/world_widgets.h"
#include "system/ccatasset.h"
#include "base/types.h"

constexpr const char* WORLD_PACK_NAME = "WORLD_UI";
constexpr const char* WORLD_POOL_NAME = "WORLD_UI_MEM";

class CWorldMapTop {
public:
    CWorldMapTop() = default;
    ~CWorldMapTop() = default;
    CWorldMapTop(const CWorldMapTop&) = delete;
    CWorldMapTop& operator=(const CWorldMapTop&) = delete;

    // Clears what the static initialisers clear before construction.
    void ZeroInit();
    void Init();
    // False, queuing nothing, when the registry has no "UI"/"WORLD".
    bool Load();
    void Bind();
    void Update(f32 fStep);
    void Calc();
    void Draw();
    void Release();

    // ---- transitions
    void OpenWorld();
    bool IsOpened() const;
    void CloseAll();
    void CloseForQuest();
    void OpenDungeonList();
    void CloseDungeonList();
    void ShowDungeon();
    void BackToDungeonList();
    void OpenCityMenu();
    void CloseCityMenu();
    void OpenNewsOver();
    void CloseNewsOver();
    void HideMenuCursor() { m_menu.HideCursor(); }
    void OpenTutorialList();
    void BackToMenu();
    void BackFromSave();
    // true: the map follows the dungeon list's selection; false: the city
    // menu's cursor.
    void FocusSpot(bool bDungeon);

    // ---- accessors ("Reset" stores -1)
    s32 GetMenuResult() const { return m_menu.GetResult(); }
    void SetMenuResult(s32 iResult) { m_menu.SetResult(iResult); }
    void ResetMenuResult() { m_menu.SetResult(WORLD_MENU_NONE); }
    s32 GetMenuCursor() const { return m_menu.GetCursor(); }
    void SetMenuCursor(s32 iCursor) { m_menu.SetCursor(iCursor); }
    s32 GetDungeonResult() const { return m_list.GetResult(); }
    void SetDungeonResult(s32 iResult) { m_list.SetResult(iResult); }
    void ResetDungeonResult() { m_list.SetResult(WORLD_MENU_NONE); }
    s32 GetSelectedDungeon() const { return m_list.GetSelectedDungeon(); }
    void SelectDungeon(s32 iId) { m_list.SelectDungeon(iId); }
    void SetDungeonList(s32 n, const s32* piIds, const u8* pNew) { m_list.SetDungeons(n, piIds, pNew); }
    void SetQuestNewMark(const u8* pBytes, s32 n) { m_menu.SetQuestNewMark(pBytes, n); }
    s32 GetCityResult() const { return m_city.GetResult(); }
    void ResetCityResult() { m_city.SetResult(WORLD_MENU_NONE); }
    s32 GetCityCursor() const { return m_city.GetCursor(); }
    void SetStep(s32 iStep) { m_iStep = iStep; }
    void SetForcedQuest(bool bForced) { m_bForced = bForced ? 1 : 0; }
    bool IsForcedQuest() const { return m_bForced != 0; }
    CatAssetInfo* GetPack() { return m_pack.GetAssetInfo(WORLD_PACK_NAME); }

    CWorldMapUi& GetMap() { return m_map; }
    CWorldLeftUi& GetLeft() { return m_left; }
    CWorldMenuUi& GetMenu() { return m_menu; }
    CWorldMenuSubUi& GetDungeonList() { return m_list; }
    CWorldQuestRateUi& GetQuestRate() { return m_rate; }
    CWorldDungeonBgUi& GetDungeonBg() { return m_dungeonBg; }
    CWorldDungeonNameUi& GetDungeonName() { return m_dungeonName; }
    CWorldCityMenuUi& GetCityMenu() { return m_city; }
    CWorldCitySpotUi& GetCitySpot() { return m_citySpot; }

private:
    void ShowWorldHelp();
    void ShowHelp(const char* pszTop, const char* pszMenu);

    CWorldMapUi m_map;
    CWorldLeftUi m_left;
    CWorldMenuUi m_menu;
    CWorldMenuSubUi m_list;
    CWorldQuestRateUi m_rate;
    CWorldDungeonBgUi m_dungeonBg;
    CWorldDungeonNameUi m_dungeonName;
    CWorldCityMenuUi m_city;
    CWorldCitySpotUi m_citySpot;
    s32 m_iStep = WORLD_STEP_START;
    u8 m_bForced = 0;
    CCatAsset m_pack;
};

CWorldMapTop& GetWorldMapTop();
