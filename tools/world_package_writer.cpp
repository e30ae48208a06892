// The world map screen's UI package and rectangles (see world_package_writer.h).
#include "tools/world_package_writer.h"

namespace {

// Builds the world map screen's UI elements and the mouse rectangles that lie over them. The
// element list and the rectangle lists take their row positions from the same layout constants, so
// moving a row moves its picture and its clickable area together. Elements are laid out in layout
// units, while rectangles are converted to the 1920 x 1080 space. The name lookup rebuilds the
// rectangle lists on each call, so no state is kept between calls.
UiElementDesc WorldElement(const char* pszName, std::initializer_list<bool> loops)
{
    UiElementDesc e(pszName);
    for (bool bLoop : loops) {
        e.clips.push_back(UiClipDesc(bLoop ? WORLD_LOOP_FRAMES : WORLD_CLIP_FRAMES));
    }
    return e;
}

// One flag per clip, in clip order: a one-shot of WORLD_CLIP_FRAMES, a loop of WORLD_LOOP_FRAMES,
// then another one-shot.
const std::initializer_list<bool> kWorldThree = {false, true, false};

}  // namespace

// Each element is copied into the result by push_back, so its nodes, materials and counts must be
// complete before that call.
std::vector<UiElementDesc> WorldUiElements()
{
    std::vector<UiElementDesc> out;

    UiElementDesc map = WorldElement("MAP", kWorldThree);
    for (s32 n = 0; n < 11; ++n) {
        // The numbering skips 10 and 11: the eleventh node is j_d_12. Its place still follows n,
        // so it stands one step after j_d_09, at x 300, y -100.
        const s32 iNode = n == 10 ? 12 : n;
        map.nodes.push_back({NumberedName("j_d_%02d", iNode), -400.0f + 70.0f * f32(n), 100.0f - 20.0f * f32(n), 0});
    }
    for (s32 n = 0; n < 4; ++n) {
        map.nodes.push_back({NumberedName("j_c_%02d", n), -200.0f + 100.0f * f32(n), -100, 0});
    }
    out.push_back(map);

    UiElementDesc place = WorldElement("PLACE", {false, true});
    place.iTextureEntries = 1;
    out.push_back(place);
    UiElementDesc placeCity("PLACE_CITY");
    placeCity.iTextureEntries = 4;
    out.push_back(placeCity);
    UiElementDesc placeDungeon("PLACE_DUNGEON");
    placeDungeon.iTextureEntries = WORLD_PICTURE_ENTRIES;
    out.push_back(placeDungeon);

    out.push_back(WorldElement("LEFT", kWorldThree));

    UiElementDesc menu = WorldElement("MENU", {false, true, true, false, false, false, false});
    for (s32 i = 0; i < 7; ++i) {
        const f32 fY = kWorldMenuTop - kWorldMenuStep * f32(i);
        menu.nodes.push_back({NumberedName("j_menu_%02d", i), kWorldMenuX, fY, 0});
        menu.nodes.push_back({NumberedName("j_menu_cur_%02d", i), kWorldMenuX - 60.0f, fY, 0});
        // NEW sits on the entry plate's top right corner, clear of its name.
        menu.nodes.push_back({NumberedName("j_new_%02d", i), -228, fY + 12.0f, 0});
    }
    out.push_back(menu);

    UiElementDesc list = WorldElement("MENU_01", {false, false, true, false, false, false});
    for (s32 r = 0; r < 6; ++r) {
        // All four nodes of a row share this height, which DungeonListRects repeats for the row's
        // rectangle.
        const f32 fY = kListRowTop - kListRowStep * f32(r);
        list.nodes.push_back({NumberedName("j_q_%02d", r), kDungeonListX, fY, 0});
        list.nodes.push_back({NumberedName("j_q_cur_%02d", r), 168, fY, 0});
        list.nodes.push_back({NumberedName("j_q_new_%02d", r), 375, fY, 0});
        list.nodes.push_back({NumberedName("font_%02d", r), 195, fY, 0});
    }
    list.nodes.push_back({"j_cur_up", 215, 220, 0});
    list.nodes.push_back({"j_cur_down", 215, -160, 0});
    out.push_back(list);

    UiElementDesc rate = WorldElement("QUEST", kWorldThree);
    rate.nodes = {{"font_00", 380, 230, 0}};
    out.push_back(rate);

    for (const char* pszPicture : {"DUN_BG", "DUN_NAME"}) {
        UiElementDesc picture = WorldElement(pszPicture, kWorldThree);
        // Compared as a std::string because == on two const char* would compare addresses, not
        // text.
        picture.materials = {std::string(pszPicture) == "DUN_BG" ? "KLD7_2dbg_bg00" : "KLD7_wui_bgname"};
        picture.bSwap = true;
        picture.iSwapEntries = WORLD_PICTURE_ENTRIES;
        out.push_back(picture);
    }

    UiElementDesc city = WorldElement("CITY", kWorldThree);
    for (s32 i = 0; i < 5; ++i) {
        const f32 fY = kCityRowTop - kCityRowStep * f32(i);
        city.nodes.push_back({NumberedName("j_cur_%02d", i), kCityCursorX, fY, 0});
        city.nodes.push_back({NumberedName("j_new_%02d", i), kCityNewX, fY, 0});
        // The plate's x is an offset from the cursor node; CityMenuRects centres its rectangle on
        // the same sum.
        city.nodes.push_back({NumberedName("j_black_%02d", i), kCityCursorX + kCityPlateX, fY, 0});
    }
    out.push_back(city);

    out.push_back(WorldElement("CITY_W", {false, false, true, true, false, false}));
    return out;
}

std::vector<MouseRectDesc> WorldMenuRects()
{
    // Paired by index with the nodes j_menu_00 to j_menu_06, so the order here must follow the
    // menu's rows.
    static constexpr const char* kNames[] = {"world_quest", "world_city",   "world_setup", "world_sound",
                                             "world_tuto",  "world_config", "world_exit"};
    std::vector<MouseRectDesc> out;
    // Over the entries' plates.
    for (s32 i = 0; i < 7; ++i) {
        // Sizes scale from 960 x 544 to 1920 x 1080: widths by 2, heights by about 1.985.
        out.push_back({kNames[i], RectXOfLayout(kWorldMenuX + kWorldMenuPlateX),
                       RectYOfLayout(kWorldMenuTop - kWorldMenuStep * f32(i)), kWorldMenuPlateW * 2.0f,
                       kWorldMenuPlateH * (1080.0f / 544.0f), 1, 1});
    }
    return out;
}

std::vector<MouseRectDesc> DungeonListRects()
{
    std::vector<MouseRectDesc> out;
    // Over the plates of both lists' rows.
    for (s32 r = 0; r < 6; ++r) {
        // Names count from 1 but nodes from 0: qutitle_01 covers the row of j_q_00. Here
        // kListPlateX is used as a position by itself, not as an offset from the row's node.
        out.push_back({NumberedName("qutitle_%02d", r + 1), RectXOfLayout(kListPlateX),
                       RectYOfLayout(kListRowTop - kListRowStep * f32(r)), kListPlateW * 2.0f,
                       kListPlateH * (1080.0f / 544.0f), 1, 1});
    }
    return out;
}

std::vector<MouseRectDesc> CityMenuRects()
{
    static constexpr const char* kNames[] = {"city_sor", "city_calva", "city_tiska", "city_ombr", "city_news"};
    std::vector<MouseRectDesc> out;
    // Over the rows' plates.
    for (s32 i = 0; i < 5; ++i) {
        // The height of 80 is already in reference pixels, about 40 layout units, so it is not
        // scaled as the width is.
        out.push_back({kNames[i], RectXOfLayout(kCityCursorX + kCityPlateX),
                       RectYOfLayout(kCityRowTop - kCityRowStep * f32(i)), kCityPlateW * 2.0f, 80, 1, 1});
    }
    return out;
}

// Returns the first exact match; the three lists use different name prefixes, so their order does
// not affect the result. On false, *pX and *pY keep their old values.
bool FindWorldRectCentre(const std::string& name, f32* pX, f32* pY)
{
    for (const auto& list : {WorldMenuRects(), DungeonListRects(), CityMenuRects()}) {
        for (const MouseRectDesc& r : list) {
            if (r.name == name) {
                // Every rectangle here is centre-anchored.
                *pX = r.fX;
                *pY = r.fY;
                return true;
            }
        }
    }
    return false;
}
