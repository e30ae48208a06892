// The tower menu's package ("UI"/"TOWER"). Element "TOWER" holds models
// 0..6 (the main panel, the title, the floor window, the information panel,
// the floor-50 report, its stamp effect and the character row) with their
// texture sets 0..6, every model carrying all the tower joints and
// materials. Elements "TOWER_TEX0".."TOWER_TEX2" hold one texture set each
// (TOWER_TEXTURE_ENTRIES images). The motion sets ("TOWER_MAIN",
// "TOWER_TITLE_S", "TOWER_BUTTON", "TOWER_INFO", "TOWER_50",
// "TOWER_50_EFF", "TOWER_MIN_CHAR") have no model; every clip has a motion
// and a material animation, the idle ones looping.
//
//   std::vector<u8> package = WriteUiPackage(TowerUiElements());
#pragma once

#include <vector>

#include "base/types.h"
#include "tools/mouse_rect_writer.h"
#include "tools/text_table_writer.h"
#include "tools/ui_package_writer.h"

constexpr const char* DEMO_TOWER_UI_PATH = "ui/tower.cat";
constexpr s16 TOWER_CLIP_FRAMES = 6;
constexpr s16 TOWER_LOOP_FRAMES = 12;
constexpr s32 TOWER_TEXTURE_ENTRIES = 60;

// The drawn floor list's column (layout units, y up): floor k's window
// (TOWER_WINDOW_W x TOWER_WINDOW_H) at (TOWER_LIST_X, TOWER_LIST_TOP -
// TOWER_LIST_STEP (10 - k)), the lowest floor at the bottom ("up" climbs),
// the list's up and down arrows above and below it.
constexpr f32 TOWER_LIST_X = 220.0f;
constexpr f32 TOWER_LIST_TOP = 191.4f;
constexpr f32 TOWER_LIST_STEP = 38.3f;
constexpr f32 TOWER_WINDOW_W = 296.0f;
constexpr f32 TOWER_WINDOW_H = 34.0f;
constexpr f32 TOWER_UP_ARROW_Y = TOWER_LIST_TOP + 36.0f;
constexpr f32 TOWER_DOWN_ARROW_Y = TOWER_LIST_TOP - TOWER_LIST_STEP * 9.0f - 44.0f;

std::vector<UiElementDesc> TowerUiElements();
// Section 11 of the rectangle file: "floor_01".."floor_10" (the ten floor
// windows, top to bottom) and the arrows "floor_ucursor", "floor_dcursor"
// (1920 x 1080 reference space, centred).
std::vector<MouseRectDesc> TowerRects();
// The tower's help texts (table "HELP"): the menu's help lines, the floor-50
// report line, the reset question, and the question after a cleared floor,
// whose two parts stand either side of the floor number as the game
// formats it, two characters wide ("%2d").
std::vector<TextTableEntry> TowerHelpTexts();
