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
// Each model is a quad over node 0 ("root", at the origin) with the element's
// nodes as children of root, one material per name in `materials` (texture
// slot 0 = texture 0). Motions hold every node of the model; root's x goes
// from 0 to fRootMoveX over the clip (a key each frame), so a pose shows
// which clip plays and how far.
// Material animations are written only for clips with fMatAnimFrames > 0
// or a look; their occurrences count those clips alone.
#pragma once

#include <string>
#include <vector>

#include "base/types.h"

struct UiNodeDesc {
    std::string name;
    f32 fX = 0.0f;
    f32 fY = 0.0f;
    f32 fZ = 0.0f;
    // The node it hangs from (empty: root), so that it moves with it; the
    // place above stays the node's place in the model at rest. Only the
    // drawn packages' writer (ui_art_map.h) links nodes: WriteUiPackage
    // hangs every node from root.
    std::string parent = {};
    // Turned this far about the screen's axis (radians, counter-clockwise)
    // in every clip; what the screen hangs on the node turns with it.
    f32 fTurn = 0.0f;
};

// A scroll list's arrow nodes stand unturned: the length cursor points up
// in its in/loop/out clips and down in its appear clips (the mirrored set),
// which the lower arrow plays.

struct MotionJointDesc;
// A node's joint in a clip's motion: its name key and, for a turned node,
// its turn (rotation z) at frame 0; no other keys, so the node keeps its
// place in the model.
MotionJointDesc UiNodeJoint(const UiNodeDesc& n);

// A textured quad of a layout model: centre and size in the model's space
// (the common UI camera maps 960 x 544 units onto the screen, y up), skinned
// to a node (empty: root) so the node's motion moves and scales it; its
// lower edge may follow a second node (a window that grows between j_up and
// j_down); texture coordinates of the material's picture (0..1, v down the
// picture). Models with quads bind each node at its place (inverse bind =
// the node's place undone), so a node at rest leaves its quads where given.
struct UiQuadDesc {
    f32 fX = 0.0f;
    f32 fY = 0.0f;
    f32 fW = 16.0f;
    f32 fH = 16.0f;
    s32 iMaterial = 0;
    f32 afUv[4] = {0.0f, 0.0f, 1.0f, 1.0f};  // u0 v0 u1 v1
    std::string node;
    std::string nodeBottom;  // empty: node
    s32 iGroup = 0;          // mesh group (code may tint groups apart)
};

// A node's scale or place keyed over a clip: list 0..2 place x y z, 6..8
// scale x y z; the value goes from fFrom to fTo.
struct UiNodeKeyDesc {
    std::string node;
    s32 iList = 6;
    f32 fFrom = 1.0f;
    f32 fTo = 1.0f;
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
    // A look: a material animation over the clip's frames for every material
    // with no texture scroll and alpha going from fAlphaFrom to fAlphaTo
    // (replaces the plain scrolling record).
    bool bLook = false;
    f32 fAlphaFrom = 1.0f;
    f32 fAlphaTo = 1.0f;
    std::vector<f32> materialAlpha;  // a factor per material (missing: 1)
    std::vector<UiNodeKeyDesc> nodeKeys;
};

// Replaces the joint's lists by the clip's keys for the named node (each key
// list goes evenly from its first to its last value over the clip's frames).
void KeyNodeLists(MotionJointDesc* pJoint, const UiClipDesc& c, const std::string& name);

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
    // Pictures: model k draws modelQuads[k] (the last list for later models;
    // none: the plain 16 x 16 quad); texture set k holds the PNG files of
    // textureImages[k] (the last list for later sets; none: plain shades),
    // "%s_SWAP" swapImages when given; material m samples entry
    // materialTextures[m] (default 0). The sets store each picture as its
    // texture loads it (tools/texture_fit.h): one of another size than a
    // power of two is written scaled to it, as a DDS.
    std::vector<std::vector<UiQuadDesc>> modelQuads;
    std::vector<std::vector<std::vector<u8>>> textureImages;
    std::vector<std::vector<u8>> swapImages;
    std::vector<s32> materialTextures;
};

std::vector<u8> WriteUiPackage(const std::vector<UiElementDesc>& elements);

// Names of the demo common package's elements and its registry entry.
constexpr const char* DEMO_COMMON_UI_PATH = "ui/common.cat";
// The yes / no buttons of the notice window and of the message box's
// window C: at their windows' nodes "j_cur_00" and "j_cur_02" (the windows
// stand in the screen's middle), each a 150 x 40 plate.
constexpr f32 kYesNoButtonX[2] = {-100.0f, 100.0f};
constexpr f32 kYesNoButtonY = -40.0f;
constexpr f32 kYesNoButtonW = 150.0f;
constexpr f32 kYesNoButtonH = 40.0f;
// The pointing finger "YUBI": its picture's size, drawn left of its node
// (the fingertip).
constexpr f32 UI_FINGER_WIDTH = 44.0f;
constexpr f32 UI_FINGER_HEIGHT = 22.0f;
// The message box's page arrows: its windows A and B (in the screen's
// middle) hold them at "j_l" and "j_r", this far left and right of the
// middle on its line.
constexpr f32 kMsgBoxArrowX = 412.0f;
// The save/load window's list "SAVELOAD" in its model's units (the window
// raises the list by SAVE_LIST_RAISE, so its first row stands at y 180 on
// the screen): row r's plate (kSaveRowWidth x kSaveRowHeight) at (kSaveRowX,
// kSaveRowTop - kSaveRowStep r), the scroll bar's node "j_scroll" at
// (kSaveScrollX, kSaveScrollY), the bar centred on it.
constexpr f32 kSaveRowTop = 95.0f;
constexpr f32 kSaveRowStep = 40.0f;
constexpr f32 kSaveRowX = -200.0f;
constexpr f32 kSaveRowWidth = 460.0f;
constexpr f32 kSaveRowHeight = 36.0f;
constexpr f32 kSaveScrollX = 42.0f;
constexpr f32 kSaveScrollY = 0.0f;
// Every element the common UI builds from "UI"/"COMMON".
std::vector<UiElementDesc> CommonUiElements();
// The common package, the title's and the sound test's packages, the
// mouse-rectangle file and their registry list
// (Fnames/ui.fnm) under sFolder.
bool WriteDemoUiFiles(const std::string& sFolder);

// A node or entry name numbered by a printf-style format with one integer
// ("j_menu_%02d", 3 -> "j_menu_03").
std::string NumberedName(const char* pszFormat, s32 i);
