// The news viewer's data: its package ("UI"/"GAMENEWS": elements
// "GAMENEWS_UI_W1", model row 0, and "GAMENEWS_UI_W2", model row 1), its
// mouse rectangles (added to section 3 after the city menu's) and the
// report titles of the news text table ("NEWS_NAME_gg_rr").
//
//   std::vector<u8> package = WriteUiPackage(NewsUiElements());
//   groups[3] += NewsRects();
#pragma once

#include <string>
#include <vector>

#include "base/types.h"
#include "tools/mouse_rect_writer.h"
#include "tools/text_table_writer.h"
#include "tools/ui_package_writer.h"

constexpr const char* DEMO_NEWS_UI_PATH = "ui/gamenews.cat";
constexpr s16 NEWS_CLIP_FRAMES = 6;

// Where the viewer stands (layout units: 960 x 544, centred, y up): a panel
// left of the city menu, which stays on the right while the news is open;
// the character grid in its upper part (grid index g = row x 5 + column),
// the report list's three rows below it.
constexpr f32 NEWS_PANEL_X = -218.0f;
constexpr f32 NEWS_PANEL_Y = 8.0f;
constexpr f32 NEWS_PANEL_W = 508.0f;
constexpr f32 NEWS_PANEL_H = 424.0f;
constexpr f32 NEWS_GRID_LEFT_X = -396.0f;  // column 0's centre
constexpr f32 NEWS_GRID_TOP_Y = 134.0f;    // row 0's centre
constexpr f32 NEWS_CELL_PITCH_X = 92.0f;
constexpr f32 NEWS_CELL_PITCH_Y = 96.0f;
constexpr f32 NEWS_CELL_SIZE = 84.0f;
constexpr f32 NEWS_ROW_X = -222.0f;
constexpr f32 NEWS_ROW_TOP_Y = -66.0f;     // report row 0's centre
constexpr f32 NEWS_ROW_PITCH = 50.0f;
constexpr f32 NEWS_ROW_W = 420.0f;
constexpr f32 NEWS_ROW_H = 42.0f;
constexpr f32 NEWS_TITLE_INSET = 16.0f;    // a title's start from its row's left end

// A box by its centre and size.
struct NewsBox {
    f32 fX = 0.0f;
    f32 fY = 0.0f;
    f32 fW = 0.0f;
    f32 fH = 0.0f;
};
NewsBox NewsCellBox(s32 iGrid);
NewsBox NewsRowBox(s32 iRow);

// Row 0: motions 0 (open), 1..10 (a character shown), 11..20 (its list
// opens), 21 (close); row 1: motions 0 (open), 1 (loop), 2 (close) and the
// nodes "font_00".."font_02" (a title's left end), "j_cur_00".."j_cur_02"
// (right of the row) and "j_new_00".."j_new_02" (inside the row's right end).
// Every clip has a material animation as long as its motion. No pictures:
// the demo draws them over this (news_art.h).
std::vector<UiElementDesc> NewsUiElements();
// "arccicon_u01".."arccicon_u05", "arccicon_d01".."arccicon_d05",
// "repotitle_01".."repotitle_03" (1920 x 1080, centred): the cells and the
// report rows.
std::vector<MouseRectDesc> NewsRects();
bool FindNewsRectCentre(const std::string& name, f32* pX, f32* pY);
// Titles "NEWS_NAME_gg_00".."_02" for grid index g.
std::vector<TextTableEntry> NewsTitleTexts(s32 iGrid, const std::vector<std::string>& titles);
// The demo's report titles of grid index g (none: that character has no
// news), and all of them as texts of the news table.
std::vector<std::string> DemoNewsTitles(s32 iGrid);
std::vector<TextTableEntry> DemoNewsTexts();
