// The tower menu's package (see tower_package_writer.h).
#include "tools/tower_package_writer.h"

#include <initializer_list>
#include <string>
#include <utility>

namespace {

// A motion set of n clips; the listed ones loop.
UiElementDesc ClipSet(const char* pszName, s32 n, std::vector<s32> loops)
{
    UiElementDesc e(pszName);
    e.iModelCount = 0;
    e.iTextureSets = 0;
    for (s32 i = 0; i < n; ++i) {
        bool bLoop = false;
        for (s32 l : loops) {
            bLoop = bLoop || l == i;
        }
        UiClipDesc c(bLoop ? TOWER_LOOP_FRAMES : TOWER_CLIP_FRAMES, 4.0f);
        c.bMatAnimLoop = bLoop;
        e.clips.push_back(c);
    }
    return e;
}

UiElementDesc TextureOnly(const char* pszName)
{
    UiElementDesc e(pszName);
    e.iModelCount = 0;
    e.iTextureSets = 1;
    e.iTextureEntries = TOWER_TEXTURE_ENTRIES;
    return e;
}

}  // namespace

std::vector<UiElementDesc> TowerUiElements()
{
    UiElementDesc main("TOWER");
    main.iModelCount = 7;
    main.iTextureSets = 7;
    main.iTextureEntries = 2;
    // The floor list: cursor anchors and the ten windows, the lowest floor
    // at the bottom.
    // The list's up arrow hangs on j_cur_00 above the windows, its down
    // arrow on j_cur_01 below them, turned to point down; the main row's
    // clips (TOWER_MAIN below) carry the same node.
    const UiNodeDesc downArrow{"j_cur_01", 300, -250, 0};
    main.nodes.push_back({"j_cur_00", 300, 230, 0});
    for (s32 k = 1; k <= 10; ++k) {
        main.nodes.push_back({NumberedName("j_kai_win_%02d", k), 300, 250.0f - 45.0f * f32(11 - k), 0});
    }
    main.nodes.push_back(downArrow);
    // The information panel's text points.
    main.nodes.push_back({"font_00", -300, 200, 0});
    main.nodes.push_back({"font_01", -300, 150, 0});
    main.nodes.push_back({"font_03", -300, 50, 0});
    // The floor-50 report's ten characters.
    for (s32 c = 0; c < 10; ++c) {
        main.nodes.push_back({NumberedName("j_geha_n%02d", c), -400.0f + 80.0f * f32(c), 0, 0});
    }
    main.materials = {"KLD7_kai_win", "KLD7_kai", "KLD7_kai_num", "KLD7_info_title_00", "KLD7_info_title_01",
                      "KLD7_info_title_02", "KLD7_win_00", "KLD7_win_01", "KLD7_win_02", "KLD7_geha",
                      "KLD7_geha_s"};
    // The main row plays these clips: they turn the list's down arrow node.
    UiElementDesc mainClips = ClipSet("TOWER_MAIN", 8, {6});
    mainClips.nodes = {downArrow};
    return {main,
            TextureOnly("TOWER_TEX0"),
            TextureOnly("TOWER_TEX1"),
            TextureOnly("TOWER_TEX2"),
            mainClips,
            ClipSet("TOWER_TITLE_S", 3, {1}),
            ClipSet("TOWER_BUTTON", 7, {2, 3}),
            ClipSet("TOWER_INFO", 3, {1}),
            ClipSet("TOWER_50", 3, {1}),
            ClipSet("TOWER_50_EFF", 1, {}),
            ClipSet("TOWER_MIN_CHAR", 5, {2, 3})};
}

std::vector<MouseRectDesc> TowerRects()
{
    std::vector<MouseRectDesc> out;
    // Over the floor windows and the arrows.
    constexpr f32 kUnitY = 1080.0f / 544.0f;
    for (s32 k = 1; k <= 10; ++k) {
        out.push_back({NumberedName("floor_%02d", k), RectXOfLayout(TOWER_LIST_X),
                       RectYOfLayout(TOWER_LIST_TOP - TOWER_LIST_STEP * f32(10 - k)), TOWER_WINDOW_W * 2.0f,
                       TOWER_WINDOW_H * kUnitY, 1, 1});
    }
    out.push_back({"floor_ucursor", RectXOfLayout(TOWER_LIST_X), RectYOfLayout(TOWER_UP_ARROW_Y), 120, 60, 1, 1});
    out.push_back({"floor_dcursor", RectXOfLayout(TOWER_LIST_X), RectYOfLayout(TOWER_DOWN_ARROW_Y), 120, 60, 1, 1});
    return out;
}

std::vector<TextTableEntry> TowerHelpTexts()
{
    std::vector<TextTableEntry> out;
    // The number is padded to two characters: the head ends in "No." rather
    // than a space, so floor 1 reads "No. 1" (no double space) and floor 10
    // "No.10".
    for (const auto& [pszKey, pszText] : std::initializer_list<std::pair<const char*, const char*>>{
             {"TOWER_TEXT_U0", "Tower"},
             {"TOWER_TEXT_D0", "Decide: climb a floor  Pause: save the climb  Cancel: title"},
             {"TOWER_CHAR_SEL_U0", "Tower party"},
             {"TOWER_CHAR_SEL_U0", "Tower party (every character open)"},
             {"TOWER_CHAR_SEL_D0", "Choose who climbs this floor."},
             {"TOWER_TEXT_U1", "Floor 50 report"},
             {"TOWER_TEXT_D1", "Each character who reaches floor 50 earns a stamp."},
             {"TOWER_50TEXT_ATO", "Still to reach floor 50:"},
             {"TOWER_50TEXT_CHAR", "characters"},
             {"TOWER_DATA_RESET_WIN", "Clear the tower's records and start again from floor 1?"},
             {"TOWER_QUESTION", "Floor No."},
             {"TOWER_QUESTION", " cleared! Climb on to the next?"}}) {
        out.push_back(TextEntry(pszKey, pszText));
    }
    return out;
}
