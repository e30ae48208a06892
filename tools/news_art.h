// Drawn art for the news viewer's package (over the plain layout of
// news_package_writer.h, same nodes and clips).
//
// What the screen draws, and where:
//   - "GAMENEWS_UI_W1" (row 0): the viewer's window left of the city menu,
//     its heading, the ten character cells (each on its mouse rectangle:
//     the character's bust and name; a character without news dimmed, so
//     marked), a highlight frame on the current cell ("j_sel", placed on
//     cell g by motion g + 1), a chosen frame ("j_pick", motion g + 11,
//     while the report list is open) and, over the list, the current
//     character's label ("j_name_gg").
//   - "GAMENEWS_UI_W2" (row 1): the report list's plate with a row plate
//     under each title node ("font_00".."font_02"); the code draws the
//     titles, the NEW marks and the cursor at the row nodes.
// Clips fade the rows in and out (row 0: clip 0 in, clip 1 out; row 1: 0
// in, 1 loop, 2 out), as the viewer plays them.
//
//   std::vector<u8> package = WriteUiPackage(NewsArtElements());
#pragma once

#include <vector>

#include "tools/ui_package_writer.h"

std::vector<UiElementDesc> NewsArtElements();
