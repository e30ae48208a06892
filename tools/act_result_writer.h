// Writers of the stage's result screen pictures (the pause menu's picture
// "PAUSE_UI_MENU" is part of the in-stage display pack, action_ui_writer.h).
//
// The result package ("UI"/"ACT_RESULT") holds the layout elements
// "RESULT_TITLE", "RESULT_WINDOW_A" (text nodes "font_00".."font_16"),
// "RESULT_RANK" (entries 2..5 the rank pictures), "RESULT_WINDOW_B" (anchors
// "j_cha_win_00".."j_cha_win_03"), "RESULT_NEXT", "RESULT_BANNER" (nodes
// "j_lv_main", "j_exp_b_00", "font_00"; twelve entries), "RESULT_BG",
// "RESULT_LILY_BASE" and "RESULT_LILY_HEART" (five clips, sixteen entries
// so every pair rank has its picture). Its raw pictures, loaded whole, are
// "num" (ten digits) and per character "banner0N" (two forms) and "cha0N".
//
//   std::vector<u8> pack = WriteUiPackage(ActResultElements());
//   std::vector<u8> num = WriteActResultPicture(10, 0x20);
#pragma once

#include <string>
#include <vector>

#include "base/types.h"
#include "tools/ui_package_writer.h"

constexpr const char* DEMO_ACT_RESULT_PATH = "ui/act_result/act_result.cat";
// The medal rows of "RESULT_WINDOW_A" (layout units, y up): row k at
// kResultMedalTop - k x kResultMedalStep, its name from kResultMedalNameX,
// its gain ending at kResultMedalGainX.
constexpr f32 kResultMedalTop = 40.0f;
constexpr f32 kResultMedalStep = 30.0f;
constexpr f32 kResultMedalNameX = -80.0f;
constexpr f32 kResultMedalGainX = 400.0f;
// The totals' rows (points 0 to 4): row i at kResultTotalTop - i x
// kResultTotalStep, a line and a gap apart for the font's figures.
constexpr f32 kResultTotalTop = 186.0f;
constexpr f32 kResultTotalStep = 26.0f;
// The banner's points: the level's two digits left of the gain below the
// picture, and the experience bar under both. The figures' box below the
// picture is two cells: the level's ("LV" and its digits) and the gain's
// ("EXP" and the gain's text).
constexpr f32 kResultBannerLevelX = -47.0f;
constexpr f32 kResultBannerGainX = 43.0f;
// The gain's text is drawn at its node's scale: small enough for six
// figures to fit its cell.
constexpr f32 kResultBannerGainScale = 0.75f;
constexpr f32 kResultBannerFiguresY = -34.0f;
// The note in the other form's window, where the figures are not shown:
// both forms of a member gain the experience the form in use's window
// shows.
constexpr const char* kResultOtherFormNote = "SAME EXP";
constexpr f32 kResultBannerBarY = -56.0f;

std::vector<UiElementDesc> ActResultElements();
// A raw picture file of iEntries small images (entry n of shade uShade + 16 n).
std::vector<u8> WriteActResultPicture(s32 iEntries, u8 uShade);
// The result package, "num", the ten banners and the ten heart pictures
// under sFolder, with their registry list (Fnames/act_result.fnm).
bool WriteDemoActResultFiles(const std::string& sFolder);
