// The quest board's bundle ("UI"/"QUEST"): one layout element "QUEST_UI"
// whose occurrences are the bundle's items. Models 0..4 (the detail window,
// the start plate, the list, and the party selection's two frames) all
// carry the board's nodes and materials; texture sets 0..7 hold
// QUEST_UI_TEXTURE_ENTRIES images each; clips 0..27 each have a motion and a
// material animation, the looping ones (1, 2, 5, 10, 19) repeating.
//
//   std::vector<u8> package = WriteUiPackage(QuestUiElements());
//
// The board's mouse rectangles are the dungeon list's ("qutitle_01" ..
// "qutitle_06" of section 2, world_package_writer.h).
#pragma once

#include <vector>

#include "base/types.h"
#include "tools/ui_package_writer.h"

constexpr const char* DEMO_QUEST_UI_PATH = "ui/quest.cat";
constexpr s16 QUEST_CLIP_FRAMES = 6;   // a clip that plays once
constexpr s16 QUEST_LOOP_FRAMES = 12;  // a looping clip
constexpr s32 QUEST_UI_CLIPS = 28;
constexpr s32 QUEST_UI_TEXTURE_ENTRIES = 2;
// The list's row nodes "j_q_%02d" stand at this x, at the rows' heights of
// world_package_writer.h (kListRowTop, kListRowStep); each plate is centred
// at kListPlateX.
constexpr f32 kQuestListX = 180.0f;

std::vector<UiElementDesc> QuestUiElements();
