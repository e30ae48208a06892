// The configuration screen's UI package ("UI"/"CONFIG"/"RSteam") and its
// mouse rectangles (section 6 of the rectangle file), with clips of known
// lengths so that a test can count the frames a state takes.
//
//   std::vector<u8> package = WriteUiPackage(ConfigUiElements());
//   groups[6] = ConfigMouseRects();
#pragma once

#include <string>
#include <vector>

#include "base/types.h"
#include "tools/mouse_rect_writer.h"
#include "tools/ui_package_writer.h"

constexpr const char* DEMO_CONFIG_UI_PATH = "ui/config.cat";
// Frames of every state clip that is not a loop, and of a loop.
constexpr s16 CONFIG_CLIP_FRAMES = 4;
constexpr s16 CONFIG_LOOP_FRAMES = 12;
// Pictures of the size-label set "CONF_RESO_LIST" (one per screen size).
constexpr s32 CONFIG_RESO_LABELS = 10;

// The background, the tab strip (with its swap set), the description
// window, the video page's side arrows, the pages of tabs 0..6 and the size
// labels.
std::vector<UiElementDesc> ConfigUiElements();
// Section 6: the seven tabs and the rectangles of the sound-and-camera, game
// and video pages (1920 x 1080 reference space, centre-anchored).
std::vector<MouseRectDesc> ConfigMouseRects();
// The centre of a rectangle of section 6; false when the name is not there.
bool FindConfigRect(const std::string& name, MouseRectDesc* pOut);
