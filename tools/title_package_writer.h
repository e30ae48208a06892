// The title screen's UI package ("UI"/"TITLE") and its mouse rectangles
// (sections 0 and 9 of the rectangle file), with clips of known lengths so
// that a test can count the frames a state takes.
//
//   std::vector<u8> package = WriteUiPackage(TitleUiElements());
//   groups[0] = TitleMenuRects();  groups[9] = DlcPanelRects();
#pragma once

#include <string>
#include <vector>

#include "base/types.h"
#include "tools/mouse_rect_writer.h"
#include "tools/ui_package_writer.h"

constexpr const char* DEMO_TITLE_UI_PATH = "ui/title.cat";
// Frames of every state clip of the title's elements that is not a loop.
constexpr s16 TITLE_CLIP_FRAMES = 6;
// Frames of a loop clip.
constexpr s16 TITLE_LOOP_FRAMES = 12;
// Texture entries of each set (entry 6 is a locked mode's picture).
constexpr s32 TITLE_TEXTURE_ENTRIES = 8;

// The new game / continue rows of "SUBMENU", from the window's anchor (the
// story entry's "j_sub_menu_00" of "HELP", at kTitleSubAnchorX/Y): the plates'
// centre x and the two rows' y.
constexpr f32 kTitleSubAnchorX = 130.0f;
constexpr f32 kTitleSubAnchorY = 110.0f;
constexpr f32 kTitleSubRowX = 50.0f;
constexpr f32 kTitleSubRowY[2] = {14.0f, -26.0f};

// The new-game question ("CONFIRM"): its choice node's y and the two
// choices of "SUBMENU2" on it (centre x, width and height).
constexpr f32 kTitleConfirmSelectY = -40.0f;
constexpr f32 kTitleConfirmChoiceX[2] = {-100.0f, 100.0f};
constexpr f32 kTitleConfirmChoiceW = 150.0f;
constexpr f32 kTitleConfirmChoiceH = 40.0f;

// The content panel ("DLC"): row i's y and its ON and OFF buttons.
constexpr f32 TitleDlcRowY(s32 i) { return 194.0f - 46.0f * f32(i); }
constexpr f32 kTitleDlcOnX = 200.0f;
constexpr f32 kTitleDlcOffX = 300.0f;
constexpr f32 kTitleDlcButtonW = 80.0f;
constexpr f32 kTitleDlcButtonH = 34.0f;

// Every element the title builds: "TITLE", "HELP", "MENU", "SELECT",
// "SUBMENU", "CONFIRM", "SUBMENU2", "DLC", "WIN_DLC".
std::vector<UiElementDesc> TitleUiElements();
// Section 0: "Top_Story".."Top_Exit", "Story_New", "Story_Conti", "New_CPU",
// "New_Candi" (1920 x 1080 reference space).
std::vector<MouseRectDesc> TitleMenuRects();
// Section 9: "btn_on01".."btn_on07", "btn_off01".."btn_off07".
std::vector<MouseRectDesc> DlcPanelRects();
// The centre of a rectangle of the two sections (reference space); false
// when the name is not among them.
bool FindTitleRectCentre(const std::string& name, f32* pX, f32* pY);
