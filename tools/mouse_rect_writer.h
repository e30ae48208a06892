// Writer of the mouse-rectangle file: a cat container whose section 0 holds
// one item per group (item i = group i, at most 16), each the count and the
// records of ui/mouse_rect.h followed by their names.
//
//   std::vector<std::vector<MouseRectDesc>> groups(14);
//   groups[13] = {{"sel2_yes", 760, 700, 300, 80, 1, 1}, {"sel2_no", 1160, 700, 300, 80, 1, 1}};
//   std::vector<u8> file = WriteMouseRectFile(groups);
#pragma once

#include <string>
#include <vector>

#include "base/types.h"

struct MouseRectDesc {
    std::string name;
    f32 fX = 0.0f;
    f32 fY = 0.0f;
    f32 fWidth = 0.0f;
    f32 fHeight = 0.0f;
    u8 uAnchorX = 0;    // 0 left, 1 centre, 2 right
    u8 uAnchorY = 0;    // 0 top, 1 middle, 2 bottom
};

// The layouts' units (960 x 544, origin at the centre, y up) against the
// rectangles' space (1920 x 1080, origin top left, y down): a layout's
// picture fills the whole 16:9 screen.
constexpr f32 RectXOfLayout(f32 fLayoutX) { return (fLayoutX + 480.0f) * (1920.0f / 960.0f); }
constexpr f32 RectYOfLayout(f32 fLayoutY) { return (272.0f - fLayoutY) * (1080.0f / 544.0f); }
constexpr f32 LayoutXOfRect(f32 fRectX) { return fRectX * (960.0f / 1920.0f) - 480.0f; }
constexpr f32 LayoutYOfRect(f32 fRectY) { return 272.0f - fRectY * (544.0f / 1080.0f); }
// A centred rectangle over a box of a layout (centre and size in layout units).
inline MouseRectDesc LayoutRect(const std::string& name, f32 fX, f32 fY, f32 fWidth, f32 fHeight)
{
    return {name, RectXOfLayout(fX), RectYOfLayout(fY), fWidth * (1920.0f / 960.0f), fHeight * (1080.0f / 544.0f), 1, 1};
}

// One group item: count, records, names (each terminated).
std::vector<u8> WriteMouseRectItem(const std::vector<MouseRectDesc>& rects);
// The whole file from group items (already written, possibly damaged).
std::vector<u8> WriteMouseRectFileFromItems(const std::vector<std::vector<u8>>& items);
std::vector<u8> WriteMouseRectFile(const std::vector<std::vector<MouseRectDesc>>& groups);

constexpr const char* DEMO_MOUSE_RECT_PATH = "menu/rect.cat";
// The demo groups: 0 the title menu, 1..3 the world map (2 also the
// character select), 6 the configuration screen, 7 the sound test, 8 the
// paged message box and the tutorial list, 9 the content panel, 13 the yes/no
// buttons, 14 the save/load list, 15 the loading screen, 10 the VS menu.
std::vector<std::vector<MouseRectDesc>> DemoMouseRectGroups();
