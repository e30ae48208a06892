#include "tools/mouse_rect_writer.h"
#include "tools/tower_package_writer.h"
#include "tools/charsel_package_writer.h"
#include "tools/news_package_writer.h"
#include "tools/setup_package_writer.h"
#include "tools/sound_test_package_writer.h"
#include "tools/config_package_writer.h"
#include "tools/title_package_writer.h"
#include "tools/tutorial_art.h"
#include "tools/tutorial_package_writer.h"
#include "tools/ui_package_writer.h"
#include "tools/vs_package_writer.h"
#include "tools/world_package_writer.h"

#include <cstring>

#include "system/cat_format.h"
#include "tools/ccatwriter.h"
#include "ui/mouse_rect.h"
#include "ui/saveloadwin.h"

std::vector<u8> WriteMouseRectItem(const std::vector<MouseRectDesc>& rects)
{
    const size_t uRecords = MOUSE_RECT_COUNT_BYTES + sizeof(MouseRectRecord) * rects.size();
    std::vector<u8> item(uRecords, 0);
    const u32 uCount = u32(rects.size());
    std::memcpy(item.data(), &uCount, sizeof(uCount));
    for (size_t i = 0; i < rects.size(); ++i) {
        const MouseRectDesc& d = rects[i];
        MouseRectRecord r = {};
        r.iNameOffset = s32(item.size());
        r.fX = d.fX;
        r.fY = d.fY;
        r.fWidth = d.fWidth;
        r.fHeight = d.fHeight;
        r.uAnchorX = d.uAnchorX;
        r.uAnchorY = d.uAnchorY;
        std::memcpy(item.data() + MOUSE_RECT_COUNT_BYTES + sizeof(MouseRectRecord) * i, &r, sizeof(r));
        item.insert(item.end(), d.name.begin(), d.name.end());
        item.push_back(0);
    }
    return item;
}

std::vector<u8> WriteMouseRectFileFromItems(const std::vector<std::vector<u8>>& items)
{
    CCatWriter w;
    w.Section(0, false);
    for (const std::vector<u8>& item : items) {
        w.File(0, "", item);
    }
    return w.Build();
}

std::vector<u8> WriteMouseRectFile(const std::vector<std::vector<MouseRectDesc>>& groups)
{
    std::vector<std::vector<u8>> items;
    for (const std::vector<MouseRectDesc>& g : groups) {
        items.push_back(WriteMouseRectItem(g));
    }
    return WriteMouseRectFileFromItems(items);
}

std::vector<std::vector<MouseRectDesc>> DemoMouseRectGroups()
{
    std::vector<std::vector<MouseRectDesc>> groups(16);
    groups[0] = TitleMenuRects();
    groups[9] = DlcPanelRects();
    groups[1] = WorldMenuRects();
    groups[2] = DungeonListRects();
    groups[3] = CityMenuRects();
    for (const MouseRectDesc& r : NewsRects()) {
        groups[3].push_back(r);
    }
    groups[7] = SoundTestRects();
    groups[SETUP_RECT_GROUP] = SetupMenuRects();
    groups[SETUP_MEDAL_RECT_GROUP] = SetupMedalRects();
    groups[6] = ConfigMouseRects();
    groups[10] = VsMenuRects();
    // The message box's page arrows.
    groups[8] = {{"page_l", RectXOfLayout(-kMsgBoxArrowX), 540, 120, 160, 1, 1},
                 {"page_r", RectXOfLayout(kMsgBoxArrowX), 540, 120, 160, 1, 1}};
    // The tutorial list's seven rows over their plates, from their tops,
    // and its bar over the track, from the area's top.
    constexpr f32 kUnitY = 1080.0f / 544.0f;
    for (s32 r = 0; r < 7; ++r) {
        const f32 fTop = TUTORIAL_LIST_ROW_TOP - TUTORIAL_LIST_ROW_PITCH * f32(r) + TUTORIAL_LIST_ROW_H * 0.5f;
        groups[8].push_back({NumberedName("list_%02d", r + 1), RectXOfLayout(TUTORIAL_LIST_ROW_X), RectYOfLayout(fTop),
                             TUTORIAL_LIST_ROW_W * 2.0f, TUTORIAL_LIST_ROW_H * kUnitY, 1, 0});
    }
    groups[8].push_back({"list_bar", RectXOfLayout(TUTORIAL_LIST_SCROLL_X),
                         RectYOfLayout(TUTORIAL_LIST_SCROLL_Y + TUTORIAL_LIST_BAR_AREA_H * 0.5f), 40,
                         TUTORIAL_LIST_BAR_AREA_H * kUnitY, 1, 0});
    // The loading screen: advance over the indicator (its READY plate),
    // then the up, down, left and right arrows over their nodes.
    groups[15] = {{"btn_advance", RectXOfLayout(kLoadingIndicatorX), RectYOfLayout(kLoadingIndicatorY),
                   kLoadingIndicatorW * 2.0f, kLoadingIndicatorH * kUnitY, 1, 1}};
    for (const auto& [pszName, k] : {std::pair{"arrow_up", 2}, std::pair{"arrow_down", 3}, std::pair{"arrow_left", 0},
                                     std::pair{"arrow_right", 1}}) {
        groups[15].push_back(
            {pszName, RectXOfLayout(kLoadingArrowX[k]), RectYOfLayout(kLoadingArrowY[k]), 80, 40.0f * kUnitY, 1, 1});
    }
    // Over the yes / no buttons of the notice window and the message box.
    for (s32 b = 0; b < 2; ++b) {
        groups[13].push_back({b == 0 ? "sel2_yes" : "sel2_no", RectXOfLayout(kYesNoButtonX[b]),
                              RectYOfLayout(kYesNoButtonY), kYesNoButtonW * (1920.0f / 960.0f),
                              kYesNoButtonH * (1080.0f / 544.0f), 1, 1});
    }
    // The save/load window's ten rows over their plates and its scroll
    // bar, from its top, where the window raises the list.
    for (s32 r = 0; r < 10; ++r) {
        const f32 fTop = kSaveRowTop + SAVE_LIST_RAISE - kSaveRowStep * f32(r) + kSaveRowHeight * 0.5f;
        groups[14].push_back({NumberedName("list_%02d", r + 1), RectXOfLayout(kSaveRowX), RectYOfLayout(fTop),
                              kSaveRowWidth * 2.0f, kSaveRowHeight * kUnitY, 1, 0});
    }
    groups[14].push_back({"list_bar", RectXOfLayout(kSaveScrollX),
                          RectYOfLayout(kSaveScrollY + SAVE_LIST_RAISE + SAVE_SCROLL_LENGTH * 0.5f), 40,
                          SAVE_SCROLL_LENGTH * kUnitY, 1, 0});
    // The character-select panel's cells and start button.
    for (const MouseRectDesc& r : CharSelRects()) {
        groups[2].push_back(r);
    }
    groups[11] = TowerRects();
    // The stage's pause menu: eight items down the screen, over the rows the
    // menu draws (centres 31 + 60 i of the 544 units' height), clear of the
    // help bar.
    const char* const pauseItems[] = {"pause_setup",  "pause_viewer", "pause_config", "pause_restart",
                                      "pause_abanon", "pause_tuto",   "pause_exit",   "pause_close"};
    for (s32 i = 0; i < 8; ++i) {
        groups[12].push_back({pauseItems[i], 912, (31.0f + 60.0f * f32(i)) * 1080.0f / 544.0f, 680, 126, 1, 1});
    }
    return groups;
}
