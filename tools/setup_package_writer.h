// The setup menu's data: its bundle ("UI"/"SETUP", the setup pack) and its
// mouse rectangles (groups 4 and 5).
//
//   std::vector<u8> package = WriteUiPackage(SetupUiElements());
//   groups[4] = SetupMenuRects();
//
// The top's layout "SETUP_UI_TOP" carries the cursor joints "j_cur_00" ..
// "j_cur_03" and clips 0..9 (1..4 loop); the frame line "SETUP_UI_LINE"
// clips 0..2 (1 loops); the command list's window "SETUP_SKILL_WIN" carries
// "j_cur_up", "j_cur_down" and the swapped materials "KLD7_cha_maru",
// "KLD7_cha_name", "KLD7_waza_list", and its key help "SETUP_SKILL_HLP";
// both clips 0..2 (1 loops). Texture sets "SETUP_UI_TEX_1".."SETUP_UI_TEX_4"
// hold SETUP_UI_TEXTURE_ENTRIES images each. The equipment screen's
// elements "SETUP_SET_UI_WIN" (its slot, picture, arrow, status and list
// window anchors), "SETUP_SET_UI_BG", the arrows "SETUP_SET_R"/"_L", the
// slot box "SETUP_SET_MIN_WIN", the cursor "SETUP_SET_CSL", the list window
// "SETUP_SET_SKILLWIN", "SETUP_SET_ITEMICON", "SETUP_SET_LV" and
// "SETUP_UI_CHARGRAP" carry the nodes, materials and clips it plays.
#pragma once

#include <vector>

#include "base/types.h"
#include "tools/mouse_rect_writer.h"
#include "tools/ui_package_writer.h"

constexpr const char* DEMO_SETUP_UI_PATH = "ui/setup.cat";
constexpr const char* DEMO_SETUP_BG_PATH = "ui/setup_bg00.tex";
constexpr s32 SETUP_RECT_GROUP = 4;
constexpr s32 SETUP_UI_TEXTURE_ENTRIES = 100;  // list pictures reach entry 99
constexpr s16 SETUP_CLIP_FRAMES = 6;
// The command list's key help along the foot of its window (a picture, so
// the keyboard's default keys: page, character, form).
constexpr const char* SETUP_COMMAND_KEY_HELP = "UP/DOWN: PAGE   Q/R: CHARACTER   I: FORM";
constexpr s16 SETUP_LOOP_FRAMES = 12;
// The command window's rows: each cursor node, and its plate's centre this
// far right of it (the cursor's arrow stands on the node).
constexpr f32 SETUP_COMMAND_NODE_X = 175.0f;
constexpr f32 SETUP_COMMAND_PLATE_X = 145.0f;
constexpr f32 SETUP_COMMAND_TOP_Y = 122.0f;
constexpr f32 SETUP_COMMAND_STEP = 80.0f;
constexpr f32 SETUP_COMMAND_PLATE_W = 250.0f;
constexpr f32 SETUP_COMMAND_PLATE_H = 34.0f;
// The command list's page arrows ("j_cur_up", "j_cur_down" of its window).
constexpr f32 SETUP_SKILL_ARROW_Y[2] = {220.0f, -200.0f};
// The equipment screen's slots: two columns of anchors ("j_eq_00".. from
// the top), each slot's box this far right of its anchor.
constexpr f32 SETUP_SLOT_COLUMN_X[2] = {-300.0f, 100.0f};
constexpr f32 SETUP_SLOT_TOP_Y = 160.0f;
constexpr f32 SETUP_SLOT_STEP = 40.0f;
constexpr f32 SETUP_SLOT_BOX_X = 30.0f;
constexpr f32 SETUP_SLOT_BOX_W = 230.0f;
constexpr f32 SETUP_SLOT_BOX_H = 34.0f;
// The status panel under each column: the six labels' picture (block
// letters of scale 2 from 4 pixels in, one 16-pixel row each, drawn over
// this rectangle, centred this far right of the column) and the values,
// right-aligned at their nodes "font_00".."font_05" (form A) and
// "font_06".."font_11" (form B), clear of the widest label by a figure of
// five digits.
constexpr const char* SETUP_STATUS_LABELS[6] = {"HP", "SP", "ATTACK", "DEFENSE", "SPEED", "NEXT"};
constexpr s32 SETUP_STATUS_LABEL_PICTURE_W = 128;
constexpr s32 SETUP_STATUS_LABEL_INDENT = 4;
constexpr s32 SETUP_STATUS_LABEL_SCALE = 2;
constexpr f32 SETUP_STATUS_LABELS_X = -85.0f;
constexpr f32 SETUP_STATUS_LABELS_Y = -135.0f;
constexpr f32 SETUP_STATUS_LABELS_W = 130.0f;
constexpr f32 SETUP_STATUS_LABELS_H = 132.0f;
constexpr f32 SETUP_STATUS_VALUE_X[2] = {-250.0f, 150.0f};
// The equipment screen's form picture (row "SETUP_UI_CHARGRAP", its quad
// centred on the front anchor "j_cha_00") and the level plate's anchor
// "j_cha_00_lv" under it. A character shown with one picture has both moved
// 70 units left by the screen: the picture is narrow enough that it then
// still ends right of the second column's plate and boxes (x 245), and
// short enough to leave the arrows above it clear.
constexpr f32 SETUP_PICTURE_X = 395.0f;
constexpr f32 SETUP_PICTURE_Y = 24.0f;
constexpr f32 SETUP_PICTURE_W = 150.0f;
constexpr f32 SETUP_PICTURE_H = 294.0f;
constexpr f32 SETUP_PICTURE_LEVEL_Y = -150.0f;
// The character arrows of the equipment screen ("j_l", "j_r", over the
// picture's top corners, beside the form names' row, the left one clear of
// the slots' second column) and the lily-rank list ("j_l", "j_r"): the
// arrows' pictures are square.
constexpr f32 SETUP_EQUIP_ARROW_X[2] = {280.0f, 440.0f};
constexpr f32 SETUP_EQUIP_ARROW_Y = 200.0f;
constexpr f32 SETUP_LILY_ARROW_X[2] = {-440.0f, 440.0f};
constexpr f32 SETUP_SIDE_ARROW_SIZE = 56.0f;
// The lily-rank list: the three rows' joints, the rows' plates, and the
// up and down arrows' joints.
constexpr f32 SETUP_LILY_ROW_TOP_Y = 120.0f;
constexpr f32 SETUP_LILY_ROW_STEP = 120.0f;
constexpr f32 SETUP_LILY_ROW_W = 470.0f;
constexpr f32 SETUP_LILY_ROW_H = 104.0f;
constexpr f32 SETUP_LILY_ARROW_Y = 200.0f;
// The medal grid: five cells a row, two rows, and its scroll bar's joint.
constexpr f32 SETUP_MEDAL_CELL_X0 = -300.0f;
constexpr f32 SETUP_MEDAL_CELL_STEP_X = 150.0f;
constexpr f32 SETUP_MEDAL_CELL_Y = 80.0f;  // up and down
constexpr f32 SETUP_MEDAL_CELL_SIZE = 100.0f;
constexpr f32 SETUP_MEDAL_SCROLL_X = 420.0f;
// The reward screen's five level plates: their joints down the window and
// the plates this far right of them.
constexpr f32 SETUP_REWARD_NODE_X = 60.0f;
constexpr f32 SETUP_REWARD_TOP_Y = 160.0f;
constexpr f32 SETUP_REWARD_STEP = 80.0f;
constexpr f32 SETUP_REWARD_PLATE_X = 60.0f;
constexpr f32 SETUP_REWARD_PLATE_W = 600.0f;
constexpr f32 SETUP_REWARD_PLATE_H = 66.0f;
constexpr f32 SETUP_REWARD_FINGER_X = -246.0f;  // from the joint

std::vector<UiElementDesc> SetupUiElements();
// "top_setup", "top_command", "top_lily", "top_medal" (top to bottom), then
// "Cmnd_UpButton" and "Cmnd_DwButton", the equipment screen's character
// arrows and its eleven equipment and six skill slots, and the lily-rank
// list's "Lily_Box01".."Lily_Box03", "Lily_UpButton", "Lily_DwButton",
// "Lily_ChCursor_L", "Lily_ChCursor_R" (1920 x 1080 reference space).
std::vector<MouseRectDesc> SetupMenuRects();
// Group 5: the medal grid's cells "medallist_u01".."medallist_u05" and
// "medallist_d01".."medallist_d05", its bar "medallist_bar", and the reward
// screen's "reward_01".."reward_05".
constexpr s32 SETUP_MEDAL_RECT_GROUP = 5;
std::vector<MouseRectDesc> SetupMedalRects();
// The raw 2-D background "bg00": one 512 x 256 picture.
std::vector<u8> WriteSetupBackground();
