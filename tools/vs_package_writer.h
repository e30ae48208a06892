// The VS menu's UI package ("UI"/"VSMODE") and its mouse rectangles
// (section 10 of the rectangle file), with clips of known lengths so that a
// test can count the frames a state takes.
//
//   std::vector<u8> package = WriteUiPackage(VsUiElements());
//   groups[10] = VsMenuRects();
#pragma once

#include <string>
#include <vector>

#include "base/types.h"
#include "tools/mouse_rect_writer.h"
#include "tools/text_table_writer.h"
#include "tools/ui_package_writer.h"

constexpr const char* DEMO_VS_UI_PATH = "ui/vsmode.cat";
constexpr s16 VS_CLIP_FRAMES = 6;    // every state clip that is not a loop
constexpr s16 VS_LOOP_FRAMES = 12;   // a loop clip
constexpr s32 VS_FIGHTER_PATTERNS = 22;  // fighters 0..18 and the three slot marks

// The help bar ("HELP", layout units, 960 x 544 centred, y up), on the
// screen's bottom edge: one plate the whole width, the heading's tab over its
// left end with the heading right-aligned at node "font_00"; the message
// beside the tab (from VS_HELP_MESSAGE_LEFT), starting at node "font_01".
constexpr f32 VS_HELP_BAR_Y = -254.0f;
constexpr f32 VS_HELP_BAR_HEIGHT = 36.0f;
constexpr f32 VS_HELP_HEADING_LEFT = -474.0f;
constexpr f32 VS_HELP_HEADING_RIGHT = -230.0f;
constexpr f32 VS_HELP_HEADING_END = -236.0f;
constexpr f32 VS_HELP_MESSAGE_LEFT = -228.0f;
constexpr f32 VS_HELP_MESSAGE_RIGHT = 472.0f;
constexpr f32 VS_HELP_MESSAGE_START = -216.0f;

// The board's slot nodes "j_entry_00".."09" (layout units). A winner walks
// fixed distances up the bracket, so the slots stand where those walks meet:
// a pair 96 apart, the pairs' middles 180, 194, 186 and 193 apart, slots 4..7
// 64 higher than the others (their half of the bracket has one round more).
f32 VsEntryNodeX(s32 iSlot);
f32 VsEntryNodeY(s32 iSlot);

// The settings panel ("SETTING", layout units) in the screen's top right
// corner, as close to the screen's right edge as to its top, its left edge
// just right of the widest place a winner's icon reaches on the board (the
// tower's right edge): its lines start VS_SETTING_INDENT in from its left
// edge and must end as far short of its right edge.
constexpr f32 VS_SETTING_LEFT = 276.0f;
constexpr f32 VS_SETTING_RIGHT = 478.0f;
constexpr f32 VS_SETTING_BOTTOM = 146.0f;
constexpr f32 VS_SETTING_TOP = 270.0f;
constexpr f32 VS_SETTING_INDENT = 8.0f;
// The x of the panel's line node "font_00".."font_03": the heading centred
// on the panel, the other three lines starting VS_SETTING_INDENT inside it.
f32 VsSettingNodeX(s32 iLine);

// Where the board's picture lies: a band across the screen between the help
// bar and the settings panel, and a tower in the middle, between the title
// (its right edge at x -250) and the settings panel, up to the screen's top.
struct VsBoardShape {
    f32 fBandX0 = -472.0f, fBandX1 = 472.0f, fBandY0 = -236.0f, fBandY1 = VS_SETTING_BOTTOM - 2.0f;
    f32 fTowerX0 = -200.0f, fTowerX1 = VS_SETTING_LEFT - 1.0f, fTowerY1 = 272.0f;
};
inline VsBoardShape VsBoardOutline() { return {}; }

// Every element the VS menu's widgets build: "BG", "TITLE", "HELP",
// "SETTING", "CHAPTER00".."CHAPTER04", "SELECT" with its label textures
// "SELECT_DATA01".."SELECT_DATA04", "ICON" with "ICON_DATA", "CHASL",
// "CHA_VS", "CHA_VS_ST", "CHA_VS_NAME", "VS_START", "TALK", "AFTER", "WIN"
// and the tournament board "TOURNA" with its slot nodes "j_entry_00".."09".
std::vector<UiElementDesc> VsUiElements();
// Section 10: the list menus' entries ("diff_wimpy" .. "proc_retry"), the
// board's slots ("place_01" .. "place_10") and the fighter grid's nineteen
// positions ("esel_sorel" .. "esel_blobo")
// (1920 x 1080 reference space).
std::vector<MouseRectDesc> VsMenuRects();
// The centre of a rectangle of section 10; false when the name is not there.
bool FindVsRectCentre(const std::string& name, f32* pX, f32* pY);
// The help bar's lines of the HELP table, in table order: the headings
// "VSMODE_TOP_HELP00".."04" and the messages "VSMODE_MENU_HELP00".."08"
// (07 and 08 with one occurrence per choice).
std::vector<TextTableEntry> VsHelpBarTexts();
