// Writer of the action stage's display package ("UI"/"ACTION", loaded into
// the pack "ACTION_UI") and the gauge window's face images.
//
//   std::vector<u8> pack = WriteActionUiPackage();      // every texture
//   std::vector<u8> cut  = WriteActionUiPackage(5);     // "ACTION_UI" 0..4 only
//
// The package holds the texture sets "ACTION_UI" (occurrences 0..n-1),
// "PAUSE_UI_MENU", "PAUSE_UI_CONTI", "MAP_UI00", "MAP_UI01" and the cut-in
// "COSBRK_UI" (one model, one texture set, one motion and its clip).
// Face images are raw texture files found under "UI", "ACTION_UI" and the
// character key ("n00".."n09", "g00".."g09").
#pragma once

#include <string>
#include <vector>

#include "base/types.h"
#include "tools/ui_package_writer.h"

constexpr s32 ACTION_UI_TEXTURES = 12;
// Frames of the cut-in's motion and clip (played at half a frame per pass):
// it stays up about a second unless the scene stops it first.
constexpr s16 DEMO_COSBRK_UI_FRAMES = 30;
constexpr const char* DEMO_ACTION_UI_PATH = "ui/action.cat";

std::vector<UiElementDesc> ActionUiElements(s32 nActionTextures = ACTION_UI_TEXTURES);
std::vector<u8> WriteActionUiPackage(s32 nActionTextures = ACTION_UI_TEXTURES);
// A face image: one small image.
std::vector<u8> WriteActionFaceFile(u8 uShade);
// Path of the face image of a key under the demo folder ("ui/face_n00.tex").
std::string ActionFacePath(const char* pszKey);
