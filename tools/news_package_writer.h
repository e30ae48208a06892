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

// Row 0: motions 0 (open), 1..10 (a character shown), 11..20 (its list
// opens), 21 (close); row 1: motions 0 (open), 1 (loop), 2 (close) and the
// nodes "font_00".."font_02", "j_cur_00".."j_cur_02", "j_new_00".."j_new_02".
// Every clip has a material animation as long as its motion.
std::vector<UiElementDesc> NewsUiElements();
// "arccicon_u01".."arccicon_u05", "arccicon_d01".."arccicon_d05",
// "repotitle_01".."repotitle_03" (1920 x 1080, centred).
std::vector<MouseRectDesc> NewsRects();
bool FindNewsRectCentre(const std::string& name, f32* pX, f32* pY);
// Titles "NEWS_NAME_gg_00".."_02" for grid index g.
std::vector<TextTableEntry> NewsTitleTexts(s32 iGrid, const std::vector<std::string>& titles);
