// Writer of UI packages: cat archives whose layout elements each use one
// name in section 0 (layout models), 1 (texture sets, and "%s_SWAP"), 2
// (motions: occurrence n = state n) and 6 (material animations).
//
//   UiElementDesc e("TITLE");
//   e.nodes = {{"j_main", 0, 10, 0}, {"font_00", 5, 0, 0}};
//   e.clips = {UiClipDesc(10), UiClipDesc(20, true), UiClipDesc(10)};   // in, loop, out
//   e.bSwap = true;
//   std::vector<u8> package = WriteUiPackage({e});
//
// Each model is a quad (afQuad, 16 x 16 by default) over node 0 ("root", at the origin) with the element's
// nodes as children of root, one material per name in `materials` (texture
// slot 0 = texture 0). Motions hold every node of the model; root's x goes
// from 0 to fRootMoveX over the clip (a key each frame), so a pose shows
// which clip plays and how far.
// Material animations are written only for clips with fMatAnimFrames > 0;
// their occurrences count those clips alone.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "base/types.h"

struct UiNodeDesc {
    std::string name;
    f32 fX = 0.0f;
    f32 fY = 0.0f;
    f32 fZ = 0.0f;
};

struct UiClipDesc {
    UiClipDesc() = default;
    explicit UiClipDesc(s16 iFrames, f32 fMatAnim = 0.0f, f32 fMove = 0.0f)
        : iFrameCount(iFrames), fMatAnimFrames(fMatAnim), fRootMoveX(fMove)
    {
    }
    s16 iFrameCount = 10;
    f32 fMatAnimFrames = 0.0f;  // 0: no material animation
    bool bMatAnimLoop = false;
    f32 fRootMoveX = 0.0f;
    s32 iExtraJoints = 0;       // joints beyond the model's nodes (unused names)
    bool bWriteMotion = true;   // false: no motion file for this clip
};

struct UiElementDesc {
    UiElementDesc() = default;
    explicit UiElementDesc(std::string sName) : name(std::move(sName)) {}

    std::string name;
    s32 iModelCount = 1;                     // model files: rows of a widget
    std::vector<UiNodeDesc> nodes;           // children of "root"
    std::vector<std::string> materials;      // empty: one material "<name>_mat"
    s32 iTextureSets = 1;                    // texture sets (occurrences 0..)
    s32 iTextureEntries = 4;                 // images per set
    bool bSwap = false;                      // also "<name>_SWAP"
    s32 iSwapEntries = 10;
    std::vector<UiClipDesc> clips;
    // Every model's quad: left, bottom, right, top in layout units (y up);
    // a quad other than the default maps the whole picture (top row at the top).
    std::array<f32, 4> afQuad = {-8.0f, -8.0f, 8.0f, 8.0f};
    // When not empty: the PNG files of every texture set in place of the flat
    // shades (the quad maps them whole).
    std::vector<std::vector<u8>> images;
};

std::vector<u8> WriteUiPackage(const std::vector<UiElementDesc>& elements);

// Names of the demo common package's elements and its registry entry.
constexpr const char* DEMO_COMMON_UI_PATH = "ui/common.cat";
// Every element the common UI builds from "UI"/"COMMON".
std::vector<UiElementDesc> CommonUiElements();
// The common package, the title's and the sound test's packages, the
// mouse-rectangle file and their registry list
// (Fnames/ui.fnm) under sFolder.
bool WriteDemoUiFiles(const std::string& sFolder);

// A node or entry name numbered by a printf-style format with one integer
// ("j_menu_%02d", 3 -> "j_menu_03").
std::string NumberedName(const char* pszFormat, s32 i);
