// The character-select panel's package ("UI"/"CHARSEL") and its mouse
// rectangles (section 2 of the rectangle file). Each element holds one
// model, so models 0..7 are the board, the join banners, the cursor, the
// button, the slot icon, the portrait, a spare model and the pick marker;
// texture sets 0..7 go with them and sets 8..12 (CHARSEL_TEXTURE_ENTRIES
// images each) are the icon, portrait, name, button and digit sets.
//
//   std::vector<u8> package = WriteUiPackage(CharSelUiElements());
//   groups[2] = CharSelRects();
#pragma once

#include <string>
#include <vector>

#include "base/types.h"
#include "tools/mouse_rect_writer.h"
#include "tools/ui_package_writer.h"

constexpr const char* DEMO_CHARSEL_UI_PATH = "ui/charsel.cat";
// Frames of a clip that plays once; material animations run for fewer.
constexpr s16 CHARSEL_CLIP_FRAMES = 6;
constexpr s16 CHARSEL_LOOP_FRAMES = 12;
constexpr s32 CHARSEL_TEXTURE_ENTRIES = 24;
// The panel draws the board's slots and its start button this far right of
// their nodes (in the quest's and the tower's pick; the setup menu's 47 units
// less), and the portraits on their nodes as they are.
constexpr f32 CHARSEL_PANEL_SHIFT_X = 282.0f;

// The eight elements in model order, then "CHARSEL_UI_TEX" (no model, five
// texture sets).
std::vector<UiElementDesc> CharSelUiElements();
// "cselicon_u01".."cselicon_u05", "cselicon_d01".."cselicon_d05" and
// "begin_quest" (1920 x 1080 reference space, centred).
std::vector<MouseRectDesc> CharSelRects();
// The centre of one of those rectangles; false for another name.
bool FindCharSelRectCentre(const std::string& name, f32* pX, f32* pY);
