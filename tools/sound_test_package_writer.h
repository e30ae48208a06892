// The sound test's data: its UI package ("UI"/"SOUND", one layout element
// "SOUND_UI_WIN"), its mouse rectangles (group 7) and its three text tables
// (SOUNDCUE, SOUNDTEXT, SOUNDINFO keyed "SOUND_CUE_nn", "SOUND_TITLE_nn",
// "SOUND_INFO_nn").
//
//   std::vector<u8> package = WriteUiPackage({SoundTestLayoutElement()});
//   groups[7] = SoundTestRects();
//   files["SOUNDCUE"] = WriteTextTable(SoundTestCueTexts(names));
#pragma once

#include <string>
#include <vector>

#include "base/types.h"
#include "tools/mouse_rect_writer.h"
#include "tools/text_table_writer.h"
#include "tools/ui_package_writer.h"

constexpr const char* DEMO_SOUND_UI_PATH = "ui/sound.cat";
// Frames of the opening and closing clips, and of a row highlight's loop.
constexpr s16 SOUND_TEST_CLIP_FRAMES = 6;
constexpr s16 SOUND_TEST_LOOP_FRAMES = 20;

// The window's geometry in the layout's 960 x 544 units (y up, 0 the
// screen's middle). Row r: its icon node "j_sound_r" at (ICON_X, ROW_Y0 -
// PITCH r), just left of the title's start, its title node "font_r" (the
// text's left end) at FONT_X, its plate PLATE_W x PLATE_H centred PLATE_X
// right of the icon node.
constexpr f32 SOUND_TEST_ICON_X = -240.0f;
constexpr f32 SOUND_TEST_FONT_X = -200.0f;
constexpr f32 SOUND_TEST_ROW_Y0 = 150.0f;
constexpr f32 SOUND_TEST_ROW_PITCH = 40.0f;
constexpr f32 SOUND_TEST_PLATE_X = 120.0f;
constexpr f32 SOUND_TEST_PLATE_W = 600.0f;
constexpr f32 SOUND_TEST_PLATE_H = 34.0f;
// The scroll bar's node "j_scroll" beside the rows' right ends, level with
// the middle row; the window sets the bar's track to TRACK units, centred
// on the node.
constexpr f32 SOUND_TEST_SCROLL_X = SOUND_TEST_ICON_X + SOUND_TEST_PLATE_X + SOUND_TEST_PLATE_W * 0.5f + 32.0f;
constexpr f32 SOUND_TEST_SCROLL_Y = SOUND_TEST_ROW_Y0 - 3.0f * SOUND_TEST_ROW_PITCH;
constexpr f32 SOUND_TEST_TRACK = 184.0f;
// The info line's node "font_07" (the text's top left) in a band of the
// window under the rows: the band INFO_BAND_H high, its top INFO_BAND_GAP
// under the last row's plate, as wide as the plates and under them.
constexpr f32 SOUND_TEST_INFO_BAND_GAP = 16.0f;
constexpr f32 SOUND_TEST_INFO_BAND_H = 44.0f;
constexpr f32 SOUND_TEST_INFO_BAND_TOP =
    SOUND_TEST_ROW_Y0 - 6.0f * SOUND_TEST_ROW_PITCH - SOUND_TEST_PLATE_H * 0.5f - SOUND_TEST_INFO_BAND_GAP;
constexpr f32 SOUND_TEST_INFO_X = SOUND_TEST_ICON_X + SOUND_TEST_PLATE_X - SOUND_TEST_PLATE_W * 0.5f + 24.0f;
constexpr f32 SOUND_TEST_INFO_Y = SOUND_TEST_INFO_BAND_TOP - 10.0f;

// The layout: nodes "font_00".."font_06" (rows), "font_07" (info line),
// "j_sound_00".."j_sound_06" (icon places) and "j_scroll"; clips 0 (open),
// 1..7 (row highlights, looping material animations) and 8 (close), each
// with a motion and a material animation.
UiElementDesc SoundTestLayoutElement();
// "list_01".."list_07" (the rows' plates, top to bottom, each one row pitch
// high so that the list has no gaps) and "list_bar" (the scroll bar's track)
// in the 1920 x 1080 reference space.
std::vector<MouseRectDesc> SoundTestRects();
// The centre of one of those rectangles; false for another name.
bool FindSoundTestRectCentre(const std::string& name, f32* pX, f32* pY);
// Entry n of each table for cue n of the music names given.
std::vector<TextTableEntry> SoundTestCueTexts(const std::vector<std::string>& musicNames);
std::vector<TextTableEntry> SoundTestTitleTexts(s32 iCount);
std::vector<TextTableEntry> SoundTestInfoTexts(s32 iCount);
// The same rows ("SOUND_TITLE_nn", "SOUND_INFO_nn") with the texts given.
std::vector<TextTableEntry> SoundTestTitleTexts(const std::vector<std::string>& titles);
std::vector<TextTableEntry> SoundTestInfoTexts(const std::vector<std::string>& notes);
