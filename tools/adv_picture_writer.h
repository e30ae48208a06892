// Writers of the story scene's layer data:
// - picture files of backgrounds ("UI"/"ADVBG"/"%04d") and mob figures
//   ("UI"/"ADVMOB"/"%03d"): texture bundles, one image per texture (a
//   background's image 1 is its still);
// - the effect-mark package ("UI"/"ADVEFF"): elements "K_EFF_00".."K_EFF_10"
//   with four models and texture sets each, and their "<name>_ON" state.
//
//   std::vector<u8> bg = WriteAdvPicture(2, 4);          // picture + still, 4 x 4
//   std::vector<u8> eff = WriteUiPackage(AdvEffectElements());
//   CFnameListWriter w;  AddAdvBgEntry(&w, 1, "adv/bg0001.tex");
#pragma once

#include <string>
#include <vector>

#include "base/types.h"
#include "tools/ui_package_writer.h"

class CFnameListWriter;

// iImages PNG images of iSize x iSize pixels (distinct shades) in a bundle.
std::vector<u8> WriteAdvPicture(s32 iImages, u32 uSize);

// Registry entries "UI"/"ADVBG"/"%04d", "UI"/"ADVMOB"/"%03d" and "UI"/"ADVEFF".
void AddAdvBgEntry(CFnameListWriter* pList, s32 n, const std::string& sPath);
void AddAdvMobEntry(CFnameListWriter* pList, s32 n, const std::string& sPath);
void AddAdvEffectEntry(CFnameListWriter* pList, const std::string& sPath);

// The state element "<owner>_<state>" of a story widget: the owner's nodes
// and one clip, without models or textures of its own.
UiElementDesc AdvStateElement(const UiElementDesc& owner, const std::string& sState, const UiClipDesc& clip);

// Every element of the effect package: per kind four models and texture sets
// and an "ON" state of iOnFrames frames with a material animation.
std::vector<UiElementDesc> AdvEffectElements(s16 iOnFrames = 20);

// The story UI package ("UI"/"ADV"): every element the UI set builds with
// its states (IN of iInFrames frames, looping LOOP, OUT of iInFrames), the
// anchor nodes, the materials the pictures bind to and the picture sets
// NAME_DATA, BG_WIN_DATA, START_NUM, START_TITLE, LIVE_DATA and the three
// AUTO marks.
std::vector<UiElementDesc> AdvUiElements(s16 iInFrames = 10);
// The demo set's story UI: AdvUiElements with pictures and sizes on the 960 x
// 544 layout screen (the talk window along the bottom, its name plate with
// the speaker's name, the wait cursor, the backlog's sheet, rows and arrows).
std::vector<UiElementDesc> DemoAdvUiElements();
// The demo background: the room's picture and its still (story_art.h).
std::vector<u8> WriteDemoAdvBackground();
// Background 2: the room at dusk alone.
std::vector<u8> WriteDemoAdvDuskBackground();
// Background 3: the arena, where the VS mode's scenes play.
std::vector<u8> WriteDemoAdvArenaBackground();
void AddAdvUiEntry(CFnameListWriter* pList, const std::string& sPath);

// The demo set's layer data: background 1 (picture and still), background 2
// (the room at dusk), background 3 (the arena), mob 1, the effect package and the story UI package,
// with their registry list Fnames/advlayer.fnm.
constexpr const char* DEMO_ADV_BG_PATH = "adv/bg0001.tex";
constexpr const char* DEMO_ADV_DUSK_BG_PATH = "adv/bg0002.tex";
constexpr const char* DEMO_ADV_ARENA_BG_PATH = "adv/bg0003.tex";
constexpr const char* DEMO_ADV_MOB_PATH = "adv/mob001.tex";
constexpr const char* DEMO_ADV_EFFECT_PATH = "ui/adveff.cat";
constexpr const char* DEMO_ADV_UI_PATH = "ui/adv.cat";
bool WriteDemoAdvLayerFiles(const std::string& sFolder);
