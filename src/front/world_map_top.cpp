// The world map's screen object (see world_map_top.h).
#include "front/world_map_top.h"

#include "data/fname_registry.h"
#include "data/game_text.h"
#include "data/loader.h"
#include "system/cgamemem.h"
#include "ui/ccommonui.h"
#include "ui/common_widgets.h"

namespace {

// Holds the widgets of the world map and moves them between the map, dungeon list, city menu and
// news layouts. The task queues the file with Load, waits, and calls Bind to build the widgets;
// after that Update, Calc and Draw pass over them while the open, close and back methods start
// their animations. These methods do not decide what comes next: the task reads the results and
// calls the matching transition. The title and help bars are shared widgets, so most transitions
// also set their text.
constexpr s32 kWorldHeading = 0;

}  // namespace

// Built on the first call and kept until the program ends; Init and Release prepare and empty the
// same object for each visit.
CWorldMapTop& GetWorldMapTop()
{
    static CWorldMapTop s_top;
    return s_top;
}

void CWorldMapTop::ZeroInit()
{
    m_map.ZeroInit();
    m_dungeonBg.ZeroInit();
    m_dungeonName.ZeroInit();
    m_pack.Init();
}

void CWorldMapTop::Init()
{
    m_pack.Init();
    m_pack.MakeBuff(1);
    m_map.Reset();
    m_left.Reset();
    m_menu.Reset();
    m_list.Reset();
    m_rate.Reset();
    m_dungeonBg.Reset();
    m_dungeonName.Reset();
    m_city.Reset();
    m_citySpot.Reset();
    m_iStep = WORLD_STEP_START;
    m_bForced = 0;
    GetMenuTitleUi().ClearState();
    GetHelpWinUi().ClearState();
}

// Only queues the load; the data may be used once the loader reports that it has finished. With no
// registered file or no pack it queues nothing and returns false.
bool CWorldMapTop::Load()
{
    const FnameEntry* pEntry = FindFilePath("UI", "WORLD");
    CatAssetInfo* pPack = GetPack();
    if (pEntry == nullptr || pPack == nullptr) {
        return false;
    }
    return QueueCatLoad(pEntry, pPack, GetGameMem()->GetPool(WORLD_POOL_NAME));
}

void CWorldMapTop::Bind()
{
    CatAssetInfo* pPack = GetPack();
    if (pPack != nullptr) {
        // The pack's objects must exist before the widgets are built from them.
        CatCreateObjects(pPack);
    }
    m_map.Build(pPack, "MAP");
    m_left.Build(pPack, "LEFT");
    m_menu.Build(pPack, "MENU");
    m_list.Build(pPack, "MENU_01");
    m_rate.Build(pPack, "QUEST");
    m_dungeonBg.Build(pPack, "DUN_BG");
    m_dungeonName.Build(pPack, "DUN_NAME");
    m_city.Build(pPack, "CITY");
    m_citySpot.Build(pPack, "CITY_W");
    const CatAssetInfo* pCommon = GetCommonUiPack();
    // Follows the builds: these three widgets also take parts from the common pack.
    m_menu.BindParts(pCommon);
    m_list.BindParts(pCommon);
    m_city.BindParts(pCommon);
}

void CWorldMapTop::Update(f32 fStep)
{
    m_map.Update(fStep);
    m_left.Update(fStep);
    m_menu.Update(fStep);
    m_list.Update(fStep);
    m_rate.Update(fStep);
    m_dungeonBg.Update(fStep);
    m_dungeonName.Update(fStep);
    m_city.Update(fStep);
    m_citySpot.Update(fStep);
}

void CWorldMapTop::Calc()
{
    m_map.Calc();
    m_left.Calc();
    m_menu.Calc();
    m_list.Calc();
    m_rate.Calc();
    m_dungeonBg.Calc();
    m_dungeonName.Calc();
    m_city.Calc();
    m_citySpot.Calc();
}

void CWorldMapTop::Draw()
{
    Matrix44 view;
    Matrix44 projection;
    GetCommonUi().GetViewMatrix(&view);
    GetCommonUi().GetProjMatrix(&projection);
    const bool bForced = m_bForced != 0;
    // The city spot normally lies beneath the other widgets; during the news step it is drawn
    // after the city menu instead, so it comes out on top.
    const bool bNews = m_iStep == WORLD_STEP_NEWS;
    if (!bForced) {
        m_map.Draw(view, projection);
    }
    if (!bNews) {
        m_citySpot.Draw(view, projection);
    }
    m_dungeonBg.Draw(view, projection);
    m_dungeonName.Draw(view, projection);
    m_left.Draw(view, projection);
    // With a forced quest there is nothing to choose, so the map and the list are left out and the
    // menu shows just its frame.
    if (bForced) {
        m_menu.DrawFrameOnly(view, projection);
    } else {
        m_menu.Draw(view, projection);
        m_list.Draw(view, projection);
    }
    m_rate.Draw(view, projection);
    m_city.Draw(view, projection);
    if (bNews) {
        m_citySpot.Draw(view, projection);
    }
    GetHelpWinUi().DrawScreen();
    GetMenuTitleUi().DrawScreen();
}

void CWorldMapTop::Release()
{
    m_map.Release();
    m_left.Release();
    m_menu.Release();
    m_list.Release();
    m_rate.Release();
    m_dungeonBg.Release();
    m_dungeonName.Release();
    m_city.Release();
    m_citySpot.Release();
    // The title and help bars are not owned by this object, so they are cleared, not released.
    GetMenuTitleUi().ClearState();
    GetHelpWinUi().ClearState();
    // The widgets go first, then the pack they were built from, and last the memory pool the pack
    // was loaded into.
    m_pack.Release();
    GetGameMem()->FreePool(WORLD_POOL_NAME);
}

// ---- help

void CWorldMapTop::ShowHelp(const char* pszTop, const char* pszMenu)
{
    GetHelpWinUi().Open(GetHelpText(pszTop, 0), GetHelpText(pszMenu, 0), WORLD_HELP_WIDTH_1, WORLD_HELP_WIDTH_2);
}

void CWorldMapTop::ShowWorldHelp()
{
    GetMenuTitleUi().Open(kWorldHeading);
    GetHelpWinUi().Open(GetHelpText("WORLD_TOP_HELP", 0), GetHelpText("WORLD_MENU_HELP", m_menu.GetCursor()),
                        WORLD_HELP_WIDTH_1, WORLD_HELP_WIDTH_2);
}

// ---- transitions

void CWorldMapTop::OpenWorld()
{
    m_map.Open();
    m_left.Open();
    m_menu.Open();
    m_rate.Open();
    ShowWorldHelp();
}

bool CWorldMapTop::IsOpened() const
{
    // Every opened part, the title and help bars included, must have reached its loop; a single
    // one still opening holds back the unlock step.
    return m_map.IsLooping() && m_left.IsLooping() && m_menu.IsLooping() && m_rate.IsLooping() &&
           GetMenuTitleUi().IsLooping() && GetHelpWinUi().IsLooping();
}

void CWorldMapTop::CloseAll()
{
    m_map.Close();
    m_left.Close();
    m_menu.Close();
    m_rate.Close();
    m_dungeonBg.Close();
    m_dungeonName.Close();
    m_city.Close();
    m_citySpot.Close();
    m_map.HideMarker();
    GetMenuTitleUi().Close();
    GetHelpWinUi().Close();
}

void CWorldMapTop::CloseForQuest()
{
    m_map.Close();
    m_left.Close();
    // The menu plays its own closing for a taken quest here. The city widgets are left out, since
    // a quest is reached through the dungeon list.
    m_menu.PlayCloseQuest();
    m_rate.Close();
    m_dungeonBg.Close();
    m_dungeonName.Close();
    GetMenuTitleUi().Close();
    GetHelpWinUi().Close();
}

void CWorldMapTop::OpenDungeonList()
{
    m_menu.PlayDim();
    m_list.Open();
    ShowHelp("DUNGEON_TOP_HELP", "DUNGEON_MENU_HELP");
}

void CWorldMapTop::CloseDungeonList()
{
    m_menu.PlayUndim();
    m_list.PlayBack();
    m_map.HideMarker();
    ShowWorldHelp();
}

void CWorldMapTop::ShowDungeon()
{
    // The background and the name both take their picture from the list's selection, so a dungeon
    // must be selected before this call.
    const s32 iDungeon = m_list.GetSelectedDungeon();
    m_map.Close();
    m_list.PlayHide();
    m_dungeonBg.SetPicture(iDungeon);
    m_dungeonBg.Open();
    m_dungeonName.SetPicture(iDungeon);
    m_dungeonName.Open();
}

void CWorldMapTop::BackToDungeonList()
{
    // Reverses ShowDungeon: the map and the list return while the dungeon's background and name
    // close.
    m_map.Open();
    m_list.PlayReturn();
    m_dungeonBg.Close();
    m_dungeonName.Close();
    GetMenuTitleUi().Open(kWorldHeading);
    ShowHelp("DUNGEON_TOP_HELP", "DUNGEON_MENU_HELP");
}

void CWorldMapTop::OpenCityMenu()
{
    m_menu.HideCursor();
    m_city.Open();
    m_citySpot.Open();
    ShowHelp("CITY_TOP_HELP", "CITY_MENU_HELP");
}

void CWorldMapTop::CloseCityMenu()
{
    m_menu.ShowCursor();
    m_city.Close();
    m_citySpot.Close();
    // The task moves the map's focus on every pass of the city menu, so the marker has to be
    // hidden on leaving.
    m_map.HideMarker();
    ShowWorldHelp();
}

void CWorldMapTop::OpenNewsOver()
{
    m_city.HideCursor();
    m_citySpot.PlayNewsLoop();
    // The bar tells how the news viewer is used while it is open; a text
    // table without its lines leaves the cities' lines up.
    if (GetHelpText("NEWS_TOP_HELP", 0) != nullptr) {
        ShowHelp("NEWS_TOP_HELP", "NEWS_MENU_HELP");
    }
}

void CWorldMapTop::CloseNewsOver()
{
    m_city.ShowCursor();
    m_citySpot.PlayBackFromNews();
    ShowWorldHelp();
}

void CWorldMapTop::OpenTutorialList()
{
    m_menu.HideCursor();
    ShowHelp("TUTORIAL_TOP_HELP", "TUTORIAL_MENU_HELP");
}

void CWorldMapTop::BackToMenu()
{
    m_menu.ShowCursor();
    ShowWorldHelp();
}

void CWorldMapTop::BackFromSave()
{
    GetHelpWinUi().ResetLineScale();
    ShowWorldHelp();
}

void CWorldMapTop::FocusSpot(bool bDungeon)
{
    if (bDungeon) {
        // The spot is taken from the list or the city menu at each call, so the task has to keep
        // calling this for the map to follow the cursor.
        m_map.FocusDungeon(m_list.GetSelectedDungeon());
    } else {
        m_map.FocusCity(m_city.GetCursor());
    }
}
