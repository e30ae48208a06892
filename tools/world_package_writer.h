// The world map screen's UI package ("UI"/"WORLD") and its mouse rectangles
// (sections 1, 2 and 3 of the rectangle file), with clips of known lengths
// so that a test can count the frames a state takes.
//
//   std::vector<u8> package = WriteUiPackage(WorldUiElements());
//   groups[1] = WorldMenuRects();  groups[2] = DungeonListRects();  groups[3] = CityMenuRects();
#pragma once

#include <string>
#include <vector>

#include "base/types.h"
#include "tools/mouse_rect_writer.h"
#include "tools/ui_package_writer.h"

constexpr const char* DEMO_WORLD_UI_PATH = "ui/world.cat";
constexpr s16 WORLD_CLIP_FRAMES = 6;    // every state clip that is not a loop
constexpr s16 WORLD_LOOP_FRAMES = 12;   // a loop clip
constexpr s32 WORLD_PICTURE_ENTRIES = 11;

// The city menu's rows ("CITY"): row i's cursor node "j_cur_%02d" at
// (kCityCursorX, kCityRowTop - kCityRowStep i), its plate (kCityPlateW x
// kCityPlateH) centred kCityPlateX right of that node, and its NEW mark's
// node "j_new_%02d" at kCityNewX on the plate's right end.
constexpr f32 kCityCursorX = 140.0f;
constexpr f32 kCityNewX = 330.0f;
constexpr f32 kCityRowTop = 120.0f;
constexpr f32 kCityRowStep = 45.0f;
constexpr f32 kCityPlateX = 100.0f;
constexpr f32 kCityPlateW = 160.0f;
constexpr f32 kCityPlateH = 36.0f;

// The world map's main menu ("MENU"): entry i's node "j_menu_%02d" at
// (kWorldMenuX, kWorldMenuTop - kWorldMenuStep i), its plate (kWorldMenuPlateW
// x kWorldMenuPlateH) centred kWorldMenuPlateX right of it.
constexpr f32 kWorldMenuX = -380.0f;
constexpr f32 kWorldMenuTop = 150.0f;
constexpr f32 kWorldMenuStep = 40.0f;
constexpr f32 kWorldMenuPlateX = 60.0f;
constexpr f32 kWorldMenuPlateW = 240.0f;
constexpr f32 kWorldMenuPlateH = 36.0f;

// The dungeon list's rows ("MENU_01") lie where the quest board's rows lie,
// and the two lists share their mouse rectangles: row r at y kListRowTop -
// kListRowStep r, the board's plate (kListPlateW x kListPlateH) centred at x
// kListPlateX; the dungeon list's nodes "j_q_%02d" stand at kDungeonListX,
// its plates (kDungeonPlateW x kDungeonPlateH) inside the board's.
constexpr f32 kListRowTop = 180.0f;
constexpr f32 kListRowStep = 60.0f;
constexpr f32 kListPlateX = 275.0f;
constexpr f32 kListPlateW = 330.0f;
constexpr f32 kListPlateH = 50.0f;
constexpr f32 kDungeonListX = 215.0f;
constexpr f32 kDungeonPlateW = 300.0f;
constexpr f32 kDungeonPlateH = 46.0f;

// Every element the world map builds: "MAP", "PLACE", "PLACE_CITY",
// "PLACE_DUNGEON", "LEFT", "MENU", "MENU_01", "QUEST", "DUN_BG", "DUN_NAME",
// "CITY", "CITY_W".
std::vector<UiElementDesc> WorldUiElements();
// Section 1: "world_quest" .. "world_exit" (1920 x 1080 reference space).
std::vector<MouseRectDesc> WorldMenuRects();
// Section 2: "qutitle_01" .. "qutitle_06".
std::vector<MouseRectDesc> DungeonListRects();
// Section 3: "city_sor", "city_calva", "city_tiska", "city_ombr", "city_news".
std::vector<MouseRectDesc> CityMenuRects();
// The centre of a rectangle of the three sections (reference space); false
// when the name is not among them.
bool FindWorldRectCentre(const std::string& name, f32* pX, f32* pY);
