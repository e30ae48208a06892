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

// The layout: nodes "font_00".."font_06" (rows), "font_07" (info line),
// "j_sound_00".."j_sound_06" (icon places) and "j_scroll"; clips 0 (open),
// 1..7 (row highlights, looping material animations) and 8 (close), each
// with a motion and a material animation.
UiElementDesc SoundTestLayoutElement();
// "list_01".."list_07" (the rows, top to bottom) and "list_bar" (1920 x 1080
// reference space).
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
