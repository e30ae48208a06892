// The mouse areas of the drawn menus against what their packages draw: the
// world map's menu, the city menu, the dungeon list and the quest board,
// the character select, the news viewer, the sound test, the setup menu's
// screens, the VS screens, the tower menu and the stage's pause menu. Each
// area lies over the row, button or arrow it names, where the screen shows
// it, and over no other of its screen.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "stage/actui_pause.h"
#include "tools/charsel_package_writer.h"
#include "tools/mouse_rect_writer.h"
#include "tools/news_art.h"
#include "tools/news_package_writer.h"
#include "tools/setup_package_writer.h"
#include "tools/sound_test_package_writer.h"
#include "tools/tower_package_writer.h"
#include "tools/ui_art_map.h"
#include "tools/vs_package_writer.h"
#include "tools/world_package_writer.h"
#include "ui/common_widgets.h"
#include "ui/mouse_area_check.h"

// Named, and holding the tests too: the test programs compile several
// files as one, and other files have helpers of the same names.
namespace screen_mouse_area_test {

using mouse_area::Box;
using mouse_area::Joined;
using mouse_area::Misplaced;
using mouse_area::Target;

const UiArtElement& ArtOf(const std::vector<UiArtElement>& all, const std::string& name)
{
    for (const UiArtElement& a : all) {
        if (a.desc.name == name) return a;
    }
    ADD_FAILURE() << "no element " << name;
    static const UiArtElement s_none;
    return s_none;
}

// Where model iModel of the element places a node at rest: its own place
// when the model has one, else the element's (a place is the node's whole
// place, also when it hangs from another node).
bool PlaceOf(const UiArtElement& a, s32 iModel, const std::string& node, f32* pX, f32* pY)
{
    const std::vector<UiNodeDesc>* pLists[2] = {
        size_t(iModel) < a.modelPlaces.size() ? &a.modelPlaces[size_t(iModel)] : nullptr, &a.desc.nodes};
    for (const std::vector<UiNodeDesc>* pList : pLists) {
        if (pList == nullptr) continue;
        for (const UiNodeDesc& n : *pList) {
            if (n.name != node) continue;
            *pX = n.fX;
            *pY = n.fY;
            return true;
        }
    }
    return false;
}

// The first quad that model iModel hangs on the node (the plate: the row's
// other pictures come after it), where the model places it, moved by
// (fDx, fDy); an empty box when there is none.
Box DrawnOn(const UiArtElement& a, s32 iModel, const std::string& node, f32 fDx = 0.0f, f32 fDy = 0.0f)
{
    f32 fX = 0.0f, fY = 0.0f;
    if (a.models.empty() || !PlaceOf(a, iModel, node, &fX, &fY)) return {};
    const std::vector<UiArtSprite>& sprites = a.models[std::min(size_t(iModel), a.models.size() - 1)];
    for (const UiArtSprite& s : sprites) {
        if (s.node == node) return {fX + s.fX + fDx, fY + s.fY + fDy, s.fW, s.fH};
    }
    return {};
}

// The first sprite of model 0 that draws the named material.
const UiArtSprite* SpriteOf(const UiArtElement& a, const std::string& material)
{
    if (a.models.empty()) return nullptr;
    for (const UiArtSprite& s : a.models[0]) {
        if (size_t(s.iMaterial) < a.desc.materials.size() && a.desc.materials[size_t(s.iMaterial)] == material) {
            return &s;
        }
    }
    return nullptr;
}

// The first sprite model 0 of an element draws on one of its nodes or
// layers; an empty sprite when there is none.
UiArtSprite FirstOn(const UiArtElement& a, const std::string& node)
{
    for (const UiArtSprite& sp : a.models.empty() ? std::vector<UiArtSprite>() : a.models[0]) {
        if (sp.node == node) return sp;
    }
    ADD_FAILURE() << a.desc.name << " draws nothing on " << node;
    return UiArtSprite{};
}

// A sprite of one element hung on a node of another, where the host places
// the node at rest.
Box HungOn(const UiArtElement& host, const std::string& node, const UiArtSprite& sp)
{
    f32 fX = 0.0f, fY = 0.0f;
    EXPECT_TRUE(PlaceOf(host, 0, node, &fX, &fY)) << host.desc.name << " " << node;
    return {fX + sp.fX, fY + sp.fY, sp.fW, sp.fH};
}

// The common length cursor (an up or down arrow): 26 units square on its joint.
Box CursorOn(const UiArtElement& host, const std::string& node)
{
    f32 fX = 0.0f, fY = 0.0f;
    EXPECT_TRUE(PlaceOf(host, 0, node, &fX, &fY)) << host.desc.name << " " << node;
    return {fX, fY, 26.0f, 26.0f};
}

const std::vector<MouseRectDesc>& Group(s32 i)
{
    static const std::vector<std::vector<MouseRectDesc>> s_groups = DemoMouseRectGroups();
    return s_groups.at(size_t(i));
}

void ExpectOver(const std::vector<MouseRectDesc>& areas, const std::vector<Target>& targets, size_t uCount)
{
    ASSERT_EQ(targets.size(), uCount);
    for (const Target& t : targets) {
        EXPECT_GT(t.drawn.fW, 0.0f) << t.name << ": nothing drawn";
    }
    const std::vector<std::string> faults = Misplaced(areas, targets);
    EXPECT_TRUE(faults.empty()) << Joined(faults);
}

// The world map's main menu (its entries' plates), the city menu (its rows'
// plates) and the dungeon list (its rows' plates): the map shows one at a
// time.
TEST(ScreenMouseAreas, TheWorldMapsMenusAreasLieOverTheirRows)
{
    static const std::vector<UiArtElement> s_art = WorldArtElements();
    std::vector<Target> world;
    const char* const kEntries[] = {"world_quest", "world_city",   "world_setup", "world_sound",
                                    "world_tuto",  "world_config", "world_exit"};
    for (s32 i = 0; i < 7; ++i) {
        world.push_back({kEntries[i], DrawnOn(ArtOf(s_art, "MENU"), 0, NumberedName("j_menu_%02d", i)), 0});
    }
    ExpectOver(Group(1), world, 7);

    std::vector<Target> city;
    const char* const kCities[] = {"city_sor", "city_calva", "city_tiska", "city_ombr", "city_news"};
    for (s32 i = 0; i < 5; ++i) {
        city.push_back({kCities[i], DrawnOn(ArtOf(s_art, "CITY"), 0, NumberedName("j_cur_%02d", i)), 0});
    }
    ExpectOver(Group(3), city, 5);

    std::vector<Target> list;
    for (s32 r = 0; r < 6; ++r) {
        list.push_back({NumberedName("qutitle_%02d", r + 1), DrawnOn(ArtOf(s_art, "MENU_01"), 0, NumberedName("j_q_%02d", r)), 0});
    }
    ExpectOver(Group(2), list, 6);
}

// The quest board's list shares the dungeon list's areas: its rows' plates
// (model 2 on each row's node) lie under them too.
TEST(ScreenMouseAreas, TheQuestBoardsRowsLieUnderTheListsAreas)
{
    static const std::vector<UiArtElement> s_art = QuestArtElements();
    std::vector<Target> rows;
    for (s32 r = 0; r < 6; ++r) {
        rows.push_back({NumberedName("qutitle_%02d", r + 1), DrawnOn(ArtOf(s_art, "QUEST_UI"), 2, NumberedName("j_q_%02d", r)), 0});
    }
    ExpectOver(Group(2), rows, 6);
}

// The character select: the ten slots (the slot model's icon on each
// board node) and the start button's label, where the quest's and the
// tower's pick hang the panel.
TEST(ScreenMouseAreas, TheCharacterSelectsAreasLieOverItsSlotsAndStartButton)
{
    static const std::vector<UiArtElement> s_art = CharSelArtElements();
    const UiArtElement& board = ArtOf(s_art, "CHARSEL_UI_JOIN");
    const UiArtElement& slot = ArtOf(s_art, "CHARSEL_UI_HISI");
    const UiArtElement& button = ArtOf(s_art, "CHARSEL_UI_BUTTON");
    // A model hung on a board node: the node's place, the panel's shift,
    // then the sprite's own place in its model.
    auto hung = [&](const std::string& node, const UiArtSprite& s) {
        f32 fX = 0.0f, fY = 0.0f;
        EXPECT_TRUE(PlaceOf(board, 0, node, &fX, &fY)) << node;
        return Box{fX + CHARSEL_PANEL_SHIFT_X + s.fX, fY + s.fY, s.fW, s.fH};
    };
    const UiArtSprite* pIcon = SpriteOf(slot, "KLD7_cha_");
    const UiArtSprite* pLabel = SpriteOf(button, "KLD7_start_00");
    ASSERT_NE(pIcon, nullptr);
    ASSERT_NE(pLabel, nullptr);
    const UiArtSprite& icon = *pIcon;
    const UiArtSprite& label = *pLabel;
    std::vector<Target> targets;
    for (s32 s = 0; s < 10; ++s) {
        targets.push_back({NumberedName(s < 5 ? "cselicon_u%02d" : "cselicon_d%02d", s % 5 + 1),
                           hung(NumberedName("j_cha_sl_%02d", s), icon), 0});
    }
    targets.push_back({"begin_quest", hung("j_start", label), 0});
    ExpectOver(Group(2), targets, 11);
}

// The sound test's seven rows (their plates) and the scroll bar (its groove).
TEST(ScreenMouseAreas, TheSoundTestsAreasLieOverItsRowsAndBar)
{
    static const std::vector<UiArtElement> s_art = SoundTestArtElements();
    const UiArtElement& window = s_art.at(0);
    constexpr s32 kSoundRows = 7;
    std::vector<Target> targets;
    for (s32 r = 0; r < kSoundRows; ++r) {
        targets.push_back({NumberedName("list_%02d", r + 1), DrawnOn(window, 0, NumberedName("j_sound_%02d", r)), 0});
    }
    targets.push_back({"list_bar", DrawnOn(window, 0, "j_scroll"), 0});
    ExpectOver(Group(7), targets, size_t(kSoundRows) + 1);
}

// The tower menu: the ten floor windows (the window model at each joint of
// the main model) and the list's up and down arrows on their joints.
TEST(ScreenMouseAreas, TheTowerMenusAreasLieOverItsFloorWindowsAndArrows)
{
    static const std::vector<UiArtElement> s_art = TowerArtElements();
    const UiArtElement& tower = ArtOf(s_art, "TOWER");
    ASSERT_GT(tower.models.size(), 2u);
    const UiArtSprite& plate = tower.models[2].at(0);
    std::vector<Target> targets;
    for (s32 k = 1; k <= 10; ++k) {
        f32 fX = 0.0f, fY = 0.0f;
        ASSERT_TRUE(PlaceOf(tower, 0, NumberedName("j_kai_win_%02d", k), &fX, &fY)) << k;
        targets.push_back({NumberedName("floor_%02d", k), {fX + plate.fX, fY + plate.fY, plate.fW, plate.fH}, 0});
    }
    // The arrows on their joints.
    for (const auto& [pszArea, pszJoint] : {std::pair{"floor_ucursor", "j_cur_00"}, std::pair{"floor_dcursor", "j_cur_01"}}) {
        targets.push_back({pszArea, CursorOn(tower, pszJoint), 0});
    }
    ExpectOver(Group(11), targets, 12);
}

// The stage's pause menu: eight items the menu draws itself, down the 2-D
// screen.
TEST(ScreenMouseAreas, ThePauseMenusAreasLieOverItsItems)
{
    const char* const kItems[] = {"pause_setup",  "pause_viewer", "pause_config", "pause_restart",
                                  "pause_abanon", "pause_tuto",   "pause_exit",   "pause_close"};
    std::vector<Target> targets;
    using namespace ActUiCtrl;
    for (s32 i = 0; i < PAUSE_ITEMS; ++i) {
        targets.push_back({kItems[i],
                           mouse_area::LayoutBoxOfScreen(PAUSE_ITEM_X, PAUSE_ITEM_TOP + PAUSE_ITEM_PITCH * f32(i),
                                                         PAUSE_ITEM_HALF_W * 2.0f, PAUSE_ITEM_HALF_H * 2.0f),
                           0});
    }
    ExpectOver(Group(PAUSE_RECT_GROUP), targets, size_t(PAUSE_ITEMS));
}

// The news viewer, shown beside the city menu: the character grid's cells
// and the report list's rows, over none of the city menu's rows (nor these
// over the viewer's).
TEST(ScreenMouseAreas, TheNewsViewersAreasLieOverItsCellsAndRowsBesideTheCityMenu)
{
    static const std::vector<UiArtElement> s_world = WorldArtElements();
    const std::vector<UiElementDesc> news = NewsArtElements();
    auto element = [&](const char* pszName) -> const UiElementDesc* {
        for (const UiElementDesc& e : news) {
            if (e.name == pszName) return &e;
        }
        return nullptr;
    };
    const UiElementDesc* pGrid = element("GAMENEWS_UI_W1");
    const UiElementDesc* pList = element("GAMENEWS_UI_W2");
    ASSERT_NE(pGrid, nullptr);
    ASSERT_NE(pList, nullptr);
    // The quads of a material, in the order drawn.
    auto quads = [](const UiElementDesc& e, const std::string& material) {
        std::vector<Box> out;
        for (const UiQuadDesc& q : e.modelQuads.at(0)) {
            if (e.materials.at(size_t(q.iMaterial)) == material) out.push_back({q.fX, q.fY, q.fW, q.fH});
        }
        return out;
    };
    std::vector<Target> targets;
    for (s32 g = 0; g < 10; ++g) {
        const std::vector<Box> cell = quads(*pGrid, NumberedName("gn_cell_%02d", g));
        ASSERT_EQ(cell.size(), 1u) << g;
        targets.push_back({NumberedName(g < 5 ? "arccicon_u%02d" : "arccicon_d%02d", g % 5 + 1), cell[0], 0});
    }
    const std::vector<Box> rows = quads(*pList, "gn_row");
    ASSERT_EQ(rows.size(), 3u);
    for (s32 r = 0; r < 3; ++r) {
        targets.push_back({NumberedName("repotitle_%02d", r + 1), rows[size_t(r)], 0});
    }
    const char* const kCities[] = {"city_sor", "city_calva", "city_tiska", "city_ombr", "city_news"};
    for (s32 i = 0; i < 5; ++i) {
        targets.push_back({kCities[i], DrawnOn(ArtOf(s_world, "CITY"), 0, NumberedName("j_cur_%02d", i)), 0});
    }
    ExpectOver(Group(3), targets, 18);
}

// The VS screens: each menu's rows (the "SELECT" bar's plate on the list's
// row nodes; one list shows at a time), the fighter grid's positions and
// the board's places (a fighter's icon on each node).
TEST(ScreenMouseAreas, TheVsScreensAreasLieOverTheirBarsIconsAndPlaces)
{
    static const std::vector<UiArtElement> s_art = VsArtElements();
    const UiArtElement& bar = ArtOf(s_art, "SELECT");
    const UiArtElement& icon = ArtOf(s_art, "ICON");
    ASSERT_FALSE(bar.models.empty());
    ASSERT_FALSE(icon.models.empty());
    // What hangs on a node: the bar's plain plate, the icon's picture.
    const UiArtSprite plate = FirstOn(bar, "st_0");
    const UiArtSprite picture = FirstOn(icon, "root");
    const std::vector<std::vector<const char*>> kLists = {{"diff_wimpy", "diff_decent", "diff_pro"},
                                                          {"method_pselect", "method_random"},
                                                          {"start_yes", "start_no"},
                                                          {"proc_finish", "proc_restart", "proc_retry"}};
    std::vector<Target> targets;
    for (size_t m = 0; m < kLists.size(); ++m) {
        const UiArtElement& list = ArtOf(s_art, NumberedName("CHAPTER%02d", s32(m) + 1));
        for (size_t i = 0; i < kLists[m].size(); ++i) {
            targets.push_back({kLists[m][i], HungOn(list, NumberedName("j_menu_%02d", s32(i)), plate), s32(m)});
        }
    }
    // The grid: the nine first forms, the eight second forms, the tenth
    // fighter and the last, on their nodes.
    const UiArtElement& grid = ArtOf(s_art, "CHASL");
    const char* const kFirst[] = {"esel_sorel", "esel_calva", "esel_tisk", "esel_ombr",   "esel_marigo",
                                  "esel_pelo",  "esel_feyo",  "esel_joto", "esel_brasoku"};
    const char* const kSecond[] = {"esel_sorel02",  "esel_calva02", "esel_tisk02", "esel_ombr02",
                                   "esel_marigo02", "esel_pelo02",  "esel_feyo02", "esel_joto02"};
    for (s32 n = 0; n < 9; ++n) targets.push_back({kFirst[n], HungOn(grid, NumberedName("j_n%02d", n), picture), 4});
    for (s32 n = 0; n < 8; ++n) targets.push_back({kSecond[n], HungOn(grid, NumberedName("j_g%02d", n), picture), 4});
    targets.push_back({"esel_lorimu", HungOn(grid, "j_n09", picture), 4});
    targets.push_back({"esel_blobo", HungOn(grid, "j_etc", picture), 4});
    const UiArtElement& board = ArtOf(s_art, "TOURNA");
    for (s32 a = 0; a < 10; ++a) {
        targets.push_back({NumberedName("place_%02d", a + 1), HungOn(board, NumberedName("j_entry_%02d", a), picture), 5});
    }
    ExpectOver(Group(10), targets, 10 + 19 + 10);
}

// The setup menu and its screens, each in turn: the top's commands (their
// plates), the command list's page arrows, the equipment and skill pages'
// slot boxes with the character arrows beside the picture, the lily-rank
// list's rows and arrows, then (a group of their own) the medal grid's
// cells with its bar and the reward screen's level plates.
TEST(ScreenMouseAreas, TheSetupScreensAreasLieOverTheirCommandsSlotsRowsAndArrows)
{
    static const std::vector<UiArtElement> s_art = SetupArtElements();
    std::vector<Target> targets;
    const UiArtElement& top = ArtOf(s_art, "SETUP_UI_TOP");
    const char* const kCommands[] = {"top_setup", "top_command", "top_lily", "top_medal"};
    for (s32 i = 0; i < 4; ++i) {
        targets.push_back({kCommands[i], DrawnOn(top, 0, NumberedName("j_cur_%02d", i)), 0});
    }
    const UiArtElement& commandList = ArtOf(s_art, "SETUP_SKILL_WIN");
    targets.push_back({"Cmnd_UpButton", CursorOn(commandList, "j_cur_up"), 1});
    targets.push_back({"Cmnd_DwButton", CursorOn(commandList, "j_cur_down"), 1});

    const UiArtElement& window = ArtOf(s_art, "SETUP_SET_UI_WIN");
    const UiArtSprite box = FirstOn(ArtOf(s_art, "SETUP_SET_MIN_WIN"), "st_0");
    const UiArtSprite left = FirstOn(ArtOf(s_art, "SETUP_SET_L"), "root");
    const UiArtSprite right = FirstOn(ArtOf(s_art, "SETUP_SET_R"), "root");
    const char* const kEquip[] = {"SetupA_Wep",   "SetupA_Hair",  "SetupA_Cos",  "SetupA_Acc01",
                                  "SetupA_Acc02", "SetupA_Acc03", "SetupB_Hair", "SetupB_Cos",
                                  "SetupB_Acc01", "SetupB_Acc02", "SetupB_Acc03"};
    // The second column's anchors skip "j_eq_08".
    const char* const kEquipNodes[] = {"j_eq_00", "j_eq_01", "j_eq_02", "j_eq_03", "j_eq_04", "j_eq_05",
                                       "j_eq_06", "j_eq_07", "j_eq_09", "j_eq_10", "j_eq_11"};
    for (s32 i = 0; i < 11; ++i) targets.push_back({kEquip[i], HungOn(window, kEquipNodes[i], box), 2});
    const char* const kSkill[] = {"SetSkillA_01", "SetSkillA_02", "SetSkillA_03",
                                  "SetSkillB_01", "SetSkillB_02", "SetSkillB_03"};
    const char* const kSkillNodes[] = {"j_eq_00", "j_eq_01", "j_eq_02", "j_eq_06", "j_eq_07", "j_eq_09"};
    for (s32 i = 0; i < 6; ++i) targets.push_back({kSkill[i], HungOn(window, kSkillNodes[i], box), 3});
    for (s32 iScreen : {2, 3}) {
        targets.push_back({"Setup_ChCursor_L", HungOn(window, "j_l", left), iScreen});
        targets.push_back({"Setup_ChCursor_R", HungOn(window, "j_r", right), iScreen});
    }

    const UiArtElement& join = ArtOf(s_art, "SETUP_LILY_JOIN");
    const UiArtSprite row = FirstOn(ArtOf(s_art, "SETUP_LILY_WIN"), "root");
    for (s32 r = 0; r < 3; ++r) {
        targets.push_back({NumberedName("Lily_Box%02d", r + 1), HungOn(join, NumberedName("j_lily_win_%02d", r), row), 4});
    }
    targets.push_back({"Lily_UpButton", CursorOn(join, "j_lily_cur_up"), 4});
    targets.push_back({"Lily_DwButton", CursorOn(join, "j_lily_cur_down"), 4});
    targets.push_back({"Lily_ChCursor_L", HungOn(join, "j_l", left), 4});
    targets.push_back({"Lily_ChCursor_R", HungOn(join, "j_r", right), 4});
    ExpectOver(Group(SETUP_RECT_GROUP), targets, 4 + 2 + 11 + 6 + 4 + 7);
    // The character arrows stand beside the slots: a click on a slot's box,
    // even at its end, never turns to the next character.
    for (const char* pszArrow : {"Setup_ChCursor_L", "Setup_ChCursor_R"}) {
        const MouseRectDesc* pArea = mouse_area::FindArea(Group(SETUP_RECT_GROUP), pszArrow);
        ASSERT_NE(pArea, nullptr) << pszArrow;
        const Box a = mouse_area::LayoutBoxOf(*pArea);
        for (const Target& t : targets) {
            if (t.iScreen != 2 || (t.name.rfind("SetupA_", 0) != 0 && t.name.rfind("SetupB_", 0) != 0)) continue;
            const bool bApart = std::abs(a.fX - t.drawn.fX) >= (a.fW + t.drawn.fW) * 0.5f ||
                                std::abs(a.fY - t.drawn.fY) >= (a.fH + t.drawn.fH) * 0.5f;
            EXPECT_TRUE(bApart) << pszArrow << " over the box of " << t.name;
        }
    }

    // The medal grid (the bar's whole run, centred on "j_scroll") and the
    // reward screen.
    std::vector<Target> medals;
    const UiArtElement& grid = ArtOf(s_art, "SETUP_MEDAL_WIN");
    const UiArtSprite cell = FirstOn(ArtOf(s_art, "SETUP_MEDAL"), "st_0");
    for (s32 c = 0; c < 10; ++c) {
        medals.push_back({NumberedName(c < 5 ? "medallist_u%02d" : "medallist_d%02d", c % 5 + 1),
                          HungOn(grid, NumberedName("j_med_ido_%02d", c), cell), 0});
    }
    f32 fBarX = 0.0f, fBarY = 0.0f;
    ASSERT_TRUE(PlaceOf(grid, 0, "j_scroll", &fBarX, &fBarY));
    medals.push_back({"medallist_bar", {fBarX, fBarY, 14.0f, CSlideBUi::DEFAULT_LENGTH}, 0});
    const UiArtElement& rewards = ArtOf(s_art, "SETUP_MEDAL_MW");
    const UiArtSprite plate = FirstOn(ArtOf(s_art, "SETUP_MEDAL_ST"), "st_0");
    for (s32 l = 0; l < 5; ++l) {
        medals.push_back({NumberedName("reward_%02d", l + 1), HungOn(rewards, NumberedName("j_medal_%02d", l), plate), 1});
    }
    ExpectOver(Group(SETUP_MEDAL_RECT_GROUP), medals, 16);
}

}  // namespace screen_mouse_area_test
